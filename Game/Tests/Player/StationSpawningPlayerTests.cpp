// Passengers at stations in the running player: the look-ahead's decisions
// (at most 18 waiting or announced, destinations nobody can reach yet, the
// grace beyond capacity of each game mode, a world without a game), its
// appearance, shape-change and hourly tick events, the placing of announced
// passengers, arrivals (delivered, refused, queued), queue fading beyond
// capacity, spawn pressure, the push toward overflow and the crowding surge.
// The game is a stand-in behind the game controller's hooks, and the events
// are read where the station hands them to the sound hooks.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Game/Network/GameClock.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/CrowdingSurge.h"
#include "Game/Services/Gameplay/PlannedPeep.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/PassengerPlayer.h"

namespace GameTests::passenger_player::spawning_tests
{
namespace
{

using Game::CrowdingSurge;
using Game::GameControllerHooks;
using Game::MapDefinition;
using Game::PlannedPeep;
using Game::SoundHooks;
using Game::Station;
using Game::WorldController;

// SetUp gives this capacity to the map, and the cases count from it: index kCapacity is the first
// place beyond it. The fade test also uses the literal indices 5, 6, 18 and 19, which fit a
// capacity of 6 and have to move if this changes.
constexpr std::int32_t kCapacity = 6;

// The game stand-in: its mode and station switches, and what it was told.
struct GameStandIn
{
    // The hook lambdas capture nothing, so whatever they answer or record has to live in statics.
    // These outlast a test, which is why SetUp sets the mode, the spawning switch and the log anew
    // each time.
    static inline std::int32_t s_Mode = 0;
    // The number of passengers admitted beyond capacity while the rule is on; the modes below use
    // -1 where no rule applies.
    static inline std::int32_t s_Grace = -1;
    // Answers IsStationSwitchOff, so true means the switch is off and the capacity rule holds.
    static inline bool s_RuleOn = false;
    static inline bool s_Spawning = true;
    static inline std::vector<std::string> s_Told;

    // Starts from a copy of the installed table, so a hook not replaced here keeps its present
    // function. It therefore has to be called after the fixture has saved the real table, or at
    // least before anything else changes it.
    static GameControllerHooks Hooks()
    {
        GameControllerHooks hooks = Game::g_GameControllerHooks;
        hooks.GetGameMode = [](Ref<quarn::Object>) { return s_Mode; };
        hooks.IsGamePaused = [](Ref<quarn::Object>) { return false; };
        hooks.GetStationPreviewTime = [](Ref<quarn::Object>) { return 0.0f; };
        hooks.GetStationSwitchValue = [](Ref<quarn::Object>) { return s_Grace; };
        hooks.IsStationSwitchOff = [](Ref<quarn::Object>) { return s_RuleOn; };
        hooks.IsSpawningSwitchOn = [](Ref<quarn::Object>) { return s_Spawning; };
        // The spawner's demand factor stays 1: the rates here are the map's.
        hooks.IsSpawningOn = [](Ref<quarn::Object>) { return false; };
        hooks.RecordPeepSpawned = [](Ref<quarn::Object>, std::int32_t symbol, Ref<Station>) {
            s_Told.push_back("spawned " + std::to_string(symbol));
        };
        hooks.PassengerDelivered = [](Ref<quarn::Object>) { s_Told.push_back("delivered"); };
        hooks.ReportStation = [](Ref<quarn::Object>, Ref<Station>) { s_Told.push_back("report"); };
        hooks.AllowsUrgentLook = [](Ref<quarn::Object>) { return true; };
        return hooks;
    }
    // Game mode 0 with its first station switch set: no capacity rule.
    static void ModeZero()
    {
        s_Mode = 0;
        s_Grace = -1;
        s_RuleOn = false;
    }
    // Game mode 0 with that switch cleared: the rule with no grace.
    static void ModeZeroSwitchCleared()
    {
        s_Mode = 0;
        s_Grace = 0;
        s_RuleOn = true;
    }
    // The rule with a grace of 2: with 6 waiting, a seventh and an eighth passenger may still
    // come, each less likely than the one before, and a ninth may not.
    static void ModeOne()
    {
        s_Mode = 1;
        s_Grace = 2;
        s_RuleOn = true;
    }
};

// Kinds the station handed to the sound hooks, with value and offset.
struct Heard
{
    // Three parallel lists: entry i of each belongs to the same event, so every hook that records
    // has to append to all three.
    static inline std::vector<std::uint64_t> s_Kinds;
    static inline std::vector<std::int32_t> s_Values;
    static inline std::vector<double> s_Offsets;

    static SoundHooks Hooks()
    {
        SoundHooks hooks = Game::g_SoundHooks;
        // The sound clock stands still at 100, so subtracting 100 from an event's time leaves how
        // far ahead of now it is to sound.
        hooks.GetDspTime = [] { return 100.0; };
        hooks.PostStationEvent = [](std::uint64_t kind, Ref<Station>, std::int32_t value, double time) {
            s_Kinds.push_back(kind);
            s_Values.push_back(value);
            s_Offsets.push_back(time - 100.0);
        };
        // Value and time are of no interest for passenger events; the zeros keep the three lists
        // the same length.
        hooks.PostPassengerEvent = [](std::uint64_t kind, Ref<Peep>, Ref<Station>, Ref<Game::TransitLine>, double) {
            s_Kinds.push_back(kind);
            s_Values.push_back(0);
            s_Offsets.push_back(0.0);
        };
        return hooks;
    }
    // Counts since the last Clear, so a second batch adds to the first: 10 ticks and then 10 more
    // read as 20.
    static std::int32_t Count(std::uint64_t kind)
    {
        return static_cast<std::int32_t>(std::count(s_Kinds.begin(), s_Kinds.end(), kind));
    }
    static void Clear()
    {
        s_Kinds.clear();
        s_Values.clear();
        s_Offsets.clear();
    }
};

class SpawningInPlayer : public PassengersInPlayer
{
protected:
    void SetUp() override
    {
        PassengersInPlayer::SetUp();
        // The real tables are saved before the next lines replace them, since TearDown has nothing
        // else to restore them from.
        m_GameHooks = Game::g_GameControllerHooks;
        m_SoundHooks = Game::g_SoundHooks;
        Game::g_GameControllerHooks = GameStandIn::Hooks();
        Game::g_SoundHooks = Heard::Hooks();
        GameStandIn::ModeZero();
        GameStandIn::s_Spawning = true;
        GameStandIn::s_Told.clear();
        Heard::Clear();
        auto map = New<MapDefinition>();
        map->SetTheme(theme);
        map->stationCapacity = kCapacity;
        map->interchangeCapacity = 9;
        map->elementSize = 1.0f;
        // A fixed seed, so that what is drawn from the world's generator repeats from run to run.
        world = New<WorldController>(map, New<Game::SeededRandom>(5), 0, false);
        // A day is 20 time units long, so 2.0 is 02:24 on day 0 and PlanNow plans for hour 2.
        SetClock(2.0f);
    }
    void TearDown() override
    {
        world = nullptr;
        Game::g_GameControllerHooks = m_GameHooks;
        Game::g_SoundHooks = m_SoundHooks;
        PassengersInPlayer::TearDown();
    }

    static void WithGame() { world->SetGame(New<quarn::Object>()); }
    static void SetClock(float t) { world->GetClock()->SetTime(t); }
    static float Now() { return world->GetClock()->GetTime(); }
    static Ref<Station> AddStation(std::int32_t shape, float x = 0.0f, std::int32_t order = 0)
    {
        return world->AddStation(shape, order, false, -1, true, OmbraEngine::Vector2(x, 0.0f));
    }
    // n passengers for `symbol` waiting at the station.
    static void Fill(const Ref<Station>& station, std::int32_t n, std::int32_t symbol = 4)
    {
        // Adds to the queue directly instead of through AddPeep, so neither the capacity rule nor
        // delivery interferes and a station of 6 can be given 20.
        for (std::int32_t i = 0; i < n; ++i)
            station->GetQueue()->Add(New<Peep>(theme, symbol, world->TakePeepId()), -1);
    }
    // A plan for `symbol` due now, inside any window.
    static Ref<PlannedPeep> PlanNow(const Ref<Station>& station, std::int32_t symbol = 4)
    {
        // Plans count hours from the start of the game, not of the day: day 1 at 09:30 gives 24 +
        // 9 = 33. The cast drops the started part of the hour, so the planned hour has already
        // begun.
        const std::int32_t hour =
            world->GetClock()->GetDay() * 24 + static_cast<std::int32_t>(world->GetClock()->GetHourOfDay());
        auto plan = New<PlannedPeep>(world, symbol, hour);
        station->AddSpawnEntry(plan);
        return plan;
    }
    // Counts the plans that are announced but not yet placed; GetAppeared adds 1 or 0.
    static std::int32_t Announced(const Ref<Station>& station)
    {
        std::int32_t n = 0;
        for (Ref<PlannedPeep> plan : *station->GetPendingSpawns())
            n += plan->GetAppeared();
        return n;
    }

    static inline Ref<WorldController> world;

private:
    GameControllerHooks m_GameHooks{};
    SoundHooks m_SoundHooks{};
};

// ---- The look-ahead's decisions ----

TEST_F(SpawningInPlayer, AtMostEighteenAreWaitingOrAnnounced)
{
    WithGame();  // mode 0, switch set: no capacity rule
    // The plans ask for shape 4, which has to exist on the map or they would be dropped as
    // unreachable before the limit of 18 mattered.
    AddStation(4, 100);
    Ref<Station> station = AddStation(1);
    Fill(station, 5);
    for (std::int32_t i = 0; i < 15; ++i)
        PlanNow(station);
    station->ScheduleAhead(true, true, 0.1f);
    EXPECT_EQ(Announced(station), 13) << "5 waiting + 13 announced = 18";
    EXPECT_EQ(station->GetPendingSpawns()->Count(), 13) << "the others are dropped";
    EXPECT_EQ(Heard::Count(Station::kSpawnEvent), 13);
    // Nothing has placed the 13 announced passengers, so they still count beside the 5 waiting and
    // leave no room for this plan.
    PlanNow(station);
    station->ScheduleAhead(true, true, 0.1f);
    EXPECT_EQ(station->GetPendingSpawns()->Count(), 13) << "the 19th is dropped too";
}

// Both plans for shape 8 are due now and no station has that shape, so the scripted flag alone
// separates the one that stays from the one that goes.
TEST_F(SpawningInPlayer, NobodyComesForAShapeNotOnTheMapUnlessScripted)
{
    Ref<Station> station = AddStation(1);
    Ref<PlannedPeep> unreachable = PlanNow(station, 8);
    Ref<PlannedPeep> scripted = PlanNow(station, 8);
    scripted->SetScripted(true);
    // Hour 200 lies near time 167, while the window here ends at 2.1.
    Ref<PlannedPeep> later = New<PlannedPeep>(world, 8, 200);
    station->AddSpawnEntry(later);
    station->ScheduleAhead(true, true, 0.1f);
    ASSERT_EQ(station->GetPendingSpawns()->Count(), 2);
    EXPECT_EQ((*station->GetPendingSpawns())[0], scripted);
    EXPECT_TRUE(scripted->GetAppeared());
    EXPECT_EQ((*station->GetPendingSpawns())[1], later) << "beyond the window: not decided yet";
    EXPECT_FALSE(later->GetAppeared());
    (void)unreachable;

    // Now shape 4 is on the map and the station is empty, so the spawning switch is the one reason
    // left to drop the new plan. The 2 that remain are the scripted plan and the later one.
    WithGame();
    GameStandIn::s_Spawning = false;
    AddStation(4, 100);
    PlanNow(station, 4);
    station->ScheduleAhead(true, true, 0.1f);
    EXPECT_EQ(station->GetPendingSpawns()->Count(), 2) << "the game's spawning switch is off";
}

// Measures chances by repetition: 250 times, three plans are judged at a station that is exactly
// full, and the share that came is compared with the expected one for each place beyond capacity.
TEST_F(SpawningInPlayer, BeyondCapacityOnlyTheGamesGraceAdmitsMore)
{
    struct Case
    {
        const char* name;
        void (*mode)();
        bool game;
        // The chance that the first, second and third plan beyond capacity
        // comes, each given that those before it came.
        double chances[3];
    };
    const Case cases[] = {
        {"mode 1: grace 2", GameStandIn::ModeOne, true, {2.0 / 3.0, 1.0 / 3.0, 0.0}},
        {"mode 0, switch cleared: grace 0", GameStandIn::ModeZeroSwitchCleared, true, {0.0, 0.0, 0.0}},
        {"no game: never beyond capacity", GameStandIn::ModeZero, false, {0.0, 0.0, 0.0}},
        {"mode 0, switch set: no rule", GameStandIn::ModeZero, true, {1.0, 1.0, 1.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.mode();
        world->SetGame(c.game ? New<quarn::Object>() : nullptr);
        AddStation(4, 100);
        // The world is shared by the cases, so each takes a new station whose queue holds exactly
        // the capacity.
        Ref<Station> station = AddStation(1);
        Fill(station, kCapacity);
        std::int32_t came[3] = {}, tried[3] = {};
        constexpr std::int32_t kTrials = 250;
        for (std::int32_t trial = 0; trial < kTrials; ++trial)
        {
            // Plans announced in the last trial would count as places already used, so they are
            // cleared first.
            station->GetPendingSpawns()->Clear();
            Ref<PlannedPeep> plans[3] = {PlanNow(station), PlanNow(station), PlanNow(station)};
            station->ScheduleAhead(true, true, 0.1f);
            // The k-th plan is judged with the announced ones before it.
            std::int32_t before = 0;
            // A refused plan leaves `before` as it is, so the next one is tried for the same
            // place. If the first comes, the second is refused and the third comes, tried becomes
            // 1, 2, 0 and came 1, 1, 0.
            for (const Ref<PlannedPeep>& plan : plans)
            {
                ++tried[before];
                if (plan->GetAppeared())
                    ++came[before++];
            }
        }
        for (std::int32_t k = 0; k < 3; ++k)
        {
            // A place reached 50 times or fewer gives too rough a share to compare. With a chance
            // of 0 for the first place, all 750 tries fall on it and the other two are skipped
            // here.
            if (tried[k] <= 50)
                continue;
            EXPECT_NEAR(came[k] / double(tried[k]), c.chances[k], 0.08) << "passenger " << k + 1 << " over";
        }
    }
}

TEST_F(SpawningInPlayer, AStationWithoutAGameRefusesAPassengerWhenFull)
{
    Ref<Station> station = AddStation(1);
    Fill(station, kCapacity);
    Ref<Peep> arriving = Make(4, 99);
    // AddPeep returns true for a delivery; false covers both a refused and a queued passenger, so
    // HasPeep has to tell these two apart.
    EXPECT_FALSE(station->AddPeep(arriving));
    EXPECT_FALSE(station->HasPeep(arriving)) << "the caller keeps it";
    WithGame();
    EXPECT_FALSE(station->AddPeep(arriving));
    EXPECT_TRUE(station->HasPeep(arriving)) << "a game's station takes it beyond capacity";
    EXPECT_EQ(station->GetPeepAt(kCapacity), arriving);
}

TEST_F(SpawningInPlayer, APassengerForTheStationsOwnShapeIsDeliveredNotQueued)
{
    WithGame();
    Ref<Station> station = AddStation(2);
    Ref<Peep> arriving = Make(2, 7);
    EXPECT_TRUE(station->AddPeep(arriving));
    EXPECT_EQ(station->GetWaitingCount(), 0);
    EXPECT_EQ(world->deliveredTotal, 1);
    EXPECT_EQ(GameStandIn::s_Told, (std::vector<std::string>{"delivered"}));
    // No station of shape 4 exists here, yet the passenger is queued: AddPeep compares the symbol
    // with the station's own shape and does not ask whether the destination can be reached.
    Ref<Peep> passing = Make(4, 8);
    EXPECT_FALSE(station->AddPeep(passing));
    EXPECT_TRUE(station->HasPeep(passing));
    EXPECT_TRUE(passing->HasVisited(station));
    EXPECT_EQ(passing->GetColour(), kPassengerInk) << "the theme's passenger colour";
}

// ---- Events of the look-ahead ----

TEST_F(SpawningInPlayer, AppearanceAndShapeChangeAreAnnouncedOnceAhead)
{
    Ref<Station> coming = AddStation(1, 0, 6);  // hour 6, 0.0314 early
    const float appear = coming->GetAppearTime();
    // The station appears 0.3 from now, so a window of 0.2 misses it and one of 0.4 reaches it.
    // The second call with 0.4 shows that an announcement is not repeated.
    SetClock(appear - 0.3f);
    coming->ScheduleAhead(true, true, 0.2f);
    EXPECT_EQ(Heard::Count(Station::kAppearEvent), 0) << "not inside the window yet";
    coming->ScheduleAhead(true, true, 0.4f);
    coming->ScheduleAhead(true, true, 0.4f);
    ASSERT_EQ(Heard::Count(Station::kAppearEvent), 1);
    EXPECT_NEAR(Heard::s_Offsets[0], 0.3, 1e-4) << "sounds when the station appears";

    Heard::Clear();
    Ref<Station> station = AddStation(1, 100);
    station->ScheduleShapeChange(4, 10);
    // The time is read from the station instead of worked out from hour 10, because the change,
    // too, comes slightly before the full hour.
    SetClock(station->GetPendingShapeTime() - 0.1f);
    station->ScheduleAhead(true, true, 0.2f);
    station->ScheduleAhead(true, true, 0.2f);
    ASSERT_EQ(Heard::Count(Station::kShapeChangeEvent), 1);
    EXPECT_EQ(Heard::s_Values.back(), 4);
    EXPECT_NEAR(Heard::s_Offsets.back(), 0.1, 1e-4);
}

// Of 16 passengers 10 are beyond capacity, so each new game hour adds 10 events. The clock is set
// inside hours 10, 11, 12 and 13 in turn, and the first argument of ScheduleAhead switches the
// ticks.
TEST_F(SpawningInPlayer, PassengersOverCapacityTickOncePerGameHour)
{
    WithGame();  // mode 0: every hour
    Ref<Station> station = AddStation(1);
    Fill(station, kCapacity + 10);
    const float hour = 20.0f / 24.0f;
    SetClock(10.2f * hour);
    station->ScheduleAhead(true, true, 0.0f);
    EXPECT_EQ(Heard::Count(Station::kOverCapacityEvent), 10) << "the first hour seen";
    station->ScheduleAhead(true, true, 0.0f);
    EXPECT_EQ(Heard::Count(Station::kOverCapacityEvent), 10) << "same hour";
    SetClock(11.1f * hour);
    station->ScheduleAhead(true, true, 0.0f);
    EXPECT_EQ(Heard::Count(Station::kOverCapacityEvent), 20);
    SetClock(12.1f * hour);
    station->ScheduleAhead(false, true, 0.0f);
    EXPECT_EQ(Heard::Count(Station::kOverCapacityEvent), 20) << "ticks suppressed";
    // Two marks, for hours 10 and 11; the suppressed hour 12 left none.
    EXPECT_EQ(station->GetPeepAt(kCapacity)->GetMarkCount(), 2);
    EXPECT_EQ(station->GetPeepAt(0)->GetMarkCount(), 0) << "within capacity: no tick";

    // These passengers already carry marks, so without a game they have had their one tick and
    // hour 13 adds nothing.
    world->SetGame(nullptr);  // without a game each ticks once
    SetClock(13.1f * hour);
    station->ScheduleAhead(true, true, 0.0f);
    EXPECT_EQ(Heard::Count(Station::kOverCapacityEvent), 20);
}

// ---- Placing, fading, pressure ----

TEST_F(SpawningInPlayer, AnnouncedPassengersArePlacedWhenDue)
{
    WithGame();
    AddStation(4, 100);
    Ref<Station> station = AddStation(1);
    Ref<PlannedPeep> plan = PlanNow(station);
    Ref<PlannedPeep> notYet = PlanNow(station);
    station->ScheduleAhead(true, true, 0.1f);
    // ScheduleAhead announced both plans, as there was room for both. Taking this one back leaves
    // a plan that SpawnDuePeeps has to pass over and keep.
    notYet->SetAppeared(false);
    station->SetLastSpawnDay(world->GetClock()->GetDay());  // no new day's plan
    SetClock(plan->GetDueTime());
    station->SpawnDuePeeps();
    ASSERT_EQ(station->GetWaitingCount(), 1);
    EXPECT_EQ(station->GetPeepAt(0), plan->GetOrCreatePeep(world)) << "one passenger, asked twice";
    EXPECT_EQ(station->GetPendingSpawns()->Count(), 1);
    EXPECT_EQ((*station->GetPendingSpawns())[0], notYet);
    EXPECT_EQ(world->spawnedPassengers, 1);
    EXPECT_EQ(GameStandIn::s_Told, (std::vector<std::string>{"spawned 4"}));

    station->SetSpawningDisabled(true);
    // Announced again, so that the disabled spawning is what holds it back.
    notYet->SetAppeared(true);
    station->SpawnDuePeeps();
    EXPECT_EQ(station->GetPendingSpawns()->Count(), 1) << "nothing while spawning is disabled";
}

TEST_F(SpawningInPlayer, TheQueueFadesBeyondCapacity)
{
    // Tablet layout: the fade runs to capacity + 2 x the map's capacity.
    Ref<Station> station = AddStation(1);
    Fill(station, 20);
    // With 6 this gives e = 18 and a divisor of 14 below. Index 6 gets int(13/14 x 255) = 236,
    // index 18 gets int(1/14 x 255) = 18, and index 19 is fully faded.
    const std::int32_t e = kCapacity + 2 * kCapacity;
    struct Row
    {
        std::int32_t index;
        std::int32_t alpha;
    };
    for (Row row : {Row{0, 255}, Row{5, 255}, Row{6, int((1.0f - 1.0f / (e - kCapacity + 2)) * 255.0f)},
                    Row{18, int((1.0f - 13.0f / (e - kCapacity + 2)) * 255.0f)}, Row{19, 0}})
        EXPECT_EQ(station->GetPeepAlpha(row.index), row.alpha) << "index " << row.index;
    station->RefreshPeepAlphas(0);
    EXPECT_EQ(station->GetPeepAt(19)->GetAlpha(), 0);
    Ref<Peep> first = station->GetPeepAt(0);
    // Removing the first passenger moves the last from index 19 to 18, so its alpha of 0 has to be
    // replaced by that of its new place.
    station->TakePeep(first);
    EXPECT_EQ(first->GetAlpha(), 255);
    EXPECT_EQ(station->GetPeepAt(18)->GetAlpha(), station->GetPeepAlpha(18)) << "moved up, faded anew";
}

TEST_F(SpawningInPlayer, PressureRisesWithBoardingsAndDecaysWithWaiting)
{
    Ref<Station> station = AddStation(1);
    struct Row
    {
        float from;
        float change;
        float to;
    };
    // Rises count in full up to a limit of 5. Falls shrink with the pressure: from 1.0 a change of
    // -0.3 takes off 0.49 x 0.3 = 0.147 and leaves 0.853, and at 0.3 nothing is taken off.
    const Row rows[] = {
        {1.0f, 0.5f, 1.5f},  {4.9f, 0.5f, 5.0f},  {1.0f, -0.3f, 1.0f - 0.49f * 0.3f},  // scaled by (p - 0.3)^2
        {0.3f, -0.3f, 0.3f}, {2.0f, -1.0f, 1.0f},                                      // clamp01(1.7)^2 = 1
    };
    for (Row row : rows)
    {
        station->pressure = row.from;
        station->ChangePressure(row.change);
        EXPECT_NEAR(station->GetPressure(), row.to, 1e-5f) << row.from << " + " << row.change;
    }
    station->pressure = 1.0f;
    Ref<Peep> boarding = Make(4, 3);
    // The passenger has to be queued here before it can board; being at its origin adds 0.075.
    station->AddPeep(boarding);
    station->BoardPeep(boarding);
    EXPECT_NEAR(station->GetPressure(), 1.075f, 1e-5f) << "boarding at its origin";
    EXPECT_FALSE(station->HasPeep(boarding));

    step->SetGameDelta(1.0f);
    station->pressure = 2.0f;
    station->DecayPressure(step);
    EXPECT_EQ(station->GetPressure(), 2.0f) << "nobody waiting: no decay";
    Fill(station, 4);
    station->DecayPressure(step);
    // About 0.0315 for a game delta of 1, so the pressure falls from 2.0 to about 1.9685.
    const float r = 0.03f * 2.0f - 0.03f * std::sqrt(0.9f);
    EXPECT_NEAR(station->GetPressure(), 2.0f - r, 1e-5f);
}

// ---- The push toward overflow and the surge ----

TEST_F(SpawningInPlayer, APushPlansPassengersToOnePastCapacity)
{
    AddStation(4, 100);
    Ref<Station> station = AddStation(1);
    Fill(station, kCapacity - 1);
    SetClock(20.0f + 9.5f * 20.0f / 24.0f);  // day 1, 09:30
    station->PushToOverflow(nullptr);
    EXPECT_TRUE(station->IsPushed());
    // Two to one past capacity: the first in the next hour, the last two
    // hours later.
    ASSERT_EQ(station->GetPendingSpawns()->Count(), 2);
    // Hours run from the start of the game at 20/24 of a time unit each: hour 34 is at 28.33 and
    // hour 36 at 30.
    EXPECT_FLOAT_EQ((*station->GetPendingSpawns())[0]->GetHourTime(), (24 + 10) * 0.8333333f);
    EXPECT_FLOAT_EQ((*station->GetPendingSpawns())[1]->GetHourTime(), (24 + 12) * 0.8333333f);
    EXPECT_EQ((*station->GetPendingSpawns())[0]->GetSymbol(), 4) << "the only shape on the map it travels to";
}

TEST_F(SpawningInPlayer, TheSurgeLeavesPushedStationsAndSpendsItsBudget)
{
    WithGame();
    Ref<Station> reported = AddStation(1);
    Fill(reported, kCapacity + 1);
    Ref<Station> nearlyFull = AddStation(4, 100);
    Fill(nearlyFull, kCapacity - 1);
    Ref<Station> pushedBefore = AddStation(2, 200);
    Fill(pushedBefore, kCapacity);
    // Set directly, so the station still adds its load of 1 to the mean but is no longer a
    // candidate, which leaves nearlyFull as the one to choose.
    pushedBefore->pushed = true;
    // Loads 7/6, 5/6, 1: mean 1, budget int(1 / 0.19) - 1 = 4; the one
    // candidate has no line and uses one of it without a push.
    auto surge = New<CrowdingSurge>(New<quarn::Object>());
    surge->Trigger(reported);
    EXPECT_FALSE(nearlyFull->IsPushed());
    EXPECT_EQ(nearlyFull->GetPendingSpawns()->Count(), 0);
}

}  // namespace
}  // namespace GameTests::passenger_player::spawning_tests
