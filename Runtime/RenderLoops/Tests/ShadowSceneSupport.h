#pragma once
// The culling output a camera's cull gives the forward loop's shadows, made
// for the forward scene of ForwardSceneSupport.h without a camera: the
// scene's renderers as one dynamic renderer list, the render's lights as
// the cull's visible lights (those with shadows also as shadowed lights),
// the shadow culling record of the camera values, and every shadowed
// light's casters culled on the job system. Also the settings the shadows
// read: quality level, build and graphics settings, and the device's
// shadow capabilities.

#include <vector>

#include "Runtime/Cameras/Camera/BuiltinShaderMaterials.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/RenderLoops/Culling/CullingFilters.h"
#include "Runtime/RenderLoops/Shadows/ShadowCulling.h"
#include "Runtime/RenderLoops/Tests/ForwardSceneSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace shadow_scene
{
template <class T>
T* MakeManager(int index)
{
    auto* manager = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    manager->Reset();
    SetGameManager(index, manager);
    return manager;
}

// The settings of a shadowed render: every quality level draws `shadows`
// (1 hard, 2 soft) up to `distance` with `cascades` cascades, the build
// allows shadows, the device's tier collects cascades in screen space when
// `screenSpace`, and the device says it renders shadows.
class ShadowSettings
{
public:
    ShadowSettings()
    {
        quality = MakeManager<QualitySettings>(ManagerIndex::QualitySettings);
        build = MakeManager<BuildSettings>(ManagerIndex::BuildSettings);
        graphics = MakeManager<GraphicsSettings>(ManagerIndex::GraphicsSettings);
        GraphicsCaps& caps = GetGraphicsCaps();
        m_SavedCaps = caps;
        caps.hasShadows = true;
        caps.hasDepthTextures = true;
        caps.hasNativeDepthTexture = true;
    }
    ~ShadowSettings()
    {
        // The screen-space shadow material goes with the test's objects.
        ResetBuiltinShaderSettingsMaterials();
        SetGameManager(ManagerIndex::GraphicsSettings, nullptr);
        SetGameManager(ManagerIndex::BuildSettings, nullptr);
        SetGameManager(ManagerIndex::QualitySettings, nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    ShadowSettings(const ShadowSettings&) = delete;
    ShadowSettings& operator=(const ShadowSettings&) = delete;

    void Set(int shadows, float distance, int cascades, int projection, bool screenSpace)
    {
        for (QualitySetting& level : quality->m_QualitySettings)
        {
            level.shadows = shadows;
            level.shadowDistance = distance;
            level.shadowCascades = cascades;
            level.shadowProjection = projection;
            level.shadowResolution = 3;
        }
        for (int tier = 0; tier < 3; ++tier)
            const_cast<TierGraphicsSettings&>(graphics->GetTierSettings(tier)).useCascadedShadowMaps = screenSpace;
    }

    QualitySettings* quality = nullptr;
    BuildSettings* build = nullptr;
    GraphicsSettings* graphics = nullptr;

private:
    GraphicsCaps m_SavedCaps;
};

// The camera of the render as the shadow culling reads it.
struct ViewValues
{
    float fieldOfView = 40.0f;
    float aspect = 1.5f;
    float nearClip = 0.3f;
    float farClip = 50.0f;
    float width = 96.0f;
    float height = 64.0f;
};

// One cull of the render's renderers and lights, with shadows.
class ShadowCull
{
public:
    explicit ShadowCull(forward_scene::ForwardRender& render) : m_Render(render) {}

    void AddRenderer(MeshRenderer& renderer)
    {
        m_Render.AddRenderer(renderer);
        RendererSceneNode node;
        node.renderer = &renderer;
        node.lodMask = 0xFF;
        node.flags = std::uint32_t(renderer.GetShadowCastingMode()) << kSceneNodeShadowModeShift;
        m_Nodes.push_back(node);
        m_Bounds.push_back(renderer.GetTransformInfoRaw().worldAABB);
    }
    void AddLight(Light& light) { m_Render.AddLight(light); }

    // The cull: call once every renderer and light is added.
    void Cull(const ViewValues& view, float shadowDistance, bool sphereFade)
    {
        results.cullLights = true;
        results.cullingParameters.cullingMask = 0xFFFFFFFFu;
        SceneCullingInputList& list = results.sceneCullingInput.lists[kCullDynamicRenderers];
        list.nodes = m_Nodes.data();
        list.bounds = m_Bounds.data();
        list.size = int(m_Nodes.size());

        VisibleLightList& lights = m_Render.GetLights();
        for (std::size_t i = 0; i < lights.lights.size(); ++i)
        {
            VisibleLight& record = lights.lights[i];
            if (!record.light->CastsShadows())
                continue;
            record.castsShadows = true;
            record.occlusionChannel = int(results.shadowedLights.size());
            ShadowedLight* shadowed = OMBRA_NEW(ShadowedLight, kMemTempJobAlloc)();
            shadowed->visibleLightIndex = int(i);
            results.shadowedLights.push_back(shadowed);
        }
        // The cull's own list: the same records, one more reference each.
        for (std::size_t i = 0; i < lights.lights.size(); ++i)
        {
            VisibleLight copy = lights.lights[i];
            copy.light->AddRef();
            results.visibleLights.lights.push_back(copy);
        }

        ShadowCullCameraValues camera;
        camera.worldToCamera = m_Render.GetWorldToCamera();
        InvertMatrix4x4General(camera.worldToCamera, camera.cameraToWorld);
        Matrix4x4f projection;
        projection.SetPerspective(view.fieldOfView, view.aspect, view.nearClip, view.farClip);
        m_Render.projection = projection;
        m_Render.farClip = view.farClip;
        camera.worldToClip = projection;
        camera.worldToClip.Multiply(camera.worldToCamera);
        camera.cullingMatrix = camera.worldToClip;
        camera.viewWidth = view.width;
        camera.viewHeight = view.height;
        camera.pixelHeight = int(view.height);
        camera.nearClip = camera.projectionNear = view.nearClip;
        camera.farClip = camera.projectionFar = view.farClip;
        camera.fieldOfView = view.fieldOfView;
        camera.aspect = view.aspect;
        BuildShadowCullData(camera, sphereFade, shadowDistance, results.shadowCullData);
        results.shadowCastingEnabled = true;
        if (!results.shadowedLights.empty())
            ScheduleShadowCasterCulling(0, int(results.shadowedLights.size()), results);
    }

    CullResults results;

private:
    forward_scene::ForwardRender& m_Render;
    std::vector<RendererSceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
};
// A slab and three cubes standing on it, drawn with `shader` (its colour
// and, when given, `albedo` as its texture).
inline void AddSlabAndCubes(ShadowCull& cull, Shader& shader, Texture* albedo)
{
    auto* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeCreatedFromCode);
    forward_scene::FillCubeMesh(*mesh);
    struct Placed
    {
        Vector3f position;
        float yaw;
        Vector3f scale;
        ColorRGBAf color;
    };
    const Placed placed[] = {
        {Vector3f(0, -0.6f, 0.6f), 0.0f, Vector3f(7, 0.2f, 4.5f), ColorRGBAf(0.85f, 0.85f, 0.8f, 1)},
        {Vector3f(-1.6f, 0, 0), 20.0f, Vector3f(1, 1, 1), ColorRGBAf(0.9f, 0.3f, 0.2f, 1)},
        {Vector3f(0, 0.2f, 0.9f), 45.0f, Vector3f(1, 1.4f, 1), ColorRGBAf(0.3f, 0.8f, 0.3f, 1)},
        {Vector3f(1.6f, 0, 0), -30.0f, Vector3f(1, 1, 1), ColorRGBAf(0.3f, 0.4f, 0.9f, 1)},
    };
    for (const Placed& p : placed)
    {
        Material* material = Material::CreateMaterial(&shader, 0);
        material->SetColor(ShaderPropertyId("_Color"), p.color);
        if (albedo != nullptr)
            material->SetTexture(ShaderPropertyId("_MainTex"), albedo);
        cull.AddRenderer(forward_scene::MakeCube(*mesh, material->GetInstanceID(), p.position, p.yaw, p.scale));
    }
}

// A sun from the right and behind, casting hard shadows towards the camera.
inline light_test::LightSpec SunWithShadows()
{
    light_test::LightSpec spec;
    spec.type = kLightDirectional;
    spec.forward = Normalize(Vector3f(-0.7f, -1.0f, -0.6f));
    spec.color = ColorRGBAf(1, 0.95f, 0.85f, 1);
    spec.shadowType = 1;
    return spec;
}
}  // namespace shadow_scene
