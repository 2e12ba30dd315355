/*
 * Writes a legend and one label per station as texts on a debug layer and remembers the ids the
 * layer returns, since they are what the texts are later cleared by. Legend and labels have
 * separate id lists, so the labels can be redrawn without touching the legend. SetWorld has to
 * come before any label is drawn, because LabelPoint reaches the map view through world.
 */
#include "Game/Hud/StationDebugOverlay.h"

#include <cstdio>

#include "Game/Hud/DebugOverlayMarks.h"
#include "Game/Hud/ValueGraph.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Stations/StationDebugHooks.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{
const char* const kStationLegend[DebugOverlayMarks::kLegendLines] = {
    "Station debug",
    "Labels: spawn factor",
    "Shift-tap a station to select it",
};

// The constant exists for the side effect of its initialiser, which sets the hook during static
// initialisation. The hook reads instance instead of calling GetInstance, so a tap on a station
// never creates the overlay.
[[maybe_unused]] const bool s_StationDebugHooksInstalled = [] {
    g_StationDebugHooks.ToggleSelection = [](Ref<Station> station) {
        Ref<StationDebugOverlay> overlay = StationDebugOverlay::instance;
        if (overlay)
            overlay->SetSelected(overlay->GetSelected() == station ? nullptr : station);
    };
    return true;
}();
}  // namespace

void StationDebugOverlay::QuarnDescribe(quarn::ClassBuilder<StationDebugOverlay>& quarnBuilder)
{
    QUARN_STATIC_FIELD(instance);
    QUARN_FIELD(world);
    QUARN_FIELD(selected);
    QUARN_FIELD(legendIds);
    QUARN_FIELD(stationLabelIds);
    QUARN_FIELD(graph);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(SetWorld);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetSelected);
    QUARN_METHOD(GetGraph);
    QUARN_METHOD(Show);
    QUARN_METHOD(Hide);
    QUARN_METHOD(RefreshLabels);
    QUARN_METHOD(SetSelected);
    QUARN_METHOD(LabelPoint);
}

StationDebugOverlay::StationDebugOverlay() : legendIds(New<IdList>()), stationLabelIds(New<IdList>())
{
    // The graph is centred on its node. With a half width of 400 and a half height of 300 the
    // centre lies at (-325, 175), so the box spans x from -375 to -275 and y from 125 to 225. The
    // screen size is read just this once; a later change of size does not move the graph.
    graph = New<ValueGraph>(Layer()->GetLayerIndex(), kGraphSize, kGraphSize);
    graph->SetPosition(kGraphX - SceneFramework::ScreenManager->get_HalfWidth(),
                       SceneFramework::ScreenManager->get_HalfHeight() + kGraphY);
}

Ref<StationDebugOverlay> StationDebugOverlay::GetInstance()
{
    // The constructor uses the screen manager and the debug layer, so the first call has to come
    // after both have been set up.
    if (!instance)
        instance = New<StationDebugOverlay>();
    return instance;
}

Ref<DebugDrawLayer> StationDebugOverlay::Layer()
{
    return ShapeLibrary::Layers()->GetOverlayDebugLayer();
}

void StationDebugOverlay::Show()
{
    DrawLegend();
    DrawStationLabels();
    Layer()->AddChild(graph);
}

void StationDebugOverlay::Hide()
{
    ClearStationLabels();
    ClearLegend();
    SetSelected(nullptr);
}

void StationDebugOverlay::RefreshLabels()
{
    // Drawing only adds texts and ids, so without this step the old labels would stay under the
    // new ones.
    ClearStationLabels();
    DrawStationLabels();
}

void StationDebugOverlay::SetSelected(Ref<Station> station)
{
    if (station == selected)
        return;
    selected = station;
    if (station)
        graph->ClearPlot();
    else
        graph->RemoveFromContainer();
}

Vector2 StationDebugOverlay::LabelPoint(Ref<Station> station)
{
    // The first offset is added in map units and goes through the map view's conversion; the lift
    // is added after it and is therefore a fixed 10 on the stage. A station at (100, 50) passes
    // (95.5, 79) to MapToScreen.
    const Vector2 position = station->GetPosition();
    Vector2 onStage = world->GetView()->MapToScreen(position.x + kLabelOffsetX, position.y + kLabelOffsetY);
    onStage.y += kLabelLift;
    return Layer()->GlobalToLocal(onStage);
}

void StationDebugOverlay::DrawLegend()
{
    DebugOverlayMarks::DrawLegend(Layer(), kStationLegend, legendIds);
}

void StationDebugOverlay::DrawStationLabels()
{
    DebugOverlayMarks::ForEachVisibleStation(world, [this](const Ref<Station>& station) {
        const Vector2 at = LabelPoint(station);
        // A factor of 1.234 is written as "1.23". snprintf cuts a longer text to 31 characters
        // plus the terminator.
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(station->GetSpawnFactor()));
        stationLabelIds->Add(Layer()->DrawText(quarn::Str(text), -1, at.x, at.y, 0.0f, 0.0f, 0.0f, 1.0f));
    });
}

void StationDebugOverlay::ClearLegend()
{
    DebugOverlayMarks::ClearIds(Layer(), legendIds);
}

void StationDebugOverlay::ClearStationLabels()
{
    DebugOverlayMarks::ClearIds(Layer(), stationLabelIds);
}

}  // namespace Game

QUARN_DEFINE(Game::StationDebugOverlay);
