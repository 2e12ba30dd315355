// System.DateTime: calendar readings to ticks and back, adding seconds with
// the runtime's rounding and range checks, kinds and the conversions between
// local and universal time, and the general text form.

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace date_time_tests
{
using quarn::DateTime;

// Gives the general text form as a std::string, so it can be compared with a literal.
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
    // A tick is 100 nanoseconds, counted from the start of year 1. 1 January 1970 is 719162 days
    // later, and 719162 * 86400 * 10000000 gives 621355968000000000. The other rows cover the
    // first reading, a leap day in a century year, and the last whole second.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0, "01/01/0001 00:00:00"},
        {1970, 1, 1, 0, 0, 0, 621355968000000000, "01/01/1970 00:00:00"},
        {2000, 2, 29, 12, 30, 45, 630874242450000000, "02/29/2000 12:30:45"},
        {9999, 12, 31, 23, 59, 59, 3155378975990000000, "12/31/9999 23:59:59"},
    };
    for (const Case& row : cases)
    {
        const DateTime date(row.year, row.month, row.day, row.hour, row.minute, row.second);
        EXPECT_EQ(date.get_Ticks(), row.ticks) << row.text;
        EXPECT_EQ(Text(date), row.text);
    }
    EXPECT_EQ(Text(DateTime::get_MinValue()), "01/01/0001 00:00:00");
    // The text has no place for fractions of a second, so the very last tick still reads 23:59:59
    // and does not roll over.
    EXPECT_EQ(Text(DateTime(DateTime::kMaxTicks)), "12/31/9999 23:59:59");
}

TEST(QuarnDateTime, ReadingsThatDoNotExistRaise)
{
    // Every row has one field out of range, so a failure points at a single check. 1900 is
    // divisible by 100 but not by 400, so it has no 29 February, unlike 2000 in the test above.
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
    // Seconds are rounded to whole milliseconds, halves away from zero: 0.0004 s is 0.4 ms and
    // adds nothing, 0.0005 s is 0.5 ms and adds 1 ms, which is 10000 ticks, and -0.0005 mirrors
    // it.
    const Case cases[] = {
        {86400.0, 86400LL * DateTime::kTicksPerSecond},
        {-1.0, -DateTime::kTicksPerSecond},
        {0.0004, 0},
        {0.0005, 10000},
        {-0.0005, -10000},
        {2147483647.0, 2147483647LL * DateTime::kTicksPerSecond},
    };
    for (const Case& row : cases)
        EXPECT_EQ(epoch.AddSeconds(row.seconds).get_Ticks() - epoch.get_Ticks(), row.addedTicks) << row.seconds;

    // The epoch lies 62135596800 seconds after the start of the calendar, so the last value lands
    // one second before it. NaN compares false with everything, so a check that merely looks for
    // values too large or too small would let it through.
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
    // tm_gmtoff is the local offset east of UTC in seconds, with daylight saving included. Adding
    // it turns the UTC clock into the local reading, and the ticks of 1970 move it to the
    // calendar's start.
    const std::int64_t expected =
        (std::int64_t(utc) + local.tm_gmtoff) * DateTime::kTicksPerSecond + DateTime(1970, 1, 1, 0, 0, 0).get_Ticks();
    // std::time drops the fraction and the two clocks are read one after the other, so a few
    // seconds of difference are accepted.
    EXPECT_LT(std::llabs(DateTime::get_Now().get_Ticks() - expected), 5 * DateTime::kTicksPerSecond);

    // Reflection finds the text form, so boxed dates format as dates.
    const quarn::MethodInfo* method = quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<DateTime>(), "ToString", 0);
    ASSERT_NE(method, nullptr);
    DateTime date(2024, 7, 14, 9, 5, 0);
    // The address of the value itself is passed as the instance. ToString takes no arguments, so
    // the argument array is null.
    quarn::Object* text = quarn::ScriptingInvoke(method, &date, nullptr, nullptr);
    EXPECT_EQ(static_cast<quarn::String*>(text)->ToUtf8(), "07/14/2024 09:05:00");
}

// Sets the process's time zone for a scope.
class TimeZoneScope
{
public:
    // Saves the current TZ, then switches the process to the given zone. The environment belongs
    // to the whole process, so scopes must not overlap on different threads.
    explicit TimeZoneScope(const char* zone)
    {
        // Copied into a string, because setenv may invalidate the pointer that getenv returned.
        if (const char* previous = std::getenv("TZ"))
            previous_ = previous;
        // Kept apart from the text, so that a TZ set to an empty string is restored as such and
        // not removed.
        had_ = std::getenv("TZ") != nullptr;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; the destructor does the same after restoring it.
        tzset();
    }
    ~TimeZoneScope()
    {
        if (had_)
            setenv("TZ", previous_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string previous_;
    bool had_ = false;
};

TEST(QuarnDateTime, KindsTravelInTheTopBitsAndDoNotChangeEquality)
{
    using quarn::DateTimeKind;
    const DateTime reference(2001, 1, 1, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(reference.get_Ticks(), 631139040000000000);
    EXPECT_EQ(reference.get_Kind(), DateTimeKind::Utc);
    // The ticks fill the low 62 bits and the kind sits above them, with Utc stored as 1. The
    // largest tick count, about 3.16e18, is below 2^62, about 4.61e18, so the two never overlap.
    EXPECT_EQ(reference.dateData, 631139040000000000ull | (1ull << 62));
    // get_Ticks leaves the kind out, so a date rebuilt from the bare ticks is Unspecified.
    EXPECT_EQ(DateTime(reference.get_Ticks()).get_Kind(), DateTimeKind::Unspecified);
    EXPECT_TRUE(DateTime::SpecifyKind(reference, DateTimeKind::Local) == reference);
    EXPECT_EQ(DateTime::SpecifyKind(reference, DateTimeKind::Local).get_Kind(), DateTimeKind::Local);
    EXPECT_EQ(reference.AddSeconds(1.0).get_Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::get_Now().get_Kind(), DateTimeKind::Local);
}

TEST(QuarnDateTime, UniversalAndLocalTimeFollowTheSystemTimeZone)
{
    using quarn::DateTimeKind;
    const TimeZoneScope paris("Europe/Paris");
    struct Case
    {
        const char* name;
        DateTime date;
        int universalHour;  // of ToUniversalTime
        int localHour;      // of ToLocalTime
    };
    // Paris is two hours ahead of UTC in July and one in January. An unspecified date is taken as
    // local by ToUniversalTime, 12 - 2 = 10, but as universal by ToLocalTime, 12 + 2 = 14. A date
    // already of the wanted kind keeps its hour.
    const Case cases[] = {
        {"summer, unspecified (taken as local)", DateTime(2024, 7, 1, 12, 0, 0), 10, 14},
        {"winter, local", DateTime(2024, 1, 15, 12, 0, 0, DateTimeKind::Local), 11, 12},
        {"summer, universal", DateTime(2024, 7, 1, 12, 0, 0, DateTimeKind::Utc), 12, 14},
    };
    for (const Case& row : cases)
    {
        const DateTime universal = row.date.ToUniversalTime();
        const DateTime local = row.date.ToLocalTime();
        EXPECT_EQ(universal.get_Kind(), DateTimeKind::Utc) << row.name;
        EXPECT_EQ(local.get_Kind(), DateTimeKind::Local) << row.name;
        // Dividing by the ticks of an hour gives whole hours since the calendar began, and the
        // remainder by 24 is the hour of the day.
        EXPECT_EQ(universal.get_Ticks() / (3600 * DateTime::kTicksPerSecond) % 24, row.universalHour) << row.name;
        EXPECT_EQ(local.get_Ticks() / (3600 * DateTime::kTicksPerSecond) % 24, row.localHour) << row.name;
    }
    // Readings at the ends of the calendar stay inside it.
    EXPECT_EQ(DateTime(0).ToUniversalTime().get_Ticks(), 0);
    // Paris is ahead of UTC, so the conversion would pass the last tick; it stops there instead.
    // The check before it is the same at the other end, where the offset would be taken from 0.
    EXPECT_EQ(DateTime(DateTime::kMaxTicks, DateTimeKind::Utc).ToLocalTime().get_Ticks(), DateTime::kMaxTicks);
}

}  // namespace date_time_tests
}  // namespace QuarnTests
