// The state packer: delta bits and tolerances, the state bytes it keeps,
// reads against an empty previous state, bools, blocks, short reads, and the
// compact view-id encoding with its failures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/OnlineServices/Networking/StatePacker.h"

namespace state_packer_tests
{
// Checks the packer by counting the bits it writes, comparing the state bytes it keeps, and
// reading the same stream back with a second packer. One set of Serialize calls serves both
// directions, and the constructor's last argument picks reading or writing. Given a next state,
// values are packed as differences from a previous state, and both ends must hold equal previous
// bytes for the result to make sense. The view-id tests go below the packer to the compact 16-bit
// and 32-bit forms.
std::vector<uint8_t> FloatState(float value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Copies the bytes out with memcpy, since a vector of bytes need not be aligned for a float. The
// state must hold at least offset + 4 bytes.
float StoredFloat(const std::vector<uint8_t>& state, size_t offset = 0)
{
    float value = 0.0f;
    std::memcpy(&value, state.data() + offset, 4);
    return value;
}

// A value within tolerance costs a 0 bit, and a changed one a 1 bit plus 32 bits of value, hence
// 33. In the first case 1.0 is 0.05 away from 1.05, inside 0.1, so nothing is sent and the kept
// value stays 1.05. That is what the receiver still has; keeping 1.0 would let the two sides drift
// apart.
TEST(StatePacker, FloatsAgainstThePreviousStateTakeOneBitWhenWithinTolerance)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float previous;
        float value;
        float tolerance;
        // Bits written, the change bit included.
        size_t bits;
        // The float expected in the next state, which is the previous one when the change was too
        // small to send.
        float kept;
        bool changed;
    };
    const Case cases[] = {
        {"within 0.1", 1.05f, 1.0f, 0.1f, 1, 1.05f, false},
        {"beyond 0.01", 1.05f, 1.0f, 0.01f, 33, 1.0f, true},
        {"exact match, tolerance 0", 2.5f, 2.5f, 0.0f, 1, 2.5f, false},
        {"NaN against a number", 1.0f, nan, 100.0f, 33, nan, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> previous = FloatState(c.previous);
        std::vector<uint8_t> next;
        NetKit::BitStream stream;
        StatePacker packer(stream, &next, previous.data(), int32_t(previous.size()), false);
        float value = c.value;
        packer.SerializeFloat(value, c.tolerance);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
        EXPECT_EQ(packer.IsChanged(), c.changed);
        ASSERT_EQ(next.size(), 4u);
        // NaN is unequal to itself, so it needs a check of its own. For the same reason it counts
        // as changed even with a tolerance of 100.
        if (std::isnan(c.kept))
            EXPECT_TRUE(std::isnan(StoredFloat(next)));
        else
            EXPECT_EQ(StoredFloat(next), c.kept);
    }
}

// Without a next state there are no change bits and the tolerance plays no part: the four values
// take 32 + 8 + 32 + 1 = 73 bits, and the pass counts as changed. The reader must ask for the same
// types in the same order, as nothing in the stream marks them.
TEST(StatePacker, WithoutDeltaEveryValueIsWrittenWhole)
{
    NetKit::BitStream stream;
    StatePacker packer(stream, nullptr, nullptr, 0, false);
    int32_t number = -7;
    uint8_t byte = 9;
    float value = 0.5f;
    bool flag = true;
    packer.SerializeInt(number);
    packer.SerializeByte(byte);
    packer.SerializeFloat(value, 1.0f);
    packer.SerializeBool(flag);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 32u + 8u + 32u + 1u);
    EXPECT_TRUE(packer.IsChanged());

    StatePacker reader(stream, nullptr, nullptr, 0, true);
    int32_t readNumber = 0;
    uint8_t readByte = 0;
    float readValue = 0.0f;
    bool readFlag = false;
    reader.SerializeInt(readNumber);
    reader.SerializeByte(readByte);
    reader.SerializeFloat(readValue, 0.0f);
    reader.SerializeBool(readFlag);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(readNumber, -7);
    EXPECT_EQ(readByte, 9);
    EXPECT_EQ(readValue, 0.5f);
    EXPECT_TRUE(readFlag);
    // One more read finds no bits: the value stays, the pass is marked.
    int32_t missing = 42;
    reader.SerializeInt(missing);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(missing, 42);
}

// What a writer sends against a previous state, a reader holding the same
// previous state gets back, and both keep the same next state.
TEST(StatePacker, DeltaRoundTripKeepsTheSameStateOnBothSides)
{
    // Built by a first pass against nothing, whose stream is dropped; only the kept bytes serve as
    // the common starting point.
    std::vector<uint8_t> previous;
    {
        NetKit::BitStream first;
        StatePacker packer(first, &previous, nullptr, 0, false);
        Vector3f position(1.0f, 2.0f, 3.0f);
        int32_t count = 5;
        NetworkViewID view{0, 20000, NetworkViewID::kAllocated};
        bool flag = true;
        packer.SerializeVector3(position, 0.0f);
        packer.SerializeInt(count);
        packer.SerializeViewId(view);
        packer.SerializeBool(flag);
    }
    // The state keeps plain values, not the packed forms: a view id takes 12 bytes and a bool a
    // whole byte, though both are smaller in the stream.
    ASSERT_EQ(previous.size(), 12u + 4u + 12u + 1u);

    NetKit::BitStream stream;
    std::vector<uint8_t> sent;
    StatePacker writer(stream, &sent, previous.data(), int32_t(previous.size()), false);
    // Only y differs from the previous state, 2.5 against 2.0. The reader has to fill in x, z, the
    // count and the view id from its own copy of that state.
    Vector3f position(1.0f, 2.5f, 3.0f);
    int32_t count = 5;
    NetworkViewID view{0, 20000, NetworkViewID::kAllocated};
    bool flag = true;
    writer.SerializeVector3(position, 0.0f);
    writer.SerializeInt(count);
    writer.SerializeViewId(view);
    writer.SerializeBool(flag);
    EXPECT_TRUE(writer.IsChanged());
    // Three change bits and one float, the unchanged int and view id, the bool.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 3u + 32u + 1u + 1u + 1u);

    std::vector<uint8_t> received;
    StatePacker reader(stream, &received, previous.data(), int32_t(previous.size()), true);
    Vector3f readPosition;
    int32_t readCount = 0;
    NetworkViewID readView;
    bool readFlag = false;
    reader.SerializeVector3(readPosition, 0.0f);
    reader.SerializeInt(readCount);
    reader.SerializeViewId(readView);
    reader.SerializeBool(readFlag);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(readPosition, position);
    EXPECT_EQ(readCount, 5);
    EXPECT_EQ(readView, view);
    EXPECT_TRUE(readFlag);
    // Equal bytes on both sides are what allow the next delta to be packed against this state.
    EXPECT_EQ(received, sent);
}

TEST(StatePacker, AnEmptyPreviousStateReadsAsZeros)
{
    // The initial state of a delta-packed view: every non-zero value carries
    // a 1 bit, zeros a 0 bit.
    NetKit::BitStream stream;
    std::vector<uint8_t> next;
    StatePacker writer(stream, &next, nullptr, 0, false);
    int32_t zero = 0, seven = 7;
    writer.SerializeInt(zero);
    writer.SerializeInt(seven);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 33u);

    std::vector<uint8_t> read;
    StatePacker reader(stream, &read, nullptr, 0, true);
    // Starts at 99 to show that an unchanged value is set to the previous one, here 0, and not
    // left as it was.
    int32_t a = 99, b = 99;
    reader.SerializeInt(a);
    reader.SerializeInt(b);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(read, next);
}

// A bool gets no change bit, since that would cost as much as the bool itself. Whether the pass
// counts as changed is judged by comparing it with the kept byte.
TEST(StatePacker, BoolsAreAlwaysOneBitAndChangeOnlyWhenTheirByteDiffers)
{
    const std::vector<uint8_t> previous = {1};
    struct Case
    {
        bool value;
        bool changed;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}})
    {
        NetKit::BitStream stream;
        std::vector<uint8_t> next;
        StatePacker packer(stream, &next, previous.data(), 1, false);
        bool value = c.value;
        packer.SerializeBool(value);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
        EXPECT_EQ(packer.IsChanged(), c.changed);
        EXPECT_EQ(next, std::vector<uint8_t>{uint8_t(c.value)});
    }
}

TEST(StatePacker, ABitWithoutItsValueKeepsThePreviousValue)
{
    // A change bit of 1 and then nothing.
    NetKit::BitStream stream;
    stream.Write(true);
    // The bytes of the int 3, lowest first. The reader falls back on them when the announced value
    // is missing.
    const std::vector<uint8_t> previous = {3, 0, 0, 0};
    std::vector<uint8_t> next;
    StatePacker reader(stream, &next, previous.data(), 4, true);
    int32_t value = 0;
    reader.SerializeInt(value);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(value, 3);
    // The next state still gets its four bytes after a failed read, so it keeps its layout.
    EXPECT_EQ(next, previous);
}

// A block has no change bit or length in the stream, so 3 bytes take 24 bits and the reader must
// know the size. The fourth byte asked for was never written, which fails the pass.
TEST(StatePacker, BlocksTravelRaw)
{
    NetKit::BitStream stream;
    uint8_t bytes[3] = {1, 2, 3};
    StatePacker writer(stream, nullptr, nullptr, 0, false);
    writer.SerializeBlock(bytes, 3);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 24u);
    uint8_t read[4] = {};
    StatePacker reader(stream, nullptr, nullptr, 0, true);
    reader.SerializeBlock(read, 3);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(read[2], 3);
    reader.SerializeBlock(read, 1);
    EXPECT_FALSE(reader.IsOk());
}

// The cases sit on the edges of each form. A short scene id has 2 leading bits, 4 of prefix and 10
// of number, so 1024 or prefix 16 needs the long form with 3, 15 and 14. An allocated id has 14
// bits of number in the short form and 29 in the long one, so 536870911 is the last that fits.
TEST(CompactViewId, EachFormTakesItsBitsAndReadsBack)
{
    using Type = NetworkViewID::Type;
    struct Case
    {
        const char* name;
        NetworkViewID view;
        size_t bits;       // 0: no form fits, nothing is written
        uint32_t leading;  // the first three bits, most significant first
    };
    const Case cases[] = {
        {"scene, prefix 3, id 1000", {3, 1000, Type::kScene}, 16, 0b000},
        {"scene, prefix 3, id 1024", {3, 1024, Type::kScene}, 32, 0b100},
        {"scene, prefix 16, id 5", {16, 5, Type::kScene}, 32, 0b100},
        {"scene, prefix 32767, id 16383", {32767, 16383, Type::kScene}, 32, 0b100},
        {"allocated 16383", {0, 16383, Type::kAllocated}, 16, 0b010},
        {"allocated 20000", {0, 20000, Type::kAllocated}, 32, 0b101},
        {"allocated 536870911", {0, 536870911, Type::kAllocated}, 32, 0b101},
        {"allocated 536870912", {0, 536870912, Type::kAllocated}, 0, 0},
        {"scene, id 16384", {0, 16384, Type::kScene}, 0, 0},
        {"scene, prefix 32768", {32768, 1, Type::kScene}, 0, 0},
        {"scene, negative prefix", {-1, 1, Type::kScene}, 0, 0},
        {"type 2", {0, 1, 2}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetKit::BitStream stream;
        EXPECT_EQ(WriteViewId(stream, c.view), c.bits != 0);
        ASSERT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
        if (c.bits == 0)
            continue;
        uint32_t leading = 0;
        // Peeks through a copy, so that the stream itself is still unread when ReadViewId gets it.
        NetKit::BitStream peek(stream);
        ASSERT_TRUE(peek.ReadBits(leading, 3));
        // A 16-bit form has only two leading bits; the third already belongs to the value. For
        // allocated 16383 it is 1 where the table has 0, so it is shifted out on both sides.
        if (c.bits == 16)
            EXPECT_EQ(leading >> 1, c.leading >> 1);
        else
            EXPECT_EQ(leading, c.leading);
        NetworkViewID read;
        ASSERT_TRUE(ReadViewId(stream, read));
        EXPECT_EQ(read, c.view);
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
}

// The leading bits say how long the form is, so 16 bits that begin with 100 fall short of the 32
// they announce. A leading 11 is refused even when 64 bits are there. After a failure the read
// offset is still 0.
TEST(CompactViewId, ReadsThatDoNotFitFailAndConsumeNothing)
{
    struct Case
    {
        const char* name;
        uint64_t bits;
        int count;
    };
    const Case cases[] = {
        {"10 bits left", 0, 10},
        {"15 bits left", 0, 15},
        {"a 32-bit form with 16 bits", 0b1000000000000000, 16},
        {"the 64-bit form, whole", ~uint64_t(0), 64},
        {"the 64-bit form, 16 bits", 0b1100000000000000, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetKit::BitStream stream;
        stream.WriteBits(c.bits, c.count);
        NetworkViewID read{5, 5, 1};
        EXPECT_FALSE(ReadViewId(stream, read));
        EXPECT_EQ(stream.GetReadOffset(), 0u);
    }
}

// A scene id is printed with its level prefix, while an allocated id shows its number alone.
TEST(CompactViewId, TextNamesSceneAndAllocatedIds)
{
    EXPECT_EQ(NetworkViewID({3, 1000, NetworkViewID::kScene}).ToString(), "SceneID: 1000 Level Prefix: 3");
    EXPECT_EQ(NetworkViewID({0, 7, NetworkViewID::kAllocated}).ToString(), "AllocatedID: 7");
}
}  // namespace state_packer_tests
