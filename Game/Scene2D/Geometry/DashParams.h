#pragma once
// DashParams: the stroke style of the transit network's sections and of
// dotted widget lines: a band along a PointPath, continuous or dashed, solid
// or hollow (two edge strips with the middle left open), optionally fading
// out toward the path's end, optionally fringed. One of the two
// StrokeBuilder styles (the other is ShapeParams).
//
// Sides: a cross-section's points are P + n × offset for the segment normal
// n = (dy, -dx) and the side offsets (b, c) of stroke::Prepare, taken as
// they are. Alignment 0, (b, c) = (-width, 0), therefore lies on the
// left-hand side of the path, alignment 1 on the right, 2 centred: the
// mirror of ShapeParams, whose callers expect its own sides.
//
// The dash walk starts at stroke distance start (the pattern continues over
// several paths), lays a dash of dashLength, skips gapLength, and so on to
// the path's end; gapLength <= 0 makes one continuous band. A cross-section
// at a segment's end lies across that segment, not across the joint. Fading
// (fadeStart >= 0, open paths only) works as ShapeParams' does.
// Immutable; main thread only.

#include <cstdint>

#include "Game/Scene2D/Geometry/StrokeBuilder.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class SegmentList;

class DashParams final : public quarn::Object, public StrokeBuilder
{
public:
    using PointList = quarn::Ref<quarn::List<OmbraEngine::Vector2>>;

    float width = 0.0f;
    // Less than width: a hollow band of two strips this thick.
    float edgeWidth = 0.0f;
    float dashLength = 0.0f;
    // 0 or less: a continuous band.
    float gapLength = 0.0f;
    // Negative: no fade.
    float fadeStart = -1.0f;
    float fadeLength = 0.0f;

    DashParams(float bandWidth, float edge, float dash, float gap, float fadeFrom, float fadeOver)
        : width(bandWidth), edgeWidth(edge), dashLength(dash), gapLength(gap), fadeStart(fadeFrom), fadeLength(fadeOver)
    {
    }

    bool IsHollow() const { return edgeWidth < width; }

    // Null when nothing is visible: no segments, or an open path whose fade
    // ended before start.
    quarn::Ref<MeshData> BuildStroke(quarn::Ref<PointPath> path, std::int32_t alignment, bool outline, bool weld,
                                     float start) override;

    // Appends the cross-section at distance along segment index: offsets c
    // and b (solid), or c, c - edgeWidth, b + edgeWidth, b (hollow). Only a
    // zero-length segment at distance 0 takes the joint of its neighbours
    // instead (Geometry2D::OffsetCorner).
    void AddCrossSection(PointList points, quarn::Ref<SegmentList> segments, bool closed, std::int32_t index,
                         float distance, float b, float c);

    QUARN_CLASS("Game", DashParams, quarn::Object);
};

}  // namespace Game
