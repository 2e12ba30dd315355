#pragma once
// The engine's store of what the platform tells about notifications, and the
// native records behind the managed notification classes
// (OmbraEngine.iOS.LocalNotification and RemoteNotification).
//
// Contract:
// - The application delegate hands over what arrives, after posting its own
//   notification: OmbraDidReceiveLocalNotification (also for the one in the
//   launch options), OmbraDidReceiveRemoteNotification,
//   OmbraDidRegisterForRemoteNotifications and
//   OmbraDidFailToRegisterForRemoteNotifications. The store keeps copies:
//   the most recent kMaxKeptNotifications local and remote notifications
//   each (nothing reads them back, so older ones go), the last device token
//   and the last registration error text ("unknown error" for an error
//   without a description).
// - A remote payload comes from outside: ParseRemoteNotificationPayload
//   refuses one nested deeper than kMaxPayloadDepth levels, or holding more
//   than kMaxPayloadEntries entries (dictionary entries and list items) or
//   kMaxPayloadBytes bytes of keys, texts and data, and one whose keys or
//   texts are not well-formed UTF-8. A refused payload is reported and
//   nothing of it is stored.
// - The store and the CalendarIdentifierTable are made once, by the start-up
//   registry's first init pass (the local-notification module's tables);
//   each clean-up pass (an engine shutdown, the last at process exit)
//   empties the store. Before the first init the hand-offs do nothing and
//   the table answers as the one of this system would.
// - A LocalNotificationHolder owns one platform notification (none when the
//   platform has no local notifications); a RemoteNotificationRecord is
//   owned by whoever made it (a managed RemoteNotification's Destroy frees
//   the one its field holds).
// Main thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Platform/Host/Foundation/Error.h"
#include "Platform/Host/Foundation/Value.h"
#include "Platform/Host/LocalNotification.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

struct LocalNotificationHolder
{
    explicit LocalNotificationHolder(std::unique_ptr<host::LocalNotification> held);
    ~LocalNotificationHolder();
    LocalNotificationHolder(const LocalNotificationHolder&) = delete;
    LocalNotificationHolder& operator=(const LocalNotificationHolder&) = delete;

    // The holders alive now: each managed LocalNotification owns one from its
    // construction until it is destroyed (at the latest by its finaliser).
    static size_t GetLiveCount();

    std::unique_ptr<host::LocalNotification> notification;
};

struct RemoteNotificationRecord
{
    core::string alertBody;
    int32_t hasAction = 1;
    int32_t badge = 0;
    core::string soundName;
    host::Value userInfo;  // null, or a dictionary of the payload's entries beside "aps"
};

inline constexpr int kMaxPayloadDepth = 10;
inline constexpr size_t kMaxPayloadEntries = 1000;
inline constexpr size_t kMaxPayloadBytes = 64 * 1024;

// A remote payload as a record: "aps" gives the alert ("alert" as a text, or
// a dictionary's "body" text and "show-view" flag), the badge (a number or
// numeric text) and the sound name (a text); every other top-level entry
// goes to the user info. Null, with the reason, for a payload beyond the
// limits, with malformed text, or one that is not a dictionary.
std::unique_ptr<RemoteNotificationRecord> ParseRemoteNotificationPayload(const host::Value& payload,
                                                                         core::string& error);

// Index (the managed CalendarIdentifier) to the platform's calendar
// identifier and back. Entries 7-10 (Republic of China, Persian, Indian,
// ISO 8601) exist only on systems whose version is at least "4.0"; the list
// of indices always has 11 entries.
class CalendarIdentifierTable
{
public:
    static constexpr int kIndexCount = 11;

    explicit CalendarIdentifierTable(const char* systemVersion);
    // The identifier of an index, or null when the table has none.
    const char* IdentifierAt(int32_t index) const;
    // The index of an identifier; 0 for one outside the table.
    int32_t IndexOf(const std::string& identifier) const;
    const std::vector<int32_t>& GetIndices() const { return m_Indices; }

private:
    std::vector<int32_t> m_Indices;
    std::vector<const char*> m_Identifiers;  // by index; null where the table has none
};

class NotificationStore
{
public:
    static constexpr size_t kMaxKeptNotifications = 32;

    void AddLocal(const host::LocalNotification& notification);
    void AddRemote(std::unique_ptr<RemoteNotificationRecord> record);
    void SetDeviceToken(std::vector<uint8_t> token) { m_DeviceToken = std::move(token); }
    void SetRegistrationError(const core::string& text) { m_RegistrationError = text; }
    // Empties the lists and forgets the token and the error.
    void Clear();

    const std::deque<std::unique_ptr<host::LocalNotification>>& GetLocal() const { return m_Local; }
    const std::deque<std::unique_ptr<RemoteNotificationRecord>>& GetRemote() const { return m_Remote; }
    const std::vector<uint8_t>& GetDeviceToken() const { return m_DeviceToken; }
    const core::string& GetRegistrationError() const { return m_RegistrationError; }

private:
    std::deque<std::unique_ptr<host::LocalNotification>> m_Local;
    std::deque<std::unique_ptr<RemoteNotificationRecord>> m_Remote;
    std::vector<uint8_t> m_DeviceToken;
    core::string m_RegistrationError;
};

// The module's store (null before the start-up registry's first init pass)
// and calendar table.
NotificationStore* GetNotificationStore();
// The registry's pair for them (tests run them on their own): the first
// creation makes them, a later one keeps what is there; the clean-up
// empties the store.
void CreateNotificationModuleTables(void* userData);
void DestroyNotificationModuleTables(void* userData);
const CalendarIdentifierTable& GetCalendarIdentifierTable();

// --- the hand-offs of the application delegate -------------------------------------------------
void OmbraDidReceiveLocalNotification(const host::LocalNotification& notification);
void OmbraDidReceiveRemoteNotification(const host::Value& payload);
void OmbraDidRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken);
void OmbraDidFailToRegisterForRemoteNotifications(const host::Error& error);
