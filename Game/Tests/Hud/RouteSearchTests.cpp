// The parts of the route search that need no passenger: the timing pairs'
// order, the notes' text, the summaries before any search, and the pool's
// growth. Routes themselves are planned in Tests/Player/RouteSearchPlayerTests.cpp.

#include <gtest/gtest.h>

#include "Game/Hud/RouteSearch.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::route_search_tests
{
namespace
{

using Game::RouteNodePool;
using Game::RouteTiming;
using quarn::Ref;

// These tests cover the pieces under the route search: how two timings compare, how notes and
// summaries read, and how the node pool hands out nodes. A timing's end is the sum of its two
// numbers, and -1 marks an unset value, so the comparisons treat it apart from real times. The
// pool is one shared instance that keeps its size between searches, so its test resets it before
// and after.
TEST(RouteTiming, UnsetPairsCountAsLaterThanAnySetOne)
{
    struct Row
    {
        const char* name;
        RouteTiming a;
        RouteTiming b;
        bool less;
        bool greater;
    };
    const RouteTiming unset;
    // The ends decide: 1+2 = 3 comes before 0+4 = 4, and 1+3 equals 2+2. In the last row the plain
    // sum 1-1 = 0 would come before 10, yet the pair counts as later.
    const Row rows[] = {
        {"earlier end", RouteTiming(1, 2), RouteTiming(0, 4), true, false},
        {"later end", RouteTiming(3, 2), RouteTiming(0, 4), false, true},
        {"equal ends", RouteTiming(1, 3), RouteTiming(2, 2), false, false},
        {"set before unset", RouteTiming(50, 50), unset, true, false},
        {"unset after set", unset, RouteTiming(50, 50), false, true},
        {"two unset", unset, unset, false, false},
        {"a -1 length is unset", RouteTiming(1, -1), RouteTiming(5, 5), false, true},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(RouteTiming::Less(row.a, row.b), row.less) << row.name;
        EXPECT_EQ(RouteTiming::Greater(row.a, row.b), row.greater) << row.name;
    }
    EXPECT_EQ(RouteTiming(2, 3).GetEnd(), 5.0f);
    EXPECT_EQ(unset.GetEnd(), -1.0f);
}

TEST(RouteSearch, NotesSummariesAndAnEmptySearch)
{
    auto notes = quarn::New<Game::RouteNotes>();
    EXPECT_EQ(Utf8(notes->ToString()), "");
    notes->Add(quarn::Str("change"), 5.0f);
    notes->Add(quarn::Str("wait"), 0.25f);
    EXPECT_EQ(Utf8(notes->ToString()), "change 5, wait 0.25");

    const Game::RouteSummary none;
    EXPECT_EQ(none.Steps, -1) << "no search";
    EXPECT_EQ(none.StopsOnFirstTrain, -1);
    // A search object that has not run reports 0 steps, unlike the -1 of a default summary.
    const Game::RouteSummary before = quarn::New<Game::RouteSearch>()->GetSummary();
    EXPECT_EQ(before.Steps, 0) << "nothing counted yet";
    EXPECT_EQ(before.StopsOnFirstTrain, -1);
}

TEST(RouteNodePool, GrowsByAHundredAndEverySearchStartsAtTheFirstNode)
{
    NetworkScope net;
    // Starts from a new pool, so growth caused by earlier tests cannot change the sizes expected
    // here.
    RouteNodePool::ResetInstance();
    Ref<RouteNodePool> pool = RouteNodePool::GetInstance();
    EXPECT_EQ(RouteNodePool::GetInstance(), pool);
    EXPECT_EQ(pool->GetSize(), 1000);
    Ref<Game::Station> station = net.AddStation(0, 0);
    Ref<Game::RouteNode> parent;
    // The first 1000 nodes fill the pool and the 1001st makes it grow by 100. Each node's parent
    // is the one before, so the last has depth 1000.
    for (std::int32_t i = 0; i < 1001; ++i)
        parent = pool->Allocate(station, nullptr, parent, 2, nullptr, 1.0f, 0.5f);
    EXPECT_EQ(pool->GetSize(), 1100);
    EXPECT_EQ(pool->Used, 1001);
    EXPECT_EQ(parent->GetDepth(), 1000);
    EXPECT_EQ(parent->GetEstimate(), -1.0f) << "a node's estimate starts unset";
    EXPECT_EQ(parent->GetStopCount(), 2);
    EXPECT_TRUE(quarn::testing::Raises<quarn::ArgumentNullException>(
        [&] { pool->Search(station, nullptr, nullptr, nullptr); }));
    // Used falls from 1001 to 0 although the call raised, so the restart comes before the null
    // argument is refused.
    EXPECT_EQ(pool->Used, 0) << "every search starts from the first node";
    EXPECT_EQ(pool->GetSize(), 1100) << "nodes are never freed";
    RouteNodePool::ResetInstance();
}

}  // namespace
}  // namespace GameTests::route_search_tests
