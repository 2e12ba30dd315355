// LineEditController: the touches that start, extend, shorten and close a
// line, and the end of the touch that finishes the edit.

#include "Game/Network/Editor/LineEditController.h"

#include <algorithm>

#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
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
    return g_GameControllerHooks.IsReplaying(game) || g_GameControllerHooks.IsInputBlocked(game);
}

void LineEditController::DropLeftLine()
{
    // A world reset or a retirement takes the line out of the world; its
    // links are gone with it and must never be edited again.
    if (!line)
        return;
    Ref<WorldController> world = line->GetWorld();
    if (world && world->lines->Contains(line))
        return;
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
    if (edited || noColour)
    {
        Ref<LineEndLink> cap;
        for (const Ref<LinkEnd>& end : *station->GetLinkEnds())
        {
            Ref<LineEndLink> candidate = quarn::As<LineEndLink>(end->GetLink());
            if (!candidate || !candidate->GetLine() || candidate->GetLine()->IsLoop())
                continue;
            if (!cap || candidate->GetLine()->IsInEdit())
                cap = candidate;
        }
        if (cap && (!edited || noColour || cap->GetLine() == edited))
        {
            BeginAtCap(cap, point.x, point.y);
            hoverStation = station;
            return;
        }
    }
    SetLine(world->CreateLine(station, -1, true));
    if (line->GetIndex() == -1)
    {
        const Vector2 at = station->GetPosition();
        world->GetValidator()->Report(line->GetLink(0), quarn::New<NoLineReport>(at.x, at.y));
    }
    (*dragEnds)[0] = DirectedLink(line->GetLink(0), 0);
    startSide = 0;
    hoverStation = station;
    station->SetMarked(true);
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
        pickupStation = loopEnd->GetStation();
        pickupTime = OmbraEngine::Time::get_realtimeSinceStartup();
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
    if (loop)
    {
        (*dragEnds)[0].GetStartEnd()->SetSlotAndLane(startSlot);
        (*dragEnds)[0].GetFinishEnd()->SetSlotAndLane(SlotAndLane(freeSlot, 0));
    }
    touchX = mapX;
    touchY = mapY;
    (*dragEnds)[0].GetFinishEnd()->SetFreePosition(mapX, mapY);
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
    for (std::int32_t i = 0; i < 2; ++i)
        if (!(*dragEnds)[i].IsEmpty())
            (*dragEnds)[i].GetFinishEnd()->SetFreePosition(touchX, touchY);
    moved = true;
}

bool LineEditController::TakeBack(std::int32_t which, Ref<Station> station)
{
    const DirectedLink dragEnd = (*dragEnds)[which];
    if (dragEnd.IsEmpty() || dragEnd.GetStartEnd()->GetStation() != station)
        return false;
    const DirectedLink prev = dragEnd.GetPrevious();
    if (prev.IsEmpty() || !prev.GetStartEnd()->GetStation())
        return false;
    Ref<LinkEnd> free = dragEnd.GetFinishEnd();
    const Vector2 anchor = free->HasPosition() ? free->GetAnchorPoint() : Vector2(touchX, touchY);
    const SlotAndLane startSlot = prev.GetStartEnd()->GetSlotAndLane();
    const std::int32_t finishSlot = prev.GetFinishEnd()->GetSlot();
    Ref<Station> back = prev.GetStartEnd()->GetStation();
    const DirectedLink before = prev.GetPrevious();
    dragEnd.SetKind(LinkKind::Retired);
    prev.SetKind(LinkKind::Retired);
    station->SetMarked(false);
    line->SetPendingEvent(TransitLine::kEventStationRemoved, station);
    DirectedLink next;
    if (before.IsEmpty() || !before.GetStartEnd()->GetStation())
        next = DirectedLink(line->CreateLinkAt(back, startSide), startSide);
    else
        next = before.Extend(true);
    next.GetStartEnd()->SetSlotAndLane(startSlot);
    next.GetFinishEnd()->SetSlotAndLane(SlotAndLane(finishSlot, 0));
    next.GetFinishEnd()->SetFreePosition(anchor.x, anchor.y);
    (*dragEnds)[which] = next;
    return true;
}

bool LineEditController::AttachFreeEnd(const DirectedLink& dragEnd, Ref<Station> station)
{
    // A refused attachment leaves the end floating under the finger.
    Ref<LinkEnd> free = dragEnd.GetFinishEnd();
    free->SetStation(station);
    if (free->GetStation() != station)
        return false;
    // The link has become Pending: its drag-time reports are done with.
    GetWorld()->GetValidator()->DismissAll(dragEnd.link);
    return true;
}

void LineEditController::DragOverStation(Ref<Station> station)
{
    DropLeftLine();
    if (!line || line->GetIndex() == -1 || station == hoverStation)
        return;
    if (station == pickupStation)
    {
        pickupStation = nullptr;
        if (OmbraEngine::Time::get_realtimeSinceStartup() - pickupTime < kPickupHoldOff)
            return;
    }
    hoverStation = station;
    Ref<LinkValidator> validator = GetWorld()->GetValidator();
    if (line->ServesStation(station))
    {
        for (std::int32_t which = 0; which < 2; ++which)
            if (TakeBack(which, station))
                return;
        DirectedLink& dragEnd = (*dragEnds)[0];
        if (dragEnd.IsEmpty())
            return;
        const DirectedLink start = dragEnd.GetChainStart();
        if (start.GetStartEnd()->GetStation() == station)
        {
            if (start.GetFinishEnd()->GetStation() == dragEnd.GetStartEnd()->GetStation())
            {
                // Only the start link and the dragged one: no loop to close.
                if (!validator->HasReports(dragEnd.link))
                    EndDrag();
                return;
            }
            if (!AttachFreeEnd(dragEnd, station))
                return;
            line->FinishEdit(dragEnd.direction == 1, dragEnd.link, true, false);
            Ref<TransitLine> closed = line;
            dragEnd = DirectedLink::Empty();
            EndEdit();
            closed->PostEvent(TransitLine::kEventStationAdded, station);
            return;
        }
        dragEnd.link->ReportInvalid(quarn::New<RepeatedStationReport>(station));
        return;
    }
    DirectedLink& dragEnd = (*dragEnds)[0];
    if (dragEnd.IsEmpty())
        return;
    if (!AttachFreeEnd(dragEnd, station))
        return;
    dragEnd = dragEnd.Extend(true);
    dragEnd.GetFinishEnd()->SetFreePosition(touchX, touchY);
    station->SetMarked(true);
    line->PostEvent(TransitLine::kEventStationAdded, station);
}

void LineEditController::EndDrag()
{
    DropLeftLine();
    Ref<WorldController> world = GetWorld();
    if (!line)
    {
        if (!world)
            return;
        Ref<LinkValidator> validator = world->GetValidator();
        auto links = quarn::New<quarn::List<Ref<Link>>>();
        links->Add(nullptr);
        for (const InvalidLink& entry : *validator->entries)
            links->Add(entry.link);
        for (const Ref<Link>& link : *links)
            validator->DismissReportsOfType(link, quarn::TypeOf<NoLineReport>(), nullptr);
        return;
    }
    pickupStation = nullptr;
    if (hoverStation)
        StationGone(hoverStation);
    const std::int32_t direction = (*dragEnds)[0].direction;
    line->SetPendingEvent(TransitLine::kEventEditFinished, nullptr);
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
    if (!ended->HasEditLinks() && ended->CountLiveLinks() == 0)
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
        const float along = std::min(kNoLineMarkerDistance, line->GetDrawnLength() * 0.5f);
        const Vector2 at = dragEnd.GetPositionAt(along).GetPoint();
        GetWorld()->GetValidator()->Report(line->GetLink(0), quarn::New<NoLineReport>(at.x, at.y));
    }
    moved = false;
}

void LineEditController::SetLine(Ref<TransitLine> value)
{
    line = value;
    if (line && !line->IsInEdit())
        line->SetInEdit(true);
}

void LineEditController::MarkServedStations()
{
    if (!line)
        return;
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
    if (station != hoverStation)
        return;
    hoverStation = nullptr;
    if (!line)
        return;
    Ref<LinkValidator> validator = line->GetWorld()->GetValidator();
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
