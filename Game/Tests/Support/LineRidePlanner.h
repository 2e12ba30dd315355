#pragma once
// A scripted route planner for tests of trains and passenger queues: it
// stands in for the route search behind g_RoutePlanHooks while a
// ScopedLineRidePlanner lives, and puts the hook back afterwards.
//
// Its routes: a passenger at a station of its own shape has arrived (found,
// no ride). Otherwise it rides the first train, of the train it rides, the
// train offered and the world's trains in line order, whose line reaches
// another station of its shape over links that are not Retired; the ride
// goes to that train's next stop (Train::GetNextStopStation), so a train
// keeps every rider who can still get home on it. No such train: no route.
// ChangeAt (station, shape) makes riders of that shape change there: a
// rider's route from that station has no ride (it gets off and transfers),
// while the same passenger waiting there rides on as above.

#include <cstdint>
#include <vector>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/RoutePlanning.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "Platform/Quarn/Collector/GcAllocator.h"

namespace GameTests::line_ride_planner
{

class ScopedLineRidePlanner
{
public:
    ScopedLineRidePlanner() : m_Saved(Game::g_RoutePlanHooks) { Game::g_RoutePlanHooks.Plan = &Plan; }
    ~ScopedLineRidePlanner()
    {
        Game::g_RoutePlanHooks = m_Saved;
        s_ChangeShape = 0;
        s_ChangeStationId = -1;
    }
    ScopedLineRidePlanner(const ScopedLineRidePlanner&) = delete;
    ScopedLineRidePlanner& operator=(const ScopedLineRidePlanner&) = delete;

    // Riders of `shape` get off at the station with id `stationId`.
    void ChangeAt(std::int32_t stationId, std::int32_t shape)
    {
        s_ChangeStationId = stationId;
        s_ChangeShape = shape;
    }
    // Back to the planner that was installed before (the game's route
    // search) for the rest of the scope.
    void UseRouteSearch() { Game::g_RoutePlanHooks = m_Saved; }

private:
    static inline std::int32_t s_ChangeStationId = -1;
    static inline std::int32_t s_ChangeShape = 0;

    static bool LineReaches(const quarn::Ref<Game::TransitLine>& line, std::int32_t shape,
                            const quarn::Ref<Game::Station>& start)
    {
        for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
        {
            quarn::Ref<Game::Link> link = line->GetLink(i);
            if (link->GetKind() == Game::LinkKind::Retired)
                continue;
            for (std::int32_t e = 0; e < 2; ++e)
            {
                quarn::Ref<Game::Station> station = link->GetEnd(e)->GetStation();
                if (station && station != start && station->GetShape() == shape)
                    return true;
            }
        }
        return false;
    }

    static Game::RoutePlan Plan(quarn::Ref<Game::Station> start, quarn::Ref<Game::Peep> passenger,
                                quarn::Ref<Game::Train> givenTrain, quarn::Ref<Game::Train> currentTrain)
    {
        Game::RoutePlan plan;
        const std::int32_t shape = passenger->GetSymbol();
        const bool changes = currentTrain && start->GetId() == s_ChangeStationId && shape == s_ChangeShape;
        if (start->GetShape() == shape || changes)
        {
            plan.Found = true;
            plan.Summary = Game::RouteSummary{0, -1};
            return plan;
        }
        quarn::GcVector<quarn::Ref<Game::Train>> trains{currentTrain, givenTrain};
        quarn::Ref<Game::WorldController> world = start->GetWorld();
        for (std::int32_t l = 0; l < world->GetLineCount(); ++l)
            for (std::int32_t t = 0; t < world->GetLine(l)->GetTrainCount(); ++t)
                trains.push_back(world->GetLine(l)->GetTrain(t));
        for (const quarn::Ref<Game::Train>& train : trains)
        {
            if (!train || !train->GetLine() || !LineReaches(train->GetLine(), shape, start))
                continue;
            plan.Found = true;
            plan.Summary = Game::RouteSummary{1, 1};
            plan.FirstTrain = train;
            plan.FirstStation = train->GetNextStopStation();
            plan.FirstStopCount = 1;
            return plan;
        }
        return plan;
    }

    Game::RoutePlanHooks m_Saved;
};

}  // namespace GameTests::line_ride_planner
