// Mesh batching decisions: eligibility, layout tests, how runs are cut into
// static batches, dynamic batches and single draws, job splitting, static
// draw ranges, and the batch writers against a CPU reference.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/Batching/DynamicBatching.h"
#include "Runtime/GfxDevice/Batching/MeshBatching.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"

namespace mesh_batching_tests
{
// An item that meets the conditions for dynamic batching, so a test has to change just the field
// it is about. The static variable serves only for its address: items made here share one vertex
// buffer.
BatchItem DynamicItem(std::uint32_t vertices, std::uint32_t indices)
{
    static const int buffer = 0;
    BatchItem item;
    item.vertexBuffer = &buffer;
    item.vertexCount = vertices;
    item.indexCount = indices;
    // The same mask that the tests pass to PlanBatchedRun, so no wanted channel is missing.
    item.availableChannels = 0x3;
    item.canDynamicBatch = true;
    return item;
}

// An item already placed in a static batch. Items can be drawn together only under the same batch
// ID, and the vertex count is fixed because these tests vary the indices.
BatchItem StaticItem(std::uint32_t indices, int batchID = 1)
{
    static const int buffer = 0;
    BatchItem item;
    item.staticBatched = true;
    item.staticBatchID = batchID;
    item.vertexBuffer = &buffer;
    item.indexCount = indices;
    item.vertexCount = 4;
    return item;
}

// Two limits apply together: at most 300 vertices, and at most 900 for vertices times channels,
// where the channels are the bits set in the mask. Mask 0x7 has three, so 3 x 300 = 900 just
// passes. Either flag being false rules a mesh out, however small it is.
TEST(MeshBatching, DynamicBatchingTakesOnlySmallMeshesWithCpuData)
{
    struct Case
    {
        bool cpu, may;
        std::uint32_t mask, vertices;
        bool expected;
    };
    const Case cases[] = {
        {true, true, 0x3, 300, true},   // 300 vertices x 2 channels
        {true, true, 0x3, 301, false},  // too many vertices
        {true, true, 0x7, 300, true},   // 900 products
        {true, true, 0xF, 300, false},  // 1200 products
        {false, true, 0x1, 10, false},  // no CPU data
        {true, false, 0x1, 10, false},  // not marked batchable
    };
    for (const Case& test : cases)
        EXPECT_EQ(CanDynamicBatchMesh(test.cpu, test.may, test.mask, test.vertices), test.expected)
            << test.mask << " " << test.vertices;
}

TEST(MeshBatching, VertexLayoutsDecideBatchability)
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelTexCoord0] = {0, 12, kChannelFormatFloat16, 2};
    EXPECT_TRUE(VertexLayoutAllowsDynamicBatching(layout));
    // Two half floats take 4 bytes and two colour bytes add 2. The 4 bytes alone were accepted
    // just above.
    layout.channels[kShaderChannelTexCoord1] = {0, 16, kChannelFormatColor, 2};  // 6 bytes of texture coordinates
    EXPECT_FALSE(VertexLayoutAllowsDynamicBatching(layout));
    // Empties the second set again, so that the half-float normal is the only reason for the next
    // refusal.
    layout.channels[kShaderChannelTexCoord1] = {};
    layout.channels[kShaderChannelNormal] = {0, 16, kChannelFormatFloat16, 4};
    EXPECT_FALSE(VertexLayoutAllowsDynamicBatching(layout));

    VertexChannelsLayout other = layout;
    // Gives the second layout a colour that the first one lacks. Only the channels in the mask are
    // compared, so this goes unnoticed when the mask names just the first texture coordinates.
    other.channels[kShaderChannelColor] = {0, 24, kChannelFormatColor, 4};
    EXPECT_TRUE(VertexLayoutsMatch(layout, 1u << kShaderChannelTexCoord0, other));
    EXPECT_FALSE(VertexLayoutsMatch(layout, 1u << kShaderChannelColor, other));
    // Fills the gap between the lowest and highest texture coordinate in use: bits 2 and 5 become
    // bits 2 to 5, which is 0x3C. Bit 0 is kept and bit 1 is not added.
    EXPECT_EQ(FillTexCoordGap(0x1 | (1u << 2) | (1u << 5)), 0x1u | 0x3Cu);
}

// The item could be batched, but a batch of one would save no draw.
TEST(MeshBatching, ASingleEligibleItemIsDrawnByItsOwnCallback)
{
    const std::vector<BatchStep> steps = PlanBatchedRun({DynamicItem(100, 300)}, 0x3, true);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].kind, BatchStepKind::Single);
}

TEST(MeshBatching, DynamicBatchesStayWithinTheirVertexAndIndexLimits)
{
    // 200-vertex meshes: 327 fit in 65535 vertices.
    std::vector<BatchItem> items(400, DynamicItem(200, 60));
    std::vector<BatchStep> steps = PlanBatchedRun(items, 0x3, true);
    // 400 items with at most 327 in a batch leave 73, so there must be a second step.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, BatchStepKind::Dynamic);
    // 327 x 200 = 65400 vertices fit and one more mesh would make 65600. The indices come to 327 x
    // 60 = 19620, below their own limit, so it is the vertices that end this batch.
    EXPECT_EQ(steps[0].count, 327);
    // 300 indices each: 106 fit in 32000.
    items.assign(200, DynamicItem(10, 300));
    steps = PlanBatchedRun(items, 0x3, true);
    // 106 x 300 = 31800 indices fit and a further mesh would make 32100. With 10 vertices per mesh
    // the vertex limit is far away.
    EXPECT_EQ(steps[0].count, 106);
    for (const BatchStep& step : steps)
        EXPECT_NE(step.kind, BatchStepKind::Static);
}

// A run is cut in the order given, and later items are not pulled forward past one that does not
// fit. Items 0 and 1 form a batch, item 2 breaks it, and item 3 matches the first two but stays
// alone between item 2 and the strip.
TEST(MeshBatching, ItemsThatCannotJoinEndABatch)
{
    std::vector<BatchItem> items(4, DynamicItem(10, 30));
    items[2].oddNegativeScale = true;
    BatchItem strip = DynamicItem(10, 30);
    strip.topology = kPrimitiveLineStrip;
    items.push_back(strip);
    const std::vector<BatchStep> steps = PlanBatchedRun(items, 0x3, true);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].kind, BatchStepKind::Dynamic);
    EXPECT_EQ(steps[0].count, 2);
    EXPECT_EQ(steps[1].kind, BatchStepKind::Single);  // odd negative scale
    EXPECT_EQ(steps[2].kind, BatchStepKind::Single);  // alone after it
    EXPECT_EQ(steps[3].kind, BatchStepKind::Single);  // a line strip is never batched
    // With false as the last argument, items that would otherwise batch are planned one by one, so
    // three items give three steps.
    EXPECT_EQ(PlanBatchedRun(std::vector<BatchItem>(3, DynamicItem(10, 30)), 0x3, false).size(), 3u);
}

TEST(MeshBatching, AStaticRunStopsBeforeItsIndicesPass49152)
{
    std::vector<BatchItem> items(10, StaticItem(6000));
    items.push_back(StaticItem(6, 2));  // another static batch
    const std::vector<BatchStep> steps = PlanBatchedRun(items, 0x3, true);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].count, 8);  // 48000 indices; a ninth would make 54000
    // The two meshes left of the ten. They have 12000 indices, so there would be room for the next
    // item.
    EXPECT_EQ(steps[1].count, 2);
    // Item 10 still starts a step of its own, because its batch ID differs.
    EXPECT_EQ(steps[2].first, 10);
}

TEST(MeshBatching, JobsHoldAtMost64MeshesAndAboutTheirIndexBudget)
{
    // 200 meshes of 6 indices have 1200 in total, too few to use up a budget of at least 4000. The
    // limit of 64 meshes makes the cuts here: 64, 64, 64 and 8.
    std::vector<BatchJobPlan> jobs = PlanDynamicBatchJobs(std::vector<std::uint32_t>(200, 6), 4);
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].count, 64);
    EXPECT_EQ(jobs[3].count, 200 - 3 * 64);
    // With 8 workers the budget is max(4000, 4000) = 4000 indices.
    jobs = PlanDynamicBatchJobs(std::vector<std::uint32_t>(10, 1000), 8);
    // Ten meshes of 1000 indices are cut into 4, 4 and 2. A job may reach the budget exactly.
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].count, 4);
    EXPECT_EQ(jobs[0].indexCount, 4000u);
}

TEST(MeshBatching, ContiguousStaticSubMeshesShareADrawRange)
{
    std::vector<StaticBatchSubMesh> subMeshes(3);
    // Indices take two bytes, so these 30 end at byte 60, where the next sub-mesh starts. Its
    // vertices follow on as well, from 10, so the two merge into 42 indices and 14 vertices. The
    // second ends at byte 84, far from the third's 200.
    subMeshes[0] = {0, 30, kPrimitiveTriangles, 0, 10, 0, 0};
    subMeshes[1] = {60, 12, kPrimitiveTriangles, 10, 4, 0, 0};
    subMeshes[2] = {200, 6, kPrimitiveTriangles, 40, 4, 0, 0};  // not contiguous
    std::vector<DrawBuffersRange> ranges = BuildStaticBatchRanges(subMeshes, false);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].indexCount, 42u);
    EXPECT_EQ(ranges[0].vertexCount, 14u);
    EXPECT_EQ(ranges[1].firstIndexByte, 200u);
    // Quads are drawn from their triangle-list form.
    ranges = BuildStaticBatchRanges({{0, 8, kPrimitiveQuads, 0, 8, 400, 12}}, false);
    EXPECT_EQ(ranges[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(ranges[0].firstIndexByte, 400u);
    EXPECT_EQ(ranges[0].indexCount, 12u);
}

// Repeated indices give triangles without area, which are not visible, so two strips can share one
// draw. Padding an odd strip to an even length keeps the winding of the strip after it.
TEST(MeshBatching, StripsAreJoinedWithRepeatedIndices)
{
    const std::uint16_t strip[5] = {10, 11, 12, 13, 14};
    // A joining strip follows the previous strip's output: its last index is at out[-1].
    std::uint16_t buffer[16] = {};
    buffer[0] = 7;
    std::uint16_t* out = buffer + 1;
    // The mesh's own first vertex is 10 and its place in the batch is 100, so index 10 is written
    // as 100. Joining adds two indices and the odd length one more: 5 + 2 + 1 = 8.
    const std::uint32_t written = WriteBatchIndices(out, strip, 5, kPrimitiveTriangleStrip, 10, 100, true);
    EXPECT_EQ(written, BatchIndexCount(5, kPrimitiveTriangleStrip, true));
    EXPECT_EQ(out[0], 7);                           // the previous output index again
    EXPECT_EQ(out[1], 100);                         // the new first index after the repeated previous one
    EXPECT_EQ(out[written - 1], out[written - 2]);  // an odd strip repeats its last index
}

// What the batch writer handed to the meshes' vertex transform.
struct TransformCall
{
    int calls = 0;
    std::uint32_t vertexCount = 0;
    std::ptrdiff_t sourceOffset = 0;  // of the first vertex, from the data's start
    int normalOffset = 0;
    int tangentOffset = 0;
    std::ptrdiff_t extraOffset = -1;  // of the extra block, from the first vertex; -1 none
    std::uint32_t extraSize = 0;
    std::uint64_t flagsAndColor = 0;
};
// RecordTransform is installed as a bare function, so it leaves its record here. The test clears
// it before each case.
TransformCall s_Call;
// Room for 4 vertices at a stride of 40 bytes, the largest in the table. The contents do not
// matter, because only addresses within the array are compared.
std::uint8_t s_Vertices[4 * 40] = {};

// Notes its arguments and writes no vertices. Pointers are kept as offsets, so the expected values
// do not depend on where the data lies.
void RecordTransform(void*, const Matrix4x4f&, std::uint32_t vertexCount, const void* source, int normalOffset,
                     int tangentOffset, std::uint32_t, const void* extraSource, std::uint32_t extraSize, std::uint32_t,
                     std::uint64_t flagsAndColor)
{
    ++s_Call.calls;
    s_Call.vertexCount = vertexCount;
    s_Call.sourceOffset = static_cast<const std::uint8_t*>(source) - s_Vertices;
    s_Call.normalOffset = normalOffset;
    s_Call.tangentOffset = tangentOffset;
    // A null extra block is kept as -1, so it cannot be confused with a block at offset 0.
    s_Call.extraOffset = extraSource != nullptr
                             ? static_cast<const std::uint8_t*>(extraSource) - static_cast<const std::uint8_t*>(source)
                             : -1;
    s_Call.extraSize = extraSize;
    s_Call.flagsAndColor = flagsAndColor;
}

// The batch writer describes each mesh's vertices to the meshes' transform:
// normal and tangent offsets, the colour and texture coordinates as one
// block, the fill flags for what the mesh lacks (white as the fill colour);
// vertices it cannot describe are not written at all.
TEST(MeshBatching, TheBatchWriterHandsEachLayoutToTheMeshesTransform)
{
    // The fill colour takes the upper 32 bits of the combined value and the flags the lower 32.
    constexpr std::uint64_t kWhite = 0xFFFFFFFFull << 32;
    struct Channel
    {
        int channel;
        ChannelInfo info;
    };
    struct Case
    {
        const char* name;
        std::vector<Channel> channels;
        std::uint32_t stride;        // of the source
        // A fill flag for something the mesh already has must not reach the transform: the filling
        // case asks for normals too, but its mesh has them, so that flag is missing from the
        // expected value.
        std::uint32_t flags;         // the writer's
        // Has to equal the size of what the writer would fill, or the mesh is refused. A position
        // with normal, colour, texture coordinates and tangent takes 12 + 12 + 4 + 8 + 16 = 52
        // bytes.
        std::uint32_t outputStride;  // the batch's
        bool installed;
        // When false, the expected values after it are not looked at.
        bool written;
        int normalOffset, tangentOffset;
        std::ptrdiff_t extraOffset;
        std::uint32_t extraSize;
        std::uint64_t flagsAndColor;
    };
    const ChannelInfo position{0, 0, kChannelFormatFloat, 3};
    // Colour and texture coordinates must touch to be passed as one block. With 4 colour bytes at
    // 12 and 8 coordinate bytes at 16, the block starts at 12 and is 12 bytes long. With the
    // coordinates at 20, bytes 16 to 19 lie between them and the mesh is refused.
    const Case cases[] = {
        {"positions only", {{kShaderChannelVertex, position}}, 12, 0, 12, true, true, -1, -1, -1, 0, kWhite},
        {"normal and texture coordinates",
         {{kShaderChannelVertex, position},
          {kShaderChannelNormal, {0, 12, kChannelFormatFloat, 3}},
          {kShaderChannelTexCoord0, {0, 24, kChannelFormatFloat, 2}}},
         32,
         kBatchRenormalizeNormals,
         32,
         true,
         true,
         12,
         -1,
         24,
         8,
         kWhite | kBatchRenormalizeNormals},
        {"colour, texture coordinates and tangent",
         {{kShaderChannelVertex, position},
          {kShaderChannelColor, {0, 12, kChannelFormatColor, 4}},
          {kShaderChannelTexCoord0, {0, 16, kChannelFormatFloat, 2}},
          {kShaderChannelTangent, {0, 24, kChannelFormatFloat, 4}}},
         40,
         0,
         40,
         true,
         true,
         -1,
         24,
         12,
         12,
         kWhite},
        {"what the mesh lacks is filled, what it has is not",
         {{kShaderChannelVertex, position}, {kShaderChannelNormal, {0, 12, kChannelFormatFloat, 3}}},
         24,
         kBatchFillNormal | kBatchFillColor | kBatchFillTexCoord0 | kBatchFillTangent,
         12 + 12 + 4 + 8 + 16,
         true,
         true,
         12,
         -1,
         -1,
         0,
         kWhite | kBatchFillColor | kBatchFillTexCoord0 | kBatchFillTangent},
        {"a gap between colour and texture coordinates",
         {{kShaderChannelVertex, position},
          {kShaderChannelColor, {0, 12, kChannelFormatColor, 4}},
          {kShaderChannelTexCoord0, {0, 20, kChannelFormatFloat, 2}}},
         28,
         0,
         24,
         true,
         false,
         0,
         0,
         0,
         0,
         0},
        {"the position not first",
         {{kShaderChannelVertex, {0, 4, kChannelFormatFloat, 3}}},
         16,
         0,
         12,
         true,
         false,
         0,
         0,
         0,
         0,
         0},
        {"an output stride the writer would not fill",
         {{kShaderChannelVertex, position}},
         12,
         0,
         16,
         true,
         false,
         0,
         0,
         0,
         0,
         0},
        {"no transform installed", {{kShaderChannelVertex, position}}, 12, 0, 12, false, false, 0, 0, 0, 0, 0},
    };
    for (const Case& test : cases)
    {
        DynamicBatchVertexData source;
        // Channels that a case does not list keep their default, which is how a mesh lacks them.
        for (const Channel& channel : test.channels)
            source.layout.channels[channel.channel] = channel.info;
        source.data = s_Vertices;
        source.stride = test.stride;
        source.vertexCount = 4;
        s_Call = TransformCall();
        // Set hands back the function installed before. It is put back right after the call, so
        // that later tests do not run into the recorder.
        BatchVertexTransformFunction previous = g_BatchVertexTransform.Set(test.installed ? &RecordTransform : nullptr);
        std::uint8_t out[4 * 64];
        // Asks for 3 vertices starting at vertex 1 of the 4, so that a writer which ignored the
        // first vertex would show up in the source offset.
        const std::uint32_t written =
            WriteBatchVertices(out, test.outputStride, Matrix4x4f(), source, 1, 3, test.flags);
        g_BatchVertexTransform.Set(previous);
        // The result is the number of vertices written, and 0 tells the caller that this mesh was
        // refused.
        EXPECT_EQ(written, test.written ? 3u : 0u) << test.name;
        EXPECT_EQ(s_Call.calls, test.written ? 1 : 0) << test.name;
        // A refused mesh must not reach the transform, so there is no record to compare.
        if (!test.written)
            continue;
        EXPECT_EQ(s_Call.vertexCount, 3u) << test.name;
        EXPECT_EQ(s_Call.sourceOffset, std::ptrdiff_t(test.stride)) << test.name;  // from the first vertex asked
        EXPECT_EQ(s_Call.normalOffset, test.normalOffset) << test.name;
        EXPECT_EQ(s_Call.tangentOffset, test.tangentOffset) << test.name;
        EXPECT_EQ(s_Call.extraOffset, test.extraOffset) << test.name;
        EXPECT_EQ(s_Call.extraSize, test.extraSize) << test.name;
        EXPECT_EQ(s_Call.flagsAndColor, test.flagsAndColor) << test.name;
    }
}
}  // namespace mesh_batching_tests
