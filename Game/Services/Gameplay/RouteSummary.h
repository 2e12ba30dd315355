#pragma once
// RouteSummary: the two numbers of a passenger's current route that trains
// read: Steps, the riding steps of the route, and StopsOnFirstTrain, the
// steps ridden on its first train. {-1, -1} when no route was searched,
// {0, -1} before anything is counted. A plain value.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

struct RouteSummary
{
    std::int32_t Steps = -1;
    std::int32_t StopsOnFirstTrain = -1;

    std::int32_t get_Steps() { return Steps; }
    void set_Steps(std::int32_t value) { Steps = value; }
    std::int32_t get_StopsOnFirstTrain() { return StopsOnFirstTrain; }
    void set_StopsOnFirstTrain(std::int32_t value) { StopsOnFirstTrain = value; }

    QUARN_STRUCT("Game", RouteSummary)
    {
        QUARN_FIELD(Steps);
        QUARN_FIELD(StopsOnFirstTrain);
        QUARN_METHOD(get_Steps);
        QUARN_METHOD(set_Steps);
        QUARN_METHOD(get_StopsOnFirstTrain);
        QUARN_METHOD(set_StopsOnFirstTrain);
    }
};

}  // namespace Game
