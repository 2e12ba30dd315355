// UTF-8 and UTF-16 conversion of the basic multilingual plane.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Player/Strings/UTFConversion.h"

namespace u_t_f_conversion_tests
{
// Result of one conversion; the units are those the converter counted, also when it failed.
struct Decoded
{
    bool ok;
    std::vector<uint16_t> units;
};

Decoded ToUTF16(const std::string& bytes)
{
    // A code unit never needs more than one input byte, so the output always fits. The spare unit
    // avoids an empty buffer, and the filler makes a count that is too high show up in the
    // comparison.
    std::vector<uint16_t> out(bytes.size() + 1, 0xEEEE);
    // The converter must set the count even on failure; an untouched 99 would give a result of the
    // wrong length.
    size_t count = 99;
    const bool ok = ConvertUTF8toUTF16(bytes.data(), bytes.size(), out.data(), out.size(), count);
    out.resize(count);
    return {ok, out};
}

std::string ToUTF8(const std::vector<uint16_t>& units)
{
    // Four bytes for each unit is more than enough: a single unit needs at most three, and a
    // surrogate pair needs four for its two units.
    std::string out(units.size() * 4, '\0');
    size_t count = 0;
    EXPECT_TRUE(ConvertUTF16toUTF8(units.data(), units.size(), out.data(), out.size(), count));
    out.resize(count);
    return out;
}

TEST(UTFConversion, UTF8ToUTF16)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool ok;
        std::vector<uint16_t> units;
    };
    // A valid four-byte character becomes one replacement unit 0xFFFD, not a surrogate pair. A
    // sequence cut off by the end of the input is dropped and still counts as success. Malformed
    // input fails with no units at all, even when valid text comes first, as in the lone trailing
    // byte row.
    const Case cases[] = {
        {"ascii", "abc", true, {'a', 'b', 'c'}},
        {"empty", "", true, {}},
        {"two-byte", "\xC3\xA9", true, {0x00E9}},
        {"three-byte", "\xE2\x82\xAC", true, {0x20AC}},
        {"outside the basic plane", "\xF0\x9F\x98\x80", true, {0xFFFD}},
        {"cut in a three-byte sequence", "ab\xE2\x82", true, {'a', 'b'}},
        {"overlong form", "\xC0\x80", false, {}},
        {"encoded surrogate", "\xED\xA0\x80", false, {}},
        {"lone trailing byte", "a\x80", false, {}},
        {"bad trailing byte", "\xC3\x41", false, {}},
        {"lead above F4", "\xF5\x80\x80\x80", false, {}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, {}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", false, {}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        const Decoded decoded = ToUTF16(row.bytes);
        EXPECT_EQ(decoded.ok, row.ok);
        EXPECT_EQ(decoded.units, row.units);
    }
}

TEST(UTFConversion, UTF16ToUTF8)
{
    EXPECT_EQ(ToUTF8({'a', 'b', 'c'}), "abc");
    EXPECT_EQ(ToUTF8({0x00E9, 0x20AC}), "\xC3\xA9\xE2\x82\xAC");
    // The pair joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Unpaired surrogates are written
    // as three bytes each, a form that the opposite direction rejects.
    EXPECT_EQ(ToUTF8({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");  // a surrogate pair
    EXPECT_EQ(ToUTF8({0xDC00}), "\xED\xB0\x80");              // an unpaired low surrogate
    EXPECT_EQ(ToUTF8({'x', 0xD800}), "x\xED\xA0\x80");        // a high surrogate at the end
    EXPECT_EQ(ToUTF8({}), "");
}
// Unlike malformed input, a full buffer leaves the units written so far counted.
TEST(UTFConversion, OutputThatDoesNotFitFailsWithWhatWasWritten)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        size_t capacity;
        std::vector<uint16_t> units;
    };
    const Case toUTF16[] = {
        {"one unit short", "abc", 2, {'a', 'b'}},
        {"no room", "\xC3\xA9", 0, {}},
    };
    for (const Case& row : toUTF16)
    {
        SCOPED_TRACE(row.name);
        // The extra unit lies beyond the stated capacity and must keep its filler.
        std::vector<uint16_t> out(row.capacity + 1, 0xEEEE);
        size_t count = 99;
        EXPECT_FALSE(ConvertUTF8toUTF16(row.bytes.data(), row.bytes.size(), out.data(), row.capacity, count));
        EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + count), row.units);
        EXPECT_EQ(out[row.capacity], 0xEEEE) << "nothing is written past the capacity";
    }

    // A character is never cut: the euro sign needs three bytes.
    const uint16_t units[] = {'a', 0x20AC};
    char out[4] = {'#', '#', '#', '#'};
    size_t count = 99;
    // After the letter two of the three bytes are left, so the sign is not started and the other
    // bytes stay untouched.
    EXPECT_FALSE(ConvertUTF16toUTF8(units, 2, out, 3, count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::string(out, 4), "a###");
    // One byte and three bytes fill the capacity of 4 exactly, which is enough.
    EXPECT_TRUE(ConvertUTF16toUTF8(units, 2, out, 4, count));
    EXPECT_EQ(count, 4u);
}
}  // namespace u_t_f_conversion_tests
