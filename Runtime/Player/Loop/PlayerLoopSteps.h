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
// The player's steps whose work belongs to subsystems that are not part of
// the program yet are not installed; their slots stay empty until those
// subsystems exist. GetPlayerLoopInstalledSteps lists what is installed.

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

// Presents the frame on the device and clears the frame-rendered flag.
void PresentFrame();
