/*
 * Centres a hint element between two map points, turns it along the line joining them and starts
 * its scale-in; the rest registers the class with Quarn.
 */
#include "Game/Simulation/Hints/MapElement.h"

#include <cmath>

#include "Game/Scene2D/Nodes/NodeTweens.h"

namespace Game
{

void MapElement::PlaceBetween(Vector2 from, Vector2 to)
{
    start = from;
    end = to;
    SetPosition((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f);
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    // The factor turns radians into degrees: from (0, 0) to (0, 10) gives 90.
    set_Rotation(dx == 0.0f && dy == 0.0f ? 0.0f : std::atan2(dy, dx) * 57.29578f);
    NodeTweens::ScaleIn(quarn::Ref<SceneNode>(this), kAppearTime, 0.0f);
}

void MapElement::QuarnDescribe(quarn::ClassBuilder<MapElement>& quarnBuilder)
{
    QUARN_FIELD(owner);
    QUARN_FIELD(start);
    QUARN_FIELD(end);
    QUARN_METHOD(GetOwner);
    QUARN_METHOD(GetStart);
    QUARN_METHOD(GetEnd);
    QUARN_METHOD(PlaceBetween);
}

}  // namespace Game

QUARN_DEFINE(Game::MapElement);
