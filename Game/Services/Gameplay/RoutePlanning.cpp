/*
 * Registers the route plan's fields with the Quarn runtime; planning itself runs through the hook
 * table, which finds no route until replaced.
 */
#include "Game/Services/Gameplay/RoutePlanning.h"

#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

void RoutePlan::QuarnDescribe(quarn::ClassBuilder<RoutePlan>& quarnBuilder)
{
    QUARN_FIELD(Found);
    QUARN_FIELD(Summary);
    QUARN_FIELD(FirstStation);
    QUARN_FIELD(FirstTrain);
    QUARN_FIELD(FirstStopCount);
}

}  // namespace Game

QUARN_DEFINE(Game::RoutePlan);
