#include "Runtime/CoreServices/Memory/SmallBlockPool.h"

#include <sys/mman.h>

#include <new>

#include "Runtime/CoreServices/Memory/AllocatorThreadStatistics.h"

// A free slot holds two words: the next free slot of its list and its own
// slot word (so that handing it out needs no lookup).
//
// Slots are carved kBatch at a time from the start of a chunk, and the slot
// words start on a cache line: the words of one batch (32 x 2 bytes) share a
// line with no other batch, so threads working on their own batches do not
// fight over the lines they write on every allocate and free.
struct alignas(64) SmallBlockPool::ChunkHeader
{
    std::atomic<std::uint32_t> slotSize;  // 0: chunk not made yet; set last
    std::uint32_t count;
    std::uint32_t first;    // offset of slot 0 from the chunk start
    std::uint32_t inverse;  // ceil(2^32 / slotSize): offset to slot index

    // One word per slot follows the header: the live block's size, 0 when free.
    std::atomic<std::uint16_t>* Words()
    {
        return reinterpret_cast<std::atomic<std::uint16_t>*>(reinterpret_cast<unsigned char*>(this) + 64);
    }
};
static_assert(sizeof(SmallBlockPool::ChunkHeader) == 64, "slot words start on the next cache line");
static_assert(SmallBlockPool::kBatch * 2 == 64, "a batch's slot words fill one cache line");

struct alignas(64) SmallBlockPool::ThreadCache
{
    // Touched only by the thread holding this slot number.
    void* heads[kClassCount];
    std::uint32_t counts[kClassCount];
    // Written only by that thread too; atomic so that anyone may sum them.
    std::atomic<std::int64_t> liveBlocks;
    std::atomic<std::int64_t> liveSlotBytes;
};

struct SmallBlockPool::Control
{
    struct alignas(64) Shared
    {
        AllocatorLock lock;
        void* head = nullptr;  // free slots of the class, chained
        std::uintptr_t carveNext = 0;
        std::uintptr_t carveEnd = 0;
    };
    Shared classes[kClassCount];
    // Offset of the next chunk to make (may overshoot the range when full).
    std::atomic<std::size_t> chunkCursor{0};
    // Threads without a slot number.
    std::atomic<std::int64_t> sharedLiveBlocks{0};
    std::atomic<std::int64_t> sharedLiveSlotBytes{0};
    ThreadCache caches[AllocatorThreadStatistics::kSlots];
};

namespace
{
constexpr std::size_t kControlBytes =
    (sizeof(SmallBlockPool::Control) + SmallBlockPool::kChunkSize - 1) & ~(SmallBlockPool::kChunkSize - 1);
static_assert(kControlBytes == SmallBlockPool::kChunkSize, "the control block takes the first chunk");

int ClassOf(std::size_t size)
{
    return static_cast<int>((size - 1) >> 4);
}

std::uint32_t SlotSizeOf(int sizeClass)
{
    return static_cast<std::uint32_t>(sizeClass + 1) * 16;
}

void*& NextOf(void* slot)
{
    return static_cast<void**>(slot)[0];
}

std::atomic<std::uint16_t>*& WordOf(void* slot)
{
    return reinterpret_cast<std::atomic<std::uint16_t>**>(slot)[1];
}

struct SlotRef
{
    std::atomic<std::uint16_t>* word;
    std::uint32_t slotSize;
};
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

namespace
{
SlotRef FindSlot(std::uintptr_t base, const void* ptr)
{
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(ptr);
    const std::uintptr_t offset = address - base;
    if (base == 0 || offset >= SmallBlockPool::kRegionSize || offset < kControlBytes)
        return {nullptr, 0};
    auto* header = reinterpret_cast<SmallBlockPool::ChunkHeader*>(base + (offset & ~(SmallBlockPool::kChunkSize - 1)));
    // Acquire: a chunk seen made is seen with its whole header.
    const std::uint32_t slotSize = header->slotSize.load(std::memory_order_acquire);
    if (slotSize == 0)
        return {nullptr, 0};
    const std::uintptr_t inChunk = address - reinterpret_cast<std::uintptr_t>(header);
    if (inChunk < header->first)
        return {nullptr, 0};
    const std::uint32_t relative = static_cast<std::uint32_t>(inChunk - header->first);
    const std::uint32_t index =
        static_cast<std::uint32_t>((static_cast<std::uint64_t>(relative) * header->inverse) >> 32);
    if (index >= header->count || index * slotSize != relative)
        return {nullptr, 0};
    return {header->Words() + index, slotSize};
}
}  // namespace

std::atomic<std::uint16_t>* SmallBlockPool::SlotWord(const void* ptr) const
{
    return FindSlot(m_Base.load(std::memory_order_acquire), ptr).word;
}

std::size_t SmallBlockPool::LiveSize(const void* ptr) const
{
    const std::atomic<std::uint16_t>* word = SlotWord(ptr);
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
    WordOf(slot) = SlotWord(slot);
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
        for (std::uint32_t i = 0; i < kBatch; ++i)
        {
            void* slot = CarveLocked(control, sizeClass, i == 0);
            if (slot == nullptr)
                break;
            *carvedTail = slot;
            carvedTail = &NextOf(slot);
        }
        *carvedTail = nullptr;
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
    cache.counts[sizeClass] = taken;
    return head;
}

void SmallBlockPool::Flush(Control& control, ThreadCache& cache, int sizeClass)
{
    // The oldest kBatch blocks go back (the newest are likeliest in cache).
    void* last = cache.heads[sizeClass];
    for (std::uint32_t i = 1; i < cache.counts[sizeClass] - kBatch; ++i)
        last = NextOf(last);
    void* first = NextOf(last);
    void* end = first;
    for (std::uint32_t i = 1; i < kBatch; ++i)
        end = NextOf(end);
    NextOf(last) = nullptr;
    cache.counts[sizeClass] -= kBatch;
    Control::Shared& shared = control.classes[sizeClass];
    AllocatorLock::AutoLock lock(shared.lock);
    NextOf(end) = shared.head;
    shared.head = first;
}

// --- allocate and free ---------------------------------------------------------------------

void* SmallBlockPool::Allocate(std::size_t size)
{
    Control* control = GetControl();
    if (control == nullptr && (control = Reserve()) == nullptr)
        return nullptr;
    const int sizeClass = ClassOf(size);
    const int thread = AllocatorThreadStatistics::CurrentThreadSlot();
    void* slot;
    if (thread >= 0)
    {
        ThreadCache& cache = control->caches[thread];
        slot = cache.heads[sizeClass];
        if (slot == nullptr && (slot = Refill(*control, cache, sizeClass)) == nullptr)
            return nullptr;
        cache.heads[sizeClass] = NextOf(slot);
        --cache.counts[sizeClass];
        cache.liveBlocks.store(cache.liveBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        cache.liveSlotBytes.store(cache.liveSlotBytes.load(std::memory_order_relaxed) + SlotSizeOf(sizeClass),
                                  std::memory_order_relaxed);
    }
    else
    {
        std::uint32_t taken = 0;
        {
            AllocatorLock::AutoLock lock(control->classes[sizeClass].lock);
            slot = TakeShared(*control, sizeClass, 1, taken);
        }
        if (slot == nullptr)
            return nullptr;
        control->sharedLiveBlocks.fetch_add(1, std::memory_order_relaxed);
        control->sharedLiveSlotBytes.fetch_add(SlotSizeOf(sizeClass), std::memory_order_relaxed);
    }
    // Release: whoever later finds the block live sees it as handed out.
    WordOf(slot)->store(static_cast<std::uint16_t>(size), std::memory_order_release);
    return slot;
}

std::size_t SmallBlockPool::Free(void* ptr)
{
    const SlotRef slot = FindSlot(m_Base.load(std::memory_order_acquire), ptr);
    if (slot.word == nullptr)
        return 0;
    // One compare-and-swap decides which of two racing frees owns the block.
    std::uint16_t size = slot.word->load(std::memory_order_relaxed);
    do
    {
        if (size == 0)
            return 0;
    } while (!slot.word->compare_exchange_weak(size, 0, std::memory_order_acq_rel, std::memory_order_relaxed));

    Control& control = *GetControl();
    const int sizeClass = static_cast<int>(slot.slotSize / 16) - 1;
    const int thread = AllocatorThreadStatistics::CurrentThreadSlot();
    WordOf(ptr) = slot.word;
    if (thread >= 0)
    {
        ThreadCache& cache = control.caches[thread];
        NextOf(ptr) = cache.heads[sizeClass];
        cache.heads[sizeClass] = ptr;
        if (++cache.counts[sizeClass] > kCacheLimit)
            Flush(control, cache, sizeClass);
        cache.liveBlocks.store(cache.liveBlocks.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        cache.liveSlotBytes.store(cache.liveSlotBytes.load(std::memory_order_relaxed) - slot.slotSize,
                                  std::memory_order_relaxed);
        return size;
    }
    {
        Control::Shared& shared = control.classes[sizeClass];
        AllocatorLock::AutoLock lock(shared.lock);
        NextOf(ptr) = shared.head;
        shared.head = ptr;
    }
    control.sharedLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    control.sharedLiveSlotBytes.fetch_sub(slot.slotSize, std::memory_order_relaxed);
    return size;
}

// --- figures ----------------------------------------------------------------------------------

std::int64_t SmallBlockPool::GetLiveBlockCount() const
{
    const Control* control = GetControl();
    if (control == nullptr)
        return 0;
    std::int64_t total = control->sharedLiveBlocks.load(std::memory_order_relaxed);
    for (const ThreadCache& cache : control->caches)
        total += cache.liveBlocks.load(std::memory_order_relaxed);
    return total;
}

std::size_t SmallBlockPool::GetIdleBytes() const
{
    const Control* control = GetControl();
    if (control == nullptr)
        return 0;
    std::int64_t live = control->sharedLiveSlotBytes.load(std::memory_order_relaxed);
    for (const ThreadCache& cache : control->caches)
        live += cache.liveSlotBytes.load(std::memory_order_relaxed);
    std::size_t made = control->chunkCursor.load(std::memory_order_relaxed);
    if (made > kRegionSize)
        made = kRegionSize;
    return made > static_cast<std::size_t>(live) ? made - static_cast<std::size_t>(live) : 0;
}
