#pragma once
// Screen: a display the host shows windows on. The main screen is the
// window area of the SDL back end (its size follows the window) or the
// headless back end's virtual screen. Bounds are in points and follow the
// interface orientation; scale turns points into pixels.
//
// Notifications (sender: the screen): kScreenDidConnectNotification and
// kScreenDidDisconnectNotification. Main thread only.

#include <vector>

#include "Platform/Host/Geometry.h"

namespace host
{

inline constexpr const char* kScreenDidConnectNotification = "HostScreenDidConnectNotification";
inline constexpr const char* kScreenDidDisconnectNotification = "HostScreenDidDisconnectNotification";

class Screen
{
public:
    // The main screen; the screens in connection order, main first.
    static Screen* Main();
    static std::vector<Screen*> GetScreens();
    // Another screen (the headless script's "screen-connect"): listed after
    // the screens before it; kScreenDidConnectNotification is posted.
    static Screen* Connect(Size size, double scale);
    // Posts kScreenDidDisconnectNotification, then removes and frees the
    // screen. The main screen and unknown screens stay (false).
    static bool Disconnect(Screen* screen);

    Rect GetBounds() const { return {{0.0, 0.0}, m_Size}; }
    double GetScale() const { return m_Scale; }
    // The physical pixels per point (the host has no zoomed modes: Scale).
    double GetNativeScale() const { return m_Scale; }
    // The size of the screen's current mode in pixels.
    Size GetModeSize() const { return {m_Size.width * m_Scale, m_Size.height * m_Scale}; }

    // --- the back end ----------------------------------------------------------
    Screen(Size size, double scale) : m_Size(size), m_Scale(scale) {}
    void SetSize(Size size, double scale)
    {
        m_Size = size;
        m_Scale = scale;
    }

private:
    Size m_Size;
    double m_Scale = 1.0;
};

}  // namespace host
