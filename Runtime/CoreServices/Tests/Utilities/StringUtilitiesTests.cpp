/*
 * Pins the edge cases of the string helpers: number conversion, prefix and suffix tests,
 * comparison, hex, trimming and splitting. Most tests walk a table of inputs and expected results
 * and stream the input into the failure message, so a failing row can be told apart. Results of
 * type core::string pass through Str before they are compared, except where the memory label is
 * the point.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"

namespace string_utilities_tests
{
std::string Str(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

TEST(StringUtilities, NumbersToText)
{
    EXPECT_EQ(Str(IntToString(-42)), "-42");
    // The magnitude of the smallest value does not fit the signed type, so a conversion that
    // simply negates its input would overflow here.
    EXPECT_EQ(Str(IntToString(INT32_MIN)), "-2147483648");
    EXPECT_EQ(Str(UnsignedIntToString(4000000000u)), "4000000000");
    EXPECT_EQ(Str(Int64ToString(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(Str(UInt64ToString(UINT64_MAX)), "18446744073709551615");
    EXPECT_EQ(Str(DoubleToString(0.5)), "0.500000");
    EXPECT_EQ(IntToString(7).get_memory_label(), kMemString);
}

struct IntCase
{
    const char* text;
    int32_t expected;
};

TEST(StringUtilities, StringToIntReadsLikeAtol)
{
    // Leading blanks and a sign are accepted, reading stops at the first character that is no
    // digit, and text without digits gives 0. Values beyond 32 bits are clamped, not wrapped.
    const IntCase cases[] = {
        {"123", 123},
        {"  -17", -17},
        {"+8", 8},
        {"42abc", 42},
        {"abc", 0},
        {"", 0},
        {"2147483647", INT32_MAX},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(StringToInt(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(StringToInt(static_cast<const char*>(nullptr)), 0);
}

TEST(StringUtilities, StringToUInt64ReadsLikeStrtoull)
{
    EXPECT_EQ(StringToUInt64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(StringToUInt64(" 12x"), 12u);
    EXPECT_EQ(StringToUInt64("x"), 0u);
}

TEST(StringUtilities, PrefixAndSuffixTests)
{
    EXPECT_TRUE(BeginsWith("OmbraEngine.Object", "OmbraEngine."));
    EXPECT_TRUE(BeginsWith("anything", ""));
    EXPECT_FALSE(BeginsWith("Omb", "Ombra"));
    EXPECT_FALSE(BeginsWith("ombra", "Ombra"));

    EXPECT_TRUE(EndsWith("level1.assets", 13, ".assets", 7));
    // The suffix is longer than the text: comparing from 2 - 7 would start before the text, so the
    // lengths have to be checked first.
    EXPECT_FALSE(EndsWith("ts", 2, ".assets", 7));
    EXPECT_FALSE(EndsWith("level1.ASSETS", 13, ".assets", 7));
    EXPECT_TRUE(EndsWithCaseInsensitive("level1.ASSETS", 13, ".assets", 7));
}

struct CompareCase
{
    const char* a;
    const char* b;
    int sign;  // -1, 0, 1
};

int Sign(int value)
{
    // Reduces a result to -1, 0 or 1, so the tables rely on its sign and not its size: for 5 this
    // is 1 - 0, for -5 it is 0 - 1.
    return (value > 0) - (value < 0);
}

TEST(StringUtilities, ComparisonsFoldOnlyAsciiCapitals)
{
    const CompareCase caseSensitive[] = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"b", "a", 1},
        {"ab", "abc", -1}, {"abc", "ab", 1},   {"\xC3", "a", 1},  // bytes compare as unsigned
    };
    for (const CompareCase& c : caseSensitive)
        EXPECT_EQ(Sign(StrCmp(c.a, c.b)), c.sign) << c.a << " vs " << c.b;

    // The last row holds the UTF-8 forms of one letter in upper and lower case. Bytes above ASCII
    // are not folded, so 0x84 sorts before 0xA4.
    const CompareCase caseInsensitive[] = {
        {"abc", "ABD", -1},
        {"Mesh", "mesh", 0},
        {"MESH", "mesh", 0},
        {"\xC3\x84", "\xC3\xA4", -1},
    };
    for (const CompareCase& c : caseInsensitive)
        EXPECT_EQ(Sign(StrICmp(c.a, c.b)), c.sign) << c.a << " vs " << c.b;

    // The first seven characters differ only in case; the eighth compares A with X.
    EXPECT_EQ(StrNICmp("TextureABC", "textureXYZ", 7), 0);
    EXPECT_NE(StrNICmp("TextureABC", "textureXYZ", 8), 0);
    EXPECT_LT(StrNICmp("Tex", "texture", 7), 0);  // ends at a's terminator
}

TEST(StringUtilities, HexConversions)
{
    const unsigned char bytes[] = {0x00, 0x0a, 0xff, 0x7c};
    char hex[8];
    // Four bytes make eight digits and fill the array, leaving no room for a terminator, hence the
    // explicit length below.
    BytesToHexString(bytes, 4, hex);
    EXPECT_EQ(std::string(hex, 8), "000aff7c");

    unsigned char out[2] = {1, 1};
    // The count is in output bytes, not digits: 2 consumes all four digits, in either case.
    HexStringToBytes("0aFf", 2, out);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 255);

    // Filled with 9 so that the zeros checked below must have been written by the call.
    unsigned char shortOut[3] = {9, 9, 9};
    HexStringToBytes("ab", 3, shortOut);  // ends early: the rest is 0, nothing read past the end
    EXPECT_EQ(shortOut[0], 0xab);
    EXPECT_EQ(shortOut[1], 0);
    EXPECT_EQ(shortOut[2], 0);
}

TEST(StringUtilities, TrimKeepsTheLabelOfTheText)
{
    EXPECT_EQ(Str(Trim(core::string("  x  "), " ")), "x");
    EXPECT_EQ(Str(Trim(core::string("\t a b \n"), " \t\n")), "a b");
    // When nothing is left, the result carries kMemString and not the label of the input.
    core::string blanks("   ", kMemTempAlloc);
    core::string empty = Trim(blanks, " ");
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.get_memory_label(), kMemString);

    // With text left over, the label of the input carries over to the result.
    core::string labelled("  a long text that lives on the heap  ", kMemSerialization);
    EXPECT_EQ(Trim(labelled, " ").get_memory_label(), kMemSerialization);
}

struct SplitCase
{
    const char* text;
    int maxParts;
    std::vector<std::string> expected;
};

TEST(StringUtilities, SplitSkipsEmptyPiecesAndLimitsTheCount)
{
    // A limit of 0 means no limit. With a limit, the last piece takes the rest unsplit: for a,,b,c
    // and 2, the first piece is a and the rest after one comma is ,b,c. Skipped empty pieces do
    // not count, so a limit of 3 still reaches c.
    const SplitCase cases[] = {
        {"a,,b,c", 0, {"a", "b", "c"}},
        {"a,,b,c", 2, {"a", ",b,c"}},
        {"a,,b,c", 1, {"a,,b,c"}},
        {"a,,b,c", 3, {"a", "b", "c"}},
        {",a,", 0, {"a"}},
        {"", 0, {}},
        {",,,", 0, {}},
        {"abc", -5, {"abc"}},
    };
    for (const SplitCase& c : cases)
    {
        std::vector<core::string> pieces;
        Split(core::string(c.text), ',', pieces, c.maxParts);
        std::vector<std::string> actual;
        for (const core::string& piece : pieces)
            actual.push_back(Str(piece));
        EXPECT_EQ(actual, c.expected) << '"' << c.text << "\" max " << c.maxParts;
    }
}

TEST(StringUtilities, SplitAppendsToTemporaryVectors)
{
    TempStringVector pieces;
    pieces.emplace_back("kept");
    Split(core::string("x y"), ' ', pieces);
    // Split adds to what the vector holds instead of clearing it: one kept piece plus x and y.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(Str(pieces[0]), "kept");
    EXPECT_EQ(Str(pieces[2]), "y");
}
}  // namespace string_utilities_tests
