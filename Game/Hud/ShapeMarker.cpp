/*
 * Keeps two mesh nodes in step as one marker: each setter hands the same value to both, so neither
 * node needs to know of the other. The constructor is the one place that reads the world; it
 * colours the nodes before they join the map view, and from then on the marker works through its
 * own two references.
 */
#include "Game/Hud/ShapeMarker.h"

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using quarn::Ref;

ShapeMarker::ShapeMarker(Ref<WorldController> world)
{
    // Each node gets a draw layer index here and a parent container below. The two are chosen
    // separately, so changing the depth of a part means looking at both.
    Ref<ShapeLibrary> shapes = ShapeLibrary::GetInstance();
    ring = quarn::New<MeshNode>(shapes->GetMarkerRing(), DrawLayers::IndexOf(DrawLayers::kStationEffectsLayerName),
                                world->GetVariant(), nullptr);
    dot = quarn::New<MeshNode>(shapes->GetMarkerDot(), DrawLayers::IndexOf(DrawLayers::kStationFlashLayerName),
                               world->GetVariant(), nullptr);
    ApplyTheme(world->GetTheme());
    Ref<MapView> view = world->GetView();
    view->GetLayer(MapView::kEffectsLayer)->AddChild(ring);
    view->GetLayer(MapView::kMarkerLayer)->AddChild(dot);
}

void ShapeMarker::Remove()
{
    // The members keep their nodes, so the setters can still be called afterwards; no method here
    // adds the nodes to a layer again.
    ring->RemoveFromContainer();
    dot->RemoveFromContainer();
}

void ShapeMarker::SetPosition(float x, float y)
{
    ring->SetPosition(x, y);
    dot->SetPosition(x, y);
}

void ShapeMarker::set_Alpha(std::int32_t value)
{
    Alpha = value;
    ring->set_Alpha(value);
    dot->set_Alpha(value);
}

void ShapeMarker::set_Scale(float value)
{
    Scale = value;
    ring->set_Scale(value);
    dot->set_Scale(value);
}

void ShapeMarker::ApplyTheme(Ref<MapTheme> theme)
{
    // Resolved once for both nodes. The theme is not kept, so a theme change shows only after
    // another call.
    const OmbraEngine::Color32 colour = UiPalette::Get(kPaletteEntry)->Resolve(theme);
    ring->set_Color(colour);
    dot->set_Color(colour);
}

void ShapeMarker::QuarnDescribe(quarn::ClassBuilder<ShapeMarker>& quarnBuilder)
{
    QUARN_FIELD(ring, quarn::FieldFlags::Private);
    QUARN_FIELD(dot, quarn::FieldFlags::Private);
    QUARN_FIELD(Alpha);
    QUARN_FIELD(Scale);
    QUARN_METHOD(Remove);
    QUARN_METHOD(SetPosition);
    QUARN_METHOD(get_Alpha);
    QUARN_METHOD(set_Alpha);
    QUARN_METHOD(get_Scale);
    QUARN_METHOD(set_Scale);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(GetRing);
    QUARN_METHOD(GetDot);
}

}  // namespace Game

QUARN_DEFINE(Game::ShapeMarker);
