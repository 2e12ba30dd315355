/*
 * Checks the text formatting helpers and the split of a DateTime against literal expected values.
 * Str copies each result into a std::string by length, so gtest can compare and print it, while
 * memory labels are read from the core::string itself. The cut-off tests size their input from
 * kFormatBufferSize and expect 10239, which also pins that constant to 10240.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Utilities/DateTime.h"
#include "Runtime/CoreServices/Utilities/Format.h"

namespace format_tests
{
std::string Str(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

TEST(Format, FormatsWithPrintfRulesIntoAStringLabelledString)
{
    core::string text = Format("%s has %d stations and %.2f km", "Line 4", 12, 3.5);
    EXPECT_EQ(Str(text), "Line 4 has 12 stations and 3.50 km");
    EXPECT_EQ(text.get_memory_label(), kMemString);
}

TEST(Format, KeepsAtMost10239Characters)
{
    const std::string exact(kFormatBufferSize - 1, 'a');
    EXPECT_EQ(Format("%s", exact.c_str()).size(), 10239u);
    EXPECT_EQ(Str(Format("%s", exact.c_str())), exact);

    const std::string longer(kFormatBufferSize + 500, 'b');
    core::string cut = Format("%s", longer.c_str());
    EXPECT_EQ(cut.size(), 10239u);
    EXPECT_EQ(Str(cut), longer.substr(0, 10239));
}

TEST(Format, FormatToBufferCutsAndReturnsThePlatformResult)
{
    char buffer[8];
    // The 8 bytes hold seven characters and the terminator, so the digits of abcdef-42 are lost.
    int result = FormatToBuffer(buffer, sizeof(buffer), "%s-%d", "abcdef", 42);
    EXPECT_EQ(result, 9);  // what the whole text would need
    EXPECT_STREQ(buffer, "abcdef-");
}

struct BytesCase
{
    int64_t size;
    const char* expected;
};

TEST(Format, FormatBytesPicksTheUnitByRange)
{
    // A unit takes over at half its size: 512 B is already 0.5 KB. One byte below a switch the
    // smaller unit stays, so 524287 / 1024 = 511.999 prints as 512.0 KB.
    const BytesCase cases[] = {
        {-1, "Unknown"},
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {1536, "1.5 KB"},
        {524287, "512.0 KB"},
        {524288, "0.5 MB"},
        {1048576, "1.0 MB"},
        {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},
        {int64_t(3) << 30, "3.00 GB"},
    };
    for (const BytesCase& c : cases)
        EXPECT_EQ(Str(FormatBytes(c.size)), c.expected) << "size " << c.size;
}

TEST(FormatTemp, FormatsIntoATemporaryStringCutLikeFormat)
{
    const core::string text = FormatTemp("%s has %d", "mesh", 12);
    EXPECT_EQ(Str(text), "mesh has 12");
    EXPECT_EQ(text.get_memory_label(), kMemTempAlloc);
    const std::string longText(kFormatBufferSize + 100, 'x');
    EXPECT_EQ(FormatTemp("%s", longText.c_str()).size(), kFormatBufferSize - 1);
    EXPECT_EQ(Str(FormatTemp("%s", longText.c_str())), Str(Format("%s", longText.c_str())));
}

TEST(DateTime, SplitsA48BitSecondCount)
{
    // Bits 32 to 47 land in highSeconds and the low 32 bits in lowSeconds.
    DateTime time(0x0000123456789ABCull);
    EXPECT_EQ(time.highSeconds, 0x1234);
    EXPECT_EQ(time.fraction, 0);
    EXPECT_EQ(time.lowSeconds, 0x56789ABCu);
    EXPECT_EQ(time.GetSeconds(), 0x0000123456789ABCull);

    time.Clear();
    EXPECT_EQ(time, DateTime());
    EXPECT_EQ(time.GetSeconds(), 0u);
}
}  // namespace format_tests
