// Link: tracks and positions, trains and vehicles, crossings, the stored
// form and the validation forwards.

#include <cmath>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Links/LinkValidator.h"
#include "Game/Network/Links/StoredLink.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

namespace
{

bool HasStationsAtBothEnds(const Ref<Link>& link)
{
    return link->GetEnd0()->GetStation() && link->GetEnd1()->GetStation();
}

// An id of -1 stands for no station, or for no joined end; a joined end that has no link is stored
// as -1 too.
Ref<StoredLinkEnd> StoredEnd(const Ref<LinkEnd>& end)
{
    Ref<Station> station = end->GetStation();
    Ref<LinkEnd> joined = end->GetJoinedEnd();
    const std::int32_t joinedId = joined && joined->GetLink() ? joined->GetLink()->GetId() : -1;
    return quarn::New<StoredLinkEnd>(station ? station->GetId() : -1, end->GetSlotAndLane(), joinedId);
}

}  // namespace

// ---- Tracks and positions ----

TrackPosition Link::TrackPositionAt(float distance)
{
    // A link without tracks gives a default position, so callers must be ready for one that has no
    // track.
    Ref<Track> first = GetFirstTrack();
    return first ? TrackPosition::Advance(first, distance) : TrackPosition();
}

TrackPosition Link::NearestTrackPosition(float px, float py)
{
    const Vector2 point(px, py);
    Ref<Track> nearest;
    float best = 0.0f;
    for (Ref<Track> piece : *tracks)
    {
        const float distance = Geometry2D::PointSegmentDistance(piece->GetSegment(), point);
        // The first track is taken whatever its distance, so the starting value of best never
        // counts. On a tie the earlier track stays.
        if (!nearest || distance < best)
        {
            nearest = piece;
            best = distance;
        }
    }
    if (!nearest)
        return TrackPosition();
    // The closest-point parameter is used as a fraction of the track and scaled to a distance:
    // 0.25 on a track of length 40 gives 10.
    return TrackPosition(nearest,
                         Geometry2D::ClosestPointParameter(nearest->GetSegment(), point) * nearest->GetLength());
}

// Nearness is measured along the link, not straight across the map, and only against intersections
// on the position's own link. A gap of exactly kNearIntersection no longer counts as near.
bool Link::IsNearIntersection(TrackPosition position)
{
    if (!position.track)
        return false;
    Ref<Link> on = position.GetLink();
    const float along = position.GetDistanceAlongLink();
    for (const TrackPosition& crossing : *intersections)
        if (crossing.track && crossing.GetLink() == on &&
            std::fabs(crossing.GetDistanceAlongLink() - along) < kNearIntersection)
            return true;
    return false;
}

// ---- Trains and vehicles ----

void Link::AddTrain(Ref<Train> train)
{
    if (!trains->Contains(train))
        trains->Add(train);
}

bool Link::RemoveTrain(Ref<Train> train)
{
    return trains->Remove(train);
}

void Link::AddVehicle(Ref<Carriage> vehicle)
{
    // There is no test for duplicates as in AddTrain, so a vehicle added twice is held twice.
    vehicles->Add(vehicle);
}

bool Link::RemoveVehicle(Ref<Carriage> vehicle)
{
    return vehicles->Remove(vehicle);
}

// Answers from the vehicles list; the trains list plays no part.
bool Link::HasTrain()
{
    return vehicles->Count() > 0;
}

// ---- Crossings ----

bool Link::TryTakeCrossing()
{
    // A link holds at most one crossing, so a repeated call succeeds without taking a second one
    // from the stock.
    if (usesCrossing)
        return true;
    // Without a game there is no stock to draw on, so only the flag is set.
    if (!HasGame())
    {
        usesCrossing = true;
        return true;
    }
    if (g_GameControllerHooks.GetStock(GetGame(), kCrossingKind) > 0)
    {
        g_GameControllerHooks.TakeStock(GetGame(), kCrossingKind);
        usesCrossing = true;
        return true;
    }
    // With the stock empty, only a Dangling link still has a way to succeed; for the other kinds
    // the answer is false.
    return kind == LinkKind::Dangling && CanTakeCrossing();
}

// Not a pure query: when the link is finished and the holder is not, it can make the holder give
// its crossing back. A Dangling link in a game must have a line here, since the line's links are
// searched.
bool Link::CanTakeCrossing()
{
    if (usesCrossing || !HasGame())
        return true;
    const std::int32_t stock = g_GameControllerHooks.GetStock(GetGame(), kCrossingKind);
    if (kind != LinkKind::Dangling)
        return stock > 0;
    // The crossing of another dragged link of the line may move here.
    Ref<Link> holder;
    // The search does not stop at the first match, so with several holders the last in the line's
    // list is used.
    for (Ref<Link> other : *line->links)
        if (other != this && other->GetKind() == LinkKind::Dangling && other->UsesCrossing())
            holder = other;
    if (!holder)
        return stock > 0;
    const bool finished = HasStationsAtBothEnds(Ref<Link>(this));
    const bool holderFinished = HasStationsAtBothEnds(holder);
    // While both links are still being dragged they may count on the same crossing, even with a
    // stock of 0.
    if (!finished && !holderFinished)
        return true;
    if (stock > 0 || !finished || holderFinished)
        return stock > 0;
    holder->ReturnCrossing();
    TryTakeCrossing();
    return g_GameControllerHooks.GetStock(GetGame(), kCrossingKind) > 0;
}

// Clearing the flag makes a second call do nothing, so one crossing cannot be added to the stock
// twice. The flag is cleared without a game as well, matching how TryTakeCrossing sets it.
void Link::ReturnCrossing()
{
    if (!usesCrossing)
        return;
    if (HasGame())
        g_GameControllerHooks.AddStock(GetGame(), kCrossingKind);
    usesCrossing = false;
}

// Takes stock for a link whose flag is already set, and leaves the flag alone. True also means
// there was nothing to claim, as for a Retired link or one without a crossing.
bool Link::ClaimCrossing()
{
    if (!HasGame())
        return false;
    if (kind == LinkKind::Retired || !usesCrossing)
        return true;
    return g_GameControllerHooks.TakeStock(GetGame(), kCrossingKind);
}

// The output is written in both cases, as (0, 0) when there is no label, so the result has to be
// tested before the point is used. Redraw sets and clears the label point.
bool Link::GetLabelPoint(Vector2& out)
{
    out = hasLabelPoint ? labelPoint : Vector2(0.0f, 0.0f);
    return hasLabelPoint;
}

// ---- Stored form ----

Ref<StoredLink> Link::ToStored()
{
    // Links still in the making have no stored form, so callers must expect null.
    if (kind == LinkKind::Dangling || kind == LinkKind::Pending)
        return nullptr;
    auto stored = quarn::New<StoredLink>();
    stored->id = id;
    stored->kind = kind;
    stored->zone = zone;
    stored->usesCrossing = usesCrossing;
    (*stored->ends)[0] = StoredEnd(GetEnd0());
    (*stored->ends)[1] = StoredEnd(GetEnd1());
    return stored;
}

// ---- Validation ----

bool Link::HasReports()
{
    // Asks for the list without creating an entry. Dismissed reports still count until the
    // validator's next check drops them, whereas HasReportOfType sees active ones only.
    return bool(GetValidator()->GetReports(Ref<Link>(this), false));
}

bool Link::HasReportOfType(Ref<quarn::SystemType> type)
{
    return bool(FindReportOfType(type));
}

Ref<LinkReport> Link::FindReportOfType(Ref<quarn::SystemType> type)
{
    return GetValidator()->FindReport(Ref<Link>(this), type);
}

Ref<LinkReport> Link::FindOtherReport()
{
    return GetValidator()->FindOtherReport(Ref<Link>(this));
}

void Link::DismissReportsOfType(Ref<quarn::SystemType> type, Ref<quarn::Object> subject)
{
    GetValidator()->DismissReportsOfType(Ref<Link>(this), type, subject);
}

void Link::ClearValidation()
{
    GetValidator()->DismissAll(Ref<Link>(this));
}

void Link::ClearValidationAt(Ref<Station> station)
{
    GetValidator()->DismissAt(Ref<Link>(this), station);
}

void Link::ReportInvalid(Ref<LinkReport> report)
{
    GetValidator()->Report(Ref<Link>(this), report);
}

}  // namespace Game
