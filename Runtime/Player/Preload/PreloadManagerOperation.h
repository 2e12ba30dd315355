#pragma once
// PreloadManagerOperation: the base of every operation the preload manager
// queues (PreloadManager.h). The preload thread runs Perform; the main thread
// integrates the result in budgeted slices (IntegrateTimeSliced), then once
// (IntegrateMainThread), then the operation is done.
//
// Contract:
// - State 0 queued, 1 performed (published by the preload thread after
//   Perform, release), 2 done (published by the main thread, release).
//   IsDone and GetProgress may be read on any thread.
// - Priority: higher is performed first; equal priorities in queue order.
//   Read by the preload thread while it picks, so it is atomic.
// - Virtual defaults: IntegrateTimeSliced finished at once; nothing to
//   integrate; no need to complete next frame; the next operation may run
//   before this one is integrated.

#include <atomic>
#include <cstdint>

#include "Runtime/Player/Preload/AsyncOperation.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State : int32_t
    {
        kQueued = 0,
        kPerformed = 1,
        kDone = 2,
    };

    PreloadManagerOperation() = default;

    bool IsDone() override { return GetState() == kDone; }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // The four figures of a finished operation, in milliseconds.
    virtual void ReportTimings(float performMs, float integrateMainThreadMs, float integrateTimeSlicedMs, float totalMs)
    {
    }
    // On the preload thread.
    virtual void Perform() = 0;
    // On the main thread; true once everything is integrated.
    virtual bool IntegrateTimeSliced(int budgetMs) { return true; }
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() { return false; }
    // False: the preload thread waits after Perform until this one is integrated.
    virtual bool CanRunNextBeforeIntegration() { return true; }
    virtual const char* GetDebugName() { return ""; }

    State GetState() const { return State(m_State.load(std::memory_order_acquire)); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }

private:
    friend class PreloadManager;
    void SetState(State state) { m_State.store(state, std::memory_order_seq_cst); }

    std::atomic<int32_t> m_State{kQueued};
    // Machine ticks (nanoseconds here).
    uint64_t m_PerformStartTicks = 0;
    uint64_t m_IntegrationTicks = 0;
    uint64_t m_PerformTicks = 0;
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
};
