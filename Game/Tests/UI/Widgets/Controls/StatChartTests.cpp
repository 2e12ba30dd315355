// The statistics chart: its rule tables (desired points, the bucket-size
// search, the point count, the value texts) without a chart; then charts over
// a small daily-statistics fixture for the bucket values and their cache,
// smoothing, the plot's scaling with the related series, the dots, the hit
// tests, the value label and the dot tweens stepped through the real tween
// engine.

#include <cmath>
#include <string>
#include <vector>

#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Simulation/Stats/DailyStats.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/Tests/UI/Widgets/TextWidgetTestSupport.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Controls/StatChart.h"
#include "Game/UI/Widgets/Switches/DotSwitch.h"

namespace GameTests::stat_chart_tests
{
namespace
{

using Game::DailyStats;
using Game::StatChart;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;
using quarn::Str;

// The series of the game's daily statistics the cases use.
constexpr std::int32_t kDelivered = 0;     // average, no decimals, a number
constexpr std::int32_t kLongestQueue = 2;  // maximum
constexpr std::int32_t kDistance = 5;      // average, 2 decimals, a number
constexpr std::int32_t kAverageWait = 7;   // a duration
constexpr std::int32_t kBusiest = 9;       // drawn in one range with 10
constexpr std::int32_t kAverageCrowd = 10;

// ---- The rules ----

TEST(StatChartRules, DesiredPointsAreOddAndAtLeastFive)
{
    struct Row
    {
        float width;
        std::int32_t desired;
    };
    const Row rows[] = {
        {0.0f, 5},      // the floor
        {100.0f, 5},    // ceil(3.7) = 4, raised to the floor
        {300.0f, 13},   // ceil(11.13) = 12, made odd
        {512.0f, 19},   // exactly 19
        {540.0f, 21},   // ceil(20.04) = 21
        {1000.0f, 39},  // ceil(37.1) = 38, made odd
    };
    for (const Row& row : rows)
        EXPECT_EQ(StatChart::ComputeDesiredPoints(row.width), row.desired) << "width " << row.width;
}

TEST(StatChartRules, BucketSizeSearchAndPointCount)
{
    struct Row
    {
        std::int32_t samples;
        std::int32_t desired;
        std::int32_t step;
        std::int32_t points;
    };
    const Row rows[] = {
        {40, 13, 4, 10},                    // the middle count 10 covers 40 exactly
        {100, 13, 10, 10},                  // likewise with buckets of 10
        {13, 13, 1, 12},                    // no more samples than desired: step 1, n - 1 points
        {5, 13, 1, 4},     {14, 13, 2, 7},  // counts 8-13 leave too much over; 7 covers 14 exactly
        {47, 13, 4, 13},                    // 11 buckets of 4 fall short by 1, 9 of 5 by 3: the smaller wins
        {2, 5, 1, 1},
    };
    for (const Row& row : rows)
    {
        const std::int32_t step = StatChart::ChooseStep(row.samples, row.desired);
        EXPECT_EQ(step, row.step) << row.samples << " samples, " << row.desired << " desired";
        EXPECT_EQ(StatChart::PointCount(row.samples, step), row.points) << row.samples << " samples";
    }
    EXPECT_EQ(StatChart::PointCount(40, -1), 0);
    EXPECT_EQ(StatChart::PointCount(1, 1), 0);
}

TEST(StatChartRules, ValueTextsAreInvariant)
{
    struct Row
    {
        float value;
        std::int32_t decimals;
        bool numeric;
        const char* text;
    };
    const Row rows[] = {
        {3.1f, 2, true, "3.1"},                              // trailing zero removed
        {4.0f, 2, true, "4"},                                // zeros and the point removed
        {12.5f, 2, true, "12.5"},   {10.0f, 0, true, "10"},  // no point: the zeros of a whole number stay
        {0.0f, 0, true, "0"},       {-1.5f, 1, true, "-1.5"}, {2.5f, 0, false, "2:30"},  // minutes and seconds
        {0.05f, 0, false, "0:03"},                                                       // seconds padded to two digits
        {1.999f, 0, false, "1:59"},                                                      // at most 59 seconds
        {61.0f, 0, false, "61:00"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(StatChart::FormatValue(row.value, row.decimals, row.numeric), row.text) << row.value;
}

// ---- Charts over a statistics fixture ----

// Daily statistics of `days` days: value(series, day) for every series.
template <class ValueOf>
Ref<DailyStats> MakeStats(std::int32_t days, ValueOf valueOf)
{
    auto stats = New<DailyStats>();
    for (std::int32_t day = 0; day < days; ++day)
    {
        if (day > 0)
            stats->AdvanceDay();
        for (std::int32_t series = 0; series < DailyStats::kSeriesCount; ++series)
            stats->Set(series, valueOf(series, day));
    }
    return stats;
}

// The text scene with the chart's hooks reading the statistics from the
// game object itself (the fixture's DailyStats), the tween engine, and the
// two texts a value label joins; the hooks are put back at the end.
class ChartScene
{
public:
    ChartScene() : m_Saved(Game::g_StatChartHooks)
    {
        Game::g_StatChartHooks.GetStats = [](Ref<quarn::Object> game) { return quarn::As<DailyStats>(game); };
        Game::g_StatChartHooks.GetTheme = [](Ref<quarn::Object>) -> Ref<Game::MapTheme> { return nullptr; };
        text_widgets::SetText(text.english, static_cast<std::int32_t>(Game::TextId::StatDay), "Day {Day}");
        text_widgets::SetText(text.english, static_cast<std::int32_t>(Game::TextId::UnitPassengers),
                              "{Number} passengers");
        text_widgets::SetText(text.english, static_cast<std::int32_t>(Game::TextId::DurationSeconds),
                              "{Number} waited");
    }
    ~ChartScene() { Game::g_StatChartHooks = m_Saved; }
    ChartScene(const ChartScene&) = delete;
    ChartScene& operator=(const ChartScene&) = delete;

    // A chart 300 wide and 100 high at (10, 20), built and on the stage.
    Ref<StatChart> Chart(const Ref<DailyStats>& stats, std::int32_t stat)
    {
        auto chart = New<StatChart>(stats, stat, nullptr, 10.0f, 20.0f, 300.0f, 100.0f);
        text.AddToStage(chart);
        chart->EnsureBuilt();
        return chart;
    }

    static void RunTweens(float seconds) { Game::TweenManager::RunPass(Game::TweenPass::Frame, seconds); }

    tween::TweenScope tweens;
    text_widgets::TextWidgetScene text;

private:
    Game::StatChartHooks m_Saved;
};

TEST(StatChart, ConstructionState)
{
    ChartScene scene;
    auto chart =
        New<StatChart>(MakeStats(40, [](int, int) { return 1.0f; }), kDelivered, nullptr, 0.0f, 0.0f, 300.0f, 100.0f);
    EXPECT_EQ(chart->get_AudioTag(), StatChart::kAudioTag);
    EXPECT_TRUE(chart->get_IsToggle());
    EXPECT_EQ(chart->GetDesiredPoints(), 13);
    EXPECT_EQ(chart->GetStep(), -1);
    EXPECT_EQ(chart->GetSelectedPoint(), -1);
    EXPECT_EQ(chart->GetPoints()->Count(), 0);
    EXPECT_TRUE(chart->PlaysOwnSound(Game::UiEventType::HoverStarted));
    EXPECT_TRUE(chart->PlaysOwnSound(Game::UiEventType::HoverEnded));
    EXPECT_FALSE(chart->PlaysOwnSound(Game::UiEventType::PressStarted));
    EXPECT_FALSE(chart->PlaysOwnSound(Game::UiEventType::Activated));
}

TEST(StatChart, FortySamplesGiveTenPointsWithADotEach)
{
    ChartScene scene;
    Ref<StatChart> chart = scene.Chart(MakeStats(40, [](int, int day) { return float(day); }), kDistance);
    EXPECT_EQ(chart->GetStep(), 4);
    ASSERT_EQ(chart->GetPoints()->Count(), 10);
    EXPECT_EQ(chart->GetDots()->Count(), 10);
    ASSERT_TRUE(chart->GetLine());
    EXPECT_EQ(chart->GetLine()->get_Alpha(), StatChart::kLineAlpha);
    // Point i shows sample 4i; x runs over the area by sample / 39.
    const Vector2 first = (*chart->GetPoints())[0];
    const Vector2 last = (*chart->GetPoints())[9];
    EXPECT_FLOAT_EQ(first.x, 10.0f);
    EXPECT_FLOAT_EQ(last.x, 10.0f + 300.0f * 36.0f / 39.0f);
    // Buckets average samples a - 2 .. a + 1: 0.5 at 0, 3.5 at 4, 35.5 at 36.
    EXPECT_FLOAT_EQ(first.y, 20.0f);
    EXPECT_FLOAT_EQ((*chart->GetPoints())[1].y, 20.0f + 3.0f / 35.0f * 100.0f);
    EXPECT_FLOAT_EQ(last.y, 120.0f);
    // The dots sit on the points, hidden until the chart is selected.
    for (std::int32_t i = 0; i < 10; ++i)
    {
        Ref<Game::MeshNode> dot = (*chart->GetDots())[i];
        EXPECT_EQ(dot->GetPosition(), (*chart->GetPoints())[i]) << "dot " << i;
        EXPECT_EQ(dot->get_Scale(), 0.0f) << "dot " << i;
    }
    // Building again adds nothing.
    const std::int32_t children = chart->get_ChildCount();
    chart->EnsureBuilt();
    EXPECT_EQ(chart->get_ChildCount(), children);
}

TEST(StatChart, EqualValuesLieOnTheBottomEdge)
{
    ChartScene scene;
    Ref<StatChart> chart = scene.Chart(MakeStats(40, [](int, int) { return 7.0f; }), kDelivered);
    ASSERT_EQ(chart->GetPoints()->Count(), 10);
    for (const Vector2& point : *chart->GetPoints())
        EXPECT_EQ(point.y, 20.0f);
}

TEST(StatChart, RelatedSeriesShareOneRange)
{
    ChartScene scene;
    // Series 9 stays at 1, series 10 at 3: both charts scale to [1, 3].
    Ref<DailyStats> stats = MakeStats(40, [](int series, int) { return series == kBusiest ? 1.0f : 3.0f; });
    Ref<StatChart> low = scene.Chart(stats, kBusiest);
    Ref<StatChart> high = scene.Chart(stats, kAverageCrowd);
    for (const Vector2& point : *low->GetPoints())
        EXPECT_EQ(point.y, 20.0f);
    for (const Vector2& point : *high->GetPoints())
        EXPECT_EQ(point.y, 120.0f);
}

TEST(StatChart, BucketValuesCacheAndSmoothing)
{
    ChartScene scene;
    // Delivered 2 x day + 0.2 (averaged), the longest queue = day (the maximum).
    Ref<DailyStats> stats =
        MakeStats(40, [](int series, int day) { return series == kDelivered ? 2.0f * float(day) + 0.2f : float(day); });
    Ref<StatChart> chart = scene.Chart(stats, kDelivered);
    // The bucket at 4 averages samples 2-5; at 0 only 0-1 are inside.
    EXPECT_NEAR(chart->ValueAt(4, false), 7.2f, 1e-4f);
    EXPECT_NEAR(chart->ValueAt(0, false), 1.2f, 1e-4f);
    EXPECT_FLOAT_EQ(chart->ValueAt(4, false, kLongestQueue), 5.0f);
    // Only the chart's own series is cached, under the bucket's start.
    float cached = 0.0f;
    EXPECT_TRUE(chart->BucketCache->TryGetValue(4, cached));
    EXPECT_NEAR(cached, 7.2f, 1e-4f);
    const std::int32_t entries = chart->BucketCache->Count();
    chart->ValueAt(5, false, kLongestQueue);
    EXPECT_EQ(chart->BucketCache->Count(), entries);
    // Radius 0: the bucket counted twice, so the value itself, rounded.
    EXPECT_FLOAT_EQ(chart->ValueAt(4, true), 7.0f);
    // Radius 1: (7.2 + 1.2 + 7.2 + 15.2) / 4 = 7.7, no decimals: 8.
    stats->GetSeries(kDelivered)->SetSmoothing(1);
    EXPECT_FLOAT_EQ(chart->ValueAt(4, true), 8.0f);
    // At the first bucket the neighbour before it is outside: (1.2 + 1.2 + 7.2) / 3 = 3.2.
    EXPECT_FLOAT_EQ(chart->ValueAt(0, true), 3.0f);
}

TEST(StatChart, HitRadiiFollowTheSelection)
{
    ChartScene scene;
    Ref<StatChart> chart = scene.Chart(MakeStats(40, [](int, int) { return 1.0f; }), kDelivered);
    // The line runs along y = 20 from x = 10.
    struct Row
    {
        float above;
        bool selected;
        bool hit;
    };
    const Row rows[] = {
        {20.0f, false, true},   // 400 < 600
        {25.0f, false, false},  // 625
        {30.0f, true, true},    // 900 < 1500
        {38.0f, true, true},    // 1444
        {39.0f, true, false},   // 1521
    };
    for (const Row& row : rows)
    {
        chart->IsSelected = row.selected;
        EXPECT_EQ(chart->HitTest(Vector2(100.0f, 20.0f + row.above)), row.hit)
            << row.above << (row.selected ? " selected" : "");
    }
}

TEST(StatChart, ValueLabelShowsTheDayAndValueAndHidesFarAway)
{
    ChartScene scene;
    Ref<StatChart> chart =
        scene.Chart(MakeStats(40, [](int, int day) { return 2.0f * float(day) + 0.2f; }), kDelivered);
    Ref<Game::TextLabel> label = chart->GetValueLabel();
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->get_IsVisible());

    // Point 1 is sample 4: day 5, the bucket's 7.2 rounded to 7.
    chart->SelectPoint(chart->NearestPoint((*chart->GetPoints())[1] + Vector2(0.0f, 30.0f)));
    EXPECT_EQ(chart->GetSelectedPoint(), 1);
    EXPECT_TRUE(label->get_IsVisible());
    EXPECT_EQ(GameTests::Utf8(label->get_Text()), "Day 5\n7 passengers");

    // Farther than sqrt(1500) from every point: nothing near, the label goes.
    const Vector2 away = (*chart->GetPoints())[1] + Vector2(0.0f, 39.0f);
    EXPECT_EQ(chart->NearestPoint(away), -1);
    chart->DeselectPoint();
    EXPECT_EQ(chart->GetSelectedPoint(), -1);
    EXPECT_FALSE(label->get_IsVisible());

    // A duration series prints minutes and seconds.
    Ref<StatChart> wait = scene.Chart(MakeStats(40, [](int, int) { return 2.5f; }), kAverageWait);
    wait->SelectPoint(0);
    EXPECT_EQ(GameTests::Utf8(wait->GetValueLabel()->get_Text()), "Day 1\n2:30 waited");
}

TEST(StatChart, SelectionAndPointTweens)
{
    ChartScene scene;
    Ref<StatChart> chart = scene.Chart(MakeStats(40, [](int, int day) { return float(day); }), kDelivered);
    chart->set_IsSelected(true);
    ChartScene::RunTweens(0.25f);
    for (const Ref<Game::MeshNode>& dot : *chart->GetDots())
        EXPECT_FLOAT_EQ(dot->get_Scale(), StatChart::kDotScale);
    EXPECT_EQ(chart->GetLine()->get_Alpha(), 255);

    chart->SelectPoint(3);
    ChartScene::RunTweens(0.25f);
    EXPECT_FLOAT_EQ((*chart->GetDots())[3]->get_Scale(), StatChart::kSelectedDotScale);
    chart->SelectPoint(4);
    ChartScene::RunTweens(0.25f);
    EXPECT_FLOAT_EQ((*chart->GetDots())[3]->get_Scale(), StatChart::kDotScale);
    EXPECT_FLOAT_EQ((*chart->GetDots())[4]->get_Scale(), StatChart::kSelectedDotScale);

    // Leaving the selection hides the dots and dims the line again.
    chart->set_IsSelected(false);
    ChartScene::RunTweens(0.25f);
    for (const Ref<Game::MeshNode>& dot : *chart->GetDots())
        EXPECT_FLOAT_EQ(dot->get_Scale(), 0.0f);
    EXPECT_EQ(chart->GetLine()->get_Alpha(), StatChart::kLineAlpha);
}

TEST(StatChartEntry, VisibilityBuildsAndHidingDeselects)
{
    ChartScene scene;
    auto entry = New<Game::StatChartEntry>(MakeStats(40, [](int, int day) { return float(day); }), nullptr, kDelivered);
    EXPECT_FALSE(entry->IsChartVisible());
    entry->CreateChart(nullptr, 0.0f, 0.0f, 300.0f, 100.0f);
    scene.text.AddToStage(entry->GetChart());
    EXPECT_FALSE(entry->IsChartVisible());
    EXPECT_EQ(entry->GetChart()->GetPoints()->Count(), 0);
    entry->SetChartVisible(true);
    EXPECT_TRUE(entry->IsChartVisible());
    EXPECT_EQ(entry->GetChart()->GetPoints()->Count(), 10);
    entry->SetChartSelected(true);
    EXPECT_TRUE(entry->IsChartSelected());
    entry->SetChartVisible(false);
    EXPECT_FALSE(entry->IsChartSelected());
    entry->RemoveChart();
    EXPECT_FALSE(entry->GetChart());
    EXPECT_FALSE(entry->IsChartVisible());
}

}  // namespace
}  // namespace GameTests::stat_chart_tests
