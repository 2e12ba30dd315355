#pragma once
// ScreenManagerIPhone: the engine's screen (ScreenManager) on this platform.
// It does not own the window: the shell tells it the render surface's size
// and the interface orientation (UpdateScreenSize) and reads back what
// scripts asked for (a resolution, an orientation).
//
// It replaces, of the base: RequestResolution (keeps its own copy of the
// requested size, fitted to the orientation), SetResolutionImmediately (true:
// the full-screen state is taken and the host applies the mode to its
// window; the shell renders at the size when it next lays out the surface),
// GetCurrentResolution (the reported size at 60 Hz), the sleep timeout (the
// system idle timer), GetWidth, GetHeight, GetDPI, RequestOrientation and
// SetScreenOrientation; the shell writes the current orientation that the
// base's GetScreenOrientation reads. Everything else is the base's.
//
// Contract:
// - The reported size is the requested size when one is set, else the
//   surface size. A resolution or orientation request swaps a requested
//   width and height that contradict the orientation (portrait: taller).
// - The current orientation is the one the shell last reported (0 when it
//   reported none), the base's 1 before it first reports.
// - Main thread only.

#include "Runtime/Player/Platform/ScreenManager.h"

class ScreenManagerIPhone final : public ScreenManager
{
public:
    ScreenManagerIPhone() = default;
    ~ScreenManagerIPhone() override = default;

    // --- the base's operations this platform replaces -------------------------------------------
    // Stores the request and fits the kept copy to the requested orientation
    // when one is pending, else to the current one.
    void RequestResolution(int width, int height, int fullScreen, int refreshRate) override;
    // Records the full-screen state and hands the mode to the host, which
    // resizes its window or goes full screen (the new size then arrives
    // through UpdateScreenSize); true.
    bool SetResolutionImmediately(int width, int height, bool fullScreen, int refreshRate) override;
    Resolution GetCurrentResolution() const override { return {m_Width, m_Height, 60}; }
    // 15 while the idle timer runs, -1 while it is off.
    int GetSleepTimeout() const override;
    // -1 turns the idle timer off; any other value turns it on.
    void SetSleepTimeout(int timeout) override;
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    float GetDPI() const override;
    void RequestOrientation(int orientation) override;
    // Not supported here: prints why and changes nothing.
    void SetScreenOrientation(int orientation) override;

    // --- the shell -----------------------------------------------------------------------------------
    // Records the surface size and the interface orientation; returns the
    // orientation the engine reports (turned to landscape when the size is
    // wider than tall and the other way round), 0 when o is 0.
    int UpdateScreenSize(int width, int height, int orientation);
    // The reported size directly (after the main surface was re-created);
    // the cameras are told the screen changed (their implicit aspects).
    void SetScreenSize(int width, int height);
    // The requested orientation while a request is pending, else the current.
    int GetOrientationForShell() const;
    bool IsOrientationRequestPending() const { return m_OrientationRequestPending; }
    bool IsAutorotationRequested() const { return m_AutorotationRequested; }
    void ClearOrientationRequest();
    // The kept copy of the requested size (0: none), fitted to the orientation.
    int GetFittedRequestWidth() const { return m_FittedWidth; }
    int GetFittedRequestHeight() const { return m_FittedHeight; }
    int GetSurfaceWidth() const { return m_SurfaceWidth; }
    int GetSurfaceHeight() const { return m_SurfaceHeight; }

private:
    void FitRequestToOrientation(int orientation);

    int m_SurfaceWidth = 0, m_SurfaceHeight = 0;
    int m_Width = 0, m_Height = 0;
    int m_FittedWidth = 0, m_FittedHeight = 0;
    bool m_AutorotationRequested = false;
    bool m_OrientationRequestPending = false;
};

// The screen manager as this platform's (null outside the engine's life).
ScreenManagerIPhone& GetScreenManagerIPhone();
ScreenManagerIPhone* GetScreenManagerIPhonePtr();
