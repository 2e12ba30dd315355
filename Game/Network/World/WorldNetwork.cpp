// WorldController: the world's lines as the routing of links sees them
// (where a path crosses them) and the map's water outline (the map's water
// BarrierIndex; a map without one has no water).

#include "Game/Foundation/Segment2D.h"
#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/BarrierIndex.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/TrackSpan.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Null stands for both a missing map and a map without water, so each caller needs just one test.
Ref<BarrierIndex> WaterOf(const Ref<MapDefinition>& map)
{
    return map ? map->GetWater() : nullptr;
}

// A crossing of the water shorter than this is no crossing to draw.
constexpr float kShortestCrossing = 12.0f;

// A station this close to a link's path lies on it.
constexpr float kOnPathDistance = 1.0f;

// Directions are numbered around the circle in eight steps, so half a turn is four: 1 gives 5 and
// 6 gives 2. d must not be negative, because the C++ remainder keeps the sign.
std::int32_t OppositeDirection(std::int32_t d)
{
    return (d + 4) % 8;
}

bool PassesPoint(OmbraEngine::Vector2 from, OmbraEngine::Vector2 to, OmbraEngine::Vector2 point)
{
    return Geometry2D::PointSegmentDistance(Segment2D(from, to), point) < kOnPathDistance;
}

}  // namespace

// Rebuilds the link's path from its two ends, either straight or two legs meeting at a bend, and
// returns null when the point lies off it. The first pair is for the far end of the piece from end
// 0 to the point, the second for the near end of the piece from there to end 1.
Ref<OverlappedLink> WorldController::FindOverlap(Ref<Link> link, Vector2 point)
{
    Ref<LinkEnd> end0 = link->GetEnd0();
    Ref<LinkEnd> end1 = link->GetEnd1();
    const std::int32_t d0 = end0->GetSlot();
    const std::int32_t d1 = end1->GetSlot();
    const std::int32_t o0 = end0->GetLane();
    const std::int32_t o1 = end1->GetLane();
    const Vector2 p0 = end0->GetPosition();
    const Vector2 p1 = end1->GetPosition();
    auto overlap = [&](SlotAndLane towardEnd1, SlotAndLane towardEnd0) {
        return quarn::New<OverlappedLink>(link, towardEnd1, towardEnd0);
    };
    Vector2 bend;
    // Opposed directions such as 2 and 6 make one straight run. Both pieces then keep the link's
    // own slots and lanes. bend is read only after the intersection has succeeded.
    if (d0 == OppositeDirection(d1) || !Geometry2D::IntersectOctilinear(d0, d1, bend, p0, p1))
        return PassesPoint(p0, p1, point) ? overlap(SlotAndLane(d1, o1), SlotAndLane(d0, o0)) : nullptr;
    // The bend is tested before the legs, because a point there passes both leg tests. Both pieces
    // are straight here, so each takes the reverse of its outer end, and the lane changes sign
    // with the direction: slot 2, lane 1 becomes slot 6, lane -1.
    if (Vector2::Distance(bend, point) < kOnPathDistance)
        return overlap(SlotAndLane(OppositeDirection(d0), -o0), SlotAndLane(OppositeDirection(d1), -o1));
    // On the first leg the piece from end 0 is straight, while the other still has the bend ahead
    // of it and so leaves with end 0's slot and lane.
    if (PassesPoint(p0, bend, point))
        return overlap(SlotAndLane(OppositeDirection(d0), -o0), SlotAndLane(d0, o0));
    // On the second leg the roles swap: the piece from end 0 keeps the bend and arrives with end
    // 1's slot and lane.
    if (PassesPoint(bend, p1, point))
        return overlap(SlotAndLane(d1, o1), SlotAndLane(OppositeDirection(d1), -o1));
    return nullptr;
}

// Gathers the links whose path runs through the station's position. One line can add several
// entries, and no match gives an empty list, not null.
Ref<WorldController::OverlapList> WorldController::FindOverlappedLinks(Ref<Station> station)
{
    auto found = quarn::New<OverlapList>();
    const Vector2 point = station->GetPosition();
    for (const Ref<TransitLine>& line : *lines)
    {
        if (line->IsRetiring())
            continue;
        for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
        {
            Ref<Link> link = line->GetLink(i);
            if (link->GetKind() == LinkKind::Retired || link->GetKind() == LinkKind::Dangling)
                continue;
            if (Ref<OverlappedLink> overlap = FindOverlap(link, point))
                found->Add(overlap);
        }
    }
    return found;
}

// Asks the same question as InsertStationIntoLines without changing a line. A station that touches
// no link can be inserted.
bool WorldController::CanInsertStation(Ref<Station> station)
{
    for (const Ref<OverlappedLink>& overlap : *FindOverlappedLinks(station))
        if (overlap->link->GetLine()->HasEditLinks())
            return false;
    return true;
}

// Tests every overlapped line before splitting the first, so a refusal leaves all of them as they
// were. True means that no line was under edit; SplitAtStation does not report a split that fell
// back to the old link.
bool WorldController::InsertStationIntoLines(Ref<Station> station)
{
    Ref<OverlapList> overlaps = FindOverlappedLinks(station);
    if (overlaps->Count() == 0)
        return true;
    for (const Ref<OverlappedLink>& overlap : *overlaps)
        if (overlap->link->GetLine()->HasEditLinks())
            return false;
    for (const Ref<OverlappedLink>& overlap : *overlaps)
        SplitAtStation(overlap, station);
    return true;
}

// Replaces one link with two that meet at the station, or goes back to the old link if either new
// end does not accept the station.
void WorldController::SplitAtStation(Ref<OverlappedLink> overlap, Ref<Station> station)
{
    Ref<Link> link = overlap->link;
    Ref<TransitLine> line = link->GetLine();
    // The neighbours are read before the link is marked as replaced and split, since Commit needs
    // the links on either side of the gap.
    Ref<Link> before = link->PrevLink();
    Ref<Link> after = link->NextLink();
    link->SetReplaced(true, false);
    Ref<Link> first = line->SplitEnd(link, false);
    // The outer ends keep the old link's lanes, while the ends at the station take the slots and
    // lanes that FindOverlap worked out.
    first->GetEnd0()->SetLane(link->GetEnd0()->GetLane());
    first->GetEnd1()->SetSlotAndLane(overlap->GetTowardEnd1());
    first->GetEnd1()->SetStation(station);
    Ref<Link> second = line->SplitEnd(link, true);
    second->GetEnd1()->SetLane(link->GetEnd1()->GetLane());
    second->GetEnd0()->SetSlotAndLane(overlap->GetTowardEnd0());
    second->GetEnd0()->SetStation(station);
    // SetStation returns nothing used here, so acceptance is checked by reading the station back
    // from both inner ends.
    if (first->GetEnd1()->GetStation() == station && second->GetEnd0()->GetStation() == station)
    {
        LinkJoint::JoinLinks(first, second);
        line->Commit(before, after);
        line->FinishEdit(false, nullptr, false, false);
        if (line->IsInEdit())
            station->SetMarked(true);
    }
    else
    {
        // The router refused a new link: the line keeps the link it had.
        line->DropPending();
        // Only pieces left dangling are taken off the line.
        for (const Ref<Link>& added : {first, second})
            if (added->GetKind() == LinkKind::Dangling)
                added->RemoveFromLine(false);
    }
    line->ClearLinkGeometry();
}

Ref<TransitLine> WorldController::AddStoredLine(Ref<StoredLine> stored)
{
    auto line = quarn::New<TransitLine>(Ref<WorldController>(this), stored);
    lines->Add(line);
    return line;
}

void WorldController::RefreshLoopCaps()
{
    for (const Ref<TransitLine>& line : *lines)
        if (line->IsLoop())
            line->RefreshCapVisibility();
}

// A retiring line no longer holds its colour, so the slot can be given out again. PickLineColour
// takes null to mean that the colour is free.
Ref<TransitLine> WorldController::FindLineByColour(std::int32_t slot)
{
    for (const Ref<TransitLine>& line : *lines)
        if (!line->IsRetiring() && line->GetColorSlot() == slot)
            return line;
    return nullptr;
}

// Returns the preferred colour if it is free, otherwise the lowest free one. With four colours and
// 0 and 2 taken, preferring 3 gives 3 and preferring 2 gives 1. When none is free the preferred
// one comes back even though it is taken.
std::int32_t WorldController::PickLineColour(std::int32_t preferred)
{
    // In a game, a line colour is free only while the stock holds a line.
    if (game && g_GameControllerHooks.GetStock(game, TransitLine::kLineItem) < 1)
        return preferred;
    const std::int32_t count = GetLineColourCount();
    std::int32_t first = -1;
    bool preferredFree = false;
    for (std::int32_t slot = 0; slot < count; ++slot)
    {
        if (FindLineByColour(slot))
            continue;
        if (first == -1)
            first = slot;
        preferredFree = preferredFree || slot == preferred;
    }
    if (first == -1 || preferredFree)
        return preferred;
    return first;
}

// The colour is picked before the stock is taken, because PickLineColour reads the stock and stops
// searching when it is empty. A line that gets no colour is still made and listed, with slot -1.
Ref<TransitLine> WorldController::CreateLine(Ref<Station> firstStation, std::int32_t preferredColour, bool byPlayer)
{
    std::int32_t slot = PickLineColour(preferredColour);
    // The colour is used only when the stock grants the line.
    if (slot != -1 && game && !g_GameControllerHooks.TakeStock(game, TransitLine::kLineItem))
        slot = -1;
    auto line = quarn::New<TransitLine>(Ref<WorldController>(this), slot, firstStation, byPlayer);
    lines->Add(line);
    return line;
}

// The line leaves the list before it is destroyed, so a walk over the lines during Destroy does
// not meet it.
void WorldController::RemoveLine(Ref<TransitLine> line)
{
    lines->Remove(line);
    line->Destroy();
}

void WorldController::NotifyLineChanged(Ref<TransitLine> line)
{
    if (game)
        g_GameControllerHooks.LineChanged(game, line);
}

void WorldController::NotifyLineEndChanged(Ref<TransitLine> line)
{
    if (game)
        g_GameControllerHooks.LineEndChanged(game, line);
}

void WorldController::NotifyLineRemoved(Ref<TransitLine> line)
{
    if (game)
        g_GameControllerHooks.LineRemoved(game, line);
}

// The first line in list order that has a point decides. On failure the point is set to zero,
// whatever the searches left in it.
bool WorldController::TryGetLinePoint(Vector2& point)
{
    for (const Ref<TransitLine>& line : *lines)
        if (line->FindLinePoint(point))
            return true;
    point = Vector2(0.0f, 0.0f);
    return false;
}

bool WorldController::IsAudible()
{
    if (!soundEnabled)
        return false;
    return !game || g_GameControllerHooks.IsAudible(game);
}

// The returned list is the shared buffer, which the next call clears, so use or copy the result
// before calling again.
Ref<WorldController::PointList> WorldController::CollectLineCandidates(Ref<LinkPath> path)
{
    candidateBuffer->Clear();
    for (Ref<TransitLine> line : *lines)
        line->CountCrossings(path, candidateBuffer);
    return candidateBuffer;
}

std::int32_t WorldController::GetZoneAt(float x, float y)
{
    Ref<BarrierIndex> water = WaterOf(map);
    return water && water->ContainsPoint(x, y) ? 1 : 0;
}

bool WorldController::IsOverWater(Ref<LinkPath> path)
{
    Ref<BarrierIndex> water = WaterOf(map);
    return water && water->Crosses(path);
}

bool WorldController::FindWaterCrossing(Ref<LinkPath> path, bool fromEnd, Vector2& point)
{
    point = Vector2(0.0f, 0.0f);
    Ref<BarrierIndex> water = WaterOf(map);
    return water && water->FirstCrossingPoint(path, fromEnd, point);
}

// Spans the water from the first outline crossing to the last, ignoring those between; backward
// swaps the two. With four points, forward runs from 0 to 3 and backward from 3 to 0.
Ref<TrackSpan> WorldController::CreateCrossing(Ref<Track> first, Ref<Track> last, bool backward)
{
    Ref<BarrierIndex> water = WaterOf(map);
    Ref<BarrierIndex::PositionList> points = water ? water->CrossingsAlongTracks(first, last) : nullptr;
    if (!points || points->Count() == 0)
        return nullptr;
    const std::int32_t count = points->Count();
    auto span = quarn::New<TrackSpan>();
    span->SetCrossing(true);
    span->SetStartPosition(backward ? (*points)[count - 1] : (*points)[0]);
    // An odd count means the tracks begin and end on different sides of the outline, so the span
    // gets a start but no end, and the length test is skipped.
    if (count % 2 == 1)
        return span;
    span->SetEndPosition(backward ? (*points)[0] : (*points)[count - 1]);
    return span->GetLength() < kShortestCrossing ? nullptr : span;
}

// Collects spans for stations the tracks pass without serving: the link's own end stations, those
// not yet appeared and those on the link's line are skipped. Returns null when nothing is found.
Ref<WorldController::SpanList> WorldController::CollectStationDetours(Ref<Track> first, Ref<Track> last, bool backward)
{
    Ref<Link> link = first->GetLink();
    Ref<TransitLine> line = link->GetLine();
    Ref<Station> end0 = link->GetEnd0()->GetStation();
    Ref<Station> end1 = link->GetEnd1()->GetStation();
    Ref<SpanList> merged;
    for (Ref<Station> station : *stations)
    {
        if (!station->HasAppeared() || station == end0 || station == end1 || (line && station->ServesLine(line)))
            continue;
        Ref<SpanList> spans = Station::FindPassBySpans(station, first, last, backward);
        if (!spans || spans->Count() == 0)
            continue;
        // The first list found is used as it is, so Merge is never given a null list.
        merged = merged ? TrackSpan::Merge(merged, spans, backward) : spans;
    }
    return merged;
}

void OverlappedLink::QuarnDescribe(quarn::ClassBuilder<OverlappedLink>& quarnBuilder)
{
    QUARN_FIELD(link);
    QUARN_FIELD(slotTowardEnd1);
    QUARN_FIELD(laneTowardEnd1);
    QUARN_FIELD(slotTowardEnd0);
    QUARN_FIELD(laneTowardEnd0);
}

}  // namespace Game

QUARN_DEFINE(Game::OverlappedLink);
