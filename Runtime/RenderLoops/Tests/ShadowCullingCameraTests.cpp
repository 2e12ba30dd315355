// A camera's cull through the installed render-loop hooks: with realtime
// shadows on it condenses itself into the results' shadow culling record and
// culls the casters of its shadowed lights; with shadows off it does neither.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Scene/RendererSceneHooks.h"
#include "Runtime/Cameras/Tests/CameraRenderTestSupport.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/RenderLoops/Common/RenderLoopsHooks.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/RenderLoops/Tests/ForwardSceneSupport.h"

namespace shadow_culling_camera_tests
{
class ShadowCullingCamera : public camera_render_test::CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        // The real program's hooks: the render loops', and the cameras'
        // renderer hooks and scene client that put renderers in the scene.
        g_RenderLoopHooks.Set(&GetRenderLoopsHooks());
        m_PreviousRendererHooks = g_RendererHooks.Set(&GetCamerasRendererHooks());
        m_PreviousSceneClient = g_RendererSceneClient.Set(&GetCamerasRendererSceneClient());
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasShadows = true;
        caps.hasDepthTextures = true;
        caps.supportsRenderTextureFormat[1] = true;
        quality = static_cast<QualitySettings*>(
            Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        quality->Reset();
        SetGameManager(ManagerIndex::QualitySettings, quality);
        build = static_cast<BuildSettings*>(
            Object::Produce(TypeOf<BuildSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        SetGameManager(ManagerIndex::BuildSettings, build);
        mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        mesh->Reset();
        mesh->AwakeFromLoad(kAwakeCreatedFromCode);
        forward_scene::FillCubeMesh(*mesh);
    }
    void TearDown() override
    {
        // The renderers leave the scene while its hooks are still in place.
        forward_scene::DestroyGameObjects();
        g_RendererSceneClient.Set(m_PreviousSceneClient);
        g_RendererHooks.Set(m_PreviousRendererHooks);
        SetGameManager(ManagerIndex::QualitySettings, nullptr);
        SetGameManager(ManagerIndex::BuildSettings, nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        CameraRenderTest::TearDown();
    }

    // A sun shining straight down, casting hard shadows.
    static Light& MakeSun()
    {
        GameObject& gameObject = MakeGameObject("Sun");
        gameObject.QueryTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.5f * 3.14159265f));
        Light& light = Add<Light>(gameObject);
        light.SetLightType(kLightDirectional);
        light.SetShadowType(1);
        return light;
    }

    // A unit cube at `position`, in the renderer scene.
    MeshRenderer& MakeCubeAt(const Vector3f& position)
    {
        MeshRenderer& renderer = MakeMeshObject("Cube", mesh);
        renderer.GetGameObject().QueryTransform()->SetPosition(position);
        return renderer;
    }

    // The ids of the renderers among a shadowed light's casters.
    static std::vector<std::int32_t> CasterIDs(const CullResults& results, ShadowedLight& light)
    {
        SyncFence(light.fence);
        std::vector<std::int32_t> ids;
        for (int n = 0; n < kSceneCullingListCount; ++n)
        {
            const SceneCullingInputList& list = results.sceneCullingInput.lists[n];
            for (int i = 0; i < light.visibleCasters[n].size; ++i)
            {
                const BaseRenderer* renderer = list.nodes[light.visibleCasters[n].indices[i]].renderer;
                ids.push_back(static_cast<const MeshRenderer*>(renderer)->GetInstanceID());
            }
        }
        return ids;
    }

    QualitySettings* quality = nullptr;
    BuildSettings* build = nullptr;
    Mesh* mesh = nullptr;

private:
    GraphicsCaps m_SavedCaps;
    RendererHooks* m_PreviousRendererHooks = nullptr;
    RendererSceneClient* m_PreviousSceneClient = nullptr;
};

TEST_F(ShadowCullingCamera, ACullWithShadowsFindsTheCastersOfItsLights)
{
    Camera& camera = MakeCamera();
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 2, 0));
    MakeSun();
    const MeshRenderer& ahead = MakeCubeAt(Vector3f(0, 2, 10));
    // Above the view: the sun throws its shadow down into it.
    const MeshRenderer& above = MakeCubeAt(Vector3f(0, 40, 10));
    // Behind the camera: its shadow falls straight down, out of view.
    MakeCubeAt(Vector3f(0, 2, -20));
    MeshRenderer& noShadows = MakeCubeAt(Vector3f(1, 2, 12));
    noShadows.SetShadowCastingMode(kShadowCastingOff);

    // As the player loop does before it renders: the renderers' bounds.
    UpdateRenderersBeforeCulling();
    CullResults results;
    camera.Cull(results);
    ASSERT_TRUE(results.isCulled);
    ASSERT_TRUE(results.shadowCastingEnabled);
    const ShadowCullData& data = results.shadowCullData;
    EXPECT_EQ(data.cullResults, &results);
    EXPECT_TRUE(CompareApproximately(data.position, Vector3f(0, 2, 0)));
    EXPECT_TRUE(CompareApproximately(data.viewDir, Vector3f(0, 0, 1)));
    EXPECT_FLOAT_EQ(data.shadowDistance, std::min(camera.GetFar(), quality->GetCurrentShadowDistance()));
    EXPECT_EQ(data.useSphereFade, quality->GetCurrent().shadowProjection != 0);

    ASSERT_EQ(results.shadowedLights.size(), 1u);
    const std::vector<std::int32_t> ids = CasterIDs(results, *results.shadowedLights[0]);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{ahead.GetInstanceID(), above.GetInstanceID()}));
    EXPECT_TRUE(results.shadowedLights[0]->casterBounds.IsValid());
}

// The sun's shadow-map job over the culled casters: its map, its one
// cascade (the tier has none), and its job done once its fence is.
TEST_F(ShadowCullingCamera, TheSunsCastersMakeAShadowMapJob)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.videoMemoryMB = 1024.0f;
    caps.maxRenderTextureSize = 4096;
    caps.hasNativeShadowMap = true;
    Camera& camera = MakeCamera();
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 2, 0));
    MakeSun();
    MakeCubeAt(Vector3f(0, 2, 10));
    MakeCubeAt(Vector3f(0, 40, 10));
    UpdateRenderersBeforeCulling();
    CullResults results;
    camera.Cull(results);
    ASSERT_EQ(results.visibleLights.size(), 1u);
    ShadowedLight& sun = *results.shadowedLights[0];
    SyncFence(sun.fence);

    EXPECT_EQ(PrepareShadowMapJob(results, results.visibleLights[0], MinMaxAABB()), nullptr);
    ShadowMapJobHeader* header = PrepareShadowMapJob(results, results.visibleLights[0], sun.casterBounds);
    ASSERT_NE(header, nullptr);
    SyncFence(header->fence);
    EXPECT_EQ(header->light, results.visibleLights[0].light);
    EXPECT_EQ(header->cascadeCount, 1);
    EXPECT_EQ(header->format, 3);
    EXPECT_FALSE(header->isCube);
    EXPECT_EQ(header->width, header->height);
    EXPECT_GE(header->width, 32);
    EXPECT_EQ(header->lightType, kLightDirectional);
    EXPECT_TRUE(CompareApproximately(header->lightDirection, Vector3f(0, -1, 0), 1e-4f));
    EXPECT_EQ(header->nodeQueue.GetNodeCount(), 2u);
    ReleaseSharedObject(header, kMemTempJobAlloc);
}

TEST_F(ShadowCullingCamera, WithShadowsOffNothingIsPrepared)
{
    Camera& camera = MakeCamera();
    MakeSun();
    MakeCubeAt(Vector3f(0, 0, 10));
    build->hasShadows = false;

    UpdateRenderersBeforeCulling();
    CullResults results;
    camera.Cull(results);
    ASSERT_TRUE(results.isCulled);
    EXPECT_FALSE(results.shadowCastingEnabled);
    for (ShadowedLight* light : results.shadowedLights)
    {
        EXPECT_TRUE(light->fence.IsEmpty());
        EXPECT_FALSE(light->casterBounds.IsValid());
    }
}
}  // namespace shadow_culling_camera_tests
