#include "Game/Network/Maps/MapDefinition.h"

QUARN_DEFINE(Game::MapDefinition);
