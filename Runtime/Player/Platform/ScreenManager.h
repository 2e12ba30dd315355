#pragma once
// ScreenManager: the engine's single screen object behind OmbraEngine.Screen.
// It keeps the pending requests (a resolution, the full-screen state, an
// orientation), the orientations the application allows, the current
// orientation and the pointer and focus flags; each platform derives its
// screen from it (ScreenManagerIPhone here) and replaces what the platform
// does differently. GetWidth and GetHeight have no base behaviour.
//
// Codes:
// - Orientation: 1 portrait, 2 portrait upside down, 3 landscape left,
//   4 landscape right, 5 automatic rotation (requests only). Orientation o
//   is bit 1 << (o - 1) of the enabled mask (1, 2, 4, 8).
// - The player settings' default orientation: 0 portrait, 1 upside down,
//   2 landscape right, 3 landscape left, 4 automatic rotation.
// - Requested full-screen state: -1 nothing requested, 1 full screen, any
//   other value windowed. -1 in a requested width, height or refresh rate:
//   nothing requested.
//
// Contract:
// - One instance per process, made by the platform services' start-up row
//   (CreateScreenManager) and destroyed with it; GetScreenManagerPtr is null
//   outside that. Main thread only.
// - The player applies a pending resolution request once per frame
//   (ApplyResolutionRequest, through its platform hooks) and tells the screen
//   of its start-up, of a loss of focus and of a pause (see the functions at
//   the end).
// - SetOrientationEnabled always asks the host to turn the interface towards
//   the device, whether or not the mask changed.

#include <cstdint>
#include <vector>

class Object;

class ScreenManager
{
public:
    struct Resolution
    {
        int width, height, refreshRate;
    };

    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // --- resolution ------------------------------------------------------------------------------
    // Stores the four values as the pending request.
    virtual void RequestResolution(int width, int height, int fullScreen, int refreshRate);
    // False, calling nothing, while nothing is pending. Otherwise completes the
    // request from the current state (GetWidth, GetHeight, IsFullScreen, the
    // refresh rate of GetCurrentResolution), passes it to
    // SetResolutionImmediately, clears it and returns true.
    virtual bool ApplyResolutionRequest();
    virtual bool SetResolutionImmediately(int width, int height, bool fullScreen, int refreshRate) { return false; }
    // Frame rendering is about to render the display.
    virtual void BeginDisplay(int display) {}
    virtual std::vector<Resolution> GetResolutions() const { return {}; }
    virtual Resolution GetCurrentResolutionCopy() const { return GetCurrentResolution(); }
    virtual Resolution GetCurrentResolution() const { return {GetWidth(), GetHeight(), 0}; }

    // --- pointer, sleep and optional flags -------------------------------------------------------------
    virtual bool GetPointerVisible() const { return true; }
    virtual void SetPointerVisible(bool visible) {}
    // 0 not locked, 1 locked.
    virtual int GetPointerLock() const { return 0; }
    virtual void SetPointerLock(int mode) {}
    virtual bool GetOptionalFlagA() const { return true; }
    virtual void SetOptionalFlagA(bool value) {}
    // -1: never sleep.
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int timeout) {}
    virtual bool GetOptionalFlagB() const { return true; }
    virtual void SetOptionalFlagB(bool value) {}
    virtual bool IsPointerInWindow() const { return m_PointerInWindow; }
    // Stores the flag and re-applies the pointer's visibility (visible unless
    // locked), keeping the remembered visibility as it was.
    virtual void SetPointerInWindow(bool inWindow);

    // --- size and display ------------------------------------------------------------------------------
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Passes the pending request, completed as ApplyResolutionRequest
    // completes it, to RequestResolution; the request stays pending.
    virtual void RequestCurrentResolution();
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual bool IsStereoDisplay() const { return false; }
    virtual int GetReservedState() const { return 0; }

    // --- orientation -------------------------------------------------------------------------------------
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_CurrentOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_CurrentOrientation = orientation; }
    // `orientationBit` is the mask bit (1, 2, 4 or 8), not the orientation.
    virtual void SetOrientationEnabled(uint32_t orientationBit, bool enabled);
    virtual void ReleaseResources() {}

    // --- non-virtual -------------------------------------------------------------------------------------
    void RequestFullScreen(int value) { m_RequestedFullScreen = value; }
    // Losing focus also unlocks the pointer.
    void SetFocused(bool focused);
    bool IsFocused() const { return m_Focused; }
    // A LowerResBlitTexture (hide flags 61) made on first use and kept; null
    // while the program has no texture classes.
    Object* GetLowerResBlitTexture();
    // The player settings' four allowed orientations: bits 1, 2, 8 and 4, in
    // that order; nothing without player settings.
    void ApplyPlayerSettingsOrientations();
    // A player-settings orientation (0-3) requested as the screen's (1, 2, 4,
    // 3); other values request nothing.
    void RequestDefaultOrientation(int playerSettingsOrientation);
    bool IsOrientationEnabled(int orientation) const;
    uint32_t GetEnabledOrientations() const { return m_EnabledOrientations; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }

    // The pending request as it was given (-1: unset).
    struct ResolutionRequest
    {
        int width, height, fullScreen, refreshRate;
    };
    ResolutionRequest GetResolutionRequest() const
    {
        return {m_RequestedWidth, m_RequestedHeight, m_RequestedFullScreen, m_RequestedRefreshRate};
    }

protected:
    // The pending request completed from the current state.
    ResolutionRequest CompletedRequest() const;

    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullScreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    bool m_PointerVisibleMemory = true;
    bool m_SecondFlag = true;  // kept for the platforms; the base never reads it
    bool m_Focused = true;
    bool m_PointerInWindow = false;
    bool m_FullScreen = false;
    uint32_t m_EnabledOrientations = 0;
    int32_t m_CurrentOrientation = 1;
    int32_t m_RequestedOrientation = 0;
    Object* m_LowerResBlitTexture = nullptr;
};

ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
void CreateScreenManager();
void DestroyScreenManager();

// --- the player's start-up and life cycle, as they reach the screen ----------------------------------
// The platform services install these as the player's screen hooks; they are
// functions of a given screen so that a platform's screen (or a test's) can
// be driven directly.
// Start without graphics: ApplyPlayerSettingsOrientations, then the player
// settings' default orientation (automatic rotation, 4, requests 5).
void ApplyStartupScreenOrientation(ScreenManager& screen);
// The application lost focus: pointer visible, out of the window, unlocked,
// then the focus flag.
void ScreenLostFocus(ScreenManager& screen);
// The player's pause state became 2: pointer out of the window, unfocused.
void ScreenPaused(ScreenManager& screen);
