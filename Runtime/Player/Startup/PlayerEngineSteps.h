#pragma once
// The steps the player's start and stop (PlayerStartup.h) are made of, each
// one call: the engine without graphics and its clean-up, the first scene,
// the built-in resource remaps, the data-folder check, the rest of a quit
// request.
//
// Contract:
// - Main thread only.
// - InitializePlayerEngine installs every start-up row of StartupOrder.h,
//   creates the object loader, registers the statically linked modules and
//   runs their initialise callbacks; false when a row failed (the rows it
//   installed are removed again).
// - CleanupPlayerEngine undoes it: the device finishes its work, every object
//   goes (DestroyAllObjects, PlayerSettings last), the modules' clean-up
//   callbacks run, the object loader goes and the rows are removed in
//   reverse.
// - FinishPlayerQuit: networking managers (table entries 13, 14) quit, the
//   preload thread stops, then every scene still loading is unloaded.
// - StartFirstSceneLoad: a fresh empty scene becomes active, the
//   before-first-scene callbacks run, the DontDestroyOnLoad scene loses its
//   roots, the time manager restarts at its first frame; then the build
//   settings' first scene loads from "level0" with "sharedassets0.assets" as
//   the first-scene load: synchronously (null back; `*failed`, when given,
//   tells whether the level file could not be read) or queued (its
//   operation back; its GetResult tells once it is done). Needs the scene
//   manager's start-up row.

#include <cstddef>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/FileSystem/FileSystemHandler.h"

class LoadSceneOperation;

inline constexpr const char* kPlayerEngineVersion = "5.6.3f1 (d3101c3b8468)";
inline constexpr const char* kFirstLevelFile = "level0";
inline constexpr const char* kFirstSharedAssetsFile = "sharedassets0.assets";
// The built-in resource names the persistent manager opens from elsewhere.
inline constexpr const char* kDefaultResourcesName = "library/ombra default resources";
inline constexpr const char* kDefaultResourcesFile = "ombra default resources";
inline constexpr const char* kExtraResourcesName = "Resources/ombra_builtin_extra";
// The file system keeps the data folder in a path buffer: a folder fits when
// it is no longer than the file system's path limit.
inline constexpr size_t kDataFolderCapacity = kPathBufferSize;

bool InitializePlayerEngine();
void CleanupPlayerEngine();
// The engine's graphics start, once (a second call does nothing): the
// built-in resource table is filled, then the after-engine-graphics
// callbacks run. CleanupEngineGraphics undoes it when it ran (the built-in
// resources' live objects are destroyed and the table emptied);
// CleanupPlayerEngine calls it after the modules' clean-up.
void InitializeEngineGraphics();
void CleanupEngineGraphics();
bool IsEngineGraphicsInitialized();
// Empty when the GPU can run the project; otherwise why not. The capability
// record's requirement check with the real device's renderer (the null
// renderer without a device) and the project's colour space.
core::string CheckGPUSupport();
void FinishPlayerQuit();
LoadSceneOperation* StartFirstSceneLoad(bool asynchronous, bool* failed = nullptr);

// The default resources in the data folder the player runs on (the
// application's "Data" folder, or the one it was started on instead); the
// extra resources under their lower-cased name (ASCII A-Z only) from their
// name as written.
void SetDefaultResourcePaths(const core::string& dataFolder);
// False, with a report, for a data folder that does not fit the file
// system's buffer: it is refused, never cut (a cut path names another
// folder).
bool CheckDataFolderLength(const core::string& dataFolder);
// Reads "OMBRA_GIVE_CHANCE_TO_ATTACH_DEBUGGER" on the first call only;
// whether it was set.
bool GiveChanceToAttachDebugger();
