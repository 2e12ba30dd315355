// WorldController: the frame of the model (Update and its hourly step), the
// sound and look passes the game runs before it, the statistics, the view
// switches and the theme, and the world's reset and destruction.

#include <algorithm>
#include <cmath>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/LinkValidator.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/LineWeightsHooks.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/MapRegion.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The opening event's parameter, carried as its pan.
constexpr float kOpeningEventPan = 0.5f;

// Every passenger aboard one of the line's vehicles.
template <typename Visit>
void ForEachAboard(const Ref<TransitLine>& line, Visit visit)
{
    // GetPeepAt may give null for an index below the count; such a slot is skipped, so visit
    // receives passengers that exist.
    for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
    {
        Ref<Train> train = line->GetTrain(t);
        for (std::int32_t v = 0; v < train->GetVehicleCount(); ++v)
        {
            Ref<Carriage> vehicle = train->GetVehicle(v);
            for (std::int32_t n = 0; n < vehicle->GetPeepCount(); ++n)
                if (Ref<Peep> passenger = vehicle->GetPeepAt(n))
                    visit(passenger);
        }
    }
}

// The step as a paused game takes it: the same deltas, no game time.
Ref<TimeStep> Stood(const Ref<TimeStep>& step)
{
    // A new object, because the caller still holds the step it passed in, and setting the flag
    // there would pause it for the caller too.
    auto stood = quarn::New<TimeStep>();
    stood->SetRealDelta(step->GetRealDelta());
    stood->SetGameDelta(step->GetGameDelta());
    stood->SetSpeed(step->GetSpeed());
    stood->SetPaused(true);
    return stood;
}

}  // namespace

// ---- The frame ----

void WorldController::Update(Ref<TimeStep> step, bool replayed)
{
    if (destroyed)
        return;
    // Once the game is over its world stands as a paused game's does: the
    // clock stands, no train moves, no countdown or pressure runs and no
    // passenger comes, so nothing of the game goes on under its end (the
    // game-over panel's own animations run on real time).
    if (game && g_GameControllerHooks.IsGameOver(game))
        step = Stood(step);
    // The clock moves before everything else, so the hour worked out at the end belongs to this
    // frame.
    clock->Advance(step);
    if (lineWeights)
        g_LineWeightsHooks.Update(lineWeights, step);
    validator->Check(Ref<WorldController>(this), step);
    // Trains move on all lines in a pass of their own, before the next loop can take a line out of
    // the list.
    for (std::int32_t i = 0; i < lines->Count(); ++i)
        (*lines)[i]->MoveTrains(step);
    // The index advances only past a line that stays. With lines A, B and C, when B's Update
    // returns false at index 1, B is removed, C slides into index 1 and is updated next.
    for (std::int32_t i = 0; i < lines->Count();)
    {
        Ref<TransitLine> line = (*lines)[i];
        if (line->Update(step))
            ++i;
        else if (i < lines->Count() && (*lines)[i] == line)
            RemoveLine(line);
    }
    for (std::int32_t i = 0; i < stations->Count(); ++i)
        (*stations)[i]->Update(step, replayed);
    // A world without a game spawns nobody here, and neither does a replayed frame.
    if (game && !replayed && g_GameControllerHooks.IsSpawningOn(game))
        spawner->Step();
    // fmod wraps the running time into the current day; the fraction of the day then scales to an
    // hour, rounded down. Halfway through a day gives half of kHoursPerDay.
    const float dayTime = std::fmod(clock->GetTime(), GameClock::kDayLength);
    const auto hour = static_cast<std::int32_t>(dayTime / GameClock::kDayLength * GameClock::kHoursPerDay);
    // The test is for a changed hour, not for hours elapsed, so a frame that crosses several hours
    // still runs the step once.
    if (hour != lastHour)
    {
        lastHour = hour;
        RunHourlyStep();
    }
}

// Samples the whole network and raises the peaks. A high reached and lost again between two
// samples leaves no trace, and the peaks fall back only through ResetStatistics.
void WorldController::RunHourlyStep()
{
    std::int32_t capacity = 0;
    std::int32_t aboard = 0;
    float length = 0.0f;
    for (const Ref<TransitLine>& line : *lines)
    {
        for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
        {
            Ref<Train> train = line->GetTrain(t);
            for (std::int32_t v = 0; v < train->GetVehicleCount(); ++v)
            {
                Ref<Carriage> vehicle = train->GetVehicle(v);
                capacity += vehicle->GetCapacity();
                aboard += vehicle->GetPeepCount();
            }
        }
        length += line->GetBuiltLength();
    }
    peakCapacity = std::max(peakCapacity, capacity);
    peakNetworkLength = std::max(peakNetworkLength, length);
    // Carried counts people already delivered plus those riding now: 40 delivered and 12 aboard
    // give 52. With 30 more waiting at stations, peakPassengers below is offered 82.
    peakCarried = std::max(peakCarried, deliveredSinceReset + aboard);
    std::int32_t waiting = 0;
    std::int32_t excess = 0;
    for (const Ref<Station>& station : *stations)
    {
        waiting += station->GetWaitingCount();
        excess += station->GetOverflowAmount();
    }
    peakOvercrowding = std::max(peakOvercrowding, excess);
    peakPassengers = std::max(peakPassengers, deliveredSinceReset + aboard + waiting);
}

void WorldController::UpdateSounds(float window)
{
    if (destroyed)
        return;
    // The flag makes this a single post per run of the world; Reset clears it, so the event sounds
    // again after a restart.
    if (!openingEventPosted)
    {
        openingEventPosted = true;
        g_SoundHooks.PostLinkEvent(kOpeningEvent, clock, nullptr, g_SoundHooks.GetDspTime(), kOpeningEventPan, 1.0f);
    }
    const bool running = !game || !g_GameControllerHooks.IsGamePaused(game);
    // UpdateStationLooks moves the phase on, and it stops doing so while the game is paused.
    // Without the running test, a pause that falls on phase 0 would queue ticks on each call.
    const bool queueTicks = stationStepPhase == 0 && running;
    const bool warningPulses = !game || !g_GameControllerHooks.IsSoundSuppressed(game);
    for (std::int32_t i = 0; i < stations->Count(); ++i)
        (*stations)[i]->ScheduleAhead(queueTicks, warningPulses, window);
    for (std::int32_t i = 0; i < lines->Count(); ++i)
        (*lines)[i]->LookAhead(window);
}

void WorldController::UpdateStationLooks(Ref<TimeStep> step)
{
    if (destroyed)
        return;
    // Comes before the pause test, so the validator's frame is closed in paused frames as well.
    validator->FrameEnd();
    if (game && g_GameControllerHooks.IsGamePaused(game))
        return;
    // The work is spread over a cycle of four calls: phase 0 runs pass 1 on the stations, phase 1
    // runs pass 2, and phases 2 and 3 leave them alone.
    if (stationStepPhase == 0 || stationStepPhase == 1)
        for (std::int32_t i = 0; i < stations->Count(); ++i)
            (*stations)[i]->UpdatePeeps(step, stationStepPhase + 1);
    stationStepPhase = (stationStepPhase + 1) % 4;
}

// ---- Statistics ----

void WorldController::ResetStatistics()
{
    // deliveredTotal is not among these: it outlives a statistics reset and is cleared in Reset.
    deliveredSinceReset = 0;
    spawnedPassengers = 0;
    peakPassengers = 0;
    deliveryCount = 0;
    journeyTimeSum = 0.0f;
    ageSum = 0.0f;
    transferSum = 0;
    peakCapacity = 0;
    peakCarried = 0;
    peakOvercrowding = 0;
    peakNetworkLength = 0.0f;
    // Passengers already in the world stay, but their waits start again from now. Otherwise
    // GetTotalPassengerAge would bring the time before the reset back into the total.
    const float now = clock->GetTime();
    for (const Ref<TransitLine>& line : *lines)
        ForEachAboard(line, [now](const Ref<Peep>& passenger) { passenger->RestartWait(now); });
    for (const Ref<Station>& station : *stations)
        for (std::int32_t n = 0; n < station->GetWaitingCount(); ++n)
            if (Ref<Peep> passenger = station->GetPeepAt(n))
                passenger->RestartWait(now);
}

std::int32_t WorldController::CountWaitingAndAboard()
{
    std::int32_t count = 0;
    for (const Ref<Station>& station : *stations)
        count += station->GetWaitingCount();
    for (const Ref<TransitLine>& line : *lines)
        count += line->GetPassengerCount();
    return count;
}

float WorldController::GetTotalPassengerAge()
{
    const float now = clock->GetTime();
    // The people still in the world are added to a local copy of ageSum, so repeated calls do not
    // count them twice.
    float total = ageSum;
    for (const Ref<TransitLine>& line : *lines)
        ForEachAboard(line, [&total, now](const Ref<Peep>& passenger) { total += passenger->GetWaitTime(now); });
    for (const Ref<Station>& station : *stations)
        for (std::int32_t n = 0; n < station->GetWaitingCount(); ++n)
            if (Ref<Peep> passenger = station->GetPeepAt(n))
                total += passenger->GetWaitTime(now);
    return total;
}

// ---- Switches ----

void WorldController::SetShowDetail(bool on)
{
    // Without this return, a second call with true would add the same nodes to the layer again.
    if (on == detailShown)
        return;
    detailShown = on;
    Ref<SceneContainer> layer = view->GetLayer(MapView::kDetailLayer);
    if (on)
    {
        // The nodes are built at the first showing and kept, so hiding merely empties the layer. A
        // map without detail meshes leaves an empty list, which is not null and so is not built
        // again.
        if (!detailNodes)
        {
            detailNodes = quarn::New<quarn::List<Ref<SceneNode>>>();
            Ref<MapDefinition::MeshList> meshes = map->GetDetailMeshes();
            const OmbraEngine::Color32 colour = RegionFillNode::ResolveColour(Ref<WorldController>(this), true);
            for (std::int32_t i = 0; meshes && i < meshes->Count(); ++i)
            {
                auto node = quarn::New<MeshNode>((*meshes)[i], DrawLayers::IndexOf(DrawLayers::kRegionLayerName),
                                                 variant, nullptr);
                node->set_Color(colour);
                detailNodes->Add(node);
            }
        }
        for (const Ref<SceneNode>& node : *detailNodes)
            layer->AddChild(node);
    }
    else
    {
        layer->RemoveAllChildren();
    }
    for (const Ref<MapRegion>& feature : *features)
        if (feature->IsOptional())
            feature->SetShown(on);
}

void WorldController::SetShowNetwork(bool on)
{
    // There is no early return for an unchanged value, so calling this again with the same value
    // also brings stations and lines added since then into line.
    networkShown = on;
    for (std::int32_t layer : {MapView::kCapLayer, MapView::kVehicleLayer, MapView::kHaloLayer, MapView::kStationLayer,
                               MapView::kLineMeshLayer})
        view->GetLayer(layer)->set_IsVisible(on);
    for (const Ref<Station>& station : *stations)
        station->SetShown(on);
    for (const Ref<TransitLine>& line : *lines)
        line->SetCapsVisible(on);
}

void WorldController::SetShowZones(bool on)
{
    if (on == zonesShown)
        return;
    zonesShown = on;
    if (on)
    {
        // The container is made once and reused, while its content is drawn anew at each showing;
        // that is why hiding removes the children as well as the container.
        if (!zoneOverlay)
            zoneOverlay = quarn::New<SceneContainer>();
        view->GetLayer(kZoneOverlayLayer)->AddChild(zoneOverlay);
        spawner->DrawZones(zoneOverlay, DrawLayers::IndexOf(DrawLayers::kStationFlashLayerName));
    }
    else if (zoneOverlay)
    {
        zoneOverlay->RemoveAllChildren();
        zoneOverlay->RemoveFromContainer();
    }
}

void WorldController::SetLayerVisible(std::int32_t layer, bool visible)
{
    switch (layer)
    {
    case MapView::kMarkerLayer:
    case MapView::kRegionLayer: view->GetLayer(layer)->set_IsVisible(visible); break;
    // Halo and line mesh switch together, whichever of the two is named. Layers without a case
    // here are left as they are.
    case MapView::kLineMeshLayer:
    case MapView::kHaloLayer:
        view->GetLayer(MapView::kHaloLayer)->set_IsVisible(visible);
        view->GetLayer(MapView::kLineMeshLayer)->set_IsVisible(visible);
        break;
    default: break;
    }
}

void WorldController::ApplyTheme()
{
    for (const Ref<MapRegion>& feature : *features)
        feature->Recolour();
    for (const Ref<Station>& station : *stations)
        station->RefreshColours();
    for (const Ref<TransitLine>& line : *lines)
        line->ApplyColor(true);
    validator->ApplyTheme(map->GetTheme());
}

// ---- Reset and destruction ----

void WorldController::Reset()
{
    if (destroyed)
        return;
    nextStationId = nextPeepId = nextLinkId = nextTrainId = nextVehicleId = 1;
    openingEventPosted = false;
    ResetLineWeights();
    // Hour 0 counts as already taken, so the next hourly step waits until the computed hour is
    // something else.
    lastHour = 0;
    // The loop ends only because RemoveLine takes the line out of the list; a change there must
    // keep that.
    while (lines->Count() > 0)
        RemoveLine((*lines)[lines->Count() - 1]);
    for (const Ref<Station>& station : *stations)
        station->Remove();
    stations->Clear();
    // Has to precede ResetStatistics, which reads the clock. By then lines and stations are empty,
    // so its passenger loops find nobody.
    clock->Reset();
    spawner->Reset();
    validator->Clear();
    deliveredTotal = 0;
    ResetStatistics();
    panOffset = Vector2(0.0f, 0.0f);
    // The zoom keeps its value; the call is there to recompute the view's position from the pan
    // offset just cleared.
    SetZoom(zoom);
    RandomiseFocus();
}

void WorldController::Destroy()
{
    if (destroyed)
        return;
    // Set before anything is torn down, so a call to Update, Reset or the sound and look passes
    // from here on returns at once.
    destroyed = true;
    spawner->Detach();
    while (lines->Count() > 0)
    {
        // The local Ref holds the line while it leaves the list, so its Destroy runs when the
        // world no longer lists it.
        Ref<TransitLine> line = (*lines)[lines->Count() - 1];
        lines->RemoveAt(lines->Count() - 1);
        line->Destroy();
    }
    for (const Ref<Station>& station : *stations)
        station->Remove();
    stations->Clear();
    for (const Ref<MapRegion>& feature : *features)
        feature->Detach();
    features->Clear();
    view->Detach();
    if (lineWeights)
        g_LineWeightsHooks.Destroy(lineWeights);
    // AttenuatesWithDistance and Update test this pointer before they call the hooks, so clearing
    // it keeps them off the destroyed object.
    lineWeights = nullptr;
}

}  // namespace Game
