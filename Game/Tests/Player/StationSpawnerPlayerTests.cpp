// The station spawner in the running player, where new stations draw their
// shapes: placement by the zones' weights and limits, the zone-mode
// fallback, the type and special queues; the schedule's earliest hour and
// gap, the demand ticks of the gaps after failed placements and the end of
// planning; the zone overlay; and a 30-day schedule of the playable map,
// the same in two runs and compared with a golden text, with an SVG picture
// of its zones, candidate points and placed stations written for a person
// to look at.
//
// Update the golden text (look at it before committing it):
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='SpawnerInPlayer.*'

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/StationSpawner.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Services/Gameplay/MapScheduleEntry.h"
#include "Game/Simulation/Map/ShapeRule.h"
#include "Game/Simulation/Map/Triangle.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/SpawnerTestSupport.h"

namespace GameTests::shape_player::station_spawner_player_tests
{
namespace
{

namespace fs = std::filesystem;
using Game::MapDefinition;
using Game::MapScheduleEntry;
using Game::SeededRandom;
using Game::ShapeRule;
using Game::SpawnZone;
using Game::SpawnZoneDef;
using Game::Station;
using Game::StationSpawner;
using Game::WorldController;
using OmbraEngine::Rect;

using namespace spawner_test_support;

constexpr float kHour = StationSpawner::kHourLength;

// The game controller's answers: the game's source, a zoom schedule from
// the map's start zoom to its end zoom, linear over the map's zoom days
// (the stand-in of the game controller's camera), its end, the spawning
// switch and mode 0.
struct GameStandIn
{
    static inline Ref<SeededRandom> s_Random;
    static inline float s_StartZoom = 1.0f, s_EndZoom = 1.0f;
    static inline float s_ZoomStart = 0.0f, s_ZoomEnd = 0.0f;

    static Game::GameControllerHooks Hooks()
    {
        Game::GameControllerHooks hooks = Game::g_GameControllerHooks;
        hooks.ZoomAt = [](Ref<quarn::Object>, float t) {
            if (t <= s_ZoomStart || s_ZoomEnd <= s_ZoomStart)
                return t >= s_ZoomEnd ? s_EndZoom : s_StartZoom;
            if (t >= s_ZoomEnd)
                return s_EndZoom;
            return s_StartZoom + (s_EndZoom - s_StartZoom) * (t - s_ZoomStart) / (s_ZoomEnd - s_ZoomStart);
        };
        hooks.IsFixedAspect = [](Ref<quarn::Object>) { return false; };
        hooks.GetRandom = [](Ref<quarn::Object>) { return s_Random; };
        hooks.GetZoomEndTime = [](Ref<quarn::Object>) { return s_ZoomEnd; };
        hooks.IsSpawningOn = [](Ref<quarn::Object>) { return true; };
        hooks.GetGameMode = [](Ref<quarn::Object>) { return 0; };
        return hooks;
    }
    // A fixed zoom of 1 whose schedule ended at `end`.
    static void FixedZoom(float end)
    {
        s_StartZoom = s_EndZoom = 1.0f;
        s_ZoomStart = 0.0f;
        s_ZoomEnd = end;
    }
};

std::string ShapeName(std::int32_t shape)
{
    for (const Game::MapDataKeys::ShapeName& entry : Game::MapDataKeys::kShapeNames)
        if (entry.value == shape)
            return std::string(entry.name);
    return std::to_string(shape);
}

std::string Point(Vector2 p)
{
    std::ostringstream text;
    text << "(" << p.x << ", " << p.y << ")";
    return text.str();
}

class SpawnerInPlayer : public ShapeLibraryInPlayer
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        ShapeLibraryInPlayer::SetUp();
        m_Hooks = Game::g_GameControllerHooks;
        Game::g_GameControllerHooks = GameStandIn::Hooks();
        GameStandIn::s_Random = New<SeededRandom>(11);
        GameStandIn::FixedZoom(0.0f);
    }
    void TearDown() override
    {
        Game::g_GameControllerHooks = m_Hooks;
        GameStandIn::s_Random = nullptr;
        ShapeLibraryInPlayer::TearDown();
    }

    // A map in the playable map's theme, framed at its centre, its end zoom
    // 1 and scale 1, with the waves, zones and gap.
    static Ref<MapDefinition> Map(quarn::GcVector<Ref<MapScheduleEntry>> waves,
                                  quarn::GcVector<Ref<SpawnZoneDef>> zones, std::int32_t gap = 0)
    {
        auto map = New<MapDefinition>();
        map->SetTheme(Game::ThemeCatalogue::GetInstance()->Find(quarn::Str("riverside")));
        map->lineColourCount = 3;
        map->focusRect = Rect(0, 0, 0, 0);
        map->endZoom = 1.0f;
        map->scale = 1.0f;
        map->stationCapacity = 6;
        map->minGapHours = gap;
        for (const Ref<MapScheduleEntry>& wave : waves)
            map->waves->Add(wave);
        for (const Ref<SpawnZoneDef>& zone : zones)
            map->zoneDefs->Add(zone);
        return map;
    }
    // A world of a game on the map, its clock at `time`.
    static Ref<WorldController> GameWorld(Ref<MapDefinition> map, float time = 0.0f)
    {
        auto world = New<WorldController>(map, New<SeededRandom>(5), 0, false);
        world->SetGame(New<quarn::Object>());
        world->GetClock()->SetTime(time);
        return world;
    }
    // The zone that placed the station: its definition's id, -1 for none.
    static std::int32_t ZoneOf(const Ref<StationSpawner>& spawner, const Ref<Station>& station)
    {
        for (const Ref<SpawnZone>& zone : *spawner->GetZones())
            if (zone->GetStations()->Contains(station))
                return zone->GetDefinition()->GetId();
        return -1;
    }
    // "hour shape zone (x, y)" of every station of the world the spawner
    // placed, up to `lastHour`, in creation order; upgrades as "hour shape
    // upgrades station n".
    static std::string Schedule(const Ref<WorldController>& world, std::int32_t lastHour)
    {
        std::ostringstream text;
        Ref<StationSpawner> spawner = world->GetSpawner();
        for (std::int32_t i = 0; i < world->stations->Count(); ++i)
        {
            Ref<Station> station = (*world->stations)[i];
            const std::int32_t zone = ZoneOf(spawner, station);
            if (zone >= 0 && station->GetAppearOrder() <= lastHour)
                text << station->GetAppearOrder() << " " << ShapeName(station->GetShape()) << " zone " << zone << " "
                     << Point(station->GetPosition()) << "\n";
        }
        for (std::int32_t i = 0; i < world->stations->Count(); ++i)
        {
            Ref<Station> station = (*world->stations)[i];
            const std::int32_t hour =
                static_cast<std::int32_t>(std::lround((station->GetPendingShapeTime() + 0.0314f) / kHour));
            if (station->GetPendingShape() != 0 && hour <= lastHour)
                text << hour << " " << ShapeName(station->GetPendingShape()) << " upgrades station " << station->GetId()
                     << "\n";
        }
        return text.str();
    }

    Game::GameControllerHooks m_Hooks{};
};

// ---- Placement ----

struct PlacementCase
{
    const char* name;
    quarn::GcVector<Ref<SpawnZoneDef>> zones;
    std::vector<Vector2> used;
    std::int32_t type;
    bool zoneMode;
    std::int32_t seed;
    std::int32_t zone;  // -1: nothing placed
    Vector2 at;
};

TEST_F(SpawnerInPlayer, PlacementByTheZonesWeightsLimitsAndFallback)
{
    const PlacementCase cases[] = {
        {"a zone with room", {ZoneDef(1, {{0, 0}}, {{kCircle, 1}})}, {}, kCircle, false, kDrawsZero, 1, {0, 0}},
        {"a full zone takes no part",
         {ZoneDef(1, {{0, 0}}, {{kCircle, 5}}), ZoneDef(2, {{300, 0}}, {{kCircle, 1}})},
         {{20, 0}},
         kCircle,
         false,
         kDrawsHigh,
         2,
         {300, 0}},
        {"with nothing else, nothing",
         {ZoneDef(1, {{0, 0}}, {{kCircle, 5}})},
         {{20, 0}},
         kCircle,
         false,
         kDrawsZero,
         -1,
         {}},
        {"a low draw takes the first weight",
         {ZoneDef(1, {{-300, 0}}, {{kCircle, 1}}), ZoneDef(2, {{300, 0}}, {{kCircle, 3}})},
         {},
         kCircle,
         false,
         kDrawsZero,
         1,
         {-300, 0}},
        {"a high draw the last",
         {ZoneDef(1, {{-300, 0}}, {{kCircle, 1}}), ZoneDef(2, {{300, 0}}, {{kCircle, 3}})},
         {},
         kCircle,
         false,
         kDrawsHigh,
         2,
         {300, 0}},
        {"weight 0 and limit 0 exclude",
         {ZoneDef(1, {{-300, 0}}, {{kCircle, 0}}), ZoneDef(2, {{300, 0}}, {{kCircle, 2, 0}}),
          ZoneDef(3, {{0, 200}}, {{kTriangle, 2}, {kCircle, 1}})},
         {},
         kCircle,
         false,
         kDrawsHigh,
         3,
         {0, 200}},
        // In zone mode the radius is 0.6 of the inner rectangle's smaller
        // side: everything is too near (20, 0), and the candidate farthest
        // from its nearest used position wins, across the zones.
        {"zone mode falls back to the farthest candidate",
         {ZoneDef(1, {{0, 0}, {60, 0}}, {{kCircle, 1}}), ZoneDef(2, {{-80, 0}, {0, 100}}, {{kCircle, 1}})},
         {{20, 0}},
         kCircle,
         true,
         kDrawsZero,
         2,
         {0, 100}},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<WorldController> world = GameWorld(Map({}, c.zones));
        Ref<StationSpawner> spawner = world->GetSpawner();
        for (Vector2 p : c.used)
            spawner->MarkPositionUsed(p.x, p.y);
        GameStandIn::s_Random->SetSeed(c.seed);
        Ref<Station> station = spawner->PlaceStation(30, c.type, c.zoneMode, true, true);
        if (c.zone < 0)
        {
            EXPECT_FALSE(station);
            EXPECT_EQ(world->stations->Count(), 0);
            continue;
        }
        ASSERT_TRUE(station);
        EXPECT_EQ(ZoneOf(spawner, station), c.zone);
        EXPECT_EQ(station->GetPosition(), c.at);
        EXPECT_EQ(station->GetShape(), c.type);
        EXPECT_EQ(station->GetAppearOrder(), 30);
        EXPECT_FALSE(station->HasAppeared()) << "hour 30 is still to come";
        for (const Ref<SpawnZone>& zone : *spawner->GetZones())
            EXPECT_EQ(zone->GetUsedCount(), static_cast<std::int32_t>(c.used.size()) + 1) << "used in every zone";
    }
}

TEST_F(SpawnerInPlayer, TheTypeAndSpecialQueuesGiveTheirEntriesOnSuccess)
{
    Ref<WorldController> world =
        GameWorld(Map({}, {ZoneDef(1, {{0, 0}, {300, 0}, {0, 250}}, {{kTriangle, 1}, {kDiamond, 1}})}));
    Ref<StationSpawner> spawner = world->GetSpawner();
    spawner->GetTypeQueue()->Add(kTriangle);
    spawner->GetTypeQueue()->Add(kSquare);
    Ref<Station> first = spawner->PlaceStation(10, 0, false, true, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetShape(), kTriangle);
    ASSERT_EQ(spawner->GetTypeQueue()->Count(), 1);
    EXPECT_EQ((*spawner->GetTypeQueue())[0], kSquare);

    spawner->GetSpecialQueue()->Add(kSquare);
    spawner->GetSpecialQueue()->Add(kDiamond);
    Ref<Station> special = spawner->PlaceStation(10, kSpecial, false, true, true);
    ASSERT_TRUE(special);
    EXPECT_EQ(special->GetShape(), kDiamond) << "the last entry";
    ASSERT_EQ(spawner->GetSpecialQueue()->Count(), 1);

    // A station whose hour has passed is there at once.
    world->GetClock()->SetTime(100.0f);
    Ref<Station> now = spawner->PlaceStation(20, kDiamond, false, true, true);
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->HasAppeared());
}

// ---- The schedule ----

TEST_F(SpawnerInPlayer, TheScheduleKeepsTheGapAndEndsWhenAWaveFailsWhole)
{
    // Three candidates far apart: three stations fit. Clock at hour 0, so
    // the first wave starts there: three circles in a day, at 4, 12 and 20,
    // held back by the earliest hour (the gap, 10) and the gap after each.
    Ref<WorldController> world = GameWorld(Map({Wave(1, 0.0f, {kCircle, kCircle, kCircle})},
                                               {ZoneDef(1, {{-300, 0}, {0, 0}, {300, 0}}, {{kCircle, 1}})}, 10));
    Ref<StationSpawner> spawner = world->GetSpawner();
    spawner->BuildSchedule(world->GetGame(), -1);
    std::vector<std::int32_t> hours;
    for (const Ref<Station>& station : *world->stations)
        hours.push_back(station->GetAppearOrder());
    EXPECT_EQ(hours, (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_FLOAT_EQ(spawner->GetLastScheduledTime(), 30 * kHour);
    EXPECT_EQ(spawner->GetSchedule()->Count(), 0);
    EXPECT_EQ(spawner->GetFillerTimes()->Count(), 0) << "no tick at or after the last station";
}

TEST_F(SpawnerInPlayer, DemandTicksFillTheGapsAfterFailedPlacements)
{
    // Circles only from day 2 (hour 48); the zoom schedule ends at hour 60,
    // so the failures before it are retried in the next waves, and the
    // ones after it end the planning.
    GameStandIn::FixedZoom(60 * kHour);
    Ref<WorldController> world = GameWorld(Map({Wave(1, 0.0f, {kCircle, kCircle, kCircle})},
                                               {ZoneDef(1, {{-300, 0}, {0, 0}, {300, 0}}, {{kCircle, 1, -1, 2}})}, 2));
    Ref<StationSpawner> spawner = world->GetSpawner();
    spawner->BuildSchedule(world->GetGame(), -1);
    // Waves at 0, 24, 48, 72: hours 4, 12, 20 | 28, 36, 44 fail; 52, 60, 68
    // place; 76 fails after the end and 84, 92 give up on the type.
    std::vector<std::int32_t> hours;
    for (const Ref<Station>& station : *world->stations)
        hours.push_back(station->GetAppearOrder());
    EXPECT_EQ(hours, (std::vector<std::int32_t>{52, 60, 68}));
    // A tick every 6 hours of the gap after a failure, within a wave: 10
    // and 16 after hour 4, 34 and 40 after hour 28; none across the start
    // of a wave, none after the last station.
    std::vector<float> ticks;
    for (float t : *spawner->GetFillerTimes())
        ticks.push_back(t / kHour);
    const std::vector<float> expected = {10, 16, 34, 40};
    ASSERT_EQ(ticks.size(), expected.size());
    for (std::size_t i = 0; i < ticks.size(); ++i)
        EXPECT_NEAR(ticks[i], expected[i], 1e-3f) << i;
}

TEST_F(SpawnerInPlayer, TheZoneOverlayDrawsEveryCandidate)
{
    Ref<WorldController> world =
        GameWorld(Map({}, {ZoneDef(1, {{0, 0}, {50, 0}}, {}), ZoneDef(2, {}, {}), ZoneDef(3, {{-50, 100}}, {})}));
    auto overlay = New<Game::SceneContainer>();
    EXPECT_EQ(world->GetSpawner()->DrawZones(overlay, 7), 3);
    ASSERT_EQ(overlay->get_ChildCount(), 3);
    Ref<MeshObjectNode> last = quarn::Cast<MeshObjectNode>(overlay->GetChildAt(2));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->GetPosition(), Vector2(-50, 100));
    EXPECT_EQ(last->get_Color(), Color32(255, 0, 0, 255));
    EXPECT_EQ(last->get_Scale(), 2.5f) << "5 x 5 from the 2-wide unit square";
}

// ---- The playable map ----

// The playable map's game as it starts: its preset stations, then the
// schedule, with the zoom schedule of its map data (linear in the stand-in).
Ref<WorldController> PlayableGame(std::int32_t seed)
{
    Ref<MapDefinition> city = Game::MapCatalog::GetInstance()->FindById(quarn::Str("vessmouth"));
    if (!city)
        return nullptr;
    GameStandIn::s_Random = New<SeededRandom>(seed);
    GameStandIn::s_StartZoom = city->GetStartZoom();
    GameStandIn::s_EndZoom = city->GetEndZoom();
    GameStandIn::s_ZoomStart = static_cast<float>(city->GetZoomStartDay()) * Game::GameClock::kDayLength;
    GameStandIn::s_ZoomEnd =
        static_cast<float>(city->GetZoomStartDay() + city->GetZoomDays()) * Game::GameClock::kDayLength;
    auto world = New<WorldController>(city, New<SeededRandom>(seed), 0, false);
    world->SetGame(New<quarn::Object>());
    for (const Ref<Game::StationDefinition>& preset : *city->GetPresetStations())
        world->AddStation(preset->GetShape(), 0, false, -1, false, preset->GetPosition());
    world->GetSpawner()->BuildSchedule(world->GetGame(), -1);
    return world;
}

// Zones as their outline triangles, candidates as grey dots, the placed
// stations as red dots with their hours, upgrades in blue; the map's
// y up, the picture's y down.
std::string Picture(const Ref<WorldController>& world, std::int32_t lastHour)
{
    std::ostringstream svg;
    svg << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-1024 -768 2048 1536" width="1024" height="768">)"
        << "\n<rect x=\"-1024\" y=\"-768\" width=\"2048\" height=\"1536\" fill=\"#f4f2ec\"/>\n";
    const char* fills[] = {"#cfe3c8", "#c8d8e8", "#e8d8c8", "#e0c8e8", "#e8e8c0"};
    std::int32_t z = 0;
    for (const Ref<SpawnZone>& zone : *world->GetSpawner()->GetZones())
    {
        const char* fill = fills[z++ % 5];
        for (const Ref<Game::Triangle>& triangle : *zone->GetDefinition()->GetTriangles())
        {
            svg << "<polygon fill=\"" << fill << "\" stroke=\"" << fill << "\" points=\"";
            for (std::int32_t i = 0; i < 3; ++i)
                svg << triangle->GetPoint(i).x << "," << -triangle->GetPoint(i).y << " ";
            svg << "\"/>\n";
        }
        for (std::int32_t i = 0; i < zone->GetCandidateCount(); ++i)
            svg << "<circle cx=\"" << (*zone->candidates)[i].x << "\" cy=\"" << -(*zone->candidates)[i].y
                << "\" r=\"3\" fill=\"#999\"/>\n";
    }
    for (const Ref<Station>& station : *world->stations)
    {
        const Vector2 p = station->GetPosition();
        const bool preset = station->GetAppearOrder() == 0;
        if (station->GetAppearOrder() > lastHour)
            continue;
        svg << "<circle cx=\"" << p.x << "\" cy=\"" << -p.y << "\" r=\"14\" fill=\"" << (preset ? "#333" : "#c03030")
            << "\"/>\n<text x=\"" << p.x + 18 << "\" y=\"" << -p.y + 6 << "\" font-size=\"22\">"
            << ShapeName(station->GetShape()) << " " << station->GetAppearOrder() << "h</text>\n";
        if (station->GetPendingShape() != 0)
            svg << "<circle cx=\"" << p.x << "\" cy=\"" << -p.y << "\" r=\"20\" fill=\"none\" stroke=\"#3050c0\""
                << " stroke-width=\"4\"/>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

TEST_F(SpawnerInPlayer, ThirtyDaysOfThePlayableMap)
{
    constexpr std::int32_t kLastHour = 30 * 24;
    Ref<WorldController> world = PlayableGame(2024);
    ASSERT_TRUE(world) << "the catalogue holds the playable map";
    const std::string schedule = Schedule(world, kLastHour);
    EXPECT_GT(world->stations->Count(), 10) << schedule;
    EXPECT_EQ(Schedule(PlayableGame(2024), kLastHour), schedule) << "two runs from one seed";

    // Every station lies in its zone's candidates, apart from every other by
    // its zone's radius at the least, and none comes earlier than the gap
    // after the one before.
    Ref<StationSpawner> spawner = world->GetSpawner();
    std::int32_t previous = -1000;
    for (const Ref<Station>& station : *world->stations)
    {
        const std::int32_t zoneId = ZoneOf(spawner, station);
        if (zoneId < 0)
            continue;
        EXPECT_GE(station->GetAppearOrder(), previous + world->GetMap()->GetMinGapHours());
        previous = station->GetAppearOrder();
        for (const Ref<Station>& other : *world->stations)
            if (other != station && other->GetAppearOrder() <= station->GetAppearOrder())
            {
                Ref<SpawnZone> zone;
                for (const Ref<SpawnZone>& z : *spawner->GetZones())
                    if (z->GetDefinition()->GetId() == zoneId)
                        zone = z;
                EXPECT_GE(Vector2::Distance(other->GetPosition(), station->GetPosition()), zone->GetRadius() - 1e-3f)
                    << Point(station->GetPosition());
            }
    }

    const fs::path picture = fs::temp_directory_path() / "ombra-map-review" / "vessmouth-schedule.svg";
    fs::create_directories(picture.parent_path());
    std::ofstream(picture) << Picture(world, kLastHour);
    std::printf("the schedule of the playable map: %s\n", picture.c_str());

    const std::string golden = "Player/Data/VessmouthSchedule.txt";
    if (std::getenv("OMBRA_UPDATE_GOLDEN") != nullptr)
        std::ofstream(golden) << schedule;
    EXPECT_EQ(map_player_content::ReadFile(golden), schedule)
        << "the golden schedule " << golden << " (tests run in their Tests folder)";
}

}  // namespace
}  // namespace GameTests::shape_player::station_spawner_player_tests
