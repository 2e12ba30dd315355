// The managed metadata of JsonHelpers.h, compiled once here.
#include "Game/App/Util/JsonHelpers.h"

QUARN_DEFINE(Game::JsonHelpers);
