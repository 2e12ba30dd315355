#pragma once
// The renderer scene's place in the player loop: the cameras install the
// player's rendering hooks (deriving from the textures' so that the
// temporary render textures keep expiring) when the renderer scene is
// created during the engine's static initialisation, in place of the
// textures' own or where none are installed, and remove them with it.
// ApplyRendererSceneChanges applies the scene's deferred additions and
// removals; RendererSceneEndOfFrame sends the frame's became-invisible
// notifications and applies what they deferred.
//
// With them the scene installs the renderers' hooks (their scene entries on
// the renderer scene, the blits through BlitRendererHooks) and the scene's
// client (over Renderer), each only where nothing else is installed, so that
// a test's own stays. GUI texture drawing is handed on to the render loops'
// hooks.

#include "Runtime/Cameras/Camera/BlitRendererHooks.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/Textures/TextureSubsystem.h"

class CamerasPlayerRenderingHooks : public TexturePlayerRenderingHooks
{
public:
    void ApplyRendererSceneChanges() override;
    void RendererSceneEndOfFrame() override;
    // The camera registry's (CameraRegistry.cpp): the sorting groups' sort
    // points and the off-screen cameras, the cameras of a display, and the
    // motion-vector step.
    void PrepareCameras() override;
    void RenderCamerasForDisplay(int display) override;
    void StorePreviousCameraMatrices() override;
    // The on-screen cameras' implicit aspects (ResetImplicitAspects).
    void ScreenSizeChanged() override;
    // The super-sampled screen capture (ScreenCaptureCameras.cpp): the
    // textures' part, and every registered camera's viewport rectangle and
    // projection remembered, shifted by each pass's sub-pixel offset and put
    // back (a camera with an automatic aspect recomputes it).
    void BeginSuperSampledCapture(int factor) override;
    void OffsetCamerasForCapturePass(int column, int row, int factor) override;
    void EndSuperSampledCapture() override;
    // The reflection probes' frame: every-frame probes scheduled, the
    // culling data rebuilt, the pending refresh work run.
    void UpdateReflectionProbes() override;
    // The custom render textures' frame (CustomRenderTextureManager::Update).
    void UpdateCustomRenderTextures() override;
    // The start-up splash over each display while it has not finished
    // (DrawFrameOverlay).
    void DrawOverlays() override;
};

class CamerasRendererHooks : public BlitRendererHooks
{
public:
    int AddRenderer(Renderer& renderer, int32_t layer) override;
    void RemoveRenderer(int handle) override;
    void CancelPendingAdd(Renderer& renderer) override;
    void SetNodeLayer(int handle, int32_t layer) override;
    void SetNodeFlags(int handle, uint32_t mask, uint32_t bits) override;
    void SetNodeLODMask(int handle, uint8_t lodMask) override;
    AABB* GetSceneBounds() override;
    void ResetPreviousMatrices(int32_t frame) override;
    void FillRenderNodeProbes(BaseRenderer& renderer, RenderNode& node, PageBlock& nodeMemory) override;
    // The camera registry's current camera, its matrices and culling mask.
    Camera* GetCurrentCamera() override;
    Matrix4x4f GetWorldToCameraMatrix(Camera& camera) override;
    Matrix4x4f GetProjectionMatrix(Camera& camera) override;
    uint32_t GetCullingMask(Camera& camera) override;
    // The camera's target (2), depth (3) and depth-normals (4) textures;
    // null for the other types until the render loops keep such textures.
    RenderTexture* GetBuiltinRenderTexture(Camera& camera, int32_t type) override;
    void UpdateDeviceClipPlanes() override;
    // Handed on to the render loops (RenderLoopHooks::DrawGUITexture).
    void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, const int32_t borders[4],
                        ColorRGBA32 color, Material* material, int32_t pass) override;
};

// Every renderer in the scene is a Renderer component (only AddRenderer
// fills it); intermediate renderers have no class in this engine.
class CamerasRendererSceneClient : public RendererSceneClient
{
public:
    void SetSceneHandle(BaseRenderer& renderer, int handle) override;
    int GetSceneHandle(const BaseRenderer& renderer) override;
    void BecameVisible(BaseRenderer& renderer) override;
    void BecameInvisible(BaseRenderer& renderer) override;
    void AddToScene(BaseRenderer& renderer) override;
    void StorePreviousMatrix(BaseRenderer& renderer, std::int32_t frame) override;
    void ReleaseIntermediateRenderer(IntermediateRenderer&) override {}
    int GetRendererType(const BaseRenderer& renderer) override;
    bool WantsWillRenderObject(const BaseRenderer& renderer) override;
    void SendWillRenderObject(BaseRenderer& renderer) override;
    void UpdateRenderersBeforeCulling() override;
};

CamerasRendererHooks& GetCamerasRendererHooks();
CamerasRendererSceneClient& GetCamerasRendererSceneClient();

// The instance the scene installs into g_PlayerRenderingHooks.
CamerasPlayerRenderingHooks& GetCamerasPlayerRenderingHooks();
void InstallCamerasPlayerRenderingHooks();
void RemoveCamerasPlayerRenderingHooks();
// The renderers' hooks and the scene's client, each where none is installed.
void InstallCamerasRendererHooks();
void RemoveCamerasRendererHooks();
