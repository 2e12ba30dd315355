#pragma once
// The GPU side of a mesh: SharedMeshRenderingData (its device buffers and
// vertex format) and MeshRenderingData (the mesh record a render node
// carries), with the gathering of buffers and declaration for a draw.
//
// Contract:
// - SharedMeshRenderingData is thread-shared and copied on write like
//   SharedMeshData: a copy holds the same buffer objects; its destructor
//   deletes nothing. Buffers are made, rewritten and deleted only by the
//   mesh, on the main thread, through the device's ordered command stream
//   (Mesh::CreateMesh, Mesh::UnloadFromGfxDevice).
// - A MeshRenderingData holds one count of each record it names, taken by
//   Init and dropped by Release (atomically: nodes may be released on any
//   thread), so a node keeps its mesh's data alive even when the mesh goes.
// - GetMeshBuffers fills a MeshBuffers record: the index buffer, the mesh's
//   vertex streams up to the first empty one, an additional-streams mesh's
//   after them (never more than four), default streams for channels the
//   shader reads and the meshes lack, and the declaration. It answers
//   whether there is anything to draw (an index buffer or a stream).

#include <cstdint>

#include "Runtime/GfxDevice/Buffers/DefaultVertexStreams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/MeshRendering/Mesh/SubMesh.h"

class GfxDevice;
class SharedMeshData;
class VertexFormat;

struct MeshVertexBuffer
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

class SharedMeshRenderingData : public LabelledSharedObject
{
public:
    explicit SharedMeshRenderingData(MemoryLabel label) : LabelledSharedObject(label) {}
    SharedMeshRenderingData(const SharedMeshRenderingData& other, MemoryLabel label);

    // Deletes the index and vertex buffers and forgets the vertex format.
    void ReleaseBuffers(GfxDevice& device);
    void ReleaseIndexBuffer(GfxDevice& device);
    void ReleaseVertexBuffer(GfxDevice& device, int stream);
    // Rewrites the index buffer in place when its description is the same
    // and dynamic; otherwise makes a new one. `flags` as for CreateBuffer.
    void UpdateIndexBuffer(GfxDevice& device, const GfxBufferDesc& desc, const void* bytes, uint32_t flags);
    // The same for the buffer of one vertex stream.
    void UpdateVertexBuffer(GfxDevice& device, int stream, const GfxBufferDesc& desc, const void* bytes, uint32_t flags,
                            uint32_t stride);
    // Channels of the uploaded vertices (0 without a vertex format).
    uint32_t GetChannelMask() const;

    GfxBuffer* m_IndexBuffer = nullptr;
    MeshVertexBuffer m_VertexBuffers[kMaxVertexStreams];
    VertexFormat* m_VertexFormat = nullptr;
};

// Appends a rendering data's vertex streams to `buffers`, up to the first
// empty one (never beyond four); answers the channels they hold.
uint32_t AppendMeshVertexStreams(const SharedMeshRenderingData& data, MeshBuffers& buffers);

// Completes `buffers` for a draw that reads `channels`: default streams and
// the declaration of the format (with the additional format, when given).
// `availableChannels` are the channels the buffers hold.
void CompleteMeshBuffers(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t channels,
                         uint32_t availableChannels, VertexFormat* format, VertexFormat* additionalFormat);

// Whether the device's bound program has a hull or a domain stage (sub-mesh
// ranges are then drawn for tessellation).
bool IsTessellationActive(GfxDevice& device);
// A sub-mesh's draw range as the device's buffer draw takes it (one instance).
DrawBuffersRange MakeDrawBuffersRange(const SubMeshDrawRange& draw);

struct MeshRenderingData
{
    SharedMeshData* meshData = nullptr;
    SharedMeshData* additionalMeshData = nullptr;
    SharedMeshRenderingData* renderingData = nullptr;
    SharedMeshRenderingData* additionalRenderingData = nullptr;
    int32_t rendererInstanceID = 0;
    GfxBuffer* extraBuffers[2] = {};  // always null for mesh renderers

    // Takes a count of each record (the additional ones may be null).
    void Init(SharedMeshData* mesh, SharedMeshRenderingData* rendering, SharedMeshData* additionalMesh,
              SharedMeshRenderingData* additionalRendering, int32_t rendererID);
    // Drops every count taken by Init; the record names nothing afterwards.
    void Release();

    // With `keepIndexBuffer` the record's index buffer is the caller's; with
    // `buffersOnly` no default streams and no declaration are added.
    bool GetMeshBuffers(uint32_t channels, MeshBuffers& buffers, bool keepIndexBuffer = false,
                        bool buffersOnly = false) const;
    // GetMeshBuffers plus the range of the sub-mesh (the index clamped to the
    // last one), converted triangles for quads (strips under tessellation).
    bool GetSubMeshDraw(uint32_t channels, int subMeshIndex, MeshBuffers& buffers, DrawBuffersRange& range) const;
};
