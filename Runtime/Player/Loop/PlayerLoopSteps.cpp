#include "Runtime/Player/Loop/PlayerLoopSteps.h"

#include "Runtime/CoreServices/Jobs/BackgroundJobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ObjectModel/Behaviours/BehaviourManager.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/Player/Input/InputEvent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Time/TimeManager.h"

// Index:
//   time and jobs        TimeUpdate, MainThreadJobs
//   present              DeferredPresent, ResetStats…, PresentAtEndOfFrame
//   input                ProcessInput, InputResetSnapshot, ClearFrameState, ClearEvents, InputReset
//   hooks                the steps that call hooks
//   behaviours and delayed calls: ObjectModel's own step functions, installed below
//   memory               AllocatorHousekeeping
//   installation         kInstalledSteps

namespace
{
// The input-reset request as the step in slot 49 saw it.
bool g_InputResetRequestedAtSnapshot = false;

void DoNothing() {}

// --- time and jobs ---------------------------------------------------------------------------

void TimeUpdate()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

void MainThreadJobs()
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ExecuteMainThreadJobs();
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

// --- input -----------------------------------------------------------------------------------

void ProcessInput()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ProcessInput();
}

void InputResetSnapshot()
{
    const InputManager* input = GetInputManagerPtr();
    g_InputResetRequestedAtSnapshot = input != nullptr && input->GetInputResetRequested();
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
    if (input != nullptr && input->GetInputResetRequested() && !g_InputResetRequestedAtSnapshot)
        input->ResetInputState();
}

// --- hooks -----------------------------------------------------------------------------------

// The texture module's purge of temporary render textures belongs before the
// hook; until textures are part of the program only the hook runs.
void TempRenderTexturesThenTextHook()
{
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

void AllocatorHousekeeping()
{
    GetMemoryManager().DoFrameHousekeeping(false);
}

// --- installation ----------------------------------------------------------------------------

namespace S = PlayerLoopSlot;

constexpr PlayerLoopInstallation kInstalledSteps[] = {
    {S::TimeUpdate, &TimeUpdate},
    {S::EmptyStartStep, &DoNothing},
    {S::MainThreadJobs, &MainThreadJobs},
    {S::EmptyStep, &DoNothing},
    {S::DeferredPresent, &DeferredPresent},
    {S::ResetStatsBeforeUpdate, &ResetStatsBeforeUpdate},
    {S::TempRenderTextures, &TempRenderTexturesThenTextHook},
    {S::ProcessInput, &ProcessInput},
    {S::DelayedCallsStartOfFrame, &PlayerLoopDelayedCallsStartOfFrame},
    {S::EmptyFixedStep, &DoNothing},
    {S::FixedBehaviourUpdate, &PlayerLoopFixedBehaviourUpdate},
    {S::DelayedCallsFixedStep, &PlayerLoopDelayedCallsFixedStep},
    {S::InputResetSnapshot, &InputResetSnapshot},
    {S::BehaviourUpdate, &PlayerLoopBehaviourUpdate},
    {S::DelayedCallsFrame, &PlayerLoopDelayedCallsFrame},
    {S::LateBehaviourUpdate, &PlayerLoopLateBehaviourUpdate},
    {S::AfterLateUpdateHook, &AfterLateUpdateHook},
    {S::DelayedCallsFrameAgain, &PlayerLoopDelayedCallsFrame},
    {S::AudioHooks, &AudioHooks},
    {S::BeforeRenderHooks, &BeforeRenderHooks},
    {S::DelayedCallsEndOfFrame, &DelayedCallsEndOfFrameThenHook},
    {S::Present, &PresentAtEndOfFrame},
    {S::AfterRenderHookCall, &AfterRenderHookCall},
    {S::InputClearFrameState, &InputClearFrameState},
    {S::ClearGUIEvents, &ClearGUIEvents},
    {S::InputReset, &InputReset},
    {S::AllocatorHousekeeping, &AllocatorHousekeeping},
    {S::ResetStatsAfterPresent, &ResetStatsAfterPresent},
};
}  // namespace

void PresentFrame()
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->PresentFrame();
    SetFrameRendered(false);
}

std::span<const PlayerLoopInstallation> GetPlayerLoopInstalledSteps()
{
    return kInstalledSteps;
}

void InstallPlayerLoopCallbacks()
{
    ASSERT_MAIN_THREAD();
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    for (const PlayerLoopInstallation& installation : kInstalledSteps)
        callbacks.steps[installation.slot] = installation.step;
}

void RemovePlayerLoopCallbacks()
{
    ASSERT_MAIN_THREAD();
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    for (const PlayerLoopInstallation& installation : kInstalledSteps)
        callbacks.steps[installation.slot] = nullptr;
}
