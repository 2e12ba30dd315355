// TransitLine: the trains' frame and the line queries their motion and
// stops read; the train operations (adding, deploying, removing), the train
// counts and the stock the line uses.

#include <limits>

#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

namespace
{

std::int32_t LeadStateOf(const Ref<Train>& train)
{
    // Gives -1 for a train without a locomotive, so callers can compare the state without a null
    // check.
    Ref<Locomotive> lead = train->GetLocomotive();
    return lead ? lead->GetState() : -1;
}

// Looks at the whole train, not just at the lead: one carriage that is leaving is enough.
// FindTrainNear and ShortestTrain pass over such trains when they look for one to take a carriage.
bool HasLeavingVehicleOf(const Ref<Train>& train)
{
    for (std::int32_t i = 0; i < train->GetVehicleCount(); ++i)
        if (train->GetVehicle(i)->GetState() == Train::kLeaving)
            return true;
    return false;
}

}  // namespace

// True when all links are Retired and there is at least one. An empty line gives false.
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
    // Adds up the caps present: two on an open line, one on a loop, and 0 if there are none.
    float length = 0.0f;
    for (std::int32_t i = 0; i < caps->Length(); ++i)
        if (Ref<LineEndLink> cap = (*caps)[i])
            length += cap->GetLength();
    return length;
}

bool TransitLine::IsNearSlowPoint(TrackPosition position)
{
    // A position without a track or link is not near a slow point; otherwise the link decides.
    if (!position.track)
        return false;
    Ref<Link> on = position.GetLink();
    return on && on->IsNearIntersection(position);
}

// ---- The frame ----

void TransitLine::MoveTrains(Ref<TimeStep>)
{
    // The links are refreshed before the trains move, so that all of them run on the tracks of
    // this frame.
    RefreshLinks();
    for (std::int32_t i = 0; i < trains->Count(); ++i)
        (*trains)[i]->Move();
}

// Runs the stops of the trains, removes those that are done, prunes the Retired links and posts at
// most one line event. It returns false once a retiring line has lost its last train, which tells
// the caller that the line is finished.
bool TransitLine::Update(Ref<TimeStep> step)
{
    // Taken before the trains and PruneRetired run, so that links lost during this call show up as
    // a difference below.
    const std::int32_t linkCount = links->Count();
    if (trains->Count() > 0)
    {
        bool anyStayed = false;
        for (std::int32_t i = 0; i < trains->Count();)
        {
            Ref<Train> train = (*trains)[i];
            if (train->UpdateStop(step))
            {
                anyStayed = true;
                ++i;
                continue;
            }
            // UpdateStop returned false, so the train leaves the line. The index is not advanced,
            // because the next train moves into this position.
            RemoveTrain(train, true);
        }
        if (!anyStayed && retiring)
        {
            PruneRetired();
            PostEvent(kEventRemoved, nullptr);
            removalPosted = true;
            return false;
        }
    }
    // Comes after the removals, since a train that has just left can free the Retired links it was
    // holding.
    PruneRetired();
    // A pending event takes the place of the general one about changed links, so listeners get the
    // more specific event and not both.
    if (pendingEventCode != 0)
        PostEvent(pendingEventCode, pendingEventStation);
    else if (links->Count() != linkCount)
        PostEvent(kEventLinksChanged, nullptr);
    pendingEventCode = 0;
    pendingEventStation = nullptr;
    return true;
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

// ---- Train indexes and counts ----

std::int32_t TransitLine::NextFreeTrainIndex()
{
    // Gives the lowest index no train holds: with trains at 0 and 2 the result is 1. If all are
    // held, it gives the lowest index whose trains are all leaving, and -1 if there is none.
    bool used[kMaxTrains] = {};
    bool active[kMaxTrains] = {};
    for (const Ref<Train>& train : *trains)
    {
        const std::int32_t i = train->GetIndex();
        // An index outside the arrays, such as the -1 this method can give, is passed over so that
        // it does not write out of bounds.
        if (i < 0 || i >= kMaxTrains)
            continue;
        used[i] = true;
        // Two trains can share an index while one of them is leaving. The index counts as active
        // if either is not, whatever their order in the list.
        active[i] = active[i] || LeadStateOf(train) != Train::kLeaving;
    }
    for (std::int32_t i = 0; i < kMaxTrains; ++i)
        if (!used[i])
            return i;
    for (std::int32_t i = 0; i < kMaxTrains; ++i)
        if (!active[i])
            return i;
    return -1;
}

// Trains whose locomotive is leaving are not counted, so in DeployVehicle they do not use up the
// limit.
std::int32_t TransitLine::CountActiveTrains()
{
    std::int32_t count = 0;
    for (const Ref<Train>& train : *trains)
        if (LeadStateOf(train) != Train::kLeaving)
            ++count;
    return count;
}

std::int32_t TransitLine::CountCarriages()
{
    std::int32_t count = 0;
    // Starts at 1 because vehicle 0 is the locomotive. Held carriages are left out, by the same
    // test RemoveTrain uses when it puts carriages back into stock.
    for (const Ref<Train>& train : *trains)
        for (std::int32_t i = 1; i < train->GetVehicleCount(); ++i)
            if (train->GetVehicle(i)->GetState() != Train::kHeld)
                ++count;
    return count;
}

std::int32_t TransitLine::GetPassengerCount()
{
    std::int32_t count = 0;
    for (const Ref<Train>& train : *trains)
        count += train->GetPassengerCount();
    return count;
}

bool TransitLine::HasTrainHeadingTo(Ref<Station> station)
{
    for (const Ref<Train>& train : *trains)
        if (train->GetNextStation() == station)
            return true;
    return false;
}

Ref<Train> TransitLine::FindTrainNear(TrackPosition position, Ref<Train> excluded)
{
    // A position on another line, or without a track, matches no train.
    if (!position.track || position.GetLine() != this)
        return nullptr;
    Ref<Train> nearest;
    float best = std::numeric_limits<float>::infinity();
    for (const Ref<Train>& train : *trains)
    {
        if (train == excluded || HasLeavingVehicleOf(train))
            continue;
        const float distance = train->GetMinSqrDistanceTo(position);
        // A negative distance rules the train out. At equal distances the earlier train in the
        // list stays chosen.
        if (distance >= 0.0f && distance < best)
        {
            best = distance;
            nearest = train;
        }
    }
    return nearest;
}

// ---- Adding and removing trains ----

bool TransitLine::DeployVehicle(std::int32_t type, TrackPosition position, bool reversed, Ref<Carriage> vehicle,
                                bool postEvents)
{
    // Puts a carriage or locomotive on the line, either from stock or by moving one that is
    // already placed. Stock is checked before the placement and taken only after it has succeeded,
    // so a failed one costs nothing. Without a game, stock plays no part.
    Ref<quarn::Object> game = world->GetGame();
    Ref<Carriage> placed;
    if (type == kCarriageItem)
    {
        // A vehicle passed in is being moved and has been paid for, so stock is used only when
        // there is none.
        const bool fromStock = !vehicle && game;
        if (fromStock)
        {
            // Recorded before the stock is checked, so an attempt with empty stock is recorded
            // too.
            g_GameControllerHooks.RecordPlacement(game, Ref<TransitLine>(this), type);
            if (g_GameControllerHooks.GetStock(game, kCarriageItem) < 1)
                return false;
        }
        placed = AddCarriage(nullptr, position, vehicle, 0.0f);
        if (!placed)
            return false;
        if (fromStock)
            g_GameControllerHooks.TakeStock(game, kCarriageItem);
    }
    else if (IsLocomotiveType(type))
    {
        Ref<Train> own = vehicle ? vehicle->GetTrain() : nullptr;
        // Only a train already on this line counts as moving. One from another line is treated as
        // an addition: it is subject to the train limit and takes a locomotive from stock.
        const bool moving = own && trains->Contains(own);
        // Moving a train does not raise the count, so it is allowed even when the line is full.
        if (CountActiveTrains() >= kMaxTrains && !moving)
            return false;
        const bool fromStock = !moving && game;
        if (fromStock)
        {
            g_GameControllerHooks.RecordPlacement(game, Ref<TransitLine>(this), type);
            if (g_GameControllerHooks.GetStock(game, type) < 1)
                return false;
        }
        Ref<Train> train = AddTrain(type, position, reversed, own, 0.0f);
        if (!train)
            return false;
        if (fromStock)
            g_GameControllerHooks.TakeStock(game, type);
        placed = train->GetLocomotive();
    }
    else
    {
        return false;
    }
    if (postEvents && placed)
    {
        const double now = g_SoundHooks.GetDspTime();
        g_SoundHooks.PostVehicleEvent(kVehiclePlacedKind, placed, now);
        // The second event goes out only if the vehicle is already running. It carries the same
        // time as the first.
        if (placed->GetState() == Train::kRunning)
            g_SoundHooks.PostVehicleEvent(kVehicleRunningKind, placed, now);
    }
    return true;
}

// Creates a train of the given type and places it. If the position has no track, ChooseSpot picks
// both the position and the direction, and the caller's value for reversed is ignored. Returns
// null when no spot is found.
Ref<Train> TransitLine::AddTrain(std::int32_t type, TrackPosition position, bool reversed, Ref<Train> replacedTrain,
                                 float delay)
{
    DebugLog::Assert(IsLocomotiveType(type), "a train is made of a locomotive type (2-4)");
    Ref<TrainSpec> spec = FindVehicleSpec(type);
    DebugLog::Assert(!replacedTrain || replacedTrain->GetSpec() == spec, "a replaced train is of the same type");
    // The line stops waiting here, so RemoveTrain does not offer it a further locomotive.
    awaitingTrain = false;
    if (!position.track && !ChooseSpot(position, reversed))
        return nullptr;
    if (!position.track)
        return nullptr;
    world->TakeTrainId();
    // The index is chosen while the new train is not yet in the list, so only the other trains are
    // weighed.
    auto train = quarn::New<Train>(NextFreeTrainIndex(), spec);
    trains->Add(train);
    train->Place(position.track, position.Offset, reversed ? 1 : 0, replacedTrain, delay);
    world->MarkConnectionsDirty();
    return train;
}

// Picks a spot that spreads the trains out and writes both reference parameters. It returns false
// if the line has no link or the chosen link has no track; position is then left unset, but
// reversed may have changed.
bool TransitLine::ChooseSpot(TrackPosition& position, bool& reversed)
{
    const bool loop = IsLoop();
    // a. The direction: a loop's new train runs against the majority.
    reversed = false;
    if (loop)
    {
        // Directions 0, 0 and 1 give a balance of 1, so the new train runs reversed. Directions 0
        // and 1 give 0, and then it runs against the first train in the list. A negative balance
        // leaves it in direction 0.
        std::int32_t balance = 0;
        for (const Ref<Train>& train : *trains)
            balance += train->GetDirection() == 0 ? 1 : -1;
        if (balance > 0)
            reversed = true;
        else if (balance == 0 && trains->Count() > 0)
            reversed = (*trains)[0]->GetDirection() == 0;
    }
    const std::int32_t wanted = reversed ? 1 : 0;
    // Trains still on Retired links are ignored, since a spot worked out from them could lie on a
    // stretch that is about to go.
    auto onLiveLink = [](const Ref<Train>& train) {
        const DirectedLink on = train->GetDirectedLink();
        return !on.IsEmpty() && on.GetKind() != LinkKind::Retired;
    };
    // b. The train with the longest free run ahead, ties to the earlier.
    Ref<Train> leader;
    float longest = -1.0f;
    for (const Ref<Train>& train : *trains)
    {
        // On a loop only trains running the same way as the new one are compared. On an open line
        // all of them are, because trains turn at its ends.
        if (!onLiveLink(train) || (loop && train->GetDirection() != wanted))
            continue;
        const float run = train->DistanceToTrainAhead();
        if (run > longest)
        {
            longest = run;
            leader = train;
        }
    }
    // c. Half that run ahead of it.
    Ref<Link> spot;
    if (leader)
    {
        DirectedLink at = leader->GetDirectedLink();
        // The distance is counted from the start of the leader's link, so its offset is added.
        // With a free run of 12 and an offset of 4, the spot lies 6 + 4 = 10 from that start.
        float left = longest * 0.5f + leader->GetOffset();
        // The bound covers a run to the end of an open line and back over each link. It also ends
        // the walk if the lengths never use up the distance.
        for (std::int32_t steps = links->Count() * 2 + 2; steps > 0; --steps)
        {
            const float length = at.GetLength();
            if (left < length)
                break;
            left -= length;
            DirectedLink next = at.GetNext();
            // At the end of an open line the walk turns round on the same link, as a train would.
            // For a link of length 10 and a distance of 10, 0 is left after the turn and the walk
            // stops at once.
            if (next.IsEmpty() || quarn::Is<LineEndLink>(next.link))
            {
                at.Reverse();
                if (left < length)
                    break;
                continue;
            }
            at = next;
        }
        // A new train starts at a link's end, so the nearer one is taken. On a link of length 10,
        // a rest of 4 keeps this link and a rest of 7 takes the next, or this one again if only a
        // cap or nothing follows.
        if (left <= at.GetLength() * 0.5f)
        {
            spot = at.link;
        }
        else
        {
            DirectedLink next = at.GetNext();
            spot = next.IsEmpty() || quarn::Is<LineEndLink>(next.link) ? at.link : next.link;
        }
    }
    // d. On a loop the first train the other way decides the spot.
    if (loop)
        for (const Ref<Train>& train : *trains)
        {
            if (!onLiveLink(train) || train->GetDirection() == wanted)
                continue;
            const DirectedLink on = train->GetDirectedLink();
            // On a link of length 10, an offset of 3 picks the link the train is on and an offset
            // of 7 the link behind it.
            if (train->GetOffset() < on.GetLength() * 0.5f)
            {
                spot = on.link;
            }
            else
            {
                const DirectedLink before = on.GetPrevious();
                spot = before.IsEmpty() ? on.link : before.link;
            }
            break;
        }
    // With no live train to go by, the new train starts on the line's first link.
    if (!spot)
        spot = GetFirstLink();
    if (!spot)
        return false;
    // e. The start of its first track, or the end of its last.
    Ref<Track> track = reversed ? spot->GetLastTrack() : spot->GetFirstTrack();
    if (!track)
        return false;
    position = TrackPosition(track, reversed ? track->GetLength() : 0.0f);
    return true;
}

// The target is the given train, else the one nearest to the position, else the shortest. Returns
// null if no train can take the carriage.
Ref<Carriage> TransitLine::AddCarriage(Ref<Train> train, TrackPosition position, Ref<Carriage> vehicle, float delay)
{
    // A carriage being moved should not land on the train it comes from, so both searches pass
    // over that train. A train given by the caller is used as it is.
    Ref<Train> skipped = vehicle ? vehicle->GetTrain() : nullptr;
    Ref<Train> target = train;
    if (!target && position.track)
        target = FindTrainNear(position, skipped);
    if (!target)
        target = ShortestTrain(skipped);
    if (!target)
        return nullptr;
    return target->AddCarriage(vehicle, delay);
}

// Returns null when all trains are skipped or leaving; AddCarriage then places nothing.
Ref<Train> TransitLine::ShortestTrain(Ref<Train> skipped)
{
    Ref<Train> best;
    for (const Ref<Train>& candidate : *trains)
    {
        if (candidate == skipped || HasLeavingVehicleOf(candidate))
            continue;
        // Fewer vehicles, then fewer free seats; the later train wins ties.
        if (!best || candidate->GetVehicleCount() < best->GetVehicleCount() ||
            (candidate->GetVehicleCount() == best->GetVehicleCount() &&
             candidate->GetFreeSeats() <= best->GetFreeSeats()))
            best = candidate;
    }
    return best;
}

// Takes a train off the line, puts its vehicles back into stock and offers the locomotive to a
// waiting line. The state, type and carriages are read first, before RemoveVehicles can change
// them.
void TransitLine::RemoveTrain(Ref<Train> train, bool animate)
{
    DebugLog::Assert(trains->Contains(train), "the removed train runs on the line");
    Ref<quarn::Object> game = world->GetGame();
    Ref<Locomotive> lead = train->GetLocomotive();
    // Stock is given back only if there is a game and the locomotive was running. For a train that
    // is already leaving or held, nothing is added, so it is not credited twice.
    const bool returned = game && lead && lead->GetState() == Train::kRunning;
    std::int32_t type = -1;
    if (returned)
    {
        type = static_cast<std::int32_t>(train->GetSpec() ? train->GetSpec()->GetId() : TallyKind::Locomotive);
        g_GameControllerHooks.AddStock(game, type);
        for (std::int32_t i = 1; i < train->GetVehicleCount(); ++i)
            if (train->GetVehicle(i)->GetState() != Train::kHeld)
                g_GameControllerHooks.AddStock(game, kCarriageItem);
    }
    trains->Remove(train);
    train->RemoveVehicles(animate);
    // The link must forget the train too: PruneRetired keeps a Retired link for as long as
    // HasTrain is true.
    if (Ref<Link> link = train->GetDirectedLink().link)
        link->RemoveTrain(train);
    world->MarkConnectionsDirty();
    if (!returned)
        return;
    // The returned locomotive goes to the first line waiting for one.
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
    {
        Ref<TransitLine> waiting = world->GetLine(i);
        if (waiting->IsAwaitingTrain())
        {
            // An empty position makes AddTrain choose the spot. The new locomotive is paid for
            // from the stock added above.
            waiting->DeployVehicle(type, TrackPosition(), false, nullptr, true);
            // One locomotive came back, so only one line is served.
            break;
        }
    }
}

// ---- Stock ----

std::int32_t TransitLine::CountAssets(std::int32_t kind)
{
    // A line being removed counts as using nothing, even while its last trains still run.
    if (retiring)
        return 0;
    std::int32_t count = 0;
    switch (kind)
    {
    // Trains of all locomotive types are counted under this one kind. Unlike in CountActiveTrains,
    // a leaving train still counts here and a held one does not.
    case kFirstLocomotiveType:
        for (const Ref<Train>& train : *trains)
            if (LeadStateOf(train) != Train::kHeld)
                ++count;
        return count;
    case kCarriageItem: return CountCarriages();
    case kCrossingItem:
        // Crossings on Retired links are not counted, though the links may stay until the trains
        // have cleared them.
        for (const Ref<Link>& link : *links)
            if (link->GetKind() != LinkKind::Retired && link->UsesCrossing())
                ++count;
        return count;
    default: return 0;
    }
}

// Takes from stock what the line, its trains and its links use, and tells whether all of it was
// there.
bool TransitLine::ClaimAssets()
{
    bool all = true;
    Ref<quarn::Object> game = world->GetGame();
    // The call stands to the left of the && here and in the loops below, so each claim is made
    // even after one has failed. With the operands swapped, the first failure would skip the rest.
    if (game && !retiring)
        all = g_GameControllerHooks.TakeStock(game, kLineItem) && all;
    for (const Ref<Train>& train : *trains)
        all = train->TakeVehiclesFromStock() && all;
    for (const Ref<Link>& link : *links)
        all = link->ClaimCrossing() && all;
    return all;
}

}  // namespace Game
