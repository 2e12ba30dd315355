#pragma once
// The debug overlay drawn over each camera's picture once the camera has
// rendered, by a subsystem above the cameras (the GI runtime's debug view
// installs it at start-up).
//
// Contract:
// - Install and remove on the main thread while no camera renders.
// - Called on the main thread at the end of every camera render that is
//   not a replacement render, into the camera's target, after the render
//   loop and its after-render callbacks, before the GUI layer. Nothing
//   installed: nothing is drawn.

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

using CameraDebugOverlayFunction = void (*)();
extern InstalledFunctionSlot<CameraDebugOverlayFunction> g_CameraDebugOverlay;
