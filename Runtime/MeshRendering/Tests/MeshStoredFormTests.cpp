// The mesh's stored form: golden bytes of both layouts, round trips through
// every reader, the copy option, older layouts, the collision arrays, and
// the checks a read ends with.

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Tests/MeshFixtures.h"
#include "Runtime/MeshRendering/Tests/MeshStoredFormTestSupport.h"

using namespace mesh_test_support;
using namespace mesh_stored_form_test;
using mesh_fixtures::FillWithEveryKindOfData;

namespace mesh_stored_form_tests
{
using object_transfer_test::CheckedRead;
using object_transfer_test::Read;
using object_transfer_test::TreeOf;
using object_transfer_test::Write;

// Supplies the two source meshes of the tests: a triangle small enough to write its bytes out by
// hand, and a rich mesh for round trips where only equality matters.
class MeshStoredFormTest : public MeshTest
{
protected:
    // One triangle (0,0,0), (1,0,0), (0,1,0) named "Tri".
    static Mesh& MakeTriangle()
    {
        // TriangleHeader and TriangleTrailer spell out exactly this mesh, so a change here must be
        // made there too. Its box runs from (0,0,0) to (1,1,0), which gives the centre and extent
        // (0.5, 0.5, 0); its three positions take 36 bytes and its three 16-bit indices take 6.
        Mesh& mesh = MakeMesh();
        mesh.SetName("Tri");
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const uint16_t indices[3] = {0, 1, 2};
        mesh.SetVertices(positions, 3);
        mesh.SetIndices(indices, 3, 0, kPrimitiveTriangles, true);
        return mesh;
    }

    static Mesh& MakeRichMesh()
    {
        // Each call makes a new mesh with the same contents, so one test can compare or alter two
        // of them independently.
        Mesh& mesh = MakeMesh();
        FillWithEveryKindOfData(mesh, true);
        return mesh;
    }

    static void ExpectSameShapes(Mesh& a, Mesh& b)
    {
        // Both meshes need at least one shape and one channel, since entry 0 is read without a
        // check. All vertices and full weights are compared, but of the shapes and channels only
        // the first entry and the counts.
        BlendShapeData& x = a.GetBlendShapes();
        BlendShapeData& y = b.GetBlendShapes();
        ASSERT_EQ(x.vertices.size(), y.vertices.size());
        EXPECT_EQ(std::memcmp(x.vertices.data(), y.vertices.data(), x.vertices.size() * sizeof(BlendShapeVertex)), 0);
        ASSERT_EQ(x.shapes.size(), y.shapes.size());
        EXPECT_EQ(x.shapes[0].vertexCount, y.shapes[0].vertexCount);
        EXPECT_EQ(x.shapes[0].hasNormals, y.shapes[0].hasNormals);
        ASSERT_EQ(x.channels.size(), y.channels.size());
        EXPECT_STREQ(x.channels[0].name.c_str(), y.channels[0].name.c_str());
        EXPECT_EQ(x.channels[0].nameHash, y.channels[0].nameHash);
        EXPECT_EQ(std::vector<float>(x.fullWeights.begin(), x.fullWeights.end()),
                  std::vector<float>(y.fullWeights.begin(), y.fullWeights.end()));
    }
};

// The fields before the geometry of a mesh with one sub-mesh of `indexCount`
// triangle indices over `vertexCount` vertices and the given bounds.
Golden TriangleHeader(uint8_t level)
{
    // The level changes one byte and nothing else. The header is 88 bytes long: 8 for the padded
    // name, 48 for the sub-mesh array, 16 for the shapes, 12 for the bone fields and 4 single
    // bytes. Those four fill a word, so no padding follows, and parts appended after it start
    // aligned.
    return Golden()
        .U32(3)
        .Bytes({'T', 'r', 'i'})
        .Align()                                 // m_Name
        .U32(1)                                  // m_SubMeshes: one
        .U32(0)                                  //   firstByte
        .U32(3)                                  //   indexCount
        .I32(kPrimitiveTriangles)                //   topology
        .U32(0)                                  //   firstVertex
        .U32(3)                                  //   vertexCount
        .Floats({0.5f, 0.5f, 0, 0.5f, 0.5f, 0})  //   localAABB: centre, extent
        .U32(0)                                  // m_Shapes: vertices
        .U32(0)                                  //   shapes
        .U32(0)                                  //   channels
        .U32(0)                                  //   fullWeights
        .U32(0)                                  // m_BindPose
        .U32(0)                                  // m_BoneNameHashes
        .U32(0)                                  // m_RootBoneNameHash
        .U8(level)                               // m_MeshCompression
        .U8(1)                                   // m_IsReadable
        .U8(0)                                   // m_KeepVertices
        .U8(0);                                  // m_KeepIndices
}

Golden TriangleTrailer()
{
    // The last 8 of these 36 bytes are the counts of the two collision arrays, which the collision
    // test cuts off and replaces.
    return Golden()
        .Floats({0.5f, 0.5f, 0, 0.5f, 0.5f, 0})  // m_LocalAABB
        .I32(0)                                  // m_MeshUsageFlags
        .U32(0)                                  // m_BakedConvexCollisionMesh: empty
        .U32(0);                                 // m_BakedTriangleCollisionMesh: empty
}

// An empty VertexData: no channels, no vertices, eight zero descriptors, no bytes.
Golden EmptyVertexData()
{
    // Each descriptor takes 4 bytes, so eight of them are the 32 zeros and the whole block is 48
    // bytes. The descriptors are stored even when no channel is present.
    return Golden().I32(0).U32(0).U32(8).Zeros(32).U32(0);
}

TEST_F(MeshStoredFormTest, AnEmptyMeshStoresZeroCountsAndEmptyRecords)
{
    Mesh& mesh = MakeMesh();
    // Without sub-meshes the array is a bare zero count, so no sub-mesh fields stand between the
    // name and the shapes.
    mesh.SetSubMeshCount(0, false);
    const Golden expected = Golden()
                                .U32(0)                     // m_Name: ""
                                .U32(0)                     // m_SubMeshes
                                .Zeros(16)                  // m_Shapes: four empty arrays
                                .U32(0)                     // m_BindPose
                                .U32(0)                     // m_BoneNameHashes
                                .U32(0)                     // m_RootBoneNameHash
                                .Bytes({0, 1, 0, 0})        // level 0, readable, keep flags
                                .U32(0)                     // m_IndexBuffer
                                .U32(0)                     // m_Skin
                                .Append(EmptyVertexData())  // m_VertexData
                                .Append(EmptyCompressedMesh())
                                .Zeros(24)  // m_LocalAABB
                                .I32(0)     // m_MeshUsageFlags
                                .U32(0)     // m_BakedConvexCollisionMesh
                                .U32(0);    // m_BakedTriangleCollisionMesh
    EXPECT_EQ(Bytes(Write(mesh)), expected.Get());
}

TEST_F(MeshStoredFormTest, TheUncompressedLayoutStoresTheMeshAsItIs)
{
    Mesh& mesh = MakeTriangle();
    // The index buffer's count is in bytes: three 16-bit indices give 6, followed by 2 bytes of
    // padding. The compressed mesh is still written, with empty records, because both layouts have
    // the same fields and differ only in which of them hold the geometry.
    const Golden expected = TriangleHeader(0)
                                .U32(6)
                                .Bytes({0, 0, 1, 0, 2, 0})
                                .Align()                                // m_IndexBuffer: 0, 1, 2
                                .U32(0)                                 // m_Skin
                                .I32(1)                                 // m_VertexData: positions
                                .U32(3)                                 //   three vertices
                                .U32(8)                                 //   eight descriptors:
                                .Bytes({0, 0, kChannelFormatFloat, 3})  //   position: stream 0, offset 0, float x 3
                                .Zeros(28)                              //   the other seven absent
                                .U32(36)                                //   36 vertex bytes
                                .Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})
                                .Append(EmptyCompressedMesh())
                                .Append(TriangleTrailer());
    EXPECT_EQ(Bytes(Write(mesh)), expected.Get());
}

TEST_F(MeshStoredFormTest, CompressionLevelsStoreTheGeometryOnlyInTheCompressedMesh)
{
    // Positions are 0 or 1 (range 1, start 0): a 1 packs as all ones. The
    // indices 0, 1, 2 pack into two bits each: 0b100100.
    struct Row
    {
        // One row per level: the bits each position component is packed into and the packed bytes
        // that result.
        uint8_t level;
        uint8_t bits;
        std::vector<uint8_t> data;  // nine positions, the second x and third y all ones
    };
    // Nine components of 20, 16 and 10 bits need 180, 144 and 90 bits, which round up to 23, 18
    // and 12 bytes.
    std::vector<uint8_t> level1(23, 0), level2(18, 0), level3(12, 0);
    // Bits fill each byte from the lowest up. The two ones are components 3 and 7, so at 20 bits
    // they start at bits 60 and 140. Bit 60 is bit 4 of byte 7: the upper half of that byte is
    // set, then bytes 8 and 9 in full.
    level1[7] = 0xF0, level1[8] = level1[9] = 0xFF, level1[17] = 0xF0, level1[18] = level1[19] = 0xFF;
    // At 16 bits the ones start at bits 48 and 112, on byte boundaries, so each fills two whole
    // bytes.
    level2[6] = level2[7] = level2[14] = level2[15] = 0xFF;
    // At 10 bits the ones start at bits 30 and 70: the top two bits of bytes 3 and 8, then all of
    // bytes 4 and 9.
    level3[3] = 0xC0, level3[4] = 0xFF, level3[8] = 0xC0, level3[9] = 0xFF;
    const Row rows[] = {{1, 20, level1}, {2, 16, level2}, {3, 10, level3}};
    for (const Row& row : rows)
    {
        Mesh& mesh = MakeTriangle();
        mesh.m_MeshCompression = row.level;
        // The record opens with the item count, the range, the start and the number of packed
        // bytes.
        Golden vertices = Golden().U32(9).F32(1).F32(0).U32(uint32_t(row.data.size()));
        for (uint8_t byte : row.data)
            vertices.U8(byte);
        // The data is padded before the bit size and the bit size after it. The 23, 18 and 12 data
        // bytes thus get 1, 2 and 0 zeros. Building the record apart keeps this padding right,
        // because it is appended at byte 144 of the mesh, a multiple of 4.
        vertices.Align().U8(row.bits).Align();
        // Index buffer, skin and vertex data are stored empty while the header and trailer keep
        // their plain form, so sub-mesh ranges and bounds are not packed. In m_Triangles the
        // largest index is 2, hence two bits per value; the lowest bits hold index 0, then 01 for
        // index 1 and 10 for index 2, all in one data byte.
        const Golden expected = TriangleHeader(row.level)
                                    .U32(0)                      // m_IndexBuffer: empty
                                    .U32(0)                      // m_Skin: empty
                                    .Append(EmptyVertexData())   // m_VertexData: empty
                                    .Append(vertices)            // m_Vertices
                                    .Append(EmptyFloatRecord())  // m_UV
                                    .Append(EmptyFloatRecord())  // m_Normals
                                    .Append(EmptyFloatRecord())  // m_Tangents
                                    .Append(EmptyIntRecord())    // m_Weights
                                    .Append(EmptyIntRecord())    // m_NormalSigns
                                    .Append(EmptyIntRecord())    // m_TangentSigns
                                    .Append(EmptyFloatRecord())  // m_FloatColors
                                    .Append(EmptyIntRecord())    // m_BoneIndices
                                    .U32(3)                      // m_Triangles: three values
                                    .U32(1)
                                    .U8(0b100100)
                                    .Align()
                                    .U8(2)
                                    .Align()
                                    .U32(0)  // m_UVInfo
                                    .Append(TriangleTrailer());
        const dynamic_array<uint8_t> written = Write(mesh);
        EXPECT_EQ(Bytes(written), expected.Get()) << "level " << int(row.level);

        // Reading gives the exact triangle back (0 and 1 are exact at any bit size).
        Mesh& copy = MakeMesh();
        Read<BinaryReadTransfer>(copy, written);
        EXPECT_EQ(FloatsOf(copy, kShaderChannelVertex), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
        EXPECT_EQ(IndicesOf(copy), (std::vector<uint16_t>{0, 1, 2}));
        EXPECT_EQ(copy.GetSubMesh(0).indexCount, 3u);
        // The level survives the read, so writing the copy again would compress it again.
        EXPECT_EQ(copy.m_MeshCompression, row.level);
    }
}

TEST_F(MeshStoredFormTest, EveryReaderGivesBackTheMesh)
{
    // The four copies cover both byte orders, each read once directly and once against the type
    // tree.
    Mesh& source = MakeRichMesh();
    const dynamic_array<uint8_t> little = Write(source);
    const dynamic_array<uint8_t> big = Write(source, kSwapEndianess);
    // Swapping changes the order of bytes within values but not their number. The bytes must
    // differ as well, or the swapped readers would be given nothing to swap.
    ASSERT_EQ(big.size(), little.size());
    EXPECT_NE(Bytes(big), Bytes(little));
    // One tree serves both checked reads, as it describes the fields and not their byte order.
    const TypeTree tree = TreeOf(source);

    Mesh& read = MakeMesh();
    Read<BinaryReadTransfer>(read, little);
    Mesh& swapped = MakeMesh();
    Read<BinaryReadSwappedTransfer>(swapped, big);
    Mesh& checked = MakeMesh();
    CheckedRead(checked, tree, little);
    Mesh& checkedSwapped = MakeMesh();
    CheckedRead(checkedSwapped, tree, big, kSwapEndianess);
    for (Mesh* copy : {&read, &swapped, &checked, &checkedSwapped})
    {
        ExpectSameMesh(source, *copy);
        ExpectSameShapes(source, *copy);
    }
    // What was read writes the same bytes again.
    EXPECT_EQ(Bytes(Write(swapped)), Bytes(little));
}

TEST_F(MeshStoredFormTest, TheTypeTreeIsTheSameForBothLayouts)
{
    Mesh& plain = MakeRichMesh();
    Mesh& packed = MakeRichMesh();
    // Level 2 moves the geometry into the compressed mesh; the tree must not show it, since fields
    // that come and go with the level would give each layout a tree of its own.
    packed.m_MeshCompression = 2;
    const TypeTree tree = TreeOf(plain);
    EXPECT_TRUE(IsTypeTreeEqual(tree.Root(), TreeOf(packed).Root()));
    EXPECT_EQ(tree.Root().GetNode().m_Version, Mesh::kStoredVersion);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().Children(); child; child = child.Next())
    {
        // Name and type are joined so that one comparison covers names, types and order. The order
        // is that of the golden bytes in the tests above.
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
        if (std::strcmp(child.Name(), "m_Name") != 0)
        {
            // The comparison is with the whole mask, so a field with only some of its bits set
            // would fail too.
            EXPECT_EQ(child.GetNode().m_MetaFlag & kHideInEditorMask, uint32_t(kHideInEditorMask)) << child.Name();
        }
    }
    EXPECT_EQ(fields,
              (std::vector<std::string>{
                  "m_Name:string", "m_SubMeshes:vector", "m_Shapes:BlendShapeData", "m_BindPose:vector",
                  "m_BoneNameHashes:vector", "m_RootBoneNameHash:unsigned int", "m_MeshCompression:UInt8",
                  "m_IsReadable:bool", "m_KeepVertices:bool", "m_KeepIndices:bool", "m_IndexBuffer:vector",
                  "m_Skin:vector", "m_VertexData:VertexData", "m_CompressedMesh:CompressedMesh", "m_LocalAABB:AABB",
                  "m_MeshUsageFlags:int", "m_BakedConvexCollisionMesh:vector", "m_BakedTriangleCollisionMesh:vector"}));
}

TEST_F(MeshStoredFormTest, ACopyThroughTheStoredFormIsNeverQuantised)
{
    Mesh& source = MakeRichMesh();
    // Level 2 would quantise on an ordinary write, which makes any loss in the copy visible.
    source.m_MeshCompression = 2;
    // The copy option writes the uncompressed layout ...
    Mesh& plain = MakeRichMesh();
    // Sizes are compared and not bytes, because the two meshes still differ in m_MeshCompression.
    // Equal sizes show that the source's geometry was written in full.
    EXPECT_EQ(Bytes(Write(source, kIsCopyingObject)).size(), Bytes(Write(plain)).size());
    // ... and the copy holds exactly the source's geometry.
    Mesh& copy = MakeMesh();
    ASSERT_TRUE(CopySerialized(source, copy));
    ExpectSameMesh(source, copy);
    // Without it the same mesh is quantised: at 6 bits an alpha of 128 comes back as 130.
    Mesh& stored = MakeMesh();
    // Six bits give 63 steps. Over a range of 0 to 1, 128/255 lies nearest to step 32, and 32/63
    // of 255 is 129.5, which rounds to 130.
    Read<BinaryReadTransfer>(stored, Write(source));
    uint32_t stride = 0;
    // Byte 3 of vertex 1's colour is its alpha. The source is checked as well, so that the loss is
    // known to come from the stored form.
    EXPECT_EQ(source.GetVertexData().GetChannelData(kShaderChannelColor, 1, stride)[3], 128);
    EXPECT_EQ(stored.GetVertexData().GetChannelData(kShaderChannelColor, 1, stride)[3], 130);
}

TEST_F(MeshStoredFormTest, ALevelAboveThreeUsesTheUncompressedLayout)
{
    Mesh& mesh = MakeTriangle();
    // Levels 1 to 3 pick a bit size, and 7 is none of them. The number itself is still stored and
    // read back as 7, which ExpectSameMesh checks along with the geometry.
    mesh.m_MeshCompression = 7;
    dynamic_array<uint8_t> written = Write(mesh);
    Mesh& copy = MakeMesh();
    Read<BinaryReadTransfer>(copy, written);
    mesh.m_MeshCompression = 7;
    ExpectSameMesh(mesh, copy);
}

TEST_F(MeshStoredFormTest, BindPosesAreStoredRowByRow)
{
    Mesh& mesh = MakeMesh();
    // Dropping the sub-meshes keeps everything before the bind poses to bare counts, which fixes
    // their place at byte 24: 4 for the name, 4 for the sub-meshes and 16 for the shapes.
    mesh.SetSubMeshCount(0, false);
    Matrix4x4f identity, moved;
    identity.SetIdentity();
    // An identity looks the same stored by rows or by columns, so it cannot tell the two apart.
    // The translation can: by rows, 4, 5 and 6 end the first three rows, while by columns they
    // would stand together in the last four floats.
    moved.SetTranslate(Vector3f(4, 5, 6));
    mesh.GetSharedMeshData().m_BindPose.push_back(identity);
    mesh.GetSharedMeshData().m_BindPose.push_back(moved);
    const dynamic_array<uint8_t> written = Write(mesh);
    // m_Name, m_SubMeshes and the four shape arrays come first: 24 bytes.
    const Golden expected =
        Golden()
            .U32(2)
            .Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})   // e00 ... e33
            .Floats({1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1});  // translation in e03, e13, e23
    // Compares the count and two matrices of 64 bytes, 132 bytes in all, and leaves the rest of
    // the mesh to other tests.
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 24, written.begin() + 24 + expected.Get().size()), expected.Get());
}

TEST_F(MeshStoredFormTest, CollisionDataIsReadAndDroppedAndNeverWritten)
{
    Mesh& mesh = MakeTriangle();
    dynamic_array<uint8_t> stored = Write(mesh);
    // Replace the two empty arrays at the end with three and one byte.
    stored.resize_uninitialized(stored.size() - 8);
    // Each array is a count, its bytes and padding to a multiple of 4: 8 bytes apiece here. The
    // plain bytes had 4 for each empty array.
    const Golden collision = Golden().U32(3).Bytes({1, 2, 3}).Align().U32(1).Bytes({9}).Align();
    for (uint8_t byte : collision.Get())
        stored.push_back(byte);
    Mesh& copy = MakeMesh();
    // Capturing begins just before the read, so the empty list below means that reading the
    // collision bytes raised no report.
    ReportCapture reports;
    Read<BinaryReadTransfer>(copy, stored);
    EXPECT_TRUE(reports.Messages().empty());
    // The copy writes what the untouched triangle writes, ending in two empty arrays, so the bytes
    // 1, 2, 3 and 9 were not kept.
    EXPECT_EQ(Bytes(Write(copy)), Bytes(Write(mesh)));
}

// --- older layouts ---------------------------------------------------------------------

// A sub-mesh as version 1 stored it: a strip flag after the bounds.
struct StoredSubMeshV1
{
    // The type name and field names are those of the present sub-mesh, so that a checked read can
    // match the old fields to the new ones.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("SubMesh")
    uint32_t firstByte = 0, indexCount = 0;
    int32_t topology = 0;
    uint32_t firstVertex = 0, vertexCount = 0;
    AABB localAABB;
    uint32_t isTriStrip = 0;
    // Not a stored field: it decides whether Transfer visits isTriStrip, which leaves the flag out
    // of both the type tree and the bytes.
    bool withFlag = true;
};

template <class TransferFunction>
void StoredSubMeshV1::Transfer(TransferFunction& transfer)
{
    // The version goes into the type tree, where the reader can tell this layout from the present
    // one.
    transfer.SetVersion(1);
    TRANSFER(firstByte);
    TRANSFER(indexCount);
    TRANSFER(topology);
    TRANSFER(firstVertex);
    TRANSFER(vertexCount);
    TRANSFER(localAABB);
    if (withFlag)
        TRANSFER(isTriStrip);
}

TEST(SubMeshStoredForm, VersionOneTakesItsTopologyFromTheStripFlag)
{
    struct Row
    {
        const char* name;
        int32_t storedTopology;
        uint32_t isTriStrip;
        bool withFlag;
        int32_t expected;
    };
    // The first row shows that any non-zero flag means a strip, not just 1. In the other two the
    // stored topology 3 must give way to triangles, and a missing flag counts as 0.
    const Row rows[] = {
        {"strip flag 7", 0, 7, true, kPrimitiveTriangleStrip},
        {"strip flag 0", 3, 0, true, kPrimitiveTriangles},
        {"no strip flag", 3, 0, false, kPrimitiveTriangles},
    };
    for (const Row& row : rows)
    {
        StoredSubMeshV1 stored;
        stored.indexCount = 4;
        stored.topology = row.storedTopology;
        stored.isTriStrip = row.isTriStrip;
        stored.withFlag = row.withFlag;
        SubMesh read;
        // Tree and bytes come from the same value, so they agree on whether the flag is there. A
        // tree naming a flag that the bytes lack would make the read run off its place.
        CheckedReadValue(read, GenerateValueTree(stored), WriteValue(stored));
        EXPECT_EQ(read.topology, row.expected) << row.name;
        // An ordinary field next to the converted one must come through unchanged.
        EXPECT_EQ(read.indexCount, 4u) << row.name;
    }
}

// A mesh as version 5 stored it: six vertex arrays instead of the vertex data.
struct StoredMeshV5
{
    // The tree must carry the type name of a mesh, as the data is read into one.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("Mesh")
    core::string m_Name{"Old"};
    dynamic_array<SubMesh> m_SubMeshes{kMemTest};
    uint8_t m_MeshCompression = 0;
    dynamic_array<uint8_t> m_IndexBuffer = dynamic_array<uint8_t>(kMemTest);
    dynamic_array<Vector3f> m_Vertices{kMemTest};
    dynamic_array<Vector2f> m_UV{kMemTest};
    dynamic_array<Vector2f> m_UV1{kMemTest};
    dynamic_array<Vector4f> m_Tangents{kMemTest};
    dynamic_array<Vector3f> m_Normals{kMemTest};
    dynamic_array<ColorRGBA32> m_Colors{kMemTest};
};

template <class TransferFunction>
void StoredMeshV5::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the order of the stored bytes, so moving one changes the old
    // layout that the test stands for.
    transfer.SetVersion(5);
    TRANSFER(m_Name);
    TRANSFER(m_SubMeshes);
    TRANSFER(m_MeshCompression);
    // The level is a single byte, so three bytes of padding bring the index buffer's count back to
    // a multiple of 4.
    transfer.Align();
    TRANSFER(m_IndexBuffer);
    // The index buffer is counted in bytes and may end off a word: the 6 bytes of the test below
    // get 2 of padding.
    transfer.Align();
    TRANSFER(m_Vertices);
    TRANSFER(m_UV);
    TRANSFER(m_UV1);
    TRANSFER(m_Tangents);
    TRANSFER(m_Normals);
    TRANSFER(m_Colors);
}

TEST_F(MeshStoredFormTest, VersionFiveVertexArraysBecomeChannels)
{
    StoredMeshV5 stored;
    // Positions set the vertex count of 4, and the normals match it. The second UV set, the
    // tangents and the colours stay empty.
    for (int i = 0; i < 4; ++i)
    {
        stored.m_Vertices.push_back(Vector3f(float(i), 0, 0));
        stored.m_Normals.push_back(Vector3f(0, 0, 1));
    }
    // Two coordinates for four vertices: an array shorter than the vertex count has to be
    // accepted.
    stored.m_UV.push_back(Vector2f(0.25f, 0.5f));
    stored.m_UV.push_back(Vector2f(0.75f, 1.0f));
    SubMesh subMesh;
    subMesh.indexCount = 3;
    // The sub-mesh uses three of the four vertices, so the vertex count expected below cannot have
    // come from it.
    subMesh.vertexCount = 3;
    stored.m_SubMeshes.push_back(subMesh);
    // Three little-endian 16-bit indices: 0, 1 and 2.
    for (uint8_t byte : {0, 0, 1, 0, 2, 0})
        stored.m_IndexBuffer.push_back(byte);

    Mesh& mesh = MakeMesh();
    CheckedRead(mesh, object_transfer_test::TreeOfValue(stored, "Mesh"), object_transfer_test::Write(stored));
    EXPECT_STREQ(mesh.GetName(), "Old");
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
    // Arrays with values become channels, and the empty ones leave no channel behind.
    EXPECT_EQ(mesh.GetChannelsMask(),
              (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0));
    // The x of each position is its vertex number, so a value read into the wrong vertex would
    // show up at once.
    EXPECT_EQ(FloatsOf(mesh, kShaderChannelVertex), (std::vector<float>{0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}));
    // Only the first two vertices get coordinates from the file.
    EXPECT_EQ(FloatsOf(mesh, kShaderChannelTexCoord0), (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 0, 0, 0, 0}));
    EXPECT_EQ(IndicesOf(mesh), (std::vector<uint16_t>{0, 1, 2}));
}

// --- checks after a read -----------------------------------------------------------------------

TEST_F(MeshStoredFormTest, DataThatDoesNotFitTheGeometryIsReportedAndDropped)
{
    // Each row damages a good triangle in one way and names the reports and the state that reading
    // it must give. The messages are the full list in order, so an extra report fails the row as
    // well.
    struct Row
    {
        const char* name;
        void (*damage)(Mesh& mesh);
        std::vector<std::string> messages;
        uint32_t vertexCount;  // after the read
        uint32_t indexCount;   // of sub-mesh 0 after the read
        size_t skinSize;
    };
    // The triangle has 6 index bytes and vertices 0 to 2. Four indices need 8 bytes, index 3 names
    // a vertex that is not there, and a range of 3 vertices from vertex 1 ends at 4. Such a
    // sub-mesh stays in the list with no indices, and the vertices are kept. A misfitting skin
    // costs the skin alone. The last row has no damage and must raise no report.
    const Row rows[] = {
        {"a range past the index buffer",
         [](Mesh& m) { m.GetSharedMeshData().m_SubMeshes[0].indexCount = 4; },
         {"Mesh 'Tri' has sub-meshes outside its index or vertex data; they are left empty"},
         3,
         0,
         0},
        {"an index past the vertices",
         [](Mesh& m) { m.GetSharedMeshData().GetIndices()[2] = 3; },
         {"Mesh 'Tri' has sub-meshes outside its index or vertex data; they are left empty"},
         3,
         0,
         0},
        {"an unknown topology",
         [](Mesh& m) { m.GetSharedMeshData().m_SubMeshes[0].topology = 9; },
         {"Mesh 'Tri' has sub-meshes outside its index or vertex data; they are left empty"},
         3,
         0,
         0},
        {"a vertex range past the vertices",
         [](Mesh& m) { m.GetSharedMeshData().m_SubMeshes[0].firstVertex = 1; },
         {"Mesh 'Tri' has sub-meshes outside its index or vertex data; they are left empty"},
         3,
         0,
         0},
        {"a skin of another length",
         [](Mesh& m) { m.GetSharedMeshData().m_Skin.resize_initialized(2, BoneInfluence(), true); },
         {"Mesh 'Tri' has 2 skin entries for 3 vertices; its skin is dropped"},
         3,
         3,
         0},
        {"more vertices than 16-bit indices reach",
         [](Mesh& m) {
             // One vertex more than the limit of 65535. Dropping the vertices leaves the
             // sub-mesh's range pointing at nothing, so the second message follows from the first
             // and the order of the two is fixed.
             m.ResizeVertices(65536, m.GetChannelsMask(), 0, kDefaultVertexChannelFormats,
                              m.GetStreamsLayoutForResize());
         },
         {"Mesh 'Tri' has 65536 vertices; a mesh holds at most 65535; its vertices are dropped",
          "Mesh 'Tri' has sub-meshes outside its index or vertex data; they are left empty"},
         0,
         0,
         0},
        {"nothing wrong", [](Mesh&) {}, {}, 3, 3, 0},
    };
    for (const Row& row : rows)
    {
        Mesh& mesh = MakeTriangle();
        // The damage is written straight into the shared data, so the mesh first has to have that
        // data to itself.
        mesh.UnshareMeshData();
        row.damage(mesh);
        // The damage is stored as it stands; the checks under test belong to the read. Capturing
        // starts after this write, so the reports are those of the read.
        const dynamic_array<uint8_t> stored = Write(mesh);
        Mesh& copy = MakeMesh();
        ReportCapture reports;
        Read<BinaryReadTransfer>(copy, stored);
        EXPECT_EQ(reports.Messages(), row.messages) << row.name;
        if (!row.messages.empty())
        {
            // The report has to name the mesh being read and not its source. The surrounding test
            // for messages keeps entry 0 from being read out of an empty list.
            EXPECT_EQ(reports.Reports()[0].instanceID, copy.GetInstanceID()) << row.name;
        }
        EXPECT_EQ(copy.GetVertexCount(), row.vertexCount) << row.name;
        EXPECT_EQ(copy.GetSubMesh(0).indexCount, row.indexCount) << row.name;
        EXPECT_EQ(copy.GetSharedMeshData().m_Skin.size(), row.skinSize) << row.name;
        // Whatever was read uploads and reads back without leaving the arrays.
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        copy.GetTriangles(triangles, -1);
        copy.UploadMeshData(false);
    }
}

TEST_F(MeshStoredFormTest, ACorruptCompressedMeshLeavesTheGeometryThatWasThere)
{
    Mesh& source = MakeTriangle();
    // With a level from 1 to 3 the positions lie in the compressed mesh, which is the part to be
    // damaged.
    source.m_MeshCompression = 1;
    dynamic_array<uint8_t> stored = Write(source);
    // m_Vertices' item count (9) follows the empty vertex data: make it 10.
    const std::vector<uint8_t> prefix = TriangleHeader(1).U32(0).U32(0).Append(EmptyVertexData()).Get();
    // The prefix is 144 bytes: the header's 88, two empty counts and 48 for the empty vertex data.
    // Finding the 9 there proves the place before it is overwritten; if the layout changed, the
    // patch would otherwise hit some other field.
    ASSERT_EQ(object_transfer_test::ReadAt<uint32_t>(stored, prefix.size()), 9u);
    const uint32_t ten = 10;
    // Ten items of 20 bits need 25 bytes, but the record still holds 23, so the count no longer
    // agrees with the data.
    std::memcpy(stored.data() + prefix.size(), &ten, 4);

    // The target starts with geometry of its own, since an empty mesh could not show whether
    // anything was kept. The copies are taken now because the read works on this same mesh.
    Mesh& mesh = MakeRichMesh();
    const std::vector<uint16_t> indices = IndicesOf(mesh);
    const std::vector<float> positions = FloatsOf(mesh, kShaderChannelVertex);
    ReportCapture reports;
    Read<BinaryReadTransfer>(mesh, stored);
    // Asserted, because the next lines read the first report.
    ASSERT_FALSE(reports.Reports().empty());
    EXPECT_EQ(reports.Reports()[0].message, "Corrupt compressed mesh");
    // This report is tied to no object, unlike those of the checks in the test above, which carry
    // the mesh's own ID.
    EXPECT_EQ(reports.Reports()[0].instanceID, 0);
    EXPECT_EQ(IndicesOf(mesh), indices);
    EXPECT_EQ(FloatsOf(mesh, kShaderChannelVertex), positions);
}
}  // namespace mesh_stored_form_tests
