// The managed metadata of the classes of FrameworkException.h, compiled once here rather
// than in every source that includes the header.
#include "Game/Scene2D/Framework/FrameworkException.h"

QUARN_DEFINE(Game::FrameworkException);
