#pragma once
// The player's start and stop, as the application shell drives them.
//
// Order (the shell's): RuntimeInitialize at program entry; the managed
// runtime's start; PlayerInitEngineNoGraphics at launch; on the first
// activation, after the graphics device exists, PlayerInitEngineGraphics
// and PlayerLoadFirstScene; then one PlayerLoop frame per display tick;
// SetPlayerPause, SetPlayerFocus and PlayerHandleLowMemory as the
// application's life cycle goes; at the end PlayerCleanup (force), the
// shell's own clean-up, the device's destruction, RuntimeCleanup.
//
// Contract:
// - Main thread only. Start-up steps run once: a second call of a step that
//   succeeded does nothing and answers as before.
// - A false result means the player cannot run; the step printed its reason
//   through the engine's reporting, and the caller (the shell) prints its
//   own line and ends the process.
// - PlayerState: 0 running, 1 focus-paused, 2 paused (also while quitting);
//   it is the player loop's pause state (GetPlayerPauseState).
//
// What the steps do:
// - PlayerInitEngineNoGraphics: a data folder longer than the file system's
//   path limit (kMaxPathLength) is refused with a report (a cut path would name another folder); every
//   start-up row of StartupOrder.h, the object loader, the statically linked
//   modules (RegisterModules and their initialise callbacks); the built-in
//   resource remaps; the player data archive "data.ombra3d" (the archive
//   layer prints when it is absent or cannot be installed); the start-up
//   managers 0, 1, 10, 6, 11 and 19 from "globalgamemanagers" as far as the
//   program has their classes (a manager whose class is not part of the
//   program yet cannot be in its data and is left out); then the screen's
//   start (PlayerScreenHooks: its allowed and default orientations).
// - PlayerInitEngineGraphics: "Initialize engine version: ..." on the
//   console and the engine's graphics start (the built-in resource table),
//   once; the GPU check ("PlayerInitEngineGraphics: GPU not supported;
//   <reason>" fails the step); every stored global manager and the preload
//   data of "globalgamemanagers.assets" (when the program has the class).
// - PlayerLoadFirstScene: a fresh empty active scene, the time manager reset
//   to its first frame, then the build settings' first scene from "level0"
//   with "sharedassets0.assets" as the first-scene load.
// - PlayerCleanup: networking quits, the preload thread stops, scenes still
//   loading are unloaded, the quit callbacks run, then every object goes
//   (DestroyAllObjects: PlayerSettings last), the modules' clean-up
//   callbacks run and the start-up rows are removed in reverse.
// - RuntimeCleanup: the static clean-ups in reverse registration order, the
//   module record emptied, the data folder reset.

#include "Runtime/CoreServices/Strings/CoreString.h"

class LoadSceneOperation;

// Records the main thread and runs the static initialisers; once per process.
void RuntimeInitialize();
bool IsRuntimeInitialized();

// Start without graphics: `dataFolder` becomes the file system's data folder
// (the current directory), the engine's start-up rows are installed, the
// player data archive "data.ombra3d" is mounted when present, and the
// start-up managers are loaded from "globalgamemanagers". A missing file
// fails with "No GlobalGameManagers file was found at <folder>, quitting
// player!".
bool PlayerInitEngineNoGraphics(const core::string& dataFolder, const core::string& applicationFolder);
// Start with graphics (the device exists): every stored global manager and
// the game-manager assets.
bool PlayerInitEngineGraphics();
// Loads the first scene ("level0" with "sharedassets0.assets"); with
// `asynchronous` the load operation comes back (the caller releases it; once
// it is done, a GetResult other than 0 means the level file could not be
// read), else null after the load, and `*failed` (when given) tells whether
// the level file could not be read. Either way the load reported why.
LoadSceneOperation* PlayerLoadFirstScene(bool asynchronous, bool* failed = nullptr);

// 0 running or 2 paused from the shell; nothing before the start-up
// managers are loaded, nothing for an unchanged state, 1 while paused is
// refused. A change to 2 tells the screen (PlayerScreenHooks); with
// `notify` the pause-changed callbacks hear of it.
void SetPlayerPause(int state, bool notify);
int GetPlayerPause();
// Records the focus (a loss tells the screen first, PlayerScreenHooks) and
// sends "OnApplicationFocus" to every active game object; nothing before the
// start-up managers are loaded.
void SetPlayerFocus(bool focused);
bool GetPlayerFocus();
// The low-memory callbacks, then the managed "CallLowMemory" of
// "Application", then the system heap's free pages go back to the kernel
// (MemoryManager::TrimSystemHeap).
void PlayerHandleLowMemory();

// Asks scripts whether to quit ("OnApplicationQuit"; a script that clears
// both quit requests cancels an unforced quit: false, state back to 0), then
// tears the engine down. True when it did.
bool PlayerCleanup(bool force);
// Undoes RuntimeInitialize; once.
void RuntimeCleanup();
