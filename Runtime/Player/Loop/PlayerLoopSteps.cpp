#include "Runtime/Player/Loop/PlayerLoopSteps.h"

#include "Runtime/CoreServices/Jobs/BackgroundJobQueue.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ObjectModel/Behaviours/BehaviourManager.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Capture/ScreenCapture.h"
#include "Runtime/Player/Input/InputEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Preload/PreloadManager.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Time/TimeManager.h"

// Index:
//   seams                the null objects of the higher libraries' hooks
//   time and jobs        TimeUpdate, MainThreadJobs, AsyncResourceUpload
//   present              DeferredPresent, ResetStats…, PresentAtEndOfFrame
//   frame rendering      PlayerRenderFrame and the render-side steps
//   input                MouseInsideScreen, ProcessInput, SendMouseEvents, InputResetSnapshot, …
//   platform and loading RetireBundleStreams, UpdatePreloading, networking, resolution, game services
//   hooks                the steps that call hooks
//   behaviours and delayed calls: ObjectModel's own step functions, installed below
//   memory               AllocatorHousekeeping
//   installation         kInstalledSteps

// --- seams ---------------------------------------------------------------------------------------

namespace
{
PlayerPlatformHooks s_NullPlatformHooks;
PlayerRenderingHooks s_NullRenderingHooks;
}  // namespace

InstalledSlot<PlayerPlatformHooks> g_PlayerPlatformHooks{&s_NullPlatformHooks};
InstalledSlot<PlayerRenderingHooks> g_PlayerRenderingHooks{&s_NullRenderingHooks};

namespace
{
// The input-reset request as the step in slot 49 saw it.
bool s_InputResetRequestedAtSnapshot = false;

void DoNothing() {}

// --- time and jobs ---------------------------------------------------------------------------

void TimeUpdate()
{
    g_PlayerRenderingHooks.Get()->StorePreviousCameraMatrices();
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

void MainThreadJobs()
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ExecuteMainThreadJobs();
}

// The current quality level's asynchronous-upload settings (milliseconds per
// frame, MiB of ring buffer), handed to the device as they are; the defaults
// of a level while no quality settings are loaded.
void AsyncResourceUpload()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    static const QualitySetting kDefaultLevel;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const QualitySetting& level = quality != nullptr ? quality->GetCurrent() : kDefaultLevel;
    device->AsyncResourceUpload(level.asyncUploadTimeSlice, level.asyncUploadBufferSize, 0);
}

// --- present ---------------------------------------------------------------------------------

// Without a graphics device (headless tools, tests, batch runs) a loop frame
// still runs: frames are presented to nowhere at the end of each loop.
GfxPresentMode GetDevicePresentMode()
{
    const GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr ? device->GetPresentMode() : kGfxPresentAfterDraw;
}

void DeferredPresent()
{
    if (GetDevicePresentMode() == kGfxPresentBeforeUpdate && GetFrameRendered())
        PresentFrame();
}

void ResetStatsBeforeUpdate()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr && device->GetPresentMode() == kGfxPresentBeforeUpdate)
        device->ResetFrameStats();
}

// With present mode 0 a frame is normally presented early in the next loop
// (DeferredPresent); only a frame rendered after a resolution change is
// presented here, so the stale frame from before the change never shows.
void PresentAtEndOfFrame()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    const GfxPresentMode mode = GetDevicePresentMode();
    if (device != nullptr && device->IsInsideFrame())
        device->EndFrame();
    if (mode == kGfxPresentAfterDraw || GetPresentRequested())
        PresentFrame();
    SetPresentRequested(false);
}

void ResetStatsAfterPresent()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr && device->GetPresentMode() == kGfxPresentAfterDraw)
        device->ResetFrameStats();
}

// --- frame rendering -----------------------------------------------------------------------------

void ApplyRendererSceneChanges()
{
    g_PlayerRenderingHooks.Get()->ApplyRendererSceneChanges();
}

void ProcessProceduralMaterials()
{
    g_PlayerRenderingHooks.Get()->ProcessProceduralMaterials();
}

void UpdateCustomRenderTextures()
{
    g_PlayerRenderingHooks.Get()->UpdateCustomRenderTextures();
}

void UpdateReflectionProbes()
{
    g_PlayerRenderingHooks.Get()->UpdateReflectionProbes();
}

void RenderFrameWithoutPresent()
{
    PlayerRenderFrame(false);
}

void CamerasEndOfFrameWithoutRendering()
{
    g_PlayerRenderingHooks.Get()->CamerasEndOfFrameWithoutRendering();
}

// Only a Metal device captures the screenshot here; the OpenGL ES present
// path of the shell captures it otherwise.
void MetalScreenshot()
{
    const GfxDevice* device = GetUncheckedGfxDevice();
    if (device != nullptr && device->GetRenderer() == kGfxRendererMetal)
        CaptureScreenNow();
}

void RendererSceneEndOfFrame()
{
    g_PlayerRenderingHooks.Get()->RendererSceneEndOfFrame();
}

void ProcessShadersQueuedForRelease()
{
    g_PlayerRenderingHooks.Get()->ProcessShadersQueuedForRelease();
}

// --- input -----------------------------------------------------------------------------------

// Inside: both coordinates not negative, x not above the width, y not above
// the height.
void MouseInsideScreen()
{
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    PlayerPlatformHooks& platform = *g_PlayerPlatformHooks.Get();
    int width = 0;
    int height = 0;
    platform.GetScreenSize(width, height);
    const Vector2f& mouse = input->GetMousePosition();
    platform.SetMouseInsideScreen(mouse.x >= 0.0f && mouse.y >= 0.0f && mouse.x <= float(width) &&
                                  mouse.y <= float(height));
}

void ProcessInput()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ProcessInput();
}

void SendMouseEvents()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr && build->GetUsesOnMouseEvents())
        if (PlayerManagedCalls* managed = g_PlayerManagedCalls.Get())
            managed->SendMouseEvents(1);
}

void InputResetSnapshot()
{
    const InputManager* input = GetInputManagerPtr();
    s_InputResetRequestedAtSnapshot = input != nullptr && input->GetInputResetRequested();
}

void InputClearFrameState()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ClearFrameState();
}

void ClearGUIEvents()
{
    if (GUIEventManager* queue = GetGUIEventManager())
        queue->Clear();
}

// A request that was already set at the snapshot was handled in the frame
// in which it became set; only a new one clears the input again.
void InputReset()
{
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr && input->GetInputResetRequested() && !s_InputResetRequestedAtSnapshot)
        input->ResetInputState();
}

// --- platform and loading ------------------------------------------------------------------------

void RetireBundleStreams()
{
    g_PlayerPlatformHooks.Get()->ReleaseFinishedDownloadStreams();
}

void UpdatePreloading()
{
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloading();
}

void NetworkManagerUpdate()
{
    if (GameManager* network = GetGameManagerPtr(ManagerIndex::NetworkManager))
        network->NetworkUpdate();
}

void MasterServerUpdate()
{
    if (GameManager* master = GetGameManagerPtr(ManagerIndex::MasterServerInterface))
        master->NetworkUpdate();
}

// An applied resolution change drops the frame drawn for the old size and
// makes the next present check present.
void ApplyScreenResolution()
{
    if (g_PlayerPlatformHooks.Get()->ApplyPendingResolution())
    {
        SetFrameRendered(false);
        SetPresentRequested(true);
    }
}

void GameServiceResults()
{
    g_PlayerPlatformHooks.Get()->DeliverGameServiceCallback();
}

// --- hooks -----------------------------------------------------------------------------------

// Temporary render textures unused for 15 frames, then the text module's hook.
void TempRenderTexturesThenTextHook()
{
    g_PlayerRenderingHooks.Get()->PurgeTemporaryRenderTextures();
    CallPlayerLoopHook(PlayerLoopSlot::TextMeshCacheHook);
}

void AfterLateUpdateHook()
{
    CallPlayerLoopHook(PlayerLoopSlot::Hook117);
}

void AudioHooks()
{
    CallPlayerLoopHook(PlayerLoopSlot::Hook111);
    CallPlayerLoopHook(PlayerLoopSlot::Hook112);
}

void BeforeRenderHooks()
{
    CallPlayerLoopHook(PlayerLoopSlot::Hook114);
    CallPlayerLoopHook(PlayerLoopSlot::Hook113);
}

void DelayedCallsEndOfFrameThenHook()
{
    PlayerLoopDelayedCallsEndOfFrame();
    CallPlayerLoopHook(PlayerLoopSlot::Hook118);
}

void AfterRenderHookCall()
{
    CallPlayerLoopHook(PlayerLoopSlot::AfterRenderHook);
}

// --- memory ----------------------------------------------------------------------------------

// The end of the frame's memory work: the finalisers the managed collector
// queued since the last frame run first (collections that start by
// themselves only queue them; they release native records such as those of
// finished coroutines), then every allocator does its frame housekeeping.
void AllocatorHousekeeping()
{
    if (PlayerManagedCalls* managed = g_PlayerManagedCalls.Get())
        managed->RunPendingFinalizers();
    GetMemoryManager().DoFrameHousekeeping(false);
}

// --- installation ----------------------------------------------------------------------------

namespace S = PlayerLoopSlot;
static_assert(S::GfxDeviceFrameSync == kGfxDevicePlayerLoopSlot,
              "the device installs its step where the loop calls it");

constexpr PlayerLoopInstallation kInstalledSteps[] = {
    {S::TimeUpdate, &TimeUpdate},
    {S::AsyncResourceUpload, &AsyncResourceUpload},
    {S::EmptyStartStep, &DoNothing},
    {S::MainThreadJobs, &MainThreadJobs},
    {S::MouseInsideScreen, &MouseInsideScreen},
    {S::EmptyStep, &DoNothing},
    {S::DeferredPresent, &DeferredPresent},
    {S::ResetStatsBeforeUpdate, &ResetStatsBeforeUpdate},
    {S::RetireBundleStreams, &RetireBundleStreams},
    {S::PreloadManager, &UpdatePreloading},
    {S::RendererSceneApply, &ApplyRendererSceneChanges},
    {S::TempRenderTextures, &TempRenderTexturesThenTextHook},
    {S::ProcessInput, &ProcessInput},
    {S::DelayedCallsStartOfFrame, &PlayerLoopDelayedCallsStartOfFrame},
    {S::EmptyFixedStep, &DoNothing},
    {S::FixedBehaviourUpdate, &PlayerLoopFixedBehaviourUpdate},
    {S::DelayedCallsFixedStep, &PlayerLoopDelayedCallsFixedStep},
    {S::InputResetSnapshot, &InputResetSnapshot},
    {S::SendMouseEvents, &SendMouseEvents},
    {S::BehaviourUpdate, &PlayerLoopBehaviourUpdate},
    {S::DelayedCallsFrame, &PlayerLoopDelayedCallsFrame},
    {S::NetworkManagerUpdate, &NetworkManagerUpdate},
    {S::MasterServerUpdate, &MasterServerUpdate},
    {S::LateBehaviourUpdate, &PlayerLoopLateBehaviourUpdate},
    {S::AfterLateUpdateHook, &AfterLateUpdateHook},
    {S::DelayedCallsFrameAgain, &PlayerLoopDelayedCallsFrame},
    {S::AudioHooks, &AudioHooks},
    {S::SubstanceUpdate, &ProcessProceduralMaterials},
    {S::DrawingUtilities, &UpdateCustomRenderTextures},
    {S::ReflectionProbes, &UpdateReflectionProbes},
    {S::BeforeRenderHooks, &BeforeRenderHooks},
    {S::RenderFrame, &RenderFrameWithoutPresent},
    {S::CamerasEndOfFrameBatch, &CamerasEndOfFrameWithoutRendering},
    {S::DelayedCallsEndOfFrame, &DelayedCallsEndOfFrameThenHook},
    {S::MetalScreenshot, &MetalScreenshot},
    {S::Present, &PresentAtEndOfFrame},
    {S::RendererSceneClear, &RendererSceneEndOfFrame},
    {S::AfterRenderHookCall, &AfterRenderHookCall},
    {S::ApplyScreenResolution, &ApplyScreenResolution},
    {S::InputClearFrameState, &InputClearFrameState},
    {S::ClearGUIEvents, &ClearGUIEvents},
    {S::MaterialEndOfFrame, &ProcessShadersQueuedForRelease},
    {S::InputReset, &InputReset},
    {S::AllocatorHousekeeping, &AllocatorHousekeeping},
    {S::GameServiceResults, &GameServiceResults},
    {S::ResetStatsAfterPresent, &ResetStatsAfterPresent},
};
}  // namespace

namespace
{
// Makes the device's back buffer the active render target. The textures do
// it when they are part of the program (render texture null: the back
// buffer's targets and viewport, multisampled textures that stop being
// targets resolved); without them only the device's targets change.
void ActivateBackBuffer(GfxDevice& device)
{
    if (g_GfxTextureHooks.IsInstalled())
    {
        g_GfxTextureHooks->ActivateBackBuffer();
        return;
    }
    RenderTargetSetup setup;
    setup.color[0] = device.GetBackBufferColorSurface().object;
    setup.depth = device.GetBackBufferDepthSurface().object;
    if (setup.color[0] == nullptr)
        return;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
}

// Overlays are drawn without sRGB writes, for each eye when stereo is on.
void DrawOverlays(GfxDevice& device, bool stereo)
{
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    PlayerRenderingHooks& rendering = *g_PlayerRenderingHooks.Get();
    if (stereo)
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoTarget(eye);
            rendering.DrawOverlays();
        }
        device.SetStereoTarget(0);
    }
    else
    {
        rendering.DrawOverlays();
    }
    device.SetSRGBWrite(sRGBWrite);
}

// The end of the frame's rendering: the geometry jobs end, the main thread's
// dynamic-buffer frame ends and, on a device that resets its dynamic buffers
// at the end of the frame, the buffer starts the next frame (other devices
// reset it in their own loop step).
void EndFrameRendering(GfxDevice& device)
{
    device.EndAllGeometryJobs();
    const std::uint32_t endedFrame = DynamicVBO::BeginMainThreadFrame();
    if (!device.ResetsDynamicResourcesAtFrameEnd())
        return;
    if (device.UsesLockedDynamicVBO())
        device.SyncRenderJobFences();
    device.ResetDynamicResources(endedFrame);
}
}  // namespace

void PlayerRenderFrame(bool present)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // One recovery attempt per frame: a device that stays invalid after a
    // recovery that claims success is treated as lost too, so a frame never
    // spins on it.
    if (!device->IsValidState() && (!device->HandleInvalidState() || !device->IsValidState()))
    {
        LogString(kSkippedFrameDeviceLostMessage);
        return;
    }
    PlayerRenderingHooks& rendering = *g_PlayerRenderingHooks.Get();
    PlayerPlatformHooks& platform = *g_PlayerPlatformHooks.Get();
    rendering.PrepareCameras();
    ActivateBackBuffer(*device);
    if (!device->IsInsideFrame())
        device->BeginFrame();

    const int displayCount = platform.GetDisplayCount();
    for (int display = 0; display < displayCount; ++display)
    {
        if (!platform.IsDisplayActive(display))
            continue;
        platform.SetCurrentDisplay(display);
        device->SetActiveDisplay(display);
        rendering.RenderCamerasForDisplay(display);
        DrawOverlays(*device, platform.IsStereoEnabled());
    }

    EndFrameRendering(*device);
    ActivateBackBuffer(*device);
    SetFrameRendered(true);
    if (present)
    {
        device->EndFrame();
        PresentFrame();
    }
    platform.SetCurrentDisplay(0);
}

void PresentFrame()
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        device->SetInvertProjectionMatrix(false);
        device->PresentFrame();
    }
    SetFrameRendered(false);
}

std::span<const PlayerLoopInstallation> GetPlayerLoopInstalledSteps()
{
    return kInstalledSteps;
}

void InstallPlayerLoopCallbacks()
{
    ASSERT_MAIN_THREAD();
    for (const PlayerLoopInstallation& installation : kInstalledSteps)
        InstallPlayerLoopStep(installation.slot, PlayerLoopOwner::Player, installation.step);
}

void RemovePlayerLoopCallbacks()
{
    ASSERT_MAIN_THREAD();
    for (const PlayerLoopInstallation& installation : kInstalledSteps)
        InstallPlayerLoopStep(installation.slot, PlayerLoopOwner::Player, nullptr);
}
