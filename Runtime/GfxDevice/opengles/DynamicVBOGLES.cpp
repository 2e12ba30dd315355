/*
 * Keeps each chunk of dynamic geometry in RAM and sends it to OpenGL ES only when it is drawn. The
 * order for a chunk is GetChunk, which sizes the arrays and hands out write pointers, then
 * ReleaseChunk, which records how much was written, then DrawChunk, which uploads that part and
 * draws it. The chunk id in the handle links the three calls to one record. All chunks share one
 * vertex and one index stream buffer, so every draw uploads its data again. ResetFrame drops the
 * records but keeps the two buffers.
 */
#include "Runtime/GfxDevice/opengles/DynamicVBOGLES.h"

#include <algorithm>

#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace
{
// The most one chunk may hold, and the most chunks a frame that is never
// reset may keep.
constexpr std::size_t kMaxChunkBytes = 64u << 20;
constexpr std::size_t kMaxChunks = 4096;
}  // namespace

DynamicVBOGLES::DynamicVBOGLES(GfxDeviceGLES& device) : m_Device(device) {}

DynamicVBOGLES::~DynamicVBOGLES() = default;

// A linear search by id. Null means the chunk was never obtained, was dropped by the cap in
// GetChunk, or went with a frame reset.
DynamicVBOGLES::ChunkRecord* DynamicVBOGLES::FindChunk(std::int32_t id)
{
    for (const std::unique_ptr<ChunkRecord>& record : m_Chunks)
        if (record->id == id)
            return record.get();
    return nullptr;
}

bool DynamicVBOGLES::GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount,
                              GfxPrimitiveType topology, DynamicVBOChunk* chunk)
{
    // Vertices and 16-bit indices are held to the 64 MiB limit separately; a request over it
    // returns false before the handle or any record changes. For indices the limit is 33554432 of
    // them.
    const std::size_t vertexBytes = std::size_t(stride) * vertexCount;
    const std::size_t indexBytes = std::size_t(indexCount) * 2;
    if (vertexBytes > kMaxChunkBytes || indexBytes > kMaxChunkBytes)
        return false;
    // A handle already given out this frame keeps its id, so asking again reuses its record and
    // overwrites the earlier contents.
    if (!IsCurrentFrameHandle(*chunk))
        *chunk = NewChunkHandle();
    // Records are appended, so the front holds the oldest. On reaching 4096 the first 2048 go, and
    // a later draw of one of those finds no record and does nothing.
    if (m_Chunks.size() >= kMaxChunks)
        m_Chunks.erase(m_Chunks.begin(), m_Chunks.begin() + kMaxChunks / 2);
    ChunkRecord* record = FindChunk(chunk->chunkID);
    if (record == nullptr)
    {
        m_Chunks.push_back(std::make_unique<ChunkRecord>());
        record = m_Chunks.back().get();
        record->id = chunk->chunkID;
    }
    record->stride = stride;
    record->topology = topology;
    // Old contents are replaced by zeros, and the arrays may move, so pointers from an earlier
    // GetChunk on the same handle must not be used any more.
    record->vertices.assign(vertexBytes, 0);
    record->indices.assign(indexCount, 0);
    // Nothing counts as written until ReleaseChunk, so a draw before it returns early.
    record->usedVertices = record->usedIndices = 0;
    chunk->vertexData = record->vertices.empty() ? nullptr : record->vertices.data();
    chunk->indexData = record->indices.empty() ? nullptr : record->indices.data();
    return true;
}

void DynamicVBOGLES::ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount)
{
    if (ChunkRecord* record = FindChunk(chunk.chunkID))
    {
        // Clamps to what was allocated, and the zero-stride case avoids a division by zero. With
        // stride 24 and room for 100 vertices (2400 bytes), a claim of 120 is stored as 100.
        record->usedVertices = std::min<std::uint32_t>(
            vertexCount, record->stride == 0 ? 0 : std::uint32_t(record->vertices.size() / record->stride));
        record->usedIndices = std::min<std::uint32_t>(indexCount, std::uint32_t(record->indices.size()));
    }
}

BufferGLES* DynamicVBOGLES::Upload(std::unique_ptr<BufferGLES>& buffer, std::int32_t target, const void* data,
                                   std::size_t size)
{
    if (buffer == nullptr)
    {
        GfxBufferDesc desc;
        desc.target = target;
        desc.usage = 2;  // stream
        desc.size = size;
        buffer = std::make_unique<BufferGLES>(desc, nullptr);
    }
    // Storage the GPU may still read this frame is traded for fresh storage.
    buffer->EnsureStorage(size);
    // The data buffer is fetched only after EnsureStorage, because that call may have exchanged
    // it.
    buffer->GetData()->Upload(0, size, data);
    return buffer.get();
}

// Draws the whole written part when no params are given, otherwise one range per param, all in a
// single DrawBuffers call. The unnamed available-channels argument is ignored.
void DynamicVBOGLES::DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t,
                               VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount)
{
    const ChunkRecord* record = FindChunk(chunk.chunkID);
    if (record == nullptr || declaration == nullptr || record->usedVertices == 0)
        return;
    std::vector<DrawBuffersRange> ranges;
    if (params == nullptr || paramCount <= 0)
    {
        DrawBuffersRange range;
        range.topology = record->topology;
        range.indexCount = record->usedIndices;
        range.vertexCount = record->usedVertices;
        ranges.push_back(range);
    }
    else
        for (int i = 0; i < paramCount; ++i)
        {
            DrawBuffersRange range;
            range.topology = record->topology;
            // Ranges address indices in bytes and each index takes two, so firstIndex 6 becomes
            // byte 12.
            range.firstIndexByte = params[i].firstIndex * 2;
            range.indexCount = params[i].indexCount;
            range.firstVertex = params[i].firstVertex;
            range.vertexCount = params[i].vertexCount;
            ranges.push_back(range);
        }

    const std::uint16_t* indices = record->usedIndices != 0 ? record->indices.data() : nullptr;
    std::uint32_t indexCount = record->usedIndices;
    if (record->topology == kPrimitiveQuads)
    {
        // Each quad (a, b, c, d) becomes the triangles (a, b, c) and (a, c, d):
        // the winding stays. Ranges are rebuilt over the converted indices.
        m_QuadIndices.clear();
        for (DrawBuffersRange& range : ranges)
        {
            const std::uint32_t first = std::uint32_t(m_QuadIndices.size());
            const std::uint32_t count = indices != nullptr ? range.indexCount : range.vertexCount;
            // Leftover corners that do not fill a quad are dropped: a count of 10 gives two quads,
            // hence 12 indices.
            for (std::uint32_t q = 0; q + 4 <= count; q += 4)
            {
                std::uint16_t corner[4];
                for (std::uint32_t k = 0; k < 4; ++k)
                {
                    const std::uint32_t at =
                        indices != nullptr ? range.firstIndexByte / 2 + q + k : range.firstVertex + q + k;
                    // An index position past the written part reads as vertex 0 instead of running
                    // off the array. Without indices the corner is the vertex number itself, so
                    // the quad draw becomes an indexed one.
                    corner[k] = indices != nullptr ? (at < record->usedIndices ? indices[at] : 0) : std::uint16_t(at);
                }
                for (std::uint16_t index : {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]})
                    m_QuadIndices.push_back(index);
            }
            range.topology = kPrimitiveTriangles;
            // Ranges lie one after another in the converted list: if the first produced 12
            // indices, the second starts at byte 24.
            range.firstIndexByte = first * 2;
            range.indexCount = std::uint32_t(m_QuadIndices.size()) - first;
        }
        // Taken only after the last range is converted, since growing the vector can move its
        // storage.
        indices = m_QuadIndices.data();
        indexCount = std::uint32_t(m_QuadIndices.size());
        if (indexCount == 0)
            return;
    }

    // Only the released vertices are uploaded, not the full allocation.
    BufferGLES* vertexBuffer = Upload(m_VertexBuffer, kGfxBufferTargetVertex, record->vertices.data(),
                                      std::size_t(record->usedVertices) * record->stride);
    // A null index buffer marks a draw without indices, which can remain only for topologies other
    // than quads.
    BufferGLES* indexBuffer = indices != nullptr
                                  ? Upload(m_IndexBuffer, kGfxBufferTargetIndex, indices, std::size_t(indexCount) * 2)
                                  : nullptr;
    const VertexStreamSource stream{vertexBuffer, record->stride, 0};
    m_Device.DrawBuffers(indexBuffer, &stream, 1, ranges.data(), int(ranges.size()), declaration, int(channelMask));
}

void DynamicVBOGLES::ResetFrame(std::uint32_t frameValue)
{
    DynamicVBO::ResetFrame(frameValue);
    // Frees the arrays behind the pointers GetChunk returned, so no writer may still hold one.
    m_Chunks.clear();
}
