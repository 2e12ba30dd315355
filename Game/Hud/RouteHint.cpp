/*
 * Finds a station with waiting passengers and a station of a shape they want, and places a map
 * hint between the two. TryCreate searches the world's visible stations and builds the hint at the
 * first match; the constructor turns the pair into a position.
 */
#include "Game/Hud/RouteHint.h"

#include <cstdint>

#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

RouteHint::RouteHint(Ref<quarn::Object> hintOwner, Ref<Station> from, Ref<Station> to) : MapElement(hintOwner)
{
    PlaceBetween(from->GetPosition(), to->GetPosition());
}

Ref<quarn::SystemType> RouteHint::GetElementType()
{
    return quarn::TypeOf<RouteHint>();
}

Ref<RouteHint> RouteHint::TryCreate(Ref<quarn::Object> hintOwner, Ref<WorldController> world)
{
    for (std::int32_t i = 0; i < world->CountVisibleStations(); ++i)
    {
        Ref<Station> waiting = world->GetVisibleStation(i);
        if (waiting->GetWaitingCount() == 0)
            continue;
        const std::uint32_t wanted = static_cast<std::uint32_t>(waiting->GetQueue()->GetSymbols());
        // The mask is walked unsigned: shifting past bit 31 gives 0, and the test for 0 ends the
        // loop where bit <= wanted alone would stay true. A mask of 5 tries 1, skips 2 and tries
        // 4.
        for (std::uint32_t bit = 1; bit != 0 && bit <= wanted; bit <<= 1)
        {
            if ((wanted & bit) == 0)
                continue;
            Ref<WorldController::StationList> targets = world->GetStationsOfType(static_cast<std::int32_t>(bit));
            if (targets->Count() > 0)
                return quarn::New<RouteHint>(hintOwner, waiting, (*targets)[0]);
        }
    }
    return nullptr;
}

void RouteHint::QuarnDescribe(quarn::ClassBuilder<RouteHint>& quarnBuilder)
{
    QUARN_METHOD(GetElementType);
    QUARN_METHOD(TryCreate);
}

}  // namespace Game

QUARN_DEFINE(Game::RouteHint);
