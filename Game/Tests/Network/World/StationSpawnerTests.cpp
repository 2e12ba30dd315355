// The station spawner without the running player: the zone filter (the
// allowed rectangle with its edges, the corner boxes, the radius from used
// positions, the zone-mode fallback), the zone rules, used positions beyond
// any fixed size, wave planning, the upgrade path of a special type, the
// demand ticks and factor, stored states good and bad, and maps that cannot
// place anything. Placing new stations draws their shapes, which needs the
// running application: those tests are Tests/Player/StationSpawnerPlayerTests.cpp.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/StationSpawner.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/MapScheduleEntry.h"
#include "Game/Simulation/Map/ShapeRule.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/SpawnerTestSupport.h"
#include "Game/Tests/Support/WorldTestSupport.h"

namespace GameTests::station_spawner_tests
{
namespace
{

using Game::MapDefinition;
using Game::MapScheduleEntry;
using Game::ScheduleEntry;
using Game::SeededRandom;
using Game::ShapeRule;
using Game::SpawnZone;
using Game::SpawnZoneDef;
using Game::Station;
using Game::StationSpawner;
using Game::StoredSpawnerState;
using Game::WorldController;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

using namespace spawner_test_support;

// The game controller's answers, set by the test.
struct GameStandIn
{
    // The hook reads this on each call, so a test may swap or reseed the source after its world is
    // built.
    static inline Ref<SeededRandom> s_Random;
    static inline float s_ZoomEnd = 0.0f;
    static inline bool s_Spawning = true;
    static inline std::int32_t s_Mode = 0;

    // Starts from a copy of the present hooks and replaces the answers these tests depend on; the
    // remaining hooks keep theirs. The lambdas ignore the game object they are given, so an empty
    // object can serve as the game.
    static Game::GameControllerHooks Hooks()
    {
        Game::GameControllerHooks hooks = Game::g_GameControllerHooks;
        hooks.ZoomAt = [](Ref<quarn::Object>, float) { return 1.0f; };
        hooks.IsFixedAspect = [](Ref<quarn::Object>) { return false; };
        hooks.GetRandom = [](Ref<quarn::Object>) { return s_Random; };
        hooks.GetZoomEndTime = [](Ref<quarn::Object>) { return s_ZoomEnd; };
        hooks.IsSpawningOn = [](Ref<quarn::Object>) { return s_Spawning; };
        hooks.GetGameMode = [](Ref<quarn::Object>) { return s_Mode; };
        // The stand-in game never ends: its world's clock runs.
        hooks.IsGameOver = [](Ref<quarn::Object>) { return false; };
        return hooks;
    }
};

// A wave as the planning table gives it.
struct WaveRow
{
    std::int32_t days;
    // The share of the drawn hour against the evenly spaced one: 0 gives even hours, 1 gives drawn
    // hours.
    float jitter;
    std::vector<std::int32_t> types;
};

// Works on its own copy, so the caller's list keeps its order.
std::vector<std::int32_t> Sorted(std::vector<std::int32_t> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

class SpawnerTest : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so m_Restore has already saved the original hooks
    // when they are replaced here. The answers are static and are set again so that nothing
    // carries over from the test before.
    void SetUp() override
    {
        Game::g_GameControllerHooks = GameStandIn::Hooks();
        GameStandIn::s_Random = New<SeededRandom>(11);
        GameStandIn::s_ZoomEnd = 0.0f;
        GameStandIn::s_Spawning = true;
        GameStandIn::s_Mode = 0;
    }
    void TearDown() override { GameStandIn::s_Random = nullptr; }

    // A map on the network tests' theme, framed at its centre, ending its
    // zoom at 1, scale 1, with the waves, special types, zones and gap.
    static Ref<MapDefinition> Map(std::initializer_list<WaveRow> waves, std::initializer_list<std::int32_t> special,
                                  std::initializer_list<Ref<SpawnZoneDef>> zones, std::int32_t gap = 0)
    {
        Ref<MapDefinition> map = NetworkScope::TestMap();
        map->focusRect = Rect(0, 0, 0, 0);
        map->endZoom = 1.0f;
        map->scale = 1.0f;
        map->minGapHours = gap;
        for (const WaveRow& wave : waves)
            map->waves->Add(Wave(wave.days, wave.jitter, wave.types));
        for (std::int32_t type : special)
            map->specialTypes->Add(type);
        for (const Ref<SpawnZoneDef>& zone : zones)
            map->zoneDefs->Add(zone);
        return map;
    }

    // A world of a game on the map.
    static Ref<WorldController> GameWorld(Ref<MapDefinition> map)
    {
        // The world gets a random source of its own with seed 5, apart from the game's source that
        // the hooks hand out.
        auto world = New<WorldController>(map, New<SeededRandom>(5), 0, false);
        // An empty object is enough for the world to count as having a game; what it would answer
        // comes from GameStandIn.
        world->SetGame(New<quarn::Object>());
        return world;
    }

    // A station of the world already there, without a shape drawn, counted
    // among the zone's stations.
    static Ref<Station> ZoneStation(const Ref<WorldController>& world, const Ref<SpawnZone>& zone, std::int32_t shape,
                                    Vector2 at)
    {
        // Adding a station already marks its position as used in the spawner's zones. It does not
        // count the station towards this zone's limits, so the next line does that by hand.
        Ref<Station> station = world->AddStation(shape, 0, false, -1, true, at);
        zone->GetStations()->Add(station);
        return station;
    }

    // Declared before m_Restore, hence constructed first and destroyed last: the saved hooks are
    // put back while these surroundings still stand.
    WorldScope m_Surroundings;
    // Restores the hooks after SetUp replaced them; the stations' draw
    // layers answer as in the network tests.
    struct Restore
    {
        // Both members take their values before the constructor's body runs, so the old draw layer
        // query is saved before the body replaces it.
        Game::GameControllerHooks saved = Game::g_GameControllerHooks;
        decltype(Game::g_DrawLayerIndexQuery) layers = Game::g_DrawLayerIndexQuery;
        Restore()
        {
            Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return NetworkScope::kLayerBase + name; };
        }
        ~Restore()
        {
            Game::g_GameControllerHooks = saved;
            Game::g_DrawLayerIndexQuery = layers;
        }
    } m_Restore;
};

// ---- The zone filter ----

struct FilterCase
{
    const char* name;
    Rect allowed;
    // One of the two corner boxes that Filter takes; the test puts the other out of reach in each
    // case.
    Rect topLeft;
    std::vector<Vector2> used;
    float radius;
    // Turns off the corner boxes and allows a fallback when no candidate is valid.
    bool zoneMode;
    std::vector<Vector2> valid;
    // An index into the zone's candidates, not into the valid points; -1 stands for no fallback.
    std::int32_t fallbackIndex;
    // The squared distance from the fallback to its nearest used position, or -1 without a
    // fallback.
    float fallbackScore;
};

// A candidate is valid if it lies in the allowed rectangle, edges included, outside the corner
// boxes unless in zone mode, and at least the radius from every used position. Valid points keep
// the order of the candidates.
TEST_F(SpawnerTest, TheZoneFilter)
{
    // Holds none of the candidates, so a box set to it has no effect.
    const Rect far(5000, 5000, 10, 10);
    // With (0, 0) and (200, 0) used, the squared distances to the nearest one are 0, 10000, 0,
    // 10000 and 20000, so candidate 4 is the fallback. In the tie case (0, 0) and (200, 0) both
    // score 10000 against (100, 0), and index 0 stays. A radius of 100.5 shuts out the points 100
    // away but not (-100, -100), which is about 141 away.
    const FilterCase cases[] = {
        {"inside with the edges",
         Rect(0, 0, 200, 100),
         far,
         {},
         50,
         false,
         {{0, 0}, {100, 0}, {200, 0}, {0, 100}},
         -1,
         -1},
        {"a corner box keeps its points out",
         Rect(0, 0, 200, 100),
         Rect(150, -10, 100, 20),
         {},
         50,
         false,
         {{0, 0}, {100, 0}, {0, 100}},
         -1,
         -1},
        {"zone mode tests no box",
         Rect(0, 0, 200, 100),
         Rect(150, -10, 100, 20),
         {},
         50,
         true,
         {{0, 0}, {100, 0}, {200, 0}, {0, 100}},
         -1,
         -1},
        {"exactly the radius away is far enough",
         Rect(-150, -150, 400, 300),
         far,
         {{0, 0}},
         100,
         false,
         {{100, 0}, {200, 0}, {0, 100}, {-100, -100}},
         -1,
         -1},
        {"just inside the radius is not",
         Rect(-150, -150, 400, 300),
         far,
         {{0, 0}},
         100.5f,
         false,
         {{200, 0}, {-100, -100}},
         -1,
         -1},
        {"zone mode falls back to the farthest",
         Rect(-150, -150, 400, 300),
         far,
         {{0, 0}, {200, 0}},
         1000,
         true,
         {},
         4,
         20000},
        {"ties keep the first candidate", Rect(-50, -50, 300, 100), far, {{100, 0}}, 1000, true, {}, 0, 10000},
        {"no fallback outside zone mode", Rect(-150, -150, 400, 300), far, {{0, 0}, {200, 0}}, 1000, false, {}, -1, -1},
    };
    for (const FilterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The zone is built anew for each case because used positions stay with it.
        auto zone = New<SpawnZone>(ZoneDef(1, {{0, 0}, {100, 0}, {200, 0}, {0, 100}, {-100, -100}}, {}), 1.0f);
        for (Vector2 p : c.used)
            zone->MarkPositionUsed(p.x, p.y);
        // The number returned has to agree with the valid points the zone keeps for later calls.
        EXPECT_EQ(zone->Filter(c.allowed, c.topLeft, far, c.radius, c.zoneMode),
                  static_cast<std::int32_t>(c.valid.size()));
        std::vector<Vector2> valid;
        for (std::int32_t i = 0; i < zone->GetValidCount(); ++i)
            valid.push_back(zone->GetValidPoint(i));
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(zone->GetFallbackIndex(), c.fallbackIndex);
        EXPECT_EQ(zone->GetFallbackScore(), c.fallbackScore);
    }
}

TEST_F(SpawnerTest, TheRadiusComesFromTheDefinitionAndTheMapScale)
{
    Ref<SpawnZoneDef> definition = ZoneDef(1, {}, {});
    definition->SetRadiusFactor(0.5f);
    // The factor and the map scale both multiply a base of 180, here 0.5 x 0.7 x 180 = 63.
    EXPECT_FLOAT_EQ(New<SpawnZone>(definition, 0.7f)->GetRadius(), 0.5f * 0.7f * 180.0f);
    EXPECT_EQ(New<SpawnZone>(definition, 0.7f)->Filter(Rect(0, 0, 10, 10), Rect(), Rect(), 1, true), 0)
        << "no candidates, nothing valid and no fallback";
}

TEST_F(SpawnerTest, AvailabilityUsesTheWorldsRectanglesAndTheModesRadius)
{
    // 1024 x 768 points at zoom 1: the inner rectangle is the middle half
    // (512 x 384), its radius 0.6 x 384.
    Ref<MapDefinition> map = Map({}, {}, {ZoneDef(1, {{0, 0}, {230, 0}, {231, 0}, {500, 0}}, {})});
    Ref<WorldController> world = GameWorld(map);
    Ref<SpawnZone> zone = world->GetSpawner()->GetZone(0);
    // Rules out the candidate (0, 0) itself and is the position from which the distances of the
    // others are measured.
    zone->MarkPositionUsed(0, 0);
    // The inner rectangle ends at x 256 from the centre, so (231, 0) is inside it. (230, 0) is
    // also inside but falls short of the radius by 0.4.
    EXPECT_EQ(zone->Availability(world, true, 10.0f), 1) << "(231, 0) lies beyond 230.4; (500, 0) outside";
    EXPECT_EQ(zone->GetValidPoint(0), Vector2(231, 0));
    // The safe rectangle reaches x 414.5; the zone's own radius is 180.
    EXPECT_EQ(zone->Availability(world, false, 10.0f), 2);
    // Against 180 both 230 and 231 are far enough. (500, 0) is still outside and (0, 0) is used,
    // which leaves two points, (230, 0) first.
    EXPECT_EQ(zone->GetValidPoint(0), Vector2(230, 0));
}

// ---- Rules and used positions ----

TEST_F(SpawnerTest, TheFirstMatchingRuleGivesWeightAndLimit)
{
    // A rule lists type, weight, limit and the day it comes into force. A star has no rule of its
    // own and goes by the kSpecial ones. On day 3 the first of them is not yet in force, so the
    // second gives weight 0.5 and limit 0; from day 4 the first one wins.
    Ref<MapDefinition> map =
        Map({}, {}, {ZoneDef(1, {}, {{kCircle, 3}, {kTriangle, 2, 1}, {kSpecial, 1, 2, 4}, {kSpecial, 0.5f, 0}})});
    Ref<WorldController> world = GameWorld(map);
    Ref<SpawnZone> zone = world->GetSpawner()->GetZone(0);
    struct Case
    {
        const char* name;
        std::int32_t type, day;
        float weight;
        std::int32_t limit;
        bool more;
    };
    // A limit of -1 means none, while a limit of 0 refuses every station of the type even though
    // its weight is above 0.
    const Case before[] = {
        {"no limit", kCircle, 0, 3, -1, true},
        {"a limit of 1 with none", kTriangle, 0, 2, 1, true},
        {"a rule not yet in force", kStar, 3, 0.5f, 0, false},
        {"from its day on", kStar, 4, 1, 2, true},
        {"no rule: nothing", kSquare, 0, 0, 0, false},
    };
    for (const Case& c : before)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zone->GetWeight(c.type, c.day), c.weight);
        EXPECT_EQ(zone->GetLimit(c.type, c.day), c.limit);
        EXPECT_EQ(zone->MayTakeMore(c.type, c.day), c.more);
    }
    // MayTakeMore compares the limit with the stations the zone holds of that type, so one
    // triangle uses up the limit of 1 and leaves circles alone.
    ZoneStation(world, zone, kTriangle, Vector2(0, 0));
    EXPECT_FALSE(zone->MayTakeMore(kTriangle, 0)) << "the limit of 1 is reached";
    EXPECT_TRUE(zone->MayTakeMore(kCircle, 0));
}

// Each zone keeps its own list of used positions, and the spawner's calls change the lists of all
// zones. Both are checked after the marks; the second stands for them after the frees.
TEST_F(SpawnerTest, UsedPositionsGrowPastAnyFixedSizeAndFreeTheLastEqualOne)
{
    Ref<MapDefinition> map = Map({}, {}, {ZoneDef(1, {{0, 0}}, {}), ZoneDef(2, {{0, 0}}, {})});
    Ref<StationSpawner> spawner = GameWorld(map)->GetSpawner();
    for (std::int32_t i = 0; i < 300; ++i)
        spawner->MarkPositionUsed(static_cast<float>(i % 7), static_cast<float>(i));
    // Repeats entry 1 as entry 300. Equal positions are kept twice, so two stations on one spot
    // each have an entry to free.
    spawner->MarkPositionUsed(1, 1);
    for (const Ref<SpawnZone>& zone : *spawner->GetZones())
    {
        ASSERT_EQ(zone->GetUsedCount(), 301);
        // 299 % 7 is 5, so this entry is (5, 299).
        EXPECT_EQ(zone->GetUsedPosition(299), Vector2(299 % 7, 299));
    }
    spawner->FreePosition(1, 1);  // entry 1 and entry 300 are (1, 1): the last goes
    spawner->FreePosition(9, 9);  // none equal: nothing
    Ref<SpawnZone> zone = spawner->GetZone(1);
    EXPECT_EQ(zone->GetUsedCount(), 300);
    EXPECT_EQ(zone->GetUsedPosition(1), Vector2(1, 1));
    // Had the first (1, 1) been freed instead, the entries behind it would have moved down and (5,
    // 299) would stand at index 298.
    EXPECT_EQ(zone->GetUsedPosition(299), Vector2(299 % 7, 299));
    // Only entry 0 is (0, 0), since the y values of the 300 marks all differ.
    spawner->FreePosition(0, 0);
    EXPECT_EQ(zone->GetUsedCount(), 299);
    EXPECT_EQ(zone->GetUsedPosition(0), Vector2(1, 1)) << "later entries move down";
}

TEST_F(SpawnerTest, TheWorldMarksEveryStationItAddsAsUsed)
{
    Ref<MapDefinition> map = Map({}, {}, {ZoneDef(1, {{0, 0}}, {})});
    Ref<WorldController> world = GameWorld(map);
    world->AddStation(kCircle, 0, false, -1, true, Vector2(40, -20));
    EXPECT_EQ(world->GetSpawner()->GetZone(0)->GetUsedCount(), 1);
    EXPECT_EQ(world->GetSpawner()->GetZone(0)->GetUsedPosition(0), Vector2(40, -20));
}

// ---- Planning a wave ----

struct WaveCase
{
    const char* name;
    std::vector<WaveRow> waves;
    std::vector<std::int32_t> special;
    // The index the spawner starts from; nextWave is the one it must hold after planning.
    std::int32_t waveIndex;
    std::int32_t startHour;
    std::vector<std::int32_t> hours;
    std::vector<std::int32_t> types;  // sorted: their order is shuffled
    std::int32_t nextPlanHour;
    std::int32_t nextWave;
};

// A wave's hours are cut into equal steps and each entry sits in the middle of its step. Four
// types in 48 hours make steps of 12 with middles at 6, 18, 30 and 42; from hour 10 these are 16,
// 28, 40 and 52, and the next wave is planned at 58.
TEST_F(SpawnerTest, PlanningAWave)
{
    const WaveRow four{2, 0.0f, {kCircle, kTriangle, kSquare, kCircle}};
    // When entries are dropped the time shrinks with them. Two of three left of 48 hours make 32,
    // divided by the original three into whole steps of 10: the entries sit at 5 and 15 and the
    // next plan is at 30. A wave left with nothing keeps its full time, 7 + 72 = 79. After the
    // last wave the index stays where it is.
    const WaveCase cases[] = {
        {"four types over two days from hour 10",
         {four},
         {},
         0,
         10,
         {16, 28, 40, 52},
         {kCircle, kCircle, kTriangle, kSquare},
         58,
         0},
        {"special entries beyond the queue are dropped",
         {{2, 0.0f, {kSpecial, kCircle, kSpecial}}},
         {kStar},
         0,
         0,
         {5, 15},
         {kCircle, kSpecial},
         30,
         0},
        {"a wave left empty only passes its time", {{3, 0.0f, {kSpecial}}}, {}, 0, 7, {}, {}, 79, 0},
        // No span to draw from: every entry at the start, not a draw past it.
        {"a wave of no days", {{0, 0.5f, {kCircle, kTriangle}}}, {}, 0, 7, {7, 7}, {kCircle, kTriangle}, 7, 0},
        {"the next wave",
         {four, {1, 0.0f, {kTriangle}}},
         {},
         0,
         0,
         {6, 18, 30, 42},
         {kCircle, kCircle, kTriangle, kSquare},
         48,
         1},
        {"the last wave repeats",
         {four, {1, 0.0f, {kTriangle, kTriangle}}},
         {},
         1,
         24,
         {30, 42},
         {kTriangle, kTriangle},
         48,
         1},
    };
    for (const WaveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto map = Map({}, {}, {});
        for (const WaveRow& wave : c.waves)
            map->waves->Add(Wave(wave.days, wave.jitter, wave.types));
        Ref<StationSpawner> spawner = GameWorld(map)->GetSpawner();
        // The map lists no special types, so the queue holds exactly what the case puts there.
        // PlanWave reads its size but these entries still have to be placed later.
        for (std::int32_t type : c.special)
            spawner->GetSpecialQueue()->Add(type);
        // Written directly, so a case can begin at a later wave without planning the earlier ones.
        spawner->waveIndex = c.waveIndex;
        spawner->PlanWave(c.startHour);
        std::vector<std::int32_t> hours, types;
        // Hours are compared in the order of the schedule and must ascend as listed; the types are
        // paired with them at random and are therefore sorted first.
        for (const ScheduleEntry& entry : *spawner->GetSchedule())
        {
            hours.push_back(entry.hour);
            types.push_back(entry.type);
        }
        EXPECT_EQ(hours, c.hours);
        EXPECT_EQ(Sorted(types), c.types);
        EXPECT_EQ(spawner->GetNextPlanHour(), c.nextPlanHour);
        EXPECT_EQ(spawner->GetWaveIndex(), c.nextWave);
    }
}

TEST_F(SpawnerTest, JitterBlendsTheEvenHoursWithSortedDrawsOfTheGamesSource)
{
    // Each call plans on a new world, so a result depends on the jitter and the seed alone.
    auto plan = [this](float jitter, std::int32_t seed) {
        Ref<StationSpawner> spawner = GameWorld(Map({{1, jitter, {1, 1, 1, 1}}}, {}, {}))->GetSpawner();
        // Replaced after the world is built, so draws made while building it cannot shift the
        // sequence the plan starts from.
        GameStandIn::s_Random = New<SeededRandom>(seed);
        spawner->PlanWave(0);
        std::vector<std::int32_t> hours;
        for (const ScheduleEntry& entry : *spawner->GetSchedule())
            hours.push_back(entry.hour);
        return hours;
    };
    const std::vector<std::int32_t> drawn = plan(1.0f, 21);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
    // The wave is one day from hour 0, so hour 24 already belongs to the next plan.
    for (std::int32_t hour : drawn)
        EXPECT_TRUE(hour >= 0 && hour < 24) << hour;
    EXPECT_EQ(plan(1.0f, 21), drawn) << "the same seed, the same hours";
    EXPECT_NE(plan(1.0f, 22), drawn);
    // Without jitter the seed has no influence: 24 hours in four steps of 6, with middles at 3, 9,
    // 15 and 21.
    EXPECT_EQ(plan(0.0f, 21), (std::vector<std::int32_t>{3, 9, 15, 21}));
    // Half-way: (even + drawn) / 2, half hours to the even hour.
    const std::vector<std::int32_t> half = plan(0.5f, 21);
    const std::int32_t evens[] = {3, 9, 15, 21};
    // The expected value rounds as std::nearbyint does in its default mode. An even hour 3 with a
    // drawn hour 2 gives 2.5, which becomes 2 and not 3.
    for (std::size_t i = 0; i < half.size(); ++i)
        EXPECT_EQ(half[i], static_cast<std::int32_t>(std::nearbyint((evens[i] + drawn[i]) * 0.5))) << i;
}

TEST_F(SpawnerTest, TheFirstWaveGivesBackTheTypesOfStationsAlreadyThere)
{
    // Two stations there and no preset: both count against the first wave,
    // which runs empty and moves on to the second.
    Ref<MapDefinition> map = Map({{1, 0.0f, {kCircle}}, {1, 0.0f, {kTriangle, kSquare, kSquare}}}, {}, {});
    Ref<WorldController> world = GameWorld(map);
    // Added through the world without touching the spawner's zones: the map has none, and the
    // count goes by the world's stations.
    world->AddStation(kCircle, 0, false, -1, true, Vector2(0, 0));
    world->AddStation(kSquare, 0, false, -1, true, Vector2(50, 0));
    Ref<StationSpawner> spawner = world->GetSpawner();
    spawner->PlanWave(0);
    std::vector<std::int32_t> types;
    for (const ScheduleEntry& entry : *spawner->GetSchedule())
        types.push_back(entry.type);
    EXPECT_EQ(Sorted(types), (std::vector<std::int32_t>{kTriangle, kSquare}));
    // Two of its three types left: 16 of its 24 hours, in steps of 16 / 3.
    EXPECT_EQ(spawner->GetNextPlanHour(), 15);
    // The second wave is the last one, so the index stays on it after planning.
    EXPECT_EQ(spawner->GetWaveIndex(), 1);
}

// ---- Requests that place nothing, and upgrades ----

TEST_F(SpawnerTest, RequestsThatPlaceNothing)
{
    Ref<MapDefinition> map = Map({}, {}, {ZoneDef(1, {{0, 0}}, {{kCircle, 1, 1}})});
    Ref<WorldController> world = GameWorld(map);
    Ref<StationSpawner> spawner = world->GetSpawner();
    // Type 0 asks for the front of the type queue and kSpecial for the front of the special queue.
    // With the queue empty there is no type to place, and the call returns null.
    EXPECT_FALSE(spawner->PlaceStation(10, 0, false, true, true)) << "type 0 with an empty type queue";
    EXPECT_FALSE(spawner->PlaceStation(10, kSpecial, false, true, true)) << "an empty special queue";
    // Far from the only candidate, so the request below fails because of the limit and not because
    // of the distance to a used position.
    ZoneStation(world, spawner->GetZone(0), kCircle, Vector2(500, 500));
    EXPECT_FALSE(spawner->PlaceStation(10, kCircle, false, true, true)) << "the zone's limit is reached";
    spawner->GetTypeQueue()->Add(kTriangle);
    EXPECT_FALSE(spawner->PlaceStation(10, 0, false, true, true)) << "no rule for the queue's type";
    // The type is read from the queue first and removed only after a placement succeeds, so a
    // refused request can be tried again later.
    EXPECT_EQ(spawner->GetTypeQueue()->Count(), 1) << "kept when nothing was placed";
    // The one station is the circle added by hand; none of the refused requests left one behind.
    EXPECT_EQ(world->stations->Count(), 1);
}

TEST_F(SpawnerTest, AFullZoneStillServesAnUpgrade)
{
    // Every candidate within the radius of a used position: no valid point.
    Ref<MapDefinition> map = Map({}, {}, {ZoneDef(1, {{0, 0}, {10, 0}}, {{kCross, 1}})});
    Ref<WorldController> world = GameWorld(map);
    Ref<StationSpawner> spawner = world->GetSpawner();
    Ref<SpawnZone> zone = spawner->GetZone(0);
    // Two stations of one shape are needed for an upgrade. They also stand on both candidates,
    // which leaves the zone no free point for a placement.
    Ref<Station> first = ZoneStation(world, zone, kCircle, Vector2(0, 0));
    Ref<Station> second = ZoneStation(world, zone, kCircle, Vector2(10, 0));

    // A draw of 0.99 is no upgrade: a placement, which the full zone cannot
    // take.
    spawner->GetSpecialQueue()->Add(kCross);
    // Seeded right before the call, because each draw moves the source on and an earlier draw
    // would change the outcome.
    GameStandIn::s_Random->SetSeed(kDrawsHigh);
    EXPECT_FALSE(spawner->PlaceStation(30, kSpecial, false, true, true));
    EXPECT_EQ(spawner->GetSpecialQueue()->Count(), 1) << "kept when nothing was placed";

    // A draw of 0 is below the chance: one of the two circles becomes a cross
    // at hour 30, no station is added and the special entry is used.
    GameStandIn::s_Random->SetSeed(kDrawsZero);
    // Returns a station that was there before, not a new one. Either circle may be the one chosen,
    // so the check accepts both.
    Ref<Station> upgraded = spawner->PlaceStation(30, kSpecial, false, true, true);
    ASSERT_TRUE(upgraded);
    EXPECT_TRUE(upgraded == first || upgraded == second);
    EXPECT_EQ(upgraded->GetPendingShape(), kCross);
    // The shape is only pending: it carries the time of hour 30 on the world's beat, and GetShape
    // still answers with the old one until then.
    EXPECT_FLOAT_EQ(upgraded->GetPendingShapeTime(), world->TimeOfBeat(30, 0, Station::kShapeChangeEvent, kCross, 0));
    EXPECT_EQ(upgraded->GetShape(), kCircle) << "until hour 30";
    EXPECT_EQ(spawner->GetSpecialQueue()->Count(), 0);
    EXPECT_EQ(world->stations->Count(), 2);
}

TEST_F(SpawnerTest, OnlyTheUpgradeTypesUpgradeAndOnlyTwoOfAKind)
{
    // The only candidate is taken by the first circle, so a request that finds no upgrade cannot
    // succeed as a placement either.
    Ref<MapDefinition> map = Map({}, {}, {ZoneDef(1, {{0, 0}}, {{kSpecial, 1}})});
    Ref<WorldController> world = GameWorld(map);
    Ref<StationSpawner> spawner = world->GetSpawner();
    Ref<SpawnZone> zone = spawner->GetZone(0);
    // One circle and one triangle are each too few for an upgrade. The two squares are enough in
    // number but are of a kind that the star's mask does not accept.
    ZoneStation(world, zone, kCircle, Vector2(0, 0));
    ZoneStation(world, zone, kTriangle, Vector2(10, 0));
    ZoneStation(world, zone, kSquare, Vector2(20, 0));
    ZoneStation(world, zone, kSquare, Vector2(30, 0));
    // Two squares are of the third mask, which bits 0 and 1 leave out.
    spawner->GetSpecialQueue()->Add(kStar);
    GameStandIn::s_Random->SetSeed(kDrawsZero);
    EXPECT_FALSE(spawner->PlaceStation(30, kSpecial, false, true, true));
    for (const Ref<Station>& station : *world->stations)
        EXPECT_EQ(station->GetPendingShape(), 0);
    // 16 is a special type but no upgrade type: never an upgrade.
    spawner->GetSpecialQueue()->Clear();
    spawner->GetSpecialQueue()->Add(16);
    // Makes a pair of circles, the pair that served the cross in the test above. What stands in
    // the way now is the type 16 itself.
    ZoneStation(world, zone, kCircle, Vector2(40, 0));
    // Puts the draw back at 0, so a refusal cannot be explained by a high draw.
    GameStandIn::s_Random->SetSeed(kDrawsZero);
    EXPECT_FALSE(spawner->PlaceStation(30, kSpecial, false, true, true));
    for (const Ref<Station>& station : *world->stations)
        EXPECT_EQ(station->GetPendingShape(), 0);
}

// ---- Demand ----

struct DemandCase
{
    // The expected values are read after the last frame, with the clock still at that frame's
    // time.
    const char* name;
    std::int32_t mode;
    bool spawning;
    std::vector<float> frames;  // the clock time of each step
    std::int32_t ticks;
    float factor;
};

// Each tick adds 0.05 to a factor of 1, or 0.01 in game mode 1. Past the last scheduled station it
// also grows by one more such share for every 6 seconds, as long as spawning is on.
TEST_F(SpawnerTest, DemandTicksAndFactor)
{
    // Ticks at 10 and 20; the last scheduled station at 30.
    const DemandCase cases[] = {
        {"before the first tick", 0, true, {5}, 0, 1.0f},
        {"one tick a frame", 0, true, {25}, 1, 1.05f},
        {"the next frame the next", 0, true, {25, 25}, 2, 1.1f},
        {"game mode 1", 1, true, {25, 25}, 2, 1.02f},
        {"after the last station it grows", 0, true, {40}, 2, 1.1f + 0.05f * 10.0f / 6.0f},
        {"only while spawning", 0, false, {40}, 2, 1.1f},
        {"in mode 1 more slowly", 1, true, {40}, 2, 1.02f + 0.01f * 10.0f / 6.0f},
    };
    for (const DemandCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameStandIn::s_Mode = c.mode;
        GameStandIn::s_Spawning = c.spawning;
        Ref<WorldController> world = GameWorld(Map({}, {}, {}));
        Ref<StationSpawner> spawner = world->GetSpawner();
        spawner->fillerTimes->Add(10.0f);
        spawner->fillerTimes->Add(20.0f);
        spawner->lastScheduledTime = 30.0f;
        for (float t : c.frames)
        {
            // The clock is set first, because Step compares the ticks with the world's time and
            // takes no time of its own.
            world->GetClock()->SetTime(t);
            spawner->Step();
        }
        EXPECT_EQ(spawner->GetTicksPassed(), c.ticks);
        EXPECT_NEAR(spawner->DemandFactor(), c.factor, 1e-5f);
    }
}

// Goes through the world's own Update instead of calling Step, so it covers the conditions under
// which the world steps its spawner at all.
TEST_F(SpawnerTest, TheWorldCountsTicksInItsFramesAndRaisesItsRateByTheFactor)
{
    struct Case
    {
        const char* name;
        bool spawning;
        bool replayed;
        std::int32_t ticks;
    };
    const Case cases[] = {
        {"a frame of a game whose spawner runs", true, false, 1},
        {"a replayed frame", true, true, 0},
        {"the spawner switched off", false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameStandIn::s_Spawning = c.spawning;
        Ref<MapDefinition> map = Map({}, {}, {});
        // The base of the spawn rate. One tick counted raises it to 2 x 1.05 = 2.1; with no tick
        // it stays at 2.
        map->elementSize = 2.0f;
        Ref<WorldController> world = GameWorld(map);
        Ref<StationSpawner> spawner = world->GetSpawner();
        spawner->fillerTimes->Add(1.0f);
        // Later than the clock's 5 seconds, so the growth after the last station plays no part in
        // the rate.
        spawner->lastScheduledTime = 10.0f;
        world->GetClock()->SetTime(5.0f);
        world->Update(New<Game::TimeStep>(), c.replayed);
        EXPECT_EQ(spawner->GetTicksPassed(), c.ticks);
        EXPECT_FLOAT_EQ(world->GetSpawnRate(), 2.0f * (1.0f + 0.05f * static_cast<float>(c.ticks)));
    }
    Ref<MapDefinition> map = Map({}, {}, {});
    map->elementSize = 2.0f;
    // No SetGame here: the rate must come from the map without asking a game, however late the
    // clock is.
    auto alone = New<WorldController>(map, New<SeededRandom>(5), 0, false);
    alone->GetClock()->SetTime(50.0f);
    EXPECT_EQ(alone->GetSpawnRate(), 2.0f) << "without a game, the map's rate";
}

TEST_F(SpawnerTest, RebuildingDropsOnlyTheTicksNotYetPassed)
{
    Ref<WorldController> world = GameWorld(Map({}, {}, {}));
    Ref<StationSpawner> spawner = world->GetSpawner();
    for (float t : {10.0f, 20.0f, 30.0f})
        spawner->fillerTimes->Add(t);
    spawner->lastScheduledTime = 40.0f;
    world->GetClock()->SetTime(15.0f);
    // Counts the tick at 10. The ticks at 20 and 30 are still ahead at time 15.
    spawner->Step();
    LogCapture log;  // the map has no wave: reported, nothing planned
    spawner->RebuildFrom(world->GetGame(), 20);
    // The passed tick has to stay in the list, because the count of passed ticks refers to the
    // entries at its front.
    ASSERT_EQ(spawner->GetFillerTimes()->Count(), 1);
    EXPECT_EQ((*spawner->GetFillerTimes())[0], 10.0f);
}

// ---- Stored states ----

TEST_F(SpawnerTest, StoredStatesAreCheckedBeforeTheyAreTakenBack)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float last;
        std::vector<float> fillers;
        const char* problem;  // null: taken back
    };
    // Entries are counted from 0: in 5, 20, 10 the last one is smaller than its neighbour, so
    // entry 2 is reported.
    const Case cases[] = {
        {"ascending, equal neighbours allowed", 50, {5, 10, 10, 20}, nullptr},
        {"a negative tick", 50, {5, -1, 20}, "its filler time 1 (-1.000000) is not a game time"},
        {"out of order", 50, {5, 20, 10}, "its filler times are not in ascending order at entry 2"},
        {"not a number", 50, {nan}, "its filler time 0 (nan) is not a game time"},
        {"a negative last time", -3, {}, "its last scheduled time -3.000000 is not a game time"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto stored = New<StoredSpawnerState>();
        stored->SetLastScheduledTime(c.last);
        for (float t : c.fillers)
            stored->GetFillerTimes()->Add(t);
        // In place before the spawner is constructed, since the state is checked, and a refusal
        // logged, in the constructor.
        LogCapture log;
        auto world = GameWorld(Map({}, {}, {}));
        // A second spawner for the same world, because the one the world built for itself did not
        // receive the stored state.
        auto spawner = New<StationSpawner>(world, stored);
        if (!c.problem)
        {
            EXPECT_TRUE(log.Texts().empty());
            EXPECT_EQ(spawner->GetLastScheduledTime(), c.last);
            ASSERT_EQ(spawner->GetFillerTimes()->Count(), static_cast<std::int32_t>(c.fillers.size()));
            // Asking for the state again must give back what was taken, so saving after a load
            // loses nothing.
            Ref<StoredSpawnerState> again = spawner->GetStoredState();
            EXPECT_EQ(again->GetLastScheduledTime(), c.last);
            EXPECT_EQ(again->GetFillerTimes()->Count(), static_cast<std::int32_t>(c.fillers.size()));
            continue;
        }
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
        EXPECT_EQ(log.Lines()[0].text, std::string("StationSpawner: the stored spawner state is refused: ") +
                                           c.problem + "; the spawner starts afresh");
        // Back to 0 even in the cases where the last time of 50 was valid by itself and the filler
        // times were at fault.
        EXPECT_EQ(spawner->GetLastScheduledTime(), 0.0f);
        EXPECT_EQ(spawner->GetFillerTimes()->Count(), 0);
    }
}

TEST_F(SpawnerTest, AStoredStateRoundTripsAndRefusesACountPastItsBytes)
{
    auto state = New<StoredSpawnerState>();
    state->SetLastScheduledTime(12.5f);
    state->GetFillerTimes()->Add(2.5f);
    state->GetFillerTimes()->Add(7.5f);
    auto stream = New<quarn::MemoryStream>();
    state->Write(New<quarn::BinaryWriter>(stream));
    // Four bytes for the last time, four for the count and four for each of the two filler times,
    // 16 in all. A change of this layout would leave states already stored unreadable.
    ASSERT_EQ(stream->get_Length(), 4 + 4 + 2 * 4);
    // Writing leaves the position at the end, so it is moved back to the start before reading.
    stream->set_Position(0);
    Ref<StoredSpawnerState> back = StoredSpawnerState::Read(New<quarn::BinaryReader>(stream));
    EXPECT_EQ(back->GetLastScheduledTime(), 12.5f);
    ASSERT_EQ(back->GetFillerTimes()->Count(), 2);
    EXPECT_EQ((*back->GetFillerTimes())[1], 7.5f);

    auto bad = New<quarn::MemoryStream>();
    auto writer = New<quarn::BinaryWriter>(bad);
    writer->Write(1.0f);
    // The count promises a million floats while the stream ends right behind it. Read has to
    // refuse this with its own message.
    writer->Write(std::int32_t(1000000));
    bad->set_Position(0);
    try
    {
        StoredSpawnerState::Read(New<quarn::BinaryReader>(bad));
        ADD_FAILURE() << "a count past the bytes is read";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::IOException>()) << e.what();
        EXPECT_EQ(e.GetException()->get_Message()->ToUtf8(),
                  "The stored spawner state lists 1000000 filler times, more than its data holds");
    }
}

// ---- Maps that cannot place ----

TEST_F(SpawnerTest, AMapWithoutZonesPointsOrWavesPlacesNothingAndSaysSoOnce)
{
    struct Case
    {
        const char* name;
        Ref<MapDefinition> map;
        const char* missing;
    };
    const Case cases[] = {
        {"no wave", Map({}, {}, {ZoneDef(1, {{0, 0}}, {{kCircle, 1}})}), "no wave"},
        {"no zone", Map({{1, 0.0f, {kCircle}}}, {}, {}), "no spawn zone"},
        {"no candidate point", Map({{1, 0.0f, {kCircle}}}, {}, {ZoneDef(1, {}, {{kCircle, 1}})}),
         "no candidate point in its spawn zones"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.map->id = quarn::Str("nowhere");
        Ref<WorldController> world = GameWorld(c.map);
        // Begins after the world is built, so the single line expected below comes from the two
        // BuildSchedule calls.
        LogCapture log;
        world->GetSpawner()->BuildSchedule(world->GetGame(), -1);
        // The second call starts from another hour and must still add no message, as the spawner
        // remembers that it has reported this map.
        world->GetSpawner()->BuildSchedule(world->GetGame(), 10);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Warning);
        EXPECT_EQ(log.Lines()[0].text,
                  std::string("StationSpawner: the map 'nowhere' has ") + c.missing + "; no station is placed");
        EXPECT_EQ(world->stations->Count(), 0);
        EXPECT_EQ(world->GetSpawner()->GetSchedule()->Count(), 0);
    }
}

// A wave's length is held between 0 and 365 days, and a jitter below 0 or not a number counts as
// 0. The wave is still planned with the corrected values.
TEST_F(SpawnerTest, AWaveOutOfRangeIsReportedOnceAndHeldToItsRange)
{
    struct Case
    {
        const char* name;
        WaveRow wave;
        std::vector<std::int32_t> hours;
        std::int32_t nextPlanHour;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A length held to 0 days puts both circles at hour 0. One held to 365 days spans 8760 hours,
    // with its single circle in the middle at 4380. Without jitter two circles in one day sit at 6
    // and 18.
    const Case cases[] = {
        {"a negative length", {-3, 0.0f, {kCircle, kCircle}}, {0, 0}, 0},
        {"a length past a year", {2000000000, 0.0f, {kCircle}}, {365 * 12}, 365 * 24},
        {"a jitter not a number", {1, nan, {kCircle, kCircle}}, {6, 18}, 24},
        {"a jitter below 0", {1, -4.0f, {kCircle, kCircle}}, {6, 18}, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto map = Map({c.wave}, {}, {});
        map->id = quarn::Str("odd");
        Ref<StationSpawner> spawner = GameWorld(map)->GetSpawner();
        LogCapture log;
        spawner->PlanWave(0);
        // The map's only wave repeats, so the same wave is planned again from hour 0. The entries
        // are added a second time, but the warning is not.
        spawner->PlanWave(0);
        ASSERT_EQ(log.Lines().size(), 1u) << "once";
        EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Warning);
        // Compares the beginning of the text alone: rfind with position 0 finds a match there or
        // nowhere.
        EXPECT_EQ(log.Lines()[0].text.rfind("StationSpawner: wave 0 of the map 'odd' lasts ", 0), 0u)
            << log.Lines()[0].text;
        std::vector<std::int32_t> hours;
        // The schedule holds the entries of both plans, one behind the other, and the first half
        // belongs to the first call.
        for (std::int32_t i = 0; i < spawner->GetSchedule()->Count() / 2; ++i)
            hours.push_back((*spawner->GetSchedule())[i].hour);
        EXPECT_EQ(hours, c.hours);
        EXPECT_EQ(spawner->GetNextPlanHour(), c.nextPlanHour);
    }
}

TEST_F(SpawnerTest, PlanningEndsAfterAThousandEmptyWaves)
{
    // Every wave is one special entry, and there is no special type.
    Ref<MapDefinition> map = Map({{1, 0.0f, {kSpecial}}}, {}, {ZoneDef(1, {{0, 0}}, {{kCircle, 1}})});
    Ref<WorldController> world = GameWorld(map);
    world->GetClock()->SetTime(0.0f);
    Ref<StationSpawner> spawner = world->GetSpawner();
    spawner->BuildSchedule(world->GetGame(), -1);
    // The plan has moved on by 24 hours for each of kMaxWaves + 1 waves and then gives up.
    EXPECT_EQ(spawner->GetNextPlanHour(), (StationSpawner::kMaxWaves + 1) * 24);
    EXPECT_EQ(world->stations->Count(), 0);
    EXPECT_EQ(spawner->GetFillerTimes()->Count(), 0);
}

// Everything Reset has to clear is first given a value other than its start value, so a field that
// was forgotten would show.
TEST_F(SpawnerTest, ResetForgetsEverythingAndRefillsTheSpecialQueue)
{
    Ref<MapDefinition> map = Map({}, {kStar, kCross, 16}, {ZoneDef(1, {{0, 0}}, {})});
    Ref<WorldController> world = GameWorld(map);
    Ref<StationSpawner> spawner = world->GetSpawner();
    // Fills two lists of the zone at once: its stations and, through the world's AddStation, its
    // used positions.
    ZoneStation(world, spawner->GetZone(0), kCircle, Vector2(3, 3));
    spawner->waveIndex = 3;
    spawner->nextPlanHour = 70;
    spawner->GetTypeQueue()->Add(kCircle);
    spawner->GetSchedule()->Add(ScheduleEntry{4, kCircle});
    spawner->fillerTimes->Add(1.0f);
    spawner->lastScheduledTime = 9.0f;
    spawner->ticksPassed = 1;
    spawner->Reset();
    EXPECT_EQ(spawner->GetZone(0)->GetStations()->Count(), 0);
    EXPECT_EQ(spawner->GetZone(0)->GetUsedCount(), 0);
    EXPECT_EQ(spawner->GetWaveIndex(), 0);
    EXPECT_EQ(spawner->GetNextPlanHour(), 0);
    EXPECT_EQ(spawner->GetSchedule()->Count(), 0);
    EXPECT_EQ(spawner->GetTypeQueue()->Count(), 0);
    // The queue is not left empty but filled again from the map's special types. It is sorted
    // before the comparison, so its order is not tested.
    std::vector<std::int32_t> special;
    for (std::int32_t type : *spawner->GetSpecialQueue())
        special.push_back(type);
    EXPECT_EQ(Sorted(special), (std::vector<std::int32_t>{kCross, 16, kStar}));
    EXPECT_EQ(spawner->GetLastScheduledTime(), 0.0f);
    EXPECT_EQ(spawner->GetFillerTimes()->Count(), 0);
    EXPECT_EQ(spawner->GetTicksPassed(), 0);
}

}  // namespace
}  // namespace GameTests::station_spawner_tests
