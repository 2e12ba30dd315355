// The managed metadata of the classes of GameTuning.h, compiled once here rather
// than in every source that includes the header.
#include "Game/Hud/GameTuning.h"

QUARN_DEFINE(Game::GameTuning);
