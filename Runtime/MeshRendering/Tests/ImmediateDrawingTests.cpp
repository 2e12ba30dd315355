// Drawing meshes and procedural geometry now: sub-mesh choice, the world
// matrix put back, the procedural draws' refusals and statistics.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

using namespace renderer_test_support;

namespace
{
// Drives the immediate draw functions against a recording device and checks what reached it,
// mostly as lines of text in the device's trace. TakeTrace hands over the lines logged so far and
// starts afresh, so a test calls it once before the action to drop the lines of its own setup and
// once after to read the result. Packed vertices are read back from the dynamic vertex buffer
// instead, and procedural draws are judged by the frame statistics and captured reports.
// DynamicNodeDrawTest builds on this fixture with nodes that point at geometry in a dynamic chunk.
class ImmediateDrawingTest : public RendererFixture
{
protected:
    // The ranges of the draws in the device log since the last call (with
    // `drawCount`, how many draws they came in).
    std::vector<std::string> TakeDrawRanges(size_t* drawCount = nullptr)
    {
        std::vector<std::string> ranges;
        size_t draws = 0;
        for (const std::string& line : TakeTrace())
        {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test; lines that merely mention DrawBuffers further on are skipped.
            if (line.rfind("DrawBuffers", 0) != 0)
                continue;
            ++draws;
            // One draw line may carry several ranges. Each is cut from its "range(" through the
            // closing parenthesis, and the search resumes one character on, so the ranges keep the
            // order the device received them in.
            for (size_t at = line.find("range("); at != std::string::npos; at = line.find("range(", at + 1))
                ranges.push_back(line.substr(at, line.find(')', at) - at + 1));
        }
        // The draw count is kept apart from the ranges because a single draw with three ranges and
        // three draws with one range each give the same list.
        if (drawCount != nullptr)
            *drawCount = draws;
        return ranges;
    }
};
}  // namespace

// Covers the two special sub-mesh numbers, -1 for all of them and one past the end, together with
// the restoring of the device's world matrix.
TEST_F(ImmediateDrawingTest, AllSubMeshesDrawInOrderAndTheWorldMatrixIsPutBack)
{
    Mesh& mesh = MakeQuadsMesh(3);
    Matrix4x4f before;
    before.SetTranslate(Vector3f(1, 2, 3));
    // The matrix set beforehand has a translation of its own, so putting it back can be told from
    // leaving the draw's matrix in place or resetting to identity.
    m_Device.SetWorldMatrix(before);
    Matrix4x4f placed;
    placed.SetScale(Vector3f(-1, 1, 1));
    TakeTrace();

    DrawMeshNowWithMatrix(1, mesh, -1, placed, 1);
    // The second number steps by 12, which is six two-byte indices, and the fifth by the four
    // vertices of a quad. Sub-mesh 2 therefore starts at 24 and at vertex 8.
    EXPECT_EQ(TakeDrawRanges(), (std::vector<std::string>{"range(0 0 6 0 0 4 1 0)", "range(0 12 6 0 4 4 1 0)",
                                                          "range(0 24 6 0 8 4 1 0)"}));
    EXPECT_EQ(m_Device.GetWorldMatrix().GetPosition(), Vector3f(1, 2, 3));

    // An index past the end draws the last sub-mesh.
    DrawMeshNowWithMatrix(2, mesh, 9, placed, 1);
    // The seventh number follows the first argument of the call: it was 1 above and is 2 here.
    EXPECT_EQ(TakeDrawRanges(), (std::vector<std::string>{"range(0 24 6 0 8 4 2 0)"}));
}

// The device binds the channels a draw names: those the pass reads, a
// channel the mesh lacks coming from a default stream.
// The batch callback of mesh nodes packs small meshes into one chunk with
// the meshes' own vertex transform: each node's vertices moved by its world
// matrix, normals kept in direction (a non-uniform scale transforms them by
// the inverse transpose), texture coordinates copied, and the colour the
// pass reads but the mesh lacks filled white.
TEST_F(ImmediateDrawingTest, MeshNodesOfABatchArePackedTransformedIntoOneChunk)
{
    Mesh& mesh = MakeMesh();
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)};
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetVertices(positions, 4);
    mesh.SetNormals(normals, 4);
    mesh.SetUv(0, uvs, 2, 4);
    mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles, true);
    mesh.UploadMeshData(false);
    MeshRenderer& near = MakeMeshObject("near", &mesh);
    MeshRenderer& far = MakeMeshObject("far", &mesh);
    near.GetGameObject().GetTransform().SetPosition(Vector3f(1, 0, 0));
    far.GetGameObject().GetTransform().SetPosition(Vector3f(10, -2, 0));
    // Scaling x alone makes the matrix non-uniform, so positions and normals need different
    // treatment, while normals along z should still come out as (0, 0, 1).
    far.GetGameObject().GetTransform().SetLocalScale(Vector3f(2, 1, 1));
    TestBuildJob job(4);
    for (MeshRenderer* renderer : {&near, &far})
    {
        // The renderer's transform information is refreshed after the position and scale are set
        // and before the node is built from the renderer.
        renderer->UpdateTransformInfo();
        RenderNodeSourceItem item;
        item.renderer = renderer;
        // Each call writes at the job's current output index and moves it on, so "near" becomes
        // node 0 and "far" node 1. The batch items below rely on these numbers.
        FlattenMeshRenderNodes(job, &item, 1, job.outputIndex);
    }
    ASSERT_EQ(job.outputIndex, 2u);

    // Colour is asked for although the mesh was given none; this is what makes the packing fill it
    // in.
    constexpr uint32_t kChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                   (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    RenderNodeDrawArgs args;
    args.channels = kChannels;
    args.dynamicBatching = true;
    const RenderNodeBatchItem items[2] = {{0, 0}, {1, 0}};
    TakeTrace();
    MeshNodeDrawBatch(job.nodes.data(), items, 2, args);
    size_t draws = 0;
    for (const std::string& line : TakeTrace())
        draws += line.rfind("DrawBuffers", 0) == 0 ? 1 : 0;
    // Two nodes in one draw show that they were really batched and not drawn one by one.
    EXPECT_EQ(draws, 1u);

    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint32_t stride = 0;
    ASSERT_TRUE(static_cast<MemoryDynamicVBO&>(m_Device.GetDynamicVBO()).GetLastChunkData(vertices, indices, stride));
    ASSERT_EQ(stride, 12u + 12u + 4u + 8u);  // position, normal, colour, texture coordinate
    ASSERT_EQ(vertices.size(), 8u * stride);
    // The second node's indices are shifted by the four vertices of the first: its 0, 1, 2 become
    // 4, 5, 6.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    for (int v = 0; v < 8; ++v)
    {
        // The vertices lie node after node, so v / 4 is the node and v % 4 the source vertex. For
        // v = 6 that is node 1 and corner (1, 1, 0), which the scale and move of "far" take to
        // (12, -1, 0).
        const Matrix4x4f& matrix = job.nodes[v / 4].worldMatrix;
        const uint8_t* out = vertices.data() + v * stride;
        float value[3];
        // The chunk comes back as plain bytes, so values are copied out with memcpy instead of
        // being read through a float pointer. Position starts at byte 0, normal at 12, colour at
        // 24 and texture coordinate at 28.
        std::memcpy(value, out, 12);
        const Vector3f expected = matrix.MultiplyPoint3(positions[v % 4]);
        EXPECT_FLOAT_EQ(value[0], expected.x) << v;
        EXPECT_FLOAT_EQ(value[1], expected.y) << v;
        EXPECT_FLOAT_EQ(value[2], expected.z) << v;
        std::memcpy(value, out + 12, 12);
        EXPECT_FLOAT_EQ(value[2], 1.0f) << v;
        EXPECT_FLOAT_EQ(value[0], 0.0f) << v;
        // The bitwise and of the four colour bytes is 0xFF only if each of them is, so one
        // comparison checks for opaque white.
        EXPECT_EQ(out[24] & out[25] & out[26] & out[27], 0xFF) << v;
        float uv[2];
        std::memcpy(uv, out + 28, 8);
        EXPECT_FLOAT_EQ(uv[0], uvs[2 * (v % 4)]) << v;
        EXPECT_FLOAT_EQ(uv[1], uvs[2 * (v % 4) + 1]) << v;
    }
    // The jobs let the mesh data go once they ran: the mesh and the two
    // nodes hold it.
    EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), 3);
}

// A batch finds each node's mesh whether its node numbers lie close
// together or far apart among the scene's nodes, and with a node drawn twice:
// every item's vertices are its own mesh's (even and odd nodes draw two
// meshes) moved by its own node's matrix, and the jobs give back every
// reference to the meshes they took.
TEST_F(ImmediateDrawingTest, BatchNodesFindTheirMeshesHoweverTheirNumbersLie)
{
    // The two meshes share no position, so a vertex taken from the wrong mesh cannot pass for the
    // right one.
    const Vector3f positions[2][3] = {{Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)},
                                      {Vector3f(5, 0, 0), Vector3f(5, 2, 1), Vector3f(7, 3, 0)}};
    const uint32_t triangle[3] = {0, 1, 2};
    Mesh* meshes[2] = {&MakeMesh(), &MakeMesh()};
    for (int m = 0; m < 2; ++m)
    {
        meshes[m]->SetVertices(positions[m], 3);
        meshes[m]->SetIndices(triangle, 3, 0, kPrimitiveTriangles, true);
        meshes[m]->UploadMeshData(false);
    }
    constexpr uint32_t kNodes = 12;
    TestBuildJob job(kNodes);
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        MeshRenderer& renderer = MakeMeshObject("node", meshes[i % 2]);
        // Every node gets its own translation, so using another node's matrix shows up as well.
        // Node 2, for example, stands at (6, 1, -2).
        renderer.GetGameObject().GetTransform().SetPosition(Vector3f(float(i) * 3.0f, 1.0f, -float(i)));
        renderer.UpdateTransformInfo();
        RenderNodeSourceItem item;
        item.renderer = &renderer;
        FlattenMeshRenderNodes(job, &item, 1, job.outputIndex);
    }
    ASSERT_EQ(job.outputIndex, kNodes);
    // The baseline is taken after the nodes are built, so the references the nodes themselves hold
    // are already in it and only those taken by a batch could change the count.
    const int references[2] = {meshes[0]->GetSharedMeshData().GetRefCount(),
                               meshes[1]->GetSharedMeshData().GetRefCount()};

    struct Row
    {
        const char* name;
        std::vector<uint32_t> nodes;
    };
    // The rows vary how far apart the node numbers lie, their direction and their repeats. A
    // repeated node must still give its own set of vertices for each item.
    const Row rows[] = {{"close together", {0, 1, 2, 3}},
                        {"far apart", {11, 0}},
                        {"one node twice", {5, 2, 5}},
                        {"far apart, last twice", {0, 11, 11}}};
    for (const Row& row : rows)
    {
        std::vector<RenderNodeBatchItem> items;
        for (uint32_t node : row.nodes)
            items.push_back({node, 0});
        RenderNodeDrawArgs args;
        args.channels = 1u << kShaderChannelVertex;
        args.dynamicBatching = true;
        MeshNodeDrawBatch(job.nodes.data(), items.data(), uint32_t(items.size()), args);
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        uint32_t stride = 0;
        ASSERT_TRUE(
            static_cast<MemoryDynamicVBO&>(m_Device.GetDynamicVBO()).GetLastChunkData(vertices, indices, stride))
            << row.name;
        ASSERT_EQ(stride, 12u) << row.name;
        ASSERT_EQ(vertices.size(), 3u * 12u * row.nodes.size()) << row.name;
        for (size_t v = 0; v < 3 * row.nodes.size(); ++v)
        {
            // Here v / 3 is the item and v % 3 the vertex within it. In the row {11, 0}, v = 4 is
            // item 1, so node 0 and the even mesh: (0, 1, 0) moved by (0, 1, 0) gives (0, 2, 0).
            const uint32_t node = row.nodes[v / 3];
            const Vector3f expected = job.nodes[node].worldMatrix.MultiplyPoint3(positions[node % 2][v % 3]);
            Vector3f value;
            std::memcpy(&value, vertices.data() + v * 12, 12);
            EXPECT_EQ(value, expected) << row.name << ", vertex " << v;
        }
        // Checked after every row, so a reference kept by one batch is reported under that row's
        // name and not only at the end.
        for (int m = 0; m < 2; ++m)
            EXPECT_EQ(meshes[m]->GetSharedMeshData().GetRefCount(), references[m]) << row.name << ", mesh " << m;
    }
}

TEST_F(ImmediateDrawingTest, ADrawNamesTheChannelsOfItsDeclaration)
{
    Mesh& mesh = MakeQuadsMesh(1);
    struct Row
    {
        uint32_t channels;
        const char* mask;
    };
    // The number between the commas is the set of channels named by the draw: 1 for position
    // alone, and 5 once the colour bit, 4, is added.
    const Row rows[] = {{1u << kShaderChannelVertex, ", 1, stream("},
                        {1u << kShaderChannelVertex | 1u << kShaderChannelColor, ", 5, stream("}};
    for (const Row& row : rows)
    {
        TakeTrace();
        DrawMeshNow(1, mesh, 0, row.channels);
        std::vector<std::string> draws;
        for (const std::string& line : TakeTrace())
            if (line.rfind("DrawBuffers", 0) == 0)
                draws.push_back(line);
        ASSERT_EQ(draws.size(), 1u) << row.channels;
        // Only this fragment is looked for, so the test does not depend on the rest of the line.
        EXPECT_NE(draws[0].find(row.mask), std::string::npos) << draws[0];
    }
}

TEST_F(ImmediateDrawingTest, ProceduralDrawsNeedTheirCapabilitiesAndCountWhatTheyDraw)
{
    struct Row
    {
        const char* name;
        bool instancing;
        bool compute;
        int instances;  // 0: the indirect draw
        ComputeBufferID buffer;
        const char* report;  // null: drawn
    };
    // Each refused row lacks just one requirement, which ties its report to that cause. A single
    // instance is drawn even without instancing; only several instances need it.
    const Row rows[] = {
        {"one instance without instancing", false, false, 1, 0, nullptr},
        {"instances without instancing", false, false, 3, 0, "Can't do instanced Graphics.DrawProcedural"},
        {"instances with instancing", true, false, 3, 0, nullptr},
        {"indirect without compute", true, false, 0, 5, "Can't do indirect Graphics.DrawProcedural"},
        {"indirect without a buffer", true, true, 0, 0, "Graphics.DrawProceduralIndirect with invalid buffer"},
        {"indirect", true, true, 0, 5, nullptr},
    };
    for (const Row& row : rows)
    {
        // Both capabilities are written for every row because the values set for the previous row
        // would otherwise still hold.
        GetGraphicsCaps().hasInstancing = row.instancing;
        GetGraphicsCaps().hasComputeShaders = row.compute;
        // This has to be a copy. The statistics taken after the draw are a reference to the live
        // counters, and a reference here too would make every difference zero.
        const GfxDrawStats before = m_Device.GetFrameStats().m_Draw;
        ReportCapture capture;
        if (row.instances > 0)
            DrawProcedural(kPrimitiveTriangles, 6, row.instances);
        else
            DrawProceduralIndirect(kPrimitiveTriangles, row.buffer, 0);
        const GfxDrawStats& after = m_Device.GetFrameStats().m_Draw;
        if (row.report != nullptr)
        {
            ASSERT_EQ(capture.Reports().size(), 1u) << row.name;
            EXPECT_EQ(capture.Reports()[0].message, row.report) << row.name;
            EXPECT_EQ(capture.Reports()[0].instanceID, 0) << row.name;
            // A refused draw must leave the batch count as it was, besides making its one report.
            EXPECT_EQ(after.batches, before.batches) << row.name;
            continue;
        }
        EXPECT_TRUE(capture.Reports().empty()) << row.name;
        // A direct draw counts its vertices times its instances, so 6 and 3 give 18. An indirect
        // draw counts as 1, since its real numbers lie in the buffer and not in the call.
        const int elements = row.instances > 0 ? 6 * row.instances : 1;
        EXPECT_EQ(after.batches - before.batches, 1) << row.name;
        EXPECT_EQ(after.drawCalls - before.drawCalls, 1) << row.name;
        EXPECT_EQ(after.primitives - before.primitives, elements) << row.name;
        EXPECT_EQ(after.primitivesTotal - before.primitivesTotal, elements) << row.name;
        EXPECT_EQ(after.vertices - before.vertices, elements) << row.name;
    }
}

TEST_F(ImmediateDrawingTest, TexturedQuadsWalkTheCornersAndFlipExchangesTheVValues)
{
    struct Row
    {
        bool flip;
        std::vector<std::string> texCoords;
    };
    // The rectangle starts at (0.25, 0.5) and is 0.5 wide and 0.25 high, so u runs from 0.25 to
    // 0.75 and v from 0.5 to 0.75. Flipping swaps 0.5 and 0.75 in v and leaves u alone.
    const Row rows[] = {
        {false,
         {"ImmediateTexCoordAll(0.25, 0.5, 0)", "ImmediateTexCoordAll(0.25, 0.75, 0)",
          "ImmediateTexCoordAll(0.75, 0.75, 0)", "ImmediateTexCoordAll(0.75, 0.5, 0)"}},
        {true,
         {"ImmediateTexCoordAll(0.25, 0.75, 0)", "ImmediateTexCoordAll(0.25, 0.5, 0)",
          "ImmediateTexCoordAll(0.75, 0.5, 0)", "ImmediateTexCoordAll(0.75, 0.75, 0)"}},
    };
    for (const Row& row : rows)
    {
        TakeTrace();
        DrawTexturedQuad(m_Device, 1, row.flip, Rectf(0.25f, 0.5f, 0.5f, 0.25f));
        std::vector<std::string> texCoords, vertices;
        for (const std::string& line : TakeTrace())
        {
            if (line.rfind("ImmediateTexCoordAll", 0) == 0)
                texCoords.push_back(line);
            if (line.rfind("ImmediateVertex", 0) == 0)
                vertices.push_back(line);
        }
        EXPECT_EQ(texCoords, row.texCoords) << row.flip;
        // The corners are the same for both rows: the flip changes only the texture coordinates,
        // never the positions or the winding.
        EXPECT_EQ(vertices, (std::vector<std::string>{"ImmediateVertex(0, 0, 0.1)", "ImmediateVertex(0, 1, 0.1)",
                                                      "ImmediateVertex(1, 1, 0.1)", "ImmediateVertex(1, 0, 0.1)"}));
    }
}

TEST_F(ImmediateDrawingTest, PartialClearsOnDevicesThatClearWholeTargetsAreNotDeviceClears)
{
    struct Row
    {
        const char* name;
        bool limitedToViewport;
        bool alwaysQuad;
        RectInt viewport;
        bool deviceClear;
    };
    const int w = m_Device.GetCurrentTargetWidth(), h = m_Device.GetCurrentTargetHeight();
    // A device clear is expected if the viewport covers the target or the device limits clears to
    // the viewport, unless quads are forced. The last row meets both of the first two conditions,
    // so only the forced quad can rule the device clear out.
    const Row rows[] = {
        {"whole target", false, false, RectInt{0, 0, w, h}, true},
        {"left half, whole-target device", false, false, RectInt{0, 0, w / 2, h}, false},
        {"left half, viewport-limited device", true, false, RectInt{0, 0, w / 2, h}, true},
        {"quads always", true, true, RectInt{0, 0, w, h}, false},
    };
    for (const Row& row : rows)
    {
        GetGraphicsCaps().clearLimitedToViewport = row.limitedToViewport;
        GetGraphicsCaps().alwaysClearWithQuad = row.alwaysQuad;
        m_Device.SetViewport(row.viewport);
        TakeTrace();
        ClearWithQuadFallback(7, ColorRGBAf(0, 0, 0, 1), 0, GetShaderPassState(), 1.0f);
        int clears = 0;
        // Counting the device's own clear lines is enough to tell the two ways apart; how the quad
        // itself is drawn is not checked here.
        for (const std::string& line : TakeTrace())
            clears += line.rfind("Clear(", 0) == 0 ? 1 : 0;
        EXPECT_EQ(clears, row.deviceClear ? 1 : 0) << row.name;
    }
}

TEST_F(ImmediateDrawingTest, TheManagedTextureDrawingHandsItsRecordToTheGUIDrawing)
{
    // The braces zero the whole record first, so fields not set below have known values.
    InternalDrawTextureArguments arguments{};
    arguments.screenRect = Rectf(10, 20, 30, 40);
    arguments.sourceRect = Rectf(0, 0, 1, 1);
    arguments.leftBorder = 1;
    arguments.rightBorder = 2;
    arguments.topBorder = 3;
    arguments.bottomBorder = 4;
    arguments.color = ColorRGBA32(128, 128, 128, 128);
    arguments.pass = -1;
    DrawTextureFromArguments(arguments, nullptr, nullptr);
    ASSERT_EQ(scene.guiDraws.size(), 1u);
    const RecordingRendererScene::GUIDraw& draw = scene.guiDraws[0];
    EXPECT_EQ(draw.screen.width, 30.0f);
    EXPECT_EQ(draw.source.height, 1.0f);
    // The borders arrive in the order left, right, top, bottom, so index 3 holds the bottom
    // border. The four different values make a swapped pair visible.
    EXPECT_EQ(draw.borders[3], 4);
    EXPECT_EQ(draw.color.r, 128);
    // The pass number -1 is handed on as it is and not turned into a real pass on the way.
    EXPECT_EQ(draw.pass, -1);
    EXPECT_EQ(draw.material, nullptr);
}

TEST_F(ImmediateDrawingTest, SurfaceActionsGoToTheTargetSetUpOnce)
{
    // This device only keeps a copy of the setup it is given, which lets the test inspect it after
    // the call has returned.
    struct SetUpDevice : RecordingGfxDevice
    {
        SetUpDevice() : RecordingGfxDevice(kGfxRendererNull) {}
        void SetRenderTargetsImpl(const RenderTargetSetup& setup) override { last = setup; }
        RenderTargetSetup last;
    } device;
    RenderSurfaceBase color0, color1, depth;
    color0.colorSurface = color1.colorSurface = 1;
    // The actions differ between surfaces, so a value copied from the wrong surface or into the
    // wrong slot would be noticed. Those not set here keep their defaults.
    color0.loadAction = 1;
    color0.storeAction = 2;
    color1.loadAction = 2;
    depth.storeAction = 1;
    RenderSurfaceBase* colors[2] = {&color0, &color1};
    SetRenderTargetsFromSurfaces(device, 2, colors, &depth, 1, -1, 0, 4);
    const RenderTargetSetup& setup = device.last;
    EXPECT_EQ(setup.colorCount, 2);
    EXPECT_EQ(setup.color[1], &color1);
    EXPECT_EQ(setup.colorLoadAction[0], 1);
    EXPECT_EQ(setup.colorStoreAction[0], 2);
    EXPECT_EQ(setup.colorLoadAction[1], 2);
    EXPECT_EQ(setup.depthStoreAction, 1);
    EXPECT_EQ(setup.mipLevel, 1);
    EXPECT_EQ(setup.flags, 4);
    // The setup holds its own copies of the actions, while those on the surfaces are back at 0. An
    // action thus applies to one set-up only and has to be set again for the next.
    for (const RenderSurfaceBase* surface : {&color0, &color1, &depth})
        EXPECT_EQ(surface->loadAction + surface->storeAction, 0);
}

namespace
{
// Nodes whose geometry lies in one frame's dynamic chunk: node i has 4
// vertices of 24 bytes at vertex 4 i.
class DynamicNodeDrawTest : public ImmediateDrawingTest
{
protected:
    static constexpr uint32_t kLineChannels =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

    // Returns void because a fatal gtest assertion can be used only in a function without a return
    // value.
    void MakeNodes(uint32_t count, DynamicVBOChunk chunk)
    {
        auto* format = static_cast<VertexFormat*>(ResolveStaticVertexFormat(kLineChannels));
        ASSERT_NE(format, nullptr);
        // Both arrays get their full size before the loop stores pointers into geometry; growing
        // it afterwards would leave customData pointing at freed memory.
        geometry.resize(count);
        nodes.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            // The offset is in bytes: node 2 starts at 24 * 4 * 2 = 192, which a draw with a
            // stride of 24 turns into first vertex 8.
            geometry[i] = {chunk, format, 24, 24 * 4 * i, 4, 0, 0};
            nodes[i].customData = &geometry[i];
        }
    }
    // Gets room for the given number of vertices of 24 bytes, without indices, and releases it at
    // once as fully used. The returned chunk can then be drawn from until the next frame begins.
    DynamicVBOChunk AcquireChunk(uint32_t vertices)
    {
        DynamicVBOChunk chunk;
        m_Device.GetDynamicVBO().GetChunk(24, vertices, 0, kPrimitiveTriangleStrip, &chunk);
        m_Device.GetDynamicVBO().ReleaseChunk(chunk, vertices, 0);
        return chunk;
    }
    std::vector<RenderNodeBatchItem> Items(std::initializer_list<uint32_t> order)
    {
        std::vector<RenderNodeBatchItem> items;
        for (uint32_t node : order)
            items.push_back({node, 0});
        return items;
    }
    std::vector<DynamicNodeGeometry> geometry;
    std::vector<RenderNode> nodes;
    RenderNodeDrawArgs args{kLineChannels, 1};
};
}  // namespace

TEST_F(DynamicNodeDrawTest, ANodeDrawsItsRangeWithTheIdentityMatrixOnlyInItsOwnFrame)
{
    MakeNodes(3, AcquireChunk(12));
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(5, 0, 0));
    // A world matrix other than identity is set first, so the check below proves that the draw
    // itself set identity.
    m_Device.SetWorldMatrix(moved);
    TakeTrace();
    DynamicNodeDraw(nodes.data(), 2, 7, args);
    // Node 2 starts at vertex 8 and has 4 vertices. The 7 passed as third argument leaves no mark
    // in the range.
    EXPECT_EQ(TakeDrawRanges(), (std::vector<std::string>{"range(1 0 0 0 8 4 0 0)"}));
    EXPECT_EQ(std::memcmp(m_Device.GetWorldMatrix().GetPtr(), Matrix4x4f::identity.GetPtr(), 64), 0);

    // Neither a node without a layout nor one of an earlier frame's chunk draws.
    geometry[0].vertexFormat = nullptr;
    DynamicNodeDraw(nodes.data(), 0, 0, args);
    // Starting a new frame makes the chunk stale. Node 1 still has its layout, so the frame is the
    // only reason it is not drawn, and both the single and the batched path are tried.
    DynamicVBO::BeginMainThreadFrame();
    DynamicNodeDraw(nodes.data(), 1, 0, args);
    RenderNodeBatchItem item{1, 0};
    DynamicNodeDrawBatch(nodes.data(), &item, 1, args);
    EXPECT_TRUE(TakeDrawRanges().empty());
}

TEST_F(DynamicNodeDrawTest, ABatchIsOneDrawPerChunkWithARangePerNode)
{
    struct Row
    {
        const char* name;
        uint32_t nodes;  // all in one chunk
    };
    // 99 ranges fit the stack scratch, 100 take the heap.
    const Row rows[] = {{"one", 1}, {"stack", kDynamicNodeStackRanges}, {"heap", kDynamicNodeStackRanges + 1}};
    for (const Row& row : rows)
    {
        MakeNodes(row.nodes, AcquireChunk(4 * row.nodes));
        std::vector<RenderNodeBatchItem> items;
        // The nodes are listed backwards, so sorting by node number would be noticed. With 99
        // nodes the first item is node 98, whose range starts at vertex 392.
        for (uint32_t i = 0; i < row.nodes; ++i)
            items.push_back({row.nodes - 1 - i, 0});  // any order: the ranges follow the items
        std::vector<std::string> expected;
        for (const RenderNodeBatchItem& item : items)
            expected.push_back("range(1 0 0 0 " + std::to_string(4 * item.node) + " 4 0 0)");
        TakeTrace();
        DynamicNodeDrawBatch(nodes.data(), items.data(), uint32_t(items.size()), args);
        size_t draws = 0;
        EXPECT_EQ(TakeDrawRanges(&draws), expected) << row.name;
        // The number of draws stays at one on either side of the stack limit; only the number of
        // ranges grows.
        EXPECT_EQ(draws, 1u) << row.name;
    }
}

TEST_F(DynamicNodeDrawTest, NodesOfAnotherChunkStartANewRunInsteadOfDrawingFromTheFirst)
{
    MakeNodes(2, AcquireChunk(8));
    const DynamicVBOChunk second = AcquireChunk(4);
    // The new entry copies node 0, offset included, and differs only in its chunk. Growing the
    // vector may move its elements, so the loop below sets every node's pointer again.
    geometry.push_back(geometry[0]);
    geometry.back().chunk = second;
    nodes.emplace_back();
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].customData = &geometry[i];
    TakeTrace();
    // Node 2, of the second chunk, stands between the two nodes of the first. Items are not
    // regrouped, so going back to the first chunk starts a third run.
    const std::vector<RenderNodeBatchItem> items = Items({0, 2, 1});
    DynamicNodeDrawBatch(nodes.data(), items.data(), 3, args);
    size_t draws = 0;
    // The first two ranges read the same because nodes 0 and 2 both start at vertex 0 of their own
    // chunks. The ranges alone cannot show the change of chunk, which is why the draws are counted
    // too.
    EXPECT_EQ(TakeDrawRanges(&draws),
              (std::vector<std::string>{"range(1 0 0 0 0 4 0 0)", "range(1 0 0 0 0 4 0 0)", "range(1 0 0 0 4 4 0 0)"}));
    EXPECT_EQ(draws, 3u);
}
