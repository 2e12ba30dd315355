// The managed metadata of the classes of TextSpacing.h, compiled once here rather
// than in every source that includes the header.
#include "Game/Scene2D/Text/TextSpacing.h"

QUARN_DEFINE(Game::TextSpacing);
