/*
 * Tests how EngineVersion reads a version text, reports malformed text and orders two versions.
 * Parse fills the object and returns the position after the version, or null after reporting one
 * error. The expected values list the three numbers, the release type as a number, and the number
 * after the type.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Utilities/EngineVersion.h"

namespace engine_version_tests
{
// A failed parse is recorded as a test failure, but the partly filled version is still returned.
EngineVersion Version(const char* text)
{
    EngineVersion version;
    EXPECT_NE(version.Parse(text), nullptr) << text;
    return version;
}

struct ParseCase
{
    const char* text;
    EngineVersion expected;
};

TEST(EngineVersion, ParsesTheFiveFields)
{
    // The types a, b, f, p and x map to 0 through 4 in either case. Missing numbers become 0 and a
    // missing type becomes 2, the value of f, so "4.7" gives 4, 7, 0, 2, 0.
    const ParseCase cases[] = {
        {"5.6.3f1", {5, 6, 3, 2, 1}},
        {"5", {5, 0, 0, 2, 0}},
        {"2017.1.0b3", {2017, 1, 0, 1, 3}},
        {"5.6.3x", {5, 6, 3, 4, 0}},
        {"5.6.3X7", {5, 6, 3, 4, 0}},
        {"5.6.3P2", {5, 6, 3, 3, 2}},
        {"5.6.3a10 (trailing)", {5, 6, 3, 0, 10}},
        {"4.7", {4, 7, 0, 2, 0}},
        {"", {0, 0, 0, 2, 0}},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(Version(c.text), c.expected) << c.text;
}

TEST(EngineVersion, ParseReturnsThePositionAfterTheVersion)
{
    EngineVersion version;
    const char* text = "5.6.3f1 rest";
    // "5.6.3f1" has seven characters, so the result points at the space.
    EXPECT_EQ(version.Parse(text), text + 7);
    const char* experimental = "5.6.3x99";
    EXPECT_EQ(version.Parse(experimental), experimental + 6);  // x ends the parse at once
}

struct ErrorCase
{
    const char* text;
    const char* message;
    EngineVersion partial;
};

TEST(EngineVersion, MalformedTextIsReportedWithTheExpectedItem)
{
    // Fields read before the error keep their values and the rest stay 0. That includes the type,
    // which gets its default of 2 only when the text ends properly.
    const ErrorCase cases[] = {
        {"5,6", "Invalid version provided - separator (.) or end of string expected, got ,", {5, 0, 0, 0, 0}},
        {"5.6.3q1",
         "Invalid version provided - release type(a|b|f|p|x) or end of string expected, got q",
         {5, 6, 3, 0, 0}},
        {"5.a", "Invalid version provided - number digit(0 - 9) or end of string expected, got a", {5, 0, 0, 0, 0}},
        {"v5", "Invalid version provided - number digit(0 - 9) or end of string expected, got v", {0, 0, 0, 0, 0}},
        {"5.6.3fz", "Invalid version provided - number digit(0 - 9) or end of string expected, got z", {5, 6, 3, 2, 0}},
    };
    for (const ErrorCase& c : cases)
    {
        // A new capture for each case, so exactly one report is expected every time.
        ReportCapture capture;
        EngineVersion version;
        EXPECT_EQ(version.Parse(c.text), nullptr) << c.text;
        EXPECT_EQ(version, c.partial) << c.text;
        auto reports = capture.Reports();
        ASSERT_EQ(reports.size(), 1u) << c.text;
        EXPECT_EQ(reports[0].message, c.message);
        EXPECT_EQ(reports[0].type, kLogTypeError);
    }
}

TEST(EngineVersion, HugeNumbersSaturate)
{
    // The value stops at 2147483647 instead of wrapping round.
    EXPECT_EQ(Version("99999999999999999999.1").major, INT32_MAX);
}

TEST(EngineVersion, ComparesFieldByField)
{
    EXPECT_TRUE(Version("5.6.3f1").IsLess(Version("5.6.3p1")));
    EXPECT_FALSE(Version("5.6.3p1").IsLess(Version("5.6.3f1")));
    // Numbers are compared as numbers: 9 is below 10, though as text "10" sorts before "9".
    EXPECT_TRUE(Version("5.6.9f3").IsLess(Version("5.6.10f1")));
    EXPECT_FALSE(Version("5.6.10f1").IsLess(Version("5.6.9f3")));
    EXPECT_FALSE(Version("5.6.3f1").IsLess(Version("5.6.3f1")));
    // The type decides first, b (1) before f (2), so the larger last number 9 does not matter.
    EXPECT_TRUE(Version("5.6.3b9").IsLess(Version("5.6.3f1")));
}

TEST(EngineVersion, TheEngineIs563f1)
{
    EXPECT_EQ(GetEngineVersion(), (EngineVersion{5, 6, 3, 2, 1}));
}
}  // namespace engine_version_tests
