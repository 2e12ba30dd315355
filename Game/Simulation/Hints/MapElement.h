#pragma once
// MapElement: the base of the hint elements the game's hint controller puts
// on the map (a route hint between two stations, for one). A scene
// container that remembers its owner (the hint controller, held as a plain
// object: the controller stands on a higher floor) and the two map points
// it was shown between.
//
// Contract:
// - PlaceBetween (from, to) puts the element half-way between the two
//   points, turned so that its +x axis points from `from` to `to` (degrees,
//   counter-clockwise), and scales it in from 0 over kAppearTime with the
//   tween engine; the caller adds it to a container of the map view.
// - Two equal points leave the rotation at 0.
// Main thread only.

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class MapElement : public SceneContainer
{
public:
    using Vector2 = OmbraEngine::Vector2;

    static constexpr float kAppearTime = 0.65f;

    quarn::Ref<quarn::Object> owner;
    Vector2 start;
    Vector2 end;

    explicit MapElement(quarn::Ref<quarn::Object> elementOwner) : owner(elementOwner) {}

    quarn::Ref<quarn::Object> GetOwner() { return owner; }
    Vector2 GetStart() { return start; }
    Vector2 GetEnd() { return end; }
    void PlaceBetween(Vector2 from, Vector2 to);

    // Described in MapElement.cpp.
    QUARN_CLASS("Game", MapElement, SceneContainer);
};

}  // namespace Game
