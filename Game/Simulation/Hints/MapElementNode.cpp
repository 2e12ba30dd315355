/*
 * Registers the node's fields and accessors with Quarn; the world header is included here because
 * the class header only forward-declares WorldController.
 */
#include "Game/Simulation/Hints/MapElementNode.h"

#include "Game/Network/World/WorldController.h"

namespace Game
{

void MapElementNode::QuarnDescribe(quarn::ClassBuilder<MapElementNode>& quarnBuilder)
{
    QUARN_FIELD(element);
    QUARN_FIELD(world);
    QUARN_FIELD(remaining);
    QUARN_METHOD(GetElement);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetRemaining);
    QUARN_METHOD(SetRemaining);
}

}  // namespace Game

QUARN_DEFINE(Game::MapElementNode);
