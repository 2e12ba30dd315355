#pragma once
// SmallBlockPool: blocks of 1 to 256 bytes (alignment 16) for the heap
// allocators, carved from one address range the pool maps itself, with a
// cache of free blocks per thread. Allocating from the cache and freeing into
// it touch no lock and no system heap; a free costs one atomic
// compare-and-swap, which decides which of two threads freeing one block
// frees it.
//
// Layout: the range (kRegionSize, mapped on first use, pages made on first
// touch) starts with the control block (the shared free lists of the 16 size
// classes and the per-thread caches), then chunks of kChunkSize bytes. A
// chunk serves one size class (16, 32, ... 256 bytes): its header holds the
// slot size and one 16-bit word per slot, the size of the live block there or
// 0 for a free slot. Ownership answers read only the chunk headers, never the
// memory behind a pointer, so they are exact for any pointer value.
//
// Per-thread caches: a thread uses the cache of its statistics slot number
// (AllocatorThreadStatistics::CurrentThreadSlot, which the caller looks up
// once and passes in); the caches belong to the pool, so a thread that ends
// leaves its cached blocks to the next holder of its number and nothing needs
// flushing when threads come and go. A cache keeps at most kCacheLimit blocks
// per class and hands kBatch of them back to the shared list when it
// overflows. Threads without a number use the shared lists under their lock.
// Taking a block from the cache and putting one back are inline: a few plain
// loads and stores, plus the free's one atomic exchange of the slot word.
//
// Live-block figures are not counted per block: they are what was carved
// minus the free slots (the shared lists' counts and every cache's count),
// summed when asked.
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
    static constexpr std::uint32_t kCacheLimit = 64;
    static constexpr std::uint32_t kBatch = 32;
    // Per-thread caches: one per statistics slot number.
    static constexpr int kThreadCaches = 64;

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
            ThreadCache& cache = reinterpret_cast<ThreadCache*>(base)[thread];
            const int sizeClass = ClassOf(size);
            if (void* slot = cache.heads[sizeClass])
            {
                cache.heads[sizeClass] = NextOf(slot);
                cache.counts[sizeClass].store(cache.counts[sizeClass].load(std::memory_order_relaxed) - 1,
                                              std::memory_order_relaxed);
                // Release: whoever later finds the block live sees it as
                // handed out.
                WordOf(slot)->store(static_cast<std::uint16_t>(size), std::memory_order_release);
                return slot;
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
        // One atomic exchange decides which of two racing frees owns the
        // block: only the one that takes a non-zero size frees it (writing 0
        // over a free slot's 0 changes nothing).
        const std::uint16_t size = slot.word->exchange(0, std::memory_order_acq_rel);
        if (size == 0)
            return 0;
        WordOf(ptr) = slot.word;
        const int sizeClass = static_cast<int>(slot.slotSize / 16) - 1;
        if (thread < 0)
        {
            FreeShared(base, ptr, sizeClass);
            return size;
        }
        ThreadCache& cache = reinterpret_cast<ThreadCache*>(base)[thread];
        NextOf(ptr) = cache.heads[sizeClass];
        cache.heads[sizeClass] = ptr;
        const std::uint32_t count = cache.counts[sizeClass].load(std::memory_order_relaxed) + 1;
        cache.counts[sizeClass].store(count, std::memory_order_relaxed);
        if (count > kCacheLimit)
            Flush(base, cache, sizeClass);
        return size;
    }

    // True for any address inside the pool's range (live block or not).
    bool InRange(const void* ptr) const
    {
        const std::uintptr_t base = m_Base.load(std::memory_order_acquire);
        return base != 0 && reinterpret_cast<std::uintptr_t>(ptr) - base < kRegionSize;
    }
    // The size of the live block starting at ptr; 0 when none starts there.
    std::size_t LiveSize(const void* ptr) const;
    // Gives the live block at ptr the new size when its slot holds it
    // (Serves(size, 16)); false leaves the block as it was.
    bool Resize(void* ptr, std::size_t size);

    // Pool memory not held by live blocks: the control block, the chunk
    // headers and every free slot.
    std::size_t GetIdleBytes() const;
    // Live blocks of the pool.
    std::int64_t GetLiveBlockCount() const;

    struct Control;

    struct alignas(64) ChunkHeader
    {
        std::atomic<std::uint32_t> slotSize;  // 0: chunk not made yet; set last
        std::uint32_t count;
        std::uint32_t first;    // offset of slot 0 from the chunk start
        std::uint32_t inverse;  // ceil(2^32 / slotSize): offset to slot index

        // One word per slot follows the header: the live block's size, 0
        // when free.
        std::atomic<std::uint16_t>* Words()
        {
            return reinterpret_cast<std::atomic<std::uint16_t>*>(reinterpret_cast<unsigned char*>(this) + 64);
        }
    };

    // The caches come first in the control block, so that thread t's cache
    // is at the range's start plus t cache sizes.
    struct alignas(64) ThreadCache
    {
        // Touched only by the thread holding this slot number.
        void* heads[kClassCount];
        // Written only by that thread too; atomic so that anyone may sum
        // them for the live-block figures.
        std::atomic<std::uint32_t> counts[kClassCount];
    };

private:
    struct SlotRef
    {
        std::atomic<std::uint16_t>* word;
        std::uint32_t slotSize;
    };

    // A free slot holds two words: the next free slot of its list and its
    // own slot word (so that handing it out needs no lookup).
    static void*& NextOf(void* slot)
    {
        return static_cast<void**>(slot)[0];
    }
    static std::atomic<std::uint16_t>*& WordOf(void* slot)
    {
        return reinterpret_cast<std::atomic<std::uint16_t>**>(slot)[1];
    }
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
    void FreeShared(std::uintptr_t base, void* ptr, int sizeClass);
    void* Refill(Control& control, ThreadCache& cache, int sizeClass);
    void Flush(std::uintptr_t base, ThreadCache& cache, int sizeClass);
    // Under the class lock: up to `count` free slots chained through their
    // first word, the chain's head (null when the range is used up).
    void* TakeShared(Control& control, int sizeClass, std::uint32_t count, std::uint32_t& taken);
    // The next slot of the class's chunk; a new chunk only when
    // mayStartChunk (the first slot of a batch).
    void* CarveLocked(Control& control, int sizeClass, bool mayStartChunk);

    std::atomic<std::uintptr_t> m_Base{0};
    std::atomic<bool> m_ReserveFailed{false};
    AllocatorLock m_ReserveLock;
};
