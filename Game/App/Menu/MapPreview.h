#pragma once
// MapPreview: the live map under the main menu's pages. What stands here is
// what the menu's pages read of it: its world, the camera offset and the map
// anchors, the points on the menu map where the map selection lays out its
// cards (the demo network, the camera flights and the music steps come with
// the menu itself).
//
// - The anchors: the menu map's named anchor point, then one point per
//   further visible catalogue map, each kAnchorSpacing right of and below the
//   one before (the spacing's mobile value, 156); with no visible map only
//   the base point.
// - SetOffset stores a changed offset (approximate equality, as the engine's
//   vector compare) and moves the world's view so that the offset's map
//   point sits at the view's centre; GetOffset reads the stored value.
// Main thread only.

#include <cstdint>

#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class MapPreview final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using PointList = quarn::List<Vector2>;

    // The map anchor spacing {desktop, mobile}; this build uses the second.
    static constexpr float kAnchorSpacing[2] = {128.0f, 156.0f};

    quarn::Ref<WorldController> World;
    quarn::Ref<PointList> MapAnchors;
    Vector2 Offset;

    explicit MapPreview(quarn::Ref<WorldController> world);

    quarn::Ref<WorldController> GetWorld() { return World; }
    quarn::Ref<MapView> GetView() { return World ? World->GetView() : nullptr; }
    Vector2 GetOffset() { return Offset; }
    void SetOffset(float x, float y);
    quarn::Ref<PointList> GetMapAnchors() { return MapAnchors; }
    // The anchors again from the base point for `count` visible maps.
    void AddMapAnchors(Vector2 base, std::int32_t count);
    // The number of catalogue maps the menu lists (hidden flag clear).
    static std::int32_t CountVisibleMaps();

    QUARN_CLASS("Game", MapPreview, quarn::Object);
};

}  // namespace Game
