// LeaderboardPanel on the grid face (TextWidgetTestSupport.h): which rows a
// board lists (separators, the row limit, friends only, hidden scores), the
// percentile of the local row, the state-driven messages and spinner, the
// bands' colours, binding and names from the service made safe to draw.

#include <string>
#include <vector>

#include "Game/App/Data/UiPalette.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Services/LeaderboardPanel.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Tests/UI/Widgets/TextWidgetTestSupport.h"

namespace GameTests::leaderboard_panel_tests
{

using Game::Leaderboard;
using Game::LeaderboardEntry;
using Game::LeaderboardPanel;
using Game::LeaderboardState;
using Game::PlatformState;
using Game::TextId;
using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;
using quarn::Str;

// Builds boards from short rows, lets a LeaderboardPanel lay them out and reads the result back by
// walking its content from the bottom child upwards. Shown turns that walk into strings and Listed
// puts the header in front, so a whole layout compares as one vector. Platform state, the
// friends-only setting and the current locale are shared state that shapes a panel as it is built,
// so tests set them before calling Panel. Later changes reach the panel through the board it is
// bound to.
constexpr std::int32_t kOther = LeaderboardPanel::kOtherRow;
constexpr std::int32_t kLocal = LeaderboardPanel::kLocalRow;
constexpr std::int32_t kFriend = LeaderboardPanel::kFriendRow;

// With the default score, {kOther, 7} appears in a list as "7", "P7", "100".
struct Row
{
    std::int32_t kind;
    std::int32_t rank;
    std::int32_t score = 100;
};

// Null gives an empty string, and each UTF-16 unit from 0x80 up becomes one '?', so the result
// keeps the length of the text.
std::string Utf8(const Ref<quarn::String>& text)
{
    std::string out;
    if (text)
        for (char16_t c : text->View())
            out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// What the panel's content shows, top to bottom: "#n" a rank label, "S" a
// separator, "B" a coloured band, other labels by their text.
std::vector<std::string> Shown(const Ref<LeaderboardPanel>& panel)
{
    std::vector<std::string> shown;
    for (Ref<Game::SceneNode> node = panel->Content->bottomChild; node; node = node->above)
    {
        if (auto label = quarn::As<Game::TextLabel>(node))
            shown.push_back(Utf8(label->get_Text()));
        else if (auto mesh = quarn::As<Game::MeshNode>(node))
            shown.push_back(mesh->get_RenderGroup() == panel->BackLayer ? "B" : "S");
        else if (quarn::As<Game::ScrollPanel>(node))
            shown.push_back("message");
    }
    return shown;
}

class LeaderboardPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is reset before and after each test, so a friends-only setting cannot drop
        // rows in the next one.
        Game::ProfileStore::ResetInstance();
        // Creating a Platform is enough to make it the one a panel consults; nothing passes it to
        // the panel.
        platform = New<Game::Platform>();
        platform->set_State(PlatformState::SignedIn);
        text_widgets::SetText(scene.english, static_cast<std::int32_t>(TextId::BoardRank), "Rank");
        text_widgets::SetText(scene.english, static_cast<std::int32_t>(TextId::BoardPlayer), "Player");
        text_widgets::SetText(scene.english, static_cast<std::int32_t>(TextId::BoardScore), "Score");
        text_widgets::SetText(scene.english, static_cast<std::int32_t>(TextId::BoardYou), "You");
        // The panel fills {Number} from the percentile key and puts the text in brackets after the
        // name, as in "You (top 50%)".
        text_widgets::SetText(scene.english, static_cast<std::int32_t>(TextId::BoardTopPercent), "top {Number}%");
        text_widgets::SetText(scene.english, static_cast<std::int32_t>(TextId::BoardBottomPercent), "bottom {Number}%");
        text_widgets::SetText(scene.english, static_cast<std::int32_t>(TextId::BoardUnavailable), "Unavailable");
    }
    void TearDown() override { Game::ProfileStore::ResetInstance(); }

    // Names follow kind and rank: a friend at rank 4 is "F4", anyone else "P4". The local row gets
    // a P name as well, so "You" in an expected list shows that the panel replaced it. State and
    // total are set directly, without Finish, so the board is already in its final state when a
    // panel binds to it.
    static Ref<Leaderboard> Board(const std::vector<Row>& rows, std::int32_t total,
                                  LeaderboardState state = LeaderboardState::Loaded)
    {
        auto board = New<Leaderboard>(Str("board"), nullptr);
        for (const Row& row : rows)
        {
            const std::string name = row.kind == kFriend ? "F" : "P";
            board->AddEntry(New<LeaderboardEntry>(Str(name + std::to_string(row.rank)), row.kind, row.score, row.rank));
        }
        board->total = total;
        board->state = state;
        return board;
    }
    static Ref<LeaderboardPanel> Panel(const Ref<Leaderboard>& board, bool hideUnscored = false)
    {
        return New<LeaderboardPanel>(nullptr, board, hideUnscored);
    }

    text_widgets::TextWidgetScene scene;
    quarn::Handle<Game::Platform> platform;
};

// The header, the separator under it, then what the case expects.
std::vector<std::string> Listed(std::vector<std::string> rows)
{
    std::vector<std::string> shown = {"Rank", "Player", "Score", "S"};
    shown.insert(shown.end(), rows.begin(), rows.end());
    return shown;
}

TEST_F(LeaderboardPanelTest, ListsRowsWithOneGapSeparatorAndBandsForThePlayerAndFriends)
{
    struct Case
    {
        const char* name;
        bool friendsOnly;
        std::vector<Row> rows;
        std::vector<std::string> shown;
    };
    // A row reads as rank, name and score, followed by "B" if it has a band. The percentile
    // appears after a gap or in the friends-only list; a local row at rank 2 straight after rank 1
    // shows plain "You".
    const std::vector<Case> cases = {
        {"ranks 1, 2, 3, 7: one separator between 3 and 7",
         false,
         {{kOther, 1}, {kOther, 2}, {kOther, 3}, {kOther, 7}},
         Listed({"1", "P1", "100", "2", "P2", "100", "3", "P3", "100", "S", "7", "P7", "100"})},
        {"a second jump gets no separator",
         false,
         {{kOther, 1}, {kOther, 3}, {kOther, 9}},
         Listed({"1", "P1", "100", "S", "3", "P3", "100", "9", "P9", "100"})},
        {"the local row and a friend sit on bands",
         false,
         {{kFriend, 1}, {kLocal, 2}},
         Listed({"1", "F1", "100", "B", "2", "You", "100", "B"})},
        {"friends only: others dropped, no separator, the percentile shown",
         true,
         {{kOther, 1}, {kFriend, 4}, {kOther, 5}, {kLocal, 50}},
         Listed({"4", "F4", "100", "B", "50", "You (top 50%)", "100", "B"})},
        {"after a gap the local row shows its percentile",
         false,
         {{kOther, 1}, {kLocal, 51}},
         Listed({"1", "P1", "100", "S", "51", "You (bottom 50%)", "100", "B"})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Game::ProfileStore::GetInstance()->SetFriendsOnly(c.friendsOnly);
        // A total of 100 makes the rank equal to the percentage: rank 50 is still in the top half,
        // rank 51 falls in the bottom half.
        EXPECT_EQ(Shown(Panel(Board(c.rows, 100))), c.shown);
    }
}

TEST_F(LeaderboardPanelTest, TwelveRowsAtMostWithOneKeptForThePlayer)
{
    struct Case
    {
        const char* name;
        std::int32_t othersAbove;
        std::int32_t othersBelow;
        // Position at which the player is expected among the listed names; -1 means that the board
        // has no player row.
        std::int32_t firstLocalIndex;
    };
    const std::vector<Case> cases = {
        {"30 above: 11 others, then the player", 30, 0, 11},
        {"the player first: the player and 11 others", 0, 30, 0},
        {"no player row: 11 others", 20, 0, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Row> rows;
        for (std::int32_t i = 1; i <= c.othersAbove; ++i)
            rows.push_back({kOther, i});
        if (c.firstLocalIndex >= 0)
            rows.push_back({kLocal, c.othersAbove + 1});
        for (std::int32_t i = 1; i <= c.othersBelow; ++i)
            rows.push_back({kOther, c.othersAbove + 1 + i});
        Ref<LeaderboardPanel> panel = Panel(Board(rows, 1000));
        std::vector<std::string> names;
        // Picks the name labels out of the flat list. Ranks and scores start with a digit, and the
        // header "Player" is excluded by name. The test for "You " with a space also accepts a
        // player whose percentile follows the name.
        for (const std::string& text : Shown(panel))
            if (text == "You" || text.rfind("You ", 0) == 0 || (text != "Player" && text.size() > 1 && text[0] == 'P'))
                names.push_back(text);
        // Without a player row the twelfth place stays empty; it is not given to another entry.
        const std::size_t expected = c.firstLocalIndex >= 0 ? 12 : 11;
        EXPECT_EQ(names.size(), expected);
        if (c.firstLocalIndex >= 0)
        {
            EXPECT_EQ(names[c.firstLocalIndex].rfind("You", 0), 0u);
        }
    }
}

TEST_F(LeaderboardPanelTest, PercentilesClampAndStepByFive)
{
    struct Case
    {
        // The largest rank, 9 * 10^18, is close to the int64 limit of about 9.22 * 10^18, so
        // multiplying it by 100 as an integer would overflow.
        std::int64_t rank;
        std::int64_t total;
        TextId id;
        const char* percent;
    };
    // Up to half the board counts from the top and the rest from the bottom, in steps of five with
    // 5 as the least. Rank 1 of 100 gives top 5; rank 51 leaves 49 below it and gives bottom 50. A
    // rank under 1 is treated as the very top and one past the total as the very bottom. A lone
    // player, 1 of 1, counts as bottom 5.
    const std::vector<Case> cases = {
        {1, 100, TextId::BoardTopPercent, "5"},
        {50, 100, TextId::BoardTopPercent, "50"},
        {51, 100, TextId::BoardBottomPercent, "50"},
        {100, 100, TextId::BoardBottomPercent, "5"},
        // 3 / 20 is 0.15000000000000002 in floating point: still the 15% step.
        {3, 20, TextId::BoardTopPercent, "15"},
        {1, 1, TextId::BoardBottomPercent, "5"},
        {0, 100, TextId::BoardTopPercent, "5"},
        {-7, 100, TextId::BoardTopPercent, "5"},
        {2'000'000'000, 3, TextId::BoardBottomPercent, "5"},
        {9'000'000'000'000'000'000, 100, TextId::BoardBottomPercent, "5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rank) + " of " + std::to_string(c.total));
        Game::StringKey key = LeaderboardPanel::PercentileKey(c.rank, c.total);
        EXPECT_EQ(key.key, c.id);
        EXPECT_EQ(Utf8(key.parameters->Get(Game::TextParam::Number)), c.percent);
    }
}

TEST_F(LeaderboardPanelTest, StatesShowMessagesSpinnerOrNothing)
{
    struct Case
    {
        const char* name;
        PlatformState platformState;
        LeaderboardState boardState;
        std::vector<std::string> shown;
        bool spinner;
    };
    // The platform's state goes before the board's: a loaded board still shows the message after a
    // failed start, and no rows without a service.
    const std::vector<Case> cases = {
        {"no service: the header only", PlatformState::None, LeaderboardState::Loaded, Listed({}), false},
        {"a failed board: the message", PlatformState::SignedIn, LeaderboardState::Failed, Listed({"message"}), false},
        {"a failed start: the message", PlatformState::StartFailed, LeaderboardState::Loaded, Listed({"message"}),
         false},
        {"loading: the spinner", PlatformState::SignedIn, LeaderboardState::Loading, Listed({}), true},
        {"waiting: the spinner", PlatformState::SignedIn, LeaderboardState::WaitingForService, Listed({}), true},
        {"loaded: the rows", PlatformState::SignedIn, LeaderboardState::Loaded, Listed({"1", "P1", "100"}), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        platform->set_State(c.platformState);
        Ref<LeaderboardPanel> panel = Panel(Board({{kOther, 1}}, 10, c.boardState));
        EXPECT_EQ(Shown(panel), c.shown);
        EXPECT_EQ(static_cast<bool>(panel->Spinner), c.spinner);
        // Spinner is null in the other states, so its position is read only here.
        if (c.spinner)
        {
            EXPECT_EQ(panel->Spinner->get_X(), 0.0f);
            EXPECT_EQ(panel->Spinner->get_Y(), -280.0f);
        }
    }
    platform->set_State(PlatformState::StartFailed);
    Ref<LeaderboardPanel> panel = Panel(Board({}, 0));
    ASSERT_GT(panel->MessagePanel->Labels->Count(), 0);
    // Shown reports a message panel just as "message", so the wording is read from the panel's own
    // labels.
    EXPECT_EQ(Utf8((*panel->MessagePanel->Labels)[0]->get_Text()), "Unavailable");
    EXPECT_EQ(panel->MessagePanel->get_X(), 15.0f);
}

// A platform whose sign-in presentation leaves a mark in the panel.
class SignInPlatform final : public Game::Platform
{
public:
    // Counts the calls, so the test can tell one presentation per panel from none or several.
    std::int32_t fills = 0;
    void AddSignInPanelButton(Ref<Game::SceneContainer> container) override
    {
        ++fills;
        // The container handed over must be the panel itself, not a child of it.
        EXPECT_TRUE(quarn::As<LeaderboardPanel>(container));
    }

    QUARN_CLASS("GameTests", SignInPlatform, Game::Platform) { QUARN_FIELD(fills); }
};

TEST_F(LeaderboardPanelTest, SignedOutHandsThePanelToTheSignInPresentation)
{
    for (PlatformState state : {PlatformState::SignedOut, PlatformState::SignInAvailable})
    {
        auto signIn = New<SignInPlatform>();
        signIn->set_State(state);
        // The board is left in Loading on purpose. A signed-in platform would show the spinner for
        // it, so a missing spinner proves that the signed-out state is handled first.
        Ref<LeaderboardPanel> panel = Panel(Board({{kOther, 1}}, 10, LeaderboardState::Loading));
        EXPECT_EQ(signIn->fills, 1);
        EXPECT_EQ(Shown(panel), Listed({}));
        EXPECT_FALSE(panel->Spinner);
    }
    // The loop's platforms each took over as the current one; a plain platform takes their place
    // again.
    platform = New<Game::Platform>();
}

// The expected positions follow from a panel 650 wide with 15 kept free at the sides. Left to
// right, the name starts at 15 + 95 = 110, the score header at 650 - 15 - 50 = 585 and the row's
// score at 650 - 15 - 30 = 605. Right to left, the rank is anchored at 650 - 15 = 635 and the
// score header at 15 + 50 = 65. The row's score keeps its left anchor and sits at 15.
TEST_F(LeaderboardPanelTest, ColumnsMirrorInRightToLeftLocales)
{
    struct Case
    {
        const char* name;
        bool rightToLeft;
        // x and alignment of the rank, name and score header; then of the
        // rank, name and score of the row.
        std::vector<float> xs;
        std::vector<std::int32_t> alignments;
    };
    // Grid face: "Rank" 40 wide (column 95), "Score" 50, "100" 30.
    const std::vector<Case> cases = {
        {"left to right", false, {15, 110, 585, 15, 110, 605}, {1, 1, 1, 1, 1, 1}},
        {"right to left", true, {635, 510, 65, 635, 510, 15}, {2, 2, 2, 2, 2, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Game::LocaleInfo> locale = c.rightToLeft ? scene.rightToLeft : scene.english;
        // SetUp fills the English locale only, so the header texts are set here for whichever
        // locale is used.
        for (const auto& [id, text] :
             {std::pair{TextId::BoardRank, "Rank"}, {TextId::BoardPlayer, "Player"}, {TextId::BoardScore, "Score"}})
            text_widgets::SetText(locale, static_cast<std::int32_t>(id), text);
        // The locale has to be current before the panel is built, as the columns are placed during
        // the build.
        Game::LocalisationManager::GetInstance()->current = locale;
        Ref<LeaderboardPanel> panel = Panel(Board({{kOther, 1}}, 10));
        std::vector<float> xs;
        std::vector<std::int32_t> alignments;
        for (Ref<Game::SceneNode> node = panel->Content->bottomChild; node; node = node->above)
            if (auto label = quarn::As<Game::TextLabel>(node))
            {
                xs.push_back(label->get_X());
                // Records 2 for a label anchored at its right edge and 1 for any other anchor.
                alignments.push_back(label->get_AnchorX() == 1.0f ? 2 : 1);
            }
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(alignments, c.alignments);
    }
    // The manager is shared, so the locale is put back for whatever runs next.
    Game::LocalisationManager::GetInstance()->current = scene.english;
}

TEST_F(LeaderboardPanelTest, TheSpinnerTurnsByTheGameDeltaAndGoesWhenTheBoardLoads)
{
    Ref<Leaderboard> board = Board({{kOther, 1}}, 10, LeaderboardState::Loading);
    Ref<LeaderboardPanel> panel = Panel(board);
    auto step = New<Game::TimeStep>();
    // The two deltas differ widely, so a spinner driven by real time would reach 100 instead of 6.
    step->SetGameDelta(6.0f);
    step->SetRealDelta(100.0f);
    // Holding the first mesh keeps it alive, so the pointer comparison below cannot be misled by a
    // reused address.
    Ref<Game::MeshNode> first = panel->Spinner;
    panel->UpdateSpinner(step);
    EXPECT_FLOAT_EQ(panel->SpinnerTime, 6.0f);
    // UpdateSpinner replaces the mesh instead of turning it, so a reference kept from before the
    // call goes stale.
    EXPECT_NE(panel->Spinner.Get(), first.Get());
    // Phase (6 mod 5) / 5 = 0.2: the same disc the shape library draws.
    Ref<Game::MeshNode> expected = Game::ShapeLibrary::GetInstance()->CreateCycleDisc(
        Game::ShapeLibrary::Layers()->GetLayer20Index(), 1, 35.0f, 0.2f);
    EXPECT_EQ(panel->Spinner->meshData->GetPrimitiveCount(), expected->meshData->GetPrimitiveCount());
    EXPECT_EQ(panel->Spinner->get_RenderGroup(), Game::ShapeLibrary::Layers()->GetLayer20Index());

    // Finish alone makes the bound panel rebuild: the spinner goes and the rows appear without a
    // call on the panel.
    board->Finish(true);
    EXPECT_FALSE(panel->Spinner);
    EXPECT_EQ(Shown(panel), Listed({"1", "P1", "100"}));
}

TEST_F(LeaderboardPanelTest, BindingFollowsOneBoardAndNotifiesRebuilds)
{
    Ref<Leaderboard> first = Board({{kOther, 1}}, 10);
    Ref<Leaderboard> second = Board({{kOther, 2}}, 10);
    Ref<LeaderboardPanel> panel = Panel(first);
    // The delegate captures the reference by value, yet both sides share one list, so its count is
    // the number of notifications.
    auto rebuilds = New<quarn::List<std::int32_t>>();
    panel->add_Rebuilt(
        quarn::MakeDelegate<void(Ref<LeaderboardPanel>)>([rebuilds](Ref<LeaderboardPanel>) { rebuilds->Add(1); }));
    panel->Bind(second);
    EXPECT_EQ(Shown(panel), Listed({"2", "P2", "100"}));
    // The old board no longer rebuilds the panel.
    first->AddEntry(New<LeaderboardEntry>(Str("P3"), kOther, 5, 3));
    first->Finish(true);
    EXPECT_EQ(Shown(panel), Listed({"2", "P2", "100"}));
    panel->RebuildAndNotify();
    // One in total: Bind redrew the rows above without raising Rebuilt, and RebuildAndNotify
    // raised it once.
    EXPECT_EQ(rebuilds->Count(), 1);
    // Disposing also ends the binding. Were the panel still bound, the failed Finish below would
    // list "message"; instead just the header remains.
    panel->DisposeGroup();
    EXPECT_FALSE(panel->GetQuery());
    second->Finish(false);
    EXPECT_EQ(Shown(panel), Listed({}));
}

TEST_F(LeaderboardPanelTest, UnscoredRowsHideTheirRankWhenAsked)
{
    // When asked to hide unscored rows, the panel leaves out the rank label altogether and shows
    // "-" for a score of 0. Otherwise both numbers are drawn as they are.
    EXPECT_EQ(Shown(Panel(Board({{kOther, 1, 0}}, 10), true)), Listed({"P1", "-"}));
    EXPECT_EQ(Shown(Panel(Board({{kOther, 1, 0}}, 10), false)), Listed({"1", "P1", "0"}));
}

TEST_F(LeaderboardPanelTest, BandsTakeThePaletteOfTheirPair)
{
    Ref<LeaderboardPanel> panel = Panel(Board({{kFriend, 1}, {kLocal, 2}}, 10));
    std::vector<Color32> colours;
    for (Ref<Game::SceneNode> node = panel->Content->bottomChild; node; node = node->above)
        if (auto mesh = quarn::As<Game::MeshNode>(node); mesh && mesh->get_RenderGroup() == panel->BackLayer)
            colours.push_back(mesh->get_Color());
    // Both colours are indexed below, so a missing band must stop the test.
    ASSERT_EQ(colours.size(), 2u);
    // ResolveCurrent picks the colour of the pair that applies now, so the comparison holds for
    // either one. The friend has rank 1 and so comes first in the walk. The two colours of each
    // pair are checked separately further down.
    const Color32 friendBand = Game::ColorPair::ResolveCurrent(panel->FriendBand);
    const Color32 localBand = Game::ColorPair::ResolveCurrent(panel->LocalBand);
    EXPECT_EQ(colours[0], friendBand);
    EXPECT_EQ(colours[1], localBand);
    EXPECT_EQ(panel->LocalBand->get_First(), Color32(250, 207, 203, 255));
    EXPECT_EQ(panel->LocalBand->get_Second(), Color32(52, 91, 138, 255));
    EXPECT_EQ(panel->FriendBand->get_First(), Color32(249, 222, 220, 255));
    EXPECT_EQ(panel->FriendBand->get_Second(), Color32(48, 64, 84, 255));
    EXPECT_EQ(panel->get_Width(), 650.0f);
}

TEST_F(LeaderboardPanelTest, NamesLoseControlCharactersAndAreCutAt64)
{
    struct Case
    {
        const char* name;
        std::u16string in;
        std::u16string out;
    };
    const std::u16string sixtyFour(64, u'a');
    // Length is counted in UTF-16 units after control characters are removed, so a tab before 64
    // letters costs nothing. After 63 letters a surrogate pair would end at unit 65; cutting at 64
    // would leave half of it, so the whole pair goes and 63 remain. After 62 letters it fits
    // exactly. Of the escape sequence only the control character itself is dropped, and "[31m"
    // stays as ordinary text.
    const std::vector<Case> cases = {
        {"plain", u"Ada", u"Ada"},
        {"controls dropped", u"A\nd\x1b[31ma\x7f\x85", u"Ad[31ma"},
        {"cut at 64", sixtyFour + u"bcd", sixtyFour},
        {"controls do not count", u"\t" + sixtyFour, sixtyFour},
        {"a pair cut in half is dropped", std::u16string(63, u'a') + u"\xD83D\xDE00", std::u16string(63, u'a')},
        {"a pair that fits stays", std::u16string(62, u'a') + u"\xD83D\xDE00",
         std::u16string(62, u'a') + u"\xD83D\xDE00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<quarn::String> out = LeaderboardPanel::DisplayName(quarn::String::FromUtf16(c.in));
        EXPECT_EQ(std::u16string(out->View()), c.out);
    }
    // A null name gives an empty string, not null, so the result can be used without a check.
    EXPECT_EQ(LeaderboardPanel::DisplayName(nullptr)->Length(), 0);
}

}  // namespace GameTests::leaderboard_panel_tests

QUARN_DEFINE_INLINE(GameTests::leaderboard_panel_tests::SignInPlatform);
