// Direction8 and CompassDirection: the index arithmetic, the angles and unit
// vectors, and the nearest direction of a vector.

#include "Game/Foundation/CompassDirection.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::direction8_tests
{

using Game::CompassDirection;
using Game::Direction8;
using OmbraEngine::Vector2;

// Pins a numbering of eight directions that runs clockwise from north: 0 north, 2 east, 4 south, 6
// west. The first test covers arithmetic on the indices, which wraps at 8. The others tie the
// indices to angles, which run the opposite way, in radians anticlockwise from east, and to
// vectors with y pointing up.
TEST(Direction8, IndexArithmetic)
{
    struct Case
    {
        const char* name;
        std::int32_t (*operation)(std::int32_t, std::int32_t);
        std::int32_t a, b, expected;
    };
    // Going back from 0 must give 7, though C++ makes -1 % 8 equal -1. Indices 1 and 6 differ by
    // 5, so the short way is 8 - 5 = 3. From 6 to 1 the short way is 3 steps, half of that
    // truncates to 1, and the bisector is 7; a plain average would give 3.
    const Case cases[] = {
        {"Rotate past north", &Direction8::Rotate, 7, 1, 0},
        {"Rotate back past north", &Direction8::Rotate, 0, -1, 7},
        {"Rotate a half turn", &Direction8::Rotate, 3, 4, 7},
        {"Distance the short way round", &Direction8::Distance, 1, 6, 3},
        {"Distance opposite", &Direction8::Distance, 0, 4, 4},
        {"Distance equal", &Direction8::Distance, 5, 5, 0},
        {"Bisector", &Direction8::Bisector, 1, 3, 2},
        {"Bisector across north", &Direction8::Bisector, 7, 1, 0},
        {"Bisector across north, five apart", &Direction8::Bisector, 6, 1, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.operation(c.a, c.b), c.expected);
    }
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(CompassDirection::Opposite(i), (i + 4) % 8);
}

TEST(Direction8, AnglesAndVectors)
{
    EXPECT_EQ(Direction8::ToAngle(0), 1.5707964f);
    EXPECT_EQ(Direction8::ToAngle(2), 0.0f);
    EXPECT_EQ(Direction8::ToAngle(7), 2.3561945f);
    EXPECT_EQ(Direction8::ToAngle(6), 3.1415927f);
    const Vector2 expected[] = {{0, 1},  {0.70710677f, 0.70710677f},   {1, 0},  {0.70710677f, -0.70710677f},
                                {0, -1}, {-0.70710677f, -0.70710677f}, {-1, 0}, {-0.70710677f, 0.70710677f}};
    for (std::int32_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Direction8::ToVector(i).Equals(expected[i]));
        // The angle and the vector agree.
        EXPECT_NEAR(std::cos(Direction8::ToAngle(i)), expected[i].x, 1e-6);
        EXPECT_NEAR(std::sin(Direction8::ToAngle(i)), expected[i].y, 1e-6);
        // Closes the circle: the vector of each index must lead back to that index.
        EXPECT_EQ(Direction8::FromVector(expected[i].x, expected[i].y), i);
    }
    // An index outside 0-7 gives the zero vector; it is not wrapped.
    EXPECT_TRUE(Direction8::ToVector(8).Equals(Vector2(0, 0)));
    EXPECT_TRUE(Direction8::ToVector(-1).Equals(Vector2(0, 0)));
}

TEST(Direction8, FromVectorPicksTheNearest)
{
    struct Case
    {
        float x, y;
        std::int32_t expected;
    };
    // Each direction owns the 45 degrees around it, whatever the vector's length: (1, -0.2) lies
    // 11 degrees below east and stays 2, while (5, -5.5) at 48 degrees below is 3. The zero vector
    // has no direction and yields 6.
    const Case cases[] = {
        {1.0f, 1.0f, 1},  {1.0f, -0.2f, 2}, {-1.0f, -1.0f, 5}, {0.0f, 0.0f, 6},  {0.3f, 5.0f, 0},
        {-0.3f, 5.0f, 0}, {-5.0f, 0.3f, 6}, {0.3f, -5.0f, 4},  {5.0f, -5.5f, 3}, {-2.0f, 2.0f, 7},
        {2.0f, 0.0f, 2},  {-2.0f, 0.0f, 6}, {0.0f, -3.0f, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(Direction8::FromVector(c.x, c.y), c.expected);
    }
}

}  // namespace GameTests::direction8_tests
