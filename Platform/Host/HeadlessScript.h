#pragma once
// The host's script: input and life-cycle events at given display
// refreshes, so a run can be driven exactly, headless or in a window (both
// back ends play it: Backend/ScriptPlayer.h).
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
//   <refresh> text <JSON text>                   (typed into the first responder, TextInput.h)
//   <refresh> key return|escape|backspace        (a text key, to the first responder)
//   <refresh> press 0-9|space down|up            (a keyboard key, to the key observer: Keyboard.h)
//   <refresh> controller-connect <c>             (game controllers, GameController.h)
//   <refresh> controller-disconnect <c>
//   <refresh> controller-press <c> <button> down|up
//   <refresh> controller-move <c> leftx|lefty|rightx|righty <value -1..1>
//   <refresh> controller-pause <c>
//   <refresh> screenshot <file>                  (the frame of that refresh as a PNG file,
//                                                 the application's to write: ApplicationDelegate)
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
// must have an even number of hexadecimal digits (2 to 512), a typed text
// must be UTF-8 of at most kMaxTextInputBytes bytes. Controllers are small
// whole numbers (0-15) that name one controller from its connection to its
// disconnection; buttons: a, b, x, y, dpup, dpright, dpdown, dpleft,
// leftshoulder, rightshoulder, lefttrigger, righttrigger.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Host/Foundation/Error.h"
#include "Platform/Host/Foundation/Value.h"
#include "Platform/Host/GameController.h"
#include "Platform/Host/Geometry.h"
#include "Platform/Host/LocalNotification.h"
#include "Platform/Host/TextInput.h"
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
        Text,
        TextKey,
        KeyboardKey,
        ControllerConnect,
        ControllerDisconnect,
        ControllerPress,
        ControllerMove,
        ControllerPause,
        Screenshot,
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
    std::string text;            // typed text; a screenshot's file
    host::TextKey textKey = host::TextKey::Return;
    int32_t key = 0;  // a keyboard key's code (Keyboard.h's KeyCode: its character); `pressed` says down
    int64_t controller = 0;
    ControllerButton button = ControllerButton::A;
    ControllerAxis axis = ControllerAxis::LeftX;
    bool pressed = false;
    double value = 0.0;  // an axis position
};

bool ParseHeadlessScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);
bool LoadHeadlessScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);

}  // namespace host
