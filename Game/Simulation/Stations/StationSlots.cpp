// Station: the slots of the link ends attached to it. Several lines may
// leave a station in one of the eight directions (an end's slot, 0-7); each
// end's lane sets it beside the others, so that parallel lines are drawn
// side by side. These queries read only the attached ends and their links.
// An end is aligned once its slot and lane are settled (LinkEnd::IsPlaced);
// line end links (the handles at a line's ends) never hold a lane.

#include <algorithm>

#include "Game/Foundation/CompassDirection.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

namespace
{

using LaneList = quarn::List<std::int32_t>;

bool IsEndHandle(const Ref<Link>& link)
{
    return quarn::Is<LineEndLink>(link);
}

bool IsRetiredLink(const Ref<Link>& link)
{
    return link->GetKind() == LinkKind::Retired;
}

// Moves the first `lane` of the list to the front (or to the back).
void MoveToFront(const Ref<LaneList>& list, std::int32_t lane)
{
    if (list->Remove(lane))
        list->Insert(0, lane);
}

void MoveToBack(const Ref<LaneList>& list, std::int32_t lane)
{
    if (list->Remove(lane))
        list->Add(lane);
}

// The end of the neighbouring link of the same line at this end's station:
// for end 0 the end 1 of the link joined at end 0, for end 1 the end 0 of
// the link joined at end 1.
Ref<LinkEnd> NeighbourEnd(const Ref<LinkEnd>& end)
{
    Ref<Link> link = end->GetLink();
    if (end->GetIndex() == 0)
    {
        Ref<Link> before = link->PrevLink();
        return before ? before->GetEnd1() : nullptr;
    }
    Ref<Link> after = link->NextLink();
    return after ? after->GetEnd0() : nullptr;
}

}  // namespace

Ref<Station::DirectionList> Station::GetSlotPreferences(Ref<LinkEnd> end, std::int32_t direction)
{
    auto lanes = quarn::New<LaneList>();
    lanes->Add(0);
    Ref<Link> link = end->GetLink();
    Ref<TransitLine> line = link->GetLine();
    if (line->GetIndex() == -1)
        return lanes;
    lanes->Add(1);
    lanes->Add(-1);
    // Lanes other aligned ends hold in this direction are taken; one whose
    // link is about to be replaced is the best to take over.
    for (Ref<LinkEnd> other : *linkEnds)
    {
        if (other == end || other->GetSlot() != direction || !other->IsPlaced())
            continue;
        Ref<Link> otherLink = other->GetLink();
        if (!otherLink || IsRetiredLink(otherLink))
            continue;
        if (IsEndHandle(otherLink) && otherLink->GetLine() == line)
            continue;
        lanes->Remove(other->GetLane());
        if (otherLink->IsReplaced())
            lanes->Insert(0, other->GetLane());
    }
    // Straight through the station: the lane mirrors the neighbour's.
    Ref<LinkEnd> neighbour = NeighbourEnd(end);
    if (neighbour && CompassDirection::Opposite(neighbour->GetSlot()) == direction)
        MoveToFront(lanes, -neighbour->GetLane());
    // Beside a parallel run to the same far station, the lane that would
    // cross it goes last.
    Ref<LinkEnd> far = end->GetOtherEnd();
    if (far->GetStation())
    {
        const std::int32_t k = far->GetLane();
        for (Ref<LinkEnd> other : *linkEnds)
        {
            Ref<Link> otherLink = other->GetLink();
            if (other == end || !otherLink || IsRetiredLink(otherLink) || otherLink->IsReplaced())
                continue;
            Ref<LinkEnd> otherFar = other->GetOtherEnd();
            if (otherFar->GetStation() != far->GetStation() || other->GetSlot() != direction ||
                otherFar->GetSlot() != far->GetSlot() || !far->IsPlaced() || !otherFar->IsPlaced())
                continue;
            const std::int32_t g = otherFar->GetLane();
            if (std::abs(g - k) <= 1)
                MoveToBack(lanes, other->GetLane() + k - g);
        }
    }
    if (end->IsPlaced())
        MoveToFront(lanes, end->GetLane());
    return lanes;
}

bool Station::IsSlotTaken(std::int32_t direction, std::int32_t slot)
{
    for (Ref<LinkEnd> end : *linkEnds)
        if (end->GetSlot() == direction && end->GetLane() == slot && !IsEndHandle(end->GetLink()))
            return true;
    return false;
}

bool Station::HasLineEndOnSide(std::int32_t direction)
{
    for (Ref<LinkEnd> end : *linkEnds)
        if (end->GetSlot() == direction && IsEndHandle(end->GetLink()))
            return true;
    return false;
}

bool Station::HasLinkOnSide(Ref<Link> link, std::int32_t direction)
{
    for (Ref<LinkEnd> end : *linkEnds)
    {
        Ref<Link> other = end->GetLink();
        if (end->GetSlot() == direction && other && other != link && !IsRetiredLink(other) && !IsEndHandle(other))
            return true;
    }
    return false;
}

bool Station::HasSlotConflict(std::int32_t direction)
{
    auto counts = [direction](const Ref<LinkEnd>& end) {
        Ref<Link> link = end->GetLink();
        return end->GetSlot() == direction && link && !IsRetiredLink(link) && !link->IsReplaced();
    };
    const std::int32_t count = linkEnds->Count();
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<LinkEnd> a = (*linkEnds)[i];
        if (!counts(a))
            continue;
        for (std::int32_t j = i + 1; j < count; ++j)
        {
            Ref<LinkEnd> b = (*linkEnds)[j];
            if (!counts(b) || a->GetLane() != b->GetLane())
                continue;
            // An end handle beside its own line's link shares the lane.
            const bool endLink = IsEndHandle(a->GetLink()) || IsEndHandle(b->GetLink());
            if (endLink && a->GetLink()->GetLine() == b->GetLink()->GetLine())
                continue;
            return true;
        }
    }
    return false;
}

bool Station::CanShareSlot(Ref<LinkEnd> exclude, std::int32_t direction, std::int32_t slot)
{
    for (Ref<LinkEnd> end : *linkEnds)
    {
        if (end == exclude || end->GetSlot() != direction || end->GetLane() != slot)
            continue;
        Ref<Link> link = end->GetLink();
        if (!link)
            return false;
        if (IsRetiredLink(link) || link->IsReplaced() || !end->IsPlaced())
            continue;
        if (!IsEndHandle(link))
            return false;
    }
    return true;
}

bool Station::HasParallelPartner(Ref<LinkEnd> end)
{
    Ref<LinkEnd> far = end->GetOtherEnd();
    if (!far->GetStation() || !far->IsPlaced())
        return false;
    for (Ref<LinkEnd> other : *linkEnds)
    {
        if (other == end || !other->GetLink())
            continue;
        Ref<LinkEnd> otherFar = other->GetOtherEnd();
        if (otherFar->GetStation() != far->GetStation() || other->GetSlot() != end->GetSlot() ||
            otherFar->GetSlot() != far->GetSlot() || !otherFar->IsPlaced())
            continue;
        // a - b = c - d: the two runs keep their distance at both ends.
        if (otherFar->GetLane() - far->GetLane() == end->GetLane() - other->GetLane())
            return true;
    }
    return false;
}

}  // namespace Game
