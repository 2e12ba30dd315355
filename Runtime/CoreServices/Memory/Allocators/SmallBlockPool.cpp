#include "Runtime/CoreServices/Memory/Allocators/SmallBlockPool.h"

#include <sys/mman.h>

#include <new>

#include "Runtime/CoreServices/Memory/AllocatorThreadStatistics.h"

// A batch's slot words fill one cache line, and its slots start on a line
// and span a multiple of 64 bytes: threads working on their own batches do
// not fight over the lines they write on every allocate and free.
static_assert(sizeof(SmallBlockPool::ChunkHeader) == 64, "slot words start on the next cache line");
static_assert(SmallBlockPool::kBatch * 2 == 64, "a batch's slot words fill one cache line");
static_assert(SmallBlockPool::kBatch == 32, "a batch's free slots fit one 32-bit mask");
static_assert(SmallBlockPool::kThreadCaches == AllocatorThreadStatistics::kSlots,
              "one cache per statistics slot number");

struct SmallBlockPool::Control
{
    // First, at the range's start (the inline paths find them there).
    ThreadCache caches[kThreadCaches];

    struct alignas(64) Shared
    {
        AllocatorLock lock;
        // Batches without an owner that have shared free slots, chained.
        BatchRecord* list = nullptr;
        // The chunk batches are carved from, and its next and last batch.
        std::uintptr_t chunk = 0;
        std::uint32_t nextBatch = 0;
        std::uint32_t batchCount = 0;
        // Written under the lock; anyone may read them for the figures.
        std::atomic<std::int64_t> carved{0};     // slots ever carved
        std::atomic<std::int64_t> freeCount{0};  // shared free slots of all batches
    };
    Shared classes[kClassCount];
    // Offset of the next chunk to make (may overshoot the range when full).
    std::atomic<std::size_t> chunkCursor{0};
};

namespace small_block_pool
{
using Pool = SmallBlockPool;

constexpr std::size_t kControlBytes = (sizeof(Pool::Control) + Pool::kChunkSize - 1) & ~(Pool::kChunkSize - 1);
static_assert(kControlBytes == Pool::kChunkSize, "the control block takes the first chunk");

void AddRelaxed(std::atomic<std::int64_t>& counter, std::int64_t value)
{
    // Written under the class lock only: a plain read-modify-write.
    counter.store(counter.load(std::memory_order_relaxed) + value, std::memory_order_relaxed);
}

std::uint32_t RoundToLine(std::uint32_t value)
{
    return (value + 63) & ~63u;
}

// Where batch `batch` of a chunk keeps its record, slot words and slots.
struct BatchPlace
{
    Pool::ChunkHeader* header;
    std::uint32_t batch;

    Pool::BatchRecord* Record() const
    {
        return reinterpret_cast<Pool::BatchRecord*>(reinterpret_cast<std::uintptr_t>(header) + header->batches) + batch;
    }
    std::uintptr_t Line() const { return reinterpret_cast<std::uintptr_t>(header->Words() + batch * Pool::kBatch); }
    std::uintptr_t Slots() const
    {
        return reinterpret_cast<std::uintptr_t>(header) + header->first +
               std::uintptr_t(batch) * Pool::kBatch * header->slotSize.load(std::memory_order_relaxed);
    }
    std::uint32_t SlotCount() const
    {
        const std::uint32_t left = header->count - batch * Pool::kBatch;
        return left < Pool::kBatch ? left : Pool::kBatch;
    }
};

Pool::ChunkHeader* ChunkOf(std::uintptr_t base, std::uintptr_t address)
{
    return reinterpret_cast<Pool::ChunkHeader*>(base + ((address - base) & ~std::uintptr_t(Pool::kChunkSize - 1)));
}
BatchPlace PlaceOfRecord(std::uintptr_t base, const Pool::BatchRecord* record)
{
    Pool::ChunkHeader* header = ChunkOf(base, reinterpret_cast<std::uintptr_t>(record));
    const auto* first =
        reinterpret_cast<const Pool::BatchRecord*>(reinterpret_cast<std::uintptr_t>(header) + header->batches);
    return {header, static_cast<std::uint32_t>(record - first)};
}
// The batch of a slot word (or of a batch's slot-word line), and the slot's
// bit in the batch's masks.
BatchPlace PlaceOfWord(std::uintptr_t base, std::uintptr_t word, std::uint32_t& bit)
{
    Pool::ChunkHeader* header = ChunkOf(base, word);
    const auto index = static_cast<std::uint32_t>((word - reinterpret_cast<std::uintptr_t>(header->Words())) / 2);
    bit = 1u << (index % Pool::kBatch);
    return {header, index / Pool::kBatch};
}

std::uint32_t AllSlots(std::uint32_t count)
{
    return count == 32 ? ~0u : (1u << count) - 1;
}
}  // namespace small_block_pool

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
    using namespace small_block_pool;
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
    const std::uint16_t size = word != nullptr ? word->load(std::memory_order_acquire) : 0;
    return (size & kPending) != 0 ? 0 : size;
}

bool SmallBlockPool::Resize(void* ptr, std::size_t size)
{
    const SlotRef slot = FindSlot(m_Base.load(std::memory_order_acquire), ptr);
    if (slot.word == nullptr || !Serves(size, 16) || SlotSizeOf(ClassOf(size)) != slot.slotSize)
        return false;
    const std::uint16_t old = slot.word->load(std::memory_order_relaxed);
    if (old == 0 || (old & kPending) != 0)
        return false;
    slot.word->store(static_cast<std::uint16_t>(size), std::memory_order_release);
    return true;
}

// --- batches and the shared lists ----------------------------------------------------------

namespace small_block_pool
{
// Under the class lock: a newly carved batch (all its slots shared and
// free, no owner, on no list); null when the range is used up.
Pool::BatchRecord* CarveBatch(std::uintptr_t base, Pool::Control& control, int sizeClass)
{
    Pool::Control::Shared& shared = control.classes[sizeClass];
    if (shared.nextBatch == shared.batchCount)
    {
        const std::size_t offset = control.chunkCursor.fetch_add(Pool::kChunkSize, std::memory_order_relaxed);
        if (offset > Pool::kRegionSize - Pool::kChunkSize)
            return nullptr;  // the range is used up
        const std::uintptr_t chunk = base + offset;
        auto* header = reinterpret_cast<Pool::ChunkHeader*>(chunk);
        // The header, the slot words (one line per batch), the batch
        // records, then the slots from a cache line on: as many slots as fit.
        const auto slotSize = static_cast<std::uint32_t>(sizeClass + 1) * 16;
        auto count = static_cast<std::uint32_t>((Pool::kChunkSize - 64) / (slotSize + 2));
        std::uint32_t batches = 0;
        std::uint32_t first = 0;
        for (;; --count)
        {
            batches = 64 + RoundToLine(2 * count);
            first = RoundToLine(batches + (count + Pool::kBatch - 1) / Pool::kBatch *
                                              static_cast<std::uint32_t>(sizeof(Pool::BatchRecord)));
            if (first + count * slotSize <= Pool::kChunkSize)
                break;
        }
        header->count = count;
        header->first = first;
        header->batches = batches;
        header->inverse = static_cast<std::uint32_t>(((std::uint64_t(1) << 32) + slotSize - 1) / slotSize);
        header->slotSize.store(slotSize, std::memory_order_release);
        shared.chunk = chunk;
        shared.nextBatch = 0;
        shared.batchCount = (count + Pool::kBatch - 1) / Pool::kBatch;
    }
    const BatchPlace place{reinterpret_cast<Pool::ChunkHeader*>(shared.chunk), shared.nextBatch++};
    Pool::BatchRecord* record = place.Record();
    const std::uint32_t slots = place.SlotCount();
    record->sharedBits = AllSlots(slots);
    record->owner = -1;
    record->next = nullptr;
    AddRelaxed(shared.carved, slots);
    AddRelaxed(shared.freeCount, slots);
    return record;
}

// Under the class lock: the cache takes the batch's shared free slots and
// works on it from now on.
void TakeBatch(std::uintptr_t base, Pool::Control::Shared& shared, Pool::ClassCache& cache, Pool::BatchRecord* record,
               int thread)
{
    const BatchPlace place = PlaceOfRecord(base, record);
    const std::uint32_t bits = record->sharedBits;
    record->sharedBits = 0;
    record->owner = thread;
    AddRelaxed(shared.freeCount, -__builtin_popcount(bits));
    cache.line = place.Line();
    cache.slots = place.Slots();
    cache.freeBits.store(bits, std::memory_order_relaxed);
}

// Under the class lock: gives the free slot at `word` back to its batch.
void ReturnSlot(std::uintptr_t base, Pool::Control::Shared& shared, std::uintptr_t word)
{
    std::uint32_t bit = 0;
    Pool::BatchRecord* record = PlaceOfWord(base, word, bit).Record();
    if (record->sharedBits == 0 && record->owner < 0)
    {
        record->next = shared.list;
        shared.list = record;
    }
    record->sharedBits |= bit;
    AddRelaxed(shared.freeCount, 1);
}
}  // namespace small_block_pool

// --- allocate and free ---------------------------------------------------------------------

void* SmallBlockPool::AllocateSlow(int thread, std::size_t size)
{
    using namespace small_block_pool;
    Control* control = GetControl();
    if (control == nullptr && (control = Reserve()) == nullptr)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(control);
    const int sizeClass = ClassOf(size);
    Control::Shared& shared = control->classes[sizeClass];
    std::uintptr_t word = 0;
    std::uintptr_t slot = 0;
    if (thread >= 0)
    {
        ClassCache& cache = control->caches[thread].classes[sizeClass];
        std::uint32_t bits = cache.freeBits.load(std::memory_order_relaxed);
        if (bits == 0)
        {
            AllocatorLock::AutoLock lock(shared.lock);
            BatchRecord* current = nullptr;
            if (cache.line != 0)
            {
                std::uint32_t unused = 0;
                current = PlaceOfWord(base, cache.line, unused).Record();
                if (current->sharedBits == 0)
                {
                    // Nothing came back to it: leave it (it joins the shared
                    // list when its slots come back) and move on.
                    current->owner = -1;
                    current = nullptr;
                    cache.line = 0;
                    cache.slots = 0;
                }
            }
            if (current == nullptr)
            {
                current = shared.list;
                if (current != nullptr)
                    shared.list = current->next;
                else if ((current = CarveBatch(base, *control, sizeClass)) == nullptr)
                    return nullptr;
            }
            TakeBatch(base, shared, cache, current, thread);
            bits = cache.freeBits.load(std::memory_order_relaxed);
        }
        const int index = __builtin_ctz(bits);
        cache.freeBits.store(bits & (bits - 1), std::memory_order_relaxed);
        word = cache.line + 2 * std::uintptr_t(index);
        slot = cache.slots + std::uintptr_t(index) * SlotSizeOf(sizeClass);
    }
    else
    {
        AllocatorLock::AutoLock lock(shared.lock);
        BatchRecord* record = shared.list;
        if (record == nullptr)
        {
            if ((record = CarveBatch(base, *control, sizeClass)) == nullptr)
                return nullptr;
            shared.list = record;
        }
        const int index = __builtin_ctz(record->sharedBits);
        record->sharedBits &= record->sharedBits - 1;
        AddRelaxed(shared.freeCount, -1);
        if (record->sharedBits == 0)
            shared.list = record->next;  // the list's first batch
        const BatchPlace place = PlaceOfRecord(base, record);
        word = place.Line() + 2 * std::uintptr_t(index);
        slot = place.Slots() + std::uintptr_t(index) * SlotSizeOf(sizeClass);
    }
    reinterpret_cast<std::atomic<std::uint16_t>*>(word)->store(static_cast<std::uint16_t>(size),
                                                               std::memory_order_release);
    return reinterpret_cast<void*>(slot);
}

namespace small_block_pool
{
// A confirmed block on a return list: its first words chain the list and
// keep its size.
struct ReturnedBlock
{
    std::uint32_t next;  // offset from the range's start, 0: the end
    std::uint16_t size;
};
static_assert(sizeof(ReturnedBlock) <= 16, "fits the smallest slot");
}  // namespace small_block_pool

bool SmallBlockPool::SettlePending(std::uintptr_t base, void* ptr, std::uint16_t size, int sizeClass)
{
    using namespace small_block_pool;
    std::atomic<std::uint16_t>* word = FindSlot(base, ptr).word;
    std::uint16_t expected = static_cast<std::uint16_t>(size | kPending);
    // A mark overwritten means the block's own thread freed it as well: the
    // block is back once already.
    if (word == nullptr ||
        !word->compare_exchange_strong(expected, 0, std::memory_order_acq_rel, std::memory_order_relaxed))
        return false;
    ReturnSlot(base, reinterpret_cast<Control*>(base)->classes[sizeClass], reinterpret_cast<std::uintptr_t>(word));
    return true;
}

std::size_t SmallBlockPool::FreeElsewhere(std::uintptr_t base, int thread, void* ptr, std::atomic<std::uint16_t>* word,
                                          int sizeClass)
{
    using namespace small_block_pool;
    // Mark the block pending: of two threads freeing it here only one does.
    std::uint16_t size = word->load(std::memory_order_relaxed);
    do
    {
        if (size == 0 || (size & kPending) != 0)
            return 0;  // not live, or freed already
    } while (!word->compare_exchange_weak(size, static_cast<std::uint16_t>(size | kPending), std::memory_order_acq_rel,
                                          std::memory_order_relaxed));
    const auto marked = static_cast<std::uint16_t>(size | kPending);
    Control::Shared& shared = reinterpret_cast<Control*>(base)->classes[sizeClass];
    if (thread < 0)
    {
        // Settled at once; when the block's own thread took the free in
        // between, this one is refused.
        AllocatorLock::AutoLock lock(shared.lock);
        return SettlePending(base, ptr, size, sizeClass) ? size : 0;
    }
    // A free by the block's own thread that read the size before the mark
    // was set overwrites the mark with 0: that free took the block, and this
    // one is refused.
    if (word->load(std::memory_order_acquire) != marked)
        return 0;
    ClassCache& cache = reinterpret_cast<ThreadCache*>(base)[thread].classes[sizeClass];
    std::uint32_t count = cache.returnCount.load(std::memory_order_relaxed);
    if (cache.newest != 0)
    {
        // The previous newest block: confirmed when its mark is still there,
        // else (the overlap showed only now) dropped, its bytes counted back.
        // When it is this very block, its own thread took that free, handed
        // the block out again and this thread freed it once more: the old
        // entry is the overlap's.
        void* previous = reinterpret_cast<void*>(base + cache.newest);
        const std::atomic<std::uint16_t>* previousWord = FindSlot(base, previous).word;
        if (previous != ptr && previousWord->load(std::memory_order_acquire) == (cache.newestSize | kPending))
        {
            *static_cast<ReturnedBlock*>(previous) = {cache.returnHead, cache.newestSize};
            cache.returnHead = cache.newest;
        }
        else
        {
            m_DroppedFreeBytes.fetch_add(cache.newestSize, std::memory_order_relaxed);
            --count;
        }
    }
    cache.newest = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(ptr) - base);
    cache.newestSize = size;
    if (++count < kReturnLimit)
    {
        cache.returnCount.store(static_cast<std::uint16_t>(count), std::memory_order_relaxed);
        return size;
    }
    // The confirmed blocks go back; the newest stays until it is confirmed.
    AllocatorLock::AutoLock lock(shared.lock);
    std::uint32_t next = cache.returnHead;
    for (std::uint32_t left = count - 1; left > 0 && next != 0; --left)
    {
        void* settled = reinterpret_cast<void*>(base + next);
        const ReturnedBlock returned = *static_cast<ReturnedBlock*>(settled);
        next = returned.next;
        if (!SettlePending(base, settled, returned.size, sizeClass))
            m_DroppedFreeBytes.fetch_add(returned.size, std::memory_order_relaxed);
    }
    cache.returnHead = 0;
    cache.returnCount.store(1, std::memory_order_relaxed);
    return size;
}

// --- figures ----------------------------------------------------------------------------------

namespace small_block_pool
{
// Live blocks of one class: carved slots that are on no free list. Read
// while other threads move blocks it is approximate (never below 0); with
// the pool at rest it is exact.
std::int64_t LiveInClass(const SmallBlockPool::Control& control, int sizeClass)
{
    std::int64_t live = control.classes[sizeClass].carved.load(std::memory_order_relaxed) -
                        control.classes[sizeClass].freeCount.load(std::memory_order_relaxed);
    for (const SmallBlockPool::ThreadCache& cache : control.caches)
    {
        const SmallBlockPool::ClassCache& classCache = cache.classes[sizeClass];
        live -= __builtin_popcount(classCache.freeBits.load(std::memory_order_relaxed)) +
                classCache.returnCount.load(std::memory_order_relaxed);
    }
    return live > 0 ? live : 0;
}
}  // namespace small_block_pool

std::int64_t SmallBlockPool::GetLiveBlockCount() const
{
    using namespace small_block_pool;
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
    using namespace small_block_pool;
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
