#pragma once
// StrokeBuilder: what a stroke style does for PointPath::CreateStroke, which
// is all a stroke style is asked for: turn a path into a band mesh. The
// styles are ShapeParams (a plain band with an optional fade) and DashParams
// (dashed or continuous, solid or hollow bands).
//
// BuildStroke (path, alignment, outline, weld, start) returns a MeshData of
// the triangle facet type, still under construction (the caller finishes
// it), or null when nothing of the band is visible. alignment places the
// band beside the path or centred on it (each style says how), outline adds
// the anti-aliasing fringe along every edge of the band, weld is the new
// mesh's weld flag, start is the distance along the stroke that the path's
// first point has (for a dash pattern or a fade that continues over several
// paths). A null path raises NullReferenceException.

#include <cmath>
#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MeshData;
class PointPath;
class SegmentList;

class StrokeBuilder
{
public:
    virtual quarn::Ref<MeshData> BuildStroke(quarn::Ref<PointPath> path, std::int32_t alignment, bool outline,
                                             bool weld, float start) = 0;

    QUARN_INTERFACE("Game", StrokeBuilder);

protected:
    ~StrokeBuilder() = default;
};

// What both styles share.
namespace stroke
{

// The alpha at stroke distance x of a fade that starts at fadeStart and
// reaches 0 fadeLength later: 255 × (1 - clamp01((x - fadeStart) /
// fadeLength)), truncated. Computed as 255 - 255 t: in single precision
// that keeps exact results exact (a third of the way from the end is 85,
// where (1 - t) × 255 comes out a hair below and truncates to 84). A fade of
// no length cuts straight from 255 to 0 at fadeStart.
inline std::int32_t FadeAlpha(float x, float fadeStart, float fadeLength)
{
    float t = (x - fadeStart) / fadeLength;
    if (std::isnan(t))
        t = 1.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return static_cast<std::int32_t>(255.0f - 255.0f * t);
}

// What a style starts from: the band's two side offsets along the
// right-hand normal (dy, -dx) of the path, low then high (alignment 0
// (-width, 0), 1 (0, width), 2 (-width / 2, width / 2), any other value
// (0, 0), a band of no width; each style says which side a positive offset
// lands on); whether it fades (fadeStart >= 0 and the path open); and the
// segments it strokes: the whole path, or, when fading, the path cut where
// the fade ends and split where it begins, start being the stroke distance
// of the first point. segments is the shared list (hold it while walking
// it), or null when nothing is visible.
struct Setup
{
    float low = 0.0f;
    float high = 0.0f;
    bool fading = false;
    bool closed = false;
    quarn::Ref<SegmentList> segments;
};

// A null path raises NullReferenceException.
Setup Prepare(const quarn::Ref<PointPath>& path, std::int32_t alignment, float width, float fadeStart, float fadeLength,
              float start);

}  // namespace stroke

}  // namespace Game
