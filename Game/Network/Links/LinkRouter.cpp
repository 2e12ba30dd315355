/*
 * Finds slots and lanes by listing candidates, trying each on the live link and ranking the
 * results. Route picks the straight or the bent list, and both end in Choose, which marks each
 * candidate with acceptance, water and intersections, sorts them and leaves the first on the link.
 * The trials overwrite the ends, so values needed later are read or saved beforehand, and slots
 * are set before lanes throughout. RouteCap stands apart: it walks a fixed order of slots and
 * takes the first free one.
 */
#include "Game/Network/Links/LinkRouter.h"

#include <cmath>
#include <vector>

#include "Game/Foundation/CompassDirection.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkConfiguration.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Mathf;
using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{

// Stands for "nothing to continue": Choose starts from it and keeps it when FindContinued finds no
// end.
constexpr std::int32_t kNoPreferredSlot = -1;

void ApplyCandidate(const Ref<Link>& link, SlotAndLane end0, SlotAndLane end1)
{
    // Slots first: a new slot puts the end back on lane 0.
    link->GetEnd0()->SetSlot(end0.slot);
    link->GetEnd1()->SetSlot(end1.slot);
    link->GetEnd0()->SetLane(end0.lane);
    link->GetEnd1()->SetLane(end1.lane);
}

void ApplyCandidate(const Ref<Link>& link, const Ref<LinkConfiguration>& candidate)
{
    ApplyCandidate(link, candidate->GetStart(), candidate->GetEnd());
}

// A free end accepts only lane 0.
bool EndAccepts(const Ref<LinkEnd>& end, SlotAndLane pair)
{
    Ref<Station> station = end->GetStation();
    // BendCandidates gives a free end lane 0 alone, so among its candidates only a station can
    // refuse.
    return station ? station->CanShareSlot(end, pair.slot, pair.lane) : pair.lane == 0;
}

bool ListsDirection(const Ref<LinkRouter::DirectionList>& list, std::int32_t value)
{
    return list->Contains(value);
}

// Whether the line lets its zone follow the free end of the link: every
// link of the line is Retired or a Dangling link whose station has a label.
bool ZoneFollowsFreeEnd(const Ref<TransitLine>& line)
{
    for (Ref<Link> other : *line->links)
    {
        const LinkKind kind = other->GetKind();
        if (kind == LinkKind::Retired)
            continue;
        if (kind != LinkKind::Dangling)
            return false;
        Ref<Station> station = other->GetEnd0()->GetStation();
        if (!station)
            station = other->GetEnd1()->GetStation();
        if (!station || !station->HasExtraRecord())
            return false;
    }
    // Also reached by a line with no links, or with Retired ones only.
    return true;
}

// The end of another live link of the same line at the station, which the
// routed end should continue.
bool FindContinued(const Ref<Link>& link, const Ref<Station>& station, SlotAndLane& out)
{
    // The first match in the station's list wins. Without a match `out` is left untouched, so the
    // caller's default stands.
    for (Ref<LinkEnd> end : *station->GetLinkEnds())
    {
        Ref<Link> other = end->GetLink();
        if (!other || other == link || other->GetLine() != link->GetLine() || other->IsReplaced())
            continue;
        const LinkKind kind = other->GetKind();
        if (kind != LinkKind::Pending && kind != LinkKind::Built)
            continue;
        out = other->FindEndAt(station)->GetSlotAndLane();
        return true;
    }
    return false;
}

// Another cap than `cap` leaves the station in the slot.
bool OtherCapOnSlot(const Ref<Station>& station, const Ref<LineEndLink>& cap, std::int32_t slot)
{
    for (Ref<LinkEnd> end : *station->GetLinkEnds())
    {
        Ref<Link> owner = end->GetLink();
        // The owner's line is not compared, so a cap of any line blocks the slot.
        if (owner && owner != cap && end->GetSlot() == slot && quarn::Is<LineEndLink>(owner))
            return true;
    }
    return false;
}

}  // namespace

Ref<LinkRouter> LinkRouter::GetInstance()
{
    if (!instance)
        instance = quarn::New<LinkRouter>();
    return instance;
}

bool LinkRouter::Route(Ref<Link> link)
{
    Ref<LinkEnd> end0 = link->GetEnd0();
    Ref<LinkEnd> end1 = link->GetEnd1();
    // Ends that coincide give no direction to route along, so the slots and lanes stay as they
    // are.
    if (!end0->HasPosition() || !end1->HasPosition() || Mathf::Approximately(link->GetChordLength(), 0.0f))
        return true;

    Ref<TransitLine> line = link->GetLine();
    if (ZoneFollowsFreeEnd(line))
    {
        // Asks for the end at no station; when both ends have one, the zone is left alone.
        if (Ref<LinkEnd> free = link->FindEndAt(nullptr))
        {
            const Vector2 at = free->GetPosition();
            line->SetZone(link->GetWorld()->GetZoneAt(at.x, at.y));
        }
    }

    const Vector2 v = end1->GetPosition() - end0->GetPosition();
    // Horizontal, vertical or diagonal: (30, -30) passes on equal absolute values, while (30, 10)
    // fails all three tests and needs a bend.
    const bool octilinear = Mathf::Approximately(v.x, 0.0f) || Mathf::Approximately(v.y, 0.0f) ||
                            Mathf::Approximately(std::fabs(v.x), std::fabs(v.y));
    // With a free end even an aligned link goes through RouteBend, which offers that end no side
    // lanes.
    if (end0->GetStation() && end1->GetStation() && octilinear)
        return RouteStraight(link, Direction8::FromVector(v.x, v.y));
    return RouteBend(link);
}

bool LinkRouter::RouteStraight(Ref<Link> link, std::int32_t d)
{
    return Choose(link, StraightCandidates(link, d));
}

Ref<LinkRouter::CandidateList> LinkRouter::StraightCandidates(Ref<Link> link, std::int32_t d)
{
    const std::int32_t back = CompassDirection::Opposite(d);
    auto candidates = quarn::New<CandidateList>();
    // The lane changes sign at the far end because that end faces back along the link, where left
    // and right swap. Lane 1 against lane -1 therefore keeps the link on one side all the way.
    for (std::int32_t lane = -1; lane <= 1; ++lane)
        candidates->Add(quarn::New<LinkConfiguration>(SlotAndLane(d, lane), SlotAndLane(back, -lane)));
    return candidates;
}

// Splits the way between the ends into a piece along d and a piece one direction step off it. Take
// v = (30, 10) with d along +x: from a station at end 0 the link runs 20 along x, then 10 on the
// diagonal, and end 1 faces back down that diagonal. With end 0 free, the station at end 1 takes
// the diagonal first and the free end faces -x.
void LinkRouter::BendSlots(Ref<Link> link, bool forChoice, bool endZeroFree, std::int32_t& heldSlot,
                           std::int32_t& otherSlot)
{
    Ref<LinkEnd> held = endZeroFree ? link->GetEnd1() : link->GetEnd0();
    Ref<LinkEnd> other = held->GetOtherEnd();
    const Vector2 v =
        forChoice ? other->GetPosition() - held->GetPosition() : other->GetAnchorPoint() - held->GetAnchorPoint();
    const std::int32_t d = Direction8::FromVector(v.x, v.y);
    const Vector2 p = VectorMath::Perpendicular(Direction8::ToVector(d));
    // Tells on which side of d the other end lies. Ends exactly in line give a dot product of 0
    // and fall to -1.
    const std::int32_t h = Vector2::Dot(p, v) > 0.0f ? 1 : -1;
    if (endZeroFree)
    {
        // The free end's piece runs along d; the turn is made at the station.
        heldSlot = Direction8::Rotate(d, h);
        otherSlot = CompassDirection::Opposite(d);
    }
    else
    {
        // Out of end 0 along d, then one step towards end 1's side.
        heldSlot = d;
        otherSlot = Direction8::Rotate(CompassDirection::Opposite(d), h);
    }
}

bool LinkRouter::RouteBend(Ref<Link> link)
{
    return Choose(link, BendCandidates(link));
}

Ref<LinkRouter::CandidateList> LinkRouter::BendCandidates(Ref<Link> link)
{
    Ref<LinkEnd> end0 = link->GetEnd0();
    Ref<LinkEnd> end1 = link->GetEnd1();
    const bool endZeroFree = !end0->GetStation();
    Ref<LinkEnd> held = endZeroFree ? end1 : end0;
    // The walk below tries its slots and lanes on the real ends. It changes both lanes and the
    // held end's slot, so these three are saved; the other end's slot is not touched.
    const std::int32_t lane0 = end0->GetLane();
    const std::int32_t lane1 = end1->GetLane();
    const std::int32_t heldSlot = held->GetSlot();
    // Two stations give nine lane pairs for each slot tried, one station gives three.
    const std::vector<std::int32_t> lanes0 =
        end0->GetStation() ? std::vector<std::int32_t>{-1, 0, 1} : std::vector<std::int32_t>{0};
    const std::vector<std::int32_t> lanes1 =
        end1->GetStation() ? std::vector<std::int32_t>{-1, 0, 1} : std::vector<std::int32_t>{0};

    // The held end's slots still to try: the path's and its mirror image's.
    auto directions = quarn::New<DirectionList>();
    std::int32_t a = 0;
    std::int32_t b = 0;
    BendSlots(link, true, endZeroFree, a, b);
    directions->Add(a);
    // The mirror image makes the same two pieces in reverse order, so it leaves the held end along
    // the direction in which the first path arrives.
    directions->Add(CompassDirection::Opposite(b));

    // Within the corridor of a slot another link already leaves the held
    // end's station in, the link keeps to that slot and bundles with it.
    bool locked = false;
    Ref<Station> heldStation = held->GetStation();
    // A line still being drawn on is not held to a neighbour's slot.
    if (heldStation && !link->GetLine()->HasDanglingLinks())
    {
        const Vector2 m = held->GetOtherEnd()->GetPosition();
        const Vector2 origin = held->GetPosition();
        for (std::int32_t s : *directions)
        {
            const Vector2 p = VectorMath::Perpendicular(Direction8::ToVector(s));
            // The two values are the offset of the other end from the slot's axis, plus and minus
            // 24. An offset of 10 gives 34 and -14, so opposite signs mean inside; an offset of 30
            // gives 54 and 6, which is outside.
            const float below = Vector2::Dot(p, m - (origin - p * kCorridorHalfWidth));
            const float above = Vector2::Dot(p, m - (origin + p * kCorridorHalfWidth));
            const bool inside = (below > 0.0f && above < 0.0f) || (below < 0.0f && above > 0.0f);
            if (inside && heldStation->HasLinkOnSide(link, s))
            {
                directions->Clear();
                directions->Add(s);
                locked = true;
                // Leaving at once is required, because the loop is walking the list that was just
                // cleared and refilled.
                break;
            }
        }
    }

    auto candidates = quarn::New<CandidateList>();
    // The list grows while it is walked: slots that the lanes' anchor
    // points lead to are tried in their turn.
    for (std::int32_t i = 0; i < directions->Count(); ++i)
    {
        const std::int32_t s = (*directions)[i];
        // Set before the lanes, since a new slot puts the end back on lane 0.
        held->SetSlot(s);
        for (std::int32_t j : lanes0)
            for (std::int32_t k : lanes1)
            {
                end0->SetLane(j);
                end1->SetLane(k);
                std::int32_t heldA = 0;
                std::int32_t otherA = 0;
                // Measured between anchor points, which follow the slot and lanes just set, so the
                // bend can come out differently from the one between the bare positions.
                BendSlots(link, false, endZeroFree, heldA, otherA);
                // The second row is the mirror path. If the first leaves along +x and arrives
                // facing back down a diagonal, the second leaves up that diagonal and arrives
                // facing -x.
                const std::int32_t assignments[2][2] = {
                    {heldA, otherA}, {CompassDirection::Opposite(otherA), CompassDirection::Opposite(heldA)}};
                for (const auto& assignment : assignments)
                {
                    const std::int32_t heldPart = assignment[0];
                    const std::int32_t otherPart = assignment[1];
                    // A path counts only if it leaves in the slot its anchor points were taken
                    // for; otherwise slot and geometry would disagree.
                    if (heldPart == s)
                    {
                        // BendSlots speaks of held and other end, a candidate of end 0 and end 1,
                        // so the pair is swapped when end 1 is held.
                        const std::int32_t slot0 = endZeroFree ? otherPart : heldPart;
                        const std::int32_t slot1 = endZeroFree ? heldPart : otherPart;
                        candidates->Add(quarn::New<LinkConfiguration>(SlotAndLane(slot0, j), SlotAndLane(slot1, k)));
                    }
                    else if (!locked && !ListsDirection(directions, heldPart))
                    {
                        // The test for slots already listed ends the growing walk, as there are
                        // only eight directions. When locked, nothing is added, and the list of
                        // candidates may stay empty.
                        directions->Add(heldPart);
                    }
                }
            }
    }

    // Slot first again, or restoring it would wipe the held end's restored lane.
    held->SetSlot(heldSlot);
    end0->SetLane(lane0);
    end1->SetLane(lane1);
    return candidates;
}

void LinkRouter::SortCandidates(Ref<CandidateList> candidates)
{
    // Insertion sort: stable, and safe with an ordering that is not a strict
    // weak order (the preference marks are not transitive); the lists hold a
    // few dozen candidates at most.
    const std::int32_t count = candidates->Count();
    for (std::int32_t i = 1; i < count; ++i)
    {
        Ref<LinkConfiguration> moving = (*candidates)[i];
        std::int32_t j = i;
        // Only a strictly smaller candidate moves ahead, which keeps equal ones in creation order.
        while (j > 0 && moving->CompareTo((*candidates)[j - 1]) < 0)
        {
            (*candidates)[j] = (*candidates)[j - 1];
            --j;
        }
        (*candidates)[j] = moving;
    }
}

bool LinkRouter::Choose(Ref<Link> link, Ref<CandidateList> candidates)
{
    // Returns before anything is touched, so the ends, the reports and a held crossing stay as
    // they were.
    if (!candidates || candidates->Count() == 0)
        return false;
    Ref<LinkEnd> end0 = link->GetEnd0();
    Ref<LinkEnd> end1 = link->GetEnd1();
    Ref<TransitLine> line = link->GetLine();
    Ref<WorldController> world = link->GetWorld();
    SlotAndLane preferred(kNoPreferredSlot, 0);

    // The anchor end: the free end while the line is being drawn on, else
    // the end attached first (end 1 on a tie).
    Ref<LinkEnd> anchor;
    SlotAndLane kept;
    if (line->HasDanglingLinks())
    {
        anchor = end0->GetStation() ? end1 : end0;
        // Read now because the trials below overwrite the anchor's slot.
        kept = SlotAndLane(anchor->GetSlot(), 0);
        preferred = SlotAndLane(CompassDirection::Opposite(anchor->GetSlot()), 0);
    }
    else
    {
        // An attach frame of -1 counts as not attached. Frames 5 and 12 for ends 0 and 1 choose
        // end 0, 12 and 12 choose end 1, and so do -1 and 12.
        const bool endOneFirst = end1->GetStation() && end1->GetAttachFrame() != -1 &&
                                 (end0->GetAttachFrame() == -1 || end0->GetAttachFrame() >= end1->GetAttachFrame());
        anchor = endOneFirst ? end1 : end0;
        kept = anchor->GetSlotAndLane();
        if (Ref<Station> station = anchor->GetStation())
            FindContinued(link, station, preferred);
    }

    for (Ref<LinkConfiguration> candidate : *candidates)
    {
        candidate->SetStartAccepted(EndAccepts(end0, candidate->GetStart()));
        candidate->SetEndAccepted(EndAccepts(end1, candidate->GetEnd()));
        // Water and intersections are read from the link's own path, so each candidate has to be
        // on the link before it is measured.
        ApplyCandidate(link, candidate);
        candidate->SetOverWater(IsOverWater(link));
        candidate->SetIntersectionCount(world->CollectLineCandidates(link->GetPath())->Count());
    }

    Ref<LinkConfigurationSearchState> previous = LinkConfigurationSearchState::current;
    LinkConfigurationSearchState::current =
        quarn::New<LinkConfigurationSearchState>(link, anchor->GetIndex(), kept, preferred);
    SortCandidates(candidates);
    LinkConfigurationSearchState::current = previous;

    Ref<LinkConfiguration> best = (*candidates)[0];
    // The trials left the last candidate on the link, so the best is put back. This happens even
    // when it is not valid: the link then keeps the best shape found although the result is false.
    ApplyCandidate(link, best);

    bool routed = false;
    if (best->IsValid())
    {
        // Another report of the link does not make the routing fail; its marker only follows the
        // new shape.
        if (Ref<LinkReport> other = link->FindOtherReport())
            other->UpdateMarkerPosition();
        else
            link->DismissReportsOfType(quarn::TypeOf<StationSlotReport>(), nullptr);
        routed = true;
    }
    else if (link->GetChordLength() > kReportChord)
    {
        // When both ends are refused, end 0's station gets the report. A link of 75 or shorter
        // fails without one.
        Ref<Station> refused = !best->IsStartAccepted() ? end0->GetStation() : end1->GetStation();
        if (refused)
            link->ReportInvalid(quarn::New<StationSlotReport>(refused));
    }

    Vector2 crossing;
    // Runs on the applied best path, and also after a refusal, so a refused link can still take or
    // give back a crossing.
    if (!world->FindWaterCrossing(link->GetPath(), false, crossing))
    {
        link->ReturnCrossing();
    }
    else
    {
        if (!link->TryTakeCrossing())
        {
            link->ReportInvalid(quarn::New<CrossingReport>(crossing.x, crossing.y));
            // Overrides accepted slots: without a crossing the link is not routed.
            return false;
        }
        link->DismissReportsOfType(quarn::TypeOf<CrossingReport>(), nullptr);
    }
    return routed;
}

// Works from the cap's end that is at a station and joined to another end; a cap without such an
// end is left alone. The slot aimed for first depends on whether the line has a joined loop end.
bool LinkRouter::RouteCap(Ref<LineEndLink> cap)
{
    Ref<LinkEnd> e;
    for (std::int32_t i = 0; i < 2 && !e; ++i)
    {
        Ref<LinkEnd> end = cap->GetEnd(i);
        if (end->GetStation() && end->GetJoinedEnd())
            e = end;
    }
    if (!e)
        return true;
    Ref<LinkEnd> joined = e->GetJoinedEnd();
    Ref<Station> station = e->GetStation();
    Ref<TransitLine> line = cap->GetLine();

    std::int32_t first = 0;
    std::int32_t step = 0;
    Ref<LinkEnd> loopEnd = line->GetLoopEnd();
    Ref<LinkEnd> loopJoined = loopEnd ? loopEnd->GetJoinedEnd() : nullptr;
    if (loopJoined)
    {
        // At a loop's joint the cap points away from the middle of the angle between the two
        // joined ends.
        first = CompassDirection::Opposite(Direction8::Bisector(loopEnd->GetSlot(), loopJoined->GetSlot()));
    }
    else
    {
        first = CompassDirection::Opposite(joined->GetSlot());
        const std::int32_t lane = joined->GetLane();
        if (lane != 0)
        {
            // A joined end on a side lane turns the cap one step off straight on, and the search
            // then continues the same way round.
            first = Direction8::Rotate(first, -lane);
            step = -lane;
        }
    }
    // Also the fallback: if every slot in the order is refused, the cap stays here.
    e->SetSlot(first);
    e->SetLane(0);

    // The slots around the line's end, nearest first.
    const std::int32_t o = CompassDirection::Opposite(joined->GetSlot());
    // Outside a loop, with slots counted as steps 0 to 7, a joined end in slot 0 on lane 1 gives
    // 3, 2, 1, 5, 6, 7, 4, 0. The joined end's own slot is the last resort.
    std::vector<std::int32_t> order;
    order.push_back(first);
    std::int32_t current = first;
    if (step == 0)
        step = -1;
    else
        current = Direction8::Rotate(current, step);
    order.push_back(current);
    current = Direction8::Rotate(current, step);
    order.push_back(current);
    current = Direction8::Rotate(o, -step);
    order.push_back(current);
    current = Direction8::Rotate(current, -step);
    order.push_back(current);
    current = Direction8::Rotate(current, -step);
    order.push_back(current);
    order.push_back(o);
    order.push_back(joined->GetSlot());

    for (std::int32_t slot : order)
    {
        // The cap's own end does not keep it from a slot.
        if (!OtherCapOnSlot(station, cap, slot) && !station->IsSlotTaken(slot, 0))
        {
            e->SetSlot(slot);
            e->SetLane(0);
            break;
        }
    }
    // Read after the search, so the far end faces the slot actually taken and the cap stays
    // straight.
    e->GetOtherEnd()->SetSlot(CompassDirection::Opposite(e->GetSlot()));
    return true;
}

// Tests the path as the ends stand now, so a candidate must be applied before asking.
bool LinkRouter::IsOverWater(Ref<Link> link)
{
    return link->GetWorld()->IsOverWater(link->GetPath());
}

void LinkRouter::QuarnDescribe(quarn::ClassBuilder<LinkRouter>& quarnBuilder)
{
    QUARN_STATIC_FIELD(instance, quarn::FieldFlags::Private);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(Route);
    QUARN_METHOD(RouteStraight);
    QUARN_METHOD(RouteBend);
    QUARN_METHOD(StraightCandidates);
    QUARN_METHOD(BendCandidates);
    QUARN_METHOD(BendSlots);
    QUARN_METHOD(Choose);
    QUARN_METHOD(RouteCap);
    QUARN_METHOD(IsOverWater);
    QUARN_METHOD(SortCandidates);
}

}  // namespace Game

QUARN_DEFINE(Game::LinkRouter);
