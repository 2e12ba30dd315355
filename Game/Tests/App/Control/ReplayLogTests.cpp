// The action log: its file (path, header, records, bad lines), the records
// the game takes, the replay's stepping over idle frames, and a recorded
// game played back into a new one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/ReplayLog.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"
#include "Game/Tests/Support/TempProfile.h"
#include "Game/Tests/Support/WorldTestSupport.h"
#include "Game/UI/Screens/ToolkitRecords.h"

namespace GameTests::replay_log_tests
{

using Game::ActionKind;
using Game::ActionRecord;
using Game::GameController;
using Game::ReplayLog;
using Game::WorldController;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

constexpr float kFrame = 1.0f / 60.0f;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Joined(const LogCapture& log)
{
    std::string text;
    for (const std::string& line : log.Texts())
        text += line + "\n";
    return text;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class ReplayLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_DrawLayers = Game::g_DrawLayerIndexQuery;
        Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return NetworkScope::kLayerBase + name; };
        EngineDouble::s_FrameCount = 10;
        EngineDouble::s_ScreenWidth = 1024;
        EngineDouble::s_ScreenHeight = 768;
    }
    void TearDown() override
    {
        for (quarn::Handle<GameController>& game : m_Games)
            if (game.Get()->GetWorld())
                game.Get()->Leave();
        Game::g_DrawLayerIndexQuery = m_DrawLayers;
        EngineDouble::s_FrameCount = 0;
        EngineDouble::s_ScreenWidth = EngineDouble::s_ScreenHeight = 0;
    }

    // A world on the network tests' map with three stations that appeared
    // before the game began, drawing from seed 7.
    static Ref<WorldController> NewWorld()
    {
        auto world = New<WorldController>(NetworkScope::TestMap(), New<Game::SeededRandom>(7), 0, false);
        world->AddStation(1, 0, false, -1, true, Vector2(-200, 0));
        world->AddStation(2, 0, false, -1, true, Vector2(0, 0));
        world->AddStation(4, 0, false, -1, true, Vector2(200, 0));
        return world;
    }

    Ref<GameController> NewGame(Ref<ReplayLog> log = nullptr, Ref<WorldController> world = NewWorld())
    {
        Ref<GameController> game = New<GameController>(0, nullptr, world, nullptr, false, log);
        m_Games.push_back(quarn::Handle<GameController>(game));
        return game;
    }

    // A loaded log holding `records` from start frame 10.
    static Ref<ReplayLog> LoadedLog(std::initializer_list<ActionRecord> records)
    {
        auto log = New<ReplayLog>();
        log->startFrame = log->frameCounter = 10;
        for (const ActionRecord& record : records)
            log->records->Add(record);
        return log;
    }

    static ActionRecord At(std::int32_t frame, ActionRecord record)
    {
        record.frame = frame;
        return record;
    }

    std::string LogPath(const char* name) { return ReplayLog::PathFor(name)->ToUtf8(); }

    TempProfile m_Profile;
    WorldScope m_Scope;
    Game::DrawLayerIndexQuery m_DrawLayers = nullptr;
    std::vector<quarn::Handle<GameController>> m_Games;
};

TEST_F(ReplayLogTest, ALogNameStaysInsideTheReplayFolder)
{
    const std::string folder = EngineDouble::s_PersistentDataPath + "/Replays/";
    EXPECT_EQ(LogPath("run-a_1"), folder + "run-a_1.log");
    const char* refused[] = {"", "../a", "a/b", "a b", "..", "a.log", "%2e%2e", std::string(65, 'x').c_str()};
    for (const char* name : refused)
        EXPECT_FALSE(ReplayLog::PathFor(name)) << name;
    // Without a persistent folder no log has a path.
    EngineDouble::s_PersistentDataPath.clear();
    EXPECT_FALSE(ReplayLog::PathFor("a"));
}

TEST_F(ReplayLogTest, ARecordingWritesItsHeaderAndEachRecordAsALine)
{
    Ref<WorldController> world = NewWorld();
    const std::string path = LogPath("header");
    Ref<ReplayLog> log = ReplayLog::Create(world, path);
    ASSERT_TRUE(log->IsRecording());
    EXPECT_EQ(log->startFrame, 10);
    log->Append(ActionRecord::ForNote(quarn::Str("seed=7")));
    EngineDouble::s_FrameCount = 12;
    log->Append(ActionRecord::ForPress(Vector2(1.5f, -2.0f)));
    // Older than the start: the debug assertion trips, the line is written.
    ActionRecord old = ActionRecord::ForCancel();
    old.frame = 3;
    log->Append(old);
    log->Close();
    const Vector2 view = world->GetFocus();
    // The test map has no id: its line is empty.
    const std::string header = std::string(Game::BuildInfo::kVersionText) + "\n1024x768\n10\n\n" +
                               Game::FormatInvariant(view.x) + "," + Game::FormatInvariant(view.y) + "\n";
    EXPECT_EQ(ReadFile(path), header + "10 Note:seed=7\n12 Press:1.5,-2\n3 Cancel\n");

    // Read back: the header's values, the records, the seed.
    Ref<ReplayLog> loaded = ReplayLog::Open(path);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->IsRecording());
    EXPECT_EQ(loaded->startFrame, 10);
    EXPECT_EQ(loaded->GetFrameCounter(), 10);
    EXPECT_EQ(Utf8(loaded->mapId), "");
    EXPECT_EQ(loaded->viewPoint.x, view.x);
    EXPECT_EQ(loaded->viewPoint.y, view.y);
    ASSERT_EQ(loaded->records->Count(), 3);
    EXPECT_EQ((*loaded->records)[1].kind, static_cast<std::int32_t>(ActionKind::PressMap));
    EXPECT_EQ(loaded->FindSeed(), 7);
}

TEST_F(ReplayLogTest, BadLinesAreReportedByNumberAndSkipped)
{
    const std::string path = LogPath("bad");
    WriteFile(path, "1.0.0\n1024x768\n5\nmap\n0.5,0.25\n6 Press:1,2\n7 Press:x,2\n\n8 Teleport\n9 Drag:3\n10 Cancel\n");
    LogCapture log;
    Ref<ReplayLog> loaded = ReplayLog::Open(path);
    ASSERT_TRUE(loaded);
    // The unknown kind and the empty line are kind 0 and dropped silently.
    ASSERT_EQ(loaded->records->Count(), 2);
    EXPECT_EQ((*loaded->records)[0].frame, 6);
    EXPECT_EQ((*loaded->records)[1].frame, 10);
    const std::string errors = Joined(log);
    EXPECT_NE(errors.find("line 7, is skipped"), std::string::npos) << errors;
    EXPECT_NE(errors.find("line 10, is skipped"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("line 6"), std::string::npos) << errors;
    EXPECT_FALSE(loaded->FindSeed());
}

TEST_F(ReplayLogTest, ALogThatCannotBeReadIsOneErrorAndNoLog)
{
    struct Row
    {
        const char* name;
        const char* text;  // null: no file
    };
    const Row rows[] = {
        {"missing", nullptr},
        {"short", "1.0.0\n1024x768\n5\n"},
        {"frame", "1.0.0\n1024x768\nfive\nmap\n0,0\n"},
        {"view", "1.0.0\n1024x768\n5\nmap\n0;0\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string path = LogPath(row.name);
        if (row.text)
            WriteFile(path, row.text);
        LogCapture log;
        EXPECT_FALSE(ReplayLog::Open(path));
        EXPECT_NE(Joined(log).find("The action log"), std::string::npos) << Joined(log);
    }
}

TEST_F(ReplayLogTest, TheGameRecordsOnlyIntoARecordingLog)
{
    Ref<GameController> unrecorded = NewGame();
    EXPECT_TRUE(unrecorded->RecordEvent(ActionRecord::Empty()));
    EXPECT_FALSE(unrecorded->RecordEvent(ActionRecord::ForCancel()));
    EXPECT_TRUE(unrecorded->IsNotRecording());

    Ref<GameController> replaying = NewGame(LoadedLog({}));
    EXPECT_FALSE(replaying->RecordEvent(ActionRecord::ForCancel()));
    EXPECT_TRUE(replaying->IsReplaying());
    EXPECT_TRUE(replaying->IsLiveInputRefused());

    Ref<WorldController> world = NewWorld();
    const std::string path = LogPath("game");
    Ref<GameController> recorded = NewGame(ReplayLog::Create(world, path), world);
    EXPECT_FALSE(recorded->IsNotRecording());
    EXPECT_TRUE(recorded->RecordEvent(ActionRecord::Empty()));
    recorded->PressMap(40.0f, 50.0f);
    recorded->ReleaseMap(40.0f, 50.0f);
    recorded->Update(false, kFrame);
    const std::string text = ReadFile(path);
    // The world's start (its stations, the map's items) is not recorded.
    EXPECT_EQ(text.find("StationAdded"), std::string::npos) << text;
    EXPECT_EQ(text.find("ResourceGranted"), std::string::npos) << text;
    EXPECT_NE(text.find("10 Press:40,50\n10 Release:40,50\n10 FrameStep:"), std::string::npos) << text;
}

TEST_F(ReplayLogTest, AnIdleStepMovesStraightToTheNextRecord)
{
    Ref<ReplayLog> log = LoadedLog({At(60, ActionRecord::ForPress(Vector2(3.0f, 4.0f)))});
    Ref<GameController> game = NewGame(log);
    EXPECT_FALSE(log->Step(game));
    EXPECT_EQ(log->GetFrameCounter(), 60);
    EXPECT_EQ(log->playIndex, 0);
    EXPECT_TRUE(log->Step(game));
    EXPECT_EQ(log->GetFrameCounter(), 61);
    EXPECT_TRUE(log->IsFinished());
    EXPECT_EQ(game->lastTouchPosition.x, 3.0f);
    EXPECT_EQ(game->lastTouchPosition.y, 4.0f);
}

TEST_F(ReplayLogTest, PausedFrameStepsAfterAnIdleStepAreDroppedUnplayed)
{
    const Ref<Game::TimeScale> paused = ActionRecord::PausedScale();
    const auto pausedStep = [&](std::int32_t frame) { return At(frame, ActionRecord::ForFrameStep(kFrame, paused)); };
    // Reached by an idle step: dropped, and the game never pauses.
    Ref<ReplayLog> skipped = LoadedLog({pausedStep(12), pausedStep(13), At(20, ActionRecord::ForCancel())});
    Ref<GameController> game = NewGame(skipped);
    EXPECT_FALSE(skipped->Step(game));
    EXPECT_EQ(skipped->playIndex, 2);
    EXPECT_EQ(skipped->GetFrameCounter(), 20);
    EXPECT_FALSE(game->GetTimeStep()->IsPaused());

    // The same records reached by a step's play loop are played.
    Ref<ReplayLog> played = LoadedLog({At(10, ActionRecord::ForCancel()), pausedStep(10), pausedStep(11)});
    Ref<GameController> other = NewGame(played);
    EXPECT_TRUE(played->Step(other));
    EXPECT_EQ(played->playIndex, 2);
    EXPECT_TRUE(other->GetTimeStep()->IsPaused());
}

TEST_F(ReplayLogTest, AReplayedFrameStepRunsTheFrameAtTheRecordedDeltaAndSpeed)
{
    Ref<GameController> game = NewGame(LoadedLog({}));
    Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
    const float before = clock->GetTime();
    game->ReplayAction(ActionRecord::ForFrameStep(0.25f, Game::TimeScale::get_Fast()));
    EXPECT_FLOAT_EQ(clock->GetTime() - before, 0.5f);
    EXPECT_EQ(game->GetTimeStep()->GetSpeed().Get(), Game::TimeScale::get_Fast().Get());
    EXPECT_TRUE(game->IsClockStarted());
    // The player's touches do not reach a replayed game; its records do.
    game->PressMap(9.0f, 9.0f);
    EXPECT_NE(game->lastTouchPosition.x, 9.0f);
    game->ReplayAction(ActionRecord::ForPress(Vector2(9.0f, 9.0f)));
    EXPECT_EQ(game->lastTouchPosition.x, 9.0f);
}

TEST_F(ReplayLogTest, RecordsOfTheWorldPlayBackIntoIt)
{
    Ref<GameController> game = NewGame(LoadedLog({}));
    // Records naming no station change nothing.
    game->ReplayAction(ActionRecord::ForPassengerSpawned(2, 999));
    game->ReplayAction(ActionRecord::ForShapeChanged(999, 4));
    // A vehicle for a line the world does not have is not placed.
    game->ReplayAction(ActionRecord::ForVehicleAdded(2, 5, 0));
    EXPECT_EQ(game->GetWorld()->GetLineCount(), 0);

    const std::int32_t stock = game->GetKindTally()->GetAvailable(6);
    game->ReplayAction(ActionRecord::ForResourceGranted(6));
    EXPECT_EQ(game->GetKindTally()->GetAvailable(6), stock + 1);
    // A keyframe of a world without lines holds.
    game->ReplayAction(ActionRecord(ActionKind::Keyframe));
    EXPECT_EQ(game->GetReplayLog()->keyframesChecked, 1);
    EXPECT_EQ(game->GetReplayLog()->keyframesFailed, 0);
}

}  // namespace GameTests::replay_log_tests
