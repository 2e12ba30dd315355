#pragma once
// The player module's steps of the loop table and their installation.
//
// Contract:
// - InstallPlayerLoopCallbacks writes the player's steps into their slots of
//   PlayerLoopCallbacks (PlayerLoopSlot names them); the engine calls it once
//   during its start-up without graphics, after every class was initialised.
//   Slots it does not name stay as other modules left them.
// - RemovePlayerLoopCallbacks clears exactly those slots (at shutdown).
// - Every step copes with its manager or service being absent (it then does
//   nothing), so the loop may run in a partly started engine.
// - Main thread only.
//
// - The player fills 46 slots; the application shell fills the player's two
//   platform slots (29, application notifications; 84, queued send
//   messages) with its own steps. Steps whose work lies in libraries above
//   the player reach it through PlayerFrameHooks.h and do nothing while
//   those libraries installed nothing. GetPlayerLoopInstalledSteps lists
//   what the player installs.

#include <span>

#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"

struct PlayerLoopInstallation
{
    int slot;
    PlayerLoopStep step;
};

// The player's installed steps, by slot.
std::span<const PlayerLoopInstallation> GetPlayerLoopInstalledSteps();

void InstallPlayerLoopCallbacks();
void RemovePlayerLoopCallbacks();

// Ends the frame on the device: projection inversion off, present, and the
// frame-rendered flag cleared.
void PresentFrame();

// Renders every active display (current on the screen and on the device):
// the cameras of each, then the overlays with sRGB writes off (per eye with
// stereo rendering); ends the geometry jobs, advances the dynamic buffer's
// frame counter and resets the buffer when the device resets it at the end
// of the frame; sets the frame-rendered flag; with `present` also ends and
// presents the frame. A device in an
// invalid state gets one recovery attempt; when it stays invalid the frame is
// skipped with the log line below. Without a device nothing happens.
void PlayerRenderFrame(bool present);
inline constexpr const char* kSkippedFrameDeviceLostMessage =
    "Skipped rendering frame because GfxDevice is in invalid state (device lost)";
