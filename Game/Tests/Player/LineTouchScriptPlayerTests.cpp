// The line editor played by touches in the running player: fingers on
// engine screen pixels go through the touch manager, frame by frame at a
// fixed step, onto the playable map of Vessmouth with its three preset
// stations and two more. One finger draws a line across three stations,
// the next extends it by its end handle, the next drags the middle of its
// first link through a fourth station, the next takes the new end back,
// and the last closes the line into a loop. After every stroke the network
// is written as text (each line's live chain, its links with their slots
// and its caps) and compared with Data/LineTouchScript.txt, and an SVG
// picture of it goes into a temporary folder for a person to look at; the
// whole script run on a second world gives the same stored lines. On
// OpenGL ES (llvmpipe) the final network as drawn is compared with
// Data/LineTouchScript.png within one level per channel.
//
// The same touches then play a seeded game for 1,000 frames, stored at
// frame 600 and resumed from the bytes (WorldRunInPlayer below, with its
// golden picture Data/WorldRun.png).
//
// The script drives the line editor through a touch target of its own with
// the game controller's hand-over (the world's hit test deciding what a
// press takes and which station a drag is over), so that its goldens follow
// the editor alone; the controller's own map input is traced in
// GameScreenPlayerTests and GameControllerGestureTests.
//
// To write the golden text and picture anew (after a deliberate change of
// how lines are edited, routed or drawn), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='LineTouchScript*'
// in Game/Tests, then read the difference and look at the picture before
// committing them.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Editor/LineEditController.h"
#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/StoredWorld.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/Services/SavedGame.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/NetworkPicture.h"
#include "Game/Tests/Support/RecordBytes.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Platform/Quarn/Collector/Collector.h"

namespace GameTests::shape_player::line_touch_script_tests
{
namespace
{

using Game::GameController;
using Game::LineEndLink;
using Game::Link;
using Game::LinkKind;
using Game::SceneTouch;
using Game::Station;
using Game::TransitLine;
using Game::WorldController;

// The map input of the game in progress, for the script: a press takes
// what the world's hit test finds (a station, an end handle or a line), a
// drag tells the stations it enters and leaves and moves the edit, and the
// end of the touch ends the edit.
class MapTouches final : public Game::SceneNode, public Game::SingleTouchTarget
{
public:
    static constexpr std::int32_t kPressKinds =
        WorldController::kHitStations | WorldController::kHitLines | WorldController::kHitCaps;

    quarn::Ref<GameController> game;
    quarn::Ref<Station> hover;

    explicit MapTouches(quarn::Ref<GameController> controller) : game(controller) {}

    bool TouchBegan(quarn::Ref<SceneTouch> touch) override
    {
        const Vector2 p = touch->position;
        quarn::Ref<quarn::Object> element = game->GetWorld()->HitTest(kPressKinds, false, nullptr, false, p.x, p.y);
        if (quarn::Ref<Station> station = quarn::As<Station>(element))
        {
            station->OnTouchDown(game, p.x, p.y);
            hover = station;
        }
        else if (quarn::Ref<LineEndLink> cap = quarn::As<LineEndLink>(element))
            cap->OnTouch(game, p.x, p.y);
        else if (quarn::Ref<TransitLine> line = quarn::As<TransitLine>(element))
            line->OnTouchDown(game, p);
        return true;
    }
    void TouchMoved(quarn::Ref<SceneTouch> touch) override
    {
        const Vector2 p = touch->position;
        quarn::Ref<Station> over =
            quarn::As<Station>(game->GetWorld()->HitTest(WorldController::kHitStations, false, hover, false, p.x, p.y));
        if (over != hover)
        {
            if (hover)
                hover->OnHoverExit(game);
            if (over)
                over->OnHoverEnter(game);
            hover = over;
        }
        game->GetLineEditor()->DragMove(touch->fingerId, p.x, p.y);
    }
    void TouchEnded(quarn::Ref<SceneTouch>) override
    {
        hover = nullptr;
        game->GetLineEditor()->EndDrag();
    }
    void TouchCanceled(quarn::Ref<SceneTouch> touch) override { TouchEnded(touch); }

    QUARN_CLASS("GameTests", MapTouches, Game::SceneNode)
    {
        QUARN_IMPLEMENTS(Game::SingleTouchTarget);
        QUARN_FIELD(game);
        QUARN_FIELD(hover);
    }
};

// One stroke of the script: the finger goes down at the first point and
// moves through the others, in map units.
struct Stroke
{
    const char* name;
    std::vector<Vector2> points;
};

class LineTouchScriptInPlayer : public ShapeLibraryInPlayer
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::GameContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

    // How far the finger moves in one frame, map units.
    static constexpr float kStepLength = 30.0f;
    // Frames the finger rests after going down, and the network after the
    // finger has lifted.
    static constexpr int kRestFrames = 3;

protected:
    // The tween manager's statics belong to the player before (which quit:
    // its manager refuses new tweens) and are started afresh, so that the
    // links taken off the map fade out in this player too.
    void SetUp() override
    {
        ResetTweenManager();
        ShapeLibraryInPlayer::SetUp();
    }
    void TearDown() override
    {
        ShapeLibraryInPlayer::TearDown();
        ResetTweenManager();
    }

    quarn::Handle<GameController> game;
    quarn::Handle<MapTouches> touches;
    quarn::Handle<Game::TimeStep> step{New<Game::TimeStep>()};

    // A world on Vessmouth: its preset Market (A), Southgate (B) and
    // Quayside (C), and D and E; the view at zoom 1 on the map's middle.
    void StartGame()
    {
        if (touches)
            touches->RemoveFromContainer();
        Ref<WorldController> world = NewWorld();
        ASSERT_TRUE(world);
        const std::pair<std::int32_t, Vector2> stations[] = {
            {1, {-180, 190}}, {2, {60, -130}}, {4, {250, 185}}, {1, {330, -120}}, {2, {-200, -90}},
        };
        for (const auto& [shape, at] : stations)
            world->AddStation(shape, 0, false, -1, false, at);
        // The stations are the world's before it has a game: they appear at
        // once, in place of the map's presets. The game's start grants the
        // map's starting assets; its zoom schedule gives way to zoom 1.
        world->GetMap()->GetPresetStations()->Clear();
        game = New<GameController>(0, nullptr, world, nullptr, false, nullptr);
        Layers()->GetMainStack()->AddChild(game->GetWorldRoot());
        world->SetZoom(1.0f);
        AttachTouches();
        RunFrames(1);
    }

    // A world on Vessmouth on the main stack, its view at zoom 1 on the
    // map's middle; null without the map.
    Ref<WorldController> NewWorld()
    {
        Ref<Game::MapDefinition> map = Game::MapCatalog::LoadMap(quarn::Str("vessmouth"));
        EXPECT_TRUE(map);
        if (!map)
            return nullptr;
        auto world = New<WorldController>(map, New<Game::SeededRandom>(7), 0, false);
        world->GetView()->AttachTo(Layers()->GetMainStack());
        world->SetFocus(0.0f, 0.0f);
        world->SetZoom(1.0f);
        return world;
    }

    // The script's touch target over the game's world, and the fixed step.
    void AttachTouches()
    {
        touches = New<MapTouches>(game.Get());
        Layers()->GetMainStack()->AddChild(touches.Get());
        touches->AttachSingleTouch();
        step->SetGameDelta(1.0f / kFramesPerSecond);
    }

    Ref<WorldController> World() { return game->GetWorld(); }
    Vector2 At(char station) { return World()->GetStationById(station - 'A' + 1)->GetPosition(); }

    // The middle of the handle at the line's end station.
    Vector2 HandleAt(char station)
    {
        for (const Ref<TransitLine>& line : *World()->lines)
            for (std::int32_t i = 0; i < 2; ++i)
                if (Ref<LineEndLink> cap = line->GetCap(i))
                    if (cap->GetStationEnd() && cap->GetStationEnd()->GetStation()->GetId() == station - 'A' + 1)
                        return cap->GetHandlePoint();
        ADD_FAILURE() << "no handle at " << station;
        return Vector2(0, 0);
    }

    // Twice as far out from the station as its handle.
    Vector2 Beyond(char station) { return HandleAt(station) + (HandleAt(station) - At(station)) * 2.0f; }

    // Half-way along the first piece of the live link between the stations.
    Vector2 MiddleOf(char from, char to)
    {
        for (const Ref<TransitLine>& line : *World()->lines)
            for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
            {
                Ref<Link> link = line->GetLink(i);
                const std::string ends =
                    StationLetter(link->GetEnd0()->GetStation()) + StationLetter(link->GetEnd1()->GetStation());
                if (link->GetKind() == LinkKind::Built &&
                    (ends == std::string{from, to} || ends == std::string{to, from}))
                {
                    const auto piece = link->GetPath()->GetPiece(link->GetPath()->HasStartStub() ? 1 : 0);
                    return (piece.GetStart() + piece.GetEnd()) * 0.5f;
                }
            }
        ADD_FAILURE() << "no link " << from << "-" << to;
        return Vector2(0, 0);
    }

    // The engine's touch at the map point: map to the stage through the
    // view, the stage to pixels through the touch manager's conversion.
    ::Touch FingerAt(Vector2 map, std::int32_t phase)
    {
        const Vector2 global = World()->GetView()->MapToScreen(map.x, map.y);
        const Vector2 origin = Game::TouchManager::ScreenToGlobal(true, 0.0f, 0.0f);
        const float pixels = Game::SceneFramework::pixelsPerPoint;
        return ScriptedFinger(1, phase, (global.x - origin.x) * pixels, (global.y - origin.y) * pixels);
    }

    // One frame of the game: the touches, then the world's lines and
    // stations (with `fullFrames`, the frame a game runs: the sound and look
    // passes, the connections, the frame with its spawner) and the editor's
    // frame end.
    void GameFrame(std::vector<::Touch> fingers)
    {
        Frame(std::move(fingers));
        if (fullFrames)
        {
            World()->UpdateSounds(kLookAhead);
            World()->UpdateStationLooks(step.Get());
            World()->RebuildConnections();
        }
        World()->Update(step.Get(), !fullFrames);
        game->GetLineEditor()->FrameEnd(step.Get());
    }
    static constexpr float kLookAhead = 0.1f;
    bool fullFrames = false;

    void Play(const Stroke& stroke)
    {
        Vector2 at = stroke.points.front();
        GameFrame({FingerAt(at, TouchPhase::Began)});
        for (int i = 0; i < kRestFrames; ++i)
            GameFrame({FingerAt(at, TouchPhase::Stationary)});
        for (std::size_t p = 1; p < stroke.points.size(); ++p)
        {
            const Vector2 to = stroke.points[p];
            const int steps = std::max(1, static_cast<int>(std::ceil(Vector2::Distance(at, to) / kStepLength)));
            const Vector2 from = at;
            for (int s = 1; s <= steps; ++s)
            {
                at = from + (to - from) * (static_cast<float>(s) / static_cast<float>(steps));
                GameFrame({FingerAt(at, TouchPhase::Moved)});
            }
        }
        GameFrame({FingerAt(at, TouchPhase::Ended)});
        for (int i = 0; i < kRestFrames; ++i)
            GameFrame({});
    }

    // The network as text: per line its slot, "loop" when closed, the
    // stations along its live chain, every live link as "<from>-<to> <kind>
    // <slot>/<slot>" in chain order and its caps as "cap at <station>
    // <slot>"; the number of Retired links trains still run over.
    std::string Network()
    {
        std::string text;
        for (const Ref<TransitLine>& line : *World()->lines)
        {
            text += "line " + std::to_string(line->GetIndex()) + (line->IsLoop() ? " loop" : "") + ":";
            Ref<Link> first = line->GetFirstLink();
            std::string links;
            for (Ref<Link> link = first; link;)
            {
                text += " " + StationLetter(link->GetEnd0()->GetStation());
                links += "  " + StationLetter(link->GetEnd0()->GetStation()) + "-" +
                         StationLetter(link->GetEnd1()->GetStation()) + " " +
                         (link->GetKind() == LinkKind::Built ? "Built" : "not built") + " " +
                         std::to_string(link->GetEnd0()->GetSlot()) + "/" + std::to_string(link->GetEnd1()->GetSlot()) +
                         "\n";
                Ref<Link> next = link->NextLink();
                if (!next || next == first || quarn::Is<LineEndLink>(next) || next->GetKind() == LinkKind::Retired)
                {
                    text += " " + StationLetter(link->GetEnd1()->GetStation());
                    break;
                }
                link = next;
            }
            text += "\n" + links;
            for (std::int32_t i = 0; i < 2; ++i)
                if (Ref<LineEndLink> cap = line->GetCap(i))
                    if (Ref<Game::LinkEnd> end = cap->GetStationEnd())
                        text += "  cap at " + StationLetter(end->GetStation()) + " " + std::to_string(end->GetSlot()) +
                                "\n";
            std::int32_t retired = 0;
            for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
                retired += line->GetLink(i)->GetKind() == LinkKind::Retired ? 1 : 0;
            text += "  retired links " + std::to_string(retired) + "\n";
        }
        return text;
    }

    // The script, stroke by stroke, with the network each one leaves after
    // "== <stroke>"; the pictures go into the folder.
    std::string RunScript(const std::filesystem::path& pictures)
    {
        std::string text;
        auto play = [&](const Stroke& stroke) {
            Play(stroke);
            text += std::string("== ") + stroke.name + "\n" + Network();
            WriteNetworkPicture(World(), stroke.name, pictures);
        };
        play({"1 draw A B C", {At('A'), At('B'), At('C')}});
        // Picked up, an end handle is led away from its station first: a
        // finger coming back over the station takes it back.
        play({"2 extend C to D", {HandleAt('C'), Beyond('C'), Vector2(420, 240), At('D')}});
        play({"3 reroute A-B through E", {MiddleOf('A', 'B'), At('E'), Vector2(-60, -160)}});
        play({"4 take D back", {HandleAt('D'), At('D'), Vector2(300, 40)}});
        play({"5 close the loop at A", {HandleAt('C'), Beyond('C'), Vector2(0, 330), At('A')}});
        return text;
    }

    using StoredLines = quarn::List<Ref<Game::StoredLine>>;
    // Every line's stored record, trains included.
    Ref<StoredLines> StoreLines()
    {
        auto stored = New<StoredLines>();
        for (const Ref<TransitLine>& line : *World()->lines)
            stored->Add(line->ToStored(true, true));
        return stored;
    }
};

TEST_F(LineTouchScriptInPlayer, DrawExtendRerouteShortenAndCloseALineByTouch)
{
    const std::filesystem::path pictures =
        std::filesystem::temp_directory_path() / ("ombra-line-touch-review-" + std::to_string(::getpid()));
    StartGame();
    const std::string text = RunScript(pictures);
    std::cout << "line touch review pictures: " << pictures.string() << std::endl;
    const std::string golden = "Player/Data/LineTouchScript.txt";
    if (std::getenv("OMBRA_UPDATE_GOLDEN") != nullptr)
        std::ofstream(golden) << text;
    std::ifstream stored(golden);
    ASSERT_TRUE(stored) << "the golden text " << golden << " (tests run in their Tests folder)";
    std::stringstream expected;
    expected << stored.rdbuf();
    EXPECT_EQ(text, expected.str());
    EXPECT_FALSE(game->GetLineEditor()->HasLine()) << "every edit ended with its touch";

    // The same touches on a new world give the same lines, trains and all.
    quarn::Handle<StoredLines> first{StoreLines()};
    StartGame();
    EXPECT_EQ(RunScript(pictures / "again"), text);
    quarn::Handle<StoredLines> second{StoreLines()};
    ASSERT_EQ(second->Count(), first->Count());
    for (std::int32_t i = 0; i < first->Count(); ++i)
        EXPECT_TRUE(Game::StoredLine::AreEqual((*first.Get())[i], (*second.Get())[i])) << "line " << i;
}

// A fixture of this file on OpenGL ES (llvmpipe) on a 320 x 240 screen.
template <typename Fixture>
class OnSmallGLESScreen : public GLESPlayerTest<Fixture>
{
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    OnSmallGLESScreen() : GLESPlayerTest<Fixture>(kWidth, kHeight)
    {
        this->m_ScreenWidth = kWidth;
        this->m_ScreenHeight = kHeight;
    }
};

// The same script on OpenGL ES: the final network as drawn, compared with
// Data/LineTouchScript.png within one level per channel.
class LineTouchScriptOnGLES : public OnSmallGLESScreen<LineTouchScriptInPlayer>
{
};

TEST_F(LineTouchScriptOnGLES, TheFinalNetworkAsDrawn)
{
    StartGame();
    const std::string text = RunScript(std::filesystem::temp_directory_path() /
                                       ("ombra-line-touch-review-gles-" + std::to_string(::getpid())));
    EXPECT_NE(text.find("line 0 loop: C A E B C"), std::string::npos) << text;
    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/LineTouchScript.png");
}

// A seeded game on Vessmouth run for 1,000 frames at the fixed step: its
// preset stations placed and its schedule planned at the start, two lines
// drawn by touch (A B C, then C A), trains placed from the starting stock,
// stations appearing as the clock reaches them. At frame 600 the world is
// stored, rebuilt from the bytes into a new world (which stores the same
// bytes again before it runs on) and played on to frame 1,000. Two runs
// store the same bytes at 600 and at 1,000; an SVG picture of the network
// at the end goes into a temporary folder for a person to look at.
//
// The game controller's frame, its station switches and its zoom schedule
// are not built yet: the fixture answers the world's questions to its game
// as a running game with no overlay would.
class WorldRunInPlayer : public LineTouchScriptInPlayer
{
protected:
    static constexpr int kFrames = 1000;
    static constexpr int kSaveFrame = 600;

    void SetUp() override
    {
        LineTouchScriptInPlayer::SetUp();
        m_Hooks = Game::g_GameControllerHooks;
        Game::GameControllerHooks& hooks = Game::g_GameControllerHooks;
        hooks.ZoomAt = [](Ref<quarn::Object>, float) { return 1.0f; };
        hooks.IsFixedAspect = [](Ref<quarn::Object>) { return false; };
        hooks.IsGamePaused = [](Ref<quarn::Object>) { return false; };
        hooks.GetStationPreviewTime = [](Ref<quarn::Object>) { return 0.0f; };
        hooks.GetStationSwitchValue = [](Ref<quarn::Object>) { return std::int32_t(0); };
        hooks.IsStationSwitchOff = [](Ref<quarn::Object>) { return true; };
        hooks.IsSpawningSwitchOn = [](Ref<quarn::Object>) { return true; };
        hooks.ReportStation = [](Ref<quarn::Object>, Ref<Station>) {};
        hooks.RecordPeepSpawned = [](Ref<quarn::Object>, std::int32_t, Ref<Station>) {};
        hooks.AllowsUrgentLook = [](Ref<quarn::Object>) { return false; };
        hooks.PassengerDelivered = [](Ref<quarn::Object>) {};
    }
    void TearDown() override
    {
        Game::g_GameControllerHooks = m_Hooks;
        LineTouchScriptInPlayer::TearDown();
    }

    // The game's start: the world with its game, the map's starting stock,
    // the preset stations (A, B, C) and the schedule.
    void StartSeededGame()
    {
        if (touches)
            touches->RemoveFromContainer();
        if (game)
            World()->Destroy();
        Ref<WorldController> world = NewWorld();
        ASSERT_TRUE(world);
        game = New<GameController>(0, nullptr, world, New<Game::SeededRandom>(11), false, nullptr);
        Layers()->GetMainStack()->AddChild(game->GetWorldRoot());
        world->SetZoom(1.0f);
        AttachTouches();
        fullFrames = true;
        frame = 0;
    }

    Bytes Stored()
    {
        return Written([&](auto w) { World()->BuildStoredWorld()->Write(w); });
    }

    void RunTo(int last)
    {
        while (frame < last)
        {
            GameFrame({});
            ++frame;
        }
    }

    // The game saved and resumed as a start-up resumes it: the saved-game
    // record written and read back, a game rebuilt from it; the old world
    // goes. `bytes` is the world the old game stored.
    void Resume(const Bytes& bytes)
    {
        Bytes saved = Written([&](auto w) { game->CreateSavedGame()->Write(w); });
        Ref<Game::SavedGame> record = Game::SavedGame::Read(ReaderOver(saved));
        ASSERT_TRUE(record);
        EXPECT_EQ(Written([&](auto w) { record->GetWorld()->Write(w); }), bytes);
        auto resumed = New<GameController>(record);
        Layers()->GetMainStack()->AddChild(resumed->GetWorldRoot());
        resumed->GetWorld()->SetZoom(1.0f);
        World()->Destroy();
        game = resumed;
        touches->game = resumed;
    }

    // The whole run; the bytes stored at frame 600 and at the end, and
    // those the rebuilt world stored before it ran on.
    // The collector's stress is eased for these runs: they step the same
    // frame code the shorter tests step under full stress, for 2,000 frames
    // a run, and at full stress they spent most of a minute and a half
    // collecting. A lost reference still fails them within a few hundred
    // frames. (Never made stricter than the period the program runs at.)
    static constexpr std::uint32_t kRunStressEvery = 4096;

    void Run(Bytes& atSave, Bytes& again, Bytes& atEnd)
    {
        const std::uint32_t stress = quarn::GCStress();
        quarn::SetGCStress(stress == 0 ? 0 : std::max(stress, kRunStressEvery));
        struct Restore
        {
            std::uint32_t every;
            ~Restore() { quarn::SetGCStress(every); }
        } restore{stress};
        StartSeededGame();
        Play({"draw A B C", {At('A'), At('B'), At('C')}});
        Play({"draw C A", {At('C'), Vector2(300, 300), At('A')}});
        frame = 0;
        RunTo(kSaveFrame);
        atSave = Stored();
        Resume(atSave);
        again = Stored();
        RunTo(kFrames);
        atEnd = Stored();
    }

    int frame = 0;

private:
    Game::GameControllerHooks m_Hooks{};
};

TEST_F(WorldRunInPlayer, AThousandFramesSavedAtSixHundredResumeIntoTheSameWorld)
{
    Bytes atSave, again, atEnd;
    Run(atSave, again, atEnd);
    EXPECT_EQ(again, atSave) << "the rebuilt world stores the record it was built from";

    // The network the run leaves: two lines with their trains, stations
    // that appeared on the way.
    ASSERT_EQ(World()->GetLineCount(), 2);
    for (const Ref<TransitLine>& line : *World()->lines)
    {
        EXPECT_GE(line->GetTrainCount(), 1) << "line " << line->GetIndex();
        EXPECT_TRUE(line->IsChainValid()) << "line " << line->GetIndex();
    }
    EXPECT_GT(World()->CountVisibleStations(), 3) << "stations appeared beside the preset ones";
    EXPECT_GT(World()->GetClock()->GetTime(), 90.0f);
    const std::filesystem::path pictures =
        std::filesystem::temp_directory_path() / ("ombra-world-run-review-" + std::to_string(::getpid()));
    WriteNetworkPicture(World(), "after 1000 frames", pictures);
    std::cout << "world run review picture: " << pictures.string() << std::endl;

    Bytes atSave2, again2, atEnd2;
    Run(atSave2, again2, atEnd2);
    EXPECT_EQ(atSave2, atSave) << "a second run stores the same world at frame 600";
    EXPECT_EQ(atEnd2, atEnd) << "and at frame 1000";
}

// The same run on OpenGL ES: the network after 1,000 frames as drawn,
// compared with Data/WorldRun.png within one level per channel.
class WorldRunOnGLES : public OnSmallGLESScreen<WorldRunInPlayer>
{
};

TEST_F(WorldRunOnGLES, TheNetworkAfterAThousandFramesAsDrawn)
{
    Bytes atSave, again, atEnd;
    Run(atSave, again, atEnd);
    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/WorldRun.png");
}

}  // namespace
}  // namespace GameTests::shape_player::line_touch_script_tests

QUARN_DEFINE(GameTests::shape_player::line_touch_script_tests::MapTouches);
