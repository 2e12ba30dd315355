#include "Runtime/Player/Platform/ScreenManagerIPhone.h"

#include "Platform/Host/Application.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/Player/Platform/DeviceInfo.h"

namespace
{
ScreenManagerIPhone* s_ScreenManager = nullptr;

bool IsPortrait(int orientation)
{
    return orientation == 1 || orientation == 2;
}
bool IsLandscape(int orientation)
{
    return orientation == 3 || orientation == 4;
}
}  // namespace

ScreenManagerIPhone::ScreenManagerIPhone() = default;

void ScreenManagerIPhone::RequestSetResolution(int width, int height, bool fullscreen, int refreshRate)
{
    ASSERT_MAIN_THREAD();
    m_Request = {width, height, fullscreen ? 1 : 0, refreshRate};
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    FitRequestToOrientation(m_OrientationRequestPending ? m_RequestedOrientation : m_Orientation);
}

float ScreenManagerIPhone::GetDPI() const
{
    return OmbraGetScreenDPI();
}

int ScreenManagerIPhone::GetScreenTimeout() const
{
    return host::Application::Shared().IsIdleTimerDisabled() ? -1 : 15;
}

void ScreenManagerIPhone::SetScreenTimeout(int timeout)
{
    host::Application::Shared().SetIdleTimerDisabled(timeout == -1);
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    ASSERT_MAIN_THREAD();
    m_RequestedOrientation = orientation;
    m_AutorotationRequested = orientation == 5;
    m_OrientationRequestPending = true;
    FitRequestToOrientation(orientation);
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void ScreenManagerIPhone::SetAllowedAutorotation(int orientation, bool allowed)
{
    if (orientation < 1 || orientation > 4)
        return;
    const uint32_t bit = 1u << (orientation - 1);
    const uint32_t before = m_AutorotationMask;
    m_AutorotationMask = allowed ? m_AutorotationMask | bit : m_AutorotationMask & ~bit;
    if (m_AutorotationMask != before && host::Application::Shared().GetDelegate() != nullptr)
        host::Application::Shared().AttemptRotationToDeviceOrientation();
}

bool ScreenManagerIPhone::IsOrientationAllowed(int orientation) const
{
    return orientation >= 1 && orientation <= 4 && (m_AutorotationMask & (1u << (orientation - 1))) != 0;
}

int ScreenManagerIPhone::UpdateScreenSize(int width, int height, int orientation)
{
    m_SurfaceWidth = width;
    m_SurfaceHeight = height;
    m_Orientation = orientation;
    if (orientation == 0)
        return 0;
    if (height < width && IsPortrait(orientation))
        m_Orientation = orientation == 1 ? 3 : 4;
    else if (width < height && IsLandscape(orientation))
        m_Orientation = orientation == 3 ? 2 : 1;
    FitRequestToOrientation(m_Orientation);
    m_Width = m_RequestedWidth > 0 ? m_RequestedWidth : width;
    m_Height = m_RequestedHeight > 0 ? m_RequestedHeight : height;
    return m_Orientation;
}

void ScreenManagerIPhone::SetScreenSize(int width, int height)
{
    ASSERT_MAIN_THREAD();
    m_Width = width;
    m_Height = height;
    // Cameras keep the aspect they computed last; without this a resized
    // window would show the old aspect stretched over the new surface.
    g_PlayerRenderingHooks.Get()->ScreenSizeChanged();
}

int ScreenManagerIPhone::GetOrientationForShell() const
{
    return m_OrientationRequestPending ? m_RequestedOrientation : m_Orientation;
}

void ScreenManagerIPhone::ClearOrientationRequest()
{
    m_OrientationRequestPending = false;
    m_RequestedOrientation = 0;
}

void ScreenManagerIPhone::FitRequestToOrientation(int orientation)
{
    if (m_RequestedWidth <= 0 || m_RequestedHeight <= 0)
        return;
    const bool swap = (IsPortrait(orientation) && m_RequestedHeight < m_RequestedWidth) ||
                      (IsLandscape(orientation) && m_RequestedWidth < m_RequestedHeight);
    if (swap)
        std::swap(m_RequestedWidth, m_RequestedHeight);
}

ScreenManagerIPhone& GetScreenManager()
{
    AssertMsg(s_ScreenManager != nullptr, "GetScreenManager before the engine's start-up created it");
    return *s_ScreenManager;
}

ScreenManagerIPhone* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

void CreateScreenManager()
{
    if (s_ScreenManager == nullptr)
        s_ScreenManager = new ScreenManagerIPhone();
}

void DestroyScreenManager()
{
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}
