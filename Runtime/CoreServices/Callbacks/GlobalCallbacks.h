#pragma once
// GlobalCallbacks: the one engine-wide record of callback lists that modules
// register into and the owner of each happening walks.
//
// Contract:
// - 55 slots in a fixed order (checked below): 0-38 single lists, 39-48 one
//   list per renderer type, 49 the log listeners, 50-54 single lists.
// - The record is constant-initialised (all slots empty) before any static
//   constructor runs, so modules may register from static constructors and
//   start-up routines alike.
// - Register in a module's start-up routine or constructor and unregister in
//   its clean-up or destructor with the same function and user data. No lock:
//   see CallbackArray.h. The log slot is walked by whichever thread logs.

#include <cstddef>
#include <type_traits>

#include "Runtime/CoreServices/Callbacks/CallbackArray.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

// Types of higher subsystems that callbacks receive; only pointers and
// references cross this boundary.
class OmbraScene;
class AwakeFromLoadQueue;
class GenericSlowGarbageCollector;
class QuarnScriptCache;
class Renderer;
class Camera;
struct Matrix4x4f;
struct SceneCullingOutput;
struct LightCullingParameters;
class VisibleLightList;
struct ShadowCasterCullingOutput;

constexpr int kRendererTypeCount = 10;

// Log listeners: message, stripped stack trace, log type, whether the
// reporting thread is the main thread.
using LogCallbackArray = CallbackArray<const core::string&, const core::string&, LogType, bool>;
static_assert(std::is_same_v<LogCallbackArray::Callback, LogListener> &&
                  std::is_same_v<LogCallbackArray::CallbackWithUserData, LogListenerWithUserData>,
              "the log slot holds the report pipeline's listeners as they are registered");
// Per-renderer-type visibility: renderers of that type, their count, the
// camera and its world-to-camera matrix.
using RendererTypeCallbackArray = CallbackArray<Renderer* const*, size_t, Camera&, const Matrix4x4f&>;
// Scene handle, the awake queue, the load mode.
using SceneAwakeCallbackArray = CallbackArray<OmbraScene*, AwakeFromLoadQueue&, int>;
// Previous and new scene.
using ScenePairCallbackArray = CallbackArray<OmbraScene*, OmbraScene*>;

struct GlobalCallbacks
{
    CallbackArray<> initializedEngineNoGraphics;  // 0
    CallbackArray<> playerQuit;                   // 1  audio, analytics, animation binding cache
    CallbackArray<OmbraScene*> didUnloadScene;    // 2  walked by RuntimeSceneManager
    CallbackArray<> afterUnloadPass;              // 3  before "UnloadTime: %f ms"
    CallbackArray<> beforeDestroyAllObjects;      // 4
    CallbackArray<bool> playerPauseChanged;       // 5
    CallbackArray<> lowMemory;                    // 6
    CallbackArray<GenericSlowGarbageCollector&> collectUnusedAssetRoots;  // 7  unloading of unused assets
    CallbackArray<QuarnScriptCache*> scriptCacheBuilt;                    // 8
    CallbackArray<> playerStartup;                                        // 9  walked by player start-up
    CallbackArray<> preloadThreadIteration;                               // 10
    CallbackArray<> afterGlobalManagersLoaded;                            // 11
    CallbackArray<> beforeGraphicsInitialization;                         // 12 graphics device set-up
    CallbackArray<> afterGraphicsManagersLoaded;                          // 13
    CallbackArray<> afterEngineGraphicsInitialized;                       // 14
    CallbackArray<> graphicsCapsInitialized;                              // 15
    CallbackArray<> beforeRendering;                                      // 16
    CallbackArray<int> graphicsDeviceEvent;                               // 17 event type
    CallbackArray<> sceneLoadFinished;                                    // 18
    SceneAwakeCallbackArray beforeSceneAwake;                             // 19
    SceneAwakeCallbackArray afterSceneAwake;                              // 20
    CallbackArray<> scriptingClassesReady;                                // 21 managed-script manager
    CallbackArray<> afterSceneLoad;                                       // 22
    ScenePairCallbackArray scenesMerged;                                  // 23 source, destination
    CallbackArray<bool> audioConfigurationChanged;                        // 24 whether the device changed
    CallbackArray<> playerStarted;                                        // 25
    CallbackArray<bool> applicationFocusChanged;                          // 26
    CallbackArray<> afterDestroyingObjects;                               // 27
    CallbackArray<> applicationDidEnterBackground;                        // 28
    CallbackArray<> applicationWillEnterForeground;                       // 29
    CallbackArray<> beforeFirstSceneLoad;                                 // 30
    CallbackArray<> beforePlayerLoopUpdate;                               // 31
    CallbackArray<> dropIntermediateRenderers;                            // 32
    CallbackArray<> qualitySettingsChanged;                               // 33
    CallbackArray<> playerShutdown;                         // 34 analytics, sound manager, graphics start-up
    CallbackArray<> endOfFrame;                             // 35
    CallbackArray<Camera&> cameraPreRender;                 // 36
    CallbackArray<Camera&> beforeStandaloneRender;          // 37
    CallbackArray<const SceneCullingOutput&> afterCulling;  // 38
    RendererTypeCallbackArray rendererTypeVisibility[kRendererTypeCount];  // 39-48
    LogCallbackArray logMessage;                                           // 49
    ScenePairCallbackArray activeSceneChanged;                             // 50 previous, new
    ScenePairCallbackArray activeSceneChangedNotify;                       // 51 walked by RuntimeSceneManager
    // 52: the camera's light culling values, the list the callback appends
    // its records to, the counter of records it added, the light type.
    CallbackArray<const LightCullingParameters&, VisibleLightList&, int&, int> lightCulling;
    CallbackArray<> lightProbesChanged;                                   // 53
    CallbackArray<const ShadowCasterCullingOutput&> beforeShadowCasters;  // 54
};

// The single record.
GlobalCallbacks& GetGlobalCallbacks();

// Every CallbackArray has one layout, so slot i lies at i x its size.
inline constexpr size_t kGlobalCallbackSlotSize = sizeof(CallbackArray<>);
inline constexpr int kGlobalCallbackSlotCount = 55;
static_assert(sizeof(LogCallbackArray) == kGlobalCallbackSlotSize &&
              sizeof(RendererTypeCallbackArray) == kGlobalCallbackSlotSize);
static_assert(sizeof(GlobalCallbacks) == kGlobalCallbackSlotCount * kGlobalCallbackSlotSize,
              "GlobalCallbacks has 55 slots");
static_assert(offsetof(GlobalCallbacks, scriptingClassesReady) == 21 * kGlobalCallbackSlotSize);
static_assert(offsetof(GlobalCallbacks, rendererTypeVisibility) == 39 * kGlobalCallbackSlotSize);
static_assert(offsetof(GlobalCallbacks, logMessage) == 49 * kGlobalCallbackSlotSize, "the log listeners are slot 49");
static_assert(offsetof(GlobalCallbacks, activeSceneChangedNotify) == 51 * kGlobalCallbackSlotSize);
