// Local and remote notifications on the host: data and dates as values (and
// their JSON forms), time zones from the system's database, calendar
// arithmetic, the local notification's dictionary form, the schedule kept
// between runs, the headless script's notification commands and what a run
// delivers to its delegate.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/Host/Application.h"
#include "Platform/Host/Device.h"
#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Foundation/Calendar.h"
#include "Platform/Host/Foundation/Date.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Foundation/TimeZone.h"
#include "Platform/Host/HeadlessScript.h"
#include "Platform/Host/LocalNotification.h"
#include "Platform/Host/Tests/HostTestSupport.h"

using namespace host;
using namespace host_test;

namespace local_notification_tests
{
// Turns Unix seconds into the host's dates, which count from the reference date. An argument equal
// to the constant gives 0.0, and earlier moments come out negative.
double DateOf(int64_t secondsSince1970)
{
    return double(secondsSince1970) - kSecondsFrom1970ToReferenceDate;
}

// Looks up a zone that a test relies on. A missing name marks the test as failed but still returns
// UTC, so the caller can go on without reading an empty optional.
TimeZone Zone(const char* name)
{
    std::optional<TimeZone> zone = TimeZone::WithName(name);
    EXPECT_TRUE(zone.has_value()) << name;
    return zone.value_or(TimeZone::UTC());
}
}  // namespace local_notification_tests
using namespace local_notification_tests;

// The same dictionary is written in two ways. The typed form must give back an equal value, with
// kinds and number codes intact; plain JSON has no kinds for data and dates, so they come back as
// a text and a number.
TEST(HostValue, DataAndDatesKeepTheirKindInTheTypedFormAndReadAsTextAndRealInPlainJson)
{
    Value info = Value::Dictionary();
    info.Set("token", Value::Data({0x00, 0xff, 0x10, 0x20}));
    info.Set("when", Value::Date(-1.5));
    info.Set("small", Value::Integer(-7, 's'));
    info.Set("ratio", Value::Real(0.25, 'f'));
    info.Set("list", Value::List({Value::Boolean(true), Value(), Value::Text("ü")}));

    Value back;
    std::string error;
    ASSERT_TRUE(ParseTypedJsonValue(WriteTypedJsonValue(info), back, error)) << error;
    EXPECT_EQ(back, info);
    // The code of a number is part of what the typed form stores: a small integer written with the
    // code s must not return as a wider one.
    EXPECT_EQ(back.Find("small")->TypeCode(), 's');

    ASSERT_TRUE(ParseJsonValue(WriteJsonValue(info), back, error)) << error;
    // Data becomes Base64 in plain JSON. The bytes 00 ff 10 give AP8Q, and the lone 20 gives IA
    // with two padding signs.
    EXPECT_EQ(back.Find("token")->AsText(), "AP8QIA==");
    EXPECT_EQ(back.Find("when")->AsReal(), -1.5);

    // These texts are well-formed JSON and fail on the typed form's own rules: an unknown number
    // code, Base64 that is cut short or padded in the middle, a dictionary key that is not a text,
    // an unknown tag, an object in place of a tagged list and a number given as a boolean.
    const char* damaged[] = {
        "[\"int\", \"q\"]", "[\"data\", \"A\"]", "[\"data\", \"A=BC\"]", "[\"dict\", [[1, null]]]",
        "[\"shape\", 1]",   "{\"a\": 1}",        "[\"bool\", 1]",
    };
    for (const char* text : damaged)
        EXPECT_FALSE(ParseTypedJsonValue(text, back, error)) << text;
}

// A name is refused either because the database has no such zone or because of its form.
// Europe/../Europe/Paris would lead to a real zone file if it were followed as a path, and it must
// still not be found.
TEST(HostTimeZone, NamesAreFoundOnlyInsideTheSystemDatabase)
{
    struct Case
    {
        // A std::string, so that the overlong name can be built in the table.
        std::string name;
        bool found;
    };
    const Case cases[] = {
        {"Europe/Paris", true},
        {"UTC", true},
        {"America/Argentina/Buenos_Aires", true},
        {"Etc/GMT+5", true},
        {"", false},
        {"Nowhere/Town", false},
        {"../../../etc/passwd", false},
        {"/etc/passwd", false},
        {"Europe/../Europe/Paris", false},
        {"Europe//Paris", false},
        {"Europe/Paris/", false},
        {".hidden", false},
        {"zone.tab", false},
        {"Europe", false},  // a folder of the database, not a zone
        {"Europe/Paris\n", false},
        {std::string(200, 'a'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeZone::WithName(c.name).has_value(), c.found) << "'" << c.name << "'";
    EXPECT_EQ(Zone("Europe/Paris").GetName(), "Europe/Paris");
}

// The offset belongs to a date, not to the zone alone, so Paris is asked at two moments of the
// same year.
TEST(HostTimeZone, OffsetsFollowDaylightSavingTime)
{
    const TimeZone paris = Zone("Europe/Paris");
    EXPECT_EQ(paris.SecondsFromGMT(DateOf(1'719'817'200)), 7200) << "2024-07-01, summer time";
    EXPECT_EQ(paris.SecondsFromGMT(DateOf(1'705'312'800)), 3600) << "2024-01-15, winter time";
    // 19800 seconds are five and a half hours, which shows that offsets are not rounded to whole
    // hours.
    EXPECT_EQ(Zone("Asia/Kolkata").SecondsFromGMT(0.0), 19800);
    EXPECT_EQ(TimeZone::UTC().SecondsFromGMT(0.0), 0);
}

// Each step adds one unit to a date and keeps the local time of day, so the distance in seconds
// depends on the clocks and on the length of the month. The table holds Unix seconds, converted on
// the way in and back again for the comparison.
TEST(HostCalendar, DatesStepByUnitsAtTheZonesWallClockTime)
{
    const TimeZone paris = Zone("Europe/Paris");
    const Calendar gregorian = Calendar::Current();
    EXPECT_EQ(gregorian.GetIdentifier(), kCalendarIdentifierGregorian);
    struct Case
    {
        const char* name;
        const char* calendar;
        uint64_t unit;
        int64_t from;      // seconds since 1970
        int64_t expected;  // seconds since 1970
    };
    // Where the target month is shorter, the day is held at its last one. A quarter from 31
    // January at 12:00 ends on 30 April at 12:00: 90 days less one hour, as summer time has begun
    // in between, so 7,772,400 seconds. A weekday steps by seven days, just as a week does.
    const Case cases[] = {
        // 2024-03-30 09:00 CET -> 2024-03-31 09:00 CEST: 23 hours later.
        {"a day across the change to summer time", "gregorian", kCalendarUnitDay, 1'711'785'600, 1'711'868'400},
        {"an hour", "gregorian", kCalendarUnitHour, 1'711'785'600, 1'711'789'200},
        // 2024-01-31 12:00 CET -> 2024-02-29 12:00 CET.
        {"a month from the 31st of January", "gregorian", kCalendarUnitMonth, 1'706'698'800, 1'709'204'400},
        {"a quarter (to the last day of April)", "gregorian", kCalendarUnitQuarter, 1'706'698'800, 1'714'471'200},
        {"a week", "iso8601", kCalendarUnitWeek, 1'706'698'800, 1'707'303'600},
        {"a weekday repeats weekly", "gregorian", kCalendarUnitWeekday, 1'706'698'800, 1'707'303'600},
        // 2024-01-31 (21 Shevat 5784, Shevat has 30 days) -> 21 Adar I = 2024-03-01.
        {"a Hebrew month", "hebrew", kCalendarUnitMonth, 1'706'698'800, 1'709'290'800},
    };
    for (const Case& c : cases)
    {
        const std::optional<Calendar> calendar = Calendar::WithIdentifier(c.calendar);
        ASSERT_TRUE(calendar.has_value()) << c.calendar;
        const std::optional<double> next = calendar->DateByAdding(c.unit, 1, DateOf(c.from), paris);
        // Fatal, because the next line reads the optional.
        ASSERT_TRUE(next.has_value()) << c.name;
        // Adding the constant undoes DateOf, so a mismatch is printed in the same Unix seconds
        // that the table uses.
        EXPECT_EQ(int64_t(*next + kSecondsFrom1970ToReferenceDate), c.expected) << c.name;
    }
    // A month of the Islamic civil calendar has 29 or 30 days (from 2024-05-01,
    // far from a change of the clocks).
    const double may = DateOf(1'714'557'600);
    const std::optional<double> islamic =
        Calendar::WithIdentifier("islamic-civil")->DateByAdding(kCalendarUnitMonth, 1, may, paris);
    ASSERT_TRUE(islamic.has_value());
    // Whole days can be compared exactly here because no clock change falls in the interval; one
    // would add or remove 3600 seconds.
    EXPECT_TRUE(*islamic - may == 29 * 86'400.0 || *islamic - may == 30 * 86'400.0) << *islamic - may;
    EXPECT_FALSE(gregorian.DateByAdding(0, 1, 0.0, paris).has_value()) << "no unit";
    // The unit is a bit mask, but a step takes exactly one bit. Two units together give no date,
    // just as an empty mask does.
    EXPECT_FALSE(gregorian.DateByAdding(kCalendarUnitDay | kCalendarUnitMonth, 1, 0.0, paris).has_value());
    EXPECT_FALSE(Calendar::WithIdentifier("julian").has_value());
    EXPECT_FALSE(Calendar::WithIdentifier("").has_value());
}

// Versions compare part by part as numbers, not as text: 9.10 is above 9.9, and 10.0 is above 9.3.
// Missing parts count as zero, which makes 4 equal to 4.0.0.
TEST(HostDevice, VersionsCompareByTheirNumbers)
{
    struct Case
    {
        const char* version;
        const char* minimum;
        bool atLeast;
    };
    const Case cases[] = {
        {"9.3", "4.0", true}, {"4.0", "4.0", true}, {"3.2", "4.0", false}, {"9.10", "9.9", true},
        {"4", "4.0.0", true}, {"", "0", true},      {"10.0", "9.3", true}, {"9.3", "10", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsVersionAtLeast(c.version, c.minimum), c.atLeast) << c.version << " vs " << c.minimum;
}

// Covers both directions of the dictionary form: a filled notification and a default one must
// survive the round trip, and a wrong type, an unknown name or an unknown key must be refused with
// a message that says which key is at fault.
TEST(HostLocalNotification, TheDictionaryFormReadsBackAndRefusesWhatItDoesNotKnow)
{
    // A field added to LocalNotification should be set here too, with a value other than its
    // default; otherwise losing it on the round trip would go unnoticed.
    LocalNotification full;
    full.fireDate = 12.5;
    full.timeZone = Zone("Europe/Paris");
    full.repeatInterval = kCalendarUnitDay;
    full.repeatCalendar = Calendar::WithIdentifier("hebrew");
    full.alertBody = "Your line is ready";
    full.alertAction = "";
    full.hasAction = false;
    full.alertLaunchImage = "Launch";
    full.applicationIconBadgeNumber = 3;
    full.soundName = kLocalNotificationDefaultSoundName;
    full.userInfo = Value::Dictionary({{"map", Value::Text("London")}});
    LocalNotification back;
    std::string error;
    ASSERT_TRUE(LocalNotification::FromValue(full.ToValue(), back, error)) << error;
    EXPECT_EQ(back, full);
    // The target still holds the full notification from the call above. Comparing it with a
    // default one proves that reading replaces the old contents instead of merging into them.
    ASSERT_TRUE(LocalNotification::FromValue(LocalNotification().ToValue(), back, error)) << error;
    EXPECT_EQ(back, LocalNotification());

    struct Case
    {
        const char* json;
        const char* error;
    };
    // Types are not converted: the number 1 does not pass for true, nor 1.5 for a whole number. An
    // unknown key is an error as well, so a misspelt key cannot be lost in silence.
    const Case cases[] = {
        {"[]", "a local notification is a dictionary (a JSON object)"},
        {"{\"fireDate\": \"soon\"}", "fireDate must be a number of seconds since 2001-01-01"},
        {"{\"timeZone\": \"../etc/passwd\"}", "timeZone '../etc/passwd' is not in the time-zone database"},
        {"{\"repeatInterval\": -1}", "repeatInterval must be a whole number from 0"},
        {"{\"repeatCalendar\": \"julian\"}", "repeatCalendar 'julian' is not a calendar"},
        {"{\"alertBody\": 3}", "alertBody must be a text"},
        {"{\"hasAction\": 1}", "hasAction must be true or false"},
        {"{\"applicationIconBadgeNumber\": 1.5}", "applicationIconBadgeNumber must be a whole number"},
        {"{\"userInfo\": []}", "userInfo must be a dictionary"},
        {"{\"badge\": 1}", "unknown key 'badge'"},
    };
    for (const Case& c : cases)
    {
        Value value;
        // The text has to parse as JSON first, so that the refusal below comes from the
        // notification's own rules and not from the JSON reader.
        ASSERT_TRUE(ParseJsonValue(c.json, value, error)) << c.json;
        EXPECT_FALSE(LocalNotification::FromValue(value, back, error)) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
}

namespace local_notification_tests
{
// A schedule on a folder of its own.
class ScheduleTest : public ::testing::Test
{
protected:
    // The schedule is one object shared by the whole process. What a test leaves in it can reach
    // the next one, so these tests end by cancelling everything.
    LocalNotificationSchedule& Schedule() { return LocalNotificationSchedule::Shared(); }
    // Where the schedule keeps its file under the application folders' root. Tests use the path to
    // see the file appear and to put contents of their own in its place.
    std::string FilePath() const { return m_Folder.Path() + "/Library/LocalNotifications.json"; }

    static LocalNotification At(double date, const char* body)
    {
        LocalNotification notification;
        notification.fireDate = date;
        notification.alertBody = body;
        return notification;
    }
    // Reduces a list to its texts in the same order, so one comparison checks both which
    // notifications are present and how they are sorted.
    static std::vector<std::string> Bodies(const std::vector<LocalNotification>& notifications)
    {
        std::vector<std::string> bodies;
        for (const LocalNotification& notification : notifications)
            bodies.push_back(notification.alertBody.value_or("(none)"));
        return bodies;
    }

    TemporaryFolder m_Folder;
    // The order of these two members matters. The folder must exist before its path becomes the
    // root, and since members are destroyed in reverse, the previous root is back before the
    // folder is deleted.
    ApplicationFoldersScope m_Folders{m_Folder.Path()};
};
}  // namespace local_notification_tests

// Follows three notifications through the file: scheduled out of order, read back, partly taken as
// due and then cancelled. Each Reload stands for a restart, so the checks after it see what was
// written and not just what was in memory.
TEST_F(ScheduleTest, NotificationsOutliveARestartAndLeaveWhenTheyFire)
{
    Schedule().Schedule(At(200.0, "later"));
    Schedule().Schedule(At(100.0, "sooner"));
    LocalNotification repeating = At(50.0, "daily");
    repeating.repeatInterval = kCalendarUnitDay;
    repeating.timeZone = Zone("Europe/Paris");
    // Data and a date are the kinds that plain JSON would turn into a text and a number, so they
    // show that the file uses the typed form.
    repeating.userInfo = Value::Dictionary({{"token", Value::Data({1, 2})}, {"when", Value::Date(3.0)}});
    Schedule().Schedule(repeating);
    ASSERT_TRUE(std::filesystem::exists(FilePath()));

    Schedule().Reload();
    // The list is sorted by fire date, 50, 100 and 200, and not by the order of scheduling.
    EXPECT_EQ(Bodies(Schedule().GetScheduled()), (std::vector<std::string>{"daily", "sooner", "later"}));
    EXPECT_EQ(Schedule().GetScheduled()[0].userInfo, repeating.userInfo) << "data and dates read back";

    // Taking what is due at 150 returns the dates 50 and 100, soonest first, and removes both from
    // the schedule. The repeating one goes back in with its next date.
    EXPECT_EQ(Bodies(Schedule().TakeDue(150.0)), (std::vector<std::string>{"daily", "sooner"}));
    Schedule().Reload();
    const std::vector<LocalNotification> left = Schedule().GetScheduled();
    // The daily notification now fires at 86,450 seconds, after the one at 200, so it has moved
    // from the front of the list to the back.
    EXPECT_EQ(Bodies(left), (std::vector<std::string>{"later", "daily"}));
    EXPECT_EQ(left[1].fireDate, 50.0 + 86'400.0) << "the next day, at the same time";

    // The argument is a copy out of the returned list, so the schedule has to find its own entry
    // by content and not by address.
    Schedule().Cancel(left[1]);
    EXPECT_EQ(Bodies(Schedule().GetScheduled()), std::vector<std::string>{"later"});
    Schedule().CancelAll();
    // Reading the file again shows that cancelling also cleared what was stored.
    Schedule().Reload();
    EXPECT_TRUE(Schedule().GetScheduled().empty());
}

// Checks two limits: a repeat missed many times is delivered once, and the schedule never grows
// past its maximum, whether the entries come from a file or from a call.
TEST_F(ScheduleTest, RepeatsStepPastTheDatesTheyMissedAndTheSoonestSixtyFourAreKept)
{
    LocalNotification everyMinute = At(0.0, "minute");
    everyMinute.repeatInterval = kCalendarUnitMinute;
    Schedule().Schedule(everyMinute);
    EXPECT_EQ(Schedule().TakeDue(1e6).size(), 1u) << "one delivery however many were missed";
    // The next date stays on the minutes counted from 0. The last one before 1,000,000 is 999,960,
    // so the next is 1,000,020 and not a minute after the moment of delivery.
    EXPECT_EQ(Schedule().GetScheduled()[0].fireDate, 1e6 + 20.0);
    Schedule().CancelAll();

    // A file of 70 (as another build might have left) keeps the soonest 64;
    // one more sooner still pushes the latest out.
    Value::ListItems stored;
    // The dates run from 70 down to 2, so the file is in the reverse of the schedule's order, and
    // keeping the soonest takes more than cutting off its end.
    for (int i = 70; i > 1; --i)
        stored.push_back(At(double(i), std::to_string(i).c_str()).ToValue());
    std::filesystem::create_directories(m_Folder.Path() + "/Library");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Reload reads it.
    std::ofstream(FilePath()) << WriteTypedJsonValue(Value::List(stored));
    Schedule().Reload();
    EXPECT_EQ(Schedule().GetScheduled().size(), LocalNotificationSchedule::kMaxScheduled);
    // After the reload the dates 2 to 65 are left. Adding 1 makes one too many and 65 is dropped,
    // which leaves 1 to 64.
    Schedule().Schedule(At(1.0, "1"));
    const std::vector<LocalNotification> kept = Schedule().GetScheduled();
    ASSERT_EQ(kept.size(), LocalNotificationSchedule::kMaxScheduled);
    EXPECT_EQ(kept.front().fireDate, 1.0);
    EXPECT_EQ(kept.back().fireDate, 64.0);
    Schedule().CancelAll();
}

// Tells two kinds of damage apart. A file that cannot be parsed is given up as a whole and moved
// away, while one bad entry in a readable file costs that entry alone. Both leave a line in the
// log.
TEST_F(ScheduleTest, ADamagedFileIsSetAsideAndAStaleEntryDropped)
{
    // Lines are captured only while this object lives, so it has to exist before the first Reload.
    HostLogCapture log;
    std::filesystem::create_directories(m_Folder.Path() + "/Library");
    std::ofstream(FilePath()) << "[\"list\", [";
    Schedule().Reload();
    EXPECT_TRUE(Schedule().GetScheduled().empty());
    EXPECT_TRUE(log.Contains("are damaged"));
    EXPECT_FALSE(std::filesystem::exists(FilePath())) << "set aside";

    // One entry names a zone the database no longer has: only it goes.
    std::ofstream(FilePath()) << "[\"list\", [[\"dict\", [[\"alertBody\", [\"text\", \"kept\"]]]], "
                                 "[\"dict\", [[\"timeZone\", [\"text\", \"Gone/Away\"]]]]]]";
    Schedule().Reload();
    // The entry that stays has no fire date; a missing key is no reason to drop it.
    EXPECT_EQ(Bodies(Schedule().GetScheduled()), std::vector<std::string>{"kept"});
    // The logged reason has the same wording as the error that LocalNotification::FromValue gives
    // for an unknown zone, so a change to that message must be made here as well.
    EXPECT_TRUE(log.Contains("was dropped: timeZone 'Gone/Away' is not in the time-zone database"));
    Schedule().CancelAll();
}

// Covers the commands whose argument is JSON or hexadecimal. They share the line numbers and the
// refresh rules of the other commands but read the rest of the line in their own way.
TEST(HostHeadlessScript, ParsesTheNotificationCommands)
{
    std::vector<ScriptEvent> events;
    std::string error;
    // A hash sign inside a JSON text belongs to the text; it starts a comment only after the
    // argument has ended, as on the second line. Cutting comments off before the JSON is read
    // would break the first line.
    ASSERT_TRUE(ParseHeadlessScript("1 local-notification {\"alertBody\": \"# not a comment\", \"userInfo\": {}}\n"
                                    "2 remote-notification {\"aps\": {\"alert\": \"Hi\", \"badge\": 3}} # a comment\n"
                                    "3 device-token 00aBfF\n"
                                    "4 registration-failed \"no \\\"network\\\"\"\n"
                                    "5 registration-failed\n",
                                    events, error))
        << error;
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, ScriptEvent::Kind::LocalNotification);
    EXPECT_EQ(events[0].localNotification.alertBody, "# not a comment");
    EXPECT_EQ(events[1].kind, ScriptEvent::Kind::RemoteNotification);
    EXPECT_EQ(events[1].payload.Find("aps")->Find("badge")->AsInteger(), 3);
    // Two digits make one byte and their case does not matter: 00aBfF becomes 00, ab and ff.
    EXPECT_EQ(events[2].token, (std::vector<uint8_t>{0x00, 0xab, 0xff}));
    // The description is read as a JSON text, so its escaped quotes arrive as plain ones.
    EXPECT_EQ(events[3].error.localizedDescription, "no \"network\"");
    // Without an argument the error still arrives but has no description at all.
    EXPECT_FALSE(events[4].error.localizedDescription.has_value());

    struct Case
    {
        const char* text;
        const char* error;
    };
    // Rows with the same message reach it in different ways: the token is missing, has an odd
    // number of digits, holds a letter that is not hexadecimal or is split by a space. The last
    // row shows that the order of refreshes is checked across different kinds of commands.
    const Case cases[] = {
        {"1 remote-notification", "line 1: remote-notification: no JSON argument"},
        {"1 remote-notification [1]", "line 1: remote-notification: the argument must be a JSON object"},
        {"1 remote-notification {\"a\": 1", "line 1: remote-notification: the JSON argument does not end on the line"},
        {"1 remote-notification {} {}", "line 1: remote-notification: only a comment may follow the JSON argument"},
        {"1 remote-notification {a}",
         "line 1: remote-notification: the JSON argument is not JSON: Missing a name for object member. (at byte 1)"},
        {"1 local-notification {\"badge\": 1}", "line 1: local-notification: unknown key 'badge'"},
        {"0 local-notification {}", "line 1: the refresh number must be a whole number from 1"},
        {"1 device-token",
         "line 1: device-token needs the token as an even number of hexadecimal digits (at most 512)"},
        {"1 device-token abc",
         "line 1: device-token needs the token as an even number of hexadecimal digits (at most 512)"},
        {"1 device-token 0g",
         "line 1: device-token needs the token as an even number of hexadecimal digits (at most 512)"},
        {"1 device-token 00 11",
         "line 1: device-token needs the token as an even number of hexadecimal digits (at most 512)"},
        {"1 registration-failed 42",
         "line 1: registration-failed takes the error's description as a JSON text, or nothing"},
        {"1 registration-failed unquoted",
         "line 1: registration-failed takes the error's description as a JSON text, or nothing"},
        {"2 quit\n1 device-token 00", "line 2: refresh 1 comes after refresh 2"},
    };
    for (const Case& c : cases)
    {
        // The list and the message are reused from earlier parses, so each failure has to replace
        // the previous message.
        EXPECT_FALSE(ParseHeadlessScript(c.text, events, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // 514 digits are an even number and valid hexadecimal, so the limit of 512 digits, or 256
    // bytes, is the one rule this token breaks.
    const std::string longToken = "1 device-token " + std::string(514, 'a');
    EXPECT_FALSE(ParseHeadlessScript(longToken, events, error));
}

namespace local_notification_tests
{
// Records the notifications a run delivers, with the refresh they came in.
class NotificationDelegate final : public RecordingDelegate
{
public:
    // The launch options carry the notification as a bare pointer, and the cast relies on this key
    // holding a LocalNotification. Its text is copied at once and the pointer is not kept. The
    // base class is called last, so "launched from" is recorded before "launch".
    bool DidFinishLaunching(const Value& options) override
    {
        if (const Value* launch = options.Find(kApplicationLaunchOptionsLocalNotificationKey))
            calls.push_back("launched from " +
                            static_cast<const LocalNotification*>(launch->AsPointer())->alertBody.value_or(""));
        return RecordingDelegate::DidFinishLaunching(options);
    }
    void DidReceiveLocalNotification(const LocalNotification& notification) override
    {
        calls.push_back("local " + notification.alertBody.value_or("") + " @" + Refresh());
    }
    void DidReceiveRemoteNotification(const Value& userInfo) override
    {
        // The typed form puts the whole payload on one line and keeps its kinds visible, so a
        // single text comparison covers both the structure and the types.
        calls.push_back("remote " + WriteTypedJsonValue(userInfo) + " @" + Refresh());
    }
    void DidRegisterForRemoteNotifications(const std::vector<uint8_t>& token) override
    {
        calls.push_back("token " + std::to_string(token.size()) + " bytes @" + Refresh());
    }
    void DidFailToRegisterForRemoteNotifications(const Error& error) override
    {
        calls.push_back("failed " + error.localizedDescription.value_or("(no description)") + " @" + Refresh());
    }

private:
    // Turns the run loop's time in seconds into a refresh number at 60 per second. Adding 0.5
    // rounds to the nearest: a time just under 2/60 gives about 1.999, which the cast alone would
    // cut to 1.
    static std::string Refresh() { return std::to_string(int64_t(RunLoop::Main().Now() * 60.0 + 0.5)); }
};
}  // namespace local_notification_tests

// Runs the application from launch to exit and compares the complete list of calls, so an extra,
// missing or misplaced callback fails the test as well.
TEST(HostApplication, AScriptDeliversNotificationsAtTheirRefreshes)
{
    NotificationDelegate delegate;
    EXPECT_EQ(RunHeadless(delegate, {},
                          "2 local-notification {\"alertBody\": \"Hello\"}\n"
                          "3 remote-notification {\"aps\": {\"alert\": \"Hi\"}}\n"
                          "4 device-token 0102\n"
                          "5 registration-failed\n"
                          "6 quit\n"),
              0);
    // Each notification carries the refresh its script line names. Quit does not end the run
    // abruptly: the delegate still sees resign, background and terminate, in that order.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"launch", "active", "local Hello @2",
                                                        "remote [\"dict\",[[\"aps\",[\"dict\",[[\"alert\",[\"text\","
                                                        "\"Hi\"]]]]]]] @3",
                                                        "token 2 bytes @4", "failed (no description) @5", "resign",
                                                        "background", "terminate"}));
    EXPECT_EQ(Application::Shared().GetLastBackgroundFetchResult(), int(BackgroundFetchResult::NoData));
}

// Follows three scheduled notifications: one already overdue at launch, one that comes due while
// the application is active and one that comes due in the background and has to wait.
TEST(HostApplication, ScheduledNotificationsFireWhenTheirDateComesButNotInTheBackground)
{
    TemporaryFolder folder;
    // The scope must come after the folder it points to, so that the previous root is restored
    // before the folder is deleted.
    ApplicationFoldersScope folders(folder.Path());
    LocalNotificationSchedule& schedule = LocalNotificationSchedule::Shared();
    LocalNotification missed;
    // A minute in the past, so it is due before the run starts. It reaches the delegate through
    // the launch options and not through DidReceiveLocalNotification.
    missed.fireDate = CurrentDate() - 60.0;
    missed.alertBody = "missed";
    schedule.Schedule(missed);

    NotificationDelegate delegate;
    // Scheduling waits until launch because the dates must be measured on the run's own clock. The
    // captured references stay valid, as the run ends before this test returns.
    delegate.onLaunch = [&] {
        // Dates follow the run's clock: one second is 60 refreshes.
        LocalNotification soon;
        soon.fireDate = CurrentDate() + 1.0;
        soon.alertBody = "soon";
        schedule.Schedule(soon);
        LocalNotification held = soon;
        held.fireDate = CurrentDate() + 2.0;
        held.alertBody = "held";
        schedule.Schedule(held);
    };
    // One second after launch is refresh 60, while the application is active, so "soon" arrives on
    // time. Two seconds is refresh 120, inside the background stretch from 100 to 150, so "held"
    // waits for the return to the foreground.
    EXPECT_EQ(RunHeadless(delegate, {}, "100 background\n150 foreground\n160 quit\n"), 0);
    // The held notification follows "active", so the delegate has seen both steps of the return
    // before it is delivered, at refresh 150 and not 120.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"launched from missed", "launch", "active", "local soon @60",
                                                        "resign", "background", "foreground", "active",
                                                        "local held @150", "resign", "background", "terminate"}));
    // None of the three repeats, so each leaves the schedule on delivery, including the one handed
    // over at launch.
    EXPECT_TRUE(schedule.GetScheduled().empty());
}
