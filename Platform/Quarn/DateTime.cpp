// System.DateTime: calendar readings in ticks, the current local time, adding
// seconds, the conversions between local and universal time and the general
// text form.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "Platform/Quarn/Corlib.h"

namespace quarn
{
namespace
{
constexpr std::int64_t kDaysTo1970 = 719'162;
// Whole milliseconds AddSeconds may add: one less than the span of the calendar.
constexpr double kMaxMilliseconds = 315'537'897'600'000.0;

// Days since 0001-01-01 of a proleptic Gregorian date (month 1-12).
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day)
{
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = year / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Days since 0000-03-01, less the 306 days up to 0001-01-01.
    return era * 146'097 + dayOfEra - 306;
}

struct CivilDate
{
    std::int64_t year;
    std::int64_t month;
    std::int64_t day;
};

CivilDate CivilFromDays(std::int64_t days)
{
    days += 306;
    const std::int64_t era = days / 146'097;
    const std::int64_t dayOfEra = days - era * 146'097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool IsLeapYear(std::int32_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::int32_t DaysInMonth(std::int32_t year, std::int32_t month)
{
    static constexpr std::int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

std::int64_t ClampTicks(std::int64_t ticks)
{
    return std::clamp<std::int64_t>(ticks, 0, DateTime::kMaxTicks);
}

// The system time zone's offset from universal time (seconds) at a moment
// given in seconds since 1970 UTC.
long LocalOffsetAtUniversalTime(std::int64_t seconds)
{
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    return localtime_r(&moment, &local) != nullptr ? local.tm_gmtoff : 0;
}

// The offset that applies to a local wall-clock reading (seconds since 1970
// as if it were universal time). A reading the clocks skip (the hour a
// change to summer time leaves out) or pass twice takes the offset the
// system resolves it with.
long LocalOffsetAtLocalTime(std::int64_t wallSeconds)
{
    const std::time_t wall = static_cast<std::time_t>(wallSeconds);
    std::tm reading{};
    if (gmtime_r(&wall, &reading) == nullptr)
        return 0;
    reading.tm_isdst = -1;
    const std::time_t universal = std::mktime(&reading);
    // mktime's failure value is also a valid moment; the one-second blind
    // spot at 1969-12-31 23:59:59 UTC is taken as no offset.
    return universal == std::time_t(-1) ? 0 : static_cast<long>(wallSeconds - universal);
}
}  // namespace

DateTime::DateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
                   std::int32_t second, DateTimeKind kind)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        Throw<ArgumentOutOfRangeException>("Year, Month, and Day parameters describe an un-representable DateTime.");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        Throw<ArgumentOutOfRangeException>(
            "Hour, Minute, and Second parameters describe an un-representable DateTime.");
    *this = DateTime(DaysFromCivil(year, month, day) * kTicksPerDay +
                         (std::int64_t(hour) * 3600 + std::int64_t(minute) * 60 + second) * kTicksPerSecond,
                     kind);
}

DateTime DateTime::get_Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    const std::int64_t seconds = std::int64_t(now.tv_sec) + local.tm_gmtoff;
    return DateTime(kDaysTo1970 * kTicksPerDay + seconds * kTicksPerSecond + now.tv_nsec / 100, DateTimeKind::Local);
}

DateTime DateTime::get_UtcNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return DateTime(kDaysTo1970 * kTicksPerDay + std::int64_t(now.tv_sec) * kTicksPerSecond + now.tv_nsec / 100,
                    DateTimeKind::Utc);
}

DateTime DateTime::AddSeconds(double value) const
{
    const double milliseconds = value * 1000.0 + (value >= 0 ? 0.5 : -0.5);
    // Not a number fails both comparisons.
    if (!(milliseconds > -kMaxMilliseconds && milliseconds < kMaxMilliseconds))
        Throw<ArgumentOutOfRangeException>("Value to add was out of range.");
    const std::int64_t added = std::int64_t(milliseconds) * (kTicksPerSecond / 1000);
    const std::int64_t ticks = get_Ticks();
    if (added > kMaxTicks - ticks || added < -ticks)
        Throw<ArgumentOutOfRangeException>("The added or subtracted value results in an un-representable DateTime.");
    return DateTime(ticks + added, get_Kind());
}

DateTime DateTime::ToUniversalTime() const
{
    if (get_Kind() == DateTimeKind::Utc)
        return *this;
    const std::int64_t ticks = get_Ticks();
    const std::int64_t seconds = FloorDivide(ticks, kTicksPerSecond) - kDaysTo1970 * 86'400;
    return DateTime(ClampTicks(ticks - std::int64_t(LocalOffsetAtLocalTime(seconds)) * kTicksPerSecond),
                    DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const
{
    if (get_Kind() == DateTimeKind::Local)
        return *this;
    const std::int64_t ticks = get_Ticks();
    const std::int64_t seconds = FloorDivide(ticks, kTicksPerSecond) - kDaysTo1970 * 86'400;
    return DateTime(ClampTicks(ticks + std::int64_t(LocalOffsetAtUniversalTime(seconds)) * kTicksPerSecond),
                    DateTimeKind::Local);
}

Ref<String> DateTime::ToString() const
{
    const std::int64_t ticks = get_Ticks();
    const std::int64_t days = ticks / kTicksPerDay;
    const std::int64_t secondsOfDay = (ticks % kTicksPerDay) / kTicksPerSecond;
    const CivilDate date = CivilFromDays(days);
    char text[96];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", int(date.month), int(date.day), int(date.year),
                  int(secondsOfDay / 3600), int(secondsOfDay / 60 % 60), int(secondsOfDay % 60));
    return String::New(text);
}

}  // namespace quarn
