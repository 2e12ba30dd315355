// The polygon add-on's geometry without the engine: ear-clipping
// triangulation of convex, concave and degenerate outlines in both windings,
// the convexity test, and the extruded one-metre piece (vertices in metres,
// front, back and side indices).

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Game/Scene2D/Physics/PhysicsWorld.h"
#include "Game/Scene2D/Physics/PolygonMeshData.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{

using Game::PolygonMeshData;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::Ref;

Ref<PolygonMeshData::Points> Polygon(const std::vector<Vector2>& points)
{
    auto array = PolygonMeshData::Points::New(static_cast<std::int32_t>(points.size()));
    std::copy(points.begin(), points.end(), array->Data());
    return array;
}

std::vector<Vector2> Reversed(std::vector<Vector2> points)
{
    std::reverse(points.begin(), points.end());
    return points;
}

std::vector<std::int32_t> Values(const Ref<PolygonMeshData::Indices>& indices)
{
    return std::vector<std::int32_t>(indices->Data(), indices->Data() + indices->Length());
}

// The triangles as the points they join, in order.
std::vector<std::array<float, 6>> TrianglePoints(const std::vector<Vector2>& points,
                                                 const std::vector<std::int32_t>& indices)
{
    std::vector<std::array<float, 6>> triangles;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const Vector2 a = points[indices[i]], b = points[indices[i + 1]], c = points[indices[i + 2]];
        triangles.push_back({a.x, a.y, b.x, b.y, c.x, c.y});
    }
    return triangles;
}

double TriangleArea(const std::vector<Vector2>& points, const std::vector<std::int32_t>& indices)
{
    double area = 0.0;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const Vector2 a = points[indices[i]], b = points[indices[i + 1]], c = points[indices[i + 2]];
        area += std::abs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x)) / 2.0;
    }
    return area;
}

const std::vector<Vector2> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// An L, counter-clockwise, area 300.
const std::vector<Vector2> kL = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
// A comb of three teeth, counter-clockwise, area 400.
const std::vector<Vector2> kComb = {{0, 0},   {50, 0},  {50, 10}, {40, 10}, {40, 5},  {30, 5},
                                    {30, 10}, {20, 10}, {20, 5},  {10, 5},  {10, 10}, {0, 10}};

TEST(PolygonTriangulation, CoversSimplePolygonsWithTwoFewerTrianglesThanCorners)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2> points;
        double area;
    };
    const Case cases[] = {
        {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 6.0},
        {"square", kSquare, 100.0},
        {"L", kL, 300.0},
        {"comb", kComb, 400.0},
        {"collinear corner", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 100.0},
    };
    for (const Case& row : cases)
        for (bool clockwise : {false, true})
        {
            const std::vector<Vector2> points = clockwise ? Reversed(row.points) : row.points;
            const std::vector<std::int32_t> indices = Values(PolygonMeshData::Triangulate(Polygon(points)));
            SCOPED_TRACE(std::string(row.name) + (clockwise ? " clockwise" : " counter-clockwise"));
            ASSERT_EQ(indices.size(), 3 * (points.size() - 2));
            EXPECT_NEAR(TriangleArea(points, indices), row.area, 1e-3);
            for (std::int32_t index : indices)
                EXPECT_TRUE(index >= 0 && index < static_cast<std::int32_t>(points.size()));
        }
}

TEST(PolygonTriangulation, GivesTheSameTrianglesForBothWindings)
{
    for (const std::vector<Vector2>& points : {kSquare, kL, kComb})
    {
        const std::vector<Vector2> clockwise = Reversed(points);
        EXPECT_EQ(TrianglePoints(points, Values(PolygonMeshData::Triangulate(Polygon(points)))),
                  TrianglePoints(clockwise, Values(PolygonMeshData::Triangulate(Polygon(clockwise)))));
    }
    // The emitted order is reversed at the end: the square's last ear comes first.
    EXPECT_EQ(Values(PolygonMeshData::Triangulate(Polygon(kSquare))), (std::vector<std::int32_t>{3, 2, 1, 1, 0, 3}));
}

TEST(PolygonTriangulation, EndsOnOutlinesItCannotFinish)
{
    EXPECT_EQ(PolygonMeshData::Triangulate(Polygon({}))->Length(), 0);
    EXPECT_EQ(PolygonMeshData::Triangulate(Polygon({{0, 0}, {1, 1}}))->Length(), 0);
    // A bow tie crosses itself: one ear, then the budget runs out, and the
    // triangle found comes back as found (not reversed).
    EXPECT_EQ(Values(PolygonMeshData::Triangulate(Polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}))),
              (std::vector<std::int32_t>{3, 2, 1}));
    const std::vector<Vector2> crossed = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {-5, 5}, {-5, 0}};
    EXPECT_EQ(PolygonMeshData::Triangulate(Polygon(crossed))->Length(), 9) << "three of the four triangles";
    // All points on one line: no ear at all.
    EXPECT_EQ(PolygonMeshData::Triangulate(Polygon({{0, 0}, {1, 0}, {2, 0}, {3, 0}}))->Length(), 0);
    // Points that are not numbers never make an ear either.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(PolygonMeshData::Triangulate(Polygon({{nan, 0}, {1, nan}, {2, 2}, {0, 3}}))->Length(), 0);
}

TEST(PolygonTriangulation, TellsConvexOutlines)
{
    struct Case
    {
        const char* name;
        std::vector<Vector2> points;
        bool convex;
    };
    const Case cases[] = {
        {"square", kSquare, true},
        {"square clockwise", Reversed(kSquare), true},
        {"L", kL, false},
        {"two points", {{0, 0}, {1, 1}}, true},
        {"collinear corner", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
    };
    for (const Case& row : cases)
        EXPECT_EQ(PolygonMeshData::IsConvex(Polygon(row.points)), row.convex) << row.name;
}

TEST(PolygonMeshPiece, ASquareOfTenPointsIsAOneMetreCubeOfThirtySixIndices)
{
    Game::PhysicsWorld::SetScale(10.0f);
    Ref<PolygonMeshData::Points> square = Polygon(kSquare);
    auto vertices = PolygonMeshData::ExtrudedVertices(square);
    ASSERT_EQ(vertices->Length(), 8);
    for (std::int32_t k = 0; k < 8; ++k)
    {
        const Vector3 v = (*vertices)[k];
        EXPECT_TRUE(v.x == 0.0f || v.x == 1.0f) << k;
        EXPECT_TRUE(v.y == 0.0f || v.y == 1.0f) << k;
        EXPECT_EQ(v.z, k < 4 ? 0.0f : 1.0f) << k;
        EXPECT_EQ(v.x, kSquare[k % 4].x / 10.0f);
    }

    Ref<PolygonMeshData::Indices> front = PolygonMeshData::Triangulate(square);
    const std::vector<std::int32_t> indices = Values(PolygonMeshData::ExtrudedIndices(4, front));
    ASSERT_EQ(indices.size(), 2u * 6u + 6u * 4u);
    // The front as triangulated; the back on the z 1 copy, each triangle
    // reversed; two triangles per edge for the sides.
    std::vector<std::int32_t> expected = {3, 2, 1, 1, 0, 3};
    expected.insert(expected.end(), {7, 5, 6, 5, 7, 4});
    expected.insert(expected.end(), {0, 4, 5, 0, 5, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0});
    EXPECT_EQ(indices, expected);
    Game::PhysicsWorld::metresToPoints = Game::PhysicsWorld::pointsToMetres = 0.0f;
}

}  // namespace
}  // namespace GameTests
