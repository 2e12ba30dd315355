#pragma once
// LocalNotification: a notification the application schedules for a date
// (the platform's local notification), and the schedule that keeps the
// scheduled ones between runs and hands them to the application when they
// come due.
//
// Contract:
// - A notification is a plain value; two are equal when every property is.
// - The dictionary form (ToValue, FromValue) has the keys "fireDate"
//   (seconds since the reference date), "timeZone" (a zone name of the
//   system's database), "repeatInterval" (a CalendarUnit, 0 for none),
//   "repeatCalendar" (a calendar identifier), "alertBody", "alertAction",
//   "alertLaunchImage", "soundName" (texts), "hasAction" (boolean),
//   "applicationIconBadgeNumber" (integer) and "userInfo" (dictionary); an
//   absent key keeps the default. FromValue is strict: another key, another
//   kind of value or an unknown zone or calendar fails with the reason.
// - The schedule (LocalNotificationSchedule::Shared) keeps at most
//   kMaxScheduled notifications, the soonest to fire, as the platform does;
//   it is kept in the user's Library folder ("LocalNotifications.json" in
//   <application folders' root>/Library, written atomically after each
//   change; none without a root) and read again when the root changes.
//   A file that cannot be read is reported (host log), set aside and the
//   schedule starts empty.
// - A notification fires at its fire date (at once without one). TakeDue
//   hands out the ones due, soonest first: a repeating one stays scheduled
//   with its next fire date after `now` (stepped in its repeat calendar at
//   its time zone's wall-clock time, the system's zone without one), the
//   others leave the schedule. The application loop delivers them to its
//   delegate while the application is not in the background; ones that
//   came due while it was not running make the launch options' notification
//   (the newest of them: the one the user would open the application from).
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Host/Foundation/Calendar.h"
#include "Platform/Host/Foundation/TimeZone.h"
#include "Platform/Host/Foundation/Value.h"

namespace host
{

inline constexpr const char* kLocalNotificationDefaultSoundName = "HostLocalNotificationDefaultSoundName";
// The key of the launch options under which the notification the
// application was opened from is passed (a Value::Pointer to a
// LocalNotification, valid during the launch calls).
inline constexpr const char* kApplicationLaunchOptionsLocalNotificationKey =
    "HostApplicationLaunchOptionsLocalNotificationKey";

struct LocalNotification
{
    std::optional<double> fireDate;  // seconds since the reference date
    std::optional<TimeZone> timeZone;
    uint64_t repeatInterval = 0;  // a CalendarUnit; 0 for none
    std::optional<Calendar> repeatCalendar;
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    bool hasAction = true;
    std::optional<std::string> alertLaunchImage;
    int64_t applicationIconBadgeNumber = 0;
    std::optional<std::string> soundName;
    Value userInfo;  // null or a dictionary

    bool operator==(const LocalNotification& other) const = default;

    Value ToValue() const;
    static bool FromValue(const Value& value, LocalNotification& notification, std::string& error);
};

class LocalNotificationSchedule
{
public:
    static constexpr size_t kMaxScheduled = 64;

    static LocalNotificationSchedule& Shared();

    void Schedule(const LocalNotification& notification);
    // Removes every scheduled notification equal to this one.
    void Cancel(const LocalNotification& notification);
    void CancelAll();
    std::vector<LocalNotification> GetScheduled();

    // --- the application loop ----------------------------------------------------------
    std::vector<LocalNotification> TakeDue(double now);
    // Reads the schedule again from its file, as a new process would.
    void Reload();

private:
    void LoadIfNeeded();
    void Save();
    std::string FilePath() const;

    std::vector<LocalNotification> m_Scheduled;  // soonest first
    std::string m_Path;                          // the file they were read from
    bool m_Loaded = false;
};

}  // namespace host
