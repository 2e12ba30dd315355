#include "Game/Network/World/WorldController.h"

#include <algorithm>
#include <cmath>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Links/LinkValidator.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/LineWeightsHooks.h"
#include "Game/Network/World/StoredWorld.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

WorldController::WorldController(Ref<MapDefinition> worldMap, Ref<SeededRandom> source, std::int32_t renderVariant,
                                 bool preset)
{
    stations = quarn::New<StationList>();
    lines = quarn::New<LineList>();
    viewOffset = Vector2(0.0f, 0.0f);
    clock = quarn::New<GameClock>(GameClock::kWorldStartTime);
    networkShown = true;
    soundEnabled = true;
    elementScale = 1.0f;
    candidateBuffer = quarn::New<PointList>();
    random = source ? source : quarn::New<SeededRandom>();
    nextStationId = nextPeepId = nextLinkId = nextTrainId = nextVehicleId = 1;
    presetMode = preset;
    map = worldMap;
    variant = renderVariant;
    view = quarn::New<MapView>();
    spawner = quarn::New<StationSpawner>(Ref<WorldController>(this));
    validator = quarn::New<LinkValidator>(Ref<WorldController>(this));
    RandomiseFocus();
    SetZoom(1.0f);
}

std::int32_t WorldController::TakeStationId(std::int32_t id)
{
    if (id == -1)
        id = nextStationId;
    nextStationId = std::max(nextStationId, id) + 1;
    return id;
}

Ref<Station> WorldController::AddStation(std::int32_t type, std::int32_t hour, bool animate, std::int32_t id,
                                         bool noShape, Vector2 position)
{
    const std::int32_t stationId = TakeStationId(id);
    auto station = quarn::New<Station>(Ref<WorldController>(this), type, stationId, hour, animate, noShape);
    station->SetPosition(position.x, position.y);
    stations->Add(station);
    spawner->MarkPositionUsed(position.x, position.y);
    if (station->HasAppeared())
        InsertStationIntoLines(station);
    return station;
}

Ref<WorldController::StationList> WorldController::GetStationsOfType(std::int32_t type)
{
    if (!s_StationsOfType)
        s_StationsOfType = quarn::New<StationList>(32);
    s_StationsOfType->Clear();
    for (Ref<Station> station : *stations)
        if (station->HasAppeared() && station->GetShape() == type)
            s_StationsOfType->Add(station);
    return s_StationsOfType;
}

bool WorldController::HasStationOfType(std::int32_t type)
{
    for (Ref<Station> station : *stations)
        if (station->HasAppeared() && station->GetShape() == type)
            return true;
    return false;
}

Ref<quarn::List<std::int32_t>> WorldController::GetVisibleStationTypes(bool withSecondary)
{
    auto types = quarn::New<quarn::List<std::int32_t>>();
    for (const Ref<Station>& station : *stations)
    {
        if (!station->HasAppeared())
            continue;
        types->Add(station->GetShape());
        if (withSecondary && station->GetInitialShape() != station->GetShape())
            types->Add(station->GetInitialShape());
    }
    return types;
}

bool WorldController::InsertStationIntoLines(Ref<Station>)
{
    return true;
}

bool WorldController::CanPlaceStation(Ref<Station>)
{
    return true;
}

std::int32_t WorldController::CountVisibleStations()
{
    std::int32_t count = 0;
    for (Ref<Station> station : *stations)
        if (station->HasAppeared())
            ++count;
    return count;
}

Ref<Station> WorldController::GetVisibleStation(std::int32_t n)
{
    for (Ref<Station> station : *stations)
        if (station->HasAppeared() && n-- == 0)
            return station;
    return nullptr;
}

float WorldController::GetSpawnRate()
{
    const float base = map->GetElementSize();
    return game ? base * spawner->DemandFactor() : base;
}

std::int32_t WorldController::GetCapacityGrace()
{
    return game ? g_GameControllerHooks.GetStationSwitchValue(game) : 0;
}

bool WorldController::IsCapacityRuleOn()
{
    return game ? g_GameControllerHooks.IsStationSwitchOff(game) : true;
}

bool WorldController::IsModeOne()
{
    return game && g_GameControllerHooks.GetGameMode(game) == 1;
}

void WorldController::RecordDelivery(std::int32_t transfers, float journeyTime, float age)
{
    if (game)
        g_GameControllerHooks.PassengerDelivered(game);
    ++deliveredSinceReset;
    ++deliveredTotal;
    ++deliveryCount;
    journeyTimeSum += journeyTime;
    ageSum += age;
    transferSum += transfers;
}

float WorldController::TimeOfBeat(std::int32_t beat, std::int32_t mode, std::uint64_t flags, std::int32_t, std::int32_t)
{
    if (mode == 1)
    {
        const float n = static_cast<float>(kBeatsPerHour);
        return beatTime + (static_cast<float>(beat) - static_cast<float>(beatIndex) * n) / n * kHourLength;
    }
    float t = static_cast<float>(beat) * kHourLength;
    if ((flags & kEarlyEventKinds) != 0)
        t -= kEarlyEventLead;
    return t;
}

std::int32_t WorldController::BeatAtTime(float lookAhead)
{
    const float beatLength = kHourLength / static_cast<float>(kBeatsPerHour);
    const float since = clock->GetTime() + lookAhead - beatTime;
    return static_cast<std::int32_t>(std::floor(since / beatLength)) + beatIndex * kBeatsPerHour;
}

bool WorldController::CreateLineWeights(Ref<quarn::Object> owner)
{
    lineWeights = g_LineWeightsHooks.Create(Ref<WorldController>(this), owner);
    return bool(lineWeights);
}

float WorldController::GetLineWeight(std::int32_t colour)
{
    return lineWeights ? g_LineWeightsHooks.GetWeight(lineWeights, colour) : 1.0f;
}

void WorldController::Update(Ref<TimeStep> step, bool noSpawn)
{
    if (lineWeights)
        g_LineWeightsHooks.Update(lineWeights, step);
    for (std::int32_t i = 0; i < stations->Count(); ++i)
        (*stations)[i]->Update(step, noSpawn);
    if (game && !noSpawn && g_GameControllerHooks.IsSpawningOn(game))
        spawner->Step();
    for (std::int32_t i = 0; i < lines->Count(); ++i)
        (*lines)[i]->MoveTrains(step);
    for (std::int32_t i = 0; i < lines->Count();)
    {
        Ref<TransitLine> line = (*lines)[i];
        if (line->Update(step))
            ++i;
        else if (lines->Count() > i && (*lines)[i] == line)
            line->RemoveFromWorld();
    }
}

void WorldController::SetAudioLatency(float window)
{
    const bool queueTicks = !game || !g_GameControllerHooks.IsGamePaused(game);
    for (std::int32_t i = 0; i < stations->Count(); ++i)
        (*stations)[i]->ScheduleAhead(queueTicks, true, window);
    for (std::int32_t i = 0; i < lines->Count(); ++i)
        (*lines)[i]->LookAhead(window);
}

void WorldController::RebuildConnections()
{
    if (!connectionsDirty)
        return;
    for (const Ref<Station>& station : *stations)
        station->ClearTransfers();
    auto never = quarn::MakeDelegate<bool(Ref<Link>, std::int32_t)>([](Ref<Link>, std::int32_t) { return false; });
    for (const Ref<TransitLine>& line : *lines)
    {
        if (line->IsRetiring())
            continue;
        for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
        {
            Ref<Train> train = line->GetTrain(t);
            const DirectedLink from = train->GetDirectedLink();
            Ref<Locomotive> lead = train->GetLocomotive();
            if (from.IsEmpty() || !lead || lead->GetState() == Train::kLeaving)
                continue;
            auto route = quarn::New<DirectedLinkList>();
            from.Walk(route, never);
            for (std::int32_t i = 0; i < route->Count(); ++i)
            {
                const DirectedLink& entry = (*route)[i];
                if (i == 0 && entry.GetKind() == LinkKind::Retired)
                    continue;
                Ref<Station> start = entry.GetStartEnd()->GetStation();
                Ref<Station> finish = entry.GetFinishEnd()->GetStation();
                if (start && finish)
                    start->AddTransfer(finish, train);
            }
        }
    }
    connectionsDirty = false;
}

Ref<Station> WorldController::GetStationById(std::int32_t id)
{
    for (Ref<Station> station : *stations)
        if (station->GetId() == id)
            return station;
    return nullptr;
}

void WorldController::QuarnDescribe(quarn::ClassBuilder<WorldController>& quarnBuilder)
{
    QUARN_FIELD(map);
    QUARN_FIELD(lineWeights);
    QUARN_FIELD(nextStationId);
    QUARN_FIELD(nextPeepId);
    QUARN_FIELD(nextLinkId);
    QUARN_FIELD(nextTrainId);
    QUARN_FIELD(nextVehicleId);
    QUARN_FIELD(stations);
    QUARN_FIELD(lines);
    QUARN_STATIC_FIELD(s_StationsOfType, quarn::FieldFlags::Private);
    QUARN_FIELD(presetMode);
    QUARN_FIELD(variant);
    QUARN_FIELD(view);
    QUARN_FIELD(viewOffset);
    QUARN_FIELD(focus);
    QUARN_FIELD(panOffset);
    QUARN_FIELD(zoom);
    QUARN_FIELD(openingEventPosted);
    QUARN_FIELD(clock);
    QUARN_FIELD(game);
    QUARN_FIELD(restoring);
    QUARN_FIELD(stationStepPhase);
    QUARN_FIELD(spawner);
    QUARN_FIELD(validator);
    QUARN_FIELD(connectionsDirty);
    QUARN_FIELD(detailShown);
    QUARN_FIELD(networkShown);
    QUARN_FIELD(zonesShown);
    QUARN_FIELD(deliveredSinceReset);
    QUARN_FIELD(deliveredTotal);
    QUARN_FIELD(spawnedPassengers);
    QUARN_FIELD(peakPassengers);
    QUARN_FIELD(deliveryCount);
    QUARN_FIELD(journeyTimeSum);
    QUARN_FIELD(ageSum);
    QUARN_FIELD(transferSum);
    QUARN_FIELD(peakCapacity);
    QUARN_FIELD(peakCarried);
    QUARN_FIELD(peakOvercrowding);
    QUARN_FIELD(peakNetworkLength);
    QUARN_FIELD(lastHour);
    QUARN_FIELD(beatTime);
    QUARN_FIELD(beatIndex);
    QUARN_FIELD(soundEnabled);
    QUARN_FIELD(random);
    QUARN_FIELD(elementScale);
    QUARN_FIELD(lineScale);
    QUARN_FIELD(stationCentroid);
    QUARN_FIELD(candidateBuffer);
    QUARN_FIELD(perVehicleTransfer);
    QUARN_FIELD(networkChanged);
    QUARN_METHOD(SetGame);
    QUARN_METHOD(TakePeepId);
    QUARN_METHOD(TakeLinkId);
    QUARN_METHOD(TakeTrainId);
    QUARN_METHOD(TakeVehicleId);
    QUARN_METHOD(TakeStationId);
    QUARN_METHOD(AddStation);
    QUARN_METHOD(GetStationsOfType);
    QUARN_METHOD(HasStationOfType);
    QUARN_METHOD(GetVisibleStationTypes);
    QUARN_METHOD(InsertStationIntoLines);
    QUARN_METHOD(CanPlaceStation);
    QUARN_METHOD(CountVisibleStations);
    QUARN_METHOD(GetVisibleStation);
    QUARN_METHOD(GetSpawnRate);
    QUARN_METHOD(GetCapacityGrace);
    QUARN_METHOD(IsCapacityRuleOn);
    QUARN_METHOD(IsModeOne);
    QUARN_METHOD(RecordDelivery);
    QUARN_METHOD(RecordSpawn);
    QUARN_METHOD(GetStationCentroid);
    QUARN_METHOD(SetStationCentroid);
    QUARN_METHOD(TimeOfBeat);
    QUARN_METHOD(SetBeatReference);
    QUARN_METHOD(BeatAtTime);
    QUARN_METHOD(RebuildConnections);
    QUARN_METHOD(Update);
    QUARN_METHOD(SetAudioLatency);
    QUARN_METHOD(IsPerVehicleTransfer);
    QUARN_METHOD(SetPerVehicleTransfer);
    QUARN_METHOD(MarkNetworkChanged);
    QUARN_METHOD(IsNetworkChanged);
    QUARN_METHOD(ClearNetworkChanged);
    QUARN_METHOD(GetMap);
    QUARN_METHOD(GetTheme);
    QUARN_METHOD(GetLineColourCount);
    QUARN_METHOD(GetView);
    QUARN_METHOD(GetClock);
    QUARN_METHOD(GetValidator);
    QUARN_METHOD(GetSpawner);
    QUARN_METHOD(GetLineWeights);
    QUARN_METHOD(CreateLineWeights);
    QUARN_METHOD(SetLineWeights);
    QUARN_METHOD(GetLineWeight);
    QUARN_METHOD(GetStationById);
    QUARN_METHOD(GetLineCount);
    QUARN_METHOD(GetLine);
    QUARN_METHOD(FindLineByColour);
    QUARN_METHOD(RemoveLine);
    QUARN_METHOD(PickLineColour);
    QUARN_METHOD(CreateLine);
    QUARN_METHOD(NotifyLineChanged);
    QUARN_METHOD(NotifyLineEndChanged);
    QUARN_METHOD(NotifyLineRemoved);
    QUARN_METHOD(IsAudible);
    QUARN_METHOD(SetSoundEnabled);
    QUARN_METHOD(CollectLineCandidates);
    QUARN_METHOD(GetZoneAt);
    QUARN_METHOD(IsOverWater);
    QUARN_METHOD(FindWaterCrossing);
    QUARN_METHOD(GetGame);
    QUARN_METHOD(GetZoom);
    QUARN_METHOD(GetElementScale);
    QUARN_METHOD(GetLineScale);
    QUARN_METHOD(GetFocus);
    QUARN_METHOD(BuildStoredWorld);
    QUARN_METHOD(GetVariant);
    QUARN_METHOD(IsPresetMode);
    QUARN_METHOD(MarkConnectionsDirty);
    QUARN_METHOD(ViewWidth);
    QUARN_METHOD(ViewHeight);
    QUARN_METHOD(RandomiseFocus);
    QUARN_METHOD(SetZoom);
    QUARN_METHOD(SetElementScale);
    QUARN_METHOD(SetFocus);
    QUARN_METHOD(SetPanOffset);
    QUARN_METHOD(ComputeViewOffset);
    QUARN_METHOD(CentreViewOn);
    QUARN_METHOD(PanView);
    QUARN_METHOD(SetMapAlpha);
    QUARN_METHOD(GetVisibleMapRect);
    QUARN_METHOD(ScreenFractionX);
    QUARN_METHOD(ProximityFactor);
    QUARN_METHOD(VisibleRectAt);
    QUARN_METHOD(InnerRectAt);
    QUARN_METHOD(SafeRectAt);
    QUARN_METHOD(TopLeftBoxAt);
    QUARN_METHOD(TopRightBoxAt);
    QUARN_METHOD(FramingZoomAt, quarn::MethodFlags::Private);
    QUARN_METHOD(IsFixedAspect, quarn::MethodFlags::Private);
    QUARN_METHOD(ScaledViewOffset, quarn::MethodFlags::Private);
    QUARN_METHOD(VisibleRectAtZoom, quarn::MethodFlags::Private);
    QUARN_METHOD(HudFreeRectAtZoom, quarn::MethodFlags::Private);
    QUARN_METHOD(CornerAreaAtZoom, quarn::MethodFlags::Private);
    QUARN_METHOD(AttenuatesWithDistance, quarn::MethodFlags::Private);
    QUARN_METHOD(GetEditedLine);
    QUARN_METHOD(HitTest);
    QUARN_METHOD(FindNearestLinePoint);
}

}  // namespace Game

QUARN_DEFINE(Game::WorldController);
