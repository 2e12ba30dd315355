// The sensors: the turning rules for the content orientation, the motion
// manager over the desktop's source (nothing) and over a test source, and
// the location delegate.

#include <gtest/gtest.h>

#include "Classes/Sensors.h"
#include "Platform/Host/Keyboard.h"
#include "Runtime/Player/Platform/TouchStore.h"

namespace
{
// A source with every sensor, which records what was started.
class TestMotionSource final : public MotionSource
{
public:
    bool IsAccelerometerAvailable() override { return true; }
    bool IsGyroAvailable() override { return true; }
    bool IsDeviceMotionAvailable() override { return true; }
    void StartAccelerometer(float interval) override { accelerometerInterval = interval; }
    void StartGyro(float) override { ++gyroStarts; }
    void StopAll() override { ++stops; }
    // Three different values, so that a swapped or negated axis would show in the reading.
    bool ReadGyroRotationRate(Vector3f& rate) override
    {
        rate = Vector3f(1.0f, 2.0f, 3.0f);
        return true;
    }

    // Stays at -1 until StartAccelerometer is called, which tells "never started" from any real
    // interval.
    float accelerometerInterval = -1.0f;
    int gyroStarts = 0;
    int stops = 0;
};

class Sensors : public testing::Test
{
protected:
    // The sensors' state is global, so whatever an earlier test started is stopped before this one
    // begins.
    void SetUp() override
    {
        StopMotionSensors();
        CreateTouchStore();
    }
    void TearDown() override
    {
        StopMotionSensors();
        g_MotionSource.Set(nullptr);
        // The gyro switch is global too and one test turns it on. Left on, it would break the
        // check that no gyro starts while it is off.
        OmbraSetGyroscopeEnabled(false);
        DestroyTouchStore();
    }
};
}  // namespace

TEST(SensorOrientation, VectorsHeadingsAndAttitudesTurnWithTheContent)
{
    struct Case
    {
        int orientation;
        float x, y;         // (0.2, 0.5) turned
        float heading;      // 10 degrees turned
        Vector4f identity;  // the attitude (0, 0, 0, 1) turned
    };
    // The sine and cosine of 45 degrees. A quaternion holds half the angle, so this is the
    // component of a quarter turn.
    constexpr float h = 0.70710677f;
    // Orientation 2 is a half turn, 3 adds 90 degrees to the heading and 4 adds 270; 0 behaves
    // like 1. For 3 the vector (x, y) becomes (-y, x), so (0.2, 0.5) gives (-0.5, 0.2).
    const Case cases[] = {
        {1, 0.2f, 0.5f, 10.0f, {0, 0, 0, 1}},    {2, -0.2f, -0.5f, 190.0f, {0, 0, 1, 0}},
        {3, -0.5f, 0.2f, 100.0f, {0, 0, h, -h}}, {4, 0.5f, -0.2f, 280.0f, {0, 0, -h, -h}},
        {0, 0.2f, 0.5f, 10.0f, {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        float x = 0.2f, y = 0.5f;
        TurnForOrientation(c.orientation, x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.orientation;
        EXPECT_FLOAT_EQ(y, c.y) << c.orientation;
        EXPECT_FLOAT_EQ(TurnHeadingForOrientation(c.orientation, 10.0f), c.heading) << c.orientation;
        const Vector4f turned = CompensateAttitude(c.orientation, {0, 0, 0, 1});
        EXPECT_FLOAT_EQ(turned.x, c.identity.x) << c.orientation;
        EXPECT_FLOAT_EQ(turned.y, c.identity.y) << c.orientation;
        EXPECT_FLOAT_EQ(turned.z, c.identity.z) << c.orientation;
        EXPECT_FLOAT_EQ(turned.w, c.identity.w) << c.orientation;
    }
    // The Hamilton product, not a component swap: a quarter turn about x in
    // orientation 2 becomes a turn about x and y.
    const Vector4f p = CompensateAttitude(2, {h, 0, 0, h});
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    // The sign shows the order of the factors: the attitude times the half turn (0, 0, 1, 0) gives
    // -h here, the reverse order would give +h.
    EXPECT_FLOAT_EQ(p.y, -h);
    EXPECT_FLOAT_EQ(p.z, h);
    EXPECT_FLOAT_EQ(p.w, 0.0f);
    // The heading wraps at 360: 350 + 90 = 440, which becomes 80.
    EXPECT_FLOAT_EQ(TurnHeadingForOrientation(3, 350.0f), 80.0f);
}

TEST_F(Sensors, TheDesktopHasNoMotionHardware)
{
    StartMotionSensorsAtFrequency(60);
    EXPECT_FALSE(HasGyroscope());
    EXPECT_FALSE(IsAccelerometerRunning());
    // Fills in values that differ from the expected ones, so the checks prove that sampling
    // without hardware writes zero gravity and the identity attitude.
    OmbraSetGravity(1, 1, 1);
    OmbraSetAttitude(1, 1, 1, 1);
    SampleMotionSensors();
    const Vector4f attitude = OmbraGetAttitude();
    EXPECT_EQ(OmbraGetGravity().x, 0.0f);
    EXPECT_EQ(OmbraGetGyroRotationRateUnbiased().z, 0.0f);
    EXPECT_EQ(attitude.x + attitude.y + attitude.z, 0.0f);
    EXPECT_EQ(attitude.w, 1.0f);
}

TEST_F(Sensors, TheAccelerometerStartsAtThePlayerSettingsFrequency)
{
    struct Case
    {
        int frequency;
        bool runs;
        float interval;
    };
    // A frequency of zero or below leaves the accelerometer off, so the interval keeps its -1; 60
    // gives 1/60 s.
    const Case cases[] = {{0, false, -1.0f}, {-5, false, -1.0f}, {60, true, 1.0f / 60.0f}};
    for (const Case& c : cases)
    {
        // A new source for each case starts its counters at zero, so the single stop expected
        // below belongs to this case.
        TestMotionSource source;
        g_MotionSource.Set(&source);
        StartMotionSensorsAtFrequency(c.frequency);
        EXPECT_EQ(IsAccelerometerRunning(), c.runs) << c.frequency;
        EXPECT_EQ(source.accelerometerInterval, c.interval) << c.frequency;
        // Holds for the cases at 0 and -5 as well: the gyroscope is found whether or not the
        // accelerometer runs.
        EXPECT_TRUE(HasGyroscope());
        EXPECT_EQ(source.gyroStarts, 0) << "the gyro switch is off";
        StopMotionSensors();
        EXPECT_EQ(source.stops, 1);
        EXPECT_FALSE(HasGyroscope());
    }

    TestMotionSource source;
    g_MotionSource.Set(&source);
    // Switched on before the start, which is when the gyro is started. The frequency of 0 shows
    // that this does not depend on the accelerometer.
    OmbraSetGyroscopeEnabled(true);
    StartMotionSensorsAtFrequency(0);
    EXPECT_EQ(source.gyroStarts, 1);
    // No orientation without a shell: the readings go over unturned.
    SampleMotionSensors();
    EXPECT_EQ(OmbraGetGyroRotationRateUnbiased().y, 2.0f);
    // Passed in directly, as the source would report it; the sample is counted although the
    // accelerometer was not started.
    OnAccelerometerSample(0.2f, 0.5f, -0.8f, 1.0);
    EXPECT_EQ(OmbraGetAccelerationSampleCount(), 1);
}

TEST_F(Sensors, TheLocationDelegateKeepsItsStatuses)
{
    // A reference to the shared state, so the delegate's changes show through it without asking
    // again.
    LocationServiceState& state = GetLocationServiceState();
    EXPECT_EQ(state.distanceFilter, 500.0f);
    EXPECT_EQ(state.desiredAccuracy, 1000.0f);
    LocationServiceDelegate delegate;
    EXPECT_FALSE(delegate.ShouldDisplayHeadingCalibration());
    delegate.DidUpdateLocation(1e9, 51.5f, -0.1f, 20.0f, 5.0f, 3.0f);
    delegate.DidUpdateHeading(10.0f, 12.0f, 1.0f, 2.0f, 3.0f, 1e9);
    EXPECT_EQ(state.locationStatus, 2);
    EXPECT_EQ(state.headingStatus, 2);
    EXPECT_EQ(OmbraGetLocation().latitude, 51.5f);
    EXPECT_EQ(OmbraGetHeading().trueHeading, 12.0f);
    // One failure moves both statuses from 2 to 3, the heading's as well as the location's.
    delegate.DidFail();
    EXPECT_EQ(state.locationStatus, 3);
    EXPECT_EQ(state.headingStatus, 3);
    // Puts the defaults back for later tests, and with them the heading counts as absent.
    state = LocationServiceState();
    EXPECT_FALSE(HasHeading());
}

TEST(SensorsKeys, HostKeysKeepTheirCharacterAsEngineKeyCodes)
{
    struct Case
    {
        int hostKey;
        int engineCode;
    };
    // Printable ASCII keeps its code, with capitals lowered: 'Q' (81) becomes 'q' (113). The range
    // ends at '~' (126), so 127 and 0x00e9 give 0, as do host keys without an engine code here,
    // such as F11. Arrows and shifts map to codes above the character range.
    const Case cases[] = {
        {'=', 61},
        {'-', 45},
        {'a', 'a'},
        {'Q', 'q'},
        {' ', 32},
        {'~', 126},
        {host::kKeyReturn, 13},
        {host::kKeyEscape, 27},
        {host::kKeyTab, 9},
        {host::kKeyOther, 0},
        {host::kKeyF11, 0},
        {host::kKeyUp, 273},
        {host::kKeyDown, 274},
        {host::kKeyRight, 275},
        {host::kKeyLeft, 276},
        {host::kKeyRightShift, 303},
        {host::kKeyLeftShift, 304},
        {0x00e9, 0},
        {127, 0},
    };
    for (const Case& c : cases)
    {
        host::KeyEvent event;
        event.key = c.hostKey;
        EXPECT_EQ(EngineKeyCode(event), c.engineCode) << c.hostKey;
    }
}
