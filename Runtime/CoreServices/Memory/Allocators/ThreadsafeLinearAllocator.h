#pragma once
// ThreadsafeLinearAllocator: "ALLOC_TEMP_JOB", the allocator of label
// TempJobAlloc, shared by every thread.
//
// Contract:
// - Allocation bumps the current block with two atomic additions; blocks of
//   the block size (256 KiB) are made on demand, up to the maximum count (64),
//   and a block is used again once all its allocations are freed. Blocks go
//   back to the system only when the allocator is destroyed.
// - A request with size + alignment + 15 of at least the block size, or one
//   that arrives while every block is in use, takes memory from TempOverflow
//   instead; nothing is reported.
// - Memory may be freed on any thread, and must not live longer than four
//   frames: DoFrameHousekeeping(false), once per frame, warns about
//   allocations more than four frames old; DoFrameHousekeeping(true) at
//   shutdown warns once about any allocation still live.
// - Freeing a pointer that is not a live allocation of this allocator reports
//   "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"
//   and frees nothing.
// - Each allocation is preceded by 16 bytes: the size, then a word with the
//   block index (bits 0-7), the overflow flag (bit 8), the distance from the
//   raw start (bits 9-31), a live/freed marker (bits 32-59) and the frame
//   index (bits 60-63).
//
// Cost: an allocation is one atomic addition (a block's live count and used
// bytes share one word), a free one compare-and-swap of the header and one
// atomic subtraction. The per-frame counts of live allocations are kept per
// thread (each thread writes only its own, without a locked instruction) and
// summed by the frame housekeeping.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/Allocators/BaseAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

class MemoryManager;

class ThreadsafeLinearAllocator final : public BaseAllocator
{
public:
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
    void DoFrameHousekeeping(bool isFinal) override;

    int GetBlockCount() const { return m_BlocksCreated.load(std::memory_order_acquire); }
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    const void* GetBlockStart(int index) const { return m_Blocks[index].memory; }
    int GetLiveOverflowCount() const { return m_LiveOverflow.load(std::memory_order_acquire); }

private:
    // A block's live allocations (low half) and used bytes (high half), so
    // that one addition counts an allocation and bumps the block.
    static constexpr std::uint64_t kOneLive = 1;
    static constexpr int kUsedShift = 32;
    struct Block
    {
        unsigned char* memory;
        std::atomic<std::uint64_t> liveAndUsed;

        std::int32_t Live() const
        {
            return static_cast<std::int32_t>(liveAndUsed.load(std::memory_order_acquire) & 0xffffffffu);
        }
        std::uint32_t Used() const
        {
            return static_cast<std::uint32_t>(liveAndUsed.load(std::memory_order_acquire) >> kUsedShift);
        }
    };
    // Per-thread counts of live allocations by the frame they were made in.
    // A thread adds to its own row when it allocates and subtracts from its
    // own row when it frees (whoever allocated): the sum over the rows is
    // the live count of each frame. The housekeeping never writes the rows;
    // it keeps what a count read when it was last reset (the baseline).
    static constexpr int kFrameCountRows = 128;
    struct FrameCountRow
    {
        std::atomic<std::int32_t> counts[4];
        // One row per 64 bytes: the rows of two threads never share a line.
        unsigned char padding[48];
    };
    // The calling thread's row, or null when every row is taken (the thread
    // then uses the shared row with locked additions).
    FrameCountRow* ThreadRow();
    void CountFrame(int frame, std::int32_t change);
    std::int64_t SumFrame(int frame) const;

    void* AllocateOverflow(std::size_t size, std::size_t alignment, std::size_t total);
    void* Finish(unsigned char* raw, std::size_t size, std::size_t alignment, std::uint64_t blockBits);
    static bool ResetIfEmpty(Block& block);
    bool MakeFreshBlockCurrent(int oldIndex);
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
    FrameCountRow* m_FrameRows = nullptr;
    FrameCountRow m_SharedFrameRow = {};
    std::int64_t m_FrameBaselines[4] = {};
    bool m_ReportedLeakAtShutdown = false;
};
