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
// light lists (ScheduleRendererLightCulling); each cull runs the culling
// groups (CullCullingGroups). Between its opaque and transparent geometry it
// draws its skybox (DrawSkybox); before its loop it draws its depth textures
// (DepthPass, ReplacementPass); its GUI layer draws its elements last
// (RenderGUILayerElements). A light refresh derives its render values
// (PrecalcLightValues) and the lights' bake type is read from
// GetLightBakeFlags. GUI textures drawn through the renderers' hooks arrive
// at DrawGUITexture.

#include "Runtime/Cameras/Camera/RenderLoopHooks.h"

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
    // Every registered culling group's spheres on jobs; the groups that
    // target the camera then send their changes to managed code.
    void CullCullingGroups(const CullingParameters& params, std::int32_t cameraInstanceID) override;
    // The layer elements over the camera's image (GUILayer::RenderElements).
    void RenderGUILayerElements(GUILayer& layer, std::uint32_t cullingMask, ShaderPropertySheet* properties,
                                const Rectf& pixelRect) override;
    // DrawGUITextureScaled.
    void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, const std::int32_t borders[4],
                        ColorRGBA32 color, Material* material, std::int32_t pass) override;
    void DrawSkybox(Material* skybox, Camera& camera) override;
    void DepthPass(SharedRendererScene& scene, Shader* replacement, bool depthNormals,
                   ShaderPropertySheet* properties) override;
    void ReplacementPass(SharedRendererScene& scene, Shader* shader, const char* tag,
                         ShaderPropertySheet* properties) override;
    float PrecalcLightValues(SharedLightData& light) override;
    std::uint32_t GetLightBakeFlags(const SharedLightData& light) override;
};

struct RendererLightLists;
// The light lists scheduled for the scene, or null when none were.
const RendererLightLists* GetRendererLightLists(const SharedRendererScene& scene);

RenderLoopsHooks& GetRenderLoopsHooks();
// Installs the hooks unless others are installed; removes only its own.
void InstallRenderLoopsHooks();
void RemoveRenderLoopsHooks();
