#include "Runtime/GfxDevice/Buffers/GenericDynamicVBO.h"

#include <algorithm>
#include <bit>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
constexpr std::uint32_t kRenderThreadChunkBit = 0x80000000u;
// Device ranges converted on the stack; more take one heap array.
constexpr int kStackRanges = 62;
}  // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int mode, std::uint32_t minVertexBufferSize,
                                     std::uint32_t minIndexBufferSize)
    : m_Device(device), m_Mode(mode == kModeShared ? kModeShared : kModeExactSize)
{
    m_Vertices.minimumSize = minVertexBufferSize;
    m_Vertices.target = kGfxBufferTargetVertex;
    m_Indices.minimumSize = minIndexBufferSize;
    m_Indices.target = kGfxBufferTargetIndex;
    m_Vertices.buffers.reserve(8);
    m_Indices.buffers.reserve(8);
    for (auto& table : m_Records)
        table.reserve(64);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (BufferSet* set : {&m_Vertices, &m_Indices})
        for (GfxBuffer* buffer : set->buffers)
            if (buffer != nullptr)
                m_Device.DeleteBuffer(buffer, 0);
}

GenericDynamicVBO::ChunkRecord* GenericDynamicVBO::GetChunkRecord(const DynamicVBOChunk& chunk, bool create)
{
    auto& table = m_Records[(chunk.frameID & kRenderThreadChunkBit) != 0 ? 2 : (chunk.frameID & 1u)];
    if (create)
        return &table[chunk.chunkID];
    auto found = table.find(chunk.chunkID);
    return found != table.end() ? &found->second : nullptr;
}

bool GenericDynamicVBO::EnsureBuffer(BufferSet& set, std::size_t position, std::uint32_t size)
{
    const std::uint64_t wanted =
        m_Mode == kModeShared ? std::bit_ceil(std::uint64_t(std::max<std::uint32_t>(size, 1))) : std::uint64_t(size);
    if (position < set.buffers.size())
    {
        GfxBuffer*& buffer = set.buffers[position];
        const std::uint64_t have = buffer != nullptr ? buffer->GetDesc().size : 0;
        if (buffer == nullptr || (m_Mode == kModeShared ? have < size : have != size))
        {
            if (buffer != nullptr)
                m_Device.DeleteBuffer(buffer, 0);
            buffer = nullptr;
        }
    }
    else if (position == set.buffers.size())
        set.buffers.push_back(nullptr);
    else
        return false;
    GfxBuffer*& buffer = set.buffers[position];
    if (buffer == nullptr)
    {
        GfxBufferDesc desc;
        desc.size = wanted;
        desc.target = set.target;
        desc.usage = m_Mode;  // 1 dynamic, 2 stream
        buffer = m_Device.CreateBuffer(desc, nullptr, 0);
    }
    return buffer != nullptr && buffer->GetDesc().size >= size;
}

void* GenericDynamicVBO::AcquireSpace(BufferSet& set, std::uint32_t bytes, ChunkRecord& record,
                                      GfxBuffer*& recordBuffer)
{
    if (m_Mode == kModeShared)
    {
        if (set.current < 0)
            set.current = 0;
        else
        {
            // Vertices start at a whole vertex, so draws can address them by
            // vertex index; indices at an even byte.
            const std::uint32_t align = &set == &m_Indices ? 2 : record.stride;
            if (align != 0)
                set.writeOffset = (set.writeOffset + align - 1) / align * align;
            const GfxBuffer* buffer =
                std::size_t(set.current) < set.buffers.size() ? set.buffers[std::size_t(set.current)] : nullptr;
            const std::uint64_t size = buffer != nullptr ? buffer->GetDesc().size : 0;
            if (std::uint64_t(set.writeOffset) + bytes >= size)
            {
                ++set.current;
                set.writeOffset = 0;
            }
        }
    }
    else
    {
        ++set.current;
        set.writeOffset = 0;
    }
    if (!EnsureBuffer(set, std::size_t(set.current), std::max(set.minimumSize, bytes)))
        return nullptr;
    recordBuffer = set.buffers[std::size_t(set.current)];
    return m_Device.BeginBufferWrite(recordBuffer, set.writeOffset, bytes);
}

void GenericDynamicVBO::FinishChunk(ChunkRecord& record, std::uint32_t vertices, std::uint32_t indices)
{
    record.vertexByteOffset = m_Vertices.writeOffset;
    m_Vertices.writeOffset += record.stride * vertices;
    record.indexByteOffset = m_Indices.writeOffset;
    m_Indices.writeOffset += 2 * indices;
    if (&record == m_OpenRecord)
    {
        if (record.vertexBuffer != nullptr)
            m_Device.EndBufferWrite(record.vertexBuffer, std::size_t(record.stride) * vertices);
        if (record.indexBuffer != nullptr)
            m_Device.EndBufferWrite(record.indexBuffer, std::size_t(indices) * 2);
        m_OpenRecord = nullptr;
    }
}

bool GenericDynamicVBO::GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount,
                                 GfxPrimitiveType topology, DynamicVBOChunk* chunk)
{
    if (chunk == nullptr)
        return false;
    // A chunk still open keeps what it asked for: its windows close before
    // the next chunk opens its own.
    if (m_OpenRecord != nullptr && m_OpenRecord->topology == kPrimitiveQuads)
        m_OpenRecord->vertexCount = 0;  // its quads are never converted: it draws nothing
    if (m_OpenRecord != nullptr)
        FinishChunk(*m_OpenRecord, m_OpenRecord->vertexCount, m_OpenRecord->indexCount);
    if (!IsCurrentFrameHandle(*chunk))
        *chunk = NewChunkHandle();
    ChunkRecord& record = *GetChunkRecord(*chunk, true);
    m_OpenRecord = &record;
    record = ChunkRecord{};
    record.indexed = indexCount != 0;
    record.stride = stride;
    record.vertexCount = vertexCount;
    record.indexCount = indexCount;
    record.topology = topology;
    chunk->vertexData = chunk->indexData = nullptr;

    // Sizes are 32-bit device offsets: larger chunks are refused.
    const std::uint64_t vertexBytes = std::uint64_t(stride) * vertexCount;
    std::uint64_t indexBytes = std::uint64_t(indexCount) * 2;
    bool ok = vertexBytes <= 0x7FFFFFFFu && indexBytes <= 0x7FFFFFFFu;
    if (ok && topology == kPrimitiveQuads)
    {
        // Quad indices wait in the scratch array; triangles are written at release.
        m_QuadScratch.assign(indexCount, 0);
        chunk->indexData = indexCount != 0 ? m_QuadScratch.data() : nullptr;
        indexBytes = 0;
    }
    if (ok && vertexBytes != 0)
    {
        chunk->vertexData = AcquireSpace(m_Vertices, std::uint32_t(vertexBytes), record, record.vertexBuffer);
        ok = chunk->vertexData != nullptr;
    }
    if (ok && indexBytes != 0)
    {
        chunk->indexData = AcquireSpace(m_Indices, std::uint32_t(indexBytes), record, record.indexBuffer);
        ok = chunk->indexData != nullptr;
    }
    if (!ok)
    {
        FinishChunk(record, 0, 0);
        record.vertexCount = record.indexCount = 0;
        chunk->vertexData = chunk->indexData = nullptr;
    }
    return ok;
}

void GenericDynamicVBO::ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount)
{
    ChunkRecord* record = GetChunkRecord(chunk, false);
    if (record == nullptr)
        return;
    // Never more than was acquired.
    record->vertexCount = std::min(vertexCount, record->vertexCount);
    record->indexCount = std::min(indexCount, record->indexCount);
    if (record != m_OpenRecord)
        return;  // closed already (released twice, or another chunk was opened meanwhile)
    if (record->topology == kPrimitiveQuads)
    {
        // Each quad (a, b, c, d) becomes the triangles (a, b, c) and (a, c, d),
        // keeping the winding.
        const std::uint32_t n = record->indexed ? record->indexCount : record->vertexCount;
        const std::uint32_t quads = n / 4;
        std::uint16_t* out = nullptr;
        if (quads != 0)
            out = static_cast<std::uint16_t*>(AcquireSpace(m_Indices, quads * 12, *record, record->indexBuffer));
        if (out != nullptr)
            for (std::uint32_t q = 0; q < quads; ++q)
            {
                const std::uint32_t k = 4 * q;
                const std::uint16_t a = record->indexed ? m_QuadScratch[k] : std::uint16_t(k);
                const std::uint16_t b = record->indexed ? m_QuadScratch[k + 1] : std::uint16_t(k + 1);
                const std::uint16_t c = record->indexed ? m_QuadScratch[k + 2] : std::uint16_t(k + 2);
                const std::uint16_t d = record->indexed ? m_QuadScratch[k + 3] : std::uint16_t(k + 3);
                const std::uint16_t triangles[6] = {a, b, c, a, c, d};
                std::copy(triangles, triangles + 6, out + 6 * q);
            }
        record->indexCount = out != nullptr ? quads * 6 : 0;
        record->topology = kPrimitiveTriangles;
        record->indexed = true;
        m_QuadScratch.clear();
        m_QuadScratch.shrink_to_fit();
    }
    FinishChunk(*record, record->vertexCount, record->indexCount);
}

void GenericDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t,
                                  VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount)
{
    const ChunkRecord* record = GetChunkRecord(chunk, false);
    if (record == nullptr || record->vertexCount == 0 || record->vertexBuffer == nullptr ||
        (record->indexed && (record->indexCount == 0 || record->indexBuffer == nullptr)))
        return;
    const DynamicVBODrawParams whole{record->stride, 0, record->vertexCount, 0, record->indexCount};
    if (params == nullptr || paramCount <= 0)
    {
        params = &whole;
        paramCount = 1;
    }
    const std::uint32_t stride = params[0].stride;
    DrawBuffersRange stackRanges[kStackRanges];
    std::vector<DrawBuffersRange> heapRanges;
    DrawBuffersRange* ranges = stackRanges;
    if (paramCount > kStackRanges)
    {
        heapRanges.resize(std::size_t(paramCount));
        ranges = heapRanges.data();
    }
    const bool indexed = record->indexed;
    for (int i = 0; i < paramCount; ++i)
    {
        // The chunk's place in the shared buffers is added here: its first
        // index byte, and its first vertex in whole strides.
        DrawBuffersRange range;
        range.topology = record->topology;
        range.vertexCount = params[i].vertexCount;
        const std::uint32_t vertex =
            stride != 0 ? (record->vertexByteOffset + params[i].firstVertex * stride + stride - 1) / stride : 0;
        if (indexed)
        {
            range.firstIndexByte = record->indexByteOffset + params[i].firstIndex * 2;
            range.indexCount = params[i].indexCount;
            range.baseVertex = vertex;
        }
        else
            range.firstVertex = vertex;
        ranges[i] = range;
    }
    const VertexStreamSource stream{record->vertexBuffer, stride, 0};
    m_Device.DrawBuffers(indexed ? record->indexBuffer : nullptr, &stream, 1, ranges, paramCount, declaration,
                         int(channelMask));
}

void GenericDynamicVBO::RestartFrame()
{
    if (m_OpenRecord != nullptr)
        FinishChunk(*m_OpenRecord, 0, 0);
    for (auto& table : m_Records)
        table.clear();
    for (BufferSet* set : {&m_Vertices, &m_Indices})
    {
        if (!set->buffers.empty())
            set->current = m_Mode == kModeShared ? 0 : -1;
        set->writeOffset = 0;
    }
}

void GenericDynamicVBO::BeginRenderThreadFrame(std::uint32_t frameID)
{
    DynamicVBO::BeginRenderThreadFrame(frameID);
    RestartFrame();
}

void GenericDynamicVBO::ResetFrame(std::uint32_t frameValue)
{
    DynamicVBO::ResetFrame(frameValue);
    m_RenderThreadFrameID = frameValue;
    RestartFrame();
}
