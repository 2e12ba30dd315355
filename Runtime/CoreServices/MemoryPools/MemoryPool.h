#pragma once
// MemoryPool: fixed-size blocks carved from large "bubbles", with a free list
// threaded through the free blocks.
//
// Contract:
// - Every block is the pool's block size (at least 8 bytes). Blocks lie at
//   block-size strides inside 16-byte-aligned bubbles, so they are aligned
//   only as far as the block size allows.
// - A request larger than the block size is refused with a report and null.
// - A bubble is added when the free list runs dry; bubbles go back to the
//   memory manager only when the pool is destroyed.
// - A pool made thread-safe serialises Allocate and Deallocate under its own
//   lock, so any number of threads may share it; otherwise a pool belongs to
//   one user at a time.
// - A pool that must live until shutdown can be handed to RegisterMemoryPool:
//   the start-up registry's clean-up pass then destroys it and frees it with
//   label PoolAlloc, so it must have been made with that label
//   (OMBRA_NEW(MemoryPool, kMemPoolAlloc)(...)).

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"

class Mutex;

class MemoryPool
{
public:
    static constexpr int kBubbleGranularity = 4096;

    // The name is for the caller's benefit only; it is not kept. The bubble
    // size is rounded up to a multiple of 4096 and to at least one block.
    MemoryPool(MemoryLabel label, const char* name, int blockSize, int bubbleSize, int alignment = 16);
    MemoryPool(MemoryLabel label, bool threadSafe, const char* name, int blockSize, int bubbleSize, int alignment = 16);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    void* Allocate() { return Allocate(m_BlockSize); }
    void* Allocate(std::size_t requestedSize);
    void Deallocate(void* block);

    int GetBlockSize() const { return static_cast<int>(m_BlockSize); }
    int GetBubbleSize() const { return static_cast<int>(m_BubbleSize); }
    int GetBlocksPerBubble() const { return static_cast<int>(m_BlocksPerBubble); }
    std::size_t GetBubbleCount() const { return m_Bubbles.size(); }
    MemoryLabel GetMemoryLabel() const { return m_Label; }
    bool IsThreadSafe() const { return m_Lock != nullptr; }

private:
    void* AllocateUnlocked();
    void DeallocateUnlocked(void* block);
    void AddBubble();

    std::uint32_t m_BlockSize;
    std::uint32_t m_BubbleSize;
    std::uint32_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeHead = nullptr;
    std::uint32_t m_Alignment;
    MemoryLabel m_Label;
    Mutex* m_Lock = nullptr;  // thread-safe pools only
};

// Hands a pool (made with label PoolAlloc) to the process-wide list that the
// start-up registry's clean-up pass destroys. Main thread, like the registry.
void RegisterMemoryPool(MemoryPool* pool);
// Number of pools on that list (tests and diagnostics).
int GetRegisteredMemoryPoolCount();
