/*
 * Builds render node queues from hand-made visible sets and checks their order, counts and
 * contents. Test renderers carry an integer id, and callbacks registered per renderer kind either
 * write nodes on a job or defer them to the main thread, so a queue can be compared with a plain
 * list of ids. The job queue and the callback table are global, so the fixtures set them up before
 * a build and put them back afterwards. Further tests cover LOD fades, the probe data filled into
 * nodes, projector matrices and the extra nodes that draw projectors onto receivers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/Cameras/Probes/RenderNodeProbes.h"
#include "Runtime/Cameras/Scene/RenderNodeQueue.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/Cameras/Tests/ProbeMeshSupport.h"
#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"

namespace render_node_queue_tests
{
// Node preparations of three test types: one writes every node on its job,
// one leaves renderers with odd ids to the main thread, and one registers
// nothing (the queue's defaults defer all). A type above the table uses the
// defaults as well.
constexpr int kWritesOnJob = 11;
constexpr int kDefersOdd = 12;
constexpr int kUnregistered = 13;
constexpr int kBeyondTable = 40;

// A renderer without mesh or scene: its answers come from constructor arguments, and its
// visibility callbacks do nothing. Nodes keep plain pointers to it, so it must outlive their use.
class TestRenderer final : public BaseRenderer
{
public:
    TestRenderer(int kind, std::int32_t id) : BaseRenderer(kind), m_ID(id) {}
    // Materials by instance id; the layer on its own.
    TestRenderer(int kind, std::int32_t id, std::vector<std::int32_t> materials, std::int32_t layer)
        : BaseRenderer(kind), m_ID(id), m_Materials(std::move(materials)), m_Layer(layer)
    {
    }

    void InvokeVisibilityCallbacks() override {}
    void RendererBecameVisible() override {}
    void RendererBecameInvisible() override {}
    // A negative layer means none was given; the id then picks one, so id 33 lands on layer 1. The
    // remainder keeps it within the 32 layers.
    std::int32_t GetLayer() const override { return m_Layer >= 0 ? m_Layer : m_ID % 32; }
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    std::int32_t GetMaterialID(int index) const override { return m_Materials[std::size_t(index)]; }
    // Material i draws sub-mesh i, which lets the projector test tell from the sub-mesh number
    // which material was drawn.
    int GetSubsetIndex(int index) const override { return index; }
    std::int32_t GetRendererInstanceID() const override { return m_ID; }
    std::int32_t GetID() const { return m_ID; }
    void SetWorldBounds(const AABB& bounds) { m_TransformInfo.worldAABB = bounds; }

private:
    std::int32_t m_ID;
    std::vector<std::int32_t> m_Materials;
    std::int32_t m_Layer = -1;
};

std::int32_t IDOf(const BaseRenderer* renderer)
{
    return static_cast<const TestRenderer*>(renderer)->GetID();
}

bool IsPendingRemoval(const RenderNodeSourceItem& item)
{
    return (item.sceneFlags & kSceneNodePendingRemoval) != 0;
}

// Writes the nodes on the job in item order, passing over those being removed; they produce no
// node at all.
void WriteAll(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
        if (!IsPendingRemoval(items[i]))
            items[i].renderer->AddAsRenderNode(job, items[i], false);
}

// Splits a block: even ids are written on the job, odd ids are handed to the main thread, which
// places them after the job-written nodes. From ids 4, 5, 6 the job writes 4 and 6, and 5 follows
// at the end.
void DeferOdd(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (IsPendingRemoval(items[i]))
            continue;
        if (IDOf(items[i].renderer) % 2 != 0)
            job.DeferRenderNode(items[i]);
        else
            items[i].renderer->AddAsRenderNode(job, items[i], false);
    }
}

std::atomic<int> s_Initialised{0};
std::atomic<int> s_CleanedUp{0};
void* InitialiseJobData()
{
    ++s_Initialised;
    return &s_Initialised;
}
void CleanupJobData(void*)
{
    ++s_CleanedUp;
}

// Renderers spread over the culling lists with their visible indices.
struct VisibleSet
{
    // Held by pointer so that the addresses stored in the scene nodes survive growth of this
    // vector.
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<RendererSceneNode> nodes[kSceneCullingListCount];
    std::vector<std::int32_t> indices[kSceneCullingListCount];
    SceneCullingOutput output;
    RenderNodePrepareInput input;

    // Ids follow the order of Add across the lists, starting at 0. A hidden node still takes a
    // place in its list but gets no index: visible, hidden, visible in one list gives the indices
    // 0 and 2.
    void Add(int list, int kind, bool visible = true, std::uint32_t flags = 0)
    {
        renderers.push_back(std::make_unique<TestRenderer>(kind, std::int32_t(renderers.size())));
        RendererSceneNode node;
        node.renderer = renderers.back().get();
        node.flags = flags;
        if (visible)
            indices[list].push_back(std::int32_t(nodes[list].size()));
        nodes[list].push_back(node);
    }
    // Points the input at this set's own vectors. Adding more nodes can move them, so call this
    // after the last Add and keep the set alive until the build has ended.
    const RenderNodePrepareInput& Input()
    {
        for (int list = 0; list < kSceneCullingListCount; ++list)
        {
            input.lists.lists[list] = {nodes[list].empty() ? nullptr : nodes[list].data(), nullptr,
                                       int(nodes[list].size())};
            output.lists[list] = {indices[list].data(), int(indices[list].size()), int(indices[list].size())};
        }
        input.visible = &output;
        input.wantsLightProbes = false;
        return input;
    }

    // What the queue must hold: the nodes written on jobs in culling order,
    // then the deferred ones in culling order; nothing for nodes being
    // removed.
    std::vector<std::int32_t> Expected() const
    {
        std::vector<std::int32_t> onJobs;
        std::vector<std::int32_t> deferred;
        for (int list = 0; list < kSceneCullingListCount; ++list)
        {
            for (std::int32_t index : indices[list])
            {
                const RendererSceneNode& node = nodes[list][std::size_t(index)];
                if ((node.flags & kSceneNodePendingRemoval) != 0)
                    continue;
                const std::int32_t id = IDOf(node.renderer);
                const int kind = node.renderer->GetRendererKind();
                // Repeats the rule of the registered callbacks; kinds without a callback fall to
                // the deferred list. A change in WriteAll or DeferOdd must be matched here.
                const bool onJob = kind == kWritesOnJob || (kind == kDefersOdd && id % 2 == 0);
                (onJob ? onJobs : deferred).push_back(id);
            }
        }
        onJobs.insert(onJobs.end(), deferred.begin(), deferred.end());
        return onJobs;
    }
};

// A node without a renderer shows as -1, so a gap left in the queue makes the comparison with
// Expected fail.
std::vector<std::int32_t> IDsIn(const RenderNodeQueue& queue)
{
    std::vector<std::int32_t> ids;
    for (std::uint32_t i = 0; i < queue.GetNodeCount(); ++i)
        ids.push_back(queue.GetNode(i).renderer != nullptr ? IDOf(queue.GetNode(i).renderer) : -1);
    return ids;
}

class RenderNodeQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The worker count comes through a virtual call, which reaches the derived class here
        // because SetUp runs after construction.
        CreateMainJobQueue("Render Node Jobs", "Render Node Worker", WorkerCount());
        // Only the test types: the renderers' own preparations (registered
        // by their classes) come back afterwards.
        for (int type = 0; type < kRenderNodeTypeCount; ++type)
            m_Saved[type] = GetRenderNodeTypeCallbacks(type);
        ClearRenderNodeTypes();
        RegisterRenderNodeType(kWritesOnJob, nullptr, &WriteAll, &InitialiseJobData, &CleanupJobData);
        RegisterRenderNodeType(kDefersOdd, nullptr, &DeferOdd);
    }
    void TearDown() override
    {
        for (int type = 0; type < kRenderNodeTypeCount; ++type)
            RegisterRenderNodeType(type, m_Saved[type].flatten, m_Saved[type].prepare, m_Saved[type].initialise,
                                   m_Saved[type].cleanup);
        DestroyMainJobQueue();
    }
    virtual int WorkerCount() const { return 2; }

private:
    RenderNodeTypeCallbacks m_Saved[kRenderNodeTypeCount];
};

class RenderNodeQueueOnWorkers : public RenderNodeQueueTest, public ::testing::WithParamInterface<int>
{
protected:
    int WorkerCount() const override { return GetParam(); }
};

// The expected list is computed from the set with no regard to jobs or workers, so matching it
// under 1, 2 and 6 workers shows that scheduling does not affect the order.
TEST_P(RenderNodeQueueOnWorkers, RandomVisibleSetsGiveTheSameQueueOnEveryWorkerCount)
{
    const int kinds[] = {kWritesOnJob, kDefersOdd, kUnregistered, kBeyondTable, 1};
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
    {
        std::mt19937 rng(seed);
        VisibleSet set;
        const int count = 200 + int(rng() % 3000);
        int kind = kWritesOnJob;
        for (int i = 0; i < count; ++i)
        {
            // Runs of one kind, as scenes have them.
            if (rng() % 16 == 0)
                kind = kinds[rng() % 5];
            // About one node in five is hidden and one in 29 is being removed. The compiler may
            // draw these random values in any order, which changes the set but not the check,
            // since Expected reads the finished set.
            set.Add(int(rng() % kSceneCullingListCount), kind, rng() % 5 != 0,
                    rng() % 29 == 0 ? kSceneNodePendingRemoval : 0);
        }
        s_Initialised = 0;
        s_CleanedUp = 0;
        RenderNodeQueue queue;
        EXPECT_TRUE(PrepareRenderNodeQueue(set.Input(), 0, queue));
        EXPECT_EQ(set.Expected(), IDsIn(queue)) << "seed " << seed;
        // Deferred nodes count as job nodes too; extra nodes are those added beyond the visible
        // items, and none were asked for here.
        EXPECT_EQ(queue.GetJobNodeCount(), queue.GetNodeCount());
        EXPECT_EQ(0u, queue.GetExtraNodeCount());
        // One job datum per job slot, each cleaned up.
        EXPECT_EQ(kMaxJobsPerLoop, s_Initialised.load());
        EXPECT_EQ(kMaxJobsPerLoop, s_CleanedUp.load());
    }
}

INSTANTIATE_TEST_SUITE_P(WorkerCounts, RenderNodeQueueOnWorkers, ::testing::Values(1, 2, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Workers";
                         });

TEST_F(RenderNodeQueueTest, AJobWhoseItemsAreAllDeferredLeavesNoHole)
{
    // 3 jobs of 100: the first job's items all go to the main thread.
    VisibleSet set;
    // Ids 0 to 199 are deferred and ids 200 to 299 are written on jobs.
    for (int i = 0; i < 200; ++i)
        set.Add(kCullDynamicRenderers, kUnregistered);
    for (int i = 0; i < 100; ++i)
        set.Add(kCullDynamicRenderers, kWritesOnJob);
    BlockRange ranges[kMaxJobsPerLoop];
    // Confirms the split the test relies on; with other block sizes there might be no job whose
    // items are all deferred.
    ASSERT_EQ(3, ConfigureBlockRanges(ranges, 300, kRenderNodeMinItemsPerJob));

    RenderNodeQueue queue;
    ASSERT_TRUE(PrepareRenderNodeQueue(set.Input(), 0, queue));
    ASSERT_EQ(300u, queue.GetNodeCount());
    EXPECT_EQ(set.Expected(), IDsIn(queue));
    // The nodes written by the last job move to the front, so id 200 comes first and the deferred
    // ids start at position 100 with id 0.
    EXPECT_EQ(200, IDOf(queue.GetNode(0).renderer));
    EXPECT_EQ(0, IDOf(queue.GetNode(100).renderer));
}

TEST_F(RenderNodeQueueTest, NothingVisibleLeavesTheQueueAsItWas)
{
    VisibleSet set;
    set.Add(kCullDynamicRenderers, kWritesOnJob);
    RenderNodeQueue queue;
    ASSERT_TRUE(PrepareRenderNodeQueue(set.Input(), 0, queue));

    VisibleSet hidden;
    hidden.Add(kCullDynamicRenderers, kWritesOnJob, false);
    // With no visible item there is no build and no context. Ending a null context is allowed and
    // returns false, and the queue still holds the node of the earlier build.
    EXPECT_EQ(nullptr, RenderNodeQueue::BeginPrepare(queue, hidden.Input(), 0));
    EXPECT_FALSE(RenderNodeQueue::EndPrepare(nullptr));
    EXPECT_EQ((std::vector<std::int32_t>{0}), IDsIn(queue));
}

TEST_F(RenderNodeQueueTest, TheCountIsPublishedOnlyWhenTheBuildEnds)
{
    VisibleSet set;
    for (int i = 0; i < 500; ++i)
        set.Add(kCullStaticRenderers, i % 2 == 0 ? kWritesOnJob : kUnregistered);
    RenderNodeQueue queue;
    // Between begin and end the jobs may be writing while the count reads 0; EndPrepare publishes
    // the 250 job-written and 250 deferred nodes together.
    RenderNodeQueuePrepareContext* context = RenderNodeQueue::BeginPrepare(queue, set.Input(), 0);
    ASSERT_NE(nullptr, context);
    // Clearing now must not touch the nodes the jobs are writing.
    EXPECT_EQ(0u, queue.GetNodeCount());
    queue.Clear();
    EXPECT_TRUE(RenderNodeQueue::EndPrepare(context));
    EXPECT_EQ(500u, queue.GetNodeCount());
}

TEST_F(RenderNodeQueueTest, NodesCarryTheRendererAndComponentKindsTheirInstanceID)
{
    VisibleSet set;
    set.Add(kCullDynamicRenderers, kWritesOnJob);       // id 0: an intermediate kind
    // SetUp cleared the table, so this kind has no callbacks of its own here; it is deferred and
    // takes the second place.
    set.Add(kCullDynamicRenderers, kLineRendererKind);  // id 1: a component kind, through the defaults
    RenderNodeQueue queue;
    ASSERT_TRUE(PrepareRenderNodeQueue(set.Input(), 0, queue));
    ASSERT_EQ(2u, queue.GetNodeCount());
    EXPECT_EQ(0, queue.GetNode(0).instanceID);
    EXPECT_EQ(1, queue.GetNode(1).instanceID);
    EXPECT_EQ(0u, queue.GetNode(0).materialCount);
    EXPECT_EQ(nullptr, queue.GetNode(0).materials);
    EXPECT_EQ(kRenderNodeRenderer, queue.GetNode(1).nodeKind);
}

// The fade is the set's entry for the node's group, so group 2 in set 0 gives -0.5. Group 0, an
// empty mask, a set without fades, and a set or group past the end yield 0 rather than a read out
// of range.
TEST(RenderNodeLODFade, ComesFromTheNodesGroupInItsDataSet)
{
    const std::uint8_t masks[] = {0, 1, 1};
    const float fades[] = {0.0f, 0.25f, -0.5f};
    const LODDataSet sets[] = {{masks, 3, fades}, {masks, 3, nullptr}};
    struct Case
    {
        const char* name;
        std::uint32_t group;
        std::uint8_t mask;
        std::uint8_t set;
        float fade;
    };
    const Case cases[] = {
        {"group 2", 2, 1, 0, -0.5f},           {"group 1", 1, 3, 0, 0.25f},
        {"no group", 0, 1, 0, 0.0f},           {"no mask", 2, 0, 0, 0.0f},
        {"set without fades", 2, 1, 1, 0.0f},  {"set out of range", 2, 1, 2, 0.0f},
        {"group out of range", 7, 1, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        RendererSceneNode node;
        // The group shares the flags word with other bits; the scene flag is set as well to show
        // that the lookup strips it.
        node.flags = c.group | kSceneNodeSceneFlag;
        node.lodMask = c.mask;
        node.lodDataSet = c.set;
        EXPECT_EQ(c.fade, ComputeLODFade(node, sets, 2)) << c.name;
    }
}

// Node memory as a build job has it.
class RenderNodeProbes : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_NodeMemory.Init(&m_Pages)); }
    // A test may install probes that live in its own body, so the global pointer is cleared before
    // another test can use it.
    void TearDown() override { SetSceneLightProbes(nullptr); }

    PageAllocator m_Pages{"RenderNodeQueue", kMemRenderer};
    PageBlock m_NodeMemory;
};

// No scene probes are installed, so the coefficients stay null and the node carries usage and
// search cell alone. Usage 2 falls back to 1 when there is no volume; usages 0 and 3 give 0 and
// cell -1.
TEST_F(RenderNodeProbes, LightProbeUsageAsTheNodeSeesIt)
{
    struct Case
    {
        const char* name;
        int usage;
        bool customProbe;
        std::uint32_t nodeUsage;
        std::int32_t nodeTetrahedron;
    };
    const Case cases[] = {
        {"probes off", 0, false, 0, -1},
        {"blend probes", 1, false, 1, 7},
        {"proxy volume without a volume blends", 2, false, 1, 7},
        {"custom probes keep only the hint", 1, true, 1, 7},
        {"usage 3 is off", 3, false, 0, -1},
    };
    for (const Case& c : cases)
    {
        TestRenderer renderer(kWritesOnJob, 1);
        renderer.SetRendererFlagBits(3u << kLightProbeUsageShift, std::uint32_t(c.usage) << kLightProbeUsageShift);
        renderer.SetRendererFlagBits(kCustomProbeBit, c.customProbe ? kCustomProbeBit : 0);
        // An arbitrary cell, as if from an earlier lookup. A node with probes off gets -1, but the
        // renderer's own value must stay 7.
        renderer.m_LightProbeTetrahedron = 7;
        RenderNode node;
        node.probes.lightProbeProxyVolumeIndex = 3;  // stale values of an earlier frame
        node.probes.reflectionProbeIndices[0] = 2;
        FillRendererNodeProbes(renderer, node, m_NodeMemory);
        EXPECT_EQ(c.nodeUsage, node.probes.lightProbeUsage) << c.name;
        EXPECT_EQ(c.nodeTetrahedron, node.probes.lightProbeTetrahedron) << c.name;
        EXPECT_EQ(-1, node.probes.lightProbeProxyVolumeIndex) << c.name;
        EXPECT_EQ(-1, node.probes.reflectionProbeIndices[0]) << c.name;
        EXPECT_EQ(nullptr, node.probes.lightProbeCoefficients) << c.name;
        EXPECT_EQ(7, renderer.m_LightProbeTetrahedron) << c.name;
    }
}

TEST(ProjectorMatrices, MapTheProjectorsAxisToTheTextureCentreAndDepthToItsRanges)
{
    // Both projections must give the same distance and clip results, as these are linear in depth.
    for (bool orthographic : {false, true})
    {
        ProjectorData projector;
        projector.orthographic = orthographic;
        projector.orthographicSize = 2.0f;
        projector.fieldOfView = 45.0f;
        projector.aspectRatio = 2.0f;
        projector.nearClipPlane = 1.0f;
        projector.farClipPlane = 11.0f;
        // The projector stands at z = -5 and looks along +z.
        projector.worldToLocal.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
        const ProjectorMatrices m = ComputeProjectorMatrices(projector);

        const Vector4f onAxis = m.projector.MultiplyVector4(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));  // 6 ahead
        EXPECT_NEAR(0.5f, onAxis.x / onAxis.w, 1e-5f) << orthographic;
        EXPECT_NEAR(0.5f, onAxis.y / onAxis.w, 1e-5f) << orthographic;
        // Distance is depth over the far plane, here 6 / 11. The clip value runs from 0 at the
        // near plane to 1 at the far one: (6 - 1) / (11 - 1) = 0.5.
        EXPECT_NEAR(6.0f / 11.0f, m.distance.MultiplyPoint3(Vector3f(0.0f, 0.0f, 1.0f)).x, 1e-6f);
        EXPECT_NEAR(0.5f, m.clip.MultiplyPoint3(Vector3f(0.0f, 0.0f, 1.0f)).x, 1e-6f);

        Plane planes[6];
        ExtractFrustumPlanes(m.frustum, planes);
        // In the projector's space the three boxes lie at depths 6, -3 and 14, against a range of
        // 1 to 11.
        EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.1f, 0.1f, 0.1f)), planes));
        EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(0.0f, 0.0f, -8.0f), Vector3f(0.1f, 0.1f, 0.1f)), planes))
            << "behind the projector";
        EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(0.0f, 0.0f, 9.0f), Vector3f(0.1f, 0.1f, 0.1f)), planes))
            << "beyond its far plane";
    }
}
// --- Projectors ----------------------------------------------------------------------

// Receivers draw by logging "<renderer id>:<sub-mesh>".
std::vector<std::string> s_Draws;
// Installed as the nodes' draw function. The index refers to the array passed in, and the renderer
// must still exist when the node is drawn.
void LogDraw(const RenderNode* nodes, std::uint32_t index, int subMesh, const RenderNodeDrawArgs&)
{
    s_Draws.push_back(std::to_string(IDOf(nodes[index].renderer)) + ":" + std::to_string(subMesh));
}
void WriteDrawable(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const int index = items[i].renderer->AddAsRenderNode(job, items[i], true);
        if (index >= 0)
            job.GetNodes()[index].draw = &LogDraw;
    }
}

// Adds one projector to a build: three materials with their own shaders, receivers on its axis,
// and an input that asks for projector nodes. Receivers get a draw function that logs, so a test
// can draw the projector's node and read what it drew.
class ProjectorNodes : public camera_test::CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Starts a job queue only when none is running, and TearDown stops just that one.
        m_OwnsJobs = GetJobQueue() == nullptr;
        if (m_OwnsJobs)
            CreateMainJobQueue("Projector Jobs", "Projector Worker", 1);
        m_Saved = GetRenderNodeTypeCallbacks(kWritesOnJob);
        RegisterRenderNodeType(kWritesOnJob, &DefaultFlattenRenderNodes, &WriteDrawable);
        Shader* projectorShader = MakeShader(PassesShader("Projector", 2));
        projectorMaterial = Material::CreateMaterial(projectorShader, 0);
        SerializedShader ignoring = PassesShader("Ignores", 1);
        ignoring.m_SubShaders[0].m_Tags.tags.Set(ShaderTag::GetID("IgnoreProjector"), ShaderTag::GetID("True"));
        ignoresProjectors = Material::CreateMaterial(MakeShader(ignoring), 0);
        receives = Material::CreateMaterial(MakeShader(PassesShader("Receives", 1)), 0);
        projector.materialID = projectorMaterial->GetInstanceID();
        // Bit 3 excludes layer 3; a receiver on that layer is skipped though it stands in the
        // frustum.
        projector.ignoreLayers = 1u << 3;
        projector.fieldOfView = 60.0f;
        projector.nearClipPlane = 0.1f;
        projector.farClipPlane = 100.0f;
        s_Draws.clear();
    }
    void TearDown() override
    {
        RegisterRenderNodeType(kWritesOnJob, m_Saved.flatten, m_Saved.prepare, m_Saved.initialise, m_Saved.cleanup);
        if (m_OwnsJobs)
            DestroyMainJobQueue();
        CameraTest::TearDown();
    }

    // A receiver at z along the projector's axis.
    void AddReceiver(std::int32_t id, float z, std::vector<std::int32_t> materials, std::int32_t layer = 0)
    {
        renderers.push_back(std::make_unique<TestRenderer>(kWritesOnJob, id, std::move(materials), layer));
        renderers.back()->SetWorldBounds(AABB(Vector3f(0.0f, 0.0f, z), Vector3f(0.5f, 0.5f, 0.5f)));
        RendererSceneNode node;
        node.renderer = renderers.back().get();
        nodes.push_back(node);
    }
    // Adds to `visible` without clearing it, so a second build in one test must empty it first.
    // The pointers are taken after the loop because growing the vector can move its data.
    bool Build(RenderNodeQueue& queue, std::uint32_t cullingMask = 0xFFFFFFFFu)
    {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            visible.push_back(std::int32_t(i));
        output.lists[kCullDynamicRenderers] = {visible.data(), int(visible.size()), int(visible.size())};
        input.lists.lists[kCullDynamicRenderers] = {nodes.data(), nullptr, int(nodes.size())};
        input.visible = &output;
        input.wantsLightProbes = false;
        input.projectors = &entry;
        input.projectorCount = 1;
        input.cameraCullingMask = cullingMask;
        return PrepareRenderNodeQueue(input, kPrepareProjectorNodes, queue);
    }

    Material* projectorMaterial = nullptr;
    Material* ignoresProjectors = nullptr;
    Material* receives = nullptr;
    ProjectorData projector;
    ProjectorEntry entry{5, &projector};
    std::vector<std::unique_ptr<TestRenderer>> renderers;
    std::vector<RendererSceneNode> nodes;
    std::vector<std::int32_t> visible;
    SceneCullingOutput output;
    RenderNodePrepareInput input;

private:
    RenderNodeTypeCallbacks m_Saved;
    bool m_OwnsJobs = false;
};

TEST_F(ProjectorNodes, AProjectorDrawsItsReceiversExceptIgnoredLayersAndShaders)
{
    AddReceiver(1, 10.0f, {receives->GetInstanceID()});
    // Its first material ignores projectors, so just sub-mesh 1 is drawn.
    AddReceiver(2, 20.0f, {ignoresProjectors->GetInstanceID(), receives->GetInstanceID()});
    AddReceiver(3, -10.0f, {receives->GetInstanceID()});    // behind the projector
    AddReceiver(4, 15.0f, {receives->GetInstanceID()}, 3);  // an ignored layer
    RenderNodeQueue queue;
    ASSERT_TRUE(Build(queue));
    ASSERT_EQ(5u, queue.GetNodeCount());
    EXPECT_EQ(4u, queue.GetJobNodeCount());
    EXPECT_EQ(1u, queue.GetExtraNodeCount());
    // The projector's node follows the four receivers' nodes. Receivers 3 and 4 keep their own
    // nodes though the projector skips them.
    const RenderNode& node = queue.GetNode(4);
    EXPECT_EQ(kRenderNodeProjector, node.nodeKind);
    EXPECT_EQ(5, node.layer);

    node.draw(queue.GetNodes(), 4, 0, RenderNodeDrawArgs{});
    // Per receiver, per projector pass, the sub-meshes whose shader does not
    // ignore projectors.
    EXPECT_EQ((std::vector<std::string>{"1:0", "1:0", "2:1", "2:1"}), s_Draws);
    // The passes are applied again per receiver: two receivers with two passes make four applies.
    EXPECT_EQ((std::vector<std::string>{"Apply(vertex:Projector:0)", "Apply(vertex:Projector:1)",
                                        "Apply(vertex:Projector:0)", "Apply(vertex:Projector:1)"}),
              TraceOf({"Apply"}));
}

TEST_F(ProjectorNodes, NoNodeWithoutReceiversMaterialOrTheCamerasLayer)
{
    struct Case
    {
        const char* name;
        float receiverZ;
        bool material;
        std::uint32_t cullingMask;
    };
    const Case cases[] = {
        {"nothing in its frustum", -10.0f, true, 0xFFFFFFFFu},
        {"no material", 10.0f, false, 0xFFFFFFFFu},
        {"the camera skips its layer", 10.0f, true, 0xFFFFFFFEu},
    };
    for (const Case& c : cases)
    {
        // The three lists refer to one another by pointer and position, so they are emptied
        // together before the next receiver is added.
        renderers.clear();
        nodes.clear();
        visible.clear();
        AddReceiver(1, c.receiverZ, {receives->GetInstanceID()});
        // Id 0 stands for no material. The build still succeeds and keeps the receiver's node,
        // without adding a projector node.
        projector.materialID = c.material ? projectorMaterial->GetInstanceID() : 0;
        RenderNodeQueue queue;
        EXPECT_TRUE(Build(queue, c.cullingMask)) << c.name;
        EXPECT_EQ(1u, queue.GetNodeCount()) << c.name;
        EXPECT_EQ(0u, queue.GetExtraNodeCount()) << c.name;
    }
}
// With the scene's probes installed, a blending renderer's node points at
// the probes interpolated at its bounds' centre, copied into the node
// memory: a later lookup for another renderer leaves the first node's value
// as it was, and the renderer keeps the cell as its next search hint.
TEST_F(RenderNodeProbes, InterpolatedProbesAreCopiedIntoTheNodeMemory)
{
    LightProbes probes;
    dynamic_array<SphericalHarmonicsL2> values(kMemTest);
    // Eight probes on the corners of a unit cube. With red set to 10 * x, interpolation at x =
    // 0.25 gives 2.5 and at x = 0.75 gives 7.5, whichever tetrahedron holds the point.
    ProbeTetrahedralization mesh = probe_mesh::MakeLattice(2);
    for (const Vector3f& p : mesh.positions)
    {
        SphericalHarmonicsL2 sh;
        sh.Get(0, 0) = 10.0f * p.x;  // red constant term grows along x
        values.push_back(sh);
    }
    ASSERT_TRUE(probes.SetData(std::move(mesh), values, dynamic_array<LightProbeOcclusion>(kMemTest)));
    SetSceneLightProbes(&probes);

    const float xs[] = {0.25f, 0.75f};
    RenderNode nodes[2];
    for (int i = 0; i < 2; ++i)
    {
        // Destroyed at the end of the turn while its node is read after the loop, so the node's
        // coefficients may not point into the renderer.
        TestRenderer renderer(kWritesOnJob, i + 1);
        renderer.SetRendererFlagBits(3u << kLightProbeUsageShift, 1u << kLightProbeUsageShift);
        renderer.SetWorldBounds(AABB(Vector3f(xs[i], 0.5f, 0.5f), Vector3f(0.1f, 0.1f, 0.1f)));
        FillRendererNodeProbes(renderer, nodes[i], m_NodeMemory);
        ASSERT_NE(nullptr, nodes[i].probes.lightProbeCoefficients) << i;
        EXPECT_GE(nodes[i].probes.lightProbeTetrahedron, 0) << i;
        EXPECT_EQ(nodes[i].probes.lightProbeTetrahedron, renderer.m_LightProbeTetrahedron) << i;
    }
    EXPECT_NE(nodes[0].probes.lightProbeCoefficients, nodes[1].probes.lightProbeCoefficients);
    EXPECT_NEAR(2.5f, nodes[0].probes.lightProbeCoefficients[0], 1e-4f);
    EXPECT_NEAR(7.5f, nodes[1].probes.lightProbeCoefficients[0], 1e-4f);
}
}  // namespace render_node_queue_tests
