// System.DateTime: calendar readings to ticks and back, adding seconds with
// the runtime's rounding and range checks, and the general text form.

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace date_time_tests
{
using quarn::DateTime;

std::string Text(const DateTime& date)
{
    return date.ToString()->ToUtf8();
}

TEST(QuarnDateTime, CalendarReadingsBecomeTicksAndText)
{
    struct Case
    {
        int year, month, day, hour, minute, second;
        std::int64_t ticks;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0, "01/01/0001 00:00:00"},
        {1970, 1, 1, 0, 0, 0, 621355968000000000, "01/01/1970 00:00:00"},
        {2000, 2, 29, 12, 30, 45, 630874242450000000, "02/29/2000 12:30:45"},
        {9999, 12, 31, 23, 59, 59, 3155378975990000000, "12/31/9999 23:59:59"},
    };
    for (const Case& row : cases)
    {
        const DateTime date(row.year, row.month, row.day, row.hour, row.minute, row.second);
        EXPECT_EQ(date.ticks, row.ticks) << row.text;
        EXPECT_EQ(Text(date), row.text);
    }
    EXPECT_EQ(Text(DateTime::get_MinValue()), "01/01/0001 00:00:00");
    EXPECT_EQ(Text(DateTime(DateTime::kMaxTicks)), "12/31/9999 23:59:59");
}

TEST(QuarnDateTime, ReadingsThatDoNotExistRaise)
{
    const int cases[][6] = {
        {0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0}, {2023, 13, 1, 0, 0, 0},
        {2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2023, 4, 31, 0, 0, 0},
        {2023, 1, 1, 24, 0, 0}, {2023, 1, 1, 0, 60, 0}, {2023, 1, 1, 0, 0, -1},
    };
    for (const auto& row : cases)
        EXPECT_TRUE(quarn::testing::Raises<quarn::ArgumentOutOfRangeException>([&] {
            DateTime(row[0], row[1], row[2], row[3], row[4], row[5]);
        })) << row[0]
            << "-" << row[1] << "-" << row[2] << " " << row[3] << ":" << row[4] << ":" << row[5];
}

TEST(QuarnDateTime, AddSecondsRoundsToMillisecondsAndStaysInTheCalendar)
{
    const DateTime epoch(1970, 1, 1, 0, 0, 0);
    struct Case
    {
        double seconds;
        std::int64_t addedTicks;
    };
    const Case cases[] = {
        {86400.0, 86400LL * DateTime::kTicksPerSecond},
        {-1.0, -DateTime::kTicksPerSecond},
        {0.0004, 0},
        {0.0005, 10000},
        {-0.0005, -10000},
        {2147483647.0, 2147483647LL * DateTime::kTicksPerSecond},
    };
    for (const Case& row : cases)
        EXPECT_EQ(epoch.AddSeconds(row.seconds).ticks - epoch.ticks, row.addedTicks) << row.seconds;

    for (const double bad : {1e300, -1e300, std::nan(""), -62135596801.0})
        EXPECT_TRUE(quarn::testing::Raises<quarn::ArgumentOutOfRangeException>([&] { epoch.AddSeconds(bad); })) << bad;
    EXPECT_TRUE(quarn::testing::Raises<quarn::ArgumentOutOfRangeException>(
        [] { DateTime(DateTime::kMaxTicks).AddSeconds(1.0); }));
}

TEST(QuarnDateTime, NowIsTheLocalClockAndFormatsThroughItsOwnMethod)
{
    const std::time_t utc = std::time(nullptr);
    std::tm local{};
    localtime_r(&utc, &local);
    const std::int64_t expected =
        (std::int64_t(utc) + local.tm_gmtoff) * DateTime::kTicksPerSecond + DateTime(1970, 1, 1, 0, 0, 0).ticks;
    EXPECT_LT(std::llabs(DateTime::get_Now().ticks - expected), 5 * DateTime::kTicksPerSecond);

    // Reflection finds the text form, so boxed dates format as dates.
    const quarn::MethodInfo* method = quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<DateTime>(), "ToString", 0);
    ASSERT_NE(method, nullptr);
    DateTime date(2024, 7, 14, 9, 5, 0);
    quarn::Object* text = quarn::ScriptingInvoke(method, &date, nullptr, nullptr);
    EXPECT_EQ(static_cast<quarn::String*>(text)->ToUtf8(), "07/14/2024 09:05:00");
}

}  // namespace date_time_tests
}  // namespace QuarnTests
