// The game screen in the running player: the development options that open
// a map at start-up (and their errors, each one line before the usual
// start), the screen's set-up of the game on the stage, its forwarding and
// its close; and fingers on the engine's screen reaching the game through
// the touch manager: a drag from station to station draws a line, a finger
// on the empty map pans it under the finger, two fingers zoom.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/Control/GameInvariants.h"
#include "Game/App/Control/ReplayLog.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/App/Screens/MainMenuScreen.h"
#include "Game/App/StartOptions.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Hud/PanelGroup.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/Services/Gameplay/ScriptSequence.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GameScreenPlayer.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/RecordBytes.h"
#include "Game/Tests/Support/ScenePlayer.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "ScriptingApi/Player/Time.h"

namespace GameTests::game_screen_player
{

using Game::GameScreen;
using Game::SceneFramework;
using OmbraEngine::Vector2;
using quarn::Ref;

TEST_F(GameScreenInPlayer, AMapFromTheCommandLineOpensInAGameScreenOnTheStage)
{
    ErrorLines errors;
    Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth", "-game-mode=2", "-game-seed=1234", "-game-checks"});
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
    Ref<GameScreen> screen = quarn::As<GameScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(screen);
    Ref<Game::GameController> game = screen->GetController();
    ASSERT_TRUE(game);
    EXPECT_EQ(game->GetGameMode(), 2);
    EXPECT_EQ(game->GetWorld()->GetMap()->GetId()->ToUtf8(), "vessmouth");

    // The game's world root on the main stack (the view in it), its
    // transform on the stage, its areas shown; the camera and the overlay
    // in the map's colours.
    Ref<Game::MapView> view = game->GetWorld()->GetView();
    Ref<Game::SceneContainer> root = game->GetWorldRoot();
    EXPECT_EQ(root->get_Container(), app->GetStageLayers()->GetMainStack());
    EXPECT_EQ(view->GetParent(), root);
    EXPECT_EQ(root->GetPosition(), OmbraEngine::Vector2(0.0f, 0.0f));
    EXPECT_EQ(root->get_Rotation(), 0.0f);
    EXPECT_EQ(root->get_ScaleX(), 1.0f);
    EXPECT_TRUE(view->stageTransform);
    EXPECT_TRUE(view->GetLayer(Game::MapView::kRegionLayer)->get_IsVisible());
    const ColorRGBAf& background = NativeCamera(0).GetBackgroundColor();
    const OmbraEngine::Color expected = Game::ColorPair::ResolveCurrent(game->GetWorld()->GetTheme()->GetColour());
    EXPECT_FLOAT_EQ(background.r, expected.r);
    EXPECT_FLOAT_EQ(background.g, expected.g);
    EXPECT_FLOAT_EQ(background.b, expected.b);
    EXPECT_EQ(Game::SoundDirector::GetInstance()->GetTimeScale(), Game::TimeScale::get_Normal());

    // The controller takes touches until the screen closes.
    Ref<Game::TouchManager> touches = SceneFramework::Touches;
    const Ref<quarn::Object> target = game;
    EXPECT_TRUE(touches->captureTargets->Contains(target));
    EXPECT_TRUE(touches->multiTouchTargets->Contains(target));
    // Its rules checked after every frame of the game, none broken.
    ASSERT_TRUE(game->invariants);
    RunFrames(3);
    EXPECT_GT(game->invariants->GetFrame(), 0);
    EXPECT_EQ(game->invariants->GetViolations(), 0);
    EXPECT_TRUE(errors.lines.empty());
    app->CloseScreen();
    EXPECT_FALSE(app->GetCurrentScreenObject());
    EXPECT_FALSE(screen->GetController());
    EXPECT_FALSE(touches->captureTargets->Contains(target));
    EXPECT_FALSE(touches->multiTouchTargets->Contains(target));
}

TEST_F(GameScreenInPlayer, ABadOptionIsOneErrorLineAndTheUsualStart)
{
    ErrorLines errors;
    Ref<AppMain> app = StartApp({"ombra", "-game-map=atlantis"});
    // The usual start: the main menu.
    EXPECT_TRUE(quarn::As<Game::MainMenuScreen>(app->GetCurrentScreenObject()));
    // (The engine font stands in for the menu's faces here; its texture
    // overflows at the largest sizes, which is the engine's line, not ours.)
    std::erase_if(errors.lines,
                  [](const std::string& line) { return line.starts_with("Failed to update dynamic font"); });
    EXPECT_EQ(errors.lines,
              (std::vector<std::string>{"-game-map: no map has the id 'atlantis'; the game starts as usual."}));

    // Every other refusal, read against the catalogue the start-up loaded.
    const struct
    {
        std::vector<std::string> line;
        const char* error;  // null: the map opens
    } rows[] = {
        {{"ombra"}, nullptr},
        {{"ombra", "-game-map", "vessmouth"}, nullptr},
        {{"ombra", "-game-map=test-river", "-game-mode", "1"}, nullptr},
        {{"ombra", "-game-map=vessmouth", "-game-mode=3"},
         "-game-mode: '3' is not a game mode (0, 1 or 2); the game starts as usual."},
        {{"ombra", "-game-map=vessmouth", "-game-mode=one"},
         "-game-mode: 'one' is not a game mode (0, 1 or 2); the game starts as usual."},
        {{"ombra", "-game-map=vessmouth", "-game-mode=-1"},
         "-game-mode: '-1' is not a game mode (0, 1 or 2); the game starts as usual."},
        {{"ombra", "-game-map=vessmouth", "-game-seed=4294967296"},
         "-game-seed: '4294967296' is not a 32-bit whole number; the game starts as usual."},
        {{"ombra", "-game-map=vessmouth", "-game-seed=12x"},
         "-game-seed: '12x' is not a 32-bit whole number; the game starts as usual."},
        {{"ombra", "-game-map=vessmouth", "-game-script=tutorial"},
         "-game-script: no scripted sequence is named 'tutorial'; the game starts as usual."},
        {{"ombra", "-game-map=../../etc/passwd"},
         "-game-map: no map has the id '../../etc/passwd'; the game starts as usual."},
        {{"ombra", "-game-map"}, "-game-map: no map id was given; the game starts as usual."},
        {{"ombra", "-game-seed=5"}, "-game-seed: it needs -game-map=<id>; the game starts as usual."},
        {{"ombra", "-game-record=a"}, "-game-record: it needs -game-map=<id>; the game starts as usual."},
        {{"ombra", "-game-map=vessmouth", "-game-record=run-a"}, nullptr},
        {{"ombra", "-game-map=vessmouth", "-game-record=../a"},
         "-game-record: '../a' is no log name (1-64 letters, digits, '-' or '_'); the game starts as usual."},
        {{"ombra", "-game-map=vessmouth", "-game-record=a/b"},
         "-game-record: 'a/b' is no log name (1-64 letters, digits, '-' or '_'); the game starts as usual."},
        {{"ombra", "-game-map=vessmouth", "-game-replay=a", "-game-record=b"},
         "-game-record: a replayed game is not recorded again; the game starts as usual."},
        {{"ombra", "-game-replay=.."},
         "-game-replay: '..' is no log name (1-64 letters, digits, '-' or '_'); the game starts as usual."},
        {{"ombra", "-game-map=vessmouth", "-game-trace="}, "-game-trace: no file was given; the game starts as usual."},
    };
    for (const auto& row : rows)
    {
        errors.lines.clear();
        Ref<Game::StartOptions> options = Game::StartOptions::Read(Arguments(row.line));
        const bool opens = row.error == nullptr && row.line.size() > 1;
        EXPECT_EQ(options->IsGameRequested(), opens) << row.line.back();
        if (row.error)
            EXPECT_EQ(errors.lines, (std::vector<std::string>{row.error})) << row.line.back();
        else
            EXPECT_TRUE(errors.lines.empty()) << row.line.back();
    }
    // A log that is not there: the log's own report, then the refusal.
    errors.lines.clear();
    EXPECT_FALSE(Game::StartOptions::Read(Arguments({"ombra", "-game-replay=missing"}))->IsGameRequested());
    ASSERT_FALSE(errors.lines.empty());
    EXPECT_EQ(errors.lines.back(), "-game-replay: the log 'missing' cannot be read; the game starts as usual.");
    Ref<Game::StartOptions> seeded =
        Game::StartOptions::Read(Arguments({"ombra", "-game-map=vessmouth", "-game-seed=-7"}));
    EXPECT_TRUE(seeded->hasSeed);
    EXPECT_EQ(seeded->seed, -7);
    EXPECT_EQ(seeded->mode, 0);
    // The checks alone ask for no game: they follow a game resumed at start.
    errors.lines.clear();
    Ref<Game::StartOptions> checked = Game::StartOptions::Read(Arguments({"ombra", "-game-checks"}));
    EXPECT_FALSE(checked->IsGameRequested());
    EXPECT_TRUE(checked->checks);
    EXPECT_TRUE(errors.lines.empty());
}

TEST_F(GameScreenInPlayer, TheGameRunsFromEngineFrameThree)
{
    Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth"});
    Ref<GameScreen> screen = quarn::As<GameScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(screen);
    Ref<Game::GameController> game = screen->GetController();
    // The player booted for this test: its first frames are the engine's
    // frames 0 to 2 (the fixture's first frame and the start-up's).
    ASSERT_LT(OmbraEngine::Time::get_frameCount(), GameScreen::kFirstGameFrame);
    std::vector<std::pair<std::int32_t, bool>> frames;
    float before = game->playTime;
    while (OmbraEngine::Time::get_frameCount() < GameScreen::kFirstGameFrame + 2)
    {
        RunFrames(1);
        // The engine counts a frame from its start.
        frames.emplace_back(OmbraEngine::Time::get_frameCount(), game->playTime > before);
        before = game->playTime;
    }
    for (const auto& [frame, advanced] : frames)
        EXPECT_EQ(advanced, frame >= GameScreen::kFirstGameFrame) << "frame " << frame;
}

// A game coming onto the screen: a free game's HUD item panels are marked
// active, a scripted game's keep their flag; the map's backdrop shapes,
// which the menu's preview shows under a game, leave the game's view.
TEST_F(GameScreenInPlayer, TheScreenMarksAFreeGamesItemPanelsAndTakesTheMapsBackdropOff)
{
    Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth"});
    Ref<GameScreen> first = quarn::As<GameScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(first);
    Ref<Game::GameController> previous = first->GetController();
    const Ref<Game::MapDefinition> map = previous->GetWorld()->GetMap();
    struct Case
    {
        const char* name;
        bool scripted;
        bool active;
    };
    for (const Case& c : {Case{"free game", false, true}, Case{"scripted game", true, false}})
    {
        auto world = quarn::New<Game::WorldController>(map, nullptr, 0, false);
        world->SetShowDetail(true);
        ASSERT_TRUE(world->IsDetailShown());
        auto game = quarn::New<Game::GameController>(0, nullptr, world, nullptr, false, nullptr);
        if (c.scripted)
            game->script = quarn::New<Game::ScriptRunner>(quarn::New<Game::ScriptSequence>());
        ASSERT_TRUE(game->GetHud()) << c.name;
        Ref<Game::PanelGroup> panels = game->GetHud()->get_Panels();
        ASSERT_GT(panels->Panels->Count(), 0) << c.name;
        for (const Ref<Game::HudPanel>& panel : *panels->Panels)
            panel->set_IsActive(false);

        app->ShowGame(game);
        previous->Leave();
        previous = game;
        for (const Ref<Game::HudPanel>& panel : *panels->Panels)
            EXPECT_EQ(panel->get_IsActive(), c.active) << c.name;
        EXPECT_FALSE(world->IsDetailShown()) << c.name;
        EXPECT_EQ(world->GetView()->GetLayer(Game::MapView::kDetailLayer)->get_ChildCount(), 0) << c.name;
    }
}

// A game that plays a recorded log back runs no clock of its own: each frame
// plays replayStepsPerFrame recorded frames; at 0 only a Down press plays
// one; Right adds a step per frame, Left takes one away, never below 0.
TEST_F(GameScreenInPlayer, AReplayedGameStepsAsTheArrowKeysSay)
{
    Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth"});
    Ref<GameScreen> first = quarn::As<GameScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(first);
    Ref<Game::GameController> previous = first->GetController();
    RunFrames(GameScreen::kFirstGameFrame);

    // A loaded log with a note on every recorded frame: one step plays one.
    auto log = quarn::New<Game::ReplayLog>();
    for (std::int32_t frame = 0; frame < 100; ++frame)
    {
        Game::ActionRecord record = Game::ActionRecord::ForNote(quarn::Str("step"));
        record.frame = frame;
        log->records->Add(record);
    }
    auto world = quarn::New<Game::WorldController>(previous->GetWorld()->GetMap(), nullptr, 0, false);
    auto game = quarn::New<Game::GameController>(0, nullptr, world, nullptr, false, log);
    app->ShowGame(game);
    previous->Leave();
    Ref<GameScreen> screen = quarn::As<GameScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->replayLog, log);
    const float clock = world->GetClock()->GetTime();

    struct Step
    {
        const char* name;
        std::int32_t key;  // pressed during the frame; 0: none
        std::int32_t played;
        std::int32_t stepsAfter;
    };
    // clang-format off
    const Step steps[] = {
        {"one step a frame", 0, 1, 1},
        {"Right: still one in the frame, two after it", GameScreen::kKeyMoreSteps, 1, 2},
        {"two a frame", 0, 2, 2},
        {"Left: two in the frame, one after it", GameScreen::kKeyFewerSteps, 2, 1},
        {"Left again: one in the frame, none after it", GameScreen::kKeyFewerSteps, 1, 0},
        {"none a frame", 0, 0, 0},
        {"Left at 0 keeps 0", GameScreen::kKeyFewerSteps, 0, 0},
        {"Down plays one", GameScreen::kKeyStep, 1, 0},
        {"and only while pressed", 0, 0, 0},
        {"Right from 0: none in the frame, one after it", GameScreen::kKeyMoreSteps, 0, 1},
        {"one a frame again", 0, 1, 1},
    };
    // clang-format on
    for (const Step& step : steps)
    {
        const std::int32_t before = log->playIndex;
        if (step.key)
            GetInputManager().SetKeyState(step.key, true);
        RunFrames(1);
        if (step.key)
            GetInputManager().SetKeyState(step.key, false);
        EXPECT_EQ(log->playIndex - before, step.played) << step.name;
        EXPECT_EQ(screen->replayStepsPerFrame, step.stepsAfter) << step.name;
    }
    EXPECT_EQ(world->GetClock()->GetTime(), clock) << "the screen runs no game clock of its own";
}

TEST_F(GameScreenInPlayer, PausingTheApplicationPausesTheGameAndResumingResumesOnlyARunningOne)
{
    Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth"});
    Ref<GameScreen> screen = quarn::As<GameScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(screen);
    Ref<Game::GameController> game = screen->GetController();
    RunFrames(4);
    // The pause saves the game; the saved game is kept when the application
    // comes back: it goes only when a newer one replaces it or its game is
    // left.
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    const std::string file = Game::ProfileStore::GetSavedGamePath()->ToUtf8();

    ASSERT_FALSE(game->IsPaused());
    app->OnApplicationPause(true);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_TRUE(game->resumeAfterMenu);
    EXPECT_TRUE(game->GetTimeStep()->IsPaused());
    Ref<Game::SavedGame> record = store->GetSavedGame();
    ASSERT_TRUE(record) << "saved on pause";
    EXPECT_TRUE(std::filesystem::exists(file));
    app->OnApplicationPause(false);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(store->GetSavedGame(), record);

    // The player paused the game: the application's pause and resume leave
    // it paused.
    game->SetPaused(true);
    app->OnApplicationPause(true);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_FALSE(game->resumeAfterMenu);
    EXPECT_NE(store->GetSavedGame(), record) << "a newer save replaces the last";
    record = store->GetSavedGame();
    app->OnApplicationPause(false);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(store->GetSavedGame(), record);

    // An ended game is not saved, and leaves no earlier save of itself.
    game->gameEnded = true;
    app->OnApplicationPause(true);
    EXPECT_FALSE(store->GetSavedGame());
    EXPECT_FALSE(std::filesystem::exists(file));
    app->OnApplicationPause(false);

    // Quitting saves a game that may be saved; leaving it deletes the save.
    game->gameEnded = false;
    app->OnApplicationQuit();
    EXPECT_TRUE(store->GetSavedGame());
    EXPECT_TRUE(std::filesystem::exists(file));
    app->CloseScreen();
    game->Leave();
    EXPECT_FALSE(store->GetSavedGame());
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The next start as the player makes it: a new profile store reading the
// files, then the start-up's first-screen step.
void StartAgain(const Ref<AppMain>& app)
{
    app->CloseScreen();
    Game::ProfileStore::ResetInstance();
    Game::ProfileStore::GetInstance()->LoadPreferences();
    Game::ProfileStore::GetInstance()->LoadProfile();
    for (std::size_t i = 0; i < AppMain::kStartUpStepCount; ++i)
        if (std::string(AppMain::kStartUpSteps[i].name) == "FirstScreen")
            (app.Get()->*AppMain::kStartUpSteps[i].run)();
}

Bytes WorldBytes(const Ref<Game::StoredWorld>& world)
{
    return Written([&](auto w) { world->Write(w); });
}

TEST_F(GameScreenInPlayer, AGameSavedInTheBackgroundIsResumedAtTheNextStart)
{
    Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth"});
    Ref<GameScreen> screen = quarn::As<GameScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(screen);
    RunFrames(30);
    app->OnApplicationPause(true);
    Ref<Game::SavedGame> saved = Game::ProfileStore::GetInstance()->GetSavedGame();
    ASSERT_TRUE(saved);
    const Bytes world = WorldBytes(saved->GetWorld());

    SetCommandLine({"ombra"});
    StartAgain(app);
    Ref<GameScreen> resumed = quarn::As<GameScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(resumed) << "the saved game opens in a game screen";
    ASSERT_NE(resumed->GetController(), screen->GetController());
    EXPECT_EQ(WorldBytes(resumed->GetController()->GetWorld()->BuildStoredWorld()), world);
    EXPECT_FALSE(Game::ProfileStore::GetInstance()->GetSavedGame()) << "the resumed game took the record over";
    EXPECT_FALSE(std::filesystem::exists(Game::ProfileStore::GetSavedGamePath()->ToUtf8()));
    EXPECT_FALSE(std::filesystem::exists(Game::ProfileStore::GetResumingPath()->ToUtf8()));
    RunFrames(5);
    EXPECT_GT(resumed->GetController()->playTime, 0.0f) << "it plays on";
}

TEST_F(GameScreenInPlayer, ASavedGameThatCannotBeResumedIsKeptAsideAndTheStartGoesOn)
{
    Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth"});
    RunFrames(10);
    app->OnApplicationPause(true);
    Ref<Game::SavedGame> saved = Game::ProfileStore::GetInstance()->GetSavedGame();
    ASSERT_TRUE(saved);
    // Its world on a map this game does not have.
    auto elsewhere = quarn::New<Game::MapDefinition>();
    elsewhere->id = quarn::Str("nowhere");
    saved->GetWorld()->map = elsewhere;
    ASSERT_TRUE(Game::ProfileStore::GetInstance()->SaveGame(saved));

    SetCommandLine({"ombra"});
    ErrorLines errors;
    StartAgain(app);
    EXPECT_FALSE(quarn::As<GameScreen>(app->GetCurrentScreenObject())) << "the usual start: no game";
    // The usual start opens the main menu; the only error lines are the
    // test font's, whose one small texture does not hold the menu's texts.
    for (const std::string& line : errors.lines)
        EXPECT_NE(line.find("dynamic font"), std::string::npos) << line;
    EXPECT_FALSE(Game::ProfileStore::GetInstance()->GetSavedGame());
    std::int32_t aside = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Root))
        aside += entry.path().filename().string().find(".damaged-") != std::string::npos;
    EXPECT_EQ(aside, 1) << "kept for inspection";
    // The file is never tried again; the save before it, kept as its
    // backup, is what the next start finds.
    StartAgain(app);
    ASSERT_TRUE(quarn::As<GameScreen>(app->GetCurrentScreenObject()));
    EXPECT_EQ(
        quarn::As<GameScreen>(app->GetCurrentScreenObject())->GetController()->GetWorld()->GetMap()->GetId()->ToUtf8(),
        "vessmouth");
}

TEST_F(GameScreenInPlayer, AFingerDraggedFromStationToStationDrawsALine)
{
    Ref<AppMain> app;
    Ref<Game::GameController> game = StartGame(app);
    ASSERT_TRUE(game);
    Ref<Game::WorldController> world = game->GetWorld();
    Ref<Game::Station> from = world->AddStation(1, 0, false, -1, false, Vector2(-150.0f, 20.0f));
    Ref<Game::Station> to = world->AddStation(2, 0, false, -1, false, Vector2(140.0f, -30.0f));
    RunFrames(2);
    ASSERT_EQ(world->GetLineCount(), 0);
    Ref<Game::MapView> view = world->GetView();
    Drag(view->MapToScreen(from->GetPosition().x, from->GetPosition().y),
         view->MapToScreen(to->GetPosition().x, to->GetPosition().y), 12.0f);

    ASSERT_EQ(world->GetLineCount(), 1);
    Ref<Game::TransitLine> line = world->GetLine(0);
    bool joined = false;
    for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
    {
        Ref<Game::Link> link = line->GetLink(i);
        const Ref<Game::Station> a = link->GetEnd0()->GetStation();
        const Ref<Game::Station> b = link->GetEnd1()->GetStation();
        joined |= link->GetKind() == Game::LinkKind::Built && ((a == from && b == to) || (a == to && b == from));
    }
    EXPECT_TRUE(joined) << "the new line's link joins the two stations";
    EXPECT_FALSE(game->GetLineEditor()->HasLine()) << "the edit ended with the finger";
    EXPECT_FALSE(game->IsPanGesture());
}

TEST_F(GameScreenInPlayer, ADragFromALineTakesTheStationBesideItOnlyWhenHeadingForIt)
{
    Ref<AppMain> app;
    Ref<Game::GameController> game = StartGame(app);
    ASSERT_TRUE(game);
    Ref<Game::WorldController> world = game->GetWorld();
    Ref<Game::MapView> view = world->GetView();
    auto screen = [&](Vector2 map) { return view->MapToScreen(map.x, map.y); };

    struct Row
    {
        const char* name;
        float y;     // the row's line, map units
        Vector2 to;  // where the finger goes from (120, y)
        bool takesStation;
    };
    // From the line, 30 units west of its east station: straight at it, and
    // at 50 degrees to it (dot 0.64); both within the station's core. (The
    // line's first train stands at its west station.)
    const Row rows[] = {
        {"heading for the station", 0.0f, Vector2(130.0f, 0.0f), true},
        {"passing it at an angle", -180.0f, Vector2(136.0f, 19.0f), false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<Game::Station> west = world->AddStation(1, 0, false, -1, false, Vector2(-150.0f, row.y));
        Ref<Game::Station> east = world->AddStation(2, 0, false, -1, false, Vector2(150.0f, row.y));
        Rest(2);
        const std::int32_t lines = world->GetLineCount();
        Drag(screen(west->GetPosition()), screen(east->GetPosition()), 12.0f);
        ASSERT_EQ(world->GetLineCount(), lines + 1);
        const Ref<quarn::Object> line = world->GetLine(lines);
        const Ref<quarn::Object> station = east;

        const Vector2 from(120.0f, row.y);
        Frame({FingerAtGlobal(0, screen(from), TouchPhase::Began)});
        ASSERT_EQ(game->GetPressedElement(), line) << "the line is nearer than the station's reach";
        EXPECT_EQ(game->pressStation, east);
        Frame({FingerAtGlobal(0, screen(row.to + Vector2(0.0f, row.y)), TouchPhase::Moved)});
        EXPECT_EQ(game->GetHoverElement() == station, row.takesStation);
        EXPECT_EQ(game->pressStation == east, !row.takesStation);
        Frame({FingerAtGlobal(0, screen(row.to + Vector2(0.0f, row.y)), TouchPhase::Canceled)});
        Rest(2);
    }
}

TEST_F(GameScreenInPlayer, AFingerOnTheEmptyMapPansItUnderTheFingerAndTwoFingersZoom)
{
    Ref<AppMain> app;
    Ref<Game::GameController> game = StartGame(app);
    ASSERT_TRUE(game);
    Ref<Game::WorldController> world = game->GetWorld();
    Ref<Game::MapView> view = world->GetView();
    // Zoomed in to twice the zoomed-out limit, so the view has room to pan.
    const float zoomedIn = game->GetZoomMin() * 2.0f;
    game->GetZoom()->set_Max(zoomedIn * 2.0f);
    game->GetZoom()->set_Value(zoomedIn);
    RunFrames(2);
    EXPECT_FLOAT_EQ(world->GetZoom(), zoomedIn);

    const Vector2 start(0.0f, -120.0f);
    const Vector2 under = view->ScreenToMap(start.x, start.y);
    ASSERT_FALSE(game->PickElement(start.x, start.y)) << "nothing there";
    const Vector2 end = start + Vector2(-90.0f, 40.0f);
    Frame({FingerAtGlobal(0, start, TouchPhase::Began)});
    EXPECT_TRUE(game->IsPanGesture());
    for (int s = 1; s <= 6; ++s)
        Frame({FingerAtGlobal(0, start + (end - start) * (static_cast<float>(s) / 6.0f), TouchPhase::Moved)});
    Frame({FingerAtGlobal(0, end, TouchPhase::Stationary)});
    const Vector2 shown = view->MapToScreen(under.x, under.y);
    EXPECT_NEAR(shown.x, end.x, 0.5f) << "the map point under the finger stays under it";
    EXPECT_NEAR(shown.y, end.y, 0.5f);
    Frame({FingerAtGlobal(0, end, TouchPhase::Ended)});
    EXPECT_FALSE(game->IsPanGesture());
    Rest(30);
    EXPECT_FALSE(game->IsViewSettling());

    // Two fingers twice as far apart: twice the zoom.
    const float before = game->GetZoomValue();
    const Vector2 middle(0.0f, 100.0f);
    const Vector2 spread(60.0f, 0.0f);
    Frame(
        {FingerAtGlobal(0, middle - spread, TouchPhase::Began), FingerAtGlobal(1, middle + spread, TouchPhase::Began)});
    EXPECT_TRUE(game->IsPinching());
    Frame({FingerAtGlobal(0, middle - spread * 2.0f, TouchPhase::Moved),
           FingerAtGlobal(1, middle + spread * 2.0f, TouchPhase::Moved)});
    EXPECT_NEAR(game->GetZoomValue(), before * 2.0f, 1e-3f);
    Frame({FingerAtGlobal(0, middle - spread * 2.0f, TouchPhase::Ended),
           FingerAtGlobal(1, middle + spread * 2.0f, TouchPhase::Ended)});
    EXPECT_FALSE(game->IsPinching());
    Rest(30);
    EXPECT_TRUE(game->GetZoom()->InRange()) << game->GetZoomValue() - game->GetZoom()->get_Max();
    EXPECT_FALSE(game->IsViewSettling());
}

}  // namespace GameTests::game_screen_player
