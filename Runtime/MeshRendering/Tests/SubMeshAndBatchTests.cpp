// Sub-mesh triangle lists for the upload, and the vertex packing of dynamic
// batches.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/MeshRendering/Mesh/SubMesh.h"
#include "Runtime/MeshRendering/Mesh/TransformBatchVertices.h"

namespace submesh_and_batch_tests
{
// Checks two routines on small inputs whose exact output is written out by hand or produced a
// second way. ConvertSubMeshesToTriangleLists takes the sub-meshes and the 16-bit index array they
// share, appends triangles to the end of that array and records their place in the sub-mesh.
// TransformBatchVertices packs transformed vertices into tight records;
// GetTransformBatchVertexSize gives the record size beforehand, so the caller can size the buffer.
// The low bits of the packing call's last argument choose the parts, and its upper 32 bits carry
// the colour.
TEST(SubMeshTriangleLists, QuadsAndStripsAppendTheirTriangles)
{
    struct Case
    {
        const char* name;
        int topology;
        std::vector<uint16_t> indices;
        std::vector<uint16_t> added;
    };
    // Every second strip triangle swaps its first two corners to keep the winding: in the strip of
    // four, 1, 2, 3 is written as 2, 1, 3. In the strip 0, 1, 2, 2, 3, 4 the two middle triangles
    // repeat an index and are dropped, yet they still count for the alternation, so the last one
    // comes out as 3, 2, 4.
    const Case cases[] = {
        {"quads", kPrimitiveQuads, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"an incomplete quad is dropped", kPrimitiveQuads, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 0, 2, 3}},
        {"a strip with a repeated index", kPrimitiveTriangleStrip, {0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {"a strip of four", kPrimitiveTriangleStrip, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {"too few quad indices", kPrimitiveQuads, {0, 1, 2}, {}},
        {"lines stay as they are", kPrimitiveLines, {0, 1, 2, 3}, {}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<SubMesh> subMeshes(kMemTempAlloc);
        SubMesh first;  // a triangle before, so the list starts after it
        first.indexCount = 3;
        subMeshes.push_back(first);
        SubMesh tested;
        // Offsets are in bytes: 6 skips the three 16-bit indices of the sub-mesh in front.
        tested.firstByte = 6;
        tested.indexCount = uint32_t(c.indices.size());
        tested.topology = c.topology;
        subMeshes.push_back(tested);
        dynamic_array<uint16_t> indices{0, 1, 2};
        for (uint16_t index : c.indices)
            indices.push_back(index);
        // Taken before the call, because the conversion grows the same array. With eight quad
        // indices it is 3 + 8 = 11, so the converted list must start at byte 22.
        const size_t stored = indices.size();
        ConvertSubMeshesToTriangleLists(subMeshes, indices);
        EXPECT_EQ(std::vector<uint16_t>(indices.begin() + stored, indices.end()), c.added) << c.name;
        EXPECT_EQ(subMeshes[1].convertedIndexCount, c.added.size()) << c.name;
        EXPECT_EQ(subMeshes[1].convertedFirstByte, c.added.empty() ? 0u : stored * 2) << c.name;
        EXPECT_EQ(subMeshes[0].convertedIndexCount, 0u) << c.name;
    }
}

TEST(SubMeshTriangleLists, RangesOutsideTheIndicesAreLeftAlone)
{
    dynamic_array<SubMesh> subMeshes(kMemTempAlloc);
    SubMesh broken;
    // Byte 4 is index 2, so eight indices would end at index 10 of an array of 6.
    broken.firstByte = 4;
    broken.indexCount = 8;  // reaches past the 6 indices there are
    broken.topology = kPrimitiveQuads;
    subMeshes.push_back(broken);
    dynamic_array<uint16_t> indices{0, 1, 2, 3, 4, 5};
    ConvertSubMeshesToTriangleLists(subMeshes, indices);
    EXPECT_EQ(indices.size(), 6u);
    EXPECT_EQ(subMeshes[0].convertedIndexCount, 0u);
}

// --- dynamic batch packing ---------------------------------------------------------

struct SourceVertex
{
    // The tests pass these offsets as plain numbers: the normal at byte 12, the uv at 24, the
    // tangent at 32, 48 bytes in all. Reordering or adding a field means changing those arguments
    // too.
    float position[3];
    float normal[3];
    float uv[2];
    float tangent[4];
};

std::vector<float> Floats(const std::vector<uint8_t>& bytes, size_t first, size_t count)
{
    // The start is a byte offset while the count is in floats. The caller must keep first + count
    // * 4 within the bytes; memcpy reads them without any demand on alignment.
    std::vector<float> values(count);
    std::memcpy(values.data(), bytes.data() + first, count * 4);
    return values;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(x, y, z));
    return matrix;
}

TEST(TransformBatchVertices, WritesThePartsTheSourceAndTheFlagsAskFor)
{
    const SourceVertex source[1] = {{{1, 2, 3}, {0, 1, 0}, {0.25f, 0.75f}, {1, 0, 0, -1}}};
    const uint64_t colour = uint64_t(0xAABBCCDDu) << 32;
    struct Case
    {
        const char* name;
        bool sourceNormal;
        bool sourceTangent;
        bool extra;
        uint32_t flags;
        std::vector<float> floats;  // the floats of the record, colour word and zero bytes as 0
    };
    // The source position is (1, 2, 3) and the matrix moves x by 1, which gives 2, 2, 3. With the
    // first column mirrored, x becomes -1 + 1 = 0. Zero bytes take two floats of the record,
    // between the colour and the extra words.
    const Case cases[] = {
        {"position only", false, false, false, 0, {2, 2, 3}},
        {"source normal and tangent", true, true, false, 0, {2, 2, 3, 0, 1, 0, 1, 0, 0, -1}},
        {"generated normal and tangent", false, false, false, 0x01 | 0x08, {2, 2, 3, 0, 0, 1, 1, 0, 0, 1}},
        {"generated and flipped", false, false, false, 0x01 | 0x08 | 0x20, {2, 2, 3, 0, 0, -1, 1, 0, 0, -1}},
        {"colour, zero bytes and extra words", false, false, true, 0x02 | 0x04, {2, 2, 3, 0, 0, 0, 0.25f, 0.75f}},
        {"a source normal wins over a generated one", true, false, false, 0x01, {2, 2, 3, 0, 1, 0}},
        {"mirrored first column", true, false, false, 0x40, {0, 2, 3, 0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        const size_t size = GetTransformBatchVertexSize(c.sourceNormal, c.sourceTangent, c.flags, c.extra ? 8 : 0);
        // Has to stop the test on a mismatch, since the expected float count decides how much is
        // read back from the buffer.
        ASSERT_EQ(size, c.floats.size() * 4) << c.name;
        std::vector<uint8_t> out(size + 4, 0xEE);
        TransformBatchVertices(out.data(), Translation(1, 0, 0), 1, source, c.sourceNormal ? 12 : -1,
                               c.sourceTangent ? 32 : -1, sizeof(SourceVertex), c.extra ? source[0].uv : nullptr,
                               c.extra ? 8 : 0, sizeof(SourceVertex), colour | c.flags);
        std::vector<float> floats = Floats(out, 0, c.floats.size());
        // The colour directly follows the position here, at byte 12. It is compared as an integer
        // and then zeroed in the copy, so that the float comparison below matches the table.
        if ((c.flags & 0x02) != 0)
        {
            uint32_t word;
            std::memcpy(&word, out.data() + 12, 4);
            EXPECT_EQ(word, 0xAABBCCDDu) << c.name;
            floats[3] = 0;
        }
        EXPECT_EQ(floats, c.floats) << c.name;
        EXPECT_EQ(out[size], 0xEE) << c.name;  // nothing past the record
    }
}

TEST(TransformBatchVertices, NormalsCanUseTheInverseTranspose)
{
    // Scaling x by 2 turns the normal (1, 1, 0) into (2, 1, 0) with the plain matrix and into
    // (0.5, 1, 0) with the inverse transpose. Neither result is normalised.
    const SourceVertex source[1] = {{{0, 0, 0}, {1, 1, 0}, {}, {}}};
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 1, 1));
    std::vector<uint8_t> out(24);
    TransformBatchVertices(out.data(), scale, 1, source, 12, -1, sizeof(SourceVertex), nullptr, 0, 0, 0x10);
    EXPECT_EQ(Floats(out, 12, 3), (std::vector<float>{0.5f, 1, 0}));
    TransformBatchVertices(out.data(), scale, 1, source, 12, -1, sizeof(SourceVertex), nullptr, 0, 0, 0);
    EXPECT_EQ(Floats(out, 12, 3), (std::vector<float>{2, 1, 0}));
}

// Planar sources (position and 8 bytes, 20-byte records) take the vector
// kernels; their output is the general routine's.
TEST(TransformBatchVertices, ThePlanarFastPathGivesTheGeneralOutput)
{
    std::vector<float> source;
    for (int v = 0; v < 5; ++v)
        source.insert(source.end(), {float(v), 0.5f * v, -1.0f, 0.1f * v, 0.2f * v});
    std::vector<float> extras;  // the same 8 bytes, elsewhere: the general routine
    for (int v = 0; v < 5; ++v)
        extras.insert(extras.end(), {0.1f * v, 0.2f * v, 0, 0, 0});
    Matrix4x4f matrix = Translation(3, -2, 1);
    // Elements 0 and 5 lie on the diagonal, so x and y are scaled differently: vertex 1 goes from
    // (1, 0.5, -1) to about (3.7, -1.35, 0).
    matrix.m_Data[0] = 0.7f;
    matrix.m_Data[5] = 1.3f;
    // The flag sets grow from colour alone to a generated normal and then a tangent as well, with
    // the flip bit set in each. The records grow from 24 to 36 to 52 bytes.
    for (uint32_t flags : {0x22u, 0x23u, 0x2Bu})
    {
        const size_t size = GetTransformBatchVertexSize(false, false, flags, 8) * 5;
        std::vector<uint8_t> fast(size), general(size);
        const uint64_t word = (uint64_t(0x11223344u) << 32) | flags;
        TransformBatchVertices(fast.data(), matrix, 5, source.data(), -1, -1, 20, source.data() + 3, 8, 20, word);
        TransformBatchVertices(general.data(), matrix, 5, source.data(), -1, -1, 20, extras.data(), 8, 20, word);
        // Compares bytes, not floats, so even a last-bit rounding difference between the two
        // routines fails.
        EXPECT_EQ(fast, general) << flags;
    }
}
}  // namespace submesh_and_batch_tests
