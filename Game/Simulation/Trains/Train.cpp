#include "Game/Simulation/Trains/Train.h"

#include "Game/Network/Links/Link.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/TrainSet.h"

namespace Game
{

void Train::MirrorOffset()
{
    offset = directedLink.GetLength() - offset;
}

bool Train::IsCallingAt(quarn::Ref<Station> station)
{
    return stopped && targetEnd && targetEnd->GetStation() && targetEnd->GetStation() == station;
}

void Train::QuarnDescribe(quarn::ClassBuilder<Train>& quarnBuilder)
{
    QUARN_FIELD(spec);
    QUARN_FIELD(directedLink);
    QUARN_FIELD(offset);
    QUARN_FIELD(targetEnd);
    QUARN_FIELD(stopped);
    QUARN_FIELD(relocateRequested);
    QUARN_METHOD(GetSpec);
    QUARN_METHOD(GetDirectedLink);
    QUARN_METHOD(IsCallingAt);
    QUARN_METHOD(GetDirection);
    QUARN_METHOD(GetOffset);
    QUARN_METHOD(MirrorOffset);
    QUARN_METHOD(MarkRouteDirty);
}

}  // namespace Game

QUARN_DEFINE(Game::Train);
