#include "Runtime/CoreServices/Hashing/Checksum.h"

#include "Runtime/CoreServices/Hashing/Crc32Table.h"

// The engine keeps one CRC-32 table (Crc32Table.h); these are the
// begin/update/end form of the same checksum.
uint32_t CRC32Update(uint32_t crc, const void* data, size_t length)
{
    return UpdateCrc32(crc, data, length);
}
