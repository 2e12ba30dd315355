// The internal calls of OmbraEngine.iOS.LocalNotification and
// RemoteNotification, over the notification records of the platform layer
// (Notifications/NotificationStore.h).
//
// The managed object's first field holds its native record: a
// LocalNotificationHolder or a RemoteNotificationRecord. A null receiver
// raises NullReferenceException (empty message); a receiver whose field is
// 0 (destroyed) or whose holder holds no notification answers 0, false or
// null and changes nothing. A null managed string passed to a text setter
// clears the text (no text at all, not an empty one).

#include <algorithm>
#include <string>

#include "Platform/Host/LocalNotification.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/Notifications/NotificationConversions.h"
#include "Runtime/ScriptingBindings/Notifications/NotificationStore.h"
#include "ScriptingApi/Player/Notifications.h"

namespace
{
using ManagedObject = quarn::Object*;
using ManagedString = quarn::String*;
using OmbraEngine::iOS::CalendarIdentifier;
using OmbraEngine::iOS::CalendarUnit;
using TextField = std::optional<std::string> host::LocalNotification::*;

// The receiver's native record, or null once it was destroyed.
void* Record(ManagedObject self)
{
    if (self == nullptr)
        RaiseNullReferenceExceptionEmpty();
    // A null receiver has already raised, so null from here means that the object exists but its
    // field is 0. Callers treat that as a destroyed notification and not as an error.
    return ScriptingPeer(self);
}

// The platform notification a LocalNotification holds, or null.
host::LocalNotification* Notification(ManagedObject self)
{
    // Two cases end in null: no holder in the field, and a holder without a notification. The
    // pointer is borrowed from the holder, so it must not be kept past a call that replaces or
    // deletes the holder, as InitWrapper and Destroy do.
    auto* holder = static_cast<LocalNotificationHolder*>(Record(self));
    return holder != nullptr ? holder->notification.get() : nullptr;
}

// Keeps "no text" and "empty text" apart on the way out: an unset optional gives a null managed
// string, while a set but empty one gives a string of length 0.
ManagedString TextOut(const std::optional<std::string>& text)
{
    return text ? quarn::ScriptingStringNew(text->c_str(), int32_t(text->size())) : nullptr;
}

std::optional<std::string> TextIn(ManagedString text)
{
    // Must come before the conversion: ScriptingStringToCore turns null into an empty string, and
    // a cleared text would then be stored as an empty one.
    if (text == nullptr)
        return std::nullopt;
    const core::string converted = ScriptingStringToCore(text);
    // The size is passed along, so the copy does not depend on finding a terminator.
    return std::string(converted.c_str(), converted.size());
}

// The field is a template argument and not a run-time parameter, so each instantiation is an
// ordinary function with its own address and the signature an internal call needs. Another
// optional text property needs only a registration line with its member pointer.
template <TextField Field>
ManagedString GetText(ManagedObject self)
{
    host::LocalNotification* notification = Notification(self);
    return notification != nullptr ? TextOut(notification->*Field) : nullptr;
}

template <TextField Field>
void SetText(ManagedObject self, ManagedString text)
{
    // Without a notification the managed string is not converted at all.
    if (host::LocalNotification* notification = Notification(self))
        notification->*Field = TextIn(text);
}

// --- LocalNotification ----------------------------------------------------------------------------

void LocalNotification_InitWrapper(ManagedObject self)
{
    // A second call replaces the notification instead of losing the first.
    delete static_cast<LocalNotificationHolder*>(Record(self));
    // The holder owns the new notification, and the managed object's field is the only reference
    // to the holder kept here. From the next line on, Destroy or another InitWrapper is what frees
    // both.
    auto* holder = new LocalNotificationHolder(std::make_unique<host::LocalNotification>());
    ScriptingObjectSetNativeAddress(self, holder);
}

void LocalNotification_Destroy(ManagedObject self)
{
    auto* holder = static_cast<LocalNotificationHolder*>(Record(self));
    if (holder == nullptr)
        return;
    // Cleared before the delete, so a second Destroy finds 0 and returns, and later getters see a
    // destroyed object instead of a freed holder.
    ScriptingObjectSetNativeAddress(self, nullptr);
    delete holder;
}

double LocalNotification_GetFireDate(ManagedObject self)
{
    host::LocalNotification* notification = Notification(self);
    // An unset date and a missing notification both read as 0.0, so a caller cannot tell either
    // from a stored date of 0.
    return notification != nullptr ? notification->fireDate.value_or(0.0) : 0.0;
}

void LocalNotification_SetFireDate(ManagedObject self, double seconds)
{
    // Any value counts as a date, 0.0 included: the optional is set afterwards, and no call here
    // makes it unset again.
    if (host::LocalNotification* notification = Notification(self))
        notification->fireDate = seconds;
}

ManagedString LocalNotification_get_timeZone(ManagedObject self)
{
    host::LocalNotification* notification = Notification(self);
    // A notification that has no zone answers null, the same as no notification.
    if (notification == nullptr || !notification->timeZone)
        return nullptr;
    return TextOut(notification->timeZone->GetName());
}

// A name the system's time-zone database does not hold clears the zone, as
// null does.
void LocalNotification_set_timeZone(ManagedObject self, ManagedString name)
{
    host::LocalNotification* notification = Notification(self);
    if (notification == nullptr)
        return;
    const std::optional<std::string> text = TextIn(name);
    // A null name and an unknown one both end as an empty optional, so a failed lookup overwrites
    // a zone set earlier; the old one is not kept.
    notification->timeZone = text ? host::TimeZone::WithName(*text) : std::nullopt;
}

CalendarUnit LocalNotification_get_repeatInterval(ManagedObject self)
{
    host::LocalNotification* notification = Notification(self);
    // Only the low 32 bits reach managed code, and they are reinterpreted as signed: a stored
    // 0x80000000 reads as -2147483648.
    return CalendarUnit(notification != nullptr ? int32_t(uint32_t(notification->repeatInterval)) : 0);
}

void LocalNotification_set_repeatInterval(ManagedObject self, CalendarUnit unit)
{
    // Going through uint32_t stops sign extension. The unit -2147483648 is stored as 0x80000000;
    // widened directly it would become 0xFFFFFFFF80000000 and set all the upper bits. The getter
    // reverses this exactly.
    if (host::LocalNotification* notification = Notification(self))
        notification->repeatInterval = uint64_t(uint32_t(unit));
}

CalendarIdentifier LocalNotification_get_repeatCalendar(ManagedObject self)
{
    host::LocalNotification* notification = Notification(self);
    if (notification == nullptr)
        return CalendarIdentifier(0);
    // A notification without its own calendar reports the current one, so the answer does not show
    // whether a calendar was ever set. The read does not store it either.
    const host::Calendar calendar = notification->repeatCalendar.value_or(host::Calendar::Current());
    // Managed code sees a position in the identifier table, not the identifier. The setter looks
    // up the same table, so reordering its entries changes the meaning of the managed enum values.
    return CalendarIdentifier(GetCalendarIdentifierTable().IndexOf(calendar.GetIdentifier()));
}

void LocalNotification_set_repeatCalendar(ManagedObject self, CalendarIdentifier index)
{
    host::LocalNotification* notification = Notification(self);
    // An index for which the table has no identifier changes nothing. This differs from the time
    // zone setter, where an unknown name clears the value.
    const char* identifier = GetCalendarIdentifierTable().IdentifierAt(int32_t(index));
    if (notification != nullptr && identifier != nullptr)
        notification->repeatCalendar = host::Calendar::WithIdentifier(identifier);
}

ScriptingBool LocalNotification_get_hasAction(ManagedObject self)
{
    host::LocalNotification* notification = Notification(self);
    return NativeBoolToScripting(notification != nullptr && notification->hasAction);
}

void LocalNotification_set_hasAction(ManagedObject self, ScriptingBool value)
{
    if (host::LocalNotification* notification = Notification(self))
        notification->hasAction = ScriptingBoolToNative(value);
}

int32_t LocalNotification_get_applicationIconBadgeNumber(ManagedObject self)
{
    host::LocalNotification* notification = Notification(self);
    return notification != nullptr ? int32_t(notification->applicationIconBadgeNumber) : 0;
}

void LocalNotification_set_applicationIconBadgeNumber(ManagedObject self, int32_t badge)
{
    // Negative badges are stored as 0: -3 becomes 0, while 5 stays 5.
    if (host::LocalNotification* notification = Notification(self))
        notification->applicationIconBadgeNumber = std::max(badge, 0);
}

// Takes no receiver, so it needs no notification and has no null case.
ManagedString LocalNotification_get_defaultSoundName()
{
    return quarn::ScriptingStringNew(host::kLocalNotificationDefaultSoundName);
}

ManagedObject LocalNotification_get_userInfo(ManagedObject self)
{
    host::LocalNotification* notification = Notification(self);
    return notification != nullptr ? PlatformDictionaryToManaged(notification->userInfo) : nullptr;
}

// The whole dictionary is converted before anything changes: a value that
// cannot be converted raises and leaves the user info as it was. Null
// clears it.
void LocalNotification_set_userInfo(ManagedObject self, ManagedObject dictionary)
{
    // Checked before the dictionary is touched: on a destroyed receiver even a dictionary that
    // cannot be converted raises nothing.
    host::LocalNotification* notification = Notification(self);
    if (notification == nullptr)
        return;
    notification->userInfo = dictionary != nullptr ? ManagedDictionaryToPlatform(dictionary) : host::Value();
}

// --- RemoteNotification ---------------------------------------------------------------------------

const RemoteNotificationRecord* Remote(ManagedObject self)
{
    // The field points straight at the record here, with no holder in between as for a local
    // notification. The cast is unchecked, so the field must have been filled with this record
    // type.
    return static_cast<const RemoteNotificationRecord*>(Record(self));
}

ManagedString RemoteNotification_get_alertBody(ManagedObject self)
{
    const RemoteNotificationRecord* record = Remote(self);
    // The record's texts are plain core strings and not optionals, so TextOut does not apply, and
    // null is chosen here only for a destroyed receiver.
    return record != nullptr ? ScriptingStringFromCore(record->alertBody) : nullptr;
}

ManagedString RemoteNotification_get_soundName(ManagedObject self)
{
    const RemoteNotificationRecord* record = Remote(self);
    return record != nullptr ? ScriptingStringFromCore(record->soundName) : nullptr;
}

ScriptingBool RemoteNotification_get_hasAction(ManagedObject self)
{
    const RemoteNotificationRecord* record = Remote(self);
    // The flag is stored as a number; any non-zero value, such as 2, is passed on as exactly 1.
    return NativeBoolToScripting(record != nullptr && record->hasAction != 0);
}

int32_t RemoteNotification_get_applicationIconBadgeNumber(ManagedObject self)
{
    const RemoteNotificationRecord* record = Remote(self);
    // Passed on as received, without the clamp to 0 that the local setter applies.
    return record != nullptr ? record->badge : 0;
}

ManagedObject RemoteNotification_get_userInfo(ManagedObject self)
{
    const RemoteNotificationRecord* record = Remote(self);
    return record != nullptr ? PlatformDictionaryToManaged(record->userInfo) : nullptr;
}

void RemoteNotification_Destroy(ManagedObject self)
{
    // No function here creates a record, yet this one deletes it: whoever fills the field must
    // allocate the record with new and hand over its ownership.
    auto* record = static_cast<RemoteNotificationRecord*>(Record(self));
    if (record == nullptr)
        return;
    // The same order as in LocalNotification_Destroy: clear, then delete, so a repeated call is
    // harmless.
    ScriptingObjectSetNativeAddress(self, nullptr);
    delete record;
}

void RegisterNotificationBindings()
{
    using host::LocalNotification;
    using quarn::ScriptingAddInternalCall;
// Adjacent string literals are joined at compile time, so the prefix and the name form one
// literal. Both macros are undefined again after the last registration.
#define OMBRA_LOCAL(NAME) "OmbraEngine.iOS.LocalNotification::" NAME
#define OMBRA_REMOTE(NAME) "OmbraEngine.iOS.RemoteNotification::" NAME
    ScriptingAddInternalCall(OMBRA_LOCAL("InitWrapper"), &LocalNotification_InitWrapper);
    ScriptingAddInternalCall(OMBRA_LOCAL("Destroy"), &LocalNotification_Destroy);
    ScriptingAddInternalCall(OMBRA_LOCAL("GetFireDate"), &LocalNotification_GetFireDate);
    ScriptingAddInternalCall(OMBRA_LOCAL("SetFireDate"), &LocalNotification_SetFireDate);
    ScriptingAddInternalCall(OMBRA_LOCAL("get_timeZone"), &LocalNotification_get_timeZone);
    ScriptingAddInternalCall(OMBRA_LOCAL("set_timeZone"), &LocalNotification_set_timeZone);
    // The four text properties share GetText and SetText. Both lines of a pair must name the same
    // member, since a mismatch would still compile.
    ScriptingAddInternalCall(OMBRA_LOCAL("get_alertBody"), &GetText<&LocalNotification::alertBody>);
    ScriptingAddInternalCall(OMBRA_LOCAL("set_alertBody"), &SetText<&LocalNotification::alertBody>);
    ScriptingAddInternalCall(OMBRA_LOCAL("get_alertAction"), &GetText<&LocalNotification::alertAction>);
    ScriptingAddInternalCall(OMBRA_LOCAL("set_alertAction"), &SetText<&LocalNotification::alertAction>);
    ScriptingAddInternalCall(OMBRA_LOCAL("get_alertLaunchImage"), &GetText<&LocalNotification::alertLaunchImage>);
    ScriptingAddInternalCall(OMBRA_LOCAL("set_alertLaunchImage"), &SetText<&LocalNotification::alertLaunchImage>);
    ScriptingAddInternalCall(OMBRA_LOCAL("get_soundName"), &GetText<&LocalNotification::soundName>);
    ScriptingAddInternalCall(OMBRA_LOCAL("set_soundName"), &SetText<&LocalNotification::soundName>);
    ScriptingAddInternalCall(OMBRA_LOCAL("get_repeatInterval"), &LocalNotification_get_repeatInterval);
    ScriptingAddInternalCall(OMBRA_LOCAL("set_repeatInterval"), &LocalNotification_set_repeatInterval);
    ScriptingAddInternalCall(OMBRA_LOCAL("get_repeatCalendar"), &LocalNotification_get_repeatCalendar);
    ScriptingAddInternalCall(OMBRA_LOCAL("set_repeatCalendar"), &LocalNotification_set_repeatCalendar);
    ScriptingAddInternalCall(OMBRA_LOCAL("get_hasAction"), &LocalNotification_get_hasAction);
    ScriptingAddInternalCall(OMBRA_LOCAL("set_hasAction"), &LocalNotification_set_hasAction);
    ScriptingAddInternalCall(OMBRA_LOCAL("get_applicationIconBadgeNumber"),
                             &LocalNotification_get_applicationIconBadgeNumber);
    ScriptingAddInternalCall(OMBRA_LOCAL("set_applicationIconBadgeNumber"),
                             &LocalNotification_set_applicationIconBadgeNumber);
    ScriptingAddInternalCall(OMBRA_LOCAL("get_defaultSoundName"), &LocalNotification_get_defaultSoundName);
    ScriptingAddInternalCall(OMBRA_LOCAL("get_userInfo"), &LocalNotification_get_userInfo);
    ScriptingAddInternalCall(OMBRA_LOCAL("set_userInfo"), &LocalNotification_set_userInfo);
    ScriptingAddInternalCall(OMBRA_REMOTE("get_alertBody"), &RemoteNotification_get_alertBody);
    ScriptingAddInternalCall(OMBRA_REMOTE("get_soundName"), &RemoteNotification_get_soundName);
    ScriptingAddInternalCall(OMBRA_REMOTE("get_hasAction"), &RemoteNotification_get_hasAction);
    ScriptingAddInternalCall(OMBRA_REMOTE("get_applicationIconBadgeNumber"),
                             &RemoteNotification_get_applicationIconBadgeNumber);
    ScriptingAddInternalCall(OMBRA_REMOTE("get_userInfo"), &RemoteNotification_get_userInfo);
    ScriptingAddInternalCall(OMBRA_REMOTE("Destroy"), &RemoteNotification_Destroy);
#undef OMBRA_LOCAL
#undef OMBRA_REMOTE
}
}  // namespace

// Hands the file-local registrar to the startup code; the calls exist for scripts only through
// this line.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterNotificationBindings);
