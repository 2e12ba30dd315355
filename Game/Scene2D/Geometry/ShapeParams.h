#pragma once
// ShapeParams: the plain stroke style of the shape builders, a band of
// constant width along a PointPath that may fade out along its length. One
// of the two StrokeBuilder styles (the other is DashParams).
//
// Sides: the band's edges are the path's offset lines (Geometry2D::
// OffsetCorner, mitred at the joints) at the negated side offsets of
// stroke::Prepare. Alignment 0 therefore lies on the right-hand side of
// the path (the side of the normal (dy, -dx): the inner side of a clockwise
// outline, where the shape library wants its rings and frames), alignment 1
// on the left, 2 centred.
//
// Fading (fadeStart >= 0, open paths only; a closed path never fades): the
// alpha falls from 255 at fadeStart to 0 at fadeStart + fadeLength along the
// stroke, and the band ends there; start is the stroke distance of the
// path's first point. Immutable; main thread only.

#include "Game/Scene2D/Geometry/StrokeBuilder.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ShapeParams final : public quarn::Object, public StrokeBuilder
{
public:
    float width = 0.0f;
    // Negative: no fade.
    float fadeStart = -1.0f;
    float fadeLength = 0.0f;

    ShapeParams(float bandWidth, float fadeFrom, float fadeOver)
        : width(bandWidth), fadeStart(fadeFrom), fadeLength(fadeOver)
    {
    }

    // Null when nothing is visible: no segments, or an open path whose fade
    // ended before start.
    quarn::Ref<MeshData> BuildStroke(quarn::Ref<PointPath> path, std::int32_t alignment, bool outline, bool weld,
                                     float start) override;

    QUARN_CLASS("Game", ShapeParams, quarn::Object);
};

}  // namespace Game
