#pragma once
// SpookyHash V2: the engine's 128-bit non-cryptographic content hash.
//
// Contract:
// - Hash128 and Short take the two 64-bit seed words in and write the two hash
//   words back into them, so a record is hashed field by field by passing each
//   call the words the previous one returned (start with (0, 0) or any seed).
// - The result is exactly the published V2 function: messages shorter than
//   kShortFormLimit bytes go through the short form, longer ones through the
//   long form. Data is read as little-endian 64-bit words from any alignment.
// - Pure functions: any thread, no allocation, length 0 allowed with a null
//   message.
// - Not for security: anyone can construct collisions.

#include <cstddef>
#include <cstdint>

class SpookyHash
{
public:
    // Messages of fewer bytes than this use the short form.
    static constexpr size_t kShortFormLimit = 192;
    static constexpr uint64_t kConstant = 0xdeadbeefdeadbeefULL;

    static void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);
    static void Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);
};
