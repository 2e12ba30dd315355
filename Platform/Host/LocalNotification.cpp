/*
 * Converts local notifications to and from a dictionary, and keeps the scheduled ones in a sorted,
 * capped list mirrored in a JSON file. Calls that read or change the list start with LoadIfNeeded,
 * which also sets the path that Save writes to, so Save must not run before it. A change is then
 * made in memory, and the whole list is written out again. TakeDue splits the list at a given time
 * and uses NextFireDate to put repeating entries back.
 */
#include "Platform/Host/LocalNotification.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Log.h"
#include "Platform/System/PlatformSystem.h"
#include "Platform/System/StoredFiles.h"

namespace host
{

// --- the dictionary form ---------------------------------------------------------------------

namespace
{
constexpr size_t kMaxScheduleFileBytes = 1 << 20;
// A repeating notification that missed more fire dates than this (while the
// application was not running) is dropped instead of stepped further.
constexpr int kMaxRepeatSteps = 100'000;

void SetText(Value& dictionary, const char* key, const std::optional<std::string>& text)
{
    if (text)
        dictionary.Set(key, Value::Text(*text));
}

bool ReadText(const Value& value, std::optional<std::string>& text)
{
    if (value.GetKind() != Value::Kind::Text)
        return false;
    text = value.AsText();
    return true;
}

bool IsNumber(const Value& value)
{
    // Infinities and NaN are refused: a NaN fire date would break the ordering that SortBySoonest
    // relies on.
    return value.GetKind() == Value::Kind::Integer ||
           (value.GetKind() == Value::Kind::Real && std::isfinite(value.AsReal()));
}

double NumberOf(const Value& value)
{
    // Call this only after IsNumber has accepted the value; any kind but Integer is read as a
    // real.
    return value.GetKind() == Value::Kind::Integer ? double(value.AsInteger()) : value.AsReal();
}

// The reason one entry of the dictionary form is wrong, or empty when it was read.
std::string ReadEntry(const std::string& key, const Value& value, LocalNotification& notification)
{
    const auto textKey = [&](std::optional<std::string>& text) {
        return ReadText(value, text) ? "" : key + " must be a text";
    };
    if (key == "fireDate")
    {
        if (!IsNumber(value))
            return "fireDate must be a number of seconds since 2001-01-01";
        notification.fireDate = NumberOf(value);
        return "";
    }
    if (key == "timeZone")
    {
        if (value.GetKind() != Value::Kind::Text)
            return "timeZone must be a text";
        // The field is assigned even when the lookup fails, which is harmless because FromValue
        // discards its working copy on an error.
        notification.timeZone = TimeZone::WithName(value.AsText());
        return notification.timeZone ? "" : "timeZone '" + value.AsText() + "' is not in the time-zone database";
    }
    if (key == "repeatInterval")
    {
        // The check for negative numbers comes before the cast, which would turn -1 into a huge
        // unsigned interval.
        if (value.GetKind() != Value::Kind::Integer || value.AsInteger() < 0)
            return "repeatInterval must be a whole number from 0";
        notification.repeatInterval = uint64_t(value.AsInteger());
        return "";
    }
    if (key == "repeatCalendar")
    {
        if (value.GetKind() != Value::Kind::Text)
            return "repeatCalendar must be a text";
        notification.repeatCalendar = Calendar::WithIdentifier(value.AsText());
        return notification.repeatCalendar ? "" : "repeatCalendar '" + value.AsText() + "' is not a calendar";
    }
    if (key == "alertBody")
        return textKey(notification.alertBody);
    if (key == "alertAction")
        return textKey(notification.alertAction);
    if (key == "alertLaunchImage")
        return textKey(notification.alertLaunchImage);
    if (key == "soundName")
        return textKey(notification.soundName);
    if (key == "hasAction")
    {
        if (value.GetKind() != Value::Kind::Boolean)
            return "hasAction must be true or false";
        notification.hasAction = value.AsBoolean();
        return "";
    }
    if (key == "applicationIconBadgeNumber")
    {
        if (value.GetKind() != Value::Kind::Integer)
            return "applicationIconBadgeNumber must be a whole number";
        notification.applicationIconBadgeNumber = value.AsInteger();
        return "";
    }
    if (key == "userInfo")
    {
        if (value.GetKind() != Value::Kind::Dictionary)
            return "userInfo must be a dictionary";
        notification.userInfo = value;
        return "";
    }
    return "unknown key '" + key + "'";
}
}  // namespace

Value LocalNotification::ToValue() const
{
    Value dictionary = Value::Dictionary();
    // Unset optional fields are left out instead of written as null, since FromValue would reject
    // a null fireDate; an absent key leaves the field unset when read back.
    if (fireDate)
        dictionary.Set("fireDate", Value::Real(*fireDate));
    if (timeZone)
        dictionary.Set("timeZone", Value::Text(timeZone->GetName()));
    if (repeatInterval != 0)
        dictionary.Set("repeatInterval", Value::Integer(int64_t(repeatInterval)));
    if (repeatCalendar)
        dictionary.Set("repeatCalendar", Value::Text(repeatCalendar->GetIdentifier()));
    SetText(dictionary, "alertBody", alertBody);
    SetText(dictionary, "alertAction", alertAction);
    dictionary.Set("hasAction", Value::Boolean(hasAction));
    SetText(dictionary, "alertLaunchImage", alertLaunchImage);
    dictionary.Set("applicationIconBadgeNumber", Value::Integer(applicationIconBadgeNumber));
    SetText(dictionary, "soundName", soundName);
    if (!userInfo.IsNull())
        dictionary.Set("userInfo", userInfo);
    return dictionary;
}

bool LocalNotification::FromValue(const Value& value, LocalNotification& notification, std::string& error)
{
    if (value.GetKind() != Value::Kind::Dictionary)
    {
        error = "a local notification is a dictionary (a JSON object)";
        return false;
    }
    // Entries are read into a local object, so a failure halfway leaves the caller's notification
    // untouched.
    LocalNotification read;
    for (const auto& [key, entry] : value.AsDictionary())
    {
        std::string reason = ReadEntry(key, entry, read);
        if (!reason.empty())
        {
            error = std::move(reason);
            return false;
        }
    }
    notification = std::move(read);
    return true;
}

// --- the schedule ----------------------------------------------------------------------------

namespace
{
// When a notification fires: its fire date, or at once without one.
double FiresAt(const LocalNotification& notification)
{
    // Minus infinity sorts ahead of real dates and is not later than any finite `now`, so an
    // undated notification goes out at the next TakeDue.
    return notification.fireDate.value_or(-std::numeric_limits<double>::infinity());
}

void SortBySoonest(std::vector<LocalNotification>& notifications)
{
    // The sort is stable, so notifications with the same fire date keep the order in which they
    // were scheduled.
    std::stable_sort(notifications.begin(), notifications.end(),
                     [](const LocalNotification& a, const LocalNotification& b) { return FiresAt(a) < FiresAt(b); });
}

// The first fire date of a repeating notification after `now`, if it has one.
std::optional<double> NextFireDate(const LocalNotification& notification, double now)
{
    // Without a fire date there is nothing to step from, so such a notification fires once even if
    // it has an interval.
    if (notification.repeatInterval == 0 || !notification.fireDate)
        return std::nullopt;
    double date = *notification.fireDate;
    // Units of fixed length step in one go, however many were missed.
    const double fixed = notification.repeatInterval == kCalendarUnitSecond   ? 1.0
                         : notification.repeatInterval == kCalendarUnitMinute ? 60.0
                         : notification.repeatInterval == kCalendarUnitHour   ? 3600.0
                                                                              : 0.0;
    if (fixed > 0.0)
    {
        // With a date of 100, `now` at 250 and a minute interval, floor(150 / 60) + 1 gives 3
        // steps and the date 280. If `now` equals the date the result is 1 step, so the new date
        // is strictly later.
        const double steps = std::floor((now - date) / fixed) + 1.0;
        date += std::max(steps, 1.0) * fixed;
        return date > now ? std::optional<double>(date) : std::nullopt;
    }
    // The defaults are looked up on each call and not stored, so a notification without its own
    // zone follows the system's current one.
    const Calendar calendar = notification.repeatCalendar.value_or(Calendar::Current());
    const TimeZone zone = notification.timeZone.value_or(TimeZone::System());
    // Other units can vary in length, so the calendar steps them one at a time: a daily
    // notification last set two and a half days ago takes three steps.
    for (int step = 0; step < kMaxRepeatSteps && date <= now; ++step)
    {
        const std::optional<double> next = calendar.DateByAdding(notification.repeatInterval, 1, date, zone);
        // A step that fails or does not move forward ends the repetition, since the loop would
        // otherwise spin without progress until its limit.
        if (!next || *next <= date)
            return std::nullopt;
        date = *next;
    }
    return date > now ? std::optional<double>(date) : std::nullopt;
}
}  // namespace

LocalNotificationSchedule& LocalNotificationSchedule::Shared()
{
    static LocalNotificationSchedule schedule;
    return schedule;
}

// Found without making the folders: a run that schedules nothing leaves
// no trace (the save makes them).
std::string LocalNotificationSchedule::FilePath() const
{
    // An empty path means there is no place to store the schedule: loading then gives an empty
    // list, Save does nothing, and the list lives in memory only.
    const std::string root = GetApplicationFoldersRoot();
    return root.empty() ? "" : root + "/Library/LocalNotifications.json";
}

void LocalNotificationSchedule::LoadIfNeeded()
{
    const std::string path = FilePath();
    // The path is worked out anew on each call, so a changed root is noticed here. The list held
    // for the old path is then cleared and replaced by what the new file holds.
    if (m_Loaded && path == m_Path)
        return;
    m_Loaded = true;
    m_Path = path;
    m_Scheduled.clear();
    if (path.empty())
        return;
    std::string text, error;
    RemoveStaleTemporaries(path);
    const StoredFileRead read = ReadFileBounded(path, kMaxScheduleFileBytes, text, error);
    if (read == StoredFileRead::Missing)
        return;
    Value stored;
    if (read == StoredFileRead::Read && ParseTypedJsonValue(text, stored, error) &&
        stored.GetKind() == Value::Kind::List)
    {
        for (const Value& entry : stored.AsList())
        {
            LocalNotification notification;
            // One bad entry costs only itself; the others are kept, and the next Save writes the
            // file without it.
            if (LocalNotification::FromValue(entry, notification, error))
                m_Scheduled.push_back(std::move(notification));
            else
                Log("host: a scheduled local notification in %s was dropped: %s", path.c_str(), error.c_str());
        }
        SortBySoonest(m_Scheduled);
        // The file may hold more entries than the cap, and cutting after the sort drops the latest
        // ones.
        if (m_Scheduled.size() > kMaxScheduled)
            m_Scheduled.resize(kMaxScheduled);
        return;
    }
    // The error can still be empty at this point, for instance when the text parsed well but was
    // not a list.
    if (error.empty())
        error = read == StoredFileRead::TooLarge ? "the file is too large" : "the file holds no list";
    // The damaged file is moved away now because the next Save writes to this same path and would
    // replace its contents.
    const std::string aside = SetFileAside(path);
    Log("host: the scheduled local notifications in %s are damaged (%s); starting empty%s%s", path.c_str(),
        error.c_str(), aside.empty() ? "" : ", the file was kept as ", aside.c_str());
}

void LocalNotificationSchedule::Save()
{
    // Uses the path the list was loaded for, not a fresh FilePath, so a list is not written under
    // a root it did not come from.
    const std::string& path = m_Path;
    if (path.empty())
        return;
    Value::ListItems entries;
    for (const LocalNotification& notification : m_Scheduled)
        entries.push_back(notification.ToValue());
    std::string error;
    // A failed write is only logged. The list in memory stays as it is, and a later Save writes
    // all of it again.
    if (!WriteFileAtomically(path, WriteTypedJsonValue(Value::List(std::move(entries))) + "\n", error))
        Log("host: the scheduled local notifications were not saved: %s", error.c_str());
}

void LocalNotificationSchedule::Schedule(const LocalNotification& notification)
{
    LoadIfNeeded();
    m_Scheduled.push_back(notification);
    // Sorting before the cut means the new notification can itself be the one dropped: with 64
    // already scheduled, a 65th that fires last, or ties with the last, is not kept.
    SortBySoonest(m_Scheduled);
    if (m_Scheduled.size() > kMaxScheduled)
        m_Scheduled.resize(kMaxScheduled);
    Save();
}

void LocalNotificationSchedule::Cancel(const LocalNotification& notification)
{
    LoadIfNeeded();
    // Equality includes the fire date, so after TakeDue has moved a repeating notification on,
    // only a copy with the new date matches. The file is rewritten only if something was removed.
    if (std::erase(m_Scheduled, notification) != 0)
        Save();
}

void LocalNotificationSchedule::CancelAll()
{
    LoadIfNeeded();
    if (m_Scheduled.empty())
        return;
    m_Scheduled.clear();
    Save();
}

std::vector<LocalNotification> LocalNotificationSchedule::GetScheduled()
{
    LoadIfNeeded();
    return m_Scheduled;
}

// With `now` at 250, a notification at 100 repeating each minute and a single one at 300, this
// returns the first with its date of 100 and keeps entries at 280 and 300. Several missed dates
// give one delivery, not one for each.
std::vector<LocalNotification> LocalNotificationSchedule::TakeDue(double now)
{
    LoadIfNeeded();
    std::vector<LocalNotification> due;
    std::vector<LocalNotification> kept;
    for (LocalNotification& notification : m_Scheduled)
    {
        if (FiresAt(notification) > now)
        {
            kept.push_back(std::move(notification));
            continue;
        }
        // This is a copy, not a move, because the entry is still needed below to work out and
        // store its next date.
        due.push_back(notification);
        if (const std::optional<double> next = NextFireDate(notification, now))
        {
            notification.fireDate = next;
            kept.push_back(std::move(notification));
        }
    }
    m_Scheduled = std::move(kept);
    // When nothing is due, the kept list equals the old one in content and order, so polling often
    // costs no file write.
    if (!due.empty())
    {
        // A new date can fall behind later entries, for example 280 after one at 260, so the order
        // must be restored before saving.
        SortBySoonest(m_Scheduled);
        Save();
    }
    return due;
}

void LocalNotificationSchedule::Reload()
{
    // Clearing the flag is enough to force a read at the next call, even though the path is
    // unchanged. Without a storage path the entries are simply gone.
    m_Loaded = false;
    m_Scheduled.clear();
}

}  // namespace host
