#include "Runtime/CoreServices/Hashing/Checksum.h"

#include <zlib.h>

// zlib's crc32 takes and returns the finished value (complemented); the
// running value here is the register itself, so it is complemented on the way
// in and out. zlib works on several bytes per step, several times faster than
// a byte-wise table.
uint32_t CRC32Update(uint32_t crc, const void* data, size_t length)
{
    if (length == 0)
        return crc;
    return ~uint32_t(crc32_z(~crc & 0xFFFFFFFFu, static_cast<const Bytef*>(data), length));
}
