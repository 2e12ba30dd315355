#pragma once
// Hash128: the engine's 16-byte content hash (two 64-bit words of SpookyHash
// V2), and the helpers that build one.
//
// Contract:
// - The all-zero hash stands for "no hash" (IsValid is false).
// - Bytes are the two words in memory order (little-endian), the order in
//   which the hash is stored and printed; hashes order as two unsigned 64-bit
//   words, first word first.
// - To hash a record field by field, start from a zero (or seeded) Hash128
//   and pass each field to HashValue/HashBytes in turn: each call seeds
//   SpookyHash with the previous result, so the order of the fields matters.
// - Plain value type: any thread, no allocation except Hash128ToString.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/CoreServices/Strings/CoreString.h"

struct Hash128
{
    uint64_t u64[2] = {0, 0};

    Hash128() = default;
    Hash128(uint64_t first, uint64_t second) : u64{first, second} {}

    // The 16 bytes in stored order.
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(u64); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(u64); }

    bool IsValid() const { return u64[0] != 0 || u64[1] != 0; }
    void Reset() { u64[0] = u64[1] = 0; }

    friend bool operator==(const Hash128& a, const Hash128& b) { return a.u64[0] == b.u64[0] && a.u64[1] == b.u64[1]; }
    friend bool operator!=(const Hash128& a, const Hash128& b) { return !(a == b); }
    friend bool operator<(const Hash128& a, const Hash128& b)
    {
        return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
    }
};
static_assert(sizeof(Hash128) == 16, "Hash128 is stored as 16 bytes");

// 32 lower-case hexadecimal characters, two per byte in byte order.
core::string Hash128ToString(const Hash128& hash);

// Hashes length bytes with the hash as seed and stores the result in it.
void HashBytes(const void* data, size_t length, Hash128& hash);

// Hashes the bytes of a plain value (no pointers followed) into the hash.
template <class T>
void HashValue(const T& value, Hash128& hash)
{
    static_assert(std::is_trivially_copyable_v<T>,
                  "HashValue hashes the value's bytes; hash the fields of other types");
    HashBytes(&value, sizeof(T), hash);
}

// The hash of one buffer with seed (0, 0).
Hash128 ComputeHash128(const void* data, size_t length);
