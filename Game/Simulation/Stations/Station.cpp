#include "Game/Simulation/Stations/Station.h"

QUARN_DEFINE(Game::Station);
