// The main menu's map selection in the running player, over the shipped
// catalogue (three listed maps) and the menu map's preview world: the page's
// buttons, the cards its first open lays over the preview's anchors, the
// selection as scripted keys and scrolls move it, the figures of the chosen
// map in each mode, the mode badge, the label layout in a left-to-right and
// a right-to-left language, and the game start.

#include <cmath>
#include <string>
#include <vector>

#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Hud/MapSelectPage.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Runtime/Player/Input/InputManager.h"

namespace GameTests::widget_kit_player::map_select_page_tests
{
namespace
{

using Game::MainMenu;
using Game::MapCard;
using Game::MapCatalog;
using Game::MapDefinition;
using Game::MapPreview;
using Game::MapSelectPage;
using Game::MenuPage;
using Game::ProfileStore;
using OmbraEngine::Vector2;

// Tolerance for figures that have been through float arithmetic, such as a position converted to
// the panel and back or a distance from std::hypot. Anchor steps and label captions are compared
// exactly instead.
constexpr float kNear = 1e-2f;

// Fixture for the tests below. SetUp builds a menu whose slot 2 is empty, Page() fills that slot
// and opens it, and Frame() then drives the page by hand. A card is selected by the first Frame,
// not by opening the page, so a test that needs a selection calls Page() and then Frame().
class MapSelectInPlayer : public WidgetKitPlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    // Runs once for the whole suite, so the catalogue is shared by the tests and a test that
    // changes it has to put it back. SetUp resets only the locale, the mode and the progress
    // entries.
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        // A platform object of the process's own, not signed in (state 0):
        // the one an earlier test made stays current otherwise.
        m_Platform = New<Game::Platform>();
        Ref<ProfileStore> store = ProfileStore::GetInstance();
        store->SetMode(0);
        // The profile store outlives a test, so scores and "new" flags left by the previous one
        // are wiped here. GetOrCreateEntry gives an entry for a map that had none, and the loop
        // goes by the catalogue's full count, which takes in maps hidden from the list.
        for (std::int32_t i = 0; i < MapCatalog::GetInstance()->GetMapCount(); ++i)
        {
            Ref<Game::MapProgress> progress = store->GetOrCreateEntry(MapCatalog::GetInstance()->GetMap(i)->GetId());
            progress->ClearRecords();
            for (std::int32_t mode = 0; mode < 3; ++mode)
                progress->SetModeNew(mode, false);
        }
        Ref<MapDefinition> menuMap = MapCatalog::GetInstance()->FindById(quarn::Str(Game::MapDataKeys::kMenuMapId));
        auto world = New<Game::WorldController>(menuMap, nullptr, 0, false);
        m_Menu = New<MainMenu>(New<MapPreview>(world), nullptr);
        // Plain pages are enough for these slots, because the tests look at which index is current
        // and not at what the page shows: 0 is where they come from, 3 is reached by the mode
        // button and 4 by the map details. Slot 2 is left for Page().
        for (std::int32_t slot : {0, 3, 4})
            m_Menu->SetPage(slot, New<MenuPage>(m_Menu));
        m_Step = New<Game::TimeStep>();
    }
    void TearDown() override
    {
        // The pointer is null when a test opened no page, as with the caption splitting, or
        // disposed of its page itself, as the label test does.
        if (m_Page)
            m_Page->Dispose();
        m_Page = nullptr;
        m_Menu = nullptr;
        // Locale and mode live in process-wide singletons, so they are put back for whatever test
        // runs next. The label test, for one, ends in Arabic.
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        ProfileStore::GetInstance()->SetMode(0);
        WidgetKitPlayerTest::TearDown();
    }

    // Makes a fresh page, puts it in slot 2 and enters it by way of page 0. m_Page holds the
    // latest page alone, so a test that opens a second one disposes of the first before calling
    // this again.
    Ref<MapSelectPage> Page()
    {
        m_Page = New<MapSelectPage>(m_Menu);
        m_Menu->SetPage(2, m_Page);
        m_Menu->ShowPage(0, false, true);
        m_Menu->ShowPage(2, false, true);
        m_Page->OnShown();
        return m_Page;
    }
    // One page frame with the keys down.
    void Frame(std::initializer_list<std::int32_t> keys = {})
    {
        // The keys are down for this one Update and released before the engine's own frame runs,
        // so one call is one press and nothing carries over to the next call. With no keys it is a
        // frame in which just time and scrolling go on.
        for (std::int32_t key : keys)
            GetInputManager().SetKeyState(key, true);
        m_Page->Update(m_Step);
        for (std::int32_t key : keys)
            GetInputManager().SetKeyState(key, false);
        RunFrames(1);
    }
    // Gives the selection as a place in the card list, 0 for the first card. It reads m_Page
    // unchecked, so Page() has to come first.
    std::int32_t SelectedIndex() { return m_Page->get_MapButtons()->IndexOf(m_Page->get_SelectedButton()); }

    quarn::Handle<Game::Platform> m_Platform;
    quarn::Handle<MainMenu> m_Menu;
    quarn::Handle<MapSelectPage> m_Page;
    quarn::Handle<Game::TimeStep> m_Step;
};

TEST_F(MapSelectInPlayer, ThePageAndItsButtons)
{
    Ref<MapSelectPage> page = Page();
    EXPECT_NEAR(page->GetScaleX(), 0.65f, 1e-6f);
    EXPECT_NEAR(page->GetRotation(), 45.0f, 1e-4f);
    EXPECT_EQ(page->GetCornerTarget(), 0);
    EXPECT_EQ(page->get_CornerIcon(), 6);

    struct Row
    {
        Ref<Game::TextButton> button;
        std::int32_t caption;
        std::int32_t key;
    };
    for (const Row& row : {Row{page->PlayButton, 4000, 13}, Row{page->ModeButton, 4047, 274}})
    {
        SCOPED_TRACE(row.caption);
        // The caption is compared by its text key rather than its words, so the check does not
        // hang on the translation.
        EXPECT_EQ(static_cast<std::int32_t>(row.button->GetCaption().key), row.caption);
        EXPECT_EQ(row.button->get_Key(), row.key);
        EXPECT_EQ(row.button->get_RawTouchPriority(), 1000);
    }
    EXPECT_EQ(page->PlayButton->get_AudioTag(), 0x20000);
    EXPECT_EQ(page->CornerButton->get_Key(), 273);

    page->ModeButton->Activate();
    EXPECT_EQ(m_Menu->GetCurrentPageIndex(), 3) << "the mode page";
}

TEST_F(MapSelectInPlayer, TheFirstOpenLaysOneCardOverEachAnchor)
{
    Ref<MapSelectPage> page = Page();
    Ref<MapPreview::PointList> anchors = m_Menu->GetPreview()->GetMapAnchors();
    // An ASSERT, because the lines below index the anchors up to 2 and would read past a shorter
    // list.
    ASSERT_EQ(anchors->Count(), 3);
    EXPECT_EQ((*anchors)[1].x - (*anchors)[0].x, 156.0f);
    EXPECT_EQ((*anchors)[1].y - (*anchors)[0].y, -156.0f);
    ASSERT_EQ(page->get_MapButtons()->Count(), 3);
    const char* const ids[] = {"vessmouth", "saltmere", "ambrevale"};
    for (std::int32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(ids[i]);
        Ref<MapCard> card = (*page->get_MapButtons())[i];
        EXPECT_EQ(card->get_Map()->GetId()->ToUtf8(), ids[i]);
        const Vector2 back = page->MapToPage(card->GetPosition());
        EXPECT_NEAR(back.x, (*anchors)[i].x, kNear) << "MapToPage undoes MapToPanel";
        EXPECT_NEAR(back.y, (*anchors)[i].y, kNear);
    }
    // The reference itself is kept, not the map's id: a second open that built new cards for the
    // same maps would have equal ids but a different object here.
    Ref<MapCard> first = (*page->get_MapButtons())[0];
    m_Menu->ShowPage(0, false, true);
    m_Menu->ShowPage(2, false, true);
    EXPECT_EQ((*page->get_MapButtons())[0], first) << "a second open keeps the cards";
}

// One continuous walk from card 0 to card 2: every step starts where the one before it ended, so
// the order of the blocks matters.
TEST_F(MapSelectInPlayer, KeysStepAlongTheCardsAndStopAtTheEnds)
{
    Ref<MapSelectPage> page = Page();
    std::vector<std::int32_t> cardEvents;
    Game::EventPattern ui;
    ui.Init(~std::uint64_t{0});
    // The pattern is opened with all bits set, and the callback sorts out the card events by
    // uiKind. It writes into a local vector by reference, so the listener must be removed before
    // the test returns.
    const std::int32_t listener = Game::SoundDirector::GetInstance()->AddEventListener(
        Game::GameEventCallback::FromCallable([&cardEvents, page](Ref<Game::GameEvent> event) {
            if (event->uiKind == MapSelectPage::kCardEvent)
                cardEvents.push_back(page->get_MapButtons()->IndexOf(quarn::As<MapCard>(event->widget)));
        }),
        ui);

    Frame();
    EXPECT_EQ(SelectedIndex(), 0) << "the first card without animation";
    EXPECT_EQ((*page->get_MapButtons())[0]->get_FadeDistance(), 0.0f);
    // With card 0 selected, the fade distance of card 1 is the straight line between their
    // anchors: steps of 156 and -156 give about 220.6.
    EXPECT_NEAR((*page->get_MapButtons())[1]->get_FadeDistance(), std::hypot(156.0f, 156.0f), kNear)
        << "one anchor step away";
    EXPECT_EQ((*page->get_MapButtons())[1]->get_FocusBlend(), 0.0f);

    Frame({MapSelectPage::kLeftKey});
    EXPECT_TRUE(cardEvents.empty()) << "left of the first card is nothing";

    Frame({MapSelectPage::kRightKey});
    // The event comes in the frame of the key press and names the card being gone to, while the
    // selection is checked only after the scroll has had time to run.
    EXPECT_EQ(cardEvents, std::vector<std::int32_t>{1});
    EXPECT_EQ(page->Scroller->get_TargetIndex(), 1) << "a snap to the next card";
    // Ten frames let the snap travel. The selection follows the scroller's position, so checking
    // it straight after the key would be too early.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(SelectedIndex(), 1) << "the scroll selected the card nearest the preview";

    Frame({MapSelectPage::kRightKey});
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(SelectedIndex(), 2);
    // Earlier steps have already left events in the list, so the count is remembered and compared
    // instead of expecting an empty list.
    const std::size_t events = cardEvents.size();
    Frame({MapSelectPage::kRightKey});
    EXPECT_EQ(cardEvents.size(), events) << "right of the last card is nothing";
    EXPECT_EQ(SelectedIndex(), 2);
    Game::SoundDirector::GetInstance()->RemoveEventListener(listener);
}

TEST_F(MapSelectInPlayer, TheFiguresFollowTheMode)
{
    Ref<MapSelectPage> page = Page();
    // Needed before the next statement, which reads the map from the selected card.
    Frame();
    Ref<Game::MapProgress> progress =
        ProfileStore::GetInstance()->GetOrCreateEntry(page->get_SelectedButton()->get_Map()->GetId());
    // Every mode gets its own pair of numbers, so a figure taken from the wrong mode or the wrong
    // score shows at once: best scores are 100, 101, 102 and the alternative ones 200, 201, 202.
    for (std::int32_t mode = 0; mode < 3; ++mode)
    {
        Ref<Game::ModeRecord> record = progress->GetRecord(mode);
        record->set_BestScore(100 + mode);
        record->set_BestAltScore(200 + mode);
        // One second short of 120 minutes: 7199 / 60 is 119.98, so rounding to the nearest minute
        // would show 120.
        record->set_TotalSeconds(7199);
    }
    struct Row
    {
        std::int32_t mode;
        const char* best;
        bool corner;
    };
    // Mode 1 shows the alternative score (201, not 101) and hides the corner button; modes 0 and 2
    // show the best score and keep the button.
    for (const Row& row : {Row{0, "100", true}, Row{1, "201", false}, Row{2, "102", true}})
    {
        SCOPED_TRACE(row.mode);
        ProfileStore::GetInstance()->SetMode(row.mode);
        page->Refresh();
        EXPECT_EQ(page->BestValue->get_Text()->ToUtf8(), row.best);
        EXPECT_EQ(page->CornerButton->get_IsVisible(), row.corner);
        EXPECT_EQ(page->TimeValue->get_Text()->ToUtf8(), "119 minutes") << "7199 s are 119 whole minutes";
    }
}

TEST_F(MapSelectInPlayer, TheModeBadgeShowsWhileAnotherModeIsNewSomewhere)
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    Ref<MapDefinition> second = MapCatalog::GetInstance()->GetMap(1);
    // Set before the page is made, so the badge is already right on the first open, with mode 0
    // stored.
    store->GetOrCreateEntry(second->GetId())->SetModeNew(2, true);
    Ref<MapSelectPage> page = Page();
    EXPECT_TRUE(page->ModeButton->get_BadgeVisible()) << "mode 2 is new on the second map";

    // Mode 2 chosen on that map clears its flag.
    page->GoToMap(second, false);
    store->SetMode(2);
    m_Menu->ShowPage(0, false, true);
    // Back to mode 0 before reopening. The badge is about modes other than the stored one, so with
    // 2 still stored it would be off even if the flag had not been cleared.
    store->SetMode(0);
    m_Menu->ShowPage(2, false, true);
    EXPECT_FALSE(store->GetOrCreateEntry(second->GetId())->IsModeNew(2));
    EXPECT_FALSE(page->ModeButton->get_BadgeVisible());
}

TEST_F(MapSelectInPlayer, StartGameNeedsASelectedOpenMapAndPostsTheStart)
{
    std::vector<std::uint64_t> starts;
    Game::EventPattern all;
    all.Init(~std::uint64_t{0});
    const std::int32_t listener = Game::SoundDirector::GetInstance()->AddEventListener(
        Game::GameEventCallback::FromCallable([&starts](Ref<Game::GameEvent> event) {
            if (event->kind == MapSelectPage::kStartEvent)
                starts.push_back(event->kind);
        }),
        all);
    Ref<MapSelectPage> page = Page();
    // No Frame has run yet, so there is no selected card, and both calls have to leave the page
    // and the event list as they were.
    page->StartGame();
    page->ShowMapDetails();
    EXPECT_TRUE(starts.empty()) << "no card selected: nothing";
    EXPECT_EQ(m_Menu->GetCurrentPageIndex(), 2);

    Frame();
    page->ShowMapDetails();
    EXPECT_EQ(m_Menu->GetCurrentPageIndex(), 4);
    EXPECT_EQ(m_Menu->GetScoresMap(), page->get_SelectedButton()->get_Map());
    // ShowMapDetails moved the menu to page 4; the start is tried from the map selection again.
    m_Menu->ShowPage(2, false, true);

    m_Menu->SetInTransition(true);
    page->StartGame();
    EXPECT_TRUE(starts.empty()) << "nothing during a transition";
    m_Menu->SetInTransition(false);
    page->StartGame();
    EXPECT_EQ(starts.size(), 1u);
    // Once the start is posted the cards are disabled.
    for (const Ref<MapCard>& card : *page->get_MapButtons())
        EXPECT_FALSE(card->get_IsEnabled());
    Game::SoundDirector::GetInstance()->RemoveEventListener(listener);
}

// A catalogue that lists one map: one card, selected by the first frame,
// playable, over a scroller whose two ends and only snap point coincide
// (no figure of the page divides by the card count); the arrows lead
// nowhere and a scroll onto the card keeps it.
TEST_F(MapSelectInPlayer, OneListedMapGivesOnePlayableCardTheArrowsCannotLeave)
{
    // Every listed map after the first leaves the list for this test (and
    // comes back however it ends).
    struct ListedAgain
    {
        // Holds just the maps this test hid, so one that was hidden beforehand stays hidden when
        // the flags are put back.
        quarn::GcVector<Ref<MapDefinition>> maps;
        ~ListedAgain()
        {
            for (const Ref<MapDefinition>& map : maps)
                map->hiddenInList = false;
        }
    } hidden;
    // The hiding comes before Page(), because the cards are laid out on the page's first open.
    Ref<MapCatalog> catalog = MapCatalog::GetInstance();
    bool first = true;
    for (std::int32_t i = 0; i < catalog->GetMapCount(); ++i)
        if (Ref<MapDefinition> map = catalog->GetMap(i); !map->IsHiddenInList())
        {
            if (!first)
            {
                map->hiddenInList = true;
                hidden.maps.push_back(map);
            }
            first = false;
        }
    std::vector<std::int32_t> cardEvents;
    Game::EventPattern ui;
    ui.Init(~std::uint64_t{0});
    const std::int32_t listener = Game::SoundDirector::GetInstance()->AddEventListener(
        Game::GameEventCallback::FromCallable([&cardEvents](Ref<Game::GameEvent> event) {
            // The value pushed has no meaning; the test asks only whether the list is empty.
            if (event->uiKind == MapSelectPage::kCardEvent)
                cardEvents.push_back(1);
        }),
        ui);

    Ref<MapSelectPage> page = Page();
    ASSERT_EQ(page->get_MapButtons()->Count(), 1);
    Ref<MapCard> card = (*page->get_MapButtons())[0];
    EXPECT_EQ(card->get_Map()->GetId()->ToUtf8(), "vessmouth");
    EXPECT_EQ(page->Scroller->Start, page->Scroller->End);
    EXPECT_EQ(page->Scroller->get_SnapPointCount(), 1);

    Frame();
    EXPECT_EQ(page->get_SelectedButton(), card);
    EXPECT_EQ(card->get_FadeDistance(), 0.0f);
    EXPECT_TRUE(page->PlayButton->get_IsEnabled());
    // With Start equal to End the scroll range is zero, and a plain 0 / 0 would give NaN. It is
    // tested with isnan because NaN compares unequal to everything, itself included.
    EXPECT_FALSE(std::isnan(page->Scroller->get_Fraction()));
    for (std::int32_t key : {MapSelectPage::kLeftKey, MapSelectPage::kRightKey})
    {
        SCOPED_TRACE(key);
        Frame({key});
        EXPECT_TRUE(cardEvents.empty()) << "no neighbour to go to";
        EXPECT_EQ(page->get_SelectedButton(), card);
    }
    // Feeds in a scroll that ends on the card, with its position converted from panel to page
    // coordinates as OnScrolled is given them here.
    page->OnScrolled(true, page->MapToPage(card->GetPosition()));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(page->get_SelectedButton(), card);
    EXPECT_FALSE(std::isnan(card->GetPosition().x));
    EXPECT_FALSE(std::isnan(card->get_FadeDistance()));

    Game::SoundDirector::GetInstance()->RemoveEventListener(listener);
}

TEST_F(MapSelectInPlayer, ALongTimeCaptionSplitsAtTheSpaceNearestItsMiddle)
{
    struct Row
    {
        const char* text;
        const char* split;
    };
    // "Total time played" has 17 characters and spaces at 5 and 10; the middle is near 8, so the
    // second is closer and becomes the line break. The break replaces the space. Text without a
    // space comes back unchanged, and "a b" shows that no minimum length applies.
    const Row rows[] = {
        {"Time played", "Time\nplayed"},
        {"Total time played", "Total time\nplayed"},
        {"Playtime", "Playtime"},
        {"a b", "a\nb"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MapSelectPage::SplitNearMiddle(quarn::Str(row.text))->ToUtf8(), row.split) << row.text;
}

TEST_F(MapSelectInPlayer, LabelsAlignWithTheReadingDirection)
{
    struct Row
    {
        const char* locale;
        std::int32_t alignment;
        float captionX;
        float valueSide;  // +1: values right of their captions
    };
    for (const Row& row :
         {Row{"en", Game::LabelNode::kAlignLeft, 0.0f, 1.0f}, Row{"ar", Game::LabelNode::kAlignRight, 233.0f, -1.0f}})
    {
        SCOPED_TRACE(row.locale);
        // Set before Page(), so the page is both built and laid out under the locale being tested.
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str(row.locale));
        Ref<MapSelectPage> page = Page();
        Frame();
        for (const Ref<Game::TextLabel>& label :
             {page->BestCaption, page->BestValue, page->TimeCaption, page->TimeValue})
            EXPECT_EQ(label->get_Alignment(), row.alignment);
        EXPECT_EQ(page->BestCaption->get_X(), row.captionX);
        EXPECT_EQ(page->TimeCaption->get_X(), row.captionX);
        // A value starts 9 units beyond its caption's measured width, on the side the language
        // reads towards. For a caption 50 wide that is x = 0 + 59 = 59 in English and 233 - 59 =
        // 174 in Arabic.
        const float gap = page->BestCaption->GetTextRect().width + 9.0f;
        EXPECT_NEAR(page->BestValue->get_X(), row.captionX + row.valueSide * gap, kNear);
        // Disposed of here because the next round replaces m_Page; clearing the pointer keeps
        // TearDown from disposing of the same page twice.
        page->Dispose();
        m_Page = nullptr;
    }
}

}  // namespace
}  // namespace GameTests::widget_kit_player::map_select_page_tests
