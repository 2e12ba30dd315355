#pragma once
// The CRC-32 table of the engine: the standard reflected CRC-32 (polynomial
// 0x04C11DB7, as IEEE 802.3 and zlib use it). Property bindings and sound
// code hash names with it.
//
// Contract: GetCrc32Table fills the table on its first call (thread-safe) and
// returns it; ComputeCrc32 is the whole CRC (start with all ones, one table
// step per byte, invert at the end).

#include <cstddef>
#include <cstdint>

struct Crc32Table
{
    uint32_t entries[256];
    bool filled;
};

const Crc32Table& GetCrc32Table();

// One table step per byte over a running value (start 0xFFFFFFFF).
uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t length);
uint32_t ComputeCrc32(const void* data, size_t length);
