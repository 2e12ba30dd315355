#include "Game/Services/Gameplay/Carriage.h"

QUARN_DEFINE(Game::Carriage);
