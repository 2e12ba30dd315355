// The game controller in the running player, on the playable map: ten game
// days played headless at a fixed 1/60 s frame on the music's simulated
// clock, with a line through the map's preset stations and the game's rules
// checked after every frame (GameInvariants); three days the same in two
// runs from one seed; and the
// end of a game when a station's overflow countdown has run out, which
// needs the countdown's ring and so the player.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/GameInvariants.h"
#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Screens/GameOverPanel.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Services/SavedGame.h"
#include "Game/Simulation/Stations/OverflowTimer.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/RecordBytes.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Platform/System/PlatformSystem.h"

namespace GameTests::shape_player::game_controller_player_tests
{
namespace
{

using Game::GameController;
using Game::GameInvariants;
using Game::SoundDirector;
using Game::Station;
using Game::TransitLine;
using Game::WorldController;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kDay = 20.0f;

Ref<SoundDirector> Director()
{
    return SoundDirector::GetInstance();
}

// One frame as the game screen runs it, the music's clock first.
void Frame(const Ref<GameController>& game)
{
    Director()->Update(kFrame);
    game->Update(false, kFrame);
}

class GameControllerInPlayer : public ShapeLibraryInPlayer
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::GameContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        ResetTweenManager();
        ShapeLibraryInPlayer::SetUp();
    }
    void TearDown() override
    {
        for (quarn::Handle<GameController>& game : m_Games)
            if (game.Get()->GetWorld())
                game.Get()->Leave();
        ShapeLibraryInPlayer::TearDown();
        ResetTweenManager();
    }

    // A game on the playable map: the game's start places its preset
    // stations, grants its starting assets and plans its schedule of
    // stations; with `line`, a line through the preset stations with a
    // first train.
    Ref<GameController> NewGame(std::int32_t seed, std::int32_t mode, bool line)
    {
        Ref<Game::MapDefinition> map = Game::MapCatalog::LoadMap(quarn::Str("vessmouth"));
        if (!map)
            return nullptr;
        auto world = New<WorldController>(map, New<Game::SeededRandom>(seed), 0, false);
        Ref<GameController> game = New<GameController>(mode, nullptr, world, nullptr, false, nullptr);
        m_Games.push_back(quarn::Handle<GameController>(game));
        Layers()->GetMainStack()->AddChild(game->GetWorldRoot());
        // The presets lead the world's stations; the schedule's follow.
        const std::int32_t presets = map->GetPresetStations()->Count();
        if (line)
        {
            Ref<TransitLine> built = world->CreateLine((*world->stations)[0], -1, true);
            Ref<Game::Link> link = built->GetLink(0);
            link->GetEnd1()->SetStation((*world->stations)[1]);
            for (std::int32_t i = 2; i < presets; ++i)
            {
                link = built->ExtendFrom(link, false, true);
                link->GetEnd1()->SetStation((*world->stations)[i]);
            }
            built->Commit(nullptr, nullptr);
            built->FinishEdit(false, nullptr, true, false);
        }
        return game;
    }

    std::vector<quarn::Handle<GameController>> m_Games;
};

// What ten days left: the stations, their shapes and queues, the trains and
// their places, the score and the hours.
std::string Summary(const Ref<GameController>& game)
{
    Ref<WorldController> world = game->GetWorld();
    std::string text = "hours " + std::to_string(game->GetHourCounter()) + ", delivered " +
                       std::to_string(game->GetScoreCounter()->GetCount()) + ", best rate " +
                       std::to_string(game->GetScoreCounter()->GetBestRate()) + "\n";
    for (const Ref<Station>& station : *world->stations)
        text += "station " + std::to_string(station->GetId()) + " shape " + std::to_string(station->GetShape()) +
                (station->HasAppeared() ? " waiting " + std::to_string(station->GetWaitingCount()) : " coming") + "\n";
    for (const Ref<TransitLine>& line : *world->lines)
        for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
            text += "train on line " + std::to_string(line->GetIndex()) + " carrying " +
                    std::to_string(line->GetTrain(t)->GetPeepCount()) + "\n";
    return text;
}

// The collector runs less often in the long runs than in the other tests
// (still every few frames), or ten days would take minutes.
struct StressScope
{
    std::uint32_t saved = quarn::GCStress();
    StressScope() { quarn::SetGCStress(saved == 0 ? 0 : 4096); }
    ~StressScope() { quarn::SetGCStress(saved); }
};

// `days` at the fast speed, the rules kept after every frame.
std::string PlayDays(GameController* fixtureGame, float days, std::int32_t& frames, std::int32_t& violations)
{
    StressScope stress;
    Ref<GameController> game(fixtureGame);
    game->SetTargetTimeScale(Game::TimeScale::get_Fast());
    Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
    const float end = clock->GetTime() + days * kDay;
    auto invariants = New<GameInvariants>();
    frames = 0;
    // At twice the speed ten days take some 6,000 frames; the bound only
    // stops a clock that does not run.
    bool continued = false;
    while (clock->GetTime() < end && frames < 20000)
    {
        Frame(game);
        ++frames;
        if (invariants->Check(game) != 0)
            break;
        // An ended game's clock stands: one that ends by an overflow plays
        // on in mode 1, as the player's Continue lets it.
        if (!continued && game->GetActivePanel() == GameController::kGameOverPanel)
            if (Ref<Game::GameOverPanel> panel =
                    quarn::As<Game::GameOverPanel>((*game->GetPanels())[GameController::kGameOverPanel]))
            {
                panel->Continue(nullptr, nullptr);
                continued = true;
            }
    }
    violations = invariants->GetViolations();
    game->SetTargetTimeScale(Game::TimeScale::get_Normal());
    return Summary(game);
}

TEST_F(GameControllerInPlayer, TenGameDaysKeepTheRulesEveryFrame)
{
    ASSERT_FALSE(Director()->HasLivePulse()) << "the music runs on its simulated clock";
    Ref<GameController> game = NewGame(2024, 0, true);
    ASSERT_TRUE(game) << "the catalogue holds the playable map";
    const std::int32_t presets = game->GetWorld()->CountVisibleStations();
    ASSERT_EQ(game->GetWorld()->GetLineCount(), 1);
    ASSERT_EQ(game->GetWorld()->GetLine(0)->GetTrainCount(), 1);

    std::int32_t frames = 0;
    std::int32_t violations = 0;
    const std::string summary = PlayDays(game.Get(), 10.0f, frames, violations);
    EXPECT_EQ(violations, 0) << summary;
    EXPECT_LT(frames, 20000) << "the clock ran";
    EXPECT_GT(game->GetWorld()->CountVisibleStations(), presets) << "stations appeared\n" << summary;
    EXPECT_GT(game->GetScoreCounter()->GetCount(), 0) << "passengers were delivered\n" << summary;
    // The hours follow the clock, a look-ahead at most ahead of it.
    const float hours = game->GetWorld()->GetClock()->GetTotalHoursAt(0.0f);
    EXPECT_GE(game->GetHourCounter(), static_cast<std::int32_t>(std::floor(hours)));
    EXPECT_LE(game->GetHourCounter(), static_cast<std::int32_t>(std::floor(hours)) + 1);
    EXPECT_NEAR(game->GetSpeedMultiplier(), 1.0f, 0.5f);
    std::printf("ten days in %d frames:\n%s", frames, summary.c_str());

    // The check catches a passenger in two places.
    Ref<Station> crowded;
    Ref<Station> other;
    for (const Ref<Station>& station : *game->GetWorld()->stations)
        if (station->HasAppeared())
            (station->GetWaitingCount() > 0 && !crowded ? crowded : other) = station;
    ASSERT_TRUE(crowded && other);
    other->GetQueue()->Add(crowded->GetPeepAt(0), -1);
    auto invariants = New<GameInvariants>();
    EXPECT_EQ(invariants->Check(game), 1);
}

TEST_F(GameControllerInPlayer, TwoGamesFromOneSeedPlayTheSameDays)
{
    std::string summaries[2];
    for (std::string& summary : summaries)
    {
        Ref<GameController> game = NewGame(99, 0, true);
        ASSERT_TRUE(game);
        std::int32_t frames = 0;
        std::int32_t violations = 0;
        summary = PlayDays(game.Get(), 3.0f, frames, violations);
        EXPECT_EQ(violations, 0);
        game->Leave();
    }
    EXPECT_EQ(summaries[0], summaries[1]);
}

// The saved-game record's bytes, and a record read back from bytes.
Bytes SavedBytes(const Ref<Game::SavedGame>& record)
{
    return Written([&](auto w) { record->Write(w); });
}

Bytes WorldBytes(const Ref<WorldController>& world)
{
    return Written([&](auto w) { world->BuildStoredWorld()->Write(w); });
}

// `frames` replayed frames of one fixed game delta each, the rules kept
// after every frame: no music decides how far a frame goes.
std::int32_t ReplayFrames(const Ref<GameController>& game, std::int32_t frames)
{
    StressScope stress;
    auto invariants = New<GameInvariants>();
    game->speedMultiplier = 1.0f;
    game->audioStepTimes->Clear();
    game->audioStepValues->Clear();
    for (std::int32_t i = 0; i < frames; ++i)
    {
        game->Update(true, 2.0f * kFrame);
        invariants->Check(game);
    }
    return invariants->GetViolations();
}

TEST_F(GameControllerInPlayer, AGameSavedMidwayResumesIntoTheSameGame)
{
    Ref<GameController> game = NewGame(31, 0, true);
    ASSERT_TRUE(game);
    std::int32_t frames = 0;
    std::int32_t violations = 0;
    const std::string summary = PlayDays(game.Get(), 3.0f, frames, violations);
    ASSERT_EQ(violations, 0) << summary;
    ASSERT_GT(game->GetScoreCounter()->GetCount(), 0) << "a game under way\n" << summary;
    ASSERT_GT(game->GetWorld()->CountWaitingAndAboard(), 0) << "with passengers on their way";
    ASSERT_GT(game->GetWorld()->CountVisibleStations(), game->GetWorld()->GetMap()->GetPresetStations()->Count());

    ASSERT_TRUE(game->CanSave());
    // The music's two counters, when the map's music is known.
    game->GetWorld()->SetLineWeightValue(0, 3);
    game->GetWorld()->SetLineWeightValue(1, 5);
    const Bytes saved = SavedBytes(game->CreateSavedGame());
    Ref<Game::SavedGame> record = Game::SavedGame::Read(ReaderOver(saved));
    ASSERT_TRUE(record) << "the catalogue knows the map";
    Ref<GameController> resumed = New<GameController>(record);
    m_Games.push_back(quarn::Handle<GameController>(resumed));
    Layers()->GetMainStack()->AddChild(resumed->GetWorldRoot());

    // The same world: its stations, lines, trains and passengers, the
    // spawner's plan and the clock, stored again byte for byte; and the
    // whole record of the game, its tally and statistics with it.
    Ref<WorldController> world = resumed->GetWorld();
    EXPECT_EQ(WorldBytes(world), WorldBytes(game->GetWorld()));
    EXPECT_EQ(SavedBytes(resumed->CreateSavedGame()), saved) << "saving again gives the same bytes";
    EXPECT_EQ(Summary(resumed), Summary(game));
    EXPECT_EQ(world->GetClock()->GetTime(), game->GetWorld()->GetClock()->GetTime());
    for (std::int32_t kind = 0; kind < Game::kTallyKindCount; ++kind)
    {
        EXPECT_EQ(resumed->GetKindTally()->GetCount(kind), game->GetKindTally()->GetCount(kind)) << kind;
        EXPECT_EQ(resumed->GetKindTally()->GetAvailable(kind), game->GetKindTally()->GetAvailable(kind)) << kind;
        EXPECT_EQ(resumed->GetKindTally()->GetEarnedCount(kind), game->GetKindTally()->GetEarnedCount(kind)) << kind;
    }
    for (std::int32_t series = 0; series < Game::DailyStats::kSeriesCount; ++series)
        for (std::int32_t day = 0; day <= game->GetDailyStats()->GetDay(); ++day)
            EXPECT_EQ(resumed->GetDailyStats()->Get(series, day), game->GetDailyStats()->Get(series, day));
    EXPECT_EQ(resumed->GetNetworkHistory()->GetCount(), game->GetNetworkHistory()->GetCount());
    EXPECT_EQ(resumed->GetHourCounter(), game->GetHourCounter());
    EXPECT_EQ(world->GetLineWeightValue(0), game->GetWorld()->GetLineWeightValue(0));
    EXPECT_EQ(world->GetLineWeightValue(1), game->GetWorld()->GetLineWeightValue(1));
    if (game->GetWorld()->GetLineWeights())
    {
        EXPECT_EQ(world->GetLineWeightValue(1), 5);
    }

    // Played on. The record keeps no state of the random source (a resumed
    // game draws from a source seeded by its game time), so the
    // uninterrupted game's passengers part from the resumed one's; two
    // resumes of one record play on alike, and the resumed game keeps
    // every rule with its network running.
    Ref<GameController> again = New<GameController>(Game::SavedGame::Read(ReaderOver(saved)));
    m_Games.push_back(quarn::Handle<GameController>(again));
    constexpr std::int32_t kPlayOn = 1200;
    EXPECT_EQ(ReplayFrames(resumed, kPlayOn), 0);
    EXPECT_EQ(ReplayFrames(again, kPlayOn), 0);
    EXPECT_EQ(WorldBytes(again->GetWorld()), WorldBytes(resumed->GetWorld()));
    EXPECT_EQ(SavedBytes(again->CreateSavedGame()), SavedBytes(resumed->CreateSavedGame()));
    EXPECT_GT(world->GetClock()->GetTime(), game->GetWorld()->GetClock()->GetTime() + 30.0f);
    EXPECT_GT(resumed->GetScoreCounter()->GetCount(), game->GetScoreCounter()->GetCount()) << "still delivering";
    ASSERT_EQ(world->GetLineCount(), 1);
    EXPECT_EQ(world->GetLine(0)->GetTrainCount(), game->GetWorld()->GetLine(0)->GetTrainCount());
}

TEST_F(GameControllerInPlayer, ARunOutCountdownEndsTheGameUnlessTheMenuIsOpenOrInModeOne)
{
    struct Row
    {
        const char* name;
        std::int32_t mode;
        bool menuOpen;
        bool gameOver;
    };
    const Row rows[] = {
        {"mode 0", 0, false, true},
        {"mode 2", 2, false, true},
        {"with the menu open", 0, true, false},
        {"mode 1", 1, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<GameController> game = NewGame(7, row.mode, false);
        ASSERT_TRUE(game);
        Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
        Ref<Station> station = (*game->GetWorld()->stations)[1];
        station->overflowTimer = New<Game::OverflowTimer>(station, 45.0f, 0.0f, 0.0f);
        station->SetControllerFlag(true);
        game->hourCounter = static_cast<std::int32_t>(std::floor(clock->GetTotalHoursAt(0.0f))) - 1;
        game->menuOpen = row.menuOpen;
        game->ProcessHours(game->GetTimeStep());
        EXPECT_EQ(game->GetGameOverStation() == station, row.gameOver);
        EXPECT_EQ(station->GetControllerFlag(), !row.gameOver) << "its passengers stop boarding";
        EXPECT_EQ(game->pendingPanel, row.gameOver ? GameController::kGameOverPanel : -1);

        // The hours after the menu closes catch up.
        if (row.menuOpen)
        {
            game->menuOpen = false;
            clock->SetTime(clock->GetTime() + 20.0f / 24.0f);
            game->ProcessHours(game->GetTimeStep());
            EXPECT_EQ(game->GetGameOverStation(), station) << "caught up after the menu";
        }
    }
}

// The application's folders in a temporary one, a fresh profile store and
// an empty achievement catalogue, while the scope lives.
class ProfileFolderScope
{
public:
    ProfileFolderScope() : m_Previous(GetApplicationFoldersRoot())
    {
        m_Root = std::filesystem::temp_directory_path() / ("ombra-game-result-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        SetApplicationFoldersRoot(m_Root.string());
        Game::ProfileStore::ResetInstance();
        Game::AchievementCatalogue::ResetInstance();
    }
    ~ProfileFolderScope()
    {
        Game::ProfileStore::ResetInstance();
        Game::AchievementCatalogue::ResetInstance();
        SetApplicationFoldersRoot(m_Previous);
        std::filesystem::remove_all(m_Root);
    }
    ProfileFolderScope(const ProfileFolderScope&) = delete;
    ProfileFolderScope& operator=(const ProfileFolderScope&) = delete;

private:
    std::filesystem::path m_Root;
    std::string m_Previous;
};

TEST_F(GameControllerInPlayer, AnOverflowEndsTheGameAndItsResultReachesTheProfile)
{
    ProfileFolderScope folders;
    auto first = New<Game::AchievementDef>(Game::AchievementKind::Score, quarn::Str("vessmouth-first"));
    first->mapId = quarn::Str("vessmouth");
    first->scoreTarget = 1;
    Game::AchievementCatalogue::GetInstance()->definitions->Add(first);
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();

    Ref<GameController> game = NewGame(11, 0, true);
    ASSERT_TRUE(game);
    std::int32_t frames = 0;
    std::int32_t violations = 0;
    const std::string summary = PlayDays(game.Get(), 2.0f, frames, violations);
    const std::int32_t score = game->GetScore();
    ASSERT_GT(score, 0) << summary;
    EXPECT_TRUE(store->IsAchievementComplete(quarn::Str("vessmouth-first"), false)) << "unlocked while playing";

    // A run-out countdown the overflow reward rewinds does not end the game.
    Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
    Ref<Station> station = (*game->GetWorld()->stations)[1];
    station->RemoveOverflowTimer();
    station->overflowTimer = New<Game::OverflowTimer>(station, 45.0f, 0.0f, 0.0f);
    game->SetRewardsAvailable(1);
    game->ApplyOverflowGraceToAll();
    EXPECT_EQ(game->GetRewardsAvailable(), 0);
    EXPECT_FALSE(station->IsOverflowExpired());
    game->hourCounter = static_cast<std::int32_t>(std::floor(clock->GetTotalHoursAt(0.0f))) - 1;
    game->ProcessHours(game->GetTimeStep());
    EXPECT_FALSE(game->GetGameOverStation());

    // One that is not rewound does; the game-over panel ends the game on its
    // way back to the menu, and a second end submits nothing.
    station->RemoveOverflowTimer();
    station->overflowTimer = New<Game::OverflowTimer>(station, 45.0f, 0.0f, 0.0f);
    game->hourCounter = static_cast<std::int32_t>(std::floor(clock->GetTotalHoursAt(0.0f))) - 1;
    game->ProcessHours(game->GetTimeStep());
    ASSERT_EQ(game->GetGameOverStation(), station);
    game->SetGameEnded(true);
    game->SetGameEnded(true);

    Ref<Game::ModeRecord> record = store->GetOrCreateEntry(quarn::Str("vessmouth"))->GetRecord(0);
    EXPECT_EQ(record->BestScore, score);
    EXPECT_EQ(record->TotalScore, score) << "submitted once";
    EXPECT_EQ(record->BestScoreDay, clock->GetDay());
    EXPECT_EQ(record->BestAltScore, game->GetScoreCounter()->GetBestRate());
    std::ifstream file(Utf8(store->GetProfilePath()));
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("vessmouth-first"), std::string::npos) << "the profile on disk holds the unlock";
    EXPECT_NE(text.str().find("\"vessmouth\""), std::string::npos) << "and the map's record";
}

}  // namespace
}  // namespace GameTests::shape_player::game_controller_player_tests
