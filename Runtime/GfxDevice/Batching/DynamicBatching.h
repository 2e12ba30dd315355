#pragma once
// The index and vertex writers that dynamic batching (the device's batch
// operations and the batching jobs) shares.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Per-mesh flags of the vertex writer.
enum BatchMeshFlags : std::uint32_t
{
    kBatchFillNormal = 1 << 0,
    kBatchFillColor = 1 << 1,
    kBatchFillTexCoord0 = 1 << 2,
    kBatchFillTangent = 1 << 3,
    kBatchRenormalizeNormals = 0x10,  // non-uniform scale: normals by the inverse transpose
};

// Indices a mesh adds to a batch: quads become two triangles each; a strip
// that is not the batch's first gets two joining indices; an odd strip
// repeats its last index.
std::uint32_t BatchIndexCount(std::uint32_t indexCount, GfxPrimitiveType topology, bool joinsPrevious);

// Writes the mesh's indices, each moved from its first vertex to the batch's
// vertex base; answers how many were written.
std::uint32_t WriteBatchIndices(std::uint16_t* output, const std::uint16_t* indices, std::uint32_t indexCount,
                                GfxPrimitiveType topology, std::uint32_t firstVertex, std::uint32_t vertexBase,
                                bool joinsPrevious);

// Transforms the mesh's vertices [firstVertex, firstVertex + count) by the
// matrix into the output layout, through g_BatchVertexTransform: position,
// normal (by the inverse transpose on request), the filled colour (white)
// and first texture coordinate (zero) as the flags ask, the present colour
// and texture coordinates copied as one block, tangent. Answers the count;
// 0 (nothing written) without the transform, when the position is not the
// vertex's first three floats, when the colour and texture coordinates do
// not lie side by side, or when the output stride is not what is written.
std::uint32_t WriteBatchVertices(std::uint8_t* output, std::uint32_t outputStride, const Matrix4x4f& matrix,
                                 const DynamicBatchVertexData& source, std::uint32_t firstVertex, std::uint32_t count,
                                 std::uint32_t flags);
