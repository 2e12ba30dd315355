// The order of a frame: the visit order of a frame with every slot filled,
// with zero, one, two and several fixed steps, against the order table; the
// table's irregular places; the conditions of the slots that the render,
// batch and playing flags gate.

#include <algorithm>
#include <iterator>
#include <numeric>

#include "Runtime/Player/Tests/Loop/PlayerLoopTestSupport.h"

using namespace loop_test;

namespace player_loop_order_tests
{
// With every slot filled, rendering on, not in batch mode, in a playing
// frame, only the not-playing and the batch-only steps stay silent.
const std::set<int> kSkippedWhilePlayingAndRendering = {PlayerLoopSlot::DirectorNotPlaying,
                                                        PlayerLoopSlot::CamerasEndOfFrameBatch};

// Linear search for the first entry with this slot. A slot that isn't found records a failure and
// gives the sequence's size, one past the last index.
size_t IndexOf(int slot)
{
    for (size_t index = 0; index < kPlayerLoopSequence.size(); ++index)
        if (kPlayerLoopSequence[index].slot == slot)
            return index;
    ADD_FAILURE() << "slot " << slot << " is not in the sequence";
    return kPlayerLoopSequence.size();
}

// The runs of the sequence where the frame order is not ascending.
TEST(PlayerLoopOrder, IrregularPlacesFollowTheFrameOrder)
{
    struct Run
    {
        const char* where;
        std::vector<int> slots;
    };
    // Each run is found by its first slot and must then follow without gaps. In the last one, 107
    // stands directly between 95 and 97, so no entry for 96 may come there.
    const Run runs[] = {
        {"3 before 2", {1, 3, 2, 4}},
        {"fixed group opens with 34 then 46", {34, 46, 35, 36}},
        {"55 between 50 and 51", {50, 55, 51, 52}},
        {"director end of frame after late update", {69, 74, 75, 108, 76, 70, 71, 72, 77}},
        {"73 between 86 and 87", {86, 73, 87, 88, 89, 109, 90}},
        {"hook call 107 between 95 and 97", {95, 107, 97}},
    };
    for (const Run& run : runs)
    {
        const size_t first = IndexOf(run.slots.front());
        for (size_t offset = 0; offset < run.slots.size(); ++offset)
            EXPECT_EQ(kPlayerLoopSequence[first + offset].slot, run.slots[offset]) << run.where;
    }
    EXPECT_EQ(kPlayerLoopSequence.front().slot, PlayerLoopSlot::TimeUpdate);
    EXPECT_EQ(kPlayerLoopSequence.back().slot, PlayerLoopSlot::ResetStatsAfterPresent);
    // This hook has no entry of its own; the loop doesn't call it even when its slot is filled, as
    // a later test shows.
    EXPECT_EQ(FindPlayerLoopEntry(PlayerLoopSlot::AfterRenderHook), nullptr);
}

TEST(PlayerLoopOrder, TheFixedGroupIsSlots34To46)
{
    std::vector<int> group;
    // The end index is exclusive. The group is sorted before the comparison because it opens with
    // 34 and 46, so its members aren't in ascending order.
    for (size_t index = kPlayerLoopFixedBegin; index < kPlayerLoopFixedEnd; ++index)
        group.push_back(kPlayerLoopSequence[index].slot);
    std::sort(group.begin(), group.end());
    // Slots 34 to 46 inclusive make 13.
    std::vector<int> expected(13);
    std::iota(expected.begin(), expected.end(), 34);
    EXPECT_EQ(group, expected);
}

// Gated slots, as the frame's flags decide them: the slots each rule covers
// and nothing else.
TEST(PlayerLoopOrder, ConditionsOfTheGatedSlots)
{
    struct Row
    {
        uint8_t bit;
        std::set<int> slots;
    };
    // A slot may stand in several rows, since its conditions are combined bits: 80 needs both
    // rendering and a valid device, and 90 needs rendering and no batch mode.
    const Row rows[] = {
        {kLoopRender, {20, 80, 86, 87, 90, 91, 92, 93, 94, 107}},
        {kLoopDeviceValid, {80, 86, 87}},
        {kLoopNotBatch, {13, 16, 90, 94}},
        {kLoopBatch, {91}},
        {kLoopNotPlaying, {76}},
        {kLoopPlaying, {24, 36, 37, 38, 43, 44, 51, 57, 60, 62, 63, 64}},
    };
    for (const Row& row : rows)
    {
        std::set<int> gated;
        for (const PlayerLoopEntry& entry : kPlayerLoopSequence)
            if ((entry.conditions & row.bit) != 0)
                gated.insert(entry.slot);
        // Comparing whole sets catches a slot that lost its gate as well as one that gained a gate
        // it shouldn't have.
        EXPECT_EQ(gated, row.slots) << "condition bit " << int(row.bit);
    }
}

// Which module fills which slot; the player fills the 48 that remain.
TEST(PlayerLoopOrder, OwnersOfTheSlots)
{
    struct Row
    {
        PlayerLoopOwner owner;
        std::set<int> slots;
    };
    // These rows name 19 slots in all, each under one owner. Moving a slot to another module means
    // changing both the order table and the row here.
    const Row rows[] = {
        {PlayerLoopOwner::Director, {31, 35, 38, 43, 57, 60, 62, 74, 76, 87}},
        {PlayerLoopOwner::Audio, {36, 72, 86}},
        {PlayerLoopOwner::Analytics, {8}},
        {PlayerLoopOwner::Graphics, {66, 88}},
        {PlayerLoopOwner::TreeRendering, {53}},
        {PlayerLoopOwner::GlobalIllumination, {82}},
        {PlayerLoopOwner::PlatformLayer, {85}},
    };
    std::set<int> others;
    for (const Row& row : rows)
    {
        std::set<int> owned;
        for (const PlayerLoopEntry& entry : kPlayerLoopSequence)
            if (entry.owner == row.owner)
                owned.insert(entry.slot);
        EXPECT_EQ(owned, row.slots) << "owner " << int(row.owner);
        // Gathers the slots listed for other modules, so that the loop below can show the player
        // owns none of them, even through a second entry for the same slot.
        others.insert(row.slots.begin(), row.slots.end());
    }
    int playerSteps = 0;
    for (const PlayerLoopEntry& entry : kPlayerLoopSequence)
        if (entry.owner == PlayerLoopOwner::Player)
        {
            ++playerSteps;
            EXPECT_EQ(others.count(entry.slot), 0u) << entry.name;
        }
    EXPECT_EQ(playerSteps, 48);
}

class PlayerLoopVisitTest : public PlayerLoopTest
{
};

TEST_F(PlayerLoopVisitTest, AFrameWithTwoFixedStepsVisitsTheTableInOrder)
{
    // Recorders go into the slots below the first hook slot, so the visits show the loop's own
    // calls.
    FillWithRecorders(0, PlayerLoopCallbacks::kFirstHookSlot);
    DueFixedSteps(2);
    PlayerLoop();
    // The expected list is built for two passes of the fixed group, with the steps before and
    // after it visited once.
    EXPECT_EQ(g_Visits, ExpectedVisits(2, kSkippedWhilePlayingAndRendering));
}

TEST_F(PlayerLoopVisitTest, TheFixedGroupRunsOncePerDueStep)
{
    for (int fixedSteps : {0, 1, 5})
    {
        SCOPED_TRACE(fixedSteps);
        FillWithRecorders(0, PlayerLoopCallbacks::kFirstHookSlot);
        if (fixedSteps == 0)
        {
            // Zero due steps are reached indirectly: one step is made due, then StepFixedTime is
            // called until it returns false, which leaves the loop nothing to run in the fixed
            // group.
            DueFixedSteps(1);
            while (time->StepFixedTime())  // the fixed clock already caught up
            {
            }
        }
        else
        {
            DueFixedSteps(fixedSteps);
        }
        // Cleared after the setup, so that only the visits of this one frame are compared, not
        // those of the previous pass.
        g_Visits.clear();
        PlayerLoop();
        EXPECT_EQ(g_Visits, ExpectedVisits(fixedSteps, kSkippedWhilePlayingAndRendering));
    }
}

TEST_F(PlayerLoopVisitTest, FlagsSkipExactlyTheirSlots)
{
    struct Case
    {
        const char* name;
        bool rendering;
        bool batch;
        bool deviceValid;
        std::set<int> skipped;
    };
    // Each set follows from the condition rows above, plus 76, which stays silent in a playing
    // frame. Rendering off skips the whole render row. Batch mode skips the not-batch row 13, 16,
    // 90 and 94, but lets 91 run. A lost device skips 80, 86 and 87, and 91 is skipped because
    // batch mode is off.
    const Case cases[] = {
        {"rendering off", false, false, true, {20, 76, 80, 86, 87, 90, 91, 92, 93, 94, 107}},
        {"batch mode", true, true, true, {13, 16, 76, 90, 94}},
        {"device lost", true, false, false, {76, 80, 86, 87, 91}},
    };
    LoopRecordingDevice device;
    SetGfxDevice(&device);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Every case sets all three flags, so none inherits a value from the case before it.
        SetRenderingEnabled(test.rendering);
        SetBatchMode(test.batch);
        device.valid = test.deviceValid;
        FillWithRecorders(0, PlayerLoopCallbacks::kFirstHookSlot);
        DueFixedSteps(1);
        g_Visits.clear();
        PlayerLoop();
        EXPECT_EQ(g_Visits, ExpectedVisits(1, test.skipped));
    }
}

TEST_F(PlayerLoopVisitTest, EmptySlotsAndHooksAreNotCalledByTheLoop)
{
    // Fills from the first hook slot up, the opposite of the other tests, so that a hook called by
    // the loop itself would show among the visits.
    FillWithRecorders(PlayerLoopCallbacks::kFirstHookSlot);
    GetPlayerLoopCallbacks().steps[PlayerLoopSlot::AfterRenderHook] = kRecorders[PlayerLoopSlot::AfterRenderHook];
    // The one ordinary step that is filled. It is expected once although two fixed steps are due,
    // so it runs outside the fixed group, and the empty slots around it are passed over.
    GetPlayerLoopCallbacks().steps[PlayerLoopSlot::BehaviourUpdate] = kRecorders[PlayerLoopSlot::BehaviourUpdate];
    DueFixedSteps(2);
    PlayerLoop();
    EXPECT_EQ(g_Visits, std::vector<int>{PlayerLoopSlot::BehaviourUpdate});
}

// The frame flag follows the engine's playing state, which the player keeps
// true; the not-playing gate is therefore shown on the decision itself.
TEST(PlayerLoopConditions, EveryBitMustHold)
{
    struct Row
    {
        uint8_t conditions;
        PlayerLoopConditionState state;
        bool deviceValid;
        bool holds;
    };
    // The state lists playing, rendering and batch mode. An empty mask holds even with a lost
    // device, and each bit asks only for its own condition: device-valid alone holds with
    // rendering off, while render with not-batch fails as soon as batch mode is on.
    const Row rows[] = {
        {kLoopAlways, {false, false, false}, false, true},
        {kLoopPlaying, {true, false, false}, true, true},
        {kLoopPlaying, {false, true, false}, true, false},
        {kLoopNotPlaying, {false, false, false}, true, true},
        {kLoopNotPlaying, {true, true, false}, true, false},
        {kLoopRender, {true, false, false}, true, false},
        {kLoopRender | kLoopNotBatch, {true, true, false}, true, true},
        {kLoopRender | kLoopNotBatch, {true, true, true}, true, false},
        {kLoopRender | kLoopBatch, {true, true, true}, true, true},
        {kLoopRender | kLoopDeviceValid, {true, true, false}, false, false},
        {kLoopRender | kLoopDeviceValid, {true, true, false}, true, true},
        {kLoopDeviceValid, {false, false, false}, true, true},
    };
    LoopRecordingDevice device;
    // Device validity isn't part of the state passed in; it comes from the current device, so the
    // test installs its own and puts the previous one back before that local object goes away.
    GfxDevice* previous = SetGfxDevice(&device);
    for (size_t index = 0; index < std::size(rows); ++index)
    {
        device.valid = rows[index].deviceValid;
        EXPECT_EQ(PlayerLoopConditionsHold(rows[index].conditions, rows[index].state), rows[index].holds)
            << "row " << index;
    }
    SetGfxDevice(previous);
}
}  // namespace player_loop_order_tests
