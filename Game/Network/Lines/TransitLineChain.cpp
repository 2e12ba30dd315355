// TransitLine: the chain upkeep of edits. Committing or dropping the links
// of an edit, closing an edit (the loop, the caps, the first train), the end
// caps of open lines and loops, the per-frame link passes, and the Retired
// links that stay while a train still has to run over them.
//
// Index: commits and cancels; the chain check and FinishEdit; caps; the
// link passes; Retired stretches (FindTrainPath, ReachesLiveLine,
// PruneRetired).

#include "Game/Foundation/DebugLog.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/DirectedLink.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"

namespace Game
{

using quarn::Ref;

// ---- Commits and cancels ----

void TransitLine::JoinOwn(Ref<LinkEnd> a, Ref<LinkEnd> b)
{
    // One joint object is shared by both ends, so each reaches the other through its own main
    // joint. This is the joint for neighbouring links of the line and for the closure of a loop;
    // caps use JoinCapEnd.
    auto joint = quarn::New<LinkJoint>(a, b);
    a->SetJoint(joint);
    b->SetJoint(joint);
}

// The joint becomes the cap end's main joint but only a secondary one on the line end. A line end
// that already has a main joint, as on a closed loop, therefore keeps it. Making it the main joint
// on both sides would cut the loop where the cap sits.
void TransitLine::JoinCapEnd(Ref<LinkEnd> capEnd, Ref<LinkEnd> lineEnd)
{
    auto joint = quarn::New<LinkJoint>(capEnd, lineEnd);
    joint->SetBendAllowed(false);
    capEnd->SetJoint(joint);
    lineEnd->AddSecondaryJoint(joint);
}

// A null link counts as not Pending, which lets the walks in CommitPending stop at a free end
// without a check of their own.
bool TransitLine::IsPendingLink(const Ref<Link>& link)
{
    return link && link->GetKind() == LinkKind::Pending;
}

// Searches in list order and returns null when no link has the kind.
Ref<Link> TransitLine::FirstOfKind(LinkKind kind)
{
    for (const Ref<Link>& link : *links)
        if (link->GetKind() == kind)
            return link;
    return nullptr;
}

// Puts the Pending stretch in place of the links marked as replaced and joins it to its
// neighbours. Either neighbour may be null, which leaves that side of the stretch free. The links
// stay Pending here; Commit or FinishEdit makes them Built. With no Pending link it returns false
// before anything has changed.
bool TransitLine::CommitPending(Ref<Link> linkBefore, Ref<Link> linkAfter)
{
    Ref<Link> pending = FirstOfKind(LinkKind::Pending);
    if (!pending)
        return false;
    // This has to come before RetireReplaced, which clears the replaced mark tested here. If the
    // link holding the loop's end is about to be retired, the loop end moves to the new stretch.
    // The cap joined to the old end goes now, and RefreshLoopCap makes another.
    if (loopEnd && loopEnd->GetLink() && loopEnd->GetLink()->IsReplaced())
    {
        if (Ref<LineEndLink> cap = (*caps)[0])
            RemoveCap(cap, true);
        loopEnd = pending->GetEnd0();
    }
    RetireReplaced();
    // The stretch is the run of Pending links joined to the first one. The
    // walks are bounded by the link count: a damaged chain that closes on
    // itself ends instead of spinning.
    if (linkBefore)
    {
        // The first Pending link in the list need not be the start of the stretch, so the walk
        // goes back through the joints. With a stretch P1-P2-P3 and P2 found first, it stops at
        // P1, and end 1 of linkBefore is joined to end 0 of P1.
        Ref<Link> first = pending;
        for (std::int32_t n = links->Count(); n > 0 && IsPendingLink(first->PrevLink()); --n)
            first = first->PrevLink();
        JoinOwn(linkBefore->GetEnd1(), first->GetEnd0());
    }
    if (linkAfter)
    {
        // The same walk in the other direction: from P2 it stops at P3, whose end 1 is joined to
        // end 0 of linkAfter.
        Ref<Link> last = pending;
        for (std::int32_t n = links->Count(); n > 0 && IsPendingLink(last->NextLink()); --n)
            last = last->NextLink();
        JoinOwn(last->GetEnd1(), linkAfter->GetEnd0());
    }
    return true;
}

// An edit that left no Pending link is treated as a cancel: DropPending then clears the replaced
// marks, so the old links stay in the line as they were.
void TransitLine::Commit(Ref<Link> linkBefore, Ref<Link> linkAfter)
{
    if (!CommitPending(linkBefore, linkAfter))
    {
        DropPending();
        return;
    }
    for (std::int32_t i = 0; i < links->Count(); ++i)
        if ((*links)[i]->GetKind() == LinkKind::Pending)
            (*links)[i]->SetKind(LinkKind::Built);
}

// Undoes an edit: the new links go, and the links they were to replace lose their mark.
void TransitLine::DropPending()
{
    // Runs from the back so that a removal does not shift the links still to be visited. The index
    // is tested again on each turn because the list can be shorter than it was when the loop
    // began.
    for (std::int32_t i = links->Count() - 1; i >= 0; --i)
        if (i < links->Count() && (*links)[i]->GetKind() == LinkKind::Pending)
            (*links)[i]->RemoveFromLine(true);
    for (std::int32_t i = 0; i < links->Count(); ++i)
        (*links)[i]->SetReplaced(false, true);
}

// Turns the links marked as replaced into Retired ones. They stay in the line until PruneRetired
// finds that no train needs them.
void TransitLine::RetireReplaced()
{
    // Retiring a link may take it out of the list (a Pending one is
    // destroyed at once), so the marked links are gathered first.
    auto marked = quarn::New<LinkList>();
    for (const Ref<Link>& link : *links)
        if (link->IsReplaced())
            marked->Add(link);
    for (const Ref<Link>& link : *marked)
    {
        link->SetKind(LinkKind::Retired);
        // The mark is cleared once the link is retired, so a later commit does not gather the same
        // link again.
        link->SetReplaced(false, true);
    }
}

// ---- The chain check and FinishEdit ----

bool TransitLine::IsChainValid()
{
    // Retired links are ignored. Each other link needs a station at both ends, except for one
    // Dangling link at most, which has a station at exactly one end and lies at the matching end
    // of the chain. Built, Built, Dangling with a station at its start passes; the same Dangling
    // link followed by a Built one fails. An empty list, or one with Retired links only, is valid.
    bool danglingSeen = false;
    bool liveSeen = false;
    bool restRetired = false;
    for (const Ref<Link>& link : *links)
    {
        if (link->GetKind() == LinkKind::Retired)
            continue;
        if (restRetired)
            return false;
        const bool start = bool(link->GetEnd0()->GetStation());
        const bool finish = bool(link->GetEnd1()->GetStation());
        if (link->GetKind() == LinkKind::Dangling)
        {
            if (danglingSeen)
                return false;
            danglingSeen = true;
            if (start)
            {
                if (finish)
                    return false;
                // A Dangling link with a station only at its start is the loose tail of the line,
                // so nothing but Retired links may follow it.
                restRetired = true;
            }
            else if (liveSeen || !finish)
            {
                return false;
            }
        }
        else if (!start || !finish)
        {
            return false;
        }
        liveSeen = true;
    }
    return true;
}

// Closes an edit in a fixed order: Pending links become Built, the loop is closed, caps and links
// are refreshed, then the first train is placed. The caps depend on loopEnd, which CloseLoop sets,
// and the train needs the tracks of the finished links.
void TransitLine::FinishEdit(bool startAtEnd1, Ref<Link> loopLink, bool placeTrain, bool randomPlacement)
{
    // While one link still lacks a station at either end the edit is not finished, and the call
    // returns with nothing changed.
    for (const Ref<Link>& link : *links)
        if (!link->GetEnd0()->GetStation() || !link->GetEnd1()->GetStation())
            return;
    DebugLog::Assert(IsChainValid(), "a finished edit leaves the line's chain whole");
    bool fromScratch = true;
    for (std::int32_t i = 0; i < links->Count(); ++i)
    {
        Ref<Link> link = (*links)[i];
        // Stays true only if all links were Pending when the call began, that is, if the line is
        // new. The kind has to be read before SetKind below overwrites it. A Retired link also
        // counts as an older one.
        fromScratch = fromScratch && link->GetKind() == LinkKind::Pending;
        if (link->GetKind() == LinkKind::Pending)
            link->SetKind(LinkKind::Built);
    }
    Ref<Link> first = GetFirstLink();
    Ref<Link> last = GetLastLink();
    if (loopLink)
        CloseLoop(first, last, loopLink);
    if (!first || !last)
        return;
    RefreshCaps();
    RefreshLinks();
    // A line that already has a train gets no other one here, however often it is edited.
    if (!placeTrain || trains->Count() > 0)
        return;
    // Without a game there is no stock to ask, so the first locomotive type is used and nothing is
    // taken.
    std::int32_t type = kFirstLocomotiveType;
    if (world->GetGame())
    {
        type = g_GameControllerHooks.FirstAvailableLocomotiveType(world->GetGame());
        // A negative type means no locomotive is available. A new line is then flagged as waiting,
        // and RemoveTrain hands such a line the next locomotive that comes back. An older line
        // without a train is not flagged.
        if (type < 0)
        {
            if (fromScratch)
            {
                awaitingTrain = true;
                world->NotifyLineChanged(Ref<TransitLine>(this));
            }
            return;
        }
        g_GameControllerHooks.TakeStock(world->GetGame(), type);
    }
    PlaceFirstTrain(type, startAtEnd1, randomPlacement, first, last);
    if (fromScratch)
        world->NotifyLineChanged(Ref<TransitLine>(this));
}

// Joins the line's two free ends to each other and records in loopEnd the end at which the loop
// was closed. That end decides where RefreshLoopCap puts the single cap.
void TransitLine::CloseLoop(Ref<Link> first, Ref<Link> last, Ref<Link> loopLink)
{
    const bool isFirst = loopLink == first;
    const bool isLast = loopLink == last;
    DebugLog::Assert(isFirst || isLast, "a loop closes at the line's first or last link");
    if (!isFirst && !isLast)
        return;
    // SetJoint in JoinOwn gives both ends a new main joint, so neither of them may hold one
    // already.
    DebugLog::Assert(!last->GetEnd1()->GetJoint() && !first->GetEnd0()->GetJoint(), "a loop closes two free ends");
    JoinOwn(last->GetEnd1(), first->GetEnd0());
    // With loopLink as the first link this is its end 0, otherwise end 1 of the last link. On a
    // line of one link both tests hold and end 0 is taken.
    loopEnd = isFirst ? first->GetEnd0() : last->GetEnd1();
    if (Ref<quarn::Object> game = world->GetGame())
        g_GameControllerHooks.RefreshNetwork(game);
}

// Sets the line's first train, with index 0, at one end of the line: at the start of the first
// link running in direction 0, or at the end of the last link running in direction 1.
void TransitLine::PlaceFirstTrain(std::int32_t type, bool startAtEnd1, bool randomPlacement, Ref<Link> first,
                                  Ref<Link> last)
{
    auto train = quarn::New<Train>(0, FindVehicleSpec(type));
    world->TakeTrainId();
    trains->Add(train);
    bool backward = startAtEnd1;
    Ref<Link> on = startAtEnd1 ? last : first;
    if (randomPlacement)
    {
        // The world's seeded source: a replay places the same train.
        Ref<SeededRandom> random = world->random;
        // The direction is drawn before the link. Swapping the two draws, or adding one between
        // them, would change what a given seed places.
        backward = random->Range(0, 2) == 0;
        // The drawn number is used directly as an index, so it has to stay below the link count.
        on = (*links)[random->Range(0, links->Count())];
    }
    Ref<Track> track = backward ? on->GetLastTrack() : on->GetFirstTrack();
    if (!track)
    {
        DebugLog::Assert(false, "a finished line's link has tracks to start a train on");
        // The train joined the list before its track was known, so it is taken out again;
        // otherwise the line would keep a train without a place.
        trains->Remove(train);
        return;
    }
    train->Place(track, backward ? track->GetLength() : 0.0f, backward ? 1 : 0, nullptr, 0.0f);
}

// Returns null when there is no map or the map has no vehicle specs, so callers can receive a
// train spec that is null.
Ref<TrainSpec> TransitLine::FindVehicleSpec(std::int32_t type)
{
    Ref<TrainSet> set = world->GetMap() ? world->GetMap()->GetVehicleSpecs() : nullptr;
    return set ? set->FindSpec(static_cast<TallyKind>(type)) : nullptr;
}

// ---- Caps ----

Ref<LineEndLink> TransitLine::NewCap()
{
    // Each cap takes an id from the world's link ids, so a cap that is made again has a new id.
    return quarn::New<LineEndLink>(Ref<TransitLine>(this), world->TakeLinkId(), capWidth);
}

// The loop end alone decides the form: a loop has one cap, kept in slot 0, and an open line has
// one at each end.
void TransitLine::RefreshCaps()
{
    if (loopEnd)
        RefreshLoopCap();
    else
        RefreshOpenCaps();
}

void TransitLine::RefreshLoopCap()
{
    // The cap meets the loop end with its opposite end, so that the direction runs on: a loop end
    // with index 1 is joined to end 0 of the cap, and one with index 0 to end 1.
    const std::int32_t capEndIndex = 1 - loopEnd->GetIndex();
    Ref<LineEndLink> kept = (*caps)[0];
    if (kept)
    {
        Ref<LinkEnd> capEnd = kept->GetEnd(capEndIndex);
        Ref<LinkEnd> joinedToLoop = loopEnd->GetJoinedEnd();
        const bool joined = capEnd->GetJoinedEnd() == loopEnd;
        // At the station the cap needs a slot of its own, apart from the loop end's and from that
        // of the end the loop end is joined to. If it shares either one it is made again below.
        const bool slotFree =
            capEnd->GetSlot() != loopEnd->GetSlot() && (!joinedToLoop || capEnd->GetSlot() != joinedToLoop->GetSlot());
        if (joined && slotFree)
        {
            // A loop has no second cap. One left over from the time the line was open is removed.
            if ((*caps)[1])
                RemoveCap((*caps)[1], true);
            return;
        }
    }
    // No cap could be kept, so both slots are emptied before the new cap is stored in slot 0.
    // Overwriting the slot alone would leave the old cap undestroyed.
    if ((*caps)[0])
        RemoveCap((*caps)[0], true);
    if ((*caps)[1])
        RemoveCap((*caps)[1], true);
    Ref<LineEndLink> cap = NewCap();
    (*caps)[0] = cap;
    Ref<LinkEnd> capEnd = cap->GetEnd(capEndIndex);
    JoinCapEnd(capEnd, loopEnd);
    if (Ref<Station> station = loopEnd->GetStation())
        capEnd->SetStation(station);
}

Ref<LinkEnd> TransitLine::CapStationEnd(Ref<LineEndLink> cap)
{
    if (cap->GetEnd0()->GetStation())
        return cap->GetEnd0();
    if (cap->GetEnd1()->GetStation())
        return cap->GetEnd1();
    return nullptr;
}

// Works in two passes: the first removes caps that no longer fit, the second fills the empty
// slots. A cap dropped in the first pass is therefore made again in the same call.
void TransitLine::RefreshOpenCaps()
{
    Ref<Link> ends[2] = {GetFirstLink(), GetLastLink()};
    for (std::int32_t i = 0; i < 2; ++i)
    {
        Ref<LineEndLink> cap = (*caps)[i];
        if (!cap)
            continue;
        // Cap 0 holds first through its end 1, cap 1 holds last through
        // its end 0.
        Ref<LinkEnd> joined = cap->GetEnd(1 - i)->GetJoinedEnd();
        // The cap is stale when it holds no link or one that is no longer the first or last. After
        // a line is extended at its start, cap 0 still holds the former first link and goes.
        if (!joined || joined->GetLink() != ends[i])
        {
            RemoveCap(cap, true);
            continue;
        }
        Ref<LinkEnd> atStation = CapStationEnd(cap);
        // Another line end at the cap's slot and lane (caps aside) takes
        // its place: the cap is made again where it is free.
        if (atStation && atStation->GetStation()->IsSlotTaken(atStation->GetSlot(), atStation->GetLane()))
            RemoveCap(cap, true);
    }
    for (std::int32_t i = 0; i < 2; ++i)
    {
        if ((*caps)[i] || !ends[i])
            continue;
        Ref<LineEndLink> cap = NewCap();
        (*caps)[i] = cap;
        Ref<LinkEnd> capEnd = cap->GetEnd(1 - i);
        // Cap 0 takes end 0 of the first link and cap 1 takes end 1 of the last. On a line with a
        // single link both caps hold that link, one at each end.
        Ref<LinkEnd> lineEnd = ends[i]->GetEnd(i);
        JoinCapEnd(capEnd, lineEnd);
        if (Ref<Station> station = lineEnd->GetStation())
            capEnd->SetStation(station);
    }
}

// Finds the cap by identity, destroys it and empties its slot, which is what lets the refresh fill
// it again. A cap in neither slot is left alone.
void TransitLine::RemoveCap(Ref<LineEndLink> cap, bool animate)
{
    for (std::int32_t i = 0; i < 2; ++i)
        if ((*caps)[i] == cap)
        {
            cap->Destroy(animate);
            (*caps)[i] = nullptr;
            return;
        }
}

// Removes at most one cap per call, looking at slot 0 first. The result tells whether one was
// found.
bool TransitLine::RemoveCapAtStation(Ref<Station> station)
{
    for (std::int32_t i = 0; i < 2; ++i)
    {
        Ref<LineEndLink> cap = (*caps)[i];
        if (cap && (cap->GetEnd0()->GetStation() == station || cap->GetEnd1()->GetStation() == station))
        {
            RemoveCap(cap, true);
            return true;
        }
    }
    return false;
}

// ---- The link passes ----

void TransitLine::RefreshLinks()
{
    // Two rounds: links and caps all refresh before the first of them runs FinishRefresh, so the
    // second round can rely on the refreshed state of its neighbours. Merging the loops would
    // break that order.
    for (std::int32_t i = 0; i < links->Count(); ++i)
        (*links)[i]->Refresh();
    for (std::int32_t i = 0; i < 2; ++i)
        if (Ref<LineEndLink> cap = (*caps)[i])
            cap->Refresh();
    for (std::int32_t i = 0; i < links->Count(); ++i)
        (*links)[i]->FinishRefresh();
    for (std::int32_t i = 0; i < 2; ++i)
        if (Ref<LineEndLink> cap = (*caps)[i])
            cap->FinishRefresh();
}

// ---- Retired stretches ----

bool TransitLine::ReachesLiveLine(DirectedLink directed)
{
    // Tells whether a train leaving the directed link at its finish station is back on the live
    // line. It serves as the stop test of the walk in WalkToLiveLine.
    Ref<Station> station = directed.GetFinishEnd()->GetStation();
    if (!station)
        return false;
    std::int32_t editing = 0;
    for (const Ref<LinkEnd>& end : *station->GetLinkEnds())
    {
        Ref<Link> link = end->GetLink();
        // Only this line's own links count. Caps are left out, since a cap at the station does not
        // mean that the track goes on.
        if (!link || link->GetLine() != this || quarn::Is<LineEndLink>(link))
            continue;
        if (link->GetKind() == LinkKind::Built)
            return true;
        if (link->GetKind() == LinkKind::Dangling || link->GetKind() == LinkKind::Pending)
            ++editing;
    }
    // Without a Built link, exactly one end of a link being edited also counts as live. Two such
    // ends, as where a Pending stretch runs through the station, do not. Retired ends are not
    // counted.
    return editing == 1;
}

Ref<DirectedLinkList> TransitLine::WalkToLiveLine(DirectedLink from)
{
    // The delegate holds a reference to the line, so the line exists for as long as the delegate
    // does.
    Ref<TransitLine> self(this);
    auto stop = quarn::MakeDelegate<bool(Ref<Link>, std::int32_t)>([self](Ref<Link> link, std::int32_t direction) {
        return self->ReachesLiveLine(DirectedLink(link, direction));
    });
    auto path = quarn::New<DirectedLinkList>();
    // Walk stops on a directed link it has listed before: a route on a
    // damaged chain ends without a path, it never spins.
    return from.Walk(path, stop) ? path : nullptr;
}

// Gives the route over Retired links that takes a train back to the live line, or null if the
// train is not on a Retired link or no route exists. With bothWays the route may also start
// against the train's direction.
Ref<DirectedLinkList> TransitLine::FindTrainPath(Ref<Train> train, bool bothWays)
{
    const DirectedLink current = train->GetDirectedLink();
    if (current.IsEmpty() || current.GetKind() != LinkKind::Retired)
        return nullptr;
    Ref<DirectedLinkList> forward = WalkToLiveLine(current);
    if (!bothWays)
        return forward;
    DirectedLink turned = current;
    turned.Reverse();
    Ref<DirectedLinkList> reverse = WalkToLiveLine(turned);
    // With only one route found, that one is the answer; with none, the result is null.
    if (!forward || !reverse)
        return forward ? forward : reverse;
    const float base = current.GetLength() - train->GetOffset();
    float forwardCost = base;
    for (std::int32_t i = 1; i < forward->Count(); ++i)
        forwardCost += (*forward)[i].GetLength();
    float reverseCost = base;
    for (std::int32_t i = 0; i < reverse->Count(); ++i)
        reverseCost += (*reverse)[i].GetLength();
    // The comparison is strict, so at equal cost the train keeps its direction.
    return reverseCost < forwardCost ? reverse : forward;
}

// Finds an end of a Built link of this line at the station with the given end index. Caps are
// skipped, and null means there is none.
Ref<LinkEnd> TransitLine::FindBuiltEndAt(Ref<Station> station, std::int32_t endIndex)
{
    for (const Ref<LinkEnd>& end : *station->GetLinkEnds())
    {
        Ref<Link> link = end->GetLink();
        if (link && link->GetLine() == this && link->GetKind() == LinkKind::Built && !quarn::Is<LineEndLink>(link) &&
            end->GetIndex() == endIndex)
            return end;
    }
    return nullptr;
}

void TransitLine::PruneRetired()
{
    // 1-2. Retired links no train is on or still has to run over go.
    auto needed = quarn::New<LinkList>();
    // Routes in either direction are asked for here, so the links stay for a train whose shorter
    // way back is to turn round.
    for (const Ref<Train>& train : *trains)
        if (Ref<DirectedLinkList> path = FindTrainPath(train, true))
            for (const DirectedLink& step : *path)
                needed->Add(step.link);
    for (std::int32_t i = links->Count() - 1; i >= 0; --i)
    {
        if (i >= links->Count())
            continue;
        Ref<Link> link = (*links)[i];
        // A link goes only if it is Retired, on no train's route and without a train. The last
        // test also keeps a link whose train has no route at all.
        if (link->GetKind() == LinkKind::Retired && !needed->Contains(link) && !link->HasTrain())
            link->RemoveFromLine(true);
    }
    // 3. Where each retired route ends, the live line it runs back onto.
    auto candidates = quarn::New<DirectedLinkList>();
    bool turnAround = false;
    for (const Ref<Train>& train : *trains)
    {
        // Only the train's own direction counts now, because the joint is made where it will run
        // off the end of its route.
        Ref<DirectedLinkList> path = FindTrainPath(train, false);
        if (!path || path->Count() == 0)
            continue;
        const DirectedLink last = (*path)[path->Count() - 1];
        const DirectedLink after = last.GetNext();
        // The route already leads onto a Built link, so it needs no new joint.
        if (!after.IsEmpty() && after.GetKind() == LinkKind::Built)
            continue;
        Ref<Station> station = last.GetFinishEnd()->GetStation();
        if (!station)
            continue;
        // The end index asked for equals the direction: a train running in direction 0 enters the
        // live link at its end 0 and so keeps its direction.
        if (FindBuiltEndAt(station, last.direction))
        {
            // Several trains can share a route, and its last link is listed once so that the joint
            // is not made twice.
            if (!candidates->Contains(last))
                candidates->Add(last);
        }
        else if (FindBuiltEndAt(station, 1 - last.direction))
        {
            turnAround = true;
            if (!candidates->Contains(last))
                candidates->Add(last);
        }
    }
    // In most frames no route needs a joint; returning here avoids marking the connections as
    // changed each time.
    if (candidates->Count() == 0)
        return;
    // 4-5. The routes join the live line's ends.
    world->MarkConnectionsDirty();
    if (turnAround)
        for (std::int32_t i = 0; i < links->Count(); ++i)
            if ((*links)[i]->GetKind() == LinkKind::Retired)
                (*links)[i]->SwapEnds();
    for (const DirectedLink& candidate : *candidates)
    {
        Ref<LinkEnd> finish = candidate.GetFinishEnd();
        Ref<Station> station = finish->GetStation();
        Ref<LinkEnd> live = station ? FindBuiltEndAt(station, candidate.direction) : nullptr;
        if (!live)
            continue;
        // The finish end takes the new joint as its main one, so the joint it still holds is
        // detached first.
        if (Ref<LinkJoint> old = finish->GetJoint())
            old->Detach();
        auto joint = quarn::New<LinkJoint>(finish, live);
        finish->SetJoint(joint);
        // On the live side the joint is only secondary. The live link keeps its main joint to its
        // own neighbour, and the retired route merges in beside it.
        live->AddSecondaryJoint(joint);
    }
}

}  // namespace Game
