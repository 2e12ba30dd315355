/*
 * Makes the two shared node pools on demand and finds them again through two atomic pointers. Once
 * a pool exists, GetNodePool needs only an atomic load; a first use goes on to CreateNodePool and
 * its mutex. The registered pool list owns the pools, so the clean-up here just clears the
 * pointers.
 */
#include "Runtime/CoreServices/MemoryPools/PoolAllocator.h"

#include <atomic>
#include <mutex>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

namespace
{
// Index 0 the list-node pool, 1 the tree-node pool.
constinit std::atomic<MemoryPool*> s_NodePools[2] = {nullptr, nullptr};
constinit std::mutex s_NodePoolCreation;

int PoolIndex(int blockSize)
{
    AssertMsg(blockSize == kListNodePoolBlockSize || blockSize == kTreeNodePoolBlockSize,
              "GetNodePool: there are node pools of 64 and 72 bytes only");
    return blockSize == kListNodePoolBlockSize ? 0 : 1;
}

MemoryPool& CreateNodePool(int index)
{
    std::lock_guard<std::mutex> hold(s_NodePoolCreation);
    // Another thread may have made the pool between the caller's load and this lock.
    if (MemoryPool* made = s_NodePools[index].load(std::memory_order_acquire))
        return *made;
    const int blockSize = index == 0 ? kListNodePoolBlockSize : kTreeNodePoolBlockSize;
    MemoryPool* pool = OMBRA_NEW(MemoryPool, kMemPoolAlloc)(kMemPoolAlloc, true, "mempoolalloc", blockSize,
                                                            kNodePoolBubbleSize, kNodePoolAlignment);
    // Registered with the lock held, so two threads making the two different pools do not add to
    // the list at once.
    RegisterMemoryPool(pool);
    // Stored last: the release pairs with the acquire load in GetNodePool, so a thread that sees
    // the pointer also sees a finished pool.
    s_NodePools[index].store(pool, std::memory_order_release);
    return *pool;
}

// The static pools' clean-up destroys the pools themselves; this forgets
// them, so that a later use makes new ones.
void ForgetNodePools(void*)
{
    std::lock_guard<std::mutex> hold(s_NodePoolCreation);
    for (std::atomic<MemoryPool*>& pool : s_NodePools)
        pool.store(nullptr, std::memory_order_release);
}

// There is no start-up callback because first use makes the pools. ForgetNodePools never reads a
// pool, so it can run before or after the callback that destroys them.
StaticInitCleanupRegistration s_NodePoolRegistration(nullptr, &ForgetNodePools, 0);
}  // namespace

MemoryPool& GetNodePool(int blockSize)
{
    const int index = PoolIndex(blockSize);
    if (MemoryPool* pool = s_NodePools[index].load(std::memory_order_acquire))
        return *pool;
    return CreateNodePool(index);
}

bool HasNodePool(int blockSize)
{
    return s_NodePools[PoolIndex(blockSize)].load(std::memory_order_acquire) != nullptr;
}

namespace pool_allocator_detail
{
void* AllocateNode(int blockSize)
{
    void* node = GetNodePool(blockSize).Allocate();
    if (node == nullptr)
        FatalError("Could not allocate memory: a %d-byte node pool ran out of memory", blockSize);
    return node;
}

void DeallocateNode(int blockSize, void* node)
{
    GetNodePool(blockSize).Deallocate(node);
}
}  // namespace pool_allocator_detail
