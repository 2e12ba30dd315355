/*
 * Connects the cameras' hook interface to the render loops' free functions, mostly by plain
 * forwarding. One static hooks object serves every camera; a start-up registration installs it and
 * takes it out again at shutdown. Per render, RunCameraRenderLoop begins the context and
 * CleanupRenderLoop ends it, so the two belong together. The per-renderer light lists travel on
 * the scene itself: scheduling attaches them as its loop data, and GetRendererLightLists finds
 * them there again.
 */
#include "Runtime/RenderLoops/Common/RenderLoopsHooks.h"

#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/RenderLoops/Common/CameraRenderLoop.h"
#include "Runtime/RenderLoops/Common/LightDerivedValues.h"
#include "Runtime/RenderLoops/Common/RendererLightLists.h"
#include "Runtime/RenderLoops/CullingGroups/CullingGroup.h"
#include "Runtime/RenderLoops/GUI/GUILayer.h"
#include "Runtime/RenderLoops/GUI/GUITexture.h"
#include "Runtime/RenderLoops/Passes/DepthReplacementPasses.h"
#include "Runtime/RenderLoops/Passes/Skybox.h"
#include "Runtime/RenderLoops/Shadows/ShadowCulling.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

namespace
{
// The light lists a shared scene keeps.
struct SceneLightLists final : SharedSceneLoopData
{
    RendererLightLists lists;
};

RenderLoopsHooks s_Hooks;
// True only after this code's own Set; it stays false when other hooks were there first.
bool s_Installed = false;

void InstallAtStart(void*)
{
    InstallRenderLoopsHooks();
}

void RemoveAtEnd(void*)
{
    RemoveRenderLoopsHooks();
}

// Defined after s_Hooks, so within this file the hooks object is constructed before its
// registration.
StaticInitCleanupRegistration s_HooksRegistration(&InstallAtStart, &RemoveAtEnd, 0);
}  // namespace

CameraRenderLoop* RenderLoopsHooks::CreateRenderLoop(Camera& camera)
{
    // The memory label has to match the one DestroyRenderLoop deletes with.
    return OMBRA_NEW(CameraRenderLoop, kMemRenderer)(camera);
}

void RenderLoopsHooks::DestroyRenderLoop(CameraRenderLoop* loop)
{
    if (loop != nullptr)
        OMBRA_DELETE(loop, kMemRenderer);
}

void RenderLoopsHooks::RunCameraRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& results,
                                           ShadowMapCache* shadowMaps, bool skipCallbackNodes)
{
    // The context must exist before the loop runs, since the loop reads it. The `::` on the next
    // call matters: the member has the same name and parameters, so without it this method would
    // call itself forever.
    BeginCameraRenderLoop(loop.GetCamera(), results.GetSharedRendererScene(), loop);
    ::RunCameraRenderLoop(loop, renderingPath, results, shadowMaps, skipCallbackNodes);
}

void RenderLoopsHooks::FinishRenderLoop(CameraRenderLoop& loop, bool afterOpaqueEffects)
{
    RenderCameraImageEffects(loop, afterOpaqueEffects);
}

void RenderLoopsHooks::CleanupRenderLoop(CameraRenderLoop& loop)
{
    EndCameraRenderLoop(loop);
}

void RenderLoopsHooks::ScheduleRendererLightCulling(SharedRendererScene& scene, int renderingPath)
{
    // The first call for a scene decides: after a call with path 1, a second with path 3 returns
    // here and the lists for path 1 stay.
    if (scene.loopData != nullptr)
        return;
    // On the heap because the lists must outlive this call: the scene keeps the pointer.
    auto* data = new SceneLightLists;
    scene.loopData = data;
    const RenderNodeQueue& nodes = scene.renderNodes;
    ::ScheduleRendererLightCulling(renderingPath, nodes.GetNodes(), nodes.GetJobNodeCount(), scene.visibleLights,
                                   data->lists);
    // Copied only after the scheduling call, which receives the lists that hold this fence.
    scene.fence = data->lists.fence;
}

void RenderLoopsHooks::PrepareShadowCullData(Camera& camera, CullResults& results, bool sphereFade,
                                             float shadowDistance, ShadowCullData& output)
{
    ::PrepareShadowCullData(camera, results, sphereFade, shadowDistance, output);
}

void RenderLoopsHooks::ScheduleShadowCasterCulling(int firstLight, int endLight, CullResults& results)
{
    ::ScheduleShadowCasterCulling(firstLight, endLight, results);
}

bool RenderLoopsHooks::AreRealtimeShadowsEnabled(bool requireShadowDistance)
{
    return AreShadowsEnabled(requireShadowDistance);
}

void RenderLoopsHooks::CullCullingGroups(const CullingParameters& params, std::int32_t cameraInstanceID)
{
    // Without a registry there is nothing to cull. The default JobFence hands over no earlier job
    // to wait for.
    if (CullingGroupRegistry* registry = GetCullingGroupRegistry())
        ::CullCullingGroups(*registry, params, cameraInstanceID, JobFence());
}

void RenderLoopsHooks::RenderGUILayerElements(GUILayer& layer, std::uint32_t cullingMask,
                                              ShaderPropertySheet* properties, const Rectf& pixelRect)
{
    layer.RenderElements(cullingMask, properties, pixelRect);
}

void RenderLoopsHooks::DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source,
                                      const std::int32_t borders[4], ColorRGBA32 color, Material* material,
                                      std::int32_t pass)
{
    // An array parameter is really a pointer, so the caller has to supply four values; they are
    // passed on in index order.
    DrawGUITextureScaled(screen, texture, source, borders[0], borders[1], borders[2], borders[3], color, material,
                         pass);
}

void RenderLoopsHooks::DrawSkybox(Material* skybox, Camera& camera)
{
    RenderSkybox(skybox, camera);
}

// The camera hands the global property sheet of the pass context; the passes
// take the whole context.
void RenderLoopsHooks::DepthPass(SharedRendererScene& scene, Shader* replacement, bool depthNormals,
                                 ShaderPropertySheet* properties)
{
    (void)depthNormals;
    (void)properties;
    RenderDepthPassForAll(GetVisibleRenderers(scene), ReplacementRecord{replacement, 0}, 0, GetShaderPassState());
}

void RenderLoopsHooks::ReplacementPass(SharedRendererScene& scene, Shader* shader, const char* tag,
                                       ShaderPropertySheet* properties)
{
    (void)properties;
    RenderReplacementPassForAll(GetVisibleRenderers(scene), shader, tag, GetShaderPassState());
}

float RenderLoopsHooks::PrecalcLightValues(SharedLightData& light)
{
    // The `::` picks the free function; the member takes the same argument and would recurse.
    return ::PrecalcLightValues(light);
}

std::uint32_t RenderLoopsHooks::GetLightBakeFlags(const SharedLightData& light)
{
    return ::GetLightBakeFlags(light);
}

const RendererLightLists* GetRendererLightLists(const SharedRendererScene& scene)
{
    // dynamic_cast gives null both for a scene without loop data and for data of another type. A
    // non-null result says the lists were scheduled, not that they are finished, so wait on their
    // fence before reading them.
    const auto* data = dynamic_cast<const SceneLightLists*>(scene.loopData);
    return data != nullptr ? &data->lists : nullptr;
}

RenderLoopsHooks& GetRenderLoopsHooks()
{
    return s_Hooks;
}

void InstallRenderLoopsHooks()
{
    // Leaves hooks that are already set in place, its own included, so a repeated call changes
    // nothing.
    if (g_RenderLoopHooks.IsInstalled())
        return;
    g_RenderLoopHooks.Set(&s_Hooks);
    s_Installed = true;
}

void RemoveRenderLoopsHooks()
{
    // Both tests are needed: if other hooks replaced these after the install, the pointer differs
    // and they stay. The flag is cleared either way.
    if (s_Installed && g_RenderLoopHooks.GetInstalled() == &s_Hooks)
        g_RenderLoopHooks.Set(nullptr);
    s_Installed = false;
}
