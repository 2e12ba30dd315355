#include "Runtime/CoreServices/Memory/Allocators/DebugAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace
{
constexpr std::uint32_t kMagic = 0xd09f00d;
constexpr int kMappingAttempts = 33;
// Where the first mapping is asked for: far above the heap and below the
// libraries and stacks, with tens of terabytes free on x86-64 Linux (and
// outside the address sanitizer's shadow).
constexpr std::uintptr_t kPreferredStart = std::uintptr_t(0x200000000000);

std::uintptr_t RoundDown(std::uintptr_t value, std::uintptr_t alignment)
{
    return value & ~(alignment - 1);
}
std::uintptr_t RoundUp(std::uintptr_t value, std::uintptr_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
}  // namespace

// The 16 bytes before the caller's memory.
struct DebugAllocator::Header
{
    std::uint64_t size;
    std::uint32_t offset;  // of the caller's memory from the mapping's start
    std::uint32_t magic;

    static Header* Of(const void* ptr)
    {
        return reinterpret_cast<Header*>(const_cast<unsigned char*>(static_cast<const unsigned char*>(ptr)) -
                                         sizeof(Header));
    }
};

DebugAllocator::GuardMode DebugAllocator::GuardModeFromSwitchValue(const char* value)
{
    if (value != nullptr && value[0] == '0')
        return kGuardNone;
    if (value != nullptr && value[0] == '1')
        return kGuardReadOnly;
    return kGuardInaccessible;
}

DebugAllocator::DebugAllocator(const char* name, GuardMode mode)
    : BaseAllocator(name), m_PageSize(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))), m_GuardMode(mode)
{
    // Learn a free address: map one page (where the system likes), start
    // right behind it.
    void* probe = mmap(reinterpret_cast<void*>(kPreferredStart), m_PageSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED)
    {
        m_NextHint.store(reinterpret_cast<std::uintptr_t>(probe) + m_PageSize, std::memory_order_relaxed);
        munmap(probe, m_PageSize);
    }
}

unsigned char* DebugAllocator::ReserveMapping(std::size_t length)
{
    for (int attempt = 0; attempt < kMappingAttempts; ++attempt)
    {
        const std::uintptr_t advance = length + ((std::uintptr_t(1) << attempt) - 1) * m_PageSize;
        const std::uintptr_t hint = m_NextHint.fetch_add(advance, std::memory_order_relaxed);
        void* mapped = mmap(reinterpret_cast<void*>(hint), length, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (mapped == MAP_FAILED)
            continue;
        // A kernel that does not know MAP_FIXED_NOREPLACE treats the address
        // as a hint only: keep the mapping only where it was asked for.
        if (reinterpret_cast<std::uintptr_t>(mapped) != hint)
        {
            munmap(mapped, length);
            continue;
        }
        return static_cast<unsigned char*>(mapped);
    }
    return nullptr;
}

void* DebugAllocator::Allocate(std::size_t size, int alignment)
{
    const std::uintptr_t page = m_PageSize;
    const std::uintptr_t align = static_cast<std::uintptr_t>(alignment);
    std::size_t length = RoundDown(size + align + 2 * page + 15, page);
    unsigned char* mapping = ReserveMapping(length);
    if (mapping == nullptr)
        return nullptr;

    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t user = RoundDown(start + length - page - size, align);
    // The guard goes right behind the block; with large alignments the block
    // can end more than a page before the mapping does, and the rest goes.
    const std::uintptr_t guard = RoundUp(user + size, page);
    if (guard + page < start + length)
    {
        munmap(reinterpret_cast<void*>(guard + page), start + length - guard - page);
        length = guard + page - start;
    }
    if (m_GuardMode == kGuardInaccessible)
    {
        mprotect(reinterpret_cast<void*>(guard), page, PROT_NONE);
        madvise(reinterpret_cast<void*>(guard), page, MADV_DONTNEED);
    }
    else if (m_GuardMode == kGuardReadOnly)
    {
        mprotect(reinterpret_cast<void*>(guard), page, PROT_READ);
    }

    void* ptr = reinterpret_cast<void*>(user);
    *Header::Of(ptr) = {size, static_cast<std::uint32_t>(user - start), kMagic};
    AllocatorLock::AutoLock lock(m_Lock);
    if (!m_Map.Add(ptr))
    {
        munmap(mapping, length);
        return nullptr;
    }
    RegisterAllocation(size, length - size);
    return ptr;
}

void DebugAllocator::Release(void* ptr)
{
    const Header header = *Header::Of(ptr);
    const std::uintptr_t user = reinterpret_cast<std::uintptr_t>(ptr);
    const std::uintptr_t start = user - header.offset;
    const std::uintptr_t end = RoundUp(user + header.size, m_PageSize) + m_PageSize;
    {
        AllocatorLock::AutoLock lock(m_Lock);
        RegisterDeallocation(header.size, end - start - header.size);
    }
    munmap(reinterpret_cast<void*>(start), end - start);
}

void DebugAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

bool DebugAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    {
        AllocatorLock::AutoLock lock(m_Lock);
        if (!m_Map.Remove(ptr))
            return false;
    }
    if (Header::Of(ptr)->magic != kMagic)
        return true;  // the header was overwritten: leave the mapping alone
    Release(ptr);
    return true;
}

void* DebugAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (ptr != nullptr && !Contains(ptr))
        return nullptr;
    void* moved = Allocate(size, alignment);
    if (moved == nullptr || ptr == nullptr)
        return moved;
    const std::size_t oldSize = Header::Of(ptr)->size;
    std::memcpy(moved, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return moved;
}

bool DebugAllocator::Contains(const void* ptr) const
{
    AllocatorLock::AutoLock lock(m_Lock);
    return m_Map.Contains(ptr);
}

std::size_t DebugAllocator::GetPtrSize(const void* ptr) const
{
    return static_cast<std::size_t>(Header::Of(ptr)->size);
}
