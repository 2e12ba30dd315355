// The managed metadata of the classes of CompassDirection.h, compiled once here rather
// than in every source that includes the header.
#include "Game/Foundation/CompassDirection.h"

QUARN_DEFINE(Game::CompassDirection);
