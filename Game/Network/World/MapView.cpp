#include "Game/Network/World/MapView.h"

namespace Game
{

MapView::MapView()
    : layers(quarn::Array<quarn::Ref<SceneContainer>>::New(kLayerCount)),
      roots(quarn::Array<quarn::Ref<SceneContainer>>::New(kRootCount))
{
    for (std::int32_t i = 0; i < kRootCount; ++i)
        roots[i] = quarn::New<SceneContainer>();
    roots[0]->AddChild(GetRoot(1));
    roots[1]->AddChild(GetRoot(2));
    markerLayer = quarn::New<InverseScaleContainer>();
    layers[kMarkerLayer] = markerLayer;
    for (std::int32_t i = 0; i < kLayerCount; ++i)
        if (!layers[i])
            layers[i] = quarn::New<SceneContainer>();
    for (std::int32_t i = 0; i < kLayerCount; ++i)
        roots[2]->AddChild(GetLayer(i));
}

}  // namespace Game

QUARN_DEFINE(Game::MapView);
