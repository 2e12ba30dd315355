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
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Strings/PooledString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/MeshRendering/Mesh/SubMesh.h"

// Up to four bone weights and indices of one vertex. Stored as
// "BoneInfluence": weight[0] to weight[3] ("float"), then boneIndex[0] to
// boneIndex[3] ("int"), 32 bytes.
using BoneInfluence = BoneInfluence4;

template <>
struct SerializeTraits<BoneInfluence4>
{
    static const char* GetTypeString() { return "BoneInfluence"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMatchTypeName = false;
    static constexpr size_t kMinimumStoredSize = 32;
    static constexpr bool kMightContainPPtr = false;
    static constexpr bool kStoredAsMemoryImage = true;
    template <class TransferFunction>
    static void Transfer(BoneInfluence4& data, TransferFunction& transfer)
    {
        static constexpr const char* kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
        static constexpr const char* kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.weight[i], kWeights[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(data.boneIndex[i], kBones[i]);
    }
};
static_assert(sizeof(BoneInfluence4) == 32, "a bone influence is stored as its 32 bytes");

// The stored forms below are those of the mesh's blend shapes ("BlendShapeData"
// and its records, each version 1); every field carries meta flags 0.
struct BlendShapeVertex
{
    DECLARE_SERIALIZE(BlendShapeVertex)
    static constexpr size_t kMinimumStoredSize = 40;
    static constexpr bool kStoredAsMemoryImage = true;

    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index = 0;  // the vertex it offsets
};
static_assert(sizeof(BlendShapeVertex) == 40);

// 12 bytes in a file: the two flags are followed by padding to 4.
struct MeshBlendShape
{
    DECLARE_SERIALIZE(MeshBlendShape)
    static constexpr size_t kMinimumStoredSize = 12;

    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

struct MeshBlendShapeChannel
{
    DECLARE_SERIALIZE(MeshBlendShapeChannel)
    static constexpr size_t kMinimumStoredSize = 16;

    PooledString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
};

struct BlendShapeData
{
    DECLARE_SERIALIZE(BlendShapeData)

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

// --- stored forms ------------------------------------------------------------------

// The index bytes and the vertex data of a stored form are kept in this
// machine's byte order: data of the other order is swapped after a read
// (when the field was stored) and written from a swapped copy. Each is
// followed by an alignment to 4.
template <class TransferFunction>
void TransferIndexBufferInMachineOrder(TransferFunction& transfer, dynamic_array<uint8_t>& indexBuffer,
                                       const char* name, TransferMetaFlags flags)
{
    auto swapPairs = [](dynamic_array<uint8_t>& bytes) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    };
    if (transfer.IsWriting() && transfer.ConvertEndianess())
    {
        dynamic_array<uint8_t> swapped(kMemTempAlloc);
        swapped.assign(indexBuffer.begin(), indexBuffer.end());
        swapPairs(swapped);
        transfer.Transfer(swapped, name, flags);
    }
    else
    {
        transfer.Transfer(indexBuffer, name, flags);
        if (transfer.IsReading() && transfer.ConvertEndianess() && WasFieldStored(transfer))
            swapPairs(indexBuffer);
    }
    transfer.Align();
}

template <class TransferFunction>
void TransferVertexDataInMachineOrder(TransferFunction& transfer, VertexData& vertices, const char* name,
                                      TransferMetaFlags flags)
{
    if (transfer.IsWriting() && transfer.ConvertEndianess())
    {
        VertexData swapped(vertices, vertices.GetChannelMask(), kMemTempAlloc);
        swapped.SwapEndianness();
        transfer.Transfer(swapped, name, flags);
    }
    else
    {
        transfer.Transfer(vertices, name, flags);
        if (transfer.IsReading() && transfer.ConvertEndianess() && WasFieldStored(transfer))
            vertices.SwapEndianness();
    }
    transfer.Align();
}

template <class TransferFunction>
void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    TRANSFER(vertex);
    TRANSFER(normal);
    TRANSFER(tangent);
    TRANSFER(index);
}

template <class TransferFunction>
void MeshBlendShape::Transfer(TransferFunction& transfer)
{
    TRANSFER(firstVertex);
    TRANSFER(vertexCount);
    TRANSFER(hasNormals);
    TRANSFER(hasTangents);
    transfer.Align();
}

template <class TransferFunction>
void MeshBlendShapeChannel::Transfer(TransferFunction& transfer)
{
    core::string text(name.c_str());
    transfer.Transfer(text, "name");
    if (transfer.IsReading() && std::strcmp(text.c_str(), name.c_str()) != 0)
        name.Assign(text.c_str(), kMemString);
    TRANSFER(nameHash);
    TRANSFER(frameIndex);
    TRANSFER(frameCount);
}

template <class TransferFunction>
void BlendShapeData::Transfer(TransferFunction& transfer)
{
    TRANSFER(vertices);
    TRANSFER(shapes);
    TRANSFER(channels);
    TRANSFER(fullWeights);
}
