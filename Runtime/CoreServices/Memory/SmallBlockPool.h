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
// (AllocatorThreadStatistics::CurrentThreadSlot); the caches belong to the
// pool, so a thread that ends leaves its cached blocks to the next holder of
// its number and nothing needs flushing when threads come and go. A cache
// keeps at most kCacheLimit blocks per class and hands kBatch of them back to
// the shared list when it overflows. Threads without a number use the shared
// lists under their lock.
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

    SmallBlockPool() = default;
    ~SmallBlockPool();
    SmallBlockPool(const SmallBlockPool&) = delete;
    SmallBlockPool& operator=(const SmallBlockPool&) = delete;

    static bool Serves(std::size_t size, std::size_t alignment)
    {
        return kEnabled && size - 1 < kMaxBlockSize && alignment <= 16;
    }

    // A block of size bytes (Serves(size, 16) must hold), or null when the
    // range could not be mapped or is used up: the caller then serves the
    // request elsewhere.
    void* Allocate(std::size_t size);
    // True for any address inside the pool's range (live block or not).
    bool InRange(const void* ptr) const
    {
        const std::uintptr_t base = m_Base.load(std::memory_order_acquire);
        return base != 0 && reinterpret_cast<std::uintptr_t>(ptr) - base < kRegionSize;
    }
    // The size of the live block starting at ptr; 0 when none starts there.
    std::size_t LiveSize(const void* ptr) const;
    // Frees the live block at ptr and returns its size; 0 when ptr is not a
    // live block (never ours, or freed already), and then nothing changes.
    std::size_t Free(void* ptr);
    // Gives the live block at ptr the new size when its slot holds it
    // (Serves(size, 16)); false leaves the block as it was.
    bool Resize(void* ptr, std::size_t size);

    // Pool memory not held by live blocks: the control block, the chunk
    // headers and every free slot.
    std::size_t GetIdleBytes() const;
    // Live blocks of the pool (sums every thread's figure).
    std::int64_t GetLiveBlockCount() const;

    struct Control;
    struct ChunkHeader;
    struct ThreadCache;

private:
    Control* GetControl() const
    {
        return reinterpret_cast<Control*>(m_Base.load(std::memory_order_acquire));
    }
    Control* Reserve();
    // The slot word of the block at ptr, or null when ptr is no slot start.
    std::atomic<std::uint16_t>* SlotWord(const void* ptr) const;
    void* Refill(Control& control, ThreadCache& cache, int sizeClass);
    void Flush(Control& control, ThreadCache& cache, int sizeClass);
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
