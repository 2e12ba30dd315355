// Managed allocation, finalisers and stress mode.

#include "Platform/Quarn/Collector/Collector.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "Platform/Quarn/Collector/CollectorInternal.h"
#include "Platform/Quarn/Collector/GcAllocator.h"
#include "Platform/Quarn/Exceptions.h"
#include "Platform/Quarn/Log.h"
#include "Platform/Quarn/Threads.h"

#if defined(__SANITIZE_ADDRESS__)
// The collector finds live objects by scanning thread stacks. The address
// sanitizer's fake stacks (for use-after-return checks) live elsewhere and
// would hide references held in local variables.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
#endif

namespace quarn
{
namespace
{

// What a block is, passed to the collector with its finaliser: a raw block
// (GcAllocator storage), a plain object, or else the object's destroy function.
constexpr std::uintptr_t kRawBlock = 1;
constexpr std::uintptr_t kPlainObject = 2;

std::atomic<std::uint32_t> s_StressEvery{0};
std::atomic<std::uint64_t> s_Allocations{0};
thread_local bool t_Collecting = false;

struct PendingFinalizer
{
    Object* object;
    void (*destroy)(Object*);
};

struct PendingPoison
{
    void* block;
    bool isObject;
};

// Destructors wait here for the main thread. Under stress mode, reclaimed
// blocks wait too while any destructor is pending or running: a finaliser may
// still read the objects it refers to, so nothing it can reach is poisoned
// before it has run. Both queues live in memory the collector scans, which
// keeps their entries alive until they are handled.
struct FinalizerQueue
{
    std::mutex mutex;
    std::deque<PendingFinalizer, detail::RootAllocator<PendingFinalizer>> pending;
    std::deque<PendingPoison, detail::RootAllocator<PendingPoison>> poison;
    int running = 0;   // destructors being run
    int invoking = 0;  // finaliser passes of the collector in progress
};
FinalizerQueue& Finalizers()
{
    static FinalizerQueue* queue = new FinalizerQueue;
    return *queue;
}

// Reclaimed objects stay here, poisoned, so that their memory is not handed
// out again while a stale pointer might still read it.
struct Quarantine
{
    static constexpr std::size_t kSize = 8192;
    std::mutex mutex;
    void** slots = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(kSize * sizeof(void*)));
    std::size_t next = 0;
};
Quarantine& TheQuarantine()
{
    static Quarantine* quarantine = new Quarantine;
    return *quarantine;
}

void Poison(void* block, bool isObject)
{
    std::size_t size = GC_size(block);
    // Read as plain memory: the object may already have been destroyed.
    const Class* original = nullptr;
    if (isObject)
        std::memcpy(&original, static_cast<char*>(block) + sizeof(void*), sizeof original);
    std::memset(block, 0xdb, size);
    if (isObject)
    {
        std::uintptr_t marker = detail::kCollectedClass;
        std::memcpy(static_cast<char*>(block) + sizeof(void*), &marker, sizeof marker);
        if (size >= sizeof(Object) + sizeof(void*))
            std::memcpy(static_cast<char*>(block) + sizeof(Object), &original, sizeof original);
    }
    Quarantine& q = TheQuarantine();
    std::lock_guard lock(q.mutex);
    q.slots[q.next] = block;
    q.next = (q.next + 1) % Quarantine::kSize;
}

using PoisonList = std::deque<PendingPoison, detail::RootAllocator<PendingPoison>>;

// With the queue locked: takes the blocks to poison once no destructor is
// pending or running and no finaliser pass is still handing out blocks (the
// pass delivers an object and the blocks it refers to in any order).
PoisonList TakePoisonIfSafeLocked(FinalizerQueue& q)
{
    PoisonList ready;
    if (q.pending.empty() && q.running == 0 && q.invoking == 0)
        ready.swap(q.poison);
    return ready;
}

void PoisonAll(PoisonList& ready)
{
    for (PendingPoison& p : ready)
        Poison(std::exchange(p.block, nullptr), p.isObject);
}

// The collector's finaliser pass, which calls OnUnreachable for each block it
// found unreachable since the last pass.
void InvokeCollectorFinalizers()
{
    // Nothing found unreachable since the last pass (the usual case at the
    // end of a frame): no pass, no lock. Blocks waiting to be poisoned are
    // taken by whoever ends the last pass or destructor.
    if (GC_should_invoke_finalizers() == 0)
        return;
    FinalizerQueue& q = Finalizers();
    {
        std::lock_guard lock(q.mutex);
        ++q.invoking;
    }
    GC_invoke_finalizers();
    PoisonList ready;
    {
        std::lock_guard lock(q.mutex);
        --q.invoking;
        ready = TakePoisonIfSafeLocked(q);
    }
    PoisonAll(ready);
}

// Called by the collector's finaliser pass, on whichever attached thread
// runs it: poisons what needs no finaliser, queues the rest for the main thread.
void OnUnreachable(void* block, void* data)
{
    auto tag = reinterpret_cast<std::uintptr_t>(data);
    FinalizerQueue& q = Finalizers();
    std::lock_guard lock(q.mutex);
    if (tag == kRawBlock || tag == kPlainObject)
    {
        q.poison.push_back({block, tag == kPlainObject});
        return;
    }
    q.pending.push_back({static_cast<Object*>(block), reinterpret_cast<void (*)(Object*)>(data)});
}

void RequireAttached()
{
    if (!detail::IsCurrentThreadAttached())
        Fatal("managed memory touched on a thread not attached to the runtime: attach it first "
              "(quarn::ThreadAttachment)");
}

void StressCollect()
{
    t_Collecting = true;
    GC_gcollect();
    InvokeCollectorFinalizers();
    t_Collecting = false;
}

void* AllocateBlock(std::size_t size, bool pointerFree, std::uintptr_t tag)
{
    EnsureRuntimeInitialized();
    RequireAttached();
    std::uint64_t allocation = s_Allocations.fetch_add(1, std::memory_order_relaxed);
    std::uint32_t every = s_StressEvery.load(std::memory_order_relaxed);
    if (every != 0 && !t_Collecting && allocation % every == every - 1)
        StressCollect();
    void* block = pointerFree ? GC_MALLOC_ATOMIC(size) : GC_MALLOC(size);
    if (block == nullptr)
        Fatal("out of managed memory (%zu bytes requested)", size);
    if (pointerFree)
        std::memset(block, 0, size);
    if (every != 0)
        GC_register_finalizer_no_order(block, &OnUnreachable, reinterpret_cast<void*>(tag), nullptr, nullptr);
    return block;
}

// Takes the next destructor to run and counts it as running.
bool PopFinalizer(PendingFinalizer& next)
{
    FinalizerQueue& q = Finalizers();
    std::lock_guard lock(q.mutex);
    if (q.pending.empty())
        return false;
    next = q.pending.front();
    q.pending.front() = PendingFinalizer{};  // a stale copy in the queue's storage would keep the memory alive
    q.pending.pop_front();
    ++q.running;
    return true;
}

// Ends a destructor: under stress its object joins the blocks to poison,
// which are poisoned once no destructor is left.
void FinishFinalizer(Object* object, bool poison)
{
    FinalizerQueue& q = Finalizers();
    PoisonList ready;
    {
        std::lock_guard lock(q.mutex);
        --q.running;
        if (poison)
            q.poison.push_back({object, true});
        ready = TakePoisonIfSafeLocked(q);
    }
    PoisonAll(ready);
}

void RunFinalizer(const PendingFinalizer& finalizer)
{
    try
    {
        finalizer.destroy(finalizer.object);
    }
    catch (const ManagedException& e)
    {
        detail::ReportUnhandledException(e.GetException().Get());
    }
    catch (const std::exception& e)
    {
        Report(LogSeverity::Error, "Exception in the finaliser of a managed object: %s", e.what());
    }
    catch (...)
    {
        Report(LogSeverity::Error, "Unknown exception in the finaliser of a managed object");
    }
}

}  // namespace

namespace detail
{

void* AllocateManaged(std::size_t size, bool pointerFree)
{
    return AllocateBlock(size, pointerFree, kPlainObject);
}

void* AllocateGcBlock(std::size_t bytes, bool pointerFree)
{
    return AllocateBlock(bytes, pointerFree, kRawBlock);
}

void RegisterFinalizer(Object* object, void (*destroy)(Object*))
{
    GC_register_finalizer_no_order(object, &OnUnreachable, reinterpret_cast<void*>(destroy), nullptr, nullptr);
}

void InitializeStressFromEnvironment()
{
    if (const char* value = std::getenv("QUARN_GC_STRESS"))
    {
        long every = std::strtol(value, nullptr, 10);
        if (every > 0)
            SetGCStress(static_cast<std::uint32_t>(every));
    }
}

}  // namespace detail

void Collect()
{
    EnsureRuntimeInitialized();
    RequireAttached();
    GC_gcollect();
    if (IsMainThread())
        RunPendingFinalizers();
    else
        InvokeCollectorFinalizers();
}

void RunPendingFinalizers()
{
    static thread_local bool running = false;
    if (!IsMainThread() || running)
        return;
    running = true;
    InvokeCollectorFinalizers();
    bool poison = GCStress() != 0;
    PendingFinalizer next{};
    while (PopFinalizer(next))
    {
        RunFinalizer(next);
        FinishFinalizer(next.object, poison);
    }
    running = false;
}

std::size_t PendingFinalizerCount()
{
    FinalizerQueue& q = Finalizers();
    std::lock_guard lock(q.mutex);
    return q.pending.size();
}

void SetGCStress(std::uint32_t collectEveryNAllocations)
{
    s_StressEvery.store(collectEveryNAllocations, std::memory_order_relaxed);
}

std::uint32_t GCStress() noexcept
{
    return s_StressEvery.load(std::memory_order_relaxed);
}

std::uint64_t ManagedAllocationCount() noexcept
{
    return s_Allocations.load(std::memory_order_relaxed);
}

HeapStatistics GetHeapStatistics()
{
    EnsureRuntimeInitialized();
    return HeapStatistics{GC_get_heap_size(), GC_get_free_bytes(), static_cast<std::size_t>(GC_get_gc_no())};
}

}  // namespace quarn
