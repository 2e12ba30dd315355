#pragma once
// MapView: the scene-graph side of a world's map: three nested root
// containers and seventeen drawing layers, children of the innermost root
// in index order (layer 0 is drawn first, 16 last). Layer 1 holds the fill
// and outline nodes of the map's areas (its regions); layer 13, the marker
// layer, keeps its children's size on screen whatever the zoom.
//
// Built ahead of the world's view: this builds the roots and the layers and
// gives them out; the transform (position, zoom, rotation, pivot, stage
// transform), the conversions and attaching come with the map view.
// GetLayer outside 0-16 raises IndexOutOfRangeException. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapView final : public quarn::Object
{
public:
    static constexpr std::int32_t kLayerCount = 17;
    static constexpr std::int32_t kRootCount = 3;
    static constexpr std::int32_t kRegionLayer = 1;
    static constexpr std::int32_t kMarkerLayer = 13;

    quarn::Ref<InverseScaleContainer> markerLayer;
    quarn::Ref<quarn::Array<quarn::Ref<SceneContainer>>> layers;
    quarn::Ref<quarn::Array<quarn::Ref<SceneContainer>>> roots;
    bool stageTransform = false;

    MapView();

    quarn::Ref<SceneContainer> GetLayer(std::int32_t index) { return layers[index]; }
    quarn::Ref<SceneContainer> GetRoot(std::int32_t index) { return roots[index]; }

    QUARN_CLASS("Game", MapView, quarn::Object)
    {
        QUARN_FIELD(markerLayer);
        QUARN_FIELD(layers);
        QUARN_FIELD(roots);
        QUARN_FIELD(stageTransform);
        QUARN_METHOD(GetLayer);
        QUARN_METHOD(GetRoot);
    }
};

}  // namespace Game
