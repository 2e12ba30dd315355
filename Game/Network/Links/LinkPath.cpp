#include "Game/Network/Links/LinkPath.h"

QUARN_DEFINE(Game::LinkPath);
