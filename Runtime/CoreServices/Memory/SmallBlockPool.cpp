#include "Runtime/CoreServices/Memory/SmallBlockPool.h"

#include <sys/mman.h>

#include <new>

#include "Runtime/CoreServices/Memory/AllocatorThreadStatistics.h"

// Slots are carved kBatch at a time from the start of a chunk, and the slot
// words start on a cache line: the words of one batch (32 x 2 bytes) share a
// line with no other batch, so threads working on their own batches do not
// fight over the lines they write on every allocate and free.
static_assert(sizeof(SmallBlockPool::ChunkHeader) == 64, "slot words start on the next cache line");
static_assert(SmallBlockPool::kBatch * 2 == 64, "a batch's slot words fill one cache line");
static_assert(SmallBlockPool::kThreadCaches == AllocatorThreadStatistics::kSlots,
              "one cache per statistics slot number");

struct SmallBlockPool::Control
{
    // First, at the range's start (the inline paths find them there).
    ThreadCache caches[kThreadCaches];

    struct alignas(64) Shared
    {
        AllocatorLock lock;
        void* head = nullptr;  // free slots of the class, chained
        std::uintptr_t carveNext = 0;
        std::uintptr_t carveEnd = 0;
        // Written under the lock; anyone may read them for the figures.
        std::atomic<std::int64_t> carved{0};     // slots ever carved
        std::atomic<std::int64_t> freeCount{0};  // slots on `head`
    };
    Shared classes[kClassCount];
    // Offset of the next chunk to make (may overshoot the range when full).
    std::atomic<std::size_t> chunkCursor{0};
};

namespace
{
constexpr std::size_t kControlBytes =
    (sizeof(SmallBlockPool::Control) + SmallBlockPool::kChunkSize - 1) & ~(SmallBlockPool::kChunkSize - 1);
static_assert(kControlBytes == SmallBlockPool::kChunkSize, "the control block takes the first chunk");

void AddRelaxed(std::atomic<std::int64_t>& counter, std::int64_t value)
{
    // Written under the class lock only: a plain read-modify-write.
    counter.store(counter.load(std::memory_order_relaxed) + value, std::memory_order_relaxed);
}
}  // namespace

SmallBlockPool::~SmallBlockPool()
{
    const std::uintptr_t base = m_Base.load(std::memory_order_acquire);
    if (base == 0 || GetLiveBlockCount() != 0)
        return;
    GetControl()->~Control();
    munmap(reinterpret_cast<void*>(base), kRegionSize);
}

SmallBlockPool::Control* SmallBlockPool::Reserve()
{
    AllocatorLock::AutoLock lock(m_ReserveLock);
    if (Control* control = GetControl())
        return control;
    if (m_ReserveFailed.load(std::memory_order_relaxed))
        return nullptr;
    // Address space only: pages are made when first touched.
    void* region =
        mmap(nullptr, kRegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED)
    {
        m_ReserveFailed.store(true, std::memory_order_relaxed);
        return nullptr;
    }
    Control* control = new (region) Control();
    control->chunkCursor.store(kControlBytes, std::memory_order_relaxed);
    m_Base.store(reinterpret_cast<std::uintptr_t>(region), std::memory_order_release);
    return control;
}

// --- slots ------------------------------------------------------------------------------

std::size_t SmallBlockPool::LiveSize(const void* ptr) const
{
    const std::atomic<std::uint16_t>* word = FindSlot(m_Base.load(std::memory_order_acquire), ptr).word;
    return word != nullptr ? word->load(std::memory_order_acquire) : 0;
}

bool SmallBlockPool::Resize(void* ptr, std::size_t size)
{
    const SlotRef slot = FindSlot(m_Base.load(std::memory_order_acquire), ptr);
    if (slot.word == nullptr || !Serves(size, 16) || SlotSizeOf(ClassOf(size)) != slot.slotSize ||
        slot.word->load(std::memory_order_relaxed) == 0)
        return false;
    slot.word->store(static_cast<std::uint16_t>(size), std::memory_order_release);
    return true;
}

// --- carving and the shared lists ---------------------------------------------------------------

void* SmallBlockPool::CarveLocked(Control& control, int sizeClass, bool mayStartChunk)
{
    Control::Shared& shared = control.classes[sizeClass];
    const std::uint32_t slotSize = SlotSizeOf(sizeClass);
    if (shared.carveNext == shared.carveEnd)
    {
        if (!mayStartChunk)
            return nullptr;
        const std::size_t offset = control.chunkCursor.fetch_add(kChunkSize, std::memory_order_relaxed);
        if (offset > kRegionSize - kChunkSize)
            return nullptr;  // the range is used up
        const std::uintptr_t chunk = m_Base.load(std::memory_order_relaxed) + offset;
        auto* header = reinterpret_cast<ChunkHeader*>(chunk);
        // Slot words behind the header, then the slots from a cache line on.
        const std::uint32_t count = static_cast<std::uint32_t>((kChunkSize - 128) / (slotSize + 2));
        header->count = count;
        header->first = (64 + 2 * count + 63) & ~63u;
        header->inverse = static_cast<std::uint32_t>(((std::uint64_t(1) << 32) + slotSize - 1) / slotSize);
        header->slotSize.store(slotSize, std::memory_order_release);
        shared.carveNext = chunk + header->first;
        shared.carveEnd = shared.carveNext + std::uintptr_t(count) * slotSize;
    }
    void* slot = reinterpret_cast<void*>(shared.carveNext);
    shared.carveNext += slotSize;
    AddRelaxed(shared.carved, 1);
    WordOf(slot) = FindSlot(m_Base.load(std::memory_order_relaxed), slot).word;
    return slot;
}

void* SmallBlockPool::TakeShared(Control& control, int sizeClass, std::uint32_t count, std::uint32_t& taken)
{
    Control::Shared& shared = control.classes[sizeClass];
    void* head = nullptr;
    void** tail = &head;
    taken = 0;
    if (shared.head == nullptr)
    {
        // Carve a whole batch (batches stay aligned to the slot-word lines,
        // so a batch ends with its chunk); what the caller does not take
        // goes to the shared list.
        void** carvedTail = &shared.head;
        std::uint32_t carved = 0;
        for (; carved < kBatch; ++carved)
        {
            void* slot = CarveLocked(control, sizeClass, carved == 0);
            if (slot == nullptr)
                break;
            *carvedTail = slot;
            carvedTail = &NextOf(slot);
        }
        *carvedTail = nullptr;
        AddRelaxed(shared.freeCount, carved);
    }
    while (taken < count && shared.head != nullptr)
    {
        void* slot = shared.head;
        shared.head = NextOf(slot);
        *tail = slot;
        tail = &NextOf(slot);
        ++taken;
    }
    *tail = nullptr;
    AddRelaxed(shared.freeCount, -static_cast<std::int64_t>(taken));
    return head;
}

void* SmallBlockPool::Refill(Control& control, ThreadCache& cache, int sizeClass)
{
    std::uint32_t taken = 0;
    void* head;
    {
        AllocatorLock::AutoLock lock(control.classes[sizeClass].lock);
        head = TakeShared(control, sizeClass, kBatch, taken);
    }
    cache.heads[sizeClass] = head;
    cache.counts[sizeClass].store(taken, std::memory_order_relaxed);
    return head;
}

void SmallBlockPool::Flush(std::uintptr_t base, ThreadCache& cache, int sizeClass)
{
    // The oldest kBatch blocks go back (the newest are likeliest in cache).
    const std::uint32_t count = cache.counts[sizeClass].load(std::memory_order_relaxed);
    void* last = cache.heads[sizeClass];
    for (std::uint32_t i = 1; i < count - kBatch; ++i)
        last = NextOf(last);
    void* first = NextOf(last);
    void* end = first;
    for (std::uint32_t i = 1; i < kBatch; ++i)
        end = NextOf(end);
    NextOf(last) = nullptr;
    cache.counts[sizeClass].store(count - kBatch, std::memory_order_relaxed);
    Control::Shared& shared = reinterpret_cast<Control*>(base)->classes[sizeClass];
    AllocatorLock::AutoLock lock(shared.lock);
    NextOf(end) = shared.head;
    shared.head = first;
    AddRelaxed(shared.freeCount, kBatch);
}

// --- allocate and free ---------------------------------------------------------------------

void* SmallBlockPool::AllocateSlow(int thread, std::size_t size)
{
    Control* control = GetControl();
    if (control == nullptr && (control = Reserve()) == nullptr)
        return nullptr;
    const int sizeClass = ClassOf(size);
    void* slot;
    if (thread >= 0)
    {
        ThreadCache& cache = control->caches[thread];
        slot = cache.heads[sizeClass];
        if (slot == nullptr && (slot = Refill(*control, cache, sizeClass)) == nullptr)
            return nullptr;
        cache.heads[sizeClass] = NextOf(slot);
        cache.counts[sizeClass].store(cache.counts[sizeClass].load(std::memory_order_relaxed) - 1,
                                      std::memory_order_relaxed);
    }
    else
    {
        std::uint32_t taken = 0;
        AllocatorLock::AutoLock lock(control->classes[sizeClass].lock);
        slot = TakeShared(*control, sizeClass, 1, taken);
        if (slot == nullptr)
            return nullptr;
    }
    WordOf(slot)->store(static_cast<std::uint16_t>(size), std::memory_order_release);
    return slot;
}

void SmallBlockPool::FreeShared(std::uintptr_t base, void* ptr, int sizeClass)
{
    Control::Shared& shared = reinterpret_cast<Control*>(base)->classes[sizeClass];
    AllocatorLock::AutoLock lock(shared.lock);
    NextOf(ptr) = shared.head;
    shared.head = ptr;
    AddRelaxed(shared.freeCount, 1);
}

// --- figures ----------------------------------------------------------------------------------

namespace
{
// Live blocks of one class: carved slots that are on no free list. Read
// while other threads move blocks it is approximate (never below 0); with
// the pool at rest it is exact.
std::int64_t LiveInClass(const SmallBlockPool::Control& control, int sizeClass)
{
    std::int64_t live = control.classes[sizeClass].carved.load(std::memory_order_relaxed) -
                        control.classes[sizeClass].freeCount.load(std::memory_order_relaxed);
    for (const SmallBlockPool::ThreadCache& cache : control.caches)
        live -= cache.counts[sizeClass].load(std::memory_order_relaxed);
    return live > 0 ? live : 0;
}
}  // namespace

std::int64_t SmallBlockPool::GetLiveBlockCount() const
{
    const Control* control = GetControl();
    if (control == nullptr)
        return 0;
    std::int64_t total = 0;
    for (int sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
        total += LiveInClass(*control, sizeClass);
    return total;
}

std::size_t SmallBlockPool::GetIdleBytes() const
{
    const Control* control = GetControl();
    if (control == nullptr)
        return 0;
    std::int64_t live = 0;
    for (int sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
        live += LiveInClass(*control, sizeClass) * SlotSizeOf(sizeClass);
    std::size_t made = control->chunkCursor.load(std::memory_order_relaxed);
    if (made > kRegionSize)
        made = kRegionSize;
    return made > static_cast<std::size_t>(live) ? made - static_cast<std::size_t>(live) : 0;
}
