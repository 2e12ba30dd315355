#pragma once
// DynamicHeapAllocator: carves allocations out of large pools managed by a
// two-level segregated-fit allocator, and takes big requests straight from
// the system heap. The memory manager's "ALLOC_FALLBACK" is one (1 MiB pools,
// locking on): it serves every label before the label routing starts and
// after shutdown.
//
// Contract:
// - A request below the pool size goes to a pool: the one that served last
//   first; below a quarter of the pool size every pool is tried; below half
//   of it a new pool is made when none serves. Anything else is a large block
//   with the aligned heap header. Requests whose rounded size is below the
//   small-request limit use a pool list of their own.
// - A pool whose last block is freed goes back to the system at once.
// - Contains() is exact: a live block of one of the pools, or a large block.
// - A large block the system refuses is asked for again four times, sleeping
//   0.05 s times the attempt number in between (each failure is printed);
//   then null is returned.
// - With locking on, every operation holds the allocator's recursive mutex;
//   Contains() and GetPtrSize() also lock off the main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/Allocators/BaseAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

class TlsfPool;

class DynamicHeapAllocator final : public BaseAllocator
{
public:
    using SleepFunction = void (*)(double seconds);

    DynamicHeapAllocator(std::size_t poolSize, std::size_t smallRequestLimit, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(std::size_t size, int alignment) override;
    void* Reallocate(void* ptr, std::size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    std::size_t GetPtrSize(const void* ptr) const override;
    bool CheckIntegrity() override;

    int GetPoolCount() const;
    int GetLargeBlockCount() const;
    // How the retry loop for large blocks waits (tests avoid real sleeps).
    void SetSleepFunction(SleepFunction sleep) { m_Sleep = sleep; }

private:
    struct Pool;
    struct LargeBlock;
    struct PoolList
    {
        Pool* first = nullptr;  // circular; first = the pool that last served
    };

    class OptionalLock
    {
    public:
        OptionalLock(Mutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr)
        {
            if (m_Mutex)
                m_Mutex->Lock();
        }
        ~OptionalLock()
        {
            if (m_Mutex)
                m_Mutex->Unlock();
        }

    private:
        Mutex* m_Mutex;
    };

    void* AllocateFromPools(PoolList& list, std::size_t size, std::size_t rounded, std::size_t alignment);
    void* AllocateFromPool(Pool* pool, std::size_t rounded, std::size_t alignment);
    Pool* CreatePool(std::size_t size);
    void DestroyPool(PoolList& list, Pool* pool);
    void* AllocateLarge(std::size_t size, std::size_t alignment);
    static void Link(PoolList& list, Pool* pool);
    static void Unlink(PoolList& list, Pool* pool);
    Pool* FindPool(const void* ptr, PoolList** list) const;
    LargeBlock* FindLarge(const void* ptr, LargeBlock** previous) const;
    bool ContainsLocked(const void* ptr) const;
    bool NeedsLockForQuery() const;

    PoolList m_SmallPools;
    PoolList m_LargePools;
    LargeBlock* m_LargeBlocks = nullptr;  // newest first
    std::size_t m_PoolSize;
    std::size_t m_SmallRequestLimit;
    bool m_UseLocking;
    SleepFunction m_Sleep;
    mutable Mutex m_Mutex;
};
