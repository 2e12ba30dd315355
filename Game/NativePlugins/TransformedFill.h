#pragma once
// FillVerticesTransformed and FillVertexColours: expand a shape's indexed
// geometry (points, offset vectors, per-point alphas and a triangle index
// list) into the flat vertex arrays of an engine mesh, one output vertex per
// index, so a run of indexCount vertices from startVertex is a plain
// triangle list.
//
// Contract:
// - Positions and offsets out are three floats per vertex (x, y, z), colours
//   four bytes per vertex (r, g, b, a); points and offsets in are (x, y)
//   pairs, alphas int32 0-255 per point.
// - Each point is transformed once into the plug-in's tables: position
//   (a·x + c·y + tx, b·x + d·y + ty), offset s·(a·ox + c·oy, b·ox + d·oy)
//   with s the offset scale, alpha (alpha × colour alpha) / 255 in unsigned
//   arithmetic, its low byte kept. Output positions get z 50, offsets z 0.
// - A call is refused with a report, writing nothing, when a count is
//   negative, the point count passes kMaxFillPoints, an index lies outside
//   the points, or the output range [startVertex, startVertex + indexCount)
//   does not fit outputCapacity vertices.
// - The tables are static: main thread only, no allocation.

#include <cstdint>

extern "C" void FillVerticesTransformed(float* positions, float* offsetsOut, std::uint8_t* colours,
                                        std::int32_t startVertex, const float* points, const float* offsets,
                                        const std::int32_t* alphas, std::int32_t pointCount, float a, float b, float c,
                                        float d, float tx, float ty, float offsetScale, const std::int32_t* indices,
                                        std::int32_t indexCount, std::uint8_t r, std::uint8_t g, std::uint8_t bl,
                                        std::uint8_t alpha, std::int32_t outputCapacity);

extern "C" void FillVertexColours(std::uint8_t* colours, std::int32_t startVertex, const std::int32_t* alphas,
                                  std::int32_t alphaCount, const std::int32_t* indices, std::int32_t indexCount,
                                  std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a,
                                  std::int32_t outputCapacity);

namespace NativePlugins
{

// The most points one call transforms: the size of the plug-in's tables.
constexpr std::int32_t kMaxFillPoints = 65535;
// The z every filled position gets.
constexpr float kFillDepth = 50.0f;

}  // namespace NativePlugins
