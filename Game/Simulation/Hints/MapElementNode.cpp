#include "Game/Simulation/Hints/MapElementNode.h"

QUARN_DEFINE(Game::MapElementNode);
