/*
 * Builds the bytes a stored mesh is expected to have and compares two meshes part by part. Golden
 * grows one byte vector, and its appending calls return the object itself, so a chain of them
 * reads in the order the fields are stored. The empty-record builders are such chains, and
 * EmptyCompressedMesh joins them into the block that an uncompressed mesh carries too. FloatsOf
 * and IndicesOf copy a mesh's geometry into plain vectors that a failed check can print, and
 * ExpectSameMesh uses the latter among its comparisons.
 */
#pragma once
// What the tests of the mesh's stored form share: annotated golden bytes,
// meshes with every kind of data, and comparisons of two meshes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/MeshRendering/Mesh/CompressedMesh.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"

namespace mesh_stored_form_test
{
// Expected stored bytes, written field by field (little-endian).
class Golden
{
public:
    Golden& U32(uint32_t value) { return Raw(&value, 4); }
    Golden& I32(int32_t value) { return Raw(&value, 4); }
    Golden& F32(float value) { return Raw(&value, 4); }
    Golden& U16(uint16_t value) { return Raw(&value, 2); }
    Golden& U8(uint8_t value) { return Raw(&value, 1); }
    Golden& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
            F32(value);
        return *this;
    }
    Golden& Zeros(size_t count)
    {
        m_Bytes.insert(m_Bytes.end(), count, 0);
        return *this;
    }
    Golden& Bytes(std::initializer_list<uint8_t> bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes);
        return *this;
    }
    Golden& Append(const Golden& other)
    {
        m_Bytes.insert(m_Bytes.end(), other.m_Bytes.begin(), other.m_Bytes.end());
        return *this;
    }
    // Zero bytes up to the next multiple of 4.
    Golden& Align()
    {
        // The padding counts from the start of this object's own bytes, not from the place they
        // are later appended at. A part that aligns itself, such as an empty record, must
        // therefore be appended at a multiple of 4, or its padding will be wrong there.
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    // Copies the value as it lies in memory, so the bytes come out little-endian on a
    // little-endian host.
    Golden& Raw(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

// An empty float record: count, range, start, no bytes, bit size 0, padding.
inline Golden EmptyFloatRecord()
{
    // Four words, the bit size byte and three bytes of padding: 20 bytes.
    return Golden().U32(0).F32(0).F32(0).U32(0).U8(0).Align();
}
// An empty integer record.
inline Golden EmptyIntRecord()
{
    // Two words, one byte and three bytes of padding: 12 bytes, as there is no range or start.
    return Golden().U32(0).U32(0).U8(0).Align();
}
// A CompressedMesh with nothing in it.
inline Golden EmptyCompressedMesh()
{
    // Five float records of 20 bytes, five integer records of 12 and the last word make 164 bytes.
    Golden g;
    for (int i = 0; i < 4; ++i)  // m_Vertices, m_UV, m_Normals, m_Tangents
        g.Append(EmptyFloatRecord());
    g.Append(EmptyIntRecord());    // m_Weights
    g.Append(EmptyIntRecord());    // m_NormalSigns
    g.Append(EmptyIntRecord());    // m_TangentSigns
    g.Append(EmptyFloatRecord());  // m_FloatColors
    g.Append(EmptyIntRecord());    // m_BoneIndices
    g.Append(EmptyIntRecord());    // m_Triangles
    return g.U32(0);               // m_UVInfo
}

inline std::vector<float> FloatsOf(const Mesh& mesh, int channel)
{
    const VertexData& vertices = mesh.GetVertexData();
    std::vector<float> out;
    // An absent channel and one of another format both give an empty vector, so a comparison
    // proves something only when one side is known to hold values.
    if (!vertices.HasChannel(channel) || vertices.channels[channel].format != kChannelFormatFloat)
        return out;
    for (uint32_t v = 0; v < vertices.m_VertexCount; ++v)
    {
        uint32_t stride = 0;
        // The address is asked for again at each vertex, so the reported stride goes unused.
        const uint8_t* element = vertices.GetChannelData(channel, v, stride);
        for (int c = 0; c < vertices.channels[channel].dimension; ++c)
        {
            float value;
            std::memcpy(&value, element + 4 * c, 4);
            out.push_back(value);
        }
    }
    return out;
}

inline std::vector<uint16_t> IndicesOf(const Mesh& mesh)
{
    const SharedMeshData& shared = mesh.GetSharedMeshData();
    return std::vector<uint16_t>(shared.GetIndices(), shared.GetIndices() + shared.GetIndexCount());
}

// The whole CPU state a stored form carries, compared exactly.
inline void ExpectSameMesh(const Mesh& a, const Mesh& b)
{
    // Blend shapes are not compared here; the test fixture has ExpectSameShapes for them.
    EXPECT_STREQ(a.GetName(), b.GetName());
    const SharedMeshData& sa = a.GetSharedMeshData();
    const SharedMeshData& sb = b.GetSharedMeshData();
    const VertexData& va = sa.m_VertexData;
    const VertexData& vb = sb.m_VertexData;
    EXPECT_EQ(va.m_CurrentChannels, vb.m_CurrentChannels);
    EXPECT_EQ(va.m_VertexCount, vb.m_VertexCount);
    // Sizes are asserted ahead of each memcmp, which reads the first mesh's length from both
    // sides. A failed ASSERT leaves this function, but the calling test goes on.
    ASSERT_EQ(va.m_DataSize, vb.m_DataSize);
    EXPECT_TRUE(std::equal(std::begin(va.channels), std::end(va.channels), vb.channels));
    if (va.m_DataSize != 0)
    {
        EXPECT_EQ(std::memcmp(va.data, vb.data, va.m_DataSize), 0);
    }
    EXPECT_EQ(IndicesOf(a), IndicesOf(b));
    ASSERT_EQ(sa.m_SubMeshes.size(), sb.m_SubMeshes.size());
    for (size_t i = 0; i < sa.m_SubMeshes.size(); ++i)
    {
        const SubMesh& x = sa.m_SubMeshes[i];
        const SubMesh& y = sb.m_SubMeshes[i];
        EXPECT_EQ(x.firstByte, y.firstByte);
        EXPECT_EQ(x.indexCount, y.indexCount);
        EXPECT_EQ(x.topology, y.topology);
        EXPECT_EQ(x.firstVertex, y.firstVertex);
        EXPECT_EQ(x.vertexCount, y.vertexCount);
        EXPECT_EQ(x.localAABB, y.localAABB);
    }
    ASSERT_EQ(sa.m_Skin.size(), sb.m_Skin.size());
    if (!sa.m_Skin.empty())
    {
        EXPECT_EQ(std::memcmp(sa.m_Skin.data(), sb.m_Skin.data(), sa.m_Skin.size() * sizeof(BoneInfluence)), 0);
    }
    ASSERT_EQ(sa.m_BindPose.size(), sb.m_BindPose.size());
    if (!sa.m_BindPose.empty())
    {
        EXPECT_EQ(std::memcmp(sa.m_BindPose.data(), sb.m_BindPose.data(), sa.m_BindPose.size() * 64), 0);
    }
    EXPECT_EQ(std::vector<uint32_t>(a.m_BoneNameHashes.begin(), a.m_BoneNameHashes.end()),
              std::vector<uint32_t>(b.m_BoneNameHashes.begin(), b.m_BoneNameHashes.end()));
    EXPECT_EQ(a.m_RootBoneNameHash, b.m_RootBoneNameHash);
    EXPECT_EQ(a.m_MeshCompression, b.m_MeshCompression);
    EXPECT_EQ(a.m_MeshUsageFlags, b.m_MeshUsageFlags);
    EXPECT_EQ(a.GetIsReadable(), b.GetIsReadable());
    EXPECT_EQ(a.GetBounds(), b.GetBounds());
}
}  // namespace mesh_stored_form_test
