/*
 * Holds the rule class's runtime registration; its members are defined inline.
 */
#include "Game/Services/Gameplay/DemandRule.h"

QUARN_DEFINE(Game::DemandRule);
