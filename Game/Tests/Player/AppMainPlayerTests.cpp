// AppMain in the running player: its start-up on the first frame (its steps
// in order; the font registry, the scene framework started with the game's
// record, the layout figures and the fonts of the level, the locale tables,
// the atlases, the stage layer registry, the map themes, the profile, the
// platform object and the screen overlay), its frame update (the sound
// director's clock follows the engine's frame time, the keys handled in a
// frame are forgotten at its end, the cache and collection timers, the
// Control-key ripples), the forwarding to the current screen (and none
// without one), the resize order, and the frame recorder.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/App/Screens/AppScreen.h"
#include "Game/App/Util/FrameRecorder.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Text/EngineFontFace.h"
#include "Game/Services/GameCenterPlatform.h"
#include "Game/Services/NoticeFeed.h"
#include "Game/Services/OfflinePlatform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/FontPlayerContent.h"
#include "Game/Tests/Support/ScenePlayer.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Platform/GameService/GameServiceControl.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Player/Screen.h"

namespace GameTests::app_main_player
{

std::vector<std::string> s_Calls;

// A screen that writes down every forwarded call, with what the controller
// had done by then.
class RecordingScreen final : public quarn::Object, public Game::AppScreen
{
public:
    void Close() override { s_Calls.push_back("Close"); }
    void Update(float dt) override { s_Calls.push_back("Update"); }
    void FrameworkUpdate(float dt) override { s_Calls.push_back("FrameworkUpdate"); }
    void FrameworkLateUpdate(float dt) override { s_Calls.push_back("FrameworkLateUpdate"); }
    void ApplyAppearance() override { s_Calls.push_back("ApplyAppearance"); }
    void OnProfileChanged() override { s_Calls.push_back("OnProfileChanged"); }
    void OnOrientationChanged() override { s_Calls.push_back("OnOrientationChanged"); }
    void Resize(std::int32_t width, std::int32_t height) override
    {
        // What the controller's resize did before it reached the screen.
        s_Calls.push_back("Resize " + std::to_string(width) + "x" + std::to_string(height) + " aspect " +
                          std::to_string(Game::AppMain::GetInstance()->GetAspectRatio()).substr(0, 4) + " circle " +
                          std::to_string(Game::ShapeLibrary::GetInstance()->unitCirclePath->get_Count()));
    }
    void Resume() override { s_Calls.push_back("Resume"); }
    void Pause() override { s_Calls.push_back("Pause"); }

    QUARN_CLASS("GameTests", RecordingScreen, quarn::Object) { QUARN_IMPLEMENTS(Game::AppScreen); }
};

}  // namespace GameTests::app_main_player

namespace GameTests
{
namespace
{

using app_main_player::RecordingScreen;
using app_main_player::s_Calls;
using Game::AppMain;
using Game::SceneFramework;
using quarn::Ref;

class AppMainInPlayer : public ScenePlayerTest
{
public:
    // What the application controller's start-up reads; no bitmap font pages.
    static void SetUpTestSuite() { BuildSuiteData(AppStartUpContent()); }

protected:
    // The scene's controller object: the framework, then the controller.
    static Ref<AppMain> AddApp()
    {
        Wake();
        return s_Holder->AddComponent<AppMain>();
    }
};

// The application folders of the test (the persistent data folder the
// profile is read from) in a temporary folder of its own.
class AppInFolders : public AppMainInPlayer
{
protected:
    void SetUp() override
    {
        m_PreviousRoot = GetApplicationFoldersRoot();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Root = std::filesystem::temp_directory_path() /
                 ("ombra-appmain-" + std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        SetApplicationFoldersRoot(m_Root.string());
        Game::ProfileStore::ResetInstance();
        AppMainInPlayer::SetUp();
    }
    void TearDown() override
    {
        AppMainInPlayer::TearDown();
        Game::g_AppStartUpTrace = nullptr;
        SetApplicationFoldersRoot(m_PreviousRoot);
        std::filesystem::remove_all(m_Root);
    }
    std::filesystem::path m_Root;
    std::string m_PreviousRoot;
};

std::vector<std::int32_t> GroupNumbers(const Ref<Game::Stage>& stage)
{
    std::vector<std::int32_t> numbers;
    for (const Ref<Game::RenderGroup>& group : *stage->GetRenderer()->groups)
        numbers.push_back(group->number);
    return numbers;
}

TEST_F(AppMainInPlayer, StartUpStartsTheFrameworkTakesTheLayoutAndRegistersTheLayers)
{
    Ref<AppMain> app = AddApp();
    EXPECT_FALSE(AppMain::GetInstance());  // nothing before the first frame
    RunFrames(1);
    ASSERT_EQ(AppMain::GetInstance(), app);
    EXPECT_EQ(app->GetAssetFolder()->ToUtf8(), "Fonts");

    // The layout mode from the engine's platform and screen.
    const bool phoneRule = OmbraEngine::Application::get_platform() == 8 || OmbraEngine::Application::get_isEditor();
    const float dpi = OmbraEngine::Screen::get_dpi();
    const std::int32_t expectedMode = phoneRule ? (1334.0f / 750.0f > 1.35f ? 2 : 4)
                                      : dpi > 0 ? (std::sqrt(1334.0f * 1334.0f + 750.0f * 750.0f) / dpi > 6 ? 4 : 2)
                                                : 2;
    EXPECT_EQ(app->GetLayoutMode(), expectedMode);

    // The framework runs the game's record on this 1334 x 750 screen.
    ASSERT_TRUE(SceneFramework::ScreenManager);
    EXPECT_TRUE(SceneFramework::instance->get_enabled());
    EXPECT_EQ(SceneFramework::ScreenManager->level->maxLength, 1024.0f);
    EXPECT_EQ(NativeCamera(0).GetBackgroundColor().g, 1.0f);
    EXPECT_FLOAT_EQ(app->GetAspectRatio(), 1334.0f / 750.0f);
    EXPECT_FLOAT_EQ(app->GetUiScale(), (750.0f / 768.0f) * (1024.0f / 1334.0f));
    EXPECT_EQ(Game::GameTuning::CircleSegments, 41);  // 32 x 1334 / 1024, truncated

    // The fonts of the level: every font spec, no page in this data (so
    // no bitmap face), the engine font's face.
    EXPECT_EQ(app->FontPathPrefix->ToUtf8(), "Fonts/");
    ASSERT_TRUE(app->fontRegistry);
    EXPECT_EQ(app->fontRegistry->specs->Count(), 31);
    EXPECT_EQ(app->fontRegistry->loadedSuffix->ToUtf8(), "@1x");
    EXPECT_EQ(app->fontRegistry->pageNames->Count(), 0);
    ASSERT_EQ(SceneFramework::Atlases->fonts->Count(), 1);
    EXPECT_TRUE(quarn::Is<Game::EngineFontFace>(
        SceneFramework::Atlases->FindFont(quarn::Str(Game::FontFormat::kFixedFontName))));

    // The locale tables, then the atlases: the first atlas of the level from
    // its PNG page, the marker texture as a single image.
    EXPECT_TRUE(Game::LocalisationManager::GetInstance()->FindLocale(quarn::Str("ar")));
    Ref<Game::Atlas> first = SceneFramework::Atlases->FindAtlas(quarn::Str("Atlases/Sprites@1x"));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isSingleImage);
    EXPECT_TRUE(SceneFramework::Atlases->FindRegion(quarn::Str("pin")));
    Ref<Game::Atlas> markers = SceneFramework::Atlases->FindAtlas(quarn::Str("Scene2D/InstancedMarkers"));
    ASSERT_TRUE(markers);
    EXPECT_TRUE(markers->isSingleImage);

    // Both stages with their layers, in the framework's stage list.
    Ref<Game::StageLayers> layers = app->GetStageLayers();
    ASSERT_TRUE(layers);
    EXPECT_EQ(SceneFramework::instance->get_StageCount(), 2);
    EXPECT_EQ(SceneFramework::instance->GetStageAt(0), layers->GetMainStack());
    EXPECT_EQ(SceneFramework::instance->GetStageAt(1), layers->GetOverlayStack());
    EXPECT_EQ(GroupNumbers(layers->GetMainStack()).size(), 29u);
    EXPECT_EQ(GroupNumbers(layers->GetOverlayStack()),
              (std::vector<std::int32_t>{17, 18, 19, 20, 21, 25, 26, 27, 28, 29, 30}));
    EXPECT_EQ(layers->GetLayer28Index(), 27);

    // The map themes, after the layers, and the achievements.
    Ref<Game::ThemeCatalogue> themes = Game::ThemeCatalogue::GetInstance();
    EXPECT_TRUE(Game::AchievementCatalogue::GetInstance()->FindById(quarn::Str("vessmouth-score-500")));
    ASSERT_TRUE(themes->GetDefaultTheme());
    EXPECT_EQ(themes->GetDefaultTheme()->GetId()->ToUtf8(), "default");
    EXPECT_TRUE(themes->GetOverrideTheme());
    RunFrames(2);  // the stages draw with the framework
    EXPECT_EQ(layers->GetOverlayStack()->get_Depth(), 10000);

    // The controller's handler stays on the screen manager through a size change.
    Ref<Game::SceneScreenManager> screen = SceneFramework::ScreenManager;
    ASSERT_TRUE(screen->resized);
    EXPECT_EQ(screen->resized->InvocationCount(), 1);
    SetScreen(2048, 1536);
    SceneFramework::instance->HandleScreenSizeChange(2048, 1536);
    EXPECT_EQ(SceneFramework::ScreenManager, screen);
    EXPECT_EQ(screen->resized->InvocationCount(), 1);
}

TEST_F(AppMainInPlayer, UpdateAdvancesTheSoundDirectorAndTheWeeklyChallengeAndForgetsHandledKeys)
{
    Game::RemoteFetch::ResetInstance();
    Game::RemoteFetch::SetSettingsOverride(Game::RemoteFetchSettings{});
    Ref<AppMain> app = AddApp();
    ASSERT_TRUE(OmbraEngine::Object::op_Implicit(app));
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    double start = director->GetDspTime();
    Game::FocusGroup::GetHandledKeys()->Add(49);

    // The weekly challenge's day has ended: a frame fetches it again (offline
    // that fails at once and forgets the end).
    Ref<Game::RemoteFetch> fetch = Game::RemoteFetch::GetInstance();
    fetch->endTime = 1;
    fetch->holdOff = -1.0f;

    RunFrames(3);
    // Ten frames a second: three frames are 0.3 s of audio clock.
    EXPECT_NEAR(director->GetDspTime() - start, 0.3, 1e-6);
    EXPECT_EQ(Game::FocusGroup::GetHandledKeys()->Count(), 0);
    EXPECT_EQ(fetch->GetEndTime(), -1);
    EXPECT_EQ(fetch->GetState(), 3);
    Game::RemoteFetch::SetSettingsOverride(std::nullopt);
}

std::vector<std::string> s_Steps;

TEST_F(AppInFolders, StartUpRunsItsStepsInOrderAndLeavesTheGameSideReady)
{
    s_Steps.clear();
    Game::g_AppStartUpTrace = [](const char* step) { s_Steps.push_back(step); };
    // Offline: no schedule or notice address.
    Game::RemoteFetch::ResetInstance();
    Game::RemoteFetch::SetSettingsOverride(Game::RemoteFetchSettings{});
    Game::NoticeFeed::SetSettingsOverride(Game::NoticeFeedSettings{});
    Ref<AppMain> app = AddApp();
    RunFrames(1);
    // The challenge failed at once and the notices are empty: nothing waits.
    EXPECT_EQ(Game::RemoteFetch::GetInstance()->GetState(), 3);
    EXPECT_FALSE(Game::RemoteFetch::GetInstance()->fetching);
    EXPECT_EQ(Game::NoticeFeed::GetInstance()->GetNoticeCount(), 0);
    Game::RemoteFetch::SetSettingsOverride(std::nullopt);
    Game::NoticeFeed::SetSettingsOverride(std::nullopt);
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"StartEvents", "Locales", "Fonts", "SceneFramework", "ScreenChanges",
                                                 "SoundDirector", "Atlases", "StageLayers", "Catalogues", "Profile",
                                                 "PlatformUpdate", "WeeklyChallenge", "Notices", "FrameworkFrames",
                                                 "ScreenOverlay", "FirstScreen"}));
    // With the local game service there, its platform object, which is current.
    ASSERT_TRUE(app->GetPlatform());
    EXPECT_EQ(app->GetPlatform()->GetClass(), quarn::ClassOf<Game::GameCenterPlatform>());
    EXPECT_EQ(Game::Platform::GetCurrent(), app->GetPlatform());
    EXPECT_TRUE(Game::ProfileStore::HasInstance());
    EXPECT_TRUE(Game::ProfileStore::GetInstance()->preferencesLoaded);
    EXPECT_TRUE(app->GetScreenOverlay());
    EXPECT_EQ(app->GetDataPath()->ToUtf8(), OmbraEngine::Application::get_dataPath()->ToUtf8());
    // No development option, and this content has no menu map: the menu
    // cannot open, so nothing is current.
    EXPECT_FALSE(app->GetCurrentScreenObject());
    EXPECT_FALSE(AppMain::IsSceneFrameworkGone());
}

TEST_F(AppInFolders, TheCurrentScreenHearsEveryEventInItsSlotAndNothingWithoutOne)
{
    Ref<AppMain> app = AddApp();
    RunFrames(1);
    // Nothing current: every forwarding is a no-op.
    app->OnApplicationPause(true);
    app->OnApplicationPause(false);
    app->RefreshScreen();
    app->OnProfileChanged();
    app->OnScreenChanged(true);
    app->CloseScreen();
    RunFrames(1);

    s_Calls.clear();
    app->currentScreen = quarn::New<RecordingScreen>();
    RunFrames(1);
    // The screen's update inside AppMain's, the framework's two signals in
    // the framework's update and late update.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Update", "FrameworkUpdate", "FrameworkLateUpdate"}));

    s_Calls.clear();
    app->OnApplicationPause(true);
    app->OnApplicationPause(false);
    app->RefreshScreen();
    app->OnProfileChanged();
    app->OnScreenChanged(false);  // a size change alone goes through Resize
    app->OnScreenChanged(true);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Pause", "Resume", "ApplyAppearance", "OnProfileChanged",
                                                 "OnOrientationChanged"}));

    // Resize: the screen manager, the layout figures and the circle outline
    // follow the size before the screen hears of it, once.
    s_Calls.clear();
    SetScreen(2048, 1536);
    app->Resize(2048, 1536);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Resize 2048x1536 aspect 1.33 circle 64"}));
    EXPECT_FLOAT_EQ(app->GetUiScale(), 1.0f);

    s_Calls.clear();
    app->CloseScreen();
    EXPECT_FALSE(app->GetCurrentScreenObject());
    app->OnApplicationPause(true);
    RunFrames(1);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"Close"}));
}

TEST_F(AppInFolders, AWindowResizedGoesThroughResizeOncePerNewSize)
{
    Ref<AppMain> app = AddApp();
    RunFrames(1);
    app->currentScreen = quarn::New<RecordingScreen>();
    const auto startWidth = static_cast<int>(SceneFramework::ScreenManager->pixelWidth);
    const auto startHeight = static_cast<int>(SceneFramework::ScreenManager->pixelHeight);
    // The screen's Resize calls, without the circle detail.
    auto resizes = [] {
        std::vector<std::string> calls;
        for (const std::string& call : s_Calls)
            if (call.rfind("Resize", 0) == 0)
                calls.push_back(call.substr(0, call.find(" circle")));
        return calls;
    };
    s_Calls.clear();
    SetScreen(1400, 700);
    RunFrames(3);
    EXPECT_EQ(resizes(), (std::vector<std::string>{"Resize 1400x700 aspect 2.00"})) << "once, with its layout figures";
    EXPECT_EQ(static_cast<int>(SceneFramework::ScreenManager->pixelWidth), 1400);

    // The size the layout was made for: nothing.
    s_Calls.clear();
    app->OnScreenChanged(false);
    RunFrames(2);
    EXPECT_TRUE(resizes().empty());

    // Back to 4:3, one frame's size after another: one Resize per size.
    s_Calls.clear();
    SetScreen(1024, 768);
    RunFrames(2);
    SetScreen(800, 600);
    RunFrames(2);
    EXPECT_EQ(resizes(), (std::vector<std::string>{"Resize 1024x768 aspect 1.33", "Resize 800x600 aspect 1.33"}));
    // The layout figures (the circle detail, the scale values) back as the
    // next tests expect them.
    SetScreen(startWidth, startHeight);
    RunFrames(2);
    app->CloseScreen();
}

TEST(AppMainPlatform, TheGameServiceOptionChoosesThePlatformObject)
{
    const quarn::Class* const base = quarn::ClassOf<Game::Platform>();
    const quarn::Class* const offline = quarn::ClassOf<Game::OfflinePlatform>();
    const quarn::Class* const service = quarn::ClassOf<Game::GameCenterPlatform>();
    const struct
    {
        std::vector<const char*> line;
        bool serviceThere;
        const quarn::Class* chosen;
    } rows[] = {
        {{"ombra"}, true, service},
        {{"ombra"}, false, base},
        {{"ombra", "-gameservice=none"}, true, base},
        {{"ombra", "-gameservice=offline"}, true, offline},
        {{"ombra", "-gameservice", "offline"}, false, offline},
        {{"ombra", "-gameservice=online"}, true, service},
    };
    for (const auto& row : rows)
    {
        gameservice::SetAvailable(row.serviceThere);
        auto arguments = quarn::Array<Ref<quarn::String>>::New(static_cast<std::int32_t>(row.line.size()));
        for (std::size_t i = 0; i < row.line.size(); ++i)
            (*arguments)[static_cast<std::int32_t>(i)] = quarn::Str(row.line[i]);
        Ref<Game::Platform> platform = AppMain::ChoosePlatform(arguments);
        EXPECT_EQ(platform->GetClass(), row.chosen) << row.line.back() << " " << row.serviceThere;
        EXPECT_EQ(Game::Platform::GetCurrent(), platform);
    }
    gameservice::SetAvailable(true);
}

TEST_F(AppInFolders, TheTimersTrimTheCachesAndAskForACollection)
{
    Ref<AppMain> app = AddApp();
    RunFrames(1);
    EXPECT_FLOAT_EQ(app->cacheTrimTimer, 60.0f - 0.1f);
    EXPECT_FLOAT_EQ(app->collectTimer, 300.0f - 0.1f);
    app->cacheTrimTimer = 0.05f;
    app->collectTimer = 0.15f;
    const std::int32_t collections = SceneFramework::collectionsRun;
    RunFrames(1);
    EXPECT_FLOAT_EQ(app->cacheTrimTimer, 60.0f);
    EXPECT_FLOAT_EQ(app->collectTimer, 0.05f);
    EXPECT_EQ(SceneFramework::collectionsRun, collections);
    RunFrames(1);
    EXPECT_FLOAT_EQ(app->collectTimer, 300.0f);
    // Asked in the controller's update, run at the end of the framework's next.
    RunFrames(1);
    EXPECT_EQ(SceneFramework::collectionsRun, collections + 1);
}

TEST_F(AppInFolders, HoldingControlRipplesAtTheMouseEveryEightTenthsOfASecond)
{
    Ref<AppMain> app = AddApp();
    RunFrames(1);
    EXPECT_FALSE(app->keyHintNode);
    std::vector<int> starts;
    Ref<Game::TweenFlow> last;
    GetInputManager().SetKeyState(306, true);
    for (int frame = 0; frame < 20; ++frame)  // two seconds at ten frames a second
    {
        RunFrames(1);
        if (app->keyHintFlow != last)
        {
            starts.push_back(frame);
            last = app->keyHintFlow;
            EXPECT_EQ(app->keyHintNode->get_Alpha(), 155) << frame;
            EXPECT_FLOAT_EQ(app->keyHintNode->get_ScaleX(), 1.0f) << frame;
        }
    }
    GetInputManager().SetKeyState(306, false);
    // Each ripple starts on the first frame after the one before it ended.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(starts[1] - starts[0], starts[2] - starts[1]);
    EXPECT_GE(starts[1] - starts[0], 8);
    EXPECT_LE(starts[1] - starts[0], 9);
    // One node, on the overlay stack, reused by every ripple.
    EXPECT_EQ(app->keyHintNode->get_Container(), app->GetStageLayers()->GetOverlayStack());
    RunFrames(10);
    EXPECT_EQ(app->keyHintNode->get_Alpha(), 0);
    EXPECT_FLOAT_EQ(app->keyHintNode->get_ScaleX(), 128.0f);
    EXPECT_EQ(app->keyHintFlow, last) << "no new ripple once Control is up";
}

TEST_F(AppInFolders, TheFrameRecorderTakesEveryFifthFrameIntoANumberedFolderPerTake)
{
    AddApp();
    Ref<Game::FrameRecorder> recorder = s_Holder->AddComponent<Game::FrameRecorder>();
    RunFrames(1);
    EXPECT_EQ(GetTimeManager().GetCaptureFramerate(), 60);
    const std::filesystem::path documents = OmbraEngine::Application::get_persistentDataPath()->ToUtf8();
    std::vector<std::string> takes;
    std::vector<std::int32_t> captured;
    for (int take = 0; take < 2; ++take)
    {
        GetInputManager().SetKeyState(114, true);
        RunFrames(1);
        GetInputManager().SetKeyState(114, false);
        ASSERT_TRUE(recorder->IsRecording());
        takes.push_back(recorder->GetFolder()->ToUtf8());
        EXPECT_TRUE(std::filesystem::is_directory(documents / takes.back()));
        captured.clear();
        for (int frame = 0; frame < 11; ++frame)
        {
            if (recorder->pendingCapture)
                captured.push_back(OmbraEngine::Time::get_frameCount() - 1);
            RunFrames(1);
        }
        GetInputManager().SetKeyState(114, true);
        RunFrames(1);
        GetInputManager().SetKeyState(114, false);
        EXPECT_FALSE(recorder->IsRecording());
    }
    EXPECT_EQ(takes, (std::vector<std::string>{"Frames", "Frames1"}));
    ASSERT_EQ(captured.size(), 3u);
    EXPECT_EQ(captured[1] - captured[0], 5);
    EXPECT_EQ(captured[2] - captured[1], 5);
    EXPECT_EQ(recorder->CaptureName(42)->ToUtf8(), "Frames1-000042.png");
}

}  // namespace
}  // namespace GameTests

QUARN_DEFINE_INLINE(GameTests::app_main_player::RecordingScreen);
