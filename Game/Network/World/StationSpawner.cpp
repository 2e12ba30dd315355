// StationSpawner: the zones (availability, rules, used positions), the
// waves and the schedule, the demand ticks and the stored state. Placement
// and upgrades are in StationSpawnerPlacement.cpp.
//
// Index: SpawnZone; construction and used positions; planning a wave;
// building the schedule; demand ticks; reset, stored state and the zone
// overlay; the class descriptions.

#include "Game/Network/World/StationSpawner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/Foundation/ListUtil.h"
#include "Game/Foundation/NativeHelpers.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Stations/Station.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

// ---- SpawnZone ----

SpawnZone::SpawnZone(Ref<SpawnZoneDef> zoneDefinition, float mapScale) : definition(zoneDefinition)
{
    // A definition without candidates gets an empty array, so the later loops need no null test.
    candidates = definition->GetCandidates() ? definition->GetCandidates() : quarn::Array<Vector2>::New(0);
    const std::int32_t n = candidates->Length();
    // Sized for the case that Filter accepts each candidate, so the result arrays are never grown.
    validPoints = quarn::Array<Vector2>::New(n);
    validCount = 0;
    fallbackIndex = -1;
    fallbackScore = -1.0f;
    // Room for 16 positions, two floats each; MarkPositionUsed grows it.
    usedPositions = quarn::Array<float>::New(32);
    usedCount = 0;
    radius = definition->GetRadiusFactor() * mapScale * kBaseRadius;
    stations = quarn::New<StationList>();
    // The same points laid out flat, x at 2i and y at 2i + 1, which is the form Filter hands to
    // the native helper.
    candidateCoords = quarn::Array<float>::New(2 * n);
    acceptedCoords = quarn::Array<float>::New(2 * n);
    for (std::int32_t i = 0; i < n; ++i)
    {
        (*candidateCoords)[2 * i] = (*candidates)[i].x;
        (*candidateCoords)[2 * i + 1] = (*candidates)[i].y;
    }
}

OmbraEngine::Vector2 SpawnZone::GetUsedPosition(std::int32_t i)
{
    // The array is longer than its used part, so its own bounds would let stale entries past
    // usedCount through; hence the test against usedCount.
    if (i < 0 || i >= usedCount)
        quarn::Throw<quarn::IndexOutOfRangeException>("used position " + std::to_string(i));
    return Vector2((*usedPositions)[2 * i], (*usedPositions)[2 * i + 1]);
}

void SpawnZone::MarkPositionUsed(float x, float y)
{
    // With 16 positions held, the next needs 34 floats and 32 are there, so the array doubles to
    // 64. Only the used part is copied. A position marked twice is held twice.
    if (2 * usedCount + 2 > usedPositions->Length())
    {
        auto grown = quarn::Array<float>::New(std::max(4, usedPositions->Length() * 2));
        std::copy(usedPositions->begin(), usedPositions->begin() + 2 * usedCount, grown->begin());
        usedPositions = grown;
    }
    (*usedPositions)[2 * usedCount] = x;
    (*usedPositions)[2 * usedCount + 1] = y;
    ++usedCount;
}

// Takes out one entry, the newest that matches, so a position marked twice stays used until it is
// freed twice. The match is exact: pass the very floats given to MarkPositionUsed. An unknown
// position changes nothing.
void SpawnZone::FreePosition(float x, float y)
{
    for (std::int32_t i = usedCount - 1; i >= 0; --i)
    {
        if ((*usedPositions)[2 * i] != x || (*usedPositions)[2 * i + 1] != y)
            continue;
        float* data = usedPositions->Data();
        // Closes the gap and keeps the order: with 3 positions and i = 1, floats 4 and 5 move to 2
        // and 3.
        std::copy(data + 2 * (i + 1), data + 2 * usedCount, data + 2 * i);
        --usedCount;
        return;
    }
}

void SpawnZone::ClearUsed()
{
    // The array and its old contents stay; the count alone says what is valid.
    usedCount = 0;
}

// Refreshes validPoints, validCount and the fallback in one go, overwriting the result of the call
// before. Read them before filtering the zone again.
std::int32_t SpawnZone::Filter(Rect allowed, Rect topLeft, Rect topRight, float minDistance, bool zoneMode)
{
    std::int32_t accepted = 0;
    std::int32_t best = -1;
    float bestScore = 0.0f;
    NativeHelpers::CullPointsToRects(acceptedCoords, accepted, best, bestScore, candidateCoords, candidates->Length(),
                                     usedPositions, usedCount, minDistance, allowed.x, allowed.y, allowed.width,
                                     allowed.height, topLeft.x, topLeft.y, topLeft.width, zoneMode, topLeft.height,
                                     topRight.x, topRight.y, topRight.width, topRight.height);
    validCount = accepted;
    for (std::int32_t i = 0; i < accepted; ++i)
        (*validPoints)[i] = Vector2((*acceptedCoords)[2 * i], (*acceptedCoords)[2 * i + 1]);
    // A fallback exists only in zone mode and only when no point was accepted; otherwise the index
    // and the score both read -1.
    fallbackIndex = accepted == 0 && zoneMode ? best : -1;
    fallbackScore = fallbackIndex >= 0 ? bestScore : -1.0f;
    return validCount;
}

// Takes the view's rectangles at t and filters against them. Zone mode uses the inner rectangle
// and a spacing in proportion to its shorter side; otherwise the safe rectangle and the zone's
// fixed radius apply.
std::int32_t SpawnZone::Availability(Ref<WorldController> world, bool zoneMode, float t)
{
    const Rect allowed = zoneMode ? world->InnerRectAt(t) : world->SafeRectAt(t);
    const float minDistance = zoneMode ? kZoneModeRadiusShare * std::min(allowed.width, allowed.height) : radius;
    return Filter(allowed, world->TopLeftBoxAt(t), world->TopRightBoxAt(t), minDistance, zoneMode);
}

// The first matching rule in list order wins, so the order of the definition's rules matters.
// `type` is tested as a bit mask: one shared bit is enough. A rule counts from its first day on,
// or at once with kFromStart.
Ref<ShapeRule> SpawnZone::FindRule(std::int32_t type, std::int32_t day)
{
    Ref<SpawnZoneDef::RuleList> rules = definition->GetRules();
    if (!rules)
        return nullptr;
    for (const Ref<ShapeRule>& rule : *rules)
        if ((rule->GetShapeMask() & type) != 0 &&
            (rule->GetFromDay() == ShapeRule::kFromStart || rule->GetFromDay() <= day))
            return rule;
    return nullptr;
}

float SpawnZone::GetWeight(std::int32_t type, std::int32_t day)
{
    Ref<ShapeRule> rule = FindRule(type, day);
    // A type without a rule for the day weighs 0 here and gets a limit of 0 in GetLimit.
    return rule ? rule->GetWeight() : 0.0f;
}

std::int32_t SpawnZone::GetLimit(std::int32_t type, std::int32_t day)
{
    Ref<ShapeRule> rule = FindRule(type, day);
    return rule ? rule->GetMaxCount() : 0;
}

// A station counts once however many bits of the mask it shares.
std::int32_t SpawnZone::CountStationsSharing(std::int32_t mask)
{
    std::int32_t count = 0;
    for (const Ref<Station>& station : *stations)
        if ((station->GetShape() & mask) != 0)
            ++count;
    return count;
}

bool SpawnZone::MayTakeMore(std::int32_t type, std::int32_t day)
{
    const std::int32_t limit = GetLimit(type, day);
    // The limit is the number of stations the zone may hold: with a limit of 2 and one station
    // there a second may come, but no third.
    return limit == ShapeRule::kNoLimit || CountStationsSharing(type) < limit;
}

// ---- Construction and used positions ----

StationSpawner::StationSpawner(Ref<WorldController> owner) : world(owner)
{
    zones = quarn::New<ZoneList>();
    schedule = quarn::New<EntryList>();
    typeQueue = quarn::New<IntList>();
    specialQueue = quarn::New<IntList>();
    fillerTimes = quarn::New<FloatList>();
    // A world without a map gives a spawner with no zones.
    Ref<MapDefinition> map = world->GetMap();
    if (map && map->GetZoneDefs())
        for (const Ref<SpawnZoneDef>& definition : *map->GetZoneDefs())
            zones->Add(quarn::New<SpawnZone>(definition, map->GetScale()));
}

// The delegated constructor has already built a complete fresh spawner, so both early returns
// leave a usable one. Only the last scheduled time and the ticks are taken over; waves, queues and
// used positions are not part of the stored state.
StationSpawner::StationSpawner(Ref<WorldController> owner, Ref<StoredSpawnerState> stored) : StationSpawner(owner)
{
    if (!stored)
        return;
    if (Ref<quarn::String> problem = stored->FindProblem())
    {
        OmbraEngine::Debug::LogError(quarn::Str("StationSpawner: the stored spawner state is refused: " +
                                                problem->ToUtf8() + "; the spawner starts afresh"));
        return;
    }
    lastScheduledTime = stored->GetLastScheduledTime();
    for (float t : *stored->GetFillerTimes())
        fillerTimes->Add(t);
}

// Every zone is told, whichever one the position came from: each zone filters against its own list
// alone, and a neighbouring zone must keep its distance from the position too.
void StationSpawner::MarkPositionUsed(float x, float y)
{
    for (const Ref<SpawnZone>& zone : *zones)
        zone->MarkPositionUsed(x, y);
}

void StationSpawner::FreePosition(float x, float y)
{
    for (const Ref<SpawnZone>& zone : *zones)
        zone->FreePosition(x, y);
}

Ref<quarn::Object> StationSpawner::GetGame()
{
    return world ? world->GetGame() : nullptr;
}

// Prefers the game's random source and falls back to the world's. Shuffles and draws share this
// one sequence, so adding, dropping or reordering a draw changes what follows for the same seed.
Ref<SeededRandom> StationSpawner::Random()
{
    Ref<quarn::Object> game = GetGame();
    if (game)
        if (Ref<SeededRandom> source = g_GameControllerHooks.GetRandom(game))
            return source;
    return world->random;
}

// The world must have a map here. The tests run from the waves to the zones to the candidate
// points, and the warning names the first thing lacking.
bool StationSpawner::CheckMapCanPlace()
{
    Ref<MapDefinition> map = world->GetMap();
    std::string missing;
    if (!map->GetWaves() || map->GetWaves()->Count() == 0)
        missing = "no wave";
    else if (zones->Count() == 0)
        missing = "no spawn zone";
    else
    {
        std::int32_t points = 0;
        for (const Ref<SpawnZone>& zone : *zones)
            points += zone->GetCandidateCount();
        if (points == 0)
            missing = "no candidate point in its spawn zones";
    }
    if (missing.empty())
        return true;
    if (!reportedMissing)
    {
        // Reported once for each spawner; Reset does not clear the flag.
        reportedMissing = true;
        const Ref<quarn::String> id = map->GetId();
        OmbraEngine::Debug::LogWarning(quarn::Str("StationSpawner: the map '" + (id ? id->ToUtf8() : std::string()) +
                                                  "' has " + missing + "; no station is placed"));
    }
    return false;
}

// ---- Planning a wave ----

void StationSpawner::RefillSpecialQueue()
{
    specialQueue->Clear();
    if (Ref<IntList> special = world->GetMap()->GetSpecialTypes())
        for (std::int32_t type : *special)
            specialQueue->Add(type);
    // Shuffled even after a refill from the same types, so the order differs from game to game
    // while following the seed.
    ListUtil::Shuffle(specialQueue, Random());
}

// Takes from d the types that visible stations already supply, and moves waveIndex on when they
// use up a whole wave. With waves {A, B} and {C} and A, B and C visible, A and B empty d, C pulls
// in the second wave and empties it again, and waveIndex ends at 1.
void StationSpawner::RemoveVisibleTypes(Ref<IntList> d)
{
    Ref<MapDefinition> map = world->GetMap();
    Ref<IntList> visible = world->GetVisibleStationTypes(true);
    Ref<quarn::List<Ref<StationDefinition>>> presets = map->GetPresetStations();
    // Once more stations are visible than the map presets, the presets' types are left out of the
    // count, so they do not use up entries of the waves.
    if (presets && visible->Count() > presets->Count())
        for (const Ref<StationDefinition>& preset : *presets)
            visible->Remove(preset->GetShape());
    const std::int32_t lastWave = map->GetWaves()->Count() - 1;
    for (std::int32_t type : *visible)
    {
        if (d->Count() == 0)
        {
            // The last wave is drawn on again and again if the visible stations outnumber the
            // waves' entries.
            waveIndex = std::min(waveIndex + 1, lastWave);
            for (std::int32_t next : *(*map->GetWaves())[waveIndex]->get_Kinds())
                d->Add(next);
        }
        d->Remove(type);
    }
}

// Appends one wave to the schedule from startHour on, sets nextPlanHour to where the next one
// begins and advances waveIndex. Entries are only wishes in time order; BuildSchedule turns them
// into stations. A map without waves changes nothing.
void StationSpawner::PlanWave(std::int32_t startHour)
{
    Ref<MapDefinition> map = world->GetMap();
    const std::int32_t waveCount = map->GetWaves() ? map->GetWaves()->Count() : 0;
    if (waveCount == 0)
        return;
    waveIndex = std::clamp(waveIndex, 0, waveCount - 1);
    // 1-2. The wave's types, less those the visible stations already give.
    auto d = quarn::New<IntList>();
    for (std::int32_t type : *(*map->GetWaves())[waveIndex]->get_Kinds())
        d->Add(type);
    if (waveIndex == 0)
        RemoveVisibleTypes(d);
    // Read after RemoveVisibleTypes, which may have moved waveIndex; d then holds what is left of
    // this later wave.
    Ref<MapScheduleEntry> w = (*map->GetWaves())[waveIndex];
    const std::int32_t listed = w->get_Kinds()->Count();
    // 3. No more special entries than the special queue can give.
    std::int32_t specials = 0;
    for (std::int32_t i = 0; i < d->Count();)
    {
        // The index stays put after a removal, since the next entry slides into its place. With
        // one type in the special queue and three special entries, the first stays and two go.
        if ((*d)[i] == kSpecialType && ++specials > specialQueue->Count())
            d->RemoveAt(i);
        else
            ++i;
    }
    std::int32_t days = w->get_Interval();
    float jitter = w->get_Spread();
    // Written as a negated range test so that a jitter that is not a number is caught as well; it
    // then becomes 0 below. The day limit also bounds the hour arithmetic that follows.
    if (days < 0 || days > kMaxWaveDays || !(jitter >= 0.0f && jitter <= 1.0f))
    {
        if (!reportedRange)
        {
            reportedRange = true;
            const Ref<quarn::String> id = map->GetId();
            OmbraEngine::Debug::LogWarning(
                quarn::Str("StationSpawner: wave " + std::to_string(waveIndex) + " of the map '" +
                           (id ? id->ToUtf8() : std::string()) + "' lasts " + std::to_string(days) +
                           " days with jitter " + std::to_string(jitter) + "; planned with " +
                           std::to_string(kMaxWaveDays) + " days at most and a jitter of 0 to 1"));
        }
        days = std::clamp(days, 0, kMaxWaveDays);
        jitter = jitter >= 0.0f ? std::min(jitter, 1.0f) : 0.0f;
    }
    // 4. Nothing to plan: the wave's time passes empty.
    if (d->Count() == 0)
    {
        nextPlanHour = startHour + days * kHoursPerDay;
        waveIndex = std::min(waveIndex + 1, waveCount - 1);
        return;
    }
    // 5. Even places blended with sorted random ones by the jitter.
    Ref<SeededRandom> random = Random();
    // The shuffle decides which type gets which of the times worked out below.
    ListUtil::Shuffle(d, random);
    std::int32_t span = days * kHoursPerDay;
    // A wave that lost entries lasts proportionally shorter: 2 left of 4 turn a span of 48 hours
    // into 24.
    if (d->Count() < listed)
        span = static_cast<std::int32_t>(static_cast<float>(span) *
                                         (static_cast<float>(d->Count()) / static_cast<float>(listed)));
    // Whole hours per listed entry. A full wave of 4 over 48 hours from hour 0 has step 12, even
    // places 6, 18, 30 and 42, and ends at 48. A remainder is dropped: a span of 50 also ends at
    // 48.
    const std::int32_t step = listed > 0 ? span / listed : 0;
    const std::int32_t end = startHour + listed * step;
    auto drawn = quarn::New<IntList>(d->Count());
    // With fewer hours than listed entries the step is 0 and the range empty, so nothing is drawn
    // and the entries fall on startHour.
    for (std::int32_t i = 0; i < d->Count(); ++i)
        drawn->Add(end > startHour ? random->Range(startHour, end) : startHour);
    // Sorting pairs the i-th draw with the i-th even place. Both rise, so their blend does too,
    // and BuildSchedule can walk the entries in time order.
    drawn->Sort([](std::int32_t a, std::int32_t b) { return a < b; });
    for (std::int32_t i = 0; i < d->Count(); ++i)
    {
        const std::int32_t even = startHour + step / 2 + i * step;
        // Jitter 0 gives the even place and 1 the drawn hour: at 0.25, an even 18 and a drawn 30
        // give 13.5 + 7.5 = 21.
        const float blended = static_cast<float>(even) * (1.0f - jitter) + static_cast<float>((*drawn)[i]) * jitter;
        // Half-way hours go to the even one, as the managed Math.Round does.
        const std::int32_t hour = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(blended)));
        schedule->Add(ScheduleEntry{hour, (*d)[i]});
    }
    nextPlanHour = end;
    // 6. The last wave repeats.
    waveIndex = std::min(waveIndex + 1, waveCount - 1);
}

// ---- Building the schedule ----

void StationSpawner::BuildSchedule(Ref<quarn::Object> game, std::int32_t fromHour)
{
    // Plans waves ahead of time and places their stations at once, each for its future hour. A
    // fromHour of -1 marks a new start and refills the special queue; a later rebuild keeps what
    // is left of it. Ticks are appended to fillerTimes, so RebuildFrom and Reset trim that list
    // first.
    if (fromHour == -1)
        RefillSpecialQueue();
    if (!CheckMapCanPlace())
    {
        schedule->Clear();
        return;
    }
    // 2. The earliest hour a station may take.
    const std::int32_t e = static_cast<std::int32_t>(std::ceil(world->GetClock()->GetHourOfDay()));
    const std::int32_t gap = world->GetMap()->GetMinGapHours();
    std::int32_t earliest = e < fromHour ? fromHour : gap;
    // With no game there is no zoom schedule: a failed placement fails at once.
    const float zoomEnd = game ? g_GameControllerHooks.GetZoomEndTime(game) : -1.0f;
    // 3.
    waveIndex = 0;
    nextPlanHour = 0;
    schedule->Clear();
    // Starts at the later of fromHour and the clock's rounded-up hour, so nothing is planned in
    // the past of the day.
    PlanWave(std::max(fromHour, e));
    // 4. Wave after wave until one fails whole.
    auto failed = quarn::New<IntList>();
    // kMaxWaves bounds the loop, because the last wave repeats and would otherwise go on as long
    // as stations find room.
    for (std::int32_t wave = 0; wave < kMaxWaves; ++wave)
    {
        std::int32_t given = 0;
        // The hour from which the current run without a station is measured, or -1 when there is
        // none. It starts anew with each wave.
        std::int32_t previous = -1;
        for (std::int32_t i = 0; i < schedule->Count(); ++i)
        {
            const ScheduleEntry entry = (*schedule)[i];
            const std::int32_t h = std::max(earliest, entry.hour);
            // Fills a stretch without stations with demand ticks. If kTickHours were 6, a failure
            // at hour 10 and an entry at hour 25 would give ticks at 16 and 22; the remaining 3
            // hours are too short for another.
            if (previous > 0)
                while (h - previous > kTickHours)
                {
                    previous += kTickHours;
                    fillerTimes->Add(static_cast<float>(previous) * kHourLength);
                }
            // A type given up earlier is not tried again, but it counts towards the wave having
            // failed whole.
            if (failed->Contains(entry.type))
            {
                ++given;
                previous = h;
                continue;
            }
            if (PlaceStation(h, entry.type, false, true, true))
            {
                lastScheduledTime = static_cast<float>(h) * kHourLength;
                // Keeps the map's minimum gap: the next entry is pushed back if its planned hour
                // comes sooner.
                earliest = h + gap;
                previous = -1;
                continue;
            }
            // A failure before the zoom has ended is not final: the type stays open for later
            // waves and the entry is not counted as given up.
            if (zoomEnd <= static_cast<float>(h) * kHourLength)
            {
                failed->Add(entry.type);
                ++given;
            }
            // Only the first failure of a run sets the start; a later one must not move it, or
            // ticks would be lost between close failures.
            if (previous < 0)
                previous = h;
        }
        // The second test lets an empty wave pass: there 0 == 0 holds, yet a later wave may still
        // have stations.
        if (given == schedule->Count() && given > 0)
            break;
        schedule->Clear();
        PlanWave(nextPlanHour);
    }
    // 5. No tick at or after the last scheduled station.
    for (std::int32_t i = 0; i < fillerTimes->Count(); ++i)
        if ((*fillerTimes)[i] >= lastScheduledTime)
        {
            // The first such tick and those behind it go, taken from the end. From that time on
            // DemandFactor grows with the clock instead. If no station was ever scheduled, the
            // time is still 0 and no tick remains.
            while (fillerTimes->Count() > i)
                fillerTimes->RemoveAt(fillerTimes->Count() - 1);
            break;
        }
    // The schedule is a working list; what lasts are the placed stations, lastScheduledTime and
    // fillerTimes.
    schedule->Clear();
}

void StationSpawner::RebuildFrom(Ref<quarn::Object> game, std::int32_t fromHour)
{
    // Keeps the ticks already passed, so ticksPassed still fits the list and demand does not jump,
    // and drops those ahead for replanning.
    while (fillerTimes->Count() > std::max(ticksPassed, 0))
        fillerTimes->RemoveAt(fillerTimes->Count() - 1);
    BuildSchedule(game, fromHour);
}

// ---- Demand ticks ----

void StationSpawner::Step()
{
    // Before the last scheduled station each call passes one tick at most, so after a jump in time
    // the count catches up over several calls. From that station on, all ticks count as passed.
    const float now = world->GetClock()->GetTime();
    if (now < lastScheduledTime)
    {
        if (ticksPassed < fillerTimes->Count() && now >= (*fillerTimes)[ticksPassed])
            ++ticksPassed;
        return;
    }
    ticksPassed = fillerTimes->Count();
}

float StationSpawner::DemandFactor()
{
    Ref<quarn::Object> game = GetGame();
    const float rate = game && world->IsModeOneForSpawnRate() ? kModeOneDemandRate : kDemandRate;
    // At a rate of 0.1, three passed ticks give 1.3. If the clock is also two kTickHoursF past the
    // last scheduled time, another 0.2 makes it 1.5. That second part needs a game with spawning
    // on.
    float factor = 1.0f + static_cast<float>(ticksPassed) * rate;
    const float now = world->GetClock()->GetTime();
    if (now > lastScheduledTime && game && g_GameControllerHooks.IsSpawningOn(game))
        factor += rate * (now - lastScheduledTime) / kTickHoursF;
    return factor;
}

// ---- Reset, stored state and the zone overlay ----

void StationSpawner::Reset()
{
    // Returns the spawner to an empty start but plans nothing: BuildSchedule must follow before
    // stations come. The two report flags stay set, so warnings are not repeated.
    for (const Ref<SpawnZone>& zone : *zones)
    {
        zone->GetStations()->Clear();
        zone->ClearUsed();
    }
    waveIndex = 0;
    nextPlanHour = 0;
    schedule->Clear();
    typeQueue->Clear();
    RefillSpecialQueue();
    lastScheduledTime = 0.0f;
    fillerTimes->Clear();
    ticksPassed = 0;
}

// The counterpart of the constructor that takes a stored state. The ticks are copied, so later
// planning does not alter the saved object. ticksPassed is left out, as Step brings it up to the
// clock again.
Ref<StoredSpawnerState> StationSpawner::GetStoredState()
{
    auto state = quarn::New<StoredSpawnerState>();
    state->SetLastScheduledTime(lastScheduledTime);
    for (float t : *fillerTimes)
        state->GetFillerTimes()->Add(t);
    return state;
}

std::int32_t StationSpawner::DrawZones(Ref<SceneContainer> overlay, std::int32_t renderGroup)
{
    // The unit square is 2 wide.
    constexpr float kSquareScale = 2.5f;
    const OmbraEngine::Color32 red(255, 0, 0, 255);
    std::int32_t drawn = 0;
    Ref<MeshData> square = ShapeLibrary::GetInstance()->GetUnitSquare();
    for (const Ref<SpawnZone>& zone : *zones)
        for (std::int32_t i = 0; i < zone->GetCandidateCount(); ++i)
        {
            // Each candidate gets a square 5 across, whether or not it is available at present.
            // The nodes share one mesh and belong to the overlay; the spawner keeps no reference
            // for removing them.
            auto node = quarn::New<MeshObjectNode>(square, renderGroup, world->GetVariant());
            node->set_Color(red);
            node->set_Scale(kSquareScale);
            node->SetPosition((*zone->candidates)[i].x, (*zone->candidates)[i].y);
            overlay->AddChild(node);
            ++drawn;
        }
    return drawn;
}

// ---- Class descriptions ----

void SpawnZone::QuarnDescribe(quarn::ClassBuilder<SpawnZone>& quarnBuilder)
{
    QUARN_FIELD(definition);
    QUARN_FIELD(candidates);
    QUARN_FIELD(validPoints);
    QUARN_FIELD(validCount);
    QUARN_FIELD(fallbackIndex);
    QUARN_FIELD(fallbackScore);
    QUARN_FIELD(usedPositions);
    QUARN_FIELD(usedCount);
    QUARN_FIELD(radius);
    QUARN_FIELD(stations);
    // Working buffers for Filter, hence private: candidateCoords must stay in step with
    // candidates.
    QUARN_FIELD(candidateCoords, quarn::FieldFlags::Private);
    QUARN_FIELD(acceptedCoords, quarn::FieldFlags::Private);
    QUARN_METHOD(GetDefinition);
    QUARN_METHOD(GetCandidateCount);
    QUARN_METHOD(GetValidCount);
    QUARN_METHOD(GetValidPoint);
    QUARN_METHOD(GetFallbackIndex);
    QUARN_METHOD(GetFallbackScore);
    QUARN_METHOD(GetUsedCount);
    QUARN_METHOD(GetUsedPosition);
    QUARN_METHOD(GetRadius);
    QUARN_METHOD(GetStations);
    QUARN_METHOD(MarkPositionUsed);
    QUARN_METHOD(FreePosition);
    QUARN_METHOD(ClearUsed);
    QUARN_METHOD(Filter);
    QUARN_METHOD(Availability);
    QUARN_METHOD(GetWeight);
    QUARN_METHOD(GetLimit);
    QUARN_METHOD(MayTakeMore);
    QUARN_METHOD(CountStationsSharing);
    QUARN_METHOD(FindRule, quarn::MethodFlags::Private);
}

void StationSpawner::QuarnDescribe(quarn::ClassBuilder<StationSpawner>& quarnBuilder)
{
    QUARN_FIELD(zones);
    QUARN_FIELD(waveIndex);
    QUARN_FIELD(nextPlanHour);
    QUARN_FIELD(schedule);
    QUARN_FIELD(typeQueue);
    QUARN_FIELD(specialQueue);
    QUARN_FIELD(lastScheduledTime);
    QUARN_FIELD(fillerTimes);
    QUARN_FIELD(ticksPassed);
    QUARN_FIELD(world);
    QUARN_FIELD(reportedMissing, quarn::FieldFlags::Private);
    QUARN_FIELD(reportedRange, quarn::FieldFlags::Private);
    QUARN_METHOD(MarkPositionUsed);
    QUARN_METHOD(FreePosition);
    QUARN_METHOD(RefillSpecialQueue);
    QUARN_METHOD(PlanWave);
    QUARN_METHOD(BuildSchedule);
    QUARN_METHOD(RebuildFrom);
    QUARN_METHOD(PlaceStation);
    QUARN_METHOD(Step);
    QUARN_METHOD(DemandFactor);
    QUARN_METHOD(Reset);
    QUARN_METHOD(GetStoredState);
    QUARN_METHOD(DrawZones);
    QUARN_METHOD(Detach);
    QUARN_METHOD(GetZones);
    QUARN_METHOD(GetZoneCount);
    QUARN_METHOD(GetZone);
    QUARN_METHOD(GetWaveIndex);
    QUARN_METHOD(GetNextPlanHour);
    QUARN_METHOD(GetSchedule);
    QUARN_METHOD(GetTypeQueue);
    QUARN_METHOD(GetSpecialQueue);
    QUARN_METHOD(GetLastScheduledTime);
    QUARN_METHOD(GetFillerTimes);
    QUARN_METHOD(GetTicksPassed);
    QUARN_METHOD(GetGame, quarn::MethodFlags::Private);
    QUARN_METHOD(Random, quarn::MethodFlags::Private);
    QUARN_METHOD(CheckMapCanPlace, quarn::MethodFlags::Private);
    QUARN_METHOD(RemoveVisibleTypes, quarn::MethodFlags::Private);
    QUARN_METHOD(IsUpgradeType, quarn::MethodFlags::Private);
    QUARN_METHOD(HasUpgradeCandidates, quarn::MethodFlags::Private);
    QUARN_METHOD(UpgradeIn, quarn::MethodFlags::Private);
    QUARN_METHOD(PlaceIn, quarn::MethodFlags::Private);
    QUARN_METHOD(ChooseWeighted, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::ScheduleEntry);
QUARN_DEFINE(Game::SpawnZone);
QUARN_DEFINE(Game::StationSpawner);
