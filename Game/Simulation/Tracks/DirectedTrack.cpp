#include "Game/Simulation/Tracks/DirectedTrack.h"

#include "Game/Simulation/Tracks/Track.h"

namespace Game
{

float DirectedTrack::GetLength() const
{
    return track ? track->GetLength() : 0.0f;
}

void DirectedTrack::QuarnDescribe(quarn::ClassBuilder<DirectedTrack>& quarnBuilder)
{
    QUARN_FIELD(track);
    QUARN_FIELD(direction);
    QUARN_METHOD(GetTrack);
    QUARN_METHOD(GetDirection);
    QUARN_METHOD(GetLength);
}

}  // namespace Game

QUARN_DEFINE(Game::DirectedTrack);
