// The game's picture mode on OpenGL ES (llvmpipe), over a Vessmouth game
// opened from the command line without a game service: how the panel's
// front fades in and out (by game mode, by the panel it came from, with
// transitions skipped) and what it posts to the sound director; presses of
// its button saving one picture of the map without the HUD into the export
// folder, named by the caption; and a failed save (refused, or failing on
// the way) noticed with text 4125 while the screen comes back as it was;
// on the game service's platform, the picture shared through the share
// sheet into the outbox, one per update; and the developer's screenshot key
// saving the screen onto the desktop.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Game/App/Screens/InGameMenu.h"
#include "Game/App/Screens/SnapshotPanel.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Hud/NotificationManager.h"
#include "Game/NativePlugins/GameCenterContext.h"
#include "Game/NativePlugins/ShareSheets.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Services/GameCenterPlatform.h"
#include "Game/Services/Platform.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Services/ScreenshotKey.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/GameScreenPlayer.h"
#include "Game/UI/Screens/InGame/HudScreen.h"
#include "Platform/GameService/Tests/GameServiceTestSupport.h"
#include "Platform/Host/ActivityViewController.h"
#include "Platform/Host/Tests/Support/ShareSheetTestSupport.h"
#include "Platform/Host/View.h"
#include "Platform/Host/ViewController.h"
#include "Runtime/Player/Capture/ScreenCapture.h"
#include "ScriptingApi/Rendering/Camera.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace GameTests::game_screen_player::snapshot_panel_tests
{

// A platform whose picture saving refuses, or fails on the way.
class RefusingPlatform final : public Game::Platform
{
public:
    bool throws = false;
    std::int32_t calls = 0;

    bool SaveScreenshot(quarn::Ref<OmbraEngine::Texture2D>, quarn::Ref<Game::MapDefinition>,
                        quarn::Ref<quarn::String>) override
    {
        ++calls;
        if (throws)
            quarn::Throw<quarn::InvalidOperationException>("the disk went away");
        return false;
    }

    QUARN_CLASS("GameTests", RefusingPlatform, Game::Platform)
    {
        QUARN_FIELD(throws);
        QUARN_FIELD(calls);
        QUARN_METHOD(SaveScreenshot, quarn::MethodFlags::Virtual);
    }
};

namespace
{

using Game::GameController;
using Game::SnapshotPanel;
using Game::ViewAnchoredPanel;

class SnapshotPanelOnGLES : public GLESPlayerTest<GameScreenInPlayer>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    SnapshotPanelOnGLES() : GLESPlayerTest(kWidth, kHeight) {}

    void SetUp() override
    {
        GLESPlayerTest::SetUp();
        if (IsSkipped())
            return;
        SetScreen(kWidth, kHeight);
        std::string pattern = (std::filesystem::temp_directory_path() / "snapshot-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        ASSERT_EQ(setenv("OMBRA_EXPORT_DIR", (m_Folder + "/exports").c_str(), 1), 0);
        // The notices outlive a player: none are left by a test before.
        Game::NotificationManager::ResetInstance();
        Ref<AppMain> app = StartApp({"ombra", "-game-map=vessmouth", "-game-seed=11", "-gameservice=" + m_GameService});
        Ref<GameScreen> screen = quarn::As<GameScreen>(app->GetCurrentScreenObject());
        ASSERT_TRUE(screen);
        RunFrames(2);
        m_Game = quarn::Handle<GameController>(screen->GetController());
        Game::EventPattern everything;
        everything.Init(~std::uint64_t{0});
        m_Listener = Game::SoundDirector::GetInstance()->AddEventListener(
            Game::GameEventCallback::FromCallable([this](Ref<Game::GameEvent> event) {
                if (event->kind == Game::GameEvent::kUiKind && event->uiKind == ViewAnchoredPanel::kFadeEvent)
                    m_FadeEvents.push_back(event->uiAmount);
            }),
            everything);
    }
    void TearDown() override
    {
        if (m_Listener >= 0)
            Game::SoundDirector::GetInstance()->RemoveEventListener(m_Listener);
        unsetenv("OMBRA_EXPORT_DIR");
        unsetenv("XDG_DESKTOP_DIR");
        GLESPlayerTest::TearDown();
        // Nor are this test's notices left for the next.
        Game::NotificationManager::ResetInstance();
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
    }

    Ref<GameController> Game() { return m_Game.Get(); }
    Ref<SnapshotPanel> Panel()
    {
        return quarn::As<SnapshotPanel>((*Game()->GetPanels())[GameController::kPicturePanel]);
    }
    std::vector<std::string> Exports()
    {
        std::vector<std::string> names;
        const std::filesystem::path folder = m_Folder + "/exports";
        if (std::filesystem::is_directory(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        return names;
    }
    // The texts of the notices queued or on screen.
    static std::vector<std::string> Notices()
    {
        std::vector<std::string> texts;
        Ref<Game::NotificationManager> notices = Game::NotificationManager::GetInstance();
        if (notices->current && notices->current->GetText())
            texts.push_back(notices->current->GetText()->ToUtf8());
        for (const Game::Notification& notice : *notices->queue)
            texts.push_back(notice.Message.text ? notice.Message.text->ToUtf8() : std::string());
        return texts;
    }
    // Whether two colours are the same within two levels in a hundred.
    static bool Near(const OmbraEngine::Color& a, const OmbraEngine::Color& b)
    {
        return std::fabs(a.r - b.r) <= 0.02f && std::fabs(a.g - b.g) <= 0.02f && std::fabs(a.b - b.b) <= 0.02f;
    }
    // The file decodes as a PNG of the screen's size whose HUD corner shows
    // the map's ground, as the middle of the bottom edge does: the HUD's
    // corner button is not in the picture. Not all of it is ground: the
    // river crosses the map. `samples` gets the colours of an 8 x 6 grid.
    static void ExpectPictureOfTheMapWithoutTheHud(const std::string& path,
                                                   std::vector<OmbraEngine::Color>* samples = nullptr)
    {
        SCOPED_TRACE(path);
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        auto data = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), data->Data());
        auto picture = New<OmbraEngine::Texture2D>(2, 2);
        ASSERT_TRUE(picture->LoadImage(data));
        EXPECT_EQ(picture->get_width(), kWidth);
        EXPECT_EQ(picture->get_height(), kHeight);
        const OmbraEngine::Color ground = picture->GetPixel(kWidth / 2, 4);
        const OmbraEngine::Color corner = picture->GetPixel(24, kHeight - 20);
        EXPECT_TRUE(Near(corner, ground)) << corner.r << " " << corner.g << " " << corner.b << " against " << ground.r
                                          << " " << ground.g << " " << ground.b;
        std::vector<OmbraEngine::Color> grid;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                grid.push_back(picture->GetPixel(kWidth * (2 * x + 1) / 16, kHeight * (2 * y + 1) / 12));
        EXPECT_TRUE(std::any_of(grid.begin(), grid.end(), [&](const auto& c) { return !Near(c, ground); }))
            << "a picture of one colour";
        if (samples != nullptr)
            *samples = grid;
        OmbraEngine::Object::DestroyImmediate(picture);
    }
    bool PictureLayersShown()
    {
        Ref<Game::MapView> view = Game()->GetWorld()->GetView();
        return view->GetLayer(Game::MapView::kMarkerLayer)->get_IsVisible() &&
               view->GetLayer(Game::MapView::kHaloLayer)->get_IsVisible() &&
               view->GetLayer(Game::MapView::kLineMeshLayer)->get_IsVisible();
    }

    // The command line's game-service choice.
    std::string m_GameService = "none";
    std::string m_Folder;
    quarn::Handle<GameController> m_Game;
    std::int32_t m_Listener = -1;
    std::vector<float> m_FadeEvents;
};

TEST_F(SnapshotPanelOnGLES, TheFrontFadesByModeAndByThePanelItCameFrom)
{
    Ref<SnapshotPanel> panel = Panel();
    ASSERT_TRUE(panel);
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    Ref<quarn::Object> menu = (*Game()->GetPanels())[GameController::kMenuPanel];
    ASSERT_TRUE(quarn::Is<Game::InGameMenu>(menu));
    const struct
    {
        const char* name;
        bool skip;
        std::int32_t mode;
        bool fromMenu;
        float delay, duration, hideDuration;
    } rows[] = {
        {"skipped", true, 0, false, 0.0f, 0.0f, 0.0f},
        {"mode 0 from none", false, 0, false, 1.0f, 1.0f, 1.0f},
        {"mode 0 from the menu", false, 0, true, 0.5f, 0.5f, 1.0f},
        {"mode 1 from none", false, 1, false, 0.5f, 0.5f, 0.5f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        store->SetSkipTransitions(row.skip);
        Game()->gameMode = row.mode;
        m_FadeEvents.clear();
        panel->Open(row.fromMenu ? menu : nullptr);
        ASSERT_TRUE(panel->get_IsShown());
        if (row.skip)
        {
            EXPECT_EQ(panel->Front->get_Alpha(), 255);
            EXPECT_FALSE(panel->Front->get_InputLocked()) << "the front takes touches at once";
            EXPECT_FALSE(panel->GetFadeTween());
            EXPECT_TRUE(m_FadeEvents.empty()) << "nothing to hear";
        }
        else
        {
            EXPECT_EQ(panel->Front->get_Alpha(), 0);
            EXPECT_TRUE(panel->Front->get_InputLocked()) << "until the front has faded in";
            ASSERT_TRUE(panel->GetFadeTween());
            EXPECT_FLOAT_EQ(panel->GetFadeTween()->GetDelay(), row.delay);
            EXPECT_FLOAT_EQ(panel->GetFadeTween()->GetDuration(), row.duration);
            EXPECT_EQ(m_FadeEvents, std::vector<float>{row.delay + row.duration});
            RunFrames(static_cast<int>((row.delay + row.duration) * 60.0f) + 10);
            EXPECT_EQ(panel->Front->get_Alpha(), 255);
            EXPECT_FALSE(panel->Front->get_InputLocked());
        }
        m_FadeEvents.clear();
        panel->Hide();
        EXPECT_TRUE(panel->Front->get_InputLocked()) << "no touches while it goes";
        if (row.skip)
        {
            EXPECT_FALSE(panel->get_IsShown()) << "gone at once";
            EXPECT_TRUE(m_FadeEvents.empty());
            continue;
        }
        ASSERT_TRUE(panel->GetFadeTween());
        EXPECT_FLOAT_EQ(panel->GetFadeTween()->GetDuration(), row.hideDuration);
        EXPECT_EQ(m_FadeEvents, std::vector<float>{row.hideDuration});
        RunFrames(static_cast<int>(row.hideDuration * 60.0f) + 10);
        EXPECT_FALSE(panel->get_IsShown());
    }
    store->SetSkipTransitions(false);
    Game()->gameMode = 0;
}

// Closed, the panel has nothing on the map (also after a rebinding);
// entered from no panel, the corner button (Escape) leaves the mode again.
TEST_F(SnapshotPanelOnGLES, TheCornerGoesBackToTheModeItCameFrom)
{
    Game::ProfileStore::GetInstance()->SetSkipTransitions(true);
    Ref<SnapshotPanel> panel = Panel();
    Ref<Game::SceneContainer> panelLayer = Game()->GetWorld()->GetView()->GetPanelLayer();
    EXPECT_FALSE(panel->Front->get_Container());
    panel->Rebind();
    EXPECT_FALSE(panel->Front->get_Container());
    EXPECT_FALSE(panel->Back->get_Container());
    Game()->SetActiveMode(GameController::kPicturePanel);
    ASSERT_TRUE(panel->get_IsShown());
    EXPECT_EQ(panel->Front->get_Container().Get(), panelLayer.Get());
    panel->Rebind();
    EXPECT_EQ(panel->Front->get_Container().Get(), panelLayer.Get()) << "shown, it stays on";
    EXPECT_EQ(panel->GetReturnMode(), -1);
    ASSERT_TRUE(panel->Corner);
    EXPECT_EQ(panel->get_CornerIcon(), ViewAnchoredPanel::kCornerIcon);
    (*panel->Corner->Group->Members)[0]->Activate();
    EXPECT_EQ(Game()->GetActivePanel(), -1);
    EXPECT_FALSE(panel->get_IsShown());
    EXPECT_FALSE(panel->Front->get_Container());
    Game::ProfileStore::GetInstance()->SetSkipTransitions(false);
}

TEST_F(SnapshotPanelOnGLES, TwoPressesInAFrameSaveOnePictureOfTheMapWithoutTheHud)
{
    ErrorLines errors;
    Game::ProfileStore::GetInstance()->SetSkipTransitions(true);
    Game()->SetActiveMode(GameController::kPicturePanel);
    Ref<SnapshotPanel> panel = Panel();
    ASSERT_TRUE(panel->get_IsShown());
    RunFrames(1);
    Ref<Game::HudScreen> hud = Game()->GetHud();
    ASSERT_TRUE(hud->Front->get_IsVisible());
    Ref<OmbraEngine::Camera> camera = Game::SceneFramework::instance->get_MainCamera();
    Ref<OmbraEngine::RenderTexture> targetBefore = camera->get_targetTexture();

    panel->GetButton()->Activate();
    panel->GetButton()->Activate();
    EXPECT_TRUE(panel->IsShareRequested());
    EXPECT_TRUE(Exports().empty()) << "the picture waits for the next frame";
    RunFrames(1);
    EXPECT_FALSE(panel->IsShareRequested());

    ASSERT_EQ(Exports(), std::vector<std::string>{"Vessmouth (Classic) 0.png"});
    ExpectPictureOfTheMapWithoutTheHud(m_Folder + "/exports/" + Exports()[0]);

    // The screen as it was, the notice, the flash.
    EXPECT_TRUE(hud->Front->get_IsVisible());
    EXPECT_TRUE(panel->Front->get_IsVisible());
    EXPECT_TRUE(PictureLayersShown());
    EXPECT_EQ(camera->get_targetTexture().Get(), targetBefore.Get());
    EXPECT_EQ(Notices(), std::vector<std::string>{"Picture saved"});
    ASSERT_TRUE(AppMain::GetInstance()->GetScreenOverlay()->flashRectangle);
    EXPECT_TRUE(AppMain::GetInstance()->GetScreenOverlay()->flashRectangle->get_Container());
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();

    // Leaving the mode empties the notices: the bubble on screen goes with
    // the next frame.
    panel->Close();
    EXPECT_EQ(Game::NotificationManager::GetInstance()->queue->Count(), 0);
    RunFrames(1);
    EXPECT_TRUE(Notices().empty());
    Game::ProfileStore::GetInstance()->SetSkipTransitions(false);
}

// The mode's name is text 4011 + mode; the count is the delivered passengers.
TEST_F(SnapshotPanelOnGLES, TheCaptionNamesTheMapTheModeAndTheDeliveredCount)
{
    const struct
    {
        std::int32_t mode, delivered;
        const char* caption;
    } rows[] = {
        {0, 0, "Vessmouth (Classic) 0"},
        {1, 37, "Vessmouth (Endless) 37"},
        {2, 1204, "Vessmouth (Expert) 1204"},
    };
    for (const auto& row : rows)
    {
        Game()->gameMode = row.mode;
        Game()->GetScoreCounter()->SetCount(row.delivered);
        EXPECT_EQ(Panel()->MakeCaption()->ToUtf8(), row.caption);
    }
    Game()->gameMode = 0;
    Game()->GetScoreCounter()->SetCount(0);
}

TEST_F(SnapshotPanelOnGLES, AFailedSaveIsNoticedAndTheScreenComesBack)
{
    Game::ProfileStore::GetInstance()->SetSkipTransitions(true);
    auto platform = quarn::Handle<RefusingPlatform>(New<RefusingPlatform>());
    Game()->SetActiveMode(GameController::kPicturePanel);
    Ref<SnapshotPanel> panel = Panel();
    Ref<Game::HudScreen> hud = Game()->GetHud();
    Ref<OmbraEngine::Camera> camera = Game::SceneFramework::instance->get_MainCamera();
    Ref<OmbraEngine::RenderTexture> activeBefore = OmbraEngine::RenderTexture::get_active();
    for (bool throws : {false, true})
    {
        SCOPED_TRACE(throws ? "failing" : "refused");
        platform.Get()->throws = throws;
        Game::NotificationManager::GetInstance()->Clear();
        Game::NotificationManager::GetInstance()->Update(1.0f);
        ErrorLines errors;
        panel->RequestShare();
        RunFrames(1);
        EXPECT_EQ(Notices(), std::vector<std::string>{"The picture could not be saved."});
        EXPECT_EQ(errors.lines.empty(), !throws) << "a failure on the way is reported";
        EXPECT_TRUE(hud->Front->get_IsVisible());
        EXPECT_TRUE(panel->Front->get_IsVisible());
        EXPECT_TRUE(PictureLayersShown());
        EXPECT_TRUE(Game::NotificationManager::GetInstance()->get_IsVisible());
        EXPECT_FALSE(camera->get_targetTexture());
        EXPECT_EQ(OmbraEngine::RenderTexture::get_active().Get(), activeBefore.Get());
    }
    EXPECT_EQ(platform.Get()->calls, 2);
    EXPECT_TRUE(Exports().empty());
    Game::ProfileStore::GetInstance()->SetSkipTransitions(false);
}

// The game opened with the local game service, signed in: its platform
// hands pictures to the share sheet, whose "save" activity writes them into
// an outbox of the test's.
class SnapshotPanelOnGLESWithService : public SnapshotPanelOnGLES
{
protected:
    SnapshotPanelOnGLESWithService() { m_GameService = "online"; }

    void SetUp() override
    {
        m_Service = std::make_unique<gameservice_test::ServiceScope>();
        NativePlugins::GameCenterContext::ResetShared();
        // The outbox is in the fixture's folder, known once the base is set up.
        s_Outbox.clear();
        m_PreviousQuery = host::SetOutboxFolderQuery(&Outbox);
        m_PreviousActivity = host::GetChosenActivity();
        host::SetChosenActivity(std::string(host::kActivityTypeSaveToCameraRoll));
        // The sheets are presented over the key window's root.
        m_Window = std::make_shared<host::Window>(host::Rect{{0, 0}, {480, 320}});  // quarn-lint: allow (host objects)
        m_Window->SetRootViewController(std::make_shared<host::ViewController>());  // quarn-lint: allow (host objects)
        m_Window->MakeKeyAndVisible();
        SnapshotPanelOnGLES::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        s_Outbox = m_Folder + "/Shared";
        share_sheet_test::s_Outbox = s_Outbox;
        // The sign-in's answers, then the platform's update that sees them.
        gameservice_test::ServiceScope::Settle();
        RunFrames(1);
    }
    void TearDown() override
    {
        SnapshotPanelOnGLES::TearDown();
        if (m_Window)
            m_Window->SetRootViewController(nullptr);
        m_Window.reset();
        host::SetChosenActivity(m_PreviousActivity);
        host::SetOutboxFolderQuery(m_PreviousQuery);
        NativePlugins::GameCenterContext::ResetShared();
        m_Service.reset();
    }

    Ref<Game::GameCenterPlatform> ServicePlatform()
    {
        return quarn::As<Game::GameCenterPlatform>(Game::Platform::GetCurrent());
    }
    // The run loop's turns until the sheet in front has delivered and gone.
    static bool SheetDone()
    {
        return share_sheet_test::DrainUntil([] { return NativePlugins::SharedActivityContext().CanShareImage(); });
    }

    static std::string Outbox() { return s_Outbox; }
    static inline std::string s_Outbox;
    std::unique_ptr<gameservice_test::ServiceScope> m_Service;
    host::OutboxFolderQuery m_PreviousQuery = nullptr;
    std::optional<std::string> m_PreviousActivity;
    std::shared_ptr<host::Window> m_Window;  // quarn-lint: allow (host objects)
};

// A press queues the picture and the same frame's platform update opens the
// sheet with it; a second press while that sheet is open waits in the queue
// and goes with the update after the sheet has gone. The outbox then holds
// the two pictures, each the map without the HUD nor the first one's flash;
// no notice is shown (the sheet is the answer), the flash is.
TEST_F(SnapshotPanelOnGLESWithService, PicturesGoThroughTheShareSheetIntoTheOutboxOnePerUpdate)
{
    ErrorLines errors;
    Ref<Game::GameCenterPlatform> platform = ServicePlatform();
    ASSERT_TRUE(platform) << "the app runs on the game service's platform";
    ASSERT_EQ(platform.Get(), AppMain::GetInstance()->GetPlatform().Get());
    ASSERT_EQ(platform->get_State(), Game::PlatformState::SignedIn);
    Game::ProfileStore::GetInstance()->SetSkipTransitions(true);
    Game()->SetActiveMode(GameController::kPicturePanel);
    Ref<SnapshotPanel> panel = Panel();
    ASSERT_TRUE(panel->get_IsShown());
    RunFrames(1);

    panel->GetButton()->Activate();
    RunFrames(1);
    EXPECT_FALSE(panel->IsShareRequested());
    EXPECT_EQ(platform->shareQueue->Count(), 0) << "handed to the sheet by this frame's update";
    EXPECT_FALSE(NativePlugins::SharedActivityContext().CanShareImage()) << "the sheet is open";
    EXPECT_TRUE(share_sheet_test::OutboxFiles().empty()) << "written once the activity is picked";
    EXPECT_TRUE(Notices().empty()) << ::testing::PrintToString(Notices());
    ASSERT_TRUE(AppMain::GetInstance()->GetScreenOverlay()->flashRectangle);
    EXPECT_TRUE(AppMain::GetInstance()->GetScreenOverlay()->flashRectangle->get_Container());

    panel->GetButton()->Activate();
    RunFrames(1);
    EXPECT_EQ(platform->shareQueue->Count(), 1) << "one sheet at a time";
    EXPECT_TRUE(AppMain::GetInstance()->GetScreenOverlay()->flashRectangle->get_IsVisible()) << "flashes again";
    ASSERT_TRUE(SheetDone());
    EXPECT_EQ(share_sheet_test::OutboxFiles(), std::vector<std::string>{"SaveToCameraRoll-1.png"});
    EXPECT_EQ(platform->shareQueue->Count(), 1);
    RunFrames(1);
    EXPECT_EQ(platform->shareQueue->Count(), 0);
    ASSERT_TRUE(SheetDone());

    ASSERT_EQ(share_sheet_test::OutboxFiles(),
              (std::vector<std::string>{"SaveToCameraRoll-1.png", "SaveToCameraRoll-2.png"}));
    // The second picture shows the map as the first does, not the first
    // one's flash still on the screen.
    std::vector<OmbraEngine::Color> first;
    std::vector<OmbraEngine::Color> second;
    ExpectPictureOfTheMapWithoutTheHud(s_Outbox + "/SaveToCameraRoll-1.png", &first);
    ExpectPictureOfTheMapWithoutTheHud(s_Outbox + "/SaveToCameraRoll-2.png", &second);
    ASSERT_EQ(first.size(), second.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        differing += Near(first[i], second[i]) ? 0 : 1;
    EXPECT_LE(differing, 2u) << "of " << first.size() << " points";
    EXPECT_TRUE(Exports().empty()) << "nothing in the base platform's export folder";
    EXPECT_TRUE(Notices().empty());
    EXPECT_TRUE(PictureLayersShown());
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
    Game::ProfileStore::GetInstance()->SetSkipTransitions(false);
}

#if OMBRA_DEVELOPMENT_BUILD
TEST_F(SnapshotPanelOnGLES, TheScreenshotKeySavesTheScreenOntoTheDesktop)
{
    const std::string desktop = m_Folder + "/desktop";
    std::filesystem::create_directories(desktop);
    ASSERT_EQ(setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1), 0);
    auto holder = New<OmbraEngine::GameObject>(quarn::Str("Keys"));
    Ref<Game::ScreenshotKey> key = holder->AddComponent<Game::ScreenshotKey>();
    RunFrames(1);
    ASSERT_TRUE(key->folder);
    EXPECT_EQ(key->folder->ToUtf8(), desktop);
    GetInputManager().SetKeyState(Game::ScreenshotKey::kKey, true);
    RunFrames(1);
    GetInputManager().SetKeyState(Game::ScreenshotKey::kKey, false);
    ASSERT_TRUE(key->pendingCapture);
    const std::string name = key->pendingCapture->ToUtf8();
    EXPECT_EQ(name, "Screenshot-" + std::to_string(OmbraEngine::Time::get_frameCount()) + "-en.png");
    // What the shell's present does with the frame (its writer done).
    RenderTexture::SetActive(nullptr);
    CaptureScreenNow(kWidth, kHeight);
    WaitForScreenCaptureWriter();
    RunFrames(1);
    EXPECT_FALSE(key->pendingCapture);
    std::ifstream file(desktop + "/" + name, std::ios::binary);
    std::string header(8, '\0');
    file.read(header.data(), 8);
    EXPECT_EQ(header, std::string("\x89PNG\r\n\x1a\n", 8)) << "the capture moved onto the desktop";

    // A locale's name makes no path.
    EXPECT_EQ(Game::ScreenshotKey::CaptureName(7, quarn::Str("../zh_CN"))->ToUtf8(), "Screenshot-7-zh_CN.png");
    EXPECT_EQ(Game::ScreenshotKey::CaptureName(7, nullptr)->ToUtf8(), "Screenshot-7-.png");
    OmbraEngine::Object::DestroyImmediate(holder);
}
#endif

}  // namespace
}  // namespace GameTests::game_screen_player::snapshot_panel_tests

QUARN_DEFINE(GameTests::game_screen_player::snapshot_panel_tests::RefusingPlatform);
