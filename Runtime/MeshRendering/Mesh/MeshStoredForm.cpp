// The stored form of a mesh (see Mesh.h): Mesh::Transfer over every
// backend, the geometry in its two layouts, the vertex arrays of version 5
// and older, and the checks every read ends with.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/CoreServices/Containers/VertexChannelLookup.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/MeshRendering/Mesh/CompressedMesh.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_INSTANTIATE_TRANSFER(Mesh);

namespace
{
// The mesh's own fields carry meta flag 1 in the type tree; the fields of
// the records inside them carry 0.
constexpr TransferMetaFlags kMeshField = kHideInEditorMask;

// Levels 1-3 keep the geometry quantised, except in a copy made through the
// stored form; level 0 and levels without a row of bit counts keep it as it is.
bool UsesCompressedLayout(uint8_t level, uint32_t transferFlags)
{
    return level >= 1 && level <= kMaxMeshCompressionLevel && (transferFlags & kIsCopyingObject) == 0;
}

// Copies `count` elements of an old vertex array into a channel that has the
// default format.
template <class Element>
void CopyIntoChannel(VertexData& vertices, int channel, const dynamic_array<Element>& source)
{
    const ChannelFormatDimension expected = kDefaultVertexChannelFormats.channels[channel];
    const ChannelInfo& info = vertices.channels[channel];
    if (!vertices.HasChannel(channel) || info.format != expected.format || info.dimension != expected.dimension)
        return;
    StrideIterator<Element> out =
        GetVertexChannelIterator<Element>(vertices, channel, ChannelFormat(info.format), info.dimension);
    const size_t count = std::min<size_t>(source.size(), vertices.m_VertexCount);
    for (size_t i = 0; i < count && out.GetPointer() != nullptr; ++i, ++out)
        std::memcpy(out.GetPointer(), &source[i], sizeof(Element));
}
}  // namespace

// --- the frame -------------------------------------------------------------------------

template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    Super::Transfer(transfer);
    UnshareMeshData();
    // Stored colours are in red, green, blue, alpha order. The device's order
    // is that order on this platform, so only the flag leaves for the
    // transfer and comes back after it.
    const bool swizzled = (m_DirtyFlags & kMeshColorsSwizzled) != 0;
    m_DirtyFlags &= ~kMeshColorsSwizzled;

    SharedMeshData& shared = *m_SharedData;
    if (transfer.IsRemapPPtrTransfer())
    {
        // Nothing of a mesh refers to an object; the pass visits the vertex
        // data of the layout in force, which holds no references either.
        VertexData empty(kMemTempAlloc);
        const bool compressed = UsesCompressedLayout(m_MeshCompression, transfer.GetFlags());
        transfer.Transfer(compressed ? empty : shared.m_VertexData, "m_VertexData", kMeshField);
        if (swizzled)
            m_DirtyFlags |= kMeshColorsSwizzled;
        return;
    }

    transfer.Transfer(shared.m_SubMeshes, "m_SubMeshes", kMeshField);
    transfer.Transfer(m_Shapes, "m_Shapes", kMeshField);
    transfer.Transfer(shared.m_BindPose, "m_BindPose", kMeshField);
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kMeshField);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMeshField);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMeshField);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kMeshField);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMeshField);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMeshField);
    transfer.Align();

    TransferGeometry(transfer, UsesCompressedLayout(m_MeshCompression, transfer.GetFlags()));
    if (swizzled)
        m_DirtyFlags |= kMeshColorsSwizzled;

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMeshField);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMeshField);
    // Prepared collision data belongs to a physics module, which this engine
    // does not have: written empty, read and dropped.
    dynamic_array<uint8_t> convex(kMemTempAlloc);
    dynamic_array<uint8_t> triangles(kMemTempAlloc);
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh", kMeshField);
    transfer.Align();
    transfer.Transfer(triangles, "m_BakedTriangleCollisionMesh", kMeshField);
    transfer.Align();

    if (transfer.IsReading())
        CheckStoredData();
}

// --- the geometry --------------------------------------------------------------------------

template <class TransferFunction>
void Mesh::TransferGeometry(TransferFunction& transfer, bool compressed)
{
    SharedMeshData& shared = *m_SharedData;
    if (compressed)
    {
        // The plain fields are stored empty; a read reads them and drops them.
        dynamic_array<uint8_t> indexBuffer(kMemTempAlloc);
        dynamic_array<BoneInfluence> skin(kMemTempAlloc);
        VertexData vertices(kMemTempAlloc);
        transfer.Transfer(indexBuffer, "m_IndexBuffer", kMeshField);
        transfer.Align();
        transfer.Transfer(skin, "m_Skin", kMeshField);
        transfer.Transfer(vertices, "m_VertexData", kMeshField);
        transfer.Align();
        CompressedMesh packed;
        if (transfer.IsWriting())
            packed.Encode(*this, kMeshCompressionBits[m_MeshCompression]);
        transfer.Transfer(packed, "m_CompressedMesh", kMeshField);
        if (transfer.IsReading() && WasFieldStored(transfer))
            packed.Decode(*this);
        return;
    }

    TransferIndexBufferInMachineOrder(transfer, shared.m_IndexBuffer, "m_IndexBuffer", kMeshField);
    transfer.Transfer(shared.m_Skin, "m_Skin", kMeshField);
    if (transfer.IsReading() && transfer.IsStoredVersionAtMost(5))
    {
        TransferOldVertexArrays(transfer);
        transfer.Align();
    }
    else
        TransferVertexDataInMachineOrder(transfer, shared.m_VertexData, "m_VertexData", kMeshField);
    CompressedMesh empty;
    transfer.Transfer(empty, "m_CompressedMesh", kMeshField);
}

// Meshes of version 5 and older kept their vertices in six arrays: the
// channels follow the arrays that hold something, with the default formats
// for new channels, and each array fills its channel when the channel has
// the default format.
template <class TransferFunction>
void Mesh::TransferOldVertexArrays(TransferFunction& transfer)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv0(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    transfer.Transfer(positions, "m_Vertices", kMeshField);
    transfer.Transfer(uv0, "m_UV", kMeshField);
    transfer.Transfer(uv1, "m_UV1", kMeshField);
    transfer.Transfer(tangents, "m_Tangents", kMeshField);
    transfer.Transfer(normals, "m_Normals", kMeshField);
    transfer.Transfer(colors, "m_Colors", kMeshField);

    const uint32_t count = uint32_t(positions.size());
    uint32_t channels = 0;
    channels |= positions.empty() ? 0 : (1u << kShaderChannelVertex);
    channels |= normals.empty() ? 0 : (1u << kShaderChannelNormal);
    channels |= colors.empty() ? 0 : (1u << kShaderChannelColor);
    channels |= uv0.empty() ? 0 : (1u << kShaderChannelTexCoord0);
    channels |= uv1.empty() ? 0 : (1u << kShaderChannelTexCoord1);
    channels |= tangents.empty() ? 0 : (1u << kShaderChannelTangent);
    if (count != GetVertexCount() || channels != GetChannelsMask())
        ResizeVertices(count, channels, 0, kDefaultVertexChannelFormats, GetStreamsLayoutForResize());

    VertexData& vertices = m_SharedData->m_VertexData;
    CopyIntoChannel(vertices, kShaderChannelVertex, positions);
    CopyIntoChannel(vertices, kShaderChannelNormal, normals);
    CopyIntoChannel(vertices, kShaderChannelTexCoord0, uv0);
    CopyIntoChannel(vertices, kShaderChannelTexCoord1, uv1);
    CopyIntoChannel(vertices, kShaderChannelTangent, tangents);
    CopyIntoChannel(vertices, kShaderChannelColor, colors);
}

// --- checks after a read ------------------------------------------------------------------------

void Mesh::CheckStoredData()
{
    SharedMeshData& shared = *m_SharedData;
    VertexData& vertices = shared.m_VertexData;
    // Vertex bytes the vertex data refused (it reported why) leave no vertices.
    if (vertices.m_VertexCount != 0 && vertices.data == nullptr)
    {
        VertexData empty(GetMemoryLabel());
        vertices.Swap(empty);
    }
    if (vertices.m_VertexCount > kMaxVertexCount)
    {
        ErrorStringObjectFormat(GetInstanceID(),
                                "Mesh '%s' has %u vertices; a mesh holds at most %u; its vertices are dropped",
                                GetName(), vertices.m_VertexCount, kMaxVertexCount);
        VertexData empty(GetMemoryLabel());
        vertices.Swap(empty);
    }
    const uint32_t vertexCount = vertices.m_VertexCount;
    if (!shared.m_Skin.empty() && shared.m_Skin.size() != vertexCount)
    {
        ErrorStringObjectFormat(GetInstanceID(), "Mesh '%s' has %u skin entries for %u vertices; its skin is dropped",
                                GetName(), unsigned(shared.m_Skin.size()), vertexCount);
        shared.m_Skin.clear_dealloc();
    }

    const size_t indexBytes = shared.m_IndexBuffer.size();
    bool damaged = false;
    for (SubMesh& subMesh : shared.m_SubMeshes)
    {
        bool sound = subMesh.topology >= kPrimitiveTriangles && subMesh.topology < kPrimitiveTypeCount &&
                     IsSubMeshRangeValid(subMesh, indexBytes) &&
                     uint64_t(subMesh.firstVertex) + subMesh.vertexCount <= vertexCount;
        if (sound && subMesh.indexCount != 0)
        {
            const uint16_t* indices = shared.GetIndices() + subMesh.firstByte / 2;
            sound = *std::max_element(indices, indices + subMesh.indexCount) < vertexCount;
        }
        if (sound)
            continue;
        damaged = true;
        subMesh.firstByte = uint32_t(std::min<size_t>(subMesh.firstByte, indexBytes) & ~size_t(1));
        subMesh.indexCount = 0;
        subMesh.firstVertex = 0;
        subMesh.vertexCount = 0;
        if (subMesh.topology < kPrimitiveTriangles || subMesh.topology >= kPrimitiveTypeCount)
            subMesh.topology = kPrimitiveTriangles;
    }
    if (damaged)
        ErrorStringObjectFormat(GetInstanceID(),
                                "Mesh '%s' has sub-meshes outside its index or vertex data; they are left empty",
                                GetName());
}
