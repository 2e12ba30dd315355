#pragma once
// MemoryManager: the single allocation front of the engine.
//
// Contract for callers:
// - Allocate with a size, an alignment, a MemoryLabel, options and the call
//   site; free with the label the memory was allocated with. Freeing with
//   another label still frees the block exactly once (the manager searches for
//   the owner), but costs a search over every allocator.
// - Sizes of 0 count as 1. Alignments are rounded up to a multiple of 16 (at
//   least 16). A size within 65552 bytes of the top of the address range is
//   refused with "Overflow in memory allocator.".
// - A failed allocation returns null. Unless the options carry
//   kAllocateOptionsCanFail it is also reported as out of memory, with an
//   overview of every allocator.
// - A pointer that no allocator owns is reported and left alone: it is never
//   handed to the system heap, which would corrupt it.
// - TempAlloc memory belongs to the allocating thread: free and resize it on
//   that thread.
//
// Lifecycle: the manager builds itself on first use inside a static arena
// (static constructors allocate), with every label on the fallback allocator
// "ALLOC_FALLBACK". ThreadInitialize on the main thread (or
// EnsureMainThreadInitialized) creates the start-up allocators and activates
// the label routing: with the command-line switch "debugallocator" one
// "ALLOC_DEBUG" serves every label; otherwise "ALLOC_DEFAULT",
// "ALLOC_TEMP_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX" and
// "ALLOC_PROFILER", in that order; then "ALLOC_TEMP_THREAD" for TempAlloc.
// ThreadInitialize(size) on every engine thread (the thread entry calls it)
// gives the thread a stack allocator of that size for TempAlloc, which spills
// to TempJobAlloc on the main thread and to TempOverflow elsewhere;
// ThreadCleanup releases it. ThreadCleanup on the main thread is the
// shutdown, after which every label is served by the fallback allocator
// again.
//
// Threads: any thread may allocate and free; allocators lock themselves.
// Set-up and shutdown run while no other thread allocates.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "Runtime/CoreServices/Memory/Allocators/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/MapTrackedAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/TLSAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/ThreadsafeLinearAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

// Allocation options (a 32-bit set of flags).
enum AllocateOptions : std::uint32_t
{
    kAllocateOptionsNone = 0,
    // The caller handles failure: no out-of-memory report, and an overflowing
    // size is reported as a warning instead of an error.
    kAllocateOptionsCanFail = 1,
};

class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr std::size_t kStaticArenaSize = 15216;
    static constexpr std::size_t kMainThreadTempSize = 1024 * 1024;

    // Builds a manager (and later its start-up allocators) inside the given
    // arena, which must stay alive and untouched for the manager's life. The
    // engine's single manager is made this way by GetMemoryManager(); tests
    // make private ones in their own arenas.
    static MemoryManager* CreateInArena(void* arena, std::size_t arenaSize);
    // The engine's single manager, in its own static arena (GetMemoryManager).
    static MemoryManager* CreateEngineManager();
    // Destroys the start-up allocators (their storage is the arena). The
    // engine's manager is never destroyed; tests destroy their own.
    ~MemoryManager();

    // The hot paths are inline here: temporary memory straight to the
    // thread's stack when the request fits it as it is, job temporary memory
    // straight to the thread's chunk, and small blocks of the labels served
    // by a map-tracked allocator straight to its pool's per-thread cache.
    void* Allocate(std::size_t size, std::size_t alignment, MemoryLabel label, std::uint32_t options = 0,
                   const char* file = "", int line = 0)
    {
        if (label == kMemTempAlloc && alignment <= 16)
        {
            if (StackAllocator* stack = ThreadTempStack())
                if (void* ptr = stack->AllocateSmall(size))  // 0 takes the general path
                    return ptr;
        }
        else if (label == kMemTempJobAlloc && alignment <= 16 && size != 0 && m_TempJobAllocator != nullptr)
        {
            // Null only when out of memory: the general path reports it.
            if (void* ptr = m_TempJobAllocator->AllocateSmall(size))
                return ptr;
        }
        else if (MapTrackedAllocator* pooled = PooledAllocator(label);
                 pooled != nullptr && SmallBlockPool::Serves(size, alignment))
        {
            if (void* ptr = pooled->AllocateSmall(size))
                return ptr;
        }
        return AllocateChecked(size, alignment, label, options, file, line);
    }
    void* Reallocate(void* ptr, std::size_t size, std::size_t alignment, MemoryLabel label, std::uint32_t options = 0,
                     const char* file = "", int line = 0);
    void Deallocate(void* ptr, MemoryLabel label)
    {
        if (label == kMemTempAlloc)
        {
            if (StackAllocator* stack = ThreadTempStack())
            {
                stack->Deallocate(ptr);
                return;
            }
        }
        else if (label == kMemTempJobAlloc && m_TempJobAllocator != nullptr)
        {
            if (m_TempJobAllocator->FreeSmall(ptr))
                return;
        }
        else if (MapTrackedAllocator* pooled = PooledAllocator(label); pooled != nullptr && pooled->FreeSmall(ptr))
        {
            return;
        }
        DeallocateOther(ptr, label);
    }

    // The engine manager's first step for TempAlloc, taken by the free
    // functions before the manager is loaded: a request that fits the
    // calling thread's stack as it is (else null), a free the thread's stack
    // takes (else false).
    static void* AllocateEngineTemp(std::size_t size);
    static bool FreeEngineTemp(void* ptr);

    // The allocator that serves a label (null for a custom label without one).
    BaseAllocator* GetAllocator(MemoryLabel label) const;
    // The allocator whose Contains accepts ptr, or null.
    BaseAllocator* FindOwningAllocator(const void* ptr);
    // Frees a pointer whose label is unknown; unowned pointers are reported
    // (while the routing is active) and never freed.
    void FreeAnywhere(void* ptr);
    MemoryLabel GetSharedDataLabel(MemoryLabel label) const;

    void ThreadInitialize(std::size_t tempSize);
    void ThreadCleanup();
    void EnsureMainThreadInitialized();
    // Once per frame on the main thread (final: at shutdown): every
    // allocator's frame housekeeping; then, at most once every
    // kSystemHeapTrimSeconds by the given steady clock (the first call starts
    // the count), TrimSystemHeap. The one-argument form reads the engine's clock.
    void DoFrameHousekeeping(bool isFinal);
    void DoFrameHousekeeping(bool isFinal, double nowSeconds);
    void DoThreadFrameHousekeeping();
    // Hands the free pages of the system heap (every arena of the C library)
    // back to the kernel now. The heap keeps up to 64 MiB free at its top and
    // every page freed inside it, so that frames reuse their scratch memory
    // without page faults; this returns what a long run freed for good, from
    // the periodic housekeeping and on a low-memory warning, never per frame.
    void TrimSystemHeap();
    // Replaces what TrimSystemHeap calls (null: the C library's malloc_trim);
    // tests count the trims with it.
    using SystemHeapTrimFunction = void (*)();
    void SetSystemHeapTrimFunction(SystemHeapTrimFunction trim) { m_SystemHeapTrim = trim; }
    // A trim takes a millisecond or two and a megabyte or so is faulted
    // back in after it: every ten seconds that is lost in the frames, and
    // what a game or scene freed leaves the process within seconds.
    static constexpr double kSystemHeapTrimSeconds = 10.0;

    // Prints and reports the out-of-memory text with the memory overview.
    void OutOfMemoryError(std::size_t size, std::size_t alignment, MemoryLabel label, int line, const char* file);

    bool IsInitialized() const { return m_Initialized; }
    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetAllocatorAt(int index) const { return m_Allocators[index]; }
    BaseAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }
    bool IsDebugAllocatorActive() const { return m_DebugAllocatorActive; }
    // Appends an allocator to the list searched for owners, shown in the
    // memory overview and given the per-thread and per-frame hooks. The list
    // holds at most kMaxAllocators: a further one is refused with a report
    // (false). An allocator in the list is destroyed (its storage left alone)
    // at shutdown, like the start-up set.
    bool AddAllocator(BaseAllocator* allocator);

    // Canonical form of an alignment: a multiple of 16, at least 16.
    static std::size_t CanonicalAlignment(std::size_t alignment) { return ((alignment - 1) | 15) + 1; }
    // True when size plus the largest header an allocator may add would not
    // fit in 64 bits.
    static bool IsSizeOverflow(std::size_t size, std::size_t alignment)
    {
        const std::size_t a = (alignment - 1) | 15;
        return a + 65537 > ~size;
    }

private:
    struct LabelEntry
    {
        BaseAllocator* allocator;
        MemoryLabel sharedDataLabel;  // 0: the label itself
        // The allocator is a MapTrackedAllocator whose small-block pool
        // the inline paths may use (never with the debug allocator, never
        // while the routing is off).
        bool pooled;
    };

    MemoryManager(unsigned char* arenaRest, std::size_t arenaRestSize);
    template <class T, class... Args>
    T* NewInArena(Args&&... args);
    void SetLabels(BaseAllocator* allocator, std::initializer_list<MemoryLabel> labels);
    void RouteAllLabelsTo(BaseAllocator* allocator);
    void CreateDefaultAllocators();
    void CreateStartupAllocators();
    bool ReportOverflow(std::uint32_t options);
    void* AllocateChecked(std::size_t size, std::size_t alignment, MemoryLabel label, std::uint32_t options,
                          const char* file, int line);
    void* AllocateRouted(std::size_t size, std::size_t alignment, MemoryLabel label, std::uint32_t options,
                         const char* file, int line);
    void* ReallocateRouted(void* ptr, std::size_t size, std::size_t alignment, MemoryLabel label, std::uint32_t options,
                           const char* file, int line);
    void ReportUnownedPointer(const void* ptr);
    void DeallocateOther(void* ptr, MemoryLabel label);
    // The map-tracked allocator serving a built-in label through its pool,
    // or null (custom labels, other allocators, routing off).
    MapTrackedAllocator* PooledAllocator(MemoryLabel label) const
    {
        if (static_cast<std::uint32_t>(label) >= static_cast<std::uint32_t>(kMemLabelCount) || !m_Labels[label].pooled)
            return nullptr;
        return static_cast<MapTrackedAllocator*>(m_Labels[label].allocator);
    }
    void EnablePooledRouting(MapTrackedAllocator* allocator);
    // The calling thread's stack for TempAlloc, or null (also while the
    // routing is off: the TLS allocator exists only while it is on).
    StackAllocator* ThreadTempStack() const { return TLSAllocator::ThreadStackOf(m_TLSAllocator); }

    unsigned char* m_ArenaCursor;
    unsigned char* m_ArenaEnd;

    BaseAllocator* m_FallbackAllocator = nullptr;
    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    int m_AllocatorCount = 0;
    LabelEntry m_Labels[kMemLabelCount];
    // Custom-allocator slots for labels 131 to 642: a free slot holds the
    // number of the next free slot (at most 512), an occupied one an allocator.
    std::uintptr_t m_CustomAllocators[kMemCustomLabelSlots];
    int m_FirstFreeCustomSlot = 0;
    TLSAllocator* m_TLSAllocator = nullptr;
    // The allocator of TempJobAlloc for the inline paths (null with the
    // debug allocator and while the routing is off).
    ThreadsafeLinearAllocator* m_TempJobAllocator = nullptr;

    bool m_Initialized = false;
    bool m_MainThreadSetUp = false;
    bool m_DebugAllocatorActive = false;
    bool m_IsEngineManager = false;
    // The clock time of the next periodic trim of the system heap; negative
    // until the first frame housekeeping.
    double m_NextSystemHeapTrim = -1.0;
    SystemHeapTrimFunction m_SystemHeapTrim = nullptr;
    Mutex m_Mutex;
};

namespace ombra_memory_detail
{
// The engine's manager once built, null before.
inline constinit std::atomic<MemoryManager*> g_EngineManager{nullptr};
// The engine manager's TLS allocator while its routing is on, else null.
inline constinit std::atomic<const TLSAllocator*> g_EngineTempAllocator{nullptr};
MemoryManager& BuildEngineManager();

// The calling thread's stack of the engine's TLS allocator while its routing
// is on, else null: the free functions find it with one load of the routing
// and one of the thread's slot, without going through the manager.
inline StackAllocator* EngineThreadTempStack()
{
    if (g_EngineTempAllocator.load(std::memory_order_acquire) == nullptr)
        return nullptr;
    return TLSAllocator::EngineThreadStack();
}
}  // namespace ombra_memory_detail

inline void* MemoryManager::AllocateEngineTemp(std::size_t size)
{
    StackAllocator* stack = ombra_memory_detail::EngineThreadTempStack();
    return stack != nullptr ? stack->AllocateSmall(size) : nullptr;
}

inline bool MemoryManager::FreeEngineTemp(void* ptr)
{
    StackAllocator* stack = ombra_memory_detail::EngineThreadTempStack();
    if (stack == nullptr)
        return false;
    stack->Deallocate(ptr);
    return true;
}

// The engine's single manager; the first call builds it. Once built it is
// one load on every allocation (no guard check of a function-local static).
inline MemoryManager& GetMemoryManager()
{
    if (MemoryManager* manager = ombra_memory_detail::g_EngineManager.load(std::memory_order_acquire)) [[likely]]
        return *manager;
    return ombra_memory_detail::BuildEngineManager();
}

inline void* AllocateMemory(std::size_t size, std::size_t alignment, MemoryLabel label, std::uint32_t options = 0,
                            const char* file = "", int line = 0)
{
    // Temporary memory that fits the thread's stack as it is: the manager's
    // own first step, taken before the manager is loaded.
    if (label == kMemTempAlloc && alignment <= 16)
        if (void* ptr = MemoryManager::AllocateEngineTemp(size))
            return ptr;
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}
inline void* ReallocateMemory(void* ptr, std::size_t size, std::size_t alignment, MemoryLabel label,
                              std::uint32_t options = 0, const char* file = "", int line = 0)
{
    return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
}
inline void FreeMemory(void* ptr, MemoryLabel label)
{
    if (label == kMemTempAlloc && MemoryManager::FreeEngineTemp(ptr))
        return;
    GetMemoryManager().Deallocate(ptr, label);
}
// Memory of engine objects (options 0).
void* AllocateObjectMemory(std::size_t size, MemoryLabel label, std::size_t alignment = 16, const char* file = "",
                           int line = 0);
void FreeObjectMemory(void* ptr, MemoryLabel label);

#define OMBRA_MALLOC(label, size) AllocateMemory((size), 16, (label), 0, __FILE__, __LINE__)
#define OMBRA_MALLOC_ALIGNED(label, size, align) AllocateMemory((size), (align), (label), 0, __FILE__, __LINE__)
#define OMBRA_MALLOC_NULL(label, size) AllocateMemory((size), 16, (label), kAllocateOptionsCanFail, __FILE__, __LINE__)
#define OMBRA_REALLOC_ALIGNED(label, ptr, size, align) \
    ReallocateMemory((ptr), (size), (align), (label), 0, __FILE__, __LINE__)
#define OMBRA_FREE(label, ptr) FreeMemory((ptr), (label))

// OMBRA_NEW(Type, label)(ctor args...): constructs a Type on manager memory.
// OMBRA_DELETE(ptr, label): destroys it and frees the memory with the label.
#define OMBRA_NEW(Type, label) \
    new (AllocateObjectMemory(sizeof(Type), (label), alignof(Type) > 16 ? alignof(Type) : 16, __FILE__, __LINE__)) Type
#define OMBRA_DELETE(ptr, label) ombra_memory_detail::DeleteWithLabel((ptr), (label))

namespace ombra_memory_detail
{
template <class T>
void DeleteWithLabel(T* ptr, MemoryLabel label)
{
    if (ptr == nullptr)
        return;
    // The block starts at the most-derived object, which a base pointer
    // need not point at.
    void* block;
    if constexpr (std::is_polymorphic_v<T>)
        block = const_cast<void*>(dynamic_cast<const volatile void*>(ptr));
    else
        block = const_cast<void*>(static_cast<const volatile void*>(ptr));
    ptr->~T();
    FreeObjectMemory(block, label);
}
}  // namespace ombra_memory_detail
