/*
 * Runs a frame as three passes over the sequence table: the entries before the fixed group, that
 * group once per due step, then the rest. File-level variables carry the state that steps and the
 * shell share, with no locking, so they rely on main-thread use. The playing flag is sampled once
 * per frame, whereas rendering and batch mode are read anew for each conditional entry, so
 * changing them mid-frame affects later entries.
 */
#include "Runtime/Player/Loop/PlayerLoop.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
bool s_InsideLoop = false;
bool s_PlayingThisFrame = false;
bool s_RenderingEnabled = false;
bool s_FrameRendered = false;
bool s_PresentRequested = false;
int32_t s_TargetFrameRate = 0;
int32_t s_PlayerPauseState = 0;

// Modules installing their steps are checked against the order's owners
// wherever the player is linked.
[[maybe_unused]] const bool s_OwnerCheckInstalled = (g_PlayerLoopOwnerCheck.Set(&PlayerLoopOrderAllowsOwner), true);

// Clears the re-entry flag however the frame ends, exceptions included.
class InsideLoopScope
{
public:
    InsideLoopScope() { s_InsideLoop = true; }
    ~InsideLoopScope() { s_InsideLoop = false; }
    InsideLoopScope(const InsideLoopScope&) = delete;
    InsideLoopScope& operator=(const InsideLoopScope&) = delete;
};

// Covers the half-open range [begin, end), so consecutive passes share a boundary index without
// running an entry twice.
void RunEntries(PlayerLoopCallbacks& callbacks, size_t begin, size_t end)
{
    for (size_t index = begin; index < end; ++index)
    {
        const PlayerLoopEntry& entry = kPlayerLoopSequence[index];
        // Read just before the call, so a step that fills or clears a later slot affects this same
        // frame.
        const PlayerLoopStep step = callbacks.steps[entry.slot];
        if (step == nullptr)
            continue;
        if (entry.conditions != kLoopAlways &&
            !PlayerLoopConditionsHold(entry.conditions, {s_PlayingThisFrame, s_RenderingEnabled, IsBatchMode()}))
            continue;
        step();
    }
}

bool StepFixedTime()
{
    TimeManager* time = GetTimeManagerPtr();
    AssertMsg(time != nullptr, "PlayerLoop ran before the TimeManager exists: load the global managers first.");
    // False without a time manager ends the caller's loop at once, so the frame continues with no
    // fixed steps.
    return time != nullptr && time->StepFixedTime();
}

// Without a graphics device the loop runs as on a valid one.
bool IsLoopDeviceValid()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device == nullptr || device->IsValidState();
}
}  // namespace

void PlayerLoop()
{
    ASSERT_MAIN_THREAD();
    if (s_InsideLoop)
    {
        ErrorString(kPlayerLoopRecursionMessage);
        return;
    }
    // Must come after the re-entry test: in a refused nested call its destructor would clear the
    // flag while the outer frame still runs.
    InsideLoopScope inside;
    s_PlayingThisFrame = IsWorldPlaying();

    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    RunEntries(callbacks, 0, kPlayerLoopFixedBegin);
    // Asked again after each group, so the group may run zero, one or several times per frame.
    while (StepFixedTime())
        RunEntries(callbacks, kPlayerLoopFixedBegin, kPlayerLoopFixedEnd);
    RunEntries(callbacks, kPlayerLoopFixedEnd, kPlayerLoopSequence.size());
}

bool PlayerLoopConditionsHold(uint8_t conditions, const PlayerLoopConditionState& state)
{
    struct Rule
    {
        PlayerLoopCondition bit;
        bool holds;
    };
    // A rule counts only when its bit is requested. For example, kLoopRender | kLoopNotBatch is 4
    // | 16 = 20; with rendering on in batch mode the render rule passes, the not-batch rule fails,
    // and the result is false.
    const Rule rules[] = {
        {kLoopPlaying, state.playing}, {kLoopNotPlaying, !state.playing}, {kLoopRender, state.rendering},
        {kLoopBatch, state.batch},     {kLoopNotBatch, !state.batch},
    };
    for (const Rule& rule : rules)
        if ((conditions & rule.bit) != 0 && !rule.holds)
            return false;
    // Asked last and only when needed: a device query is a call, the flags are not.
    return (conditions & kLoopDeviceValid) == 0 || IsLoopDeviceValid();
}

void CallPlayerLoopHook(int slot)
{
    AssertMsg(slot >= 0 && slot < PlayerLoopCallbacks::kSlotCount, "CallPlayerLoopHook: the slot lies outside 0-119.");
    // Keeps a bad slot from indexing outside the array where the assertion does not stop
    // execution.
    if (slot < 0 || slot >= PlayerLoopCallbacks::kSlotCount)
        return;
    // No conditions are tested here; a hook runs whenever its calling step does.
    if (const PlayerLoopStep hook = GetPlayerLoopCallbacks().steps[slot])
        hook();
}

bool IsInsidePlayerLoop()
{
    return s_InsideLoop;
}
// Keeps the last frame's value between frames, since only the next PlayerLoop overwrites it.
bool IsPlayingThisFrame()
{
    return s_PlayingThisFrame;
}
bool IsRenderingEnabled()
{
    return s_RenderingEnabled;
}
void SetRenderingEnabled(bool enabled)
{
    s_RenderingEnabled = enabled;
}
bool GetFrameRendered()
{
    return s_FrameRendered;
}
void SetFrameRendered(bool rendered)
{
    s_FrameRendered = rendered;
}
bool GetPresentRequested()
{
    return s_PresentRequested;
}
void SetPresentRequested(bool requested)
{
    s_PresentRequested = requested;
}
int32_t GetTargetFrameRate()
{
    return s_TargetFrameRate;
}
void SetTargetFrameRate(int32_t rate)
{
    s_TargetFrameRate = rate;
    // Called after the store, so a hook that reads the rate back sees the new one. It receives the
    // raw value, even if unchanged.
    g_PlayerPlatformHooks->TargetFrameRateChanged(rate);
}
int32_t GetPlayerPauseState()
{
    return s_PlayerPauseState;
}
void SetPlayerPauseState(int32_t state)
{
    s_PlayerPauseState = state;
}

// For example, -1 gives 30, 45 stays 45 and 120 gives 60.
int32_t GetDisplayLinkFrameRate(int32_t targetFrameRate)
{
    constexpr int32_t kDefaultRate = 30;
    constexpr int32_t kMaximumRate = 60;
    if (targetFrameRate <= 0)
        return kDefaultRate;
    return targetFrameRate > kMaximumRate ? kMaximumRate : targetFrameRate;
}
