// The managed metadata of the classes of Triangle2D.h, compiled once here rather
// than in every source that includes the header.
#include "Game/Foundation/Triangle2D.h"

QUARN_DEFINE(Game::Triangle2D);
