#pragma once
// SmallBlockPool: blocks of 1 to 256 bytes (alignment 16) for the heap
// allocators, carved from one address range the pool maps itself, with a
// cache of free blocks per thread. Allocating from the cache and freeing into
// it touch no lock, no locked instruction and no system heap.
//
// Layout: the range (kRegionSize, mapped on first use, pages made on first
// touch) starts with the control block (the per-thread caches and the shared
// state of the 16 size classes), then chunks of kChunkSize bytes. A chunk
// serves one size class (16, 32, ... 256 bytes): its header holds the slot
// size, then one 16-bit word per slot (the size of the live block there, 0
// for a free slot), then one record per batch, then the slots. Ownership
// answers read only the chunk headers and slot words, never the memory
// behind a pointer, so they are exact for any pointer value.
//
// Batches: the slots of a chunk come in batches of kBatch (32) whose slot
// words fill one cache line and whose memory shares no cache line with
// another batch. A thread's cache works on one batch per class at a time (its
// current batch, which no other cache takes from) and holds that batch's free
// slots as a bit mask: allocating takes the lowest bit, a free by the thread
// sets it again, so the lines a thread writes on every allocate and free are
// its own. Only that thread hands out or frees slots of its current batch
// through the mask, so its free is a plain load and store of the slot word.
// A block freed by a thread whose current batch it is not is marked pending
// in its slot word (a compare-and-swap: of two such frees of one block only
// one marks it) and goes on that thread's return list; kReturnLimit of them
// go back to their batches in one step under the class lock, each settled
// only when its slot word still holds the pending mark. A pending block is no
// live block for the ownership answers. (A free by the batch's own thread
// overlapping with another thread's free of the same block, a double free,
// may let both calls report success; the block still goes back once: the
// other thread finds its mark overwritten, at once or at its next free, and
// drops its copy, counting its bytes back.) A batch no cache works on and with free
// slots waits on its class's shared list; a cache whose batch has run out
// first takes back what other threads returned to it, else moves on to a
// batch of the shared list, else to a newly carved one.
//
// Per-thread caches: a thread uses the cache of its statistics slot number
// (AllocatorThreadStatistics::CurrentThreadSlot, which the caller looks up
// once and passes in); the caches belong to the pool, so a thread that ends
// leaves its current batches and return lists to the next holder of its
// number and nothing needs flushing when threads come and go. Threads
// without a number use the shared lists under the class lock.
//
// Live-block figures are not counted per block: they are what was carved
// minus the free slots (the batches' shared masks and every cache's mask and
// return list), summed when asked.
//
// Memory comes back to the system only when the pool is destroyed with no
// live block (with live blocks left the range stays mapped, as live system
// blocks of the map-tracked path stay allocated). The pool serves nothing
// in address-sanitizer builds, so that the sanitizer keeps watching every
// small block of the engine.
//
// Thread-safe: any thread may allocate and free; destruction runs when no
// other thread uses the pool.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/AllocatorLock.h"

class SmallBlockPool
{
public:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kEnabled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool kEnabled = false;
#else
    static constexpr bool kEnabled = true;
#endif
#else
    static constexpr bool kEnabled = true;
#endif
    static constexpr std::size_t kMaxBlockSize = 256;
    static constexpr int kClassCount = 16;
    static constexpr std::size_t kChunkSize = 64 * 1024;
    static constexpr std::size_t kRegionSize = std::size_t(256) * 1024 * 1024;
    // Slots per batch (their slot words fill one cache line).
    static constexpr std::uint32_t kBatch = 32;
    // Blocks of other batches a cache collects before giving them back.
    static constexpr std::uint32_t kReturnLimit = 32;
    // Free blocks a cache holds per class at most: its batch's and the
    // return list.
    static constexpr std::uint32_t kCacheLimit = kBatch + kReturnLimit;
    // Per-thread caches: one per statistics slot number.
    static constexpr int kThreadCaches = 64;
    // Slot-word mark of a block freed by another thread, on that thread's
    // return list (sizes take at most 9 bits).
    static constexpr std::uint16_t kPending = 0x8000;

    SmallBlockPool() = default;
    ~SmallBlockPool();
    SmallBlockPool(const SmallBlockPool&) = delete;
    SmallBlockPool& operator=(const SmallBlockPool&) = delete;

    static bool Serves(std::size_t size, std::size_t alignment)
    {
        return kEnabled && size - 1 < kMaxBlockSize && alignment <= 16;
    }

    // A block of size bytes (Serves(size, 16) must hold) for the thread
    // holding slot number `thread` (-1: none), or null when the range could
    // not be mapped or is used up: the caller then serves the request
    // elsewhere.
    void* Allocate(int thread, std::size_t size)
    {
        const std::uintptr_t base = m_Base.load(std::memory_order_acquire);
        if (base != 0 && thread >= 0)
        {
            const int sizeClass = ClassOf(size);
            ClassCache& cache = reinterpret_cast<ThreadCache*>(base)[thread].classes[sizeClass];
            const std::uint32_t bits = cache.freeBits.load(std::memory_order_relaxed);
            if (bits != 0)
            {
                const int index = __builtin_ctz(bits);
                cache.freeBits.store(bits & (bits - 1), std::memory_order_relaxed);
                // Release: whoever later finds the block live sees it as
                // handed out.
                reinterpret_cast<std::atomic<std::uint16_t>*>(cache.line)[index].store(static_cast<std::uint16_t>(size),
                                                                                       std::memory_order_release);
                return reinterpret_cast<void*>(cache.slots + std::uintptr_t(index) * SlotSizeOf(sizeClass));
            }
        }
        return AllocateSlow(thread, size);
    }
    // Frees the live block at ptr for the thread holding slot number
    // `thread` (-1: none) and returns its size; 0 when ptr is not a live
    // block (never ours, or freed already), and then nothing changes.
    std::size_t Free(int thread, void* ptr)
    {
        const std::uintptr_t base = m_Base.load(std::memory_order_acquire);
        const SlotRef slot = FindSlot(base, ptr);
        if (slot.word == nullptr)
            return 0;
        const int sizeClass = static_cast<int>(slot.slotSize / 16) - 1;
        const std::uintptr_t word = reinterpret_cast<std::uintptr_t>(slot.word);
        if (thread >= 0)
        {
            ClassCache& cache = reinterpret_cast<ThreadCache*>(base)[thread].classes[sizeClass];
            if ((word & ~std::uintptr_t(63)) == cache.line)
            {
                // A slot of the thread's current batch: no other thread
                // hands it out or puts it back, so a plain store frees it.
                const std::uint16_t size = slot.word->load(std::memory_order_relaxed);
                if (size == 0 || (size & kPending) != 0)
                    return 0;  // freed already
                slot.word->store(0, std::memory_order_release);
                cache.freeBits.store(cache.freeBits.load(std::memory_order_relaxed) | (1u << ((word & 63) >> 1)),
                                     std::memory_order_relaxed);
                return size;
            }
        }
        return FreeElsewhere(base, thread, ptr, slot.word, sizeClass);
    }

    // True for any address inside the pool's range (live block or not).
    bool InRange(const void* ptr) const
    {
        const std::uintptr_t base = m_Base.load(std::memory_order_acquire);
        return base != 0 && reinterpret_cast<std::uintptr_t>(ptr) - base < kRegionSize;
    }
    // The size of the live block starting at ptr; 0 when none starts there
    // (a block freed by another thread and not yet settled is no live block).
    std::size_t LiveSize(const void* ptr) const;
    // Gives the live block at ptr the new size when its slot holds it
    // (Serves(size, 16)); false leaves the block as it was.
    bool Resize(void* ptr, std::size_t size);

    // Pool memory not held by live blocks: the control block, the chunk
    // headers and every free slot.
    std::size_t GetIdleBytes() const;
    // Live blocks of the pool.
    std::int64_t GetLiveBlockCount() const;
    // Bytes freed twice at once (a double free racing with the block's own
    // thread) whose second free was dropped when settling: the allocator's
    // statistics took them off twice and add them back.
    std::int64_t GetDroppedFreeBytes() const
    {
        return m_DroppedFreeBytes.load(std::memory_order_relaxed);
    }

    struct Control;

    struct alignas(64) ChunkHeader
    {
        std::atomic<std::uint32_t> slotSize;  // 0: chunk not made yet; set last
        std::uint32_t count;
        std::uint32_t first;    // offset of slot 0 from the chunk start
        std::uint32_t inverse;  // ceil(2^32 / slotSize): offset to slot index
        std::uint32_t batches;  // offset of the batch records from the chunk start

        // One word per slot follows the header: the live block's size, 0
        // when free. The words of batch b fill the b-th line after the
        // header.
        std::atomic<std::uint16_t>* Words()
        {
            return reinterpret_cast<std::atomic<std::uint16_t>*>(reinterpret_cast<unsigned char*>(this) + 64);
        }
    };

    // One size class of a thread's cache.
    struct ClassCache
    {
        // The current batch: the address of its slot-word line (0: none)
        // and of its slot 0, and its free slots this cache holds (bit i:
        // slot i). Written only by the thread holding the cache's slot
        // number; the mask is atomic so that anyone may count it for the
        // figures.
        std::uintptr_t line;
        std::uintptr_t slots;
        std::atomic<std::uint32_t> freeBits;
        // Blocks of other batches freed by this thread, waiting to go back
        // to their batches (offsets from the range's start, 0: none): the
        // newest one with its size, and the confirmed ones before it,
        // chained through their first words. The newest is confirmed at the
        // next push, once its slot word shows that no free by the block's
        // own thread overlapped with this one (until then its memory may be
        // handed out again, so nothing is kept in it).
        std::atomic<std::uint16_t> returnCount;
        std::uint16_t newestSize;
        std::uint32_t newest;
        std::uint32_t returnHead;
    };
    static_assert(sizeof(ClassCache) == 32, "two classes per cache line");

    // The caches come first in the control block, so that thread t's cache
    // is at the range's start plus t cache sizes.
    struct alignas(64) ThreadCache
    {
        ClassCache classes[kClassCount];
    };

    // A batch's shared state, changed only under its class's lock.
    struct BatchRecord
    {
        // Free slots in no cache (bit i: slot i of the batch).
        std::uint32_t sharedBits;
        // The cache working on the batch (-1: none).
        std::int32_t owner;
        // The next batch on the class's shared list (batches without an
        // owner and with shared free slots).
        BatchRecord* next;
    };

private:
    struct SlotRef
    {
        std::atomic<std::uint16_t>* word;
        std::uint32_t slotSize;
    };

    static int ClassOf(std::size_t size)
    {
        return static_cast<int>((size - 1) >> 4);
    }
    static std::uint32_t SlotSizeOf(int sizeClass)
    {
        return static_cast<std::uint32_t>(sizeClass + 1) * 16;
    }

    // The slot word and slot size of the block at ptr; a null word when ptr
    // is no slot start of a made chunk. Reads only chunk headers.
    static SlotRef FindSlot(std::uintptr_t base, const void* ptr)
    {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(ptr);
        const std::uintptr_t offset = address - base;
        if (base == 0 || offset >= kRegionSize || offset < kChunkSize)
            return {nullptr, 0};
        auto* header = reinterpret_cast<ChunkHeader*>(base + (offset & ~std::uintptr_t(kChunkSize - 1)));
        // Acquire: a chunk seen made is seen with its whole header.
        const std::uint32_t slotSize = header->slotSize.load(std::memory_order_acquire);
        if (slotSize == 0)
            return {nullptr, 0};
        const std::uint32_t inChunk = static_cast<std::uint32_t>(offset & (kChunkSize - 1));
        const std::uint32_t relative = inChunk - header->first;
        const std::uint32_t index =
            static_cast<std::uint32_t>((static_cast<std::uint64_t>(relative) * header->inverse) >> 32);
        // A pointer before slot 0 wraps `relative` far past the last slot.
        if (index >= header->count || index * slotSize != relative)
            return {nullptr, 0};
        return {header->Words() + index, slotSize};
    }

    Control* GetControl() const
    {
        return reinterpret_cast<Control*>(m_Base.load(std::memory_order_acquire));
    }
    Control* Reserve();
    void* AllocateSlow(int thread, std::size_t size);
    // The free of a block that does not go into the thread's current batch;
    // returns its size (0: not a live block).
    std::size_t FreeElsewhere(std::uintptr_t base, int thread, void* ptr, std::atomic<std::uint16_t>* word,
                              int sizeClass);
    // Under the class lock: settles one pending block (see the class
    // comment); false when its free was dropped.
    bool SettlePending(std::uintptr_t base, void* ptr, std::uint16_t size, int sizeClass);

    std::atomic<std::uintptr_t> m_Base{0};
    std::atomic<std::int64_t> m_DroppedFreeBytes{0};
    std::atomic<bool> m_ReserveFailed{false};
    AllocatorLock m_ReserveLock;
};
