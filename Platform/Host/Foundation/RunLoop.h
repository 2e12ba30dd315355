#pragma once
// RunLoop: the main thread's loop of the host application, as the code on
// top sees it: its clock, work queued for later on the main thread, and the
// early delivery of pending input.
//
// Contract:
// - The clock counts seconds, monotonic, from the host's start; the
//   headless back end runs it virtually (one display refresh = 1/60 s).
// - DispatchAsync may be called from any thread; the task runs on the main
//   thread at the loop's next drain, after the callback that is running now
//   has returned. PerformAfterDelay queues the same way once `delay` seconds
//   of the clock have passed (0: the next drain). Tasks run in the order
//   they became due; tasks queued by a running task wait for the next drain.
// - AcceptInput (main thread) delivers the input events that have arrived
//   but not yet been handed out — touches reach their views at once instead
//   of at the next pass of the loop. It never waits.
// - Background work whose result comes back as a task (a movie loading on
//   the media kit's worker) is counted between BeginBackgroundWork and
//   EndBackgroundWork, the task queued before the end. A loop on a virtual
//   clock waits for it (WaitForBackgroundWork) before the clock moves on, so
//   the result arrives at the same virtual time on every run.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace host
{

class RunLoop
{
public:
    static RunLoop& Main();

    double Now() const;

    void DispatchAsync(std::function<void()> task);
    void PerformAfterDelay(double delay, std::function<void()> task);
    void AcceptInput();

    // --- for the application loop (main thread) ----------------------------
    // Runs the tasks that are due; returns how many ran.
    int RunDueTasks();
    bool HasDueTasks() const;
    // Drops every queued task (at the end of the application).
    void DiscardTasks();
    // Any thread.
    void BeginBackgroundWork();
    void EndBackgroundWork();
    // Waits until no background work is counted, at most `limit` seconds of
    // real time; false when it is still counted then.
    bool WaitForBackgroundWork(double limit);

    using Clock = double (*)();
    using InputPump = void (*)();
    void SetClock(Clock clock) { m_Clock = clock; }
    void SetInputPump(InputPump pump) { m_InputPump = pump; }

private:
    struct Task
    {
        double due;
        uint64_t order;
        std::function<void()> work;
    };

    mutable std::mutex m_Mutex;
    std::condition_variable m_WorkDone;
    int m_BackgroundWork = 0;
    std::vector<Task> m_Tasks;
    uint64_t m_NextOrder = 0;
    Clock m_Clock = nullptr;
    InputPump m_InputPump = nullptr;
};

}  // namespace host
