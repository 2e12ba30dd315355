// The managed metadata of the classes of AngleMath.h, compiled once here rather
// than in every source that includes the header.
#include "Game/Foundation/AngleMath.h"

QUARN_DEFINE(Game::AngleMath);
