#pragma once
// StationSpawner: which stations a game gets, when they appear and where.
// When a game starts it plans the map's waves of station types, gives every
// planned station an appearance hour and creates each future station at
// once (hidden until its hour, Station), at a point of one of the map's
// spawn zones; it also keeps the demand ticks that raise the passenger rate
// over time. Every world owns one (WorldController::spawner).
//
// Hours are whole game hours counted from time 0 (hour h is game time
// h x kHourLength); day = hour / 24.
//
// Index: the zone (SpawnZone: availability, weights and limits, used
// positions) and the schedule (waves, BuildSchedule, demand ticks) are in
// StationSpawner.cpp; PlaceStation and the upgrades in
// StationSpawnerPlacement.cpp.
//
// Contract:
// - Every draw (the special queue's shuffle, a wave's shuffle and jitter,
//   the upgrade chance, the zone and the point chosen) comes from the game's
//   SeededRandom (GameControllerHooks::GetRandom), in a fixed order, so a
//   replay or a challenge with the same seed builds the same schedule. A
//   world without a game draws from its own source.
// - Used positions grow without limit: every station placed anywhere on the
//   map counts in every zone, however many there are.
// - A request of type 0 takes the first entry of typeQueue; with the queue
//   empty it places nothing and returns null. A request of type 1016 takes
//   the last entry of the special queue; with it empty, null.
// - A map without zones, candidate points or waves places nothing; it is
//   reported once per spawner (Debug::LogWarning) and planning still ends.
// - A stored state whose filler times are negative, not finite or not in
//   ascending order (or whose last scheduled time is negative or not
//   finite) is refused with Debug::LogError; the spawner then starts from a
//   fresh state (no ticks, last scheduled time 0).
// - A wave whose days lie outside 0..kMaxWaveDays or whose jitter lies
//   outside 0..1 (or is not a number) is reported once (Debug::LogWarning)
//   and planned with the value held to its range: the hours stay within
//   reach and planning ends.
// - BuildSchedule stops at the first wave whose entries all fail after the
//   end of the game's zoom schedule, or after kMaxWaves waves: it never
//   hangs on a map whose stations cannot be placed.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/SeededRandom.h"
#include "Game/Network/Maps/SpawnZoneDef.h"
#include "Game/Network/World/StoredSpawnerState.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class SceneContainer;
class Station;
class WorldController;

// One planned station of the wave being placed: its hour and its type (a
// station type bit; kSpecialType stands for the special queue's next type).
struct ScheduleEntry
{
    std::int32_t hour = 0;
    std::int32_t type = 0;

    bool operator==(const ScheduleEntry&) const = default;

    QUARN_STRUCT("Game", ScheduleEntry)
    {
        QUARN_FIELD(hour);
        QUARN_FIELD(type);
    }
};

// The spawner's side of one spawn zone of the map: its candidate points, the
// result of the last availability test, the positions of every station
// placed on the map and the stations placed in this zone.
class SpawnZone final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using Rect = OmbraEngine::Rect;
    using StationList = quarn::List<quarn::Ref<Station>>;

    // The distance between stations for a radius factor of 1 at map scale 1.
    static constexpr float kBaseRadius = 180.0f;
    // In zone mode the radius is this share of the allowed rectangle's
    // smaller side.
    static constexpr float kZoneModeRadiusShare = 0.6f;

    quarn::Ref<SpawnZoneDef> definition;
    quarn::Ref<quarn::Array<Vector2>> candidates;
    quarn::Ref<quarn::Array<Vector2>> validPoints;
    std::int32_t validCount = 0;
    std::int32_t fallbackIndex = -1;
    float fallbackScore = -1.0f;
    // (x, y) pairs; the array doubles when full, usedCount pairs are in use.
    quarn::Ref<quarn::Array<float>> usedPositions;
    std::int32_t usedCount = 0;
    float radius = 0.0f;
    quarn::Ref<StationList> stations;
    // The candidates as (x, y) pairs and the filter's output, for the
    // native filter (sized once).
    quarn::Ref<quarn::Array<float>> candidateCoords;
    quarn::Ref<quarn::Array<float>> acceptedCoords;

    // The zone of a definition on a map of scale `mapScale`; a definition
    // without candidates gives a zone that never has a valid point.
    SpawnZone(quarn::Ref<SpawnZoneDef> zoneDefinition, float mapScale);

    quarn::Ref<SpawnZoneDef> GetDefinition() { return definition; }
    std::int32_t GetCandidateCount() { return candidates->Length(); }
    std::int32_t GetValidCount() { return validCount; }
    Vector2 GetValidPoint(std::int32_t i) { return (*validPoints)[i]; }
    std::int32_t GetFallbackIndex() { return fallbackIndex; }
    float GetFallbackScore() { return fallbackScore; }
    std::int32_t GetUsedCount() { return usedCount; }
    Vector2 GetUsedPosition(std::int32_t i);
    float GetRadius() { return radius; }
    quarn::Ref<StationList> GetStations() { return stations; }

    void MarkPositionUsed(float x, float y);
    // Removes the last used position equal to (x, y); later ones move down.
    void FreePosition(float x, float y);
    void ClearUsed();

    // The valid candidates for the rectangle `allowed`, the corner boxes
    // and the radius (the native filter, CullPointsToRects): validPoints,
    // validCount, and in zone mode the fallback. The count.
    std::int32_t Filter(Rect allowed, Rect topLeft, Rect topRight, float minDistance, bool zoneMode);
    // The zone's availability for the world at game time t: the rectangles
    // of the world's framing, the radius of the mode; see Filter.
    std::int32_t Availability(quarn::Ref<WorldController> world, bool zoneMode, float t);

    // The first rule whose mask shares a bit with the type and that applies
    // on the day: its weight (0 without one) and its limit (0 without one,
    // -1 no limit).
    float GetWeight(std::int32_t type, std::int32_t day);
    std::int32_t GetLimit(std::int32_t type, std::int32_t day);
    // The limit is -1, or fewer of the zone's stations share a bit with the
    // type than it.
    bool MayTakeMore(std::int32_t type, std::int32_t day);
    std::int32_t CountStationsSharing(std::int32_t mask);

    // Described in StationSpawner.cpp.
    QUARN_CLASS("Game", SpawnZone, quarn::Object);

private:
    quarn::Ref<ShapeRule> FindRule(std::int32_t type, std::int32_t day);
};

class StationSpawner final : public quarn::Object
{
public:
    using ZoneList = quarn::List<quarn::Ref<SpawnZone>>;
    using EntryList = quarn::List<ScheduleEntry>;
    using IntList = quarn::List<std::int32_t>;
    using FloatList = quarn::List<float>;
    using StationList = quarn::List<quarn::Ref<Station>>;

    // One game hour in game time.
    static constexpr float kHourLength = 0.8333333f;
    static constexpr std::int32_t kHoursPerDay = 24;
    // The type that stands for the special queue's next type.
    static constexpr std::int32_t kSpecialType = 1016;
    // A demand tick every this many hours of a gap after a failed placement.
    static constexpr std::int32_t kTickHours = 6;
    static constexpr float kTickHoursF = 6.0f;
    // Planning stops after this many waves.
    static constexpr std::int32_t kMaxWaves = 1000;
    // A wave lasts at most this many days (a longer or negative one in the
    // map data is reported and held to 0..kMaxWaveDays); its jitter is held
    // to 0..1.
    static constexpr std::int32_t kMaxWaveDays = 365;
    // The demand rate per tick, and in game mode 1.
    static constexpr float kDemandRate = 0.05f;
    static constexpr float kModeOneDemandRate = 0.01f;
    // A special type drawn as one of these may upgrade a station instead,
    // with the game tuning's upgrade chance (GameTuning::UpgradeChance; the
    // model keeps its own copy, the tuning tests hold the two together).
    static constexpr std::int32_t kUpgradeTypes[3] = {8, 256, 512};
    static constexpr float kUpgradeChance = 0.5f;
    // The stations an upgrade may turn: the masks of GameTuning's
    // UpgradeMasks that share a bit with kUpgradeMaskFilter.
    static constexpr std::int32_t kUpgradeMasks[3] = {1, 2, 4};
    static constexpr std::int32_t kUpgradeMaskFilter = 3;

    quarn::Ref<ZoneList> zones;
    std::int32_t waveIndex = 0;
    std::int32_t nextPlanHour = 0;
    quarn::Ref<EntryList> schedule;
    quarn::Ref<IntList> typeQueue;
    quarn::Ref<IntList> specialQueue;
    float lastScheduledTime = 0.0f;
    quarn::Ref<FloatList> fillerTimes;
    std::int32_t ticksPassed = 0;
    quarn::Ref<WorldController> world;
    // What is missing from the map, and a wave out of range, have been
    // reported.
    bool reportedMissing = false;
    bool reportedRange = false;

    // Empty lists; one zone per zone definition of the world's map.
    explicit StationSpawner(quarn::Ref<WorldController> owner);
    // The same, then the last scheduled time and the filler times of the
    // stored state (see the contract for a state that is refused).
    StationSpawner(quarn::Ref<WorldController> owner, quarn::Ref<StoredSpawnerState> stored);

    // ---- Used positions (every zone) ----
    void MarkPositionUsed(float x, float y);
    void FreePosition(float x, float y);

    // ---- The schedule ----
    // specialQueue = the map's special types, shuffled.
    void RefillSpecialQueue();
    // Plans the map's wave waveIndex from startHour into schedule.
    void PlanWave(std::int32_t startHour);
    // Plans and places every scheduled station (fromHour -1: a new game).
    void BuildSchedule(quarn::Ref<quarn::Object> game, std::int32_t fromHour);
    // Drops the demand ticks not yet passed, then BuildSchedule.
    void RebuildFrom(quarn::Ref<quarn::Object> game, std::int32_t fromHour);

    // ---- Placement (StationSpawnerPlacement.cpp) ----
    // One new station of `type` at `hour`, or an upgrade; the station, or
    // null when nothing was placed.
    quarn::Ref<Station> PlaceStation(std::int32_t hour, std::int32_t type, bool zoneMode, bool announce, bool flag);

    // ---- Demand ----
    // The per-frame tick count (the world runs it while the game's spawning
    // switch is on and the frame is not a replayed one).
    void Step();
    // 1 + rate x ticks, growing after the last scheduled time while spawning.
    float DemandFactor();

    void Reset();
    quarn::Ref<StoredSpawnerState> GetStoredState();
    // Every zone's candidate points as red 5 x 5 squares (map units) added
    // to the overlay container, drawn in the render group; the squares
    // added.
    std::int32_t DrawZones(quarn::Ref<SceneContainer> overlay, std::int32_t renderGroup);
    // Leaves the world (it is being destroyed).
    void Detach() { world = nullptr; }

    // ---- Queries ----
    quarn::Ref<ZoneList> GetZones() { return zones; }
    std::int32_t GetZoneCount() { return zones->Count(); }
    quarn::Ref<SpawnZone> GetZone(std::int32_t i) { return (*zones)[i]; }
    std::int32_t GetWaveIndex() { return waveIndex; }
    std::int32_t GetNextPlanHour() { return nextPlanHour; }
    quarn::Ref<EntryList> GetSchedule() { return schedule; }
    quarn::Ref<IntList> GetTypeQueue() { return typeQueue; }
    quarn::Ref<IntList> GetSpecialQueue() { return specialQueue; }
    float GetLastScheduledTime() { return lastScheduledTime; }
    quarn::Ref<FloatList> GetFillerTimes() { return fillerTimes; }
    std::int32_t GetTicksPassed() { return ticksPassed; }

    // Described in StationSpawner.cpp.
    QUARN_CLASS("Game", StationSpawner, quarn::Object);

private:
    quarn::Ref<quarn::Object> GetGame();
    // The game's source, else the world's.
    quarn::Ref<SeededRandom> Random();
    // Reports once that the map has nothing to place stations with; true
    // when it has (zones with candidates and waves).
    bool CheckMapCanPlace();
    // The types of the stations already visible that the first wave gives
    // back (PlanWave's first step); moves waveIndex on as they use d up.
    void RemoveVisibleTypes(quarn::Ref<IntList> types);
    bool IsUpgradeType(std::int32_t type);
    // Upgrade mode: the zone holds two or more stations of one of the
    // upgrade masks.
    bool HasUpgradeCandidates(quarn::Ref<SpawnZone> zone);
    quarn::Ref<Station> UpgradeIn(quarn::Ref<SpawnZone> zone, std::int32_t type, std::int32_t hour);
    quarn::Ref<Station> PlaceIn(quarn::Ref<SpawnZone> zone, std::int32_t type, std::int32_t hour, bool flag);
    quarn::Ref<SpawnZone> ChooseWeighted(quarn::Ref<ZoneList> list, float total, std::int32_t type, std::int32_t day);
};

}  // namespace Game
