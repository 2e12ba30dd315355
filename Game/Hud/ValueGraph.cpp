/*
 * Builds the axes once in the constructor and the plotted line anew, as its own mesh node, on each
 * Plot; one helper strokes both. Plot drops the old line first, then picks the end of the list,
 * checks the values, settles the limits and maps the points, so each early return leaves no series
 * behind. The plot member is the current line or null, which is how ClearPlot knows whether there
 * is something to detach.
 */
#include "Game/Hud/ValueGraph.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Geometry/ShapeParams.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;

namespace
{
constexpr std::int32_t kGraphCentredStroke = 2;
constexpr std::int32_t kGraphEngineLayer = 0;
const Color32 kGraphAxisColour(0, 0, 255, 255);
const Color32 kGraphPlotColour(255, 0, 0, 255);

// Gives null when the path yields no mesh, so callers test the result before adding it as a child.
Ref<MeshNode> StrokeGraphPath(const Ref<PointPath>& path, std::int32_t layer, Color32 colour)
{
    Ref<MeshData> mesh = path->CreateStroke(New<ShapeParams>(ValueGraph::kStrokeWidth, -1.0f, -1.0f),
                                            kGraphCentredStroke, true, nullptr, true, 0.0f);
    if (!mesh)
        return nullptr;
    auto node = New<MeshNode>(mesh, layer, kGraphEngineLayer, nullptr);
    node->set_Color(colour);
    return node;
}
}  // namespace

void ValueGraph::QuarnDescribe(quarn::ClassBuilder<ValueGraph>& quarnBuilder)
{
    QUARN_FIELD(layerIndex);
    QUARN_FIELD(width);
    QUARN_FIELD(height);
    QUARN_FIELD(plot);
    QUARN_METHOD(Plot);
    QUARN_METHOD(ClearPlot);
    QUARN_METHOD(GetPlot);
}

ValueGraph::ValueGraph(std::int32_t index, float graphWidth, float graphHeight)
    : layerIndex(index), width(graphWidth), height(graphHeight)
{
    // One path from the upper left over the lower left to the lower right corner, so both axes are
    // a single stroke.
    auto axes = New<PointPath>(false);
    axes->AddPoint(-width / 2.0f, height / 2.0f);
    axes->AddPoint(-width / 2.0f, -height / 2.0f);
    axes->AddPoint(width / 2.0f, -height / 2.0f);
    if (Ref<MeshNode> node = StrokeGraphPath(axes, layerIndex, kGraphAxisColour))
        AddChild(node);
}

void ValueGraph::Plot(Ref<ValueList> values, std::int32_t count, float minimum, float maximum)
{
    ClearPlot();
    if (!values || count < 2)
        return;
    // With 10 values and a count of 4 the indexes 6 to 9 are shown; with 3 values the start is
    // held at 0 and all three are.
    const std::int32_t end = values->Count();
    const std::int32_t start = std::max(0, end - count);
    if (end - start < 2)
        return;
    // This has to come before the search for the limits: a NaN compares false with everything, so
    // min, max and clamp would give no usable result. The index in the warning counts from the
    // start of the list, not from the first value shown.
    for (std::int32_t i = start; i < end; ++i)
    {
        if (!std::isfinite((*values)[i]))
        {
            OmbraEngine::Debug::LogWarning(
                quarn::Str("ValueGraph.Plot: value " + std::to_string(i) + " is not a number; nothing plotted"));
            return;
        }
    }
    float smallest = (*values)[start];
    float largest = smallest;
    for (std::int32_t i = start + 1; i < end; ++i)
    {
        smallest = std::min(smallest, (*values)[i]);
        largest = std::max(largest, (*values)[i]);
    }
    // Each limit is settled on its own, so a caller can fix the minimum at 0 and leave the maximum
    // to the data.
    if (minimum == kAutomatic)
        minimum = smallest;
    if (maximum == kAutomatic)
        maximum = largest;

    auto path = New<PointPath>(false);
    // The step depends on count, not on the number of values found: for a width of 100 and a count
    // of 5 it is 25, and three values land at -50, -25 and 0. The check for a count below 2 keeps
    // the divisor above zero.
    const float step = width / static_cast<float>(count - 1);
    for (std::int32_t k = 0; k < end - start; ++k)
    {
        const float v = (*values)[start + k];
        const float x = step * static_cast<float>(k) - width / 2.0f;
        // For a height of 100 and limits 0 and 10, a value of 7.5 gives 25, and 12 is clamped to
        // 50. The comparison avoids a division by zero; equal or reversed limits give a flat line
        // at mid-height.
        const float y =
            minimum < maximum ? height * std::clamp((v - minimum) / (maximum - minimum) - 0.5f, -0.5f, 0.5f) : 0.0f;
        path->AddPoint(x, y);
    }
    plot = StrokeGraphPath(path, layerIndex, kGraphPlotColour);
    if (plot)
        AddChild(plot);
}

void ValueGraph::ClearPlot()
{
    if (!plot)
        return;
    plot->RemoveFromContainer();
    plot = nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::ValueGraph);
