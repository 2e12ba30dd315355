#pragma once
// HandleAllocator: small integer handles that detect stale use.
//
// A handle is 32 bits: an index in bits 0-23 and a generation in bits 24-31.
// Releasing an index bumps nothing; the next allocation of that index bumps
// its generation, so a handle kept across release and reuse is no longer
// valid. The generation wraps after 256 reuses. Index 0 is never handed out:
// handle 0 means "none".
//
// Not thread-safe: an allocator belongs to one user at a time. Releasing an
// index that is not in use, or one out of range, is ignored.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"

class HandleAllocator
{
public:
    static constexpr std::uint32_t kIndexMask = 0x00ffffff;
    static constexpr int kGenerationShift = 24;
    // The largest number of entries the 24-bit index can address.
    static constexpr std::uint32_t kMaxEntries = kIndexMask;

    explicit HandleAllocator(MemoryLabel label);

    // A new handle, or 0 when every index is taken.
    std::uint32_t Allocate();
    // The index part of a new handle.
    std::uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    // Takes a handle or a bare index.
    void Release(std::uint32_t handleOrIndex);
    bool IsValid(std::uint32_t handle) const;
    // Releases every index in use, in ascending order.
    void ReleaseAll();
    // Frees the entries; the allocator is not used afterwards.
    void Clear();

    std::uint32_t GetEntryCount() const { return static_cast<std::uint32_t>(m_Entries.size()); }

private:
    dynamic_array<std::uint32_t> m_Entries;
    std::uint32_t m_FreeHead;
};
