/*
 * Draws a report marker as two mesh nodes, a disc and a ring, and offers it to the network code
 * through a table of functions. Those functions take the marker as a plain Object and cast it
 * back, so callers need not know this type. The constructor puts both nodes into the world's map
 * view; later calls move, fade, scale, recolour or remove the pair together.
 */
#include "Game/Hud/ReportMarker.h"

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Network/Links/ReportMarkerHooks.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using quarn::Ref;

namespace
{

Ref<ReportMarker> MarkerOf(const Ref<quarn::Object>& marker)
{
    // An object that is not a ReportMarker comes back as null, which turns the hook call into a
    // no-op.
    return quarn::As<ReportMarker>(marker);
}

// The lambda runs for its side effect while static objects are set up; the bool just gives it
// something to initialise.
[[maybe_unused]] const bool s_ReportMarkerHooksInstalled = [] {
    g_ReportMarkerHooks.Create = [](Ref<WorldController> world) -> Ref<quarn::Object> {
        return quarn::New<ReportMarker>(world);
    };
    g_ReportMarkerHooks.SetPoint = [](Ref<quarn::Object> marker, float x, float y) {
        if (Ref<ReportMarker> m = MarkerOf(marker))
            m->SetPoint(x, y);
    };
    g_ReportMarkerHooks.SetAlpha = [](Ref<quarn::Object> marker, std::int32_t alpha) {
        if (Ref<ReportMarker> m = MarkerOf(marker))
            m->SetAlpha(alpha);
    };
    g_ReportMarkerHooks.SetScale = [](Ref<quarn::Object> marker, float value) {
        if (Ref<ReportMarker> m = MarkerOf(marker))
            m->SetScale(value);
    };
    g_ReportMarkerHooks.Remove = [](Ref<quarn::Object> marker) {
        if (Ref<ReportMarker> m = MarkerOf(marker))
            m->Remove();
    };
    g_ReportMarkerHooks.ApplyTheme = [](Ref<quarn::Object> marker, Ref<MapTheme> theme) {
        if (Ref<ReportMarker> m = MarkerOf(marker))
            m->ApplyTheme(theme);
    };
    return true;
}();

}  // namespace

ReportMarker::ReportMarker(Ref<WorldController> world)
{
    Ref<ShapeLibrary> library = ShapeLibrary::GetInstance();
    const std::int32_t depth = DrawLayers::IndexOf(DrawLayers::kStationFlashLayerName);
    disc = quarn::New<MeshNode>(library->GetUnitCircle(), depth, world->GetVariant(), nullptr);
    ring = quarn::New<MeshNode>(library->GetUnitRing(), depth, world->GetVariant(), nullptr);
    world->GetView()->GetLayer(MapView::kHaloLayer)->AddChild(disc);
    world->GetView()->GetLayer(MapView::kEffectsLayer)->AddChild(ring);
    // Colour and scale go through the setters, which need both nodes to exist.
    ApplyTheme(world->GetTheme());
    SetScale(1.0f);
}

void ReportMarker::SetPoint(float x, float y)
{
    disc->SetPosition(x, y);
    ring->SetPosition(x, y);
}

void ReportMarker::SetAlpha(std::int32_t alpha)
{
    disc->set_Alpha(alpha);
    ring->set_Alpha(alpha);
}

void ReportMarker::SetScale(float value)
{
    scale = value;
    // The meshes are of unit size, so a node's scale is its radius: a value of 2 gives a disc of
    // 40 and a ring of 28.
    disc->set_Scale(kDiscRadius * value);
    ring->set_Scale(kRingRadius * value);
}

void ReportMarker::Remove()
{
    // The fields keep their nodes, so later setter calls still have something to act on.
    disc->RemoveFromContainer();
    ring->RemoveFromContainer();
}

void ReportMarker::ApplyTheme(Ref<MapTheme> theme)
{
    OmbraEngine::Color32 colour = UiPalette::Get(kPaletteEntry)->Resolve(theme);
    // The ring takes the resolved colour before the alpha is overwritten for the disc; the other
    // way round the ring would turn faint too. 0x40 is 64 of 255.
    ring->set_Color(colour);
    colour.a = kDiscAlpha;
    disc->set_Color(colour);
}

void ReportMarker::QuarnDescribe(quarn::ClassBuilder<ReportMarker>& quarnBuilder)
{
    QUARN_FIELD(disc);
    QUARN_FIELD(ring);
    QUARN_FIELD(scale);
    QUARN_METHOD(SetPoint);
    QUARN_METHOD(SetAlpha);
    QUARN_METHOD(SetScale);
    QUARN_METHOD(GetScale);
    QUARN_METHOD(Remove);
    QUARN_METHOD(ApplyTheme);
}

}  // namespace Game

QUARN_DEFINE(Game::ReportMarker);
