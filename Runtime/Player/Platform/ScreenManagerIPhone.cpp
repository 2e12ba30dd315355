/*
 * Holds the size and orientation that were asked for beside those the shell last reported, and
 * works out from both the size that the engine sees. A request is only stored and refitted here;
 * the shell's next UpdateScreenSize turns it into the reported width and height, while
 * SetScreenSize writes these directly and notifies the cameras. The one instance sits behind
 * s_ScreenManager, so CreateScreenManager has to run before either reference accessor is used. The
 * pointer accessors give null before that and again after DestroyScreenManager.
 */
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"

#include <utility>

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

void ScreenManagerIPhone::RequestResolution(int width, int height, int fullScreen, int refreshRate)
{
    ASSERT_MAIN_THREAD();
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    m_FittedWidth = width;
    m_FittedHeight = height;
    // A pending orientation wins over the current one because the screen is about to turn: 1280 x
    // 720 asked for while portrait is pending is kept as 720 x 1280.
    FitRequestToOrientation(m_OrientationRequestPending ? m_RequestedOrientation : m_CurrentOrientation);
}

bool ScreenManagerIPhone::SetResolutionImmediately(int width, int height, bool fullScreen, int /*refreshRate*/)
{
    m_FullScreen = fullScreen;
    host::Application::Shared().SetWindowMode(width, height, fullScreen);
    return true;
}

float ScreenManagerIPhone::GetDPI() const
{
    return OmbraGetScreenDPI();
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    return host::Application::Shared().IsIdleTimerDisabled() ? -1 : 15;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    host::Application::Shared().SetIdleTimerDisabled(timeout == -1);
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    ASSERT_MAIN_THREAD();
    ScreenManager::RequestOrientation(orientation);
    // 5 is neither portrait nor landscape, so the fit below leaves the kept size as it is.
    // ClearOrientationRequest does not reset this flag; only the next request changes it.
    m_AutorotationRequested = orientation == 5;
    m_OrientationRequestPending = true;
    FitRequestToOrientation(orientation);
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

int ScreenManagerIPhone::UpdateScreenSize(int width, int height, int orientation)
{
    m_SurfaceWidth = width;
    m_SurfaceHeight = height;
    m_CurrentOrientation = orientation;
    // With no orientation the surface size is still recorded, but the reported width and height
    // keep their earlier values.
    if (orientation == 0)
        return 0;
    // The shape of the surface overrides a contradicting orientation: 800 x 600 reported with 1
    // becomes 3. A square surface contradicts neither kind and keeps what was passed.
    if (height < width && IsPortrait(orientation))
        m_CurrentOrientation = orientation == 1 ? 3 : 4;
    else if (width < height && IsLandscape(orientation))
        m_CurrentOrientation = orientation == 3 ? 2 : 1;
    // Has to run after the correction above and before the sizes are read below, or the reported
    // size could lie across the surface.
    FitRequestToOrientation(m_CurrentOrientation);
    m_Width = m_FittedWidth > 0 ? m_FittedWidth : width;
    m_Height = m_FittedHeight > 0 ? m_FittedHeight : height;
    return m_CurrentOrientation;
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
    return m_OrientationRequestPending ? m_RequestedOrientation : m_CurrentOrientation;
}

void ScreenManagerIPhone::ClearOrientationRequest()
{
    m_OrientationRequestPending = false;
    m_RequestedOrientation = 0;
}

void ScreenManagerIPhone::FitRequestToOrientation(int orientation)
{
    // Without a complete requested size there is nothing to turn, and UpdateScreenSize then falls
    // back to the surface size.
    if (m_FittedWidth <= 0 || m_FittedHeight <= 0)
        return;
    const bool swap = (IsPortrait(orientation) && m_FittedHeight < m_FittedWidth) ||
                      (IsLandscape(orientation) && m_FittedWidth < m_FittedHeight);
    if (swap)
        std::swap(m_FittedWidth, m_FittedHeight);
}

// --- the process's screen manager ------------------------------------------------------------------

ScreenManager& GetScreenManager()
{
    AssertMsg(s_ScreenManager != nullptr, "GetScreenManager before the engine's start-up created it");
    return *s_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

ScreenManagerIPhone& GetScreenManagerIPhone()
{
    AssertMsg(s_ScreenManager != nullptr, "GetScreenManagerIPhone before the engine's start-up created it");
    return *s_ScreenManager;
}

ScreenManagerIPhone* GetScreenManagerIPhonePtr()
{
    return s_ScreenManager;
}

void CreateScreenManager()
{
    // A second call keeps the existing instance, so references already handed out stay valid.
    if (s_ScreenManager == nullptr)
        s_ScreenManager = new ScreenManagerIPhone();
}

void DestroyScreenManager()
{
    delete s_ScreenManager;
    // Cleared so that the pointer accessors report null and a later CreateScreenManager builds a
    // new instance.
    s_ScreenManager = nullptr;
}
