/*
 * Holds only the class registration; the methods are inline.
 */
#include "Game/Audio/BankReference.h"

QUARN_DEFINE(Game::BankReference);
