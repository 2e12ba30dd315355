#pragma once
// SharedMeshData: a mesh's CPU geometry, shared between the mesh, its render
// nodes and a pending upload, and copied on write.
//
// Contract:
// - A thread-shared record with an atomic count that starts at 1 (the
//   creator's) and its memory label; the last release frees it (through
//   ReleaseSharedObject or the device's ReleaseSharedData).
// - Never changed while another holder exists: a writer copies it first
//   (Mesh::UnshareMeshData). Readers on job threads and the render thread
//   read it without locks.
// - The index buffer holds every sub-mesh's indices as uint16 in the
//   machine's byte order, sub-mesh after sub-mesh.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"
#include "Runtime/CoreServices/Strings/PooledString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/MeshRendering/Mesh/SubMesh.h"

// Up to four bone weights and indices of one vertex.
using BoneInfluence = BoneInfluence4;

struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index = 0;  // the vertex it offsets
};
static_assert(sizeof(BlendShapeVertex) == 40);

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

struct MeshBlendShapeChannel
{
    PooledString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
};

struct BlendShapeData
{
    explicit BlendShapeData(MemoryLabel label = kMemDynamicArray) : vertices(label), shapes(label), fullWeights(label)
    {
    }
    bool IsEmpty() const { return vertices.empty() && shapes.empty() && channels.empty() && fullWeights.empty(); }
    void Clear();

    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights;
};

class SharedMeshData : public LabelledSharedObject
{
public:
    explicit SharedMeshData(MemoryLabel label);
    // A copy under `label`: the vertex data with the same channels and
    // layout, every array copied with its own label.
    SharedMeshData(const SharedMeshData& other, MemoryLabel label);

    // 16-bit indices of the index buffer.
    const uint16_t* GetIndices() const { return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data()); }
    uint16_t* GetIndices() { return reinterpret_cast<uint16_t*>(m_IndexBuffer.data()); }
    uint32_t GetIndexCount() const { return uint32_t(m_IndexBuffer.size() / 2); }
    // The largest stored index, -1 without indices.
    int32_t GetMaxIndex() const;

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<BoneInfluence> m_Skin;
};
