// The about page in the running player, built into the menu's free slot:
// its rows and their places, the status line following the game service,
// Escape as the back button's second key, the links handed to the URL
// opener and the veil when the page shows and hides.

#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Screens/AboutPage.h"
#include "Game/App/Screens/MainMenuScreen.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Services/Platform.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/AppStartPlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Runtime/Player/Input/InputManager.h"

namespace GameTests::about_page_player
{
namespace
{

using Game::AboutPage;
using Game::AppMain;
using Game::MainMenu;
using quarn::Ref;

// Filled by the hook that SetUp installs, in the order the links are activated, and emptied before
// each test.
std::vector<std::string> s_Opened;

// Starts the real application for a test and puts an about page into its menu. Two things that
// outlast a single test, the tween manager and the address hook, are put back around the base
// fixture's own start and stop.
class AboutPageInPlayer : public AppStartPlayerTest
{
protected:
    static constexpr std::int32_t kFreeSlot = 8;

    void SetUp() override
    {
        // Tweens run on this test's own manager.
        ResetTweenManager();
        AppStartPlayerTest::SetUp();
        s_Opened.clear();
        // Stands in for the real opener, so activating a link records its address and opens
        // nothing.
        AboutPage::OpenAddress = [](Ref<quarn::String> address) { s_Opened.push_back(address->ToUtf8()); };
    }
    void TearDown() override
    {
        // The page is null here when the menu never started or when a test closed the page itself
        // and let go of it, so Close runs once per page.
        if (m_Page)
            m_Page->Close();
        m_Page = nullptr;
        // The hook is static and would otherwise reach into the next test.
        AboutPage::OpenAddress = nullptr;
        AppStartPlayerTest::TearDown();
        ResetTweenManager();
    }

    // The started menu with an about page in its free slot.
    Ref<MainMenu> StartMenu()
    {
        Ref<AppMain> app = StartApp({"ombra"});
        Ref<Game::MainMenuScreen> screen = quarn::As<Game::MainMenuScreen>(app->GetCurrentScreenObject());
        // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. On
        // failure the null menu goes back, and the caller's ASSERT_TRUE ends the test there.
        EXPECT_TRUE(screen);
        Ref<MainMenu> menu = screen ? screen->GetMenu() : nullptr;
        if (menu)
        {
            m_Page = quarn::New<AboutPage>(menu);
            menu->SetPage(kFreeSlot, m_Page);
        }
        return menu;
    }
    static std::string Text(const Ref<Game::TextLabel>& label) { return label->get_Text()->ToUtf8(); }
    // Holds the key for one frame and leaves it up for another, so the player sees both the press
    // and the release, and a later press starts from a released key.
    void Press(std::int32_t key)
    {
        GetInputManager().SetKeyState(key, true);
        RunFrames(1);
        GetInputManager().SetKeyState(key, false);
        RunFrames(1);
    }

    // Null until StartMenu has run. A test that closes the page must also set this to null.
    quarn::Handle<AboutPage> m_Page;
};

TEST_F(AboutPageInPlayer, ThePageStandsScaledWithItsRowsInTheirPlaces)
{
    ASSERT_TRUE(StartMenu());
    EXPECT_FLOAT_EQ(m_Page->GetScaleX(), 0.7f);
    EXPECT_FLOAT_EQ(m_Page->Front->get_X(), 440.0f);
    EXPECT_FLOAT_EQ(m_Page->Front->get_Y(), 480.0f);

    // Title at (0, 250), the names 15 below it from x -350, the back button
    // 30 below the names.
    EXPECT_FLOAT_EQ(m_Page->TitlePanel->get_X(), 0.0f);
    EXPECT_FLOAT_EQ(m_Page->TitlePanel->get_Y(), 250.0f);
    // The heights are measured, not fixed, and each row's y counts down from the row above by that
    // row's height and the gap. With heights of 100 and 200 the names stand at 250 - 100 - 15 =
    // 135 and the back button at 135 - 200 - 30 = -95.
    const float c = m_Page->TitlePanel->get_Bounds().height;
    const float h = m_Page->NamesPanel->get_Bounds().height;
    EXPECT_GT(c, 0.0f);
    EXPECT_FLOAT_EQ(m_Page->NamesPanel->get_X(), -350.0f);
    EXPECT_FLOAT_EQ(m_Page->NamesPanel->get_Y(), 250.0f - c - 15.0f);
    EXPECT_FLOAT_EQ(m_Page->BackPanel->get_Y(), 250.0f - c - 15.0f - h - 30.0f);
    // E2 80 94 is an em dash in UTF-8. The space after it also ends the hex escape, which would
    // otherwise swallow a following letter from a to f.
    EXPECT_EQ(AboutPage::NamesText()->ToUtf8(),
              "\xE2\x80\x94 Ada Lindqvist\n\xE2\x80\x94 Bruno Carrel\n\xE2\x80\x94 Chiara Monti\n"
              "\xE2\x80\x94 Dario Velasquez\n\xE2\x80\x94 Elin Nakamura\n\xE2\x80\x94 Farid Osei");

    Ref<Game::TextButton> back = m_Page->GetBackButton();
    EXPECT_EQ(back->get_Key(), 13);
    EXPECT_EQ(back->get_AltKey(), 27);

    // The links in the upper-right corner, the info lines in the upper-left
    // one, each a corner margin from the edges.
    Ref<Game::SceneScreenManager> screen = Game::SceneFramework::ScreenManager;
    const float s = AppMain::GetInstance()->GetUiScale();
    const float m = Game::TwinLayerPanel::CornerMargin;
    const struct
    {
        const char* name;
        Ref<Game::ScrollPanel> panel;
        float side;
    } corners[] = {{"links", m_Page->LinksPanel, 1.0f}, {"info", m_Page->InfoPanel, -1.0f}};
    for (const auto& corner : corners)
    {
        SCOPED_TRACE(corner.name);
        const OmbraEngine::Rect bounds = corner.panel->get_Bounds();
        // A panel's position is its centre, hence the half width, and dividing by the scale turns
        // screen units into the panel's own. For instance, with a half width of 512, bounds 100
        // wide, a margin of 12 and a scale of 0.5, the links stand at (512 - 50 - 12) / 0.5 = 900
        // and the info lines at -900.
        EXPECT_NEAR(corner.panel->get_X(), corner.side * (screen->halfWidth - bounds.width / 2 - m) / s, 1e-3f);
        EXPECT_NEAR(corner.panel->get_Y(), (screen->halfHeight - bounds.height / 2 - m) / s, 1e-3f);
    }
}

TEST_F(AboutPageInPlayer, TheStatusLineFollowsTheGameServiceUntilThePageCloses)
{
    ASSERT_TRUE(StartMenu());
    Ref<Game::Platform> platform = Game::Platform::GetCurrent();
    ASSERT_TRUE(platform);
    // No status text: the line keeps the platform class's name.
    ASSERT_FALSE(platform->get_PlayerName());
    // Kept apart from the page, since the label is read again after the page has closed.
    Ref<Game::TextLabel> label = m_Page->GetStatusLabel();
    EXPECT_EQ(Text(label), std::string("Game service: ") + quarn::ScriptingClassGetName(platform->GetClass()));

    // An empty name still counts as a text: the line ends after its prefix and does not fall back
    // to the class's name. That row must stay last, because the check after the loop sets the same
    // empty text again.
    const struct
    {
        const char* name;
        const char* status;
        std::string line;
    } rows[] = {
        {"a name", "Ada", "Game service: Ada"},
        {"another", "Offline", "Game service: Offline"},
        {"an empty one", "", "Game service: "},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        platform->set_PlayerName(quarn::Str(row.status));
        EXPECT_EQ(m_Page->get_StatusText()->ToUtf8(), row.status);
        EXPECT_EQ(Text(label), row.line);
    }
    // The text already held leaves the label untouched.
    label->SetText(Game::LocalisationManager::GetInstance()->GetCurrentTable(), quarn::Str("untouched"));
    // The marker was written to the label directly, so the page still holds the empty text. Had
    // the setter written anyway, the label would read "Game service: ".
    m_Page->set_StatusText(quarn::Str(""));
    EXPECT_EQ(Text(label), "untouched");

    // Closed, the page hears the service no more.
    m_Page->Close();
    platform->set_PlayerName(quarn::Str("Later"));
    EXPECT_EQ(Text(label), "untouched");
    m_Page = nullptr;
}

TEST_F(AboutPageInPlayer, EscapeGoesBackToTheFirstPageAndTheLinksOpenTheirAddresses)
{
    Ref<MainMenu> menu = StartMenu();
    ASSERT_TRUE(menu);
    menu->ShowPage(kFreeSlot, false, true);
    // Without this, the check after Escape could pass with the first page never left.
    ASSERT_EQ(menu->GetCurrentPageIndex(), kFreeSlot);
    RunFrames(2);
    Press(27);
    EXPECT_EQ(menu->GetCurrentPageIndex(), MainMenu::kRootPage);

    // Activated in code, so it does not matter that the menu has already left the page. The
    // members' order gives the order of the addresses.
    for (const Ref<Game::Button>& member : *m_Page->GetLinksPanel()->Group->Members)
        member->Activate();
    EXPECT_EQ(s_Opened, (std::vector<std::string>{"https://ombra-metro.example/", "https://ombra-metro.example/privacy",
                                                  "https://ombra-metro.example/licences"}));
}

TEST_F(AboutPageInPlayer, TheVeilFadesOverASecondOrAtOnce)
{
    ASSERT_TRUE(StartMenu());
    Ref<Game::BackdropEffect> veil = AppMain::GetInstance()->GetScreenOverlay()->GetImageEffect();
    ASSERT_TRUE(veil);
    Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
    const struct
    {
        const char* name;
        bool skip;
        bool animate;
        bool atOnce;
    } rows[] = {
        {"animated", false, true, false},
        {"not animated", false, false, true},
        {"transitions skipped", true, true, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        store->SetSkipTransitions(row.skip);
        // Both values start away from the 1 they must reach, so each row shows that Show moves
        // them.
        veil->set_Strength(0.0f);
        veil->set_OpacityDivisor(3.0f);
        m_Page->Show(row.animate);
        // Read before any frame runs. In the animated row it is enough that one of the two is
        // short of its end.
        EXPECT_EQ(veil->get_Strength() == 1.0f && veil->get_OpacityDivisor() == 1.0f, row.atOnce);
        RunFrames(15);
        EXPECT_FLOAT_EQ(veil->get_Strength(), 1.0f);
        EXPECT_FLOAT_EQ(veil->get_OpacityDivisor(), 1.0f);

        // Hiding animates unless transitions are skipped.
        m_Page->Hide();
        // Hide takes no animate flag, so the "not animated" row, whose veil appeared at once,
        // still fades out here.
        EXPECT_EQ(veil->get_Strength() == 0.0f, row.skip);
        EXPECT_TRUE(m_Page->Front->get_InputLocked());
        RunFrames(15);
        EXPECT_FLOAT_EQ(veil->get_Strength(), 0.0f);
    }
    // The last row left skipping on in the shared store.
    store->SetSkipTransitions(false);
}

}  // namespace
}  // namespace GameTests::about_page_player
