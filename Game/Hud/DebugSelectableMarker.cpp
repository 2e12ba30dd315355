/*
 * Holds only the Quarn definition of the DebugSelectableMarker interface.
 */
#include "Game/Hud/DebugSelectableMarker.h"

QUARN_DEFINE(Game::DebugSelectableMarker);
