/*
 * Compares the culling done by jobs with a plain loop over the nodes, for random scenes on 1, 2
 * and 4 workers and for one hand-made scene split into two ranges. A job queue must exist before
 * culling is scheduled, and the output may be read only after the fence has been synced. The
 * visible indices must come out in node order, however the work was divided.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Runtime/Cameras/Scene/SceneCulling.h"
#include "Runtime/CoreServices/Jobs/BlockRange.h"

namespace scene_culling_tests
{
// Random nodes over a few layers, LOD groups and shadow modes, with random
// boxes around a camera at the origin looking down -z.
struct RandomScene
{
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<std::uint8_t> shownLODs{0, 0b01, 0b10, 0b11};
    // Points into shownLODs, and params.lodDataSets later points to this member. A copied or moved
    // RandomScene would still refer to the old object, so scenes are built in place.
    LODDataSet lodSet{shownLODs.data(), 4};
    CullingParameters params;

    RandomScene(int count, std::uint32_t seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> position(-60.0f, 60.0f);
        std::uniform_real_distribution<float> size(0.1f, 4.0f);
        for (int i = 0; i < count; ++i)
        {
            RendererSceneNode node;
            // About one node in 17 has no renderer. The others get made-up nonzero addresses, 16
            // for node 0 and 32 for node 1, which must not be dereferenced.
            node.renderer = (rng() % 17 == 0) ? nullptr : reinterpret_cast<BaseRenderer*>(std::uintptr_t(16 + i * 16));
            node.layer = int(rng() % 4);
            node.lodMask = std::uint8_t(rng() % 4);
            // The two lowest flag bits are random, and a shadow mode from 0 to 3 goes into the
            // bits from kSceneNodeShadowModeShift up.
            node.flags = std::uint32_t(rng() % 4) | (std::uint32_t(rng() % 4) << kSceneNodeShadowModeShift);
            if (rng() % 23 == 0)
                node.flags |= kSceneNodePendingRemoval;
            nodes.push_back(node);
            // C++ does not fix the order in which these arguments are evaluated, so boxes may
            // differ between compilers. The tests allow for it, as the expected list is computed
            // from the same boxes.
            bounds.emplace_back(Vector3f(position(rng), position(rng), position(rng)),
                                Vector3f(size(rng), size(rng), size(rng)));
        }
        Matrix4x4f projection;
        projection.SetPerspective(70.0f, 1.5f, 0.3f, 80.0f);
        ExtractFrustumPlanes(projection, params.cullingPlanes);
        params.cullingPlaneCount = 6;
        // Layers 0, 1 and 3 pass the mask and layer 2 is culled, so random layers from 0 to 3 meet
        // both results.
        params.cullingMask = 0b1011;
        params.layerCullMode = kLayerCullSpherical;
        params.layerCullDistances[1] = 30.0f;
        params.lodDataSets = &lodSet;
        params.lodDataSetCount = 1;
    }

    SceneCullingInputList List() const { return {nodes.data(), bounds.data(), int(nodes.size())}; }

    // Every node on its own, in node order.
    std::vector<std::int32_t> BruteForce() const
    {
        // Uses the same per-node checks as a reference, without jobs. What it puts to the test is
        // therefore the splitting into ranges, the joining and the order, more than the checks
        // themselves.
        std::vector<std::int32_t> visible;
        for (int i = 0; i < int(nodes.size()); ++i)
            if (GetNodeShadowCastingMode(nodes[i]) != kShadowCastingShadowsOnly && IsNodeRenderable(nodes[i], params) &&
                IntersectAABBPlanes(bounds[i], params.cullingPlanes, params.cullingPlaneCount) &&
                PassesLayerCullDistance(nodes[i].layer, bounds[i], params))
                visible.push_back(i);
        return visible;
    }
};

std::uint64_t Hash(const std::int32_t* indices, int count)
{
    // Each step depends on the result of the one before, so the same indices in another order give
    // another hash. An empty list never reads the pointer, which may then be null.
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < count; ++i)
        hash = (hash ^ std::uint32_t(indices[i])) * 1099511628211ull;
    return hash ^ std::uint64_t(count);
}

class SceneCullingOnWorkers : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { CreateMainJobQueue("Scene Culling Jobs", "Scene Culling Worker", GetParam()); }
    void TearDown() override { DestroyMainJobQueue(); }
};
}  // namespace scene_culling_tests

using namespace scene_culling_tests;

TEST_P(SceneCullingOnWorkers, RandomScenesGiveTheBruteForceListOnEveryWorkerCount)
{
    // The same scenes hash the same on 1, 2 and 4 workers: the expected
    // hashes come from the per-node reference.
    for (const int count : {0, 1, 255, 300, 1000, 20000})
    {
        // The counts include no nodes at all, a single node and sizes around a job's smallest
        // share, so both unsplit and split lists occur.
        RandomScene scene(count, 99u + std::uint32_t(count));
        RandomScene second(count / 2, 7u);
        std::vector<std::int32_t> storage(count), secondStorage(count / 2);
        SceneCullingInput input;
        input.lists[kCullDynamicRenderers] = scene.List();
        input.lists[kCullSceneIntermediateRenderers] = second.List();
        SceneCullingOutput output;
        // The size starts at -1, so a list that culling never wrote cannot pass for an empty one.
        output.lists[kCullDynamicRenderers] = {storage.data(), -1, count};
        output.lists[kCullSceneIntermediateRenderers] = {secondStorage.data(), -1, count / 2};

        JobFence fence;
        // Both lists are culled with the parameters of the first scene, so the reference for the
        // second must use them too.
        second.params = scene.params;
        ScheduleSceneCulling(fence, input, output, scene.params);
        // Scenes, input and storage are used by the jobs until this returns, so they have to
        // outlive it.
        SyncFence(fence);

        const std::vector<std::int32_t> expected = scene.BruteForce();
        const IndexList& list = output.lists[kCullDynamicRenderers];
        ASSERT_EQ(list.size, int(expected.size())) << count;
        EXPECT_EQ(Hash(list.indices, list.size), Hash(expected.data(), int(expected.size()))) << count;
        const std::vector<std::int32_t> secondExpected = second.BruteForce();
        const IndexList& secondList = output.lists[kCullSceneIntermediateRenderers];
        EXPECT_EQ(Hash(secondList.indices, secondList.size), Hash(secondExpected.data(), int(secondExpected.size())));
        EXPECT_EQ(output.lists[kCullStaticRenderers].size, 0) << "an absent list has nothing visible";
    }
}

INSTANTIATE_TEST_SUITE_P(WorkerCounts, SceneCullingOnWorkers, ::testing::Values(1, 2, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Names the instances 1Workers, 2Workers and 4Workers, so a failure
                             // shows the worker count instead of an index.
                             return std::to_string(info.param) + "Workers";
                         });

TEST(SceneCulling, TwoRangesOf150JoinInRangeOrder)
{
    CreateMainJobQueue("Scene Culling Jobs", "Scene Culling Worker", 2);
    BlockRange ranges[kMaxJobsPerLoop];
    ASSERT_EQ(ConfigureBlockRanges(ranges, 300, kSceneCullingMinNodesPerJob), 2);
    EXPECT_EQ(ranges[0].rangeSize, 150u);
    EXPECT_EQ(ranges[1].startIndex, 150u);

    // Every node visible except a few in each range; an extra filter that
    // drops node 10 and 200 runs per range.
    RandomScene scene(300, 5);
    // Takes away the random reasons for rejecting a node, so that only the four chosen below can
    // be missing.
    for (RendererSceneNode& node : scene.nodes)
    {
        node.renderer = reinterpret_cast<BaseRenderer*>(std::uintptr_t(64));
        node.layer = 0;
        node.flags = 0;
    }
    for (AABB& box : scene.bounds)
        box = AABB(Vector3f(0, 0, -10), Vector3f::one);
    // Nodes 3 and 10 fall into the first range, 160 and 200 into the second. Each range keeps 148
    // of 150, so the second part has to move from slot 150 down to 148 when they are joined.
    scene.nodes[3].flags = std::uint32_t(kShadowCastingShadowsOnly) << kSceneNodeShadowModeShift;
    // The camera looks down -z, so a box at z = 50 lies behind it.
    scene.bounds[160] = AABB(Vector3f(0, 0, 50), Vector3f::one);
    // The filter compares with indices of the whole scene. Were they counted from the start of
    // each range, 200 would never occur and 10 would also drop node 160.
    scene.params.extraFilter = [](const void*, const AABB*, IndexList& list, void*) {
        culling_filters::CompactIndexList(list, [](std::int32_t i) { return i != 10 && i != 200; });
    };

    // Filled with -1, which is no valid index, so a gap left between the joined parts would show
    // up in the comparison.
    std::vector<std::int32_t> storage(300, -1);
    SceneCullingInput input;
    input.lists[kCullDynamicRenderers] = scene.List();
    SceneCullingOutput output;
    output.lists[kCullDynamicRenderers] = {storage.data(), 0, 300};
    JobFence fence;
    ScheduleSceneCulling(fence, input, output, scene.params);
    SyncFence(fence);
    DestroyMainJobQueue();

    std::vector<std::int32_t> expected;
    for (int i = 0; i < 300; ++i)
        if (i != 3 && i != 10 && i != 160 && i != 200)
            expected.push_back(i);
    EXPECT_EQ(std::vector<std::int32_t>(storage.begin(), storage.begin() + output.lists[kCullDynamicRenderers].size),
              expected);
}
