// Index: construction | pool lists | allocate | free | reallocate | queries

#include "Runtime/CoreServices/Memory/Allocators/DynamicHeapAllocator.h"

#include <cstring>
#include <new>

#include "Platform/System/PlatformSystem.h"
#include "Platform/Tlsf/TlsfPool.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/Allocators/AlignedHeapHeader.h"
#include "Runtime/CoreServices/Memory/Allocators/LowLevelAllocator.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"

namespace
{
// Counts the retries only: with the first attempt, a refused block is asked for five times.
constexpr int kLargeBlockRetries = 4;
constexpr double kRetrySleepStep = 0.05;

// Value must not be zero, for which the builtin has no defined result; the one caller passes more
// than 32.
int Log2(std::size_t value)
{
    return 63 - __builtin_clzll(value);
}

// The pool's size classes: above 32 bytes, 32 classes per power of two.
bool RoundToSizeClass(std::size_t size, std::size_t alignment, std::size_t& rounded)
{
    // Alignment must be a power of two for the mask to work. A sum that wraps would round to a
    // tiny size, so it fails instead.
    if (__builtin_add_overflow(size, alignment - 1, &rounded))
        return false;
    rounded &= ~(alignment - 1);
    if (rounded <= 32)
        return true;
    // Rounded is above 32 here, so Log2 is at least 5 and the shift is never negative. Size 5000
    // with alignment 16 first becomes 5008; its power of two is 4096, the step 128 and the result
    // 5120. The alignment survives: a step smaller than it changes nothing, and a larger one is a
    // multiple of it.
    const std::size_t step = std::size_t(1) << (Log2(rounded) - 5);
    if (__builtin_add_overflow(rounded, step - 1, &rounded))
        return false;
    rounded &= ~(step - 1);
    return true;
}
}  // namespace

struct DynamicHeapAllocator::Pool
{
    Pool* next;
    Pool* prev;
    TlsfPool* tlsf;
    std::size_t size;  // of the system block, which starts with this record
    // Live blocks in this pool. TryDeallocate destroys the pool when this drops to zero, so each
    // successful pool allocation must raise it exactly once.
    std::uint32_t count;
};

// Bookkeeping for one large block, kept in a system block of its own. The system heap gets raw
// back, while the caller knows only ptr, which lies behind the aligned header; rawSize minus size
// is the overhead reported to the statistics.
struct DynamicHeapAllocator::LargeBlock
{
    LargeBlock* next;
    void* raw;
    void* ptr;
    std::size_t rawSize;
    std::size_t size;
};

namespace
{
// With 8-byte pointers this is 55 rounded down to 48, enough for the 40-byte record. Being a
// multiple of 16, it keeps the memory behind the record as aligned to 16 as the system block
// itself.
constexpr std::size_t kPoolRecordSize = (sizeof(void*) * 5 + 15) & ~std::size_t(15);
}

// --- construction -------------------------------------------------------------------

DynamicHeapAllocator::DynamicHeapAllocator(std::size_t poolSize, std::size_t smallRequestLimit, bool useLocking,
                                           const char* name)
    : BaseAllocator(name), m_PoolSize(poolSize), m_SmallRequestLimit(smallRequestLimit), m_UseLocking(useLocking),
      m_Sleep(&ThreadSleep)
{
    static_assert(sizeof(Pool) <= kPoolRecordSize);
}

DynamicHeapAllocator::~DynamicHeapAllocator()
{
    // DestroyPool unlinks the pool and so moves first on, which ends the loop. Pools go even with
    // live blocks in them, so no pointer from this allocator may be used afterwards.
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
        while (list->first != nullptr)
            DestroyPool(*list, list->first);
    while (m_LargeBlocks != nullptr)
    {
        LargeBlock* block = m_LargeBlocks;
        m_LargeBlocks = block->next;
        LowLevelAllocator::Free(block->raw);
        LowLevelAllocator::Free(block);
    }
}

// --- pool lists ------------------------------------------------------------------------

void DynamicHeapAllocator::Link(PoolList& list, Pool* pool)
{
    // A single pool links to itself, so walks over the ring need no null checks once first is set.
    if (list.first == nullptr)
    {
        pool->next = pool->prev = pool;
    }
    else
    {
        // The pool goes in between the tail and the old first, then becomes first. The list thus
        // runs from the latest pool to serve to the one longest unused, which is first->prev.
        pool->next = list.first;
        pool->prev = list.first->prev;
        pool->prev->next = pool;
        list.first->prev = pool;
    }
    list.first = pool;
}

void DynamicHeapAllocator::Unlink(PoolList& list, Pool* pool)
{
    // A pool that is its own neighbour is the last one. The pool's own links are left stale in
    // either case; Link overwrites them.
    if (pool->next == pool)
    {
        list.first = nullptr;
        return;
    }
    pool->prev->next = pool->next;
    pool->next->prev = pool->prev;
    if (list.first == pool)
        list.first = pool->next;
}

DynamicHeapAllocator::Pool* DynamicHeapAllocator::CreatePool(std::size_t request)
{
    std::size_t size = m_PoolSize;
    void* block = LowLevelAllocator::Malloc(size);
    while (block == nullptr)
    {
        // Settles for a smaller pool when memory is short, but keeps it above twice the request.
        // For 1 MiB pools and a 100 KiB request it tries 1024, 512 and 256 KiB, then gives up
        // because 128 is not above 200.
        size /= 2;
        if (size <= 2 * request)
            return nullptr;
        block = LowLevelAllocator::Malloc(size);
    }
    unsigned char* bytes = static_cast<unsigned char*>(block);
    TlsfPool* tlsf = TlsfPool::Create(bytes + kPoolRecordSize, size - kPoolRecordSize);
    if (tlsf == nullptr)
    {
        LowLevelAllocator::Free(block);
        return nullptr;
    }
    // The record is built at the very start of the system block, so freeing the Pool pointer frees
    // the whole pool.
    Pool* pool = new (block) Pool{nullptr, nullptr, tlsf, size, 0};
    m_ReservedBytes += size;
    return pool;
}

void DynamicHeapAllocator::DestroyPool(PoolList& list, Pool* pool)
{
    // The record lies inside the block being freed, so everything that reads it has to come before
    // the Free.
    Unlink(list, pool);
    m_ReservedBytes -= pool->size;
    pool->tlsf->Destroy();
    LowLevelAllocator::Free(pool);
}

DynamicHeapAllocator::Pool* DynamicHeapAllocator::FindPool(const void* ptr, PoolList** list) const
{
    for (const PoolList* candidate : {&m_SmallPools, &m_LargePools})
    {
        Pool* first = candidate->first;
        if (first == nullptr)
            continue;
        Pool* pool = first;
        do
        {
            // Owning the address does not make it a live block; callers that need that ask
            // IsLiveBlock as well.
            if (pool->tlsf->Owns(ptr))
            {
                if (list != nullptr)
                    *list = const_cast<PoolList*>(candidate);
                return pool;
            }
            pool = pool->next;
        } while (pool != first);
    }
    return nullptr;
}

DynamicHeapAllocator::LargeBlock* DynamicHeapAllocator::FindLarge(const void* ptr, LargeBlock** previous) const
{
    LargeBlock* before = nullptr;
    for (LargeBlock* block = m_LargeBlocks; block != nullptr; before = block, block = block->next)
    {
        // Only the exact pointer handed out matches, not one into the middle of a block. Previous
        // becomes null for the head of the list, which tells TryDeallocate to change m_LargeBlocks
        // itself.
        if (block->ptr == ptr)
        {
            if (previous != nullptr)
                *previous = before;
            return block;
        }
    }
    return nullptr;
}

// --- allocate -----------------------------------------------------------------------------

void* DynamicHeapAllocator::AllocateFromPool(Pool* pool, std::size_t rounded, std::size_t alignment)
{
    void* ptr = pool->tlsf->Allocate(rounded, alignment);
    if (ptr == nullptr)
        return nullptr;
    ++pool->count;
    // Books the block size the pool reports, not the size asked for, because TryDeallocate can
    // read that same figure again and take off exactly what was added here.
    RegisterAllocation(TlsfPool::GetBlockSize(ptr), 0);
    m_ReservedBytes -= TlsfPool::GetBlockSize(ptr);  // the pool is reserved already
    return ptr;
}

void* DynamicHeapAllocator::AllocateFromPools(PoolList& list, std::size_t size, std::size_t rounded,
                                              std::size_t alignment)
{
    Pool* first = list.first;
    if (first != nullptr)
    {
        if (void* ptr = AllocateFromPool(first, rounded, alignment))
            return ptr;
        // The limits compare the unrounded size. With 1 MiB pools, 300 KiB tries the first pool
        // and then a new one, while 600 KiB tries the first pool only and otherwise ends as a
        // large block.
        if (size < m_PoolSize / 4)
        {
            // Goes backwards from the pool longest unused and stops on coming round to first,
            // which was tried above.
            for (Pool* pool = first->prev; pool != first; pool = pool->prev)
            {
                if (void* ptr = AllocateFromPool(pool, rounded, alignment))
                {
                    // Moves the pool to the front so the next request tries it first. Changing the
                    // ring during the walk does no harm, as the function returns right after.
                    Unlink(list, pool);
                    Link(list, pool);
                    return ptr;
                }
            }
        }
    }
    if (size >= m_PoolSize / 2)
        return nullptr;
    Pool* pool = CreatePool(size);
    if (pool == nullptr)
        return nullptr;
    Link(list, pool);
    return AllocateFromPool(pool, rounded, alignment);
}

void* DynamicHeapAllocator::AllocateLarge(std::size_t size, std::size_t alignment)
{
    const std::size_t rawSize = AlignedHeapHeader::RawSize(size, alignment);
    void* raw = LowLevelAllocator::Malloc(rawSize);
    // If every attempt fails the waits are 0.05, 0.10, 0.15 and 0.20 s, half a second in all.
    // Allocate's lock, when used, stays held meanwhile, so other threads wait too.
    for (int probe = 1; raw == nullptr && probe <= kLargeBlockRetries; ++probe)
    {
        PrintConsole(
            "DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
            probe, static_cast<unsigned long long>(size));
        m_Sleep(kRetrySleepStep * probe);
        raw = LowLevelAllocator::Malloc(rawSize);
    }
    if (raw == nullptr)
    {
        PrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                     static_cast<unsigned long long>(size));
        return nullptr;
    }
    // Without a record the block could not be found again to be freed, so raw is given back when
    // this fails.
    LargeBlock* record = static_cast<LargeBlock*>(LowLevelAllocator::Malloc(sizeof(LargeBlock)));
    if (record == nullptr)
    {
        LowLevelAllocator::Free(raw);
        return nullptr;
    }
    void* ptr = AlignedHeapHeader::Place(raw, size, alignment);
    *record = {m_LargeBlocks, raw, ptr, rawSize, size};
    m_LargeBlocks = record;
    RegisterAllocation(size, rawSize - size);
    m_ReservedBytes -= rawSize - size;  // reserved counts the size only
    return ptr;
}

void* DynamicHeapAllocator::Allocate(std::size_t size, int alignment)
{
    OptionalLock lock(m_Mutex, m_UseLocking);
    const std::size_t align = static_cast<std::size_t>(alignment);
    std::size_t rounded = 0;
    if (!RoundToSizeClass(size, align, rounded))
    {
        ReportString(kModeLimitError, 0, "Size overflow in allocator.");
        return nullptr;
    }
    // The list follows the rounded size, the pool limits the original one. With a small limit of
    // 5100, a request for 5000 at alignment 16 rounds to 5120 and uses the large list.
    PoolList& list = rounded < m_SmallRequestLimit ? m_SmallPools : m_LargePools;
    if (size < m_PoolSize)
        if (void* ptr = AllocateFromPools(list, size, rounded, align))
            return ptr;
    // Also reached by small requests when no pool could serve them, so a large block can be of any
    // size.
    return AllocateLarge(size, align);
}

// --- free ------------------------------------------------------------------------------------

void DynamicHeapAllocator::Deallocate(void* ptr)
{
    // The result is dropped: a pointer that is not a live block here is ignored without a report.
    TryDeallocate(ptr);
}

bool DynamicHeapAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    OptionalLock lock(m_Mutex, m_UseLocking);
    PoolList* list = nullptr;
    if (Pool* pool = FindPool(ptr, &list))
    {
        // A pointer inside a pool but not at a live block, such as one already freed, is refused
        // before any count changes.
        if (!pool->tlsf->IsLiveBlock(ptr))
            return false;
        // Read before the Free, since the block's size is not reliable once the pool has taken it
        // back.
        const std::size_t blockSize = TlsfPool::GetBlockSize(ptr);
        pool->tlsf->Free(ptr);
        RegisterDeallocation(blockSize, 0);
        m_ReservedBytes += blockSize;
        if (--pool->count == 0)
            DestroyPool(*list, pool);
        return true;
    }
    LargeBlock* previous = nullptr;
    LargeBlock* block = FindLarge(ptr, &previous);
    if (block == nullptr)
        return false;
    (previous != nullptr ? previous->next : m_LargeBlocks) = block->next;
    // Undoes the figures of AllocateLarge, and must run before the record holding them is freed.
    RegisterDeallocation(block->size, block->rawSize - block->size);
    m_ReservedBytes += block->rawSize - block->size;
    LowLevelAllocator::Free(block->raw);
    LowLevelAllocator::Free(block);
    return true;
}

// --- reallocate ---------------------------------------------------------------------------------

void* DynamicHeapAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        // Null is the normal result here and does not mean failure, unlike the null returns below.
        Deallocate(ptr);
        return nullptr;
    }
    // Held across the check, the resize and the copy. Allocate, GetPtrSize and TryDeallocate lock
    // again inside, which works because the mutex is recursive.
    OptionalLock lock(m_Mutex, m_UseLocking);
    if (!ContainsLocked(ptr))
        return nullptr;  // never resize memory of someone else
    if (Pool* pool = FindPool(ptr, nullptr))
    {
        const std::size_t oldBlock = TlsfPool::GetBlockSize(ptr);
        // The block stays in the same pool even if it moves, so the pool's count is left alone.
        if (void* moved = pool->tlsf->Reallocate(ptr, size, static_cast<std::size_t>(alignment)))
        {
            const std::size_t newBlock = TlsfPool::GetBlockSize(moved);
            // Used and reserved move by the same amount in opposite directions: growing a block
            // from 64 to 96 bytes adds 32 to one and takes 32 from the other. The peak is updated
            // by hand because RegisterAllocation is not called.
            m_UsedBytes = m_UsedBytes - oldBlock + newBlock;
            m_ReservedBytes = m_ReservedBytes + oldBlock - newBlock;
            if (m_UsedBytes > m_PeakUsedBytes)
                m_PeakUsedBytes = m_UsedBytes;
            return moved;
        }
    }
    const std::size_t oldSize = GetPtrSize(ptr);
    // Large blocks always come this way, as do pool blocks their pool could not resize. The old
    // block is released only after the copy, so a failed allocation leaves ptr and its data valid.
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, ptr, oldSize < size ? oldSize : size);
    TryDeallocate(ptr);
    return moved;
}

// --- queries ----------------------------------------------------------------------------------------

bool DynamicHeapAllocator::NeedsLockForQuery() const
{
    return m_UseLocking || !IsProcessMainThread();
}

// Takes no lock itself; Contains and Reallocate call it with theirs already in place.
bool DynamicHeapAllocator::ContainsLocked(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    if (const Pool* pool = FindPool(ptr, nullptr))
        return pool->tlsf->IsLiveBlock(ptr);
    return FindLarge(ptr, nullptr) != nullptr;
}

bool DynamicHeapAllocator::Contains(const void* ptr) const
{
    OptionalLock lock(m_Mutex, NeedsLockForQuery());
    return ContainsLocked(ptr);
}

// Ptr must be a block of this allocator. Outside the pools its header is read directly, without a
// search of the large list. Pool blocks report their block size, which can exceed the request.
std::size_t DynamicHeapAllocator::GetPtrSize(const void* ptr) const
{
    OptionalLock lock(m_Mutex, NeedsLockForQuery());
    if (FindPool(ptr, nullptr) != nullptr)
        return TlsfPool::GetBlockSize(ptr);
    return AlignedHeapHeader::Size(ptr);
}

bool DynamicHeapAllocator::CheckIntegrity()
{
    OptionalLock lock(m_Mutex, m_UseLocking);
    for (const PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        Pool* first = list->first;
        if (first == nullptr)
            continue;
        Pool* pool = first;
        do
        {
            if (!pool->tlsf->Check())
                return false;
            // Recounts the used blocks by walking the pool. A different pool->count would make
            // TryDeallocate destroy the pool too early or never. Large blocks are not examined.
            std::uint32_t live = 0;
            pool->tlsf->Walk(
                [](void*, std::size_t, bool used, void* user) {
                    *static_cast<std::uint32_t*>(user) += used ? 1 : 0;
                    return true;
                },
                &live);
            if (live != pool->count)
                return false;
            pool = pool->next;
        } while (pool != first);
    }
    return true;
}

int DynamicHeapAllocator::GetPoolCount() const
{
    OptionalLock lock(m_Mutex, m_UseLocking);
    int count = 0;
    for (const PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        if (list->first == nullptr)
            continue;
        const Pool* pool = list->first;
        // The ring has no null end, so the loop counts first and stops on returning to the start.
        do
        {
            ++count;
            pool = pool->next;
        } while (pool != list->first);
    }
    return count;
}

int DynamicHeapAllocator::GetLargeBlockCount() const
{
    OptionalLock lock(m_Mutex, m_UseLocking);
    int count = 0;
    for (const LargeBlock* block = m_LargeBlocks; block != nullptr; block = block->next)
        ++count;
    return count;
}
