#include "Runtime/CoreServices/Hashing/Crc32Table.h"

#include <mutex>

namespace
{
constexpr uint32_t kPolynomial = 0x04C11DB7u;

uint32_t Reflect(uint32_t value, int bits)
{
    uint32_t reflected = 0;
    for (int i = 0; i < bits; ++i)
    {
        if (value & (1u << i))
            reflected |= 1u << (bits - 1 - i);
    }
    return reflected;
}

// The 8 bits of i, most significant first, are shifted into a register that
// multiplies by x modulo the polynomial; the result, bit-reversed, is stored at
// the bit-reversed index, which gives the reflected table.
void Fill(Crc32Table& table)
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ kPolynomial : crc << 1;
        table.entries[Reflect(i, 8)] = Reflect(crc, 32);
    }
    table.filled = true;
}

Crc32Table s_Crc32Table;
std::once_flag s_Crc32TableFilled;
}  // namespace

const Crc32Table& GetCrc32Table()
{
    std::call_once(s_Crc32TableFilled, [] { Fill(s_Crc32Table); });
    return s_Crc32Table;
}

uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t length)
{
    const Crc32Table& table = GetCrc32Table();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i)
        crc = table.entries[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

uint32_t ComputeCrc32(const void* data, size_t length)
{
    return ~UpdateCrc32(0xFFFFFFFFu, data, length);
}
