// The statistics panel in the running player, over a game on the playable
// map: which series a run of selections leaves graphed and in which colour
// slots, that a series the views do not draw is listed but gets no graph,
// and that this build's game leaves the panel's slot empty.

#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Screens/StatsPanel.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Platform.h"
#include "Game/Simulation/Stats/DailyStats.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Game/UI/Widgets/Switches/DotSwitch.h"

namespace GameTests::widget_kit_player::stats_panel_tests
{
namespace
{

using Game::GameController;
using Game::StatsPanel;

// Gives each test a fresh game on a real map, with a statistics panel built over it. The random
// seed is fixed, so runs repeat. The objects live in handles, and the tests take them through
// Game() and Panel(), which read the handle at each call. A panel replaced during a test is
// therefore picked up by the next call.
class StatsPanelInPlayer : public WidgetKitPlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    // GoogleTest runs this once before the suite's first test, so the map content is shared while
    // SetUp's objects are made anew for each test.
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        m_Platform = New<Game::Platform>();
        Ref<Game::MapDefinition> map = Game::MapCatalog::LoadMap(quarn::Str("vessmouth"));
        auto world = New<Game::WorldController>(map, New<Game::SeededRandom>(4), 0, false);
        Ref<GameController> game = New<GameController>(0, nullptr, world, nullptr, false, nullptr);
        m_Game = quarn::Handle<GameController>(game);
        m_Panel = quarn::Handle<StatsPanel>(New<StatsPanel>(game));
    }
    void TearDown() override
    {
        // The game is left before the base tears down, and only if it exists and still has a
        // world, so a SetUp that stopped early does not dereference null here.
        if (m_Game.Get() && m_Game.Get()->GetWorld())
            m_Game.Get()->Leave();
        WidgetKitPlayerTest::TearDown();
    }

    Ref<GameController> Game() { return m_Game.Get(); }
    Ref<StatsPanel> Panel() { return m_Panel.Get(); }

    quarn::Handle<Game::Platform> m_Platform;
    quarn::Handle<GameController> m_Game;
    quarn::Handle<StatsPanel> m_Panel;
};

// A selection step: Enter (series -1) or Select (series, on).
struct Pick
{
    // A negative number stands for Enter and then the flag below is not read.
    std::int32_t series;
    bool on;
};
// The three entries of the selection after the steps, each "series:colour"
// ("-" for an empty entry), and the series that is expanded (-1: none).
struct SelectionCase
{
    const char* name;
    std::vector<Pick> picks;
    // Needs at least StatsPanel::kGraphSlots strings, because the check indexes it by entry
    // without looking at its size.
    std::vector<std::string> entries;
    std::int32_t expanded;
};

// The position comes from the entry and the colour from the series' own item, so the two are
// checked independently: "3:0" at entry 2 is series 3 in the last entry with the first colour.
std::string EntryText(const Ref<StatsPanel>& panel, std::int32_t entry)
{
    // An empty entry answers with a negative series, which must not reach GetItem as an index.
    const std::int32_t series = panel->GetSelectedSeries(entry);
    if (series < 0)
        return "-";
    return std::to_string(series) + ":" + std::to_string(panel->GetItem(series)->get_ColourIndex());
}

// Eviction and deselection treat the entries differently. With 0, 1 and 2 graphed, adding 3 drops
// 0 and moves the others up, giving 1:1, 2:2, 3:0. Deselecting 1 instead leaves a gap in the
// middle, which 6 then fills with colour 1, giving 0:0, 6:1, 2:2.
TEST_F(StatsPanelInPlayer, SelectionsGraphAtMostThreeSeriesInDistinctColours)
{
    constexpr Pick kEnter{-1, true};
    // clang-format off
    const SelectionCase cases[] = {
        {"entering graphs series 0", {kEnter}, {"0:0", "-", "-"}, 0},
        {"0, 1, 2 and then 3: the oldest goes and 3 takes its colour",
         {kEnter, {1, true}, {2, true}, {3, true}}, {"1:1", "2:2", "3:0"}, 3},
        {"a fifth evicts the next oldest",
         {kEnter, {1, true}, {2, true}, {3, true}, {4, true}}, {"2:2", "3:0", "4:1"}, 4},
        {"deselecting a series that is not graphed changes nothing",
         {kEnter, {1, true}, {5, false}}, {"0:0", "1:1", "-"}, 1},
        {"a freed entry and colour are taken first",
         {kEnter, {1, true}, {2, true}, {1, false}, {6, true}}, {"0:0", "6:1", "2:2"}, 6},
        {"deselecting the only series leaves nothing graphed", {kEnter, {0, false}}, {"-", "-", "-"}, -1},
        {"entering again starts from series 0",
         {kEnter, {1, true}, {2, true}, kEnter}, {"0:0", "-", "-"}, 0},
        {"a series selected again keeps one entry",
         {kEnter, {1, true}, {0, true}}, {"0:0", "1:1", "-"}, 0},
    };
    // clang-format on
    for (const SelectionCase& c : cases)
    {
        // A new panel for each case keeps selections and colours from leaking into the next one;
        // the game underneath stays the same.
        m_Panel = quarn::Handle<StatsPanel>(New<StatsPanel>(Game()));
        Ref<StatsPanel> panel = Panel();
        for (const Pick& pick : c.picks)
        {
            if (pick.series < 0)
                panel->Enter(nullptr);
            else
                panel->Select(pick.series, pick.on);
        }
        for (std::int32_t e = 0; e < StatsPanel::kGraphSlots; ++e)
            EXPECT_EQ(EntryText(panel, e), c.entries[e]) << c.name << ", entry " << e;
        Ref<Game::StatChartEntry> expanded = panel->GetExpandedItem();
        // No expanded item is reported as -1, matching the table's value for none.
        EXPECT_EQ(expanded ? expanded->get_Stat() : -1, c.expanded) << c.name;
        for (std::int32_t s = 0; s < Game::DailyStats::kSeriesCount; ++s)
        {
            Ref<Game::StatChartEntry> item = panel->GetItem(s);
            // Checked over all series and not just the picked ones, so a graph or swatch left on
            // after an eviction shows up. The cases pick series 0 to 6 only; series 7 can be
            // selected without a visible graph.
            EXPECT_EQ(item->IsChartVisible(), panel->IsSelected(s)) << c.name << ", graph of series " << s;
            EXPECT_EQ(item->get_Swatch()->get_IsOn(), panel->IsSelected(s)) << c.name << ", swatch of series " << s;
        }
    }
}

TEST_F(StatsPanelInPlayer, ASeriesTheViewsDoNotDrawIsListedButGetsNoGraph)
{
    Ref<StatsPanel> panel = Panel();
    panel->Enter(nullptr);
    for (std::int32_t s = 0; s < Game::DailyStats::kSeriesCount; ++s)
    {
        const bool drawn = Game()->GetDailyStats()->GetSeries(s)->GetShown() != 0;
        EXPECT_TRUE(panel->GetItem(s)->get_Swatch()) << "series " << s << " is listed";
        EXPECT_EQ(bool(panel->GetItem(s)->GetChart()), drawn) << "series " << s;
    }
    // Fixes series 7 as one without a graph, which the steps below depend on; the loop alone would
    // also pass if it were drawn.
    EXPECT_FALSE(panel->GetItem(7)->GetChart());
    panel->OnStatisticSwitched(7, true);
    EXPECT_TRUE(panel->IsSelected(7));
    EXPECT_FALSE(panel->GetItem(7)->IsChartVisible()) << "nothing is drawn for it";
    // Enter took entry 0 and colour 0 for series 0, so series 7 gets the next of both, although
    // nothing is drawn in that colour.
    EXPECT_EQ(EntryText(panel, 1), "7:1");
}

// Slots are colours, not series numbers: after Enter and Select(2), series 0 holds colour 0 and
// series 2 holds colour 1. A tap on slot 1 therefore removes series 2.
TEST_F(StatsPanelInPlayer, TheLegendAddressesTheSeriesOfAColourSlot)
{
    Ref<StatsPanel> panel = Panel();
    panel->Enter(nullptr);
    panel->Select(2, true);
    // Selecting series 2 had expanded it, so the hover has to move the expansion back to series 0.
    panel->OnLegendHover(0, true);
    EXPECT_TRUE(panel->IsExpanded(0));
    panel->OnLegendTap(1);
    EXPECT_FALSE(panel->IsSelected(2));
    EXPECT_TRUE(panel->IsSelected(0));
    // A slot no series has: series 0 goes.
    panel->OnLegendTap(2);
    EXPECT_FALSE(panel->IsSelected(0));
}

TEST_F(StatsPanelInPlayer, ThisBuildsGameLeavesTheStatisticsSlotEmpty)
{
    Ref<GameController::PanelList> panels = Game()->GetPanels();
    // Stops the test on a wrong count, since the lines below index the list.
    ASSERT_EQ(panels->Count(), GameController::kPanelCount);
    EXPECT_TRUE((*panels)[GameController::kHistoryPanel]) << "the game's panels were built";
    EXPECT_FALSE((*panels)[GameController::kStatsPanel]);
}

}  // namespace
}  // namespace GameTests::widget_kit_player::stats_panel_tests
