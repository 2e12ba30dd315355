#pragma once
// An ICU calendar of one kind in one time zone, open for a scope. Internal to
// Platform/Host (TimeZone and Calendar reckon through it).

#include <unicode/ucal.h>

#include <string>

namespace host
{

class IcuCalendar
{
public:
    // calendarType: ICU's name of the calendar ("gregorian", "hebrew", ...);
    // zone: a zone name of ASCII characters.
    IcuCalendar(const std::string& zone, const char* calendarType);
    ~IcuCalendar();
    IcuCalendar(const IcuCalendar&) = delete;
    IcuCalendar& operator=(const IcuCalendar&) = delete;

    bool IsOpen() const { return m_Calendar != nullptr; }
    UCalendar* Get() const { return m_Calendar; }
    // Milliseconds since 1970 UTC for a date (seconds since the reference date).
    static double MillisecondsOf(double date);
    static double DateOf(double milliseconds);

private:
    UCalendar* m_Calendar = nullptr;
};

}  // namespace host
