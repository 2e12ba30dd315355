#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

namespace
{
constinit PlayerLoopCallbacks s_PlayerLoopCallbacks;
}

// Installed from the player's static initialisers, on whichever thread runs
// them.
constinit InstalledFunctionSlot<PlayerLoopOwnerCheck> g_PlayerLoopOwnerCheck{ThreadRole::Any};

PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return s_PlayerLoopCallbacks;
}

void InstallPlayerLoopStep(int slot, PlayerLoopOwner owner, PlayerLoopStep step)
{
    ASSERT_MAIN_THREAD();
    if (slot < 0 || slot >= PlayerLoopCallbacks::kSlotCount)
    {
        AssertFormatMsg(false, "InstallPlayerLoopStep: slot %d is not one of the loop's %d slots", slot,
                        PlayerLoopCallbacks::kSlotCount);
        return;
    }
    if (PlayerLoopOwnerCheck check = g_PlayerLoopOwnerCheck.GetInstalled())
        AssertFormatMsg(check(slot, owner),
                        "InstallPlayerLoopStep: the player loop's order gives slot %d to another "
                        "owner than %d",
                        slot, int(owner));
    s_PlayerLoopCallbacks.steps[slot] = step;
}
