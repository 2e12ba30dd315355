#pragma once
// The frames of the map's shape markers in the game's sprite atlas
// (Assets/Game/Atlases, drawn by Tools/AtlasBuilder/DrawSprites.py): a frame
// is named kMarkerSpritePrefix followed by the name of its MarkerKind. The
// game forms the names (ShapeLibrary::CreateMarkerSprite) and the content
// must hold a frame for each, so both sides read this header: plain
// constants, no runtime.

#include <array>
#include <cstdint>
#include <string_view>

namespace Game
{

enum class MarkerKind : std::int32_t
{
    Triangle = 0,
    Square = 1,
    Cross = 2,
    Diamond = 3,
    Pentagon = 4,
    Star = 5,
};

inline constexpr std::string_view kMarkerSpritePrefix = "shape-";

// The frame of the marker a button shows over itself to draw the eye
// (Game/Hud/ButtonMarker.h).
inline constexpr std::string_view kButtonMarkerSprite = "marker-ring";

// The names of the kinds as the frames spell them, by MarkerKind value.
inline constexpr std::array<std::string_view, 6> kMarkerKindNames = {
    "triangle", "square", "cross", "diamond", "pentagon", "star",
};

}  // namespace Game
