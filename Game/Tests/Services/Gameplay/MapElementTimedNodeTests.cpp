// A map element's transient marker: how long it stays in game time, and
// the two objects it carries.

#include <gtest/gtest.h>

#include <cstdint>

#include "Game/Services/Gameplay/MapElementTimedNode.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::map_element_timed_node_tests
{

using Game::MapElementTimedNode;
using Game::TimeStep;
using quarn::New;
using quarn::Ref;

TEST(MapElementTimedNode, LastsItsRemainingGameTime)
{
    struct Row
    {
        const char* name;
        float delta;
        bool paused;
        std::int32_t trueTicks;
    };
    // From 6 s: deltas of 0.5 s leave 0.0 after the twelfth tick (still
    // shown); at speed 0, or paused, it never expires (checked over 100).
    const Row rows[] = {
        {"0.5 s steps", 0.5f, false, 12}, {"no game time", 0.0f, false, 100}, {"paused", 0.5f, true, 100}};
    for (const Row& row : rows)
    {
        auto node = New<MapElementTimedNode>(New<Game::MapElement>(nullptr), nullptr, nullptr);
        EXPECT_EQ(node->GetRemaining(), 6.0f);
        auto step = New<TimeStep>();
        step->SetGameDelta(row.delta);
        step->SetPaused(row.paused);
        std::int32_t ticks = 0;
        while (ticks < 100 && node->Tick(step))
            ++ticks;
        EXPECT_EQ(ticks, row.trueTicks) << row.name;
        if (row.trueTicks == 12)
        {
            EXPECT_EQ(node->GetRemaining(), -0.5f) << "the thirteenth tick";
        }
    }
}

TEST(MapElementTimedNode, CarriesItsTwoPayloads)
{
    auto element = New<Game::MapElement>(nullptr);
    auto a = New<quarn::Object>();
    auto b = New<quarn::Object>();
    auto node = New<MapElementTimedNode>(element, a, b);
    EXPECT_EQ(node->GetElement(), element);
    EXPECT_EQ(node->GetPayload().first, a);
    EXPECT_EQ(node->GetPayload().second, b);
}

}  // namespace GameTests::map_element_timed_node_tests
