/*
 * Holds the Quarn definition of the route summary, described in its header.
 */
#include "Game/Services/Gameplay/RouteSummary.h"

QUARN_DEFINE(Game::RouteSummary);
