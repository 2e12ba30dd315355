#pragma once
// The shell's process-wide flags, all false at start. Main thread only.
//
//   osAtLeast7_0 ... osAtLeast9_1  the platform's interface version is at least
//                                  7.0, 8.0, 9.0, 9.1 (set at program entry)
//   graphicsInitialised            the engine's graphics device exists; surface
//                                  re-creation waits for it
//   engineReady                    the engine runs and the game UI is shown;
//                                  life-cycle callbacks reach the engine only now
//   wasPausedWhenResigning         the player was already paused when the
//                                  application resigned active
//   skipPresent                    the present callback does nothing (around the
//                                  extra frames of a re-created surface)
//   didResignActive                no frame runs and nothing is presented
//   msaaSupported                  display surfaces may use multisampling

struct ShellFlags
{
    bool osAtLeast7_0 = false;
    bool osAtLeast8_0 = false;
    bool osAtLeast9_0 = false;
    bool osAtLeast9_1 = false;
    bool graphicsInitialised = false;
    bool engineReady = false;
    bool wasPausedWhenResigning = false;
    bool skipPresent = false;
    bool didResignActive = false;
    bool msaaSupported = false;
};

ShellFlags& GetShellFlags();
// Everything false again (tests that run the shell more than once).
void ResetShellFlags();
