#pragma once
// The player loop's step table: 120 slots, each a parameterless function or
// null. Slots 0-109 are the loop's steps and 110-119 hooks that some steps
// call themselves. A slot number names a step; it is not its place in the
// frame: the order in which the loop calls the slots (and under which
// conditions) is the player's frame order table (PlayerLoopOrder.h). The
// player runs the table each frame in that order; every module writes its own
// steps into its own slots when it starts and clears them (null) when it
// stops. A slot is written by exactly one module: the owner the order table
// names for it. Modules write through InstallPlayerLoopStep, which checks that
// owner in debug builds; only tests write the array directly.
//
// The table lives here, beside the global callbacks, so that modules below the
// player can install their steps; it is constant-initialised empty before any
// static constructor runs. Only the main thread touches it.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

using PlayerLoopStep = void (*)();

// Who fills a slot (the order table's owner column).
enum class PlayerLoopOwner : uint8_t
{
    None,  // no module of this program fills it; called when something does
    Player,
    Director,
    Audio,
    Analytics,
    Graphics,
    TreeRendering,
    GlobalIllumination,
    PlatformLayer,
};

struct PlayerLoopCallbacks
{
    static constexpr int kSlotCount = 120;
    static constexpr int kFirstHookSlot = 110;

    PlayerLoopStep steps[kSlotCount] = {};

    // Empties every slot.
    void Clear()
    {
        for (PlayerLoopStep& step : steps)
            step = nullptr;
    }
};

// The process-wide table.
PlayerLoopCallbacks& GetPlayerLoopCallbacks();

// Whether the order table lets `owner` fill `slot`: the player installs the
// answer (PlayerLoopOrder.h) when it is linked; without it nothing is checked.
using PlayerLoopOwnerCheck = bool (*)(int slot, PlayerLoopOwner owner);
extern InstalledFunctionSlot<PlayerLoopOwnerCheck> g_PlayerLoopOwnerCheck;

// Writes a module's step into its slot (null empties it), main thread only.
// Debug builds report a slot outside the table or one the order table gives
// to another owner.
void InstallPlayerLoopStep(int slot, PlayerLoopOwner owner, PlayerLoopStep step);
