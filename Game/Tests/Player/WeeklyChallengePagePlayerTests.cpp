// The main menu's weekly challenge page in the running player: nothing of
// the week while the schedule is fetched, today selected with its board and
// the later days disabled, an earlier day's board on a press, the player's
// results beside the days, the row mirrored right to left, the whole row on
// the smaller font when the day names do not fit, and the filter toggle.

#include <string>
#include <vector>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/App/Screens/WeeklyChallengePage.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/Leaderboard.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"

namespace GameTests::widget_kit_player::weekly_challenge_page_tests
{
namespace
{

using Game::Leaderboard;
using Game::LeaderboardEntry;
using Game::MainMenu;
using Game::MenuPage;
using Game::RemoteFetch;
using Game::WeeklyChallengePage;

// The same id goes into the map catalog in SetUp and into the reply built by ApplySchedule, so the
// schedule names a map the catalog can find.
constexpr const char* kWeeklyMapId = "weekly-page-map";

// Each test gets a new menu and a reset RemoteFetch. The usual order is Page() first and
// ApplySchedule() second, so the page is already on stage when the week arrives and has to pick it
// up by itself.
class WeeklyChallengePageInPlayer : public WidgetKitPlayerTest
{
protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        // The override is in place before the reset, so the instance these tests go on to use
        // never meets other settings.
        RemoteFetch::SetSettingsOverride(Game::RemoteFetchSettings{});
        RemoteFetch::ResetInstance();
        // A platform without a service (state 0): a schedule is ready at once.
        m_Platform = New<Game::Platform>();
        m_Platform->set_State(Game::PlatformState::None);
        // TearDown leaves the map in the catalog, so a later test in the same process may find it
        // there; the lookup keeps the id from being added twice.
        if (!Game::MapCatalog::GetInstance()->FindById(quarn::Str(kWeeklyMapId)))
        {
            auto map = New<Game::MapDefinition>();
            map->id = quarn::Str(kWeeklyMapId);
            Game::MapCatalog::GetInstance()->Add(map);
        }
        auto theme = New<Game::MapTheme>();
        theme->mainColour = New<Game::ColorPair>(Color32(240, 238, 232, 255), Color32(36, 38, 44, 255));
        theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(1);
        (*theme->lineColours)[0] = theme->mainColour;
        m_Menu = New<MainMenu>(nullptr, theme);
        m_Menu->SetPage(0, New<MenuPage>(m_Menu));
    }
    void TearDown() override
    {
        // The page may be null here: a test can fail before making one, and the right-to-left test
        // clears it itself. It is detached while the menu it was built with is still held.
        if (m_Page)
            m_Page->Detach();
        m_Page = nullptr;
        m_Menu = nullptr;
        m_Platform = nullptr;
        // The right-to-left test finishes in "ar", and the locale belongs to a shared instance, so
        // it is put back for whatever runs next.
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        RemoteFetch::ResetInstance();
        RemoteFetch::SetSettingsOverride(std::nullopt);
        WidgetKitPlayerTest::TearDown();
    }

    // Only the newest page is remembered, and TearDown detaches only that one. A test that calls
    // this twice must detach the earlier page first.
    Ref<WeeklyChallengePage> Page()
    {
        m_Page = New<WeeklyChallengePage>(m_Menu);
        m_Page->Stack = Stage();
        m_Menu->SetPage(MainMenu::kWeeklyPage, m_Page);
        return m_Page;
    }
    // A schedule whose today is day 2 (no platform: state 6).
    static void ApplySchedule()
    {
        // The reply is handed straight to the fetch. Days count from 0, so day 2 leaves days 0 to
        // 2 open and 3 to 6 still to come; the boards and names hold seven items, one for each
        // day.
        Ref<RemoteFetch> fetch = RemoteFetch::GetInstance();
        fetch->BeginFetch();
        fetch->ApplyReply(quarn::Str(std::string(R"({"day": 2, "version": 5, "gameMode": 0, "ends": 1900000000,
            "map": {"id": ")") + kWeeklyMapId +
                                     R"(", "displayName": {}},
            "leaderboards": ["b0", "b1", "b2", "b3", "b4", "b5", "b6"],
            "names": ["n0", "n1", "n2", "n3", "n4", "n5", "n6"]})"));
    }
    static std::string Text(const Ref<Game::TextLabel>& label) { return label->get_Text()->ToUtf8(); }
    static Ref<Game::ToggleTextButton> Day(const Ref<WeeklyChallengePage>& page, std::int32_t i)
    {
        return (*page->DayButtons)[i];
    }

    quarn::Handle<Game::Platform> m_Platform;
    quarn::Handle<MainMenu> m_Menu;
    quarn::Handle<WeeklyChallengePage> m_Page;
};

TEST_F(WeeklyChallengePageInPlayer, WhileFetchingNoResultsAndNoDayButtonsShow)
{
    Ref<WeeklyChallengePage> page = Page();
    EXPECT_EQ(page->GetButtonCount(), 0);
    EXPECT_FALSE(page->FilterToggle->get_IsEnabled());
    EXPECT_EQ(page->GetPosition(), Vector2(WeeklyChallengePage::kMapX, WeeklyChallengePage::kMapY));

    ApplySchedule();
    ASSERT_EQ(page->GetButtonCount(), 7);
    Ref<Leaderboard> monday = RemoteFetch::GetInstance()->GetEntry(0);
    // The entry is marked as the player's own row, and finishing the board is what brings its
    // score to the label: 1234 reads "1,234" in the "en" locale, with no call on the page.
    monday->AddEntry(New<LeaderboardEntry>(quarn::Str("me"), LeaderboardEntry::kPlayerRow, 1234, 8));
    monday->Finish(true);
    EXPECT_EQ(Text((*page->ResultLabels)[0]), "1,234");

    // A new fetch: the week's buttons and results go until it ends.
    RemoteFetch::GetInstance()->BeginFetch();
    // Starting the fetch is enough to clear the page; the test asks it for no refresh.
    EXPECT_EQ(page->GetButtonCount(), 0);
    for (std::int32_t i = 0; i < WeeklyChallengePage::kDays; ++i)
        EXPECT_EQ(Text((*page->ResultLabels)[i]), "") << "day " << i;
}

TEST_F(WeeklyChallengePageInPlayer, TodayIsSelectedLaterDaysAreDisabledAndAnEarlierDayShowsItsBoard)
{
    Ref<WeeklyChallengePage> page = Page();
    ApplySchedule();
    Ref<RemoteFetch> fetch = RemoteFetch::GetInstance();
    ASSERT_EQ(fetch->GetState(), 6);
    ASSERT_EQ(page->GetButtonCount(), 7);
    for (std::int32_t i = 0; i < WeeklyChallengePage::kDays; ++i)
    {
        EXPECT_EQ(Day(page, i)->get_IsEnabled(), i <= 2) << "day " << i;
        EXPECT_EQ(Day(page, i)->get_IsSelected(), i == 2) << "day " << i;
    }
    EXPECT_EQ(page->LeaderboardView->GetQuery(), fetch->GetEntry(2));
    EXPECT_FALSE(page->FilterToggle->get_IsEnabled()) << "today's board has not loaded";

    // An earlier, loaded day: its board, and the filter can be used.
    fetch->GetEntry(1)->Finish(true);
    // Day 1 was finished before this press, so the filter is usable as soon as its board shows,
    // unlike today's unfinished one.
    Day(page, 1)->Activate();
    EXPECT_EQ(page->LeaderboardView->GetQuery(), fetch->GetEntry(1));
    EXPECT_EQ(page->ShownDay, 1);
    EXPECT_TRUE(page->FilterToggle->get_IsEnabled());
    // A later day does nothing.
    Day(page, 5)->Activate();
    EXPECT_EQ(page->LeaderboardView->GetQuery(), fetch->GetEntry(1));

    // The filter writes the profile's friends-only flag.
    const bool before = Game::ProfileStore::GetInstance()->GetFriendsOnly();
    // Two presses flip the flag and flip it back, so the test holds for either starting value and
    // leaves the shared profile as it found it.
    page->FilterToggle->Activate();
    EXPECT_EQ(Game::ProfileStore::GetInstance()->GetFriendsOnly(), !before);
    page->FilterToggle->Activate();
    EXPECT_EQ(Game::ProfileStore::GetInstance()->GetFriendsOnly(), before);
}

TEST_F(WeeklyChallengePageInPlayer, EnteringAsksForTheBoardsUpToTodayOnly)
{
    Ref<WeeklyChallengePage> page = Page();
    ApplySchedule();
    // The flag is set before the page is entered, because the toggle is checked against it
    // afterwards.
    Game::ProfileStore::GetInstance()->SetFriendsOnly(true);
    page->Enter(nullptr);
    Ref<RemoteFetch> fetch = RemoteFetch::GetInstance();
    // Without a signed-in player a board asked for waits for the service.
    for (std::int32_t i = 0; i < WeeklyChallengePage::kDays; ++i)
        EXPECT_EQ(fetch->GetEntry(i)->GetState(),
                  i <= 2 ? Game::LeaderboardState::WaitingForService : Game::LeaderboardState::Idle)
            << "day " << i;
    EXPECT_TRUE(page->FilterToggle->get_IsSelected()) << "the toggle shows the profile's flag";
    Game::ProfileStore::GetInstance()->SetFriendsOnly(false);
}

TEST_F(WeeklyChallengePageInPlayer, RightToLeftTheWeeksFirstDayStandsAtTheRightEnd)
{
    struct Case
    {
        const char* locale;
        bool firstAtRight;
    };
    for (const Case& test : {Case{"en", false}, Case{"ar", true}})
    {
        // The locale is chosen before the page is built, so its buttons and labels are created
        // under it.
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str(test.locale));
        Ref<WeeklyChallengePage> page = Page();
        ApplySchedule();
        ASSERT_EQ(page->GetButtonCount(), 7) << test.locale;
        for (std::int32_t i = 0; i + 1 < WeeklyChallengePage::kDays; ++i)
            EXPECT_EQ(Day(page, i)->get_X() > Day(page, i + 1)->get_X(), test.firstAtRight) << test.locale << " " << i;
        // The row stands centred.
        EXPECT_NEAR(Day(page, 0)->get_X() + Day(page, 6)->get_X(), 0.0f, 0.01f) << test.locale;

        // Results line up with their buttons' outer edge on the reading side.
        page->LayoutResults();
        Ref<Game::ToggleTextButton> first = Day(page, 0);
        // The bounds are unscaled, so the scale is applied to get the half width on stage. A
        // button 100 wide at scale 0.8 gives 40, and its label belongs at x - 40 left to right, or
        // x + 40 right to left.
        const float half = 0.5f * first->GetBounds().width * first->get_Scale();
        EXPECT_NEAR((*page->ResultLabels)[0]->get_X(), first->get_X() + (test.firstAtRight ? half : -half), 0.01f)
            << test.locale;
        // The next pass overwrites m_Page, so this page is detached now, and the fetch is reset so
        // that the next page also starts without a week.
        page->Detach();
        m_Page = nullptr;
        RemoteFetch::ResetInstance();
    }
}

TEST_F(WeeklyChallengePageInPlayer, LongDayNamesSwitchTheWholeRowToTheSmallerFont)
{
    Ref<WeeklyChallengePage> page = Page();
    ApplySchedule();
    ASSERT_EQ(page->GetButtonCount(), 7);
    const float spacing = WeeklyChallengePage::LayoutValue(WeeklyChallengePage::kSpacing);
    float widest = 0.0f;
    // With this much room the row keeps the larger font, so the widths measured below are the ones
    // the first case must just fit.
    page->LayoutRow(100000.0f);
    for (std::int32_t i = 0; i < WeeklyChallengePage::kDays; ++i)
        widest = std::max(widest, Day(page, i)->GetBounds().width);
    ASSERT_GT(widest, 0.0f);

    struct Case
    {
        const char* name;
        float screenWidth;
        std::int32_t font;
    };
    // Seven buttons share the width left by eight gaps: six between them and one at each end. With
    // a widest button of 100 and a spacing of 10, the first case is 781 wide and leaves about
    // 100.14 a button, which fits; the second is 773 and leaves 99, one unit too few for each.
    const Case cases[] = {
        {"room for the widest", 7.0f * widest + 8.0f * spacing + 1.0f, WeeklyChallengePage::kDayFont},
        {"one unit short", 7.0f * widest + 8.0f * spacing - 7.0f, WeeklyChallengePage::kSmallDayFont},
    };
    for (const Case& test : cases)
    {
        page->LayoutRow(test.screenWidth);
        EXPECT_EQ(page->RowFont, test.font) << test.name;
        Ref<Game::FontSpec> font = Game::FontSlots::Get(WeeklyChallengePage::LayoutFont(test.font));
        for (std::int32_t i = 0; i < WeeklyChallengePage::kDays; ++i)
            EXPECT_EQ(Day(page, i)->GetFont(), font) << test.name << ", day " << i;
        // Never wider than the row leaves a button.
        const float limit = (test.screenWidth - 8.0f * spacing) / 7.0f;
        // Neighbouring positions differ by one button and one gap, so a limit of 99 with a spacing
        // of 10 allows at most 109, plus a little for rounding.
        EXPECT_LE(Day(page, 1)->get_X() - Day(page, 0)->get_X(), limit + spacing + 0.01f) << test.name;
    }
}

}  // namespace
}  // namespace GameTests::widget_kit_player::weekly_challenge_page_tests
