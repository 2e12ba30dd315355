#pragma once
// PlayerLoop: one frame of the engine.
//
// The loop calls the filled slots of PlayerLoopCallbacks in the order of
// kPlayerLoopSequence (PlayerLoopOrder.h), skipping empty slots and slots
// whose condition does not hold, and repeats the fixed-step group while
// TimeManager::StepFixedTime on the global time manager answers true.
//
// Contract:
// - Main thread only; no locks or atomics anywhere in the loop state.
// - The frame entry of the application shell is the only caller, once per
//   display tick. Before each call it sets the batch-mode flag and
//   SetRenderingEnabled (the negation of its no-rendering flag); after it,
//   the shell reads the input manager's stop and quit requests (the loop
//   never does).
// - The time manager (entry 7 of the manager table) must exist: without it
//   no fixed step can be due, and debug builds assert.
// - Re-entry (a step that, directly or not, calls PlayerLoop) is refused:
//   the nested call reports the error text below and returns without
//   calling anything; the outer frame goes on.
// - A step that throws ends the frame there; the loop clears its re-entry
//   flag and the exception passes on to the caller.
// - The loop allocates nothing.

#include <cstdint>

// The error the nested call reports (error mode).
inline constexpr const char* kPlayerLoopRecursionMessage =
    "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please "
    "contact Customer Support with a sample project so that we can reproduce the problem and troubleshoot it.";

void PlayerLoop();

// --- loop state (plain reads and writes; main thread) --------------------------------------------

// True while PlayerLoop runs.
bool IsInsidePlayerLoop();

// A copy of IsWorldPlaying taken at the start of each frame.
bool IsPlayingThisFrame();

// Set by the frame entry before each loop; false until then.
bool IsRenderingEnabled();
void SetRenderingEnabled(bool enabled);

// Set by the render step when it rendered a frame; cleared by the present
// and when a new screen resolution is applied.
bool GetFrameRendered();
void SetFrameRendered(bool rendered);

// Set when a new screen resolution was applied; consumed by the present step.
bool GetPresentRequested();
void SetPresentRequested(bool requested);

// The application's targetFrameRate as last stored (0 at start). Storing it
// passes the rate on to the application shell (the platform hooks of
// PlayerFrameHooks.h), which sets its display link's rate from it.
int32_t GetTargetFrameRate();
void SetTargetFrameRate(int32_t rate);
// The rate the display link runs at for a target: 30 for 0 or below, 60 for
// anything above 60, the target otherwise.
int32_t GetDisplayLinkFrameRate(int32_t targetFrameRate);

// 0 running; non-zero paused (2 is the paused state the shell reports).
inline constexpr int32_t kPlayerPaused = 2;
int32_t GetPlayerPauseState();
void SetPlayerPauseState(int32_t state);

// --- for steps ---------------------------------------------------------------------------------

// Calls a hook slot (110-119, or 96) when it is filled.
void CallPlayerLoopHook(int slot);

// The frame's view of the conditions a table entry may carry.
struct PlayerLoopConditionState
{
    bool playing;
    bool rendering;
    bool batch;
};
// Whether every condition bit of `conditions` holds; the device's valid
// state is asked only when kLoopDeviceValid is among them.
bool PlayerLoopConditionsHold(uint8_t conditions, const PlayerLoopConditionState& state);
