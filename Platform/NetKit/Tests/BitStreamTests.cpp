// Bit streams: the bytes each write makes, reads that fail without
// consuming, compressed strings and their cut, positions.

#include <functional>

#include "Platform/NetKit/Tests/NetKitTestSupport.h"

namespace netkit_bitstream
{
using namespace netkit_test;

// bytes is the whole buffer, with the unused low bits of the last byte as 0; bits tells how many
// of them count.
struct WriteCase
{
    const char* name;
    std::function<void(BitStream&)> write;
    std::vector<std::uint8_t> bytes;
    std::size_t bits;
};

TEST(NetKitBitStream, WritesMostSignificantBitFirstAndBigEndian)
{
    // Worked rows: 0 followed by 0x8001 is 0100 0000 0000 0000 1, padded to 40 00 80 with 17 bits
    // used. WriteBits(0b10110110, 3) takes the low three bits, 110, and writes them from the top:
    // 0xC0. In "AB" the flag 1, then 1000001 and 1000010, follow the count and pack to C1 84. The
    // character 0xE9 does not fit in seven bits, so its flag is 0 and its eight bits go out whole
    // as 74 80.
    const std::vector<WriteCase> cases = {
        {"OneBit", [](BitStream& s) { s.Write(true); }, {0x80}, 1},
        {"ThreeBits", [](BitStream& s) { s.Write(true), s.Write(false), s.Write(true); }, {0xA0}, 3},
        {"Byte", [](BitStream& s) { s.Write(std::uint8_t(0x5A)); }, {0x5A}, 8},
        {"Uint16", [](BitStream& s) { s.Write(std::uint16_t(0x1234)); }, {0x12, 0x34}, 16},
        {"Int32", [](BitStream& s) { s.Write(std::int32_t(-2)); }, {0xFF, 0xFF, 0xFF, 0xFE}, 32},
        {"Uint64", [](BitStream& s) { s.Write(std::uint64_t(0x0102030405060708ull)); }, {1, 2, 3, 4, 5, 6, 7, 8}, 64},
        {"Float", [](BitStream& s) { s.Write(1.0f); }, {0x3F, 0x80, 0x00, 0x00}, 32},
        {"Double", [](BitStream& s) { s.Write(-2.0); }, {0xC0, 0, 0, 0, 0, 0, 0, 0}, 64},
        // One bit ahead shifts every byte that follows by one.
        {"ByteAfterABit", [](BitStream& s) { s.Write(true), s.Write(std::uint8_t(0xFF)); }, {0xFF, 0x80}, 9},
        {"Uint16AfterABit",
         [](BitStream& s) { s.Write(false), s.Write(std::uint16_t(0x8001)); },
         {0x40, 0x00, 0x80},
         17},
        {"LowFourteenBits", [](BitStream& s) { s.WriteBits(0xFFFF, 14); }, {0xFF, 0xFC}, 14},
        {"LowBitsOfAWiderValue", [](BitStream& s) { s.WriteBits(0b1011'0110, 3); }, {0xC0}, 3},
        {"BytesUnaligned", [](BitStream& s) { s.Write(true), s.WriteBytes("\x0F\xF0", 2); }, {0x87, 0xF8, 0x00}, 17},
        {"SevenBitString",
         [](BitStream& s) { s.WriteCompressedString(std::string("AB")); },
         // 16-bit count 2, the seven-bit flag, 'A' and 'B' in seven bits.
         {0x00, 0x02, 0xC1, 0x84},
         16 + 1 + 14},
        {"EightBitString",
         [](BitStream& s) { s.WriteCompressedString(std::string("\xE9")); },
         {0x00, 0x01, 0x74, 0x80},
         16 + 1 + 8},
    };
    for (const WriteCase& c : cases)
    {
        BitStream stream;
        c.write(stream);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits) << c.name;
        EXPECT_EQ(std::vector<std::uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()),
                  c.bytes)
            << c.name;
    }
}

TEST(NetKitBitStream, ReadsBackWhatWasWritten)
{
    // The single bit first puts every later value off a byte boundary. The reads must take the
    // same types and widths in the same order, since the stream stores no type marks.
    BitStream stream;
    stream.Write(true);
    stream.Write(std::int16_t(-300));
    stream.WriteBits(1000, 10);
    stream.Write(3.5f);
    stream.Write(std::uint64_t(~0ull));
    stream.WriteCompressedString(std::string("state"));
    bool flag = false;
    std::int16_t small = 0;
    std::uint32_t tenBits = 0;
    float value = 0;
    std::uint64_t wide = 0;
    std::string text;
    ASSERT_TRUE(stream.Read(flag) && stream.Read(small) && stream.ReadBits(tenBits, 10) && stream.Read(value) &&
                stream.Read(wide) && stream.ReadCompressedString(text));
    EXPECT_TRUE(flag);
    EXPECT_EQ(small, -300);
    EXPECT_EQ(tenBits, 1000u);
    EXPECT_EQ(value, 3.5f);
    EXPECT_EQ(wide, ~0ull);
    EXPECT_EQ(text, "state");
    // 1 + 16 + 10 + 32 + 64 bits, then 16 + 1 + 35 for the string: 175 written and 175 read.
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
}

TEST(NetKitBitStream, AReadThatDoesNotFitConsumesNothing)
{
    BitStream stream;
    stream.WriteBits(0x3FF, 10);
    // A value other than 0 shows that the failed read leaves its output alone.
    std::uint16_t wide = 7;
    EXPECT_FALSE(stream.Read(wide));
    EXPECT_EQ(wide, 7);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 10u);
    std::uint8_t bytes[2] = {1, 2};
    EXPECT_FALSE(stream.ReadBytes(bytes, 2));
    EXPECT_EQ(bytes[0], 1);
    EXPECT_FALSE(stream.IgnoreBits(11));
    std::uint32_t ten = 0;
    EXPECT_TRUE(stream.ReadBits(ten, 10));
    EXPECT_EQ(ten, 0x3FFu);
    bool bit = false;
    EXPECT_FALSE(stream.Read(bit));
}

TEST(NetKitBitStream, PositionsRewindAndIgnore)
{
    BitStream stream;
    for (std::uint8_t i = 0; i < 6; ++i)
        stream.Write(i);
    EXPECT_TRUE(stream.IgnoreBytes(2));
    // Offsets count bits: two bytes skipped is 16, and 48 - 16 leaves 32.
    EXPECT_EQ(stream.GetReadOffset(), 16u);
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 32u);
    std::uint8_t next = 0;
    EXPECT_TRUE(stream.Read(next));
    EXPECT_EQ(next, 2);
    stream.ResetReadPointer();
    EXPECT_TRUE(stream.Read(next));
    EXPECT_EQ(next, 0);
    // Six bytes make 48 bits, so 49 lies past the end. Offset 40 is the start of the last byte,
    // which holds 5.
    EXPECT_FALSE(stream.SetReadOffset(49));
    EXPECT_TRUE(stream.SetReadOffset(40));
    EXPECT_TRUE(stream.Read(next));
    EXPECT_EQ(next, 5);
    // A rewound write replaces the old bits: what is not written reads as 0.
    stream.ResetWritePointer();
    stream.Write(true);
    EXPECT_EQ(stream.GetNumberOfBytesUsed(), 1u);
    EXPECT_EQ(stream.GetData()[0], 0x80);
    stream.Reset();
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
}

TEST(NetKitBitStream, CompressedStringsAreCutAndBoundedByTheBitsLeft)
{
    const std::string longText(5000, 'x');
    BitStream stream;
    stream.WriteCompressedString(longText);
    std::string read;
    ASSERT_TRUE(stream.ReadCompressedString(read));
    EXPECT_EQ(read.size(), BitStream::kMaxStringLength);

    // A writer of another kit may send more: the reader keeps 4096 and skips
    // the rest, so the next value still reads.
    BitStream wider;
    wider.Write(std::uint16_t(4100));
    wider.Write(true);
    // 4100 seven-bit characters follow, four more than the reader keeps. It has to skip their 28
    // bits, or the 42 behind them would be read from the wrong place.
    for (int i = 0; i < 4100; ++i)
        wider.WriteBits('a' + i % 26, 7);
    wider.Write(std::uint8_t(42));
    ASSERT_TRUE(wider.ReadCompressedString(read));
    EXPECT_EQ(read.size(), 4096u);
    std::uint8_t after = 0;
    ASSERT_TRUE(wider.Read(after));
    EXPECT_EQ(after, 42);

    // A count beyond the bits that follow: refused, nothing consumed.
    BitStream lying;
    // 65535 eight-bit characters would need 524280 bits and only 24 follow. The refusal also hands
    // back the count and flag in front of them, which is why the offset is 0 afterwards.
    lying.Write(std::uint16_t(65535));
    lying.Write(false);
    lying.WriteBytes("abc", 3);
    read = "kept";
    EXPECT_FALSE(lying.ReadCompressedString(read));
    EXPECT_EQ(read, "kept");
    EXPECT_EQ(lying.GetReadOffset(), 0u);
}

TEST(NetKitBitStream, BorrowedBytesAreCopiedOnTheFirstWrite)
{
    std::uint8_t bytes[2] = {0xAB, 0xCD};
    // With false the stream reads the caller's buffer in place, so that buffer must stay alive
    // until a write makes the stream take its own copy.
    BitStream stream(bytes, sizeof bytes, false);
    EXPECT_EQ(stream.GetData(), bytes);
    std::uint16_t value = 0;
    EXPECT_TRUE(stream.Read(value));
    EXPECT_EQ(value, 0xABCD);
    // Appends behind the 16 borrowed bits, giving 3 bytes in a buffer of the stream's own.
    stream.Write(std::uint8_t(0xEF));
    EXPECT_NE(stream.GetData(), bytes);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(stream.GetNumberOfBytesUsed(), 3u);
    EXPECT_EQ(stream.GetData()[2], 0xEF);

    BitStream source;
    source.Write(true);
    source.Write(std::uint8_t(0x81));
    BitStream target;
    target.WriteBits(0, 3);
    // The source holds 1 and then 1000 0001, nine bits that read together as 0x181. Behind three
    // bits they land off a byte boundary, 3 + 9 = 12 in all.
    target.WriteStreamBits(source, source.GetNumberOfBitsUsed());
    EXPECT_EQ(target.GetNumberOfBitsUsed(), 12u);
    std::uint32_t bits = 0;
    target.IgnoreBits(3);
    EXPECT_TRUE(target.ReadBits(bits, 9));
    EXPECT_EQ(bits, 0x181u);
}
}  // namespace netkit_bitstream
