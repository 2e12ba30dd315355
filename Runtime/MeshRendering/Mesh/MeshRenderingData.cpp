/*
 * Uploads a mesh's dirty vertex and index data to device buffers, and gathers those buffers with a
 * vertex declaration for a draw. Mesh::CreateMesh fills a SharedMeshRenderingData;
 * Mesh::GetMeshBuffers and MeshRenderingData::GetMeshBuffers later read one through
 * GatherMeshBuffers. Two dirty bits link the steps: CreateMesh clears them after an upload and
 * UnloadFromGfxDevice sets them again. A MeshRenderingData reads the same records without the
 * Mesh, through pointers it holds counts on between Init and Release.
 */
#include "Runtime/MeshRendering/Mesh/MeshRenderingData.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"

// Sections: the rendering data; gathering buffers; the render-node record;
// the mesh's upload.

namespace
{
bool SameDescription(const GfxBufferDesc& a, const GfxBufferDesc& b)
{
    return a.size == b.size && a.stride == b.stride && a.target == b.target && a.usage == b.usage && a.flags == b.flags;
}

// Rewrites a dynamic buffer of the same description in place, or replaces it.
void UpdateOrReplaceBuffer(GfxDevice& device, GfxBuffer*& buffer, const GfxBufferDesc& desc, const void* bytes,
                           uint32_t flags)
{
    // Zero usage, which CreateMesh gives to meshes without kMeshDynamic, forces a new buffer even
    // when the size is unchanged. A dynamic stream of 100 vertices at 32 bytes is rewritten in
    // place while it stays at 3200 bytes; at 101 vertices the size is 3232 and the buffer is
    // replaced.
    if (buffer != nullptr && desc.usage != 0 && SameDescription(buffer->GetDesc(), desc))
    {
        device.UpdateBuffer(buffer, bytes, flags);
        return;
    }
    if (buffer != nullptr)
        device.DeleteBuffer(buffer, 0);
    buffer = device.CreateBuffer(desc, bytes, flags);
}
}  // namespace

// --- the rendering data ----------------------------------------------------------------

SharedMeshRenderingData::SharedMeshRenderingData(const SharedMeshRenderingData& other, MemoryLabel label)
    : LabelledSharedObject(label), m_IndexBuffer(other.m_IndexBuffer), m_VertexFormat(other.m_VertexFormat)
{
    std::copy(std::begin(other.m_VertexBuffers), std::end(other.m_VertexBuffers), m_VertexBuffers);
}

void SharedMeshRenderingData::ReleaseIndexBuffer(GfxDevice& device)
{
    if (m_IndexBuffer != nullptr)
        device.DeleteBuffer(m_IndexBuffer, 0);
    // Cleared so that a second release does nothing and a later update creates a buffer instead of
    // comparing with a deleted one.
    m_IndexBuffer = nullptr;
}

void SharedMeshRenderingData::ReleaseVertexBuffer(GfxDevice& device, int stream)
{
    MeshVertexBuffer& vertices = m_VertexBuffers[stream];
    if (vertices.buffer != nullptr)
        device.DeleteBuffer(vertices.buffer, 0);
    // Resets the stride with the pointer; the null buffer is also what ends the walk in
    // AppendMeshVertexStreams.
    vertices = MeshVertexBuffer();
}

void SharedMeshRenderingData::ReleaseBuffers(GfxDevice& device)
{
    ReleaseIndexBuffer(device);
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        ReleaseVertexBuffer(device, stream);
    // The format came from the format manager and is only forgotten here, not deleted. Without it
    // GatherMeshBuffers reports nothing to draw.
    m_VertexFormat = nullptr;
}

void SharedMeshRenderingData::UpdateIndexBuffer(GfxDevice& device, const GfxBufferDesc& desc, const void* bytes,
                                                uint32_t flags)
{
    UpdateOrReplaceBuffer(device, m_IndexBuffer, desc, bytes, flags);
}

void SharedMeshRenderingData::UpdateVertexBuffer(GfxDevice& device, int stream, const GfxBufferDesc& desc,
                                                 const void* bytes, uint32_t flags, uint32_t stride)
{
    UpdateOrReplaceBuffer(device, m_VertexBuffers[stream].buffer, desc, bytes, flags);
    // CreateMesh leaves the stride out of the description, so it has to be stored even when the
    // buffer is rewritten in place. 100 vertices of 24 bytes and 75 of 32 both make 2400 bytes:
    // same buffer, different stride.
    m_VertexBuffers[stream].stride = stride;
}

uint32_t SharedMeshRenderingData::GetChannelMask() const
{
    return m_VertexFormat != nullptr ? m_VertexFormat->GetChannelMask() : 0;
}

// --- gathering buffers -------------------------------------------------------------------

uint32_t AppendMeshVertexStreams(const SharedMeshRenderingData& data, MeshBuffers& buffers)
{
    // Stops at the first gap, or as soon as AddStream refuses a stream: with streams 0 and 2
    // filled and 1 empty, only stream 0 is added.
    for (const MeshVertexBuffer& stream : data.m_VertexBuffers)
        if (stream.buffer == nullptr || !buffers.AddStream(stream.buffer, stream.stride))
            break;
    return data.GetChannelMask();
}

void CompleteMeshBuffers(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t channels,
                         uint32_t availableChannels, VertexFormat* format, VertexFormat* additionalFormat)
{
    // A texture coordinate after a present one reads that one's data (the
    // declaration says so), so it needs no default stream.
    const uint32_t texCoords = availableChannels & kShaderChannelsTexCoords;
    // The lowest set bit minus one is a mask of the bits below it, and its complement keeps that
    // bit and those above. With binary 0110 the lowest bit is 0010, minus one is 0001, so
    // everything from the second bit up counts as available. A coordinate below the first present
    // one stays missing and can still get a default stream.
    if (texCoords != 0)
        availableChannels |= kShaderChannelsTexCoords & ~((texCoords & (0u - texCoords)) - 1);
    AddDefaultVertexStreams(device, buffers, vertexCount, channels, availableChannels);
    buffers.vertexDeclaration = format != nullptr ? format->GetVertexDeclaration(channels, additionalFormat) : nullptr;
}

namespace
{
// What Mesh::GetMeshBuffers and MeshRenderingData::GetMeshBuffers share.
bool GatherMeshBuffers(const SharedMeshData& mesh, const SharedMeshRenderingData& rendering,
                       const SharedMeshRenderingData* additional, uint32_t channels, MeshBuffers& buffers,
                       bool keepIndexBuffer, bool buffersOnly)
{
    // Needs an uploaded format as well as vertices. The record is cleared here even when
    // keepIndexBuffer is set.
    if (rendering.m_VertexFormat == nullptr || mesh.m_VertexData.m_VertexCount == 0)
    {
        buffers.Clear();
        return false;
    }
    if (!keepIndexBuffer)
        buffers.indexBuffer = rendering.m_IndexBuffer;
    // Streams are appended, so a record reused from an earlier draw has to start again from zero.
    buffers.vertexStreamCount = 0;
    buffers.vertexDeclaration = nullptr;
    uint32_t available = AppendMeshVertexStreams(rendering, buffers);
    VertexFormat* additionalFormat = nullptr;
    // An additional mesh without a buffer in stream 0 is ignored whole: neither its channels nor
    // its format reach the declaration.
    if (additional != nullptr && additional->m_VertexBuffers[0].buffer != nullptr)
    {
        available |= AppendMeshVertexStreams(*additional, buffers);
        additionalFormat = additional->m_VertexFormat;
    }
    if (!buffersOnly)
        CompleteMeshBuffers(GetGfxDevice(), buffers, mesh.m_VertexData.m_VertexCount, channels, available,
                            rendering.m_VertexFormat, additionalFormat);
    // An index buffer kept from the caller counts too, so the answer can be true without any
    // stream.
    return buffers.indexBuffer != nullptr || buffers.vertexStreamCount != 0;
}
}  // namespace

// --- the render-node record -----------------------------------------------------------------

void MeshRenderingData::Init(SharedMeshData* mesh, SharedMeshRenderingData* rendering, SharedMeshData* additionalMesh,
                             SharedMeshRenderingData* additionalRendering, int32_t rendererID)
{
    // Overwrites the pointers without dropping earlier counts, so a record already in use must go
    // through Release first.
    meshData = mesh;
    renderingData = rendering;
    additionalMeshData = additionalMesh;
    additionalRenderingData = additionalRendering;
    rendererInstanceID = rendererID;
    for (LabelledSharedObject* held :
         {static_cast<LabelledSharedObject*>(mesh), static_cast<LabelledSharedObject*>(rendering),
          static_cast<LabelledSharedObject*>(additionalMesh), static_cast<LabelledSharedObject*>(additionalRendering)})
        if (held != nullptr)
            held->AddRef();
}

void MeshRenderingData::Release()
{
    // Takes the same four pointers as Init, so a record named twice is counted twice and dropped
    // twice. The reset afterwards nulls them, which makes a second Release harmless.
    for (LabelledSharedObject* held :
         {static_cast<LabelledSharedObject*>(meshData), static_cast<LabelledSharedObject*>(renderingData),
          static_cast<LabelledSharedObject*>(additionalMeshData),
          static_cast<LabelledSharedObject*>(additionalRenderingData)})
        if (held != nullptr)
            ReleaseSharedObject(held, held->GetMemoryLabel());
    *this = MeshRenderingData();
}

bool MeshRenderingData::GetMeshBuffers(uint32_t channels, MeshBuffers& buffers, bool keepIndexBuffer,
                                       bool buffersOnly) const
{
    if (meshData == nullptr || renderingData == nullptr)
    {
        buffers.Clear();
        return false;
    }
    // The additional mesh data takes no part in the gathering; the vertex count comes from the
    // main mesh alone.
    return GatherMeshBuffers(*meshData, *renderingData, additionalRenderingData, channels, buffers, keepIndexBuffer,
                             buffersOnly);
}

bool MeshRenderingData::GetSubMeshDraw(uint32_t channels, int subMeshIndex, MeshBuffers& buffers,
                                       DrawBuffersRange& range) const
{
    // Reset first, so a false answer or a mesh without sub-meshes leaves a default range, not one
    // from an earlier call.
    range = DrawBuffersRange();
    if (!GetMeshBuffers(channels, buffers))
        return false;
    const dynamic_array<SubMesh>& subMeshes = meshData->m_SubMeshes;
    if (subMeshes.empty())
        return true;
    // Clamps at both ends: with three sub-meshes, -1 gives 0 and 7 gives 2. The empty test above
    // must come first, since size() - 1 would wrap around at zero.
    const size_t index = std::min<size_t>(size_t(std::max(subMeshIndex, 0)), subMeshes.size() - 1);
    range = MakeDrawBuffersRange(GetSubMeshDrawRange(subMeshes[index], IsTessellationActive(GetGfxDevice())));
    return true;
}

bool IsTessellationActive(GfxDevice& device)
{
    return device.IsShaderActive(kShaderStageHull) || device.IsShaderActive(kShaderStageDomain);
}

DrawBuffersRange MakeDrawBuffersRange(const SubMeshDrawRange& draw)
{
    DrawBuffersRange range;
    range.topology = draw.topology;
    range.firstIndexByte = draw.firstByte;
    range.indexCount = draw.indexCount;
    range.firstVertex = draw.firstVertex;
    range.vertexCount = draw.vertexCount;
    return range;
}

// --- the mesh's upload --------------------------------------------------------------------------

void Mesh::CreateMesh()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;  // no device yet: the data stays dirty for the first upload
    // Quad and strip sub-meshes get triangle lists after a copy of the
    // indices; the CPU index data itself stays as it is.
    dynamic_array<uint16_t> converted(kMemTempAlloc);
    bool useConverted = false;
    if ((m_DirtyFlags & kMeshIndicesDirty) != 0 && m_SharedData->GetIndexCount() != 0 &&
        std::any_of(m_SharedData->m_SubMeshes.begin(), m_SharedData->m_SubMeshes.end(), [](const SubMesh& subMesh) {
            return subMesh.topology == kPrimitiveQuads || subMesh.topology == kPrimitiveTriangleStrip;
        }))
    {
        // The conversion is handed the sub-mesh list itself, so the mesh needs its own copy of the
        // shared data first. Unsharing may replace m_SharedData, so the index pointer and `data`
        // are both read after it.
        UnshareMeshData();
        const uint16_t* indices = m_SharedData->GetIndices();
        converted.assign(indices, indices + m_SharedData->GetIndexCount());
        ConvertSubMeshesToTriangleLists(m_SharedData->m_SubMeshes, converted);
        useConverted = true;
    }
    // The device reads bytes of the shared data after this call returns (on
    // the render thread): the upload holds a reference until it has.
    SharedMeshData* data = m_SharedData;
    // Paired with ReleaseSharedData at the end, which must come after the last upload that passes
    // bytes by reference.
    data->AddRef();
    UnshareRenderingData();
    SharedMeshRenderingData& rendering = *m_RenderingData;
    GfxBufferDesc desc;
    desc.usage = (m_DirtyFlags & kMeshDynamic) != 0 ? 1 : 0;
    desc.flags = (m_DirtyFlags & kMeshInternal) != 0 ? 1 : 0;

    if ((m_DirtyFlags & kMeshVerticesDirty) != 0)
    {
        const VertexData& vertices = data->m_VertexData;
        desc.target = kGfxBufferTargetVertex;
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const VertexStreamInfo& stream = vertices.streams[s];
            // Also covers a stream that a former layout used and this one does not: its old buffer
            // is deleted, so draws no longer pick it up.
            if (stream.channelMask == 0 || vertices.m_VertexCount == 0 || vertices.data == nullptr)
            {
                rendering.ReleaseVertexBuffer(*device, s);
                continue;
            }
            // Widened before the multiplication so that the product is computed in 64 bits.
            desc.size = uint64_t(stream.stride) * vertices.m_VertexCount;
            rendering.UpdateVertexBuffer(*device, s, desc, vertices.data + stream.offset, kGfxBufferByReference,
                                         stream.stride);
        }
        VertexChannelsLayout description;
        std::copy(std::begin(vertices.channels), std::end(vertices.channels), description.channels);
        MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
        // Without a format manager the buffers exist but the format is null, and GatherMeshBuffers
        // answers false.
        rendering.m_VertexFormat = formats != nullptr ? formats->GetVertexFormat(description) : nullptr;
    }
    if ((m_DirtyFlags & kMeshIndicesDirty) != 0)
    {
        if (data->GetIndexCount() == 0)
            rendering.ReleaseIndexBuffer(*device);
        else
        {
            desc.target = kGfxBufferTargetIndex;
            // Two bytes per index: 300 unconverted indices take 600 bytes. The converted size is
            // read after the conversion, which can change the number of indices.
            desc.size = 2 * uint64_t(useConverted ? converted.size() : data->GetIndexCount());
            // Converted indices live in this call only: they are copied.
            if (useConverted)
                rendering.UpdateIndexBuffer(*device, desc, converted.data(), 0);
            else
                rendering.UpdateIndexBuffer(*device, desc, data->m_IndexBuffer.data(), kGfxBufferByReference);
        }
    }
    device->ReleaseSharedData(data);
    // Clears only the two upload bits; kMeshDynamic and kMeshInternal stay for the next upload.
    m_DirtyFlags &= ~(kMeshVerticesDirty | kMeshIndicesDirty);
}

void Mesh::UnloadFromGfxDevice()
{
    if (m_RenderingData == nullptr)
        return;
    UnshareRenderingData();
    if (GfxDevice* device = GetUncheckedGfxDevice())
        m_RenderingData->ReleaseBuffers(*device);
    // Makes the next CreateMesh upload everything again. GetMeshBuffers starts that by itself only
    // for a mesh with m_IsReadable or m_KeepVertices set.
    m_DirtyFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
}

bool Mesh::GetMeshBuffers(MeshBuffers& buffers, uint32_t channels, Mesh* additionalStreams, bool keepIndexBuffer)
{
    // Uploads late, at the first request after a change. With neither flag set, the dirty bits are
    // ignored and the buffers already present are used.
    if ((m_IsReadable || m_KeepVertices) && (m_DirtyFlags & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        CreateMesh();
    const SharedMeshRenderingData* additional =
        additionalStreams != nullptr ? &additionalStreams->GetSharedRenderingData() : nullptr;
    // m_RenderingData is read only now because CreateMesh may have replaced it when unsharing.
    return GatherMeshBuffers(*m_SharedData, *m_RenderingData, additional, channels, buffers, keepIndexBuffer, false);
}
