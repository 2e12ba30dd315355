// Response headers: parsing a header block into the case-insensitive map,
// merging repeated names, and printing the map back as header text.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/OnlineServices/WebRequest/ResponseHeaderMap.h"

namespace response_header_tests
{
std::string Parsed(const std::string& block)
{
    ResponseHeaderMap headers;
    EXPECT_EQ(ParseHeaders(headers, block.data(), block.size()), 0);
    return FormatHeaders(headers).c_str();
}

TEST(ResponseHeaders, ParseMergesAndPrintsInCaseInsensitiveOrder)
{
    struct Case
    {
        const char* name;
        std::string block;
        std::string printed;
    };
    const Case cases[] = {
        {"the status line is skipped and repeated names merge under the first spelling",
         "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\n", "Set-Cookie: a=1,b=2\r\n"},
        {"a name with nothing after its colon empties the value", "X-Tag: 1\r\nx-tag:\r\n", "X-Tag: \r\n"},
        {"white space alone after the colon empties it too", "A: 1\r\nA: \t \r\n", "A: \r\n"},
        {"a space before the colon stays in the name", "Name : v\r\n", "Name : v\r\n"},
        {"names print in case-insensitive order", "b: 2\r\nA: 1\r\n", "A: 1\r\nb: 2\r\n"},
        {"a name that is a prefix sorts first", "ab: 1\r\na: 2\r\n", "a: 2\r\nab: 1\r\n"},
        {"leading blanks of a value go, trailing ones stay", "A:  \tx y  \r\n", "A: x y  \r\n"},
        {"LF, CR and CR LF all end lines", "a: 1\nb: 2\rc: 3\r\n\r\nd: 4", "a: 1\r\nb: 2\r\nc: 3\r\nd: 4\r\n"},
        {"a colon inside the value belongs to it", "Location: http://h:80/p\r\n", "Location: http://h:80/p\r\n"},
        {"a line starting with a colon has an empty name", ": v\r\n", ": v\r\n"},
        {"lines without a colon are skipped anywhere", "junk\r\na: 1\r\nmore junk\r\nb: 2", "a: 1\r\nb: 2\r\n"},
        {"the text may end right after a colon", "a: 1\r\na:", "a: \r\n"},
        {"a line break never joins two lines", "a:\r\nb: 2\r\n", "a: \r\nb: 2\r\n"},
        {"nothing to parse", "", ""},
        {"only line breaks", "\r\n\r\n", ""},
        {"bytes above 127 sort as unsigned", "\xC3\xA9t\xC3\xA9: 1\r\nz: 2\r\n", "z: 2\r\n\xC3\xA9t\xC3\xA9: 1\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.block), c.printed) << c.name;
}

TEST(ResponseHeaders, AZeroTerminatedBlockIsParsedWholeUnlessBlank)
{
    struct Case
    {
        const char* text;
        std::string printed;
    };
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {" \t\r\n ", ""},
        {"A: 1\r\n", "A: 1\r\n"},
        {"  A: 1", "  A: 1\r\n"},  // leading white space is part of the first name
    };
    for (const Case& c : cases)
    {
        ResponseHeaderMap headers;
        EXPECT_EQ(ParseHeaders(headers, c.text), 0);
        EXPECT_EQ(std::string(FormatHeaders(headers).c_str()), c.printed) << (c.text ? c.text : "(null)");
    }

    // With an explicit length a NUL byte is an ordinary byte of the value.
    ResponseHeaderMap headers;
    const char block[] = "A: x\0y\r\n";
    ParseHeaders(headers, block, sizeof block - 1);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers.begin()->second.size(), 3u);
}

TEST(ResponseHeaders, AddHeaderReplacesOrJoinsWithAComma)
{
    ResponseHeaderMap headers;
    EXPECT_EQ(AddHeader(headers, "Accept", "a", false), 0);
    AddHeader(headers, "ACCEPT", "b", false);
    AddHeader(headers, "accept", "c", false);
    EXPECT_EQ(std::string(FormatHeaders(headers).c_str()), "Accept: a,b,c\r\n");
    AddHeader(headers, "aCCept", "d", true);
    EXPECT_EQ(std::string(FormatHeaders(headers).c_str()), "Accept: d\r\n");
    AddHeader(headers, "Other", "", false);
    EXPECT_EQ(std::string(FormatHeaders(headers).c_str()), "Accept: d\r\nOther: \r\n");

    // Only A-Z fold: other bytes compare as they are.
    HeaderNameLess less;
    EXPECT_FALSE(less("A", "a"));
    EXPECT_FALSE(less("a", "A"));
    EXPECT_TRUE(less("[", "Z")) << "'Z' compares as 'z' (0x7A), after '[' (0x5B)";
    EXPECT_TRUE(less("Z", "\x80")) << "bytes compare unsigned";
}
}  // namespace response_header_tests
