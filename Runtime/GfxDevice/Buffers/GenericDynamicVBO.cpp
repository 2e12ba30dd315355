#include "Runtime/GfxDevice/Buffers/GenericDynamicVBO.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <span>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Buffers/DefaultVertexStreams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
constexpr std::size_t kReservedRecords = 64;
constexpr int kRenderThreadTable = 2;
}  // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int mode, std::uint32_t minVertexBufferSize,
                                     std::uint32_t minIndexBufferSize)
    : m_Device(device), m_Mode(mode == kModeShared ? kModeShared : kModeExactSize),
      m_Vertices(kGfxBufferTargetVertex, minVertexBufferSize), m_Indices(kGfxBufferTargetIndex, minIndexBufferSize)
{
    m_Vertices.buffers.reserve(8);
    m_Indices.buffers.reserve(8);
    for (auto& table : m_Records)
    {
        table.set_memory_label(kMemRenderer);
        table.reserve(kReservedRecords);
    }
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (BufferSet* set : {&m_Vertices, &m_Indices})
        for (GfxBuffer* buffer : set->buffers)
            if (buffer != nullptr)
                m_Device.DeleteBuffer(buffer, 0);
}

void GenericDynamicVBO::AssertOwningThread() const
{
    AssertMsg(&m_Device != GetUncheckedRealGfxDevice() || IsRealGfxDeviceThreadOwner(),
              "GenericDynamicVBO used from a thread that does not own its device: go through GetGfxDevice()");
}

// --- records ---------------------------------------------------------------------------

GenericDynamicVBO::ChunkRecord* GenericDynamicVBO::GetChunkRecord(const DynamicVBOChunk& chunk, bool create)
{
    if (chunk.chunkID < 0)
        return nullptr;
    const int tableIndex = (chunk.frameID & kRenderThreadFrameBit) != 0 ? kRenderThreadTable : int(chunk.frameID & 1u);
    dynamic_array<ChunkRecord>& table = m_Records[tableIndex];
    const std::size_t id = std::size_t(chunk.chunkID);
    if (create)
    {
        if (id >= table.size())
            table.resize_initialized(id + 1, ChunkRecord(), true);
        table[id] = ChunkRecord();
        m_OpenChunk = chunk;
    }
    return id < table.size() ? &table[id] : nullptr;
}

bool GenericDynamicVBO::IsOpen(const DynamicVBOChunk& chunk) const
{
    return chunk.chunkID == m_OpenChunk.chunkID && chunk.frameID == m_OpenChunk.frameID && chunk.chunkID != -1;
}

// --- the chunk protocol ------------------------------------------------------------------

bool GenericDynamicVBO::GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount,
                                 GfxPrimitiveType topology, DynamicVBOChunk* chunk)
{
    AssertOwningThread();
    // A chunk acquired and never released keeps what it asked for; its
    // quads, which are only converted at release, are dropped.
    if (ChunkRecord* open = GetChunkRecord(m_OpenChunk, false))
    {
        if (open->primitiveKind == kPrimitiveQuads)
            open->vertexCount = open->indexCount = 0;
        FinishChunk(m_OpenChunk, open->vertexCount, open->indexCount);
    }
    m_OpenChunk = DynamicVBOChunk();
    return DynamicVBO::GetChunk(stride, vertexCount, indexCount, topology, chunk);
}

void GenericDynamicVBO::ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount)
{
    AssertOwningThread();
    // Released already, or closed by a later acquisition: its space is done.
    if (!IsOpen(chunk))
        return;
    DynamicVBO::ReleaseChunk(chunk, vertexCount, indexCount);
}

void GenericDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask,
                                  std::uint32_t availableChannels, VertexDeclaration* declaration,
                                  const DynamicVBODrawParams* params, int paramCount)
{
    AssertOwningThread();
    DynamicVBO::DrawChunk(chunk, channelMask, availableChannels, declaration, params, paramCount);
}

void GenericDynamicVBO::FlushPendingChunk()
{
    m_Device.ReleaseSharedGeometryChunk();
}

// --- space -----------------------------------------------------------------------------------

bool GenericDynamicVBO::EnsureBuffer(BufferSet& set, std::size_t position, std::uint32_t size)
{
    const std::uint64_t wanted =
        m_Mode == kModeShared ? std::bit_ceil(std::uint64_t(std::max<std::uint32_t>(size, 1))) : std::uint64_t(size);
    if (position > set.buffers.size())
        return false;
    if (position == set.buffers.size())
        set.buffers.push_back(nullptr);
    GfxBuffer*& buffer = set.buffers[position];
    if (buffer != nullptr)
    {
        const std::uint64_t have = buffer->GetDesc().size;
        if (m_Mode == kModeShared ? have >= size : have == size)
            return true;
        m_Device.DeleteBuffer(buffer, 0);
        buffer = nullptr;
    }
    GfxBufferDesc desc;
    desc.size = wanted;
    desc.target = set.target;
    desc.usage = m_Mode;
    desc.flags = 0;
    buffer = m_Device.CreateBuffer(desc, nullptr, 0);
    return buffer != nullptr && buffer->GetDesc().size >= size;
}

void* GenericDynamicVBO::AcquireSpace(BufferSet& set, std::uint32_t bytes, std::uint32_t alignment,
                                      GfxBuffer*& recordBuffer)
{
    if (m_Mode == kModeShared)
    {
        if (set.current < 0)
            set.current = 0;
        else
        {
            if (alignment != 0)
                set.writeOffset = std::uint32_t(std::min<std::uint64_t>(
                    (std::uint64_t(set.writeOffset) + alignment - 1) / alignment * alignment, 0xFFFFFFFFu));
            const GfxBuffer* buffer =
                std::size_t(set.current) < set.buffers.size() ? set.buffers[std::size_t(set.current)] : nullptr;
            const std::uint64_t size = buffer != nullptr ? buffer->GetDesc().size : 0;
            // An exact fit moves on as well.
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

void* GenericDynamicVBO::AcquireVertexSpace(std::uint32_t bytes, const DynamicVBOChunk& chunk)
{
    ChunkRecord* record = GetChunkRecord(chunk, false);
    if (record == nullptr)
        return nullptr;
    // Vertices start at a whole vertex, so that draws address them by vertex.
    return AcquireSpace(m_Vertices, bytes, record->stride, record->vertexBuffer);
}

void* GenericDynamicVBO::AcquireIndexSpace(std::uint32_t bytes, const DynamicVBOChunk& chunk)
{
    ChunkRecord* record = GetChunkRecord(chunk, false);
    if (record == nullptr)
        return nullptr;
    // Indices start at a multiple of the vertex stride too; an odd stride is
    // doubled so that they always start at a whole 16-bit index.
    const std::uint32_t alignment = record->stride != 0 ? std::lcm(record->stride, 2u) : 2u;
    return AcquireSpace(m_Indices, bytes, alignment, record->indexBuffer);
}

void GenericDynamicVBO::FinishChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount)
{
    if (!IsOpen(chunk))
        return;
    // `chunk` may be the open handle itself: look the record up first.
    ChunkRecord* record = GetChunkRecord(chunk, false);
    m_OpenChunk = DynamicVBOChunk();
    if (record == nullptr)
        return;
    record->vertexByteOffset = m_Vertices.writeOffset;
    m_Vertices.writeOffset += record->stride * vertexCount;
    record->indexByteOffset = m_Indices.writeOffset;
    m_Indices.writeOffset += 2 * indexCount;
    if (record->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(record->vertexBuffer, std::size_t(record->stride) * vertexCount);
    if (record->indexBuffer != nullptr)
        m_Device.EndBufferWrite(record->indexBuffer, std::size_t(indexCount) * 2);
}

// --- drawing -----------------------------------------------------------------------------------

void GenericDynamicVBO::DrawRanges(const DynamicVBOChunk& chunk, std::uint32_t channelMask,
                                   std::uint32_t availableChannels, VertexDeclaration* declaration,
                                   DrawBuffersRange* ranges, int rangeCount, std::uint32_t stride)
{
    const ChunkRecord* record = GetChunkRecord(chunk, false);
    if (record == nullptr || record->vertexBuffer == nullptr || rangeCount <= 0)
        return;
    MeshBuffers buffers;
    buffers.indexBuffer = record->indexBuffer;
    buffers.AddStream(record->vertexBuffer, stride);
    buffers.vertexDeclaration = declaration;
    // The chunk's place in the buffers: its first index byte, and its first
    // vertex in whole strides.
    const auto toVertex = [&](std::uint32_t byteOffset) {
        return stride != 0 ? std::uint32_t((std::uint64_t(record->vertexByteOffset) + byteOffset + stride - 1) / stride)
                           : 0u;
    };
    std::uint32_t extent = 0;
    for (DrawBuffersRange& range : std::span(ranges, std::size_t(rangeCount)))
    {
        if (record->indexBuffer != nullptr)
        {
            range.firstIndexByte += record->indexByteOffset;
            range.baseVertex = toVertex(range.baseVertex);
        }
        else
            range.firstVertex = toVertex(range.firstVertex);
        extent = std::max(extent, range.baseVertex + range.firstVertex + range.vertexCount);
    }
    AddDefaultVertexStreams(m_Device, buffers, extent, channelMask, availableChannels);
    m_Device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, ranges, rangeCount,
                         buffers.vertexDeclaration, int(channelMask));
}

// --- frames ---------------------------------------------------------------------------------------

void GenericDynamicVBO::BeginRenderThreadFrame(std::uint32_t frameID)
{
    AssertOwningThread();
    DynamicVBO::BeginRenderThreadFrame(frameID);
    // A chunk still open ends here with nothing written.
    FinishChunk(m_OpenChunk, 0, 0);
    m_Records[frameID & 1u].clear();
    m_Records[kRenderThreadTable].clear();
    for (BufferSet* set : {&m_Vertices, &m_Indices})
    {
        // Shared mode places the next chunk at the start of the first buffer;
        // exact-size mode gives it the first buffer position.
        if (!set->buffers.empty())
            set->current = m_Mode == kModeShared ? 0 : -1;
        set->writeOffset = 0;
    }
}
