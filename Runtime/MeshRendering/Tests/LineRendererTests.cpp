// LineRenderer: the script setters and their reports, copy-on-write of the
// shared blocks, consistency, bounds through the kind table, per-camera
// geometry with its cache, the line nodes, and the stored form (golden bytes
// in both byte orders, the older parameter and gradient layouts).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/LineRenderer/LineBuilder.h"
#include "Runtime/MeshRendering/LineRenderer/LineRenderer.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Tests/MeshStoredFormTestSupport.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/Persistence/TypeTrees/FieldRenames.h"

using namespace renderer_test_support;

namespace line_renderer_test
{
// The camera the geometry preparation is handed. The test scene answers its
// matrices and mask from its own fields and never looks inside it.
struct FakeCamera
{
    int unused = 0;
};

// Adds lines to the renderer fixture and runs their geometry preparation. The usual order is
// MakeLine, changes, Prepare, and then VerticesOf to read the result.
class LineRendererTest : public RendererFixture
{
protected:
    LineRenderer& MakeLine(std::initializer_list<Vector3f> positions, bool worldSpace = true)
    {
        GameObject& gameObject = MakeGameObject("Line");
        LineRenderer& line = Add<LineRenderer>(gameObject);
        line.SetUseWorldSpace(worldSpace);
        // The count comes before the positions, since SetPosition reports an index outside it and
        // stores nothing.
        line.SetPositionCount(int(positions.size()));
        int i = 0;
        for (const Vector3f& p : positions)
            line.SetPosition(i++, p);
        return line;
    }

    Camera& GetCamera() { return reinterpret_cast<Camera&>(m_Camera); }

    void Prepare(std::vector<LineRenderer*> lines)
    {
        // PrepareGeometry takes an array of Renderer pointers. An array of LineRenderer pointers
        // is a different type, so the pointers are converted one by one into a new vector.
        std::vector<Renderer*> renderers(lines.begin(), lines.end());
        LineRenderer::PrepareGeometry(renderers.data(), renderers.size(), GetCamera(), scene.worldToCamera);
        // The jobs end, and the chunk is released, before anyone reads it.
        m_Device.ReleaseSharedGeometryChunk();
    }

    // Copies a line's own part out of the chunk, which it may share with other lines: the chunk's
    // base plus the line's byte offset, for as many vertices as the line has. The line must have
    // geometry, so Prepare comes first and the line needs at least two positions.
    static std::vector<LineVertex> VerticesOf(const LineRenderer& line)
    {
        const auto* base = static_cast<const uint8_t*>(line.GetGeometryChunk().vertexData);
        const auto* first = reinterpret_cast<const LineVertex*>(base + line.GetVertexByteOffset());
        return std::vector<LineVertex>(first, first + line.GetGeometryVertexCount());
    }

    FakeCamera m_Camera;
};

TEST_F(LineRendererTest, ANewLineHasNoPositionsDefaultParametersAndNoProbesOrMotion)
{
    // As made for loading: no Reset.
    auto& line = *static_cast<LineRenderer*>(
        Object::Produce(TypeOf<LineRenderer>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    EXPECT_EQ(line.GetRendererKind(), kLineRendererKind);
    // Production without Reset leaves the line empty and in local space. Reset then supplies two
    // positions and world space, so a newly loaded line and a newly added one differ.
    EXPECT_EQ(line.GetPositionCount(), 0);
    EXPECT_FALSE(line.GetUseWorldSpace());
    EXPECT_FALSE(line.GetLoop());
    EXPECT_EQ(line.GetMotionVectorsMode(), 0);
    EXPECT_EQ(line.GetReflectionProbeUsage(), 0);
    EXPECT_EQ(line.GetLightProbeUsage(), 0);
    // A chunk id of -1 marks a line without geometry.
    EXPECT_EQ(line.GetGeometryChunk().chunkID, -1);
    const LineParameters& parameters = line.GetParameters();
    EXPECT_EQ(parameters.widthMultiplier, 1.0f);
    ASSERT_EQ(parameters.widthCurve.GetKeyCount(), 1);
    EXPECT_EQ(parameters.widthCurve.GetKey(0).value, 1.0f);

    // Set before Reset, so that the check below can tell an untouched loop flag from one that was
    // put back to false.
    line.SetLoop(true);
    line.Reset();
    EXPECT_TRUE(line.GetUseWorldSpace());
    EXPECT_TRUE(line.GetLoop());  // Reset leaves the loop alone
    ASSERT_EQ(line.GetPositionCount(), 2);
    EXPECT_EQ(line.GetPosition(1), Vector3f(0, 0, 1));
}

TEST_F(LineRendererTest, BadCountsAndIndicesAreReportedWithTheirLinesAndChangeNothing)
{
    LineRenderer& line = MakeLine({Vector3f(1, 2, 3), Vector3f(4, 5, 6)});
    ReportCapture reports;
    // With two positions, index 2 is the first one past the end. Together with -1 this covers both
    // sides of the range.
    line.SetPosition(2, Vector3f(9, 9, 9));
    line.SetPosition(-1, Vector3f(9, 9, 9));
    EXPECT_EQ(line.GetPosition(0), Vector3f(1, 2, 3));
    EXPECT_EQ(line.GetPosition(1), Vector3f(4, 5, 6));
    // A negative count is not refused the way a bad index is: it is reported, and the line is left
    // with no positions.
    line.SetPositionCount(-5);
    EXPECT_EQ(line.GetPositionCount(), 0);

    const std::vector<ReportCapture::Report> got = reports.Reports();
    // Two reports for the indices and one for the count, in the order of the calls.
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(got[i].message, "LineRenderer.SetPosition index out of bounds!");
        // The line number is part of the report and is compared as a fixed value, so it must not
        // follow the place of the call in the source.
        EXPECT_EQ(got[i].line, 91);
        // The mode is a set of flags, so it is masked and other flags may be set as well.
        EXPECT_EQ(got[i].mode & kModeError, kModeError);
        EXPECT_EQ(got[i].instanceID, line.GetInstanceID());
    }
    EXPECT_EQ(got[2].message, "LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!");
    EXPECT_EQ(got[2].line, 64);
}

// Jobs read the point and parameter blocks without a lock. A setter therefore copies a block that
// has a second holder and changes the copy, while the job goes on with the old one.
TEST_F(LineRendererTest, WritersCopyABlockAJobStillHolds)
{
    LineRenderer& line = MakeLine({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    // The const is cast away only to take and release references; the test does not change the
    // blocks through these pointers.
    auto* points = const_cast<LineRenderer::LinePoints*>(line.GetPointsBlock());
    auto* parameters = const_cast<LineParameters*>(line.GetParametersBlock());
    points->AddRef();  // as a geometry job holds them
    parameters->AddRef();

    line.SetPosition(1, Vector3f(5, 0, 0));
    line.SetStartWidth(3.0f);
    EXPECT_NE(line.GetPointsBlock(), points);
    EXPECT_NE(line.GetParametersBlock(), parameters);
    EXPECT_EQ(points->positions[1], Vector3f(1, 0, 0));  // what the job reads is unchanged
    EXPECT_EQ(parameters->widthCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(line.GetPosition(1), Vector3f(5, 0, 0));
    // The remaining count is the one taken above.
    EXPECT_EQ(points->GetRefCount(), 1);  // the renderer let go of the old blocks

    // A block no one else holds is changed in place.
    const LineRenderer::LinePoints* own = line.GetPointsBlock();
    const LineParameters* ownParameters = line.GetParametersBlock();
    line.SetPosition(0, Vector3f(1, 1, 1));
    line.SetStartWidth(2.0f);
    EXPECT_EQ(line.GetPointsBlock(), own);
    EXPECT_EQ(line.GetParametersBlock(), ownParameters);

    // Gives back the references added above. They are the last ones, so this frees the old blocks,
    // and they must not be read afterwards.
    ReleaseSharedObject(points, points->GetMemoryLabel());
    ReleaseLineParameters(parameters);
}

TEST_F(LineRendererTest, WidthSettersDivideByTheMultiplierAndAddTheKeysTheyNeed)
{
    LineRenderer& line = MakeLine({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    line.GetWritableParameters().widthMultiplier = 2.0f;
    // The width is divided by the multiplier, 3 / 2 = 1.5, so that curve value times multiplier
    // gives the requested width again.
    line.SetEndWidth(3.0f);  // one key: a second at time 1
    const AnimationCurve& curve = line.GetParameters().widthCurve;
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).time, 1.0f);
    EXPECT_EQ(curve.GetKey(1).value, 1.5f);
    line.SetEndWidth(4.0f);  // two keys: the last is changed
    ASSERT_EQ(line.GetParameters().widthCurve.GetKeyCount(), 2);
    EXPECT_EQ(line.GetParameters().widthCurve.GetKey(1).value, 2.0f);
    line.SetStartWidth(1.0f);
    EXPECT_EQ(line.GetParameters().widthCurve.GetKey(0).value, 0.5f);

    // A multiplier of 0 stores the width itself; an empty curve gets a first key.
    line.GetWritableParameters().widthMultiplier = 0.0f;
    // Assigning an empty range removes the keys, so the start setter finds none to change and has
    // to make one at time 0.
    line.GetWritableParameters().widthCurve.Assign(nullptr, nullptr);
    // Dividing by the multiplier of 0 would give infinity, so 0.25 is stored unchanged.
    line.SetStartWidth(0.25f);
    ASSERT_EQ(line.GetParameters().widthCurve.GetKeyCount(), 1);
    EXPECT_EQ(line.GetParameters().widthCurve.GetKey(0).time, 0.0f);
    EXPECT_EQ(line.GetParameters().widthCurve.GetKey(0).value, 0.25f);
}

TEST_F(LineRendererTest, ColourSettersStoreByteColoursInTheEndKeys)
{
    LineRenderer& line = MakeLine({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    Gradient& gradient = line.GetWritableParameters().colorGradient;
    // Starting from one key of each kind forces SetEndColor to add the second key to both lists.
    gradient.m_NumColorKeys = 1;
    gradient.m_NumAlphaKeys = 1;
    // 0.5 * 255 = 127.5 rounds to 128, while 2 and -1 are clamped to 1 and 0. The end alpha is
    // 0.25 * 255 = 63.75, stored as 64 / 255.
    line.SetStartColor(ColorRGBAf(0.5f, 2.0f, -1.0f, 1.0f));
    line.SetEndColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 0.25f));

    const Gradient& stored = line.GetParameters().colorGradient;
    EXPECT_EQ(stored.m_Keys[0].r, 128.0f / 255.0f);
    EXPECT_EQ(stored.m_Keys[0].g, 1.0f);
    EXPECT_EQ(stored.m_Keys[0].b, 0.0f);
    ASSERT_EQ(stored.m_NumColorKeys, 2);
    ASSERT_EQ(stored.m_NumAlphaKeys, 2);
    // Key times are 16-bit, and 65535 is the end of the line, time 1.
    EXPECT_EQ(stored.m_ColorTimes[1], 65535);
    EXPECT_EQ(stored.m_AlphaTimes[1], 65535);
    EXPECT_EQ(stored.m_Keys[1].b, 1.0f);
    EXPECT_EQ(stored.m_Keys[1].a, 64.0f / 255.0f);

    // Lists of different lengths: colour into the last colour key, alpha
    // into the last alpha key.
    line.GetWritableParameters().colorGradient.m_NumColorKeys = 3;
    // Three colour keys and two alpha keys end at different slots. Red goes into slot 2 and alpha
    // into slot 1, whose own red must stay 0, because both lists share the key array.
    line.SetEndColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    const Gradient& uneven = line.GetParameters().colorGradient;
    EXPECT_EQ(uneven.m_Keys[2].r, 1.0f);
    EXPECT_EQ(uneven.m_Keys[1].a, 1.0f);
    EXPECT_EQ(uneven.m_Keys[1].r, 0.0f);
}

TEST_F(LineRendererTest, CheckConsistencyKeepsCountsAndTheMultiplierInRange)
{
    LineRenderer& line = MakeLine({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    struct Row
    {
        float multiplier;
        int corners, caps;
        float expectedMultiplier;
        int expectedCorners, expectedCaps;
    };
    // Both counts are held within 0 to 90 and the multiplier at 0 or above. NaN needs a row of its
    // own: comparisons with it are false, so a plain test for less than 0 would let it through.
    const Row rows[] = {{-2.0f, 500, -3, 0.0f, 90, 0}, {std::nanf(""), 90, 91, 0.0f, 90, 90}, {1.5f, 4, 2, 1.5f, 4, 2}};
    for (const Row& row : rows)
    {
        // Fetched again for each row, since a writer may replace the block and leave an older
        // reference pointing at the former one.
        LineParameters& parameters = line.GetWritableParameters();
        parameters.widthMultiplier = row.multiplier;
        parameters.numCornerVertices = row.corners;
        parameters.numCapVertices = row.caps;
        line.CheckConsistency();
        EXPECT_EQ(line.GetParameters().widthMultiplier, row.expectedMultiplier);
        EXPECT_EQ(line.GetParameters().numCornerVertices, row.expectedCorners);
        EXPECT_EQ(line.GetParameters().numCapVertices, row.expectedCaps);
    }
}

TEST_F(LineRendererTest, BoundsCoverThePositionsAndHalfTheWidthInEitherSpace)
{
    struct Row
    {
        const char* name;
        bool worldSpace;
        Vector3f expectedWorldCenter, expectedWorldExtent, expectedLocalCenter, expectedLocalExtent;
    };
    // Positions (0, 0, 0) .. (4, 2, 0), width multiplier 1; the transform
    // is at (10, 0, 0), scaled by 2.
    const Row rows[] = {
        {"world", true, Vector3f(2, 1, 0), Vector3f(2.5f, 1.5f, 0.5f), Vector3f(-4, 0.5f, 0),
         Vector3f(1.25f, 0.75f, 0.25f)},
        {"local", false, Vector3f(14, 2, 0), Vector3f(5, 3, 1), Vector3f(2, 1, 0), Vector3f(2.5f, 1.5f, 0.5f)},
    };
    for (const Row& row : rows)
    {
        LineRenderer& line = MakeLine({Vector3f(0, 0, 0), Vector3f(4, 2, 0)}, row.worldSpace);
        Transform& transform = line.GetGameObject().GetTransform();
        // In world space the positions ignore the transform: centre (2, 1, 0), extent (2, 1, 0)
        // plus half the width, 0.5, on each axis. The local box undoes the transform, (2 - 10) / 2
        // = -4. In local space it is the other way round: the world centre is 10 + 2 * 2 = 14 and
        // the extents double.
        transform.SetPosition(Vector3f(10, 0, 0));
        transform.SetLocalScale(Vector3f(2, 2, 2));
        // The setters leave the bounds to this update, which goes through the kind table and also
        // passes the new box to the scene.
        GetRendererKindTable().UpdateAllTransforms();
        const TransformInfo& info = line.GetTransformInfoRaw();
        EXPECT_EQ(info.worldAABB.m_Center, row.expectedWorldCenter) << row.name;
        EXPECT_EQ(info.worldAABB.m_Extent, row.expectedWorldExtent) << row.name;
        EXPECT_EQ(info.localAABB.m_Center, row.expectedLocalCenter) << row.name;
        EXPECT_EQ(info.localAABB.m_Extent, row.expectedLocalExtent) << row.name;
        EXPECT_EQ(scene.bounds[size_t(line.GetSceneHandle())], info.worldAABB) << row.name;

        // A moved position moves the bounds at the next update.
        line.SetPosition(1, Vector3f(8, 2, 0));
        // In the world row the box now ends at 8 + 0.5 = 8.5 on x instead of 4.5.
        GetRendererKindTable().UpdateAllTransforms();
        EXPECT_GT(line.GetTransformInfoRaw().worldAABB.GetMax().x, info.worldAABB.m_Center.x + 2.5f) << row.name;
    }
}

TEST_F(LineRendererTest, GeometryIsBuiltOncePerCameraSetUpAndFrame)
{
    LineRenderer& line = MakeLine({Vector3f(0, 0, -5), Vector3f(2, 0, -5)});
    Prepare({&line});
    // A copy, not a reference, because the line's own chunk record is overwritten when geometry is
    // built again.
    const DynamicVBOChunk first = line.GetGeometryChunk();
    ASSERT_NE(first.vertexData, nullptr);
    ASSERT_EQ(line.GetGeometryVertexCount(), 4u);
    const std::vector<LineVertex> vertices = VerticesOf(line);
    // Width 1 across the line (y in camera space), u along it, v across.
    EXPECT_EQ(vertices[0].position, Vector3f(0, -0.5f, -5));
    EXPECT_EQ(vertices[1].position, Vector3f(0, 0.5f, -5));
    EXPECT_EQ(vertices[3].position, Vector3f(2, 0.5f, -5));
    // Vertices come in pairs, so index 2 begins the second point, where u reaches 1.
    EXPECT_EQ(vertices[2].u, 1.0f);
    EXPECT_EQ(vertices[0].v, 1.0f);
    EXPECT_EQ(vertices[1].v, 0.0f);
    EXPECT_EQ(vertices[0].color, ColorRGBA32(255, 255, 255, 255));

    Prepare({&line});  // the same camera again: the chunk stays
    EXPECT_EQ(line.GetGeometryChunk().chunkID, first.chunkID);

    struct Change
    {
        const char* name;
        void (*apply)(RecordingRendererScene&, LineRenderer&);
    };
    // The changes add up, since the scene and the line are not put back between rows. Each one
    // must therefore differ from the state left by the rows before it.
    const Change changes[] = {
        {"moved camera",
         [](RecordingRendererScene& camera, LineRenderer&) { camera.worldToCamera.SetTranslate(Vector3f(0, 1, 0)); }},
        {"projection", [](RecordingRendererScene& camera, LineRenderer&) { camera.projection.Get(0, 0) = 2.0f; }},
        {"culling mask", [](RecordingRendererScene& camera, LineRenderer&) { camera.cullingMask = 1; }},
        {"position count", [](RecordingRendererScene&, LineRenderer& l) { l.SetPositionCount(3); }},
        {"next frame", [](RecordingRendererScene&, LineRenderer&) { DynamicVBO::BeginMainThreadFrame(); }},
    };
    for (const Change& change : changes)
    {
        // Both values are read before the change. A new chunk may show in its id or in its frame,
        // so one of them differing is enough.
        const int32_t before = line.GetGeometryChunk().chunkID;
        const uint32_t frame = line.GetGeometryChunk().frameID;
        change.apply(scene, line);
        Prepare({&line});
        EXPECT_TRUE(line.GetGeometryChunk().chunkID != before || line.GetGeometryChunk().frameID != frame)
            << change.name;
    }
}

TEST_F(LineRendererTest, LinesOfOneCameraShareAChunkEachInItsOwnRange)
{
    LineRenderer& open = MakeLine({Vector3f(0, 0, -5), Vector3f(1, 0, -5), Vector3f(1, 1, -5)});
    // One position gives no vertices, so this line must get no chunk and take no room between its
    // neighbours.
    LineRenderer& tooShort = MakeLine({Vector3f(0, 0, -5)});
    LineRenderer& closed = MakeLine({Vector3f(0, 0, -5), Vector3f(1, 0, -5), Vector3f(0, 1, -5)});
    closed.SetLoop(true);
    closed.GetWritableParameters().numCornerVertices = 2;
    Prepare({&open, &tooShort, &closed});

    EXPECT_EQ(open.GetGeometryChunk().chunkID, closed.GetGeometryChunk().chunkID);
    EXPECT_EQ(tooShort.GetGeometryChunk().chunkID, -1);
    EXPECT_EQ(open.GetVertexByteOffset(), 0u);
    // The open line fills the chunk first with 3 * 2 = 6 vertices, so the closed one starts right
    // behind them, with no gap for the line that is too short.
    EXPECT_EQ(closed.GetVertexByteOffset(), 6u * sizeof(LineVertex));
    // A closed line rounds every strip point, the seam twice: 2 x 4 + 2 x 2 x 4.
    EXPECT_EQ(closed.GetGeometryVertexCount(), 24u);
    EXPECT_EQ(closed.GetGeometryVertexCount(), CountLineVertices(3, 2, 0, true));
    // The jobs have let go of their counts.
    EXPECT_EQ(open.GetPointsBlock()->GetRefCount(), 1);
    EXPECT_EQ(closed.GetParametersBlock()->GetRefCount(), 1);
}

TEST_F(LineRendererTest, ChangesWhileTheJobsRunReachOnlyTheNextGeometry)
{
    // Many lines, so that jobs are still running while the main thread
    // changes and destroys them (the thread sanitizer run checks the same).
    constexpr int kLines = 64;
    std::vector<LineRenderer*> lines;
    for (int i = 0; i < kLines; ++i)
    {
        // The middle point differs from line to line, so a strip written into another line's range
        // would fail the comparison.
        LineRenderer& line = MakeLine({Vector3f(0, 0, -5), Vector3f(1, float(i), -5), Vector3f(2, 0, -5)});
        line.GetWritableParameters().numCornerVertices = 8;
        lines.push_back(&line);
    }
    // What each line gives before the changes, built here on this thread.
    std::vector<std::vector<LineVertex>> expected;
    for (LineRenderer* line : lines)
    {
        // Three pairs and one inner point with 8 corner vertices make 6 + 2 * 8 = 22.
        std::vector<LineVertex> strip(CountLineVertices(3, 8, 0, false));
        Matrix4x4f identity;
        // Uses the same builder as the jobs, on the values from before the changes, so the results
        // can be compared exactly.
        LineBuilder::BuildStrip(strip.data(), uint32_t(strip.size()), line->GetParameters(), identity, identity,
                                line->GetPositions().data(), 3, false);
        expected.push_back(strip);
    }
    std::vector<Renderer*> renderers(lines.begin(), lines.end());
    // Called directly and not through Prepare, which waits for the jobs before it returns; the
    // changes below would then come too late to meet a running job.
    LineRenderer::PrepareGeometry(renderers.data(), renderers.size(), GetCamera(), scene.worldToCamera);
    for (LineRenderer* line : lines)
    {
        // The setters find the blocks held by jobs that have not finished and write to copies, so
        // the strips being built keep the old points, width and corner count.
        line->SetPosition(1, Vector3f(9, 9, -5));
        line->SetStartWidth(7.0f);
        line->GetWritableParameters().numCornerVertices = 1;
    }
    // The last line goes while its job may still be running. The references taken for the job must
    // keep its blocks alive, since the renderer's own are given up here.
    DestroyObjectHighLevel(&lines.back()->GetGameObject());
    // Waits for the jobs; the vertices may not be read before this.
    m_Device.ReleaseSharedGeometryChunk();

    // Stops one short of the end, because the last pointer refers to the destroyed line.
    for (int i = 0; i + 1 < kLines; ++i)
    {
        const std::vector<LineVertex> built = VerticesOf(*lines[size_t(i)]);
        ASSERT_EQ(built.size(), expected[size_t(i)].size()) << i;
        EXPECT_EQ(std::memcmp(built.data(), expected[size_t(i)].data(), built.size() * sizeof(LineVertex)), 0) << i;
    }
}

TEST_F(LineRendererTest, NodesCarryTheLineGeometryAndDrawIt)
{
    LineRenderer& line = MakeLine({Vector3f(0, 0, -5), Vector3f(2, 0, -5)});
    LineRenderer& single = MakeLine({Vector3f(0, 0, -5)});
    line.SetMaterialCount(0);  // an empty slot would wait for the main thread
    Prepare({&line, &single});
    // The formats the engine resolves at start-up, against this test's
    // manager; forgotten again before the manager goes.
    StaticVertexFormat::ResolveAll(&ResolveStaticVertexFormat);
    // A failing ASSERT returns from the test at once, so the formats are forgotten in a
    // destructor, which runs on that path too.
    struct Forget
    {
        ~Forget()
        {
            StaticVertexFormat::ResolveAll([](uint32_t) -> void* { return nullptr; });
        }
    } forget;

    // There is room for a node per item, although only one of the two items will use it.
    TestBuildJob job(2);
    RenderNodeSourceItem items[2];
    items[0].renderer = &line;
    items[1].renderer = &single;
    PrepareLineRenderNodes(job, items, 2);
    ASSERT_EQ(job.outputIndex, 1u);  // fewer than 2 positions: no node
    const RenderNode& node = job.nodes[0];
    // The draw functions tell what customData points to. The cast below is valid because this node
    // is drawn by DynamicNodeDraw.
    EXPECT_EQ(node.draw, &DynamicNodeDraw);
    EXPECT_EQ(node.drawBatch, &DynamicNodeDrawBatch);
    const auto* geometry = static_cast<const DynamicNodeGeometry*>(node.customData);
    ASSERT_NE(geometry, nullptr);
    // The node refers to the chunk that Prepare filled, so the geometry has to be prepared before
    // the nodes.
    EXPECT_EQ(geometry->chunk.chunkID, line.GetGeometryChunk().chunkID);
    // A vertex is 24 bytes: three floats of position, four colour bytes, and u and v as floats.
    EXPECT_EQ(geometry->stride, 24u);
    EXPECT_EQ(geometry->vertexCount, 4u);
    ASSERT_NE(geometry->vertexFormat, nullptr);
    EXPECT_EQ(geometry->vertexFormat->GetChannelMask(), 13u);
}

// --- the stored form -------------------------------------------------------------------------------

using mesh_stored_form_test::Golden;

// The older parameter layout: widths and 32-bit colours after the fields
// of the current one (which it may lack).
struct LegacyLineParameters
{
    // Written under the current type's name, so the reader takes the data for a LineParameters and
    // has to recognise the older layout by its version and fields.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("LineParameters")
    float startWidth = 0;
    float endWidth = 0;
    ColorRGBA32 startColor;
    ColorRGBA32 endColor;
};

template <class TransferFunction>
void LegacyLineParameters::Transfer(TransferFunction& transfer)
{
    // Version 1 together with these field names is what sends the reader down its conversion path;
    // changing either here would stop the test from reaching it.
    transfer.SetVersion(1);
    transfer.Transfer(startWidth, "startWidth");
    transfer.Transfer(endWidth, "endWidth");
    transfer.Transfer(startColor, "m_StartColor");
    transfer.Transfer(endColor, "m_EndColor");
}

// The older gradient: keys as 32-bit colours.
struct LegacyGradient
{
    // Again the current type's name, so that the data reads as an older Gradient.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("Gradient")
    ColorRGBA32 keys[8];
    uint16_t colorTimes[8] = {};
    uint16_t alphaTimes[8] = {};
    int32_t mode = 0;
    uint8_t colorKeys = 0;
    uint8_t alphaKeys = 0;
};

// The order of the calls is the order of the bytes: eight keys, eight colour times, eight alpha
// times, the mode and the two counts. The two count bytes are then padded to a multiple of four.
template <class TransferFunction>
void LegacyGradient::Transfer(TransferFunction& transfer)
{
    using namespace math_transfer_detail;
    transfer.SetVersion(1);
    for (int i = 0; i < 8; ++i)
        transfer.Transfer(keys[i], kGradientKeyNames[i]);
    for (int i = 0; i < 8; ++i)
        transfer.Transfer(colorTimes[i], kGradientColorTimeNames[i]);
    for (int i = 0; i < 8; ++i)
        transfer.Transfer(alphaTimes[i], kGradientAlphaTimeNames[i]);
    transfer.Transfer(mode, "m_Mode");
    transfer.Transfer(colorKeys, "m_NumColorKeys");
    transfer.Transfer(alphaKeys, "m_NumAlphaKeys");
    transfer.Align();
}

// The stored bytes of default parameters with corners 3, caps 2,
// alignment 1, texture mode 2.
Golden DefaultParametersBytes()
{
    // Built by hand and not by the writer under test, so a change in field order, size or padding
    // shows up as a difference.
    Golden g;
    g.F32(1.0f);                                       // widthMultiplier
    g.U32(1).Floats({0.0f, 1.0f, 0.0f, 0.0f});         // widthCurve: one key (time, value, slopes)
    g.I32(2).I32(2).I32(4);                            // wrap modes, rotation order
    g.Floats({1, 1, 1, 1, 1, 1, 1, 1}).Zeros(6 * 16);  // key0..key7: white at 0 and 1
    g.U16(0).U16(65535).Zeros(12);                     // ctime0..ctime7
    g.U16(0).U16(65535).Zeros(12);                     // atime0..atime7
    g.I32(0).U8(2).U8(2).Align();                      // m_Mode, the two counts, padding
    g.I32(3).I32(2).I32(1).I32(2);                     // corners, caps, alignment, texture mode
    return g;
}

TEST_F(LineRendererTest, ParametersAreStoredAsGoldenBytesInBothByteOrders)
{
    LineParameters parameters(kMemTest);
    parameters.numCornerVertices = 3;
    parameters.numCapVertices = 2;
    parameters.alignment = 1;
    parameters.textureMode = 2;
    const std::vector<uint8_t> expected = DefaultParametersBytes().Get();
    // The curve takes 4 + 16 + 12 = 32 bytes: the key count, one key of four floats and three
    // integers. The gradient takes 8 * 16 for the keys, twice 16 for the times, and 8 for the
    // mode, counts and padding, which makes 168.
    ASSERT_EQ(expected.size(), 4u + 32 + 168 + 16);  // the gradient takes 168
    EXPECT_EQ(Bytes(WriteValue(parameters)), expected);

    // The other byte order swaps every 4-byte value and every 2-byte time;
    // reading it back gives the same parameters.
    const dynamic_array<uint8_t> swapped = WriteValue(parameters, kSwapEndianess);
    ASSERT_EQ(swapped.size(), expected.size());
    // The first value is a 4-byte float, so its last byte comes first once swapped. In the same
    // way the final byte is now the first byte of the texture mode.
    EXPECT_EQ(swapped[0], expected[3]);
    EXPECT_EQ(swapped.back(), expected[expected.size() - 4]);
    LineParameters read(kMemTest);
    // Comparing the bytes of the value read back covers all the stored fields at once, without
    // naming them.
    ReadValue<BinaryReadSwappedTransfer>(read, swapped, kSwapEndianess);
    EXPECT_EQ(Bytes(WriteValue(read)), expected);
}

TEST_F(LineRendererTest, OlderParametersBecomeAMultiplierWithTwoWidthKeysAndTwoColours)
{
    struct Row
    {
        float startWidth, endWidth;
        float expectedMultiplier, expectedStart, expectedEnd;
    };
    // Widths up to 1 keep the multiplier 1 and go into the curve as they are. With 4 and 2 the
    // multiplier becomes 4 and the keys 4 / 4 = 1 and 2 / 4 = 0.5, so the drawn widths stay the
    // same.
    const Row rows[] = {{0.5f, 0.2f, 1.0f, 0.5f, 0.2f}, {4.0f, 2.0f, 4.0f, 1.0f, 0.5f}};
    for (const Row& row : rows)
    {
        LegacyLineParameters legacy;
        legacy.startWidth = row.startWidth;
        legacy.endWidth = row.endWidth;
        legacy.startColor = ColorRGBA32(255, 0, 0, 255);
        legacy.endColor = ColorRGBA32(0, 0, 255, 51);
        LineParameters parameters(kMemTest);
        // The tree generated from the older struct describes the bytes, so the reader can match
        // fields by name and convert where the layouts differ.
        CheckedReadValue(parameters, GenerateValueTree(legacy), WriteValue(legacy));
        EXPECT_EQ(parameters.widthMultiplier, row.expectedMultiplier);
        ASSERT_EQ(parameters.widthCurve.GetKeyCount(), 2);
        EXPECT_EQ(parameters.widthCurve.GetKey(0).value, row.expectedStart);
        EXPECT_EQ(parameters.widthCurve.GetKey(1).time, 1.0f);
        EXPECT_EQ(parameters.widthCurve.GetKey(1).value, row.expectedEnd);
        // The older byte colours must come out unchanged at both ends, including the alpha of 51.
        EXPECT_EQ(parameters.colorGradient.Evaluate(0.0f), ColorRGBA32(255, 0, 0, 255));
        EXPECT_EQ(parameters.colorGradient.Evaluate(1.0f), ColorRGBA32(0, 0, 255, 51));
    }
}

TEST_F(LineRendererTest, OlderGradientsReadByteKeysAndGetASecondKey)
{
    LegacyGradient legacy;
    // Byte channels become floats by dividing by 255, so 51 is read as 0.2 and 102 as 0.4.
    legacy.keys[0] = ColorRGBA32(255, 51, 0, 102);
    legacy.colorKeys = 1;  // one key: a copy of it at the end
    legacy.alphaKeys = 2;
    legacy.alphaTimes[1] = 65535;
    Gradient gradient;
    CheckedReadValue(gradient, GenerateValueTree(legacy), WriteValue(legacy));
    ASSERT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_Keys[0].g, 51.0f / 255.0f);
    EXPECT_EQ(gradient.m_Keys[0].a, 102.0f / 255.0f);
    // Slot 1 was left at its default in the older data, so the red of 1 can come only from the
    // copy of key 0, placed at the end time 65535.
    EXPECT_EQ(gradient.m_Keys[1].r, 1.0f);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);

    // Counts past the eight slots are cut to eight.
    legacy.colorKeys = 200;
    Gradient many;
    CheckedReadValue(many, GenerateValueTree(legacy), WriteValue(legacy));
    // Without the cut, a count of 200 would make later code run past the eight-slot arrays.
    EXPECT_EQ(many.m_NumColorKeys, Gradient::kMaxKeys);
}

TEST_F(LineRendererTest, TheWholeLineRoundTripsAndBigEndianPositionsReadBack)
{
    LineRenderer& line = MakeLine({Vector3f(1.5f, -2, 3), Vector3f(4, 5, 6.25f)}, false);
    line.SetLoop(true);
    line.GetWritableParameters().numCapVertices = 5;
    // The same line is written in the native byte order and in the swapped one, and both must read
    // back to the same values.
    for (uint32_t flags : {0u, uint32_t(kSwapEndianess)})
    {
        const dynamic_array<uint8_t> data = object_transfer_test::Write(line, flags);
        // A new renderer starts with other values for the positions, the loop and the caps, so a
        // field that was not read would show.
        LineRenderer& copy = Add<LineRenderer>(MakeGameObject("Copy"));
        if (flags != 0)
            object_transfer_test::Read<BinaryReadSwappedTransfer>(copy, data, flags);
        else
            object_transfer_test::Read<BinaryReadTransfer>(copy, data, flags);
        ASSERT_EQ(copy.GetPositionCount(), 2) << flags;
        EXPECT_EQ(copy.GetPosition(0), Vector3f(1.5f, -2, 3)) << flags;
        EXPECT_EQ(copy.GetPosition(1), Vector3f(4, 5, 6.25f)) << flags;
        EXPECT_FALSE(copy.GetUseWorldSpace()) << flags;
        EXPECT_TRUE(copy.GetLoop()) << flags;
        EXPECT_EQ(copy.GetParameters().numCapVertices, 5) << flags;
    }
    // The line's own fields end the stored form: 4-byte count, 24 bytes of
    // positions, the parameters, then the two flags with nothing after them.
    const dynamic_array<uint8_t> data = object_transfer_test::Write(line);
    // The flags take one byte each with no padding behind them. If an alignment were added, the
    // last two bytes would no longer be these two values.
    EXPECT_EQ(data[data.size() - 2], 0);  // m_UseWorldSpace
    EXPECT_EQ(data[data.size() - 1], 1);  // m_Loop
    // The type tree must name both the type and the field, since readers of older or newer data
    // match by them.
    EXPECT_NE(object_transfer_test::Shape(object_transfer_test::TreeOf(line)).find("LineParameters m_Parameters"),
              std::string::npos);
}

TEST_F(LineRendererTest, TheOlderWorldSpaceNameIsAccepted)
{
    // Looks up which former names are accepted for the current field. Without this entry, data
    // stored under m_WorldSpace would not find its way into m_UseWorldSpace.
    const OldFieldNameSet* old = FindAllowedFieldRenames(&GetAllowedFieldRenames(), "LineRenderer", "m_UseWorldSpace");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->count("m_WorldSpace"), 1u);
}
}  // namespace line_renderer_test
