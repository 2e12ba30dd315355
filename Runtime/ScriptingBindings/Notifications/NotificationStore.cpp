/*
 * Takes what the platform hands over about notifications (local ones, remote payloads, a device
 * token, a registration error) and keeps it in one NotificationStore. A remote payload is first
 * measured against limits and then parsed into a record; a refused one is logged and dropped. The
 * store and the calendar table live in s_Tables, which the first init pass makes and clean-up
 * passes only empty, so hand-offs before that first pass are dropped. The shared state has no
 * lock, so callers have to keep to one thread.
 */
#include "Runtime/ScriptingBindings/Notifications/NotificationStore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string_view>

#include "Platform/Host/Device.h"
#include "Platform/Host/Foundation/Calendar.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Utilities/Format.h"

// Index:
//   LocalNotificationHolder
//   payload limits and parsing
//   CalendarIdentifierTable
//   NotificationStore and the module's tables
//   hand-offs

// --- LocalNotificationHolder ------------------------------------------------------------------------

namespace
{
size_t s_LiveHolders = 0;
}

// Holders are counted, not notifications: one made around a null pointer counts too, and the
// destructor takes it off again.
LocalNotificationHolder::LocalNotificationHolder(std::unique_ptr<host::LocalNotification> held)
    : notification(std::move(held))
{
    ++s_LiveHolders;
}

LocalNotificationHolder::~LocalNotificationHolder()
{
    --s_LiveHolders;
}

size_t LocalNotificationHolder::GetLiveCount()
{
    return s_LiveHolders;
}

// --- payload limits and parsing ------------------------------------------------------------------

namespace
{
// One set of running totals for a whole payload, passed by reference through the recursion. The
// depth is the deepest level seen, not the current one, and malformedText stays set once a bad
// text is found.
struct PayloadSize
{
    int depth = 0;
    size_t entries = 0;
    size_t bytes = 0;
    bool malformedText = false;
};

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF. Managed text would turn
// each bad sequence into U+FFFD, so two different keys could become one.
bool IsWellFormedUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();)
    {
        const auto byte = [&](size_t k) { return uint8_t(text[k]); };
        const uint8_t lead = byte(at);
        // The lead byte gives the length: c3 starts two bytes, e2 three. The values 80 to c1 and
        // f5 to ff start no valid character and give 0.
        const size_t length = lead < 0x80                    ? 1
                              : lead >= 0xc2 && lead <= 0xdf ? 2
                              : lead >= 0xe0 && lead <= 0xef ? 3
                              : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                             : 0;
        // Tested before the following bytes are read, so a text cut off inside a character is
        // refused, not read past its end.
        if (length == 0 || at + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((byte(at + k) & 0xc0) != 0x80)
                return false;
        // The second byte's range that rules out overlong forms, surrogates
        // and code points above U+10FFFF.
        if ((lead == 0xe0 && byte(at + 1) < 0xa0) || (lead == 0xed && byte(at + 1) > 0x9f) ||
            (lead == 0xf0 && byte(at + 1) < 0x90) || (lead == 0xf4 && byte(at + 1) > 0x8f))
            return false;
        at += length;
    }
    return true;
}

void MeasureText(const std::string& text, PayloadSize& size)
{
    size.bytes += text.size();
    size.malformedText = size.malformedText || !IsWellFormedUtf8(text);
}

// Measures a value, stopping early once it is over a limit.
void Measure(const host::Value& value, int level, PayloadSize& size)
{
    // The level is noted before the limit test, so a value one level too deep is recorded but not
    // entered, which bounds the recursion. Once over a limit, a loop still runs to its end, but
    // each nested call returns at once.
    size.depth = std::max(size.depth, level);
    if (size.depth > kMaxPayloadDepth || size.entries > kMaxPayloadEntries || size.bytes > kMaxPayloadBytes)
        return;
    switch (value.GetKind())
    {
    case host::Value::Kind::Text: MeasureText(value.AsText(), size); break;
    case host::Value::Kind::Data: size.bytes += value.AsData().size(); break;
    case host::Value::Kind::List:
        for (const host::Value& item : value.AsList())
        {
            ++size.entries;
            Measure(item, level + 1, size);
        }
        break;
    case host::Value::Kind::Dictionary:
        for (const auto& [key, item] : value.AsDictionary())
        {
            ++size.entries;
            MeasureText(key, size);
            Measure(item, level + 1, size);
        }
        break;
    default: break;
    }
}

int32_t ClampToInt32(double number)
{
    // Only NaN differs from itself, and casting it to an integer is undefined. The clamp before
    // the cast does the same service for large numbers: 1e12 gives 2147483647, while -3.7 gives
    // -3.
    if (!(number == number))
        return 0;
    return int32_t(std::clamp(std::trunc(number), double(INT32_MIN), double(INT32_MAX)));
}

// The integer reading of a number or of a text that starts with one
// (leading spaces and a sign allowed); nothing for other values.
std::optional<int32_t> IntegerReading(const host::Value& value)
{
    switch (value.GetKind())
    {
    case host::Value::Kind::Integer: return int32_t(std::clamp<int64_t>(value.AsInteger(), INT32_MIN, INT32_MAX));
    case host::Value::Kind::Real: return ClampToInt32(value.AsReal());
    case host::Value::Kind::Boolean: return value.AsBoolean() ? 1 : 0;
    case host::Value::Kind::Text: {
        const std::string& text = value.AsText();
        size_t at = text.find_first_not_of(" \t\n\r");
        if (at == std::string::npos)
            return std::nullopt;
        // A digit must follow the sign at once, and reading stops at the first character that is
        // not a digit: " -12abc" gives -12, "+ 5" gives nothing.
        const bool negative = text[at] == '-';
        if (text[at] == '-' || text[at] == '+')
            ++at;
        if (at >= text.size() || text[at] < '0' || text[at] > '9')
            return std::nullopt;
        // The cap in each step keeps a long run of digits from overflowing. It lies one above
        // INT32_MAX so that a negative text can still reach INT32_MIN: "9999999999" gives
        // 2147483647, "-9999999999" gives -2147483648.
        int64_t number = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            number = std::min<int64_t>(number * 10 + (text[at] - '0'), int64_t(INT32_MAX) + 1);
        return int32_t(std::clamp<int64_t>(negative ? -number : number, INT32_MIN, INT32_MAX));
    }
    default: return std::nullopt;
    }
}

// The boolean reading of a value: numbers are true unless 0; a text is true
// when it starts (after spaces, a sign and zeros) with Y, T or a digit 1-9.
bool BooleanReading(const host::Value& value)
{
    switch (value.GetKind())
    {
    case host::Value::Kind::Boolean:
    case host::Value::Kind::Integer: return value.AsInteger() != 0;
    case host::Value::Kind::Real: return value.AsReal() != 0.0;
    case host::Value::Kind::Text: {
        const std::string& text = value.AsText();
        size_t at = text.find_first_not_of(" \t\n\r");
        if (at != std::string::npos && (text[at] == '-' || text[at] == '+'))
            ++at;
        // For a blank text the position is npos, larger than any size, so both tests fail and the
        // result is false. "007" is true through its 7; "0.5" is false, as a point follows the
        // zero.
        while (at < text.size() && text[at] == '0')
            ++at;
        return at < text.size() && std::string_view("YyTt123456789").find(text[at]) != std::string_view::npos;
    }
    default: return false;
    }
}

// A field that is absent or of an unusable kind leaves the record's initial value alone, so a bad
// badge does not cost the alert its text.
void ReadAps(const host::Value& aps, RemoteNotificationRecord& record)
{
    if (const host::Value* alert = aps.Find("alert"))
    {
        if (alert->GetKind() == host::Value::Kind::Dictionary)
        {
            const host::Value* body = alert->Find("body");
            if (body != nullptr && body->GetKind() == host::Value::Kind::Text)
                record.alertBody = core::string(body->AsText().c_str(), body->AsText().size());
            if (const host::Value* showView = alert->Find("show-view"))
                record.hasAction = BooleanReading(*showView) ? 1 : 0;
        }
        else if (alert->GetKind() == host::Value::Kind::Text)
            record.alertBody = core::string(alert->AsText().c_str(), alert->AsText().size());
    }
    if (const host::Value* badge = aps.Find("badge"))
        if (std::optional<int32_t> number = IntegerReading(*badge))
            record.badge = *number;
    if (const host::Value* sound = aps.Find("sound"); sound != nullptr && sound->GetKind() == host::Value::Kind::Text)
        record.soundName = core::string(sound->AsText().c_str(), sound->AsText().size());
}
}  // namespace

// Returns null with the reason in error. The error must come in empty, because any text in it
// after the checks counts as a refusal.
std::unique_ptr<RemoteNotificationRecord> ParseRemoteNotificationPayload(const host::Value& payload,
                                                                         core::string& error)
{
    if (payload.GetKind() != host::Value::Kind::Dictionary)
    {
        error = "the payload is not a dictionary";
        return nullptr;
    }
    PayloadSize size;
    // The payload itself is level 1, so the values of a flat dictionary are on level 2. If
    // measuring stopped early the totals are incomplete, but a limit is then exceeded and is
    // reported ahead of malformed text.
    Measure(payload, 1, size);
    if (size.depth > kMaxPayloadDepth)
        error = Format("the payload is nested more than %d levels deep", kMaxPayloadDepth);
    else if (size.entries > kMaxPayloadEntries)
        error = Format("the payload has more than %zu entries", kMaxPayloadEntries);
    else if (size.bytes > kMaxPayloadBytes)
        error = Format("the payload holds more than %zu bytes", kMaxPayloadBytes);
    else if (size.malformedText)
        error = "the payload holds a text that is not UTF-8";
    if (!error.empty())
        return nullptr;

    auto record = std::make_unique<RemoteNotificationRecord>();
    for (const auto& [key, value] : payload.AsDictionary())
    {
        if (key == "aps")
        {
            // An "aps" of another kind is ignored and does not land in the user info either.
            if (value.GetKind() == host::Value::Kind::Dictionary)
                ReadAps(value, *record);
            continue;
        }
        // Made with the first entry outside "aps", so userInfo stays null without one. A payload
        // of "aps" and "id": 7 gives a dictionary with just "id": 7.
        if (record->userInfo.IsNull())
            record->userInfo = host::Value::Dictionary();
        record->userInfo.Set(key, value);
    }
    return record;
}

// --- CalendarIdentifierTable -------------------------------------------------------------------------

namespace
{
// The platform's identifiers in the order of the managed CalendarIdentifier.
constexpr const char* kCalendarIdentifiers[CalendarIdentifierTable::kIndexCount] = {
    host::kCalendarIdentifierGregorian, host::kCalendarIdentifierBuddhist,        host::kCalendarIdentifierChinese,
    host::kCalendarIdentifierHebrew,    host::kCalendarIdentifierIslamic,         host::kCalendarIdentifierIslamicCivil,
    host::kCalendarIdentifierJapanese,  host::kCalendarIdentifierRepublicOfChina, host::kCalendarIdentifierPersian,
    host::kCalendarIdentifierIndian,    host::kCalendarIdentifierISO8601,
};
// Entries from this index on came with the system version below.
constexpr int kFirstLaterCalendar = 7;
constexpr const char* kLaterCalendarsVersion = "4.0";
}  // namespace

CalendarIdentifierTable::CalendarIdentifierTable(const char* systemVersion)
{
    const bool later = host::IsVersionAtLeast(systemVersion, kLaterCalendarsVersion);
    for (int32_t index = 0; index < kIndexCount; ++index)
    {
        m_Indices.push_back(index);
        // Calendars the system lacks stay in the table as null, so that positions still equal the
        // managed values. On a 3.2 system indices 0 to 6 are filled, and those from 7, Republic of
        // China, on are null.
        m_Identifiers.push_back(index < kFirstLaterCalendar || later ? kCalendarIdentifiers[index] : nullptr);
    }
}

const char* CalendarIdentifierTable::IdentifierAt(int32_t index) const
{
    // Null stands both for an index outside the table and for a calendar this system lacks.
    return index >= 0 && index < kIndexCount ? m_Identifiers[size_t(index)] : nullptr;
}

// An unknown identifier gives 0, the same as a match on the Gregorian calendar, and so does one
// whose entry is null on this system. The null test also guards the comparison, as a std::string
// must not be compared with a null pointer.
int32_t CalendarIdentifierTable::IndexOf(const std::string& identifier) const
{
    for (int32_t index = 0; index < kIndexCount; ++index)
        if (m_Identifiers[size_t(index)] != nullptr && identifier == m_Identifiers[size_t(index)])
            return index;
    return 0;
}

// --- NotificationStore and the module's tables -----------------------------------------------------

void NotificationStore::AddLocal(const host::LocalNotification& notification)
{
    // Keeps a copy, so the caller's notification may go after the call. Past the limit the oldest
    // is destroyed, and pointers to it end with it.
    m_Local.push_back(std::make_unique<host::LocalNotification>(notification));
    if (m_Local.size() > kMaxKeptNotifications)
        m_Local.pop_front();
}

void NotificationStore::Clear()
{
    // Swapped with empty ones, so that their memory goes too.
    std::deque<std::unique_ptr<host::LocalNotification>>().swap(m_Local);
    std::deque<std::unique_ptr<RemoteNotificationRecord>>().swap(m_Remote);
    std::vector<uint8_t>().swap(m_DeviceToken);
    m_RegistrationError = core::string();
}

void NotificationStore::AddRemote(std::unique_ptr<RemoteNotificationRecord> record)
{
    m_Remote.push_back(std::move(record));
    if (m_Remote.size() > kMaxKeptNotifications)
        m_Remote.pop_front();
}

namespace
{
// The local-notification module's tables: made once, by the first init
// pass; every clean-up pass (each engine shutdown, the last at process exit)
// empties the store, whose lists then stay empty until the next hand-off.
struct NotificationModuleTables
{
    CalendarIdentifierTable calendars{host::Device::Current().GetInterfaceVersion()};
    NotificationStore store;
};
std::optional<NotificationModuleTables> s_Tables;
StaticInitCleanupRegistration s_TablesRegistration(&CreateNotificationModuleTables, &DestroyNotificationModuleTables,
                                                   0);
}  // namespace

void CreateNotificationModuleTables(void*)
{
    // A later init pass finds the tables in place and leaves them alone, so the store keeps its
    // address.
    if (!s_Tables)
        s_Tables.emplace();
}

void DestroyNotificationModuleTables(void*)
{
    // The tables themselves stay, so a store pointer taken earlier remains valid and a hand-off
    // after the clean-up still has a place to go.
    if (s_Tables)
        s_Tables->store.Clear();
}

NotificationStore* GetNotificationStore()
{
    return s_Tables ? &s_Tables->store : nullptr;
}

const CalendarIdentifierTable& GetCalendarIdentifierTable()
{
    if (s_Tables)
        return s_Tables->calendars;
    // Outside the registry's passes: the same table, made on demand.
    static const CalendarIdentifierTable table(host::Device::Current().GetInterfaceVersion());
    return table;
}

// --- hand-offs ------------------------------------------------------------------------------------------

void OmbraDidReceiveLocalNotification(const host::LocalNotification& notification)
{
    if (NotificationStore* store = GetNotificationStore())
        store->AddLocal(notification);
}

void OmbraDidReceiveRemoteNotification(const host::Value& payload)
{
    // Looked up first, so a payload with nowhere to go is neither parsed nor logged as refused.
    NotificationStore* store = GetNotificationStore();
    if (store == nullptr)
        return;
    core::string error;
    std::unique_ptr<RemoteNotificationRecord> record = ParseRemoteNotificationPayload(payload, error);
    if (record == nullptr)
    {
        ErrorStringFormat("Remote notification refused: %s.", error.c_str());
        return;
    }
    store->AddRemote(std::move(record));
}

void OmbraDidRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken)
{
    // A token that comes before the first init pass is dropped without a log line.
    if (NotificationStore* store = GetNotificationStore())
        store->SetDeviceToken(deviceToken);
}

void OmbraDidFailToRegisterForRemoteNotifications(const host::Error& error)
{
    NotificationStore* store = GetNotificationStore();
    if (store == nullptr)
        return;
    // The two branches differ in type, so the result is a temporary string; binding it to the
    // const reference keeps it alive to the end of the function.
    const std::string& description = error.localizedDescription ? *error.localizedDescription : "unknown error";
    store->SetRegistrationError(core::string(description.c_str(), description.size()));
}
