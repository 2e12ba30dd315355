// The base device's single-threaded dynamic batching: meshes transformed on
// the CPU into one chunk of the shared dynamic buffer and drawn with one call.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/GfxDevice/Batching/DynamicBatching.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"

// Opens the batch that DynamicBatchMesh appends to and EndDynamicBatch draws. When no chunk can be
// had, the batch isn't marked open, and both later calls return without effect.
void GfxDevice::BeginDynamicBatch(std::uint32_t channels, std::uint32_t availableChannels, std::uint32_t stride,
                                  VertexDeclaration* declaration, std::size_t vertexCapacity, std::size_t indexCapacity,
                                  GfxPrimitiveType topology)
{
    DynamicBatchState& batch = m_DynamicBatch;
    batch = DynamicBatchState();
    batch.startTime = GetTimeSinceStartup();
    batch.channels = channels;
    batch.availableChannels = availableChannels;
    batch.stride = stride;
    batch.declaration = declaration;
    batch.topology = topology;
    batch.vertexCapacity = static_cast<std::uint32_t>(vertexCapacity);
    // For quads the capacity is given in source indices and converted: 8 become 12. For strips it
    // is used as given, so it must already include joining and padding indices.
    batch.indexCapacity =
        static_cast<std::uint32_t>(topology == kPrimitiveQuads ? (indexCapacity / 4) * 6 : indexCapacity);
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    if (!GetDynamicVBO().GetChunk(stride, batch.vertexCapacity, batch.indexCapacity, chunkTopology, &batch.chunk))
        return;
    batch.vertexWrite = static_cast<std::uint8_t*>(batch.chunk.vertexData);
    batch.indexWrite = static_cast<std::uint16_t*>(batch.chunk.indexData);
    batch.open = true;
}

// Appends one mesh at the current write positions. Its topology must agree with the one given to
// BeginDynamicBatch, since that one sets the chunk's.
void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchVertexData& vertices,
                                 std::uint32_t firstVertex, std::uint32_t vertexCount, const std::uint16_t* indices,
                                 std::uint32_t indexCount, std::uint32_t meshFlags, GfxPrimitiveType topology)
{
    DynamicBatchState& batch = m_DynamicBatch;
    if (!batch.open)
        return;
    // A nonzero index count means a strip already precedes this one and has to be joined.
    const std::uint32_t outputIndices = BatchIndexCount(indexCount, topology, batch.indexCount != 0);
    // A mesh that doesn't fit is left out whole, before anything is written: with room for 100
    // vertices and 80 used, a mesh of 24 is skipped.
    if (batch.vertexCount + vertexCount > batch.vertexCapacity ||
        batch.indexCount + outputIndices > batch.indexCapacity)
        return;
    // The vertex count before this mesh is its vertex base, so the counters may only advance after
    // both writes.
    const std::uint32_t written = WriteBatchIndices(batch.indexWrite, indices, indexCount, topology, firstVertex,
                                                    batch.vertexCount, batch.indexCount != 0);
    WriteBatchVertices(batch.vertexWrite, batch.stride, matrix, vertices, firstVertex, vertexCount, meshFlags);
    batch.indexWrite += written;
    batch.vertexWrite += std::size_t(vertexCount) * batch.stride;
    batch.indexCount += written;
    batch.vertexCount += vertexCount;
    ++batch.meshCount;
}

void GfxDevice::EndDynamicBatch(int transformType)
{
    DynamicBatchState& batch = m_DynamicBatch;
    if (!batch.open)
        return;
    DynamicVBO& buffer = GetDynamicVBO();
    // Hands over the counts really used, which can be below the capacities reserved at the start.
    buffer.ReleaseChunk(batch.chunk, batch.vertexCount, batch.indexCount);
    // The vertices were already transformed by their meshes' matrices; any other world matrix
    // would move them a second time.
    SetWorldMatrixAndType(Matrix4x4f::identity, transformType);
    buffer.DrawChunk(batch.chunk, batch.channels, batch.availableChannels, batch.declaration, nullptr, 0);
    batch.open = false;

    // Quads were written as triangles and must be counted so: 2 quads are 12 indices, hence 4
    // primitives.
    const GfxPrimitiveType drawnTopology = batch.topology == kPrimitiveQuads ? kPrimitiveTriangles : batch.topology;
    GfxDrawStats& stats = m_Stats.m_Draw;
    stats.dynamicBatchedDrawCalls += 1;
    stats.dynamicBatchedObjects += static_cast<std::int32_t>(batch.meshCount);
    stats.dynamicBatchedPrimitives += static_cast<std::int32_t>(GetPrimitiveCount(batch.indexCount, drawnTopology));
    stats.dynamicBatchedVertices += static_cast<std::int32_t>(batch.vertexCount);
    // Measured from BeginDynamicBatch, so it covers the transforms as well as the draw; a
    // difference of 0.0005 adds 500000.
    stats.dynamicBatchTicks += static_cast<std::int64_t>((GetTimeSinceStartup() - batch.startTime) * 1e9);
}
