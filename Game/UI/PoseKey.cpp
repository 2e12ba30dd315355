// The managed metadata of the classes of PoseKey.h, compiled once here rather
// than in every source that includes the header.
#include "Game/UI/PoseKey.h"

QUARN_DEFINE(Game::PoseKey);
