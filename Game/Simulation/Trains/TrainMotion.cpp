// Train: the approach decision, the motion along the line (speed, travel,
// arrival, link crossing, turning round at the line's ends), re-placing on
// the line, reversing and the next stop.

#include <algorithm>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Game events of a running train.
constexpr std::uint64_t kApproachEvent = 4;
constexpr std::uint64_t kArrivalEvent = 8;
// The target speed near a slow point, as a share of the top speed.
constexpr float kSlowShare = 0.4f;

// The piece after `piece` in the travel direction, crossing joints.
Ref<Track> StepForward(const Ref<Track>& piece, std::int32_t direction)
{
    return direction == 0 ? piece->GetNext() : piece->GetPrevious();
}

// The line's end: no next directed link, or the line's end cap (its far end
// has no station).
bool IsLineEnd(const DirectedLink& next)
{
    return next.IsEmpty() || quarn::Is<LineEndLink>(next.link) || !next.GetFinishEnd()->GetStation();
}

}  // namespace

// ---- The approach decision ----

void Train::FindNextEnd()
{
    const TrackPosition lead = directedLink.GetPositionAt(offset);
    if (!lead.track)
    {
        nextEnd = nullptr;
        distanceToNextEnd = -1.0f;
        return;
    }
    nextEnd = directedLink.direction == 1 ? lead.FindPreviousLinkEnd(distanceToNextEnd)
                                          : lead.FindNextLinkEnd(distanceToNextEnd);
}

void Train::Move()
{
    if (!locomotive)
        return;
    if (relocateRequested)
    {
        SnapToLine();
        relocateRequested = false;
    }
    if (locomotive->GetState() == kHeld || stopped)
        return;
    FindNextEnd();
    if (nextEnd && nextEnd != announcedEnd && locomotive->GetStoppingDistance() >= distanceToNextEnd)
    {
        willStop = false;
        Ref<Station> here = nextEnd->GetStation();
        Ref<Station> next = GetNextStopStation();
        Ref<TransitLine> line = GetLine();
        const bool closing = line && line->AllLinksKind8();
        Ref<LinkJoint> joint = nextEnd->GetJoint();
        // Where the line goes on smoothly the train stops only on business,
        // and never at a station that shows no shape.
        if (!closing && joint && joint->NeedsBend() && !HasLeavingVehicle())
        {
            const bool passes = !here || !next || here->IsShapeHidden() || !(willStop = ShouldStop(here, next));
            if (passes)
            {
                announcedEnd = nextEnd;
                if (!targetEnd)
                    distanceToNextEnd = -1.0f;
                return;
            }
        }
        if (!willStop)
            willStop = ShouldStop(here, next);
        targetEnd = nextEnd;
        PostTrainEvent(kApproachEvent, locomotive, here, willStop);
        announcedEnd = nextEnd;
    }
    if (!targetEnd)
        distanceToNextEnd = -1.0f;
}

// ---- The update step ----

bool Train::UpdateStop(Ref<TimeStep> step)
{
    if (!locomotive)
        return true;
    if (locomotive->GetState() == kHeld)
    {
        Ref<TransitLine> line = GetLine();
        if (line && line->AllLinksKind8())
            return false;
        LayOutAndDraw(step);
        return true;
    }
    if (!stopped)
    {
        const float top = spec ? spec->GetMaxSpeed() : 0.0f;
        const float slow = kSlowShare * top;
        float target = top;
        Ref<TransitLine> line = GetLine();
        if (line && line->IsNearSlowPoint(directedLink.GetPositionAt(offset)))
        {
            target = slow;
        }
        else if (line)
        {
            // Slow in time to pass the slow point at the slow speed.
            const float braking = locomotive->GetBrakingDistance(slow);
            if (braking > 0.0f && line->IsNearSlowPoint(directedLink.GetPositionAt(offset + braking)))
                target = slow;
        }
        locomotive->UpdateSpeed(step, target, distanceToNextEnd);
        offset += locomotive->GetSpeed() * step->GetScaledDelta();
        if (targetEnd)
        {
            FindNextEnd();
            if (nextEnd != targetEnd)
                Arrive();
        }
        if (!stopped)
        {
            CrossLinks();
            LayOutAndDraw(step);
            return true;
        }
    }
    if (!ServeStop())
        return false;
    LayOutAndDraw(step);
    return true;
}

void Train::Arrive()
{
    locomotive->Stop();
    stopped = true;
    const float length = directedLink.GetLength();
    for (const Ref<Carriage>& vehicle : *vehicles)
        vehicle->AddTime(length);
    PostTrainEvent(kArrivalEvent, locomotive, targetEnd ? targetEnd->GetStation() : nullptr, willStop);
    stopState = kAlighting;
    Ref<WorldController> world = GetWorld();
    arrivalTime = world ? world->GetClock()->GetTime() : 0.0f;
    reservationsReleased = false;
    lastTick = GetWorldTick();
    if (offset > length)
        offset = length;
}

void Train::CrossLinks()
{
    while (offset > directedLink.GetLength())
    {
        offset -= directedLink.GetLength();
        DirectedLink next = directedLink.GetNext();
        // At the line's end the train turns round on the same link; the
        // overshoot now counts from the end it reached.
        if (IsLineEnd(next))
            directedLink.Reverse();
        else
            EnterNextLink(next);
        Ref<Station> start = directedLink.GetStartEnd()->GetStation();
        if (start && start != lastStation)
        {
            lastStation = start;
            for (const Ref<Carriage>& vehicle : *vehicles)
                vehicle->RecordStation(start);
        }
        if (directedLink.link->GetKind() == LinkKind::Retired)
            if (Ref<WorldController> world = GetWorld())
                world->MarkNetworkChanged();
    }
}

void Train::EnterNextLink(DirectedLink next)
{
    // The pieces at the joint that the chain skips: count the new link's
    // pieces up to the one that follows the old link's last piece, so that
    // the lead's point does not jump. A piece that is not found keeps the
    // offset.
    const DirectedTrack last = directedLink.GetLastTrack();
    Ref<Track> follower = last.track ? StepForward(last.track, last.direction) : nullptr;
    const DirectedTrack first = next.GetFirstTrack();
    float added = 0.0f;
    bool found = false;
    Ref<Track> piece = first.track;
    for (std::int32_t i = 0; piece && follower && i < next.link->GetTrackCount(); ++i)
    {
        if (piece == follower)
        {
            found = true;
            break;
        }
        added += piece->GetLength();
        piece = StepForward(piece, next.direction);
    }
    if (found)
        offset += added;
    Ref<Train> self(this);
    directedLink.link->RemoveTrain(self);
    next.link->AddTrain(self);
    // Leaving or entering a Retired link changes the stops ahead that the
    // stations are told of.
    if (directedLink.GetKind() == LinkKind::Retired || next.GetKind() == LinkKind::Retired)
        if (Ref<WorldController> world = GetWorld())
            world->MarkConnectionsDirty();
    directedLink = next;
}

void Train::LayOutAndDraw(Ref<TimeStep> step)
{
    PlaceVehicles();
    const TrackPosition lead = directedLink.IsEmpty() ? TrackPosition() : directedLink.GetPositionAt(offset);
    if (!lead.track)
        return;
    position = lead.GetPoint();
    trackFlag = lead.track->GetFlag();
    for (const Ref<Carriage>& vehicle : *vehicles)
        vehicle->Update(step);
}

// ---- Re-placing, reversing, the next stop ----

void Train::SnapToLine()
{
    if (directedLink.IsEmpty())
        return;
    TrackPosition best = directedLink.link->NearestTrackPosition(position.x, position.y);
    float bestDistance = best.track ? (best.GetPoint() - position).get_sqrMagnitude() : 0.0f;
    if (trackFlag)
    {
        // Just past a joint's curve the nearest point may lie on a link
        // joined at the start end.
        Ref<LinkEnd> start = directedLink.GetStartEnd();
        const std::int32_t joints = start->GetSecondaryJointCount() + 1;
        for (std::int32_t i = 0; i < joints; ++i)
        {
            Ref<LinkJoint> joint = i == 0 ? start->GetJoint() : start->GetSecondaryJoint(i - 1);
            Ref<LinkEnd> other = joint ? joint->GetOther(start) : nullptr;
            if (!other || !other->GetLink())
                continue;
            const TrackPosition candidate = other->GetLink()->NearestTrackPosition(position.x, position.y);
            if (!candidate.track)
                continue;
            const float d = (candidate.GetPoint() - position).get_sqrMagnitude();
            if (!best.track || d < bestDistance)
            {
                best = candidate;
                bestDistance = d;
            }
        }
    }
    if (!best.track)
        return;
    Ref<Link> on = best.GetLink();
    if (on != directedLink.link)
    {
        Ref<Train> self(this);
        directedLink.link->RemoveTrain(self);
        on->AddTrain(self);
        directedLink = DirectedLink(on, directedLink.direction);
    }
    const float along = best.GetDistanceAlongLink();
    offset = directedLink.direction == 1 ? directedLink.GetLength() - along : along;
}

void Train::Reverse()
{
    directedLink.Reverse();
    offset = directedLink.GetLength() - offset;
}

Ref<LinkEnd> Train::GetNextStopEnd()
{
    if (directedLink.IsEmpty())
        return nullptr;
    if (stopped && offset == 0.0f)
        return directedLink.GetFinishEnd();
    DirectedLink next = directedLink.GetNext();
    if (!next.IsEmpty() && !quarn::Is<LineEndLink>(next.link) && next.GetFinishEnd()->GetStation())
        return next.GetFinishEnd();
    return directedLink.GetStartEnd();
}

Ref<Station> Train::GetNextStopStation()
{
    Ref<LinkEnd> end = GetNextStopEnd();
    return end ? end->GetStation() : nullptr;
}

void Train::PostTrainEvent(std::uint64_t kind, Ref<Carriage> vehicle, Ref<Station> station, bool flag)
{
    g_SoundHooks.PostTrainEvent(kind, vehicle, station, flag, g_SoundHooks.GetDspTime());
}

}  // namespace Game
