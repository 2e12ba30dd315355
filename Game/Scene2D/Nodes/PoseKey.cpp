// The managed metadata of the classes of PoseKey.h, compiled once here rather
// than in every source that includes the header.
#include "Game/Scene2D/Nodes/PoseKey.h"

QUARN_DEFINE(Game::PoseKey);
