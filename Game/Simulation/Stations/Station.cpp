/*
 * Carries a station from its construction, fresh or from a saved record, through its appearance
 * and its frame updates to its removal. Until it has appeared, Update runs only the appearance
 * step; after that it goes through shape change, overflow, neglect, warning, passengers and layout
 * in a fixed order. The list of link ends is the shared source for the questions about lines,
 * calling trains and service. The world supplies clock, map, theme, layers and random source,
 * while the game object may be absent, in which case the steps that need it are left out.
 */
#include "Game/Simulation/Stations/Station.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Game/App/Data/MapTheme.h"
#include "Game/Foundation/BuildSwitches.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Foundation/SeededRandom.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Services/Gameplay/PlannedPeep.h"
#include "Game/Simulation/Map/StationDefinition.h"
#include "Game/Simulation/Stations/LineHalo.h"
#include "Game/Simulation/Stations/OverflowTimer.h"
#include "Game/Simulation/Stations/StationDebugHooks.h"
#include "Game/Simulation/Stations/StationFlash.h"
#include "Game/Simulation/Stations/StationRecord.h"
#include "Game/Simulation/Stations/StationWarning.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/TrackSpan.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "ScriptingApi/Player/Input.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The disc shown before appearance grows to this scale.
constexpr float kPreAppearDiscScale = 0.3f;

// Needs a link that is not null; the callers test that first.
bool LinkIsRetired(const Ref<Link>& link)
{
    return link->GetKind() == LinkKind::Retired;
}

}  // namespace

// ---- Construction ----

Station::Station(Ref<WorldController> owner, std::int32_t stationShape, std::int32_t stationId, std::int32_t order,
                 bool animate, bool noShape)
{
    Ref<Station> self(this);
    // 1. Defaults and the containers.
    linkEnds = quarn::New<LinkEndList>();
    node = quarn::New<SceneContainer>();
    preAppearNode = quarn::New<SceneContainer>();
    pendingSpawns = quarn::New<PlanList>();
    transfers = quarn::New<TransferList>();
    // 2. What the world gives.
    id = stationId;
    hideShape = noShape;
    world = owner;
    shape = stationShape;
    appearOrder = order;
    // 3. The appearance time on the world's beat grid.
    appearTime = order == 0 ? 0.0f : world->TimeOfBeat(order, 0, kAppearEvent, shape, 0);
    // Order 0 has time 0, so such a station counts as appeared from the start once the clock
    // stands at 0 or later.
    appeared = appearTime <= world->GetClock()->GetTime();
    // 4. The nodes.
    BuildShape(GetTheme());
    preAppearShown = false;
    // 5. The queue: at most six a row, three quarters of the capacity on a
    // phone.
    std::int32_t perRow = GetCapacity();
    // Whole-number arithmetic: a capacity of 6 gives 18 / 4 = 4 a row, and a capacity of 1 gives
    // 0, which the clamp below lifts back to 1.
    if (g_ApplicationHooks.GetLayoutMode() == LayoutModes::kPhone)
        perRow = perRow * 3 / 4;
    queue = quarn::New<PeepQueue>(-1, std::clamp(perRow, 1, kMaxPerRow), false, 0, kQueueSpacingX, kQueueSpacingY);
    queue->SetIndicatorLayer(DrawLayers::IndexOf(DrawLayers::kPassengerQueueLayerName));
    // The waiting passengers are drawn as copies of the queue's batch.
    queue->ShowIndicator();
    // 6. The tap flash of touch builds.
    lastSpawnDay = -1;
    if (BuildSwitches::kIsMobileBuild)
        tapFlash = quarn::New<StationFlash>();
    // 7. Layout.
    appearScale = 1.0f;
    RefreshLayout();
    // 8. On the map at once when appeared.
    if (appeared)
    {
        // A station already due when built goes on the map here, without the StationAppeared hook
        // that Appear sends.
        ViewLayer(MapView::kQueueLayer)->AddChild(queue);
        ViewLayer(MapView::kStationLayer)->AddChild(node);
        if (animate)
            PlayAppearAnimation();
    }
    // 9.
    shown = true;
    marked = false;
    // A pending shape of 0 and a time of -1 both mean that no change is planned; Restore, Update
    // and AppearSoon test for these values.
    pendingShape = 0;
    pendingShapeTime = -1.0f;
    initialShape = shape;
    // 10.
    if (world->IsPresetMode())
        MoveShapeToTintLayer();
    // 11.
    controllerFlag = true;
    RefreshLayout();
}

namespace
{

// The hide-shape flag of the map's station definition placed at `at`; false
// when the map places none there.
bool MapHidesShapeAt(const Ref<WorldController>& world, Station::Vector2 at)
{
    // A world without a map, or a map without preset stations, hides nothing. Otherwise the first
    // definition whose position equals `at` decides, and definitions that have no position are
    // passed over.
    Ref<MapDefinition> map = world->GetMap();
    Ref<quarn::List<Ref<StationDefinition>>> definitions = map ? map->GetPresetStations() : nullptr;
    if (!definitions)
        return false;
    for (const Ref<StationDefinition>& definition : *definitions)
        if (definition && definition->HasPosition() && definition->GetPosition() == at)
            return definition->GetHideShape();
    return false;
}

}  // namespace

// Rebuilds a station from its record without the appear animation. The order matters: a shape
// change that is already past must be applied before the passengers are put back, since they are
// checked against the final shape. The alphas and the layout are refreshed last, when queue, size
// and timer are in place.
Ref<Station> Station::Restore(Ref<WorldController> owner, Ref<StationRecord> record)
{
    const Vector2 at(record->x, record->y);
    auto station =
        quarn::New<Station>(owner, record->shape, record->id, record->appearOrder, false, MapHidesShapeAt(owner, at));
    station->SetPosition(at.x, at.y);
    station->isInterchange = record->isInterchange;
    // The size is set directly rather than through the tween that Upgrade starts, so a loaded
    // interchange does not grow again.
    if (station->isInterchange)
        station->SetSize(kInterchangeSize);
    if (Ref<DirectionList> blocked = record->blockedDirections)
    {
        // The directions are copied, so the station and the record do not share one list. A record
        // without a list leaves the station's own value alone.
        station->blockedDirections = quarn::New<DirectionList>(blocked->Count());
        for (std::int32_t direction : *blocked)
            station->blockedDirections->Add(direction);
    }
    station->RestorePreAppearDisc();
    if (record->hasOverflowTimer)
        station->EnsureOverflowTimer(true, record->overflowRemaining);
    station->pendingShape = record->pendingShape;
    station->pendingShapeTime = record->pendingShapeTime;
    const float now = owner->GetClock()->GetTime();
    // Only a change strictly before now is made here; one due exactly now is left to the next
    // Update, which tests with >=. It is marked as announced because it belongs to the time before
    // the save.
    if (station->pendingShape != 0 && station->pendingShapeTime < now)
    {
        station->ChangeShape(station->pendingShape, false);
        station->pendingShapeAnnounced = true;
    }
    for (const Ref<PeepRecord>& peep : *record->peeps)
    {
        // Somebody bound for the station's own shape has arrived. With a recorded shape of 1 and a
        // past change to 4, passengers for 4 are left out here.
        if (peep->symbol == station->shape)
            continue;
        // A record that gives no passenger is skipped, and the rest still load.
        Ref<Peep> passenger = Peep::FromRecord(station->GetTheme(), peep);
        if (!passenger)
            continue;
        // Arriving draws a new deadline; the saved one decides the give-up,
        // so it is put back.
        station->AddPeep(passenger);
        passenger->deadline = peep->time;
    }
    station->controllerFlag = true;
    station->RefreshPeepAlphas(0);
    station->RefreshLayout();
    return station;
}

// Puts back the preview disc of a station that was saved shortly before its appearance. It does
// nothing for an appeared station, without a game or without a disc.
void Station::RestorePreAppearDisc()
{
    Ref<quarn::Object> game = GetGame();
    if (appeared || !game || !preAppearDisc)
        return;
    const float lead = g_GameControllerHooks.GetStationPreviewTime(game);
    const float now = world->GetClock()->GetTime();
    // A lead of 0 or less means no preview, and the test also keeps the division below from
    // dividing by 0.
    if (lead <= 0.0f || now < appearTime - lead)
        return;
    // The disc stands where its growth had reached; preAppearShown stays
    // false so the next update starts the growth tween from there.
    ViewLayer(MapView::kStationLayer)->AddChild(preAppearNode);
    // With a lead of 10 and 4 still to go the scale is (1 - 0.4) x 0.3 = 0.18.
    preAppearDisc->set_Scale((1.0f - (appearTime - now) / lead) * kPreAppearDiscScale);
}

// ---- Queries ----

float Station::GetRotation()
{
    return node->get_Rotation();
}

Ref<MapTheme> Station::GetTheme()
{
    return world->GetTheme();
}

std::int32_t Station::GetLineColourCount()
{
    return GetTheme()->GetLineColourCount();
}

// The limit depends on isInterchange, so it changes the moment Upgrade sets that flag and not when
// the growth tween ends. The world must have a map.
std::int32_t Station::GetCapacity()
{
    Ref<MapDefinition> map = world->GetMap();
    return isInterchange ? map->GetInterchangeCapacity() : map->GetStationCapacity();
}

std::int32_t Station::GetWaitingCount()
{
    return queue->GetCount();
}

std::int32_t Station::GetOverflowAmount()
{
    const std::int32_t capacity = GetCapacity();
    // A negative capacity means no limit, so nothing overflows. With a capacity of 6, eight
    // waiting passengers give 2.
    if (capacity < 0)
        return 0;
    return std::max(0, GetWaitingCount() - capacity);
}

float Station::GetScreenPan()
{
    return world->ScreenFractionX(position.x, position.y);
}

float Station::GetAudibility()
{
    return world->ProximityFactor(position.x, position.y, -1.0f, -1.0f);
}

// Distance from a point to the edge of the touch circle; points within kTouchRadius of the centre
// give 0, so they cannot be ranked against each other by this value.
float Station::GetGap(float x, float y)
{
    return std::max(0.0f, Vector2::Distance(Vector2(x, y), position) - kTouchRadius);
}

// The node and the shape inside it can be scaled separately, so the larger of the two counts. A
// station without a shape node goes by the node alone.
float Station::GetDisplayScale()
{
    const float own = node->get_ScaleX();
    return shapeNode ? std::max(own, shapeNode->get_ScaleX()) : own;
}

// ---- Link ends and lines ----

bool Station::AddLinkEnd(Ref<LinkEnd> end)
{
    // No check for an end that is already listed; the result is true in any case.
    linkEnds->Add(end);
    return true;
}

bool Station::RemoveLinkEnd(Ref<LinkEnd> end)
{
    return linkEnds->Remove(end);
}

// Builds a new list on each call, in the order of the link ends. A line with two ends here is
// listed once, and a line that is left only with retired links is not listed.
Ref<Station::LineList> Station::GetLines()
{
    auto lines = quarn::New<LineList>();
    for (Ref<LinkEnd> end : *linkEnds)
    {
        Ref<Link> link = end->GetLink();
        if (!link || LinkIsRetired(link))
            continue;
        Ref<TransitLine> line = link->GetLine();
        if (!lines->Contains(line))
            lines->Add(line);
    }
    return lines;
}

std::int32_t Station::CountLines()
{
    return GetLines()->Count();
}

void Station::OnLineAdded(Ref<TransitLine>)
{
    world->MarkConnectionsDirty();
}

// Follows the same rule as GetLines, retired links left out, but stops at the first match and
// builds no list.
bool Station::ServesLine(Ref<TransitLine> line)
{
    for (Ref<LinkEnd> end : *linkEnds)
    {
        Ref<Link> link = end->GetLink();
        if (link && !LinkIsRetired(link) && link->GetLine() == line)
            return true;
    }
    return false;
}

// Unlike ServesLine this does not leave out retired links, so a train calling over one still
// counts.
bool Station::IsTrainCalling()
{
    Ref<Station> self(this);
    for (Ref<LinkEnd> end : *linkEnds)
    {
        Ref<Link> link = end->GetLink();
        if (link && link->GetLine()->HasTrainCallingAt(self))
            return true;
    }
    return false;
}

// ---- Service gap ----

float Station::GetServiceGap(std::int32_t wanted)
{
    // Three kinds of result: 0 for the station's own shape, -1 when no appeared station has the
    // wanted shape, otherwise an estimate of the travel time. A caller must test for the negative
    // value before comparing gaps.
    if (wanted == shape)
        return 0.0f;
    // The world's appeared stations of the shape, walked in place: the
    // route search asks this for every step and must not allocate.
    bool any = false;
    float nearest = std::numeric_limits<float>::infinity();
    for (const Ref<Station>& other : *world->stations)
    {
        if (!other->HasAppeared() || other->GetShape() != wanted)
            continue;
        any = true;
        // Squares are compared, so one root at the end is enough. With the nearest station 30 away
        // and trains of top speed 2 and 5, the result is sqrt(900) / 5 = 6.
        nearest = std::min(nearest, (other->GetPosition() - position).get_sqrMagnitude());
    }
    if (!any)
        return -1.0f;
    // The fastest train of every line that ends here, retired links too: a
    // train still running over a retired link still serves the station.
    float speed = 0.0f;
    for (Ref<LinkEnd> end : *linkEnds)
    {
        Ref<Link> link = end->GetLink();
        if (!link)
            continue;
        Ref<TransitLine> line = link->GetLine();
        for (std::int32_t i = 0; i < line->GetTrainCount(); ++i)
        {
            Ref<TrainSpec> spec = line->GetTrain(i)->GetSpec();
            if (spec)
                speed = std::max(speed, spec->GetMaxSpeed());
        }
    }
    // No train, or none that moves, gives the distance's square as the
    // estimate; a top speed of 0 would divide by it.
    if (speed <= 0.0f)
        return nearest;
    return std::sqrt(nearest) / speed;
}

// ---- Transfers ----

void Station::AddTransfer(Ref<Station> from, Ref<Train> train)
{
    transfers->Add(quarn::New<StationTransfer>(Ref<Station>(this), from, train));
}

// The result is one static list shared by all stations and refilled on each call, so a caller must
// finish with it before anyone asks again and must not keep it. A station with several transfers
// from here is listed once.
Ref<Station::StationList> Station::GetTransferStations()
{
    if (!s_TransferStations)
        s_TransferStations = quarn::New<StationList>(32);
    s_TransferStations->Clear();
    for (Ref<StationTransfer> transfer : *transfers)
        if (!s_TransferStations->Contains(transfer->from))
            s_TransferStations->Add(transfer->from);
    return s_TransferStations;
}

// ---- State changes ----

void Station::ScheduleShapeChange(std::int32_t newShape, std::int32_t hourStamp)
{
    const float t = world->TimeOfBeat(hourStamp, 0, kShapeChangeEvent, newShape, 0);
    // The change is recorded even when it happens now: the saved record
    // then names the shape the station shows, and a restored station
    // applies it again instead of falling back to an older one.
    pendingShape = newShape;
    pendingShapeTime = t;
    // The hook runs before ChangeShape, so while it runs the station still has its former shape;
    // the new one is passed along.
    if (Ref<quarn::Object> game = GetGame())
        g_GameControllerHooks.RecordShapeChanged(game, Ref<Station>(this), newShape);
    // After a change made at once, pendingShape equals shape, which keeps Update from making it a
    // second time.
    if (t <= world->GetClock()->GetTime())
        ChangeShape(newShape, true);
    else
        pendingShapeAnnounced = false;  // a later change sounds again
}

// Swaps the shape and everything that depends on it: the queue, the drawn node and today's
// passenger plan. Asking for the present shape does nothing, so a repeated call neither animates
// nor plans again.
void Station::ChangeShape(std::int32_t newShape, bool animate)
{
    if (newShape == shape)
        return;
    // The waiting passengers bound for the new shape have arrived.
    queue->RemoveSymbol(newShape);
    queue->Layout();
    shape = newShape;
    if (!hideShape)
    {
        // The former node is kept in `old`, since shapeNode is cleared and filled again while the
        // former one may still be fading.
        Ref<SceneNode> old = shapeNode;
        if (old && animate)
            NodeTweens::TweenValueProperty(old, kFadeTime, 0.0f);
        else if (old)
            old->RemoveFromContainer();
        shapeNode = nullptr;
        BuildShape(GetTheme());
        // Added again at the back, so that the new shape is drawn over the one that fades out.
        if (old && animate)
            node->AddChildAtBack(old);
        ApplyShapeColours();
        if (world->IsPresetMode())
            MoveShapeToTintLayer();
    }
    if (animate)
    {
        PlayAppearAnimation();
        RequestBurst();
    }
    // Today's plan is built again for the new shape.
    pendingSpawns->Clear();
    const std::int32_t today = world->GetClock()->GetDay();
    // Setting the day back by one makes a day that was already planned look unplanned: on day 5
    // the value 5 becomes 4. BuildDay takes only rules whose hour is still to come, so the
    // morning's passengers are not planned twice. A day not yet planned needs no change.
    if (lastSpawnDay == today)
        lastSpawnDay = today - 1;
}

// Turns the station into an interchange. Another item kind, or a game with none left in stock,
// gives false and leaves the station as it was; without a game the upgrade costs nothing.
bool Station::Upgrade(std::int32_t kind)
{
    if (kind != kInterchangeItem)
        return false;
    Ref<quarn::Object> game = GetGame();
    if (game && !g_GameControllerHooks.TakeStock(game, kInterchangeItem))
        return false;
    // The flag is set before the tween starts, so the higher or lower capacity applies at once and
    // Highlight no longer touches the size.
    isInterchange = true;
    StartSizeTween(kInterchangeSize, EaseType::BackOut, kGrowTime);
    PostEvent(kUpgradeEvent, 0, 0.0);
    queue->Layout();
    return true;
}

// Takes the item for a station that is an interchange already, without changing the station. True
// also when there is nothing to pay, that is for a plain station or without a game.
bool Station::ClaimUpgradeItem()
{
    Ref<quarn::Object> game = GetGame();
    if (!game || !isInterchange)
        return true;
    return g_GameControllerHooks.TakeStock(game, kInterchangeItem);
}

void Station::Highlight()
{
    // An interchange keeps its size: Unhighlight returns to 1, which would shrink it.
    if (!isInterchange)
        StartSizeTween(kHighlightSize, EaseType::ElasticOut, kHighlightTime);
}

void Station::Unhighlight()
{
    if (!isInterchange)
        StartSizeTween(1.0f, EaseType::BackOut, kGrowTime);
}

// The one place that tweens the size. The running tween is destroyed first, or two of them would
// write the same property in turn. The tween reaches the size by name, through the accessors
// described at the end of QuarnDescribe.
void Station::StartSizeTween(float target, std::int32_t easeType, float duration)
{
    if (sizeTween)
        sizeTween->Destroy();
    Ref<TweenConfig> config =
        quarn::New<TweenConfig>()->AddFloatProperty(quarn::Str(kSizeProperty), false, target)->SetEaseType(easeType);
    sizeTween = TweenManager::To(Ref<quarn::Object>(this), duration, config);
}

void Station::AppearSoon()
{
    // An appeared station returns before the draw, so it does not use up a number of the world's
    // seeded source.
    if (appeared)
        return;
    appearTime = world->GetClock()->GetTime() + world->random->RangeFloat(kAppearSoonSpread);
    // A planned shape change moves along, to one unit after the appearance; -1 means that none is
    // planned and must stay -1.
    if (pendingShapeTime != -1.0f)
        pendingShapeTime = appearTime + 1.0f;
}

void Station::SetSpawningDisabled(bool flag)
{
    spawningDisabled = flag;
    if (!flag)
        return;
    // Switching spawning off also empties the queue. The loop walks the list from ToList because
    // Remove changes the queue itself. Switching it on again brings nobody back.
    Ref<PeepQueue::PeepList> waiting = queue->ToList();
    for (Ref<Peep> passenger : *waiting)
        queue->Remove(passenger);
}

void Station::SetShown(bool flag)
{
    // An unchanged flag returns early, so the nodes are not added to their layers a second time.
    if (shown == flag)
        return;
    // Stored even before the appearance: Appear reads it to decide whether the nodes go on the
    // map.
    shown = flag;
    if (flag)
    {
        // A station that has not appeared stays off the map until it does.
        if (!appeared)
            return;
        ViewLayer(MapView::kQueueLayer)->AddChild(queue);
        ViewLayer(MapView::kStationLayer)->AddChild(node);
        return;
    }
    queue->RemoveFromContainer();
    node->RemoveFromContainer();
    preAppearNode->RemoveFromContainer();
}

void Station::SetRotation(float degrees)
{
    node->set_Rotation(degrees);
    preAppearNode->set_Rotation(degrees);
    // The queue lies in a layer of its own and is no child of `node`, so it has to be turned and
    // placed separately.
    queue->set_Rotation(degrees);
    queue->SetPositionVector(GetQueueOffset());
}

// Takes the station's visuals off the map. The halo goes at once instead of fading, and the
// optional parts are tested first, as a station may have none of them.
void Station::Remove()
{
    node->RemoveFromContainer();
    preAppearNode->RemoveFromContainer();
    if (tapFlash)
        tapFlash->Detach();
    queue->Clear();
    if (lineHalo)
    {
        lineHalo->Remove(false);
        lineHalo = nullptr;
    }
    if (warning)
    {
        warning->Remove();
        warning = nullptr;
    }
    RemoveOverflowTimer();
}

Ref<quarn::String> Station::ToString()
{
    return quarn::Str("Station " + std::to_string(id) + " at (" + std::to_string(position.x) + ", " +
                      std::to_string(position.y) + ")");
}

// ---- Appearance and the frame ----

void Station::Appear()
{
    // Makes the appearance happen once. The state changes even while the station is hidden; its
    // nodes are then added later by SetShown.
    if (appeared)
        return;
    appeared = true;
    if (shown)
    {
        ViewLayer(MapView::kQueueLayer)->AddChild(queue);
        ViewLayer(MapView::kStationLayer)->AddChild(node);
    }
    preAppearShown = false;
    // The preview disc gives way to the station itself.
    preAppearNode->RemoveFromContainer();
    node->set_Alpha(255);
    queue->set_Alpha(255);
    PlayAppearAnimation();
    RequestBurst();
    // The game is told last, when the station is already in its layers and its animation has
    // started.
    if (Ref<quarn::Object> game = GetGame())
        g_GameControllerHooks.StationAppeared(game, Ref<Station>(this));
}

void Station::UpdateAppearance(Ref<TimeStep> step)
{
    const float now = world->GetClock()->GetTime();
    // The world is asked only once the time has come. When it answers false the station stays off
    // the map and asks again on the next frame, so the actual appearance can be later than
    // appearTime.
    if (!appeared && now >= appearTime && world->InsertStationIntoLines(Ref<Station>(this)))
    {
        Appear();
        if (appeared && burstOnAppear)
        {
            // Cleared before the burst, so the request is served once.
            burstOnAppear = false;
            PlayBurst();
        }
    }
    Ref<quarn::Object> game = GetGame();
    // Starts the preview disc once, when the clock comes within the lead time; preAppearShown
    // keeps later frames from starting another tween.
    if (!appeared && !preAppearShown && game && preAppearDisc)
    {
        const float lead = g_GameControllerHooks.GetStationPreviewTime(game);
        if (lead > 0.0f && now >= appearTime - lead)
        {
            preAppearShown = true;
            if (shown)
                ViewLayer(MapView::kStationLayer)->AddChild(preAppearNode);
            // The scale begins where the clock already stands, not at 0: with a lead of 8 and 6
            // still to go it is (1 - 0.75) x 0.3 = 0.075. The tween then carries it on to
            // kPreAppearDiscScale.
            preAppearDisc->set_Scale((1.0f - (appearTime - now) / lead) * kPreAppearDiscScale);
            Ref<TweenConfig> config =
                quarn::New<TweenConfig>()->AddFloatProperty(quarn::Str(NodeTweens::kScale), false, kPreAppearDiscScale);
            preAppearTween = TweenManager::To(preAppearDisc, lead, config);
        }
    }
    if (preAppearTween)
    {
        const bool paused = game && g_GameControllerHooks.IsGamePaused(game);
        // Set on every frame, so the growth follows the game speed and stops while the game is
        // paused. Without a game there is no pause.
        preAppearTween->timeScale = paused ? 0.0f : step->GetSpeed()->GetFactor();
    }
}

// Counts how long passengers wait at a station without link ends. An empty queue or a single link
// end, retired links included, restarts the full kNeglectTime and clears the flag.
void Station::UpdateNeglect(Ref<TimeStep> step)
{
    if (queue->GetCount() == 0 || linkEnds->Count() > 0)
    {
        neglectCountdown = kNeglectTime;
        neglected = false;
        return;
    }
    // An active warning holds the countdown where it is; it goes on from the same value
    // afterwards.
    if (warning && warning->IsActive())
        return;
    neglectCountdown -= step->GetScaledDelta();
    if (neglectCountdown <= 0.0f)
    {
        // Held at 0, so the value does not run on below it while the station stays neglected.
        neglectCountdown = 0.0f;
        neglected = true;
    }
}

// One frame of the station. A station that appears in this frame also goes through the remaining
// steps at once, as `appeared` is tested after UpdateAppearance.
void Station::Update(Ref<TimeStep> step, bool noSpawn)
{
    UpdateAppearance(step);
    if (!appeared)
        return;
    const float now = world->GetClock()->GetTime();
    // The comparison with the present shape makes a due change happen once, although pendingShape
    // keeps its value.
    if (pendingShape != 0 && pendingShape != shape && now >= pendingShapeTime)
        ChangeShape(pendingShape, true);
    if (warningPulseTime >= 0.0f && now >= warningPulseTime)
    {
        // A negative time means that no pulse is planned; it is reset first, so each planned pulse
        // fires once, and it lapses if the warning is gone.
        warningPulseTime = -1.0f;
        if (warning)
            warning->Pulse();
    }
    if (GetGame())
        UpdateOverflow(step);
    UpdateNeglect(step);
    UpdateWarning();
    if (world->IsModeOne())
        UpdateGiveUps();
    // A replayed frame (`noSpawn`) places no passenger itself (they come as
    // records) but decays the pressure and plans the day as the recorded
    // game did.
    if (!hideShape)
    {
        DecayPressure(step);
        SpawnDuePeeps(!noSpawn);
    }
    // Comes after spawning and giving up, so the queue is updated with the passengers of this
    // frame, and the layout follows last.
    queue->Update(step, world->GetElementScale());
    RefreshLayout();
}

// ---- Input ----

void Station::OnTouchDown(Ref<quarn::Object> controller, float x, float y)
{
    // A null controller is ignored here and in the hover methods below; otherwise the game decides
    // what the touch means.
    if (controller)
        g_GameControllerHooks.StationTouchDown(controller, Ref<Station>(this), x, y);
}

void Station::OnHoverEnter(Ref<quarn::Object> controller)
{
    if (controller)
        g_GameControllerHooks.StationHoverEnter(controller, Ref<Station>(this));
}

void Station::OnHoverExit(Ref<quarn::Object> controller)
{
    if (controller)
        g_GameControllerHooks.StationHoverExit(controller, Ref<Station>(this));
}

void Station::OnSelect(Ref<quarn::Object> controller)
{
    if (!controller)
        return;
    // Selection matters only with a shift key held, when it toggles the station for debugging; a
    // plain select does nothing here.
    if (OmbraEngine::Input::GetKey(kLeftShiftKey) || OmbraEngine::Input::GetKey(kRightShiftKey))
        g_StationDebugHooks.ToggleSelection(Ref<Station>(this));
}

// ---- Audio ----

void Station::PostEvent(std::uint64_t kind, std::int32_t value, double offset)
{
    // The offset is added to the audio clock, so 0 plays the event now and a positive value
    // schedules it ahead.
    g_SoundHooks.PostStationEvent(kind, Ref<Station>(this), value, g_SoundHooks.GetDspTime() + offset);
}

// ---- Helpers ----

Ref<SceneContainer> Station::ViewLayer(std::int32_t index)
{
    return world->GetView()->GetLayer(index);
}

// May be null, so callers test the result before they use a game hook.
Ref<quarn::Object> Station::GetGame()
{
    return world->GetGame();
}

void StationTransfer::QuarnDescribe(quarn::ClassBuilder<StationTransfer>& quarnBuilder)
{
    QUARN_FIELD(station);
    QUARN_FIELD(from);
    QUARN_FIELD(train);
}

// Describes the class by member name. The accessors added under get_ and set_ names lead to the
// same methods as direct calls, so a tweened size passes through SetSize as well. Renaming one of
// them would cut off the tween that looks it up.
void Station::QuarnDescribe(quarn::ClassBuilder<Station>& quarnBuilder)
{
    QUARN_IMPLEMENTS(TouchTarget);
    QUARN_STATIC_FIELD(s_TransferStations, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(s_DecayOffset, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(s_DecayOffsetComputed, quarn::FieldFlags::Private);
    QUARN_FIELD(world);
    QUARN_FIELD(shape);
    QUARN_FIELD(isInterchange);
    QUARN_FIELD(pendingShape);
    QUARN_FIELD(pendingShapeTime);
    QUARN_FIELD(pendingShapeAnnounced);
    QUARN_FIELD(initialShape);
    QUARN_FIELD(appearOrder);
    QUARN_FIELD(appearTime);
    QUARN_FIELD(appeared);
    QUARN_FIELD(appearAnnounced);
    QUARN_FIELD(burstOnAppear);
    QUARN_FIELD(preAppearShown);
    QUARN_FIELD(preAppearTween);
    QUARN_FIELD(position);
    QUARN_FIELD(sizeScale);
    QUARN_FIELD(warningScale);
    QUARN_FIELD(appearScale);
    QUARN_FIELD(sizeTween);
    QUARN_FIELD(linkEnds);
    QUARN_FIELD(blockedDirections);
    QUARN_FIELD(node);
    QUARN_FIELD(shapeNode);
    QUARN_FIELD(preAppearNode);
    QUARN_FIELD(preAppearDisc);
    QUARN_FIELD(shown);
    QUARN_FIELD(marked);
    QUARN_FIELD(hideShape);
    QUARN_FIELD(themeBlend);
    QUARN_FIELD(queue);
    QUARN_FIELD(spawnFactor);
    QUARN_FIELD(pressure);
    QUARN_FIELD(pendingSpawns);
    QUARN_FIELD(spawnSkips);
    QUARN_FIELD(spawningDisabled);
    QUARN_FIELD(lastSpawnDay);
    QUARN_FIELD(pushed);
    QUARN_FIELD(overflowSoundPosted);
    QUARN_FIELD(controllerFlag);
    QUARN_FIELD(overflowTimer);
    QUARN_FIELD(warning);
    QUARN_FIELD(warningHourCount);
    QUARN_FIELD(warningPeriod);
    QUARN_FIELD(neglectCountdown);
    QUARN_FIELD(neglected);
    QUARN_FIELD(lastScheduledHour);
    QUARN_FIELD(warningPulseTime);
    QUARN_FIELD(tapFlash);
    QUARN_FIELD(transfers);
    QUARN_FIELD(lineHalo);
    QUARN_FIELD(label);
    QUARN_FIELD(id);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetShape);
    QUARN_METHOD(GetId);
    QUARN_METHOD(GetPosition);
    QUARN_METHOD(HasExtraRecord);
    QUARN_METHOD(HasAppeared);
    QUARN_METHOD(GetAppearTime);
    QUARN_METHOD(GetAppearOrder);
    QUARN_METHOD(IsInterchange);
    QUARN_METHOD(GetInitialShape);
    QUARN_METHOD(GetPendingShape);
    QUARN_METHOD(GetPendingShapeTime);
    QUARN_METHOD(GetLinkEnds);
    QUARN_METHOD(IsShown);
    QUARN_METHOD(IsMarked);
    QUARN_METHOD(IsShapeHidden);
    QUARN_METHOD(IsPushed);
    QUARN_METHOD(IsSpawningDisabled);
    QUARN_METHOD(GetControllerFlag);
    QUARN_METHOD(GetSize);
    QUARN_METHOD(GetWarningScale);
    QUARN_METHOD(GetAppearScale);
    QUARN_METHOD(GetThemeBlend);
    QUARN_METHOD(GetRotation);
    QUARN_METHOD(GetSpawnFactor);
    QUARN_METHOD(GetLabel);
    QUARN_METHOD(SetLabel);
    QUARN_METHOD(HasBlockedDirections);
    QUARN_METHOD(GetBlockedDirections);
    QUARN_METHOD(GetTheme);
    QUARN_METHOD(GetLineColourCount);
    QUARN_METHOD(GetCapacity);
    QUARN_METHOD(GetWaitingCount);
    QUARN_METHOD(GetOverflowAmount);
    QUARN_METHOD(AddSpawnSkip);
    QUARN_METHOD(GetQueue);
    QUARN_METHOD(GetNode);
    QUARN_METHOD(GetShapeNode);
    QUARN_METHOD(GetPreAppearNode);
    QUARN_METHOD(GetPreAppearDisc);
    QUARN_METHOD(GetLineHalo);
    QUARN_METHOD(GetTapFlash);
    QUARN_METHOD(IsPreAppearShown);
    QUARN_METHOD(IsNeglected);
    QUARN_METHOD(GetNeglectCountdown);
    QUARN_METHOD(GetLastSpawnDay);
    QUARN_METHOD(SetLastSpawnDay);
    QUARN_METHOD(GetScreenPan);
    QUARN_METHOD(GetAudibility);
    QUARN_METHOD(GetGap);
    QUARN_METHOD(GetDisplayScale);
    QUARN_METHOD(AddLinkEnd);
    QUARN_METHOD(RemoveLinkEnd);
    QUARN_METHOD(GetLines);
    QUARN_METHOD(CountLines);
    QUARN_METHOD(GetMaxLines);
    QUARN_METHOD(OnLineAdded);
    QUARN_METHOD(ServesLine);
    QUARN_METHOD(FindPassBySpans);
    QUARN_METHOD(HasLine);
    QUARN_METHOD(IsTrainCalling);
    QUARN_METHOD(GetServiceGap);
    QUARN_METHOD(AddTransfer);
    QUARN_METHOD(ClearTransfers);
    QUARN_METHOD(GetTransferCount);
    QUARN_METHOD(GetTransfer);
    QUARN_METHOD(GetTransferStations);
    QUARN_METHOD(ScheduleShapeChange);
    QUARN_METHOD(ChangeShape);
    QUARN_METHOD(ChangeShapeAnimated);
    QUARN_METHOD(Upgrade);
    QUARN_METHOD(ClaimUpgradeItem);
    QUARN_METHOD(Highlight);
    QUARN_METHOD(Unhighlight);
    QUARN_METHOD(AppearSoon);
    QUARN_METHOD(SetSpawningDisabled);
    QUARN_METHOD(SetControllerFlag);
    QUARN_METHOD(SetShown);
    QUARN_METHOD(SetRotation);
    QUARN_METHOD(Remove);
    QUARN_METHOD(ToString, quarn::MethodFlags::Virtual);
    QUARN_METHOD(Appear);
    QUARN_METHOD(Update);
    QUARN_METHOD(RestorePreAppearDisc, quarn::MethodFlags::Private);
    QUARN_METHOD(OnTouchDown);
    QUARN_METHOD(OnHoverEnter);
    QUARN_METHOD(OnHoverExit);
    QUARN_METHOD(OnSelect);
    QUARN_METHOD(PostEvent);
    QUARN_METHOD(GetPeepAt);
    QUARN_METHOD(ToRecord);
    QUARN_METHOD(Restore);
    QUARN_METHOD(HasPeepFor);
    QUARN_METHOD(HasPeep);
    QUARN_METHOD(GetWaitingDestinations);
    QUARN_METHOD(AddPeep);
    QUARN_METHOD(SelectBoarders);
    QUARN_METHOD(BoardPeep);
    QUARN_METHOD(TakePeep);
    QUARN_METHOD(AddSpawnEntry);
    QUARN_METHOD(CountPendingSpawns);
    QUARN_METHOD(GetPendingSpawns);
    QUARN_METHOD(GetSpawnSkips);
    QUARN_METHOD(GetSpawnRate);
    QUARN_METHOD(GetPressure);
    QUARN_METHOD(ChangePressure);
    QUARN_METHOD(RaisePressureOnBoarding);
    QUARN_METHOD(OnPeepGaveUp);
    QUARN_METHOD(GetDecayRate);
    QUARN_METHOD(DecayPressure);
    QUARN_METHOD(PushToOverflow);
    QUARN_METHOD(GetPeepAlpha);
    QUARN_METHOD(RefreshPeepAlphas);
    QUARN_METHOD(SpawnDuePeeps);
    QUARN_METHOD(ScheduleAhead);
    QUARN_METHOD(UpdatePeeps);
    QUARN_METHOD(EnsureOverflowTimer);
    QUARN_METHOD(RemoveOverflowTimer);
    QUARN_METHOD(GetOverflowTimer);
    QUARN_METHOD(GetWarning);
    QUARN_METHOD(IsOverflowExpired);
    QUARN_METHOD(GetOverflowFill);
    QUARN_METHOD(ApplyOverflowGrace);
    QUARN_METHOD(RepostOverflowEvent);
    QUARN_METHOD(UpdateOverflow);
    QUARN_METHOD(UpdateWarning);
    QUARN_METHOD(CountWarningPulse);
    QUARN_METHOD(BuildShape);
    QUARN_METHOD(RefreshLayout);
    QUARN_METHOD(GetQueueOffset);
    QUARN_METHOD(SetPosition);
    QUARN_METHOD(SetSize);
    QUARN_METHOD(SetAppearScale);
    QUARN_METHOD(SetWarningScale);
    QUARN_METHOD(SetThemeBlend);
    // The tweened properties: the same accessors under the names the tweens
    // look for.
    QUARN_METHOD_AS("get_SizeScale", &Station::GetSize);
    QUARN_METHOD_AS("set_SizeScale", &Station::SetSize);
    QUARN_METHOD_AS("get_AppearScale", &Station::GetAppearScale);
    QUARN_METHOD_AS("set_AppearScale", &Station::SetAppearScale);
    QUARN_METHOD_AS("get_WarningScale", &Station::GetWarningScale);
    QUARN_METHOD_AS("set_WarningScale", &Station::SetWarningScale);
    QUARN_METHOD_AS("get_ThemeBlend", &Station::GetThemeBlend);
    QUARN_METHOD_AS("set_ThemeBlend", &Station::SetThemeBlend);
    QUARN_METHOD(SetMarked);
    QUARN_METHOD(RefreshColours);
    QUARN_METHOD(ApplyShapeColours);
    QUARN_METHOD(SetQueueVisible);
    QUARN_METHOD(PlayAppearAnimation);
    QUARN_METHOD(RequestBurst);
    QUARN_METHOD(PlayBurst);
    QUARN_METHOD(PlayPing);
    QUARN_METHOD(ShowLineHalo);
    QUARN_METHOD(HideLineHalo);
    QUARN_METHOD(FlashLine);
    QUARN_METHOD(GetSlotPreferences);
    QUARN_METHOD(IsSlotTaken);
    QUARN_METHOD(HasLineEndOnSide);
    QUARN_METHOD(HasLinkOnSide);
    QUARN_METHOD(HasSlotConflict);
    QUARN_METHOD(CanShareSlot);
    QUARN_METHOD(HasParallelPartner);
    QUARN_METHOD(ViewLayer, quarn::MethodFlags::Private);
    QUARN_METHOD(GetGame, quarn::MethodFlags::Private);
    QUARN_METHOD(StartSizeTween, quarn::MethodFlags::Private);
    QUARN_METHOD(UpdateAppearance, quarn::MethodFlags::Private);
    QUARN_METHOD(UpdateNeglect, quarn::MethodFlags::Private);
    QUARN_METHOD(ShouldSpawn, quarn::MethodFlags::Private);
    QUARN_METHOD(AnnounceSpawn, quarn::MethodFlags::Private);
    QUARN_METHOD(TickQueue, quarn::MethodFlags::Private);
    QUARN_METHOD(UpdateGiveUps, quarn::MethodFlags::Private);
    QUARN_METHOD(SkipAlongLine, quarn::MethodFlags::Private);
    QUARN_METHOD(PostPassengerEvent, quarn::MethodFlags::Private);
    QUARN_METHOD(ComputeSpawnFactor, quarn::MethodFlags::Private);
    QUARN_METHOD(ComputeBlockedDirections, quarn::MethodFlags::Private);
    QUARN_METHOD(CreateShapeNode, quarn::MethodFlags::Private);
    QUARN_METHOD(DiscColour, quarn::MethodFlags::Private);
    QUARN_METHOD(MoveShapeToTintLayer, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::StationTransfer);
QUARN_DEFINE(Game::Station);
