#pragma once
// PlayerScreenHooks: what the player's start and life cycle tell the screen
// manager, which lies above the player (Runtime/Player/Platform installs the
// implementation with its start-up row and removes it with it).
//
// Contract:
// - Main thread only. While nothing is installed nothing happens.
// - StartWithoutGraphics: once the start-up managers (the player settings
//   among them) are loaded by PlayerInitEngineNoGraphics.
// - FocusLost: SetPlayerFocus(false) once the player runs.
// - Paused: SetPlayerPause changed the pause state to 2.

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

class PlayerScreenHooks
{
public:
    virtual ~PlayerScreenHooks() = default;
    virtual void StartWithoutGraphics() {}
    virtual void FocusLost() {}
    virtual void Paused() {}
};
extern InstalledSlot<PlayerScreenHooks> g_PlayerScreenHooks;
