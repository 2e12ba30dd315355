#pragma once
// CRC-32 of data: the standard reflected CRC-32 (polynomial 0x04C11DB7, as in
// IEEE 802.3 and zlib). Archives and stored files check their data with it,
// and property and field names are hashed with it.
//
// The bytes are run through zlib's crc32, the engine's one CRC-32
// (Crc32Table.h holds its table and the one-call form).
//
// Usage: crc = CRC32Begin(); crc = CRC32Update(crc, data, n) for each piece;
// result = CRC32End(crc). Pure functions, any thread.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t CRC32Begin()
{
    return 0xFFFFFFFFu;
}
uint32_t CRC32Update(uint32_t crc, const void* data, size_t length);
inline constexpr uint32_t CRC32End(uint32_t crc)
{
    return ~crc;
}

// (ComputeCrc32 in Crc32Table.h is begin, one update and end in one call.)

// The number of 32-bit words that hold that many bits.
inline constexpr uint32_t BitsToWordCount(uint32_t bits)
{
    return static_cast<uint32_t>((uint64_t(bits) + 31) / 32);
}
