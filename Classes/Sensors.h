#pragma once
// The shell's bridge between the device's sensors and the engine's input:
// motion (accelerometer, gyroscope, device motion), game controllers, and
// location with heading. Readings go to the touch and motion store
// (TouchStore.h) or to the input manager as joystick axes and named keys,
// every vector first turned to the orientation the content is drawn in.
//
// The desktop has no motion hardware: the motion source the program uses
// reports no accelerometer, gyroscope or device motion, so the accelerometer
// never starts, HasGyroscope is false and SampleMotionSensors hands zeros
// and the attitude (0, 0, 0, 1) every frame. The turning rules below are
// real and run for any source a test installs (g_MotionSource). Nothing
// here creates a location manager: the delegate and its defaults are the
// whole location path.
//
// Game controllers come from the host (GameController.h): SDL's standard
// mapping is the extended profile, Start is the pause button. Joystick
// number n = controller index + 1. Axes 0-3 are the sticks (1 and 3 minus
// their y), buttons through ReportControllerButton: 4-7 pad up, right, down,
// left; 14 A, 13 B, 12 Y, 15 X; 8, 9 shoulders; 10, 11 triggers. The 17
// "joystick button %d" keys aggregate every controller and are handed to
// the input manager each poll (all released without controllers). A pause
// pressed an odd number of times since the last poll holds button 0 for
// one frame (controllers 1-4; a fifth and later report it released).
//
// Keyboard keys come from the host's window (Keyboard.h) once the
// controllers are set up: a key the window passes on sets the engine key
// state of its code (EngineKeyCode), repeats aside.
//
// Main thread, except OnAccelerometerSample (the motion source's thread).

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"

namespace host
{
class GameController;
struct KeyEvent;
}  // namespace host

// --- the motion source --------------------------------------------------------------------------------
struct DeviceMotionSample
{
    Vector4f attitude{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3f rotationRate, userAcceleration, gravity;
};

// What the shell's motion manager reads. The null object of g_MotionSource
// is the desktop's: nothing available, nothing read.
class MotionSource
{
public:
    virtual ~MotionSource() = default;
    virtual bool IsAccelerometerAvailable() { return false; }
    virtual bool IsGyroAvailable() { return false; }
    virtual bool IsDeviceMotionAvailable() { return false; }
    // Samples go to OnAccelerometerSample, from any thread.
    virtual void StartAccelerometer(float intervalSeconds) {}
    virtual void StartGyro(float intervalSeconds) {}
    virtual void StartDeviceMotion(float intervalSeconds) {}
    virtual void StopAll() {}
    // The latest readings; false when there is none.
    virtual bool ReadGyroRotationRate(Vector3f& rate) { return false; }
    virtual bool ReadDeviceMotion(DeviceMotionSample& sample) { return false; }
};
extern InstalledSlot<MotionSource> g_MotionSource;

// --- orientation -----------------------------------------------------------------------------------------
// Content orientations: 1 portrait, 2 upside down, 3 landscape left, 4 right.
void TurnForOrientation(int orientation, float& x, float& y);
float TurnHeadingForOrientation(int orientation, float heading);
Vector4f CompensateAttitude(int orientation, Vector4f attitude);

// --- motion --------------------------------------------------------------------------------------------------
// At graphics start: takes the motion source as the motion manager; starts
// the accelerometer at the player setting's frequency (off at 0 or below).
void StartMotionSensors();
void StartMotionSensorsAtFrequency(int accelerometerFrequency);
// At termination.
void StopMotionSensors();
bool HasGyroscope();
bool HasHeading();
bool IsAccelerometerRunning();
void OnAccelerometerSample(float x, float y, float z, double timestamp);
// Each frame, from the input step: the motion values into the touch store.
void SampleMotionSensors();

// --- game controllers ------------------------------------------------------------------------------------------
inline constexpr int BTN_COUNT = 17;
void SetUpGameControllers();
void PollGameControllers();
void ReportAggregatedJoystickButton(int joystickNumber, int buttonNumber, bool pressed);
void OnControllerPause(host::GameController& controller);
// Forgets the set-up and the pause toggles, and stops the keyboard's keys
// (tests, and a later launch).
void ResetGameControllers();

// --- keyboard keys ---------------------------------------------------------------------------------------------
// The engine key code of a host key: a printable character keeps its code
// (letters come lower case; "=" is 61, "-" 45), as do Return, Escape,
// Backspace and Tab; the arrows are 273 up, 274 down, 275 right, 276 left
// and the shift keys 303 right, 304 left (the game's speed keys and its
// shift-tap read them); 0 for a key without an engine code here.
int EngineKeyCode(const host::KeyEvent& event);

// --- location --------------------------------------------------------------------------------------------------
struct LocationServiceState
{
    int locationStatus = 0;  // 0 stopped, 2 running, 3 failed
    int headingStatus = 0;
    float desiredAccuracy = 1000.0f;  // the platform's "kilometre" accuracy
    float distanceFilter = 500.0f;
};
LocationServiceState& GetLocationServiceState();

class LocationServiceDelegate
{
public:
    // The last of the locations goes to the store.
    void DidUpdateLocation(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                           float verticalAccuracy);
    void DidUpdateHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ,
                          double timestamp);
    bool ShouldDisplayHeadingCalibration() const { return false; }
    void DidFail();
};
