#pragma once
// The shell's side of the Metal back end: the shell's MetalShellHooks (the
// device the shell loaded, the main display's command queue and surfaces,
// the start and end of each frame's display work) and the installation of
// the back end for the Metal API.
//
// Contract: main thread. InstallShellMetal before the device is created (it
// installs the hooks and the back end's factory); RemoveShellMetal after the
// device is destroyed.

void InstallShellMetal();
void RemoveShellMetal();
