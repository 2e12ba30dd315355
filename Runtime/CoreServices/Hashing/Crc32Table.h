#pragma once
// The CRC-32 table of the engine: the standard reflected CRC-32 (polynomial
// 0x04C11DB7, as IEEE 802.3 and zlib use it). Property bindings and sound
// code hash names with it.
//
// Contract: GetCrc32Table fills the table on its first call (thread-safe) and
// returns it; its entries are zlib's, and ComputeCrc32 is zlib's crc32 over
// the bytes (begin, update and end of Checksum.h in one call), so a name hash
// and a data checksum can never disagree.

#include <cstddef>
#include <cstdint>

struct Crc32Table
{
    uint32_t entries[256];
    bool filled;
};

const Crc32Table& GetCrc32Table();

uint32_t ComputeCrc32(const void* data, size_t length);
