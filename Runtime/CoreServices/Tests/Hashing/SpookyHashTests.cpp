/*
 * Checks SpookyHash against fixed reference values and the Hash128 value type built on it. The
 * seeds go in through the same two variables that receive the result, and this is what lets
 * several fields be chained into one hash. The tests cover the short form (below 192 bytes), the
 * long form, the switch between them, unaligned input, and the printing and ordering of the
 * result. Most SpookyHash tests share one generated message and hash prefixes of it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Hashing/SpookyHash.h"

namespace spooky_hash_tests
{
// The message of the published test suite: byte i is i + 128 (mod 256).
std::vector<uint8_t> TestMessage(size_t length)
{
    std::vector<uint8_t> message(length);
    // The cast wraps the value: byte 0 is 128, byte 127 is 255 and byte 128 is 0 again.
    for (size_t i = 0; i < length; ++i)
        message[i] = static_cast<uint8_t>(i + 128);
    return message;
}

// Copies the seeds into locals because the hash overwrites them with its result; the caller's
// values stay usable for the next call.
Hash128 HashWithSeeds(const void* data, size_t length, uint64_t seed1, uint64_t seed2)
{
    uint64_t first = seed1;
    uint64_t second = seed2;
    SpookyHash::Hash128(data, length, &first, &second);
    return Hash128(first, second);
}

// The low 32 bits of the first word with seeds (0, 0), for the message
// lengths 0 to 31: the published short-form vectors.
const uint32_t kPublishedLowWords[32] = {
    0x6bf50919, 0x70de1d26, 0xa2b37298, 0x35bc5fbf, 0x8223b279, 0x5bcb315e, 0x53fe88a1, 0xf9f1a233,
    0xee193982, 0x54f86f29, 0xc8772d36, 0x9ed60886, 0x5f23d1da, 0x1ed9f474, 0xf2ef0c89, 0x83ec01f9,
    0xf274736c, 0x7e9ac0df, 0xc7aed250, 0xb1015811, 0xe23470f5, 0x48ac20c4, 0xe2ab3cd5, 0x608f8363,
    0xd0639e68, 0xc4e8e7ab, 0x863c7c5b, 0x4ea63579, 0x99ae8622, 0x170c658b, 0x149ba493, 0x027bca7c,
};

TEST(SpookyHash, ShortMessagesGiveThePublishedValues)
{
    const std::vector<uint8_t> message = TestMessage(32);
    for (size_t length = 0; length < 32; ++length)
    {
        const Hash128 hash = HashWithSeeds(message.data(), length, 0, 0);
        // The cast keeps the low half of the first word. For length 0 the whole word is
        // 0x232706fc6bf50919, of which 0x6bf50919 is compared.
        EXPECT_EQ(static_cast<uint32_t>(hash.u64[0]), kPublishedLowWords[length]) << "length " << length;
    }
}

struct ReferenceCase
{
    size_t length;
    uint64_t first;
    uint64_t second;
};

// Both words of the reference implementation for the same message, seeds
// (0, 0). 191 is the longest short-form message, 192 the shortest long-form
// one; 288 is three whole 96-byte blocks with an empty final block.
const ReferenceCase kReferenceCases[] = {
    {0, 0x232706fc6bf50919ULL, 0x8b72ee65b4e851c7ULL},   {1, 0xa3bf77d970de1d26ULL, 0x7585c07813503b1bULL},
    {15, 0x68e09c3383ec01f9ULL, 0x03fc84b7e6beb112ULL},  {16, 0x8d4789b8f274736cULL, 0x571fc8b06e34f05dULL},
    {31, 0xf99c41b7027bca7cULL, 0xb7f22776b43a1e77ULL},  {32, 0x8382f14fe5cfc8b6ULL, 0x97bee62a5b8d415eULL},
    {191, 0x57067b56e13d9e19ULL, 0x2f4af0dc8be304d6ULL}, {192, 0x246ed6ee77e012bdULL, 0xd3aeed226839e477ULL},
    {193, 0x2cc90c582d05114cULL, 0x8d535d63e790b65cULL}, {287, 0xae8b1714c22c642dULL, 0x40c6aadcaa589c12ULL},
    {288, 0x4371099947880140ULL, 0x34556b92bc6745a9ULL}, {511, 0x7195ceb7cc1c8250ULL, 0x2e1729409b8fd713ULL},
};

TEST(SpookyHash, BothFormsGiveTheReferenceValues)
{
    // Must be at least as long as the largest length in the table, 511, since the hash reads
    // straight from this buffer.
    const std::vector<uint8_t> message = TestMessage(512);
    for (const ReferenceCase& c : kReferenceCases)
    {
        const Hash128 hash = HashWithSeeds(message.data(), c.length, 0, 0);
        EXPECT_EQ(hash, Hash128(c.first, c.second)) << "length " << c.length;
    }
    // Seeds other than zero reach every state word of the long form.
    EXPECT_EQ(HashWithSeeds(message.data(), 200, 1, 2), Hash128(0x0b6919f06dd6e482ULL, 0xc75897ac9120dc53ULL));
}

// Calls the short form directly and compares it with the general entry point. Equal results at 190
// and 191 bytes and different ones at 192 fix the limit from both sides. Moving it would change
// the hash of inputs near the limit.
TEST(SpookyHash, FormChangesBetween191And192Bytes)
{
    const std::vector<uint8_t> message = TestMessage(192);
    for (size_t length : {size_t(190), size_t(191)})
    {
        // Both pairs start from the same seeds. They are declared inside the loop because each
        // call replaces them with its result.
        uint64_t a = 3, b = 4, c = 3, d = 4;
        SpookyHash::Hash128(message.data(), length, &a, &b);
        SpookyHash::Short(message.data(), length, &c, &d);
        EXPECT_EQ(Hash128(a, b), Hash128(c, d)) << "length " << length << " must use the short form";
    }
    uint64_t a = 3, b = 4, c = 3, d = 4;
    SpookyHash::Hash128(message.data(), 192, &a, &b);
    SpookyHash::Short(message.data(), 192, &c, &d);
    EXPECT_NE(Hash128(a, b), Hash128(c, d)) << "192 bytes must use the long form";
}

TEST(SpookyHash, ResultDoesNotDependOnAlignment)
{
    const std::vector<uint8_t> message = TestMessage(600);
    // Two lengths fall in the short form (13, 100) and two in the long form (250, 500), so both
    // ways of reading input are covered.
    for (size_t length : {size_t(13), size_t(100), size_t(250), size_t(500)})
    {
        const Hash128 aligned = HashWithSeeds(message.data(), length, 7, 9);
        // Three spare bytes in front move the copy off any word boundary.
        std::vector<uint8_t> shifted(length + 3);
        std::memcpy(shifted.data() + 3, message.data(), length);
        EXPECT_EQ(HashWithSeeds(shifted.data() + 3, length, 7, 9), aligned) << "length " << length;
    }
}

// Each field is hashed with the result of the previous fields as its seeds, starting from zero.
// The size of the field's type decides how many bytes go in (8, 4 and 1 here), so changing a
// field's type or its place in the order changes the final hash.
TEST(Hash128, FieldByFieldHashingChainsTheSeeds)
{
    const uint64_t state = 0x1122334455667788ULL;
    const int32_t width = 640;
    const uint8_t flag = 1;

    Hash128 chained;
    HashValue(state, chained);
    HashValue(width, chained);
    HashValue(flag, chained);

    uint64_t first = 0, second = 0;
    SpookyHash::Hash128(&state, sizeof(state), &first, &second);
    SpookyHash::Hash128(&width, sizeof(width), &first, &second);
    SpookyHash::Hash128(&flag, sizeof(flag), &first, &second);
    EXPECT_EQ(chained, Hash128(first, second));

    Hash128 reordered;
    HashValue(width, reordered);
    HashValue(state, reordered);
    HashValue(flag, reordered);
    EXPECT_NE(chained, reordered);
}

TEST(Hash128, PrintsItsBytesInStoredOrder)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.Bytes()[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(Hash128ToString(hash), "000102030405060708090a0b0c0d0e0f");
    // Each word is printed from its lowest byte up, as a little-endian machine stores it:
    // 0xffeeddccbbaa9988 starts with "88".
    EXPECT_EQ(Hash128ToString(Hash128(0xffeeddccbbaa9988ULL, 0)), "8899aabbccddeeff0000000000000000");
}

TEST(Hash128, ZeroIsNoHashAndOrderIsByWords)
{
    // A default hash has both words zero and counts as unset; one nonzero word is enough to be
    // valid.
    EXPECT_FALSE(Hash128().IsValid());
    EXPECT_TRUE(Hash128(0, 1).IsValid());
    EXPECT_LT(Hash128(1, 9), Hash128(2, 0));
    EXPECT_LT(Hash128(1, 1), Hash128(1, 2));
    EXPECT_FALSE(Hash128(1, 2) < Hash128(1, 2));
    // Hashing no bytes still gives a valid, nonzero hash, the same as the length 0 reference row.
    EXPECT_EQ(ComputeHash128(nullptr, 0), Hash128(0x232706fc6bf50919ULL, 0x8b72ee65b4e851c7ULL));
}
}  // namespace spooky_hash_tests
