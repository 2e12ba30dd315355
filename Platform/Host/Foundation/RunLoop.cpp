/*
 * Holds work for the main thread in a list that other threads may add to. RunDueTasks moves the
 * due tasks out under the lock, then sorts and runs them without it, so a task may queue more. The
 * background work count shares the same mutex.
 */
#include "Platform/Host/Foundation/RunLoop.h"

#include <algorithm>
#include <chrono>

#include "Platform/System/PlatformSystem.h"

namespace host
{

RunLoop& RunLoop::Main()
{
    static RunLoop loop;
    return loop;
}

double RunLoop::Now() const
{
    return m_Clock != nullptr ? m_Clock() : GetTimeSinceStartup();
}

void RunLoop::DispatchAsync(std::function<void()> task)
{
    PerformAfterDelay(0.0, std::move(task));
}

void RunLoop::PerformAfterDelay(double delay, std::function<void()> task)
{
    // Due time 0 is at or before a clock that counts up from zero, so such a task goes in the next
    // drain, ahead of the delayed ones.
    const double due = delay > 0.0 ? Now() + delay : 0.0;
    std::lock_guard lock(m_Mutex);
    m_Tasks.push_back({due, m_NextOrder++, std::move(task)});
}

void RunLoop::AcceptInput()
{
    if (m_InputPump != nullptr)
        m_InputPump();
}

int RunLoop::RunDueTasks()
{
    const double now = Now();
    std::vector<Task> due;
    {
        std::lock_guard lock(m_Mutex);
        // Tasks still to wait go to the front, leaving the due ones as a tail to move out and
        // erase: at time 5, dues 0, 7 and 5 leave only 7 queued.
        auto split =
            std::stable_partition(m_Tasks.begin(), m_Tasks.end(), [now](const Task& task) { return task.due > now; });
        due.assign(std::make_move_iterator(split), std::make_move_iterator(m_Tasks.end()));
        m_Tasks.erase(split, m_Tasks.end());
    }
    // The order number breaks ties, so tasks from DispatchAsync, which share due time 0, run as
    // they were queued.
    std::sort(due.begin(), due.end(),
              [](const Task& a, const Task& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (Task& task : due)
        task.work();
    return int(due.size());
}

bool RunLoop::HasDueTasks() const
{
    const double now = Now();
    std::lock_guard lock(m_Mutex);
    return std::any_of(m_Tasks.begin(), m_Tasks.end(), [now](const Task& task) { return task.due <= now; });
}

void RunLoop::BeginBackgroundWork()
{
    std::lock_guard lock(m_Mutex);
    ++m_BackgroundWork;
}

void RunLoop::EndBackgroundWork()
{
    std::lock_guard lock(m_Mutex);
    // An end without a begin leaves the count at zero; waiters wake only when the last work ends.
    if (m_BackgroundWork > 0 && --m_BackgroundWork == 0)
        m_WorkDone.notify_all();
}

bool RunLoop::WaitForBackgroundWork(double limit)
{
    std::unique_lock lock(m_Mutex);
    // The count is tested before waiting, so this returns at once when no work is counted.
    return m_WorkDone.wait_for(lock, std::chrono::duration<double>(limit), [this] { return m_BackgroundWork == 0; });
}

void RunLoop::DiscardTasks()
{
    std::lock_guard lock(m_Mutex);
    m_Tasks.clear();
}

}  // namespace host
