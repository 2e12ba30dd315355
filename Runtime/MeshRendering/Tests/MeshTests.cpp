// The mesh in memory: vertex channels and their limits, indices and
// sub-meshes, clearing, bounds and their notifications, triangles read back,
// the upload's effect on the CPU data, and copy on write.

#include <atomic>
#include <thread>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Mesh/MeshRenderingData.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"

using namespace mesh_test_support;

namespace mesh_tests
{
// Copies the result into a std::vector so that gtest can compare and print it. A subMesh of -1
// gives the triangles of the whole mesh in sub-mesh order, and a refused request comes back as an
// empty vector with a report.
std::vector<uint32_t> Triangles(const Mesh& mesh, int subMesh)
{
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh.GetTriangles(out, subMesh);
    return std::vector<uint32_t>(out.begin(), out.end());
}

// Returns whether the mesh accepted the indices, so a test that relies on them must assert the
// result. The defaults cover the common case: sub-mesh 0, which a new mesh already has, and plain
// triangles.
bool SetTriangles(Mesh& mesh, std::vector<uint32_t> indices, int subMesh = 0, int topology = kPrimitiveTriangles)
{
    return mesh.SetIndices(indices.data(), uint32_t(indices.size()), subMesh, topology, true);
}

// Reads four bytes at the vertex's colour, so it suits a channel that holds byte colours, as
// SetColors32 leaves it. The channel and the vertex must exist, since the pointer is read without
// a check.
std::vector<uint8_t> ColourOf(const Mesh& mesh, uint32_t vertex)
{
    // GetChannelData hands the stride back through this argument. A single vertex is read here, so
    // the value is not needed.
    uint32_t stride = 0;
    const uint8_t* colour = mesh.GetVertexData().GetChannelData(kShaderChannelColor, vertex, stride);
    return std::vector<uint8_t>(colour, colour + 4);
}

TEST_F(MeshTest, ANewMeshHasOneEmptySubMeshAndIsReadable)
{
    Mesh& mesh = MakeMesh();
    // One sub-mesh exists from the start, which is why other tests can set indices on sub-mesh 0
    // without calling SetSubMeshCount first.
    EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 0u);
    EXPECT_TRUE(mesh.GetIsReadable());
    EXPECT_EQ(mesh.GetBounds(), AABB::zero);
    EXPECT_NE(mesh.GetUniqueID(), 0u);  // taken when it woke
    EXPECT_TRUE(mesh.IsIgnoredByDependencyTracking());
}

TEST_F(MeshTest, VertexCountsAreLimitedToSixteenBitIndices)
{
    Mesh& mesh = MakeMesh();
    // All three calls read the same array with a different count, so the count alone decides
    // whether a call is accepted.
    const std::vector<Vector3f> positions = Grid(65536);
    ASSERT_TRUE(mesh.SetVertices(positions.data(), 10));
    // The capture also covers the accepted call with 65535 vertices. Exactly one report at the end
    // therefore shows that the largest allowed count passes silently.
    ReportCapture reports;
    EXPECT_TRUE(mesh.SetVertices(positions.data(), 65535));
    EXPECT_EQ(mesh.GetVertexCount(), 65535u);
    EXPECT_FALSE(mesh.SetVertices(positions.data(), 65536));
    EXPECT_EQ(mesh.GetVertexCount(), 65535u);  // the old data stays
    // An assert rather than an expectation, because the next checks index the first report.
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].message,
              "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
    EXPECT_EQ(reports.Reports()[0].instanceID, mesh.GetInstanceID());
}

TEST_F(MeshTest, ShrinkingBelowAnIndexInUseIsRefused)
{
    Mesh& mesh = MakeMesh();
    const std::vector<Vector3f> positions = Grid(6);
    mesh.SetVertices(positions.data(), 6);
    // The largest index is 4, so the mesh needs at least 5 vertices from here on: 4 are refused
    // below and 5 are accepted.
    ASSERT_TRUE(SetTriangles(mesh, {0, 1, 4}));
    ReportCapture reports;
    EXPECT_FALSE(mesh.SetVertices(positions.data(), 4));
    EXPECT_EQ(reports.Messages(),
              std::vector<std::string>{"Mesh.vertices is too small. The supplied vertex array has "
                                       "less vertices than are referenced by the triangles array."});
    EXPECT_TRUE(mesh.SetVertices(positions.data(), 5));  // one more than the largest index
}

// Growing from 3 to 5 vertices must keep the data of vertices 0 to 2 and fill only vertices 3 and
// 4 with defaults.
TEST_F(MeshTest, GrownVerticesAreWhiteInColourAndZeroElsewhere)
{
    Mesh& mesh = MakeMesh();
    std::vector<Vector3f> positions = Grid(3);
    mesh.SetVertices(positions.data(), 3);
    // Every byte differs, so a colour copied from the wrong vertex or offset shows up in the
    // comparison.
    const ColorRGBA32 colours[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    mesh.SetColors32(colours, 3);
    const std::vector<float> uvs = {1, 1, 2, 2, 3, 3};
    mesh.SetUv(0, uvs.data(), 2, 3);
    positions = Grid(5);
    mesh.SetVertices(positions.data(), 5);
    EXPECT_EQ(ColourOf(mesh, 2), (std::vector<uint8_t>{9, 10, 11, 12}));
    EXPECT_EQ(ColourOf(mesh, 3), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(ColourOf(mesh, 4), (std::vector<uint8_t>{255, 255, 255, 255}));
    uint32_t stride = 0;
    // Vertex 4 is the last one added, so its coordinates come from the fill and not from the uvs
    // array.
    const float* uv =
        reinterpret_cast<const float*>(mesh.GetVertexData().GetChannelData(kShaderChannelTexCoord0, 4, stride));
    EXPECT_EQ(uv[0], 0.0f);
    EXPECT_EQ(uv[1], 0.0f);
    // Every channel stays interleaved in one stream.
    EXPECT_EQ(mesh.GetVertexData().GetStreamCount(), 1);
    // Three position floats take 12 bytes, the byte colour 4 and the two uv floats 8, which makes
    // 24 bytes per vertex.
    EXPECT_EQ(mesh.GetVertexData().streams[0].stride, 12u + 4u + 8u);
}

TEST_F(MeshTest, TheSameVertexCountKeepsTheBoundsAndANewOneRecomputesThem)
{
    Mesh& mesh = MakeMesh();
    CountingListener listener;
    // Added before the first SetVertices, so the counts below include the change from 0 to 4
    // vertices.
    mesh.AddListener(listener.node);
    std::vector<Vector3f> positions = Grid(4);
    mesh.SetVertices(positions.data(), 4);
    EXPECT_EQ(listener.changed, 1);
    EXPECT_EQ(mesh.GetBounds(), AABB::FromMinMax(Vector3f(0, 0, 0), Vector3f(3, 0, 0)));
    for (Vector3f& p : positions)
        p = p * 10.0f;
    // The positions now reach x = 30, but the count is still 4: the bounds stay at 3 and no
    // listener is told. A caller who moves vertices without changing their number has to
    // recalculate the bounds.
    mesh.SetVertices(positions.data(), 4);
    EXPECT_EQ(listener.changed, 1);
    EXPECT_EQ(mesh.GetBounds(), AABB::FromMinMax(Vector3f(0, 0, 0), Vector3f(3, 0, 0)));
    // A count of 3 differs from 4, so the bounds are computed again from x = 0, 10 and 20, and the
    // listeners are told.
    mesh.SetVertices(positions.data(), 3);
    EXPECT_EQ(listener.changed, 2);
    EXPECT_EQ(mesh.GetBounds(), AABB::FromMinMax(Vector3f(0, 0, 0), Vector3f(20, 0, 0)));
    // Bounds set from outside: no dirty bit, the listeners told.
    const AABB huge(Vector3f::zero, Vector3f(5e9f, 5e9f, 5e9f));
    // Clears the dirty bits left by the SetVertices calls. Without it the last check could not
    // tell whether SetBounds had set any.
    mesh.CreateMesh();
    mesh.SetBounds(huge);
    EXPECT_EQ(mesh.GetBounds(), huge);
    EXPECT_EQ(listener.changed, 3);
    EXPECT_EQ(mesh.GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), 0);
}

TEST_F(MeshTest, ChannelArraysMustMatchTheVertexCountAndNoneRemovesTheChannel)
{
    struct Case
    {
        const char* name;
        int channel;
        // A plain function pointer works because the lambdas below capture nothing. With null set
        // they pass no array but still pass the count.
        void (*set)(Mesh&, uint32_t count, bool null);
        const char* message;
    };
    // These arrays are static so that the lambdas can name them without a capture. They hold at
    // least as many elements as any case asks for.
    static const Vector3f kVectors[8] = {};
    static const Vector4f kTangents[8] = {};
    static const ColorRGBAf kColours[8] = {};
    static const float kUvs[32] = {};
    // The script-side names count from one and the channels from zero, so "uv3" is set through
    // index 2 and lands in kShaderChannelTexCoord2.
    const Case cases[] = {
        {"normals", kShaderChannelNormal,
         [](Mesh& m, uint32_t n, bool null) { m.SetNormals(null ? nullptr : kVectors, n); },
         "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        {"tangents", kShaderChannelTangent,
         [](Mesh& m, uint32_t n, bool null) { m.SetTangents(null ? nullptr : kTangents, n); },
         "Mesh.tangents is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        {"colors", kShaderChannelColor,
         [](Mesh& m, uint32_t n, bool null) { m.SetColors(null ? nullptr : kColours, n); },
         "Mesh.colors is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
        {"uv3", kShaderChannelTexCoord2,
         [](Mesh& m, uint32_t n, bool null) { m.SetUv(2, null ? nullptr : kUvs, 3, n); },
         "Mesh.uv3 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeMesh();
        const std::vector<Vector3f> positions = Grid(4);
        mesh.SetVertices(positions.data(), 4);
        {
            ReportCapture reports;
            // Three elements against four vertices: the call is reported and the channel is not
            // created.
            c.set(mesh, 3, false);
            EXPECT_EQ(reports.Messages(), std::vector<std::string>{c.message}) << c.name;
            // These reports carry no object id, unlike those for vertices and indices, which name
            // the mesh.
            EXPECT_EQ(reports.Reports()[0].instanceID, 0) << c.name;
            EXPECT_FALSE(mesh.GetVertexData().HasChannel(c.channel)) << c.name;
        }
        c.set(mesh, 4, false);
        EXPECT_TRUE(mesh.GetVertexData().HasChannel(c.channel)) << c.name;
        // The count matches here, so it is the null array that removes the channel.
        c.set(mesh, 4, true);
        EXPECT_FALSE(mesh.GetVertexData().HasChannel(c.channel)) << c.name;
        // Puts the channel back, so that the next call has something to remove. That call passes a
        // valid array with a count of 0, the other way to say "none".
        c.set(mesh, 4, false);
        c.set(mesh, 0, false);
        EXPECT_FALSE(mesh.GetVertexData().HasChannel(c.channel)) << c.name;
    }
}

TEST_F(MeshTest, IndicesAreCheckedBeforeAnythingChanges)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> indices;
        int subMesh;
        int topology;
        const char* message;  // null: accepted
    };
    // With 4 vertices the largest valid index is 3, and with one sub-mesh the only valid number is
    // 0. Triangles need a multiple of 3, while quads accept any length: 6 indices pass although
    // they do not fill two quads.
    const Case cases[] = {
        {"an index equal to the vertex count",
         {0, 1, 4},
         0,
         kPrimitiveTriangles,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: "
         "4"},
        {"not a multiple of 3",
         {0, 1, 2, 3},
         0,
         kPrimitiveTriangles,
         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"a sub-mesh out of range",
         {0, 1, 2},
         1,
         kPrimitiveTriangles,
         "Failed setting triangles. Submesh index is out of bounds."},
        {"an unknown topology", {0, 1, 2}, 0, 9, "Failed setting triangles. Unknown mesh topology 9."},
        {"quads of any length", {0, 1, 2, 3, 0, 1}, 0, kPrimitiveQuads, nullptr},
        {"lines", {0, 1}, 0, kPrimitiveLines, nullptr},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeMesh();
        const std::vector<Vector3f> positions = Grid(4);
        mesh.SetVertices(positions.data(), 4);
        // A known starting state. The reversed order differs from the start of every case, so an
        // index written before a refusal would be noticed.
        ASSERT_TRUE(SetTriangles(mesh, {3, 2, 1}));
        ReportCapture reports;
        const bool accepted = SetTriangles(mesh, c.indices, c.subMesh, c.topology);
        EXPECT_EQ(accepted, c.message == nullptr) << c.name;
        if (c.message != nullptr)
        {
            EXPECT_EQ(reports.Messages(), std::vector<std::string>{c.message}) << c.name;
            EXPECT_EQ(reports.Reports()[0].instanceID, mesh.GetInstanceID()) << c.name;
            // The old indices must survive a refusal whole, so all checks have to come before the
            // first write to the index buffer.
            EXPECT_EQ(Triangles(mesh, 0), (std::vector<uint32_t>{3, 2, 1})) << c.name;
        }
        else
        {
            EXPECT_EQ(mesh.GetSubMesh(0).indexCount, c.indices.size()) << c.name;
        }
    }
    Mesh& mesh = MakeMesh();
    ReportCapture reports;
    // The mesh has no vertices, so no index could be valid either. The single report about null
    // shows that the pointer is tested before the indices are looked at.
    EXPECT_FALSE(mesh.SetIndices(static_cast<const uint32_t*>(nullptr), 3, 0, kPrimitiveTriangles, false));
    EXPECT_EQ(reports.Messages(), std::vector<std::string>{"failed setting triangles. triangles is NULL"});
}

TEST_F(MeshTest, SubMeshesLieBackToBackAndKeepTheirVertexRanges)
{
    Mesh& mesh = MakeMesh();
    const std::vector<Vector3f> positions = Grid(10);
    mesh.SetVertices(positions.data(), 10);
    // The sub-meshes must exist before their indices are set, because SetIndices refuses a
    // sub-mesh number equal to the count.
    mesh.SetSubMeshCount(3, false);
    ASSERT_TRUE(SetTriangles(mesh, {0, 1, 2}, 0));
    ASSERT_TRUE(SetTriangles(mesh, {5, 6, 7, 7, 8, 9}, 1));
    ASSERT_TRUE(SetTriangles(mesh, {1, 2, 3}, 2));
    // The first sub-mesh grows: the others move behind it.
    ASSERT_TRUE(SetTriangles(mesh, {2, 3, 4, 4, 3, 2}, 0));
    // Indices take 2 bytes each. The first sub-mesh grew from 3 to 6 indices, so the second now
    // starts at 6 * 2 = 12, and its own 6 indices put the third at 24.
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(mesh.GetSubMesh(2).firstByte, 24u);
    EXPECT_EQ(Triangles(mesh, 1), (std::vector<uint32_t>{5, 6, 7, 7, 8, 9}));
    // Passing -1 joins all three sub-meshes in order.
    EXPECT_EQ(Triangles(mesh, -1), (std::vector<uint32_t>{2, 3, 4, 4, 3, 2, 5, 6, 7, 7, 8, 9, 1, 2, 3}));
    // The second sub-mesh uses vertices 5 to 9, so its range starts at 5 and holds 9 - 5 + 1 = 5
    // vertices. The indices themselves stay relative to the whole mesh and are not shifted by
    // firstVertex.
    EXPECT_EQ(mesh.GetSubMesh(1).firstVertex, 5u);
    EXPECT_EQ(mesh.GetSubMesh(1).vertexCount, 5u);
    EXPECT_EQ(mesh.GetSubMesh(1).localAABB, AABB::FromMinMax(Vector3f(5, 0, 0), Vector3f(9, 0, 0)));

    // Fewer sub-meshes cut the index buffer at the first one removed.
    mesh.SetSubMeshCount(1, true);
    // The size is in bytes: the 6 indices of the remaining sub-mesh. The 18 bytes of the two
    // removed ones are gone.
    EXPECT_EQ(mesh.GetSharedMeshData().m_IndexBuffer.size(), 12u);
    // A sub-mesh added later starts empty at the end of the buffer and does not bring back the
    // indices cut before.
    mesh.SetSubMeshCount(2, true);
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(mesh.GetSubMesh(1).indexCount, 0u);
    // Zero sub-meshes is a valid state here, unlike after Clear, which leaves one.
    mesh.SetSubMeshCount(0, false);
    EXPECT_EQ(mesh.GetSubMeshCount(), 0u);
    EXPECT_TRUE(mesh.GetSharedMeshData().m_IndexBuffer.empty());
}

TEST_F(MeshTest, SubMeshBoundsOfStoredIndicesBeyondTheVerticesTakeThePointsThereAre)
{
    Mesh& mesh = MakeMesh();
    const std::vector<Vector3f> positions = Grid(4);
    mesh.SetVertices(positions.data(), 4);
    ASSERT_TRUE(SetTriangles(mesh, {1, 2, 3}));
    // As damaged stored data could leave it: an index past the vertices.
    mesh.GetSharedMeshData().GetIndices()[0] = 40;
    // The indices are now 40, 2 and 3. SetIndices would have refused 40, which is why it was
    // written straight into the shared data.
    mesh.RecalculateBounds();
    // Index 40 is skipped and not read past the vertex data, so only vertices 2 and 3 count.
    EXPECT_EQ(mesh.GetSubMesh(0).localAABB, AABB::FromMinMax(Vector3f(2, 0, 0), Vector3f(3, 0, 0)));
    // The bounds of the mesh come from all 4 vertices, not from the sub-mesh, so x still starts at
    // 0.
    EXPECT_EQ(mesh.GetBounds(), AABB::FromMinMax(Vector3f(0, 0, 0), Vector3f(3, 0, 0)));
}

TEST_F(MeshTest, TrianglesReadBackByTopology)
{
    struct Case
    {
        const char* name;
        int topology;
        std::vector<uint32_t> indices;
        std::vector<uint32_t> triangles;
        const char* message;
    };
    // A strip forms a triangle from each run of three indices. In {0, 1, 2, 2, 3} the runs 1 2 2
    // and 2 2 3 repeat an index and are dropped. In {0, 1, 2, 3} the second run 1 2 3 becomes 2 1
    // 3, which keeps the winding. A quad 0 1 2 3 splits into 0 1 2 and 0 2 3, and the fifth index
    // is left over.
    const Case cases[] = {
        {"a strip skips repeated indices", kPrimitiveTriangleStrip, {0, 1, 2, 2, 3}, {0, 1, 2}, nullptr},
        {"a strip swaps odd positions", kPrimitiveTriangleStrip, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}, nullptr},
        {"whole quads only", kPrimitiveQuads, {0, 1, 2, 3, 4}, {0, 1, 2, 0, 2, 3}, nullptr},
        {"lines give none",
         kPrimitiveLines,
         {0, 1},
         {},
         "Failed getting triangles. Submesh topology is lines or points."},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeMesh();
        const std::vector<Vector3f> positions = Grid(5);
        mesh.SetVertices(positions.data(), 5);
        ASSERT_TRUE(SetTriangles(mesh, c.indices, 0, c.topology)) << c.name;
        ReportCapture reports;
        EXPECT_EQ(Triangles(mesh, 0), c.triangles) << c.name;
        // Cases without a message must report nothing at all, not merely return the right
        // triangles.
        EXPECT_EQ(reports.Messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.name;
    }
    Mesh& mesh = MakeMesh();
    ReportCapture reports;
    EXPECT_EQ(Triangles(mesh, 3), std::vector<uint32_t>{});
    EXPECT_EQ(reports.Messages(),
              std::vector<std::string>{"Failed getting triangles. Submesh index is out of bounds."});
}

TEST_F(MeshTest, ClearLeavesOneEmptySubMeshAndKeepsTheBounds)
{
    for (bool keepLayout : {true, false})
    {
        Mesh& mesh = MakeMesh();
        const std::vector<Vector3f> positions = Grid(4);
        mesh.SetVertices(positions.data(), 4);
        // Float colours, so the check of the kept layout can tell that the format survives along
        // with the channel.
        const ColorRGBAf colours[4] = {};
        mesh.SetColors(colours, 4);
        // Two sub-meshes with the indices in the second, so that going back to one empty sub-mesh
        // is a visible change.
        mesh.SetSubMeshCount(2, false);
        ASSERT_TRUE(SetTriangles(mesh, {0, 1, 2}, 1));
        // A copy taken before Clear, which leaves the bounds as they were although no vertex
        // remains to support them.
        const AABB bounds = mesh.GetBounds();
        mesh.Clear(keepLayout);
        EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
        EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 0u);
        EXPECT_EQ(mesh.GetVertexCount(), 0u);
        EXPECT_EQ(mesh.GetBounds(), bounds);
        EXPECT_EQ(mesh.GetVertexData().data, nullptr);
        // One bit per channel. Position and colour are the two this mesh was given, and with
        // keepLayout both remain declared without any data behind them.
        const uint32_t kept = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
        EXPECT_EQ(mesh.GetChannelsMask(), keepLayout ? kept : 0u);
        if (keepLayout)
        {
            EXPECT_EQ(mesh.GetVertexData().channels[kShaderChannelColor].format, kChannelFormatFloat);
        }
    }
}

TEST_F(MeshTest, MarkDynamicMarksEverythingChangedOnce)
{
    Mesh& mesh = MakeMesh();
    const std::vector<Vector3f> positions = Grid(3);
    mesh.SetVertices(positions.data(), 3);
    mesh.CreateMesh();
    EXPECT_EQ(mesh.GetDirtyFlags(), 0);
    mesh.MarkDynamic();
    // The first call sets both dirty bits although nothing was edited, so the next CreateMesh
    // handles vertices and indices again.
    EXPECT_EQ(mesh.GetDirtyFlags(), kMeshDynamic | kMeshVerticesDirty | kMeshIndicesDirty);
    // Clears the dirty bits but leaves kMeshDynamic set. The second MarkDynamic finds the mesh
    // already dynamic and must not mark the data dirty again.
    mesh.CreateMesh();
    mesh.MarkDynamic();
    EXPECT_EQ(mesh.GetDirtyFlags(), kMeshDynamic);
}

TEST_F(MeshTest, UploadingAsNoLongerReadableFreesTheCpuCopies)
{
    Mesh& mesh = MakeMesh();
    const std::vector<Vector3f> positions = Grid(4);
    mesh.SetVertices(positions.data(), 4);
    ASSERT_TRUE(SetTriangles(mesh, {0, 1, 2}));
    mesh.UploadMeshData(true);
    EXPECT_FALSE(mesh.GetIsReadable());
    // The counts outlive the data. Code that reads vertices must therefore test the data pointer
    // or GetIsReadable, not the vertex count.
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
    EXPECT_EQ(mesh.GetVertexData().data, nullptr);
    EXPECT_TRUE(mesh.GetSharedMeshData().m_IndexBuffer.empty());
    EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 3u);
    // The upload happened before: the device holds the data.
    EXPECT_NE(mesh.GetSharedRenderingData().m_VertexBuffers[0].buffer, nullptr);

    // What a mesh asked to keep stays.
    Mesh& kept = MakeMesh();
    kept.SetVertices(positions.data(), 4);
    // Must come before the upload, since the upload is what frees the CPU copy.
    kept.SetKeepVertices(true);
    kept.UploadMeshData(true);
    EXPECT_NE(kept.GetVertexData().data, nullptr);
}

TEST_F(MeshTest, HalfAndSignedByteChannelsBecomeFloatsForADeviceWithoutThem)
{
    Mesh& mesh = MakeMesh();
    const std::vector<Vector3f> positions = Grid(2);
    mesh.SetVertices(positions.data(), 2);
    mesh.SetChannelFormat(kShaderChannelNormal, kChannelFormatByte, 4);
    mesh.SetChannelFormat(kShaderChannelTexCoord0, kChannelFormatFloat16, 2);
    // Set before FormatVertices, which picks the formats by these capabilities. TearDown resets
    // them, so the change does not reach other tests.
    GetGraphicsCaps().hasHalfVertexFormat = true;
    mesh.FormatVertices();
    const VertexData& vertices = mesh.GetVertexData();
    EXPECT_EQ(vertices.channels[kShaderChannelTexCoord0].format, kChannelFormatFloat16);
    // The byte normal is widened even though half floats are supported, and it goes from 4
    // components to 3. The half-float coordinates stay as they are.
    EXPECT_EQ(vertices.channels[kShaderChannelNormal].format, kChannelFormatFloat);
    EXPECT_EQ(vertices.channels[kShaderChannelNormal].dimension, 3);
}

TEST_F(MeshTest, CopyTransformedMovesPositionsAndKeepsTheRest)
{
    Mesh& source = MakeMesh();
    const std::vector<Vector3f> positions = Grid(3);
    source.SetVertices(positions.data(), 3);
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    source.SetNormals(normals, 3);
    ASSERT_TRUE(SetTriangles(source, {0, 1, 2}));
    Matrix4x4f matrix;
    // The z scale of 4 is there for the normals: multiplying (0, 0, 1) by the matrix would give
    // (0, 0, 4), but the copy must still hold (0, 0, 1).
    matrix.SetScale(Vector3f(2, 2, 4));
    Mesh& copy = MakeMesh();
    copy.CopyTransformed(source, matrix);
    StrideIterator<Vector3f> p = copy.GetVertexData().MakeStrideIterator<Vector3f>(kShaderChannelVertex);
    // Vertex 2 of the grid is (2, 0, 0), which the x scale of 2 moves to (4, 0, 0). The source is
    // checked last to still hold (2, 0, 0).
    EXPECT_EQ(p[2], Vector3f(4, 0, 0));
    EXPECT_EQ(copy.GetVertexData().MakeStrideIterator<Vector3f>(kShaderChannelNormal)[1], Vector3f(0, 0, 1));
    EXPECT_EQ(Triangles(copy, 0), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(copy.GetBounds(), source.GetBounds());  // the caller transforms the bounds
    EXPECT_EQ(source.GetVertexData().MakeStrideIterator<Vector3f>(kShaderChannelVertex)[2], Vector3f(2, 0, 0));
}

TEST_F(MeshTest, EditsNeverChangeDataAnotherHolderReads)
{
    Mesh& mesh = MakeMesh();
    const std::vector<Vector3f> positions = Grid(4);
    mesh.SetVertices(positions.data(), 4);
    ASSERT_TRUE(SetTriangles(mesh, {0, 1, 2}));
    SharedMeshData* held = &mesh.GetSharedMeshData();
    // The second reference makes the data shared, so the next edit has to copy it first. The raw
    // pointer alone would not hold it.
    held->AddRef();
    const std::vector<Vector3f> moved = Grid(8);
    mesh.SetVertices(moved.data(), 8);
    ASSERT_TRUE(SetTriangles(mesh, {5, 6, 7}));
    // The first edit moved the mesh to its own copy and gave up its reference to the old one, so
    // the second edit leaves the held data alone as well.
    EXPECT_NE(&mesh.GetSharedMeshData(), held);
    EXPECT_EQ(held->m_VertexData.m_VertexCount, 4u);
    EXPECT_EQ(held->GetIndices()[0], 0);
    EXPECT_EQ(held->GetRefCount(), 1);  // only ours now
    // Drops the last reference, so held must not be used after this.
    ReleaseSharedObject(held, held->GetMemoryLabel());
    // Alone again, the mesh edits in place.
    SharedMeshData* current = &mesh.GetSharedMeshData();
    // The mesh is now the only holder of its data, so the edit makes no copy and the address stays
    // the same.
    mesh.SetVertices(moved.data(), 8);
    EXPECT_EQ(&mesh.GetSharedMeshData(), current);
}

// A reader on another thread holds the shared data while the main thread
// keeps editing: what the reader sees never changes (run under the thread
// sanitizer too).
TEST_F(MeshTest, AReaderThreadSeesItsCopyUnchangedWhileTheMeshIsEdited)
{
    Mesh& mesh = MakeMesh();
    std::vector<Vector3f> positions = Grid(64);
    mesh.SetVertices(positions.data(), 64);
    SharedMeshData* held = &mesh.GetSharedMeshData();
    // Taken before the thread starts and before the first edit. Later, an edit could still find
    // the mesh as sole holder and write into the data the reader uses.
    held->AddRef();
    // Both flags are written by one thread and read by the other, so they have to be atomic.
    std::atomic<bool> stop{false};
    std::atomic<bool> sawChange{false};
    std::thread reader([&] {
        while (!stop.load())
        {
            StrideIterator<Vector3f> p = held->m_VertexData.MakeStrideIterator<Vector3f>(kShaderChannelVertex);
            // The expected x is the one Grid gave each vertex, for example 3 for vertex 13.
            for (uint32_t i = 0; i < 64; ++i)
                if (p[i].x != float(i % 10))
                    sawChange = true;
        }
        // The thread gives back the reference taken for it. The mesh dropped its own in the first
        // round, so this is the last one and the data is freed on this thread.
        ReleaseSharedObject(held, held->GetMemoryLabel());
    });
    // Every round moves every x by 1, so any write reaching the held data breaks the comparison.
    // The count stays at 64, which shows that an edit without a resize also copies shared data.
    for (int round = 0; round < 200; ++round)
    {
        for (Vector3f& p : positions)
            p.x += 1.0f;
        mesh.SetVertices(positions.data(), 64);
    }
    // Has to come before the join, because the reader loops until it sees the flag.
    stop = true;
    reader.join();
    EXPECT_FALSE(sawChange.load());
}

TEST_F(MeshTest, DestructionTellsListenersAndReturnsTheUniqueID)
{
    Mesh& mesh = MakeMesh();
    CountingListener listener;
    mesh.AddListener(listener.node);
    // The id is read now because the mesh reference is dangling once the object is destroyed.
    // After that only the id, the listener and the held data are used.
    const uint32_t id = mesh.GetUniqueID();
    SharedMeshData* held = &mesh.GetSharedMeshData();
    held->AddRef();
    DestroySingleObject(&mesh);
    EXPECT_EQ(listener.deleted, 1);
    // Destruction also unlinks the node, so the listener is not left in the list of a dead mesh.
    EXPECT_FALSE(listener.node.IsInList());
    // The node's data outlives the mesh; the id is handed out again.
    EXPECT_EQ(held->GetRefCount(), 1);
    ReleaseSharedObject(held, held->GetMemoryLabel());
    // Holds as long as no other id is taken in between: the id just returned is the next one
    // handed out.
    EXPECT_EQ(MakeMesh().GetUniqueID(), id);
}
}  // namespace mesh_tests
