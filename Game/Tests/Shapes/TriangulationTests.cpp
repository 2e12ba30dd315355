// Geometry2D's ear-clipping triangulation: the fixed scan order on small
// outlines, the two winding attempts, straight corners, failures, and random
// star-shaped polygons of both windings checked for area and winding.

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Game/Shapes/Geometry2D.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::triangulation_tests
{

using Game::Geometry2D;
using OmbraEngine::Vector2;
using PointList = quarn::Ref<quarn::List<Vector2>>;
using IndexList = quarn::Ref<quarn::List<std::int32_t>>;

PointList Points(std::initializer_list<Vector2> corners)
{
    auto list = quarn::New<quarn::List<Vector2>>();
    for (Vector2 p : corners)
        list->Add(p);
    return list;
}

std::vector<std::int32_t> Indices(const IndexList& list)
{
    std::vector<std::int32_t> indices;
    for (std::int32_t index : *list)
        indices.push_back(index);
    return indices;
}

// Twice the signed area: positive for counter-clockwise (y up).
float TwiceArea(Vector2 a, Vector2 b, Vector2 c)
{
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

float PolygonTwiceArea(const PointList& points)
{
    float sum = 0.0f;
    for (std::int32_t i = 0; i < points->Count(); ++i)
    {
        Vector2 p = (*points)[i], q = (*points)[(i + 1) % points->Count()];
        sum += p.x * q.y - q.x * p.y;
    }
    return sum;
}

TEST(Triangulation, ScanOrderOfSmallOutlines)
{
    struct Case
    {
        const char* name;
        PointList points;
        bool clockwise;
        bool succeeds;
        std::vector<std::int32_t> indices;
    };
    const Case cases[] = {
        {"clockwise square", Points({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), true, true, {3, 0, 1, 1, 2, 3}},
        {"counter-clockwise square, clockwise attempt", Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), true, false, {}},
        {"counter-clockwise square", Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), false, true, {3, 0, 1, 1, 2, 3}},
        {"triangle, untested", Points({{0, 0}, {1, 0}, {2, 0}}), true, true, {0, 1, 2}},
        // Corner 0 lies straight between corners 4 and 1: convex under
        // both windings, clipped as a degenerate triangle.
        {"straight corner, clockwise",
         Points({{1, 0}, {0, 0}, {0, 1}, {2, 1}, {2, 0}}),
         true,
         true,
         {4, 0, 1, 4, 1, 2, 2, 3, 4}},
        {"straight corner, counter-clockwise",
         Points({{1, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}),
         false,
         true,
         {4, 0, 1, 4, 1, 2, 2, 3, 4}},
        // Corner 5 (3, 0) lies on the line of corner 0's straight corner too:
        // it blocks that ear, and the first ear is corner 1.
        {"straight corner blocked by a corner on its line",
         Points({{1, 0}, {0, 0}, {0, 1}, {3, 1}, {3, 0}, {2, 0}}),
         true,
         true,
         {0, 1, 2, 5, 0, 2, 5, 2, 3, 3, 4, 5}},
        // Arrows pointing right with a reflex corner at (1, 1): no triangle
        // spans the notch.
        {"arrow, reflex corner last", Points({{0, 2}, {3, 1}, {0, 0}, {1, 1}}), true, true, {3, 0, 1, 1, 2, 3}},
        {"arrow, reflex corner second", Points({{0, 0}, {1, 1}, {0, 2}, {3, 1}}), true, true, {3, 0, 1, 1, 2, 3}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        auto indices = quarn::New<quarn::List<std::int32_t>>();
        EXPECT_EQ(Geometry2D::TriangulateWinding(k.points, indices, k.clockwise), k.succeeds);
        EXPECT_EQ(Indices(indices), k.indices);
    }
}

TEST(Triangulation, TriesTheOtherWindingFromAnEmptyList)
{
    auto indices = quarn::New<quarn::List<std::int32_t>>();
    EXPECT_TRUE(Geometry2D::Triangulate(Points({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), indices));
    EXPECT_EQ(Indices(indices), (std::vector<std::int32_t>{3, 0, 1, 1, 2, 3}));

    // Appends to what the list held before the first attempt ...
    indices->Clear();
    indices->Add(42);
    EXPECT_TRUE(Geometry2D::Triangulate(Points({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), indices));
    EXPECT_EQ(Indices(indices), (std::vector<std::int32_t>{42, 3, 0, 1, 1, 2, 3}));
    // ... and clears it before the second.
    EXPECT_TRUE(Geometry2D::Triangulate(Points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), indices));
    EXPECT_EQ(Indices(indices), (std::vector<std::int32_t>{3, 0, 1, 1, 2, 3}));

    // Counter-clockwise with a reflex corner (1, 1): the clockwise attempt
    // does not take it for an ear, so the triangles stay inside the polygon.
    indices->Clear();
    EXPECT_TRUE(Geometry2D::Triangulate(Points({{0, 0}, {4, 0}, {1, 1}, {0, 4}}), indices));
    EXPECT_EQ(Indices(indices), (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(Triangulation, FailuresAndErrors)
{
    // Every corner of a straight line is blocked by the others on it.
    auto indices = quarn::New<quarn::List<std::int32_t>>();
    EXPECT_FALSE(Geometry2D::Triangulate(Points({{0, 0}, {1, 0}, {2, 0}, {3, 0}}), indices));
    EXPECT_EQ(indices->Count(), 0);
    // A polygon of the other winding fails at once, before its reflex corner
    // (1, 1) could be clipped as an ear outside it.
    EXPECT_FALSE(Geometry2D::TriangulateWinding(Points({{0, 0}, {4, 0}, {1, 1}, {0, 4}}), indices, true));
    EXPECT_EQ(indices->Count(), 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (float bad : {nan, infinity})
    {
        SCOPED_TRACE(bad);
        indices->Clear();
        // Ends, whatever it finds.
        Geometry2D::Triangulate(Points({{0, 0}, {0, 1}, {bad, 1}, {1, 0}, {0.5f, bad}}), indices);
        EXPECT_EQ(indices->Count() % 3, 0);
    }
    indices->Clear();
    EXPECT_FALSE(Geometry2D::Triangulate(Points({{nan, 0}, {0, nan}, {nan, nan}, {1, 1}}), indices));

    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] {
        Geometry2D::Triangulate(Points({{0, 0}, {1, 1}}), indices);
    }));
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>(
        [&] { Geometry2D::TriangulateWinding(Points({}), indices, false); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { Geometry2D::Triangulate(nullptr, indices); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] {
        Geometry2D::Triangulate(Points({{0, 0}, {0, 1}, {1, 0}}), nullptr);
    }));
}

// Random star-shaped polygons (corners at increasing angles around the
// origin, random radii) triangulate into triangles of the polygon's winding
// whose areas add up to the polygon's.
TEST(Triangulation, RandomStarShapedPolygons)
{
    std::mt19937 random(20261218);
    std::uniform_real_distribution<float> radius(0.3f, 2.0f);
    std::uniform_real_distribution<float> jitter(0.1f, 0.9f);
    for (int round = 0; round < 200; ++round)
    {
        int n = 3 + round % 28;
        bool clockwise = round % 2 == 1;
        auto points = quarn::New<quarn::List<Vector2>>();
        for (int i = 0; i < n; ++i)
        {
            float angle = (static_cast<float>(i) + jitter(random)) * 6.2831855f / static_cast<float>(n);
            if (clockwise)
                angle = -angle;
            float r = radius(random);
            points->Add(Vector2(r * std::cos(angle), r * std::sin(angle)));
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << n << " corners");
        auto indices = quarn::New<quarn::List<std::int32_t>>();
        ASSERT_TRUE(Geometry2D::Triangulate(points, indices));
        ASSERT_EQ(indices->Count(), 3 * (n - 2));
        float polygon = PolygonTwiceArea(points);
        float sum = 0.0f;
        for (std::int32_t t = 0; t < indices->Count(); t += 3)
        {
            float area =
                TwiceArea((*points)[(*indices)[t]], (*points)[(*indices)[t + 1]], (*points)[(*indices)[t + 2]]);
            EXPECT_GE(area * polygon, 0.0f) << "triangle " << t / 3;
            sum += area;
        }
        EXPECT_NEAR(sum, polygon, 1e-4f * std::fabs(polygon) + 1e-5f);
    }
}

}  // namespace GameTests::triangulation_tests
