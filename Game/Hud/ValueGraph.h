#pragma once
// ValueGraph: a small line graph for diagnostics: a left and a bottom axis
// (blue) round a width × height box centred on the node, and at most one
// plotted series (red) over it.
//
// Contract:
// - Plot shows the last `count` values: the k-th at x = w / (count - 1) · k
//   - w / 2, so fewer values than `count` fill only the left part; y maps
//   [minimum, maximum] onto [-h / 2, h / 2], clamped to the box, and is 0
//   when the limits are equal. A limit of -1 is taken from the values shown.
// - Fewer than two values shown, or a count below 2, draw nothing; a value
//   that is not finite skips the plot with one warning. Either way the old
//   plot is gone.
// Strokes are 2 wide in the layer index given. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"

namespace Game
{

class MeshNode;

class ValueGraph final : public SceneContainer
{
public:
    static constexpr float kStrokeWidth = 2.0f;
    // The limit that is taken from the values.
    static constexpr float kAutomatic = -1.0f;

    using ValueList = quarn::List<float>;

    std::int32_t layerIndex = 0;
    float width = 0.0f;
    float height = 0.0f;
    quarn::Ref<MeshNode> plot;

    ValueGraph(std::int32_t index, float graphWidth, float graphHeight);

    void Plot(quarn::Ref<ValueList> values, std::int32_t count, float minimum, float maximum);
    void ClearPlot();
    quarn::Ref<MeshNode> GetPlot() { return plot; }

    QUARN_CLASS("Game", ValueGraph, SceneContainer);
};

}  // namespace Game
