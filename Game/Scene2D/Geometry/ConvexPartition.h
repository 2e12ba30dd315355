#pragma once
// ConvexPartition: splits a simple polygon into convex pieces (Bayazit's
// decomposition). The polygon shapes keep their outlines as such pieces.
//
//   auto pieces = ConvexPartition::Decompose(outline);   // outline: counter-clockwise
//
// Contract:
// - Input: counter-clockwise points (positive area on the left), the first
//   not repeated at the end. Output: the convex pieces in a fixed order, as
//   arrays; a convex piece of more than MaxPolygonVertices points is split
//   in two halves; collinear points (exactly, tolerance 0) are left out of
//   every piece and pieces left with no points are dropped. Fewer than 3
//   points come back as they are.
// - Wrapped access: At(i) is point ((i mod n) + n) mod n, so i - 1 of point
//   0 is the last point, for any int i.
// - Decompose keeps its own work stack (no recursion). Input it cannot
//   decompose (clockwise, self-intersecting, repeated points) still ends: a
//   piece whose split would not make it simpler (a part with as many points
//   and as many reflex corners as the piece itself) is returned as it is,
//   and a run that needs far more splits than a simple polygon can (8 per
//   input point and 64 more) returns the pieces not yet split as they are;
//   each case writes one warning.
// - A null list raises NullReferenceException. Main thread only (the setting
//   is a plain static).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class ConvexPartition final : public quarn::Object
{
public:
    using PointList = quarn::List<OmbraEngine::Vector2>;
    using PieceList = quarn::List<quarn::Ref<quarn::Array<OmbraEngine::Vector2>>>;

    static inline std::int32_t MaxPolygonVertices = 50;

    static quarn::Ref<PieceList> Decompose(quarn::Ref<PointList> points);

    // An empty list raises ArgumentOutOfRangeException.
    static OmbraEngine::Vector2 At(quarn::Ref<PointList> points, std::int32_t i);
    // At(i) .. At(j) inclusive, j raised by n until it is not below i; a
    // span of twice the points or more raises ArgumentOutOfRangeException.
    static quarn::Ref<PointList> Copy(quarn::Ref<PointList> points, std::int32_t i, std::int32_t j);
    // Whether the diagonal from point i to point j lies inside the polygon.
    static bool CanSee(quarn::Ref<PointList> points, std::int32_t i, std::int32_t j);
    // The crossing of the infinite lines p1p2 and q1q2; (0, 0) for parallel lines.
    static OmbraEngine::Vector2 LineIntersect(OmbraEngine::Vector2 p1, OmbraEngine::Vector2 p2, OmbraEngine::Vector2 q1,
                                              OmbraEngine::Vector2 q2);
    // The crossing of p1p2 and q1q2, each a segment or an infinite line as its
    // flag says; false (point untouched) when there is none, when they are
    // parallel, or when they meet at both starts.
    static bool SegmentIntersect(OmbraEngine::Vector2 p1, OmbraEngine::Vector2 p2, OmbraEngine::Vector2 q1,
                                 OmbraEngine::Vector2 q2, bool firstIsSegment, bool secondIsSegment,
                                 OmbraEngine::Vector2& point);
    // The piece without the points collinear with their neighbours (within
    // the tolerance of twice the triangle's area); fewer than 3 points: the
    // piece itself.
    static quarn::Ref<quarn::Array<OmbraEngine::Vector2>> SimplifyCollinear(
        quarn::Ref<quarn::Array<OmbraEngine::Vector2>> piece, float tolerance);

    QUARN_CLASS("Game", ConvexPartition, quarn::Object)
    {
        QUARN_STATIC_FIELD(MaxPolygonVertices);
        QUARN_METHOD(Decompose);
        QUARN_METHOD(At);
        QUARN_METHOD(Copy);
        QUARN_METHOD(CanSee);
        QUARN_METHOD(LineIntersect);
        QUARN_METHOD(SimplifyCollinear);
    }
};

}  // namespace Game
