#pragma once
// MapElementNode: the base of the nodes shown on the map (the map tips and
// the transient markers of map elements): a scene container that keeps how
// long it is still shown, in seconds of game time, from kDisplayTime. A
// marker is tied to its map element; a tip to the world it explains.
// Main thread only.

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Simulation/Hints/MapElement.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class WorldController;

class MapElementNode : public SceneContainer
{
public:
    static constexpr float kDisplayTime = 6.0f;

    quarn::Ref<MapElement> element;
    quarn::Ref<WorldController> world;
    float remaining = kDisplayTime;

    explicit MapElementNode(quarn::Ref<MapElement> owner) : element(owner) {}
    explicit MapElementNode(quarn::Ref<WorldController> shownIn) : world(shownIn) {}

    quarn::Ref<MapElement> GetElement() { return element; }
    quarn::Ref<WorldController> GetWorld() { return world; }
    float GetRemaining() { return remaining; }
    void SetRemaining(float seconds) { remaining = seconds; }

    // Described in MapElementNode.cpp.
    QUARN_CLASS("Game", MapElementNode, SceneContainer);
};

}  // namespace Game
