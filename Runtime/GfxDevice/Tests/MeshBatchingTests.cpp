// Mesh batching decisions: eligibility, layout tests, how runs are cut into
// static batches, dynamic batches and single draws, job splitting, static
// draw ranges, and the batch writers against a CPU reference.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/Batching/DynamicBatching.h"
#include "Runtime/GfxDevice/Batching/MeshBatching.h"

namespace mesh_batching_tests
{
BatchItem DynamicItem(std::uint32_t vertices, std::uint32_t indices)
{
    static const int buffer = 0;
    BatchItem item;
    item.vertexBuffer = &buffer;
    item.vertexCount = vertices;
    item.indexCount = indices;
    item.availableChannels = 0x3;
    item.canDynamicBatch = true;
    return item;
}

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
    layout.channels[kShaderChannelTexCoord1] = {0, 16, kChannelFormatColor, 2};  // 6 bytes of texture coordinates
    EXPECT_FALSE(VertexLayoutAllowsDynamicBatching(layout));
    layout.channels[kShaderChannelTexCoord1] = {};
    layout.channels[kShaderChannelNormal] = {0, 16, kChannelFormatFloat16, 4};
    EXPECT_FALSE(VertexLayoutAllowsDynamicBatching(layout));

    VertexChannelsLayout other = layout;
    other.channels[kShaderChannelColor] = {0, 24, kChannelFormatColor, 4};
    EXPECT_TRUE(VertexLayoutsMatch(layout, 1u << kShaderChannelTexCoord0, other));
    EXPECT_FALSE(VertexLayoutsMatch(layout, 1u << kShaderChannelColor, other));
    EXPECT_EQ(FillTexCoordGap(0x1 | (1u << 2) | (1u << 5)), 0x1u | 0x3Cu);
}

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
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, BatchStepKind::Dynamic);
    EXPECT_EQ(steps[0].count, 327);
    // 300 indices each: 106 fit in 32000.
    items.assign(200, DynamicItem(10, 300));
    steps = PlanBatchedRun(items, 0x3, true);
    EXPECT_EQ(steps[0].count, 106);
    for (const BatchStep& step : steps)
        EXPECT_NE(step.kind, BatchStepKind::Static);
}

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
    EXPECT_EQ(PlanBatchedRun(std::vector<BatchItem>(3, DynamicItem(10, 30)), 0x3, false).size(), 3u);
}

TEST(MeshBatching, AStaticRunStopsBeforeItsIndicesPass49152)
{
    std::vector<BatchItem> items(10, StaticItem(6000));
    items.push_back(StaticItem(6, 2));  // another static batch
    const std::vector<BatchStep> steps = PlanBatchedRun(items, 0x3, true);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].count, 8);  // 48000 indices; a ninth would make 54000
    EXPECT_EQ(steps[1].count, 2);
    EXPECT_EQ(steps[2].first, 10);
}

TEST(MeshBatching, JobsHoldAtMost64MeshesAndAboutTheirIndexBudget)
{
    std::vector<BatchJobPlan> jobs = PlanDynamicBatchJobs(std::vector<std::uint32_t>(200, 6), 4);
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].count, 64);
    EXPECT_EQ(jobs[3].count, 200 - 3 * 64);
    // With 8 workers the budget is max(4000, 4000) = 4000 indices.
    jobs = PlanDynamicBatchJobs(std::vector<std::uint32_t>(10, 1000), 8);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].count, 4);
    EXPECT_EQ(jobs[0].indexCount, 4000u);
}

TEST(MeshBatching, ContiguousStaticSubMeshesShareADrawRange)
{
    std::vector<StaticBatchSubMesh> subMeshes(3);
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

TEST(MeshBatching, StripsAreJoinedWithRepeatedIndices)
{
    const std::uint16_t strip[5] = {10, 11, 12, 13, 14};
    // A joining strip follows the previous strip's output: its last index is at out[-1].
    std::uint16_t buffer[16] = {};
    buffer[0] = 7;
    std::uint16_t* out = buffer + 1;
    const std::uint32_t written = WriteBatchIndices(out, strip, 5, kPrimitiveTriangleStrip, 10, 100, true);
    EXPECT_EQ(written, BatchIndexCount(5, kPrimitiveTriangleStrip, true));
    EXPECT_EQ(out[0], 7);                           // the previous output index again
    EXPECT_EQ(out[1], 100);                         // the new first index after the repeated previous one
    EXPECT_EQ(out[written - 1], out[written - 2]);  // an odd strip repeats its last index
}

TEST(MeshBatching, BatchedVerticesEqualACpuReferenceTransform)
{
    const float positions[3][3] = {{1, 2, 3}, {-4, 5, 0.5f}, {0, 0, -1}};
    DynamicBatchVertexData source;
    source.layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    source.data = reinterpret_cast<const std::uint8_t*>(positions);
    source.stride = 12;
    source.vertexCount = 3;
    source.availableChannels = 1;
    source.outputStride = 12;
    Matrix4x4f matrix;
    matrix.m_Data[0] = 2.0f;    // scale x
    matrix.m_Data[5] = 0.5f;    // scale y
    matrix.m_Data[12] = 7.0f;   // translate x
    matrix.m_Data[14] = -3.0f;  // translate z
    float out[9] = {};
    ASSERT_EQ(WriteBatchVertices(reinterpret_cast<std::uint8_t*>(out), 12, matrix, source, 0, 3, 0), 3u);
    for (int v = 0; v < 3; ++v)
    {
        const float* p = positions[v];
        for (int row = 0; row < 3; ++row)
        {
            const float expected = matrix.m_Data[row] * p[0] + matrix.m_Data[4 + row] * p[1] +
                                   matrix.m_Data[8 + row] * p[2] + matrix.m_Data[12 + row];
            EXPECT_FLOAT_EQ(out[v * 3 + row], expected) << v << " " << row;
        }
    }
}
}  // namespace mesh_batching_tests
