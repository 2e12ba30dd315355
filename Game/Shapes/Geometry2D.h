#pragma once
// Geometry2D: the game's plane geometry (hit tests, octilinear bends, segment
// intersections, offset outlines, segment-circle hits, distances, clipping a
// mesh to a rectangle, ear-clipping triangulation). Stateless; single
// precision in a y-up frame, where Perpendicular(x, y) = (y, -x).
//
// Contract:
// - Segments are taken by value: reading their direction or length may
//   recompute the caller's copy, never the caller's segment.
// - Degenerate input never raises: parallel or collinear lines report false,
//   zero-length segments have direction (0, 0) and length 0, so they give no
//   hit and parameter 0. Out values are always written, (0, 0) on failure.
// - A null output list raises NullReferenceException; triangulating fewer
//   than three corners raises ArgumentOutOfRangeException, before anything
//   is written.
// - Main thread only; ClipTriangleToRect and the triangulation allocate small
//   temporary lists and are meant for small meshes and outlines (the weld of
//   ClipTriangleToRect is quadratic in the whole output list, the
//   triangulation up to cubic in the number of corners).

#include <cstdint>

#include "Game/Foundation/Circle.h"
#include "Game/Foundation/Segment2D.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

// The hits of a segment on a circle, ordered by their distance from the
// segment's start.
struct SegmentCircleHits
{
    OmbraEngine::Vector2 first;   // valid when count >= 1
    OmbraEngine::Vector2 second;  // valid when count == 2
    std::int32_t count = 0;

    // first for index 0, second for any other index.
    OmbraEngine::Vector2 GetPoint(std::int32_t index) const { return index == 0 ? first : second; }

    QUARN_STRUCT("Game", SegmentCircleHits)
    {
        QUARN_FIELD(first);
        QUARN_FIELD(second);
        QUARN_FIELD(count);
        QUARN_METHOD(GetPoint);
    }
};

class Geometry2D final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using PointList = quarn::Ref<quarn::List<Vector2>>;
    using IndexList = quarn::Ref<quarn::List<std::int32_t>>;

    // Whether p lies strictly inside the triangle, of either winding: points
    // on an edge or a corner are outside, a degenerate triangle holds nothing.
    static bool PointInTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c);

    // Where the line through pA in Direction8 dA meets the line through pB in
    // dB. At least one of them must be horizontal or vertical; parallel lines
    // and two diagonals give false and (0, 0).
    static bool IntersectOctilinear(std::int32_t dA, std::int32_t dB, Vector2& out, Vector2 pA, Vector2 pB);

    // The crossing point of two segments (of their lines when `infinite`).
    // Parameters outside [0, 1] by no more than Approximately's tolerance
    // still count. Overlapping collinear segments give the middle of their
    // overlap, whatever `infinite` says.
    static bool IntersectSegments(Segment2D a, Segment2D b, Vector2& out, bool infinite);

    // The corner, at the joint where a ends and b begins, of the line drawn
    // parallel to the polyline at `distance` to the left of travel (to the
    // right for a negative distance). A turn straight back gives a.end.
    static Vector2 OffsetCorner(Segment2D a, Segment2D b, float distance);

    static SegmentCircleHits IntersectSegmentCircle(Segment2D s, Circle c);

    // The parameter in [0, 1] of the point of s nearest to p; 0 for a
    // zero-length segment.
    static float ClosestPointParameter(Segment2D s, Vector2 p);
    static float SqrDistancePointSegment(Segment2D s, Vector2 p);
    static float PointSegmentDistance(Segment2D s, Vector2 p);

    // Appends the part of triangle (a, b, c) inside r to `out` as triangles
    // (three points each), then welds: every point of the whole list closer
    // than 0.001 to an earlier point becomes that point.
    static void ClipTriangleToRect(Vector2 a, Vector2 b, Vector2 c, OmbraEngine::Rect r, PointList out);

    // Ear clipping of a simple polygon of either winding into `indices`
    // (appended, three per triangle, each in the polygon's order). Tries the
    // clockwise winding first, then, from an empty list, counter-clockwise.
    static bool Triangulate(PointList points, IndexList indices);
    // One attempt that assumes the given winding (clockwise in a y-up frame).
    // False when a pass finds no ear, with the triangles found so far left in
    // `indices`, and at once when the polygon's area has the other winding.
    static bool TriangulateWinding(PointList points, IndexList indices, bool clockwise);

    QUARN_CLASS("Game", Geometry2D, quarn::Object)
    {
        QUARN_METHOD(PointInTriangle);
        QUARN_METHOD(IntersectOctilinear);
        QUARN_METHOD(IntersectSegments);
        QUARN_METHOD(OffsetCorner);
        QUARN_METHOD(IntersectSegmentCircle);
        QUARN_METHOD(ClosestPointParameter);
        QUARN_METHOD(SqrDistancePointSegment);
        QUARN_METHOD(PointSegmentDistance);
        QUARN_METHOD(ClipTriangleToRect);
        QUARN_METHOD(Triangulate);
        QUARN_METHOD(TriangulateWinding);
    }
};

}  // namespace Game
