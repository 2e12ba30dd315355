// AngleMath: the short way round between two angles.

#include "Game/Foundation/AngleMath.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::angle_math_tests
{

using Game::AngleMath;

TEST(AngleMath, ShortestDeltaTakesTheShortWayRound)
{
    constexpr float kPi = 3.14159274f;
    struct Case
    {
        float a, b, delta;
    };
    const Case cases[] = {
        {0.0f, kPi / 2, kPi / 2},          // a quarter up
        {3 * kPi / 2, 0.0f, kPi / 2},      // a quarter up across 0
        {0.0f, 3 * kPi / 2, -kPi / 2},     // a quarter down across 0
        {kPi / 4, 7 * kPi / 4, -kPi / 2},  // the same, both inside a turn
        {0.0f, 5 * kPi, -kPi},             // several turns, then a half turn: its sign flips
        {1.0f, 1.0f, 0.0f},
        {0.0f, kPi, -kPi},  // a half turn changes sign
        {0.0f, -kPi, kPi},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + " to " + std::to_string(c.b));
        EXPECT_NEAR(AngleMath::ShortestDelta(c.a, c.b), c.delta, 1e-5f);
    }
}

}  // namespace GameTests::angle_math_tests
