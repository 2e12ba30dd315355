/*
 * Copies zlib's CRC table once into a shared static and offers a one-call checksum built from the
 * Checksum.h steps.
 */
#include "Runtime/CoreServices/Hashing/Crc32Table.h"

#include <zlib.h>

#include <mutex>

#include "Runtime/CoreServices/Hashing/Checksum.h"

namespace
{
Crc32Table s_Crc32Table;
std::once_flag s_Crc32TableFilled;
}  // namespace

const Crc32Table& GetCrc32Table()
{
    // Concurrent first callers wait here until all 256 entries are copied.
    std::call_once(s_Crc32TableFilled, [] {
        const z_crc_t* table = get_crc_table();
        for (int i = 0; i < 256; ++i)
            s_Crc32Table.entries[i] = uint32_t(table[i]);
        s_Crc32Table.filled = true;
    });
    return s_Crc32Table;
}

uint32_t ComputeCrc32(const void* data, size_t length)
{
    return CRC32End(CRC32Update(CRC32Begin(), data, length));
}
