#pragma once
// PlayerManagedCalls: the calls the player runtime makes into managed code.
// The scripting bridge lies above the player, so the player owns this narrow
// interface and the bridge installs its implementation at start-up
// (g_PlayerManagedCalls). While nothing is installed no managed code runs:
// the callers go on as if the methods did not exist.
//
// Contract:
// - Main thread only.
// - Every call goes through the bridge's managed invocation: a managed
//   exception is logged by the bridge (with the instance id it knows) and
//   never reaches the caller.
// - Every call has a do-nothing default (a static method is "not found"), so
//   a stand-in overrides only the calls it cares about.

#include <cstdint>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

class Object;

enum class ManagedStaticCallResult : int
{
    ClassNotFound,
    MethodNotFound,
    Invoked,  // also when the method raised (the bridge logged it)
};

class PlayerManagedCalls
{
public:
    virtual ~PlayerManagedCalls() = default;

    // Looks up the class (assembly name, namespace -- "" for the global one
    // -- and class name) and its static method of that name with any number
    // of parameters, and invokes it without arguments.
    virtual ManagedStaticCallResult InvokeStaticMethod(const char* assemblyName, const char* namespaceName,
                                                       const char* className, const char* methodName)
    {
        return ManagedStaticCallResult::ClassNotFound;
    }

    // "Internal_SceneLoaded" (handle, load mode), "Internal_SceneUnloaded"
    // (handle) and "Internal_ActiveSceneChanged" (previous handle or 0, new
    // handle) of OmbraEngine.SceneManagement.SceneManager.
    virtual void SceneLoaded(int32_t sceneHandle, int32_t loadMode) {}
    virtual void SceneUnloaded(int32_t sceneHandle) {}
    virtual void ActiveSceneChanged(int32_t previousHandle, int32_t newHandle) {}
    // A managed garbage collection (after a single scene load).
    virtual void CollectGarbage() {}
    // "DoSendMouseEvents" of OmbraEngine.SendMouseEvents (the loop's mouse
    // step; the argument says whether render-texture cameras are skipped).
    virtual void SendMouseEvents(int32_t skipRenderTextureCameras) {}
    // "CallLowMemory" of OmbraEngine.Application (the low-memory warning).
    virtual void CallLowMemory() {}
    // "FireDisplaysUpdated" of OmbraEngine.Display (the platform reported a
    // change of the connected displays).
    virtual void FireDisplaysUpdated() {}
    // Runs the finalisers of the managed objects that collections found
    // unreachable since the last call. Collections that start by themselves
    // (as managed memory grows) only queue them: until this runs, such objects
    // and the native records they release (coroutines, operations) stay
    // alive. For the loop's end of frame.
    virtual void RunPendingFinalizers() {}
    // The shutdown's object sweep, once the game objects are gone: every
    // script component that no behaviour manager holds (scriptable objects)
    // gets the disable calls of an unload, in script execution order.
    virtual void DisableScriptsBeforeUnload() {}
};

extern InstalledSlot<PlayerManagedCalls> g_PlayerManagedCalls;
