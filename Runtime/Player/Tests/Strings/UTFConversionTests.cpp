// UTF-8 and UTF-16 conversion of the basic multilingual plane.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Player/Strings/UTFConversion.h"

namespace u_t_f_conversion_tests
{
struct Decoded
{
    bool ok;
    std::vector<uint16_t> units;
};

Decoded ToUTF16(const std::string& bytes)
{
    std::vector<uint16_t> out(bytes.size() + 1, 0xEEEE);
    size_t count = 99;
    const bool ok = ConvertUTF8toUTF16(bytes.data(), bytes.size(), out.data(), count);
    out.resize(count);
    return {ok, out};
}

std::string ToUTF8(const std::vector<uint16_t>& units)
{
    std::string out(units.size() * 4, '\0');
    size_t count = 0;
    EXPECT_TRUE(ConvertUTF16toUTF8(units.data(), units.size(), out.data(), count));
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
    EXPECT_EQ(ToUTF8({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");  // a surrogate pair
    EXPECT_EQ(ToUTF8({0xDC00}), "\xED\xB0\x80");              // an unpaired low surrogate
    EXPECT_EQ(ToUTF8({'x', 0xD800}), "x\xED\xA0\x80");        // a high surrogate at the end
    EXPECT_EQ(ToUTF8({}), "");
}
}  // namespace u_t_f_conversion_tests
