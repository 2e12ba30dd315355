// Circle: the squared radius the constructors store, and the overlap tests
// against a rectangle and another circle, touching counted as overlapping.

#include "Game/Foundation/Circle.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::circle_tests
{

using Game::Circle;

// Checks geometry that can be decided from squared lengths, with no square root. The constructor
// test pins the stored square first, on values such as 3 and 0.5 whose squares are exact floats,
// so plain equality holds. The two overlap tests then run tables of circles, mostly pairs on
// either side of a limit.
TEST(Circle, ConstructorsStoreTheSquaredRadius)
{
    const Circle fromFloats(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(fromFloats.Center, OmbraEngine::Vector2(1.0f, 2.0f));
    EXPECT_EQ(fromFloats.Radius, 3.0f);
    EXPECT_EQ(fromFloats.SquaredRadius, 9.0f);
    EXPECT_EQ(Circle(OmbraEngine::Vector2(0.0f, 0.0f), 0.5f).SquaredRadius, 0.25f);
}

// The rectangle (0, 0) to (2, 2).
TEST(Circle, IntersectsRect)
{
    struct Row
    {
        const char* name;
        Circle circle;
        bool expected;
    };
    // The distance that matters runs from the centre to the nearest point of the rectangle. From
    // (3, 3) that is the corner (2, 2), squared distance 2: radius 1.5 reaches it (2.25) and 1.4
    // does not (1.96).
    const Row rows[] = {
        {"inside", Circle(1.0f, 1.0f, 0.1f), true},
        {"touching the right edge", Circle(3.0f, 1.0f, 1.0f), true},
        {"just off the right edge", Circle(3.01f, 1.0f, 1.0f), false},
        {"below the bottom edge, reaching it", Circle(1.0f, -0.5f, 0.5f), true},
        {"off the corner, reaching it", Circle(3.0f, 3.0f, 1.5f), true},
        {"off the corner, short of it", Circle(3.0f, 3.0f, 1.4f), false},
        {"beside the rectangle but above its top", Circle(-0.5f, 4.0f, 1.0f), false},
        {"around the whole rectangle", Circle(1.0f, 1.0f, 10.0f), true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.circle.IntersectsRect(0.0f, 0.0f, 2.0f, 2.0f), row.expected) << row.name;
}

TEST(Circle, Overlaps)
{
    struct Row
    {
        const char* name;
        Circle first;
        Circle second;
        bool expected;
    };
    // The limit is the sum of the radii: 2 apart gives 4 against (1 + 1)² = 4, which still counts,
    // and the diagonal row gives 2 against 1.5² = 2.25.
    const Row rows[] = {
        {"radius 1, centres 2 apart: touching", Circle(0, 0, 1), Circle(2, 0, 1), true},
        {"radius 1, centres a little more than 2 apart", Circle(0, 0, 1), Circle(2.001f, 0, 1), false},
        {"diagonal, within reach", Circle(0, 0, 1), Circle(1, 1, 0.5f), true},
        {"one inside the other", Circle(0, 0, 5), Circle(1, 1, 0.5f), true},
        {"the same centre", Circle(3, 3, 1), Circle(3, 3, 1), true},
        {"far apart", Circle(0, 0, 1), Circle(10, 10, 1), false},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.first.Overlaps(row.second), row.expected) << row.name;
        // Swapping the circles must not change the answer, which matters most where the radii
        // differ.
        EXPECT_EQ(row.second.Overlaps(row.first), row.expected) << row.name << ", the other way";
    }
}

}  // namespace GameTests::circle_tests
