/*
 * Starts, names, prioritises and joins a pthread on behalf of a Thread object. Run creates the
 * thread, applies its priority and then publishes the handle through m_HasHandle; ThreadMain waits
 * for that flag before it sets up the thread's memory and calls the entry. The handle outlives the
 * entry and is given up in WaitForExit. Quitting is cooperative: SignalQuit raises a flag which
 * the entry has to poll. Scheduling calls go through a replaceable backend.
 */
#include "Runtime/CoreServices/Threads/Thread.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <sched.h>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace
{
class PosixScheduling final : public ThreadSchedulingBackend
{
public:
    bool GetScheduling(pthread_t thread, int& policy, int& priority) override
    {
        sched_param param{};
        if (pthread_getschedparam(thread, &policy, &param) != 0)
            return false;
        priority = param.sched_priority;
        return true;
    }
    bool SetScheduling(pthread_t thread, int policy, int priority) override
    {
        sched_param param{};
        param.sched_priority = priority;
        return pthread_setschedparam(thread, policy, &param) == 0;
    }
    int GetMinimumPriority(int policy) override { return sched_get_priority_min(policy); }
    int GetMaximumPriority(int policy) override { return sched_get_priority_max(policy); }
};

PosixScheduling s_PosixScheduling;
// Run and ApplyPriority reach the system through this slot, so installing another backend
// redirects both.
InstalledSlot<ThreadSchedulingBackend> s_SchedulingBackend{&s_PosixScheduling};

void ReportThreadError(const core::string& message)
{
    ErrorString(message);
}

const char* NameOrEmpty(const char* name)
{
    return name != nullptr ? name : "";
}

using SetNameFunction = int (*)(pthread_t, const char*);

// The static keeps the first lookup, a null result included; with null,
// SetCurrentThreadPlatformName does nothing.
SetNameFunction FindPlatformSetName()
{
    // Looked up by name so the engine runs where the call is missing.
    static SetNameFunction function = reinterpret_cast<SetNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
    return function;
}
}  // namespace

// With start 20, minimum 1 and maximum 99, below normal gives 1 + 19 / 2 = 10. Under Linux's
// default policy the start, minimum and maximum are all 0, so every level gives 0 and
// ApplyPriority has nothing to change.
int ComputeSchedulerPriority(ThreadPriority priority, int startPriority, int minimum, int maximum)
{
    switch (priority)
    {
    case kHighestPriority: return maximum;
    case kNormalPriority: return startPriority;
    case kBelowNormalPriority: return minimum + (startPriority - minimum) / 2;
    default: return minimum;
    }
}

ThreadSchedulingBackend* SetThreadSchedulingBackend(ThreadSchedulingBackend* backend)
{
    return s_SchedulingBackend.Set(backend);
}

ThreadSchedulingBackend& GetThreadSchedulingBackend()
{
    return *s_SchedulingBackend.Get();
}

void SetCurrentThreadPlatformName(const char* name)
{
    SetNameFunction setName = FindPlatformSetName();
    if (name == nullptr || setName == nullptr)
        return;
    // Linux rejects an overlong name instead of shortening it, so it is cut here. strncpy writes
    // no terminator when the name fills the limit, which is why one is added by hand.
    char truncated[kMaxPlatformThreadNameLength + 1];
    std::strncpy(truncated, name, kMaxPlatformThreadNameLength);
    truncated[kMaxPlatformThreadNameLength] = '\0';
    setName(pthread_self(), truncated);
}

Thread::Thread() = default;

Thread::~Thread() = default;

bool Thread::IsRunning() const
{
    return m_Running.load(std::memory_order_relaxed);
}

bool Thread::IsQuitSignaled() const
{
    return m_QuitSignaled.load(std::memory_order_relaxed);
}

bool Thread::IsCurrentThread() const
{
    // The flag is tested first: its acquire load pairs with the release store in Run, so m_Handle
    // is not read before it is published.
    return m_HasHandle.load(std::memory_order_acquire) && pthread_equal(m_Handle, pthread_self()) != 0;
}

void Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int32_t processorMask)
{
    // Must be cleared before pthread_create: ThreadMain spins on this flag, and a stale true would
    // let the entry start before its priority is set.
    m_HasHandle.store(false, std::memory_order_relaxed);
    m_QuitSignaled.store(false, std::memory_order_relaxed);
    m_Entry = entry;
    m_UserData = userData;
    // Set by the creating thread, so IsRunning does not depend on when the new thread is first
    // scheduled.
    m_Running.store(true, std::memory_order_seq_cst);
    m_StartPriority = 0;
    m_ProcessorMask = processorMask;

    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
        // pthread_attr_setstacksize refuses sizes below the minimum, so a small request is raised
        // to it. A stackSize of 0 skips the attributes and takes the platform's default.
        pthread_attr_setstacksize(&attributes, stackSize < minimum ? minimum : stackSize);
        usedAttributes = &attributes;
    }
    int result = pthread_create(&m_Handle, usedAttributes, ThreadMain, this);
    if (usedAttributes != nullptr)
        pthread_attr_destroy(usedAttributes);

    if (result != 0)
    {
        // The entry never runs: nothing is attached and nothing is running.
        m_Running.store(false, std::memory_order_relaxed);
        ReportThreadError(Format("Failed to create thread '%s': %d", NameOrEmpty(m_Name), result));
        return;
    }
    // The new thread waits for the handle to be published: its priority is
    // in place before its entry runs, and the entry may use its Thread.
    int policy = 0;
    int startPriority = 0;
    if (GetThreadSchedulingBackend().GetScheduling(m_Handle, policy, startPriority))
        m_StartPriority = startPriority;
    // A new thread already has its start priority, which is what normal means, so no call is
    // needed for it.
    if (m_Priority != kNormalPriority)
        ApplyPriority();
    m_HasHandle.store(true, std::memory_order_release);
}

void Thread::SignalQuit()
{
    // Sequentially consistent: a full barrier, so a polling entry sees it.
    m_QuitSignaled.store(true, std::memory_order_seq_cst);
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();

    // Tests the handle and not IsRunning: a thread whose entry has returned by itself still has to
    // be joined to release its resources.
    if (m_HasHandle.load(std::memory_order_acquire))
    {
        bool joiningSelf = pthread_equal(m_Handle, pthread_self()) != 0;
        int result = 0;
        if (joiningSelf)
        {
            ReportThreadError(Format("***Thread '%s' tried to join itself!***", NameOrEmpty(m_Name)));
            // POSIX leaves a self-join undefined: fail it as the platform
            // would, and let the system reclaim the thread when it ends, since
            // nobody can join it once the handle is cleared.
            result = EDEADLK;
            pthread_detach(m_Handle);
        }
        else
        {
            result = pthread_join(m_Handle, nullptr);
        }
        if (result != 0)
            ReportThreadError(Format("Error joining threads: %d", result));
        // Joining the same handle twice is undefined, so clearing the flag makes a later
        // WaitForExit skip the join.
        m_HasHandle.store(false, std::memory_order_relaxed);
        m_Handle = 0;
    }
    m_Running.store(false, std::memory_order_relaxed);
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    // Before the handle is published the value is just stored, and Run applies it when it starts
    // the thread.
    if (IsRunning() && m_HasHandle.load(std::memory_order_acquire))
        ApplyPriority();
}

void Thread::ApplyPriority()
{
    ThreadSchedulingBackend& scheduling = GetThreadSchedulingBackend();
    int policy = 0;
    int current = 0;
    // The valid priority range depends on the policy, so the thread's own policy is queried first
    // and passed back unchanged.
    if (!scheduling.GetScheduling(m_Handle, policy, current))
        return;
    int minimum = scheduling.GetMinimumPriority(policy);
    int maximum = scheduling.GetMaximumPriority(policy);
    int target = ComputeSchedulerPriority(m_Priority, m_StartPriority, minimum, maximum);
    if (target != current)
        scheduling.SetScheduling(m_Handle, policy, target);
}

void* ThreadMain(void* argument)
{
    Thread& thread = *static_cast<Thread*>(argument);
    // Run publishes the handle right after creating the thread.
    while (!thread.m_HasHandle.load(std::memory_order_acquire))
        sched_yield();
    // Runs on the new thread itself and before the entry; ThreadCleanup is its counterpart after
    // the entry.
    GetMemoryManager().ThreadInitialize(thread.m_TempAllocatorSize);
    // Processor affinity: this platform has none to apply (m_ProcessorMask).
    if (thread.m_Name != nullptr)
        SetCurrentThreadPlatformName(thread.m_Name);

    void* result = thread.m_Entry(thread.m_UserData);

    // IsRunning turns false while the cleanup is still ahead, so the end of the thread is known
    // from the join and not from this flag. ThreadMain does not touch the Thread object after this
    // store.
    thread.m_Running.store(false, std::memory_order_seq_cst);  // full barrier for the joiner
    GetMemoryManager().ThreadCleanup();
    return result;
}
