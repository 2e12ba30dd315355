/*
 * Forwards the cameras' hook calls to the render loop functions through one stateless object,
 * which the start-up registry installs and the shutdown removes. Besides the loops themselves it
 * makes a holder for light lists and hangs it on the shared scene: scheduling creates the holder,
 * and GetRendererLightLists later finds it by its type. A flag remembers whether this code did the
 * installing, so removal leaves another owner's hooks in place.
 */
#include "Runtime/RenderLoops/RenderLoopsHooks.h"

#include "Runtime/Cameras/CullResults.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/RenderLoops/CameraRenderLoop.h"
#include "Runtime/RenderLoops/RendererLightLists.h"
#include "Runtime/RenderLoops/ShadowCulling.h"
#include "Runtime/RenderLoops/ShadowMapSetup.h"

namespace
{
// The light lists a shared scene keeps.
struct SceneLightLists final : SharedSceneLoopData
{
    RendererLightLists lists;
};

RenderLoopsHooks s_Hooks;
bool s_Installed = false;

void InstallAtStart(void*)
{
    InstallRenderLoopsHooks();
}

void RemoveAtEnd(void*)
{
    RemoveRenderLoopsHooks();
}

StaticInitCleanupRegistration s_HooksRegistration(&InstallAtStart, &RemoveAtEnd, 0);
}  // namespace

CameraRenderLoop* RenderLoopsHooks::CreateRenderLoop(Camera& camera)
{
    return OMBRA_NEW(CameraRenderLoop, kMemRenderer)(camera);
}

void RenderLoopsHooks::DestroyRenderLoop(CameraRenderLoop* loop)
{
    // The memory label has to match the one CreateRenderLoop allocates with.
    if (loop != nullptr)
        OMBRA_DELETE(loop, kMemRenderer);
}

void RenderLoopsHooks::RunCameraRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& results,
                                           ShadowMapCache* shadowMaps, bool skipCallbackNodes)
{
    // The context must be open before the loop runs; CleanupRenderLoop closes it. The leading ::
    // on the next call matters, because this method has the same name and parameters and an
    // unqualified call would recurse without end.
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
    // The first call for a scene decides: a later one returns here, even with another rendering
    // path, and the existing lists stay.
    if (scene.loopData != nullptr)
        return;
    auto* data = new SceneLightLists;
    scene.loopData = data;
    const RenderNodeQueue& nodes = scene.renderNodes;
    ::ScheduleRendererLightCulling(renderingPath, nodes.GetNodes(), nodes.GetJobNodeCount(), scene.visibleLights,
                                   data->lists);
    // Taken after the scheduling call, so that waiting on the scene also waits for the light
    // lists.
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

const RendererLightLists* GetRendererLightLists(const SharedRendererScene& scene)
{
    // The cast gives null both for a scene without loop data and for loop data of another type.
    const auto* data = dynamic_cast<const SceneLightLists*>(scene.loopData);
    return data != nullptr ? &data->lists : nullptr;
}

RenderLoopsHooks& GetRenderLoopsHooks()
{
    return s_Hooks;
}

void InstallRenderLoopsHooks()
{
    if (g_RenderLoopHooks.IsInstalled())
        return;
    g_RenderLoopHooks.Set(&s_Hooks);
    s_Installed = true;
}

void RemoveRenderLoopsHooks()
{
    // Hooks that someone else has set since are left alone, and clearing the flag below makes a
    // second removal do nothing.
    if (s_Installed && g_RenderLoopHooks.GetInstalled() == &s_Hooks)
        g_RenderLoopHooks.Set(nullptr);
    s_Installed = false;
}
