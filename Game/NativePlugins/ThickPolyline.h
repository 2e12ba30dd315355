#pragma once
// BuildThickPolyline: appends to a shape's vertex and index arrays a band of
// triangles along a polyline, on its left (the offset of a segment with unit
// direction (dx, dy) is (-dy, dx)). Vertices on the polyline carry offset
// (0, 0) and the polyline's alpha; vertices on the band's outer edge carry
// their offset vector (unit length, or the mitre corner's offset) and alpha
// 0. The offsets are not added here: whoever draws the band scales them, so
// it keeps a constant width on screen and fades out across it.
//
// Contract:
// - Positions and offsets are (x, y) float pairs, alphas and indices int32;
//   new vertices go after *vertexCount, new indices after *indexCount, and
//   both counts are advanced. Three indices per triangle.
// - Points closer than 0.01 to the last kept point are skipped. A closed
//   polyline also runs from its last point back to its first. Where the
//   polyline turns towards the band the two outer edges meet in a mitre
//   clamped to 10 units from the joint; where it turns away, one triangle
//   (below 90 degrees) or two around the bisector close the gap. Open ends
//   are square.
// - Every vertex is welded against all vertices present, the caller's
//   included (position, offset and alpha compared exactly): the cost is
//   quadratic in the vertex count, which suits the game's small shapes.
// - inheritAlpha > 0: the vertices on the polyline take the alpha of the
//   first vertex already present at their exact position (255 where none).
// - Capacity: a call appends at most 7 vertices and 12 indices per segment.
//   vertexCapacity is the number of entries the three vertex arrays hold,
//   indexCapacity those of the index array; a call whose worst case does not
//   fit, or whose counts are out of range, is refused with a report and
//   writes nothing.
// - No state between calls, no allocation below 1023 points (a temporary
//   segment table above); any thread.

#include <cstdint>

extern "C" void BuildThickPolyline(float* positions, float* offsets, std::int32_t* alphas, std::int32_t* vertexCount,
                                   std::int32_t* indices, std::int32_t* indexCount, const float* points,
                                   std::int32_t pointCount, std::int32_t closed, std::int32_t inheritAlpha,
                                   std::int32_t vertexCapacity, std::int32_t indexCapacity);

namespace NativePlugins
{

// The most one segment of a band appends: four band vertices and a wedge of
// three more at its end; two triangles and a two-triangle wedge.
constexpr std::int32_t kBandVerticesPerSegment = 7;
constexpr std::int32_t kBandIndicesPerSegment = 12;
// Polylines of fewer points than this build their segments in a fixed table
// on the stack; longer ones in a temporary one.
constexpr std::int32_t kFixedSegmentTablePoints = 1023;

}  // namespace NativePlugins
