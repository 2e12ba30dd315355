// The GI runtime module's start-up: its static initialiser registers the
// runtime manager's creation and the debug-state holder in the start-up
// registry.

#include "Runtime/Cameras/Camera/CameraDebugOverlay.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/GIDebugState.h"
#include "Runtime/GI/Realtime/StaticObjectHolder.h"

namespace
{
constinit StaticObjectHolder<GIDebugState> s_DebugState(kMemGI, 16);

// The registry's clean-up pass destroys the runtime too: the player start
// that follows in the same process (tests boot several times) creates it
// again, and no kit thread outlives the engine whether or not the shutdown
// callbacks ran.
void DestroyAtCleanup(void*)
{
    DestroyEnlightenRuntime();
}

// The debug view draws after each camera's render while the state exists.
void DrawGIDebugOverlay()
{
    if (GIDebugState* state = GetGIDebugState())
        state->Draw();
}

void InstallDebugOverlay(void*)
{
    g_CameraDebugOverlay.Set(&DrawGIDebugOverlay);
}

void RemoveDebugOverlay(void*)
{
    if (g_CameraDebugOverlay.GetInstalled() == &DrawGIDebugOverlay)
        g_CameraDebugOverlay.Set(nullptr);
}

struct ModuleRegistration
{
    ModuleRegistration()
    {
        StaticInitCleanupRegistry::Add(&CreateEnlightenRuntime, &DestroyAtCleanup, 0);
        StaticInitCleanupRegistry::Add(&InstallDebugOverlay, &RemoveDebugOverlay, 0);
        s_DebugState.SetUp(nullptr, nullptr, true, 0);
    }
};
ModuleRegistration s_Registration;
}  // namespace

bool HasGIDebugState()
{
    return s_DebugState.HasObject();
}

GIDebugState* GetGIDebugState()
{
    return s_DebugState.Get();
}
