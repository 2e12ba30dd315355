/*
 * Tests splitting text at a separator, backwards character search in core::string, and
 * UTF16String, which converts UTF-8 through the installed PlayerServices. The conversion tests
 * install their own converter, or none, and put the previous services back afterwards. Failed
 * conversions are observed through ReportCapture, which has to exist before the string is built.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Hashing/TextBuffers.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace text_buffer_tests
{
std::vector<std::string> Pieces(const char* text, char separator)
{
    std::vector<std::string> pieces;
    // Copies each piece with its explicit size into a std::string, so the results compare directly
    // with literal lists.
    for (const core::string& piece : SplitNonEmpty(text, std::strlen(text), separator))
        pieces.emplace_back(piece.c_str(), piece.size());
    return pieces;
}

TEST(SplitNonEmpty, LeavesOutEmptyPieces)
{
    EXPECT_EQ(Pieces(",a,,b,", ','), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Pieces("one two", ' '), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Pieces("whole", ','), (std::vector<std::string>{"whole"}));
    EXPECT_TRUE(Pieces("", ',').empty());
    EXPECT_TRUE(Pieces(",,,", ',').empty());
    // Only the given length is split.
    const std::vector<core::string> cut = SplitNonEmpty("ab,cd", 4, ',');
    // The first four characters are "ab,c", so the second piece is "c" and not "cd". The size is
    // asserted first because the next line indexes the result.
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1], "c");
}

TEST(CoreString, FindLastOfSearchesBackwardsFromTheClampedPosition)
{
    // The slashes are at 3 and 9 and the dot at 7. Starting from 8 therefore finds the dot, and a
    // start beyond the end searches the whole text.
    const core::string path("dir/sub.d/file");
    EXPECT_EQ(path.find_last_of("/."), 9u);
    EXPECT_EQ(path.find_last_of("/.", 8), 7u);
    EXPECT_EQ(path.find_last_of("/", 1000), 9u);
    EXPECT_EQ(path.find_last_of("xyz"), core::string::npos);
    EXPECT_EQ(path.find_last_of(""), core::string::npos);
    EXPECT_EQ(core::string().find_last_of("/"), core::string::npos);
}

// A converter standing in for the player's: one unit per one- or two-byte
// UTF-8 sequence, anything longer refused.
class TestConverter : public PlayerServices
{
public:
    TimeManagerInterface* GetTimeManager() override { return nullptr; }
    PlayerSettingsInterface* GetPlayerSettings() override { return nullptr; }
    uint64_t MachTicksToNanoseconds(uint64_t ticks) override { return ticks; }
    // Writes at most one unit per input byte, so a buffer of byteLength units is enough. On
    // refusal outUnitCount keeps the units written so far, and the caller must not take them for a
    // result.
    bool UTF8ToUTF16(const char* text, size_t byteLength, uint16_t* out, size_t& outUnitCount) override
    {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
        outUnitCount = 0;
        for (size_t i = 0; i < byteLength; ++i)
        {
            if (bytes[i] < 0x80)
                out[outUnitCount++] = bytes[i];
            else if ((bytes[i] & 0xE0) == 0xC0 && i + 1 < byteLength)
            {
                // Joins five bits of the lead byte with six of the next: 0xC3 0xA9 gives 0xC0 |
                // 0x29 = 0xE9.
                out[outUnitCount++] = static_cast<uint16_t>(((bytes[i] & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
                ++i;
            }
            else
                return false;
        }
        return true;
    }
};

// Installs the converter for the length of one test. The services are held by pointer to a member
// of this fixture, so TearDown must replace them before the fixture is destroyed.
class UTF16StringTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Previous = SetPlayerServices(&m_Converter); }
    void TearDown() override { SetPlayerServices(m_Previous); }

    TestConverter m_Converter;
    PlayerServices* m_Previous = nullptr;
};

TEST_F(UTF16StringTest, ConvertsIntoOwnedUnits)
{
    // Five bytes become four units, because the last two bytes encode one character.
    UTF16String text("Caf\xC3\xA9", kMemFont);
    ASSERT_EQ(text.length, 4);
    EXPECT_TRUE(text.owns);
    EXPECT_EQ(text.label, kMemFont);
    const uint16_t expected[] = {'C', 'a', 'f', 0xE9};
    EXPECT_EQ(std::memcmp(text.text, expected, sizeof(expected)), 0);

    // The copy gets its own buffer and takes the label passed here, not the label of its source.
    UTF16String copy(text, kMemUTF16String);
    ASSERT_EQ(copy.length, 4);
    EXPECT_NE(copy.text, text.text);
    EXPECT_EQ(copy.label, kMemUTF16String);
    EXPECT_EQ(std::memcmp(copy.text, expected, sizeof(expected)), 0);
}

TEST_F(UTF16StringTest, EmptyTextHasNoUnits)
{
    // A null pointer is treated like an empty string: nothing is allocated, so there is nothing to
    // own.
    for (const char* empty : {"", static_cast<const char*>(nullptr)})
    {
        UTF16String text(empty);
        EXPECT_EQ(text.text, nullptr);
        EXPECT_EQ(text.length, 0);
        EXPECT_FALSE(text.owns);
        UTF16String copy(text, kMemFont);
        EXPECT_EQ(copy.text, nullptr);
        EXPECT_FALSE(copy.owns);
    }
}

TEST_F(UTF16StringTest, MalformedTextIsReportedAndLeftEmpty)
{
    ReportCapture reports;
    // The converter has already written two units for "ok" when it refuses 0xF0; a length of 0
    // shows that they are dropped.
    UTF16String text("ok\xF0\x9F");
    EXPECT_EQ(text.length, 0);
    EXPECT_FALSE(text.owns);
    EXPECT_EQ(reports.Messages(), (std::vector<std::string>{"UTF16String: the text is not valid UTF-8"}));
}

// Uses a plain TEST under another suite name, because GoogleTest does not allow TEST and TEST_F to
// share one suite.
TEST(UTF16String, WithoutAConverterTheTextStaysEmpty)
{
    PlayerServices* previous = SetPlayerServices(nullptr);
    // Done before the string is built, so that the same error raised earlier in the process cannot
    // suppress the single report expected below.
    ClearReportErrorOnceMessages();
    ReportCapture reports;
    UTF16String text("abc");
    EXPECT_EQ(text.length, 0);
    EXPECT_EQ(text.text, nullptr);
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].type, kLogTypeError);
    SetPlayerServices(previous);
}
}  // namespace text_buffer_tests
