#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"

#include <algorithm>

#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// The process-wide frame state every buffer shares. The frame ids are plain
// values written by one thread each (see the header); atomics keep readers on
// other threads well defined.
std::atomic<std::uint32_t> s_MainThreadFrameID{0};
std::atomic<std::uint32_t> s_MainThreadChunkCounter{0};
std::atomic<std::uint32_t> s_RenderThreadChunkCounter{0};
std::atomic<std::uint32_t> s_RenderThreadFrameID{0};

// The largest vertex count whose quads 16-bit indices can address.
constexpr std::uint32_t kMaxNonIndexedQuadVertices = 65536;

bool ConvertsQuads(GfxPrimitiveType kind)
{
    return kind == kPrimitiveQuads && !GetGraphicsCaps().drawsQuads;
}
}  // namespace

DynamicVBO::DynamicVBO() : m_OwnedByRenderThread(!CurrentThread::IsMainThread()) {}

// --- frames and handles ------------------------------------------------------------

std::uint32_t DynamicVBO::BeginMainThreadFrame()
{
    s_MainThreadChunkCounter.store(0, std::memory_order_relaxed);
    return s_MainThreadFrameID.fetch_add(1, std::memory_order_relaxed);
}

std::uint32_t DynamicVBO::GetMainThreadFrameID()
{
    return s_MainThreadFrameID.load(std::memory_order_relaxed);
}

std::uint32_t DynamicVBO::GetRenderThreadFrameID()
{
    return s_RenderThreadFrameID.load(std::memory_order_relaxed);
}

void DynamicVBO::BeginRenderThreadFrame(std::uint32_t frameID)
{
    // Quads of a chunk never released: its scratch goes on the thread that
    // made it (temporary memory belongs to its thread).
    m_QuadScratch.clear_dealloc();
    s_RenderThreadChunkCounter.store(0, std::memory_order_relaxed);
    s_RenderThreadFrameID.store(frameID + 1, std::memory_order_relaxed);
}

std::uint32_t DynamicVBO::GetCurrentFrameID() const
{
    return m_OwnedByRenderThread ? GetRenderThreadFrameID() : GetMainThreadFrameID();
}

DynamicVBOChunk DynamicVBO::NewChunkHandle()
{
    DynamicVBOChunk chunk;
    if (m_OwnedByRenderThread)
    {
        chunk.chunkID = std::int32_t(s_RenderThreadChunkCounter.fetch_add(1, std::memory_order_seq_cst));
        chunk.frameID = GetRenderThreadFrameID() | kRenderThreadFrameBit;
    }
    else
    {
        chunk.chunkID = std::int32_t(s_MainThreadChunkCounter.fetch_add(1, std::memory_order_seq_cst));
        chunk.frameID = GetMainThreadFrameID() & ~kRenderThreadFrameBit;
    }
    return chunk;
}

bool DynamicVBO::IsCurrentFrameHandle(const DynamicVBOChunk& chunk) const
{
    return chunk.chunkID != -1 &&
           (chunk.frameID & ~kRenderThreadFrameBit) == (GetCurrentFrameID() & ~kRenderThreadFrameBit);
}

// --- the chunk protocol ---------------------------------------------------------------

bool DynamicVBO::GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount,
                          GfxPrimitiveType topology, DynamicVBOChunk* chunk)
{
    m_LastChunkResult = false;
    if (chunk == nullptr)
        return false;
    FlushPendingChunk();
    if (!IsCurrentFrameHandle(*chunk))
        *chunk = NewChunkHandle();
    chunk->vertexData = chunk->indexData = nullptr;
    DynamicChunkRecord* record = GetChunkRecord(*chunk, true);
    if (record == nullptr)
        return false;
    record->indexed = indexCount != 0;
    record->stride = stride;
    record->vertexCount = vertexCount;
    record->indexCount = indexCount;
    record->primitiveKind = topology;

    // Offsets inside device buffers are 32-bit: larger chunks are refused.
    const std::uint64_t vertexBytes = std::uint64_t(stride) * vertexCount;
    std::uint64_t indexBytes = std::uint64_t(indexCount) * 2;
    bool ok = vertexBytes <= 0x7FFFFFFFu && indexBytes <= 0x7FFFFFFFu;
    void* quadIndices = nullptr;
    if (ok && ConvertsQuads(topology))
    {
        // The quads wait in the scratch array; their triangles are written at
        // release. Without indices the triangles number the vertices, which
        // 16-bit indices reach only up to 65536.
        ok = indexCount != 0 || vertexCount <= kMaxNonIndexedQuadVertices;
        if (ok && indexCount != 0)
        {
            m_QuadScratch.reserve(indexCount);
            m_QuadScratch.resize_uninitialized(indexCount, true);
            quadIndices = m_QuadScratch.data();
            ok = quadIndices != nullptr;
        }
        indexBytes = 0;
    }
    if (ok && vertexBytes != 0)
    {
        chunk->vertexData = AcquireVertexSpace(std::uint32_t(vertexBytes), *chunk);
        ok = chunk->vertexData != nullptr;
    }
    if (ok && indexBytes != 0)
    {
        chunk->indexData = AcquireIndexSpace(std::uint32_t(indexBytes), *chunk);
        ok = chunk->indexData != nullptr;
    }
    if (ok && quadIndices != nullptr)
        chunk->indexData = quadIndices;
    if (!ok)
    {
        FinishChunk(*chunk, 0, 0);
        // A chunk without space draws nothing.
        record->vertexCount = record->indexCount = 0;
        chunk->vertexData = chunk->indexData = nullptr;
    }
    m_LastChunkResult = ok;
    return ok;
}

void DynamicVBO::ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount)
{
    // A handle of another frame, or of no chunk, names nothing to release.
    if (!IsCurrentFrameHandle(chunk))
        return;
    DynamicChunkRecord* record = GetChunkRecord(chunk, false);
    if (record == nullptr)
        return;
    // Never more than was asked for: the space ends there.
    record->vertexCount = std::min(vertexCount, record->vertexCount);
    record->indexCount = std::min(indexCount, record->indexCount);
    if (ConvertsQuads(record->primitiveKind))
    {
        ConvertQuadsToTriangles(chunk, *record);
        m_QuadScratch.clear_dealloc();
    }
    FinishChunk(chunk, record->vertexCount, record->indexCount);
}

void DynamicVBO::ConvertQuadsToTriangles(const DynamicVBOChunk& chunk, DynamicChunkRecord& record)
{
    const std::uint32_t n =
        record.indexed ? std::min<std::uint32_t>(record.indexCount, m_QuadScratch.size()) : record.vertexCount;
    if (n == 0)
        return;
    const std::uint32_t quads = n / 4;
    auto* out = quads != 0 ? static_cast<std::uint16_t*>(AcquireIndexSpace(quads * 12, chunk)) : nullptr;
    if (out != nullptr)
        for (std::uint32_t q = 0; q < quads; ++q)
        {
            const std::uint32_t k = 4 * q;
            const auto at = [&](std::uint32_t i) {
                return record.indexed ? m_QuadScratch[k + i] : std::uint16_t(k + i);
            };
            const std::uint16_t triangles[6] = {at(0), at(1), at(2), at(0), at(2), at(3)};
            std::copy(triangles, triangles + 6, out + 6 * q);
        }
    // Without index space nothing is written: the chunk is left with no
    // indices and draws nothing.
    record.indexCount = out != nullptr ? quads * 6 : 0;
    record.primitiveKind = kPrimitiveTriangles;
    record.indexed = true;
}

void DynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannels,
                           VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount)
{
    FlushPendingChunk();
    if (!IsCurrentFrameHandle(chunk))
        return;
    const DynamicChunkRecord* record = GetChunkRecord(chunk, false);
    if (record == nullptr || record->vertexCount == 0 || (record->indexed && record->indexCount == 0))
        return;
    const DynamicVBODrawParams whole{record->stride, 0, record->vertexCount, 0, record->indexCount};
    if (params == nullptr || paramCount <= 0)
    {
        params = &whole;
        paramCount = 1;
    }
    DrawBuffersRange stackRanges[kStackDrawRanges];
    DrawBuffersRange* ranges = stackRanges;
    if (paramCount > kStackDrawRanges)
        ranges = static_cast<DrawBuffersRange*>(AllocateMemory(sizeof(DrawBuffersRange) * std::size_t(paramCount), 4,
                                                               kMemTempAlloc, 0, __FILE__, __LINE__));
    if (ranges == nullptr)
        return;
    for (int i = 0; i < paramCount; ++i)
    {
        DrawBuffersRange range;
        range.topology = record->primitiveKind;
        range.vertexCount = params[i].vertexCount;
        if (record->indexed)
        {
            range.firstIndexByte = params[i].firstIndexByte;
            range.indexCount = params[i].indexCount;
            range.baseVertex = params[i].vertexByteOffset;
        }
        else
            range.firstVertex = params[i].vertexByteOffset;
        ranges[i] = range;
    }
    DrawRanges(chunk, channelMask, availableChannels, declaration, ranges, paramCount, params[0].stride);
    if (ranges != stackRanges)
        FreeMemory(ranges, kMemTempAlloc);
}

// --- hooks -----------------------------------------------------------------------------

DynamicChunkRecord* DynamicVBO::GetChunkRecord(const DynamicVBOChunk&, bool)
{
    return nullptr;
}

void* DynamicVBO::AcquireVertexSpace(std::uint32_t, const DynamicVBOChunk&)
{
    return nullptr;
}

void* DynamicVBO::AcquireIndexSpace(std::uint32_t, const DynamicVBOChunk&)
{
    return nullptr;
}

void DynamicVBO::DrawRanges(const DynamicVBOChunk&, std::uint32_t, std::uint32_t, VertexDeclaration*, DrawBuffersRange*,
                            int, std::uint32_t)
{
}

void DynamicVBO::FinishChunk(const DynamicVBOChunk&, std::uint32_t, std::uint32_t) {}

void DynamicVBO::FlushPendingChunk() {}
