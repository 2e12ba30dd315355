#pragma once
// RegionOutline: a region's closed outline as edges, edge i from corner i to
// corner i + 1 and the last edge back to corner 0, with crossing queries in
// the style of the barrier index.
//
// - CrossingParameters(segment, descending): every edge the segment crosses
//   (Geometry2D::IntersectSegments, ends included within its tolerance)
//   gives the crossing's parameter on the segment (Segment2D::ParameterOf),
//   kept ascending (descending when asked); a value equal to one already
//   kept is dropped, so a segment through a corner counts once. Null when
//   no edge is crossed.
// - FindCrossingSpans(path, reverse): the crossing points of the path's
//   pieces, first to last (last to first, each piece from its end, when
//   reverse); a point less than 1 unit from the last one kept is dropped.
//   Points 0 and 1 make a span, 2 and 3 the next, and so on; a last point
//   left over makes an open span. A closed span shorter than 12 map units is
//   dropped. Null when the path crosses nothing.
// - ContainsPoint is always false: the game tests containment on the
//   barrier index only. (The crossings along tracks come with the tracks.)
// GetEdge outside the edges raises IndexOutOfRangeException. Main thread
// only.

#include <cstdint>

#include "Game/Foundation/Segment2D.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class LinkPath;
class TrackSpan;

class RegionOutline final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using SpanList = quarn::Ref<quarn::List<quarn::Ref<TrackSpan>>>;

    // Crossing points closer than this (squared) to the last one are one.
    static constexpr float kMergeDistanceSquared = 1.0f;
    // Closed spans shorter than this are no crossing.
    static constexpr float kShortestSpan = 12.0f;

    std::int32_t count = 0;
    quarn::Ref<quarn::Array<Segment2D>> edges;

    explicit RegionOutline(quarn::Ref<PointPath> path);

    std::int32_t GetEdgeCount() { return count; }
    Segment2D GetEdge(std::int32_t index) { return (*edges)[index]; }
    // The start of edge i; i equal to the count gives corner 0.
    Vector2 GetCorner(std::int32_t index) { return (*edges)[index == count ? 0 : index].GetStart(); }
    bool ContainsPoint(float x, float y);
    quarn::Ref<quarn::List<float>> CrossingParameters(Segment2D segment, bool descending);
    SpanList FindCrossingSpans(quarn::Ref<LinkPath> path, bool reverse);

    // Described in RegionOutline.cpp.
    QUARN_CLASS("Game", RegionOutline, quarn::Object);
};

}  // namespace Game
