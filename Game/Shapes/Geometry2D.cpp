// Geometry2D: hit tests, intersections, offsets, distances and clipping.
// The triangulation is in Triangulation.cpp.

#include "Game/Shapes/Geometry2D.h"

#include <vector>

#include "Game/Foundation/CompassDirection.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Foundation/VectorMath.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Mathf;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;

// s and t are the weights of b and c, scaled by twice the area; sign makes them positive inside
// for a clockwise triangle too. With a (0,0), b (1,0), c (0,1) and p (0.25,0.25), area is 0.5, s
// and t are 0.25 each, and 0.5 < 1 puts p inside.
bool Geometry2D::PointInTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c)
{
    float area = 0.5f * (a.x * (b.y - c.y) + a.y * (c.x - b.x) + b.x * c.y - b.y * c.x);
    float sign = area < 0.0f ? -1.0f : 1.0f;
    float s = (a.y * c.x - a.x * c.y + (c.y - a.y) * p.x + (a.x - c.x) * p.y) * sign;
    if (!(s > 0.0f))
        return false;
    float t = (a.x * b.y - a.y * b.x + (a.y - b.y) * p.x + (b.x - a.x) * p.y) * sign;
    if (!(t > 0.0f))
        return false;
    // The third weight, a's, must be positive as well. Zero area makes the right side 0, which two
    // positive weights cannot stay below.
    return s + t < 2.0f * area * sign;
}

bool Geometry2D::IntersectOctilinear(std::int32_t dA, std::int32_t dB, Vector2& out, Vector2 pA, Vector2 pB)
{
    out = Vector2::get_zero();
    if (dA == dB || dA == CompassDirection::Opposite(dB))
        return false;
    // Line i is the first of the two that is axis-aligned, j the other.
    struct Line
    {
        Vector2 point, direction;
        bool AxisAligned() const { return direction.x * direction.y == 0.0f; }
    };
    const Line a{pA, Direction8::ToVector(dA)}, b{pB, Direction8::ToVector(dB)};
    if (!a.AxisAligned() && !b.AxisAligned())
        return false;
    const Line& i = a.AxisAligned() ? a : b;
    const Line& j = a.AxisAligned() ? b : a;
    // A vertical i fixes x, and j, not being parallel to it, has a non-zero direction.x to divide
    // by. Vertical through (2,0) and j through (0,0) along (1,1) give (2,2).
    if (i.direction.x == 0.0f)
        out = Vector2(i.point.x, j.point.y + j.direction.y * (i.point.x - j.point.x) / j.direction.x);
    else
        out = Vector2(j.point.x + j.direction.x * (i.point.y - j.point.y) / j.direction.y, i.point.y);
    return true;
}

bool Geometry2D::IntersectSegments(Segment2D a, Segment2D b, Vector2& out, bool infinite)
{
    out = Vector2::get_zero();
    Vector2 r = a.GetDirection() * a.GetLength();
    Vector2 s = b.GetDirection() * b.GetLength();
    float d = VectorMath::Cross(r, s);
    Vector2 q = b.GetStart() - a.GetStart();
    if (d != 0.0f)
    {
        // t and u are fractions of a and b, 0 at the start and 1 at the end. For a from (0,0) to
        // (2,0) and b from (1,-1) to (1,1) both are 0.5, and the point is (1,0).
        float t = VectorMath::Cross(q, s) / d;
        float u = VectorMath::Cross(q, r) / d;
        if (!infinite && !(Mathf::Approximately(t, Mathf::Clamp01(t)) && Mathf::Approximately(u, Mathf::Clamp01(u))))
            return false;
        out = a.GetStart() + (a.GetDirection() * t) * a.GetLength();
        return true;
    }
    if (VectorMath::Cross(q, r) != 0.0f)
        return false;  // parallel and apart
    // Collinear. A zero-length first segment has no parameter space to
    // project onto (0 / 0): it reports no hit rather than a NaN point.
    float rr = Vector2::Dot(r, r);
    if (rr == 0.0f)
        return false;
    // t0 and t1 place b's two ends on a. For a from (0,0) to (4,0) and b from (2,0) to (6,0) they
    // are 0.5 and 1.5; clamped to 0.5 and 1, their middle is 0.75, the point (3,0).
    float t0 = Vector2::Dot(q, r) / rr;
    float t1 = Vector2::Dot(q + s, r) / rr;
    if ((t0 < 0.0f && t1 < 0.0f) || (t0 > 1.0f && t1 > 1.0f))
        return false;
    out = a.GetStart() + r * ((Mathf::Clamp01(t0) + Mathf::Clamp01(t1)) * 0.5f);
    return true;
}

// Shifts both segments sideways and intersects their lines. Perpendicular points to the right of
// travel, hence -distance for the left. The path (0,0), (2,0), (2,2) at distance 1 shifts the
// lines to y = 1 and x = 1 and gives (1,1).
Vector2 Geometry2D::OffsetCorner(Segment2D a, Segment2D b, float distance)
{
    if (a.IsZero())
        return b.GetStart() + VectorMath::Perpendicular(b.GetDirection()) * -distance;
    if (b.IsZero() || a.GetDirection() == b.GetDirection())
        return a.GetEnd() + VectorMath::Perpendicular(a.GetDirection()) * -distance;
    DebugLog::Assert(!a.IsZero() && !b.IsZero(), "OffsetCorner: a zero segment");
    DebugLog::Assert(a.GetEnd() == b.GetStart(), "OffsetCorner: the segments are not joined");
    if (distance == 0.0f)
        return a.GetEnd();

    Vector2 shiftA = VectorMath::Perpendicular(a.GetDirection()) * -distance;
    Vector2 shiftB = VectorMath::Perpendicular(b.GetDirection()) * -distance;
    Segment2D shiftedA(a.GetStart() + shiftA, a.GetEnd() + shiftA);
    Segment2D shiftedB(b.GetStart() + shiftB, b.GetEnd() + shiftB);
    Vector2 corner;
    // Infinite lines are needed because on the outer side of a turn the shifted segments stop
    // short of each other: at distance -1 the same path gives (3,-1), past the ends of both.
    if (IntersectSegments(shiftedA, shiftedB, corner, true))
        return corner;
    // Parallel: b turns straight back, and the two normals cancel out.
    Vector2 normal =
        ((VectorMath::Perpendicular(a.GetDirection()) + VectorMath::Perpendicular(b.GetDirection())) * 0.5f)
            .get_normalized();
    return a.GetEnd() + normal * -distance;
}

// Works with distances along s from its start, not fractions: along is where the perpendicular
// from the centre meets the line, and f is how far that foot is from the centre. With f clearly
// above the radius neither branch runs and count stays 0.
SegmentCircleHits Geometry2D::IntersectSegmentCircle(Segment2D s, Circle c)
{
    SegmentCircleHits hits;
    Vector2 centre = c.get_Center();
    float radius = c.get_Radius();
    float along = Vector2::Dot(centre - s.GetStart(), s.GetDirection());
    Vector2 foot = s.PointAt(along);
    float f = (centre - foot).get_magnitude();
    float length = s.GetLength();
    auto onSegment = [length](float d) { return 0.0f <= d && d <= length; };

    if (Mathf::Approximately(f, radius))
    {
        if (onSegment(along))
        {
            hits.count = 1;
            hits.first = foot;
        }
    }
    else if (f < radius)
    {
        // The half chord sqrt(radius^2 - f^2), written this way.
        float h = radius - f;
        // The root holds 4 * h * (2 * radius - h), which equals 4 * (radius^2 - f^2). For radius 5
        // and f 3, h is 2, the root of 80 - 16 is 8 and half is 4.
        float half = 0.5f * Mathf::Sqrt(h * (radius * 8.0f) + h * (h * -4.0f));
        float nearer = along - half;
        if (onSegment(nearer))
        {
            hits.count = 1;
            hits.first = s.PointAt(nearer);
        }
        float farther = along + half;
        if (onSegment(farther))
        {
            // When s starts inside the circle, the farther point may be the only one on it, and it
            // then takes the first slot.
            if (hits.count == 1)
            {
                hits.count = 2;
                hits.second = s.PointAt(farther);
            }
            else
            {
                hits.count = 1;
                hits.first = s.PointAt(farther);
            }
        }
    }
    return hits;
}

float Geometry2D::ClosestPointParameter(Segment2D s, Vector2 p)
{
    Vector2 e = s.GetEnd() - s.GetStart();
    float lengthSquared = e.get_sqrMagnitude();
    if (lengthSquared == 0.0f)
        return 0.0f;
    // Clamping turns a foot beyond either end into that end: for s from (0,0) to (4,0) and p
    // (5,3), 20 / 16 becomes 1, and SqrDistancePointSegment then gives 10.
    return Mathf::Clamp01(Vector2::Dot(p - s.GetStart(), e) / lengthSquared);
}

float Geometry2D::SqrDistancePointSegment(Segment2D s, Vector2 p)
{
    float t = ClosestPointParameter(s, p);
    return (p - (s.GetStart() + (s.GetEnd() - s.GetStart()) * t)).get_sqrMagnitude();
}

float Geometry2D::PointSegmentDistance(Segment2D s, Vector2 p)
{
    return Mathf::Sqrt(SqrDistancePointSegment(s, p));
}

namespace
{

// One clipping edge: the coordinate it clips (0 x, 1 y), its value, and
// whether the inside is at or above it (else at or below).
struct ClipEdge
{
    int axis;
    float value;
    bool insideAbove;

    float Coordinate(Vector2 p) const { return axis == 0 ? p.x : p.y; }
    bool Inside(Vector2 p) const { return insideAbove ? Coordinate(p) >= value : Coordinate(p) <= value; }
    // The point of p->q where the clipped coordinate reaches the edge.
    Vector2 Crossing(Vector2 p, Vector2 q) const
    {
        Segment2D pq(p, q);
        // Called just for p and q on opposite sides of the edge, whose coordinates therefore
        // differ and keep the divisor from being 0.
        return p + pq.GetDirection() * (pq.GetLength() * (value - Coordinate(p)) / (Coordinate(q) - Coordinate(p)));
    }
};

// Clips every triangle (three points each) of `triangles` against the edge and
// fans what is left of each into `clipped`.
void ClipTriangles(const std::vector<Vector2>& triangles, const ClipEdge& edge, std::vector<Vector2>& clipped)
{
    // Emptied before triangles is read, so the two must be different lists.
    clipped.clear();
    std::vector<Vector2> polygon;
    for (std::size_t first = 0; first + 2 < triangles.size(); first += 3)
    {
        polygon.clear();
        for (std::size_t k = 0; k < 3; ++k)
        {
            Vector2 p = triangles[first + k];
            Vector2 q = triangles[first + (k + 1) % 3];
            bool pInside = edge.Inside(p);
            bool qInside = edge.Inside(q);
            if (pInside)
                polygon.push_back(p);
            // One corner inside leaves three points and two leave four, so the fan below makes one
            // or two triangles, in the winding they came with.
            if (pInside != qInside)
                polygon.push_back(edge.Crossing(p, q));
        }
        for (std::size_t k = 2; k < polygon.size(); ++k)
        {
            clipped.push_back(polygon[0]);
            clipped.push_back(polygon[k - 1]);
            clipped.push_back(polygon[k]);
        }
    }
}

}  // namespace

void Geometry2D::ClipTriangleToRect(Vector2 a, Vector2 b, Vector2 c, Rect r, PointList out)
{
    if (!out)
        quarn::Throw<quarn::NullReferenceException>();
    float xMin = r.get_xMin(), xMax = r.get_xMax(), yMin = r.get_yMin(), yMax = r.get_yMax();
    // Leaves out untouched, without the weld. A triangle past a corner of r can get through this
    // test and still be clipped to nothing.
    if ((a.x < xMin && b.x < xMin && c.x < xMin) || (a.x > xMax && b.x > xMax && c.x > xMax) ||
        (a.y < yMin && b.y < yMin && c.y < yMin) || (a.y > yMax && b.y > yMax && c.y > yMax))
        return;

    const ClipEdge edges[] = {{0, xMin, true}, {0, xMax, false}, {1, yMin, true}, {1, yMax, false}};
    std::vector<Vector2> triangles = {a, b, c};
    std::vector<Vector2> clipped;
    for (const ClipEdge& edge : edges)
    {
        ClipTriangles(triangles, edge, clipped);
        triangles.swap(clipped);
    }

    quarn::List<Vector2>& points = *out;
    for (Vector2 p : triangles)
        points.Add(p);
    // Weld the whole list, so that neighbouring clipped triangles of a mesh
    // share their points exactly.
    std::int32_t count = points.Count();
    // Earlier points win and merges do not chain: at x = 0, 0.0006 and 0.0012 the second moves to
    // 0 and the third stays. Points are overwritten, not removed, so the list keeps its groups of
    // three.
    for (std::int32_t k = 0; k < count; ++k)
        for (std::int32_t i = k + 1; i < count; ++i)
            if ((points[k] - points[i]).get_magnitude() < 0.001f)
                points.set_Item(i, points[k]);
}

}  // namespace Game

QUARN_DEFINE(Game::SegmentCircleHits);
QUARN_DEFINE(Game::Geometry2D);
