#pragma once
// ThreadsafeLinearAllocator: "ALLOC_TEMP_JOB", the allocator of label
// TempJobAlloc, shared by every thread.
//
// Contract:
// - Allocations are bumped out of blocks of the block size (256 KiB), made on
//   demand up to the maximum count (64); a block is used again once all its
//   allocations are freed. Blocks go back to the system only when the
//   allocator is destroyed.
// - A request with size + alignment + 15 of at least the block size, or one
//   that arrives while every block is in use, takes memory from TempOverflow
//   instead; nothing is reported.
// - Memory may be freed on any thread, and must not live longer than four
//   frames: DoFrameHousekeeping(false), once per frame, warns about
//   allocations more than four frames old; DoFrameHousekeeping(true) at
//   shutdown warns once about any allocation still live.
// - Freeing a pointer that is not a live allocation of this allocator reports
//   "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"
//   and frees nothing. (Two threads freeing one allocation at the same time
//   is a caller error the allocator may miss when one of them is the thread
//   that made it.)
// - Each allocation is preceded by 16 bytes: the size, then a word with the
//   block index (bits 0-7), the overflow flag (bit 8), the distance from the
//   raw start (bits 9-31), a live/freed marker (bits 32-59) and the frame
//   index (bits 60-63).
//
// Cost. Each thread (by its statistics slot number, AllocatorThreadStatistics)
// bumps small requests (alignment 16, up to kChunkRequestLimit bytes) out of a
// chunk of kChunkSize bytes it took from the current block with one atomic
// addition: allocating and freeing there are plain stores on the thread's own
// line, and freeing the chunk's newest allocation gives its bytes back at
// once, so memory used first in, last out stays in the cache. A block counts a
// held chunk as kChunkBias live allocations; when the thread moves on to
// another chunk (or ends) the chunk's own count replaces the bias, so a block
// is never taken for empty while a chunk in it is held or has live memory.
// Other requests, and memory freed by another thread or after its chunk was
// left, cost one atomic operation on the block (and a free one
// compare-and-swap of the header). The per-frame counts of live allocations
// are kept per slot and summed by the frame housekeeping.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/AllocatorThreadStatistics.h"
#include "Runtime/CoreServices/Memory/Allocators/BaseAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

class MemoryManager;

class ThreadsafeLinearAllocator final : public BaseAllocator
{
public:
    static constexpr std::uint32_t kChunkSize = 16 * 1024;
    // Requests above this (size + 31) take the block path.
    static constexpr std::size_t kChunkRequestLimit = kChunkSize / 4;

    ThreadsafeLinearAllocator(MemoryManager& manager, int blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    // False for what is neither in a block nor a live overflow allocation.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    std::size_t GetPtrSize(const void* ptr) const override;

    std::size_t GetUsedBytes() const override;
    std::size_t GetReservedBytes() const override;
    int GetAllocationCount() const override;
    // The calling thread leaves its chunk (its block may be used again once
    // what the chunk holds is freed).
    void ThreadCleanup() override;
    void DoFrameHousekeeping(bool isFinal) override;

    int GetBlockCount() const { return m_BlocksCreated.load(std::memory_order_acquire); }
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    const void* GetBlockStart(int index) const { return m_Blocks[index].memory; }
    int GetLiveOverflowCount() const { return m_LiveOverflow.load(std::memory_order_acquire); }

    // The memory manager's inline paths. AllocateSmall serves a request of
    // alignment 16 or less (size at least 1) from the calling thread's chunk,
    // or through Allocate; FreeSmall frees memory of the calling thread's
    // current chunk and answers false for anything else (the caller then
    // calls Deallocate).
    void* AllocateSmall(std::size_t size)
    {
        const int thread = AllocatorThreadStatistics::CurrentThreadSlot();
        if (thread >= 0 && size <= kChunkRequestLimit - kSmallOverhead)
        {
            ChunkSlot& chunk = m_Slots[thread];
            unsigned char* raw = chunk.cursor;
            const std::size_t total = size + kSmallOverhead;
            if (static_cast<std::size_t>(chunk.end - raw) >= total)
            {
                chunk.cursor = raw + total;
                return PlaceInChunk(chunk, raw, size);
            }
        }
        return Allocate(size, 16);
    }
    bool FreeSmall(void* ptr)
    {
        const int thread = AllocatorThreadStatistics::CurrentThreadSlot();
        if (thread < 0)
            return false;
        ChunkSlot& chunk = m_Slots[thread];
        unsigned char* at = static_cast<unsigned char*>(ptr);
        // Every allocation of the chunk lies at least a header into it.
        if (static_cast<std::size_t>(at - chunk.start) - kHeaderBytes >= kChunkSize - kHeaderBytes)
            return false;
        return FreeInChunk(chunk, at);
    }

private:
    static constexpr std::size_t kHeaderBytes = 16;
    // Alignment 16: size + 16 + 15 bytes from the raw start.
    static constexpr std::size_t kSmallOverhead = 31;
    static constexpr std::uint64_t kLiveMarker = 0xd06f00d;
    static constexpr std::uint64_t kFreedMarker = 0xdcdcdcd;
    static constexpr std::uint64_t kMarkerMask = 0xfffffffull << 32;
    // A block's live allocations (low half) and used bytes (high half), so
    // that one addition counts an allocation and bumps the block.
    static constexpr std::uint64_t kOneLive = 1;
    static constexpr int kUsedShift = 32;
    // What a held chunk counts in its block's live allocations (far above
    // what a chunk can hold, far below the 32 bits).
    static constexpr std::int32_t kChunkBias = 1 << 20;

    struct Block
    {
        unsigned char* memory;
        std::atomic<std::uint64_t> liveAndUsed;

        std::int32_t Live() const
        {
            return static_cast<std::int32_t>(liveAndUsed.load(std::memory_order_acquire) & 0xffffffffu);
        }
    };
    // A thread's chunk and its counts, on a line of its own: written only by
    // the thread holding the slot number (a thread that ends leaves it to the
    // next holder of its number); the counts are atomic so that anyone may
    // read them for the figures.
    struct alignas(64) ChunkSlot
    {
        unsigned char* cursor;  // where the next allocation's raw start is
        unsigned char* end;
        unsigned char* start;  // null: no chunk
        std::atomic<std::int32_t> block;
        // Allocations made in the chunk less those the slot freed while it
        // was current.
        std::atomic<std::int32_t> outstanding;
        // Live allocations by the frame they were made in: the slot adds
        // when it allocates and subtracts when it frees (whoever allocated);
        // only the sum over the slots means anything.
        std::atomic<std::int32_t> frameCounts[4];
    };

    static std::uint64_t* HeaderWord(void* ptr)
    {
        return reinterpret_cast<std::uint64_t*>(static_cast<unsigned char*>(ptr) - 8);
    }
    static void CountFrameIn(std::atomic<std::int32_t>& count, std::int32_t change)
    {
        // Only the slot's holder writes its counts: no locked instruction.
        count.store(count.load(std::memory_order_relaxed) + change, std::memory_order_relaxed);
    }
    std::uint64_t CurrentFrame() const
    {
        return static_cast<std::uint64_t>(m_FrameIndex.load(std::memory_order_relaxed));
    }
    void* PlaceInChunk(ChunkSlot& chunk, unsigned char* raw, std::size_t size)
    {
        unsigned char* ptr =
            reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(raw) + 31) & ~std::uintptr_t(15));
        const std::uint64_t frame = CurrentFrame();
        reinterpret_cast<std::uint64_t*>(ptr)[-2] = size;
        reinterpret_cast<std::uint64_t*>(ptr)[-1] =
            static_cast<std::uint64_t>(chunk.block.load(std::memory_order_relaxed)) |
            static_cast<std::uint64_t>(ptr - raw) << 9 | kLiveMarker << 32 | frame << 60;
        chunk.outstanding.store(chunk.outstanding.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        CountFrameIn(chunk.frameCounts[frame], 1);
        return ptr;
    }
    bool FreeInChunk(ChunkSlot& chunk, unsigned char* ptr)
    {
        std::uint64_t* wordAt = HeaderWord(ptr);
        const std::uint64_t word = __atomic_load_n(wordAt, __ATOMIC_RELAXED);
        // Live, not an overflow allocation, of this chunk's block: anything
        // else (a second free among others) takes the checked path.
        const std::uint64_t expected =
            static_cast<std::uint64_t>(chunk.block.load(std::memory_order_relaxed)) | kLiveMarker << 32;
        if ((word & (kMarkerMask | 0x1ff)) != expected)
            return false;
        __atomic_store_n(wordAt, (word & ~kMarkerMask) | kFreedMarker << 32, __ATOMIC_RELAXED);
        chunk.outstanding.store(chunk.outstanding.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        CountFrameIn(chunk.frameCounts[word >> 60], -1);
        // The chunk's newest allocation gives its bytes back.
        unsigned char* raw = ptr - ((word >> 9) & 0x7fffff);
        if (raw + reinterpret_cast<const std::uint64_t*>(ptr)[-2] + kSmallOverhead == chunk.cursor)
            chunk.cursor = raw;
        return true;
    }

    ChunkSlot* ThreadSlot() const;
    // Gives the slot's chunk up (its count replaces the bias in its block)
    // and takes a fresh one from the current block; false when every block
    // is full (the slot then has no chunk).
    bool RefillChunk(ChunkSlot& chunk);
    void LeaveChunk(ChunkSlot& chunk);
    // Allocations of the block that are live (the held chunks' bias taken
    // out, their own counts put in).
    std::int64_t RealLive(int block) const;
    void CountFrame(ChunkSlot* slot, int frame, std::int32_t change);
    std::int64_t SumFrame(int frame) const;

    void* AllocateInBlock(std::size_t size, std::size_t alignment, std::size_t total);
    void* AllocateOverflow(std::size_t size, std::size_t alignment, std::size_t total);
    void* Finish(unsigned char* raw, std::size_t size, std::size_t alignment, std::uint64_t blockBits);
    static bool ResetIfEmpty(Block& block);
    bool MakeFreshBlockCurrent(int oldIndex);
    // Under m_Mutex: the block of the old index is full; makes a fresh one
    // current, or none.
    void ReplaceFullBlock(int index);
    int InBlock(const void* ptr) const;
    // A live overflow allocation (ptr is in no block).
    bool ContainsOverflow(const void* ptr) const;
    void DeallocateInBlock(void* ptr, int block);

    MemoryManager& m_Manager;
    Block* m_Blocks;
    std::atomic<int> m_CurrentBlock{-1};
    std::atomic<int> m_BlocksCreated{0};
    std::atomic<int> m_LiveOverflow{0};
    std::uint32_t m_BlockSize;
    int m_MaxBlocks;
    Mutex m_Mutex;
    std::atomic<int> m_FrameIndex{0};  // written only by the per-frame housekeeping
    // One per statistics slot number, then the one threads without a number
    // share (never holding a chunk, counting with locked additions). Without
    // memory of its own (m_SlotMemory null) every request takes the block
    // path.
    ChunkSlot* m_Slots = nullptr;
    void* m_SlotMemory = nullptr;
    std::int64_t m_FrameBaselines[4] = {};
    bool m_ReportedLeakAtShutdown = false;
};
