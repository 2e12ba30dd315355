#pragma once
// RoutePlanning: how the model asks for a passenger's route. The route
// search stands on the presentation floor (Hud/RouteSearch.h), above the
// stations, vehicles and passengers that need it, so they reach it only
// through this table, which the search installs while the library loads.
//
// Contract:
// - Plan (start, passenger, given train, current train): the cheapest route
//   from `start` to a station of the passenger's shape, riding
//   `currentTrain` when it is aboard one (null otherwise); `givenTrain` is
//   handed through for the caller. The plan is a value copy: the search's
//   nodes are reused by the next search, the plan is not.
// - RoutePlan: Found, the route's summary (RouteSearch::GetSummary), and
//   the first hop (the station and the train of the step after the start;
//   null when the route has no step) with the links the train walks until
//   it has made that hop (FirstStopCount; 2 or more when the passenger
//   waits for a later visit of the train; -1 when not counted).
// - Until the search has installed the table (a program without the Hud
//   floor) no route is ever found: Found false, summary {-1, -1}.
// Main thread only.

#include <cstdint>

#include "Game/Services/Gameplay/RouteSummary.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Peep;
class Station;
class Train;

struct RoutePlan
{
    bool Found = false;
    RouteSummary Summary;
    quarn::Ref<Station> FirstStation;
    quarn::Ref<Train> FirstTrain;
    std::int32_t FirstStopCount = -1;

    // Described in RoutePlanning.cpp.
    QUARN_STRUCT("Game", RoutePlan);
};

struct RoutePlanHooks
{
    RoutePlan (*Plan)(quarn::Ref<Station> start, quarn::Ref<Peep> passenger, quarn::Ref<Train> givenTrain,
                      quarn::Ref<Train> currentTrain);
};

inline RoutePlanHooks g_RoutePlanHooks = {
    [](quarn::Ref<Station>, quarn::Ref<Peep>, quarn::Ref<Train>, quarn::Ref<Train>) { return RoutePlan(); },
};

}  // namespace Game
