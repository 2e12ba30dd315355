/*
 * Feeds the engine's input from four kinds of device: motion sources, game controllers, the host's
 * keyboard and location callbacks. Motion and controllers are polled: each call reads the current
 * state, converts it and hands it to the engine's setters. Accelerometer samples, key events and
 * location updates are pushed through as they arrive. The file-scope variables link the calls:
 * StartMotionSensors picks the source that SampleMotionSensors reads, and SetUpGameControllers,
 * which the poll calls itself, fills the key codes the poll reports. Until a start or set-up has
 * run, the readers fall back to defaults and empty lists.
 */
#include "Classes/Sensors.h"

#include <cmath>
#include <cstdio>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/OmbraAppController.h"
#include "Platform/Host/GameController.h"
#include "Platform/Host/Keyboard.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Player/Platform/TouchStore.h"

// Index:
//   motion source and orientation    the desktop's source, the turning rules
//   motion                           start, stop, samples
//   game controllers                 set-up, poll, buttons and axes, pause
//   location                         the delegate and its state

namespace
{
MotionSource s_DesktopMotion;

// The motion manager: the source taken at graphics start (null before).
MotionSource* s_MotionManager = nullptr;
// Set once StartAccelerometer has been called, and cleared only by StopMotionSensors.
bool s_AccelerometerRunning = false;
// The gyro update interval: set by nothing in this system.
float s_GyroUpdateInterval = 0.0f;

// Game controllers.
bool s_ControllersSetUp = false;
bool s_ControllerClassAvailable = false;
// Indexed by controller index, so only the first four controllers have a pause state.
// OnControllerPause flips an entry and the next PollController reports and clears it.
bool s_PauseToggle[4] = {};
// One button merged over all controllers: the engine key it stands for, and whether any controller
// held it during the current poll.
struct AggregatedJoystickButton
{
    int keyCode = 0;
    bool pressed = false;
};
AggregatedJoystickButton s_AggregatedButtons[BTN_COUNT];

LocationServiceState s_Location;

// Correction quaternions (x, y, z, w) of content orientations 2, 3 and 4.
constexpr float kHalfSqrt2 = 0.70710677f;
// Indexed by orientation - 2. Each entry is a unit quaternion about z: 180 degrees, then -90, then
// +90. The negative w in the last two does not matter to the rotation, since q and -q turn alike.
constexpr Vector4f kAttitudeCorrection[] = {
    {0.0f, 0.0f, 1.0f, 0.0f},
    {0.0f, 0.0f, kHalfSqrt2, -kHalfSqrt2},
    {0.0f, 0.0f, -kHalfSqrt2, -kHalfSqrt2},
};

// Works on its own copy and leaves z alone, because the screen's orientation only turns the x-y
// plane.
Vector3f Turned(int orientation, Vector3f v)
{
    TurnForOrientation(orientation, v.x, v.y);
    return v;
}

// Before SetUpGameControllers and after ResetGameControllers the list is empty, whatever the host
// has connected. The static empty vector outlives the call, so a reference to it stays valid.
const std::vector<std::shared_ptr<host::GameController>>& ConnectedControllers()
{
    static const std::vector<std::shared_ptr<host::GameController>> kNone;
    return s_ControllerClassAvailable ? host::GameController::Controllers() : kNone;
}

// Reports a button twice: as a key, and as the axis with the same number. The axis is not
// analogue, since a value other than 0 becomes 1: a trigger at 0.2 sets its axis to 1.0, while the
// key follows IsButtonPressed.
void ReportControllerButton(int index, int buttonNumber, const host::GameController& controller,
                            host::ControllerButton element)
{
    const int joystick = index + 1;
    ReportAggregatedJoystickButton(joystick, buttonNumber, controller.IsButtonPressed(element));
    OmbraSetJoystickAxis(joystick, buttonNumber, controller.GetButtonValue(element) != 0.0f ? 1.0f : 0.0f);
}

// The extended profile's buttons in the order they are reported.
struct ReportedButton
{
    int number;
    host::ControllerButton element;
};
constexpr ReportedButton kProfileButtons[] = {
    {4, host::ControllerButton::DpadUp},       {5, host::ControllerButton::DpadRight},
    {6, host::ControllerButton::DpadDown},     {7, host::ControllerButton::DpadLeft},
    {14, host::ControllerButton::A},           {13, host::ControllerButton::B},
    {12, host::ControllerButton::Y},           {15, host::ControllerButton::X},
    {8, host::ControllerButton::LeftShoulder}, {9, host::ControllerButton::RightShoulder},
    {10, host::ControllerButton::LeftTrigger}, {11, host::ControllerButton::RightTrigger},
};
// The standard profile has no triggers: the first ten of the list.
constexpr size_t kStandardProfileButtonCount = 10;

void PollController(int index, host::GameController& controller)
{
    const int joystick = index + 1;
    // Checked at each poll, not at set-up, so a controller that connects later also gets its
    // handler.
    if (!controller.HasPauseHandler())
        controller.SetPauseHandler([](host::GameController& c) { OnControllerPause(c); });
    using Axis = host::ControllerAxis;
    if (controller.HasExtendedProfile())
    {
        OmbraSetJoystickAxis(joystick, 0, controller.GetAxis(Axis::LeftX));
        OmbraSetJoystickAxis(joystick, 1, -controller.GetAxis(Axis::LeftY));
        OmbraSetJoystickAxis(joystick, 2, controller.GetAxis(Axis::RightX));
        OmbraSetJoystickAxis(joystick, 3, -controller.GetAxis(Axis::RightY));
    }
    else
    {
        // The standard profile's pad as axes.
        const float padX = (controller.IsButtonPressed(host::ControllerButton::DpadRight) ? 1.0f : 0.0f) -
                           (controller.IsButtonPressed(host::ControllerButton::DpadLeft) ? 1.0f : 0.0f);
        // Opposite directions pressed together cancel to 0. Up alone gives 1 here and -1 on axis 1
        // after the negation below, the same sign as a stick pushed up.
        const float padY = (controller.IsButtonPressed(host::ControllerButton::DpadUp) ? 1.0f : 0.0f) -
                           (controller.IsButtonPressed(host::ControllerButton::DpadDown) ? 1.0f : 0.0f);
        OmbraSetJoystickAxis(joystick, 0, padX);
        OmbraSetJoystickAxis(joystick, 1, -padY);
    }
    // The shorter count relies on the triggers being the last two entries of kProfileButtons;
    // reordering that table changes what the standard profile reports.
    const size_t count = controller.HasExtendedProfile() ? std::size(kProfileButtons) : kStandardProfileButtonCount;
    for (size_t i = 0; i < count; ++i)
        ReportControllerButton(index, kProfileButtons[i].number, controller, kProfileButtons[i].element);
    // Controllers with motion would report gravity (axes 15-17), user
    // acceleration (18-20), rotation rate (21-23) and attitude (24-27). SDL's
    // controllers give no split of gravity and user acceleration, so no
    // controller here has motion and those axes stay unset (axis 15 carries
    // the X button's value).
    const bool paused = index < 4 && s_PauseToggle[index];
    // Pause has no held state of its own, so the toggle stands in for button 0. Clearing it after
    // the report makes the press last one poll. Going through the aggregate also presses the
    // shared "joystick button 0".
    ReportAggregatedJoystickButton(joystick, 0, paused);
    if (index < 4)
        s_PauseToggle[index] = false;
}
}  // namespace

// The slot is read when motion starts, not at each sample. A source installed while a manager is
// held takes effect only after StopMotionSensors and a new start.
InstalledSlot<MotionSource> g_MotionSource{&s_DesktopMotion};

// --- orientation -------------------------------------------------------------------------------------------

void TurnForOrientation(int orientation, float& x, float& y)
{
    // Both outputs may need both inputs, and x and y are overwritten in place, so the old values
    // are kept first. For example, (1, 2) becomes (-1, -2) in orientation 2, (-2, 1) in 3 and (2,
    // -1) in 4.
    const float inX = x, inY = y;
    switch (orientation)
    {
    case 2: x = -inX, y = -inY; break;
    case 3: x = -inY, y = inX; break;
    case 4: x = inY, y = -inX; break;
    default: break;
    }
}

float TurnHeadingForOrientation(int orientation, float heading)
{
    // Adding 360 first keeps the sum positive for headings from 0 up, as fmod keeps the sign of
    // its first argument. A heading of 30 in orientation 3 gives 30 + 360 - 270 = 120; a heading
    // of 100 in orientation 4 gives 370, which wraps to 10.
    const float offset = orientation == 2 ? -180.0f : orientation == 3 ? -270.0f : orientation == 4 ? -90.0f : 0.0f;
    return std::fmod(heading + 360.0f + offset, 360.0f);
}

// Multiplies the attitude by the correction on its right, p * q. Quaternion products do not
// commute, so swapping the operands would give a different attitude. The identity attitude in
// orientation 2 becomes (0, 0, 1, 0).
Vector4f CompensateAttitude(int orientation, Vector4f p)
{
    // Also guards the table index: orientation 1 and unknown values return the attitude unchanged.
    if (orientation < 2 || orientation > 4)
        return p;
    const Vector4f& q = kAttitudeCorrection[orientation - 2];
    return {q.x * p.w + q.w * p.x + q.z * p.y - q.y * p.z, q.w * p.y + q.y * p.w + q.x * p.z - q.z * p.x,
            q.w * p.z + q.z * p.w + q.y * p.x - q.x * p.y, q.w * p.w - q.x * p.x - q.y * p.y - q.z * p.z};
}

// --- motion --------------------------------------------------------------------------------------------------

void StartMotionSensors()
{
    StartMotionSensorsAtFrequency(OmbraGetAccelerometerFrequency());
}

// A repeated call without a stop between keeps the manager and only starts the gyroscope and
// device motion again. The accelerometer is started just when the manager is first taken, so a new
// frequency needs StopMotionSensors first.
void StartMotionSensorsAtFrequency(int accelerometerFrequency)
{
    const bool created = s_MotionManager == nullptr;
    if (created)
        s_MotionManager = g_MotionSource.Get();
    if (OmbraIsGyroscopeEnabled())
    {
        if (s_MotionManager->IsGyroAvailable())
            s_MotionManager->StartGyro(s_GyroUpdateInterval);
        // Device motion sits under the gyroscope setting too: with that off, neither is started,
        // even if the source offers both.
        if (OmbraIsGyroscopeEnabled() && s_MotionManager->IsDeviceMotionAvailable())
            s_MotionManager->StartDeviceMotion(s_GyroUpdateInterval);
    }
    if (created && s_MotionManager->IsAccelerometerAvailable() && accelerometerFrequency > 0)
    {
        // The source wants an interval, not a rate: 50 per second becomes 0.02 s. The check above
        // for a frequency over 0 also keeps this from dividing by zero.
        s_MotionManager->StartAccelerometer(1.0f / float(accelerometerFrequency));
        s_AccelerometerRunning = true;
    }
}

void StopMotionSensors()
{
    if (s_MotionManager != nullptr)
        s_MotionManager->StopAll();
    // Letting go of the manager makes HasGyroscope false and SampleMotionSensors report defaults,
    // and lets the next start read the slot afresh.
    s_MotionManager = nullptr;
    s_AccelerometerRunning = false;
}

bool HasGyroscope()
{
    return s_MotionManager != nullptr && s_MotionManager->IsGyroAvailable();
}

bool HasHeading()
{
    // No location manager exists here, so no heading.
    return false;
}

bool IsAccelerometerRunning()
{
    return s_AccelerometerRunning;
}

// Samples are queued with their timestamp, not stored as a latest value, and each is turned by the
// orientation in force when it arrives.
void OnAccelerometerSample(float x, float y, float z, double timestamp)
{
    TurnForOrientation(OmbraGetContentOrientation(), x, y);
    OmbraQueueAcceleration(x, y, z, timestamp);
}

void SampleMotionSensors()
{
    Vector3f gyroRate;
    DeviceMotionSample motion;
    if (s_MotionManager != nullptr)
    {
        // A failed read goes back to the default, so values a source wrote before returning false
        // do not reach the engine.
        if (!s_MotionManager->ReadGyroRotationRate(gyroRate))
            gyroRate = Vector3f();
        if (!s_MotionManager->ReadDeviceMotion(motion))
            motion = DeviceMotionSample();
    }
    const int orientation = OmbraGetContentOrientation();
    gyroRate = Turned(orientation, gyroRate);
    const Vector3f rate = Turned(orientation, motion.rotationRate);
    const Vector3f user = Turned(orientation, motion.userAcceleration);
    const Vector3f gravity = Turned(orientation, motion.gravity);
    // The default attitude is compensated as well, so without a reading the engine gets the
    // identity in orientation 1 but (0, 0, 1, 0) in orientation 2.
    const Vector4f attitude = CompensateAttitude(orientation, motion.attitude);
    // Two rotation rates are handed on: the gyroscope's own reading as the unbiased one, and
    // device motion's as the plain one.
    OmbraSetGyroRotationRateUnbiased(gyroRate.x, gyroRate.y, gyroRate.z);
    OmbraSetGyroRotationRate(rate.x, rate.y, rate.z);
    OmbraSetUserAcceleration(user.x, user.y, user.z);
    OmbraSetGravity(gravity.x, gravity.y, gravity.z);
    OmbraSetAttitude(attitude.x, attitude.y, attitude.z, attitude.w);
}

// --- game controllers -------------------------------------------------------------------------------------------

void SetUpGameControllers()
{
    if (s_ControllersSetUp)
        return;
    s_ControllersSetUp = true;
    // The host's controllers are always there (an empty list without SDL).
    s_ControllerClassAvailable = true;
    // Key events go straight to the engine when they happen and do not wait for the poll. Code 0
    // marks a key the engine has no code for, and such events are dropped.
    host::SetKeyObserver([](const host::KeyEvent& event) {
        const int code = EngineKeyCode(event);
        if (code != 0 && !event.repeat)
            OmbraSetKeyState(code, event.down);
    });
    for (int i = 0; i < BTN_COUNT; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "joystick button %d", i);
        // The key codes of the shared buttons are looked up once here, since their names never
        // change; the poll then uses the stored codes.
        s_AggregatedButtons[i] = {OmbraKeyCodeFromName(name), false};
    }
}

// Runs in three steps whose order matters: clear the shared buttons, let each controller add its
// presses, then hand over the result. Setting the shared keys per controller instead would let an
// idle second controller release a button held on the first.
void PollGameControllers()
{
    SetUpGameControllers();
    for (AggregatedJoystickButton& button : s_AggregatedButtons)
        button.pressed = false;
    // A copy: a pause handler cannot change the list while it is walked.
    const std::vector<std::shared_ptr<host::GameController>> controllers = ConnectedControllers();
    for (size_t i = 0; i < controllers.size(); ++i)
        PollController(int(i), *controllers[i]);
    for (const AggregatedJoystickButton& button : s_AggregatedButtons)
        OmbraSetKeyState(button.keyCode, button.pressed);
}

void ReportAggregatedJoystickButton(int joystickNumber, int buttonNumber, bool pressed)
{
    AssertMsg(buttonNumber >= 0 && buttonNumber < BTN_COUNT, "buttonNum < BTN_COUNT");
    // The range check is repeated after the assertion because the number indexes
    // s_AggregatedButtons below.
    if (buttonNumber < 0 || buttonNumber >= BTN_COUNT)
        return;
    char name[40];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystickNumber, buttonNumber);
    // The controller's own key, such as "joystick 2 button 14", is set at once; the shared one is
    // only recorded for the end of the poll.
    OmbraSetKeyState(OmbraKeyCodeFromName(name), pressed);
    // Or-ed in, so a later controller's released button cannot undo an earlier press.
    s_AggregatedButtons[buttonNumber].pressed |= pressed;
}

// Finds the controller by address. One that is not in the list, or is past the fourth place,
// changes nothing, and neither does a press before set-up, when the list is empty.
void OnControllerPause(host::GameController& controller)
{
    const auto& controllers = ConnectedControllers();
    for (size_t i = 0; i < controllers.size() && i < 4; ++i)
        if (controllers[i].get() == &controller)
            s_PauseToggle[i] = !s_PauseToggle[i];
}

// Pause handlers already given to controllers stay in place, but do nothing until set-up runs
// again because ConnectedControllers is then empty.
void ResetGameControllers()
{
    s_ControllersSetUp = false;
    s_ControllerClassAvailable = false;
    for (bool& toggle : s_PauseToggle)
        toggle = false;
    for (AggregatedJoystickButton& button : s_AggregatedButtons)
        button = AggregatedJoystickButton();
    host::SetKeyObserver(nullptr);
}

// --- keyboard keys ----------------------------------------------------------------------------------------------

int EngineKeyCode(const host::KeyEvent& event)
{
    const int key = event.key;
    // Capitals are folded to lower case, so 'A' (65) gives 97 and one physical key has one code
    // with or without shift.
    if (key >= ' ' && key <= '~')
        return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
    switch (key)
    {
    case host::kKeyReturn:
    case host::kKeyEscape:
    case host::kKeyBackspace:
    case host::kKeyTab: return key;
    case host::kKeyUp: return 273;
    case host::kKeyDown: return 274;
    case host::kKeyRight: return 275;
    case host::kKeyLeft: return 276;
    case host::kKeyRightShift: return 303;
    case host::kKeyLeftShift: return 304;
    default: return 0;
    }
}

// --- location ---------------------------------------------------------------------------------------------------

LocationServiceState& GetLocationServiceState()
{
    return s_Location;
}

void LocationServiceDelegate::DidUpdateLocation(double timestamp, float latitude, float longitude, float altitude,
                                                float horizontalAccuracy, float verticalAccuracy)
{
    // An update also ends an earlier failure: the status goes from 3 back to 2.
    s_Location.locationStatus = 2;
    LocationValues values;
    values.timestamp = timestamp;
    values.latitude = latitude;
    values.longitude = longitude;
    values.altitude = altitude;
    values.horizontalAccuracy = horizontalAccuracy;
    values.verticalAccuracy = verticalAccuracy;
    OmbraSetLocation(values);
}

void LocationServiceDelegate::DidUpdateHeading(float magneticHeading, float trueHeading, float rawX, float rawY,
                                               float rawZ, double timestamp)
{
    s_Location.headingStatus = 2;
    // Read once, so that both headings and the raw vector are turned by the same orientation.
    const int orientation = OmbraGetContentOrientation();
    HeadingValues values;
    values.magneticHeading = TurnHeadingForOrientation(orientation, magneticHeading);
    values.trueHeading = TurnHeadingForOrientation(orientation, trueHeading);
    values.rawX = rawX;
    values.rawY = rawY;
    TurnForOrientation(orientation, values.rawX, values.rawY);
    values.rawZ = rawZ;
    values.timestamp = timestamp;
    OmbraSetHeading(values);
}

void LocationServiceDelegate::DidFail()
{
    // A failure marks location and heading together, but the values last handed to the engine are
    // left as they were.
    s_Location.locationStatus = 3;
    s_Location.headingStatus = 3;
}
