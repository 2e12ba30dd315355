#pragma once
// The headless back end's script: input and life-cycle events at given
// display refreshes, so a run without a display can be driven exactly.
//
// One event per line; '#' starts a comment; blank lines are skipped:
//   <refresh> touch <finger> began|moved|ended|cancelled <x> <y>
//   <refresh> resign | activate | background | foreground
//   <refresh> memory-warning
//   <refresh> resize <width> <height> [<scale>]
//   <refresh> quit
//   <refresh> screen-connect <width> <height> [<scale>]
//   <refresh> screen-disconnect        (the last connected screen still there)
//   <refresh> local-notification <JSON object>   (LocalNotification.h's dictionary form)
//   <refresh> remote-notification <JSON object>  (the payload, "aps" and the rest)
//   <refresh> device-token <hex digits>          (remote registration succeeded)
//   <refresh> registration-failed [<JSON text>]  (failed, with the error's description or none)
// <refresh> counts display refreshes from 1 (the first after launch); the
// events of one refresh are delivered in file order, before that refresh's
// display-link callbacks. Positions and sizes are in points (window
// coordinates: origin at the top left); fingers are small whole numbers
// that name one touch from began to its end.
//
// Parsing is strict: an unknown command, a missing or malformed number, a
// refresh that goes back in time or a finger used out of order (moved
// before began, began twice) or a screen disconnected that is not
// connected fails with the line number and the reason. A JSON argument
// runs to the end of its object or text, and only a comment may follow it;
// a local notification must be valid in every entry (FromValue), a token
// must have an even number of hexadecimal digits (2 to 512).

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Host/Foundation/Error.h"
#include "Platform/Host/Foundation/Value.h"
#include "Platform/Host/Geometry.h"
#include "Platform/Host/LocalNotification.h"
#include "Platform/Host/Touch.h"

namespace host
{

struct ScriptEvent
{
    enum class Kind
    {
        Touch,
        Resign,
        Activate,
        Background,
        Foreground,
        MemoryWarning,
        Resize,
        Quit,
        ScreenConnect,
        ScreenDisconnect,
        LocalNotification,
        RemoteNotification,
        DeviceToken,
        RegistrationFailure,
    };
    int64_t refresh = 0;
    Kind kind = Kind::Touch;
    int64_t finger = 0;
    TouchPhase phase = TouchPhase::Began;
    Point location;
    Size size;
    double scale = 0.0;  // 0: keep the screen's scale
    host::LocalNotification localNotification;
    Value payload;               // a remote notification's
    std::vector<uint8_t> token;  // a device token
    Error error;                 // a registration failure
};

bool ParseHeadlessScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);
bool LoadHeadlessScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);

}  // namespace host
