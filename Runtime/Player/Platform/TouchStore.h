#pragma once
// The touch and motion input store: the bridge between the platform's
// touches, which arrive on the shell's root view at any moment and several
// times per frame, and the engine, which reads once per frame a stable list
// of touches with ids, pixel positions, deltas and phases.
//
// - A pool of 128 slots follows the platform's touch objects; the root
//   view's handlers feed it (OmbraTouchesBegan ... OmbraProcessTouchEvent).
// - OmbraEndTouchFrame, once per frame before the player loop, hands the
//   pool over as the frame's touch list (what OmbraGetTouch and the input
//   manager read) and lets the input manager move its simulated mouse.
// - Positions are screen pixels with the origin at the bottom left: a point
//   (px, py) of a view of bounds (bw, bh) becomes (W px / bw, H (1 - py / bh))
//   with W, H the screen manager's size.
// - A touch that begins and ends between two hand-overs is seen as began in
//   one frame and as ended in the next. A slot whose touch the platform stops
//   reporting becomes cancelled ("Stale touch detected!"); a touch beyond the
//   128th is dropped ("Out of free touches!"). Both are reported as errors.
// - Acceleration samples (at most 120 per frame) and the other motion,
//   location and heading values are kept for the engine's input API.
//
// Contract: main thread, no locks — except the acceleration queue, which
// has its own mutex because the sensors may deliver from another thread.

#include <cstdint>
#include <memory>

#include "Platform/Host/Touch.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/Player/Input/TouchInput.h"

namespace host
{
class View;
}

inline constexpr int kMaxTouches = 128;
inline constexpr int kMaxAccelerationSamplesPerFrame = 120;

// --- from the shell's root view ----------------------------------------------------------------
// The view whose coordinates touches are measured in (unless a view has its
// own, see OmbraSetViewTouchMode) and whose multiple-touch switch the engine
// sets. The shell registers its root view at launch.
void OmbraSetTouchRootView(std::shared_ptr<host::View> view);
void OmbraTouchesBegan(const host::TouchSet& touches, const host::Event& event);
void OmbraTouchesMoved(const host::TouchSet& touches, const host::Event& event);
void OmbraTouchesEnded(const host::TouchSet& touches, const host::Event& event);
void OmbraTouchesCancelled(const host::TouchSet& touches, const host::Event& event);
// The changed touches of one event and every touch the event holds.
void OmbraProcessTouchEvent(const host::TouchSet& changed, const host::TouchSet& all);

// Touches that start on a mode-0 view are not reported; a mode-1 view
// measures its touches in its own coordinates; any other mode: neither.
void OmbraSetViewTouchMode(const std::shared_ptr<host::View>& view, int mode);

// --- per frame -----------------------------------------------------------------------------------
void OmbraEndTouchFrame();

// --- the engine's readers --------------------------------------------------------------------------
int OmbraGetTouchCount();
bool OmbraGetTouch(int index, Touch& touch);
// Touches of this frame neither ended nor cancelled and not indirect.
int OmbraCountActiveDirectTouches();
bool OmbraIsTouchPressureSupported();
int OmbraGetDeviceOrientation();
bool OmbraIsMultiTouchEnabled();
void OmbraSetMultiTouchEnabled(bool enabled);

// --- reset ---------------------------------------------------------------------------------------------
// Touch frame counter back to 1, every touch and the acceleration queue dropped.
void OmbraResetInput();
void OmbraResetTouches();
// At player shutdown: touches and acceleration dropped, device-orientation
// notifications switched off.
void OmbraInputCleanup();

// --- the shell's launch-time switches (both off in this system) -----------------------------------------
void OmbraSetStylusDetailEnabled(bool enabled);
bool OmbraIsStylusDetailEnabled();
void OmbraSetGyroscopeEnabled(bool enabled);
bool OmbraIsGyroscopeEnabled();

// --- acceleration and motion -------------------------------------------------------------------------------
struct AccelerationSample
{
    float x, y, z, deltaTime;
};
void OmbraQueueAcceleration(float x, float y, float z, double timestamp);
void OmbraClearAccelerationQueue();
int OmbraGetAccelerationSampleCount();
bool OmbraGetAccelerationSample(int index, AccelerationSample& sample);
Vector3f OmbraGetCurrentAcceleration();

void OmbraSetGyroRotationRate(float x, float y, float z);
void OmbraSetGyroRotationRateUnbiased(float x, float y, float z);
void OmbraSetGravity(float x, float y, float z);
void OmbraSetUserAcceleration(float x, float y, float z);
void OmbraSetAttitude(float x, float y, float z, float w);
Vector3f OmbraGetGyroRotationRate();
Vector3f OmbraGetGyroRotationRateUnbiased();
Vector3f OmbraGetGravity();
Vector3f OmbraGetUserAcceleration();
Vector4f OmbraGetAttitude();

struct LocationValues
{
    double timestamp = 0.0;  // seconds since 1970
    float latitude = 0, longitude = 0, altitude = 0, horizontalAccuracy = 0, verticalAccuracy = 0;
};
struct HeadingValues
{
    float magneticHeading = 0, trueHeading = 0, rawX = 0, rawY = 0, rawZ = 0;
    double timestamp = 0.0;
};
void OmbraSetLocation(const LocationValues& values);
void OmbraSetHeading(const HeadingValues& values);
LocationValues OmbraGetLocation();
HeadingValues OmbraGetHeading();

// The store's start-up and shutdown (the platform services' row): the pool,
// view sets and queue start empty, the motion values at rest; the engine's
// input reads the store from then on.
void CreateTouchStore();
void DestroyTouchStore();
