// VectorMath: the quarter turn, the rotation by degrees and the cross product.

#include "Game/Foundation/VectorMath.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::vector_math_tests
{

using Game::VectorMath;
using OmbraEngine::Vector2;

// Pins directions and signs: the quarter turn takes (x, y) to (y, -x), while a positive angle
// turns the other way, from +x towards +y.
TEST(VectorMath, TurnsAndCrosses)
{
    EXPECT_TRUE(VectorMath::Perpendicular(1.0f, 0.0f).Equals(Vector2(0.0f, -1.0f)));
    EXPECT_TRUE(VectorMath::Perpendicular(Vector2(2.0f, 3.0f)).Equals(Vector2(3.0f, -2.0f)));
    Vector2 turned = VectorMath::RotateDegrees(1.0f, 0.0f, 90.0f);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    // (0, 2) by -45 degrees is (2 sin 45, 2 cos 45).
    turned = VectorMath::RotateDegrees(0.0f, 2.0f, -45.0f);
    EXPECT_NEAR(turned.x, 1.4142135f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.4142135f, 1e-6f);
    // x1 * y2 - y1 * x2, so swapping the two vectors flips the sign.
    EXPECT_EQ(VectorMath::Cross(1.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(VectorMath::Cross(0.0f, 1.0f, 1.0f, 0.0f), -1.0f);
}

}  // namespace GameTests::vector_math_tests
