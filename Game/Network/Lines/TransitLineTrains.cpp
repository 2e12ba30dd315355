// TransitLine: the trains' frame and the line queries their motion and
// stops read.

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

bool TransitLine::AllLinksKind8()
{
    if (links->Count() == 0)
        return false;
    for (const Ref<Link>& link : *links)
        if (link->GetKind() != LinkKind::Retired)
            return false;
    return true;
}

float TransitLine::GetEndLinkLength()
{
    float length = 0.0f;
    for (std::int32_t i = 0; i < caps->Length(); ++i)
        if (Ref<LineEndLink> cap = (*caps)[i])
            length += cap->GetLength();
    return length;
}

bool TransitLine::IsNearSlowPoint(TrackPosition position)
{
    if (!position.track)
        return false;
    Ref<Link> on = position.GetLink();
    return on && on->IsNearIntersection(position);
}

void TransitLine::MoveTrains(Ref<TimeStep>)
{
    for (std::int32_t i = 0; i < trains->Count(); ++i)
        (*trains)[i]->Move();
}

void TransitLine::Update(Ref<TimeStep> step)
{
    for (std::int32_t i = 0; i < trains->Count();)
    {
        Ref<Train> train = (*trains)[i];
        if (train->UpdateStop(step))
        {
            ++i;
            continue;
        }
        train->RemoveVehicles(true);
        if (Ref<Link> link = train->GetDirectedLink().link)
            link->RemoveTrain(train);
        trains->RemoveAt(i);
        if (world)
            world->MarkConnectionsDirty();
    }
}

void TransitLine::LookAhead(float lookAhead)
{
    for (std::int32_t i = 0; i < trains->Count(); ++i)
        (*trains)[i]->ProcessStop(lookAhead);
}

void TransitLine::PostStartEvents()
{
    for (std::int32_t i = 0; i < trains->Count(); ++i)
        (*trains)[i]->PostRunningEvent();
}

}  // namespace Game
