/*
 * Steps dates by calendar units through ICU. DateByAdding finds the unit's ICU field and the
 * calendar's ICU name in two tables, opens an IcuCalendar for the zone, sets the date, adds and
 * reads the result back. IcuCalendar owns the ICU handle for that one call and converts between
 * the host's seconds since 2001 and ICU's milliseconds since 1970.
 */
#include "Platform/Host/Foundation/Calendar.h"

#include <unicode/ustring.h>

#include <cmath>
#include <vector>

#include "Platform/Host/Foundation/Date.h"
#include "Platform/Host/Foundation/IcuCalendar.h"

namespace host
{

// --- IcuCalendar -------------------------------------------------------------------------

IcuCalendar::IcuCalendar(const std::string& zone, const char* calendarType)
{
    // The vector starts zeroed, so the extra element ends the ID and gives an empty name a buffer
    // too.
    std::vector<UChar> zoneID(zone.size() + 1);
    u_uastrncpy(zoneID.data(), zone.c_str(), int32_t(zone.size()));
    // The keyword picks the calendar, as in "en_US@calendar=hebrew"; UCAL_DEFAULT below leaves the
    // choice to it.
    const std::string locale = std::string("en_US@calendar=") + calendarType;
    UErrorCode status = U_ZERO_ERROR;
    m_Calendar = ucal_open(zoneID.data(), int32_t(zone.size()), locale.c_str(), UCAL_DEFAULT, &status);
    if (U_FAILURE(status) && m_Calendar != nullptr)
    {
        ucal_close(m_Calendar);
        m_Calendar = nullptr;
    }
}

IcuCalendar::~IcuCalendar()
{
    if (m_Calendar != nullptr)
        ucal_close(m_Calendar);
}

double IcuCalendar::MillisecondsOf(double date)
{
    // The reference date itself, 0, becomes 978307200000.
    return (date + kSecondsFrom1970ToReferenceDate) * 1000.0;
}

double IcuCalendar::DateOf(double milliseconds)
{
    return milliseconds / 1000.0 - kSecondsFrom1970ToReferenceDate;
}

// --- Calendar ----------------------------------------------------------------------------

namespace
{
// The platform's identifiers with ICU's names of the same calendars.
struct KnownCalendar
{
    const char* identifier;
    const char* icuType;
};
constexpr KnownCalendar kKnownCalendars[] = {
    {kCalendarIdentifierGregorian, "gregorian"}, {kCalendarIdentifierBuddhist, "buddhist"},
    {kCalendarIdentifierChinese, "chinese"},     {kCalendarIdentifierHebrew, "hebrew"},
    {kCalendarIdentifierIslamic, "islamic"},     {kCalendarIdentifierIslamicCivil, "islamic-civil"},
    {kCalendarIdentifierJapanese, "japanese"},   {kCalendarIdentifierRepublicOfChina, "roc"},
    {kCalendarIdentifierPersian, "persian"},     {kCalendarIdentifierIndian, "indian"},
    {kCalendarIdentifierISO8601, "iso8601"},
};

const KnownCalendar* FindCalendar(const std::string& identifier)
{
    // The match is exact and case-sensitive.
    for (const KnownCalendar& known : kKnownCalendars)
        if (identifier == known.identifier)
            return &known;
    return nullptr;
}

// The ICU field a unit steps, and how many of it make one unit.
struct UnitStep
{
    uint64_t unit;
    UCalendarDateFields field;
    int32_t multiple;
};
// Units without an ICU step of their own borrow one: two quarters become six months, a weekday
// steps a whole week and a weekday ordinal a month.
constexpr UnitStep kUnitSteps[] = {
    {kCalendarUnitEra, UCAL_ERA, 1},
    {kCalendarUnitYear, UCAL_YEAR, 1},
    {kCalendarUnitYearForWeekOfYear, UCAL_YEAR_WOY, 1},
    {kCalendarUnitQuarter, UCAL_MONTH, 3},
    {kCalendarUnitMonth, UCAL_MONTH, 1},
    {kCalendarUnitWeekdayOrdinal, UCAL_MONTH, 1},
    {kCalendarUnitWeek, UCAL_WEEK_OF_YEAR, 1},
    {kCalendarUnitWeekOfYear, UCAL_WEEK_OF_YEAR, 1},
    {kCalendarUnitWeekOfMonth, UCAL_WEEK_OF_YEAR, 1},
    {kCalendarUnitWeekday, UCAL_WEEK_OF_YEAR, 1},
    {kCalendarUnitDay, UCAL_DATE, 1},
    {kCalendarUnitHour, UCAL_HOUR_OF_DAY, 1},
    {kCalendarUnitMinute, UCAL_MINUTE, 1},
    {kCalendarUnitSecond, UCAL_SECOND, 1},
};
}  // namespace

std::optional<Calendar> Calendar::WithIdentifier(const std::string& identifier)
{
    if (FindCalendar(identifier) == nullptr)
        return std::nullopt;
    return Calendar(identifier);
}

std::optional<double> Calendar::DateByAdding(uint64_t unit, int32_t count, double date, const TimeZone& zone) const
{
    const UnitStep* step = nullptr;
    // Units are compared whole, so a combination such as 24 (month and day) matches no entry and
    // gives nothing.
    for (const UnitStep& candidate : kUnitSteps)
        if (candidate.unit == unit)
            step = &candidate;
    const KnownCalendar* known = FindCalendar(m_Identifier);
    if (step == nullptr || known == nullptr || !std::isfinite(date))
        return std::nullopt;
    IcuCalendar calendar(zone.GetName(), known->icuType);
    if (!calendar.IsOpen())
        return std::nullopt;
    // ICU calls do nothing once status holds a failure, so one check after the last call covers
    // all three.
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(calendar.Get(), IcuCalendar::MillisecondsOf(date), &status);
    // A negative count steps backwards.
    ucal_add(calendar.Get(), step->field, count * step->multiple, &status);
    const double milliseconds = ucal_getMillis(calendar.Get(), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return IcuCalendar::DateOf(milliseconds);
}

}  // namespace host
