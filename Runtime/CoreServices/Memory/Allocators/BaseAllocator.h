#pragma once
// BaseAllocator: the interface every engine allocator implements.
//
// The memory manager hands each allocator requests that are already in
// canonical form: size at least 1, alignment a power of two, a multiple of 16
// and at least 16. An allocator returns null when it cannot serve a request
// and never reports by itself; reporting is the manager's job.
//
// Contains() must answer for any pointer value, including pointers it never
// handed out: the manager asks every allocator in turn when memory is freed
// with the wrong label. An allocator that serves several threads locks itself.
//
// Counters: the allocator keeps the statistics fields below current; the
// Get* accessors read them unless an allocator knows better.

#include <cstddef>
#include <cstdint>

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name) : m_Name(name) {}
    virtual ~BaseAllocator() = default;

    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(std::size_t size, int alignment) = 0;
    // Keeps the contents up to the smaller size; null leaves ptr valid.
    virtual void* Reallocate(void* ptr, std::size_t size, int alignment) = 0;
    virtual void Deallocate(void* ptr) = 0;
    // True when this allocator owned ptr and has freed it.
    virtual bool TryDeallocate(void* ptr);
    virtual bool Contains(const void* ptr) const = 0;
    // The size recorded for an allocation of this allocator.
    virtual std::size_t GetPtrSize(const void* ptr) const = 0;
    // False where the allocator cannot serve the calling thread.
    virtual bool IsAvailable() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual std::size_t GetUsedBytes() const { return m_UsedBytes; }
    virtual std::size_t GetReservedBytes() const { return m_ReservedBytes; }
    virtual std::size_t GetPeakUsedBytes() const { return m_PeakUsedBytes; }
    virtual std::size_t GetOverheadBytes() const { return m_OverheadBytes; }
    virtual int GetAllocationCount() const { return m_AllocationCount; }

    // Called when an engine thread starts (with the thread's stack allocator,
    // or null) and when it ends.
    virtual void ThreadInitialize(BaseAllocator* stackAllocator) {}
    virtual void ThreadCleanup() {}
    // Once per frame with false, once at shutdown with true.
    virtual void DoFrameHousekeeping(bool isFinal) {}

    const char* GetName() const { return m_Name; }

protected:
    // Reallocation by moving: a new block of `size` from this allocator with
    // the first min(oldSize, size) bytes of ptr, then ptr freed. Null, with
    // ptr untouched, when no new block can be had.
    void* MoveToNewBlock(void* ptr, std::size_t oldSize, std::size_t size, int alignment);

    // Statistics helpers for subclasses; callers hold the allocator's lock.
    void RegisterAllocation(std::size_t size, std::size_t overhead)
    {
        ++m_AllocationCount;
        m_UsedBytes += size;
        m_OverheadBytes += overhead;
        m_ReservedBytes += size + overhead;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
    }
    void RegisterDeallocation(std::size_t size, std::size_t overhead)
    {
        --m_AllocationCount;
        m_UsedBytes -= size;
        m_OverheadBytes -= overhead;
        m_ReservedBytes -= size + overhead;
    }

    const char* m_Name;
    std::int32_t m_AllocationCount = 0;
    std::uint64_t m_UsedBytes = 0;
    std::uint64_t m_ReservedBytes = 0;
    std::uint64_t m_PeakUsedBytes = 0;
    std::uint64_t m_OverheadBytes = 0;
};
