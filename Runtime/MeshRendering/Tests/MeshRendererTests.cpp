// MeshFilter and MeshRenderer: the filter pushing its mesh, the renderer
// following it (bounds, deletion, static batches), the render nodes on jobs
// and on the main thread, and the world bounds of the transform update.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Mesh/MeshRenderingData.h"
#include "Runtime/MeshRendering/Renderer/RendererKindTable.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/RenderLoops/Culling/CullingFilters.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"

using namespace renderer_test_support;

namespace
{
int s_FilterChangedMessages = 0;
int s_BecameInvisibleMessages = 0;

void CountFilterChanged(Object*, int, MessageData*)
{
    ++s_FilterChangedMessages;
}

void CountBecameInvisible(Object*, int, MessageData*)
{
    ++s_BecameInvisibleMessages;
}

class MeshRendererTest : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // The filter itself hears what it sends to its game object.
        GetMessageHandler().RegisterMessageCallback(*TypeOf<MeshFilter>(), kOnMeshFilterChanged, &CountFilterChanged);
        GetMessageHandler().RegisterMessageCallback(*TypeOf<MeshFilter>(), kOnBecameInvisible, &CountBecameInvisible);
        GetMessageHandler().ResolveCallbacks();
        s_FilterChangedMessages = 0;
        s_BecameInvisibleMessages = 0;
    }

    static RenderNodeSourceItem ItemOf(MeshRenderer& renderer)
    {
        RenderNodeSourceItem item;
        item.renderer = &renderer;
        return item;
    }

    // Each of `threads` threads prepares its equal share of the items, as
    // the node queue's jobs do, into a job of its own.
    static std::vector<std::unique_ptr<TestBuildJob>> PrepareOnThreads(const std::vector<RenderNodeSourceItem>& items,
                                                                       int threads)
    {
        const size_t share = items.size() / size_t(threads);
        std::vector<std::unique_ptr<TestBuildJob>> jobs;
        for (int t = 0; t < threads; ++t)
            jobs.push_back(std::make_unique<TestBuildJob>(share));
        std::vector<std::thread> running;
        for (int t = 0; t < threads; ++t)
            running.emplace_back([&, t] {
                PrepareMeshRenderNodes(*jobs[size_t(t)], items.data() + size_t(t) * share, uint32_t(share));
            });
        for (std::thread& thread : running)
            thread.join();
        return jobs;
    }

    // The draw lines of the device log since the last call.
    std::vector<std::string> TakeDraws()
    {
        std::vector<std::string> draws;
        for (const std::string& line : TakeTrace())
            if (line.rfind("DrawBuffers", 0) == 0)
                draws.push_back(line);
        return draws;
    }
};
}  // namespace

TEST_F(MeshRendererTest, ARendererAddedBesideAFilledFilterTakesItsMesh)
{
    Mesh& mesh = MakeQuadsMesh(1);
    GameObject& gameObject = MakeGameObject("Layer");
    MeshFilter& filter = Add<MeshFilter>(gameObject);
    s_FilterChangedMessages = 0;
    filter.SetSharedMesh(mesh.GetInstanceID());
    EXPECT_EQ(s_FilterChangedMessages, 1);  // no renderer yet: still told

    s_FilterChangedMessages = 0;
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    EXPECT_EQ(renderer.GetCachedMesh(), &mesh);
    EXPECT_EQ(renderer.GetTransformInfoRaw().localAABB, mesh.GetBounds());
    EXPECT_GE(s_FilterChangedMessages, 1);  // the filter heard of the new component

    // The same mesh again: told again, the renderer keeps its mesh.
    s_FilterChangedMessages = 0;
    filter.SetSharedMesh(mesh.GetInstanceID());
    EXPECT_EQ(s_FilterChangedMessages, 1);
    EXPECT_EQ(renderer.GetCachedMesh(), &mesh);
}

TEST_F(MeshRendererTest, AVisibleRendererLeavingTheSceneTellsItsGameObject)
{
    MeshRenderer& renderer = MakeMeshObject("Seen", nullptr);
    renderer.RendererBecameVisible();
    renderer.SetEnabled(false);
    EXPECT_EQ(s_BecameInvisibleMessages, 1);
    renderer.SetEnabled(true);
    renderer.SetEnabled(false);  // not visible: nothing to tell
    EXPECT_EQ(s_BecameInvisibleMessages, 1);
}

TEST_F(MeshRendererTest, TheFiltersOwnMeshIsMadeOnceAndNamedAfterTheGameObject)
{
    GameObject& gameObject = MakeGameObject("Render Layer 3");
    MeshFilter& filter = Add<MeshFilter>(gameObject);
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    Mesh* mesh = filter.GetInstantiatedMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "Render Layer 3");
    EXPECT_EQ(mesh->GetOwner(), filter.GetInstanceID());
    EXPECT_EQ(filter.GetSharedMeshID(), mesh->GetInstanceID());
    EXPECT_EQ(renderer.GetCachedMesh(), mesh);
    EXPECT_EQ(filter.GetInstantiatedMesh(), mesh);

    // A shared mesh with vertices is copied, not taken over.
    Mesh& shared = MakeQuadsMesh(1);
    shared.SetName("Shared");
    filter.SetSharedMesh(shared.GetInstanceID());
    Mesh* copy = filter.GetInstantiatedMesh();
    ASSERT_NE(copy, &shared);
    EXPECT_STREQ(copy->GetName(), "Shared Instance");
    EXPECT_EQ(copy->GetVertexCount(), shared.GetVertexCount());
    EXPECT_EQ(shared.GetOwner(), 0);
}

TEST_F(MeshRendererTest, ADestroyedMeshLeavesNoNodeButPreparedNodesStillDraw)
{
    Mesh& mesh = MakeQuadsMesh(1);
    MeshRenderer& renderer = MakeMeshObject("Doomed", &mesh);
    TestBuildJob job(2);
    ASSERT_EQ(renderer.AddAsRenderNode(job, ItemOf(renderer), true), 0);
    TakeTrace();

    DestroySingleObject(&mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetTransformInfoRaw().localAABB, AABB::zero);
    EXPECT_EQ(renderer.AddAsRenderNode(job, ItemOf(renderer), true), -1);

    RenderNodeDrawArgs args;
    args.channels = 1;
    job.nodes[0].draw(job.nodes.data(), 0, 5, args);  // the index is clamped to the one sub-mesh
    const std::vector<std::string> draws = TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(draws[0].find("range(0 0 6 "), std::string::npos) << draws[0];
    // The device is told to bind the position channel the pass reads.
    EXPECT_NE(draws[0].find(", 1, stream("), std::string::npos) << draws[0];
}

TEST_F(MeshRendererTest, StaticBatchRangesBoundTheirSubMeshesAndNeverReachPastTheMesh)
{
    Mesh& mesh = MakeQuadsMesh(6);
    MeshRenderer& renderer = MakeMeshObject("Batched", &mesh);
    renderer.SetStaticBatchInfo(2, 3);
    renderer.UpdateLocalAABB();
    // Quads 2, 3 and 4 span x 4..9.
    const AABB bounds = renderer.GetTransformInfoRaw().localAABB;
    EXPECT_EQ(bounds.GetMin(), Vector3f(4, 0, 0));
    EXPECT_EQ(bounds.GetMax(), Vector3f(9, 1, 0));

    // A stored range past the mesh is cut to its sub-meshes.
    renderer.SetStaticBatchInfo(5, 9);
    renderer.UpdateLocalAABB();
    EXPECT_EQ(renderer.GetStaticBatchInfo().firstSubMesh, 5);
    EXPECT_EQ(renderer.GetStaticBatchInfo().subMeshCount, 1);
    renderer.SetStaticBatchInfo(40, 2);
    renderer.UpdateLocalAABB();
    EXPECT_EQ(renderer.GetStaticBatchInfo().firstSubMesh, 5);

    // Another mesh clears the range.
    Mesh& other = MakeQuadsMesh(1);
    renderer.SetSharedMesh(other.GetInstanceID());
    EXPECT_EQ(renderer.GetStaticBatchInfo().subMeshCount, 0);
    EXPECT_EQ(renderer.GetTransformInfoRaw().localAABB, other.GetBounds());
}

TEST_F(MeshRendererTest, JobsDeferDirtyMeshesAndTheMainThreadUploadsThem)
{
    Mesh& clean = MakeQuadsMesh(2);
    clean.UploadMeshData(false);
    Mesh& dirty = MakeQuadsMesh(1);
    MeshRenderer& ready = MakeMeshObject("Ready", &clean);
    MeshRenderer& edited = MakeMeshObject("Edited", &dirty);
    MeshRenderer& empty = MakeMeshObject("Empty", nullptr);
    MeshRenderer& leaving = MakeMeshObject("Leaving", &clean);
    ready.SetMaterialCount(0);
    edited.SetMaterialCount(1);

    RenderNodeSourceItem items[4] = {ItemOf(ready), ItemOf(edited), ItemOf(empty), ItemOf(leaving)};
    items[3].sceneFlags = kSceneNodePendingRemoval;
    TestBuildJob job(4);
    job.wantsProbes = true;
    PrepareMeshRenderNodes(job, items, 4);
    ASSERT_EQ(job.outputIndex, 1u);
    ASSERT_EQ(job.deferred.size(), 1u);
    EXPECT_EQ(job.deferred[0].renderer, static_cast<BaseRenderer*>(&edited));

    const RenderNode& node = job.nodes[0];
    EXPECT_EQ(node.renderer, static_cast<BaseRenderer*>(&ready));
    EXPECT_EQ(node.meshKey, clean.GetUniqueID());
    EXPECT_EQ(node.batchingFlags, kRenderNodeBatchable | kRenderNodeInstancingRequest);
    EXPECT_EQ(node.materialCount, 0u);
    EXPECT_EQ(node.materials, nullptr);
    EXPECT_EQ(node.instanceID, ready.GetInstanceID());
    EXPECT_EQ(node.probes.lightProbeUsage, 1u);
    EXPECT_EQ(clean.GetSharedMeshData().GetRefCount(), 2);  // the node's record holds it

    // The main-thread pass uploads and writes the deferred renderer's node.
    EXPECT_EQ(FlattenMeshRenderNodes(job, job.deferred.data(), 1, 1), 1);
    EXPECT_EQ(dirty.GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), 0);
    ASSERT_EQ(job.nodes[1].materialCount, 1u);
    // An empty slot uses the default material with the shader's queue.
    EXPECT_EQ(job.nodes[1].materials[0].customRenderQueue, -1);

    job.ReleaseAll();
    EXPECT_EQ(clean.GetSharedMeshData().GetRefCount(), 1);
}

TEST_F(MeshRendererTest, WorldBoundsEncloseTheRotatedAndScaledLocalBox)
{
    Mesh& mesh = MakeQuadsMesh(1);  // x 0..1, y 0..1
    MeshRenderer& renderer = MakeMeshObject("Turned", &mesh);
    Transform& transform = renderer.GetGameObject().GetTransform();
    transform.SetLocalScale(Vector3f(2, 1, 1));
    transform.SetLocalRotation(Quaternionf(0, 0, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)));
    transform.SetPosition(Vector3f(10, 0, 0));
    GetRendererKindTable().UpdateAllTransforms();

    const TransformInfo& info = renderer.GetTransformInfoRaw();
    const AABB& local = info.localAABB;
    const Matrix4x4f& m = info.worldMatrix;
    const Vector3f extent = Abs(m.GetAxisX()) * local.m_Extent.x + Abs(m.GetAxisY()) * local.m_Extent.y +
                            Abs(m.GetAxisZ()) * local.m_Extent.z;
    EXPECT_EQ(info.worldAABB.m_Extent, extent);
    EXPECT_EQ(info.worldAABB.m_Center, m.MultiplyPoint3(local.m_Center));
    // Half a unit wide scaled by 2, turned a quarter: about 1 along y.
    EXPECT_NEAR(info.worldAABB.m_Extent.y, 1.0f, 1e-5f);
    EXPECT_EQ(scene.bounds[size_t(renderer.GetSceneHandle())], info.worldAABB);
}

TEST_F(MeshRendererTest, JobsPrepareTheirOwnRangesAtOnceOverSharedMeshes)
{
    // Four threads prepare disjoint ranges of renderers that share one mesh,
    // as the node queue's jobs do; the counts the nodes take must add up.
    Mesh& mesh = MakeQuadsMesh(2);
    mesh.UploadMeshData(false);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 16;
    std::vector<RenderNodeSourceItem> items;
    for (int i = 0; i < kThreads * kPerThread; ++i)
    {
        MeshRenderer& renderer = MakeMeshObject("Shared", &mesh);
        renderer.SetMaterialCount(0);
        items.push_back(ItemOf(renderer));
    }
    const std::vector<std::unique_ptr<TestBuildJob>> jobs = PrepareOnThreads(items, kThreads);

    for (const auto& job : jobs)
    {
        ASSERT_EQ(job->outputIndex, uint32_t(kPerThread));
        EXPECT_TRUE(job->deferred.empty());
    }
    EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), 1 + kThreads * kPerThread);
    for (auto& job : jobs)
        job->ReleaseAll();
    EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), 1);
}

namespace
{
// A material whose shared data reads as built, as the first frame that draws
// it leaves it (jobs may take it); answers that data with one count held.
SharedMaterialData* MakeReadyMaterial(Material*& material)
{
    material = Material::CreateEmpty();
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    data->SetFlag(kSharedMaterialPropertiesValid, true);
    return data;
}
}  // namespace

TEST_F(MeshRendererTest, JobsTakeSharedMaterialsOnceEachNodeAndDeferWhatIsNotReady)
{
    Mesh& mesh = MakeQuadsMesh(1);
    mesh.UploadMeshData(false);
    Material *redMaterial = nullptr, *blueMaterial = nullptr;
    SharedMaterialData* redData = MakeReadyMaterial(redMaterial);
    SharedMaterialData* blueData = MakeReadyMaterial(blueMaterial);
    Material& red = *redMaterial;
    Material& blue = *blueMaterial;
    Material* unbuilt = Material::CreateEmpty();
    const int redBefore = redData->GetRefCount(), blueBefore = blueData->GetRefCount();

    // Per renderer its slots; every fifth renderer also names the unbuilt
    // material and is deferred, giving back what its slots took.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 20;
    std::vector<RenderNodeSourceItem> items;
    int redSlots = 0, blueSlots = 0;
    for (int i = 0; i < kThreads * kPerThread; ++i)
    {
        MeshRenderer& renderer = MakeMeshObject("Shared", &mesh);
        const bool deferred = i % 5 == 4;
        renderer.SetMaterialCount(deferred ? 3 : 2);
        renderer.SetMaterialAt(0, (i % 3 == 0 ? blue : red).GetInstanceID());
        renderer.SetMaterialAt(1, red.GetInstanceID());
        if (deferred)
            renderer.SetMaterialAt(2, unbuilt->GetInstanceID());
        else
        {
            (i % 3 == 0 ? blueSlots : redSlots) += 1;
            redSlots += 1;
        }
        items.push_back(ItemOf(renderer));
    }
    const std::vector<std::unique_ptr<TestBuildJob>> jobs = PrepareOnThreads(items, kThreads);

    for (const auto& job : jobs)
    {
        EXPECT_EQ(job->outputIndex, uint32_t(kPerThread - kPerThread / 5));
        EXPECT_EQ(job->deferred.size(), size_t(kPerThread / 5));
        for (uint32_t n = 0; n < job->outputIndex; ++n)
        {
            const RenderNode& node = job->nodes[n];
            ASSERT_EQ(node.materialCount, 2u);
            EXPECT_EQ(node.materials[1].sharedMaterialData, redData);
        }
    }
    EXPECT_EQ(redData->GetRefCount(), redBefore + redSlots);
    EXPECT_EQ(blueData->GetRefCount(), blueBefore + blueSlots);
    for (auto& job : jobs)
        job->ReleaseAll();
    EXPECT_EQ(redData->GetRefCount(), redBefore);
    EXPECT_EQ(blueData->GetRefCount(), blueBefore);
    ReleaseSharedMaterialData(redData);
    ReleaseSharedMaterialData(blueData);
}
