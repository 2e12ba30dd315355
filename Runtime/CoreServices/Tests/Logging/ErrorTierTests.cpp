/*
 * Exercises the printf-style report calls, the assertion macros and the thread roles, mostly by
 * raising a report while a ReportCapture is alive and reading back what it recorded. The fatal
 * case runs as a death test because it ends the process. Checks that need working assertions are
 * compiled in only when OMBRA_ASSERTS is set.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

namespace error_tier_tests
{
// For a negative value the macro reports and returns -1 from this function; otherwise control
// falls through, so 4 gives 8 and -3 gives -1.
int ParseCount(int value)
{
    OMBRA_REPORT_RETURN_IF(value < 0, -1, kModeSevereError, "Count %d is negative", value);
    return value * 2;
}

TEST(ErrorTiers, ReportFormatFillsFileAndLineOneWay)
{
    ReportCapture capture;
    // Must stay directly above the ReportFormat call, because the expected number is this line
    // plus one.
    const int line = __LINE__ + 1;
    ReportFormat(kModeWarning, 42, "%s has %d items", "list", 3);
    ErrorStringFormat("bad value %x", 255);
    const auto reports = capture.Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].message, "list has 3 items");
    EXPECT_EQ(reports[0].mode, kModeWarning);
    EXPECT_EQ(reports[0].instanceID, 42);
    EXPECT_EQ(reports[0].file, "");
    EXPECT_EQ(reports[0].line, line);
    EXPECT_EQ(reports[1].message, "bad value ff");
    EXPECT_EQ(reports[1].type, kLogTypeError);
}

TEST(ErrorTiers, ReportReturnIfReportsOnlyWhenTheConditionHolds)
{
    ReportCapture capture;
    EXPECT_EQ(ParseCount(4), 8);
    EXPECT_TRUE(capture.Reports().empty());
    EXPECT_EQ(ParseCount(-3), -1);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Count -3 is negative");
    EXPECT_EQ(capture.Reports()[0].mode, kModeSevereError);
}

TEST(ErrorTiers, AssertsNameTheCallersFault)
{
#if OMBRA_ASSERTS
    ReportCapture capture;
    AssertFormatMsg(1 + 1 == 3, "expected %d", 3);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "expected 3");
    EXPECT_EQ(capture.Reports()[0].mode, kModeAssert);
    EXPECT_NE(capture.Reports()[0].file, "");
#endif
}

TEST(ErrorTiersDeathTest, FatalErrorPrintsAndAborts)
{
    EXPECT_DEATH(FatalError("heap %s", "corrupted"), "Fatal error: heap corrupted");
}

// The function's name is part of the expected message, so a rename must change that string too.
// The attribute covers builds where the calls are compiled out.
[[maybe_unused]] void CalledOnTheRenderThread()
{
    ASSERT_RENDER_THREAD();
}

TEST(ThreadRoles, RolesBelongToTheirThreadAndAssertionsNameTheFunction)
{
    EXPECT_TRUE(CurrentThreadHasRole(ThreadRole::Main));
    EXPECT_TRUE(CurrentThreadHasRole(ThreadRole::Any));
    EXPECT_FALSE(CurrentThreadHasRole(ThreadRole::Render));
    // Each flag starts as the opposite of its expected value, so a worker that never wrote it
    // would fail the test.
    bool workerIsMain = true, workerIsRender = false, workerAfterScope = true;
    std::thread([&] {
        workerIsMain = CurrentThreadHasRole(ThreadRole::Main);
        {
            ScopedThreadRole role(ThreadRole::Render);
            workerIsRender = CurrentThreadHasRole(ThreadRole::Render);
        }
        workerAfterScope = CurrentThreadHasRole(ThreadRole::Render);
    }).join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_TRUE(workerIsRender);
    EXPECT_FALSE(workerAfterScope);

#if OMBRA_ASSERTS
    ReportCapture capture;
    CalledOnTheRenderThread();
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "CalledOnTheRenderThread may only be called on the render thread");
    {
        // With the role held the assertion passes, so the count stays at the one report made
        // above.
        ScopedThreadRole role(ThreadRole::Render);
        CalledOnTheRenderThread();
    }
    EXPECT_EQ(capture.Reports().size(), 1u);
#endif
}
}  // namespace error_tier_tests
