/*
 * Stands in for a GPU device by remembering state and keeping buffer contents in RAM, while
 * clears, texture uploads and presents leave no image. Dynamic geometry takes a chunk, has its
 * counts fixed by the release, and then reaches the owner's DrawBuffers as ranges. Chunk records
 * move from the current frame's list to a spare list and back, so their storage is reused, with
 * byte totals for both lists keeping memory bounded. Those totals hold only if each change of a
 * record's storage or list is booked along with it.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"

namespace
{
// The largest chunk the RAM dynamic buffer hands out; a bigger request is
// refused like a full GPU buffer would refuse it.
constexpr std::size_t kMaxMemoryChunkBytes = 64u << 20;
// Chunks kept per frame before the oldest are dropped.
constexpr std::size_t kMaxMemoryChunks = 4096;
// The storage the current frame's chunks may hold before the oldest are
// dropped, and the storage kept in records of ended frames for reuse: a
// frame that is never reset (a test or a benchmark drawing frame after frame
// without the player's frame end) stays within both.
constexpr std::size_t kMaxMemoryFrameBytes = 64u << 20;
constexpr std::size_t kMaxMemorySpareBytes = 64u << 20;
// The largest RAM buffer the null device keeps.
constexpr std::uint64_t kMaxMemoryBufferBytes = 1ull << 31;
}  // namespace

NullGfxDevice::NullGfxDevice(GfxDeviceRenderer renderer) : GfxThreadableDevice(kMemGfxDevice)
{
    SetRendererFields(renderer, 1, 0);
    m_BackBufferColorRecord.colorSurface = 1;
    m_BackBufferColorRecord.backBuffer = 1;
    m_BackBufferDepthRecord.colorSurface = 0;
    m_BackBufferDepthRecord.backBuffer = 1;
    SetBackBufferSize(64, 64);
    SetBackBufferSurfaces(&m_BackBufferColorRecord, &m_BackBufferDepthRecord);
    // Binding the back buffer directly matches the initial colour count of 1, so queries for the
    // active targets have an answer before any targets are set.
    m_ActiveColor[0] = &m_BackBufferColorRecord;
    m_ActiveDepth = &m_BackBufferDepthRecord;
}

NullGfxDevice::~NullGfxDevice()
{
    // Released here rather than left to the base destructor, since by then this class's members
    // are gone and virtual calls no longer reach its overrides.
    ReleaseDefaultResources();
    ReleaseDynamicVBO();
}

void NullGfxDevice::SetBackBufferSize(int width, int height)
{
    for (RenderSurfaceBase* surface : {static_cast<RenderSurfaceBase*>(&m_BackBufferColorRecord),
                                       static_cast<RenderSurfaceBase*>(&m_BackBufferDepthRecord)})
    {
        surface->width = width;
        surface->height = height;
    }
}

template <class Object, class Description>
Object* NullGfxDevice::FindOrCreateState(std::vector<std::unique_ptr<Object>>& states, const Description& description)
{
    // Equal descriptions share one object, compared byte for byte, padding included. The search is
    // linear. Returned pointers stay valid while the list grows, because it holds owning pointers
    // rather than the objects, and they last as long as the device.
    for (const std::unique_ptr<Object>& state : states)
        if (std::memcmp(&state->sourceState, &description, sizeof(Description)) == 0)
            return state.get();
    states.push_back(std::make_unique<Object>());
    states.back()->sourceState = description;
    return states.back().get();
}

DeviceBlendState* NullGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    return FindOrCreateState(m_BlendStates, state);
}

DeviceDepthState* NullGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    return FindOrCreateState(m_DepthStates, state);
}

DeviceStencilState* NullGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    return FindOrCreateState(m_StencilStates, state);
}

DeviceRasterState* NullGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    return FindOrCreateState(m_RasterStates, state);
}

void NullGfxDevice::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    // Setting a rectangle also turns the scissor on; DisableScissor clears just this flag and
    // leaves the rectangle readable.
    m_ScissorEnabled = true;
}

bool NullGfxDevice::IsShaderActive(ShaderStage stage)
{
    return stage >= 0 && stage < kShaderStageCount && m_StageActive[stage];
}

void NullGfxDevice::DestroySubProgram(void* subProgram)
{
    if (subProgram != nullptr)
        static_cast<GfxSubProgram*>(subProgram)->DestroyOnDevice(*this);
}

void NullGfxDevice::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const*,
                                         const std::uint8_t* const*)
{
    // A null array switches all stages off. The flags answer IsShaderActive, which immediate mode
    // asks about the fragment stage before it draws.
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        m_StageActive[stage] = programs != nullptr && programs[stage] != nullptr;
}

GfxBuffer* NullGfxDevice::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t)
{
    // Exactly 2 GiB is still accepted; one byte more logs an error and returns null, so callers
    // must check the result.
    if (desc.size > kMaxMemoryBufferBytes)
    {
        ErrorStringFormat("Cannot create a graphics buffer of %llu bytes", static_cast<unsigned long long>(desc.size));
        return nullptr;
    }
    MemoryGfxBuffer* buffer = new MemoryGfxBuffer;
    buffer->m_Desc = desc;
    // Zero-filled first, so a buffer created without initial data reads as zeros.
    buffer->data.assign(static_cast<std::size_t>(desc.size), 0);
    if (initialData != nullptr && desc.size != 0)
        std::memcpy(buffer->data.data(), initialData, static_cast<std::size_t>(desc.size));
    LinkBuffer(buffer);
    return buffer;
}

void NullGfxDevice::UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t)
{
    MemoryGfxBuffer* memory = static_cast<MemoryGfxBuffer*>(buffer);
    // The whole buffer is replaced, so the source must hold at least as many bytes as the buffer
    // was created with.
    if (memory != nullptr && data != nullptr && !memory->data.empty())
        std::memcpy(memory->data.data(), data, memory->data.size());
}

void* NullGfxDevice::BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size)
{
    MemoryGfxBuffer* memory = static_cast<MemoryGfxBuffer*>(buffer);
    if (memory == nullptr)
        return nullptr;
    const std::size_t bufferSize = memory->data.size();
    // Compared by subtraction because offset + size could wrap around. With 100 bytes, offset 60
    // and size 50 are refused, as 50 exceeds the 40 left. The pointer leads straight into the
    // buffer's storage, which is why EndBufferWrite has nothing to copy.
    if (offset > bufferSize || size > bufferSize - offset)
        return nullptr;
    return memory->data.data() + offset;
}

void NullGfxDevice::DeleteBuffer(GfxBuffer* buffer, std::uint32_t)
{
    if (buffer == nullptr)
        return;
    // Undoes the LinkBuffer of CreateBuffer and has to come first, while the object still exists.
    UnlinkBuffer(buffer);
    delete buffer;
}

VertexDeclaration* NullGfxDevice::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_Declarations.GetVertexDeclaration(layout);
}

VertexDeclaration* NullGfxDevice::LayoutDeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    VertexDeclaration* declaration = new VertexDeclaration;
    declaration->layout = layout;
    return declaration;
}

RenderSurfaceBase* NullGfxDevice::GetActiveRenderColorSurface(int index)
{
    return index >= 0 && index < kMaxColorRenderTargets ? m_ActiveColor[index] : nullptr;
}

DynamicVBO* NullGfxDevice::CreateDynamicVBO()
{
    return new MemoryDynamicVBO(*this);
}

void NullGfxDevice::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    m_ActiveColorCount = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    // Slots past the count are cleared, so targets of an earlier, larger setup can't be returned
    // by GetActiveRenderColorSurface.
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_ActiveColor[i] = i < m_ActiveColorCount ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
}

// --- MemoryDynamicVBO ------------------------------------------------------------------

std::size_t MemoryDynamicVBO::StorageBytes(const ChunkRecord& record)
{
    // Capacity, not size: a vector that shrinks keeps its allocation, and the limits are about
    // memory really held.
    return record.vertices.capacity() + record.indices.capacity() * sizeof(std::uint16_t);
}

MemoryDynamicVBO::ChunkRecord* MemoryDynamicVBO::FindChunk(std::int32_t id)
{
    // Newest first: a chunk is released and drawn right after it is taken.
    for (auto it = m_Chunks.rbegin(); it != m_Chunks.rend(); ++it)
        if ((*it)->id == id)
            return it->get();
    return nullptr;
}

void MemoryDynamicVBO::FlushPendingChunk()
{
    m_Owner.ReleaseSharedGeometryChunk();
}

bool MemoryDynamicVBO::GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount,
                                GfxPrimitiveType topology, DynamicVBOChunk* chunk)
{
    FlushPendingChunk();
    // Widened before multiplying so that large requests can't wrap in 32 bits. A full
    // immediate-mode chunk needs 88 * 768 = 67584 bytes. A refusal leaves the caller's handle
    // untouched.
    const std::size_t vertexBytes = std::size_t(stride) * vertexCount;
    const std::size_t indexBytes = std::size_t(indexCount) * 2;
    if (vertexBytes > kMaxMemoryChunkBytes || indexBytes > kMaxMemoryChunkBytes)
        return false;
    // A handle of the current frame is kept, so asking again with it rewrites the same record; any
    // other handle is replaced.
    if (!IsCurrentFrameHandle(*chunk))
        *chunk = NewChunkHandle();
    // A frame that is never reset must not grow without end: the oldest half
    // of a long list of chunks, or of chunks holding much memory, goes.
    if (m_Chunks.size() >= kMaxMemoryChunks || m_LiveBytes >= kMaxMemoryFrameBytes)
        RetireChunks((m_Chunks.size() + 1) / 2);
    // Looked up only after retiring, which may have taken the very record this handle names; a new
    // record then gets the same id. The half is rounded up so that a single huge record can go
    // too: (1 + 1) / 2 = 1.
    ChunkRecord* record = FindChunk(chunk->chunkID);
    if (record == nullptr)
    {
        if (m_SpareChunks.empty())
            m_Chunks.push_back(std::make_unique<ChunkRecord>());
        else
        {
            // The bytes leave the spare total before the move, while the record can still be
            // reached through this list; they join the live total below.
            m_SpareBytes -= StorageBytes(*m_SpareChunks.back());
            m_Chunks.push_back(std::move(m_SpareChunks.back()));
            m_SpareChunks.pop_back();
        }
        record = m_Chunks.back().get();
        record->id = chunk->chunkID;
        m_LiveBytes += StorageBytes(*record);
    }
    // Only the counts a release names are ever read back: a reused record
    // keeps its old bytes rather than clearing them.
    record->stride = stride;
    record->topology = topology;
    record->usedVertices = 0;
    record->usedIndices = 0;
    // Taken out before the resizes and added again after them, because either may enlarge the
    // storage. A record holding 67584 vertex bytes that is asked for 1000 still counts as 67584.
    m_LiveBytes -= StorageBytes(*record);
    record->vertices.resize(vertexBytes);
    record->indices.resize(indexCount);
    m_LiveBytes += StorageBytes(*record);
    // These pointers survive growth of the chunk list, since records are held by pointer, but not
    // the retiring of their record or another request with the same handle. A request for no
    // vertices or no indices gives null.
    chunk->vertexData = record->vertices.empty() ? nullptr : record->vertices.data();
    chunk->indexData = record->indices.empty() ? nullptr : record->indices.data();
    return true;
}

void MemoryDynamicVBO::ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount)
{
    if (ChunkRecord* record = FindChunk(chunk.chunkID))
    {
        m_LastReleasedID = record->id;
        // Limited to what the chunk has room for: 67584 bytes at stride 88 allow 768 vertices, so
        // a release naming 1000 records 768. GetLastChunkData relies on this to stay within the
        // storage. Stride 0 records none rather than dividing by zero.
        record->usedVertices = std::min<std::uint32_t>(
            vertexCount,
            record->stride == 0 ? 0 : static_cast<std::uint32_t>(record->vertices.size() / record->stride));
        record->usedIndices = std::min<std::uint32_t>(indexCount, static_cast<std::uint32_t>(record->indices.size()));
    }
}

void MemoryDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t, std::uint32_t,
                                 VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount)
{
    // Flushed before the lookup, so that counts released by the flush are in the records when the
    // ranges are built.
    FlushPendingChunk();
    const ChunkRecord* record = FindChunk(chunk.chunkID);
    if (record == nullptr)
        return;
    VertexStreamSource stream;
    stream.stride = record->stride;
    std::vector<DrawBuffersRange> ranges;
    if (params == nullptr || paramCount <= 0)
    {
        // Without parameters one range covers the released counts. GetChunk sets them to zero, so
        // a chunk drawn before its release yields an empty range.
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
            range.firstIndexByte = params[i].firstIndexByte;
            range.indexCount = params[i].indexCount;
            // Turns the byte offset into a vertex index: 880 bytes at stride 88 start at vertex
            // 10. The counts here come from the parameters, not from the release.
            range.firstVertex = record->stride != 0 ? params[i].vertexByteOffset / record->stride : 0;
            range.vertexCount = params[i].vertexCount;
            ranges.push_back(range);
        }
    m_Owner.DrawBuffers(nullptr, &stream, 1, ranges.data(), static_cast<int>(ranges.size()), declaration, 0);
}

bool MemoryDynamicVBO::GetLastChunkData(std::vector<std::uint8_t>& vertices, std::vector<std::uint16_t>& indices,
                                        std::uint32_t& stride) const
{
    for (const auto& record : m_Chunks)
        if (record->id == m_LastReleasedID)
        {
            // Copies just the used part, as the bytes behind it may be left over from an earlier
            // chunk. Once the record is retired the search finds nothing and the outputs stay as
            // they were.
            const std::size_t bytes = std::size_t(record->usedVertices) * record->stride;
            vertices.assign(record->vertices.begin(), record->vertices.begin() + static_cast<std::ptrdiff_t>(bytes));
            indices.assign(record->indices.begin(), record->indices.begin() + record->usedIndices);
            stride = record->stride;
            return true;
        }
    return false;
}

void MemoryDynamicVBO::BeginRenderThreadFrame(std::uint32_t frameID)
{
    DynamicVBO::BeginRenderThreadFrame(frameID);
    // Ends all chunks of the previous frame, so pointers and handles taken from them must not be
    // used any more.
    RetireChunks(m_Chunks.size());
}

void MemoryDynamicVBO::RetireChunks(std::size_t count)
{
    count = std::min(count, m_Chunks.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t bytes = StorageBytes(*m_Chunks[i]);
        // The bytes leave the live total whether the record is kept or freed.
        m_LiveBytes -= bytes;
        m_Chunks[i]->id = -1;
        // A record past the spare limits is freed with its storage (below).
        if (m_SpareChunks.size() < kMaxMemoryChunks && m_SpareBytes + bytes <= kMaxMemorySpareBytes)
        {
            m_SpareBytes += bytes;
            m_SpareChunks.push_back(std::move(m_Chunks[i]));
        }
    }
    // Destroys the records that weren't moved to the spare list, together with their storage; for
    // moved ones just an empty pointer goes. The rest keep their order, oldest first, on which the
    // next partial retirement depends.
    m_Chunks.erase(m_Chunks.begin(), m_Chunks.begin() + static_cast<std::ptrdiff_t>(count));
}
