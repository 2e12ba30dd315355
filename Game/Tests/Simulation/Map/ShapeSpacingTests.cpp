// ShapeSpacing: the eight pairs that move closer, in both orders, and pairs
// that do not (equal shapes, other pairs, values that are no shape).

#include "Game/Simulation/Map/ShapeSpacing.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::shape_spacing_tests
{

using Game::ShapeSpacing;

TEST(ShapeSpacing, TheEightPairsInEitherOrder)
{
    struct Row
    {
        int a, b;
        float offset;
    };
    const Row rows[] = {
        {1, 2, -0.1f},    {1, 8, -0.05f},   {2, 8, -0.1f},   {2, 16, -0.12f},
        {2, 128, -0.15f}, {2, 256, -0.15f}, {2, 512, -0.1f}, {4, 8, -0.05f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.a) + ", " + std::to_string(row.b));
        EXPECT_EQ(ShapeSpacing::GetPairOffset(row.a, row.b), row.offset);
        EXPECT_EQ(ShapeSpacing::GetPairOffset(row.b, row.a), row.offset);
    }
    EXPECT_EQ(ShapeSpacing::GetPairOffset(8, 1), -0.05f);
}

TEST(ShapeSpacing, EveryOtherPairIsZero)
{
    const int pairs[][2] = {{16, 512}, {2, 2}, {1, 1}, {1, 4}, {4, 2}, {256, 512}, {0, 2}, {-1, 8}, {3, 8}};
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(std::to_string(pair[0]) + ", " + std::to_string(pair[1]));
        EXPECT_EQ(ShapeSpacing::GetPairOffset(pair[0], pair[1]), 0.0f);
        EXPECT_EQ(ShapeSpacing::GetPairOffset(pair[1], pair[0]), 0.0f);
    }
}

}  // namespace GameTests::shape_spacing_tests
