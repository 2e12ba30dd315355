// The game screen in the running player: the development options that open
// a map at start-up (and their errors, each one line before the usual
// start), the screen's set-up of the game on the stage, its forwarding and
// its close.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Control/GameInvariants.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/App/StartOptions.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/MapView.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/RecordBytes.h"
#include "Game/Tests/Support/ScenePlayer.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "ScriptingApi/Player/Time.h"

namespace GameTests::game_screen_player
{

using Game::AppMain;
using Game::GameScreen;
using Game::SceneFramework;
using quarn::Ref;

// The player's error lines while it lives.
class ErrorLines
{
public:
    ErrorLines() { RegisterLogListener(&ErrorLines::Receive, this); }
    ~ErrorLines() { UnregisterLogListener(&ErrorLines::Receive, this); }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;

    std::vector<std::string> lines;

private:
    static void Receive(void* self, const core::string& message, const core::string&, LogType type, bool)
    {
        if (type == kLogTypeError || type == kLogTypeException || type == kLogTypeAssert)
            static_cast<ErrorLines*>(self)->lines.emplace_back(message.c_str());
    }
};

class GameScreenInPlayer : public ScenePlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        m_PreviousLine = quarn::ScriptingRuntimeGetCommandLine();
        m_PreviousRoot = GetApplicationFoldersRoot();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Root = std::filesystem::temp_directory_path() /
                 ("ombra-gamescreen-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        SetApplicationFoldersRoot(m_Root.string());
        Game::ProfileStore::ResetInstance();
        ScenePlayerTest::SetUp();
    }
    void TearDown() override
    {
        ScenePlayerTest::TearDown();
        SetCommandLine(m_PreviousLine);
        SetApplicationFoldersRoot(m_PreviousRoot);
        std::filesystem::remove_all(m_Root);
    }

    static void SetCommandLine(const std::vector<std::string>& line)
    {
        std::vector<const char*> arguments;
        for (const std::string& argument : line)
            arguments.push_back(argument.c_str());
        quarn::ScriptingRuntimeSetCommandLine(static_cast<int>(arguments.size()), arguments.data());
    }

    // The controller started on this command line, after its first frame.
    Ref<AppMain> StartApp(const std::vector<std::string>& line)
    {
        SetCommandLine(line);
        Wake();
        Ref<AppMain> app = s_Holder->AddComponent<AppMain>();
        RunFrames(1);
        return app;
    }

    static Ref<quarn::Array<Ref<quarn::String>>> Arguments(const std::vector<std::string>& line)
    {
        auto arguments = quarn::Array<Ref<quarn::String>>::New(static_cast<std::int32_t>(line.size()));
        for (std::size_t i = 0; i < line.size(); ++i)
            (*arguments)[static_cast<std::int32_t>(i)] = quarn::Str(line[i]);
        return arguments;
    }

    std::vector<std::string> m_PreviousLine;
    std::filesystem::path m_Root;
    std::string m_PreviousRoot;
};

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
    EXPECT_FALSE(app->GetCurrentScreenObject()) << "the usual start: no game";
    EXPECT_TRUE(errors.lines.empty());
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

}  // namespace GameTests::game_screen_player
