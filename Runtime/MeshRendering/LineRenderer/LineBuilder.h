#pragma once
// The line renderer's strip builder: turns a polyline into a triangle strip
// of 24-byte vertices (position, colour bytes, u, v), widened across the line
// in an alignment space (camera space, or the plane of the renderer's
// transform), with mitred or rounded corners, rounded caps and a closing
// seam for loops.
//
// Contract:
// - Pure and reentrant: a job thread builds one line into its own range of a
//   dynamic-buffer chunk. The parameters are only read; the width curve is
//   evaluated through a cache local to the call.
// - CountLineVertices is the one statement of how many vertices a line
//   writes; BuildStrip never writes more than the capacity it is given and
//   answers what it wrote. Corner and cap counts are clamped to
//   0..kMaxLineRoundVertices at every use. A closed line with rounded
//   corners rounds every one of its n + 1 strip points (the seam twice).

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class LineParameters;

struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u;
    float v;
};
static_assert(sizeof(LineVertex) == 24, "the line vertex format is 24 bytes");

// Vertices a line of `positions` points writes (0 below 2 points).
uint64_t CountLineVertices(uint32_t positions, int cornerVertices, int capVertices, bool closed);

namespace LineBuilder
{
// `toAlignment` takes positions into the alignment space (camera space when
// the parameters' alignment is 0), `toWorld` takes strip points back.
// Answers the vertices written (at most `capacity`).
uint32_t BuildStrip(LineVertex* out, uint32_t capacity, const LineParameters& parameters, const Matrix4x4f& toAlignment,
                    const Matrix4x4f& toWorld, const Vector3f* positions, uint32_t positionCount, bool closed);

// The offset of a corner between the unit normals `a` and `b` of its two
// segments: where the two offset edges meet, falling back to `a` for nearly
// straight and nearly reversed corners, never longer than 4.
Vector2f MiterOffset(const Vector2f& a, const Vector2f& b);
}  // namespace LineBuilder
