#pragma once
// The aligned heap header: how an allocator lays out an aligned block inside
// a raw system-heap block, and finds the raw block again from the caller's
// pointer. Internal to the heap allocators.
//
// A request of size S with alignment A takes a raw block of S + A + 7 bytes:
//   raw [gap G bytes of 0xAA; when G > 0 its last 4 bytes hold G]
//       [header word: S << 1, bit 0 set when G > 0]
//       [caller's memory, aligned to A]
// G = (A - 1) & -(raw + 8), so that raw + G + 8 is a multiple of A.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace AlignedHeapHeader
{
constexpr std::size_t kHeaderSize = 8;
// Bytes a block costs beyond its size: A + 7, the figure statistics use
// for the canonical alignment of 16.
constexpr std::size_t kStatisticsOverhead = 23;

inline std::size_t RawSize(std::size_t size, std::size_t alignment)
{
    return size + alignment + 7;
}

inline std::size_t GapFor(const void* raw, std::size_t alignment)
{
    return (alignment - 1) & (0 - (reinterpret_cast<std::uintptr_t>(raw) + kHeaderSize));
}

// Writes a gap of the given length and the header into raw; returns the
// caller's memory.
inline void* PlaceWithGap(void* raw, std::size_t size, std::size_t gap)
{
    unsigned char* bytes = static_cast<unsigned char*>(raw);
    std::uint64_t word = static_cast<std::uint64_t>(size) << 1;
    if (gap != 0)
    {
        std::memset(bytes, 0xAA, gap - 4);
        const std::uint32_t gap32 = static_cast<std::uint32_t>(gap);
        std::memcpy(bytes + gap - 4, &gap32, 4);
        word |= 1;
    }
    std::memcpy(bytes + gap, &word, kHeaderSize);
    return bytes + gap + kHeaderSize;
}

// Writes the gap and header the alignment asks for; returns the caller's
// memory.
inline void* Place(void* raw, std::size_t size, std::size_t alignment)
{
    return PlaceWithGap(raw, size, GapFor(raw, alignment));
}

inline std::uint64_t Word(const void* user)
{
    std::uint64_t word;
    std::memcpy(&word, static_cast<const unsigned char*>(user) - kHeaderSize, kHeaderSize);
    return word;
}

inline std::size_t Gap(const void* user)
{
    if ((Word(user) & 1) == 0)
        return 0;
    std::uint32_t gap;
    std::memcpy(&gap, static_cast<const unsigned char*>(user) - kHeaderSize - 4, 4);
    return gap;
}

inline std::size_t Size(const void* user)
{
    return static_cast<std::size_t>(Word(user) >> 1);
}

inline void* Raw(const void* user)
{
    return const_cast<unsigned char*>(static_cast<const unsigned char*>(user)) - kHeaderSize - Gap(user);
}
}  // namespace AlignedHeapHeader
