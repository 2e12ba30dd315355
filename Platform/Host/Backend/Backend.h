#pragma once
// The back-end interface of the host: what differs between the SDL window
// and the headless run. Internal to Platform/Host.
//
// A back end owns the main screen's native window (or the virtual screen),
// the clock, the source of input events and the EGL display. The
// application loop (Application.cpp) calls it on the main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Host/Application.h"
#include "Platform/Host/Geometry.h"
#include "Platform/Host/Keyboard.h"
#include "Platform/Host/LocalNotification.h"
#include "Platform/Host/Touch.h"

namespace host
{

// One raw input event in window points; touches carry a stable id per
// finger (the mouse is one finger while a button is down).
struct RawTouch
{
    int64_t id = 0;
    TouchPhase phase = TouchPhase::Began;
    TouchType type = TouchType::Direct;
    Point location;
    float force = 1.0f;
    float maximumPossibleForce = 1.0f;
};

// What the back end reports; the application loop turns it into the life
// cycle, touches and rotations.
class EventSink
{
public:
    virtual ~EventSink() = default;
    // Touches of one batch (one poll, or one scripted refresh) that share a
    // phase are delivered together.
    virtual void OnTouch(const RawTouch& touch) = 0;
    virtual void OnEndOfInputBatch() = 0;
    virtual void OnFocus(bool focused) = 0;
    virtual void OnMinimised(bool minimised) = 0;
    virtual void OnResize(Size points, double scale) = 0;
    virtual void OnMemoryWarning() = 0;
    virtual void OnQuit() = 0;
    // A key the window did not keep for itself (Keyboard.h).
    virtual void OnKey(const KeyEvent& event) { DeliverKey(event); }
    // What the platform hands the application about notifications (the
    // headless script's notification commands).
    virtual void OnLocalNotification(const LocalNotification& notification) = 0;
    virtual void OnRemoteNotification(const Value& payload) = 0;
    virtual void OnDeviceToken(const std::vector<uint8_t>& token) = 0;
    virtual void OnRegistrationFailure(const Error& error) = 0;
    // A script asks for the frame of this refresh as a PNG file at `path`.
    virtual void OnScreenshot(const std::string& path) {}
};

class GLContextImpl
{
public:
    virtual ~GLContextImpl() = default;
    virtual bool MakeCurrent() = 0;
};

class Backend
{
public:
    virtual ~Backend() = default;
    virtual const char* GetName() const = 0;
    // Whether frames are shown in a window (its default framebuffer); the
    // headless back end has none.
    virtual bool HasWindow() const = 0;
    // Creates the main screen's window (hidden) or the virtual screen.
    virtual bool Start(const Options& options, std::string& error) = 0;
    virtual void Stop() = 0;
    virtual Size GetScreenSize() const = 0;
    virtual double GetScreenScale() const = 0;

    // Seconds since the start.
    virtual double Now() const = 0;
    // Whether Now() is a virtual clock that moves one refresh period per
    // refresh whatever the real time (headless, or a scripted window run),
    // so that a run sees the same times however long its frames take.
    virtual bool HasVirtualClock() const = 0;
    // Waits until the next display refresh is due, delivering the input
    // that arrives meanwhile (SDL), or moves the virtual clock to it and
    // delivers what the script holds for it (headless).
    virtual void WaitForRefresh(EventSink& sink) = 0;
    // Delivers the input that has arrived, without waiting.
    virtual void PumpInput(EventSink& sink) = 0;

    virtual void ShowWindow() = 0;
    // Text input in the window while a text view is the first responder
    // (TextInput.h); the headless back end's text comes from its script.
    virtual void SetTextInputActive(bool active) {}
    // Turns the window's shape to portrait (taller) or landscape (wider).
    virtual void ShapeWindow(bool portrait) = 0;
    // A screen mode asked for by the game: the window at `points` (leaving
    // full screen first), or full screen on its desktop. The new size
    // arrives as a resize like any other; a back end without windows takes
    // the size at once and has no full screen.
    virtual void SetWindowMode(Size points, bool fullScreen) = 0;
    // Keeps the display's screen saver (blanking, locking) away while the
    // application's idle timer is disabled; a back end without a display
    // has nothing to keep away.
    virtual void SetScreenSaverInhibited(bool inhibited) {}

    virtual std::unique_ptr<GLContextImpl> CreateContext(int apiLevel) = 0;
    virtual void ClearCurrentContext() = 0;
    virtual bool Present() = 0;
    virtual void* GetProcAddress(const char* name) = 0;
};

std::unique_ptr<Backend> MakeHeadlessBackend();
// Null when SDL cannot be used here (no display, SDL fails to start video).
std::unique_ptr<Backend> MakeSdlBackend();

// The running back end (null outside ApplicationMain, or the test back end).
Backend* GetActiveBackend();
void SetActiveBackend(Backend* backend);

// Every added display link gets one refresh; returns how many fired.
int RefreshDisplayLinks(double now);
void InvalidateAllDisplayLinks();

}  // namespace host
