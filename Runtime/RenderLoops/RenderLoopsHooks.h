#pragma once
// The render loops' side of the cameras' RenderLoopHooks: what a camera's
// render reaches of the loops, which link above the cameras. The library
// installs it when the engine's start-up registry runs its initialisations
// and removes it at shutdown; the player program's start-up test checks it.
//
// A camera's render calls, on the main thread: CreateRenderLoop once with
// the camera, then per render RunCameraRenderLoop (begins the render's
// context and runs the loop), FinishRenderLoop (the final image effects) and
// CleanupRenderLoop (ends the context); DestroyRenderLoop with the camera.
// When the camera makes its scene snapshot it schedules the per-renderer
// light lists (ScheduleRendererLightCulling).

#include "Runtime/Cameras/RenderLoopHooks.h"

class RenderLoopsHooks final : public RenderLoopHooks
{
public:
    CameraRenderLoop* CreateRenderLoop(Camera& camera) override;
    void DestroyRenderLoop(CameraRenderLoop* loop) override;
    void RunCameraRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& results,
                             ShadowMapCache* shadowMaps, bool skipCallbackNodes) override;
    void FinishRenderLoop(CameraRenderLoop& loop, bool afterOpaqueEffects) override;
    void CleanupRenderLoop(CameraRenderLoop& loop) override;
    // Schedules the per-renderer light lists of the scene's nodes; the
    // scene keeps them, and its fence is theirs.
    void ScheduleRendererLightCulling(SharedRendererScene& scene, int renderingPath) override;
    // The camera's shadow culling record, and the caster culling of its
    // shadowed lights (ShadowCulling.h).
    void PrepareShadowCullData(Camera& camera, CullResults& results, bool sphereFade, float shadowDistance,
                               ShadowCullData& output) override;
    void ScheduleShadowCasterCulling(int firstLight, int endLight, CullResults& results) override;
    bool AreRealtimeShadowsEnabled(bool requireShadowDistance) override;
};

struct RendererLightLists;
// The light lists scheduled for the scene, or null when none were.
const RendererLightLists* GetRendererLightLists(const SharedRendererScene& scene);

RenderLoopsHooks& GetRenderLoopsHooks();
// Installs the hooks unless others are installed; removes only its own.
void InstallRenderLoopsHooks();
void RemoveRenderLoopsHooks();
