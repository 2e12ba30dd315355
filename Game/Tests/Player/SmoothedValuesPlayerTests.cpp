// Smoothed values on the running player's game clock (10 frames a second):
// the glide to a new target in each mode, a new target mid-glide, the
// stopped mode and the component accessors.

#include <cmath>

#include "Game/Tests/Support/GamePlayer.h"
#include "Game/UI/Tween/SmoothedValues.h"

namespace GameTests::smoothed_values
{
namespace
{
using Game::SmoothedRotation;
using Game::SmoothedVector3;
using Game::SmoothingMode;
using OmbraEngine::Quaternion;
using OmbraEngine::Vector3;

class SmoothedValuesInPlayer : public GamePlayerTest
{
};

// The angle in degrees between a rotation and the identity.
float AngleFromIdentity(Quaternion rotation)
{
    const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                                   rotation.w * rotation.w);
    return 2.0f * std::acos(std::fmin(1.0f, std::fabs(rotation.w) / length)) * 57.29578f;
}

void ExpectNear(Vector3 actual, Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(SmoothedValuesInPlayer, ARotationGlidesToItsTargetInTheGlideTime)
{
    for (const SmoothingMode mode : {SmoothingMode::Linear, SmoothingMode::Spherical})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        SmoothedRotation rotation = Quaternion::get_identity();
        rotation.mode = mode;
        rotation.SetTarget(Quaternion::AngleAxis(90.0f, Vector3::get_up()));
        EXPECT_NEAR(AngleFromIdentity(rotation.GetValue()), 0.0f, 0.1f);
        RunFrames(1);
        EXPECT_NEAR(AngleFromIdentity(rotation.GetValue()), 45.0f, 1.0f);
        RunFrames(1);
        EXPECT_NEAR(AngleFromIdentity(rotation.GetValue()), 90.0f, 0.1f);
        RunFrames(2);
        EXPECT_NEAR(AngleFromIdentity(rotation.GetValue()), 90.0f, 0.1f);
    }
}

TEST_F(SmoothedValuesInPlayer, ANewTargetGlidesFromThePointReached)
{
    SmoothedVector3 value(0.0f, 0.0f, 0.0f);
    value.SetTarget(Vector3(1.0f, 0.0f, 0.0f));
    RunFrames(1);
    value.SetTarget(Vector3(0.5f, 1.0f, 0.0f));
    RunFrames(1);
    ExpectNear(value.GetValue(), Vector3(0.5f, 0.5f, 0.0f));
    RunFrames(1);
    ExpectNear(value.GetValue(), Vector3(0.5f, 1.0f, 0.0f));
}

// Any other mode stops the value where it was last computed.
TEST_F(SmoothedValuesInPlayer, TheStoppedModeHoldsTheLastValue)
{
    SmoothedVector3 value = Vector3(0.0f, 0.0f, 0.0f);
    value.SetTarget(Vector3(4.0f, 0.0f, 0.0f));
    RunFrames(1);
    ExpectNear(value.GetValue(), Vector3(2.0f, 0.0f, 0.0f));
    value.mode = static_cast<SmoothingMode>(2);
    RunFrames(2);
    ExpectNear(value.GetValue(), Vector3(2.0f, 0.0f, 0.0f));
}

// A component setter sets a new target; the getter answers the value last
// computed until the value is read again.
TEST_F(SmoothedValuesInPlayer, ComponentsReadTheLastComputedValue)
{
    SmoothedVector3 value(1.0f, 2.0f, 3.0f);
    value.set_x(5.0f);
    EXPECT_EQ(value.get_x(), 1.0f);
    RunFrames(2);
    EXPECT_EQ(value.get_x(), 1.0f);
    ExpectNear(value.GetValue(), Vector3(5.0f, 2.0f, 3.0f));
    EXPECT_EQ(value.get_x(), 5.0f);

    SmoothedRotation rotation(0.0f, 0.0f, 0.0f, 1.0f);
    rotation.set_w(0.5f);
    EXPECT_EQ(rotation.get_w(), 1.0f);
    EXPECT_EQ(rotation.target.w, 0.5f);
    EXPECT_EQ(rotation.target.x, 0.0f);
}

}  // namespace
}  // namespace GameTests::smoothed_values
