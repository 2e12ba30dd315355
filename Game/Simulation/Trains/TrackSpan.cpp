#include "Game/Simulation/Trains/TrackSpan.h"

namespace Game
{

void TrackSpan::QuarnDescribe(quarn::ClassBuilder<TrackSpan>& quarnBuilder)
{
    QUARN_FIELD(startPoint);
    QUARN_FIELD(endPoint);
    QUARN_FIELD(openEnd);
    QUARN_FIELD(active);
    QUARN_FIELD(isCrossing);
    QUARN_FIELD(passesStation);
    QUARN_METHOD(GetStartPoint);
    QUARN_METHOD(GetEndPoint);
    QUARN_METHOD(SetStartPoint);
    QUARN_METHOD(SetEndPoint);
    QUARN_METHOD(IsOpenEnd);
    QUARN_METHOD(IsActive);
    QUARN_METHOD(SetActive);
    QUARN_METHOD(IsCrossing);
    QUARN_METHOD(SetCrossing);
    QUARN_METHOD(PassesStation);
    QUARN_METHOD(SetPassesStation);
    QUARN_METHOD(GetLength);
    QUARN_METHOD(GetMidpoint);
}

float TrackSpan::GetLength()
{
    if (openEnd)
        return -1.0f;
    return (GetEndPoint() - GetStartPoint()).get_magnitude();
}

TrackSpan::Vector2 TrackSpan::GetMidpoint()
{
    if (openEnd)
        return GetStartPoint();
    return (GetStartPoint() + GetEndPoint()) * 0.5f;
}

}  // namespace Game

QUARN_DEFINE(Game::TrackSpan);
