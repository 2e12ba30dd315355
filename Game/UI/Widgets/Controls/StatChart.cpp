/*
 * Draws one statistic of a game as a line chart with a dot at each point, and gives a statistics
 * screen an entry that owns such a chart with its colour swatch. The chart reads its samples
 * through g_StatChartHooks, groups neighbouring days into buckets of Step samples, smooths them
 * and scales them into Area. Nodes are not made in the constructor but by EnsureBuilt when the
 * chart is first shown, and colour reaches only nodes that exist by then. Points and Dots are
 * filled together, so one index serves both and, times Step, leads back to the sample. A touch
 * goes from the entry to OnTouch, which picks a point and fills the label, while selection and
 * hover only tween line and dots.
 */
#include "Game/UI/Widgets/Controls/StatChart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/Segment2D.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Geometry/ShapeParams.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Stats/DailyStats.h"
#include "Game/UI/Screens/GameMath.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Core/FocusGroup.h"
#include "Game/UI/Widgets/Core/TextLabel.h"
#include "Game/UI/Widgets/Switches/DotSwitch.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{
// The stroke of the line: centred on the path, welded, with its fringe.
constexpr std::int32_t kChartCentredStroke = 2;
constexpr std::int32_t kChartEngineLayer = 0;
// Label alignments (LabelNode): 1 left, 2 right.
constexpr std::int32_t kChartLeftAligned = 1;
constexpr std::int32_t kChartRightAligned = 2;
// A point turning more steeply than this opens its label to the right.
constexpr float kChartSteepAngle = 10.0f;
// Compared with a vector that points back from the next point to this one, for which a level line
// gives 180 degrees. 170 therefore allows the same 10 degrees of slope as kChartSteepAngle.
constexpr float kChartBackAngle = 170.0f;

// Starts the tween without stopping an earlier one on the node; a caller that wants to replace a
// running tween kills it first, as OnSelectedChanged does.
void ChartTweenAlpha(const Ref<quarn::Object>& node, std::int32_t alpha)
{
    Ref<TweenConfig> config = New<TweenConfig>()
                                  ->AddIntProperty(quarn::Str(NodeTweens::kAlpha), alpha, false)
                                  ->SetEaseType(StatChart::kEaseType);
    TweenManager::To(node, StatChart::kTweenSeconds, config);
}

std::string ChartDecimal(std::int32_t number)
{
    // The longest 32-bit number, -2147483648, takes 11 characters. to_chars writes no terminating
    // zero, so the string is cut at result.ptr.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    return std::string(digits, result.ptr);
}
}  // namespace

void StatChart::QuarnDescribe(quarn::ClassBuilder<StatChart>& quarnBuilder)
{
    QUARN_FIELD(Game);
    QUARN_FIELD(Stat);
    QUARN_FIELD(Area);
    QUARN_FIELD(Points);
    QUARN_FIELD(BucketCache);
    QUARN_FIELD(Line);
    QUARN_FIELD(Dots);
    QUARN_FIELD(ValueLabel);
    QUARN_FIELD(SelectedPoint);
    QUARN_FIELD(DesiredPoints);
    QUARN_FIELD(Step);
    QUARN_METHOD(EnsureBuilt);
    QUARN_METHOD(Build);
    QUARN_METHOD(OnTouch);
    QUARN_METHOD(SelectPoint);
    QUARN_METHOD(DeselectPoint);
    QUARN_METHOD(ApplyColour);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(GetSampleCount);
}

StatChart::StatChart(Ref<quarn::Object> game, std::int32_t stat, Ref<FocusGroup> group, float x, float y, float width,
                     float height)
    : Button(group), Game(game), Stat(stat), Area(x, y, width, height), Points(New<PointList>()),
      BucketCache(New<BucketMap>()), Dots(New<DotList>()), DesiredPoints(ComputeDesiredPoints(width))
{
    AudioTag = kAudioTag;
    IsToggle = true;
}

// Scales 19 points per 512 units of width, rounded up, with a minimum of 5 and always odd. A width
// of 512 gives 19; 256 gives 9.5, then 10, then 11.
std::int32_t StatChart::ComputeDesiredPoints(float width)
{
    std::int32_t desired = std::max(5, static_cast<std::int32_t>(std::ceil(width / 512.0f * 19.0f)));
    if (desired % 2 == 0)
        ++desired;
    return desired;
}

// Finds how many samples one point stands for, trying bucket counts from about half of desired up
// to desired and preferring the one whose last, partly filled bucket lacks the fewest samples. For
// 100 samples and 19 desired, lo is 10 and middle 14: 14 buckets of 7 leave 2 over (5 short), 16
// of 6 leave 4 (2 short), 10 of 10 leave none, so the result is 10. Returns -1 when no count fits.
std::int32_t StatChart::ChooseStep(std::int32_t samples, std::int32_t desired)
{
    if (desired >= samples)
        return 1;
    const std::int32_t lo = static_cast<std::int32_t>((desired + 1) * 0.5f);
    const std::int32_t middle = static_cast<std::int32_t>((desired + lo) * 0.5f);
    std::int32_t chosen = -1;
    std::int32_t shortfall = 0;
    if (middle > 0)
    {
        const std::int32_t m = std::max(1, samples / middle);
        const std::int32_t r = samples - middle * m;
        // A remainder equal to m is accepted here: it fills one more bucket exactly and counts as
        // no shortfall. 105 samples in 14 buckets of 7 leave 7, which makes a fifteenth full
        // bucket.
        if (r >= 0 && r <= m)
        {
            chosen = m;
            shortfall = middle * m == samples ? 0 : m - r;
        }
    }
    // Moves outwards from the middle, the smaller count first. Since a later candidate must be
    // strictly better, a tie keeps the count nearer the middle.
    for (std::int32_t i = 1; i <= desired - middle; ++i)
    {
        for (const std::int32_t h : {middle - i, middle + i})
        {
            if (h < lo || h > desired || h <= 0)
                continue;
            const std::int32_t m = std::max(1, samples / h);
            const std::int32_t r = samples - h * m;
            // A remainder of m or more would need at least one further full bucket, so h would no
            // longer describe the division.
            if (r < 0 || r >= m)
                continue;
            const std::int32_t candidate = h * m == samples ? 0 : m - r;
            if (chosen < 0 || candidate < shortfall)
            {
                chosen = m;
                shortfall = candidate;
            }
        }
    }
    return chosen;
}

std::int32_t StatChart::PointCount(std::int32_t samples, std::int32_t step)
{
    // Also turns the -1 of a failed ChooseStep into 0 points, on which Build stops.
    if (step <= 0 || samples < 2)
        return 0;
    // Rounds (samples - 1) / step up; a remainder adds one more point for the tail. 100 samples at
    // step 7 give 15 + 1 = 16 points, and the last index, 15 * 7 = 105, lies past the data, which
    // is why Build and SelectPoint clamp to the last sample.
    std::int32_t count = (samples - 1 + step - 1) / step;
    if (samples % step != 0)
        ++count;
    return count;
}

std::string StatChart::FormatValue(float value, std::int32_t decimals, bool numeric)
{
    // Large enough for the longest finite float: a sign, 39 digits, the point and 9 decimals make
    // 50 characters.
    char buffer[64];
    if (numeric)
    {
        const std::int32_t places = std::clamp(decimals, 0, 9);
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, places);
        std::string text(buffer, result.ptr);
        // Zeros are stripped only behind a decimal point; without this test "100" would shrink to
        // "1".
        if (text.find('.') != std::string::npos)
        {
            while (text.size() > 1 && text.back() == '0')
                text.pop_back();
            if (!text.empty() && text.back() == '.')
                text.pop_back();
        }
        return text;
    }
    const float minutes = std::floor(value);
    // The cap keeps the seconds part within 0 to 59 for a non-negative value, so the text never
    // reads ":60".
    const float seconds = std::min(59.0f, std::floor((value - minutes) * 60.0f));
    std::string text = ChartDecimal(static_cast<std::int32_t>(minutes));
    text += ':';
    const std::int32_t whole = static_cast<std::int32_t>(seconds);
    if (whole < 10)
        text += '0';
    text += ChartDecimal(whole);
    return text;
}

// Null without a game or without the hook. GetSampleCount turns that into 0, and Build tests both
// before it reads any value.
Ref<DailyStats> StatChart::Stats()
{
    return g_StatChartHooks.GetStats && Game ? g_StatChartHooks.GetStats(Game) : nullptr;
}

std::int32_t StatChart::GetSampleCount()
{
    Ref<DailyStats> stats = Stats();
    // Days count from 0, so day 0 already has one sample.
    return stats ? stats->GetDay() + 1 : 0;
}

// Reduces the samples around a to one value: the maximum or the average, as the series asks. Only
// the chart's own statistic is cached, keyed by sample index, because the key carries no series;
// other series are computed on every call. It needs Stats() to be non-null.
float StatChart::BucketValue(std::int32_t a, std::int32_t s)
{
    if (s == Stat)
        if (float cached = 0.0f; BucketCache->TryGetValue(a, cached))
            return cached;
    Ref<DailyStats> stats = Stats();
    const std::int32_t n = GetSampleCount();
    Ref<StatSeries> series = stats->GetSeries(s);
    const bool maximum = series->GetUseMaximum() != 0;
    // The window is half open and centred on a: with Step 10 and a = 20 it covers samples 15 to
    // 24. At Step 1 both halves truncate to 0, and the lower limit of 1 for the upper bound keeps
    // the sample itself in.
    const std::int32_t from = static_cast<std::int32_t>(-Step * 0.5f);
    const std::int32_t to = std::max(static_cast<std::int32_t>(Step * 0.5f), 1);
    float result = 0.0f;
    float sum = 0.0f;
    std::int32_t taken = 0;
    for (std::int32_t i = from; i < to; ++i)
    {
        const std::int32_t sample = a + i;
        // Samples outside the data are left out and not counted, so a window at the edge averages
        // fewer values: a = 0 with Step 10 uses samples 0 to 4.
        if (sample < 0 || sample > n - 1)
            continue;
        const float value = stats->Get(s, sample);
        // Starting from 0, a maximum never comes out negative.
        result = std::max(result, value);
        sum += value;
        ++taken;
    }
    if (!maximum)
        result = taken > 0 ? sum / static_cast<float>(taken) : 0.0f;
    if (s == Stat)
        BucketCache->Set(a, result);
    return result;
}

// The smoothed value is a weighted mean of the bucket and its neighbours, Step samples apart,
// rounded to the decimals of the series. Build and the label both use it, so the text agrees with
// the drawn height.
float StatChart::ValueAt(std::int32_t a, bool smooth, std::int32_t s)
{
    const float bucket = BucketValue(a, s);
    if (!smooth)
        return bucket;
    Ref<StatSeries> series = Stats()->GetSeries(s);
    const std::int32_t radius = series->GetSmoothing();
    const std::int32_t n = GetSampleCount();
    // The bucket is counted here and again at j = 0, which gives the centre double weight. With
    // radius 1, neighbours 1 and 3 and centre 4, the result is (4 + 1 + 4 + 3) / 4 = 3. Radius 0
    // returns the bucket itself, rounded.
    float sum = bucket;
    float weights = 1.0f;
    for (std::int32_t j = -radius; j <= radius; ++j)
    {
        const std::int32_t sample = a + j * Step;
        if (sample < 0 || sample > n - 1)
            continue;
        sum += BucketValue(sample, s);
        weights += 1.0f;
    }
    // One decimal gives a scale of 10, so 2.34 becomes round(23.4) / 10 = 2.3.
    const float scale = std::pow(10.0f, static_cast<float>(std::clamp(series->GetDecimals(), 0, 9)));
    return std::round(sum / weights * scale) / scale;
}

std::string StatChart::ValueText(std::int32_t sample)
{
    Ref<StatSeries> series = Stats()->GetSeries(Stat);
    return FormatValue(ValueAt(sample, true), series->GetDecimals(), series->GetShown() != 0);
}

// Can be called on every show. While there are fewer than two samples, Build returns before its
// search, so a later call tries again; the label is made once, even for a chart without points.
void StatChart::EnsureBuilt()
{
    // A chart whose bucket search found no size stays empty: it was built
    // once and adds no nodes again.
    if (Points->Count() == 0 && !(Searched && Step == -1))
        Build();
    if (ValueLabel)
        return;
    Ref<MapTheme> theme = g_StatChartHooks.GetTheme && Game ? g_StatChartHooks.GetTheme(Game) : nullptr;
    ValueLabel = New<TextLabel>(theme, LocalisationManager::GetInstance()->GetCurrentTable(), quarn::Str(""),
                                FontSlots::Get(kLabelFontEntry), UiPalette::Get(kLabelColourEntry), false,
                                ShapeLibrary::Layers()->GetLayer25Index(), TextLabel::kNoWrap, 0, nullptr);
    ValueLabel->pixelSnap = true;
    ValueLabel->set_IsVisible(false);
    AddChild(ValueLabel);
}

// Chooses the step, measures the value range, then creates one point and one dot per bucket and
// the line through them. It only adds to Points and Dots, so it has to start with both empty.
void StatChart::Build()
{
    Ref<DailyStats> stats = Stats();
    const std::int32_t n = GetSampleCount();
    if (!stats || n < 2)
        return;
    if (!Searched)
    {
        // The step is fixed by the first search. Cached buckets and the mapping from point to
        // sample depend on it, so changing it later would invalidate both.
        Step = ChooseStep(n, DesiredPoints);
        Searched = true;
    }
    const std::int32_t count = PointCount(n, Step);
    if (count == 0)
        return;

    // The range spans all related series and not just this one, so charts of one group built with
    // the same samples and step share a vertical scale.
    Ref<DailyStats::IndexList> group = stats->GetRelatedSeries(Stat);
    float low = std::numeric_limits<float>::max();
    float high = std::numeric_limits<float>::lowest();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::int32_t m = std::min(i * Step, n - 1);
        for (const std::int32_t s : *group)
        {
            const float value = ValueAt(m, true, s);
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }

    auto path = New<PointPath>(false);
    Ref<ShapeLibrary> library = ShapeLibrary::GetInstance();
    const std::int32_t dotLayer = ShapeLibrary::Layers()->GetLayer20Index();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const std::int32_t m = std::min(i * Step, n - 1);
        // The position follows the sample, not the point index, so a clamped last point sits
        // closer to its neighbour and ends on the right edge. With 100 samples and width 198,
        // sample 50 lies 100 units from Area.x.
        const float x = Area.x + Area.width * static_cast<float>(m) / static_cast<float>(n - 1);
        // Equal values would divide by zero, so a flat range is put on Area.y. Otherwise, with low
        // 10, high 30 and height 200, a value of 15 lies 50 units from Area.y.
        const float y = low == high ? Area.y : Area.y + (ValueAt(m, true) - low) / (high - low) * Area.height;
        Points->Add(Vector2(x, y));
        path->AddPoint(x, y);
        auto dot = New<MeshNode>(library->GetUnitCircle(), dotLayer, kChartEngineLayer, nullptr);
        // Dots start at scale 0 and show only once hovering or selection tweens them larger.
        dot->set_Scale(0.0f);
        dot->SetPosition(x, y);
        AddChild(dot);
        Dots->Add(dot);
    }

    Ref<MeshData> stroke = path->CreateStroke(New<ShapeParams>(kStrokeWidth, -1.0f, -1.0f), kChartCentredStroke, true,
                                              nullptr, true, 0.0f);
    Line = New<MeshNode>(stroke, dotLayer, kChartEngineLayer, nullptr);
    Line->set_Alpha(kLineAlpha);
    AddChild(Line);
}

// Measures the squared distance to the nearest line segment, so the whole line reacts and not just
// its points. Without points the distance stays at its maximum and nothing is hit.
bool StatChart::HitTest(Vector2 point)
{
    const float limit = IsSelected ? kSelectedHitRadiusSquared : kHitRadiusSquared;
    const std::int32_t count = Points->Count();
    float nearest = std::numeric_limits<float>::max();
    for (std::int32_t i = 0; i + 1 < count; ++i)
        nearest =
            std::min(nearest, Geometry2D::SqrDistancePointSegment(Segment2D((*Points)[i], (*Points)[i + 1]), point));
    // A single point forms no segment, which happens with two samples at step 1, so its own
    // distance is used.
    if (count == 1)
        nearest = ((*Points)[0] - point).SqrMagnitude();
    return nearest < limit;
}

std::int32_t StatChart::NearestPoint(Vector2 p)
{
    std::int32_t best = -1;
    // Starting at the limit makes it the search radius: the result is -1 when no point is closer,
    // and of two equally near points the first wins.
    float bestDistance = kSelectedHitRadiusSquared;
    for (std::int32_t i = 0; i < Points->Count(); ++i)
    {
        const float distance = ((*Points)[i] - p).SqrMagnitude();
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// A touch that hits the line but is not near enough to a point clears the current selection.
void StatChart::OnTouch()
{
    const std::int32_t index = NearestPoint(GetLocalMousePosition());
    if (index >= 0)
        SelectPoint(index);
    else
        DeselectPoint();
}

void StatChart::TweenDot(const Ref<MeshNode>& dot, float scale, std::int32_t alpha)
{
    // Without this, a tween still running on the dot would go on writing the same scale and alpha
    // as the new one.
    TweenManager::KillTweensOf(dot);
    Ref<TweenConfig> config = New<TweenConfig>()
                                  ->AddFloatProperty(quarn::Str(NodeTweens::kScale), false, scale)
                                  ->AddIntProperty(quarn::Str(NodeTweens::kAlpha), alpha, false)
                                  ->SetEaseType(kEaseType);
    TweenManager::To(dot, kTweenSeconds, config);
}

// Moves the highlight to another dot and writes its day and value into the label. Selecting the
// current point again does nothing, so a repeated touch neither restarts the tween nor hides the
// label.
void StatChart::SelectPoint(std::int32_t index)
{
    if (index == SelectedPoint || index < 0 || index >= Dots->Count())
        return;
    if (SelectedPoint >= 0)
        TweenDot((*Dots)[SelectedPoint], kDotScale, 255);
    SelectedPoint = index;
    TweenDot((*Dots)[index], kSelectedDotScale, 255);

    const std::int32_t n = GetSampleCount();
    // Must match the mapping in Build, or the label would describe another sample than the dot.
    // With Step 10, point 3 is sample 30, shown as day 31 because samples count from 0.
    const std::int32_t sample = std::min(index * Step, n - 1);
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    Ref<StringKey::Parameters> dayParameters = StringKey::NewParameters();
    dayParameters->Set(TextParam::Day, quarn::Str(ChartDecimal(sample + 1)));
    Ref<StringKey::Parameters> valueParameters = StringKey::NewParameters();
    valueParameters->Set(TextParam::Number, quarn::Str(ValueText(sample)));
    Ref<StatSeries> series = Stats()->GetSeries(Stat);
    const LocalizedString day = locale->Format(StringKey(TextId::StatDay, dayParameters));
    // The amount is passed as a number beside the formatted text, since the text may have the
    // minutes form and cannot serve as an amount.
    const LocalizedString value =
        locale->Format(StringKey::StringKeyFromAmount(series->GetUnitText(), valueParameters, ValueAt(sample, true)));
    std::string joined = day.text ? day.text->ToUtf8() : std::string();
    joined += '\n';
    if (value.text)
        joined += value.text->ToUtf8();
    if (ValueLabel)
    {
        ValueLabel->SetText(locale, quarn::Str(joined));
        PlaceLabel(index);
        ValueLabel->set_IsVisible(true);
    }
}

// Picks the side of the point on which the label sits, from the slopes of the two adjoining
// segments. The default is right aligned with a negative x offset. The first point always gets the
// left-aligned form and the last of several points the right-aligned one, so at both ends the text
// runs inwards.
void StatChart::PlaceLabel(std::int32_t index)
{
    const std::int32_t last = Points->Count() - 1;
    const Vector2 at = (*Points)[index];
    const Vector2 fromPrevious = index > 0 ? at - (*Points)[index - 1] : Vector2(0.0f, 0.0f);
    // Points backwards, from the next point to this one, hence the comparison with kChartBackAngle
    // rather than with a small angle.
    const Vector2 fromNext = index < last ? at - (*Points)[index + 1] : Vector2(0.0f, 0.0f);
    const float v = index > 0 ? GameUtil::AngleDegrees(fromPrevious.x, fromPrevious.y) : 0.0f;
    const float y = index < last ? GameUtil::AngleDegrees(fromNext.x, fromNext.y) : 0.0f;
    std::int32_t alignment = kChartRightAligned;
    Vector2 offset(-kLabelOffsetX, kLabelOffsetY);
    if (index == 0 || v >= kChartSteepAngle)
    {
        // The next segment rises, or falls by less than 10 degrees. For the last point y is 0, so
        // it takes the other branch and keeps its right alignment.
        if (y < 0.0f || y > kChartBackAngle)
        {
            alignment = kChartLeftAligned;
            offset = Vector2(kLabelOffsetX, kLabelOffsetY);
        }
        else
        {
            // The line comes up steeply and then falls away, or ends here, so the label goes to
            // the opposite vertical side of the point.
            offset.y = -kLabelOffsetY;
            if (index == 0)
            {
                alignment = kChartLeftAligned;
                offset.x = kLabelOffsetX;
            }
        }
    }
    ValueLabel->set_Alignment(alignment);
    ValueLabel->SetPosition(at.x + offset.x, at.y + offset.y);
}

// Returns the dot to the normal size of a selected chart, not to 0, because the other dots stay
// visible.
void StatChart::DeselectPoint()
{
    if (SelectedPoint < 0)
        return;
    if (SelectedPoint < Dots->Count())
        TweenDot((*Dots)[SelectedPoint], kDotScale, 255);
    if (ValueLabel)
        ValueLabel->set_IsVisible(false);
    SelectedPoint = -1;
}

// Colours only the nodes that exist and does not remember the colour, so it has to be applied
// after the chart has been built.
void StatChart::ApplyColour(Color32 colour)
{
    if (Line)
        Line->set_Color(colour);
    for (const Ref<MeshNode>& dot : *Dots)
        dot->set_Color(colour);
}

// Reaches the label alone; line and dots get their colour through ApplyColour.
void StatChart::ApplyTheme(Ref<MapTheme> theme)
{
    if (ValueLabel)
        ValueLabel->SetTheme(theme);
}

void StatChart::OnSelectedChanged(bool on)
{
    if (!get_IsVisible())
        return;
    // Comes before the loop over the dots: the tween it starts on the old point's dot is then
    // replaced by TweenDot, like that of every other dot.
    if (on)
        DeselectPoint();
    if (Line)
    {
        TweenManager::KillTweensOf(Line);
        ChartTweenAlpha(Line, on ? 255 : kLineAlpha);
    }
    for (const Ref<MeshNode>& dot : *Dots)
        TweenDot(dot, on ? kDotScale : 0.0f, on ? 255 : kLineAlpha);
    if (on)
        MoveToFront();
}

void StatChart::OnFocusChanged(bool on)
{
    // A selected chart keeps its full emphasis whether or not it has the focus.
    if (!get_IsVisible() || IsSelected)
        return;
    if (Line)
        ChartTweenAlpha(Line, on ? 255 : kLineAlpha);
    for (const Ref<MeshNode>& dot : *Dots)
    {
        Ref<TweenConfig> config =
            New<TweenConfig>()
                ->AddFloatProperty(quarn::Str(NodeTweens::kScale), false, on ? kHoverDotScale : 0.0f)
                ->AddIntProperty(quarn::Str(NodeTweens::kAlpha), on ? 255 : 0, false)
                ->SetEaseType(kEaseType);
        TweenManager::To(dot, kTweenSeconds, config);
    }
    MoveToFront();
}

bool StatChart::PlaysOwnSound(UiEventType type)
{
    return type == UiEventType::HoverStarted || type == UiEventType::HoverEnded;
}

void StatChart::HandleRemovedFromContainer()
{
    Button::HandleRemovedFromContainer();
    DetachSingleTouch();
}

// ---- StatChartEntry ----

void StatChartEntry::QuarnDescribe(quarn::ClassBuilder<StatChartEntry>& quarnBuilder)
{
    QUARN_FIELD(Stat);
    QUARN_FIELD(Swatch);
    QUARN_FIELD(ColourIndex);
    QUARN_FIELD(Game);
    QUARN_FIELD(Screen);
    QUARN_FIELD(Chart);
    QUARN_METHOD(get_Stat);
    QUARN_METHOD(set_Stat);
    QUARN_METHOD(get_Swatch);
    QUARN_METHOD(set_Swatch);
    QUARN_METHOD(get_ColourIndex);
    QUARN_METHOD(CreateChart);
    QUARN_METHOD(RemoveChart);
    QUARN_METHOD(IsChartVisible);
    QUARN_METHOD(SetChartVisible);
    QUARN_METHOD(IsChartSelected);
    QUARN_METHOD(SetChartSelected);
    QUARN_METHOD(ForwardTouch);
    QUARN_METHOD(SetColourIndex);
    QUARN_METHOD(OnSwatchSwitched);
    QUARN_METHOD(ApplyTheme);
}

StatChartEntry::StatChartEntry(Ref<quarn::Object> game, Ref<quarn::Object> screen, std::int32_t stat)
    : Stat(stat), Game(game), Screen(screen)
{
}

// The screen is held as a plain object and cast on each use; the result is null when it is not a
// StatChartScreen, so callers test it.
StatChartScreen* StatChartEntry::ScreenView()
{
    return dynamic_cast<StatChartScreen*>(Screen.Get());
}

// The chart starts hidden and without nodes, and is not added to a container here.
// SetChartVisible(true) builds its content.
void StatChartEntry::CreateChart(Ref<FocusGroup> group, float x, float y, float width, float height)
{
    Chart = New<StatChart>(Game, Stat, group, x, y, width, height);
    Chart->set_IsVisible(false);
}

void StatChartEntry::RemoveChart()
{
    if (!Chart)
        return;
    Chart->RemoveFromContainer();
    Chart = nullptr;
}

bool StatChartEntry::IsChartVisible()
{
    return Chart && Chart->get_IsVisible();
}

void StatChartEntry::SetChartVisible(bool visible)
{
    if (!Chart)
        return;
    Chart->set_IsVisible(visible);
    // Building waits for the first show, so statistics that are never displayed cost no nodes.
    // Hiding also takes back the selection.
    if (visible)
        Chart->EnsureBuilt();
    else if (Chart->get_IsSelected())
        Chart->set_IsSelected(false);
}

bool StatChartEntry::IsChartSelected()
{
    return Chart && Chart->get_IsSelected();
}

void StatChartEntry::SetChartSelected(bool selected)
{
    if (Chart)
        Chart->set_IsSelected(selected);
}

void StatChartEntry::ForwardTouch()
{
    if (Chart)
        Chart->OnTouch();
}

void StatChartEntry::SetColourIndex(std::int32_t index)
{
    // Stored even when no theme can be reached, so get_ColourIndex reports the choice although
    // nothing has been recoloured yet.
    ColourIndex = index;
    StatChartScreen* screen = ScreenView();
    Ref<MapTheme> theme = screen ? screen->GetChartTheme() : nullptr;
    if (!theme)
        return;
    const Color32 colour = theme->GetEntry(index, false);
    if (Swatch)
        Swatch->SetCustomColour(colour);
    if (Chart)
        Chart->ApplyColour(colour);
}

// The entry changes nothing itself: it reports its statistic and the new switch state to the
// screen, which decides what happens to the chart.
void StatChartEntry::OnSwatchSwitched(Ref<DotSwitch> swatch)
{
    if (StatChartScreen* screen = ScreenView(); screen && swatch)
        screen->OnStatisticSwitched(Stat, swatch->IsOn);
}

void StatChartEntry::ApplyTheme(Ref<MapTheme> theme)
{
    if (Chart)
        Chart->ApplyTheme(theme);
}

}  // namespace Game

QUARN_DEFINE(Game::StatChart);
QUARN_DEFINE(Game::StatChartEntry);
