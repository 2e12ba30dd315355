/*
 * Checks the start-up marks: how they are recorded and counted, and when they are printed. The
 * marks and the OMBRA_STARTUP_TIMINGS variable belong to the whole process, so the fixture resets
 * both after each case. One mark is there before a case takes its own, and the expected counts
 * include it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/CoreServices/Startup/StartupTimings.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace startup_timings_tests
{
// Sets or clears the switch variable for its lifetime, and forgets the marks
// the case took.
class TimingsFixture : public ::testing::Test
{
protected:
    void SetUp() override { ResetStartupTimings(); }
    void TearDown() override
    {
        unsetenv("OMBRA_STARTUP_TIMINGS");
        ResetStartupTimings();
    }
};

TEST_F(TimingsFixture, MarksFollowTheStaticInitialisersMarkInOrder)
{
    StartupTimingMark("engine start");
    StartupTimingMark("start-up row installed", "file system");
    std::size_t count = 0;
    const StartupTimingEntry* marks = GetStartupTimings(count);
    // Two marks were taken here; the third is the one for static initialisers, which is present
    // after a reset and always comes first.
    ASSERT_EQ(count, 3u);
    EXPECT_NE(std::string(marks[0].phase).find("dynamic loader"), std::string::npos);
    EXPECT_STREQ(marks[1].phase, "engine start");
    EXPECT_EQ(marks[1].detail, nullptr);
    EXPECT_STREQ(marks[2].detail, "file system");
    // Equal times are allowed, as two marks can fall within one tick of the clock.
    EXPECT_LE(marks[0].steadyNanoseconds, marks[1].steadyNanoseconds);
    EXPECT_LE(marks[1].steadyNanoseconds, marks[2].steadyNanoseconds);
}

TEST_F(TimingsFixture, TheTableIsPrintedOnlyWhenAsked)
{
    struct Case
    {
        const char* variable;  // null: unset
        bool printed;
    };
    // Unset, empty and "0" all mean off. The variable changes on each turn of the loop, so the
    // switch has to be read at each call and not remembered.
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    StartupTimingMark("start-up row installed", "job system");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variable != nullptr ? c.variable : "(unset)");
        if (c.variable != nullptr)
            setenv("OMBRA_STARTUP_TIMINGS", c.variable, 1);
        else
            unsetenv("OMBRA_STARTUP_TIMINGS");
        EXPECT_EQ(StartupTimingsRequested(), c.printed);
        // A new capture for each case keeps one printed table out of the next check.
        ReportCapture capture;
        PrintStartupTimings();
        const std::string console = capture.Console();
        if (!c.printed)
        {
            EXPECT_EQ(console, "");
            continue;
        }
        EXPECT_NE(console.find("Start-up timings in ms"), std::string::npos);
        EXPECT_NE(console.find("  start-up row installed: job system\n"), std::string::npos);
        EXPECT_EQ(console.find("not kept"), std::string::npos);
    }
}

TEST_F(TimingsFixture, MarksPastTheCapacityAreCountedNotKept)
{
    setenv("OMBRA_STARTUP_TIMINGS", "1", 1);
    for (std::size_t i = 0; i < kMaxStartupTimingMarks + 2; ++i)
        StartupTimingMark("frame");
    std::size_t count = 0;
    GetStartupTimings(count);
    EXPECT_EQ(count, kMaxStartupTimingMarks);
    ReportCapture capture;
    PrintStartupTimings();
    // The first mark plus kMaxStartupTimingMarks + 2 frames make three more than fit, hence 3.
    EXPECT_NE(capture.Console().find("(3 later marks were not kept)\n"), std::string::npos);
}
}  // namespace startup_timings_tests
