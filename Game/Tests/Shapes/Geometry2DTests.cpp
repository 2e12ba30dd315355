// Geometry2D's plane routines: strict point-in-triangle, octilinear bends,
// segment intersections (with their tolerance and the collinear overlap),
// offset corners, segment-circle hits, point-segment distances and clipping
// a triangle to a rectangle.

#include <cmath>
#include <limits>

#include "Game/Shapes/Geometry2D.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::geometry2d_tests
{

using Game::Circle;
using Game::Geometry2D;
using Game::Segment2D;
using Game::SegmentCircleHits;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;

// Checks each plane routine against a table of named cases whose answers can be worked out by
// hand, with y pointing up and counter-clockwise areas positive. SCOPED_TRACE puts the row's name
// into a failure, and Near compares points within a tolerance. Routines that answer through an out
// parameter are given a point no row expects, so the tests also see what is written when there is
// no intersection. The clipping tests sum the output triangles with TriangleListArea instead of
// fixing how the shape is cut up. The NaN constant feeds the row in which no comparison can hold.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

::testing::AssertionResult Near(Vector2 actual, Vector2 expected, float tolerance = 1e-5f)
{
    // Each axis is compared on its own. A NaN coordinate makes the comparison false, so it counts
    // as a mismatch.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                         << expected.y << ")";
}

TEST(Geometry2D, PointInTriangleIsStrictAndWindingFree)
{
    // A right triangle whose hypotenuse is x + y = 4, so (2, 2) lies on it and (3, 3) is beyond.
    // For (1, 1) the edge cross products are 4, 8 and 4; swapping two corners makes them all
    // negative, which must still count as inside. On an edge one of them is 0, which must not.
    const Vector2 a(0, 0), b(4, 0), c(0, 4);
    struct Case
    {
        const char* name;
        Vector2 p, a, b, c;
        bool inside;
    };
    const Case cases[] = {
        {"inside, counter-clockwise", {1, 1}, a, b, c, true},
        {"inside, clockwise", {1, 1}, a, c, b, true},
        {"on an edge", {2, 0}, a, b, c, false},
        {"on the hypotenuse", {2, 2}, a, b, c, false},
        {"on a corner", {4, 0}, a, b, c, false},
        {"outside", {3, 3}, a, b, c, false},
        {"outside, clockwise", {-1, 1}, a, c, b, false},
        {"degenerate triangle", {1, 1}, {0, 0}, {1, 1}, {2, 2}, false},
        {"NaN point", {kNaN, 1}, a, b, c, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Geometry2D::PointInTriangle(k.p, k.a, k.b, k.c), k.inside);
    }
}

TEST(Geometry2D, IntersectOctilinear)
{
    struct Case
    {
        const char* name;
        std::int32_t dA, dB;
        Vector2 pA, pB;
        bool meets;
        Vector2 expected;
    };
    // Directions count clockwise in steps of 45 degrees from 0, north, so 2 is east and 5 is
    // south-west. North-east from (0, 1) reaches x = 3 after three steps, at (3, 4). Two diagonals
    // are expected to report no meeting, although the lines of that row cross at (2, 2).
    const Case cases[] = {
        {"east and north", 2, 0, {0, 5}, {3, 0}, true, {3, 5}},
        {"north and east", 0, 2, {3, 0}, {0, 5}, true, {3, 5}},
        {"east and west are parallel", 2, 6, {0, 5}, {3, 0}, false, {0, 0}},
        {"the same direction", 1, 1, {0, 5}, {3, 0}, false, {0, 0}},
        {"two diagonals", 1, 7, {0, 0}, {4, 0}, false, {0, 0}},
        {"vertical and north-east", 0, 1, {3, 0}, {0, 1}, true, {3, 4}},
        {"north-east and horizontal", 1, 6, {0, 1}, {9, 5}, true, {4, 5}},
        {"south-west and vertical", 5, 4, {0, 0}, {-2, 7}, true, {-2, -2}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Rows without a meeting expect (0, 0), so this start value shows that the routine clears
        // the result even when it returns false.
        Vector2 out(9, 9);
        EXPECT_EQ(Geometry2D::IntersectOctilinear(k.dA, k.dB, out, k.pA, k.pB), k.meets);
        EXPECT_TRUE(Near(out, k.expected));
    }
}

TEST(Geometry2D, IntersectSegments)
{
    struct Case
    {
        const char* name;
        Segment2D a, b;
        bool infinite;
        bool meets;
        Vector2 expected;
    };
    // Collinear segments that overlap meet at the middle of the shared part: 0 to 4 and 2 to 6
    // share 2 to 4, giving (3, 0). The infinite flag lets a crossing beyond the ends count, but
    // parallel and collinear lines still give none when the segments are apart. A zero-length
    // first segment never meets the other, even when it lies on it.
    const Case cases[] = {
        {"crossing", Segment2D(0, 0, 4, 4), Segment2D(0, 4, 4, 0), false, true, {2, 2}},
        {"touching at an end", Segment2D(0, 0, 2, 0), Segment2D(2, -1, 2, 1), false, true, {2, 0}},
        // The crossing is at t = 1.0000005 on the first segment.
        {"just past the end, within tolerance",
         Segment2D(0, 0, 1, 0),
         Segment2D(1.0000005f, -1, 1.0000005f, 1),
         false,
         true,
         {1.0000005f, 0}},
        {"past the end", Segment2D(0, 0, 1, 0), Segment2D(1.5f, -1, 1.5f, 1), false, false, {0, 0}},
        {"past the end, lines", Segment2D(0, 0, 1, 0), Segment2D(1.5f, -1, 1.5f, 1), true, true, {1.5f, 0}},
        {"parallel apart", Segment2D(0, 0, 4, 0), Segment2D(0, 1, 4, 1), true, false, {0, 0}},
        {"collinear overlap", Segment2D(0, 0, 4, 0), Segment2D(2, 0, 6, 0), false, true, {3, 0}},
        {"collinear, other segment inside", Segment2D(0, 0, 4, 0), Segment2D(3, 0, 1, 0), false, true, {2, 0}},
        {"collinear apart", Segment2D(0, 0, 1, 0), Segment2D(2, 0, 3, 0), false, false, {0, 0}},
        {"collinear apart, lines", Segment2D(0, 0, 1, 0), Segment2D(2, 0, 3, 0), true, false, {0, 0}},
        {"zero-length segments", Segment2D::Zero, Segment2D::Zero, false, false, {0, 0}},
        {"a zero-length first segment on the second", Segment2D::Zero, Segment2D(-1, 0, 1, 0), false, false, {0, 0}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Vector2 out(9, 9);
        EXPECT_EQ(Geometry2D::IntersectSegments(k.a, k.b, out, k.infinite), k.meets);
        EXPECT_TRUE(Near(out, k.expected));
    }
}

TEST(Geometry2D, OffsetCorner)
{
    struct Case
    {
        const char* name;
        Segment2D a, b;
        float distance;
        Vector2 expected;
    };
    // The corner is where both segments' lines meet after each has moved left of its travel by the
    // distance. For the left turn these are y = 0.1 and x = 0.9; for the diagonal one y = 1 and y
    // = x - 2 + sqrt(2), so x = 3 - sqrt(2). A full reversal gives parallel lines and returns the
    // plain corner. If one segment has no length, the other's direction alone sets the offset, as
    // in (0, 5) moving to (-1, 5).
    const Case cases[] = {
        {"straight on: shifted left of travel", Segment2D(0, 0, 1, 0), Segment2D(1, 0, 2, 0), 0.5f, {1, 0.5f}},
        {"straight on, negative distance", Segment2D(0, 0, 1, 0), Segment2D(1, 0, 2, 0), -0.5f, {1, -0.5f}},
        {"left turn", Segment2D(0, 0, 1, 0), Segment2D(1, 0, 1, 1), 0.1f, {0.9f, 0.1f}},
        {"right turn", Segment2D(0, 0, 1, 0), Segment2D(1, 0, 1, -1), 0.1f, {1.1f, 0.1f}},
        {"diagonal turn", Segment2D(0, 0, 2, 0), Segment2D(2, 0, 3, 1), 1.0f, {1.5857865f, 1}},
        {"distance 0", Segment2D(0, 0, 1, 0), Segment2D(1, 0, 1, 1), 0.0f, {1, 0}},
        {"full reversal", Segment2D(0, 0, 1, 0), Segment2D(1, 0, 0, 0), 0.5f, {1, 0}},
        {"first segment zero", Segment2D::Zero, Segment2D(0, 0, 0, 3), 1.0f, {-1, 0}},
        {"second segment zero", Segment2D(0, 2, 0, 5), Segment2D::Zero, 1.0f, {-1, 5}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(Near(Geometry2D::OffsetCorner(k.a, k.b, k.distance), k.expected));
    }
}

TEST(Geometry2D, IntersectSegmentCircle)
{
    struct Case
    {
        const char* name;
        Segment2D s;
        Circle c;
        std::int32_t count;
        Vector2 first, second;
    };
    const Circle unit({0, 0}, 1.0f);
    // Hits come in the order of travel, so reversing the segment swaps them, and unused hits stay
    // (0, 0). The chord at y = 3 in a circle of radius 5 meets it at x = -4 and 4, since 25 - 9 =
    // 16. A tangent counts as one hit, not two equal ones, and a segment wholly inside has none.
    const Case cases[] = {
        {"through the centre", Segment2D(-2, 0, 2, 0), unit, 2, {-1, 0}, {1, 0}},
        {"through the centre, backwards", Segment2D(2, 0, -2, 0), unit, 2, {1, 0}, {-1, 0}},
        {"starting inside", Segment2D(0, 0, 3, 0), unit, 1, {1, 0}, {0, 0}},
        {"ending inside", Segment2D(-3, 0, 0.5f, 0), unit, 1, {-1, 0}, {0, 0}},
        {"tangent", Segment2D(-2, 1, 2, 1), unit, 1, {0, 1}, {0, 0}},
        {"tangent beyond the end", Segment2D(1, 1, 2, 1), unit, 0, {0, 0}, {0, 0}},
        {"off-centre chord", Segment2D(-5, 3, 5, 3), Circle({0, 0}, 5.0f), 2, {-4, 3}, {4, 3}},
        {"missing", Segment2D(-2, 2, 2, 2), unit, 0, {0, 0}, {0, 0}},
        {"wholly inside", Segment2D(-0.5f, 0, 0.5f, 0), unit, 0, {0, 0}, {0, 0}},
        {"short of the circle", Segment2D(-3, 0, -2, 0), unit, 0, {0, 0}, {0, 0}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        SegmentCircleHits hits = Geometry2D::IntersectSegmentCircle(k.s, k.c);
        EXPECT_EQ(hits.count, k.count);
        EXPECT_TRUE(Near(hits.first, k.first));
        EXPECT_TRUE(Near(hits.second, k.second));
        EXPECT_TRUE(hits.GetPoint(0).Equals(hits.first));
        EXPECT_TRUE(hits.GetPoint(1).Equals(hits.second));
        // An index past the hits is not refused: it gives the second point, whatever the count is.
        EXPECT_TRUE(hits.GetPoint(7).Equals(hits.second));
    }
}

TEST(Geometry2D, PointSegmentDistances)
{
    struct Case
    {
        const char* name;
        Segment2D s;
        Vector2 p;
        float parameter, distance;
    };
    // The parameter is the projection along the segment, held between 0 and 1. The point (7, 4)
    // projects to 7 / 4 = 1.75, becomes 1, and is measured from the end (4, 0): sides 3 and 4,
    // distance 5. A zero-length segment must give parameter 0, not the NaN of 0 / 0.
    const Case cases[] = {
        {"beside the middle", Segment2D(0, 0, 4, 0), {1, 3}, 0.25f, 3.0f},
        {"beyond the end", Segment2D(0, 0, 4, 0), {7, 4}, 1.0f, 5.0f},
        {"before the start", Segment2D(0, 0, 4, 0), {-3, -4}, 0.0f, 5.0f},
        {"zero-length segment", Segment2D(2, 2, 2, 2), {5, 6}, 0.0f, 5.0f},
        {"the zero segment", Segment2D::Zero, {3, 4}, 0.0f, 5.0f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_FLOAT_EQ(Geometry2D::ClosestPointParameter(k.s, k.p), k.parameter);
        EXPECT_FLOAT_EQ(Geometry2D::SqrDistancePointSegment(k.s, k.p), k.distance * k.distance);
        EXPECT_FLOAT_EQ(Geometry2D::PointSegmentDistance(k.s, k.p), k.distance);
    }
}

// The summed signed area of a triangle list, and whether every triangle keeps
// the given orientation (positive for counter-clockwise).
float TriangleListArea(const quarn::List<Vector2>& points, float orientation, bool& keepsOrientation)
{
    float sum = 0.0f;
    keepsOrientation = true;
    // Stops before an incomplete triple; an empty list gives area 0 and keeps its orientation.
    for (std::int32_t i = 0; i + 2 < points.Count(); i += 3)
    {
        Vector2 a = points[i], b = points[i + 1], c = points[i + 2];
        // Half the cross product of two edges. For (1, 0.5), (3, 0.5), (2, 1.5) it is 0.5 * (2 * 1
        // - 1 * 0) = 1.
        float area = 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
        // Only the signs matter, so the caller can pass the expected area as the orientation.
        // Slivers of area 0 pass either way.
        keepsOrientation = keepsOrientation && area * orientation >= 0.0f;
        sum += area;
    }
    return sum;
}

TEST(Geometry2D, ClipTriangleToRect)
{
    const Rect rect(0, 0, 4, 2);
    struct Case
    {
        const char* name;
        Vector2 a, b, c;
        float area;  // signed: the clipped area keeps the triangle's winding
    };
    // The right-edge triangle has area 4 and loses the part beyond x = 4, a triangle of area 1,
    // leaving 3. The one poking in keeps (0, 0), (2, 0), (0, 2), area 2. The last row's bounding
    // box overlaps the rectangle, but its edge is already at y = 3.67 where x = 0, so testing
    // boxes alone would not be enough.
    const Case cases[] = {
        {"wholly inside", {1, 0.5f}, {3, 0.5f}, {2, 1.5f}, 1.0f},
        {"wholly left", {-3, 0}, {-1, 0}, {-2, 1}, 0.0f},
        {"wholly above", {0, 3}, {4, 3}, {2, 5}, 0.0f},
        {"covering the rectangle", {-10, -10}, {20, -10}, {-10, 20}, 8.0f},
        {"covering the rectangle, clockwise", {-10, -10}, {-10, 20}, {20, -10}, -8.0f},
        {"cut by the right edge", {2, 0}, {6, 0}, {2, 2}, 3.0f},
        {"a corner poking in", {-1, -1}, {3, -1}, {-1, 3}, 2.0f},
        {"near but missing", {-2, 1}, {1, 5}, {-2, 5}, 0.0f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        auto out = quarn::New<quarn::List<Vector2>>();
        Geometry2D::ClipTriangleToRect(k.a, k.b, k.c, rect, out);
        EXPECT_EQ(out->Count() % 3, 0);
        bool keepsOrientation = false;
        // This call also sets keepsOrientation, so it must come before the check of that flag. The
        // signed sum alone could hide a flipped triangle balanced by others.
        EXPECT_NEAR(TriangleListArea(*out, k.area, keepsOrientation), k.area, 1e-4f);
        EXPECT_TRUE(keepsOrientation);
        for (const Vector2& p : *out)
        {
            EXPECT_GE(p.x, -1e-5f);
            EXPECT_LE(p.x, 4 + 1e-5f);
            EXPECT_GE(p.y, -1e-5f);
            EXPECT_LE(p.y, 2 + 1e-5f);
        }
    }

    // Inside: the three corners as given.
    auto out = quarn::New<quarn::List<Vector2>>();
    Geometry2D::ClipTriangleToRect({1, 0.5f}, {3, 0.5f}, {2, 1.5f}, rect, out);
    ASSERT_EQ(out->Count(), 3);
    EXPECT_TRUE((*out)[0].Equals(Vector2(1, 0.5f)));
    EXPECT_TRUE((*out)[1].Equals(Vector2(3, 0.5f)));
    EXPECT_TRUE((*out)[2].Equals(Vector2(2, 1.5f)));
}

TEST(Geometry2D, ClipTriangleToRectWeldsTheWholeList)
{
    const Rect rect(0, 0, 10, 10);
    auto out = quarn::New<quarn::List<Vector2>>();
    // The list is not emptied by the call: new corners go after this point and are compared with
    // it. The first new corner is 0.0005 away and takes its exact value.
    out->Add(Vector2(1.0f, 1.0f));
    Geometry2D::ClipTriangleToRect({1.0005f, 1.0f}, {5, 1}, {5, 5}, rect, out);
    ASSERT_EQ(out->Count(), 4);
    EXPECT_TRUE((*out)[1].Equals(Vector2(1.0f, 1.0f)));  // snapped to the earlier point
    EXPECT_TRUE((*out)[2].Equals(Vector2(5, 1)));
    // Farther apart than 0.001: kept.
    Geometry2D::ClipTriangleToRect({5.002f, 5.0f}, {9, 5}, {9, 9}, rect, out);
    EXPECT_TRUE((*out)[4].Equals(Vector2(5.002f, 5.0f)));

    // This triangle lies wholly left of the rectangle and would add nothing, yet a null list must
    // still raise.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] {
        Geometry2D::ClipTriangleToRect({-3, 0}, {-1, 0}, {-2, 1}, rect, nullptr);
    }));
}

}  // namespace GameTests::geometry2d_tests
