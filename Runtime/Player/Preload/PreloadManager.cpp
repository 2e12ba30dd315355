#include "Runtime/Player/Preload/PreloadManager.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Player/Preload/PreloadManagerOperation.h"

InstalledSlot<PreloadIntegrationHooks> g_PreloadIntegrationHooks;

namespace
{
// The loading code reads files and runs transfers several frames deep;
// sanitizer builds need more room for the same work.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t kPreloadThreadStackSize = 1024 * 1024;
#else
constexpr size_t kPreloadThreadStackSize = 128 * 1024;
#endif

constexpr int kInitialThreadPriority = kBelowNormalPriority;

float TicksToMilliseconds(uint64_t ticks)
{
    return float(double(MachTicksToNanoseconds(ticks)) / 1.0e6);
}

PreloadManager* s_PreloadManager = nullptr;
}  // namespace

struct PreloadManagerState
{
    std::mutex mutex;  // queue, integration list, progress counter
    std::condition_variable progressed;
    uint64_t progressCount = 0;   // bumped whenever the thread performed an operation
    bool threadFinished = false;  // the thread's body returned (it may not be joined yet)
    dynamic_array<PreloadManagerOperation*> queue{kMemDynamicArray};
    dynamic_array<PreloadManagerOperation*> integration{kMemDynamicArray};
    Semaphore wake;
    Semaphore integrated;
    Thread thread;
    quarn::Domain* domain = nullptr;
    std::atomic<int> threadPriority{kInitialThreadPriority};
};

PreloadManager::PreloadManager() : m_State(new PreloadManagerState())
{
    m_State->thread.SetName(kThreadName);
}

PreloadManager::~PreloadManager()
{
    StopPreloadThread();
    delete m_State;
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    ASSERT_MAIN_THREAD();
    if (operation == nullptr)
        return;
    operation->AddRef();
    {
        std::lock_guard lock(m_State->mutex);
        m_State->queue.push_back(operation);
    }
    m_State->wake.Signal();
}

bool PreloadManager::HasPendingOperations()
{
    std::lock_guard lock(m_State->mutex);
    return !m_State->queue.empty() || !m_State->integration.empty();
}

int PreloadManager::GetQueuedCount()
{
    std::lock_guard lock(m_State->mutex);
    return int(m_State->queue.size());
}

int PreloadManager::GetIntegrationCount()
{
    std::lock_guard lock(m_State->mutex);
    return int(m_State->integration.size());
}

bool PreloadManager::IsThreadRunning() const
{
    return m_State->thread.IsRunning();
}

int PreloadManager::GetThreadPriority() const
{
    return m_State->threadPriority.load(std::memory_order_relaxed);
}

void PreloadManager::SetThreadPriority(int priority)
{
    m_State->threadPriority.store(priority, std::memory_order_relaxed);
    m_State->thread.SetPriority(ThreadPriority(priority));
}

int PreloadManager::GetFrameBudgetMs(int threadPriority)
{
    switch (threadPriority)
    {
    case 0: return 2;
    case 1: return 4;
    case 2: return 10;
    case 3: return 4;
    case 4: return 50;
    default: return 4;
    }
}

// --- the preload thread ---------------------------------------------------------------------

void* PreloadManager::ThreadEntry(void* userData)
{
    PreloadManager& manager = *static_cast<PreloadManager*>(userData);
    manager.ThreadBody();
    // A stop waits on `progressed`: it learns of the end at once instead of
    // at its next poll.
    {
        std::lock_guard lock(manager.m_State->mutex);
        manager.m_State->threadFinished = true;
    }
    manager.m_State->progressed.notify_all();
    return nullptr;
}

void PreloadManager::ThreadBody()
{
    ScopedThreadRole loadingRole(ThreadRole::Loading);
    quarn::Thread* attached = m_State->domain != nullptr ? quarn::ScriptingThreadAttach(m_State->domain) : nullptr;
    // Declared after the attachment so the role goes before the thread detaches.
    ScopedThreadRole attachedRole(attached != nullptr ? ThreadRole::Attached : ThreadRole::Any);

    for (;;)
    {
        m_State->wake.WaitForSignal();
        GetGlobalCallbacks().preloadThreadIteration.Invoke();
        if (m_State->thread.IsQuitSignaled())
            break;

        PreloadManagerOperation* operation = nullptr;
        {
            std::lock_guard lock(m_State->mutex);
            auto& queue = m_State->queue;
            size_t best = queue.size();
            for (size_t i = 0; i < queue.size(); ++i)
                if (best == queue.size() || queue[i]->GetPriority() > queue[best]->GetPriority())
                    best = i;
            if (best == queue.size())
                continue;
            operation = queue[best];
            queue.erase(queue.begin() + best);
            m_State->integration.push_back(operation);
        }

        operation->m_PerformStartTicks = GetMachTicks();
        operation->Perform();
        operation->m_PerformTicks = GetMachTicks() - operation->m_PerformStartTicks;
        // Read before publishing: from state 1 on the main thread may finish
        // and release the operation.
        const bool waitForIntegration = !operation->CanRunNextBeforeIntegration();
        {
            std::lock_guard lock(m_State->mutex);
            operation->SetState(PreloadManagerOperation::kPerformed);
            ++m_State->progressCount;
        }
        m_State->progressed.notify_all();

        if (waitForIntegration)
            m_State->integrated.WaitForSignal();
        GetMemoryManager().DoThreadFrameHousekeeping();
    }

    if (attached != nullptr)
        quarn::ScriptingThreadDetach(attached);
}

void PreloadManager::StartThreadIfNeeded()
{
    if (m_State->thread.IsRunning())
        return;
    {
        std::lock_guard lock(m_State->mutex);
        if (m_State->queue.empty())
            return;
    }
    // The runtime may start after the manager: its domain is taken now.
    m_State->domain = quarn::ScriptingDomainGet();
    {
        std::lock_guard lock(m_State->mutex);
        m_State->threadFinished = false;
    }
    m_State->thread.SetPriority(ThreadPriority(GetThreadPriority()));
    m_State->thread.Run(&ThreadEntry, this, kPreloadThreadStackSize);
}

// --- main-thread integration -----------------------------------------------------------------

bool PreloadManager::UpdatePreloadingSingleStep(int flags, int budgetMs)
{
    ASSERT_MAIN_THREAD();
    if ((flags & kStepStopping) == 0)
        StartThreadIfNeeded();
    if (PreloadIntegrationHooks* hooks = g_PreloadIntegrationHooks.Get())
        hooks->BeforeIntegrationStep((flags & kStepStopping) != 0);

    PreloadManagerOperation* operation = nullptr;
    {
        std::lock_guard lock(m_State->mutex);
        if (m_State->integration.empty())
            return false;
        operation = m_State->integration.front();
    }

    const PreloadManagerOperation::State stateBefore = operation->GetState();
    const uint64_t sliceStart = GetMachTicks();
    const bool finished = operation->IntegrateTimeSliced(budgetMs);
    operation->m_IntegrationTicks += GetMachTicks() - sliceStart;
    if (!finished)
        return false;
    if (stateBefore != PreloadManagerOperation::kPerformed)
        return false;
    if (flags == kStepNone && !operation->GetAllowSceneActivation())
        return false;

    {
        std::lock_guard lock(m_State->mutex);
        m_State->integration.erase(m_State->integration.begin());
    }
    const uint64_t mainStart = GetMachTicks();
    operation->IntegrateMainThread();
    const uint64_t mainTicks = GetMachTicks() - mainStart;
    if (!operation->CanRunNextBeforeIntegration())
        m_State->integrated.Signal();

    operation->ReportTimings(TicksToMilliseconds(operation->m_PerformTicks), TicksToMilliseconds(mainTicks),
                             TicksToMilliseconds(operation->m_IntegrationTicks),
                             TicksToMilliseconds(GetMachTicks() - operation->m_PerformStartTicks));

    operation->SetState(PreloadManagerOperation::kDone);
    operation->InvokeCoroutine();
    operation->Release();
    return true;
}

bool PreloadManager::AnyMustCompleteNextFrame()
{
    std::lock_guard lock(m_State->mutex);
    for (PreloadManagerOperation* operation : m_State->queue)
        if (operation->MustCompleteNextFrame())
            return true;
    for (PreloadManagerOperation* operation : m_State->integration)
        if (operation->MustCompleteNextFrame())
            return true;
    return false;
}

void PreloadManager::UpdatePreloading()
{
    ASSERT_MAIN_THREAD();
    if (AnyMustCompleteNextFrame())
    {
        WaitForAllOperations();
        return;
    }
    const int budgetMs = GetFrameBudgetMs(GetThreadPriority());
    const uint64_t start = GetMachTicks();
    for (;;)
    {
        const uint64_t spentMs = MachTicksToNanoseconds(GetMachTicks() - start) / 1000000u;
        if (spentMs >= uint64_t(budgetMs))
            break;
        if (!UpdatePreloadingSingleStep(kStepNone, budgetMs - int(spentMs)))
            break;
    }
}

bool PreloadManager::IsWaitingForActivation()
{
    std::lock_guard lock(m_State->mutex);
    if (m_State->integration.empty())
        return false;
    PreloadManagerOperation* next = m_State->integration.front();
    return next->GetState() == PreloadManagerOperation::kPerformed && !next->GetAllowSceneActivation();
}

void PreloadManager::WaitForAllOperations()
{
    ASSERT_MAIN_THREAD();
    const int oldPriority = GetThreadPriority();
    SetThreadPriority(kHighestPriority);
    while (HasPendingOperations())
    {
        uint64_t seen;
        {
            std::lock_guard lock(m_State->mutex);
            seen = m_State->progressCount;
        }
        if (UpdatePreloadingSingleStep(kStepForceActivation, kUnlimitedBudgetMs))
            continue;
        // Nothing could be finished: wait until the thread performed another
        // operation, or a moment when the head is waiting for something else
        // (an upload, a lock held elsewhere).
        std::unique_lock lock(m_State->mutex);
        m_State->progressed.wait_for(lock, std::chrono::milliseconds(10),
                                     [&] { return m_State->progressCount != seen; });
    }
    SetThreadPriority(oldPriority);
}

void PreloadManager::StopPreloadThread()
{
    ASSERT_MAIN_THREAD();
    if (m_State->thread.IsRunning())
    {
        m_State->thread.SignalQuit();
        m_State->wake.Signal();
    }
    for (;;)
    {
        uint64_t seen;
        bool running;
        {
            std::lock_guard lock(m_State->mutex);
            seen = m_State->progressCount;
            running = m_State->thread.IsRunning() && !m_State->threadFinished;
        }
        if (!running && GetIntegrationCount() == 0)
            break;
        if (UpdatePreloadingSingleStep(kStepStopping, kUnlimitedBudgetMs))
            continue;
        if (!running)
        {
            // The thread is gone and took nothing more: everything it took
            // is performed, and only integration can still be waiting (for
            // an upload or a lock held elsewhere).
            std::lock_guard lock(m_State->mutex);
            if (m_State->integration.empty() ||
                m_State->integration.front()->GetState() != PreloadManagerOperation::kPerformed)
                break;
        }
        std::unique_lock lock(m_State->mutex);
        m_State->progressed.wait_for(lock, std::chrono::milliseconds(10), [&] {
            return m_State->progressCount != seen || (running && m_State->threadFinished);
        });
    }
    m_State->thread.WaitForExit();
    m_State->wake.Reset();

    dynamic_array<PreloadManagerOperation*> dropped(kMemDynamicArray);
    {
        std::lock_guard lock(m_State->mutex);
        for (PreloadManagerOperation* operation : m_State->queue)
            dropped.push_back(operation);
        for (PreloadManagerOperation* operation : m_State->integration)
            dropped.push_back(operation);
        m_State->queue.clear();
        m_State->integration.clear();
    }
    for (PreloadManagerOperation* operation : dropped)
    {
        operation->CleanupCoroutine();
        operation->Release();
    }
}

// --- the global manager ------------------------------------------------------------------------

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = new PreloadManager();
    return *s_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return s_PreloadManager;
}

void DestroyPreloadManager()
{
    delete s_PreloadManager;
    s_PreloadManager = nullptr;
}

namespace
{
bool InstallPreloadManager()
{
    GetPreloadManager();
    return true;
}
}  // namespace

OMBRA_STARTUP_STEP(StartupStep::PreloadManager, &InstallPreloadManager, &DestroyPreloadManager);

uint64_t GetMachTicks()
{
    return uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

uint64_t MachTicksToNanoseconds(uint64_t ticks)
{
    // The steady clock counts nanoseconds: numerator and denominator are 1.
    return ticks;
}
