/*
 * Only registers the class; the pair lookup is constexpr in the header.
 */
#include "Game/Simulation/Map/ShapeSpacing.h"

QUARN_DEFINE(Game::ShapeSpacing);
