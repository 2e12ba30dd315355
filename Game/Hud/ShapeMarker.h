#pragma once
// ShapeMarker: a two-part marker on the map, the shape library's marker
// ring and marker dot (ShapeLibrary::GetMarkerRing, GetMarkerDot), which
// move, fade, scale and change colour together. The ring draws with the
// stations' effects (map view layer kEffectsLayer), the dot in the marker
// layer above the stations (kMarkerLayer), so the dot stays visible over a
// station it marks.
//
// Contract:
// - Construction builds both nodes in UiPalette entry 11 resolved for the
//   world's theme and adds them to their two map view layers; Alpha 255,
//   Scale 1.
// - set_Alpha stores the value as given and hands it to both nodes, which
//   keep it within 0-255 themselves (300 stores 300, the nodes show 255);
//   set_Scale stores and sets both nodes' uniform scale; SetPosition moves
//   both. Remove takes both nodes out of their containers.
// - ApplyTheme recolours both nodes with entry 11 resolved for the theme.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapTheme;
class MeshNode;
class WorldController;

class ShapeMarker final : public quarn::Object
{
public:
    static constexpr std::int32_t kPaletteEntry = 11;

    quarn::Ref<MeshNode> ring;
    quarn::Ref<MeshNode> dot;
    std::int32_t Alpha = 255;
    float Scale = 1.0f;

    explicit ShapeMarker(quarn::Ref<WorldController> world);

    void Remove();
    void SetPosition(float x, float y);
    std::int32_t get_Alpha() { return Alpha; }
    void set_Alpha(std::int32_t value);
    float get_Scale() { return Scale; }
    void set_Scale(float value);
    void ApplyTheme(quarn::Ref<MapTheme> theme);
    quarn::Ref<MeshNode> GetRing() { return ring; }
    quarn::Ref<MeshNode> GetDot() { return dot; }

    // Described in ShapeMarker.cpp.
    QUARN_CLASS("Game", ShapeMarker, quarn::Object);
};

}  // namespace Game
