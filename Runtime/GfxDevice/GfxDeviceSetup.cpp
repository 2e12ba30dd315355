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
GfxDevice* g_Device = nullptr;
// The device CreateGfxDevice made: the only one DestroyGfxDevice deletes (a
// device published with SetGfxDevice belongs to whoever published it).
GfxDevice* g_CreatedDevice = nullptr;
GfxDevice* g_RealDevice = nullptr;
std::atomic<PlatformThreadId> g_RealDeviceOwner{0};
std::atomic<int> g_ThreadingMode{kGfxThreadingAutomatic};
std::atomic<int> g_ThreadingState{kGfxThreadingStateNone};
// Whether this module gave the creating thread the render role (direct
// devices), so that destruction takes it away again.
bool g_GaveRenderRole = false;
}  // namespace

void DecideGfxThreadingMode()
{
    if (HasCommandLineArgument("force-gfx-direct"))
        g_ThreadingMode = kGfxThreadingDirect;
    else if (HasCommandLineArgument("force-gfx-st"))
        g_ThreadingMode = kGfxThreadingSingleThreaded;
    else if (HasCommandLineArgument("force-gfx-mt"))
        g_ThreadingMode = kGfxThreadingMultiThreaded;
}

GfxThreadingMode GetGfxThreadingMode()
{
    return static_cast<GfxThreadingMode>(g_ThreadingMode.load());
}

void SetGfxThreadingMode(GfxThreadingMode mode)
{
    g_ThreadingMode = mode;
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
    return renderer >= 1 && renderer <= 32 && ((kGfxClientCapableRendererMask >> (renderer - 1)) & 1u) != 0;
}

bool DecideGfxThreaded(GfxThreadingMode mode, int processorCount, bool interactive)
{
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
    const GfxDeviceRenderer renderer = GetRendererForGraphicsApi(gGfxShellHooks->GetGraphicsApi());
    const bool direct = mode == kGfxThreadingDirect || !CanRendererRunBehindClient(renderer);
    const int creationFlags = (direct ? kGfxCreateDirect : 0) | (threaded ? kGfxCreateRenderThread : 0) | flags;

    GfxDevice* device = CreateClientGfxDevice(renderer, creationFlags);
    if (device == nullptr)
        return nullptr;

    if ((flags & kGfxCreateUnpublished) == 0)
    {
        g_Device = device;
        g_CreatedDevice = device;
        if ((creationFlags & kGfxCreateDirect) != 0 && !CurrentThreadHasRole(ThreadRole::Render))
        {
            AddCurrentThreadRole(ThreadRole::Render);
            g_GaveRenderRole = true;
        }
        FinaliseGraphicsCaps(GetGraphicsCaps());
        CreateTextureIdMap();
        gGfxTextureHooks->CreateRenderTextureIdMap();
        gGfxTextureHooks->ActivateBackBuffer();
        GetPlayerLoopCallbacks().steps[kGfxDevicePlayerLoopSlot] = &RunGfxDevicePerFrameStep;
    }
    else
        FinaliseGraphicsCaps(GetGraphicsCaps());
    gGfxShellHooks->OnGraphicsInitialized();
    return device;
}

void DestroyGfxDevice()
{
    ASSERT_MAIN_THREAD();
    PlayerLoopStep& deviceStep = GetPlayerLoopCallbacks().steps[kGfxDevicePlayerLoopSlot];
    if (deviceStep == &RunGfxDevicePerFrameStep)
        deviceStep = nullptr;
    if (g_CreatedDevice != nullptr)
    {
        GfxDevice* device = g_CreatedDevice;
        g_CreatedDevice = nullptr;
        if (g_Device == device)
            g_Device = nullptr;
        delete device;
    }
    if (g_GaveRenderRole)
    {
        RemoveCurrentThreadRole(ThreadRole::Render);
        g_GaveRenderRole = false;
    }
    ReleaseGraphicsCaps();
    DestroyTextureIdMap();
    gGfxTextureHooks->DestroyRenderTextureIdMap();
}

void DestroyRealGfxDevice()
{
    if (g_RealDevice == nullptr)
        return;
    GfxDevice* device = g_RealDevice;
    g_RealDevice = nullptr;
    delete device;
}

GfxDevice& GetGfxDevice()
{
    AssertMsg(g_Device != nullptr, "No graphics device exists. Create it with CreateGfxDevice first.");
    return *g_Device;
}

GfxDevice* GetUncheckedGfxDevice()
{
    return g_Device;
}

bool IsGfxDevice()
{
    return g_Device != nullptr;
}

GfxDevice* SetGfxDevice(GfxDevice* device)
{
    GfxDevice* previous = g_Device;
    g_Device = device;
    return previous;
}

GfxDevice& GetRealGfxDevice()
{
    return g_RealDevice != nullptr ? *g_RealDevice : GetGfxDevice();
}

GfxDevice* GetUncheckedRealGfxDevice()
{
    return g_RealDevice != nullptr ? g_RealDevice : g_Device;
}

void SetRealGfxDevice(GfxDevice* device)
{
    g_RealDevice = device;
    SetRealGfxDeviceThreadOwnership();
}

void SetRealGfxDeviceThreadOwnership()
{
    g_RealDeviceOwner.store(GetCurrentPlatformThreadId(), std::memory_order_release);
}

bool IsRealGfxDeviceThreadOwner()
{
    return g_RealDevice == nullptr || g_RealDeviceOwner.load(std::memory_order_acquire) == GetCurrentPlatformThreadId();
}

void SetGfxThreadingState(int state)
{
    g_ThreadingState = state;
}

int GetGfxThreadingState()
{
    return g_ThreadingState;
}

void SyncGfxDeviceRenderJobs()
{
    if (g_Device != nullptr)
        g_Device->SyncRenderJobFences();
}

void RunGfxDevicePerFrameStep()
{
    if (g_Device == nullptr || g_Device->ResetsDynamicResourcesAtFrameEnd())
        return;
    g_Device->SyncRenderJobFences();
    g_Device->ResetDynamicResources(GetDynamicVBOFrameValue());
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

void RemoveGraphicsDevice()
{
    RemoveInstancingSupport();
    DestroyGfxDevice();
    CleanupFastPropertyNames();
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::GraphicsDevice, &InstallGraphicsDevice, &RemoveGraphicsDevice);
