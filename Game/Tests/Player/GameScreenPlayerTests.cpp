// The game screen in the running player: the development options that open
// a map at start-up (and their errors, each one line before the usual
// start), the screen's set-up of the game on the stage, its forwarding and
// its close.

#include <string>
#include <vector>

#include "Game/App/Control/GameInvariants.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/App/StartOptions.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/MapView.h"
#include "Game/Tests/Support/GameScreenPlayer.h"
#include "ScriptingApi/Player/Time.h"

namespace GameTests::game_screen_player
{

using Game::GameScreen;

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
    EXPECT_FALSE(app->GetCurrentScreenObject());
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
         "-game-script: no script catalogue holds 'tutorial'; the game starts as usual."},
        {{"ombra", "-game-map=../../etc/passwd"},
         "-game-map: no map has the id '../../etc/passwd'; the game starts as usual."},
        {{"ombra", "-game-map"}, "-game-map: no map id was given; the game starts as usual."},
        {{"ombra", "-game-seed=5"}, "-game-seed: it needs -game-map=<id>; the game starts as usual."},
        {{"ombra", "-game-checks"}, "-game-checks: it needs -game-map=<id>; the game starts as usual."},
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
    Ref<Game::StartOptions> seeded =
        Game::StartOptions::Read(Arguments({"ombra", "-game-map=vessmouth", "-game-seed=-7"}));
    EXPECT_TRUE(seeded->hasSeed);
    EXPECT_EQ(seeded->seed, -7);
    EXPECT_EQ(seeded->mode, 0);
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

TEST_F(GameScreenInPlayer, PausingTheApplicationPausesTheGameAndResumingResumesOnlyARunningOne)
{
    Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth"});
    Ref<GameScreen> screen = quarn::As<GameScreen>(app->GetCurrentScreenObject());
    ASSERT_TRUE(screen);
    Ref<Game::GameController> game = screen->GetController();
    RunFrames(4);
    // A saved game is kept when the application comes back: it goes only
    // when a newer one replaces it or its game is left.
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    auto record = quarn::New<Game::SavedGame>();
    store->SetSavedGame(record);

    ASSERT_FALSE(game->IsPaused());
    app->OnApplicationPause(true);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_TRUE(game->resumeAfterMenu);
    EXPECT_TRUE(game->GetTimeStep()->IsPaused());
    app->OnApplicationPause(false);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(store->GetSavedGame(), record);

    // The player paused the game: the application's pause and resume leave
    // it paused.
    game->SetPaused(true);
    app->OnApplicationPause(true);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_FALSE(game->resumeAfterMenu);
    app->OnApplicationPause(false);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(store->GetSavedGame(), record);
}

}  // namespace GameTests::game_screen_player
