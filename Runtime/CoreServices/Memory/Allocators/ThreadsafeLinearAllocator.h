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
    struct Block
    {
        unsigned char* memory;
        std::atomic<std::uint32_t> used;
        std::atomic<std::int32_t> live;
    };

    void* AllocateOverflow(std::size_t size, std::size_t alignment, std::size_t total);
    void* Finish(unsigned char* raw, std::size_t size, std::size_t alignment, std::uint64_t blockBits);
    bool MakeFreshBlockCurrent(int oldIndex);
    int InBlock(const void* ptr) const;

    MemoryManager& m_Manager;
    Block* m_Blocks;
    std::atomic<int> m_CurrentBlock{-1};
    std::atomic<int> m_BlocksCreated{0};
    std::atomic<int> m_LiveOverflow{0};
    std::uint32_t m_BlockSize;
    int m_MaxBlocks;
    Mutex m_Mutex;
    std::atomic<int> m_FrameIndex{0};  // written only by the per-frame housekeeping
    std::atomic<std::int32_t> m_FrameCounts[4] = {};
    bool m_ReportedLeakAtShutdown = false;
};
