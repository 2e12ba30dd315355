// The memory manager: label routing, canonical sizes, overflow and
// out-of-memory reports, ownership search and the start-up / shutdown
// lifecycle.
//
// Index: arena and construction | allocate | deallocate and ownership |
// reallocate | out-of-memory report | thread lifecycle | free functions

#include "Runtime/CoreServices/Memory/MemoryManager.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/Allocators/DebugAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/DynamicHeapAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/IphoneNewLabelAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/OmbraDefaultAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/StackAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/TLSAllocator.h"
#include "Runtime/CoreServices/Memory/Allocators/ThreadsafeLinearAllocator.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"

namespace
{
constexpr std::size_t kArenaAlignment = 16;
// Larger alignments are not something any allocator can honour.
constexpr std::size_t kMaxAlignment = std::size_t(1) << 30;
constexpr std::size_t kOutOfMemoryScratchSize = 32 * 1024;

// Rounds up to a power-of-two alignment: address 20 with 16 gives (20 + 15) & ~15 = 32, and 32
// stays 32.
unsigned char* AlignUp(unsigned char* p, std::size_t alignment)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<unsigned char*>((value + alignment - 1) & ~(std::uintptr_t(alignment) - 1));
}

constexpr std::size_t kFallbackPoolSize = 1024 * 1024;
constexpr int kTempJobBlockSize = 256 * 1024;
constexpr int kTempJobMaxBlocks = 64;

// The guard mode the "debugallocator" switch asks for, or false without
// the switch.
bool DebugAllocatorRequested(DebugAllocator::GuardMode& mode)
{
    if (!HasCommandLineArgument("debugallocator"))
        return false;
    const core::string value = GetCommandLineArgumentValue("debugallocator");
    mode = DebugAllocator::GuardModeFromSwitchValue(value.c_str());
    return true;
}
}  // namespace

// --- arena and construction ------------------------------------------------------

MemoryManager* MemoryManager::CreateInArena(void* arena, std::size_t arenaSize)
{
    unsigned char* begin = static_cast<unsigned char*>(arena);
    unsigned char* end = begin + arenaSize;
    unsigned char* start = AlignUp(begin, kArenaAlignment);
    unsigned char* rest = AlignUp(start + sizeof(MemoryManager), kArenaAlignment);
    if (rest > end)
    {
        FatalError("MemoryManager: static arena too small for the manager");
    }
    return new (start) MemoryManager(rest, static_cast<std::size_t>(end - rest));
}

// Builds just enough to serve requests before ThreadInitialize: a fallback pool that every label
// routes to, and a free list for the custom label slots.
MemoryManager::MemoryManager(unsigned char* arenaRest, std::size_t arenaRestSize)
    : m_ArenaCursor(arenaRest), m_ArenaEnd(arenaRest + arenaRestSize)
{
    m_FallbackAllocator = NewInArena<DynamicHeapAllocator>(kFallbackPoolSize, 0, true, "ALLOC_FALLBACK");
    RouteAllLabelsTo(m_FallbackAllocator);
    // A slot holds either an allocator's address or, as a value up to 512, the index of the next
    // free slot. Slot 0 starts with 1 and slot 511 with 512, which is one past the table.
    for (int i = 0; i < kMemCustomLabelSlots; ++i)
        m_CustomAllocators[i] = static_cast<std::uintptr_t>(i + 1);
    m_FirstFreeCustomSlot = 0;
}

// Destroys in reverse order of registration, with the fallback last. After the main thread's
// ThreadCleanup the count is 0 and only the fallback is left. Only destructors run, as the storage
// belongs to the arena.
MemoryManager::~MemoryManager()
{
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
        m_Allocators[i]->~BaseAllocator();
    m_FallbackAllocator->~BaseAllocator();
}

// Places an object at the cursor and moves the cursor past it. Nothing is handed back to the
// arena, so its size must cover every start-up allocator.
template <class T, class... Args>
T* MemoryManager::NewInArena(Args&&... args)
{
    // Start-up allocators live in the arena for the life of the process:
    // nothing exists yet to allocate them from.
    unsigned char* at = AlignUp(m_ArenaCursor, alignof(T) > kArenaAlignment ? alignof(T) : kArenaAlignment);
    if (at + sizeof(T) > m_ArenaEnd)
    {
        FatalError("MemoryManager: static arena exhausted by the start-up allocators");
    }
    m_ArenaCursor = at + sizeof(T);
    return new (at) T(static_cast<Args&&>(args)...);
}

// Resets whole rows, so pooled flags and shared data labels are lost too; CreateStartupAllocators
// therefore sets the TempAlloc row afterwards.
void MemoryManager::RouteAllLabelsTo(BaseAllocator* allocator)
{
    for (LabelEntry& entry : m_Labels)
        entry = {allocator, MemoryLabel(0), false};
}

// Marks the labels that point at this allocator now. SetLabels clears the flag again, so this must
// run after the routing is final.
void MemoryManager::EnablePooledRouting(MapTrackedAllocator* allocator)
{
    if (!SmallBlockPool::kEnabled)
        return;
    for (LabelEntry& entry : m_Labels)
        if (entry.allocator == allocator)
            entry.pooled = true;
}

// Takes built-in labels only, as each one indexes the table directly. Clearing pooled keeps a
// label from staying pooled with an allocator that was not enabled for it.
void MemoryManager::SetLabels(BaseAllocator* allocator, std::initializer_list<MemoryLabel> labels)
{
    for (MemoryLabel label : labels)
    {
        m_Labels[label].allocator = allocator;
        m_Labels[label].pooled = false;
    }
}

bool MemoryManager::AddAllocator(BaseAllocator* allocator)
{
    if (m_AllocatorCount == kMaxAllocators)
    {
        ErrorStringFormat("Too many allocators: the memory manager keeps at most %d; \"%s\" is not added.",
                          kMaxAllocators, allocator->GetName());
        return false;
    }
    m_Allocators[m_AllocatorCount++] = allocator;
    return true;
}

BaseAllocator* MemoryManager::GetAllocator(MemoryLabel label) const
{
    if (label < 0)
        return nullptr;
    if (label >= kMemLabelCount)
    {
        // Label 131 is slot 0 and label 642 is slot 511. A value up to 512 is a free-list link and
        // must not be cast to a pointer.
        const int slot = label - kMemFirstCustomLabel;
        if (slot >= kMemCustomLabelSlots || m_CustomAllocators[slot] <= kMemCustomLabelSlots)
            return nullptr;
        return reinterpret_cast<BaseAllocator*>(m_CustomAllocators[slot]);
    }
    // The debug allocator is the first one registered, so index 0 serves every built-in label,
    // TempAlloc included, whatever its table row says.
    if (m_DebugAllocatorActive)
        return m_Allocators[0];
    return m_Labels[label].allocator;
}

// A stored 0 means no separate label, which works because 0 is the TempLabels marker and nothing
// allocates under it. After start-up TempAlloc gives TempJobAlloc, while String gives String back.
MemoryLabel MemoryManager::GetSharedDataLabel(MemoryLabel label) const
{
    if (label < 0 || label >= kMemLabelCount)
        return label;
    const MemoryLabel shared = m_Labels[label].sharedDataLabel;
    return shared != 0 ? shared : label;
}

// --- allocate ----------------------------------------------------------------------

bool MemoryManager::ReportOverflow(std::uint32_t options)
{
    const int mode = (options & kAllocateOptionsCanFail) ? kModeWarning : kModeLimitError;
    ReportString(mode, 0, "Overflow in memory allocator.");
    return false;
}

void* MemoryManager::AllocateChecked(std::size_t size, std::size_t alignment, MemoryLabel label, std::uint32_t options,
                                     const char* file, int line)
{
    if (size == 0)
        size = 1;
    if (alignment == 0)
        alignment = 1;
    // The upper limit is checked before the casts below, because the allocators take the alignment
    // as an int and 2^30 still fits.
    if (IsSizeOverflow(size, alignment) || alignment > kMaxAlignment)
    {
        ReportOverflow(options);
        return nullptr;
    }
    alignment = CanonicalAlignment(alignment);
    if (!m_Initialized)
        return m_FallbackAllocator->Allocate(size, static_cast<int>(alignment));
    return AllocateRouted(size, alignment, label, options, file, line);
}

void* MemoryManager::AllocateRouted(std::size_t size, std::size_t alignment, MemoryLabel label, std::uint32_t options,
                                    const char* file, int line)
{
    // TempAlloc tries the thread's stack first. When that gives null, the request continues as
    // TempOverflow, and that is also the label an out-of-memory report prints.
    if (label == kMemTempAlloc)
    {
        if (m_TLSAllocator != nullptr)
            if (void* ptr = m_TLSAllocator->Allocate(size, static_cast<int>(alignment)))
                return ptr;
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = GetAllocator(label);
    // A custom label without an allocator (and an invalid label) is served
    // like Default.
    if (allocator == nullptr)
        allocator = GetAllocator(kMemDefault);
    void* ptr = allocator->Allocate(size, static_cast<int>(alignment));
    if (ptr == nullptr && !(options & kAllocateOptionsCanFail))
        OutOfMemoryError(size, alignment, label, line, file);
    return ptr;
}

// --- deallocate and ownership ----------------------------------------------------

void MemoryManager::DeallocateOther(void* ptr, MemoryLabel label)
{
    if (ptr == nullptr)
        return;
    // Without routing only the ownership search can tell whose block this is. In this state it
    // stays silent about pointers that nobody owns.
    if (!m_Initialized)
    {
        FreeAnywhere(ptr);
        return;
    }
    // TempAlloc on a thread without a stack allocator was served by
    // TempOverflow.
    if (label == kMemTempAlloc)
        label = kMemTempOverflow;
    // Every allocator checks ownership as it frees (at no extra cost), so a
    // wrong label, temporary ones included, ends in the owner search rather
    // than in an allocator that would misread the block.
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator != nullptr && allocator->TryDeallocate(ptr))
        return;
    FreeAnywhere(ptr);
}

// Asks the allocators in turn whether they contain the address, so the cost grows with their
// number. It is the slow path for wrong labels and for reallocations across allocators.
BaseAllocator* MemoryManager::FindOwningAllocator(const void* ptr)
{
    if (ptr == nullptr)
        return nullptr;
    for (int i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator != nullptr && allocator->IsAvailable() && allocator->Contains(ptr))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(ptr))
        return m_FallbackAllocator;
    {
        // The custom slots are walked under the mutex. Free-list links are skipped, since calling
        // Contains through one would follow a small integer as a pointer.
        Mutex::AutoLock lock(m_Mutex);
        for (std::uintptr_t entry : m_CustomAllocators)
        {
            if (entry <= kMemCustomLabelSlots)
                continue;
            BaseAllocator* allocator = reinterpret_cast<BaseAllocator*>(entry);
            if (allocator->Contains(ptr))
                return allocator;
        }
    }
    if (m_TLSAllocator != nullptr && m_TLSAllocator->Contains(ptr))
        return m_TLSAllocator;
    return nullptr;
}

// Frees through the real owner, whatever label the block had. A null pointer is ignored, and an
// unknown one is reported only while the manager is initialized.
void MemoryManager::FreeAnywhere(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (BaseAllocator* owner = FindOwningAllocator(ptr))
    {
        owner->Deallocate(ptr);
        return;
    }
    // Handing an unknown pointer to the system heap would corrupt it when the
    // pointer is not a heap block (or is one freed already): leave it alone.
    if (m_Initialized)
        ReportUnownedPointer(ptr);
}

void MemoryManager::ReportUnownedPointer(const void* ptr)
{
    ErrorStringFormat("Freeing a pointer that no allocator owns (%p): the memory is left alone.", ptr);
}

// --- reallocate --------------------------------------------------------------------

void* MemoryManager::Reallocate(void* ptr, std::size_t size, std::size_t alignment, MemoryLabel label,
                                std::uint32_t options, const char* file, int line)
{
    // Follows realloc: a null pointer allocates, and size 0 frees the block and returns null,
    // which is not a failure.
    if (ptr == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    if (alignment == 0)
        alignment = 1;
    if (IsSizeOverflow(size, alignment) || alignment > kMaxAlignment)
    {
        ReportOverflow(options);
        return nullptr;
    }
    alignment = CanonicalAlignment(alignment);
    if (!m_Initialized)
        return m_FallbackAllocator->Reallocate(ptr, size, static_cast<int>(alignment));
    // Running out of memory is reported here, once, which is why ReallocateRouted allocates with
    // kAllocateOptionsCanFail.
    void* result = ReallocateRouted(ptr, size, alignment, label, options, file, line);
    if (result == nullptr && !(options & kAllocateOptionsCanFail))
        OutOfMemoryError(size, alignment, label, line, file);
    return result;
}

void* MemoryManager::ReallocateRouted(void* ptr, std::size_t size, std::size_t alignment, MemoryLabel label,
                                      std::uint32_t options, const char* file, int line)
{
    // The thread stack gets the first try. If it returns null, the label becomes TempOverflow, and
    // a block still on the stack is found by the owner search and copied over.
    if (label == kMemTempAlloc)
    {
        if (m_TLSAllocator != nullptr)
            if (void* moved = m_TLSAllocator->Reallocate(ptr, size, static_cast<int>(alignment)))
                return moved;
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator != nullptr && allocator->Contains(ptr))
        return allocator->Reallocate(ptr, size, static_cast<int>(alignment));

    // Allocated under another label: move the block to this label's allocator.
    BaseAllocator* owner = FindOwningAllocator(ptr);
    if (owner == nullptr)
    {
        ReportUnownedPointer(ptr);
        return nullptr;
    }
    // The new block comes first: if that fails, the old one is still intact and the caller keeps
    // it.
    void* moved = Allocate(size, alignment, label, options | kAllocateOptionsCanFail, file, line);
    if (moved == nullptr)
        return nullptr;
    // Copies the smaller of both sizes: growing 100 bytes to 160 copies 100, shrinking to 40
    // copies 40. The old block is freed only after the copy.
    const std::size_t oldSize = owner->GetPtrSize(ptr);
    std::memcpy(moved, ptr, oldSize < size ? oldSize : size);
    FreeAnywhere(ptr);
    return moved;
}

// --- out-of-memory report ------------------------------------------------------------

void MemoryManager::OutOfMemoryError(std::size_t size, std::size_t alignment, MemoryLabel label, int line,
                                     const char* file)
{
    static const char kShortText[] = "Could not allocate memory: System out of memory!\n";
    static const char kOverviewHeader[] = "Memory overview\n\n";

    char stackBuffer[512];
    // The can-fail option is essential: without it a failed scratch allocation would report out of
    // memory again and recurse into this method.
    char* scratch = static_cast<char*>(Allocate(kOutOfMemoryScratchSize, 16, kMemTempAlloc, kAllocateOptionsCanFail));
    char* text = scratch ? scratch : stackBuffer;
    const std::size_t capacity = scratch ? kOutOfMemoryScratchSize : sizeof(stackBuffer);

    const int written = std::snprintf(text, capacity,
                                      "Could not allocate memory: System out of memory!\n"
                                      "Trying to allocate: %zuB with %zu alignment. MemoryLabel: %s\n"
                                      "Allocation happend at: Line:%d in %s\n",
                                      size, alignment, GetMemoryLabelName(label), line, file ? file : "");
    // snprintf returns the length the full text needs, so a value at or above the capacity means
    // that it was cut; the short fixed text is reported instead.
    if (written < 0 || static_cast<std::size_t>(written) >= capacity)
    {
        PrintConsole("%s", kShortText);
        ReportString(kModeSevereError, 0, kShortText);
        Deallocate(scratch, kMemTempAlloc);
        return;
    }
    if (scratch == nullptr)
    {
        PrintConsole("%s", text);
        ReportString(kModeSevereError, 0, text);
        return;
    }

    std::size_t length = static_cast<std::size_t>(written);
    if (capacity - length >= sizeof(kOverviewHeader))
    {
        // The copy includes the terminator (18 bytes) but length grows by 17, so the first row
        // overwrites it.
        std::memcpy(text + length, kOverviewHeader, sizeof(kOverviewHeader));
        length += sizeof(kOverviewHeader) - 1;
        for (int i = 0; i < m_AllocatorCount; ++i)
        {
            const BaseAllocator* allocator = m_Allocators[i];
            char row[256];
            const int rowLength = std::snprintf(row, sizeof(row), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                                                allocator->GetName(), allocator->GetUsedBytes(),
                                                allocator->GetPeakUsedBytes(), allocator->GetReservedBytes());
            if (rowLength < 0 || rowLength > 255)
                continue;
            // Keeps a byte for the terminator: with 80 bytes left, a row of 79 fits and one of 80
            // ends the list.
            if (static_cast<std::size_t>(rowLength) >= capacity - length)
                break;
            std::memcpy(text + length, row, static_cast<std::size_t>(rowLength) + 1);
            length += static_cast<std::size_t>(rowLength);
        }
    }
    PrintConsole("%s", text);
    ReportString(kModeSevereError, 0, text);
    Deallocate(scratch, kMemTempAlloc);
}

// --- thread lifecycle -------------------------------------------------------------------

void MemoryManager::CreateDefaultAllocators()
{
    OmbraDefaultAllocator* defaultAllocator = NewInArena<OmbraDefaultAllocator>("ALLOC_DEFAULT");
    AddAllocator(defaultAllocator);
    // Every label goes to the default allocator first; the blocks below then move single labels to
    // their own allocators, so the order of these steps matters.
    for (LabelEntry& entry : m_Labels)
        entry.allocator = defaultAllocator;

    ThreadsafeLinearAllocator* tempJob =
        NewInArena<ThreadsafeLinearAllocator>(*this, kTempJobBlockSize, kTempJobMaxBlocks, "ALLOC_TEMP_JOB");
    AddAllocator(tempJob);
    SetLabels(tempJob, {kMemTempJobAlloc});
    m_TempJobAllocator = tempJob;

    IphoneNewLabelAllocator* newDelete = NewInArena<IphoneNewLabelAllocator>("IOS new_delete");
    AddAllocator(newDelete);
    SetLabels(newDelete, {kMemNewDelete});

    OmbraDefaultAllocator* gameObject = NewInArena<OmbraDefaultAllocator>("ALLOC_GAMEOBJECT");
    AddAllocator(gameObject);
    SetLabels(gameObject, {kMemBaseObject});

    OmbraDefaultAllocator* gfx = NewInArena<OmbraDefaultAllocator>("ALLOC_GFX");
    AddAllocator(gfx);
    SetLabels(gfx, {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry, kMemBatchedGeometry,
                    kMemTexture});

    OmbraDefaultAllocator* profiler = NewInArena<OmbraDefaultAllocator>("ALLOC_PROFILER");
    AddAllocator(profiler);
    SetLabels(profiler, {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString});

    // Runs last because SetLabels clears the pooled flag. The temporary job allocator is left out,
    // so TempJobAlloc is not pooled. The casts give the list one element type for the loop.
    for (MapTrackedAllocator* pooled :
         {static_cast<MapTrackedAllocator*>(defaultAllocator), static_cast<MapTrackedAllocator*>(newDelete),
          static_cast<MapTrackedAllocator*>(gameObject), static_cast<MapTrackedAllocator*>(gfx),
          static_cast<MapTrackedAllocator*>(profiler)})
        EnablePooledRouting(pooled);
}

void MemoryManager::CreateStartupAllocators()
{
    DebugAllocator::GuardMode guardMode = DebugAllocator::kGuardInaccessible;
    if (DebugAllocatorRequested(guardMode))
    {
        // The debug allocator replaces the default set and must be registered first, as
        // GetAllocator expects it at index 0.
        BaseAllocator* debug = NewInArena<DebugAllocator>("ALLOC_DEBUG", guardMode);
        AddAllocator(debug);
        RouteAllLabelsTo(debug);
        m_DebugAllocatorActive = true;
    }
    else
    {
        CreateDefaultAllocators();
    }
    m_TLSAllocator = NewInArena<TLSAllocator>(*this, "ALLOC_TEMP_THREAD");
    AddAllocator(m_TLSAllocator);
    m_Labels[kMemTempAlloc] = {m_TLSAllocator, kMemTempJobAlloc, false};
    if (m_IsEngineManager)
    {
        m_TLSAllocator->MarkEngineInstance();
        // The release store publishes the allocator after it is built and marked, so a thread that
        // loads the pointer with acquire order sees both.
        ombra_memory_detail::g_EngineTempAllocator.store(m_TLSAllocator, std::memory_order_release);
    }
}

// Gives the calling thread its own stack. The main thread's first call also creates the
// allocators; before that, calls from other threads do nothing.
void MemoryManager::ThreadInitialize(std::size_t tempSize)
{
    if (!m_MainThreadSetUp)
    {
        // Label routing is set up once, by the main thread.
        if (!IsProcessMainThread())
            return;
        CreateStartupAllocators();
        // Set only after the allocators exist, because from here on requests leave the fallback
        // pool and use the label table.
        m_Initialized = true;
        m_MainThreadSetUp = true;
    }
    // With the debug allocator every temporary request goes to it through
    // TempOverflow, so threads get no stack of their own.
    if (m_DebugAllocatorActive || !m_Initialized)
        return;
    const MemoryLabel fallback = IsProcessMainThread() ? kMemTempJobAlloc : kMemTempOverflow;
    // The stack object comes from the Manager label, since threads come and go and arena space is
    // not returned. If this fails, the thread has no stack and its TempAlloc requests use
    // TempOverflow.
    void* memory = Allocate(sizeof(StackAllocator), alignof(StackAllocator), kMemManager);
    if (memory == nullptr)
        return;
    StackAllocator* stack = new (memory) StackAllocator(*this, tempSize, fallback, "ALLOC_TEMP_THREAD");
    m_TLSAllocator->ThreadInitialize(stack);
}

void MemoryManager::EnsureMainThreadInitialized()
{
    if (!m_MainThreadSetUp)
        ThreadInitialize(kMainThreadTempSize);
}

void MemoryManager::ThreadCleanup()
{
    // Each allocator drops what it keeps for the calling thread. This comes before any rerouting,
    // so frees made by the cleanup still reach their owners.
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!m_Initialized || !IsProcessMainThread())
        return;

    // Shutdown: from here on the fallback allocator serves every label, and
    // frees of pointers it does not own are ignored.
    // The labels are routed first: the inline small-block path reads only
    // the label table, so no label may point at an allocator being
    // destroyed.
    m_TLSAllocator = nullptr;
    // Cleared before the destructors run, so that no new reader of the published pointer picks up
    // a destroyed allocator.
    if (m_IsEngineManager)
        ombra_memory_detail::g_EngineTempAllocator.store(nullptr, std::memory_order_release);
    m_TempJobAllocator = nullptr;
    m_Initialized = false;
    RouteAllLabelsTo(m_FallbackAllocator);
    // Slots become null as the loop goes, and FindOwningAllocator skips null slots, so a
    // destructor that frees memory can still search the remaining allocators.
    for (int i = m_AllocatorCount - 1; i >= 0; --i)
    {
        m_Allocators[i]->~BaseAllocator();  // the storage is the arena
        m_Allocators[i] = nullptr;
    }
    m_AllocatorCount = 0;
}

void MemoryManager::DoFrameHousekeeping(bool isFinal)
{
    DoFrameHousekeeping(isFinal, GetTimeSinceStartup());
}

void MemoryManager::DoFrameHousekeeping(bool isFinal, double nowSeconds)
{
    for (int i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->DoFrameHousekeeping(isFinal);
    if (isFinal)
        return;
    // A negative time means that no trim is scheduled yet: the first call only starts the
    // interval. The next trim counts from now, not from the missed due time, so a long pause leads
    // to one trim and not to several.
    if (m_NextSystemHeapTrim < 0.0)
        m_NextSystemHeapTrim = nowSeconds + kSystemHeapTrimSeconds;
    else if (nowSeconds >= m_NextSystemHeapTrim)
    {
        m_NextSystemHeapTrim = nowSeconds + kSystemHeapTrimSeconds;
        TrimSystemHeap();
    }
}

void MemoryManager::TrimSystemHeap()
{
    // The hook, when set, replaces the real trim; otherwise malloc_trim(0) asks the C library to
    // give back free memory and keep no extra at the heap top.
    if (m_SystemHeapTrim != nullptr)
        m_SystemHeapTrim();
    else
        malloc_trim(0);
}

void MemoryManager::DoThreadFrameHousekeeping()
{
    if (m_TLSAllocator != nullptr)
        m_TLSAllocator->DoFrameHousekeeping(false);
}

// --- free functions ------------------------------------------------------------------------

MemoryManager* MemoryManager::CreateEngineManager()
{
    // The system heap keeps what a frame frees for the next frame: blocks up
    // to 32 MiB come from the heap rather than their own mappings, and the
    // heap gives memory back to the kernel only when more than 64 MiB at its
    // top is free (the figures the C library's own adaptive limits reach at
    // most). Otherwise a frame's big scratch arrays (draw lists, light
    // records of thousands of renderers) are mapped or the heap grown for
    // them and handed back every frame, with the page faults of fresh pages.
    // What stays free for longer goes back with the periodic trim of the
    // frame housekeeping (TrimSystemHeap).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // glibc stops adapting these limits once a program sets one of them, so both are fixed
    // together, before the manager is built.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    alignas(kArenaAlignment) static unsigned char arena[MemoryManager::kStaticArenaSize];
    MemoryManager* manager = MemoryManager::CreateInArena(arena, sizeof(arena));
    // CreateStartupAllocators reads this flag, so it must be set before the main thread's first
    // ThreadInitialize; only a manager with the flag publishes its temporary allocator.
    manager->m_IsEngineManager = true;
    return manager;
}

MemoryManager& ombra_memory_detail::BuildEngineManager()
{
    // Thread-safe once; every later call reads the published pointer.
    static MemoryManager* const manager = MemoryManager::CreateEngineManager();
    g_EngineManager.store(manager, std::memory_order_release);
    return *manager;
}

// Options 0 turns a failure into an out-of-memory report, yet the result can still be null, unlike
// with throwing operator new.
void* AllocateObjectMemory(std::size_t size, MemoryLabel label, std::size_t alignment, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, 0, file, line);
}

// Pass the label used for the allocation; another one still frees the block, but through the
// slower ownership search.
void FreeObjectMemory(void* ptr, MemoryLabel label)
{
    GetMemoryManager().Deallocate(ptr, label);
}
