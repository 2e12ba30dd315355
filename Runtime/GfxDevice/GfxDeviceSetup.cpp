/*
 * Decides how rendering is threaded, creates the graphics device and its supporting services, and
 * takes them down again. The start-up step at the end only prepares: it settles the threading
 * mode, and a later CreateGfxDevice call turns that mode, the processor count and the shell's API
 * choice into creation flags for CreateClientGfxDevice. The result goes into file-level state that
 * the accessors, the per-frame step and DestroyGfxDevice share. The process-wide device and the
 * real device are held in separate pointers, and the real one also records an owning thread.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <atomic>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace
{
// Can differ from s_CreatedDevice after SetGfxDevice, so it says nothing about who deletes the
// device.
GfxDevice* s_Device = nullptr;
// The device CreateGfxDevice made: the only one DestroyGfxDevice deletes (a
// device published with SetGfxDevice belongs to whoever published it).
GfxDevice* s_CreatedDevice = nullptr;
// Null makes the real-device accessors fall back to s_Device.
GfxDevice* s_RealDevice = nullptr;
// Has meaning only while s_RealDevice is set; DestroyRealGfxDevice leaves the old id in place.
std::atomic<PlatformThreadId> s_RealDeviceOwner{0};
std::atomic<int> s_ThreadingMode{kGfxThreadingAutomatic};
std::atomic<int> s_ThreadingState{kGfxThreadingStateNone};
// Whether this module gave the creating thread the render role (direct
// devices), so that destruction takes it away again.
bool s_GaveRenderRole = false;
}  // namespace

// Without a matching argument the mode keeps the value it had, including one stored by
// SetGfxThreadingMode.
void DecideGfxThreadingMode()
{
    if (HasCommandLineArgument("force-gfx-direct"))
        s_ThreadingMode = kGfxThreadingDirect;
    else if (HasCommandLineArgument("force-gfx-st"))
        s_ThreadingMode = kGfxThreadingSingleThreaded;
    else if (HasCommandLineArgument("force-gfx-mt"))
        s_ThreadingMode = kGfxThreadingMultiThreaded;
}

GfxThreadingMode GetGfxThreadingMode()
{
    return static_cast<GfxThreadingMode>(s_ThreadingMode.load());
}

// CreateGfxDevice reads the mode once, so a change after that does not affect the device it made.
void SetGfxThreadingMode(GfxThreadingMode mode)
{
    s_ThreadingMode = mode;
}

GfxDeviceRenderer GetRendererForGraphicsApi(int api)
{
    switch (api)
    {
    case 2: return kGfxRendererOpenGLES20;
    case 3: return kGfxRendererOpenGLES3x;
    case 4: return kGfxRendererMetal;
    default: return kGfxRendererNull;
    }
}

bool CanRendererRunBehindClient(GfxDeviceRenderer renderer)
{
    // The range check comes first because a shift by a negative count or by 32 or more is
    // undefined. Renderer 16 tests bit 15 of 0x38B803, which is set, so it can run behind the
    // client; renderer 11 tests bit 10, which is clear, so it gets a direct device.
    return renderer >= 1 && renderer <= 32 && ((kGfxClientCapableRendererMask >> (renderer - 1)) & 1u) != 0;
}

bool DecideGfxThreaded(GfxThreadingMode mode, int processorCount, bool interactive)
{
    // In automatic mode, 4 processors in an interactive run give true and 1 processor gives false.
    // Mode 1 gives true even on one processor. Direct mode is not excluded here; CreateGfxDevice
    // expresses it through a separate flag.
    return mode == kGfxThreadingMultiThreaded ||
           (processorCount > 1 && interactive && mode != kGfxThreadingSingleThreaded);
}

void ApplyGfxJobsCommandLine()
{
    if (!HasCommandLineArgument("force-gfx-jobs"))
        return;
    PlayerServices* services = GetPlayerServices();
    PlayerSettingsInterface* settings = services != nullptr ? services->GetPlayerSettings() : nullptr;
    if (settings == nullptr)
        return;
    const core::string value = GetCommandLineArgumentValue("force-gfx-jobs");
    if (value == "off")
    {
        settings->SetGraphicsJobs(false);
        return;
    }
    // Any value but "off" turns the jobs on; one that is neither "native" nor "legacy" leaves the
    // jobs mode as it was.
    settings->SetGraphicsJobs(true);
    if (value == "native")
        settings->SetGraphicsJobsMode(0);
    else if (value == "legacy")
        settings->SetGraphicsJobsMode(1);
}

GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer)
{
    GfxBackEnd backEnd;
    switch (renderer)
    {
    case kGfxRendererOpenGLES20:
    case kGfxRendererOpenGLES3x:
    case kGfxRendererOpenGLCore: backEnd = GfxBackEnd::OpenGLES; break;
    case kGfxRendererMetal: backEnd = GfxBackEnd::Metal; break;
    // kGfxRendererNull ends here too, so an unknown API choice yields no device rather than a
    // NullGfxDevice.
    default: return nullptr;
    }
    if (GfxDeviceFactory* factory = GetGfxDeviceFactorySlot(backEnd).GetInstalled())
        return factory->CreateDevice(renderer);
    // No back end is installed for the renderer: the null device stands in,
    // so the engine runs headless.
    return new NullGfxDevice();
}

GfxDevice* CreateGfxDevice(int flags)
{
    ASSERT_MAIN_THREAD();
    ApplyGfxJobsCommandLine();
    if ((flags & kGfxCreateUnpublished) == 0)
        GetGlobalCallbacks().beforeGraphicsInitialization.Invoke();

    const GfxThreadingMode mode = GetGfxThreadingMode();
    const bool threaded = DecideGfxThreaded(mode, GetProcessorCount(), IsInteractive());
    const GfxDeviceRenderer renderer = GetRendererForGraphicsApi(g_GfxShellHooks->GetGraphicsApi());
    const bool direct = mode == kGfxThreadingDirect || !CanRendererRunBehindClient(renderer);
    // The caller's flags are merged in, so a caller can ask for a direct device even when the mode
    // and the renderer would allow a client.
    const int creationFlags = (direct ? kGfxCreateDirect : 0) | (threaded ? kGfxCreateRenderThread : 0) | flags;

    GfxDevice* device = CreateClientGfxDevice(renderer, creationFlags);
    // On failure nothing has been published, but the jobs settings and the callbacks above have
    // already taken effect.
    if (device == nullptr)
        return nullptr;

    if ((flags & kGfxCreateUnpublished) == 0)
    {
        // Published before the steps below, so GetGfxDevice already works while they run.
        s_Device = device;
        s_CreatedDevice = device;
        // Tests the merged flags, so a direct device requested by the caller counts as well. A
        // role the thread already had is left alone and not recorded, which keeps DestroyGfxDevice
        // from removing it.
        if ((creationFlags & kGfxCreateDirect) != 0 && !CurrentThreadHasRole(ThreadRole::Render))
        {
            AddCurrentThreadRole(ThreadRole::Render);
            s_GaveRenderRole = true;
        }
        FinaliseGraphicsCaps(GetGraphicsCaps());
        CreateTextureIdMap();
        g_GfxTextureHooks->CreateRenderTextureIdMap();
        g_GfxTextureHooks->ActivateBackBuffer();
        InstallPlayerLoopStep(kGfxDevicePlayerLoopSlot, PlayerLoopOwner::Graphics, &RunGfxDevicePerFrameStep);
    }
    else
        FinaliseGraphicsCaps(GetGraphicsCaps());
    g_GfxShellHooks->OnGraphicsInitialized();
    return device;
}

void DestroyGfxDevice()
{
    ASSERT_MAIN_THREAD();
    // The slot is cleared only while it still holds this module's step; a step installed there by
    // other code stays.
    if (GetPlayerLoopCallbacks().steps[kGfxDevicePlayerLoopSlot] == &RunGfxDevicePerFrameStep)
        InstallPlayerLoopStep(kGfxDevicePlayerLoopSlot, PlayerLoopOwner::Graphics, nullptr);
    if (s_CreatedDevice != nullptr)
    {
        GfxDevice* device = s_CreatedDevice;
        // Both pointers are cleared before the delete, so the accessors no longer hand out the
        // device while its destructor runs. A different device published through SetGfxDevice
        // stays published.
        s_CreatedDevice = nullptr;
        if (s_Device == device)
            s_Device = nullptr;
        delete device;
    }
    // Comes after the delete, so the device's destructor still runs on a thread with the render
    // role.
    if (s_GaveRenderRole)
    {
        RemoveCurrentThreadRole(ThreadRole::Render);
        s_GaveRenderRole = false;
    }
    ReleaseGraphicsCaps();
    DestroyTextureIdMap();
    g_GfxTextureHooks->DestroyRenderTextureIdMap();
}

void DestroyRealGfxDevice()
{
    if (s_RealDevice == nullptr)
        return;
    GfxDevice* device = s_RealDevice;
    s_RealDevice = nullptr;
    delete device;
}

GfxDevice& GetGfxDevice()
{
    AssertMsg(s_Device != nullptr, "No graphics device exists. Create it with CreateGfxDevice first.");
    return *s_Device;
}

GfxDevice* GetUncheckedGfxDevice()
{
    return s_Device;
}

bool IsGfxDevice()
{
    return s_Device != nullptr;
}

// Leaves s_CreatedDevice untouched, so DestroyGfxDevice still deletes the created device while
// another one is published. The returned pointer lets the caller put the previous device back.
GfxDevice* SetGfxDevice(GfxDevice* device)
{
    GfxDevice* previous = s_Device;
    s_Device = device;
    return previous;
}

GfxDevice& GetRealGfxDevice()
{
    return s_RealDevice != nullptr ? *s_RealDevice : GetGfxDevice();
}

GfxDevice* GetUncheckedRealGfxDevice()
{
    return s_RealDevice != nullptr ? s_RealDevice : s_Device;
}

void SetRealGfxDevice(GfxDevice* device)
{
    s_RealDevice = device;
    SetRealGfxDeviceThreadOwnership();
}

// The calling thread claims ownership for itself; the device pointer does not change, so a device
// can pass between threads by each calling this in turn.
void SetRealGfxDeviceThreadOwnership()
{
    s_RealDeviceOwner.store(GetCurrentPlatformThreadId(), std::memory_order_release);
}

bool IsRealGfxDeviceThreadOwner()
{
    return s_RealDevice == nullptr || s_RealDeviceOwner.load(std::memory_order_acquire) == GetCurrentPlatformThreadId();
}

void SetGfxThreadingState(int state)
{
    s_ThreadingState = state;
}

int GetGfxThreadingState()
{
    return s_ThreadingState;
}

void SyncGfxDeviceRenderJobs()
{
    if (s_Device != nullptr)
        s_Device->SyncRenderJobFences();
}

void RunGfxDevicePerFrameStep()
{
    // A device that resets its own resources is skipped, as is the time before creation or after
    // teardown.
    if (s_Device == nullptr || s_Device->ResetsDynamicResourcesAtFrameEnd())
        return;
    // The jobs must finish before the reset, since they may still be using the dynamic buffers.
    // With a main-thread frame ID of 10, the reset is given frame 9.
    s_Device->SyncRenderJobFences();
    // The frame the main thread ended last.
    s_Device->ResetDynamicResources(DynamicVBO::GetMainThreadFrameID() - 1);
}

// --- start-up --------------------------------------------------------------------------

namespace
{
bool InstallGraphicsDevice()
{
    InitializeFastPropertyNames();
    DecideGfxThreadingMode();
    InstallInstancingSupport();
    return true;
}

// Undoes the start-up work in reverse, with the device destroyed before the property names are
// cleaned up.
void RemoveGraphicsDevice()
{
    RemoveInstancingSupport();
    DestroyGfxDevice();
    CleanupFastPropertyNames();
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::GraphicsDevice, &InstallGraphicsDevice, &RemoveGraphicsDevice);
