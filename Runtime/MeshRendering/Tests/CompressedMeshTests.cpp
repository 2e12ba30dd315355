// The compressed mesh: what each channel encodes to, how it decodes, the
// skin weights, the older texture-coordinate layout, and the records that are
// refused as corrupt.

#include <cmath>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Tests/MeshStoredFormTestSupport.h"

using namespace mesh_test_support;
using namespace mesh_stored_form_test;

namespace compressed_mesh_tests
{
// Fixture for round trips: build a mesh, encode it, check or damage the packed form, and decode it
// into another mesh.
class CompressedMeshTest : public MeshTest
{
protected:
    // A mesh of `count` vertices on a line, with positions only.
    static Mesh& MakeLine(uint32_t count)
    {
        Mesh& mesh = MakeMesh();
        std::vector<Vector3f> positions;
        for (uint32_t i = 0; i < count; ++i)
            positions.push_back(Vector3f(float(i), 0, 0));
        mesh.SetVertices(positions.data(), count);
        return mesh;
    }

    // The level is an index into the table of bit sizes, and nothing here checks its range.
    static CompressedMesh Encode(const Mesh& mesh, int level)
    {
        CompressedMesh packed;
        packed.Encode(mesh, kMeshCompressionBits[level]);
        return packed;
    }

    static void SetSkin(Mesh& mesh, std::vector<BoneInfluence> skin)
    {
        // The skin is written straight into the shared data, so the mesh must first have its own
        // copy; otherwise meshes sharing that data would change too.
        mesh.UnshareMeshData();
        mesh.GetSharedMeshData().m_Skin.assign(skin.data(), skin.data() + skin.size());
    }
};

BoneInfluence Influence(float w0, float w1, float w2, float w3)
{
    // The bone numbers differ from the slot numbers, so a decoder that mixed up the two would be
    // noticed.
    return BoneInfluence{{w0, w1, w2, w3}, {10, 11, 12, 13}};
}

// Unpack writes m_NumItems values, so the vector is sized to that count first.
std::vector<uint32_t> Unpacked(const PackedBitVector& packed)
{
    std::vector<uint32_t> values(packed.m_NumItems);
    packed.Unpack(values.data());
    return values;
}

TEST_F(CompressedMeshTest, TextureCoordinateBitsFollowTheirRange)
{
    struct Row
    {
        const char* name;
        float high;
        int level;
        int bits;
    };
    // The width depends on the level as well as on the range, so the bit counts cannot be compared
    // between rows. The last range is so small that no bits are left for it.
    const Row rows[] = {
        {"0 to 4 at level 2", 4.0f, 2, 12},
        {"0 to 0.25 at level 1", 0.25f, 1, 14},
        {"0 to 1/300 at level 3", 1.0f / 300.0f, 3, 0},
    };
    for (const Row& row : rows)
    {
        Mesh& mesh = MakeLine(2);
        // Both ends of the range occur in both components, so the packed range is exactly 0 to
        // high.
        const float uv[4] = {0, row.high, row.high, 0};
        mesh.SetUv(0, uv, 2, 2);
        const CompressedMesh packed = Encode(mesh, row.level);
        EXPECT_EQ(packed.m_UV.m_BitSize, row.bits) << row.name;
        EXPECT_EQ(packed.m_UV.m_NumItems, 4u) << row.name;
        Mesh& decoded = MakeMesh();
        ASSERT_TRUE(packed.Decode(decoded)) << row.name;
        const std::vector<float> back = FloatsOf(decoded, kShaderChannelTexCoord0);
        ASSERT_EQ(back.size(), 4u) << row.name;
        // With no bits there is nothing stored per value: the data is empty and all four floats
        // come back as the start of the range.
        if (row.bits == 0)
        {
            EXPECT_TRUE(packed.m_UV.m_Data.empty()) << row.name;
            EXPECT_EQ(back, std::vector<float>(4, packed.m_UV.m_Start)) << row.name;
        }
        else
        {
            // The tolerance is wider than one step: 12 bits over 0 to 4 step by about 0.00098,
            // against an allowed 0.004. The value 0 is the start of the range, so the next check
            // can be exact.
            EXPECT_NEAR(back[1], row.high, row.high / 1000) << row.name;
            EXPECT_EQ(back[0], 0.0f) << row.name;
        }
    }
}

TEST_F(CompressedMeshTest, TextureCoordinateSetsAreDescribedByTheirDimensions)
{
    Mesh& mesh = MakeLine(3);
    const float uv0[6] = {0, 0, 1, 1, 0.5f, 0.5f};
    const float uv1[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    mesh.SetUv(0, uv0, 2, 3);
    mesh.SetUv(1, uv1, 3, 3);
    const CompressedMesh packed = Encode(mesh, 1);
    // Each set takes four bits, the first set in the lowest ones: 5 for two components and 6 for
    // three give 0x65.
    EXPECT_EQ(packed.m_UVInfo, 0x65u);  // set 0: 4 | (2 - 1); set 1: 4 | (3 - 1)
    // Both sets share one vector: 3 vertices times 2 floats plus 3 times 3.
    EXPECT_EQ(packed.m_UV.m_NumItems, 15u);
    Mesh& decoded = MakeMesh();
    ASSERT_TRUE(packed.Decode(decoded));
    EXPECT_EQ(decoded.GetVertexData().channels[kShaderChannelTexCoord1].dimension, 3);
    const std::vector<float> set1 = FloatsOf(decoded, kShaderChannelTexCoord1);
    ASSERT_EQ(set1.size(), 9u);
    // Element 8 is the third component of the third vertex, the last value stored; a wrong offset
    // for the second set would show here.
    EXPECT_NEAR(set1[8], 2.0f, 1e-3f);
}

TEST_F(CompressedMeshTest, TheOlderTextureCoordinateLayoutHoldsOneOrTwoSets)
{
    // With two vertices, 4 values are one set of pairs and 8 values are two.
    for (uint32_t values : {4u, 8u})
    {
        // Two vertices; m_UVInfo 0 with 2n values is one set, with 4n two.
        const Mesh& source = MakeLine(2);
        CompressedMesh packed = Encode(source, 2);
        std::vector<float> uv(values);
        for (uint32_t i = 0; i < values; ++i)
            uv[i] = float(i) / 8.0f;
        // The encoder's own vector is replaced by hand-made values at 16 bits, and the info word
        // is then set to 0, which leaves the value count alone to tell the number of sets.
        packed.m_UV.Pack(uv.data(), int(values), values * 4, 1, 16, false);
        packed.m_UVInfo = 0;
        Mesh& decoded = MakeMesh();
        ASSERT_TRUE(packed.Decode(decoded));
        EXPECT_TRUE(decoded.GetVertexData().HasChannel(kShaderChannelTexCoord0)) << values;
        EXPECT_EQ(decoded.GetVertexData().HasChannel(kShaderChannelTexCoord1), values == 8) << values;
        EXPECT_EQ(decoded.GetVertexData().channels[kShaderChannelTexCoord0].dimension, 2) << values;
    }
}

TEST_F(CompressedMeshTest, NormalsAndTangentsDecodeFromTwoComponentsAndSigns)
{
    Mesh& mesh = MakeLine(3);
    const Vector3f normals[3] = {{1, 0, 0}, {0, 0.6f, 0.8f}, {0, 0.6f, -0.8f}};
    // The cases are chosen for their signs: normal z is zero, positive and negative, and tangent w
    // is 0, 1 and -1.
    const Vector4f tangents[3] = {{1, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, -1}};
    mesh.SetNormals(normals, 3);
    mesh.SetTangents(tangents, 3);
    const CompressedMesh packed = Encode(mesh, 1);
    EXPECT_EQ(Unpacked(packed.m_NormalSigns), (std::vector<uint32_t>{0, 1, 0}));
    // Two signs per vertex, z before w: (z 0, w 0) gives 0 0, (z 0, w 1) gives 0 1 and (z 1, w -1)
    // gives 1 0.
    EXPECT_EQ(Unpacked(packed.m_TangentSigns), (std::vector<uint32_t>{0, 0, 0, 1, 1, 0}));
    Mesh& decoded = MakeMesh();
    ASSERT_TRUE(packed.Decode(decoded));
    const std::vector<float> n = FloatsOf(decoded, kShaderChannelNormal);
    // z exactly 0 stores sign 0: it comes back as minus the square root, never positive.
    EXPECT_TRUE(std::signbit(n[2]));
    // The missing component is rebuilt from unit length: with x 0 and y 0.6, z is the root of 1 -
    // 0.36, which is 0.8, and the stored sign chooses its side. The tolerance covers the quantised
    // x and y.
    EXPECT_NEAR(n[5], 0.8f, 0.01f);
    EXPECT_NEAR(n[8], -0.8f, 0.01f);
    const std::vector<float> t = FloatsOf(decoded, kShaderChannelTangent);
    EXPECT_EQ(t[3], -1.0f);  // w 0 decodes to -1
    EXPECT_EQ(t[7], 1.0f);
    EXPECT_EQ(t[11], -1.0f);
}

TEST_F(CompressedMeshTest, ADirectionOutsideTheUnitCircleIsNormalised)
{
    const Mesh& source = MakeLine(1);
    CompressedMesh packed = Encode(source, 1);
    // 0.64 + 0.64 is 1.28, so no real z fits. The pair is divided by the root of 1.28, which turns
    // 0.8 into about 0.7071, and z becomes 0 although its sign bit asks for a positive value.
    const float xy[2] = {0.8f, 0.8f};
    const uint32_t sign = 1;
    // Packed by hand, because a mesh with unit normals would not give such a pair.
    packed.m_Normals.Pack(xy, 2, 8, 1, 8, false);
    packed.m_NormalSigns.Pack(&sign, 1);
    Mesh& decoded = MakeMesh();
    ASSERT_TRUE(packed.Decode(decoded));
    const std::vector<float> n = FloatsOf(decoded, kShaderChannelNormal);
    EXPECT_NEAR(n[0], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(n[1], std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(n[2], 0.0f);
}

TEST_F(CompressedMeshTest, ColoursDecodeToBytesOrToFloatsOutsideZeroToOne)
{
    Mesh& bytes = MakeLine(2);
    // The components lie between 0 and 1 once divided by 255 (51 is 0.2, 102 is 0.4), so the
    // decoder may choose the byte format.
    const ColorRGBA32 colors[2] = {{255, 0, 51, 255}, {0, 102, 255, 0}};
    bytes.SetColors32(colors, 2);
    Mesh& decoded = MakeMesh();
    ASSERT_TRUE(Encode(bytes, 1).Decode(decoded));
    ASSERT_EQ(decoded.GetVertexData().channels[kShaderChannelColor].format, kChannelFormatColor);
    uint32_t stride = 0;
    const uint8_t* first = decoded.GetVertexData().GetChannelData(kShaderChannelColor, 0, stride);
    // The four bytes of the first vertex must match exactly; a colour off by one step fails.
    EXPECT_EQ(std::vector<uint8_t>(first, first + 4), (std::vector<uint8_t>{255, 0, 51, 255}));

    Mesh& bright = MakeLine(2);
    // One component of 2 is enough to make the whole channel decode as floats, including the
    // values that would have fitted in a byte.
    const ColorRGBAf hdr[2] = {{2, 0, 0, 1}, {0, 0.5f, 0, 1}};
    bright.SetColors(hdr, 2);
    Mesh& decodedBright = MakeMesh();
    ASSERT_TRUE(Encode(bright, 1).Decode(decodedBright));
    ASSERT_EQ(decodedBright.GetVertexData().channels[kShaderChannelColor].format, kChannelFormatFloat);
    // 2 is the top of the packed range, so it is compared exactly.
    EXPECT_EQ(FloatsOf(decodedBright, kShaderChannelColor)[0], 2.0f);
}

// The weights of a vertex add up to 31, and a vertex ends when its stored weights reach that sum.
// With four bones three weights are stored and the last is the remainder: 12 + 9 + 6 is 27, so the
// fourth is 4, while all four bone indices are kept.
TEST_F(CompressedMeshTest, SkinWeightsQuantiseToThirtyOneAndComeBack)
{
    struct Row
    {
        const char* name;
        BoneInfluence influence;
        std::vector<uint32_t> weights;
        std::vector<uint32_t> bones;
        BoneInfluence decoded;
    };
    // In the halves row 15 is followed by 16, not by a second 15, so the sum still reaches 31. A
    // vertex without weight is stored as fully bound to its first bone. Slots that were not stored
    // decode to weight 0 and bone 0, so bones 11 to 13 do not come back for them.
    const Row rows[] = {
        {"one bone", Influence(1, 0, 0, 0), {31}, {10}, {{1, 0, 0, 0}, {10, 0, 0, 0}}},
        {"two halves",
         Influence(0.5f, 0.5f, 0, 0),
         {15, 16},
         {10, 11},
         {{15 / 31.0f, 16 / 31.0f, 0, 0}, {10, 11, 0, 0}}},
        {"four bones",
         Influence(0.4f, 0.3f, 0.2f, 0.1f),
         {12, 9, 6},
         {10, 11, 12, 13},
         {{12 / 31.0f, 9 / 31.0f, 6 / 31.0f, 4 / 31.0f}, {10, 11, 12, 13}}},
        {"no weight", Influence(0, 0, 0, 0), {31}, {10}, {{1, 0, 0, 0}, {10, 0, 0, 0}}},
    };
    for (const Row& row : rows)
    {
        Mesh& mesh = MakeLine(1);
        SetSkin(mesh, {row.influence});
        const CompressedMesh packed = Encode(mesh, 2);
        EXPECT_EQ(Unpacked(packed.m_Weights), row.weights) << row.name;
        EXPECT_EQ(Unpacked(packed.m_BoneIndices), row.bones) << row.name;
        Mesh& decoded = MakeMesh();
        ASSERT_TRUE(packed.Decode(decoded)) << row.name;
        const auto& skin = decoded.GetSharedMeshData().m_Skin;
        ASSERT_EQ(skin.size(), 1u) << row.name;
        for (int s = 0; s < 4; ++s)
        {
            // The weights come back as n / 31, not as the values that went in: 0.5 returns as 15 /
            // 31 and 16 / 31.
            EXPECT_FLOAT_EQ(skin[0].weight[s], row.decoded.weight[s]) << row.name << " slot " << s;
            EXPECT_EQ(skin[0].boneIndex[s], row.decoded.boneIndex[s]) << row.name << " slot " << s;
        }
    }
}

TEST_F(CompressedMeshTest, WithoutWeightsAnExistingSkinIsOnlyResized)
{
    // Three positions and no skin: the packed form holds no weights, while the target below starts
    // with two vertices and a skin of its own.
    const Mesh& source = MakeLine(3);
    const CompressedMesh packed = Encode(source, 1);
    Mesh& target = MakeLine(2);
    SetSkin(target, {Influence(1, 0, 0, 0), Influence(0.5f, 0.5f, 0, 0)});
    ASSERT_TRUE(packed.Decode(target));
    const auto& skin = target.GetSharedMeshData().m_Skin;
    ASSERT_EQ(skin.size(), 3u);
    // The two old influences keep their values, and the third, added to match the new vertex
    // count, is zero.
    EXPECT_EQ(skin[1].weight[1], 0.5f);
    EXPECT_EQ(skin[2].weight[0], 0.0f);

    // A mesh that had no skin does not gain one from the resize.
    Mesh& bare = MakeMesh();
    ASSERT_TRUE(packed.Decode(bare));
    EXPECT_TRUE(bare.GetSharedMeshData().m_Skin.empty());
}

TEST_F(CompressedMeshTest, PositionsShareOneRange)
{
    // 0 to 1023 at level 3 (10 bits): every coordinate comes back whole.
    Mesh& mesh = MakeMesh();
    std::vector<Vector3f> positions;
    // Over 342 vertices x runs from 0 to 1023 (3 * 341), so 10 bits give steps of exactly 1. The
    // remainder matters for y: its last value would be 1024, which would widen the range and make
    // the steps fractional, and it wraps to 0. z covers 682 to 1023 alone, so a range of its own
    // would have another step.
    for (int i = 0; i < 342; ++i)
        positions.push_back(Vector3f(float(3 * i % 1024), float((3 * i + 1) % 1024), float(1023 - i)));
    mesh.SetVertices(positions.data(), uint32_t(positions.size()));
    Mesh& decoded = MakeMesh();
    ASSERT_TRUE(Encode(mesh, 3).Decode(decoded));
    // Compared without a tolerance, since every coordinate falls on a step.
    EXPECT_EQ(FloatsOf(decoded, kShaderChannelVertex), FloatsOf(mesh, kShaderChannelVertex));
}

TEST_F(CompressedMeshTest, AnEmptyMeshEncodesToNothing)
{
    Mesh& empty = MakeMesh();
    CompressedMesh packed = Encode(empty, 1);
    EXPECT_EQ(packed.m_Vertices.m_NumItems, 0u);
    EXPECT_TRUE(packed.m_Vertices.m_Data.empty());
    // The written bytes are compared too, so fields that are not checked one by one must also
    // match the empty form.
    EXPECT_EQ(Bytes(WriteValue(packed)), EmptyCompressedMesh().Get());
    // The target starts with four vertices to show that decoding an empty record removes them and
    // does not merely leave the mesh as it was.
    Mesh& decoded = MakeLine(4);
    ASSERT_TRUE(packed.Decode(decoded));
    EXPECT_EQ(decoded.GetVertexCount(), 0u);
    EXPECT_TRUE(IndicesOf(decoded).empty());
}

// A loaded mesh may keep its channels with no vertices: the copies to floats
// write nothing (their destination may be null) and the encoding holds no values.
TEST_F(CompressedMeshTest, ChannelsWithoutVerticesEncodeToNoValues)
{
    Mesh& mesh = MakeLine(2);
    const float uv[4] = {0, 0, 1, 1};
    const ColorRGBA32 colors[2] = {{255, 0, 0, 255}, {0, 255, 0, 255}};
    mesh.SetUv(0, uv, 2, 2);
    mesh.SetColors32(colors, 2);
    // The channel mask is passed back unchanged with a vertex count of 0, which gives the state
    // under test; the two assertions that follow confirm it before null is passed on.
    mesh.ResizeVertices(0, mesh.GetChannelsMask(), 0, kDefaultVertexChannelFormats, mesh.GetStreamsLayoutForResize());
    ASSERT_EQ(mesh.GetVertexCount(), 0u);
    ASSERT_TRUE(mesh.GetVertexData().HasChannel(kShaderChannelTexCoord0));
    mesh.CopyTexCoordsToFloats(0, nullptr, 2);
    mesh.CopyColorsToFloats(nullptr);

    CompressedMesh packed = Encode(mesh, 2);
    EXPECT_EQ(packed.m_UV.m_NumItems, 0u);
    EXPECT_EQ(packed.m_FloatColors.m_NumItems, 0u);
    // As with the empty mesh, the target's four vertices must be gone afterwards.
    Mesh& decoded = MakeLine(4);
    ASSERT_TRUE(packed.Decode(decoded));
    EXPECT_EQ(decoded.GetVertexCount(), 0u);
}

TEST_F(CompressedMeshTest, ChannelsHeldInOtherFormatsAreConvertedFirst)
{
    Mesh& mesh = MakeLine(2);
    VertexChannelFormats formats = kDefaultVertexChannelFormats;
    formats.channels[kShaderChannelVertex] = {kChannelFormatFloat16, 3};
    mesh.ResizeVertices(2, mesh.GetChannelsMask(), 1u << kShaderChannelVertex, formats,
                        mesh.GetStreamsLayoutForResize());
    // Confirms that the positions really are held as half floats; without it the test could pass
    // on ordinary ones.
    ASSERT_EQ(mesh.GetVertexData().channels[kShaderChannelVertex].format, kChannelFormatFloat16);
    Mesh& decoded = MakeMesh();
    ASSERT_TRUE(Encode(mesh, 1).Decode(decoded));
    // 0 and 1 are the ends of the packed range and exact in half precision, so equality holds at
    // this level.
    EXPECT_EQ(FloatsOf(decoded, kShaderChannelVertex), (std::vector<float>{0, 0, 0, 1, 0, 0}));
}

// Indices of bit size 0 (all 0) are kept while they stay in proportion to
// the stored bytes: eight per byte the record takes.
TEST_F(CompressedMeshTest, ZeroBitIndicesAreBoundedByTheStoredBytes)
{
    Mesh& source = MakeLine(1);
    // Three equal indices span no range, so they are packed in 0 bits and the count can be raised
    // below without adding data.
    const uint16_t indices[3] = {0, 0, 0};
    source.SetIndices(indices, 3, 0, kPrimitiveTriangles, false);
    CompressedMesh packed = Encode(source, 1);
    ASSERT_EQ(packed.m_Triangles.m_BitSize, 0);
    // 999 indices call for 125 stored bytes at eight per byte, which this record reaches; the
    // buffer then holds 999 two-byte indices.
    packed.m_Triangles.m_NumItems = 999;
    Mesh& decoded = MakeMesh();
    ASSERT_TRUE(packed.Decode(decoded));
    EXPECT_EQ(decoded.GetSharedMeshData().m_IndexBuffer.size(), 999u * 2);

    // 30000 would call for 3750 bytes, far more than a one-vertex record takes.
    packed.m_Triangles.m_NumItems = 30000;
    ReportCapture reports;
    EXPECT_FALSE(packed.Decode(decoded));
    EXPECT_EQ(reports.Messages(), std::vector<std::string>{"Corrupt compressed mesh"});
}

TEST_F(CompressedMeshTest, RecordsThatDoNotHoldAMeshAreRefusedAndChangeNothing)
{
    // Each damage function changes a valid record in place. The lambdas capture nothing, so they
    // convert to a plain function pointer.
    struct Row
    {
        const char* name;
        void (*damage)(CompressedMesh& packed);
    };
    // The undamaged record describes 3 vertices: 9 position values, 6 for normals with 3 signs, 6
    // tangent signs and 12 colour values. The counts set here break those relations.
    const Row rows[] = {
        {"positions not in threes", [](CompressedMesh& p) { p.m_Vertices.m_NumItems = 8; }},
        {"normals of another count", [](CompressedMesh& p) { p.m_Normals.m_NumItems = 4; }},
        {"normal signs of another count", [](CompressedMesh& p) { p.m_NormalSigns.m_NumItems = 2; }},
        {"tangent signs of another count", [](CompressedMesh& p) { p.m_TangentSigns.m_NumItems = 3; }},
        {"colours of another count", [](CompressedMesh& p) { p.m_FloatColors.m_NumItems = 8; }},
        {"a float bit size above 24", [](CompressedMesh& p) { p.m_Vertices.m_BitSize = 25; }},
        {"an integer bit size above 32", [](CompressedMesh& p) { p.m_Triangles.m_BitSize = 33; }},
        {"a byte short",
         [](CompressedMesh& p) { p.m_Vertices.m_Data.resize_uninitialized(p.m_Vertices.m_Data.size() - 1); }},
        {"an index at the vertex count",
         [](CompressedMesh& p) {
             // With three vertices the highest valid index is 2, so 3 is the first one refused.
             const uint32_t indices[3] = {0, 1, 3};
             p.m_Triangles.Pack(indices, 3);
         }},
        {"more than 65535 vertices",
         [](CompressedMesh& p) {
             // 65536 is the first count past the limit. The other per-vertex channels are emptied
             // because their counts would no longer match, which would refuse the record for
             // another reason.
             p.m_Vertices = PackedBitVectorFloat();
             p.m_Vertices.m_NumItems = 3 * 65536;  // bit size 0: no bytes needed
             p.m_Normals = PackedBitVectorFloat();
             p.m_NormalSigns = PackedBitVector();
             p.m_Tangents = PackedBitVectorFloat();
             p.m_TangentSigns = PackedBitVector();
             p.m_FloatColors = PackedBitVectorFloat();
             p.m_UV = PackedBitVectorFloat();
             p.m_UVInfo = 0;
             p.m_Weights = PackedBitVector();
             p.m_BoneIndices = PackedBitVector();
         }},
        {"texture coordinates short of their sets", [](CompressedMesh& p) { p.m_UVInfo = 0x65; }},
        {"weights past the last vertex",
         [](CompressedMesh& p) {
             // A weight of 31 completes a vertex, so the first three values use up the three
             // vertices and the fourth has none to belong to.
             const uint32_t weights[4] = {31, 31, 31, 31};
             p.m_Weights.Pack(weights, 4);
         }},
        {"bone indices that run out", [](CompressedMesh& p) { p.m_BoneIndices = PackedBitVector(); }},
        {"an index buffer past its limit",
         [](CompressedMesh& p) {
             // A fresh vector has bit size 0, so the huge count needs no data and cannot be
             // refused for missing bytes.
             p.m_Triangles = PackedBitVector();
             p.m_Triangles.m_NumItems = 1u << 25;
         }},
        {"16 M zero-bit indices in a few hundred bytes",
         [](CompressedMesh& p) {
             // By the rule of eight indices per stored byte, 2 to the power 24 would need 2 MiB.
             p.m_Triangles = PackedBitVector();
             p.m_Triangles.m_NumItems = 1u << 24;
         }},
    };
    for (const Row& row : rows)
    {
        // The source is rebuilt for every row with each channel filled in, so each kind of damage
        // has something to act on.
        Mesh& source = MakeLine(3);
        const Vector3f normals[3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
        const Vector4f tangents[3] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
        const ColorRGBA32 colors[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
        const float uv[6] = {0, 0, 1, 0, 0, 1};
        const uint16_t indices[3] = {0, 1, 2};
        source.SetNormals(normals, 3);
        source.SetTangents(tangents, 3);
        source.SetColors32(colors, 3);
        source.SetUv(0, uv, 2, 3);
        source.SetIndices(indices, 3, 0, kPrimitiveTriangles, false);
        // The last vertex has two bones, so the record holds weights 31, 31, 15, 16 and more than
        // one bone index per vertex.
        SetSkin(source, {Influence(1, 0, 0, 0), Influence(1, 0, 0, 0), Influence(0.5f, 0.5f, 0, 0)});
        CompressedMesh packed = Encode(source, 1);
        // The record must be valid before the damage; otherwise the refusal below would prove
        // nothing about the row.
        ASSERT_TRUE(packed.CheckCounts()) << row.name;
        row.damage(packed);

        // Five vertices, unlike the source's three, so a decode that had begun to resize or write
        // before refusing would be seen.
        Mesh& target = MakeLine(5);
        const std::vector<float> before = FloatsOf(target, kShaderChannelVertex);
        ReportCapture reports;
        EXPECT_FALSE(packed.Decode(target)) << row.name;
        EXPECT_EQ(reports.Messages(), std::vector<std::string>{"Corrupt compressed mesh"}) << row.name;
        // The report must carry the error bit, whatever other mode bits are set, and belong to no
        // object.
        EXPECT_EQ(reports.Reports()[0].mode & kModeError, kModeError) << row.name;
        EXPECT_EQ(reports.Reports()[0].instanceID, 0) << row.name;
        EXPECT_EQ(FloatsOf(target, kShaderChannelVertex), before) << row.name;
        // Positions are still the only channel: none of the record's normals, tangents, colours or
        // texture coordinates reached the target.
        EXPECT_EQ(target.GetChannelsMask(), 1u << kShaderChannelVertex) << row.name;
    }
}
}  // namespace compressed_mesh_tests
