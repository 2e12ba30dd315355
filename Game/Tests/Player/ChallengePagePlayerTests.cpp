// The main menu's challenge page in the running player: what it shows for
// every state of the weekly challenge service and the platform (a table),
// the page right after construction, the countdown's texts and its refresh
// on game time, the mode and description values, the retry when the page
// opens after a failure, and the play button on a challenge whose map the
// catalogue lacks.

#include <string>
#include <vector>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/App/Screens/ChallengePage.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Services/Leaderboard.h"
#include "Game/Services/NoticeFeed.h"
#include "Game/Services/Platform.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"

namespace GameTests::widget_kit_player::challenge_page_tests
{

// A platform in a chosen state whose overlay question answers as told, and
// that counts its panel fills and score submissions.
class ChallengePlatform final : public Game::Platform
{
public:
    bool overlayActive = false;
    std::int32_t panelFills = 0;
    std::int32_t submissions = 0;

    bool IsOverlayActive() override { return overlayActive; }
    // Leaves the container empty, so a test can tell that the panel was filled by the count alone.
    void AddSignInPanelButton(quarn::Ref<Game::SceneContainer>) override { ++panelFills; }
    // Reports success without recording anything, so a play that got as far as submitting would
    // show up in the count.
    bool SubmitScore(quarn::Ref<Game::Leaderboard>, std::int32_t, std::int32_t, bool, bool) override
    {
        ++submissions;
        return true;
    }

    QUARN_CLASS("GameTests", ChallengePlatform, Game::Platform) {}
};

namespace
{

using Game::ChallengePage;
using Game::MainMenu;
using Game::MenuPage;
using Game::PlatformState;
using Game::RemoteFetch;
using Game::TextId;

// Gives each test a fresh challenge service, platform and menu. The platform is not passed to the
// menu or the page, yet the tests expect the page to consult it, so it is constructed before both.
class ChallengePageInPlayer : public WidgetKitPlayerTest
{
protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        // The override goes in before the reset, so that the service instance used from here on
        // works with default settings.
        RemoteFetch::SetSettingsOverride(Game::RemoteFetchSettings{});
        RemoteFetch::ResetInstance();
        m_Platform = New<ChallengePlatform>();
        auto theme = New<Game::MapTheme>();
        theme->mainColour = New<Game::ColorPair>(Color32(240, 238, 232, 255), Color32(36, 38, 44, 255));
        theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(1);
        (*theme->lineColours)[0] = theme->mainColour;
        m_Menu = New<MainMenu>(nullptr, theme);
        // A plain page fills slot 0; the challenge page gets its own slot when a test calls
        // Page().
        m_Menu->SetPage(0, New<MenuPage>(m_Menu));
    }
    void TearDown() override
    {
        // Null when a test never called Page(). The page was put on the stage there, so it is
        // detached before its handle is cleared.
        if (m_Page)
            m_Page->Detach();
        m_Page = nullptr;
        m_Menu = nullptr;
        m_Platform = nullptr;
        // Undoes SetUp: the instance is dropped while the override still holds, and the override
        // is lifted afterwards.
        RemoteFetch::ResetInstance();
        RemoteFetch::SetSettingsOverride(std::nullopt);
        WidgetKitPlayerTest::TearDown();
    }

    // Builds the page, puts it on the stage and registers it with the menu without opening it.
    // Call it at most once per test: a second call would overwrite the handle, and TearDown would
    // detach the later page but not the earlier one.
    Ref<ChallengePage> Page()
    {
        m_Page = New<ChallengePage>(m_Menu, 100.0f, 40.0f, 1.0f);
        m_Page->Stack = Stage();
        m_Menu->SetPage(MainMenu::kChallengePage, m_Page);
        return m_Page;
    }
    static Ref<RemoteFetch> Fetch() { return RemoteFetch::GetInstance(); }
    static std::string Text(const Ref<Game::TextLabel>& label) { return label->get_Text()->ToUtf8(); }
    // Takes the two clocks separately, so that a test can advance one while the other stands
    // still.
    static Ref<Game::TimeStep> Step(float realSeconds, float gameSeconds)
    {
        auto step = New<Game::TimeStep>();
        step->SetRealDelta(realSeconds);
        step->SetGameDelta(gameSeconds);
        return step;
    }

    quarn::Handle<ChallengePlatform> m_Platform;
    quarn::Handle<MainMenu> m_Menu;
    quarn::Handle<ChallengePage> m_Page;
};

TEST_F(ChallengePageInPlayer, RightAfterConstructionOnlyTheSpinnerShows)
{
    Ref<ChallengePage> page = Page();
    EXPECT_TRUE(page->Spinner);
    EXPECT_FALSE(page->PlayButton->get_IsEnabled());
    EXPECT_FALSE(page->LeaderboardButton->get_IsVisible());
    EXPECT_FALSE(page->ErrorMessage->get_IsVisible());
    EXPECT_FALSE(page->MissingMapMessage->get_IsVisible());
    EXPECT_FALSE(page->PlatformPanel->get_IsVisible());
    EXPECT_EQ(Text(page->MapValue), "");
    EXPECT_EQ(Text(page->ModeValue), "");
    EXPECT_EQ(Text(page->TimeValue), "");
    // 700 to the right of the first page's place, at its height.
    EXPECT_EQ(page->GetPosition(), Vector2(800.0f, 40.0f));
    EXPECT_EQ(page->PlayButton->get_AudioTag(), ChallengePage::kPlayAudioTag);
    EXPECT_EQ(page->GetCornerTarget(), MainMenu::kRootPage);
}

// One page goes through the whole table, so each row also checks that whatever the row before it
// showed has been hidden again.
TEST_F(ChallengePageInPlayer, WhatShowsInEveryStateOfTheServiceAndThePlatform)
{
    Ref<ChallengePage> page = Page();
    struct Row
    {
        std::int32_t fetch;
        std::int32_t platform;
        // The answer to the overlay question can decide the play button: with S 5 and P 4, play is
        // enabled when it is false and disabled when it is true. With S 6 and P 0, play stays
        // enabled even when it is true.
        bool overlay;
        bool play;
        bool spinner;
        bool board;
        bool panel;
        bool error;
        bool missing;
    };
    const Row rows[] = {
        // S  P  query  play   spin   board  panel  error  missing
        {0, 0, false, false, true, false, false, false, false}, {1, 5, false, false, true, false, false, false, false},
        {2, 0, false, true, false, false, true, false, false},  {2, 1, true, false, false, false, true, false, false},
        {3, 4, false, false, false, false, false, true, false}, {4, 5, false, false, false, false, false, false, true},
        {5, 5, false, false, false, true, false, false, false}, {5, 4, false, true, false, false, false, false, false},
        {5, 4, true, false, false, false, false, false, false}, {5, 1, false, false, false, false, true, false, false},
        {6, 5, false, true, false, true, false, false, false},  {6, 2, false, true, false, false, true, false, false},
        {6, 0, true, true, false, false, false, false, false},  {7, 0, false, false, true, false, false, false, false},
    };
    for (const Row& row : rows)
    {
        // The platform's values are set before the service's state, because a change of that state
        // already makes the page read them.
        m_Platform->set_State(static_cast<PlatformState>(row.platform));
        m_Platform->overlayActive = row.overlay;
        Fetch()->set_State(row.fetch);
        // Neighbouring rows can share a service state, as the four with S 5 do. The explicit
        // refresh makes the page read the row's platform values without relying on a change of
        // state.
        page->Refresh();
        const std::string name =
            "S " + std::to_string(row.fetch) + ", P " + std::to_string(row.platform) + (row.overlay ? ", overlay" : "");
        EXPECT_EQ(page->PlayButton->get_IsEnabled(), row.play) << name;
        // The spinner is created and removed rather than hidden, so the check is whether the
        // reference is set.
        EXPECT_EQ(bool(page->Spinner), row.spinner) << name;
        EXPECT_EQ(page->LeaderboardButton->get_IsVisible(), row.board) << name;
        EXPECT_EQ(page->PlatformPanel->get_IsVisible(), row.panel) << name;
        EXPECT_EQ(page->ErrorMessage->get_IsVisible(), row.error) << name;
        EXPECT_EQ(page->MissingMapMessage->get_IsVisible(), row.missing) << name;
    }
}

TEST_F(ChallengePageInPlayer, ThePlatformPanelIsFilledByThePlatformEachTimeItShows)
{
    // The fixture's handle keeps the page, so the return value is not needed. From here the page
    // follows the service's state changes without a call to Refresh.
    Page();
    Fetch()->set_State(2);
    EXPECT_EQ(m_Platform->panelFills, 1);
    // State 3 shows the error message instead of the panel, so the return to state 2 is a new
    // showing and must fill the panel a second time.
    Fetch()->set_State(3);
    Fetch()->set_State(2);
    EXPECT_EQ(m_Platform->panelFills, 2);
}

TEST(ChallengePageRules, CountdownTextsByTheSecondsLeft)
{
    struct Row
    {
        std::int64_t seconds;
        TextId text;
        std::int32_t count;
    };
    // Always minutes, with the minutes text: the seconds text counted by
    // minutes and the minutes text by hours read "6 minutes" for six hours.
    const Row rows[] = {
        {0, TextId::DurationMinutes, 1},  // never below one minute
        {30, TextId::DurationMinutes, 1},      {120, TextId::DurationMinutes, 2},
        {7199, TextId::DurationMinutes, 119},  {7200, TextId::DurationMinutes, 120},
        {21600, TextId::DurationMinutes, 360}, {259200, TextId::DurationMinutes, 4320},
    };
    for (const Row& row : rows)
    {
        // Seconds become whole minutes with the remainder dropped: 7199 / 60 is 119.98 and gives
        // 119, while 7200 gives 120. For 30 the division gives 0, which is raised to 1.
        const ChallengePage::Countdown countdown = ChallengePage::CountdownFor(row.seconds);
        EXPECT_EQ(countdown.textId, static_cast<std::int32_t>(row.text)) << row.seconds << " s";
        EXPECT_EQ(countdown.count, row.count) << row.seconds << " s";
    }
}

TEST(ChallengePageRules, ModeTextsAndSafeDescriptions)
{
    EXPECT_EQ(ChallengePage::ModeTextId(0), 4011);
    EXPECT_EQ(ChallengePage::ModeTextId(1), 4012);
    EXPECT_EQ(ChallengePage::ModeTextId(2), 4013);
    // Modes outside 0 to 2 have no text and give -1.
    EXPECT_EQ(ChallengePage::ModeTextId(3), -1);
    EXPECT_EQ(ChallengePage::ModeTextId(-1), -1);
    // Control characters, the delete character and the Unicode line separator are dropped with
    // nothing put in their place, so "all" and "night" join up. The ordinary spaces stay.
    EXPECT_EQ(ChallengePage::WithoutControlCharacters(u"Ride\u0001 all\n\u0085night\u2028 long\u007F"),
              u"Ride allnight long");
    // Letters beyond ASCII must come through unchanged.
    EXPECT_EQ(ChallengePage::WithoutControlCharacters(u"Zürich, 東京"), u"Zürich, 東京");
}

TEST_F(ChallengePageInPlayer, TheCountdownFollowsGameTimeNotRealTime)
{
    Ref<ChallengePage> page = Page();
    // A minute of margin: the clock may pass a second between the steps.
    Fetch()->endTime = Game::NoticeFeed::GetUnixTime() + 600 + 30;
    // The change of state refreshes the countdown at once: 630 s left is 10 whole minutes, and
    // stays so until more than 30 s have passed.
    Fetch()->set_State(6);
    Game::StringKey key = page->TimeValue->GetKey();
    EXPECT_EQ(key.key, TextId::DurationMinutes);
    EXPECT_EQ(key.count, 10);

    // Moving the end does not touch the text. The old count of 10 stays until the page refreshes
    // it, which makes the moment of the refresh visible.
    Fetch()->endTime = Game::NoticeFeed::GetUnixTime() + 7200 + 30;
    page->Update(Step(120.0f, 0.0f));  // two minutes of real time, the game paused
    EXPECT_EQ(page->TimeValue->GetKey().count, 10);
    page->Update(Step(0.5f, 30.0f));
    page->Update(Step(0.5f, 30.0f));  // 60 s of game time: not yet more than 60
    EXPECT_EQ(page->TimeValue->GetKey().count, 10);
    // Game time now adds up to 60.1 s, which is past 60, so the text is refreshed: about 7230 s
    // left gives 120 minutes.
    page->Update(Step(0.1f, 0.1f));
    key = page->TimeValue->GetKey();
    EXPECT_EQ(key.key, TextId::DurationMinutes);
    EXPECT_EQ(key.count, 120);
    // The timer restarts from exactly 0; the 0.1 s beyond the minute is not carried over.
    EXPECT_EQ(page->CountdownTimer, 0.0f);

    // An unknown end shows nothing.
    Fetch()->endTime = -1;
    // Called directly, since the timer has just restarted and an update would need more than
    // another minute of game time.
    page->RefreshCountdown();
    EXPECT_EQ(Text(page->TimeValue), "");
}

TEST_F(ChallengePageInPlayer, TheSpinnerTurnsOnGameTime)
{
    Ref<ChallengePage> page = Page();
    ASSERT_TRUE(page->Spinner);
    // The two deltas differ, so the sum shows which clock was used: 2 for game time, where real
    // time would give 1.
    page->Update(Step(1.0f, 2.0f));
    EXPECT_FLOAT_EQ(page->SpinnerTime, 2.0f);
    page->Update(Step(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(page->SpinnerTime, 2.0f);
    // A new state without the spinner removes it; the time starts again
    // when it returns.
    Fetch()->set_State(3);
    EXPECT_FALSE(page->Spinner);
    Fetch()->set_State(1);
    ASSERT_TRUE(page->Spinner);
    EXPECT_EQ(page->SpinnerTime, 0.0f);
}

TEST_F(ChallengePageInPlayer, ValuesOfAScheduleWithAnUnknownMap)
{
    Ref<ChallengePage> page = Page();
    Ref<RemoteFetch> fetch = Fetch();
    // The schedule's values are filled in before the state is set, because the page reads them
    // when the state changes.
    fetch->SetHasSchedule(true);
    fetch->SetMapId(quarn::Str("no-such-map"));
    fetch->SetGameMode(1);
    // The space after \x01 also ends the hex escape; without it the following "a" would be read as
    // another digit.
    fetch->titles->Set(Game::LocalisationManager::GetInstance()->GetCurrentLocaleName(),
                       quarn::Str("Ride\x01 all\n night"));
    fetch->set_State(4);
    EXPECT_EQ(Text(page->MapValue), "Ride all night");
    EXPECT_EQ(page->ModeValue->GetKey().key, TextId::ModeEndless);
    EXPECT_TRUE(page->MissingMapMessage->get_IsVisible());
}

TEST_F(ChallengePageInPlayer, OpeningThePageRetriesOnlyAfterAFailure)
{
    Ref<ChallengePage> page = Page();
    std::vector<std::int32_t> states;
    Ref<RemoteFetch> fetch = Fetch();
    // Records each state the service reports, in order, so a retry shows up as a sequence of
    // states.
    auto listener = Game::RemoteFetchHandler::FromCallable(
        [&states](Ref<RemoteFetch> changed) { states.push_back(changed->GetState()); });
    fetch->add_StateChanged(listener);
    for (std::int32_t state : {0, 1, 2, 4, 5, 6})
    {
        fetch->set_State(state);
        // Setting the state may itself be reported, so the list is emptied to leave just what
        // Enter causes.
        states.clear();
        page->Enter(nullptr);
        EXPECT_TRUE(states.empty()) << "state " << state;
    }
    fetch->set_State(3);
    states.clear();
    page->Enter(nullptr);
    // Offline, the new fetch starts over and fails again at once.
    EXPECT_EQ(states, (std::vector<std::int32_t>{0, 3}));
    // The listener refers to the local list, and the service outlives this test body, so it is
    // removed before the list goes away.
    fetch->remove_StateChanged(listener);
}

TEST_F(ChallengePageInPlayer, PlayOnAChallengeWithoutItsMapRecordsNothing)
{
    Ref<ChallengePage> page = Page();
    Ref<RemoteFetch> fetch = Fetch();
    // Signed in, with a board for day 0 and state 6, the play button is enabled, so the map is
    // what the challenge lacks.
    m_Platform->set_State(PlatformState::SignedIn);
    fetch->SetHasSchedule(true);
    fetch->SetMapId(quarn::Str("no-such-map"));
    fetch->SetDay(0);
    (*fetch->entries)[0] = New<Game::Leaderboard>(quarn::Str("weekly-0"), quarn::Str("today"));
    fetch->set_State(6);
    ASSERT_TRUE(page->PlayButton->get_IsEnabled());
    // Calls the handler directly instead of sending a touch through the button.
    page->OnPlay(page->PlayButton, nullptr);
    EXPECT_EQ(m_Platform->submissions, 0);
    EXPECT_EQ(fetch->GetState(), 6);
    // The table expects this message hidden in state 6. Here it shows although the state has not
    // become 4, so the attempt to play brought it up.
    EXPECT_TRUE(page->MissingMapMessage->get_IsVisible());
    // Page() registers the page without opening it, so -1 means that the play attempt opened no
    // page either.
    EXPECT_EQ(m_Menu->GetCurrentPageIndex(), -1);
}

}  // namespace
}  // namespace GameTests::widget_kit_player::challenge_page_tests

// Goes with the QUARN_CLASS line inside the class, and stands outside the namespaces with the
// fully qualified name.
QUARN_DEFINE(GameTests::widget_kit_player::challenge_page_tests::ChallengePlatform);
