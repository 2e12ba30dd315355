#pragma once
// Engine threads.
//
// Every engine thread other than the main thread is a `Thread`: it owns one
// platform thread, started on the common entry `ThreadMain`, which gives the
// thread its own temporary allocator, names it, runs the entry function and
// releases the allocator.
//
// Contract:
// - Configure (name, priority, temporary-allocator size) before `Run`. The
//   name is not copied: the text must outlive the thread. The full name is
//   kept here; the operating system sees at most its first 15 characters.
// - `Run` once; join with `WaitForExit` before the `Thread` is destroyed (the
//   destructor releases nothing). A second join does nothing.
// - Entry functions that loop poll `IsQuitSignaled()`; `SignalQuit` and
//   `WaitForExit(true)` set it with a full memory barrier.
// - `SetPriority` may be called from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

#include "Runtime/CoreServices/Threads/CurrentThread.h"

enum ThreadPriority : int32_t
{
    kLowestPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    // 3 is not used and behaves like kLowestPriority.
    kHighestPriority = 4,
};

// Linux limits thread names to 15 characters plus the terminator.
constexpr size_t kMaxPlatformThreadNameLength = 15;

class Thread
{
public:
    using EntryFunction = void* (*)(void* userData);
    static constexpr size_t kDefaultTempAllocatorSize = 64 * 1024;

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the platform thread on ThreadMain. stackSize 0 means the
    // platform default; processorMask -1 means any processor.
    void Run(EntryFunction entry, void* userData, size_t stackSize = 0, int32_t processorMask = -1);
    void SignalQuit();
    void WaitForExit(bool signalQuit = false);
    void SetPriority(ThreadPriority priority);

    bool IsRunning() const;
    bool IsQuitSignaled() const;
    ThreadPriority GetPriority() const { return m_Priority; }

    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    void SetTempAllocatorSize(size_t size) { m_TempAllocatorSize = size; }
    size_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    // The scheduler priority the platform thread had when it was created.
    int GetStartPriority() const { return m_StartPriority; }
    bool IsCurrentThread() const;

private:
    friend void* ThreadMain(void* thread);
    void ApplyPriority();

    // Platform thread.
    pthread_t m_Handle = 0;
    // Published (release) by Run once m_Handle is written; ThreadMain waits
    // for it, so the entry may join or query its own Thread.
    std::atomic<bool> m_HasHandle{false};
    int32_t m_StartPriority = 0;
    int32_t m_ProcessorMask = -1;

    void* m_UserData = nullptr;
    EntryFunction m_Entry = nullptr;
    // Written by one side, read by the other; each write that the other
    // thread must see is sequentially consistent (a full barrier).
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitSignaled{false};
    ThreadPriority m_Priority = kNormalPriority;
    size_t m_TempAllocatorSize = kDefaultTempAllocatorSize;
    const char* m_Name = nullptr;
};

// The entry every platform thread made by Thread::Run runs; its argument is
// the Thread. Returns the entry function's result.
void* ThreadMain(void* thread);

// Scheduler priority target for `priority`, given the priority the thread
// was created with and the range of its scheduling policy: 4 the maximum,
// 2 the start priority, 1 halfway between minimum and start (truncated),
// anything else the minimum.
int ComputeSchedulerPriority(ThreadPriority priority, int startPriority, int minimum, int maximum);

// The platform scheduling calls that priorities go through. Linux's default
// policy has an empty range (minimum = maximum = 0), so tests install a
// backend with a real range to check the mapping.
class ThreadSchedulingBackend
{
public:
    virtual ~ThreadSchedulingBackend() = default;
    virtual bool GetScheduling(pthread_t thread, int& policy, int& priority) = 0;
    virtual bool SetScheduling(pthread_t thread, int policy, int priority) = 0;
    virtual int GetMinimumPriority(int policy) = 0;
    virtual int GetMaximumPriority(int policy) = 0;
};

// Installs a backend (null restores the POSIX one); returns the previously
// installed one (null while the POSIX one served).
ThreadSchedulingBackend* SetThreadSchedulingBackend(ThreadSchedulingBackend* backend);
ThreadSchedulingBackend& GetThreadSchedulingBackend();

// Names the calling thread for the operating system (first 15 characters),
// through "pthread_setname_np" looked up at run time; does nothing when the
// platform lacks it.
void SetCurrentThreadPlatformName(const char* name);
