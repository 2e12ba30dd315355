// The week's reward choice in the running player, over a game in progress on
// a small map (HudPlayer.h) whose reward tables each test writes: the item
// row's layout and input, the offers a visit makes for the tables, the
// capacity and the pending rewards, the options drawn for a week, mode 1's
// share by deficit, and what opening, choosing and closing do to the game.

#include <algorithm>
#include <string>
#include <vector>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Screens/RewardPanel.h"
#include "Game/Foundation/SeededRandom.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Sound/LineWeights.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/HudPlayer.h"
#include "Platform/Quarn/QuarnTesting.h"

namespace GameTests::hud_player::reward_panel_tests
{

namespace
{

using Game::MapRule;
using Game::ProfileStore;
using Game::RewardItemButton;
using Game::RewardPanel;
using Game::RewardRow;
using Game::TallyKind;
using Game::TextId;

// One option of a reward table.
struct Option
{
    // Cast to TallyKind by Table(). Plain numbers keep the tables below short: 2 reads
    // "Locomotive" in an offer, 6 "Carriage", 8 "Interchange".
    std::int32_t kind;
    std::int32_t amount;
    // 0 means no limit. With a limit of 1, an option is spent as soon as the tally holds one of
    // its kind.
    std::int32_t limit = 0;
    // Relative chance in a draw. At 0 the option is not drawn by chance at all.
    float weight = 1.0f;
    // Counts weeks from 1 while the clock's GetWeek() counts from 0, so 3 is first reached at week
    // number 2. 0 admits the option from the start.
    std::int32_t fromWeek = 0;
};

// A test writes the tables and the tally, opens the panel through the game, reads the row as text
// and takes offers by activating buttons. Choices therefore run through the same row and panel
// events as in play.
class RewardPanelTest : public HudPlayerTest
{
protected:
    void SetUp() override
    {
        // Base first, since the lines after it already reach through GameInProgress().
        HudPlayerTest::SetUp();
        // The store is a singleton that remembers which kinds have been received. Without a reset,
        // a kind marked in one test would lose its new-item line in the next.
        ProfileStore::ResetInstance();
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        // Three colours at four locomotives each give a capacity of 12, enough that amounts stay
        // uncapped unless a case lowers the colours.
        Map()->lineColourCount = 3;
        // A fixed seed makes the draws repeatable from run to run.
        GameInProgress()->random = New<Game::SeededRandom>(7);
    }
    void TearDown() override
    {
        ProfileStore::ResetInstance();
        HudPlayerTest::TearDown();
    }

    // Between the cases of a table: no panel open, an empty tally, mode 0,
    // three line colours, the same random source.
    void Fresh()
    {
        // -1 is also what GetActivePanel() returns with no panel open. An open panel is closed
        // first, while the tally and allocations it worked with are still in place.
        GameInProgress()->SetActiveMode(-1);
        GameInProgress()->SetGameMode(GameController::kModeNormal);
        GameInProgress()->GetKindTally()->Reset();
        GameInProgress()->rewardThresholdIndex = 0;
        Panel()->allocations.clear();
        Map()->lineColourCount = 3;
        // A new source and not the used one, so that a case's draws do not depend on how many the
        // cases before it made.
        GameInProgress()->random = New<Game::SeededRandom>(7);
    }
    Ref<Game::MapDefinition> Map() { return GameInProgress()->GetWorld()->GetMap(); }
    Ref<RewardPanel> Panel()
    {
        // The panel list is indexed by the same number that SetActiveMode() takes, so this is the
        // object the game itself opens and closes.
        return quarn::Cast<RewardPanel>((*GameInProgress()->GetPanels())[GameController::kRewardPanel]);
    }
    void Table(std::int32_t table, const std::vector<Option>& options)
    {
        // The map's own list is rewritten in place. Because it is cleared first, a call replaces
        // the table, and an empty option list leaves the table empty.
        Ref<Game::MapDefinition::RewardList> list = Map()->GetRewardList(table);
        list->Clear();
        // MapRule takes fromWeek before weight, the reverse of their order in Option, so the
        // arguments are passed by name here and must not be lined up with the struct.
        for (const Option& o : options)
            list->Add(New<MapRule>(static_cast<TallyKind>(o.kind), o.amount, o.limit, o.fromWeek, o.weight));
    }
    void Give(std::int32_t kind, std::int32_t count)
    {
        // Adds to what the tally already holds, one at a time. A count of 0 leaves it as it is,
        // which the case tables use for "none held".
        for (std::int32_t i = 0; i < count; ++i)
            GameInProgress()->GetKindTally()->Increment(kind, false);
    }
    void Open(std::int32_t pending)
    {
        // The pending count has to be set before the panel opens, because opening already works
        // out the first offer from it.
        GameInProgress()->SetRewardsAvailable(pending);
        GameInProgress()->SetActiveMode(GameController::kRewardPanel);
    }
    // The row on screen as "<kind> x<count>" per button.
    std::vector<std::string> Offer()
    {
        // Stays empty when the panel has no row, so a test can ask for the offer after the panel
        // has closed itself.
        std::vector<std::string> items;
        if (Ref<RewardRow> row = Panel()->GetRow())
            for (const Ref<RewardItemButton>& button : *row->GetButtons())
                items.push_back(button->Describe());
        return items;
    }
    static std::vector<std::string> Kinds(const Ref<RewardPanel::OptionList>& options)
    {
        // Order holds the option's amount, the rule's second argument: {9, 2} reads "9x2".
        std::vector<std::string> kinds;
        for (const Ref<MapRule>& option : *options)
            kinds.push_back(std::to_string(static_cast<std::int32_t>(option->Kind)) + "x" +
                            std::to_string(option->Order));
        return kinds;
    }
    // The interface events without a widget, pause events (sub-type 0) left
    // out: the panel's own.
    static std::vector<std::string> PanelEvents()
    {
        // An entry reads "<tag>:<sub-type>", with -1 as the tag when there is no widget. Calling
        // rfind from position 0 can only match at the start, so it is a prefix test.
        std::vector<std::string> events;
        for (const std::string& event : s_Events)
            if (event.rfind("-1:", 0) == 0 && event != "-1:0")
                events.push_back(event);
        return events;
    }
    // Needs a row on screen with a button at that index. Activating it hands out the item and
    // either brings the next offer or closes the panel, so a row or button fetched earlier should
    // not be used afterwards.
    void Choose(std::size_t index) { (*Panel()->GetRow()->GetButtons())[static_cast<std::int32_t>(index)]->Activate(); }
    std::string Text(const Game::StringKey& key)
    {
        return Game::LocalisationManager::GetInstance()->GetCurrentTable()->Format(key).text->ToUtf8();
    }
};

// ---- The game's week ----

TEST_F(RewardPanelTest, AWeeksEndOpensTheChoiceAndTakingItResumesTheGame)
{
    // One option in table 0 makes the first offer certain. Table 1 has exactly two, so both are
    // offered whatever the draw.
    Table(0, {{2, 1}});
    Table(1, {{8, 1}, {6, 1}});
    Ref<GameController> game = GameInProgress();
    Ref<Game::GameClock> clock = game->GetWorld()->GetClock();
    // A week is 7 days of 20 time units, so 140.01 lies just inside the second week.
    clock->SetTime(7.0f * 20.0f + 0.01f);
    // One hour short of a full week: the single step processed next completes it.
    game->hourCounter = GameController::kHoursPerWeek - 1;
    // The week's end only notes the panel as pending. Opening it is left to a later Update().
    game->ProcessHours(game->GetTimeStep());
    ASSERT_EQ(game->pendingPanel, GameController::kRewardPanel);
    // Panels open on a frame that reaches a step of the music.
    game->Update(false, 1.0f / 60.0f);
    // No step of the music has been reported yet, so this frame must leave the panel pending.
    EXPECT_EQ(game->GetActivePanel(), -1);
    // Reports the step that the next Update() is waiting for.
    game->OnAudioStep(0, 0, -1.0);
    game->Update(false, 1.0f / 60.0f);
    ASSERT_EQ(game->GetActivePanel(), GameController::kRewardPanel);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(Offer(), (std::vector<std::string>{"Locomotive x1"}));
    Choose(0);
    ASSERT_EQ(Offer().size(), 2u);
    Choose(1);
    EXPECT_EQ(game->GetActivePanel(), -1);
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(game->GetKindTally()->GetCount(2), 1);
    // Summed because the test does not care which of the two kinds stood at index 1, only that
    // exactly one was handed out.
    EXPECT_EQ(game->GetKindTally()->GetCount(6) + game->GetKindTally()->GetCount(8), 1);
    EXPECT_EQ(game->GetRewardsAvailable(), 0);
}

// ---- The row ----

TEST_F(RewardPanelTest, TheRowCentresOneOrTwoButtonsOfTheSquare)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> kinds;
        // A button's own position in the row's content, whereas centredXs adds the content's
        // offset. That offset is -175 in both cases: 175 - 175 = 0 for one button, 29 - 175 = -146
        // and 321 - 175 = 146 for two.
        std::vector<float> xs;
        std::vector<float> centredXs;
    };
    const Case cases[] = {
        {"one button at the middle", {2}, {175.0f}, {0.0f}},
        {"two buttons 292 apart", {2, 6}, {29.0f, 321.0f}, {-146.0f, 146.0f}},
    };
    for (const Case& c : cases)
    {
        // Items accumulate in a row, so each case builds its own.
        auto row = New<RewardRow>(GameInProgress()->GetWorld()->GetTheme());
        for (std::int32_t kind : c.kinds)
            row->AddItem(GameInProgress()->GetWorld(), kind, 1);
        row->UpdateContentPosition(0.5f, 0.5f);
        // Fatal on a mismatch, because the loop below indexes the buttons by the expected count.
        ASSERT_EQ(row->GetButtons()->Count(), static_cast<std::int32_t>(c.kinds.size())) << c.name;
        for (std::size_t i = 0; i < c.kinds.size(); ++i)
        {
            Ref<RewardItemButton> button = (*row->GetButtons())[static_cast<std::int32_t>(i)];
            EXPECT_FLOAT_EQ(button->get_X(), c.xs[i]) << c.name << " " << i;
            EXPECT_FLOAT_EQ(button->get_Y(), -71.0f) << c.name << " " << i;
            EXPECT_FLOAT_EQ(button->get_X() + row->GetContent()->get_X(), c.centredXs[i]) << c.name << " " << i;
            EXPECT_FLOAT_EQ(button->get_Y() + row->GetContent()->get_Y(), 0.0f) << c.name << " " << i;
        }
        // The cursor stands one button height down with one button or two: the second is placed
        // beside the first, not under it.
        EXPECT_FLOAT_EQ(row->GetCursor(), 142.0f) << c.name;
    }
}

TEST_F(RewardPanelTest, AnItemButtonIsASquareWithAWideTouchAndItsCaptionBelow)
{
    auto row = New<RewardRow>(GameInProgress()->GetWorld()->GetTheme());
    Ref<RewardItemButton> button = row->AddItem(GameInProgress()->GetWorld(), 3, 2);
    EXPECT_EQ(button->GetKind(), 3);
    EXPECT_EQ(button->GetCount(), 2);
    EXPECT_EQ(button->get_AudioTag(), 2048);
    const OmbraEngine::Rect bounds = button->GetBounds();
    // Compared as a list, so a failure prints all four values together.
    EXPECT_EQ(std::vector<float>({bounds.x, bounds.y, bounds.width, bounds.height}),
              std::vector<float>({-71.0f, -71.0f, 142.0f, 142.0f}));
    // The touch square reaches 45 past the button on each side, 142 + 2 * 45 = 232. Two buttons
    // 292 apart still keep 60 between their touch squares.
    const OmbraEngine::Rect touch = button->get_HitRect();
    EXPECT_EQ(std::vector<float>({touch.x, touch.y, touch.width, touch.height}),
              std::vector<float>({-116.0f, -116.0f, 232.0f, 232.0f}));
    EXPECT_FLOAT_EQ(button->GetCaption()->get_X(), 0.0f);
    // The button's lower edge is at -71, so the caption starts one unit inside it.
    EXPECT_FLOAT_EQ(button->GetCaption()->get_Y(), -70.0f);
    EXPECT_EQ(button->GetIcon()->get_CountLabel() != nullptr, true) << "a count of 2 shows its number";
    EXPECT_EQ(button->Describe(), "LongLocomotive x2");
}

TEST_F(RewardPanelTest, OnlyAKindNeverReceivedBeforeGetsTheNewItemLine)
{
    // Kind 6 is marked before the buttons are made, while 8 stays unmarked as the counterpart.
    ProfileStore::GetInstance()->MarkUpgradeKindSeen(TallyKind::Carriage);
    auto row = New<RewardRow>(GameInProgress()->GetWorld()->GetTheme());
    Ref<RewardItemButton> unseen = row->AddItem(GameInProgress()->GetWorld(), 8, 1);
    Ref<RewardItemButton> seen = row->AddItem(GameInProgress()->GetWorld(), 6, 1);
    EXPECT_TRUE(unseen->GetCaption()->get_Subtitle());
    EXPECT_FALSE(seen->GetCaption()->get_Subtitle());
}

TEST_F(RewardPanelTest, TheRowsSwitchReachesEveryButtonAndOnlyItsButtonsChoose)
{
    auto row = New<RewardRow>(GameInProgress()->GetWorld()->GetTheme());
    Ref<RewardItemButton> first = row->AddItem(GameInProgress()->GetWorld(), 2, 1);
    Ref<RewardItemButton> second = row->AddItem(GameInProgress()->GetWorld(), 6, 1);
    // Disabled on its own first, to show that the row's switch overwrites a button's state and
    // does not restore an earlier one.
    second->set_IsEnabled(false);
    row->set_IsEnabled(false);
    EXPECT_FALSE(row->get_IsEnabled());
    EXPECT_FALSE(first->get_IsEnabled());
    row->set_IsEnabled(true);
    EXPECT_TRUE(first->get_IsEnabled());
    EXPECT_TRUE(second->get_IsEnabled()) << "a button disabled on its own comes back with the row";

    std::vector<std::string> chosen;
    row->add_ItemChosen(Game::RewardItemHandler::FromCallable(
        [&chosen](Ref<RewardItemButton> button) { chosen.push_back(button->Describe()); }));
    second->Activate();
    // A sender that is not an item button, and then none at all, must neither raise ItemChosen nor
    // throw. The one entry expected below comes from the Activate() above.
    row->OnItemActivated(New<Game::Button>(nullptr), nullptr);
    row->OnItemActivated(nullptr, nullptr);
    EXPECT_EQ(chosen, (std::vector<std::string>{"Carriage x1"}));
}

// ---- The offers of a visit ----

TEST_F(RewardPanelTest, AVisitsFirstOfferFollowsTheTablesCapacityAndPendingRewards)
{
    struct Case
    {
        const char* name;
        std::int32_t colours;
        // Together with the colours this sets the capacity, 4 * colours - held. One colour with
        // one held leaves 3, which cuts both amounts of 5 to 3, and with four held it leaves 0.
        std::int32_t locomotivesHeld;
        std::int32_t pending;
        std::vector<Option> table0;
        std::vector<Option> table1;
        std::vector<std::string> offer;
        TextId caption;
        // Offers still to come after the one on screen. With 2 pending and two options in table 0,
        // one more follows. A single option hands out both rewards at once and leaves 0.
        std::int32_t table0Left;
        // Starts from the pending count and drops by one when a table 1 offer is shown: 2 becomes
        // 1, 1 becomes 0, and with nothing pending 0 becomes -1.
        std::int32_t table1Left;
    };
    // A single option, so the expected table 1 offer does not hang on the random source.
    const std::vector<Option> bonus = {{8, 1}};
    const Case cases[] = {
        {"nothing pending still offers table 1",
         3,
         0,
         0,
         {{2, 1}, {6, 1}},
         bonus,
         {"Interchange x1"},
         TextId::RewardTakeBonus,
         0,
         -1},
        {"no capacity left: table 1 only",
         1,
         4,
         2,
         {{2, 1}, {6, 1}},
         bonus,
         {"Interchange x1"},
         TextId::RewardTakeBonus,
         0,
         1},
        {"capacity 3 caps an amount of 5",
         1,
         1,
         1,
         {{2, 5}, {5, 5}},
         bonus,
         {"Locomotive x3", "Coach x3"},
         TextId::RewardChooseItem,
         0,
         1},
        {"one option hands out every pending reward at once",
         3,
         0,
         2,
         {{2, 1}},
         bonus,
         {"Locomotive x2"},
         TextId::RewardTakeItems,
         0,
         2},
        {"a pending reward per table-0 offer",
         3,
         0,
         2,
         {{2, 1}, {6, 1}},
         bonus,
         {"Locomotive x1", "Carriage x1"},
         TextId::RewardChooseItem,
         1,
         2},
        {"an empty table 0 gives no table-0 offer",
         3,
         0,
         1,
         {},
         bonus,
         {"Interchange x1"},
         TextId::RewardTakeBonus,
         0,
         0},
    };
    for (const Case& c : cases)
    {
        // Comes before the case's own values, as it puts the colours back to 3 and empties the
        // tally.
        Fresh();
        Map()->lineColourCount = c.colours;
        Give(2, c.locomotivesHeld);
        Table(0, c.table0);
        Table(1, c.table1);
        Open(c.pending);
        EXPECT_EQ(Offer(), c.offer) << c.name;
        EXPECT_EQ(Panel()->GetCaptionKey().key, c.caption) << c.name;
        EXPECT_EQ(Panel()->GetTable0Offers(), c.table0Left) << c.name;
        EXPECT_EQ(Panel()->GetTable1Offers(), c.table1Left) << c.name;
    }
}

// Two colours give 8. Kinds 2, 3 and 4 count as locomotives, so 3 + 2 + 1 leaves 2, and the five
// of kind 6 change nothing. Four more locomotives give -2: the result is not held at zero, so
// callers must expect negative values.
TEST_F(RewardPanelTest, CapacityIsFourPerLineColourLessTheLocomotives)
{
    Map()->lineColourCount = 2;
    EXPECT_EQ(Panel()->GetCapacity(), 8);
    Give(2, 3);
    Give(3, 2);
    Give(4, 1);
    Give(6, 5);
    EXPECT_EQ(Panel()->GetCapacity(), 2);
    Give(2, 4);
    EXPECT_EQ(Panel()->GetCapacity(), -2);
}

TEST_F(RewardPanelTest, AWholeVisitHandsOutEachChoiceAndResumesTheGame)
{
    Table(0, {{2, 1}});
    Table(1, {{8, 1}});
    // The test map names no music graph: its weights run without one.
    auto weights = New<Game::LineWeights>(nullptr, GameInProgress()->GetWorld(), nullptr);
    // Set before the visit, so that closing the panel finds the weights whose counter is compared
    // at the end.
    GameInProgress()->GetWorld()->lineWeights = weights;
    const std::int32_t level = weights->GetCounterB();
    // Drops the events of the setup, leaving only those of this visit to compare.
    s_Events.clear();
    // Two pending rewards make three choices: both locomotives in one offer, then table 1 once for
    // each reward.
    Open(2);

    EXPECT_EQ(PanelEvents(), (std::vector<std::string>{"-1:1024"}));
    EXPECT_TRUE(GameInProgress()->IsPaused());
    EXPECT_TRUE(GameInProgress()->IsMenuOpen());
    EXPECT_TRUE(Panel()->get_IsShown());
    EXPECT_FALSE(Panel()->get_Front()->get_InputLocked());
    EXPECT_EQ(Offer(), (std::vector<std::string>{"Locomotive x2"}));
    EXPECT_EQ(Text(Panel()->GetTitle()->GetKey()), Panel()->GetTitle()->get_Text()->ToUtf8());

    Choose(0);
    // The tally has the items at once, while the panel still counts them as unconfirmed until the
    // visit is over.
    EXPECT_EQ(GameInProgress()->GetKindTally()->GetCount(2), 2);
    EXPECT_EQ(Panel()->GetGivenThisVisit(2), 2);
    EXPECT_EQ(Panel()->CountUnconfirmed(2), 2) << "a save now leaves them out";
    EXPECT_TRUE(ProfileStore::GetInstance()->HasSeenUpgradeKind(TallyKind::Locomotive));
    EXPECT_EQ(Offer(), (std::vector<std::string>{"Interchange x1"}));
    EXPECT_EQ(Panel()->GetTable1Offers(), 1);
    // The next offer reads the same as this one, so the remaining count above and the open panel
    // below show that the visit moved on.
    Choose(0);
    EXPECT_EQ(Offer(), (std::vector<std::string>{"Interchange x1"}));
    EXPECT_EQ(GameInProgress()->GetActivePanel(), GameController::kRewardPanel);
    Choose(0);

    EXPECT_EQ(GameInProgress()->GetKindTally()->GetCount(8), 2);
    EXPECT_EQ(Panel()->GetGivenThisVisit(8), 2);
    EXPECT_EQ(GameInProgress()->GetActivePanel(), -1);
    EXPECT_FALSE(Panel()->get_IsShown());
    EXPECT_FALSE(GameInProgress()->IsPaused());
    EXPECT_FALSE(GameInProgress()->IsMenuOpen());
    EXPECT_EQ(GameInProgress()->GetRewardsAvailable(), 0);
    // Raised once for the visit, not once for each of its three choices.
    EXPECT_EQ(weights->GetCounterB(), level + 1);
    EXPECT_EQ(PanelEvents(), (std::vector<std::string>{"-1:1024", "-1:2048"}));
    // 2048 before the colon is the item button's audio tag, so these entries stay out of
    // PanelEvents(), which keeps those with tag -1.
    EXPECT_EQ(std::count(s_Events.begin(), s_Events.end(), "2048:16"), 3) << "each item button's activation";

    // The next visit starts its counts again.
    Open(1);
    EXPECT_EQ(Panel()->GetGivenThisVisit(2), 0);
    EXPECT_EQ(Panel()->GetGivenThisVisit(8), 0);
}

// The HUD's panels stay out while the choice is open; a visit leaves them
// as it found them.
TEST_F(RewardPanelTest, TheHudIsHeldOpenForTheVisitAndLeftAsItWas)
{
    // Run from both states, since a close that simply unpinned the panels would pass with the free
    // one alone.
    for (const bool pinnedBefore : {false, true})
    {
        SCOPED_TRACE(pinnedBefore ? "pinned before" : "free before");
        auto map = New<Game::MapDefinition>();
        map->SetTheme(ThemeFor(false));
        map->startZoom = map->endZoom = 1.0f;
        map->lineColourCount = 3;
        // Table 0 gets nothing and no reward is set as pending, so the visit is this one offer and
        // the first choice ends it.
        map->GetRewardList(1)->Add(New<MapRule>(TallyKind::Interchange, 1, 0, 0, 1.0f));
        // This game keeps its own HUD.
        auto game = New<GameController>(0, nullptr, New<Game::WorldController>(map, nullptr, 0, false), nullptr, false,
                                        nullptr);
        quarn::Handle<GameController> held(game);
        Ref<Game::HudScreen> hud = game->GetHud();
        ASSERT_TRUE(hud);
        Ref<Game::PanelGroup> group = hud->get_Panels();
        // With an empty group the loops below would check nothing and still pass.
        ASSERT_GT(group->get_Panels()->Count(), 0);
        group->SetPinned(pinnedBefore);
        auto panel = quarn::Cast<RewardPanel>((*game->GetPanels())[GameController::kRewardPanel]);

        game->SetActiveMode(GameController::kRewardPanel);
        EXPECT_TRUE(hud->get_FocusFrozen());
        for (const Ref<HudPanel>& hudPanel : *group->get_Panels())
            EXPECT_TRUE(hudPanel->get_IsPinned());
        (*panel->GetRow()->GetButtons())[0]->Activate();

        EXPECT_EQ(game->GetActivePanel(), -1);
        EXPECT_FALSE(hud->get_FocusFrozen());
        for (const Ref<HudPanel>& hudPanel : *group->get_Panels())
            EXPECT_EQ(hudPanel->get_IsPinned(), pinnedBefore);
        // Each pass makes a game of its own beside the fixture's, so it has to be ended here.
        game->CloseHud();
        game->Leave();
    }
}

// With table 0 empty and table 1's only option spent there is no offer to show. The panel must
// then undo its own opening, pause and menu state included, or the player would be left in a
// paused game with nothing to choose.
TEST_F(RewardPanelTest, NothingToOfferClosesThePanelAtOnce)
{
    Table(0, {});
    Table(1, {{8, 1, 1}});
    Give(8, 1);  // the only option has reached its limit
    Open(1);
    EXPECT_EQ(GameInProgress()->GetActivePanel(), -1);
    EXPECT_FALSE(Panel()->IsOpen());
    EXPECT_FALSE(GameInProgress()->IsPaused());
    EXPECT_FALSE(GameInProgress()->IsMenuOpen());
    EXPECT_TRUE(Offer().empty());
}

TEST_F(RewardPanelTest, ScriptedKindsBecomeTheNextTableOneOffer)
{
    Table(0, {});
    // The scripted list gives only kinds, and the amounts come from here: kind 9 is offered as
    // "Bridge x2".
    Table(1, {{8, 1}, {9, 2}, {6, 1}});
    auto kinds = New<quarn::List<Ref<quarn::Object>>>();
    // Kind 1 is not in the table. The descending 9, 6 tells the scripted order apart from a draw,
    // which sorts by kind.
    for (std::int32_t kind : {9, 1, 6})
        kinds->Add(quarn::Box(kind));
    GameInProgress()->SetScriptedRewardChoices(kinds);
    // Two pending, so that an offer remains after the first choice to carry the scripted kinds.
    Open(2);
    // Opening takes the list from the game, so it cannot be used again on a later visit.
    EXPECT_FALSE(GameInProgress()->GetScriptedRewardChoices());
    Choose(0);
    EXPECT_EQ(Offer(), (std::vector<std::string>{"Bridge x2", "Carriage x1"}))
        << "the kinds in their order, a kind the table lacks skipped";
}

TEST_F(RewardPanelTest, MoreOffersToComeJoinTheCaptionUntilTheLanguageChanges)
{
    Table(0, {});
    Table(1, {{8, 1}});
    Open(3);
    Ref<Game::StringKey::Parameters> three = Game::StringKey::NewParameters();
    three->set_Item(Game::TextParam::Number, quarn::Str("3"));
    const std::string first = Text(Game::StringKey::FromTextId(TextId::RewardTakeBonus));
    // The number is 3 for three pending rewards, so the offer on screen is included in it.
    const std::string more = Text(Game::StringKey::StringKeyCounted(TextId::RewardMoreToCome, 3, three));
    EXPECT_EQ(Panel()->GetCaption()->get_Text()->ToUtf8(), first + " - " + more);

    Ref<Game::LocaleInfo> polish = Game::LocalisationManager::GetInstance()->FindLocale(quarn::Str("pl"));
    ASSERT_TRUE(polish);
    // The locale is handed over directly and the manager's current one stays English, which is why
    // the expected texts are formatted with polish and not with Text().
    Panel()->RefreshTexts(polish);
    EXPECT_EQ(Panel()->GetCaption()->get_Text()->ToUtf8(),
              polish->Format(Game::StringKey::FromTextId(TextId::RewardTakeBonus)).text->ToUtf8());
    EXPECT_EQ(Panel()->GetTitle()->get_Text()->ToUtf8(), polish->Format(Panel()->GetTitle()->GetKey()).text->ToUtf8());
    Ref<RewardItemButton> item = (*Panel()->GetRow()->GetButtons())[0];
    EXPECT_EQ(item->GetCaption()->get_Title()->get_Text()->ToUtf8(),
              polish->Format(item->GetCaption()->GetTitleKey(1)).text->ToUtf8());
}

TEST_F(RewardPanelTest, TheTitleNamesTheWeekOrTheMilestone)
{
    Table(0, {});
    Table(1, {{8, 1}});
    Ref<Game::StringKey::Parameters> week = Game::StringKey::NewParameters();
    week->set_Item(Game::TextParam::Week, quarn::Str("1"));
    Open(1);
    EXPECT_EQ(Panel()->GetTitle()->get_Text()->ToUtf8(), Text(Game::StringKey(TextId::RewardWeek, week)));
    // The header sits half the title's width to the left, with the width taken as at least 450.
    // Its x is therefore never greater than -225, however short the title.
    const float width = std::max(Panel()->GetTitle()->GetTextRect().width, 450.0f);
    EXPECT_FLOAT_EQ(Panel()->GetHeader()->get_X(), -width * 0.5f);
    // Takes the only offer and so closes the panel; the second Open() then builds its title under
    // the new mode.
    Choose(0);

    GameInProgress()->SetGameMode(GameController::kModeRate);
    Open(1);
    EXPECT_EQ(Panel()->GetTitle()->get_Text()->ToUtf8(), Text(Game::StringKey::FromTextId(TextId::RewardMilestone)));
}

TEST_F(RewardPanelTest, KindsOutsideTheTallyRaiseTheIndexError)
{
    // The nearest values on either side of the valid kinds, 0 to 9.
    for (std::int32_t kind : {-1, 10})
    {
        EXPECT_TRUE(quarn::testing::Raises<quarn::IndexOutOfRangeException>([&] { Panel()->GetGivenThisVisit(kind); }))
            << kind;
        EXPECT_TRUE(quarn::testing::Raises<quarn::IndexOutOfRangeException>([&] { Panel()->CountUnconfirmed(kind); }))
            << kind;
    }
}

// ---- The options drawn ----

TEST_F(RewardPanelTest, AnOptionIsDrawnFromItsWeekOnAndNeverTwice)
{
    struct Case
    {
        const char* name;
        std::int32_t week;
        std::vector<Option> table;
        // What each seed must give. No case has more than two options left to draw from, and a
        // draw takes two, so chance has no say in the result.
        std::vector<std::string> always;
    };
    const Case cases[] = {
        {"week number 1 is too early for week 3", 1, {{6, 1}, {8, 1, 0, 1.0f, 3}}, {"6x1"}},
        {"week number 2 draws it", 2, {{6, 1}, {8, 1, 0, 1.0f, 3}}, {"6x1", "8x1"}},
        {"sorted by kind, then amount", 0, {{9, 2}, {9, 1}}, {"9x1", "9x2"}},
        {"a spent option is left out", 0, {{6, 1}, {5, 1, 1}, {9, 1}}, {"6x1", "9x1"}},
    };
    for (const Case& c : cases)
    {
        Table(1, c.table);
        // Adds up over the cases, which do not call Fresh(). That is harmless to the last one,
        // where kind 5 with a limit of 1 is spent from the first item on.
        Give(5, 1);
        // One unit past the start of the week: week 2 begins at 280, so the time is 281.
        GameInProgress()->GetWorld()->GetClock()->SetTime(static_cast<float>(c.week) * 7.0f * 20.0f + 1.0f);
        ASSERT_EQ(GameInProgress()->GetWorld()->GetClock()->GetWeek(), c.week) << c.name;
        for (std::int32_t seed = 1; seed <= 20; ++seed)
        {
            GameInProgress()->random = New<Game::SeededRandom>(seed);
            EXPECT_EQ(Kinds(Panel()->SelectOptions(1)), c.always) << c.name << " seed " << seed;
        }
    }
}

TEST_F(RewardPanelTest, TwoDrawsFromManyOptionsAreTwoDifferentOnes)
{
    // Kind 6 appears twice with different amounts, so "6x1" and "6x2" count as different options
    // and may be drawn together. The weight of 5 makes a repeated pick likely if drawn options
    // were not taken out.
    Table(1, {{5, 1}, {6, 1}, {8, 1}, {9, 1}, {6, 2, 0, 5.0f}});
    for (std::int32_t seed = 1; seed <= 50; ++seed)
    {
        GameInProgress()->random = New<Game::SeededRandom>(seed);
        const std::vector<std::string> drawn = Kinds(Panel()->SelectOptions(1));
        ASSERT_EQ(drawn.size(), 2u) << seed;
        // Kinds and amounts have one digit, so text order equals the sort by kind, then amount.
        // Strictly less also rules out the same option twice.
        EXPECT_LT(drawn[0], drawn[1]) << seed << ": distinct and sorted";
    }
}

TEST_F(RewardPanelTest, ACrossingIsForcedOnlyWhileItsLimitLeavesSome)
{
    struct Case
    {
        const char* name;
        // Only a limited crossing can be forced, and only with fewer than two in stock. At a limit
        // of 5 with two held, three are still allowed, yet the force no longer applies.
        std::int32_t limit;
        std::int32_t inStock;
        bool forcedSometimes;
    };
    const Case cases[] = {
        {"no limit is never forced", 0, 0, false},
        {"a limited one with none in stock", 5, 0, true},
        {"a limited one with one in stock", 5, 1, true},
        {"two in stock are never forced", 5, 2, false},
    };
    for (const Case& c : cases)
    {
        Fresh();
        // A weight of 0 keeps the crossing out of every draw: only the force
        // brings it.
        Table(1, {{7, 1, c.limit, 0.0f}, {5, 1}, {6, 1}});
        Give(7, c.inStock);
        std::int32_t forced = 0;
        for (std::int32_t seed = 1; seed <= 40; ++seed)
        {
            GameInProgress()->random = New<Game::SeededRandom>(seed);
            const std::vector<std::string> drawn = Kinds(Panel()->SelectOptions(1));
            ASSERT_EQ(drawn.size(), 2u) << c.name;
            // 7 is the highest kind in this table and the options come sorted, so a forced
            // crossing can only be the second one.
            if (drawn[1] == "7x1")
            {
                ++forced;
                EXPECT_EQ(drawn[0] == "5x1" || drawn[0] == "6x1", true) << c.name;
            }
        }
        // Checks only whether the force occurred, not how often. The seeds are fixed, so the count
        // is the same on each run.
        EXPECT_EQ(forced > 0, c.forcedSometimes) << c.name << ": " << forced << " of 40";
    }
}

TEST_F(RewardPanelTest, ModeOneSharesTableZeroByDeficit)
{
    struct Case
    {
        const char* name;
        std::vector<Option> table0;
        // Items already in the tally before sharing, as pairs of kind and count. They count
        // towards a kind's share: with two of kind 2 held, both new items go to kind 6.
        std::vector<std::pair<std::int32_t, std::int32_t>> earned;
        std::int32_t items;
        // Kinds in the order they were first picked. In the last case kind 6 is behind at 0
        // against 1 and takes two in one pick, then kind 2 gets the third item.
        std::vector<std::pair<std::int32_t, std::int32_t>> allocations;
    };
    const Case cases[] = {
        {"ties go to the first option", {{2, 1}, {6, 1}}, {}, 1, {{2, 1}}},
        {"alternating at amount 1", {{2, 1}, {6, 1}}, {}, 3, {{2, 2}, {6, 1}}},
        {"the one behind catches up", {{2, 1}, {6, 1}}, {{2, 2}}, 2, {{6, 2}}},
        {"amount 2 is a pick of two", {{2, 1}, {6, 2}}, {{2, 1}}, 3, {{6, 2}, {2, 1}}},
    };
    for (const Case& c : cases)
    {
        Fresh();
        // Has to follow Fresh(), which sets mode 0.
        GameInProgress()->SetGameMode(GameController::kModeRate);
        Table(0, c.table0);
        for (const auto& [kind, count] : c.earned)
            Give(kind, count);
        Panel()->allocations.clear();
        Panel()->Allocate(c.items);
        std::vector<std::pair<std::int32_t, std::int32_t>> got;
        for (const Game::RewardAllocation& entry : Panel()->GetAllocations())
            got.emplace_back(entry.GetKind(), entry.GetCount());
        EXPECT_EQ(got, c.allocations) << c.name;
    }
}

TEST_F(RewardPanelTest, ModeOneOffersOneKindAtATimeSmallestFirst)
{
    GameInProgress()->SetGameMode(GameController::kModeRate);
    // Kind 6 is listed first and wins the ties, so three grants go 6, 2, 6. The offers then start
    // with the single locomotive, which shows that they do not follow the order of allocation.
    Table(0, {{6, 1}, {2, 1}});
    Table(1, {{8, 1}});
    GameInProgress()->GrantThresholdReward();
    GameInProgress()->GrantThresholdReward();
    GameInProgress()->GrantThresholdReward();
    // Not through Open(), which would overwrite the pending count that the grants have built up.
    GameInProgress()->SetActiveMode(GameController::kRewardPanel);
    EXPECT_EQ(Offer(), (std::vector<std::string>{"Locomotive x1"}));
    EXPECT_EQ(Panel()->GetCaptionKey().key, TextId::RewardTakeItems);
    Choose(0);
    EXPECT_EQ(Offer(), (std::vector<std::string>{"Carriage x2"}));
}

}  // namespace
}  // namespace GameTests::hud_player::reward_panel_tests
