/*
 * Compares the CRC-32, SHA-1 and UUID helpers with known values and checks the rounding of bit
 * counts to 32-bit words. The CRC is tested both as a begin, update, end sequence and as a single
 * call, which must agree. The UUID generator is process-wide state, so the test that replaces it
 * puts the previous one back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Runtime/CoreServices/Hashing/Checksum.h"
#include "Runtime/CoreServices/Hashing/Crc32Table.h"
#include "Runtime/CoreServices/Hashing/Identifiers.h"
#include "Runtime/CoreServices/Hashing/SHA1.h"

namespace checksum_and_identifier_tests
{
TEST(CRC32, StandardCheckValue)
{
    const char* text = "123456789";
    EXPECT_EQ(CRC32End(CRC32Update(CRC32Begin(), text, 9)), 0xCBF43926u);
    EXPECT_EQ(ComputeCrc32(text, 9), 0xCBF43926u);
    // No bytes give 0, and a null pointer is accepted with length 0.
    EXPECT_EQ(ComputeCrc32(nullptr, 0), 0u);
    EXPECT_EQ(ComputeCrc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
}

TEST(CRC32, PiecesGiveTheSameResultAsTheWhole)
{
    const char* text = "m_LocalPosition and m_LocalRotation";
    const size_t length = std::strlen(text);
    // The text has 35 characters, so steps of 7 cover both an empty first piece (0) and an empty
    // last piece (35). A text whose length is no multiple of 7 would lose the second case.
    for (size_t split = 0; split <= length; split += 7)
    {
        uint32_t crc = CRC32Begin();
        crc = CRC32Update(crc, text, split);
        crc = CRC32Update(crc, text + split, length - split);
        EXPECT_EQ(CRC32End(crc), ComputeCrc32(text, length)) << "split at " << split;
    }
}

TEST(BitsToWordCount, RoundsUpToWholeWords)
{
    // The largest count guards against overflow: adding 31 before dividing would wrap to 30 in 32
    // bits and give 0 words.
    const uint32_t cases[][2] = {{0, 0}, {1, 1}, {31, 1}, {32, 1}, {33, 2}, {64, 2}, {0xFFFFFFFFu, 0x8000000u}};
    for (const auto& c : cases)
        EXPECT_EQ(BitsToWordCount(c[0]), c[1]) << c[0] << " bits";
}

// The low four bits of each byte are printed first, so 0x01 becomes "10" and 0x3A becomes "a3".
TEST(UUID, HexStringListsEachByteLowDigitFirst)
{
    uint8_t bytes[kUUIDByteCount];
    for (int i = 0; i < kUUIDByteCount; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(UUIDToHexString(bytes), "00102030405060708090a0b0c0d0e0f0");

    uint8_t single[kUUIDByteCount] = {0x3A};
    EXPECT_EQ(UUIDToHexString(single), "a3000000000000000000000000000000");
}

TEST(UUID, GeneratedValuesDifferAndCanBeReplaced)
{
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i)
    {
        uint8_t uuid[kUUIDByteCount];
        GenerateUUID(uuid);
        const core::string text = UUIDToHexString(uuid);
        EXPECT_EQ(text.size(), 32u);
        seen.insert(std::string(text.c_str()));
    }
    EXPECT_EQ(seen.size(), 8u);

    // The setter returns the generator it replaces, which is kept so that later tests get it back.
    const UUIDGenerator previous =
        SetUUIDGenerator([](uint8_t out[kUUIDByteCount]) { std::memset(out, 0x11, kUUIDByteCount); });
    uint8_t uuid[kUUIDByteCount];
    GenerateUUID(uuid);
    EXPECT_EQ(UUIDToHexString(uuid), "11111111111111111111111111111111");
    SetUUIDGenerator(previous);
}

struct DigestCase
{
    const char* text;
    const char* digest;
};

TEST(SHA1, HexDigestOfKnownMessages)
{
    // The last message has 56 bytes. With the padding byte and the 8-byte length that makes 65, so
    // the padding spills into a second 64-byte block.
    const DigestCase cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const DigestCase& c : cases)
        EXPECT_EQ(Sha1HexDigest(c.text, std::strlen(c.text)), c.digest) << "'" << c.text << "'";
    EXPECT_EQ(Sha1HexDigest(nullptr, 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(SHA1, DigestIsFortyLowerCaseHexCharacters)
{
    // The values wrap modulo 256 and include zero bytes, so the hash must go by the length and not
    // stop at a terminator.
    unsigned char bytes[300];
    for (int i = 0; i < 300; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    const core::string digest = Sha1HexDigest(bytes, sizeof(bytes));
    ASSERT_EQ(digest.size(), 40u);
    for (char c : digest)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << digest.c_str();
}
}  // namespace checksum_and_identifier_tests
