/*
 * Sets up a world, fresh or from a stored record, and answers questions about its stations,
 * transfers, deliveries and beat times. Both constructors run StartFields first, then make the
 * spawner and validator with a reference back to this world, then the map features. Stations stay
 * in one list in the order they were added, and lookups walk it from the front; each station's
 * position is also registered with the spawner. A world can exist without a game or line weights,
 * so the methods that use those test for null and have a fallback. Transfers between stations are
 * derived data, worked out again by RebuildConnections when marked dirty.
 */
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
#include "Game/Network/World/TouchTarget.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Services/Gameplay/MapRegion.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Simulation/Map/StationDefinition.h"
#include "Game/Simulation/Stations/StationRecord.h"
#include "Game/Simulation/Trains/Train.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Raises `counter` to at least `id` + 1.
void RaisePast(std::int32_t& counter, std::int32_t id)
{
    // With the counter at 4, id 9 raises it to 10 and id 2 leaves it at 4, so records can be
    // passed in any order.
    counter = std::max(counter, id + 1);
}

}  // namespace

WorldController::WorldController(Ref<MapDefinition> worldMap, Ref<SeededRandom> source, std::int32_t renderVariant,
                                 bool preset)
{
    // Has to come first: the spawner and validator below are handed this world while it is still
    // being built, and the lists, clock and random source should exist by then.
    StartFields(source);
    presetMode = preset;
    map = worldMap;
    variant = renderVariant;
    view = quarn::New<MapView>();
    spawner = quarn::New<StationSpawner>(Ref<WorldController>(this));
    validator = quarn::New<LinkValidator>(Ref<WorldController>(this));
    RandomiseFocus();
    SetZoom(1.0f);
    // Reads the map, so it has to follow the assignment of map above.
    BuildFeatures();
}

WorldController::WorldController(Ref<quarn::Object> owner, Ref<StoredWorld> stored)
{
    // Refused before anything is made: a world without its map would be
    // half a world.
    if (!stored)
        quarn::Throw<quarn::NullReferenceException>("no stored world to rebuild");
    // Read gives a record without a map when the stored id is unknown, so this case is reached by
    // ordinary saves and not just by a caller's mistake.
    if (!stored->GetMap())
        quarn::Throw<quarn::InvalidOperationException>(
            "The stored world names a map this game does not have; it cannot be resumed");
    // 1.
    StartFields(nullptr);
    // While this is set IsGameLive answers false, whatever the game's switch says. It is cleared
    // at the very end, when stations and lines are all back.
    restoring = true;
    game = owner;
    map = stored->GetMap();
    variant = 0;
    // 2-3.
    view = quarn::New<MapView>();
    // The spawner takes up its stored schedule here, in place of the fresh one the other
    // constructor makes.
    spawner = quarn::New<StationSpawner>(Ref<WorldController>(this), stored->GetSpawnerState());
    validator = quarn::New<LinkValidator>(Ref<WorldController>(this));
    BuildFeatures();
    // 4. The zoom is the game's to set once its schedule stands.
    clock->SetTime(stored->GetClockTime());
    // Takes the place of RandomiseFocus in the other constructor, so the framing is the saved one.
    focus = stored->GetFocus();
    SetZoom(zoom);
    // 5.
    for (std::int32_t i = 0; i < stored->GetStationCount(); ++i)
    {
        Ref<StationRecord> record = stored->GetStation(i);
        // Restored stations go straight onto the list and not through AddStation, which would take
        // a new id, fit the station into lines and report it to the game as an addition.
        Ref<Station> station = Station::Restore(Ref<WorldController>(this), record);
        stations->Add(station);
        spawner->MarkPositionUsed(record->x, record->y);
        // Each id is passed over as it is met: stations 3 and 8 leave the counter at 9, so a
        // station added later cannot repeat a stored id.
        RaisePast(nextStationId, record->id);
        for (const Ref<PeepRecord>& peep : *record->peeps)
            RaisePast(nextPeepId, peep->id);
    }
    // 6. Links made while the lines are rebuilt (their caps) take ids past
    // every stored one.
    for (std::int32_t i = 0; i < stored->GetLineCount(); ++i)
        for (const Ref<StoredLink>& link : *stored->GetLine(i)->links)
            RaisePast(nextLinkId, link->id);
    // 7. Trains and vehicles keep no ids in their records: the rebuilt ones
    // take theirs from the counters as they are made.
    for (std::int32_t i = 0; i < stored->GetLineCount(); ++i)
    {
        // Passengers aboard vehicles draw on the same id counter as those waiting at stations, so
        // nextPeepId has to be raised past both groups before new ones are made.
        Ref<StoredLine> record = stored->GetLine(i);
        AddStoredLine(record);
        for (const Ref<TrainRecord>& train : *record->trains)
            for (const Ref<VehicleRecord>& vehicle : *train->vehicles)
                for (std::int32_t n = 0; n < vehicle->GetCount(); ++n)
                    RaisePast(nextPeepId, vehicle->GetPassenger(n)->id);
    }
    // 8.
    deliveredTotal = stored->GetDeliveredTotal();
    // Transfers are not in the record; this makes the next RebuildConnections derive them from the
    // rebuilt trains.
    connectionsDirty = true;
    restoring = false;
}

void WorldController::StartFields(Ref<SeededRandom> source)
{
    stations = quarn::New<StationList>();
    lines = quarn::New<LineList>();
    features = quarn::New<FeatureList>();
    viewOffset = Vector2(0.0f, 0.0f);
    clock = quarn::New<GameClock>(GameClock::kWorldStartTime);
    networkShown = true;
    soundEnabled = true;
    elementScale = 1.0f;
    candidateBuffer = quarn::New<PointList>();
    // The restoring constructor passes null, and the record holds no random state, so a resumed
    // world draws from a new source and does not continue the old sequence.
    random = source ? source : quarn::New<SeededRandom>();
    // Ids count up from 1, which keeps -1 free as TakeStationId's request for the next one.
    nextStationId = nextPeepId = nextLinkId = nextTrainId = nextVehicleId = 1;
}

void WorldController::BuildFeatures()
{
    // A world without a map and a map without area features both simply get no features.
    Ref<quarn::List<Ref<MapRegionDef>>> definitions = map ? map->GetAreaFeatures() : nullptr;
    if (!definitions)
        return;
    for (const Ref<MapRegionDef>& definition : *definitions)
    {
        auto feature = quarn::New<MapRegion>(Ref<WorldController>(this), definition);
        features->Add(feature);
        // The optional features show only with the detail layer.
        if (feature->IsOptional())
            feature->SetShown(false);
    }
}

// Gives out the next id for -1, or accepts the caller's id, and keeps the counter above both. With
// the counter at 5, -1 returns 5 and leaves 6; an explicit 9 returns 9 and leaves 10; an explicit
// 2 returns 2 and leaves 6, so a number can be skipped. An explicit id is not compared with the
// stations already present.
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
    // Every station on the list holds its position in the spawner; RemoveUnappearedStations gives
    // it back with FreePosition.
    spawner->MarkPositionUsed(position.x, position.y);
    // A station that is still to appear is listed and holds its position, but is not fitted into
    // any line here.
    if (station->HasAppeared())
        InsertStationIntoLines(station);
    // Told last, so the game sees a station that is already listed and, if it has appeared,
    // already offered to the lines.
    if (game)
        g_GameControllerHooks.RecordStationAdded(game, station);
    return station;
}

Ref<WorldController::StationList> WorldController::GetStationsOfType(std::int32_t type)
{
    // A list of its own: a caller may still walk the last one.
    auto found = quarn::New<StationList>();
    for (Ref<Station> station : *stations)
        if (station->HasAppeared() && station->GetShape() == type)
            found->Add(station);
    return found;
}

// Compares text and not object identity, so two separate strings with the same characters match.
// Stations whose label yields no string are passed over, and when labels repeat the earliest
// station in the list wins.
Ref<Station> WorldController::FindStationByKey(Ref<quarn::String> key)
{
    if (!key)
        return nullptr;
    for (const Ref<Station>& station : *stations)
    {
        Ref<quarn::String> label = quarn::Cast<quarn::String>(station->GetLabel());
        if (label && label->ToUtf8() == key->ToUtf8())
            return station;
    }
    return nullptr;
}

// If several stations are marked, the one added first is returned.
Ref<Station> WorldController::FindMarkedStation()
{
    for (const Ref<Station>& station : *stations)
        if (station->IsMarked())
            return station;
    return nullptr;
}

// Takes stations off the end of the list until it meets one that has appeared, then has the
// spawner rebuild its schedule. A station still to appear that stands before an appeared one is
// therefore kept. An upTo other than -1 decides where the rebuild starts; otherwise it is the
// lowest appear order removed.
void WorldController::RemoveUnappearedStations(std::int32_t upTo)
{
    std::int32_t lowestHour = -1;
    while (stations->Count() > 0)
    {
        Ref<Station> station = (*stations)[stations->Count() - 1];
        if (station->HasAppeared())
            break;
        stations->RemoveAt(stations->Count() - 1);
        // The position is read and given back before Remove is called on the station.
        spawner->FreePosition(station->GetPosition().x, station->GetPosition().y);
        station->Remove();
        // The minimum is needed because list order need not be appear order: removing 5 and then 7
        // gives 5. With nothing removed it stays -1, and that is what RebuildFrom gets.
        if (lowestHour == -1 || station->GetAppearOrder() < lowestHour)
            lowestHour = station->GetAppearOrder();
    }
    spawner->RebuildFrom(game, upTo == -1 ? lowestHour : upTo);
}

// Places the map's preset stations, sets the centroid and starts the schedule. With a game whose
// spawning is off nothing happens; without a game the presets are placed but no schedule is built.
// The second parameter is ignored. The map must not be null here.
void WorldController::SpawnPresetStations(bool skip, std::int32_t)
{
    const bool spawning = game && g_GameControllerHooks.IsSpawningOn(game);
    if (skip || (game && !spawning))
        return;
    Ref<quarn::List<Ref<StationDefinition>>> presets = map->GetPresetStations();
    for (std::int32_t i = 0; presets && i < presets->Count(); ++i)
    {
        Ref<StationDefinition> preset = (*presets)[i];
        Ref<Station> station;
        if (preset->HasPosition())
        {
            // A preset with a fixed position bypasses the spawner's choice of place and always
            // yields a station, with the next free id.
            station = AddStation(preset->GetShape(), 0, false, -1, preset->GetHideShape(), preset->GetPosition());
            station->SetRotation(preset->GetRotation());
        }
        else
        {
            // A preset without a position is tried twice, the second time with the third argument
            // off. If both tries give nothing, the preset is left out along with its label.
            station = spawner->PlaceStation(0, preset->GetShape(), true, false, false);
            if (!station)
                station = spawner->PlaceStation(0, preset->GetShape(), false, false, false);
        }
        if (station)
            station->SetLabel(preset->GetLabel());
    }
    // The centroid is the plain mean over the whole list, including stations present before the
    // presets: (0,0), (4,0) and (2,6) give (2,2).
    Vector2 sum(0.0f, 0.0f);
    for (const Ref<Station>& station : *stations)
        sum = sum + station->GetPosition();
    // An empty list would divide by zero; the centroid then keeps its earlier value.
    if (stations->Count() > 0)
        stationCentroid = sum / static_cast<float>(stations->Count());
    // Built after the presets, so that their positions are already taken when the schedule is
    // made.
    if (spawning)
        spawner->BuildSchedule(game, -1);
}

bool WorldController::HasStationOfType(std::int32_t type)
{
    for (Ref<Station> station : *stations)
        if (station->HasAppeared() && station->GetShape() == type)
            return true;
    return false;
}

// Gives one entry per appeared station, so types repeat. Two stations of type 0 and one changed
// from 1 to 3 give 0, 0, 3, or 0, 0, 3, 1 with withSecondary; a station that kept its first shape
// is not entered twice.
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
    // n is counted down only at stations that have appeared, since && skips the decrement for the
    // others. With A hidden and B and C shown, n = 1 gives C. An n that is negative or too large
    // ends in null.
    for (Ref<Station> station : *stations)
        if (station->HasAppeared() && n-- == 0)
            return station;
    return nullptr;
}

float WorldController::GetSpawnRate()
{
    // The map's element size is the base rate, and only a game scales it by the spawner's demand.
    // The map must not be null.
    const float base = map->GetElementSize();
    return game ? base * spawner->DemandFactor() : base;
}

std::int32_t WorldController::GetGameExtra()
{
    return game ? g_GameControllerHooks.GetStationSwitchValue(game) : 0;
}

bool WorldController::IsGameLive()
{
    // Tested before the game's switch, because the restoring constructor sets the game before the
    // world is complete.
    if (restoring)
        return false;
    return game ? g_GameControllerHooks.IsStationSwitchOff(game) : true;
}

// Not the opposite of IsModeOne: without a game both are false.
bool WorldController::IsPlainMode()
{
    return game && g_GameControllerHooks.GetGameMode(game) != 1;
}

bool WorldController::IsModeOne()
{
    return game && g_GameControllerHooks.GetGameMode(game) == 1;
}

// Of the three counts raised here only deliveredTotal goes into the stored world. The sums are
// kept undivided, so deliveryCount has to rise with them for an average to come out right.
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

// Converts a beat number to clock time. In mode 1 beats are fractions of an hour measured from the
// reference pair beatTime and beatIndex; in other modes each beat is a whole hour counted from
// zero. Line weights can then shift the result by a track offset given in hours.
float WorldController::TimeOfBeat(std::int32_t beat, std::int32_t mode, std::uint64_t flags, std::int32_t a,
                                  std::int32_t b)
{
    float t = 0.0f;
    if (mode == 1)
    {
        const float n =
            static_cast<float>(lineWeights ? g_LineWeightsHooks.GetBeatsPerBar(lineWeights) : kBeatsPerHour);
        // beatIndex counts groups of n beats, so beatIndex * n is the beat at beatTime. With n = 4
        // and beatIndex = 3, beat 14 lies 2 beats after beat 12, half an hour length past
        // beatTime. The casts to float keep that half from being cut off.
        t = beatTime + (static_cast<float>(beat) - static_cast<float>(beatIndex) * n) / n * kHourLength;
    }
    else
    {
        t = static_cast<float>(beat) * kHourLength;
    }
    if (lineWeights)
        t += kHourLength * g_LineWeightsHooks.GetTrackTime(lineWeights, beat, flags, a, b != 0);
    // Only modes other than 1 bring these kinds of event forward.
    if (mode != 1 && (flags & kEarlyEventKinds) != 0)
        t -= kEarlyEventLead;
    return t;
}

// Finds the beat reached lookAhead from now, rounded down to a multiple of m. Take n = 4, m = 8,
// beatIndex = 3 and beatLength = 2: the reference beat is 12, and 1.5 hours after beatTime the
// result is 16, the last multiple of 8 at or before beat 18.
std::int32_t WorldController::BeatAtTime(float lookAhead)
{
    const float beatLength = lineWeights ? g_LineWeightsHooks.GetBeatLength(lineWeights) : kBeatLength;
    const std::int32_t n = lineWeights ? g_LineWeightsHooks.GetBeatsPerBar(lineWeights) : kBeatsPerHour;
    const std::int32_t m = lineWeights ? g_LineWeightsHooks.GetBarsPerGroup(lineWeights) : kBarsPerGroup;
    // Both are divisors below, m in integer arithmetic, where zero is undefined behaviour.
    if (m == 0 || n == 0)
        return 0;
    const std::int32_t d = beatIndex * n;
    // Time from the start of the reference beat's group to the beat itself. In the example 12 % 8
    // leaves 4 beats, which is one hour.
    const float p = static_cast<float>(d % m) / static_cast<float>(n) * kHourLength;
    // floor and not a cast, so that times before the group's start round down to the earlier group
    // and not towards zero. In the example (1.5 + 1) / 2 = 1.25 gives 1.
    const float g = std::floor((clock->GetTime() + lookAhead - beatTime + p) / (beatLength * kHourLength));
    // d / m * m is the first beat of the reference group, 8 in the example, and one further group
    // makes 16.
    return m * (d / m) + m * static_cast<std::int32_t>(g);
}

bool WorldController::GrantItem(std::int32_t kind)
{
    if (game)
        g_GameControllerHooks.GrantItem(game, kind, false);
    // True without a game as well, so the result does not tell whether an item was handed out.
    return true;
}

// Refills the game's stock, then has lines and interchange stations claim what they use. The
// grants have to come first, as the claims draw on them. Returns false if any claim failed, and
// true without a game, where nothing is done.
bool WorldController::RestoreInventory(Ref<quarn::Array<std::int32_t>> storedTally)
{
    if (!game)
        return true;
    if (Ref<MapDefinition::IntList> starting = map->GetStartingItems())
        for (std::int32_t kind : *starting)
            g_GameControllerHooks.GrantItem(game, kind, true);
    // Tops each kind up to its stored total: with 5 stored and 3 from the starting items, two more
    // are granted. A total already above the stored one is left alone. The loop relies on each
    // grant raising the total of its kind.
    if (storedTally)
        for (std::int32_t kind = 0; kind < storedTally->Length() && kind < kTallyKinds; ++kind)
            while (g_GameControllerHooks.GetTallyTotal(game, kind) < (*storedTally)[kind])
                g_GameControllerHooks.GrantItem(game, kind, false);
    bool claimed = true;
    // The claim stands to the left of && so that it runs for every line, even after one has
    // failed; the other way round, the first failure would skip the rest.
    for (const Ref<TransitLine>& line : *lines)
        claimed = line->ClaimAssets() && claimed;
    for (const Ref<Station>& station : *stations)
        if (station->IsInterchange())
            claimed = station->ClaimUpgradeItem() && claimed;
    return claimed;
}

bool WorldController::CreateLineWeights(Ref<quarn::Object> owner)
{
    // If Create gives null, TimeOfBeat, BeatAtTime and GetLineWeight go on with their fixed
    // values.
    lineWeights = g_LineWeightsHooks.Create(Ref<WorldController>(this), owner);
    return bool(lineWeights);
}

float WorldController::GetLineWeight(std::int32_t colour)
{
    return lineWeights ? g_LineWeightsHooks.GetWeight(lineWeights, colour) : 1.0f;
}

// Records at each station which stations a train takes passengers to next. Every train's route is
// walked from its present link, and each link on it adds one directed entry: a route A to B to C
// adds B at A and C at B. Does nothing while the connections are up to date.
void WorldController::RebuildConnections()
{
    if (!connectionsDirty)
        return;
    // All stations are cleared before any train is walked, as a single train adds entries at many
    // of them; clearing inside the walk would lose entries already made.
    for (const Ref<Station>& station : *stations)
        station->ClearTransfers();
    // One test serves every walk below and answers false for whichever link it is given.
    auto never = quarn::MakeDelegate<bool(Ref<Link>, std::int32_t)>([](Ref<Link>, std::int32_t) { return false; });
    for (const Ref<TransitLine>& line : *lines)
    {
        // A line being retired offers no transfers, though its trains may still be running.
        if (line->IsRetiring())
            continue;
        for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
        {
            Ref<Train> train = line->GetTrain(t);
            const DirectedLink from = train->GetDirectedLink();
            Ref<Locomotive> lead = train->GetLocomotive();
            // Trains without a current link, without a locomotive or already leaving take no part.
            if (from.IsEmpty() || !lead || lead->GetState() == Train::kLeaving)
                continue;
            auto route = quarn::New<DirectedLinkList>();
            from.Walk(route, never);
            for (std::int32_t i = 0; i < route->Count(); ++i)
            {
                const DirectedLink& entry = (*route)[i];
                // Only the first entry is tested. If A to B is retired in the route A to B to C,
                // the train still adds C at B.
                if (i == 0 && entry.GetKind() == LinkKind::Retired)
                    continue;
                Ref<Station> start = entry.GetStartEnd()->GetStation();
                Ref<Station> finish = entry.GetFinishEnd()->GetStation();
                // A link end can be without a station; such a link adds nothing, but the walk
                // through the route goes on.
                if (start && finish)
                    start->AddTransfer(finish, train);
            }
        }
    }
    // Cleared once all entries stand; a later change to trains or links has to mark the
    // connections dirty again to be seen here.
    connectionsDirty = false;
}

Ref<Station> WorldController::GetStationById(std::int32_t id)
{
    for (Ref<Station> station : *stations)
        if (station->GetId() == id)
            return station;
    return nullptr;
}

// The list is kept by hand, so a member that is added, renamed or removed needs the same change
// here. Helpers meant for this class alone carry the Private flag.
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
    QUARN_FIELD(features);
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
    QUARN_FIELD(destroyed);
    QUARN_FIELD(detailNodes);
    QUARN_FIELD(zoneOverlay);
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
    QUARN_METHOD(CanInsertStation);
    QUARN_METHOD(FindStationByKey);
    QUARN_METHOD(FindMarkedStation);
    QUARN_METHOD(RemoveUnappearedStations);
    QUARN_METHOD(SpawnPresetStations);
    QUARN_METHOD(CountVisibleStations);
    QUARN_METHOD(GetVisibleStation);
    QUARN_METHOD(GetSpawnRate);
    QUARN_METHOD(GetGameExtra);
    QUARN_METHOD(IsGameLive);
    QUARN_METHOD(IsPlainMode);
    QUARN_METHOD(IsModeOneForSpawnRate);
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
    QUARN_METHOD(UpdateSounds);
    QUARN_METHOD(UpdateStationLooks);
    QUARN_METHOD(ResetStatistics);
    QUARN_METHOD(GetDeliveredSinceReset);
    QUARN_METHOD(GetDeliveredTotal);
    QUARN_METHOD(GetSpawnedPassengers);
    QUARN_METHOD(GetPeakPassengers);
    QUARN_METHOD(GetDeliveryCount);
    QUARN_METHOD(GetJourneyTimeSum);
    QUARN_METHOD(GetAgeSum);
    QUARN_METHOD(GetTransferSum);
    QUARN_METHOD(GetPeakCapacity);
    QUARN_METHOD(GetPeakCarried);
    QUARN_METHOD(GetPeakOvercrowding);
    QUARN_METHOD(GetPeakNetworkLength);
    QUARN_METHOD(CountWaitingAndAboard);
    QUARN_METHOD(GetTotalPassengerAge);
    QUARN_METHOD(GrantItem);
    QUARN_METHOD(RestoreInventory);
    QUARN_METHOD(SetShowDetail);
    QUARN_METHOD(SetShowNetwork);
    QUARN_METHOD(SetShowZones);
    QUARN_METHOD(IsDetailShown);
    QUARN_METHOD(IsNetworkShown);
    QUARN_METHOD(AreZonesShown);
    QUARN_METHOD(SetLayerVisible);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(Reset);
    QUARN_METHOD(Destroy);
    QUARN_METHOD(IsDestroyed);
    QUARN_METHOD(AddStoredLine);
    QUARN_METHOD(RefreshLoopCaps);
    QUARN_METHOD(StartFields, quarn::MethodFlags::Private);
    QUARN_METHOD(BuildFeatures, quarn::MethodFlags::Private);
    QUARN_METHOD(RunHourlyStep, quarn::MethodFlags::Private);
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
    QUARN_METHOD(ResetLineWeights);
    QUARN_METHOD(SetLineWeights);
    QUARN_METHOD(GetLineWeight);
    QUARN_METHOD(GetLineWeightValue);
    QUARN_METHOD(SetLineWeightValue);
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
    QUARN_METHOD(GetVisibleRect);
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
    QUARN_METHOD(FindOverlap, quarn::MethodFlags::Private);
    QUARN_METHOD(FindOverlappedLinks, quarn::MethodFlags::Private);
    QUARN_METHOD(SplitAtStation, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::WorldController);
// TouchTarget has its whole body in its header, so its definition is placed here, beside the world
// whose hit test returns such elements.
QUARN_DEFINE(Game::TouchTarget);
