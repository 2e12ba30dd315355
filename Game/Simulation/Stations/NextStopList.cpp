/*
 * Registers NextStopList, whose methods all sit inline in its header.
 */
#include "Game/Simulation/Stations/NextStopList.h"

#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"

QUARN_DEFINE(Game::NextStopList);
