// Step slots of a sound graph: which events a slot takes, and the walk of
// places it hands out per key.

#include <string>
#include <vector>

#include "Game/Audio/SoundGraph.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{

using Game::EventStepSlot;
using quarn::New;
using quarn::Ref;

TEST(EventStepSlot, MatchesNeedsAKindBitTheSubMaskAndTheRequiredFlag)
{
    struct Row
    {
        const char* name;
        std::int32_t subMask;
        bool requireFlag;
        std::uint64_t kinds;
        std::int32_t sub;
        bool flag;
        bool expected;
    };
    const Row rows[] = {
        {"shares a kind bit", 0, false, 0x6, 0, false, true},
        {"no kind bit", 0, false, 0x8, 0, false, false},
        {"sub mask shares a bit", 0x5, false, 0x2, 0x4, false, true},
        {"sub mask shares none", 0x5, false, 0x2, 0x2, false, false},
        {"required flag missing", 0, true, 0x2, 0, false, false},
        {"required flag set", 0, true, 0x2, 0, true, true},
        {"flag set but not required", 0, false, 0x2, 0, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto slot = New<EventStepSlot>(0x2 | 0x4, row.subMask, row.requireFlag, 0, 12, 0);
        EXPECT_EQ(slot->Matches(row.kinds, row.sub, row.flag), row.expected);
    }
}

std::string Walk(const Ref<EventStepSlot>& slot, const std::vector<std::int32_t>& keys)
{
    std::string text;
    for (std::int32_t key : keys)
    {
        Game::StepPosition place = slot->Step(key);
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(place.position * place.stepCount + 0.5f));
        EXPECT_EQ(place.stepCount, static_cast<float>(slot->stepCount));
    }
    return text;
}

TEST(EventStepSlot, StepWalksTheCyclePerKeyAndRestartsOnANewKey)
{
    auto slot = New<EventStepSlot>(1, EventStepSlot::kAnySub, false, 2, 12, 3);
    EXPECT_EQ(slot->Step(7).position, 2.0f / 12.0f);
    EXPECT_EQ(Walk(slot, {7, 7, 7, 7}), "3 4 2 3");
    EXPECT_EQ(Walk(slot, {8, 8, 7}), "2 3 2") << "a new key restarts";
    slot->Reset();
    EXPECT_EQ(Walk(slot, {7}), "2") << "reset forgets the key";

    auto still = New<EventStepSlot>(1, 0, false, 5, 16, 0);
    EXPECT_EQ(Walk(still, {1, 1, 1}), "5 5 5") << "no cycle: always the first step";
}

}  // namespace
}  // namespace GameTests
