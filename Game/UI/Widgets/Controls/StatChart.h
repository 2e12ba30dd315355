#pragma once
// StatChart: the line graph of one daily statistic of the game in progress
// inside a rectangle of the chart's own coordinates. The samples (one per
// game day, DailyStats) are grouped into buckets of `Step` samples so that
// the chart shows about DesiredPoints points; each point's value is its
// bucket's maximum or average (the series says which), smoothed over its
// neighbouring buckets, and scaled to the rectangle together with the
// series drawn in the same range. A dot marks every point.
//
// The chart is a toggle button: selecting it brings it to the front and
// brightens it; a touch near a point of a selected chart shows the value
// label (the day counted from 1 and the value text).
//
// StatChartEntry binds one statistic to its chart and to the colour swatch
// (a DotSwitch) that switches it on and off on the statistics screen.
//
// Contract:
// - The statistics come from the game through g_StatChartHooks (installed
//   by the game controller's floor); a chart whose game has none, or fewer
//   than two samples, draws nothing.
// - DesiredPoints: max(5, ceil(width / 512 x 19)), made odd by adding one.
// - ChooseStep (n samples, D desired): 1 when D >= n; otherwise the bucket
//   size n / h of a bucket count h in [trunc((D + 1) / 2), D] that leaves a
//   remainder below the size, with the smallest shortfall (0 when h buckets
//   cover n exactly), ties to the count nearest trunc((D + lo) / 2); -1 when
//   none fits. PointCount: ceil((n - 1) / step), plus one when n is not a
//   multiple of step, so step 1 gives n - 1 points.
// - A step of -1 leaves the chart empty; the search is made once and kept,
//   so showing such a chart again adds no nodes.
// - FormatValue writes invariant number text (never the running locale):
//   with decimals a fixed-point number with trailing zeros and a trailing
//   point removed ("3.1", "4"); a duration as minutes:seconds ("2:30").
// - Hit test: the squared distance to the nearest segment of the line below
//   1500 while selected, 600 otherwise. A touch selects the nearest point
//   within squared distance 1500, else deselects.
// - Dot scales: 7 in a selected chart, 12 for the selected point, 4.5 while
//   hovered, 0 hidden; the line's alpha 200, 255 while selected or hovered.
//   Every change is a tween of ease type 3 over 0.2 s.
// Main thread only.

#include <cstdint>
#include <string>

#include "Game/App/Data/MapTheme.h"
#include "Game/UI/Widgets/Core/Button.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class DailyStats;
class DotSwitch;
class FocusGroup;
class MeshNode;
class TextLabel;

// What a chart asks of the game that owns the statistics.
struct StatChartHooks
{
    // The game's daily statistics, or null.
    quarn::Ref<DailyStats> (*GetStats)(quarn::Ref<quarn::Object> game) = nullptr;
    // The theme of the game's world, or null.
    quarn::Ref<MapTheme> (*GetTheme)(quarn::Ref<quarn::Object> game) = nullptr;
};
inline StatChartHooks g_StatChartHooks;

// What an entry tells the statistics screen that holds it.
class StatChartScreen
{
public:
    // The theme of the screen's map (null: none).
    virtual quarn::Ref<MapTheme> GetChartTheme() = 0;
    virtual void OnStatisticSwitched(std::int32_t stat, bool on) = 0;

protected:
    // Managed screens implement it; nothing deletes one through it.
    ~StatChartScreen() = default;
};

class StatChart final : public Button
{
public:
    using PointList = quarn::List<OmbraEngine::Vector2>;
    using BucketMap = quarn::Dictionary<std::int32_t, float>;
    using DotList = quarn::List<quarn::Ref<MeshNode>>;

    static constexpr std::int32_t kAudioTag = 0x80000;
    static constexpr float kSelectedHitRadiusSquared = 1500.0f;
    static constexpr float kHitRadiusSquared = 600.0f;
    static constexpr float kDotScale = 7.0f;
    static constexpr float kSelectedDotScale = 12.0f;
    static constexpr float kHoverDotScale = 4.5f;
    static constexpr std::int32_t kLineAlpha = 200;
    static constexpr std::int32_t kEaseType = 3;
    static constexpr float kTweenSeconds = 0.2f;
    static constexpr float kStrokeWidth = 5.0f;
    static constexpr std::int32_t kLabelFontEntry = 21;
    static constexpr std::int32_t kLabelColourEntry = 2;
    static constexpr float kLabelOffsetX = 20.0f;
    static constexpr float kLabelOffsetY = 30.0f;

    quarn::Ref<quarn::Object> Game;
    std::int32_t Stat = 0;
    OmbraEngine::Rect Area;
    quarn::Ref<PointList> Points;
    quarn::Ref<BucketMap> BucketCache;
    quarn::Ref<MeshNode> Line;
    quarn::Ref<DotList> Dots;
    quarn::Ref<TextLabel> ValueLabel;
    std::int32_t SelectedPoint = -1;
    std::int32_t DesiredPoints = 0;
    std::int32_t Step = -1;

    StatChart(quarn::Ref<quarn::Object> game, std::int32_t stat, quarn::Ref<FocusGroup> group, float x, float y,
              float width, float height);

    // ---- The rules, for any sample count ----
    static std::int32_t ComputeDesiredPoints(float width);
    static std::int32_t ChooseStep(std::int32_t samples, std::int32_t desired);
    static std::int32_t PointCount(std::int32_t samples, std::int32_t step);
    static std::string FormatValue(float value, std::int32_t decimals, bool numeric);

    std::int32_t GetSampleCount();
    // The bucket value at sample a of statistic s, smoothed or not.
    float ValueAt(std::int32_t a, bool smooth, std::int32_t s);
    float ValueAt(std::int32_t a, bool smooth) { return ValueAt(a, smooth, Stat); }
    std::string ValueText(std::int32_t sample);

    void EnsureBuilt();
    void Build();
    bool HitTest(OmbraEngine::Vector2 point) override;
    void OnTouch();
    // The nearest point within the selected hit radius of p, or -1.
    std::int32_t NearestPoint(OmbraEngine::Vector2 p);
    void SelectPoint(std::int32_t index);
    void DeselectPoint();
    void ApplyColour(OmbraEngine::Color32 colour);
    void ApplyTheme(quarn::Ref<MapTheme> theme);

    void OnSelectedChanged(bool on) override;
    void OnFocusChanged(bool on) override;
    // The chart's hover is its own look: it posts no hover sounds.
    bool PlaysOwnSound(UiEventType type) override;
    void HandleRemovedFromContainer() override;

    quarn::Ref<PointList> GetPoints() { return Points; }
    quarn::Ref<DotList> GetDots() { return Dots; }
    quarn::Ref<MeshNode> GetLine() { return Line; }
    quarn::Ref<TextLabel> GetValueLabel() { return ValueLabel; }
    std::int32_t GetSelectedPoint() { return SelectedPoint; }
    std::int32_t GetStep() { return Step; }
    std::int32_t GetDesiredPoints() { return DesiredPoints; }

    QUARN_CLASS("Game", StatChart, Button);

private:
    // The bucket size has been searched (Step keeps its result, -1 for none).
    bool Searched = false;

    quarn::Ref<DailyStats> Stats();
    float BucketValue(std::int32_t a, std::int32_t s);
    void TweenDot(const quarn::Ref<MeshNode>& dot, float scale, std::int32_t alpha);
    void PlaceLabel(std::int32_t index);
};

class StatChartEntry final : public quarn::Object
{
public:
    std::int32_t Stat = 0;
    quarn::Ref<DotSwitch> Swatch;
    std::int32_t ColourIndex = 0;
    quarn::Ref<quarn::Object> Game;
    // The statistics screen (a StatChartScreen), or null.
    quarn::Ref<quarn::Object> Screen;
    quarn::Ref<StatChart> Chart;

    StatChartEntry(quarn::Ref<quarn::Object> game, quarn::Ref<quarn::Object> screen, std::int32_t stat);

    std::int32_t get_Stat() { return Stat; }
    void set_Stat(std::int32_t value) { Stat = value; }
    quarn::Ref<DotSwitch> get_Swatch() { return Swatch; }
    void set_Swatch(quarn::Ref<DotSwitch> value) { Swatch = value; }
    std::int32_t get_ColourIndex() { return ColourIndex; }

    void CreateChart(quarn::Ref<FocusGroup> group, float x, float y, float width, float height);
    void RemoveChart();
    bool IsChartVisible();
    void SetChartVisible(bool visible);
    bool IsChartSelected();
    void SetChartSelected(bool selected);
    void ForwardTouch();
    void SetColourIndex(std::int32_t index);
    void OnSwatchSwitched(quarn::Ref<DotSwitch> swatch);
    void ApplyTheme(quarn::Ref<MapTheme> theme);
    quarn::Ref<StatChart> GetChart() { return Chart; }

    QUARN_CLASS("Game", StatChartEntry, quarn::Object);

private:
    StatChartScreen* ScreenView();
};

}  // namespace Game
