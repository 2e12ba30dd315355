/*
 * Holds one transit line of the running game: its links with their joints, two end caps, its
 * trains, its colour and the way to and from its saved record. Edits add links through NewLink and
 * take them out through RemoveLink, while the queries walk the same list and filter it by link
 * kind; Pending and Built links count as live. Caps sit outside that list, so work on the whole
 * line has to visit them separately. Retire keeps a line with trains going under the retiring
 * flag, which changes its colour, its sound events and whether it is saved; Destroy empties it for
 * good. ToStored writes the record that the second constructor checks and rebuilds.
 */
#include "Game/Network/Lines/TransitLine.h"

#include <algorithm>
#include <limits>
#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Links/LinkView.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The test for a live link; Dangling and Retired links fail it. The link is dereferenced
// unchecked, so it must not be null.
bool IsPendingOrBuilt(const Ref<Link>& link)
{
    return link->GetKind() == LinkKind::Pending || link->GetKind() == LinkKind::Built;
}

}  // namespace

TransitLine::TransitLine(Ref<WorldController> owner, std::int32_t colourSlot, Ref<Station> station, bool byPlayer)
    : world(owner), index(colourSlot), links(quarn::New<LinkList>()), caps(CapArray::New(2)),
      trains(quarn::New<TrainList>()), startedByPlayer(byPlayer)
{
    // A new line starts with one link, of which only end 0 is given a station here.
    CreateLinkAt(station, 0);
}

TransitLine::TransitLine(Ref<WorldController> owner, Ref<StoredLine> stored)
    : world(owner), links(quarn::New<LinkList>()), caps(CapArray::New(2)), trains(quarn::New<TrainList>())
{
    if (!stored)
        quarn::Throw<quarn::ArgumentNullException>("a saved line is rebuilt from its record, not from null");
    // The whole record is checked before any link is attached to a
    // station: a refused line leaves nothing behind in the world.
    stored->Check();
    for (const Ref<StoredLink>& record : *stored->links)
        Link::CheckStored(world, record);
    index = stored->index;
    // Starts true, so a record without links gives a retiring line just as one with nothing but
    // Retired links does. One link of another kind is enough to keep the line in service.
    bool allRetired = true;
    // Links are added in the order of the record, so links[i] belongs to stored->links[i].
    // RestoreJoints pairs the two lists by position and would join the wrong ends if this order
    // changed.
    for (const Ref<StoredLink>& record : *stored->links)
    {
        links->Add(quarn::New<Link>(Ref<TransitLine>(this), record));
        allRetired = allRetired && record->kind == LinkKind::Retired;
    }
    retiring = allRetired;
    RestoreJoints(stored);
    if (stored->loopLinkId != -1 && stored->loopEndIndex != -1)
        if (Ref<Link> link = FindLink(stored->loopLinkId))
            loopEnd = link->GetEnd(stored->loopEndIndex);
    if (!retiring)
        RefreshCaps();
    RefreshLinks();
    // Trains come last, when the links, joints and loop end they run on are in place. Whatever
    // index the record held, each train takes a free one on this line, and a record that gives no
    // train is passed over.
    for (const Ref<TrainRecord>& record : *stored->trains)
        if (Ref<Train> train = Train::FromRecord(Ref<TransitLine>(this), record))
        {
            train->index = NextFreeTrainIndex();
            trains->Add(train);
        }
}

// A joint ties end j of one link to end 1 - j of the other, so a chain runs from end 1 to end 0.
// Say link 10 names 12 at its end 1 and link 12 names 10 at its end 0: the visit to link 10 makes
// the joint and sets it on both ends, and the later visit to link 12 finds it there and moves on.
void TransitLine::RestoreJoints(Ref<StoredLine> stored)
{
    for (std::int32_t i = 0; i < stored->links->Count(); ++i)
        for (std::int32_t j = 0; j < 2; ++j)
        {
            Ref<LinkEnd> end = (*links)[i]->GetEnd(j);
            const std::int32_t joinedId = (*stored->links)[i]->GetEnd(j)->joinedLinkId;
            if (joinedId == -1 || end->GetJoint())
                continue;
            // The search goes by position instead of through FindLink because the stored record at
            // k is needed below as well as the link.
            std::int32_t k = 0;
            while (k < stored->links->Count() && (*stored->links)[k]->id != joinedId)
                ++k;
            if (k == stored->links->Count())
                continue;
            Ref<LinkEnd> other = (*links)[k]->GetEnd(1 - j);
            // Both ends share this one object. If link 14 names 10 at its end 0 while link 10
            // names 12 at its end 1, the joint becomes link 14's own, and link 10 only takes it as
            // a secondary one beside its joint with 12.
            auto joint = quarn::New<LinkJoint>(end, other);
            end->SetJoint(joint);
            // The other end owns the joint only when its record names this
            // link back.
            if ((*stored->links)[k]->GetEnd(1 - j)->joinedLinkId == (*stored->links)[i]->id && !other->GetJoint())
                other->SetJoint(joint);
            else
                other->AddSecondaryJoint(joint);
        }
}

Ref<Link> TransitLine::NewLink()
{
    // The link is on the list before the caller gives either end a station, so code that walks the
    // list must cope with ends that have none.
    auto link = quarn::New<Link>(Ref<TransitLine>(this), world->TakeLinkId());
    links->Add(link);
    return link;
}

Ref<Link> TransitLine::CreateLinkAt(Ref<Station> station, std::int32_t whichEnd)
{
    Ref<Link> link = NewLink();
    link->GetEnd(whichEnd)->SetStation(station);
    return link;
}

// Adds a link that carries the line on from one end of an existing link, at the same station. At
// the start, the old end 0 meets the new end 1; otherwise the old end 1 meets the new end 0. This
// keeps the end 1 to end 0 direction that RestoreJoints relies on. Without join the two links
// share the station but no joint.
Ref<Link> TransitLine::ExtendFrom(Ref<Link> link, bool atStart, bool join)
{
    DebugLog::Assert(IsPendingOrBuilt(link), "a line extends only a pending or built link");
    Ref<Link> extension = NewLink();
    Ref<LinkEnd> touching = atStart ? link->GetEnd0() : link->GetEnd1();
    Ref<LinkEnd> newEnd = atStart ? extension->GetEnd1() : extension->GetEnd0();
    newEnd->SetStation(touching->GetStation());
    if (!join)
        return extension;
    DebugLog::Assert(!touching->GetJoint(), "the extended end already has a joint");
    auto joint = quarn::New<LinkJoint>(touching, newEnd);
    newEnd->SetJoint(joint);
    DebugLog::Assert(!(atStart ? link->PrevLink() : link->NextLink()), "the extended link already continues there");
    touching->AttachJoint(joint, link->GetKind());
    return extension;
}

// Unlike ExtendFrom, the new link takes the same end number as the old one and gets no joint, so
// both leave the station in the same sense.
Ref<Link> TransitLine::SplitEnd(Ref<Link> link, bool atEnd1)
{
    DebugLog::Assert(IsPendingOrBuilt(link), "a line splits only a pending or built link");
    Ref<Link> split = NewLink();
    const std::int32_t which = atEnd1 ? 1 : 0;
    split->GetEnd(which)->SetStation(link->GetEnd(which)->GetStation());
    return split;
}

void TransitLine::RemoveLink(Ref<Link> link, bool animate)
{
    // The link leaves the list before it is destroyed, which is also what lets the loop in Destroy
    // come to an end. An end cap is allowed to be missing from the list because the line keeps it
    // in caps.
    const bool listed = links->Remove(link);
    DebugLog::Assert(listed || quarn::Is<LineEndLink>(link), "the removed link is not on the line");
    link->Destroy(animate);
}

// Counts where a path crosses the line's live links and appends the points to the caller's list. A
// link that uses the same slot as the path at a shared station is left out entirely. One that
// shares a station at another slot is counted, but crossings closer than 36 to that station are
// dropped: of three crossings at distances 20, 36 and 90, the last two remain.
std::int32_t TransitLine::CountCrossings(Ref<LinkPath> path, Ref<quarn::List<OmbraEngine::Vector2>> points)
{
    constexpr float kPartingRadius = 36.0f;
    Ref<Station> ends[2] = {path->GetStartStation(), path->GetEndStation()};
    const std::int32_t slots[2] = {path->GetStartSlot(), path->GetEndSlot()};
    std::int32_t count = 0;
    for (Ref<Link> link : *links)
    {
        const LinkKind kind = link->GetKind();
        if ((kind != LinkKind::Pending && kind != LinkKind::Built) || link->IsReplaced())
            continue;
        Ref<Station> noted[2];
        bool beside = false;
        for (std::int32_t i = 0; i < 2 && !beside; ++i)
        {
            Ref<LinkEnd> end = ends[i] ? link->FindEndAt(ends[i]) : nullptr;
            if (!end)
                continue;
            if (end->GetSlot() == slots[i])
                beside = true;
            else
                noted[i] = ends[i];
        }
        if (beside)
            continue;
        const std::int32_t before = points->Count();
        count += path->CountIntersections(link->GetPath(), points);
        // Going backwards keeps the positions still to be visited valid after RemoveAt. Stopping
        // at before protects points from earlier links and those the caller already had.
        for (std::int32_t p = points->Count() - 1; p >= before; --p)
        {
            const OmbraEngine::Vector2 point = (*points)[p];
            for (const Ref<Station>& station : noted)
                if (station && OmbraEngine::Vector2::Distance(point, station->GetPosition()) < kPartingRadius)
                {
                    points->RemoveAt(p);
                    --count;
                    // A point near both shared stations must be removed and subtracted only once.
                    break;
                }
        }
    }
    return count;
}

void TransitLine::SetZone(std::int32_t value)
{
    if (zone == value)
        return;
    // The zone is fixed once the line has a Pending or Built link; the call then changes nothing.
    // The whole list is checked before the first write, so the line and its dangling links cannot
    // end up in different zones halfway.
    for (Ref<Link> link : *links)
        if (link->GetKind() == LinkKind::Pending || link->GetKind() == LinkKind::Built)
            return;
    zone = value;
    for (Ref<Link> link : *links)
        if (link->GetKind() == LinkKind::Dangling)
            link->SetZone(value);
}

// True only from the second Dangling link on: a single one gives false.
bool TransitLine::HasDanglingLinks()
{
    bool seen = false;
    for (Ref<Link> link : *links)
    {
        if (link->GetKind() != LinkKind::Dangling)
            continue;
        if (seen)
            return true;
        seen = true;
    }
    return false;
}

OmbraEngine::Color32 TransitLine::NoSlotColor()
{
    if (!g_SharedPaletteQuery)
        quarn::Throw<quarn::InvalidOperationException>("a line without a colour slot asked for the no-slot colour "
                                                       "before the interface palette was installed");
    return g_SharedPaletteQuery(kNoSlotPaletteEntry)->Resolve(world->GetTheme());
}

OmbraEngine::Color32 TransitLine::GetColor()
{
    return retiring ? GetRetiredColor() : GetColor32();
}

OmbraEngine::Color32 TransitLine::GetColor32()
{
    // Slot -1 means no colour slot and must not reach the theme as an entry number, so it takes
    // the palette's no-slot colour. GetRetiredColor makes the same choice.
    const std::int32_t slot = GetColorSlot();
    return slot == -1 ? NoSlotColor() : world->GetTheme()->GetEntry(slot, false);
}

OmbraEngine::Color32 TransitLine::GetRetiredColor()
{
    const std::int32_t slot = GetColorSlot();
    return slot == -1 ? NoSlotColor() : world->GetTheme()->GetLineBlend(slot);
}

Ref<Link> TransitLine::FindLink(std::int32_t id)
{
    for (Ref<Link> link : *links)
        if (link->GetId() == id)
            return link;
    return nullptr;
}

Ref<Link> TransitLine::GetHeadLink()
{
    // Starts from the first link listed, whatever its kind, and ignores the loop end; GetFirstLink
    // wants a Built link and honours the loop end.
    return links->Count() > 0 ? (*links)[0]->GetChainStart() : nullptr;
}

Ref<Station> TransitLine::GetLoopStation()
{
    return loopEnd ? loopEnd->GetStation() : nullptr;
}

bool TransitLine::HasTrainCallingAt(Ref<Station> station)
{
    for (Ref<Train> train : *trains)
        if (train->IsCallingAt(station))
            return true;
    return false;
}

// ---- Link queries ----

std::int32_t TransitLine::CountLiveLinks()
{
    std::int32_t count = 0;
    for (const Ref<Link>& link : *links)
        if (IsPendingOrBuilt(link))
            ++count;
    return count;
}

bool TransitLine::HasEditLinks()
{
    for (const Ref<Link>& link : *links)
        if (link->GetKind() == LinkKind::Dangling || link->GetKind() == LinkKind::Pending)
            return true;
    return false;
}

float TransitLine::GetBuiltLength()
{
    float length = 0.0f;
    for (const Ref<Link>& link : *links)
        if (link->GetKind() == LinkKind::Built)
            length += link->GetLength();
    return length;
}

float TransitLine::GetDrawnLength()
{
    float length = 0.0f;
    // Every kind except Retired counts, so during an edit this includes Dangling and Pending links
    // that GetBuiltLength leaves out.
    for (const Ref<Link>& link : *links)
        if (link->GetKind() != LinkKind::Retired)
            length += link->GetLength();
    return length;
}

bool TransitLine::ServesStation(Ref<Station> station)
{
    // The final test on station makes a null argument give false, even if a link has an end
    // without a station that a search for null might match.
    for (const Ref<Link>& link : *links)
        if (link->GetKind() != LinkKind::Retired && !link->IsReplaced() && link->FindEndAt(station) && station)
            return true;
    return false;
}

// Compares station ids and, unlike ServesStation, also counts links that are marked as replaced.
bool TransitLine::ServesStationIndex(std::int32_t stationIndex)
{
    for (const Ref<Link>& link : *links)
    {
        if (link->GetKind() == LinkKind::Retired)
            continue;
        for (std::int32_t e = 0; e < 2; ++e)
            if (Ref<Station> station = link->GetEnd(e)->GetStation())
                if (station->GetId() == stationIndex)
                    return true;
    }
    return false;
}

bool TransitLine::IsOnTrackPosition(TrackPosition position)
{
    if (!position.track)
        return false;
    Ref<Link> on = position.GetLink();
    return on && links->Contains(on);
}

bool TransitLine::FindLinePoint(OmbraEngine::Vector2& point)
{
    for (const Ref<Link>& link : *links)
        if (link->GetKind() == LinkKind::Built && link->GetLabelPoint(point))
            return true;
    // On failure the point is set to zero, so a caller cannot keep its earlier value across this
    // call.
    point = OmbraEngine::Vector2(0.0f, 0.0f);
    return false;
}

Ref<Link> TransitLine::GetFirstLink()
{
    if (loopEnd)
        return loopEnd->GetLink();
    for (const Ref<Link>& link : *links)
        if (link->GetKind() == LinkKind::Built)
            return link->GetChainStart();
    return nullptr;
}

Ref<Link> TransitLine::GetLastLink()
{
    // A loop has no end to walk to, so its last link is the one just before the link that
    // GetFirstLink returns. The result is null if the loop end has no link.
    if (loopEnd)
        return loopEnd->GetLink() ? loopEnd->GetLink()->PrevLink() : nullptr;
    for (const Ref<Link>& link : *links)
        if (link->GetKind() == LinkKind::Built)
            return link->GetChainEnd();
    return nullptr;
}

// Filters what a station's list of link ends may hold: links of other lines, end caps, and Retired
// or replaced links do not belong to the chain. Null is accepted and gives false.
bool TransitLine::IsChainMember(const Ref<Link>& link)
{
    return link && link->GetLine() == this && link->GetKind() != LinkKind::Retired && !link->IsReplaced() &&
           !quarn::Is<LineEndLink>(link);
}

// Finds the link where the line begins, also in the middle of an edit. It goes from station to
// station instead of along joints, so links that meet at a station without a joint are still
// followed. The result is null when no link qualifies.
Ref<Link> TransitLine::FindChainStart()
{
    if (loopEnd)
        return loopEnd->GetLink();
    Ref<Link> start;
    for (const Ref<Link>& link : *links)
        if (IsChainMember(link))
        {
            start = link;
            break;
        }
    if (!start || !start->GetEnd0()->GetStation())
        return start;
    // Walk back from end 0's station: each station not seen before leads
    // on through another live link of the line that ends there.
    auto seen = quarn::New<quarn::List<Ref<Station>>>();
    // With links A-B, B-C and C-D and C-D listed first, the walk leaves C over B-C, leaves B over
    // A-B, finds nothing further at A and returns A-B.
    Ref<Link> current = start;
    Ref<Station> station = start->GetEnd0()->GetStation();
    // Stations already seen end the walk; without them a ring of links that has no loop end set
    // would be circled forever.
    while (station && !seen->Contains(station))
    {
        seen->Add(station);
        Ref<Link> next;
        for (const Ref<LinkEnd>& end : *station->GetLinkEnds())
            if (end->GetLink() != current && IsChainMember(end->GetLink()))
            {
                next = end->GetLink();
                break;
            }
        if (!next)
            break;
        current = next;
        // The walk may enter a link at either end, so the far end is found by comparing stations
        // and not by end number.
        Ref<LinkEnd> far = current->GetEnd0()->GetStation() == station ? current->GetEnd1() : current->GetEnd0();
        station = far->GetStation();
        if (!station && current->GetKind() == LinkKind::Dangling)
        {
            // The free end of a drag: the chain goes on from the other drag.
            for (const Ref<Link>& other : *links)
                if (other != current && other->GetKind() == LinkKind::Dangling && other->GetEnd0()->GetStation())
                    return other;
            return current;
        }
    }
    return current;
}

float TransitLine::GetDistanceTo(OmbraEngine::Vector2 point)
{
    float best = std::numeric_limits<float>::infinity();
    for (const Ref<Link>& link : *links)
        if (link->GetKind() != LinkKind::Dangling && link->GetKind() != LinkKind::Retired)
            best = std::min(best, link->GetPath()->DistanceTo(point.x, point.y));
    // No Pending or Built link gave a distance. Real results are held at 0 or above, so -1 cannot
    // be mistaken for one; a point within the half width of the line gives 0.
    if (best == std::numeric_limits<float>::infinity())
        return -1.0f;
    return std::max(0.0f, best - kLineHalfWidth);
}

TrackPosition TransitLine::GetNearestLinkPoint(OmbraEngine::Vector2 point)
{
    TrackPosition nearest;
    float best = std::numeric_limits<float>::infinity();
    for (const Ref<Link>& link : *links)
    {
        if (!IsPendingOrBuilt(link) || link->GetTrackCount() == 0)
            continue;
        TrackPosition at = link->NearestTrackPosition(point.x, point.y);
        // A link without a usable position is passed over. If none has one, the result keeps its
        // empty track, which callers can test.
        if (!at.track)
            continue;
        const float distance = OmbraEngine::Vector2::Distance(at.GetPoint(), point);
        if (distance < best)
        {
            best = distance;
            nearest = at;
        }
    }
    return nearest;
}

// Finds the crossing closest to the path's first point, or to its last with fromEnd. A link that
// shares either end station with the path is skipped whole, whatever its slot, which is stricter
// than CountCrossings. When the result is false, point is left as it was.
bool TransitLine::GetNearestCrossing(Ref<LinkPath> path, bool fromEnd, OmbraEngine::Vector2& point)
{
    auto points = quarn::New<quarn::List<OmbraEngine::Vector2>>();
    Ref<Station> start = path->GetStartStation();
    Ref<Station> finish = path->GetEndStation();
    for (const Ref<Link>& link : *links)
    {
        if (!IsPendingOrBuilt(link) || link->IsReplaced())
            continue;
        if ((start && link->FindEndAt(start)) || (finish && link->FindEndAt(finish)))
            continue;
        path->CountIntersections(link->GetPath(), points);
    }
    if (points->Count() == 0 || path->GetCount() == 0)
        return false;
    const OmbraEngine::Vector2 from = fromEnd ? path->GetLastPoint() : path->GetFirstPoint();
    float best = std::numeric_limits<float>::infinity();
    for (const OmbraEngine::Vector2& candidate : *points)
    {
        const float distance = OmbraEngine::Vector2::Distance(candidate, from);
        if (distance < best)
        {
            best = distance;
            point = candidate;
        }
    }
    return true;
}

void TransitLine::OnHoverEnter(Ref<quarn::Object> controller)
{
    if (controller)
        g_GameControllerHooks.LineHoverEnter(controller, Ref<TransitLine>(this));
}

void TransitLine::OnHoverExit(Ref<quarn::Object> controller)
{
    if (controller)
        g_GameControllerHooks.LineHoverExit(controller, Ref<TransitLine>(this));
}

void TransitLine::TryGrabNear(Ref<quarn::Object> controller, OmbraEngine::Vector2 screenPoint)
{
    // Link paths are in map coordinates, so the screen point is converted before any distance is
    // taken.
    const OmbraEngine::Vector2 at = world->GetView()->ScreenToMap(screenPoint.x, screenPoint.y);
    Ref<Link> nearest;
    float best = std::numeric_limits<float>::infinity();
    for (const Ref<Link>& link : *links)
    {
        if (link->GetKind() != LinkKind::Built)
            continue;
        const float distance = link->GetPath()->DistanceTo(at.x, at.y);
        if (distance < best)
        {
            best = distance;
            nearest = link;
        }
    }
    // Distances run to the middle of the link, so the half width is taken off to measure the reach
    // from the line's edge. Only Built links can be grabbed.
    if (nearest && best - kLineHalfWidth <= kGrabReach)
        g_GameControllerHooks.BeginOnLink(controller, nearest, at.x, at.y);
}

void TransitLine::SelectInPanel(Ref<quarn::Object> controller)
{
    g_GameControllerHooks.SelectLine(controller, Ref<TransitLine>(this));
}

void TransitLine::DeselectInPanel(Ref<quarn::Object> controller)
{
    g_GameControllerHooks.DeselectLine(controller, Ref<TransitLine>(this));
}

// ---- Edit state, retiring and removal ----

void TransitLine::SetInEdit(bool on)
{
    if (inEdit == on)
        return;
    // The flag changes even when the editor check below returns early; in that case only the
    // station marks stay.
    inEdit = on;
    // While the game's line editor still holds the line its stations keep
    // their marks: the editor unmarks them when it lets the line go.
    Ref<quarn::Object> game = world->GetGame();
    if (!on && game && g_GameControllerHooks.IsLineHeldByEditor(game, Ref<TransitLine>(this)))
        return;
    // Marking touches only stations the line serves. Clearing goes over every station that has
    // appeared, because an edit may have taken a marked station off the line in the meantime.
    for (const Ref<Station>& station : *world->stations)
        if (station->HasAppeared() && (!on || ServesStation(station)))
            station->SetMarked(on);
}

// Takes the line out of service. Without trains it leaves the world at once; with trains it stays
// as a retiring line. A second call ends at the flag, so the line item goes back to stock once.
void TransitLine::Retire()
{
    SetInEdit(false);
    if (retiring)
        return;
    if (trains->Count() == 0)
    {
        RemoveFromWorld();
        return;
    }
    retiring = true;
    if (index != -1)
    {
        world->NotifyLineEndChanged(Ref<TransitLine>(this));
        if (Ref<quarn::Object> game = world->GetGame())
            g_GameControllerHooks.AddStock(game, kLineItem);
    }
    // Retiring a link of an edit takes it out of the list.
    auto all = quarn::New<LinkList>();
    for (const Ref<Link>& link : *links)
        all->Add(link);
    for (const Ref<Link>& link : *all)
        link->SetKind(LinkKind::Retired);
    // Caps are not in links, so the loop above has not reached them.
    for (std::int32_t i = 0; i < 2; ++i)
        if ((*caps)[i])
            RemoveCap((*caps)[i], true);
    for (const Ref<Train>& train : *trains)
    {
        train->Recolour(kRetireTintTime);
        train->ReleaseReservations();
    }
    PostEvent(kEventRetired, nullptr);
}

void TransitLine::Destroy()
{
    // The flag keeps the removal event to one per line if Destroy runs again. The event goes out
    // first, while the line still has its links and trains.
    if (!removalPosted)
        PostEvent(kEventRemoved, nullptr);
    removalPosted = true;
    Ref<quarn::Object> game = world->GetGame();
    // Retire has already given the line item back for a retiring line, so paying again here would
    // add one line too many to the stock. A line without a slot returns nothing.
    if (game && index != -1 && !retiring)
        g_GameControllerHooks.AddStock(game, kLineItem);
    if (index != -1)
        world->NotifyLineRemoved(Ref<TransitLine>(this));
    for (std::int32_t i = 0; i < 2; ++i)
        if (Ref<LineEndLink> cap = (*caps)[i])
        {
            cap->Destroy(false);
            (*caps)[i] = nullptr;
        }
    while (links->Count() > 0)
        RemoveLink((*links)[0], false);
    while (trains->Count() > 0)
        RemoveTrain((*trains)[0], false);
}

void TransitLine::RemoveFromWorld()
{
    world->RemoveLine(Ref<TransitLine>(this));
}

Ref<quarn::String> TransitLine::GetDisplayName()
{
    std::string text;
    // Each link adds its text and a separator, and the last separator is cut off: "a, b, " becomes
    // "a, b". Without links the text stays empty and the name ends after the colon.
    for (const Ref<Link>& link : *links)
        text += link->ToString()->ToUtf8() + ", ";
    if (text.size() >= 2)
        text.resize(text.size() - 2);
    return quarn::Str("Line " + std::to_string(index) + ": " + text);
}

void TransitLine::ClearLinkGeometry()
{
    for (const Ref<Link>& link : *links)
        link->MarkNeedsLayout();
}

void TransitLine::RefreshCapVisibility()
{
    for (std::int32_t i = 0; i < 2; ++i)
        if (Ref<LineEndLink> cap = (*caps)[i])
            cap->RefreshVisibility();
}

void TransitLine::SetCapsVisible(bool visible)
{
    for (std::int32_t i = 0; i < 2; ++i)
        if (Ref<LineEndLink> cap = (*caps)[i])
        {
            cap->SetVisible(visible);
            cap->GetCapNode()->set_IsVisible(visible);
        }
}

// ---- Events ----

void TransitLine::PostEvent(std::int32_t code, Ref<Station> station)
{
    if (!world->IsAudible())
        return;
    // A retiring line falls silent once the world finds a line for its index, so that events for
    // one slot do not come from two lines.
    if (retiring && world->FindLineByColour(index))
        return;
    g_SoundHooks.PostLineEvent(code, Ref<TransitLine>(this), station, g_SoundHooks.GetDspTime());
}

void TransitLine::ResendSoundState()
{
    PostEvent(kEventStationAdded, nullptr);
    PostStartEvents();
}

// ---- Colour ----

void TransitLine::SetColorOverride(std::int32_t slot)
{
    if (colorOverride == slot)
        return;
    colorOverride = slot;
    ApplyColor(true);
}

void TransitLine::ApplyColor(bool animate)
{
    const float duration = animate ? Link::kRecolourTime : 0.0f;
    for (const Ref<Link>& link : *links)
        link->TweenColor(duration);
    // Caps are held apart from links and need their own pass, or the line's ends would keep the
    // old colour.
    for (std::int32_t i = 0; i < 2; ++i)
        if (Ref<LineEndLink> cap = (*caps)[i])
            cap->TweenColor(duration);
    for (const Ref<Train>& train : *trains)
        train->Recolour(Link::kRecolourTime);
}

Ref<LineEndLink> TransitLine::GetCap(std::int32_t i)
{
    DebugLog::Assert(i == 0 || i == 1, "a line has cap slots 0 and 1");
    return (*caps)[i];
}

// ---- Stored form ----

Ref<StoredLine> TransitLine::ToStored(bool includeAll, bool withTrains)
{
    // A retiring line gives null unless includeAll is set, so callers must be ready for it;
    // StoredLine::IsEmpty accepts null. The same flag decides whether links other than Built ones
    // go into the record.
    if (retiring && !includeAll)
        return nullptr;
    auto stored = quarn::New<StoredLine>();
    stored->index = index;
    // Both loop fields are set together or both stay at -1, since StoredLine::Check refuses a
    // half-set pair.
    if (loopEnd && loopEnd->GetLink())
    {
        stored->loopLinkId = loopEnd->GetLink()->GetId();
        stored->loopEndIndex = loopEnd->GetIndex();
    }
    for (const Ref<Link>& link : *links)
    {
        if (!includeAll && link->GetKind() != LinkKind::Built)
            continue;
        if (Ref<StoredLink> record = link->ToStored())
            stored->links->Add(record);
    }
    // A joint to a link the record leaves out (an edit's link, a Retired
    // one) is saved as no joint: the record names only its own links, as
    // its reader requires.
    for (const Ref<StoredLink>& record : *stored->links)
        for (std::int32_t i = 0; i < 2; ++i)
        {
            // This runs after all links are in the record, because a joint may name one added
            // later. If Built link 10 is joined to Pending link 12 and only Built links are kept,
            // 10's end is reset to -1. Left at 12, it would make Check refuse the whole record.
            Ref<StoredLinkEnd> end = record->GetEnd(i);
            if (end->joinedLinkId != -1 && !stored->FindLink(end->joinedLinkId))
                end->joinedLinkId = -1;
        }
    if (withTrains)
    {
        for (const Ref<Train>& train : *trains)
        {
            // A train whose locomotive is in the held state is left out of the record; a train
            // without a locomotive is not skipped by this test.
            Ref<Locomotive> locomotive = train->GetLocomotive();
            if (locomotive && locomotive->GetState() == Train::kHeld)
                continue;
            if (Ref<TrainRecord> record = train->ToRecord())
                stored->trains->Add(record);
        }
    }
    return stored;
}

// Lists what the class description exposes. Members not named here, such as RestoreJoints and
// IsChainMember, stay out of it, and the entries marked Private are weight, NewLink and
// NoSlotColor.
void TransitLine::QuarnDescribe(quarn::ClassBuilder<TransitLine>& quarnBuilder)
{
    QUARN_IMPLEMENTS(TouchTarget);
    QUARN_FIELD(world);
    QUARN_FIELD(index);
    QUARN_FIELD(colorOverride);
    QUARN_FIELD(zone);
    QUARN_FIELD(links);
    QUARN_FIELD(loopEnd);
    QUARN_FIELD(capWidth);
    QUARN_FIELD(caps);
    QUARN_FIELD(retiring);
    QUARN_FIELD(awaitingTrain);
    QUARN_FIELD(trains);
    QUARN_FIELD(inEdit);
    QUARN_FIELD(removalPending);
    QUARN_FIELD(weight, quarn::FieldFlags::Private);
    QUARN_FIELD(startedByPlayer);
    QUARN_FIELD(pendingEventCode);
    QUARN_FIELD(pendingEventStation);
    QUARN_METHOD(CreateLinkAt);
    QUARN_METHOD(ExtendFrom);
    QUARN_METHOD(SplitEnd);
    QUARN_METHOD(RemoveLink);
    QUARN_METHOD(GetLinkCount);
    QUARN_METHOD(GetLink);
    QUARN_METHOD(HasDanglingLinks);
    QUARN_METHOD(CountCrossings);
    QUARN_METHOD(SetZone);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetIndex);
    QUARN_METHOD(GetZone);
    QUARN_METHOD(IsRetiring);
    QUARN_METHOD(GetColorSlot);
    QUARN_METHOD(GetColor);
    QUARN_METHOD(GetColor32);
    QUARN_METHOD(GetRetiredColor);
    QUARN_METHOD(IsLoop);
    QUARN_METHOD(GetLoopEnd);
    QUARN_METHOD(GetLoopStation);
    QUARN_METHOD(FindLink);
    QUARN_METHOD(GetHeadLink);
    QUARN_METHOD(GetTrainCount);
    QUARN_METHOD(GetTrain);
    QUARN_METHOD(HasTrainCallingAt);
    QUARN_METHOD(AllLinksKind8);
    QUARN_METHOD(GetEndLinkLength);
    QUARN_METHOD(IsNearSlowPoint);
    QUARN_METHOD(MoveTrains);
    QUARN_METHOD(Update);
    QUARN_METHOD(LookAhead);
    QUARN_METHOD(PostStartEvents);
    QUARN_METHOD(GetCap);
    QUARN_METHOD(GetCapWidth);
    QUARN_METHOD(ToStored);
    QUARN_METHOD(CountLiveLinks);
    QUARN_METHOD(HasEditLinks);
    QUARN_METHOD(GetBuiltLength);
    QUARN_METHOD(GetDrawnLength);
    QUARN_METHOD(ServesStation);
    QUARN_METHOD(ServesStationIndex);
    QUARN_METHOD(IsOnTrackPosition);
    QUARN_METHOD(FindLinePoint);
    QUARN_METHOD(GetFirstLink);
    QUARN_METHOD(GetLastLink);
    QUARN_METHOD(FindChainStart);
    QUARN_METHOD(GetDistanceTo);
    QUARN_METHOD(GetNearestLinkPoint);
    QUARN_METHOD(GetNearestCrossing);
    QUARN_METHOD(TryGrabNear);
    QUARN_METHOD(OnTouchDown);
    QUARN_METHOD(SelectInPanel);
    QUARN_METHOD(DeselectInPanel);
    QUARN_METHOD(OnTouchMoved);
    QUARN_METHOD(OnTouchUp);
    QUARN_METHOD(OnHoverEnter);
    QUARN_METHOD(OnHoverExit);
    QUARN_METHOD(GetTouchPriority);
    QUARN_METHOD(SetInEdit);
    QUARN_METHOD(SetRemovalPending);
    QUARN_METHOD(IsRemovalPending);
    QUARN_METHOD(IsInEdit);
    QUARN_METHOD(Retire);
    QUARN_METHOD(Destroy);
    QUARN_METHOD(RemoveFromWorld);
    QUARN_METHOD(GetWeight);
    QUARN_METHOD(SetWeight);
    QUARN_METHOD(GetDisplayName);
    QUARN_METHOD(IsAwaitingTrain);
    QUARN_METHOD(SetCapWidth);
    QUARN_METHOD(ClearLinkGeometry);
    QUARN_METHOD(RefreshCapVisibility);
    QUARN_METHOD(SetCapsVisible);
    QUARN_METHOD(PostEvent);
    QUARN_METHOD(SetPendingEvent);
    QUARN_METHOD(ResendSoundState);
    QUARN_METHOD(CommitPending);
    QUARN_METHOD(Commit);
    QUARN_METHOD(DropPending);
    QUARN_METHOD(RetireReplaced);
    QUARN_METHOD(FinishEdit);
    QUARN_METHOD(IsChainValid);
    QUARN_METHOD(RefreshCaps);
    QUARN_METHOD(RemoveCap);
    QUARN_METHOD(RemoveCapAtStation);
    QUARN_METHOD(RefreshLinks);
    QUARN_METHOD(PruneRetired);
    QUARN_METHOD(FindTrainPath);
    QUARN_METHOD(ReachesLiveLine);
    QUARN_METHOD(NextFreeTrainIndex);
    QUARN_METHOD(DeployVehicle);
    QUARN_METHOD(AddTrain);
    QUARN_METHOD(AddCarriage);
    QUARN_METHOD(RemoveTrain);
    QUARN_METHOD(FindTrainNear);
    QUARN_METHOD(CountActiveTrains);
    QUARN_METHOD(CountCarriages);
    QUARN_METHOD(GetPassengerCount);
    QUARN_METHOD(HasTrainHeadingTo);
    QUARN_METHOD(CountAssets);
    QUARN_METHOD(ClaimAssets);
    QUARN_METHOD(SetColorOverride);
    QUARN_METHOD(ApplyColor);
    QUARN_METHOD(NewLink, quarn::MethodFlags::Private);
    QUARN_METHOD(NoSlotColor, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::TransitLine);
