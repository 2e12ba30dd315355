/*
 * Makes UUID bytes with a replaceable generator and writes them as text. An atomic function
 * pointer holds the replacement, and null selects uuid_generate.
 */
#include "Runtime/CoreServices/Hashing/Identifiers.h"

#include <uuid/uuid.h>

#include <atomic>

namespace
{
std::atomic<UUIDGenerator> s_Generator{nullptr};

constexpr char kHexDigits[] = "0123456789abcdef";
}  // namespace

void GenerateUUID(uint8_t out[kUUIDByteCount])
{
    // Loaded once, so the pointer tested is also the one called, even if another is exchanged in
    // meanwhile.
    if (UUIDGenerator generator = s_Generator.load(std::memory_order_acquire))
    {
        generator(out);
        return;
    }
    uuid_t uuid;
    uuid_generate(uuid);
    for (int i = 0; i < kUUIDByteCount; ++i)
        out[i] = uuid[i];
}

core::string UUIDToHexString(const uint8_t uuid[kUUIDByteCount])
{
    core::string text;
    text.resize(2 * kUUIDByteCount);
    char* out = text.data();
    for (int word = 0; word < 4; ++word)
    {
        const uint32_t value = uint32_t(uuid[4 * word]) | uint32_t(uuid[4 * word + 1]) << 8 |
                               uint32_t(uuid[4 * word + 2]) << 16 | uint32_t(uuid[4 * word + 3]) << 24;
        // Bytes 3A 01 00 00 form 0x0000013A, written from the lowest digit up as "a3100000".
        for (int digit = 0; digit < 8; ++digit)
            *out++ = kHexDigits[(value >> (4 * digit)) & 0xF];
    }
    return text;
}

UUIDGenerator SetUUIDGenerator(UUIDGenerator generator)
{
    return s_Generator.exchange(generator, std::memory_order_acq_rel);
}
