/*
 * Carries notification properties between script objects and the engine. Nearly every accessor
 * binds one engine function and passes the object itself, from which the engine reaches the native
 * notification. The constructor has the engine create that native part and the destructor has it
 * released, so the accessors belong between the two. The fire date is the one property converted
 * here, between calendar ticks and seconds from a reference date; the others pass through
 * unchanged apart from booleans and string references.
 */
#include "ScriptingApi/Player/Notifications.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

// Joins the class prefix and the member name by literal concatenation, so NAME must be a string
// literal, parameter list included.
#define OMBRA_LOCAL_NOTIFICATION(NAME) "OmbraEngine.iOS.LocalNotification::" NAME
#define OMBRA_REMOTE_NOTIFICATION(NAME) "OmbraEngine.iOS.RemoteNotification::" NAME

namespace OmbraEngine::iOS
{
namespace
{
using TextGetter = quarn::String*(quarn::Object*);
using TextSetter = void(quarn::Object*, quarn::String*);
}  // namespace

// Both fire date accessors measure from this value, so they have to share it. It is computed
// during static initialization, and a fire date used by an earlier initializer would not see it
// yet.
std::int64_t LocalNotification::s_ReferenceDateTicks =
    quarn::DateTime(2001, 1, 1, 0, 0, 0, quarn::DateTimeKind::Utc).get_Ticks();

// --- LocalNotification -----------------------------------------------------------------------

LocalNotification::LocalNotification()
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*), OMBRA_LOCAL_NOTIFICATION("InitWrapper()"));
    // notificationWrapper is already null here, since member initializers run before the
    // constructor body; the engine receives the object itself and attaches the native notification
    // to it.
    call(this);
}

// Destructors are noexcept by default, and an exception leaving one would end the program;
// noexcept(false) lets one raised by the engine call travel on.
LocalNotification::~LocalNotification() noexcept(false)
{
    // A null wrapper means there is nothing native to release, so the engine is not called.
    if (notificationWrapper == nullptr)
        return;
    OMBRA_INTERNAL_CALL(void(quarn::Object*), OMBRA_LOCAL_NOTIFICATION("Destroy()"));
    call(this);
}

// Turns seconds into ticks of 100 nanoseconds, 10,000,000 to the second. For example, 86,400
// seconds give 864,000,000,000 ticks after the reference, which is 2001-01-02 00:00:00.
quarn::DateTime LocalNotification::get_fireDate()
{
    OMBRA_INTERNAL_CALL(double(quarn::Object*), OMBRA_LOCAL_NOTIFICATION("GetFireDate()"));
    const double seconds = call(this);
    // A date the calendar cannot hold (the platform's dates reach further)
    // is held at its ends rather than wrapped.
    const double ticks = double(s_ReferenceDateTicks) + seconds * 10'000'000.0;
    // Written as a negated comparison so that NaN, which fails every ordering test, also ends up
    // at the minimum date.
    if (!(ticks > 0.0))
        return quarn::DateTime::get_MinValue();
    // Has to come before the cast below: converting a double that does not fit into a 64-bit
    // integer is undefined behaviour.
    if (ticks >= double(quarn::DateTime::kMaxTicks))
        return quarn::DateTime(quarn::DateTime::kMaxTicks);
    // Adds the offset in integers instead of reusing the double above. Near the reference date a
    // double can only step by 128 ticks, while the offset alone is small enough to keep single
    // ticks for dates within some decades of 2001.
    return quarn::DateTime(s_ReferenceDateTicks + static_cast<std::int64_t>(seconds * 10'000'000.0));
}

void LocalNotification::set_fireDate(quarn::DateTime value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, double), OMBRA_LOCAL_NOTIFICATION("SetFireDate(System.Double)"));
    // Both sides of the subtraction must be in universal time; a local value would shift the fire
    // date by the zone's offset.
    const std::int64_t ticks = value.ToUniversalTime().get_Ticks();
    // Subtracts as integers first and converts only the difference, which keeps the precision. 1.5
    // seconds after the reference is 15,000,000 ticks and is sent as 1.5; earlier dates give
    // negative seconds.
    call(this, static_cast<double>(ticks - s_ReferenceDateTicks) / 10'000'000.0);
}

quarn::Ref<quarn::String> LocalNotification::get_timeZone()
{
    OMBRA_INTERNAL_CALL(TextGetter, OMBRA_LOCAL_NOTIFICATION("get_timeZone()"));
    // The engine returns a raw string pointer, which the return type wraps in a Ref for the
    // caller.
    return call(this);
}

void LocalNotification::set_timeZone(quarn::Ref<quarn::String> value)
{
    OMBRA_INTERNAL_CALL(TextSetter, OMBRA_LOCAL_NOTIFICATION("set_timeZone(System.String)"));
    // The engine function takes a raw pointer; the by-value parameter holds its reference until
    // the call returns.
    call(this, value.Get());
}

CalendarUnit LocalNotification::get_repeatInterval()
{
    OMBRA_INTERNAL_CALL(CalendarUnit(quarn::Object*), OMBRA_LOCAL_NOTIFICATION("get_repeatInterval()"));
    // The enum crosses as its 32-bit number and is not checked against the named values, here or
    // in the setter.
    return call(this);
}

void LocalNotification::set_repeatInterval(CalendarUnit value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, CalendarUnit),
                        OMBRA_LOCAL_NOTIFICATION("set_repeatInterval(OmbraEngine.iOS.CalendarUnit)"));
    call(this, value);
}

CalendarIdentifier LocalNotification::get_repeatCalendar()
{
    OMBRA_INTERNAL_CALL(CalendarIdentifier(quarn::Object*), OMBRA_LOCAL_NOTIFICATION("get_repeatCalendar()"));
    return call(this);
}

void LocalNotification::set_repeatCalendar(CalendarIdentifier value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, CalendarIdentifier),
                        OMBRA_LOCAL_NOTIFICATION("set_repeatCalendar(OmbraEngine.iOS.CalendarIdentifier)"));
    call(this, value);
}

quarn::Ref<quarn::String> LocalNotification::get_alertBody()
{
    OMBRA_INTERNAL_CALL(TextGetter, OMBRA_LOCAL_NOTIFICATION("get_alertBody()"));
    return call(this);
}

void LocalNotification::set_alertBody(quarn::Ref<quarn::String> value)
{
    OMBRA_INTERNAL_CALL(TextSetter, OMBRA_LOCAL_NOTIFICATION("set_alertBody(System.String)"));
    call(this, value.Get());
}

quarn::Ref<quarn::String> LocalNotification::get_alertAction()
{
    OMBRA_INTERNAL_CALL(TextGetter, OMBRA_LOCAL_NOTIFICATION("get_alertAction()"));
    return call(this);
}

void LocalNotification::set_alertAction(quarn::Ref<quarn::String> value)
{
    OMBRA_INTERNAL_CALL(TextSetter, OMBRA_LOCAL_NOTIFICATION("set_alertAction(System.String)"));
    call(this, value.Get());
}

bool LocalNotification::get_hasAction()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(quarn::Object*), OMBRA_LOCAL_NOTIFICATION("get_hasAction()"));
    return call(this) != 0;
}

void LocalNotification::set_hasAction(bool value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, ScriptingBool), OMBRA_LOCAL_NOTIFICATION("set_hasAction(System.Boolean)"));
    call(this, value ? 1 : 0);
}

quarn::Ref<quarn::String> LocalNotification::get_alertLaunchImage()
{
    OMBRA_INTERNAL_CALL(TextGetter, OMBRA_LOCAL_NOTIFICATION("get_alertLaunchImage()"));
    return call(this);
}

void LocalNotification::set_alertLaunchImage(quarn::Ref<quarn::String> value)
{
    OMBRA_INTERNAL_CALL(TextSetter, OMBRA_LOCAL_NOTIFICATION("set_alertLaunchImage(System.String)"));
    call(this, value.Get());
}

std::int32_t LocalNotification::get_applicationIconBadgeNumber()
{
    OMBRA_INTERNAL_CALL(std::int32_t(quarn::Object*), OMBRA_LOCAL_NOTIFICATION("get_applicationIconBadgeNumber()"));
    return call(this);
}

void LocalNotification::set_applicationIconBadgeNumber(std::int32_t value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, std::int32_t),
                        OMBRA_LOCAL_NOTIFICATION("set_applicationIconBadgeNumber(System.Int32)"));
    call(this, value);
}

quarn::Ref<quarn::String> LocalNotification::get_soundName()
{
    OMBRA_INTERNAL_CALL(TextGetter, OMBRA_LOCAL_NOTIFICATION("get_soundName()"));
    return call(this);
}

void LocalNotification::set_soundName(quarn::Ref<quarn::String> value)
{
    OMBRA_INTERNAL_CALL(TextSetter, OMBRA_LOCAL_NOTIFICATION("set_soundName(System.String)"));
    call(this, value.Get());
}

// Static, so unlike the other text getters it passes no object and cannot use the TextGetter
// signature.
quarn::Ref<quarn::String> LocalNotification::get_defaultSoundName()
{
    OMBRA_INTERNAL_CALL(quarn::String * (), OMBRA_LOCAL_NOTIFICATION("get_defaultSoundName()"));
    return call();
}

quarn::Ref<quarn::Object> LocalNotification::get_userInfo()
{
    OMBRA_INTERNAL_CALL(quarn::Object * (quarn::Object*), OMBRA_LOCAL_NOTIFICATION("get_userInfo()"));
    return call(this);
}

// The parameter is typed as a plain Object although the engine signature names IDictionary; no
// type check is made on this side.
void LocalNotification::set_userInfo(quarn::Ref<quarn::Object> value)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, quarn::Object*),
                        OMBRA_LOCAL_NOTIFICATION("set_userInfo(System.Collections.IDictionary)"));
    call(this, value.Get());
}

// --- RemoteNotification ----------------------------------------------------------------------

RemoteNotification::~RemoteNotification() noexcept(false)
{
    // This class has no constructor that creates a native part, so an object that was never given
    // one arrives here with a null wrapper and is skipped.
    if (notificationWrapper == nullptr)
        return;
    OMBRA_INTERNAL_CALL(void(quarn::Object*), OMBRA_REMOTE_NOTIFICATION("Destroy()"));
    call(this);
}

// Same pattern as the local notification, but bound to the RemoteNotification functions; the two
// classes share no base beyond Object, so a change to one is not picked up by the other.
quarn::Ref<quarn::String> RemoteNotification::get_alertBody()
{
    OMBRA_INTERNAL_CALL(TextGetter, OMBRA_REMOTE_NOTIFICATION("get_alertBody()"));
    return call(this);
}

bool RemoteNotification::get_hasAction()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(quarn::Object*), OMBRA_REMOTE_NOTIFICATION("get_hasAction()"));
    return call(this) != 0;
}

std::int32_t RemoteNotification::get_applicationIconBadgeNumber()
{
    OMBRA_INTERNAL_CALL(std::int32_t(quarn::Object*), OMBRA_REMOTE_NOTIFICATION("get_applicationIconBadgeNumber()"));
    return call(this);
}

quarn::Ref<quarn::String> RemoteNotification::get_soundName()
{
    OMBRA_INTERNAL_CALL(TextGetter, OMBRA_REMOTE_NOTIFICATION("get_soundName()"));
    return call(this);
}

quarn::Ref<quarn::Object> RemoteNotification::get_userInfo()
{
    OMBRA_INTERNAL_CALL(quarn::Object * (quarn::Object*), OMBRA_REMOTE_NOTIFICATION("get_userInfo()"));
    return call(this);
}

}  // namespace OmbraEngine::iOS

#undef OMBRA_LOCAL_NOTIFICATION
#undef OMBRA_REMOTE_NOTIFICATION

QUARN_DEFINE(OmbraEngine::iOS::LocalNotification);
QUARN_DEFINE(OmbraEngine::iOS::RemoteNotification);
