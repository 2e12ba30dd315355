#pragma once
// The player loop's step table: 120 slots, each a parameterless function or
// null. Slots 0-109 are the loop's steps and 110-119 hooks that some steps
// call themselves. A slot number names a step; it is not its place in the
// frame: the order in which the loop calls the slots (and under which
// conditions) is the player's frame order table (PlayerLoopOrder.h). The
// player runs the table each frame in that order; every module writes its own
// steps into its own slots when it starts and clears them (null) when it
// stops. A slot is written by exactly one module.
//
// The table lives here, beside the global callbacks, so that modules below the
// player can install their steps; it is constant-initialised empty before any
// static constructor runs. Only the main thread touches it.

#include <cstddef>

using PlayerLoopStep = void (*)();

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
