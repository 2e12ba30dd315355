// Trains serving stations with passengers, in the running player (a
// passenger's figure needs the application's shape library): alighting one
// beat at a time, all at once or one per vehicle; the boarding order over
// the vehicles and the transfer events' flags; the boarding selection by the
// leader's route and riders alighting where their route leaves the train; a
// new passenger's planned journey; released reservations; a closing line's
// train emptied and taken off; a passenger a full station refuses; and a
// world without a game run headless for 2,000 frames (on the game's route
// search, and with riders changing) with every passenger in exactly one
// place every frame. Unless a test says otherwise, passengers plan with the
// scripted line-riding planner (Tests/Support/LineRidePlanner.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/PeepQueue.h"
#include "Game/Services/Gameplay/PlannedPeep.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/Tests/Support/LineRidePlanner.h"
#include "Game/Tests/Support/PassengerPlayer.h"
#include "Game/Tests/Support/TrackTestSupport.h"
#include "Platform/Quarn/Collector/GcAllocator.h"

namespace GameTests::train_stop_player_tests
{
namespace
{

using Game::Carriage;
using Game::DirectedLink;
using Game::Link;
using Game::LinkKind;
using Game::Peep;
using Game::Station;
using Game::Track;
using Game::Train;
using Game::TrainSet;
using Game::TrainSpec;
using Game::TransitLine;
using Game::WorldController;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// The passenger events the trains posted: kind, then the passenger's id.
struct Transfers
{
    static inline std::vector<std::pair<std::uint64_t, std::int32_t>> s_Heard;
    // Alighting passengers who change (the flag of event 128), and the flag
    // of each boarding (event 256: the passenger has changed before).
    static inline std::int32_t s_Changes = 0;
    static inline std::vector<bool> s_BoardFlags;
    static Game::SoundHooks Hooks()
    {
        Game::SoundHooks hooks = Game::g_SoundHooks;
        hooks.PostTransferEvent = [](std::uint64_t kind, Ref<Peep> passenger, Ref<Station>, Ref<Carriage>, bool flag,
                                     double) {
            s_Heard.push_back({kind, passenger->GetId()});
            s_Changes += kind == 128 && flag ? 1 : 0;
            if (kind == 256)
                s_BoardFlags.push_back(flag);
        };
        hooks.PostTrainEvent = [](std::uint64_t kind, Ref<Carriage>, Ref<Station>, bool, double) {
            s_Heard.push_back({kind, -1});
        };
        return hooks;
    }
    static std::int32_t Count(std::uint64_t kind)
    {
        std::int32_t n = 0;
        for (const auto& heard : s_Heard)
            n += heard.first == kind ? 1 : 0;
        return n;
    }
};

// A line a - b - c along the x axis (links of 200 each, the pieces chained
// through b, straight on there) in a world of the fixture's theme, shapes
// 1, 2 and 4, station capacity `kCapacity`; trains of top speed 2,
// acceleration 1, deceleration 1.5 and 4 seats a vehicle.
class TrainStopsInPlayer : public passenger_player::PassengersInPlayer
{
protected:
    static constexpr std::int32_t kCapacity = 12;
    static constexpr float kBeat = 0.41666666f;

    void SetUp() override
    {
        PassengersInPlayer::SetUp();
        m_Sounds = Game::g_SoundHooks;
        Game::g_SoundHooks = Transfers::Hooks();
        Transfers::s_Heard.clear();
        Transfers::s_Changes = 0;
        Transfers::s_BoardFlags.clear();
        theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(1);
        (*theme->lineColours)[0] = New<Game::ColorPair>(OmbraEngine::Color32(200, 0, 0, 255), false);
        auto map = New<Game::MapDefinition>();
        map->SetTheme(theme);
        map->lineColourCount = 1;
        map->stationCapacity = kCapacity;
        map->interchangeCapacity = kCapacity;
        map->elementSize = 1.0f;
        map->vehicleSpecs = track_test_support::OneSpecSet(4, 2.0f, 1.0f, 1.5f);
        Ref<WorldController> madeWorld = New<WorldController>(map, New<Game::SeededRandom>(7), 0, false);
        world = quarn::Handle<WorldController>(madeWorld);
        a = Add(1, 0.0f);
        b = Add(2, 200.0f);
        c = Add(4, 400.0f);
        Ref<TransitLine> madeLine = New<TransitLine>(madeWorld, 0, a, true);
        madeWorld->lines->Add(madeLine);
        line = quarn::Handle<TransitLine>(madeLine);
        first = madeLine->GetLink(0);
        first->GetEnd1()->SetStation(b);
        second = madeLine->ExtendFrom(first, false, true);
        second->GetEnd1()->SetStation(c);
        Lay(first, 0.0f);
        Lay(second, 200.0f);
        first->GetLastTrack()->SetNext(second->GetFirstTrack());
        second->GetFirstTrack()->SetPrevious(first->GetLastTrack());
        first->GetEnd1()->slot = 4;
        second->GetEnd0()->slot = 0;
        step = New<Game::TimeStep>();
        step->SetGameDelta(0.1f);
    }
    void TearDown() override
    {
        if (line)
            for (Ref<Train> train : *line->trains)
                train->RemoveVehicles(false);
        line.Reset();
        world.Reset();
        Game::g_SoundHooks = m_Sounds;
        PassengersInPlayer::TearDown();
    }

    // A station that shows its shape (it spawns, and trains stop there).
    Ref<Station> Add(std::int32_t shape, float x)
    {
        Ref<Station> station = world->AddStation(shape, 0, false, -1, true, Vector2(x, 0.0f));
        station->hideShape = false;
        return station;
    }

    static void Lay(const Ref<Link>& link, float x) { track_test_support::LayStraight(link, {80.0f, 120.0f}, x); }

    // A train of `carriages` carriages standing at b, just arrived from a.
    Ref<Train> AtB(std::int32_t carriages)
    {
        auto train = New<Train>(1, world->GetMap()->GetVehicleSpecs()->GetSpec(0));
        line->trains->Add(train);
        train->Place(first->GetFirstTrack(), 0.0f, 0, nullptr, -1.0f);
        for (std::int32_t i = 0; i < carriages; ++i)
            train->AddCarriage(nullptr, -1.0f);
        train->offset = 200.0f;
        train->targetEnd = first->GetEnd1();
        train->stopState = Train::kAlighting;
        train->arrivalTime = world->GetClock()->GetTime();
        train->lastTick = world->BeatAtTime(0.0f);
        return train;
    }

    Ref<Peep> Rider(const Ref<Train>& train, std::int32_t vehicle, std::int32_t symbol)
    {
        Ref<Peep> peep = Make(symbol, ++m_NextId);
        train->GetVehicle(vehicle)->PlacePassenger(peep, -1);
        return peep;
    }

    Ref<Peep> Waiting(const Ref<Station>& station, std::int32_t symbol)
    {
        Ref<Peep> peep = Make(symbol, ++m_NextId);
        station->GetQueue()->Add(peep, -1);
        return peep;
    }

    // The clock moves to the middle of the next beat and the train's
    // service runs for it.
    void NextBeat(const Ref<Train>& train)
    {
        const float now = world->GetClock()->GetTime();
        world->GetClock()->SetTime((std::floor(now / kBeat) + 1.5f) * kBeat);
        train->ProcessStop(0.0f);
    }

    static std::int32_t CountAlighting(const Ref<Train>& train)
    {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < train->GetPeepCount(); ++i)
            n += train->GetPeepAt(i)->HasAlighting() ? 1 : 0;
        return n;
    }

    // Passengers ride the line as long as it reaches their shape.
    line_ride_planner::ScopedLineRidePlanner planner;
    quarn::Handle<WorldController> world;
    quarn::Handle<TransitLine> line;
    quarn::Handle<Station> a, b, c;
    quarn::Handle<Link> first, second;
    std::int32_t m_NextId = 0;
    Game::SoundHooks m_Sounds{};
};

TEST_F(TrainStopsInPlayer, OnePassengerOfTheTrainAlightsOnEachBeat)
{
    Ref<Train> train = AtB(1);
    Rider(train, 0, 2);
    Rider(train, 0, 2);
    Rider(train, 1, 2);
    Rider(train, 1, 4);  // rides on to c
    Ref<Peep> boarder = Waiting(b, 4);
    std::vector<std::int32_t> scheduled;
    for (std::int32_t beat = 0; beat < 3; ++beat)
    {
        NextBeat(train);
        scheduled.push_back(CountAlighting(train));
        EXPECT_EQ(train->stopState, Train::kAlighting) << "beat " << beat + 1;
    }
    EXPECT_EQ(scheduled, (std::vector<std::int32_t>{1, 2, 3}));
    NextBeat(train);
    EXPECT_EQ(train->stopState, Train::kBoarding) << "the fourth beat finds nobody";
    EXPECT_TRUE(boarder->HasBoarding()) << "and boards";
    EXPECT_EQ(Transfers::Count(128), 3);
    // Each move happens once the clock has reached its beat: three leave,
    // one gets in.
    train->UpdateStop(step);
    EXPECT_EQ(train->GetPeepCount(), 2);
    EXPECT_TRUE(train->Carries(boarder));
    EXPECT_EQ(world->deliveredTotal, 3);
}

TEST_F(TrainStopsInPlayer, InFastModeEveryoneAlightsOnTheFirstBeat)
{
    world->GetMap()->SetFastTransfer(true);
    Ref<Train> train = AtB(1);
    Rider(train, 0, 2);
    Rider(train, 0, 2);
    Rider(train, 1, 2);
    NextBeat(train);
    EXPECT_EQ(CountAlighting(train), 3);
    EXPECT_EQ(train->stopState, Train::kBoarding);
}

TEST_F(TrainStopsInPlayer, BoardersFillTheEmptiestVehicleFirst)
{
    struct Case
    {
        const char* name;
        bool fast;
        bool perVehicle;
        std::int32_t waiting;
        // The vehicle (0 the locomotive, 1 the carriage) of each boarder,
        // in queue order, after the first serving beat.
        std::vector<std::int32_t> vehicles;
    };
    // The locomotive carries two riders to c (2 free seats), the carriage
    // none (4 free).
    const Case cases[] = {
        {"one a beat: the emptier carriage", false, false, 3, {1}},
        {"one per vehicle: 4 free first, then 2 free", false, true, 3, {1, 0}},
        {"all at once: passes of one per vehicle", true, false, 5, {1, 0, 1, 0, 1}},
    };
    for (const Case& row : cases)
    {
        world->GetMap()->SetFastTransfer(row.fast);
        world->SetPerVehicleTransfer(row.perVehicle);
        Ref<Train> train = AtB(1);
        Rider(train, 0, 4);
        Rider(train, 0, 4);
        quarn::GcVector<Ref<Peep>> boarders;
        for (std::int32_t i = 0; i < row.waiting; ++i)
            boarders.push_back(Waiting(b, 4));
        NextBeat(train);
        std::vector<std::int32_t> got;
        for (const Ref<Peep>& peep : boarders)
            if (peep->HasBoarding())
                got.push_back(peep->GetVehicle() == train->GetVehicle(0) ? 0 : 1);
        EXPECT_EQ(got, row.vehicles) << row.name;
        train->RemoveVehicles(false);
        first->RemoveTrain(train);
        line->trains->Clear();
        while (b->GetQueue()->GetCount() > 0)
            b->GetQueue()->Remove(b->GetQueue()->GetAt(0));
    }
}

TEST_F(TrainStopsInPlayer, BoardersTakeTheirSeatsOnTheirBeatThenTheTrainLeaves)
{
    Ref<Train> train = AtB(0);
    Ref<Peep> p = Waiting(b, 4);
    // One that came from a and changes here.
    Ref<Peep> q = Waiting(b, 4);
    q->RecordStation(a);
    q->RecordStation(b);
    std::int32_t frames = 0;
    while (train->stopped && frames < 100)
    {
        train->UpdateStop(step);
        world->UpdateSounds(0.0f);
        world->GetClock()->Advance(step);
        ++frames;
    }
    EXPECT_FALSE(train->stopped);
    EXPECT_TRUE(train->Carries(p));
    EXPECT_FALSE(b->HasPeep(p));
    EXPECT_FALSE(p->HasBoarding());
    EXPECT_FALSE(p->HasClaim());
    EXPECT_TRUE(train->Carries(q));
    EXPECT_EQ(Transfers::s_BoardFlags, (std::vector<bool>{false, true})) << "one boarding a beat, in queue order";
    EXPECT_EQ(Transfers::Count(16), 1);
}

TEST_F(TrainStopsInPlayer, AFullTrainSelectsOnlyPassengersThatHoldAPlaceOnIt)
{
    Ref<Train> train = AtB(0);
    for (std::int32_t i = 0; i < 4; ++i)
        Rider(train, 0, 4);
    Ref<Peep> holder = Waiting(b, 4);
    Ref<Peep> other = Waiting(b, 4);
    holder->ClaimTrain(train);
    auto chosen = b->SelectBoarders(c, train);
    ASSERT_EQ(chosen->Count(), 1);
    EXPECT_EQ((*chosen)[0], holder);
    EXPECT_FALSE(other->HasClaim());
    // Stayers are the free passengers the train does not take.
    auto stayers = b->GetQueue()->SelectStayers(b, c, train);
    ASSERT_EQ(stayers->Count(), 1);
    EXPECT_EQ((*stayers)[0], other);
}

// One route for every passenger, as the test sets it.
struct FixedRoute
{
    static inline Game::RoutePlan s_Plan;
    static inline std::vector<std::int32_t> s_Leaders;
    static Game::RoutePlan Plan(Ref<Station>, Ref<Peep> passenger, Ref<Train>, Ref<Train>)
    {
        s_Leaders.push_back(passenger->GetId());
        return s_Plan;
    }
};

TEST_F(TrainStopsInPlayer, TheBoardingSelectionFollowsTheLeadersRoute)
{
    enum class Ride
    {
        None,          // no route
        Home,          // arrived: a route without a ride
        ThisTrain,     // this train to c
        ThisTrainFar,  // this train, but to a
        OtherTrain,    // the other train standing at b, to c
        OtherLater,    // the other train, on a later visit
    };
    struct Case
    {
        const char* name;
        Ride ride;
        std::int32_t riders;       // seated on this train (4 seats)
        std::int32_t otherRiders;  // seated on the other train
        bool firstHoldsThis;       // the first waiting passenger holds a place on this train
        // For the three waiting passengers: chosen for this train, and the
        // train each holds a place on afterwards (0 none, 1 this, 2 the other).
        std::vector<bool> chosen;
        std::vector<std::int32_t> holds;
    };
    const Case cases[] = {
        {"this train to its next stop: all board and hold places",
         Ride::ThisTrain,
         0,
         0,
         false,
         {true, true, true},
         {1, 1, 1}},
        {"a train with one seat: one more boards", Ride::ThisTrain, 3, 0, false, {true, false, false}, {1, 0, 0}},
        {"a full train: only the place holder", Ride::ThisTrain, 4, 0, true, {true, false, false}, {1, 0, 0}},
        {"this train elsewhere: places but no boarding",
         Ride::ThisTrainFar,
         0,
         0,
         false,
         {false, false, false},
         {1, 1, 1}},
        {"no route: nobody, and the place is given up", Ride::None, 0, 0, true, {false, false, false}, {0, 0, 0}},
        {"arrived: nobody boards", Ride::Home, 0, 0, false, {false, false, false}, {0, 0, 0}},
        {"another train with two seats: two hold places there",
         Ride::OtherTrain,
         0,
         2,
         false,
         {false, false, false},
         {2, 2, 0}},
        {"another train's later visit: nobody, the place on this one given up",
         Ride::OtherLater,
         0,
         0,
         true,
         {false, false, false},
         {0, 0, 0}},
    };
    Game::RoutePlanHooks saved = Game::g_RoutePlanHooks;
    Game::g_RoutePlanHooks.Plan = &FixedRoute::Plan;
    for (const Case& row : cases)
    {
        Ref<Train> train = AtB(0);
        Ref<Train> other = AtB(0);
        for (std::int32_t i = 0; i < row.riders; ++i)
            Rider(train, 0, 1);
        for (std::int32_t i = 0; i < row.otherRiders; ++i)
            Rider(other, 0, 1);
        quarn::GcVector<Ref<Peep>> waiting;
        for (std::int32_t i = 0; i < 3; ++i)
            waiting.push_back(Waiting(b, 4));
        // A passenger of another shape is planned in a round of its own.
        Ref<Peep> stranger = Waiting(b, 1);
        if (row.firstHoldsThis)
            waiting[0]->ClaimTrain(train);
        Game::RoutePlan plan;
        plan.Found = row.ride != Ride::None;
        plan.Summary = Game::RouteSummary{1, 1};
        plan.FirstStopCount = row.ride == Ride::OtherLater ? 2 : 1;
        if (row.ride == Ride::ThisTrain || row.ride == Ride::ThisTrainFar)
            plan.FirstTrain = train;
        if (row.ride == Ride::OtherTrain || row.ride == Ride::OtherLater)
            plan.FirstTrain = other;
        plan.FirstStation = row.ride == Ride::ThisTrainFar ? a : c;
        if (row.ride == Ride::Home)
            plan.FirstStation = nullptr;
        FixedRoute::s_Plan = plan;
        FixedRoute::s_Leaders.clear();
        auto chosen = b->SelectBoarders(c, train);
        std::vector<bool> got;
        std::vector<std::int32_t> holds;
        for (const Ref<Peep>& peep : waiting)
        {
            got.push_back(chosen->Contains(peep));
            holds.push_back(peep->IsClaimedBy(train) ? 1 : peep->IsClaimedBy(other) ? 2 : 0);
        }
        EXPECT_EQ(got, row.chosen) << row.name;
        EXPECT_EQ(holds, row.holds) << row.name;
        EXPECT_TRUE(std::find(FixedRoute::s_Leaders.begin(), FixedRoute::s_Leaders.end(), stranger->GetId()) !=
                    FixedRoute::s_Leaders.end())
            << row.name << ": the other shape leads a round";
        EXPECT_EQ(FixedRoute::s_Leaders.front(), waiting[0]->GetId()) << row.name << ": queue order";
        for (const Ref<Train>& made : {train, other})
        {
            made->RemoveVehicles(false);
            first->RemoveTrain(made);
        }
        line->trains->Clear();
        while (b->GetQueue()->GetCount() > 0)
            b->GetQueue()->Remove(b->GetQueue()->GetAt(0));
    }
    Game::g_RoutePlanHooks = saved;
}

TEST_F(TrainStopsInPlayer, RidersAlightWhereTheirRouteLeavesTheTrain)
{
    Ref<Train> train = AtB(0);
    Ref<Peep> home = Rider(train, 0, 2);    // b is its shape
    Ref<Peep> onward = Rider(train, 0, 4);  // rides on to c
    Ref<Peep> lost = Rider(train, 0, 8);    // no station of its shape
    Ref<Peep> changing = Rider(train, 0, 1);
    planner.ChangeAt(b->GetId(), 1);
    auto alighting = train->GetVehicle(0)->SelectAlighting(b, c, train);
    std::vector<std::int32_t> got;
    for (const Ref<Peep>& peep : *alighting)
        got.push_back(peep->GetId());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::int32_t>{home->GetId(), lost->GetId(), changing->GetId()}));
    EXPECT_FALSE(alighting->Contains(onward));
    EXPECT_EQ(train->GetReservationCount(), 0) << "riders staying aboard hold no place";
    // A rider whose alighting is under way is not asked again.
    home->SetAlighting(train->GetVehicle(0), 100.0f);
    alighting = train->GetVehicle(0)->SelectAlighting(b, c, train);
    EXPECT_FALSE(alighting->Contains(home));
    home->SetAlighting(nullptr, -1.0f);
}

TEST_F(TrainStopsInPlayer, ReleasedReservationsWithFreeSeatsWaitForLatecomers)
{
    Ref<Train> train = AtB(0);
    train->stopState = Train::kBoarding;
    // Its only business went elsewhere: a passenger who holds a place but
    // waits at another station.
    Ref<Peep> gone = Waiting(c, 1);
    gone->ClaimTrain(train);
    NextBeat(train);
    EXPECT_TRUE(train->reservationsReleased);
    EXPECT_FALSE(gone->HasClaim());
    EXPECT_NE(train->stopState, 0) << "under 1.25 after its arrival it waits";
    while (world->GetClock()->GetTime() - train->arrivalTime < 1.25f)
        NextBeat(train);
    EXPECT_EQ(train->stopState, 0);
    EXPECT_GE(world->GetClock()->GetTime() - train->arrivalTime, 1.25f);
}

TEST_F(TrainStopsInPlayer, AClosingLineEmptiesItsTrainThenTakesItOff)
{
    Ref<Train> train = AtB(0);
    Ref<Peep> p = Rider(train, 0, 4);
    Ref<Peep> q = Rider(train, 0, 1);
    first->kind = LinkKind::Retired;
    second->kind = LinkKind::Retired;
    std::int32_t frames = 0;
    while (line->GetTrainCount() > 0 && frames < 200)
    {
        line->Update(step);
        world->UpdateSounds(0.0f);
        world->GetClock()->Advance(step);
        ++frames;
    }
    EXPECT_EQ(line->GetTrainCount(), 0);
    EXPECT_TRUE(b->HasPeep(p));
    EXPECT_TRUE(b->HasPeep(q));
    EXPECT_EQ(Transfers::Count(128), 2);
    EXPECT_EQ(Transfers::s_Changes, 2) << "neither is at its destination";
    EXPECT_EQ(Transfers::Count(2097152), 0);
}

TEST_F(TrainStopsInPlayer, APassengerAFullStationRefusesStaysAboard)
{
    Ref<Train> train = AtB(0);
    for (std::int32_t i = 0; i < kCapacity; ++i)
        Waiting(b, 1);
    Ref<Peep> p = Rider(train, 0, 4);
    first->kind = LinkKind::Retired;
    second->kind = LinkKind::Retired;
    NextBeat(train);
    ASSERT_TRUE(p->HasAlighting());
    train->UpdateStop(step);
    EXPECT_TRUE(train->Carries(p));
    EXPECT_FALSE(p->HasAlighting());
    EXPECT_FALSE(b->HasPeep(p));
    EXPECT_EQ(b->GetQueue()->GetCount(), kCapacity);
}

TEST_F(TrainStopsInPlayer, AnAnnouncedPassengerPlansItsJourneyAndNamesTheLineOfItsFirstRide)
{
    struct Case
    {
        const char* name;
        std::int32_t shape;
        bool withTrain;
        bool named;          // the spawn event names the line
        std::int32_t steps;  // the route's riding steps stored on the passenger
    };
    const Case cases[] = {
        {"a shape the line reaches", 4, true, true, 1},
        {"no train to ride", 4, false, false, -1},
        {"a shape nowhere on the line", 8, true, false, -1},
    };
    Game::SoundHooks listening = Game::g_SoundHooks;
    static std::vector<bool> s_Named;
    listening.PostPassengerEvent = [](std::uint64_t kind, Ref<Peep>, Ref<Station>, Ref<TransitLine> named, double) {
        if (kind == Station::kSpawnEvent)
            s_Named.push_back(bool(named));
    };
    Game::g_SoundHooks = listening;
    for (const Case& row : cases)
    {
        s_Named.clear();
        Ref<Train> train = row.withTrain ? AtB(0) : nullptr;
        const std::int32_t hour =
            world->GetClock()->GetDay() * 24 + static_cast<std::int32_t>(world->GetClock()->GetHourOfDay());
        auto plan = New<Game::PlannedPeep>(world.Get(), row.shape, hour);
        plan->SetScripted(true);  // comes whether or not a station has its shape
        a->AddSpawnEntry(plan);
        a->ScheduleAhead(true, true, 0.1f);
        ASSERT_TRUE(plan->GetAppeared()) << row.name;
        EXPECT_EQ(s_Named, std::vector<bool>{row.named}) << row.name;
        EXPECT_EQ(plan->peep->GetRouteSummary().Steps, row.steps) << row.name;
        a->GetPendingSpawns()->Clear();
        if (train)
        {
            train->RemoveVehicles(false);
            first->RemoveTrain(train);
            line->trains->Clear();
            world->MarkConnectionsDirty();
        }
    }
}

// ---- A world without a game, run headless ----

// Where every passenger is: a station's plan, a station's queue or a
// vehicle; a passenger found twice, or boarding from outside a queue, or
// alighting from outside a vehicle, is a fault.
std::string PlaceFaults(const Ref<WorldController>& world, std::int32_t& total)
{
    auto seen = New<quarn::List<Ref<Peep>>>();
    std::string faults;
    auto note = [&](const Ref<Peep>& peep, const char* where) {
        if (seen->Contains(peep))
            faults += "passenger " + std::to_string(peep->GetId()) + " also in " + where + "; ";
        seen->Add(peep);
    };
    for (std::int32_t s = 0; s < world->stations->Count(); ++s)
    {
        Ref<Station> station = (*world->stations)[s];
        for (const Ref<Game::PlannedPeep>& plan : *station->GetPendingSpawns())
            if (plan->peep)
                note(plan->peep, "a plan");
        for (std::int32_t i = 0; i < station->GetQueue()->GetCount(); ++i)
        {
            Ref<Peep> peep = station->GetQueue()->GetAt(i);
            note(peep, "a queue");
            if (peep->HasAlighting())
                faults += "passenger " + std::to_string(peep->GetId()) + " alights from a queue; ";
        }
    }
    for (std::int32_t l = 0; l < world->GetLineCount(); ++l)
        for (Ref<Train> train : *world->GetLine(l)->trains)
            for (std::int32_t i = 0; i < train->GetPeepCount(); ++i)
            {
                Ref<Peep> peep = train->GetPeepAt(i);
                note(peep, "a vehicle");
                if (peep->HasBoarding())
                    faults += "passenger " + std::to_string(peep->GetId()) + " boards from a vehicle; ";
            }
    total = seen->Count();
    return faults;
}

// Steps a world with one quick train on the line (a link takes it about ten
// units of game time) for 2,000 frames of 0.1, checking every frame that
// each passenger is in one place; then it has spawned, carried and
// delivered passengers, and the train has called at stations and left them.
void CarryForTwoThousandFrames(const Ref<WorldController>& world, const Ref<TransitLine>& line, const Ref<Link>& first,
                               const Ref<Game::TimeStep>& step)
{
    Ref<TrainSpec> spec = world->GetMap()->GetVehicleSpecs()->GetSpec(0);
    spec->SetMaxSpeed(20.0f);
    spec->SetAcceleration(10.0f);
    spec->SetDeceleration(15.0f);
    auto train = New<Train>(1, spec);
    line->trains->Add(train);
    train->Place(first->GetFirstTrack(), 0.0f, 0, nullptr, -1.0f);
    train->AddCarriage(nullptr, -1.0f);
    std::int32_t mostAboard = 0;
    std::int32_t mostPlaced = 0;
    for (std::int32_t frame = 0; frame < 2000; ++frame)
    {
        world->Update(step, false);
        world->UpdateSounds(0.05f);
        std::int32_t placed = 0;
        const std::string faults = PlaceFaults(world, placed);
        ASSERT_EQ(faults, "") << "frame " << frame;
        mostPlaced = std::max(mostPlaced, placed);
        mostAboard = std::max(mostAboard, train->GetPeepCount());
    }
    EXPECT_GT(mostPlaced, 0) << "passengers spawned";
    EXPECT_GT(mostAboard, 0) << "passengers rode";
    EXPECT_GT(world->deliveredTotal, 0) << "passengers were delivered";
    EXPECT_GT(Transfers::Count(8), 2) << "the train arrived at stations";
    EXPECT_GT(Transfers::Count(16), 2) << "and left them";
}

TEST_F(TrainStopsInPlayer, AWorldWithoutAGameCarriesPassengersForTwoThousandFrames)
{
    // The passengers plan with the game's own route search.
    planner.UseRouteSearch();
    CarryForTwoThousandFrames(world.Get(), line.Get(), first, step);
}

TEST_F(TrainStopsInPlayer, AWorldWithoutAGameCarriesPassengersWhoChangeAtTheMiddleStation)
{
    // Riders for a (shape 1) get off at b and wait there for the train's
    // next call.
    planner.ChangeAt(b->GetId(), 1);
    CarryForTwoThousandFrames(world.Get(), line.Get(), first, step);
    EXPECT_GT(Transfers::s_Changes, 0) << "passengers changed";
}

}  // namespace
}  // namespace GameTests::train_stop_player_tests
