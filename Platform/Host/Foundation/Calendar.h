#pragma once
// Calendar: the platform's calendars by identifier, the units dates are
// reckoned in, and date arithmetic in a calendar at a time zone's
// wall-clock time (over ICU).
//
// Contract:
// - The identifiers are the platform's texts ("gregorian", "buddhist", ...,
//   "iso8601"); WithIdentifier knows exactly these. Current is the user's
//   calendar: the Gregorian one.
// - CalendarUnit holds the platform's unit values; a date's repeat interval
//   is one of them (0: none).
// - DateByAdding steps a date by whole units as the calendar counts them at
//   the zone's wall-clock time: a day later is the same time of day on the
//   next day also across a change to or from summer time, a month later
//   keeps the day of the month where the month has it (else its last day).
//   Week-like units (week, week of year, week of month, weekday) step whole
//   weeks, a quarter three months. Nothing for 0 or a value that is not
//   one unit.
// Plain value; any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Host/Foundation/TimeZone.h"

namespace host
{

enum CalendarUnit : uint64_t
{
    kCalendarUnitEra = 2,
    kCalendarUnitYear = 4,
    kCalendarUnitMonth = 8,
    kCalendarUnitDay = 16,
    kCalendarUnitHour = 32,
    kCalendarUnitMinute = 64,
    kCalendarUnitSecond = 128,
    kCalendarUnitWeek = 256,
    kCalendarUnitWeekday = 512,
    kCalendarUnitWeekdayOrdinal = 1024,
    kCalendarUnitQuarter = 2048,
    kCalendarUnitWeekOfMonth = 4096,
    kCalendarUnitWeekOfYear = 8192,
    kCalendarUnitYearForWeekOfYear = 16384,
};

inline constexpr const char* kCalendarIdentifierGregorian = "gregorian";
inline constexpr const char* kCalendarIdentifierBuddhist = "buddhist";
inline constexpr const char* kCalendarIdentifierChinese = "chinese";
inline constexpr const char* kCalendarIdentifierHebrew = "hebrew";
inline constexpr const char* kCalendarIdentifierIslamic = "islamic";
inline constexpr const char* kCalendarIdentifierIslamicCivil = "islamic-civil";
inline constexpr const char* kCalendarIdentifierJapanese = "japanese";
inline constexpr const char* kCalendarIdentifierRepublicOfChina = "roc";
inline constexpr const char* kCalendarIdentifierPersian = "persian";
inline constexpr const char* kCalendarIdentifierIndian = "indian";
inline constexpr const char* kCalendarIdentifierISO8601 = "iso8601";

class Calendar
{
public:
    static std::optional<Calendar> WithIdentifier(const std::string& identifier);
    static Calendar Current() { return Calendar(kCalendarIdentifierGregorian); }

    const std::string& GetIdentifier() const { return m_Identifier; }
    // The date `count` units after `date` (seconds since the reference
    // date), or nothing for a value that is not one unit.
    std::optional<double> DateByAdding(uint64_t unit, int32_t count, double date, const TimeZone& zone) const;

    bool operator==(const Calendar& other) const = default;

private:
    explicit Calendar(std::string identifier) : m_Identifier(std::move(identifier)) {}
    std::string m_Identifier;
};

}  // namespace host
