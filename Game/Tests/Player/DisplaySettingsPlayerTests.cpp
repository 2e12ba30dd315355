// Display-mode requests in the running player, driven frame by frame: when
// a request reaches Screen.SetResolution and when it reads back the mode
// obtained, requests for the current mode, a screen that keeps its size,
// the bounds of the size it asks for, and the display bootstrap's wait,
// its record in the preferences and the scene it loads.

#include <algorithm>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/Hud/DisplayBootstrap.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Services/Presentation/DisplaySettings.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Tests/Support/OverlayPlayer.h"
#include "Platform/Host/Application.h"
#include "Runtime/Player/Platform/ScreenManager.h"
#include "ScriptingApi/Player/Screen.h"
#include "ScriptingApi/Player/Time.h"

namespace GameTests::overlay_player
{
namespace
{

using Game::DisplayBootstrap;
using Game::DisplaySettings;
using OmbraEngine::Screen;

// The size the last SetResolution asked the engine's screen for (-1: none
// pending).
int RequestedWidth()
{
    return GetScreenManager().GetResolutionRequest().width;
}
int RequestedHeight()
{
    return GetScreenManager().GetResolutionRequest().height;
}

using DisplayTests = OverlayInPlayer;

TEST_F(DisplayTests, ARequestAppliesOnTheNextFrameAndReadsBackOnTheOneAfter)
{
    // Each row: the frames run before each Update after the request, and
    // for each of those Updates whether SetResolution had been called and
    // whether the request was complete afterwards.
    struct Case
    {
        const char* name;
        std::vector<int> framesBefore;
        std::vector<bool> applied;
        std::vector<bool> complete;
    };
    const Case cases[] = {
        {"every frame", {0, 1, 1, 1}, {false, true, true, true}, {false, false, true, true}},
        {"twice a frame", {0, 0, 1, 0, 1}, {false, false, true, true, true}, {false, false, false, false, true}},
        {"late", {3}, {true}, {true}},
        {"one frame late", {2, 0}, {true, true}, {true, true}},
    };
    // Each case asks for a size of its own: the screen keeps the last size
    // it took.
    std::int32_t width = 700;
    for (const Case& c : cases)
    {
        width += 20;
        const std::int32_t height = width * 3 / 4;
        const std::int32_t made = OmbraEngine::Time::get_frameCount();
        auto request = quarn::New<DisplaySettings>(width, height, Screen::get_fullScreen(), 0);
        ASSERT_EQ(RequestedWidth(), -1) << c.name;
        for (std::size_t i = 0; i < c.framesBefore.size(); ++i)
        {
            RunFrames(c.framesBefore[i]);
            request->Update();
            EXPECT_EQ(RequestedWidth() == width, c.applied[i]) << c.name << ", update " << i;
            EXPECT_EQ(request->IsComplete(), c.complete[i]) << c.name << ", update " << i;
            // The screen takes the size as the shell would when it lays out.
            if (RequestedWidth() == width && !request->IsComplete())
                SetScreen(width, height);
        }
        EXPECT_GE(OmbraEngine::Time::get_frameCount(), made + 2) << c.name;
        EXPECT_EQ(request->GetWidth(), Screen::get_width()) << c.name;
        EXPECT_EQ(request->GetHeight(), Screen::get_height()) << c.name;
        GetScreenManager().ApplyResolutionRequest();
    }
}

TEST_F(DisplayTests, ARequestForTheCurrentModeIsCompleteAtOnceAndNeverSetsTheResolution)
{
    SetScreen(1024, 768);
    auto current = quarn::New<DisplaySettings>(1024, 768, Screen::get_fullScreen(), 0);
    EXPECT_TRUE(current->IsComplete());
    for (int i = 0; i < 3; ++i)
    {
        RunFrames(1);
        current->Update();
    }
    EXPECT_EQ(RequestedWidth(), -1);
    EXPECT_FALSE(current->HasChanged()) << "the framework ran: the previous mode was recorded";

    // Without the scene framework the previous mode is not recorded.
    Ref<Game::SceneFramework> framework = Game::SceneFramework::instance;
    Game::SceneFramework::instance = nullptr;
    auto early = quarn::New<DisplaySettings>(1024, 768, Screen::get_fullScreen(), 0);
    Game::SceneFramework::instance = framework;
    EXPECT_TRUE(early->IsComplete());
    EXPECT_TRUE(early->HasChanged());
    EXPECT_EQ(early->previousWidth, -1);
}

TEST_F(DisplayTests, AScreenThatKeepsItsSizeGivesBackItsOwnSizeAndNoChange)
{
    SetScreen(1024, 768);
    auto request = quarn::New<DisplaySettings>(640, 480, Screen::get_fullScreen(), 0);
    RunFrames(1);
    request->Update();
    EXPECT_EQ(RequestedWidth(), 640);
    GetScreenManager().ApplyResolutionRequest();
    RunFrames(1);
    request->Update();
    ASSERT_TRUE(request->IsComplete());
    EXPECT_EQ(request->GetWidth(), Screen::get_width());
    EXPECT_EQ(request->GetHeight(), Screen::get_height());
    EXPECT_EQ(request->HasChanged(), Screen::get_width() != 1024 || Screen::get_height() != 768);
}

TEST_F(DisplayTests, TheSizeAskedOfTheScreenIsBoundedWhateverWasStored)
{
    struct Case
    {
        std::int32_t width, height;
        int askedWidth, askedHeight;
    };
    const Case cases[] = {
        {0, -1, 320, 320},
        {100, 50000, 320, 16384},
        {1920, 1080, 1920, 1080},
        {16385, 320, 16384, 320},
    };
    for (const Case& c : cases)
    {
        SetScreen(1024, 768);
        auto request = quarn::New<DisplaySettings>(c.width, c.height, Screen::get_fullScreen(), 0);
        RunFrames(1);
        request->Update();
        EXPECT_EQ(RequestedWidth(), c.askedWidth) << c.width;
        EXPECT_EQ(RequestedHeight(), c.askedHeight) << c.height;
        EXPECT_EQ(request->GetWidth(), c.width) << "the request keeps what it was given";
        GetScreenManager().ApplyResolutionRequest();
    }
}

TEST_F(DisplayTests, TheIdleTimerSwitchReachesTheApplication)
{
    for (bool disabled : {true, false, true, false})
    {
        Game::IdleTimer::SetDisabled(disabled);
        EXPECT_EQ(host::Application::Shared().IsIdleTimerDisabled(), disabled);
    }
}

TEST_F(DisplayTests, TheControllerCoversTheScreenWhileItsRequestRunsAndRecordsTheModeObtained)
{
    Ref<AppMain> app = AppMain::GetInstance();
    Ref<Game::ScreenOverlay> overlay = app->GetScreenOverlay();
    SetScreen(1024, 768);
    app->RequestDisplayMode(900, 600, true);
    EXPECT_TRUE(overlay->IsCoverShown());
    int frames = 0;
    while (overlay->IsCoverShown() && frames < 6)
    {
        RunFrames(1);
        ++frames;
        // The shell applies the mode and lays its surface out at the size.
        if (GetScreenManager().ApplyResolutionRequest())
            SetScreen(900, 600);
    }
    EXPECT_FALSE(overlay->IsCoverShown());
    EXPECT_EQ(frames, 2) << "applied on the first frame after the request, read back on the next";
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    EXPECT_EQ(store->GetWindowWidth(), 900);
    EXPECT_EQ(store->GetWindowHeight(), 600);
    EXPECT_FALSE(store->IsWindowed());
    EXPECT_NE(PreferencesText().find("900"), std::string::npos) << PreferencesText();
    // The overlay follows the new size (its resize handling ran).
    RunFrames(1);
    const OmbraEngine::Rect tint = overlay->tintSprite->get_TextureRect();
    EXPECT_FLOAT_EQ(overlay->tintSprite->get_ScaleX() * tint.width, 902.0f / Game::SceneFramework::pixelsPerPoint);
}

// ---- The display bootstrap ----

TEST_F(DisplayTests, TheBootstrapWaitsLongerWhileTheStoredModeDisagreesWithTheScreen)
{
    struct Case
    {
        bool storedWindowed;
        std::int32_t framesToWait;
    };
    const bool fullScreen = Screen::get_fullScreen();
    // The wait is long when the screen's full-screen state equals the
    // stored windowed flag.
    const Case cases[] = {{!fullScreen, 1}, {fullScreen, 60}};
    for (const Case& c : cases)
    {
        Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
        store->SetWindowed(c.storedWindowed);
        ASSERT_TRUE(store->SavePreferences());
        Game::ProfileStore::ResetInstance();
        auto holder = quarn::New<OmbraEngine::GameObject>(quarn::Str("Bootstrap"));
        Ref<DisplayBootstrap> bootstrap = holder->AddComponent<DisplayBootstrap>();
        EXPECT_EQ(bootstrap->FramesToWait, 1);
        RunFrames(1);  // Start, then the first Update
        EXPECT_EQ(bootstrap->FramesToWait, c.framesToWait - 1) << c.storedWindowed;
        EXPECT_FALSE(bootstrap->Settings);
        OmbraEngine::Object::DestroyImmediate(holder);
    }
}

TEST_F(DisplayTests, TheBootstrapRecordsTheAppliedModeAndLoadsTheNextScene)
{
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    store->SetWindowed(!Screen::get_fullScreen());
    ASSERT_TRUE(store->SavePreferences());
    Game::ProfileStore::ResetInstance();
    LogLines log;
    auto holder = quarn::New<OmbraEngine::GameObject>(quarn::Str("Bootstrap"));
    Ref<DisplayBootstrap> bootstrap = holder->AddComponent<DisplayBootstrap>();
    const OmbraEngine::Resolution current = Screen::get_currentResolution();
    // The shell applies a pending mode after each frame.
    for (int i = 0; i < 6 && !(bootstrap->Settings && bootstrap->Settings->IsComplete()); ++i)
    {
        RunFrames(1);
        GetScreenManager().ApplyResolutionRequest();
    }
    ASSERT_TRUE(bootstrap->Settings);
    ASSERT_TRUE(bootstrap->Settings->IsComplete());
    Ref<Game::ProfileStore> reloaded = Game::ProfileStore::GetInstance();
    EXPECT_EQ(reloaded->GetWindowWidth(), bootstrap->Settings->GetWidth());
    EXPECT_EQ(reloaded->GetWindowHeight(), bootstrap->Settings->GetHeight());
    EXPECT_EQ(bootstrap->Settings->GetWidth(), current.get_width());
    // The screen took full screen: windowed is stored false.
    EXPECT_TRUE(bootstrap->Settings->GetFullScreen());
    EXPECT_FALSE(reloaded->IsWindowed());
    const std::string written = PreferencesText();
    EXPECT_NE(written.find(std::to_string(current.get_width())), std::string::npos) << written;
    EXPECT_TRUE(log.Mentions("level1")) << "the next scene was asked for (this data has none)";
    OmbraEngine::Object::DestroyImmediate(holder);
}

}  // namespace
}  // namespace GameTests::overlay_player
