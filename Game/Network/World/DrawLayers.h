#pragma once
// DrawLayers: the draw-order index of one of the application's named draw
// layers (StageLayers: names 0-27 on the main stage, 28-30 on the overlay
// stage), as the game's model asks for it when it makes its scene nodes.
// The registry belongs to the application controller, a floor above the
// model, so the model reaches it only through g_DrawLayerIndexQuery, which
// the application installs once it has made the registry (AppMain's
// start-up). Asking before that raises InvalidOperationException: a model
// node made outside a running application has no layer to be drawn in.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

// The index the layer of that name received.
using DrawLayerIndexQuery = std::int32_t (*)(std::int32_t name);
inline DrawLayerIndexQuery g_DrawLayerIndexQuery = nullptr;

class DrawLayers final : public quarn::Object
{
public:
    // The layer of the map's region fills and edges.
    static constexpr std::int32_t kRegionLayerName = 2;
    // The depths of the links' drawing: links being drawn and links under
    // change (pending, retired or about to be replaced) draw in "EditedLinks",
    // built links in "Links", links fading out in "LineLinks", and every link
    // of a preset-mode world in "LineLinksAlt".
    static constexpr std::int32_t kDrawnLinksLayerName = 3;
    static constexpr std::int32_t kBuiltLinksLayerName = 4;
    static constexpr std::int32_t kFadingLinksLayerName = 8;
    static constexpr std::int32_t kPresetLinksLayerName = 23;
    // The vehicles' bodies, in "Vehicles".
    static constexpr std::int32_t kVehiclesLayerName = 5;
    // The stations' draw layers: bursts, pings and warning rings in
    // "ShapeMesh7" (under the shapes), tap flashes in "ShapeMesh10", the
    // waiting passengers in "Spare12", pre-appearance discs in
    // "ShapeObject13" (under the symbols of "ShapeObject16"), and the shapes
    // of a preset-mode world's stations tinted in "Highlights".
    static constexpr std::int32_t kStationEffectsLayerName = 7;
    static constexpr std::int32_t kStationFlashLayerName = 10;
    static constexpr std::int32_t kPassengerQueueLayerName = 12;
    static constexpr std::int32_t kStationDiscLayerName = 13;
    static constexpr std::int32_t kTintedShapesLayerName = 26;
    // The overflow countdown rings, in "Spare9": above the bursts and
    // warning rings, under the stations' flashes and symbols.
    static constexpr std::int32_t kCountdownRingLayerName = 9;
    // Countdowns and progress pies on screen: "Widget" among the widgets,
    // "Panels" on the panels.
    static constexpr std::int32_t kScreenCountdownLayerName = 18;
    static constexpr std::int32_t kPanelsLayerName = 20;

    static std::int32_t IndexOf(std::int32_t name);

    QUARN_CLASS("Game", DrawLayers, quarn::Object) { QUARN_METHOD(IndexOf); }
};

}  // namespace Game
