#pragma once
// The two process-wide node pools ("mempoolalloc") behind pool-allocated
// containers, and the standard-library allocator that takes its nodes from
// them: blocks of 64 bytes for list nodes and of 72 bytes for tree nodes, so
// containers that gain and lose nodes all the time make no general
// allocations.
//
// Contract:
// - A pool is made on its first use (once, under a lock): a thread-safe
//   MemoryPool of label PoolAlloc named "mempoolalloc" with bubbles of 32768
//   bytes and alignment 16, itself allocated under PoolAlloc and handed to the
//   static pools that the start-up registry's clean-up pass destroys
//   (RegisterMemoryPool). After that pass the next use makes a new pool (an
//   engine started again in one process); a container that still held nodes
//   then would free them into the destroyed pool, so containers on these pools
//   must be emptied before the clean-up pass.
// - PoolAllocator<T, kBlockSize> serves each single-object request from the
//   pool of that block size; T must fit the block (checked when the container
//   instantiates the allocator for its node). Requests for several objects at
//   once, which node containers do not make, go to the memory manager under
//   PoolAlloc. Running out of memory is fatal, as for every container.
// - The allocator is stateless: all allocators of one block size compare
//   equal, so nodes may be spliced between containers.
// - The pools are thread-safe; the containers using them are not.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/MemoryPools/MemoryPool.h"

inline constexpr int kListNodePoolBlockSize = 64;
inline constexpr int kTreeNodePoolBlockSize = 72;
inline constexpr int kNodePoolBubbleSize = 32768;
inline constexpr int kNodePoolAlignment = 16;

// The pool of 64-byte or 72-byte blocks (made on first use). Any other block
// size is a programming error (asserted) and answers the 72-byte pool.
MemoryPool& GetNodePool(int blockSize);
// Whether the pool of that block size exists now (tests and diagnostics).
bool HasNodePool(int blockSize);

namespace pool_allocator_detail
{
// A block of the pool, fatal when the memory manager has no more bubbles.
void* AllocateNode(int blockSize);
void DeallocateNode(int blockSize, void* node);
}  // namespace pool_allocator_detail

template <class T, int kBlockSize>
class PoolAllocator
{
    static_assert(kBlockSize == kListNodePoolBlockSize || kBlockSize == kTreeNodePoolBlockSize,
                  "there are node pools of 64 and 72 bytes");

public:
    using value_type = T;

    template <class U>
    struct rebind
    {
        using other = PoolAllocator<U, kBlockSize>;
    };

    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U, kBlockSize>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        static_assert(sizeof(T) <= size_t(kBlockSize), "the container's node does not fit the pool's block");
        static_assert(alignof(T) <= size_t(kNodePoolAlignment), "the pool's blocks are aligned to 16 bytes at most");
        if (count == 1)
            return static_cast<T*>(pool_allocator_detail::AllocateNode(kBlockSize));
        const size_t bytes = containers_detail::CheckedByteSize(count, sizeof(T));
        return static_cast<T*>(
            containers_detail::AllocateOrDie(bytes, kNodePoolAlignment, kMemPoolAlloc, __FILE__, __LINE__));
    }

    void deallocate(T* pointer, size_t count) noexcept
    {
        if (count == 1)
            pool_allocator_detail::DeallocateNode(kBlockSize, pointer);
        else
            containers_detail::Free(pointer, kMemPoolAlloc);
    }

    template <class U>
    bool operator==(const PoolAllocator<U, kBlockSize>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const PoolAllocator<U, kBlockSize>&) const noexcept
    {
        return false;
    }
};

// The allocators of the two node kinds.
template <class T>
using ListNodePoolAllocator = PoolAllocator<T, kListNodePoolBlockSize>;
template <class T>
using TreeNodePoolAllocator = PoolAllocator<T, kTreeNodePoolBlockSize>;
