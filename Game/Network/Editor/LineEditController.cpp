// LineEditController: the touches that start, extend, reroute, shorten and
// close a line, the end of the touch that finishes the edit, and the notes
// the edits leave for the tutorial's hints.

#include "Game/Network/Editor/LineEditController.h"

#include <algorithm>
#include <cmath>

#include "Game/Foundation/CompassDirection.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Editor/LineEditHints.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/Links/LinkValidator.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

// Both arrays have two places from the start, so the methods index them without a null test. A
// drag from a line's end uses place 0 only; a drag from the middle of a link uses both, place 0
// for the side of end 0.
LineEditController::LineEditController(Ref<quarn::Object> owner)
    : game(owner), dragEnds(DirectedLinkArray::New(2)), neighbours(DirectedLinkArray::New(2))
{
}

Ref<WorldController> LineEditController::GetWorld()
{
    return g_GameControllerHooks.GetWorld(game);
}

bool LineEditController::HasLine()
{
    // A line that has left the world is dropped before the answer, so callers do not see an
    // outdated one.
    DropLeftLine();
    return bool(line);
}

Ref<TransitLine> LineEditController::GetLine()
{
    DropLeftLine();
    return line;
}

bool LineEditController::IsTouchRefused()
{
    // Asked only where an edit begins. Moving, reaching stations and ending the touch do not ask,
    // so an edit under way can still be finished when input gets blocked.
    return g_GameControllerHooks.IsReplaying(game) || g_GameControllerHooks.IsInputBlocked(game);
}

void LineEditController::DropLeftLine()
{
    // A world reset or a retirement takes the line out of the world; its
    // links are gone with it and must never be edited again.
    if (!line)
        return;
    // The line stays in edit only while its world still lists it; a line without a world is
    // dropped as well.
    Ref<WorldController> world = line->GetWorld();
    if (world && world->lines->Contains(line))
        return;
    // Only references are cleared. Finishing or retiring the line here would work on links that no
    // longer belong to the world.
    line = nullptr;
    for (std::int32_t i = 0; i < 2; ++i)
    {
        (*dragEnds)[i] = DirectedLink::Empty();
        (*neighbours)[i] = DirectedLink::Empty();
    }
    hoverStation = nullptr;
    pickupStation = nullptr;
}

void LineEditController::BeginAtStation(Ref<Station> station, float screenX, float screenY)
{
    DropLeftLine();
    if (line)
    {
        DebugLog::Assert(false, "a touch began on a station while a line is in edit");
        return;
    }
    if (IsTouchRefused())
        return;
    Ref<WorldController> world = GetWorld();
    const Vector2 point = world->GetView()->ScreenToMap(screenX, screenY);
    touchX = point.x;
    touchY = point.y;
    Ref<TransitLine> edited = world->GetEditedLine();
    const bool noColour = world->PickLineColour(-1) == -1;
    // A touch on a station normally starts a new line. An existing line's end is looked for only
    // when some line is already being edited or no colour is left for a new one.
    if (edited || noColour)
    {
        Ref<LineEndLink> cap;
        for (const Ref<LinkEnd>& end : *station->GetLinkEnds())
        {
            Ref<LineEndLink> candidate = quarn::As<LineEndLink>(end->GetLink());
            if (!candidate || !candidate->GetLine() || candidate->GetLine()->IsLoop())
                continue;
            // The first cap found stays unless a later one belongs to a line in edit. With caps of
            // lines A, B and C, where B is in edit, A is taken first, B replaces it, and C changes
            // nothing.
            if (!cap || candidate->GetLine()->IsInEdit())
                cap = candidate;
        }
        // While colours are left, only the edited line's own cap is picked up, and another line's
        // cap leads to a new line below. Without a colour, whichever cap was found will do.
        if (cap && (!edited || noColour || cap->GetLine() == edited))
        {
            BeginAtCap(cap, point.x, point.y);
            // The finger already rests on this station, so it must not count as newly reached in
            // DragOverStation.
            hoverStation = station;
            return;
        }
    }
    SetLine(world->CreateLine(station, -1, true));
    // Index -1 marks a line that got no colour. It can be dragged about, but DragOverStation gives
    // it no stations, and FrameEnd moves its report along with the finger.
    if (line->GetIndex() == -1)
    {
        const Vector2 at = station->GetPosition();
        world->GetValidator()->Report(line->GetLink(0), quarn::New<NoLineReport>(at.x, at.y));
    }
    (*dragEnds)[0] = DirectedLink(line->GetLink(0), 0);
    startSide = 0;
    hoverStation = station;
    station->SetMarked(true);
    g_LineEditHints.NoteLineStarted(game);
    line->PostEvent(TransitLine::kEventStarted, station);
}

void LineEditController::BeginAtCap(Ref<LineEndLink> cap, float mapX, float mapY)
{
    DropLeftLine();
    if (line || IsTouchRefused())
        return;
    SetLine(cap->GetLine());
    Ref<Link> from;
    bool loop = false;
    SlotAndLane startSlot;
    std::int32_t freeSlot = 0;
    // A loop is opened at its closing link. The dragged link takes that link's place: it starts
    // from the neighbour on the far side with the same slots. If loopEnd is end 1, the new link
    // continues PrevLink, starts with end 0's slot and lane, and its free end takes end 1's slot,
    // so the shape does not jump when picked up.
    if (Ref<LinkEnd> loopEnd = line->GetLoopEnd())
    {
        loop = true;
        Ref<Link> closing = loopEnd->GetLink();
        const bool atEnd1 = loopEnd->GetIndex() == 1;
        from = atEnd1 ? closing->PrevLink() : closing->NextLink();
        startSide = atEnd1 ? 0 : 1;
        Ref<LinkEnd> taken = closing->GetEnd(atEnd1 ? 0 : 1);
        startSlot = taken->GetSlotAndLane();
        freeSlot = closing->GetEnd(atEnd1 ? 1 : 0)->GetSlot();
        // The free end starts out over this station. DragOverStation uses the station and the time
        // to keep the loop from closing again at once.
        pickupStation = loopEnd->GetStation();
        pickupTime = OmbraEngine::Time::get_realtimeSinceStartup();
        // The neighbour and the slots have been read by now; the link is retired only afterwards.
        closing->SetKind(LinkKind::Retired);
        line->loopEnd = nullptr;
    }
    else
    {
        Ref<LinkEnd> atStation = cap->GetStationEnd();
        Ref<LinkEnd> joined = atStation ? atStation->GetJoinedEnd() : nullptr;
        if (!joined)
        {
            SetLine(nullptr);
            return;
        }
        // The cap at the line's end follows the link's end 1; at its start,
        // end 0.
        from = joined->GetLink();
        startSide = joined->GetIndex() == 1 ? 0 : 1;
        pickupStation = nullptr;
    }
    if (!from)
    {
        SetLine(nullptr);
        return;
    }
    line->RemoveCap(cap, true);
    Ref<Link> dragged = line->ExtendFrom(from, startSide == 1, true);
    (*dragEnds)[0] = DirectedLink(dragged, startSide);
    // Only an opened loop has an old shape to carry over. A link pulled from a plain end keeps the
    // slots ExtendFrom gave it.
    if (loop)
    {
        (*dragEnds)[0].GetStartEnd()->SetSlotAndLane(startSlot);
        (*dragEnds)[0].GetFinishEnd()->SetSlotAndLane(SlotAndLane(freeSlot, 0));
    }
    touchX = mapX;
    touchY = mapY;
    (*dragEnds)[0].GetFinishEnd()->SetFreePosition(mapX, mapY);
    g_LineEditHints.NoteLineExtended(game);
    MarkServedStations();
    line->PostEvent(loop ? TransitLine::kEventLoopOpened : TransitLine::kEventEndPickedUp, nullptr);
}

void LineEditController::DragMove(std::int32_t, float screenX, float screenY)
{
    DropLeftLine();
    if (!line)
        return;
    const Vector2 point = GetWorld()->GetView()->ScreenToMap(screenX, screenY);
    touchX = point.x;
    touchY = point.y;
    // In a middle drag both free ends follow the same point, so the two links meet under the
    // finger.
    for (std::int32_t i = 0; i < 2; ++i)
        if (!(*dragEnds)[i].IsEmpty())
            (*dragEnds)[i].GetFinishEnd()->SetFreePosition(touchX, touchY);
    // FrameEnd reads this, so several moves within a frame update the report once.
    moved = true;
}

bool LineEditController::IsMiddleDragAllowed()
{
    // One game mode bars reshaping. TakeBack asks this too, since going back over a built link
    // changes the line just as a middle drag does.
    return g_GameControllerHooks.GetGameMode(game) != kNoMiddleDragMode;
}

void LineEditController::BeginOnLink(Ref<Link> link, bool animate, float mapX, float mapY)
{
    DropLeftLine();
    if (line || IsTouchRefused())
        return;
    if (!IsMiddleDragAllowed())
    {
        g_LineEditHints.ShowRefusalHint(game);
        return;
    }
    touchX = mapX;
    touchY = mapY;
    // The touched link is marked replaced, not retired: its slots, path and neighbours are still
    // read below, and what becomes of it is settled when the drag ends.
    link->SetReplaced(true, animate);
    Ref<TransitLine> owner = link->GetLine();
    // Two new links from the replaced link's stations; their slots are the
    // router's starting shape once the finger moves, bent the other way
    // round on the side of the old path the finger took it by.
    Ref<Link> first = owner->SplitEnd(link, false);
    Ref<Link> second = owner->SplitEnd(link, true);
    // For a straight link that leaves end 0 eastward, slot0 is east and slot1 west. The first new
    // link then starts with the opposite of west, again east, and the second arrives with the
    // opposite of east, again west, so a straight link keeps its course.
    const std::int32_t slot0 = link->GetEnd0()->GetSlot();
    const std::int32_t slot1 = link->GetEnd1()->GetSlot();
    first->GetEnd0()->SetSlot(CompassDirection::Opposite(slot1));
    second->GetEnd1()->SetSlot(CompassDirection::Opposite(slot0));
    // The two free ends get opposite slots so that the path runs on through the finger. In the
    // straight case above the first link's free end gets west and the second's gets east.
    std::int32_t freeSlot = slot1;
    if (!link->IsStraight() && link->GetPath()->IsNearerFirstPart(mapX, mapY))
        freeSlot = CompassDirection::Opposite(slot0);
    first->GetEnd1()->SetSlot(freeSlot);
    second->GetEnd0()->SetSlot(CompassDirection::Opposite(freeSlot));
    (*dragEnds)[0] = DirectedLink(first, 0);
    (*dragEnds)[1] = DirectedLink(second, 1);
    startSide = 0;
    // Each neighbour has the direction of its drag end: its finish touches the dragged link's
    // station, and GetPrevious leads away from the finger. Dragging B-C in the line A-B-C-D gives
    // A-B and C-D. Where the line ends there is no neighbour and the place stays empty.
    Ref<Link> before = link->PrevLink();
    Ref<Link> after = link->NextLink();
    (*neighbours)[0] = before ? DirectedLink(before, 0) : DirectedLink::Empty();
    (*neighbours)[1] = after ? DirectedLink(after, 1) : DirectedLink::Empty();
    SetLine(owner);
    MarkServedStations();
    line->PostEvent(TransitLine::kEventMiddleDrag, nullptr);
}

LineEditController::TakeBackResult LineEditController::TakeBack(std::int32_t which, Ref<Station> station)
{
    // A copy, because the place in dragEnds is overwritten at the end while the old link is still
    // needed. The method acts only if the finger is back at the station this link starts from;
    // NotHere lets DragOverStation try the other side.
    const DirectedLink dragEnd = (*dragEnds)[which];
    if (dragEnd.IsEmpty() || dragEnd.GetStartEnd()->GetStation() != station)
        return TakeBackResult::NotHere;
    DirectedLink prev = dragEnd.GetPrevious();
    // Taking back a built step reshapes the line, which only the games with
    // middle drags allow.
    if (!IsMiddleDragAllowed() && (prev.IsEmpty() || prev.GetKind() != LinkKind::Pending))
    {
        g_LineEditHints.ShowRefusalHint(game);
        return TakeBackResult::NotHere;
    }
    const bool single = IsSingleEnded();
    if (!single && prev.IsEmpty())
    {
        // The stretch being rerouted grows into the line beyond it: the
        // neighbour becomes the step taken back and the next link along
        // the line the new neighbour.
        prev = (*neighbours)[which];
        const DirectedLink further = prev.IsEmpty() ? DirectedLink::Empty() : prev.GetPrevious();
        // On a loop the rerouted stretch must not eat up the whole line. If nothing unreplaced
        // lies beyond the neighbour, the step is refused before neighbours is changed, and Stopped
        // keeps the caller from reporting the station as repeated.
        if (line->IsLoop() && (further.IsEmpty() || further.link->IsReplaced()))
            return TakeBackResult::Stopped;
        (*neighbours)[which] = further;
    }
    if (!prev.IsEmpty() && prev.GetStartEnd()->GetStation())
    {
        // What the new link needs (position, slots, station and previous step) is read before the
        // kinds of the old links change.
        Ref<LinkEnd> free = dragEnd.GetFinishEnd();
        const Vector2 anchor = free->HasPosition() ? free->GetAnchorPoint() : Vector2(touchX, touchY);
        const SlotAndLane startSlot = prev.GetStartEnd()->GetSlotAndLane();
        const std::int32_t finishSlot = prev.GetFinishEnd()->GetSlot();
        Ref<Station> back = prev.GetStartEnd()->GetStation();
        const DirectedLink before = prev.GetPrevious();
        const bool prevPending = prev.GetKind() == LinkKind::Pending;
        // For a chain A-B-C with the finger back at C, the link from C to the finger and the link
        // B-C both go, and a new link runs from B to the finger with B-C's slots. A pending step
        // is retired for good; a built link in a middle drag is only marked replaced.
        dragEnd.SetKind(LinkKind::Retired);
        if (single || prevPending)
            prev.SetKind(LinkKind::Retired);
        else
            prev.link->SetReplaced(true, true);
        station->SetMarked(false);
        line->SetPendingEvent(TransitLine::kEventStationRemoved, station);
        // In a middle drag the place equals the direction. A single-ended drag sits in place 0
        // whatever its direction, so startSide has to tell it: 1 when the line's start is dragged.
        const std::int32_t side = single ? startSide : which;
        DirectedLink next;
        // With no earlier step left, the new link starts afresh at the station; otherwise it
        // continues the step before, so the chain stays joined.
        if (before.IsEmpty() || !before.GetStartEnd()->GetStation())
            next = DirectedLink(line->CreateLinkAt(back, side), side);
        else
            next = before.Extend(single || before.GetKind() == LinkKind::Pending);
        next.GetStartEnd()->SetSlotAndLane(startSlot);
        next.GetFinishEnd()->SetSlotAndLane(SlotAndLane(finishSlot, 0));
        next.GetFinishEnd()->SetFreePosition(anchor.x, anchor.y);
        (*dragEnds)[which] = next;
        return TakeBackResult::Done;
    }
    // A single-ended drag back at its very first station has no step to give up, so the caller
    // goes on to CloseOrReport.
    if (single)
        return TakeBackResult::NotHere;
    CancelDragEnd(which, station);
    return TakeBackResult::Done;
}

void LineEditController::CancelDragEnd(std::int32_t which, Ref<Station> station)
{
    // A middle drag whose side came all the way back: that side keeps the
    // line as it was and the other side goes on as a single-ended drag.
    line->RetireReplaced();
    line->RemoveCapAtStation(station);
    station->SetMarked(false);
    line->RemoveLink((*dragEnds)[which].link, true);
    (*dragEnds)[which] = DirectedLink::Empty();
    (*neighbours)[which] = DirectedLink::Empty();
    // The cancelled side's neighbour was emptied just before, so only the other side's neighbour
    // is still passed on.
    line->CommitPending((*neighbours)[0].link, (*neighbours)[1].link);
    const DirectedLink other = (*dragEnds)[1 - which];
    const DirectedLink otherNeighbour = (*neighbours)[1 - which];
    if (!other.IsEmpty() && !other.GetFinishEnd()->GetJoint() && !otherNeighbour.IsEmpty())
        LinkJoint::JoinLinks(other.link, otherNeighbour.link);
    // Single-ended drags are looked for in place 0. If side 0 was cancelled, side 1 moves there
    // and startSide becomes 1; if side 1 was cancelled, place 0 and startSide 0 already fit.
    if (which == 0)
    {
        (*dragEnds)[0] = (*dragEnds)[1];
        (*dragEnds)[1] = DirectedLink::Empty();
        startSide = 1;
    }
    (*neighbours)[0] = DirectedLink::Empty();
    (*neighbours)[1] = DirectedLink::Empty();
    line->PostEvent(TransitLine::kEventStationRemoved, station);
}

bool LineEditController::AttachFreeEnd(const DirectedLink& dragEnd, Ref<Station> station)
{
    // A refused attachment leaves the end floating under the finger.
    Ref<LinkEnd> free = dragEnd.GetFinishEnd();
    // SetStation can refuse, and the station read back is the only sign of it. Callers must check
    // the result before they build on the attachment.
    free->SetStation(station);
    if (free->GetStation() != station)
        return false;
    // The link has become Pending: its drag-time reports are done with.
    GetWorld()->GetValidator()->DismissAll(dragEnd.link);
    return true;
}

void LineEditController::CloseOrReport(Ref<Station> station)
{
    DirectedLink& dragEnd = (*dragEnds)[0];
    if (dragEnd.IsEmpty())
        return;
    if (IsSingleEnded())
    {
        // Going back to the station where the chain began closes the loop. This holds only for a
        // single-ended drag; a middle drag has no open end of the line to close.
        const DirectedLink start = dragEnd.GetChainStart();
        if (start.GetStartEnd()->GetStation() == station)
        {
            // With A-B drawn and the finger back at A, the start link finishes at B and the
            // dragged link starts at B, so the edit simply ends, unless the dragged link has
            // reports. With A-B-C the dragged link starts at C, and the loop closes through it.
            if (start.GetFinishEnd()->GetStation() == dragEnd.GetStartEnd()->GetStation())
            {
                // Only the start link and the dragged one: no loop to close.
                if (!GetWorld()->GetValidator()->HasReports(dragEnd.link))
                    EndDrag();
                return;
            }
            if (!AttachFreeEnd(dragEnd, station))
                return;
            line->FinishEdit(dragEnd.direction == 1, dragEnd.link, true, false);
            // EndEdit clears the line, so a reference is kept for the events. They are sent once
            // the edit is over and the controller holds no line.
            Ref<TransitLine> closed = line;
            dragEnd = DirectedLink::Empty();
            EndEdit();
            closed->PostEvent(TransitLine::kEventStationAdded, station);
            station->OnLineAdded(closed);
            return;
        }
    }
    // Reached for a served station that neither takes back a step nor closes a loop. The drag goes
    // on and the report stays with the dragged link.
    dragEnd.link->ReportInvalid(quarn::New<RepeatedStationReport>(station));
}

void LineEditController::AddStation(Ref<Station> station)
{
    std::int32_t chosen = 0;
    if (!IsSingleEnded())
    {
        // The side whose start is relatively nearer the station than the
        // finger is takes it, drag end 0 on a tie.
        auto gain = [&](std::int32_t i) {
            const Vector2 from = (*dragEnds)[i].GetStartEnd()->GetPosition();
            return Vector2::Distance(from, station->GetPosition()) - Vector2::Distance(from, Vector2(touchX, touchY));
        };
        chosen = gain(1) > gain(0) ? 1 : 0;
    }
    DirectedLink& dragEnd = (*dragEnds)[chosen];
    if (dragEnd.IsEmpty())
        return;
    if (!AttachFreeEnd(dragEnd, station))
    {
        // A single-ended drag has no second end to try. In a middle drag the other side gets one
        // attempt, and if that is refused too, both ends keep floating.
        if (IsSingleEnded())
            return;
        chosen = 1 - chosen;
        if (!AttachFreeEnd((*dragEnds)[chosen], station))
            return;
    }
    // Looked up again because the refusal above may have switched sides. If the link from B to the
    // finger reaches C, it becomes the step B-C, and a new link from C to the finger takes its
    // place as the drag end.
    DirectedLink& attached = (*dragEnds)[chosen];
    attached = attached.Extend(true);
    attached.GetFinishEnd()->SetFreePosition(touchX, touchY);
    station->SetMarked(true);
    line->PostEvent(TransitLine::kEventStationAdded, station);
}

void LineEditController::DragOverStation(Ref<Station> station)
{
    DropLeftLine();
    // A station counts once per visit: it is ignored until another station is reached or
    // StationGone clears hoverStation.
    if (!line || line->GetIndex() == -1 || station == hoverStation)
        return;
    // The mark is used up on the first arrival, early or late. An arrival within kPickupHoldOff is
    // ignored and leaves hoverStation alone, so the station can still be reached afterwards.
    if (station == pickupStation)
    {
        pickupStation = nullptr;
        if (OmbraEngine::Time::get_realtimeSinceStartup() - pickupTime < kPickupHoldOff)
            return;
    }
    hoverStation = station;
    // A station the line already serves means going back, closing or repeating. Taking back is
    // tried first on both sides, and Done and Stopped both settle the visit.
    if (line->ServesStation(station))
    {
        for (std::int32_t which = 0; which < 2; ++which)
        {
            const TakeBackResult result = TakeBack(which, station);
            if (result != TakeBackResult::NotHere)
                return;
        }
        CloseOrReport(station);
        return;
    }
    // A full station is passed over without a report. It is already noted as hovered, so it is not
    // tried again during this visit.
    if (station->CountLines() >= station->GetMaxLines())
        return;
    AddStation(station);
}

void LineEditController::MergeDragEnds()
{
    // Makes one link out of the two dangling ones: the first is kept, given slots for the whole
    // way and attached to the station where the second starts; the second is removed. The copies
    // stay usable while the places in dragEnds are emptied.
    const DirectedLink d0 = (*dragEnds)[0];
    const DirectedLink d1 = (*dragEnds)[1];
    Ref<LinkEnd> start0 = d0.GetStartEnd();
    Ref<LinkEnd> finish0 = d0.GetFinishEnd();
    Ref<LinkEnd> start1 = d1.GetStartEnd();
    Ref<LinkEnd> finish1 = d1.GetFinishEnd();
    const Vector2 from = start0->GetPosition();
    const Vector2 to = start1->GetPosition();
    const float gap = Vector2::Distance(from, to);
    const float len0 = d0.link->GetChordLength();
    const float len1 = d1.link->GetChordLength();
    // The longer link sets the shape if it clearly outweighs the other and does not reach past
    // kMergeReach times the gap between the stations. Otherwise the finger was pulled far aside or
    // both parts are of similar length, and the slots are worked out afresh.
    if (len0 < kMergeReach * gap && len0 * kShortShare > len1)
    {
        // The second link is short: the first one's slots already lead
        // where the merged link goes.
    }
    else if (len1 < kMergeReach * gap && len0 < len1 * kShortShare)
    {
        // The first link is short: the merged link takes the second one's
        // shape.
        start0->SetSlot(finish1->GetSlot());
        finish0->SetSlot(start1->GetSlot());
    }
    else
    {
        // Neither: the slots follow the straight line between the two
        // stations, the bend on the side the finger pulled the link to.
        const Vector2 v = to - from;
        const std::int32_t dir = Direction8::FromVector(v.x, v.y);
        const Vector2 unit = Direction8::ToVector(dir);
        // The sign tells on which side of the eighth direction the target lies, and the diagonal
        // is turned to match. For unit (1, 0) and v (10, 4), across is 1·4 - 0·10 = 4, so dir is
        // turned by -1; for v (10, -4) it is -4 and the turn is +1.
        const float across = unit.x * v.y - unit.y * v.x;
        const std::int32_t side = Direction8::Rotate(dir, across > 0.0f ? -1 : 1);
        const Vector2 firstWay = (finish0->GetPosition() - from).get_normalized();
        const Vector2 secondWay = (to - finish0->GetPosition()).get_normalized();
        // The half that runs more nearly along dir gets it, and the other half gets the diagonal.
        // If the way to the finger follows dir exactly, a is 1: the link leaves along dir and
        // arrives by the diagonal. A tie starts with the diagonal.
        const float a = std::fabs(Vector2::Dot(unit, firstWay));
        const float b = std::fabs(Vector2::Dot(unit, secondWay));
        if (a > b)
        {
            start0->SetSlot(dir);
            finish0->SetSlot(CompassDirection::Opposite(side));
        }
        else
        {
            start0->SetSlot(side);
            finish0->SetSlot(CompassDirection::Opposite(dir));
        }
    }
    finish0->SetLane(start1->GetLane());
    // The station and the step before are read while the second link is still part of the line;
    // RemoveLink comes after.
    Ref<Station> target = start1->GetStation();
    const DirectedLink before1 = d1.GetPrevious();
    line->RemoveLink(d1.link, true);
    (*dragEnds)[1] = DirectedLink::Empty();
    // The attachment can be refused. Then the pending steps are dropped and place 0 stays filled,
    // so that EndDrag removes the link that still dangles.
    finish0->SetStation(target);
    if (finish0->GetStation() != target)
    {
        line->DropPending();
        line->SetPendingEvent(TransitLine::kEventMiddleDropped, nullptr);
        return;
    }
    // If the second side had gained stations, the merged link is joined to its last step. Both
    // ends must hold the same joint.
    if (!before1.IsEmpty())
    {
        auto joint = quarn::New<LinkJoint>(before1.GetFinishEnd(), finish0);
        before1.GetFinishEnd()->SetJoint(joint);
        finish0->SetJoint(joint);
    }
    line->Commit((*neighbours)[0].link, (*neighbours)[1].link);
    (*dragEnds)[0] = DirectedLink::Empty();
    line->SetPendingEvent(TransitLine::kEventEditFinished, nullptr);
}

void LineEditController::EndMiddleDrag()
{
    const DirectedLink d0 = (*dragEnds)[0];
    const DirectedLink d1 = (*dragEnds)[1];
    // Without dangling links nothing is left to merge: crossings are given back and the pending
    // steps dropped.
    if (line->HasDanglingLinks())
    {
        // Both sides have the same neighbour when the loop has just two links, such as A-B and
        // B-A. Without a previous step on either side no station was added, so merging would only
        // rebuild the link that was pulled away.
        const bool sameNeighbour = !(*neighbours)[0].IsEmpty() && !(*neighbours)[1].IsEmpty() &&
                                   (*neighbours)[0].link == (*neighbours)[1].link;
        if (line->IsLoop() && sameNeighbour && d0.GetPrevious().IsEmpty() && d1.GetPrevious().IsEmpty())
        {
            // A two-link loop pulled apart without a new station: it opens
            // where the touched link was.
            line->loopEnd = nullptr;
            line->RetireReplaced();
            line->SetPendingEvent(TransitLine::kEventEditFinished, nullptr);
        }
        else
        {
            MergeDragEnds();
        }
    }
    else
    {
        for (const DirectedLink& dragEnd : {d0, d1})
            if (!dragEnd.IsEmpty())
                dragEnd.link->ReturnCrossing();
        line->DropPending();
        line->SetPendingEvent(TransitLine::kEventMiddleDropped, nullptr);
    }
    (*neighbours)[0] = DirectedLink::Empty();
    (*neighbours)[1] = DirectedLink::Empty();
}

void LineEditController::EndDrag()
{
    DropLeftLine();
    Ref<WorldController> world = GetWorld();
    // The line may have left the world during the touch while reports that no line was available
    // remain. These are still cleared, those without a link too, hence the null entry.
    if (!line)
    {
        if (!world)
            return;
        Ref<LinkValidator> validator = world->GetValidator();
        auto links = quarn::New<quarn::List<Ref<Link>>>();
        links->Add(nullptr);
        // The links are collected first, so dismissing reports does not change the list being
        // walked.
        for (const InvalidLink& entry : *validator->entries)
            links->Add(entry.link);
        for (const Ref<Link>& link : *links)
            validator->DismissReportsOfType(link, quarn::TypeOf<NoLineReport>(), nullptr);
        return;
    }
    pickupStation = nullptr;
    if (hoverStation)
        StationGone(hoverStation);
    // Read first, because EndMiddleDrag may empty place 0 and FinishEdit below still needs the
    // direction.
    const std::int32_t direction = (*dragEnds)[0].direction;
    if (IsSingleEnded())
        line->SetPendingEvent(TransitLine::kEventEditFinished, nullptr);
    else
        EndMiddleDrag();
    // What still hangs on the finger is removed. A merged link is no longer in dragEnds by now and
    // so stays in the line.
    for (std::int32_t i = 0; i < 2; ++i)
    {
        if (!(*dragEnds)[i].IsEmpty())
        {
            DebugLog::Assert((*dragEnds)[i].GetKind() == LinkKind::Dangling, "a drag end that does not dangle");
            line->RemoveLink((*dragEnds)[i].link, true);
        }
        (*dragEnds)[i] = DirectedLink::Empty();
        (*neighbours)[i] = DirectedLink::Empty();
    }
    Ref<TransitLine> ended = line;
    // A touch that began and ended on one station without reaching another leaves no live link,
    // and the line is retired rather than finished.
    if (ended->CountLiveLinks() == 0)
        ended->Retire();
    else
        ended->FinishEdit(direction == 1, nullptr, true, false);
    EndEdit();
    g_GameControllerHooks.RefreshNetwork(game);
}

void LineEditController::EndEdit()
{
    Ref<TransitLine> ended = line;
    line = nullptr;
    hoverStation = nullptr;
    if (ended)
    {
        ended->SetInEdit(false);
        // UnmarkAll works on the member and does nothing for a line in edit. So the flag is
        // cleared first, and the line is put back just for that call.
        line = ended;
        UnmarkAll();
        line = nullptr;
    }
}

void LineEditController::FrameEnd(Ref<TimeStep>)
{
    DropLeftLine();
    if (line && line->GetIndex() == -1 && moved && !(*dragEnds)[0].IsEmpty())
    {
        const DirectedLink dragEnd = (*dragEnds)[0];
        // The report sits on the dragged link, at most kNoLineMarkerDistance from its start and
        // never past half the line's drawn length: with a length of 10, at most 5 along.
        const float along = std::min(kNoLineMarkerDistance, line->GetDrawnLength() * 0.5f);
        const Vector2 at = dragEnd.GetPositionAt(along).GetPoint();
        GetWorld()->GetValidator()->Report(line->GetLink(0), quarn::New<NoLineReport>(at.x, at.y));
    }
    moved = false;
}

void LineEditController::SetLine(Ref<TransitLine> value)
{
    line = value;
    // A line already in edit is taken over without finishing the animations or setting the flag
    // again.
    if (line && !line->IsInEdit())
    {
        // The HUD shows the line taken up at once, not at the end of a
        // panel's running animation.
        g_GameControllerHooks.FinishPanelAnimations(game);
        line->SetInEdit(true);
    }
}

void LineEditController::MarkServedStations()
{
    if (!line)
        return;
    // Stations that have not appeared yet are left unmarked, even if the line serves them.
    for (const Ref<Station>& station : *line->GetWorld()->stations)
        if (station->HasAppeared() && line->ServesStation(station))
            station->SetMarked(true);
}

void LineEditController::UnmarkAll()
{
    if (!line || line->IsInEdit())
        return;
    for (const Ref<Station>& station : *line->GetWorld()->stations)
        if (station->HasAppeared())
            station->SetMarked(false);
}

void LineEditController::StationGone(Ref<Station> station)
{
    // Leaving a station other than the hovered one changes nothing. Clearing hoverStation lets the
    // finger come back to the same station and be handled anew.
    if (station != hoverStation)
        return;
    hoverStation = nullptr;
    if (!line)
        return;
    Ref<LinkValidator> validator = line->GetWorld()->GetValidator();
    // Reports tied to this station, such as that of a repeated one, go with the visit; reports at
    // other places stay on the dragged links.
    for (std::int32_t i = 0; i < 2; ++i)
        if (!(*dragEnds)[i].IsEmpty())
            validator->DismissAt((*dragEnds)[i].link, station);
}

void LineEditController::QuarnDescribe(quarn::ClassBuilder<LineEditController>& quarnBuilder)
{
    QUARN_FIELD(game);
    QUARN_FIELD(line);
    QUARN_FIELD(dragEnds);
    QUARN_FIELD(startSide);
    QUARN_FIELD(neighbours);
    QUARN_FIELD(touchX);
    QUARN_FIELD(touchY);
    QUARN_FIELD(hoverStation);
    QUARN_FIELD(pickupStation);
    QUARN_FIELD(pickupTime);
    QUARN_FIELD(moved);
    QUARN_METHOD(BeginAtStation);
    QUARN_METHOD(BeginAtCap);
    QUARN_METHOD(BeginOnLink);
    QUARN_METHOD(DragMove);
    QUARN_METHOD(DragOverStation);
    QUARN_METHOD(EndDrag);
    QUARN_METHOD(FrameEnd);
    QUARN_METHOD(SetLine);
    QUARN_METHOD(MarkServedStations);
    QUARN_METHOD(UnmarkAll);
    QUARN_METHOD(StationGone);
}

}  // namespace Game

QUARN_DEFINE(Game::LineEditController);
