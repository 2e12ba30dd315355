#pragma once
// MapElementNode: the base of the nodes a map element shows on the map (its
// tips and transient markers): a scene container tied to the element that
// keeps how long it is still shown, in seconds of game time, from
// kDisplayTime.
// Main thread only.

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Simulation/Hints/MapElement.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapElementNode : public SceneContainer
{
public:
    static constexpr float kDisplayTime = 6.0f;

    quarn::Ref<MapElement> element;
    float remaining = kDisplayTime;

    explicit MapElementNode(quarn::Ref<MapElement> owner) : element(owner) {}

    quarn::Ref<MapElement> GetElement() { return element; }
    float GetRemaining() { return remaining; }
    void SetRemaining(float seconds) { remaining = seconds; }

    QUARN_CLASS("Game", MapElementNode, SceneContainer)
    {
        QUARN_FIELD(element);
        QUARN_FIELD(remaining);
        QUARN_METHOD(GetElement);
        QUARN_METHOD(GetRemaining);
        QUARN_METHOD(SetRemaining);
    }
};

}  // namespace Game
