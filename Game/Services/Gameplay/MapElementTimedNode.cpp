/*
 * Registers the timed node class with Quarn; its code sits in the header.
 */
#include "Game/Services/Gameplay/MapElementTimedNode.h"

QUARN_DEFINE(Game::MapElementTimedNode);
