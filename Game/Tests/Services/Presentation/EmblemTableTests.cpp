// The emblem's triangles as the game compiles them (EmblemTable.h, written
// by Tools/EmblemBuilder): the winding the figure reverses, the extent the
// figure's box is sized by, and values a float can hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Game/Services/Presentation/EmblemTable.h"

namespace GameTests::emblem_table_tests
{
namespace
{

namespace EmblemTable = Game::EmblemTable;

// Twice the signed area of triangle t, corners in stored order A, B, C.
double StoredArea2(std::int32_t t)
{
    const float* v = EmblemTable::kTriangles + t * EmblemTable::kValuesPerTriangle;
    return (static_cast<double>(v[2]) - v[0]) * (static_cast<double>(v[5]) - v[1]) -
           (static_cast<double>(v[4]) - v[0]) * (static_cast<double>(v[3]) - v[1]);
}

TEST(EmblemTableTest, EveryTriangleIsStoredCounterClockwiseAndNotDegenerate)
{
    std::int32_t clockwiseOrFlat = 0;
    std::int32_t first = -1;
    for (std::int32_t t = 0; t < EmblemTable::kTriangleCount; ++t)
        if (!(StoredArea2(t) > 1e-3))
        {
            ++clockwiseOrFlat;
            if (first < 0)
                first = t;
        }
    EXPECT_EQ(clockwiseOrFlat, 0) << "first at triangle " << first;
}

TEST(EmblemTableTest, CentredOnTheOriginWithinTheRoundel)
{
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    std::int32_t outside = 0;
    for (std::int32_t i = 0; i < EmblemTable::kValueCount; i += 2)
    {
        const float x = EmblemTable::kTriangles[i];
        const float y = EmblemTable::kTriangles[i + 1];
        ASSERT_TRUE(std::isfinite(x) && std::isfinite(y)) << "value " << i;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        if (std::hypot(x, y) > 250.001f)
            ++outside;
    }
    EXPECT_EQ(outside, 0);
    // The outer ring's corners reach the full radius on both axes.
    EXPECT_NEAR(minX, -250.0f, 0.01f);
    EXPECT_NEAR(maxX, 250.0f, 0.01f);
    EXPECT_NEAR(minY, -250.0f, 0.01f);
    EXPECT_NEAR(maxY, 250.0f, 0.01f);
}

}  // namespace
}  // namespace GameTests::emblem_table_tests
