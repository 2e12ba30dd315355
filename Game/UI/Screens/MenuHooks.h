#pragma once
// MenuHooks: what the menu's cards and pages (the widget kit and the HUD's
// floors) ask of the profile store and the platform services, which stand on
// the floors above them. The profile store installs the profile half and the
// platform services the platform half while the library loads; until then
// every query answers as if there were no store and no service (mode 0,
// nothing new, state 0, not signed in) and the registrations do nothing.
//
// - Map progress is addressed by the map's id (the profile's progress key);
//   GetProgress gives the map's MapProgress (made empty on first use) as a
//   plain object, for the floors that may name the class.
// - Mode listeners implement ProfileModeListener; the store keeps them
//   weakly, and RemoveModeListener takes every registration of one out at
//   once, so a page that goes away is never called again.
// - Platform listeners are called with no argument on each of the current
//   platform object's state and player-name changes; AddPlatformListener
//   subscribes to the object current at that moment (none: nothing), and
//   RemovePlatformListener takes the handler off that same object.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

// A platform listener: called with no argument.
using PlatformListenerHandler = quarn::Delegate<void()>;

struct MenuHooks
{
    using Text = quarn::Ref<quarn::String>;

    // ---- Profile store ----
    std::int32_t (*GetMode)() = nullptr;
    quarn::Ref<quarn::Object> (*GetProgress)(Text mapId) = nullptr;
    bool (*IsModeNew)(Text mapId, std::int32_t mode) = nullptr;
    void (*SetModeNew)(Text mapId, std::int32_t mode, bool flag) = nullptr;
    void (*AddModeListener)(quarn::Ref<quarn::Object> listener) = nullptr;
    void (*RemoveModeListener)(quarn::Ref<quarn::Object> listener) = nullptr;

    // ---- Platform services ----
    std::int32_t (*GetPlatformState)() = nullptr;
    bool (*IsSignedIn)() = nullptr;
    void (*ShowServiceScreen)() = nullptr;
    quarn::Ref<quarn::Object> (*AddPlatformListener)(quarn::Ref<PlatformListenerHandler> handler) = nullptr;
    void (*RemovePlatformListener)(quarn::Ref<quarn::Object> platform,
                                   quarn::Ref<PlatformListenerHandler> handler) = nullptr;
};
inline MenuHooks g_MenuHooks;

// The answers with the neutral defaults of a missing store or service.
namespace MenuQueries
{
inline std::int32_t Mode()
{
    return g_MenuHooks.GetMode ? g_MenuHooks.GetMode() : 0;
}
inline bool IsModeNew(quarn::Ref<quarn::String> mapId, std::int32_t mode)
{
    return g_MenuHooks.IsModeNew && g_MenuHooks.IsModeNew(mapId, mode);
}
inline void SetModeNew(quarn::Ref<quarn::String> mapId, std::int32_t mode, bool flag)
{
    if (g_MenuHooks.SetModeNew)
        g_MenuHooks.SetModeNew(mapId, mode, flag);
}
inline void AddModeListener(quarn::Ref<quarn::Object> listener)
{
    if (g_MenuHooks.AddModeListener)
        g_MenuHooks.AddModeListener(listener);
}
inline void RemoveModeListener(quarn::Ref<quarn::Object> listener)
{
    if (g_MenuHooks.RemoveModeListener)
        g_MenuHooks.RemoveModeListener(listener);
}
inline std::int32_t PlatformState()
{
    return g_MenuHooks.GetPlatformState ? g_MenuHooks.GetPlatformState() : 0;
}
inline bool IsSignedIn()
{
    return g_MenuHooks.IsSignedIn && g_MenuHooks.IsSignedIn();
}
}  // namespace MenuQueries

}  // namespace Game
