// The passengers' route search on hand-built worlds, in the running player
// (the passenger it plans for needs the application's shape library).
//
// The world: six stations, every one 1 from the nearest station of shape 2
// in estimate (D and F are of shape 2), the red train R placed on a real
// line A - B and standing at A, the green train G unplaced. The stations'
// next-stop entries (the legs) and the trains' ride estimates are scripted
// per case. Every case runs on a cold pool and again on the warm one, which
// must give the same route and allocate nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Game/Hud/GameTuning.h"
#include "Game/Hud/RouteSearch.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Gameplay/RoutePlanning.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/Tests/Support/PassengerPlayer.h"
#include "Platform/Quarn/Collector/Collector.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace GameTests::route_search_player_tests
{
namespace
{

using Game::Peep;
using Game::RouteLeg;
using Game::RouteNode;
using Game::RouteNodePool;
using Game::RouteSearch;
using Game::RouteSummary;
using Game::Station;
using Game::Train;
using Game::TrainSet;
using Game::TrainSpec;
using Game::TransitLine;
using Game::WorldController;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// One scripted leg: a next-stop entry of `from` and the train's answer for
// the ride (with `wait`: its answer for the next pass; -2 repeats `time`).
struct Ride
{
    char from;
    char to;
    char train;
    float time;
    std::int32_t stops = 1;
    float wait = -2.0f;
};

// The rides the estimate answers from, in the order the legs were added; a
// ride is used once while a later one of the same leg remains, so two
// entries of one leg can answer differently.
struct Script
{
    static inline std::vector<Ride> s_Rides;
    static inline std::vector<int> s_Uses;
    static inline std::map<const void*, char> s_Names;
    static inline std::int32_t s_WaitAsked = 0;
    // Called from inside an estimate (the re-entrancy case).
    static inline void (*s_During)() = nullptr;

    static char Name(const void* object)
    {
        auto found = s_Names.find(object);
        return found == s_Names.end() ? '?' : found->second;
    }

    static float Estimate(Ref<Train> train, Ref<Station> from, Ref<Station> to, bool, bool wait, bool,
                          std::int32_t& stopCount, float)
    {
        if (s_During)
            s_During();
        s_WaitAsked += wait ? 1 : 0;
        std::int32_t pick = -1;
        for (std::size_t i = 0; i < s_Rides.size(); ++i)
        {
            const Ride& ride = s_Rides[i];
            if (ride.from != Name(from.Get()) || ride.to != Name(to.Get()) || ride.train != Name(train.Get()))
                continue;
            pick = static_cast<std::int32_t>(i);
            if (s_Uses[i] == 0)
                break;
        }
        if (pick < 0)
            return -1.0f;
        s_Uses[static_cast<std::size_t>(pick)] += 1;
        const Ride& ride = s_Rides[static_cast<std::size_t>(pick)];
        stopCount = ride.stops;
        return wait && ride.wait != -2.0f ? ride.wait : ride.time;
    }
};

// The line through A and B of the real train, both ways.
const std::vector<Ride> kRed = {
    {'A', 'B', 'R', 10}, {'B', 'A', 'R', 10}, {'B', 'C', 'R', 10},
    {'C', 'B', 'R', 10}, {'C', 'D', 'R', 10}, {'D', 'C', 'R', 10},
};
const std::vector<Ride> kGreen = {
    {'B', 'E', 'G', 3},
    {'E', 'B', 'G', 3},
    {'E', 'F', 'G', 3},
    {'F', 'E', 'G', 3},
};

std::vector<Ride> Both(std::vector<Ride> red, const std::vector<Ride>& green)
{
    red.insert(red.end(), green.begin(), green.end());
    return red;
}

class RouteSearchInPlayer : public passenger_player::PassengersInPlayer
{
protected:
    void SetUp() override
    {
        PassengersInPlayer::SetUp();
        RouteNodePool::ResetInstance();
        RouteLeg::s_RideEstimate = &Script::Estimate;
        Script::s_Rides.clear();
        Script::s_Names.clear();
        Script::s_During = nullptr;
        theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(2);
        (*theme->lineColours)[0] = New<Game::ColorPair>(OmbraEngine::Color32(200, 0, 0, 255), false);
        (*theme->lineColours)[1] = New<Game::ColorPair>(OmbraEngine::Color32(0, 160, 0, 255), false);
        auto map = New<Game::MapDefinition>();
        map->SetTheme(theme);
        map->lineColourCount = 2;
        auto set = New<TrainSet>();
        set->SetSeatCount(4);
        auto spec = New<TrainSpec>();
        spec->set = set;
        spec->SetId(Game::TallyKind::Locomotive);
        spec->SetMaxSpeed(2.0f);
        spec->SetAcceleration(1.0f);
        set->specs->Add(spec);
        map->vehicleSpecs = set;
        Ref<WorldController> made = New<WorldController>(map, New<Game::SeededRandom>(1), 0, false);
        world = quarn::Handle<WorldController>(made);
        // A and B lie on the red line, whose train (top speed 2) halves
        // the square root of their distance: 2 away gives 1. The others
        // have no line: their estimate is the squared distance itself.
        Name(A = Add(1, 0, 2), 'A');
        Name(B = Add(1, 0, -2), 'B');
        Name(C = Add(1, 1, 0), 'C');
        Name(D = Add(2, 0, 0), 'D');
        Name(E = Add(1, 10, 1), 'E');
        Name(F = Add(2, 10, 0), 'F');
        Ref<TransitLine> red = New<TransitLine>(made, 0, A, true);
        line = quarn::Handle<TransitLine>(red);
        Ref<Game::Link> link = red->GetLink(0);
        link->GetEnd1()->SetStation(B);
        auto track = New<Game::Track>(link, false, 0.0f, 2.0f, 0.0f, -2.0f);
        link->tracks->Add(track);
        link->length = 4.0f;
        link->kind = Game::LinkKind::Built;
        Ref<Train> r = New<Train>(1, spec);
        red->trains->Add(r);
        r->Place(track, 0.0f, 0, nullptr, -1.0f);
        Name(R = r, 'R');
        Name(G = New<Train>(2, spec), 'G');
        kept = quarn::Handle<quarn::List<Ref<quarn::Object>>>(New<quarn::List<Ref<quarn::Object>>>());
        kept->Add(G);
    }
    void TearDown() override
    {
        R->RemoveVehicles(false);
        RouteLeg::s_RideEstimate = &RouteLeg::EstimateWithTrain;
        RouteNodePool::ResetInstance();
        kept.Reset();
        line.Reset();
        world.Reset();
        PassengersInPlayer::TearDown();
    }

    Ref<Station> Add(std::int32_t shape, float x, float y)
    {
        return world->AddStation(shape, 0, false, -1, true, Vector2(x, y));
    }
    static void Name(const Ref<quarn::Object>& object, char name) { Script::s_Names[object.Get()] = name; }
    Ref<quarn::Object> Named(char name)
    {
        for (const auto& [object, n] : Script::s_Names)
            if (n == name)
                return Ref<quarn::Object>(static_cast<quarn::Object*>(const_cast<void*>(object)));
        return nullptr;
    }

    // The rides become the stations' next-stop entries.
    void Legs(const std::vector<Ride>& rides)
    {
        for (const quarn::Handle<Station>* s : {&A, &B, &C, &D, &E, &F})
            (*s)->ClearTransfers();
        Script::s_Rides = rides;
        for (const Ride& ride : rides)
            quarn::As<Station>(Named(ride.from))
                ->AddTransfer(quarn::As<Station>(Named(ride.to)), quarn::As<Train>(Named(ride.train)));
    }

    // The route to the goal, start first: "A/- B/R@10#1 ...".
    static std::string Chain(Ref<RouteNode> node)
    {
        std::string text;
        for (; node; node = node->Parent)
        {
            std::string step(1, Script::Name(node->Station.Get()));
            step += "/" + std::string(1, node->Train ? Script::Name(node->Train.Get()) : '-');
            if (node->Parent)
            {
                char time[32];
                std::snprintf(time, sizeof(time), "@%g#%d", node->Time, node->StopCount);
                step += time;
            }
            text = text.empty() ? step : step + " " + text;
        }
        return text;
    }
    static std::string Expanded(const Ref<RouteSearch>& search)
    {
        std::string text;
        for (std::int32_t i = 0; i < search->GetNodeCount(); ++i)
            text += Script::Name(search->GetNode(i)->Station.Get());
        return text;
    }

    Ref<Peep> Wanting(std::int32_t shape)
    {
        Ref<Peep> peep = Make(shape, 7);
        kept->Add(peep);
        return peep;
    }

    // One search on the shared pool, with the script's uses forgotten.
    Ref<RouteNode> Search(Ref<Station> start, Ref<Peep> target, Ref<Train> current)
    {
        Script::s_Uses.assign(Script::s_Rides.size(), 0);
        Script::s_WaitAsked = 0;
        return RouteNodePool::GetInstance()->Search(start, target, nullptr, current);
    }

    quarn::Handle<WorldController> world;
    quarn::Handle<TransitLine> line;
    quarn::Handle<quarn::List<Ref<quarn::Object>>> kept;
    quarn::Handle<Station> A, B, C, D, E, F;
    quarn::Handle<Train> R, G;
};

// The player's warnings while it lives.
class RouteWarnings
{
public:
    RouteWarnings() { RegisterLogListener(&RouteWarnings::Receive, this); }
    ~RouteWarnings() { UnregisterLogListener(&RouteWarnings::Receive, this); }
    RouteWarnings(const RouteWarnings&) = delete;
    RouteWarnings& operator=(const RouteWarnings&) = delete;

    std::vector<std::string> lines;

private:
    static void Receive(void* self, const core::string& message, const core::string&, LogType type, bool)
    {
        if (type == kLogTypeWarning)
            static_cast<RouteWarnings*>(self)->lines.emplace_back(message.c_str());
    }
};

struct RouteCase
{
    const char* name;
    std::vector<Ride> rides;
    char start;
    char current;  // ' ': no train
    std::int32_t shape;
    std::string chain;  // "" for no route
    float cost;
    std::string expanded;
    RouteSummary summary;
};

RouteSummary Summary(std::int32_t steps, std::int32_t first)
{
    RouteSummary summary;
    summary.Steps = steps;
    summary.StopsOnFirstTrain = first;
    return summary;
}

// Forty rides by red out of A to B, the cheapest last: more children in one
// expansion than the child list starts with.
std::vector<Ride> BusyInterchange()
{
    std::vector<Ride> rides;
    for (std::int32_t i = 0; i < 39; ++i)
        rides.push_back({'A', 'B', 'R', 50.0f - static_cast<float>(i), 100 + i});
    rides.push_back({'A', 'B', 'R', 10, 8});
    rides.push_back({'B', 'C', 'R', 10});
    rides.push_back({'C', 'D', 'R', 10});
    return rides;
}

TEST_F(RouteSearchInPlayer, RoutesOnAColdAndAWarmPool)
{
    const std::vector<RouteCase> cases = {
        {"a start of the wanted shape is the goal at once", Both(kRed, kGreen), 'D', ' ', 2, "D/-", 0.0f, "D",
         Summary(0, 0)},
        // Red to D costs 30; red to B, green on to F 16 + 5 for the change.
        {"a change to green beats riding on", Both(kRed, kGreen), 'A', ' ', 2, "A/- B/R@10#1 E/G@13#1 F/G@16#1", 21.0f,
         "ABECF", Summary(3, 1)},
        {"riding red from the start changes nothing", Both(kRed, kGreen), 'A', 'R', 2, "A/R B/R@10#1 E/G@13#1 F/G@16#1",
         21.0f, "ABECF", Summary(3, 1)},
        // Green is on its way to A (it does not stand there): that ride is
        // a step of the route, the one step on its first train.
        {"aboard green, the first red ride is a change too", Both(kRed, kGreen), 'A', 'G', 2,
         "A/G B/R@10#1 E/G@13#1 F/G@16#1", 26.0f, "ABEACF", Summary(4, 1)},
        {"a leg the train will not make is never expanded", Both(kRed, {{'B', 'E', 'G', -1}, {'E', 'F', 'G', 3}}), 'A',
         ' ', 2, "A/- B/R@10#1 C/R@20#1 D/R@30#1", 30.0f, "ABCD", Summary(3, 3)},
        // Green would take 10 + 9 + 8 = 27 < 30, but not with the change.
        {"the change penalty keeps the passenger on red", Both(kRed, {{'B', 'E', 'G', 9}, {'E', 'F', 'G', 8}}), 'A',
         ' ', 2, "A/- B/R@10#1 C/R@20#1 D/R@30#1", 30.0f, "ABCED", Summary(3, 3)},
        {"no station of the wanted shape: no route", Both(kRed, kGreen), 'A', ' ', 4, "", 0.0f, "", Summary(0, -1)},
        {"forty children of one expansion", BusyInterchange(), 'A', ' ', 2, "A/- B/R@10#8 C/R@20#1 D/R@30#1", 30.0f,
         "ABCD", Summary(3, 3)},
        {"of two rides by one train to one station the cheaper stays",
         Both({{'A', 'B', 'R', 12, 7}, {'A', 'B', 'R', 10, 8}}, {{'B', 'E', 'G', 3}, {'E', 'F', 'G', 3}}), 'A', ' ', 2,
         "A/- B/R@10#8 E/G@13#1 F/G@16#1", 21.0f, "ABEF", Summary(3, 1)},
        {"at equal cost the first found stays",
         Both({{'A', 'B', 'R', 10, 7}, {'A', 'B', 'R', 10, 8}}, {{'B', 'E', 'G', 3}, {'E', 'F', 'G', 3}}), 'A', ' ', 2,
         "A/- B/R@10#7 E/G@13#1 F/G@16#1", 21.0f, "ABEF", Summary(3, 1)},
        // Red reaches E by three rides at cost 4 first; green's F then
        // costs a hair more (one float step above 4) in two rides: among
        // approximately equal costs the route of fewer steps goes first, so
        // the red E is never expanded.
        {"approximately equal costs: fewer steps first",
         {{'A', 'B', 'R', 1},
          {'A', 'E', 'G', 2.5f},
          {'B', 'C', 'R', 1},
          {'C', 'E', 'R', 1},
          {'E', 'F', 'G', 1.5000005f}},
         'A',
         ' ',
         2,
         "A/- E/G@2.5#1 F/G@4#1",
         4.0f,
         "ABCEF",
         Summary(2, 2)},
    };
    for (const RouteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Legs(c.rides);
        Ref<Peep> target = Wanting(c.shape);
        Ref<Station> start = quarn::As<Station>(Named(c.start));
        Ref<Train> current = c.current == ' ' ? nullptr : quarn::As<Train>(Named(c.current));
        RouteNodePool::ResetInstance();
        for (const char* pool : {"cold", "warm"})
        {
            SCOPED_TRACE(pool);
            const std::uint64_t before = quarn::ManagedAllocationCount();
            Ref<RouteNode> goal = Search(start, target, current);
            if (std::string(pool) == "warm")
            {
                EXPECT_EQ(quarn::ManagedAllocationCount(), before) << "a warm search allocates nothing";
            }
            Ref<RouteSearch> search = RouteNodePool::GetInstance()->GetSearch();
            EXPECT_EQ(Chain(goal), c.chain);
            EXPECT_EQ(search->get_Found(), !c.chain.empty());
            EXPECT_EQ(search->get_Goal(), goal);
            if (goal)
            {
                EXPECT_NEAR(goal->GetCost(), c.cost, 1e-5f);
            }
            EXPECT_EQ(Expanded(search), c.expanded);
            const RouteSummary summary = search->GetSummary();
            EXPECT_EQ(summary.Steps, c.summary.Steps);
            EXPECT_EQ(summary.StopsOnFirstTrain, c.summary.StopsOnFirstTrain);
            EXPECT_EQ(search->GetHasCurrentTrain(), bool(current));
        }
    }
}

TEST_F(RouteSearchInPlayer, TheModelPlansThroughItsHookAndKeepsCopies)
{
    Legs(Both(kRed, kGreen));
    Script::s_Uses.assign(Script::s_Rides.size(), 0);
    const Game::RoutePlan plan = Game::g_RoutePlanHooks.Plan(A, Wanting(2), nullptr, nullptr);
    EXPECT_TRUE(plan.Found);
    EXPECT_EQ(plan.Summary.Steps, 3);
    EXPECT_EQ(plan.Summary.StopsOnFirstTrain, 1);
    EXPECT_EQ(plan.FirstStation, B);
    EXPECT_EQ(plan.FirstTrain, R);
    // Another search reuses the nodes; the plan is a copy.
    Search(D, Wanting(2), nullptr);
    EXPECT_EQ(plan.FirstStation, B);
    const Game::RoutePlan none = Game::g_RoutePlanHooks.Plan(A, Wanting(4), nullptr, nullptr);
    EXPECT_FALSE(none.Found);
    EXPECT_FALSE(none.FirstStation);
    EXPECT_FALSE(none.FirstTrain);
}

// Out of the start, red stands at A: a full train is caught on its next
// pass (50 instead of 10). Its four seats are counted as the boarding
// counts them: free seats after the stop, riders leaving soon, places
// booked by others.
TEST_F(RouteSearchInPlayer, AFullTrainAtTheStartIsCaughtOnItsNextPass)
{
    struct Row
    {
        const char* name;
        std::int32_t riders;          // seated, not leaving
        std::int32_t leaving;         // seated, at their last stop on red
        std::int32_t bookedByOthers;  // reservations of other passengers
        bool bookedByTarget;
        bool waits;
    };
    const Row rows[] = {
        {"an empty train", 0, 0, 0, false, false},
        {"four riders going on: full, whatever its capacity", 4, 0, 0, false, true},
        {"one of four leaving here frees a place", 3, 1, 0, false, false},
        {"the last seat booked by another passenger", 3, 0, 1, false, true},
        {"the last seat booked by this passenger", 3, 0, 0, true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Legs({{'A', 'B', 'R', 10, 1, 50}, {'B', 'C', 'R', 10}, {'C', 'D', 'R', 10}});
        Ref<Peep> target = Wanting(2);
        R->RemoveVehicles(false);
        R->Place(line->GetLink(0)->GetFirstTrack(), 0.0f, 0, nullptr, -1.0f);
        R->ReleaseReservations();
        Ref<Game::Carriage> vehicle = R->GetVehicle(0);
        std::int32_t seat = 0;
        for (std::int32_t i = 0; i < row.riders + row.leaving; ++i)
        {
            Ref<Peep> rider = Wanting(1);
            rider->SetRoute(Summary(3, i < row.riders ? 3 : 0));
            vehicle->PlacePassenger(rider, seat++);
        }
        for (std::int32_t i = 0; i < row.bookedByOthers; ++i)
            R->AddReservation(Wanting(1));
        if (row.bookedByTarget)
            R->AddReservation(target);
        ASSERT_EQ(R->GetNextStation(), A);
        Ref<RouteNode> goal = Search(A, target, nullptr);
        EXPECT_EQ(Script::s_WaitAsked, row.waits ? 1 : 0);
        EXPECT_EQ(Chain(goal), row.waits ? "A/- B/R@50#1 C/R@60#1 D/R@70#1" : "A/- B/R@10#1 C/R@20#1 D/R@30#1");
        R->ReleaseReservations();
    }
}

TEST_F(RouteSearchInPlayer, SearchesAreNotReentrant)
{
    Legs(Both(kRed, kGreen));
    static Ref<Peep> s_Inner;
    static std::string s_Refusal;
    s_Inner = Wanting(2);
    s_Refusal.clear();
    Script::s_During = [] {
        Script::s_During = nullptr;
        try
        {
            RouteNodePool::GetInstance()->Search(nullptr, s_Inner, nullptr, nullptr);
        }
        catch (const quarn::ManagedException& e)
        {
            s_Refusal = e.GetException()->get_Message()->ToUtf8();
        }
    };
    Ref<RouteNode> goal = Search(A, Wanting(2), nullptr);
    s_Inner = nullptr;
    EXPECT_EQ(s_Refusal, "RouteNodePool.Search: a search is already running; the route search is not re-entrant");
    EXPECT_EQ(Chain(goal), "A/- B/R@10#1 E/G@13#1 F/G@16#1") << "the running search goes on";
    EXPECT_NO_THROW(Search(A, Wanting(2), nullptr)) << "and the next one may run";
    EXPECT_TRUE(quarn::testing::Raises<quarn::ArgumentNullException>([&] { Search(A, nullptr, nullptr); }));
    EXPECT_TRUE(quarn::testing::Raises<quarn::ArgumentNullException>([&] { Search(nullptr, Wanting(2), nullptr); }));
}

TEST_F(RouteSearchInPlayer, AStationWithoutAnEstimateWarnsOncePerSearch)
{
    // X lies in a world without a station of shape 2: no estimate there.
    auto otherMap = New<Game::MapDefinition>();
    otherMap->SetTheme(theme);
    Ref<WorldController> other = New<WorldController>(otherMap, New<Game::SeededRandom>(2), 0, false);
    kept->Add(other);
    Ref<Station> x = other->AddStation(1, 0, false, -1, true, Vector2(0.0f, 0.0f));
    Name(x, 'X');
    Legs({{'A', 'X', 'R', 1}, {'X', 'A', 'R', 1}, {'A', 'B', 'R', 10}, {'B', 'C', 'R', 10}, {'C', 'D', 'R', 10}});
    for (int run = 0; run < 2; ++run)
    {
        RouteWarnings log;
        Ref<RouteNode> goal = Search(A, Wanting(2), nullptr);
        EXPECT_EQ(Chain(goal), "A/- B/R@10#1 C/R@20#1 D/R@30#1");
        const std::string warning = "RouteNode.GetCost: station " + std::to_string(x->GetId()) +
                                    " has no estimate towards the wanted shape; counted as -1";
        EXPECT_EQ(log.lines, std::vector<std::string>{warning}) << "run " << run;
    }
    Script::s_Names.erase(x.Get());
}

TEST_F(RouteSearchInPlayer, TheGoalChainAndItsNotesAsText)
{
    Legs(Both(kRed, kGreen));
    RouteNodePool::GetInstance()->GetSearch()->SetCollectNotes(true);
    Ref<RouteNode> goal = Search(A, Wanting(2), nullptr);
    ASSERT_TRUE(goal);
    const std::string station = "station ";
    auto id = [](const Ref<Station>& s) { return std::to_string(s->GetId()); };
    EXPECT_EQ(goal->ToText()->ToUtf8(), station + id(F) + " train 2 cost 21 time 16 estimate 0\n" + station + id(E) +
                                            " train 2 cost 19 time 13 estimate 1\n" + station + id(B) +
                                            " train 1 cost 11 time 10 estimate 1\n" + station + id(A) +
                                            " train none cost 1 time 0 estimate 1\n");
    ASSERT_TRUE(goal->Parent->GetNotes());
    EXPECT_EQ(goal->Parent->GetNotes()->ToString()->ToUtf8(), "change 5") << "the change to green at B";
    EXPECT_EQ(goal->GetNotes()->ToString()->ToUtf8(), "") << "no change";
    EXPECT_FLOAT_EQ(RouteNodePool::GetInstance()->GetSearch()->GetAge(world.Get()), 0.0f);
    // The age counts from the clock's time when the search ran.
    world->GetClock()->SetTime(4.0f);
    Search(A, Wanting(2), nullptr);
    world->GetClock()->SetTime(6.5f);
    EXPECT_FLOAT_EQ(RouteNodePool::GetInstance()->GetSearch()->GetAge(world.Get()), 2.5f);
}

}  // namespace
}  // namespace GameTests::route_search_player_tests
