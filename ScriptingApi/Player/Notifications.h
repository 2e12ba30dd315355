#pragma once
// OmbraEngine.iOS.LocalNotification and RemoteNotification: a notification
// of the operating system as scripts see it — one a script creates and fills
// for the platform to schedule, and a read-only view of a pushed one — with
// the calendar codes of a repeating one.
//
// Contract:
// - Each keeps its native notification's address in its first (only) field,
//   0 once destroyed. A LocalNotification makes its native notification when
//   it is constructed; the collector's finaliser of either class destroys
//   the native one (a second Destroy frees nothing). Nothing in this library
//   makes a RemoteNotification's native record: the platform layer does.
// - The fire date crosses as seconds since 2001-01-01 00:00:00 UTC: a date
//   set is taken to universal time first (an unspecified one counts as
//   local); one read back is that universal time, of unspecified kind,
//   equal to the one set to within 100 nanoseconds.
// - userInfo is a System.Collections.IDictionary (here a Ref<Object>): the
//   platform layer converts it in either direction and raises
//   OmbraException "Invalid key/value type." for what it cannot convert.
// Main thread.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine::iOS
{

// The units a local notification repeats by (the platform's values).
enum class CalendarUnit : std::int32_t
{
    Era = 2,
    Year = 4,
    Month = 8,
    Day = 16,
    Hour = 32,
    Minute = 64,
    Second = 128,
    Week = 256,
    Weekday = 512,
    WeekdayOrdinal = 1024,
    Quarter = 2048,
};
QUARN_ENUM("OmbraEngine.iOS", CalendarUnit);

// The calendars a repeating notification reckons in.
enum class CalendarIdentifier : std::int32_t
{
    GregorianCalendar = 0,
    BuddhistCalendar = 1,
    ChineseCalendar = 2,
    HebrewCalendar = 3,
    IslamicCalendar = 4,
    IslamicCivilCalendar = 5,
    JapaneseCalendar = 6,
    RepublicOfChinaCalendar = 7,
    PersianCalendar = 8,
    IndianCalendar = 9,
    ISO8601Calendar = 10,
};
QUARN_ENUM("OmbraEngine.iOS", CalendarIdentifier);

class LocalNotification final : public quarn::Object
{
public:
    // The ticks of 2001-01-01 00:00:00 UTC, the platform's reference date.
    static std::int64_t s_ReferenceDateTicks;

    LocalNotification();
    ~LocalNotification() noexcept(false);

    quarn::DateTime get_fireDate();
    void set_fireDate(quarn::DateTime value);
    quarn::Ref<quarn::String> get_timeZone();
    void set_timeZone(quarn::Ref<quarn::String> value);
    CalendarUnit get_repeatInterval();
    void set_repeatInterval(CalendarUnit value);
    CalendarIdentifier get_repeatCalendar();
    void set_repeatCalendar(CalendarIdentifier value);
    quarn::Ref<quarn::String> get_alertBody();
    void set_alertBody(quarn::Ref<quarn::String> value);
    quarn::Ref<quarn::String> get_alertAction();
    void set_alertAction(quarn::Ref<quarn::String> value);
    bool get_hasAction();
    void set_hasAction(bool value);
    quarn::Ref<quarn::String> get_alertLaunchImage();
    void set_alertLaunchImage(quarn::Ref<quarn::String> value);
    std::int32_t get_applicationIconBadgeNumber();
    void set_applicationIconBadgeNumber(std::int32_t value);
    quarn::Ref<quarn::String> get_soundName();
    void set_soundName(quarn::Ref<quarn::String> value);
    static quarn::Ref<quarn::String> get_defaultSoundName();
    quarn::Ref<quarn::Object> get_userInfo();
    void set_userInfo(quarn::Ref<quarn::Object> value);

    void* notificationWrapper = nullptr;

    QUARN_CLASS("OmbraEngine.iOS", LocalNotification, quarn::Object)
    {
        QUARN_FIELD(notificationWrapper, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(s_ReferenceDateTicks, quarn::FieldFlags::Private);
        QUARN_METHOD(get_fireDate);
        QUARN_METHOD(set_fireDate);
        QUARN_METHOD(get_timeZone);
        QUARN_METHOD(set_timeZone);
        QUARN_METHOD(get_repeatInterval);
        QUARN_METHOD(set_repeatInterval);
        QUARN_METHOD(get_repeatCalendar);
        QUARN_METHOD(set_repeatCalendar);
        QUARN_METHOD(get_alertBody);
        QUARN_METHOD(set_alertBody);
        QUARN_METHOD(get_alertAction);
        QUARN_METHOD(set_alertAction);
        QUARN_METHOD(get_hasAction);
        QUARN_METHOD(set_hasAction);
        QUARN_METHOD(get_alertLaunchImage);
        QUARN_METHOD(set_alertLaunchImage);
        QUARN_METHOD(get_applicationIconBadgeNumber);
        QUARN_METHOD(set_applicationIconBadgeNumber);
        QUARN_METHOD(get_soundName);
        QUARN_METHOD(set_soundName);
        QUARN_METHOD(get_defaultSoundName);
        QUARN_METHOD(get_userInfo);
        QUARN_METHOD(set_userInfo);
    }
};

class RemoteNotification final : public quarn::Object
{
public:
    ~RemoteNotification() noexcept(false);

    // Texts are empty, not null, when the notification has none.
    quarn::Ref<quarn::String> get_alertBody();
    bool get_hasAction();
    std::int32_t get_applicationIconBadgeNumber();
    quarn::Ref<quarn::String> get_soundName();
    // A Hashtable of the payload's entries beside "aps" (empty without any).
    quarn::Ref<quarn::Object> get_userInfo();

    void* notificationWrapper = nullptr;

    QUARN_CLASS("OmbraEngine.iOS", RemoteNotification, quarn::Object)
    {
        QUARN_FIELD(notificationWrapper, quarn::FieldFlags::Private);
        QUARN_METHOD(get_alertBody);
        QUARN_METHOD(get_hasAction);
        QUARN_METHOD(get_applicationIconBadgeNumber);
        QUARN_METHOD(get_soundName);
        QUARN_METHOD(get_userInfo);
    }
};

}  // namespace OmbraEngine::iOS
