// The main menu's first page in the running player: its column of buttons and
// the pages they lead to, the challenge badge that follows the remote fetch,
// the game service's button that follows the platform's state and sign-in,
// the re-anchoring for right-to-left languages, and the listeners the page
// gives up.

#include <algorithm>
#include <string>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Services/Platform.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Game/UI/Screens/MainMenuRootPage.h"

namespace GameTests::widget_kit_player::main_menu_root_page_tests
{
namespace
{

using Game::MainMenu;
using Game::MainMenuRootPage;
using Game::MenuPage;
using Game::Platform;
using Game::PlatformState;
using Game::RemoteFetch;
using Game::TextButton;

// Gives each test a platform, a remote fetch and a menu of its own, with plain pages standing in
// for the ones the root page leads to. The root page itself is not made here: a test builds it
// through Page(), once everything it listens to or leads into exists.
class RootPageInPlayer : public WidgetKitPlayerTest
{
protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        // The locale is shared by the whole process and decides the column's direction, so a test
        // begins left to right whatever ran before it.
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        RemoteFetch::ResetInstance();
        m_Platform = New<Platform>();
        auto theme = New<Game::MapTheme>();
        theme->mainColour = New<Game::ColorPair>(Color32(240, 238, 232, 255), Color32(36, 38, 44, 255));
        theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(1);
        (*theme->lineColours)[0] = theme->mainColour;
        m_Menu = New<MainMenu>(nullptr, theme);
        // Slots 2, 5 and 1 are the targets of the column's buttons and 7 is the corner's; slot 0
        // stays free for the page under test.
        for (std::int32_t slot : {1, 2, 5, 7})
            m_Menu->SetPage(slot, New<MenuPage>(m_Menu));
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal assertion has left a test early, so the locale is put
        // back here and not only at the end of a test.
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        // Both handles are members and would otherwise hold their objects until the fixture is
        // destroyed, after the base class has torn down.
        m_Menu = nullptr;
        m_Platform = nullptr;
        RemoteFetch::ResetInstance();
        WidgetKitPlayerTest::TearDown();
    }

    // Builds the root page, puts it in slot 0 and shows it, so that the menu's current index is
    // known from the start. The caller ends the page with Dispose().
    Ref<MainMenuRootPage> Page()
    {
        Ref<MainMenuRootPage> page = New<MainMenuRootPage>(m_Menu);
        m_Menu->SetPage(0, page);
        m_Menu->ShowPage(0, false, true);
        return page;
    }

    quarn::Handle<Platform> m_Platform;
    quarn::Handle<MainMenu> m_Menu;
};

TEST_F(RootPageInPlayer, TheColumnLeadsToItsPages)
{
    Ref<MainMenuRootPage> page = Page();
    struct Row
    {
        std::int32_t caption;
        std::int32_t key;
        std::int32_t page;
    };
    // In the order of get_Buttons(): the first button, for instance, has caption 4000 and key 13
    // and leads to slot 2.
    const Row rows[] = {{4000, 13, 2}, {4001, 0, 5}, {4003, 0, 1}};
    // Fatal, because the loop below indexes three buttons.
    ASSERT_EQ(page->get_Buttons()->Count(), 3);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        Ref<TextButton> button = (*page->get_Buttons())[i];
        EXPECT_EQ(static_cast<std::int32_t>(button->GetCaption().key), rows[i].caption);
        EXPECT_EQ(button->get_Key(), rows[i].key);
        // Each press starts from page 0, so the index read afterwards is the work of this button
        // alone.
        m_Menu->ShowPage(0, false, true);
        button->Activate();
        EXPECT_EQ(m_Menu->GetCurrentPageIndex(), rows[i].page);
        m_Menu->ShowPage(0, false, true);
    }
    // The extra button is no fourth one but the column's second, the same object; it carries the
    // badge checked in the next test.
    EXPECT_EQ(page->get_ExtraButton(), (*page->get_Buttons())[1]);
    EXPECT_EQ(page->GetCornerTarget(), 7);
    EXPECT_EQ(page->get_CornerIcon(), 6);
    page->OnCornerPressed();
    EXPECT_EQ(m_Menu->GetCurrentPageIndex(), 7);

    // The expected scale depends on the layout mode the player runs in, so it is chosen here and
    // not fixed.
    const float scale = Game::g_ApplicationHooks.GetLayoutMode() == Game::LayoutModes::kTablet ? 0.36f : 0.35f;
    EXPECT_EQ(page->GetScaleX(), scale);
    EXPECT_EQ(page->get_Column()->get_X(), -60.0f);
    EXPECT_EQ(page->get_Column()->get_Y(), 40.0f);
    page->Dispose();
}

TEST_F(RootPageInPlayer, TheBadgeFollowsTheFetchOnlyWhileThePlatformRuns)
{
    struct Row
    {
        const char* name;
        PlatformState platform;
        // 6 is the state with new content, 5 the one without.
        std::int32_t fetch;
        bool badge;
    };
    // Each row starts from the one before: state 0 keeps what was shown.
    const Row rows[] = {
        {"platform 0: no badge yet", PlatformState::None, 6, false},
        {"the platform runs: new content shows", PlatformState::SignedOut, 6, true},
        {"platform 0 keeps the badge", PlatformState::None, 5, true},
        {"running again, no new content", PlatformState::SignedIn, 5, false},
        {"new content again", PlatformState::SignedIn, 6, true},
    };
    Ref<MainMenuRootPage> page = Page();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The platform's state comes first, so that both fetch changes below reach the page in the
        // row's own platform state.
        m_Platform->set_State(row.platform);
        // Passing through the other state makes the second call a real change even where a row
        // repeats the fetch state of the one before: the second row goes from 6 to 5 and back to
        // 6.
        RemoteFetch::GetInstance()->set_State(row.fetch == 6 ? 5 : 6);
        RemoteFetch::GetInstance()->set_State(row.fetch);
        EXPECT_EQ(page->get_ExtraButton()->get_BadgeVisible(), row.badge);
    }
    page->Unsubscribe();
    // The last row left the badge showing, and 5 would hide it on a page that still listened.
    RemoteFetch::GetInstance()->set_State(5);
    EXPECT_TRUE(page->get_ExtraButton()->get_BadgeVisible()) << "an unsubscribed page hears nothing";
    page->Dispose();
}

// The button needs both a player name and the SignedIn state; the rows take away one of the two at
// a time.
TEST_F(RootPageInPlayer, TheServiceButtonShowsOnlySignedInInStateFive)
{
    struct Row
    {
        const char* name;
        const char* player;
        PlatformState state;
        bool shown;
    };
    const Row rows[] = {
        {"ready but nobody signed in", nullptr, PlatformState::SignedIn, false},
        {"signed in", "Ada", PlatformState::SignedIn, true},
        {"another state", "Ada", PlatformState::SignInAvailable, false},
        {"back in state five", "Ada", PlatformState::SignedIn, true},
    };
    Ref<MainMenuRootPage> page = Page();
    EXPECT_FALSE(page->get_ServiceButton()->get_IsVisible()) << "state 0 at construction";
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The second row changes only the name, as the state is SignedIn already, and the button
        // must appear all the same.
        m_Platform->set_PlayerName(row.player ? quarn::Str(row.player) : nullptr);
        m_Platform->set_State(row.state);
        EXPECT_EQ(page->get_ServiceButton()->get_IsVisible(), row.shown);
    }
    page->Unsubscribe();
    // The last row left the button showing, so only a page that still listened would hide it now.
    m_Platform->set_State(PlatformState::SignedOut);
    EXPECT_TRUE(page->get_ServiceButton()->get_IsVisible()) << "an unsubscribed page hears nothing";
    page->Dispose();
}

TEST_F(RootPageInPlayer, RightToLeftAnchorsEveryButtonAtTheWidestRightEdge)
{
    Ref<MainMenuRootPage> page = Page();
    // Anchor 0 puts a button's left edge at its x, anchor 1 its right edge.
    auto anchors = [&page](float x, float at) {
        for (const Ref<TextButton>& button : *page->get_Buttons())
        {
            EXPECT_EQ(button->GetAnchorX(), x);
            EXPECT_FLOAT_EQ(button->get_X(), at);
        }
    };
    anchors(0.0f, 0.0f);
    Ref<Game::LocalisationManager> locales = Game::LocalisationManager::GetInstance();
    // Polish also runs left to right, so a change of language alone must not move the column.
    locales->SetLocale(quarn::Str("pl"));
    EXPECT_EQ(page->get_LastLayoutRtl(), 0);
    anchors(0.0f, 0.0f);

    locales->SetLocale(quarn::Str("ar"));
    EXPECT_EQ(page->get_LastLayoutRtl(), 1);
    // Measured after the switch, because the captions' widths change with the language. With a
    // widest button of 300, one of 200 anchored by its right edge at 300 would span 100 to 300.
    float widest = 0.0f;
    for (const Ref<TextButton>& button : *page->get_Buttons())
        widest = std::max(widest, button->GetBounds().width);
    // If all widths were zero, the check below would pass without showing that the buttons had
    // moved.
    EXPECT_GT(widest, 0.0f);
    anchors(1.0f, widest);

    locales->SetLocale(quarn::Str("en"));
    anchors(0.0f, 0.0f);
    page->Dispose();
}

}  // namespace
}  // namespace GameTests::widget_kit_player::main_menu_root_page_tests
