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
// <refresh> counts display refreshes from 1 (the first after launch); the
// events of one refresh are delivered in file order, before that refresh's
// display-link callbacks. Positions and sizes are in points (window
// coordinates: origin at the top left); fingers are small whole numbers
// that name one touch from began to its end.
//
// Parsing is strict: an unknown command, a missing or malformed number, a
// refresh that goes back in time or a finger used out of order (moved
// before began, began twice) or a screen disconnected that is not
// connected fails with the line number and the reason.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Host/Geometry.h"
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
    };
    int64_t refresh = 0;
    Kind kind = Kind::Touch;
    int64_t finger = 0;
    TouchPhase phase = TouchPhase::Began;
    Point location;
    Size size;
    double scale = 0.0;  // 0: keep the screen's scale
};

bool ParseHeadlessScript(const std::string& text, std::vector<ScriptEvent>& events, std::string& error);
bool LoadHeadlessScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);

}  // namespace host
