// The five time vectors shaders read, from a given time and from the time
// manager.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Time/ShaderTimeParameters.h"

namespace shader_time_parameters_tests
{
constexpr float kPi = 3.1415927f;

// Puts a recording device in place of the current one for each test and gives the previous one
// back afterwards. The device is a member, so it outlives its use as the global device.
class ShaderTimeParameters : public testing::Test
{
protected:
    void SetUp() override { m_Previous = SetGfxDevice(&m_Device); }
    void TearDown() override { SetGfxDevice(m_Previous); }

    // The vector of the built-in name, looked up by name so a wrong index in
    // the writer shows.
    std::vector<float> Vector(const char* name) const
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        // EXPECT_TRUE does not stop the function, so a name that was not found has to leave here,
        // before -1 is used as an index.
        if (index < 0)
            return {};
        const Vector4f& v = m_Device.GetBuiltinParamValues().GetVector(index);
        return {v.x, v.y, v.z, v.w};
    }

    RecordingGfxDevice m_Device;

private:
    GfxDevice* m_Previous = nullptr;
};

TEST_F(ShaderTimeParameters, TimeZeroWithoutDeltasGivesTheRestingValues)
{
    SetShaderTimeParameters(0.0f);
    EXPECT_EQ(Vector("_Time"), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Vector("_SinTime"), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Vector("_CosTime"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Vector("_PiTime"), (std::vector<float>{0, 0, 0, 0}));
    // Without deltas the lower limit of 0.005 applies, and the second and fourth values are the
    // reciprocals: 1 / 0.005 = 200.
    EXPECT_EQ(Vector("ombra_DeltaTime"), (std::vector<float>{0.005f, 200, 0.005f, 200}));
    EXPECT_TRUE(m_Device.GetLog().empty()) << "written directly, not recorded";
}

TEST_F(ShaderTimeParameters, AGivenTimeFillsEveryVector)
{
    // With 4 the time vector is 0.2, 4, 8, 12. The value lies between pi and twice pi, so the
    // remainder in _PiTime is not just the time itself.
    const float t = 4.0f;
    SetShaderTimeParameters(t);
    EXPECT_EQ(Vector("_Time"), (std::vector<float>{t * 0.05f, t, 2 * t, 3 * t}));
    EXPECT_EQ(Vector("_SinTime"), (std::vector<float>{std::sin(t / 8), std::sin(t / 4), std::sin(t / 2), std::sin(t)}));
    EXPECT_EQ(Vector("_CosTime"), (std::vector<float>{std::cos(t / 8), std::cos(t / 4), std::cos(t / 2), std::cos(t)}));
    // Checks the first remainder by plain subtraction, about 0.858, apart from the std::fmod used
    // in the next expectation. One subtraction is enough because 4 holds pi once.
    EXPECT_EQ(Vector("_PiTime")[0], t - kPi);
    EXPECT_EQ(Vector("_PiTime"), (std::vector<float>{std::fmod(t, kPi), std::fmod(2 * t, kPi), std::fmod(3 * t, kPi),
                                                     std::fmod(4 * t, kPi)}));
}

// The time manager gives the time since the level was loaded and the frame's
// deltas, which are clamped to [0.005, 0.2].
TEST_F(ShaderTimeParameters, ANegativeOverrideReadsTheTimeManager)
{
    // Static, so the lambda below can read it without a capture; a lambda with a capture would not
    // convert to a plain function pointer.
    static double s_Now = 0.0;
    const TimeManager::ClockSource previousClock = TimeManager::SetClockSource([] { return s_Now; });
    object_test_support::ObjectUnitStartup startup;
    ASSERT_TRUE(startup.Succeeded());
    auto* time = static_cast<TimeManager*>(
        Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    SetGameManager(ManagerIndex::TimeManager, time);
    // Starts the manager's time from the test clock before any frame is counted; the three updates
    // that follow then each see one second pass.
    time->ResetTime(true);
    time->Update();
    for (int frame = 0; frame < 3; ++frame)
    {
        s_Now += 1.0;  // a second per frame: above the shaders' ceiling
        time->Update();
    }

    SetShaderTimeParameters(-1.0f);
    // The second component is the unscaled time, which makes it the one to compare with the
    // manager directly.
    EXPECT_EQ(Vector("_Time")[1], static_cast<float>(time->GetTimeSinceLevelLoad()));
    EXPECT_GT(Vector("_Time")[1], 0.0f);
    // A precondition of the next line: with a delta of 0.2 or less the upper limit would not be
    // put to the test. Clamped, the delta is 0.2 and its reciprocal 5.
    ASSERT_GT(time->GetDeltaTime(), 0.2f);
    EXPECT_EQ(Vector("ombra_DeltaTime"), (std::vector<float>{0.2f, 5, 0.2f, 5}));

    // The manager is destroyed while the test clock is still in place, and the previous clock
    // comes back last.
    object_test_support::DestroyEveryLiveObject();
    TimeManager::SetClockSource(previousClock);
}

TEST(ShaderTimeParametersWithoutDevice, NothingHappens)
{
    // There is nothing to read back without a device, so the test passes if the call returns. The
    // previous device is restored for the tests that follow.
    GfxDevice* previous = SetGfxDevice(nullptr);
    SetShaderTimeParameters(1.0f);
    SetGfxDevice(previous);
}
}  // namespace shader_time_parameters_tests
