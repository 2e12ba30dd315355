#pragma once
// PreloadManager: the loading thread "OmbraPreload", its queue of load
// operations and the main-thread integration of what it performed.
//
// Life cycle of an operation (PreloadManagerOperation.h):
//   AddToQueue (main thread; the manager takes one reference)
//   -> the preload thread takes the queued operation with the highest
//      priority (first among equals), appends it to the integration list and
//      runs Perform; state 1
//   -> the main thread integrates the first operation of the integration list
//      (strictly in the order the thread took them): IntegrateTimeSliced
//      within the frame's budget until it is finished, then, once activation
//      is allowed, IntegrateMainThread; state 2, the waiting coroutine
//      resumes, the manager's reference is released.
//
// Contract:
// - Main thread: AddToQueue, the Update/Wait/Stop calls, thread priority.
//   The preload thread only performs. One mutex guards the queue and the
//   integration list; operations take the persistent manager's and the object
//   registry's locks inside Perform, never while this mutex is held.
// - The thread starts with the first single step that finds the queue not
//   empty (not while stopping) and holds the Loading role; it is attached to
//   the managed runtime when a runtime domain exists at that moment.
// - Start-up row StartupStep::PreloadManager creates the manager; its removal
//   (player clean-up) stops the thread and deletes the manager.
// - An operation whose CanRunNextBeforeIntegration is false holds the thread
//   after its Perform until the main thread integrated it.
// - StopPreloadThread integrates what the thread performed, ends the thread
//   and drops every operation still queued (its coroutine cleaned up, never
//   resumed, its reference released). A later AddToQueue starts it again.
// - Frame budgets by thread priority: 0 -> 2 ms, 1 -> 4, 2 -> 10, 3 -> 4,
//   4 -> 50, other -> 4; the priority starts at 1.
// - Machine ticks are nanoseconds of the steady clock (time base 1/1).

#include <climits>
#include <cstdint>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

class PreloadManagerOperation;
struct PreloadManagerState;

// Work of higher subsystems that loading drives: the graphics side hands
// the quality level's asynchronous-upload settings to the device and
// processes pending procedural-material generation (forced while stopping);
// loads tell it when they start and wait for its generation work when they
// finish (load operations, Resources.Load).
class PreloadIntegrationHooks
{
public:
    virtual ~PreloadIntegrationHooks() = default;
    virtual void BeforeIntegrationStep(bool stopping) = 0;
    // True while generation work that a load waits for is pending.
    virtual bool HasPendingGenerationWork() = 0;
    // A load or scene-load operation starts (on the loading thread).
    virtual void LoadOperationStarted() {}
    // Main thread: blocks until the generation work is done.
    virtual void WaitForGenerationWork() {}
};
// Empty while no graphics subsystem is installed.
extern InstalledSlot<PreloadIntegrationHooks> g_PreloadIntegrationHooks;

class PreloadManager
{
public:
    enum StepFlags : int
    {
        kStepNone = 0,
        kStepStopping = 1,         // do not start the thread; integrate even without activation
        kStepForceActivation = 2,  // integrate even without activation
    };
    static constexpr int kUnlimitedBudgetMs = INT_MAX;
    static constexpr const char* kThreadName = "OmbraPreload";

    PreloadManager();
    // Stops the thread first.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    void AddToQueue(PreloadManagerOperation* operation);
    // Once per frame from the player loop.
    void UpdatePreloading();
    // One integration step; true when an operation was finished.
    bool UpdatePreloadingSingleStep(int flags, int budgetMs);
    // Blocks until the queue and the integration list are empty.
    void WaitForAllOperations();
    bool HasPendingOperations();
    // Whether the next operation to integrate was performed but waits for
    // its activation: nothing is integrated until a script allows it.
    bool IsWaitingForActivation();
    void StopPreloadThread();

    bool IsThreadRunning() const;
    int GetThreadPriority() const;
    void SetThreadPriority(int priority);
    static int GetFrameBudgetMs(int threadPriority);

    // Counts for tests and diagnostics.
    int GetQueuedCount();
    int GetIntegrationCount();

private:
    static void* ThreadEntry(void* userData);
    void ThreadBody();
    void StartThreadIfNeeded();
    bool AnyMustCompleteNextFrame();

    PreloadManagerState* m_State;
};

// Created on first use (main thread).
PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
// Stops the thread and deletes the manager (player clean-up).
void DestroyPreloadManager();

uint64_t GetMachTicks();
uint64_t MachTicksToNanoseconds(uint64_t ticks);
