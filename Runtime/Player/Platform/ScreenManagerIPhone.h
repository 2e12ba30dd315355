#pragma once
// ScreenManagerIPhone: the engine's screen (Screen.width and height,
// orientation, resolution and orientation requests, sleep timeout, DPI) on
// this platform. It does not own the window: the shell tells it the render
// surface's size and the interface orientation (UpdateScreenSize) and reads
// back what scripts asked for (a resolution, an orientation).
//
// Orientation numbers here are the engine's: 1 portrait, 2 portrait upside
// down, 3 landscape left, 4 landscape right, 5 auto-rotation (requests
// only); 0 before the shell first reports one. The autorotation mask has
// bit 1 << (o - 1) for orientation o.
//
// Contract:
// - Created by the engine's start-up (the platform services' row of the
//   start-up order) and destroyed at shutdown; GetScreenManagerPtr is null
//   outside that.
// - The reported size is the requested size when one is set, else the
//   surface size. A resolution or orientation request swaps a requested
//   width and height that contradict the orientation (portrait: taller).
// - Main thread only.

#include <cstdint>

class ScreenManagerIPhone
{
public:
    ScreenManagerIPhone();
    virtual ~ScreenManagerIPhone() = default;

    // --- resolution -----------------------------------------------------------------
    // Stores the request and fits it to the requested orientation when one is
    // pending, else to the current one.
    virtual void RequestSetResolution(int width, int height, bool fullscreen, int refreshRate);
    virtual bool IsFullScreen() const { return true; }
    struct Resolution
    {
        int width, height, refreshRate;
    };
    virtual int GetResolutionCount() const { return 0; }
    virtual Resolution GetCurrentResolution() const { return {m_Width, m_Height, 60}; }
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const;

    // --- sleep timeout: 15 while the idle timer runs, -1 while it is off -------------------
    virtual int GetScreenTimeout() const;
    virtual void SetScreenTimeout(int timeout);

    // --- orientation -----------------------------------------------------------------------
    virtual void RequestOrientation(int orientation);
    virtual int GetScreenOrientation() const { return m_Orientation; }
    // Not supported here: prints why and changes nothing.
    virtual void SetScreenOrientation(int orientation);

    // --- autorotation mask ---------------------------------------------------------------------
    uint32_t GetAutorotationMask() const { return m_AutorotationMask; }
    // Sets or clears the bit of an orientation and lets the interface turn
    // towards the device when that is now allowed.
    void SetAllowedAutorotation(int orientation, bool allowed);
    bool IsOrientationAllowed(int orientation) const;

    // --- mouse: whether the pointer lies inside the screen (the player loop tells it) ---------
    void SetMouseInsideScreen(bool inside) { m_MouseInside = inside; }
    bool IsMouseInsideScreen() const { return m_MouseInside; }

    // --- the shell -----------------------------------------------------------------------------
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
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    bool IsAutorotationRequested() const { return m_AutorotationRequested; }
    void ClearOrientationRequest();
    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    int GetSurfaceWidth() const { return m_SurfaceWidth; }
    int GetSurfaceHeight() const { return m_SurfaceHeight; }

    // The pending request as scripts gave it (-1: unset).
    struct ResolutionRequest
    {
        int width = -1, height = -1, fullscreen = -1, refreshRate = -1;
    };
    const ResolutionRequest& GetResolutionRequest() const { return m_Request; }

private:
    void FitRequestToOrientation(int orientation);

    ResolutionRequest m_Request;
    int m_SurfaceWidth = 0, m_SurfaceHeight = 0;
    int m_Width = 0, m_Height = 0;
    int m_Orientation = 0;
    int m_RequestedWidth = 0, m_RequestedHeight = 0;
    int m_RequestedOrientation = 0;
    bool m_AutorotationRequested = false;
    bool m_OrientationRequestPending = false;
    bool m_MouseInside = false;
    uint32_t m_AutorotationMask = 0;
};

ScreenManagerIPhone& GetScreenManager();
ScreenManagerIPhone* GetScreenManagerPtr();
void CreateScreenManager();
void DestroyScreenManager();
