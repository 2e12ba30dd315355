// Modules write their loop steps through InstallPlayerLoopStep, which the
// player checks against the order table's owner column.

#include <gtest/gtest.h>

#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"

namespace player_loop_install_tests
{
// Checks that the order table decides which module may write a loop slot. The first test puts slot
// and owner pairs straight to the check function; the second goes through InstallPlayerLoopStep
// and captures what it reports. This empty function only supplies an address to recognise in the
// slot. The second test writes to the global callback table, so it saves the slot's step first and
// puts it back at the end.
void Step() {}

TEST(PlayerLoopInstall, TheOrderTableDecidesWhoFillsASlot)
{
    // The test registers nothing itself, so the check must already be in place when it starts.
    EXPECT_EQ(g_PlayerLoopOwnerCheck.GetInstalled(), &PlayerLoopOrderAllowsOwner);
    struct Case
    {
        const char* name;
        int slot;
        PlayerLoopOwner owner;
        bool allowed;
    };
    // kSlotCount is one past the last slot, so the check has to refuse an index outside the table.
    const Case cases[] = {
        {"the table's owner", PlayerLoopSlot::GfxDeviceFrameSync, PlayerLoopOwner::Graphics, true},
        {"another owner", PlayerLoopSlot::GfxDeviceFrameSync, PlayerLoopOwner::Player, false},
        {"a free slot", 3, PlayerLoopOwner::Player, false},
        {"a hook a step calls", PlayerLoopSlot::TextMeshCacheHook, PlayerLoopOwner::Player, true},
        {"past the table", PlayerLoopCallbacks::kSlotCount, PlayerLoopOwner::Player, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(PlayerLoopOrderAllowsOwner(test.slot, test.owner), test.allowed) << test.name;
}

TEST(PlayerLoopInstall, AnInstallOutsideItsOwnersSlotIsReported)
{
    PlayerLoopStep& slot = GetPlayerLoopCallbacks().steps[PlayerLoopSlot::AudioUpdate];
    const PlayerLoopStep previous = slot;
    ReportCapture capture;
    InstallPlayerLoopStep(PlayerLoopSlot::AudioUpdate, PlayerLoopOwner::Audio, &Step);
    EXPECT_EQ(slot, &Step);
    EXPECT_EQ(capture.Reports().size(), 0u);
#if OMBRA_ASSERTS
    // The 72 and the 2 in the expected message are the numeric values of AudioUpdate and Director.
    // The report is expected only in builds with assertions on.
    InstallPlayerLoopStep(PlayerLoopSlot::AudioUpdate, PlayerLoopOwner::Director, nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "InstallPlayerLoopStep: the player loop's order gives slot 72 to another owner than 2");
#endif
    slot = previous;
}
}  // namespace player_loop_install_tests
