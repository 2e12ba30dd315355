// Mesh renderers in the process-wide renderer scene through the cameras'
// renderer hooks and scene client: registration, culling against a camera's
// frustum, the visibility messages, and the handle a moved node rewrites.

#include <gtest/gtest.h>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Scene/RendererSceneHooks.h"
#include "Runtime/Cameras/Scene/SceneCulling.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"

using namespace renderer_test_support;

namespace
{
int s_BecameVisibleMessages = 0;
int s_BecameInvisibleMessages = 0;

void CountBecameVisible(Object*, int, MessageData*)
{
    ++s_BecameVisibleMessages;
}

void CountBecameInvisible(Object*, int, MessageData*)
{
    ++s_BecameInvisibleMessages;
}

class SceneRenderersTest : public RendererFixture
{
protected:
    void SetUp() override
    {
        // The process-wide scene with the cameras' hooks, as the engine's
        // static initialisation makes it.
        CreateRendererScene();
        RendererFixture::SetUp();
        // The filter hears what the renderer sends to their game object.
        GetMessageHandler().RegisterMessageCallback(*TypeOf<MeshFilter>(), kOnBecameVisible, &CountBecameVisible);
        GetMessageHandler().RegisterMessageCallback(*TypeOf<MeshFilter>(), kOnBecameInvisible, &CountBecameInvisible);
        GetMessageHandler().ResolveCallbacks();
        s_BecameVisibleMessages = 0;
        s_BecameInvisibleMessages = 0;
        m_PreviousHooks = g_RendererHooks.Set(&GetCamerasRendererHooks());
        m_PreviousClient = g_RendererSceneClient.Set(&GetCamerasRendererSceneClient());
    }
    void TearDown() override
    {
        // The renderers leave the scene while it and the hooks still exist.
        object_test_support::DestroyEveryLiveObject();
        g_RendererSceneClient.Set(m_PreviousClient);
        g_RendererHooks.Set(m_PreviousHooks);
        RendererFixture::TearDown();
        DestroyRendererScene();
    }

    static MeshRenderer& MakeAt(const char* name, Mesh& mesh, const Vector3f& position)
    {
        MeshRenderer& renderer = MakeMeshObject(name, &mesh);
        renderer.GetGameObject().QueryTransform()->SetPosition(position);
        return renderer;
    }

    // The dynamic nodes a camera at the origin looking down -z sees.
    static std::vector<std::int32_t> Cull(SceneCullingOutput& output, std::vector<std::int32_t>& storage)
    {
        RendererScene& scene = GetRendererScene();
        UpdateRenderersBeforeCulling();
        SceneCullingInput input;
        scene.FillCullingInput(input);
        storage.assign(size_t(scene.GetRendererCount()), -1);
        output.lists[kCullDynamicRenderers] = {storage.data(), 0, int(storage.size())};
        CullingParameters params;
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        ExtractFrustumPlanes(projection, params.cullingPlanes);
        params.cullingPlaneCount = 6;
        JobFence fence;
        ScheduleSceneCulling(fence, input, output, params);
        SyncFence(fence);
        const IndexList& visible = output.lists[kCullDynamicRenderers];
        return std::vector<std::int32_t>(visible.indices, visible.indices + visible.size);
    }

private:
    RendererHooks* m_PreviousHooks = nullptr;
    RendererSceneClient* m_PreviousClient = nullptr;
};
}  // namespace

TEST_F(SceneRenderersTest, AMeshRendererIsCulledByTheCameraAndToldWhenItIsSeen)
{
    Mesh& mesh = MakeQuadsMesh(1);
    MeshRenderer& ahead = MakeAt("ahead", mesh, Vector3f(0, 0, -10));
    MeshRenderer& behind = MakeAt("behind", mesh, Vector3f(0, 0, 10));

    RendererScene& scene = GetRendererScene();
    ASSERT_EQ(scene.GetRendererCount(), 2);
    ASSERT_TRUE(ahead.IsInScene());
    ASSERT_TRUE(behind.IsInScene());
    EXPECT_EQ(scene.GetNodes()[ahead.GetSceneHandle()].renderer, &ahead);
    EXPECT_EQ(scene.GetNodes()[behind.GetSceneHandle()].renderer, &behind);

    SceneCullingOutput output;
    std::vector<std::int32_t> storage;
    EXPECT_EQ(Cull(output, storage), std::vector<std::int32_t>{ahead.GetSceneHandle()});
    // The world boxes the culling read are the renderers' own.
    EXPECT_NEAR(scene.GetBounds()[ahead.GetSceneHandle()].m_Center.z, -10.0f, 1e-4f);
    EXPECT_NEAR(scene.GetBounds()[behind.GetSceneHandle()].m_Center.z, 10.0f, 1e-4f);

    scene.NotifyBecameVisible(output);
    EXPECT_TRUE(ahead.IsVisibleInScene());
    EXPECT_FALSE(behind.IsVisibleInScene());
    EXPECT_EQ(s_BecameVisibleMessages, 1);
    g_PlayerRenderingHooks->RendererSceneEndOfFrame();
    EXPECT_EQ(s_BecameInvisibleMessages, 0);

    // Next frame it has moved out of view: unseen at the end of that frame.
    ahead.GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 0, 20));
    EXPECT_TRUE(Cull(output, storage).empty());
    scene.NotifyBecameVisible(output);
    g_PlayerRenderingHooks->RendererSceneEndOfFrame();
    EXPECT_FALSE(ahead.IsVisibleInScene());
    EXPECT_EQ(s_BecameInvisibleMessages, 1);
    EXPECT_EQ(s_BecameVisibleMessages, 1);
}

// A camera's own cull brings the transforms and bounds of the renderers that
// moved up to date before its jobs read them (nobody else does it first):
// a renderer culled where it stands now, frame after frame.
TEST_F(SceneRenderersTest, ACameraCullSeesWhereTheRenderersAreNow)
{
    Mesh& mesh = MakeQuadsMesh(1);
    MeshRenderer& mover = MakeAt("mover", mesh, Vector3f(0, 0, 10));
    GameObject& eye = MakeGameObject("eye");
    Camera& camera = Add<Camera>(eye);
    RendererScene& scene = GetRendererScene();
    const auto visible = [&](const CullResults& results) {
        const IndexList& list = results.sceneCullingOutput.lists[kCullDynamicRenderers];
        return std::vector<std::int32_t>(list.indices, list.indices + list.size);
    };

    CullResults ahead;
    camera.Cull(ahead, 0);
    ASSERT_TRUE(ahead.isCulled);
    EXPECT_EQ(visible(ahead), std::vector<std::int32_t>{mover.GetSceneHandle()}) << "ahead of the camera";
    EXPECT_NEAR(scene.GetBounds()[mover.GetSceneHandle()].m_Center.z, 10.0f, 1e-4f);
    EXPECT_NEAR(mover.GetTransformInfoRaw().worldMatrix.GetPosition().z, 10.0f, 1e-4f);

    mover.GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 0, -10));
    CullResults behind;
    camera.Cull(behind, 0);
    ASSERT_TRUE(behind.isCulled);
    EXPECT_TRUE(visible(behind).empty()) << "moved behind the camera";
    EXPECT_NEAR(scene.GetBounds()[mover.GetSceneHandle()].m_Center.z, -10.0f, 1e-4f);
    EXPECT_NEAR(mover.GetTransformInfoRaw().worldMatrix.GetPosition().z, -10.0f, 1e-4f);
}

TEST_F(SceneRenderersTest, RemovalRewritesTheHandleOfTheMovedRendererAndWaitsWhileIterating)
{
    Mesh& mesh = MakeQuadsMesh(1);
    MeshRenderer& first = MakeAt("first", mesh, Vector3f(0, 0, -10));
    MeshRenderer& last = MakeAt("last", mesh, Vector3f(0, 0, -20));
    RendererScene& scene = GetRendererScene();
    ASSERT_EQ(first.GetSceneHandle(), 0);
    ASSERT_EQ(last.GetSceneHandle(), 1);

    first.SetEnabled(false);
    EXPECT_FALSE(first.IsInScene());
    EXPECT_EQ(last.GetSceneHandle(), 0);
    ASSERT_EQ(scene.GetRendererCount(), 1);
    EXPECT_EQ(scene.GetNodes()[0].renderer, &last);

    // Enabled again while culling may run: queued, then added with its node
    // set up once the scene applies its changes.
    scene.SetIterating(true);
    first.SetEnabled(true);
    EXPECT_FALSE(first.IsInScene());
    scene.SetIterating(false);
    g_PlayerRenderingHooks->ApplyRendererSceneChanges();
    ASSERT_TRUE(first.IsInScene());
    EXPECT_EQ(scene.GetNodes()[first.GetSceneHandle()].renderer, &first);
    SceneCullingOutput output;
    std::vector<std::int32_t> storage;
    EXPECT_EQ(Cull(output, storage).size(), 2u);
}
