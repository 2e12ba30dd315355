#pragma once
// ReportMarker: the mark a link report puts on the map where the problem
// lies: a soft disc in the halo layer under a ring in the effects layer of
// the world's map view, both of the shape library's unit meshes in the
// theme's palette entry 11 (the disc at a quarter of its alpha). Created
// at alpha 255 and scale 1.
//
// Contract:
// - SetPoint moves both nodes, SetAlpha (0-255) and SetScale (1: a disc of
//   radius 20 and a ring of radius 14) apply to both; Remove takes both out
//   of their layers; ApplyTheme recolours both for a theme.
// - It is the network's report marker: it installs ReportMarkerHooks while
//   the library is loaded.
// - Without the running application's shape library the constructor raises
//   the library's exception.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapTheme;
class WorldController;

class ReportMarker final : public quarn::Object
{
public:
    static constexpr float kDiscRadius = 20.0f;
    static constexpr float kRingRadius = 14.0f;
    static constexpr std::int32_t kPaletteEntry = 11;
    static constexpr std::uint8_t kDiscAlpha = 0x40;

    quarn::Ref<MeshNode> disc;
    quarn::Ref<MeshNode> ring;
    float scale = 1.0f;

    explicit ReportMarker(quarn::Ref<WorldController> world);

    void SetPoint(float x, float y);
    void SetAlpha(std::int32_t alpha);
    void SetScale(float value);
    float GetScale() { return scale; }
    void Remove();
    void ApplyTheme(quarn::Ref<MapTheme> theme);

    // Described in ReportMarker.cpp.
    QUARN_CLASS("Game", ReportMarker, quarn::Object);
};

}  // namespace Game
