// Packing and unpacking of the two packed-bit-vector forms: the bit stream,
// the bit-size rules, quantisation and the checks stored records get.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/CoreServices/Serialize/PackedBitVector.h"

namespace packed_bit_vector_tests
{
// Copies the packed bytes into a standard vector so that they can be compared with a literal list.
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& data)
{
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Prefills the result with -1, so an item that Unpack leaves unwritten fails the comparison. One
// component per item and a stride of one float give a tight array of m_NumItems values.
std::vector<float> UnpackAll(const PackedBitVectorFloat& packed)
{
    std::vector<float> out(packed.m_NumItems, -1.0f);
    packed.Unpack(out.data(), 1, sizeof(float));
    return out;
}

// A value is stored as its distance from m_Start, scaled so that m_Range lands on the largest
// number the bits can hold. With 2 bits that number is 3, so 12 becomes (12 - 10) / 3 * 3 = 2.
TEST(PackedBitVector, FloatsQuantiseOverOneRange)
{
    const float values[] = {10, 11, 12, 13};
    PackedBitVectorFloat packed;
    packed.Pack(values, 1, sizeof(float), 4, 2, false);
    EXPECT_EQ(packed.m_NumItems, 4u);
    EXPECT_EQ(packed.m_Range, 3.0f);
    EXPECT_EQ(packed.m_Start, 10.0f);
    EXPECT_EQ(packed.m_BitSize, 2);
    // Stream values 0, 1, 2, 3, two bits each, low bits first.
    EXPECT_EQ(Bytes(packed.m_Data), std::vector<uint8_t>{0b11100100});
    EXPECT_EQ(UnpackAll(packed), (std::vector<float>{10, 11, 12, 13}));
    EXPECT_TRUE(packed.IsConsistent());
}

// With a range of 0 there is nothing to tell apart, so m_Start alone rebuilds the values and the
// item count says how many. The three equal floats are packed as one item of three components.
TEST(PackedBitVector, EqualFloatsTakeNoBits)
{
    const float values[] = {2.5f, 2.5f, 2.5f};
    PackedBitVectorFloat packed;
    packed.Pack(values, 3, 12, 1, 16, true);
    EXPECT_EQ(packed.m_BitSize, 0);
    EXPECT_TRUE(packed.m_Data.empty());
    EXPECT_EQ(packed.m_NumItems, 3u);
    EXPECT_EQ(UnpackAll(packed), (std::vector<float>{2.5f, 2.5f, 2.5f}));

    // Packing no items leaves start and range at 0, not at values taken from the input pointer.
    PackedBitVectorFloat none;
    none.Pack(values, 3, 12, 0, 16, false);
    EXPECT_EQ(none.m_NumItems, 0u);
    EXPECT_EQ(none.m_BitSize, 0);
    EXPECT_EQ(none.m_Start, 0.0f);
    EXPECT_EQ(none.m_Range, 0.0f);
}

// The last argument of Pack lets the range change the requested width by about log2 of the range,
// taken to a whole number. Range 3 gives 1.58, so 10 bits become 12; range 1/300 gives -8.23, so 8
// bits become 0. The result is held between 0 and 24.
TEST(PackedBitVector, WideningFollowsTheRange)
{
    struct Row
    {
        const char* name;
        float high;
        int bits;
        int expected;
    };
    const Row rows[] = {
        {"range 4 adds 2", 4.0f, 10, 12},
        {"range 3 adds 2", 3.0f, 10, 12},
        {"range 1 adds nothing", 1.0f, 10, 10},
        {"range 0.25 takes 2", 0.25f, 16, 14},
        {"range 1/300 leaves none", 1.0f / 300.0f, 8, 0},
        {"below zero becomes zero", 1.0f / 1024.0f, 8, 0},
        {"at most 24", 1024.0f, 20, 24},
    };
    for (const Row& row : rows)
    {
        const float values[] = {0.0f, row.high};
        PackedBitVectorFloat packed;
        packed.Pack(values, 2, 8, 1, row.bits, true);
        EXPECT_EQ(packed.m_BitSize, row.expected) << row.name;
        EXPECT_TRUE(packed.IsConsistent()) << row.name;
        // With no bits left, the high value is lost and both values come back as the start, 0.
        if (row.expected == 0)
        {
            EXPECT_TRUE(packed.m_Data.empty()) << row.name;
            EXPECT_EQ(UnpackAll(packed), (std::vector<float>{0.0f, 0.0f})) << row.name;
        }
    }
}

// NaN compares false with every number, so it can move neither end of the range: the first pack
// still spans 1 to 3. When nothing but NaN is given, start and range fall back to 0. An infinite
// range has no usable scale, so no bits are stored.
TEST(PackedBitVector, ValuesThatCannotBeOrderedStayInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {1.0f, nan, 3.0f};
    PackedBitVectorFloat packed;
    packed.Pack(values, 1, 4, 3, 8, false);
    EXPECT_EQ(UnpackAll(packed), (std::vector<float>{1.0f, 1.0f, 3.0f}));  // NaN takes the start

    const float onlyNan[] = {nan, nan};
    packed.Pack(onlyNan, 1, 4, 2, 8, false);
    EXPECT_EQ(packed.m_BitSize, 0);
    EXPECT_EQ(UnpackAll(packed), (std::vector<float>{0.0f, 0.0f}));

    const float infinite[] = {-std::numeric_limits<float>::infinity(), 1.0f};
    packed.Pack(infinite, 1, 4, 2, 8, false);
    EXPECT_EQ(packed.m_BitSize, 0);  // no finite scale
    EXPECT_TRUE(packed.IsConsistent());
}

// The stride of 12 bytes is three floats while each item fills two, so out[2] and out[5] must keep
// their -1. At 16 bits over a range of 5 one step is about 0.00008, well inside the tolerance of
// 0.001.
TEST(PackedBitVector, UnpackTakesItemsFromAValueIndexWithAStride)
{
    // Three items of two components, unpacked from value 2 into a stride of 12.
    const float values[] = {0, 1, 2, 3, 4, 5};
    PackedBitVectorFloat packed;
    packed.Pack(values, 2, 8, 3, 16, false);
    float out[6] = {-1, -1, -1, -1, -1, -1};
    packed.Unpack(out, 2, 12, 2, -1);
    // -1 items means m_NumItems / components = 3, but only 4 values are left.
    EXPECT_NEAR(out[0], 2, 1e-3);
    EXPECT_NEAR(out[1], 3, 1e-3);
    EXPECT_EQ(out[2], -1);
    EXPECT_NEAR(out[3], 4, 1e-3);
    EXPECT_NEAR(out[4], 5, 1e-3);
    EXPECT_EQ(out[5], -1);
}

// Ten bits count up to 1023, which is also the range here, so one step is exactly 1 and no
// rounding shows.
TEST(PackedBitVector, WholeNumbersAtTenBitsComeBackExactly)
{
    std::vector<float> values;
    for (int i = 0; i < 1024; ++i)
        values.push_back(float(i));
    PackedBitVectorFloat packed;
    packed.Pack(values.data(), 1, 4, 1024, 10, false);
    EXPECT_EQ(UnpackAll(packed), values);
}

// The width is the number of bits in the largest value, and the byte count rounds up: for 65536, 3
// * 17 = 51 bits take 7 bytes.
TEST(PackedBitVector, IntegersTakeTheWidthOfTheLargest)
{
    struct Row
    {
        uint32_t largest;
        int bits;
    };
    for (const Row& row : {Row{0, 0}, Row{1, 1}, Row{65535, 16}, Row{65536, 17}, Row{0xFFFFFFFF, 32}})
    {
        const uint32_t values[] = {0, row.largest, row.largest / 2};
        PackedBitVector packed;
        packed.Pack(values, 3);
        EXPECT_EQ(packed.m_BitSize, row.bits) << row.largest;
        EXPECT_EQ(packed.m_Data.size(), (3u * row.bits + 7) / 8) << row.largest;
        // The 9s show that Unpack writes zeros even when the width is 0 and there are no bytes to
        // read.
        uint32_t out[3] = {9, 9, 9};
        packed.Unpack(out);
        EXPECT_EQ(std::vector<uint32_t>(out, out + 3), std::vector<uint32_t>(values, values + 3)) << row.largest;
    }
    // Three bits each, low bits first: 3 fills bits 0 to 2, 0 bits 3 to 5, and 7 bits 6 to 8. The
    // 7 crosses into the second byte, where the final 1 sits at bit 9.
    const uint16_t shorts[] = {3, 0, 7, 1};
    PackedBitVector packed;
    packed.Pack(shorts, 4);
    EXPECT_EQ(packed.m_BitSize, 3);
    EXPECT_EQ(Bytes(packed.m_Data), (std::vector<uint8_t>{0b11000011, 0b00000011}));
    uint16_t back[4] = {};
    packed.Unpack(back);
    EXPECT_EQ(std::vector<uint16_t>(back, back + 4), std::vector<uint16_t>(shorts, shorts + 4));

    PackedBitVector empty;
    empty.Pack(static_cast<const uint32_t*>(nullptr), 0);
    EXPECT_EQ(empty.m_BitSize, 0);
    EXPECT_TRUE(empty.m_Data.empty());
}

TEST(PackedBitVector, StoredRecordsAreCheckedAndNeverReadPastTheirBytes)
{
    PackedBitVector integers;
    integers.m_NumItems = 5;
    integers.m_BitSize = 7;
    integers.m_Data.resize_initialized(5, 0xFF);  // 35 bits need 5 bytes
    EXPECT_TRUE(integers.IsConsistent());
    integers.m_Data.resize_initialized(4, 0xFF);
    EXPECT_FALSE(integers.IsConsistent());
    // The missing bits read as zeros.
    uint32_t out[5] = {};
    // Four bytes hold bits 0 to 31. Item 3 takes bits 21 to 27 and is whole; item 4 starts at bit
    // 28, gets four real ones and three zeros, and so reads 0x0F.
    integers.Unpack(out);
    EXPECT_EQ(out[3], 0x7Fu);
    EXPECT_EQ(out[4], 0x0Fu);
    integers.m_BitSize = 33;
    EXPECT_FALSE(integers.IsConsistent());

    PackedBitVectorFloat floats;
    // 0x40000000 * 24 bits is six times 2^32, so a 32-bit product would wrap to 0 and match the
    // empty data.
    floats.m_NumItems = 0x40000000;  // the byte count needs 64 bits
    floats.m_BitSize = 24;
    EXPECT_FALSE(floats.IsConsistent());
    floats.m_NumItems = 1;
    // One item of 25 bits fits in the four bytes given, so it is the width alone that is refused:
    // floats stop at 24 bits, integers at 32.
    floats.m_BitSize = 25;
    floats.m_Data.resize_initialized(4, 0);
    EXPECT_FALSE(floats.IsConsistent());
}
}  // namespace packed_bit_vector_tests
