/*
 * Hands out per-frame vertex and index memory from the scratch buffer it is given and turns filled
 * chunks into device draws. GetChunk reserves the memory and files a record under the chunk's ID,
 * ReleaseChunk stores how much of it was used, and DrawChunk looks the record up and draws from
 * it. Those records are the state the calls share, so a draw without explicit ranges needs
 * ReleaseChunk first. Each frame start clears them, after which older handles find nothing.
 */
#include "Runtime/GfxBackends/metal/Buffers/MetalDynamicVBO.h"

#include <algorithm>
#include <vector>

#include "Runtime/GfxBackends/metal/Buffers/BufferMetal.h"
#include "Runtime/GfxBackends/metal/GfxDeviceMetal.h"

MetalDynamicVBO::MetalDynamicVBO(GfxDeviceMetal& device, MetalScratchBuffer& scratch)
    : m_Device(device), m_Scratch(scratch)
{
    // The device's own buffer: its chunks belong to the thread that owns the
    // device.
    m_OwnedByRenderThread = true;
}

const MetalDynamicVBO::ChunkRecord* MetalDynamicVBO::FindChunk(std::int32_t id) const
{
    auto found = m_Chunks.find(id);
    return found != m_Chunks.end() ? &found->second : nullptr;
}

bool MetalDynamicVBO::GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount,
                               GfxPrimitiveType topology, DynamicVBOChunk* chunk)
{
    // The products are taken in 64 bits so that an oversized request is refused instead of
    // wrapping: 65536 vertices of 65536 bytes would come out as 0 in 32 bits.
    const std::uint64_t vertexBytes = std::uint64_t(stride) * vertexCount;
    const std::uint64_t indexBytes = std::uint64_t(indexCount) * 2;
    if (stride == 0 || vertexBytes > 0x7FFFFFFFu || indexBytes > 0x7FFFFFFFu)
        return false;
    if (!IsCurrentFrameHandle(*chunk))
        *chunk = NewChunkHandle();
    // A handle that kept its ID has its old record overwritten here, so counts and buffer
    // references from its earlier use do not survive.
    ChunkRecord& record = m_Chunks[chunk->chunkID];
    record = ChunkRecord();
    record.stride = stride;
    record.topology = topology;
    record.hasIndices = indexCount != 0;
    chunk->vertexData = m_Scratch.Allocate(std::uint32_t(vertexBytes), &record.vertices, stride);
    chunk->indexData = nullptr;
    if (record.hasIndices)
        chunk->indexData = m_Scratch.Allocate(std::uint32_t(indexBytes), &record.indices, stride);
    if (chunk->vertexData == nullptr || (record.hasIndices && chunk->indexData == nullptr))
    {
        // With the record gone, a later ReleaseChunk or DrawChunk on this handle finds nothing and
        // returns early.
        m_Chunks.erase(chunk->chunkID);
        chunk->vertexData = chunk->indexData = nullptr;
        return false;
    }
    return true;
}

void MetalDynamicVBO::ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount)
{
    auto found = m_Chunks.find(chunk.chunkID);
    if (found == m_Chunks.end())
        return;
    ChunkRecord& record = found->second;
    // The counts are clamped to what was reserved: 1000 bytes at stride 20 hold 50 vertices, so a
    // claim of 60 is stored as 50. The division relies on GetChunk having refused stride 0.
    record.vertexCount = std::min(vertexCount, record.vertices.size / record.stride);
    record.indexCount = std::min(indexCount, record.indices.size / 2);
}

void MetalDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t,
                                VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount)
{
    const ChunkRecord* record = FindChunk(chunk.chunkID);
    if (record == nullptr || !record->vertices.buffer)
        return;
    // Views over the chunk's page memory, addressed from the page start.
    GfxBufferDesc desc;
    desc.size = record->vertices.size;
    desc.target = kGfxBufferTargetVertex;
    BufferMetal vertexView(*m_Device.GetMetalDevice(), m_Device.GetFrameSync(), nullptr, desc, nullptr, true);
    vertexView.GetStorage() = record->vertices;
    vertexView.GetStorage().offset = 0;
    BufferMetal indexView(*m_Device.GetMetalDevice(), m_Device.GetFrameSync(), nullptr, desc, nullptr, true);
    if (record->hasIndices)
    {
        indexView.GetStorage() = record->indices;
        indexView.GetStorage().offset = 0;
    }

    VertexStreamSource stream;
    stream.buffer = &vertexView;
    stream.stride = record->stride;
    // Exact because GetChunk passed the stride as the alignment: offset 100 at stride 20 gives
    // base vertex 5.
    const std::uint32_t baseVertex = record->vertices.offset / record->stride;
    std::vector<DrawBuffersRange> ranges;
    auto addRange = [&](std::uint32_t firstVertex, std::uint32_t vertexCount, std::uint32_t firstIndex,
                        std::uint32_t indexCount) {
        DrawBuffersRange range;
        range.topology = record->topology;
        if (record->hasIndices)
        {
            // Indices are two bytes wide, so an allocation at offset 1024 with first index 6
            // starts at byte 1036.
            range.firstIndexByte = record->indices.offset + firstIndex * 2;
            range.indexCount = indexCount;
            range.baseVertex = baseVertex;
            range.firstVertex = firstVertex;
            range.vertexCount = vertexCount;
        }
        else
        {
            // Without indices there is no separate base vertex to apply, so the chunk's position
            // is added to the first vertex.
            range.firstVertex = baseVertex + firstVertex;
            range.vertexCount = vertexCount;
        }
        ranges.push_back(range);
    };
    if (params == nullptr || paramCount <= 0)
        addRange(0, record->vertexCount, 0, record->indexCount);
    else
        for (int i = 0; i < paramCount; ++i)
            addRange(record->stride != 0 ? params[i].vertexByteOffset / record->stride : 0, params[i].vertexCount,
                     params[i].firstIndexByte / 2, params[i].indexCount);
    m_Device.DrawBuffers(record->hasIndices ? &indexView : nullptr, &stream, 1, ranges.data(), int(ranges.size()),
                         declaration, int(channelMask));
}

void MetalDynamicVBO::BeginRenderThreadFrame(std::uint32_t frameID)
{
    DynamicVBO::BeginRenderThreadFrame(frameID);
    m_Chunks.clear();
}
