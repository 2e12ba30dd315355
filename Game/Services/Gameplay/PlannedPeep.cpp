/*
 * Turns an hour stamp and a symbol into a planned arrival, and makes the passenger itself only on
 * first request. Both times are fixed at construction; the highlight flag is copied to the
 * passenger once, when it is made.
 */
#include "Game/Services/Gameplay/PlannedPeep.h"

#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Peep.h"

namespace Game
{

using quarn::Ref;

PlannedPeep::PlannedPeep(Ref<WorldController> world, std::int32_t planSymbol, std::int32_t hour) : symbol(planSymbol)
{
    // Hour 30 gives about 25 game units.
    hourTime = static_cast<float>(hour) * WorldController::kHourLength;
    dueTime = world->TimeOfBeat(hour, 0, kSpawnKind, planSymbol, 0);
}

Ref<Peep> PlannedPeep::GetOrCreatePeep(Ref<WorldController> world)
{
    if (peep)
        return peep;
    // The id is taken here, so ids follow the order of first requests, not the order of planning.
    peep = quarn::New<Peep>(world->GetTheme(), symbol, world->TakePeepId());
    peep->SetHighlighted(highlighted);
    return peep;
}

void PlannedPeep::QuarnDescribe(quarn::ClassBuilder<PlannedPeep>& quarnBuilder)
{
    QUARN_FIELD(symbol);
    QUARN_FIELD(hourTime);
    QUARN_FIELD(dueTime);
    QUARN_FIELD(peep);
    QUARN_FIELD(appeared);
    QUARN_FIELD(scripted);
    QUARN_FIELD(highlighted);
    QUARN_METHOD(GetSymbol);
    QUARN_METHOD(GetHourTime);
    QUARN_METHOD(GetDueTime);
    QUARN_METHOD(GetAppeared);
    QUARN_METHOD(SetAppeared);
    QUARN_METHOD(GetScripted);
    QUARN_METHOD(SetScripted);
    QUARN_METHOD(GetHighlighted);
    QUARN_METHOD(SetHighlighted);
    QUARN_METHOD(GetOrCreatePeep);
}

}  // namespace Game

QUARN_DEFINE(Game::PlannedPeep);
