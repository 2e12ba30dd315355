// The distance transform on small synthetic coverages: the edge distance of
// one texel, the gradients, the two sweeps and the refinement against the
// edge line (the textures' side runs in the player's tests).

#include <cmath>
#include <string>
#include <vector>

#include "Game/Hud/DistanceFieldGenerator.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::distance_field_generator_tests
{

using Game::DistanceField;
using Game::DistanceFieldGenerator;

// A field whose rows (top of the list = row 0) give each texel's coverage.
DistanceField FieldOf(const std::vector<std::vector<float>>& rows)
{
    DistanceField field(static_cast<std::int32_t>(rows[0].size()), static_cast<std::int32_t>(rows.size()));
    for (std::int32_t y = 0; y < field.height; ++y)
        for (std::int32_t x = 0; x < field.width; ++x)
            field.alpha[field.Index(x, y)] = rows[y][x];
    return field;
}

TEST(DistanceFieldGenerator, EdgeDistanceFollowsCoverageAndGradient)
{
    struct Case
    {
        float gx, gy, a, expected;
    };
    const float halfDiagonal = std::sqrt(2.0f) * 0.5f;
    for (const Case& row : {
             // Along an axis the edge crosses the texel at 0.5 - coverage.
             Case{1.0f, 0.0f, 0.5f, 0.0f},
             Case{0.0f, -1.0f, 0.5f, 0.0f},
             Case{0.0f, 1.0f, 0.25f, 0.25f},
             Case{3.0f, 0.0f, 1.0f, -0.5f},
             // Diagonal: the corner regions are triangles.
             Case{1.0f, 1.0f, 0.0f, halfDiagonal},
             Case{1.0f, 1.0f, 0.5f, 0.0f},
             Case{1.0f, 1.0f, 1.0f, -halfDiagonal},
             // A steep gradient: the middle band is linear in coverage.
             Case{3.0f, 1.0f, 0.5f, 0.0f},
             Case{3.0f, 1.0f, 0.1f, 0.387512f},
             // Signs and the order of the components do not matter.
             Case{-1.0f, 3.0f, 0.1f, 0.387512f},
             Case{1.0f, -3.0f, 0.9f, -0.387512f},
         })
        EXPECT_NEAR(DistanceFieldGenerator::EdgeDistance(row.gx, row.gy, row.a), row.expected, 1e-5f)
            << "gradient (" << row.gx << ", " << row.gy << "), coverage " << row.a;
}

TEST(DistanceFieldGenerator, GradientsOnlyOnInnerPartlyCoveredTexels)
{
    DistanceField field = FieldOf({
        {1.0f, 1.0f, 0.5f, 0.0f},
        {1.0f, 1.0f, 0.5f, 0.0f},
        {1.0f, 1.0f, 0.5f, 0.0f},
        {1.0f, 1.0f, 0.5f, 0.0f},
    });
    DistanceFieldGenerator::ComputeEdgeGradients(field);
    // Inner edge texels: the diagonal term -2 enters both components, the
    // straight neighbours (-1 across, 0 along) add -1.4142135 to x.
    const float length = std::sqrt(3.4142135f * 3.4142135f + 4.0f);
    for (std::int32_t y : {1, 2})
    {
        EXPECT_NEAR(field.gradientX[field.Index(2, y)], -3.4142135f / length, 1e-6f) << "row " << y;
        EXPECT_NEAR(field.gradientY[field.Index(2, y)], -2.0f / length, 1e-6f) << "row " << y;
    }
    // The border rows and the fully covered or empty texels keep (0, 0).
    for (std::int32_t y = 0; y < field.height; ++y)
        for (std::int32_t x = 0; x < field.width; ++x)
            if (!(x == 2 && (y == 1 || y == 2)))
            {
                EXPECT_EQ(field.gradientX[field.Index(x, y)], 0.0f) << x << ", " << y;
                EXPECT_EQ(field.gradientY[field.Index(x, y)], 0.0f) << x << ", " << y;
            }
}

TEST(DistanceFieldGenerator, SweepsCarryTheNearestEdgeToEveryTexel)
{
    struct Case
    {
        std::string name;
        std::vector<std::vector<float>> coverage;
        // Expected distance of every texel of each row.
        std::vector<float> distances;
        std::vector<std::int32_t> offsetsX;
    };
    const std::vector<Case> cases = {
        // A covered column: the edge lies half a texel right of it.
        {"covered column",
         {{1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}},
         {0.0f, 0.5f, 1.5f, 2.5f, 3.5f, 4.5f},
         {0, 1, 2, 3, 4, 5}},
        // A covered column on the right: the sweep runs back towards x = 0.
        {"covered column on the right",
         {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}},
         {3.5f, 2.5f, 1.5f, 0.5f, 0.0f},
         {-4, -3, -2, -1, 0}},
        // A half-covered edge column: its texels lie on the edge.
        {"half-covered column",
         {{1, 1, 0.5f, 0, 0, 0, 0}, {1, 1, 0.5f, 0, 0, 0, 0}, {1, 1, 0.5f, 0, 0, 0, 0}, {1, 1, 0.5f, 0, 0, 0, 0}},
         {0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f},
         {0, 0, 0, 1, 2, 3, 4}},
    };
    for (const Case& test : cases)
    {
        DistanceField field = FieldOf(test.coverage);
        DistanceFieldGenerator::ComputeEdgeGradients(field);
        DistanceFieldGenerator::ComputeDistances(field);
        for (std::int32_t y = 0; y < field.height; ++y)
            for (std::int32_t x = 0; x < field.width; ++x)
            {
                EXPECT_NEAR(field.distance[field.Index(x, y)], test.distances[x], 1e-5f)
                    << test.name << " at " << x << ", " << y;
                EXPECT_EQ(field.offsetX[field.Index(x, y)], test.offsetsX[x]) << test.name << " at " << x << ", " << y;
                EXPECT_EQ(field.offsetY[field.Index(x, y)], 0) << test.name << " at " << x << ", " << y;
            }
    }
}

TEST(DistanceFieldGenerator, TexelsOfNoShapeStayFar)
{
    DistanceField field = FieldOf({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    DistanceFieldGenerator::ComputeEdgeGradients(field);
    DistanceFieldGenerator::ComputeDistances(field);
    for (float distance : field.distance)
        EXPECT_EQ(distance, DistanceFieldGenerator::kFarDistance);
}

TEST(DistanceFieldGenerator, NearestEdgeOfASinglePointReachesTheCorners)
{
    // One half-covered texel in the middle of 5 x 5 (no gradient: its
    // neighbours are all empty, so the diagonal terms cancel).
    std::vector<std::vector<float>> rows(5, std::vector<float>(5, 0.0f));
    rows[2][2] = 0.5f;
    DistanceField field = FieldOf(rows);
    DistanceFieldGenerator::ComputeEdgeGradients(field);
    DistanceFieldGenerator::ComputeDistances(field);
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 5; ++x)
        {
            const std::int32_t i = field.Index(x, y);
            EXPECT_EQ(field.offsetX[i], x - 2) << x << ", " << y;
            EXPECT_EQ(field.offsetY[i], y - 2) << x << ", " << y;
            const auto dx = static_cast<float>(x - 2), dy = static_cast<float>(y - 2);
            const float expected =
                (x == 2 && y == 2) ? 0.0f
                                   : std::sqrt(dx * dx + dy * dy) + DistanceFieldGenerator::EdgeDistance(dx, dy, 0.5f);
            EXPECT_NEAR(field.distance[i], expected, 1e-5f) << x << ", " << y;
        }
}

TEST(DistanceFieldGenerator, PostProcessMeasuresToTheEdgeLineWithinRange)
{
    // An edge texel at (1, 1) with coverage 0.25 and gradient (1, 0): its
    // edge lies 0.25 right of its centre. Texels at offset (1, 0) and (2, 0)
    // from it; the range decides which are refined.
    DistanceField field(4, 3);
    const std::int32_t edge = field.Index(1, 1);
    field.alpha[edge] = 0.25f;
    field.gradientX[edge] = 1.0f;
    for (std::int32_t x : {2, 3})
    {
        const std::int32_t i = field.Index(x, 1);
        field.offsetX[i] = x - 1;
        field.distance[i] = 10.0f;
    }
    DistanceFieldGenerator::PostProcess(field, 11.0f);
    // u = -0.25 along the gradient: the texel's distance is offset - 0.25.
    EXPECT_NEAR(field.distance[field.Index(2, 1)], 0.75f, 1e-6f);
    EXPECT_NEAR(field.distance[field.Index(3, 1)], 1.75f, 1e-6f);

    field.distance[field.Index(2, 1)] = 10.0f;
    field.distance[field.Index(3, 1)] = 12.0f;
    DistanceFieldGenerator::PostProcess(field, 11.0f);
    EXPECT_NEAR(field.distance[field.Index(2, 1)], 0.75f, 1e-6f);
    EXPECT_EQ(field.distance[field.Index(3, 1)], 12.0f) << "out of range: left as it was";

    // An edge texel without a gradient refines nothing.
    field.gradientX[edge] = 0.0f;
    field.distance[field.Index(2, 1)] = 10.0f;
    DistanceFieldGenerator::PostProcess(field, 11.0f);
    EXPECT_EQ(field.distance[field.Index(2, 1)], 10.0f);
}

}  // namespace GameTests::distance_field_generator_tests
