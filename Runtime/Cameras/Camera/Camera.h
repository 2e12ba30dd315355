#pragma once
// Camera: the component that turns a scene into an image. It keeps the view
// settings designers store in scenes (clear flags, background, viewport,
// clip planes, field of view or orthographic size, depth order, culling
// mask, rendering path, target texture and display), a cache of the matrices
// derived from them and from its Transform, and the per-camera objects
// rendering needs (its render loop).
//
// Contract:
// - Main thread only.
// - Every live camera is in the list of all cameras (CameraModule.h) from
//   construction until its clean-up or destruction, whichever comes first.
// - A camera is in the CameraRegistry exactly while it is added to its
//   manager (active and enabled); a change of depth or target moves it.
// - Matrices marked implicit are recomputed on read when dirty; a matrix set
//   by hand (SetWorldToCameraMatrix, SetProjectionMatrix) stays as set until
//   its Reset function makes it implicit again.
// - The stored form is version 2 (Camera::Transfer has the field list); a
//   stored "is ortho graphic" reads into m_Orthographic.
// - Invalid settings are repaired by CheckConsistency; a camera that cannot
//   produce an image is refused by IsValidForRendering, never reported.
//
// Index of the header: settings and scripted setters; matrices; target and
// rectangles (CameraViewport.cpp); life cycle.

#include <cstdint>

#include "Runtime/Cameras/Camera/CameraImageFilters.h"
#include "Runtime/Cameras/Lighting/ShadowMapCache.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/MeshRendering/CommandBuffers/CommandBufferEventLists.h"
#include "Runtime/ObjectModel/Behaviours/Behaviour.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Camera;
class CameraRenderLoop;
class CameraStackState;
class Material;
class RenderTexture;
class Shader;
class Texture;
class Transform;
struct CullResults;
class RenderNodeQueue;
struct CullingParameters;
struct LightCullingParameters;
struct ShaderPassState;

// Camera clear flags.
enum CameraClearFlags : std::uint32_t
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepthOnly = 3,
    kCameraClearNothing = 4,
};

// Bits of m_DepthTextureMode.
enum CameraDepthTextureMode : std::uint32_t
{
    kCameraDepthTexture = 1,
    kCameraDepthNormalsTexture = 2,
    kCameraMotionVectors = 4,
};

// The value a camera's rendering path takes to follow the graphics tier.
inline constexpr int kRenderPathUseTierSetting = -1;

// The default background colour (gamma space).
inline constexpr ColorRGBAf kDefaultCameraBackground(0.1921569f, 0.3019608f, 0.4745098f, 0.0f);

// Bits of a cull's flags.
enum CameraCullFlags : int
{
    kCullFlagForceEvenIfCameraIsNotActive = 0x1,
    kCullFlagOcclusionCull = 0x2,
    kCullFlagNeedsLighting = 0x4,
};

// Bits of a render's flags.
enum CameraRenderFlags : int
{
    kRenderFlagStandalone = 0x1,  // render even when disabled
    kRenderFlagSetViewport = 0x4,
    kRenderFlagDontRestoreRenderState = 0x10,
    kRenderFlagReplacement = 0x40,  // no pre- and post-render callbacks, no GUI layer
};

// What a cull is asked to do.
struct CameraCullingRequest
{
    Shader* replacementShader = nullptr;
    int replacementTagID = 0;
    int flags = 0;
};

// One camera render's matrices and position.
struct CameraRenderingParams
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};

// What a standalone render saves of the graphics state and puts back.
struct RenderStateSnapshot
{
    RectInt viewport;
    RectInt scissor;
    bool scissorEnabled = false;
    bool sRGBWrite = false;
    std::int32_t activeTextureID = 0;
    std::int32_t currentCameraID = 0;
    CameraStackState* currentStack = nullptr;
    Matrix4x4f worldMatrix;
    Matrix4x4f viewMatrix;
    Matrix4x4f projectionMatrix;
};

// A ray: origin and unit direction.
struct Ray
{
    Vector3f origin;
    Vector3f direction;
};

// The matrices, set by hand or not, that SaveMatrices keeps.
struct SavedCameraMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Matrix4x4f skyboxProjection;
    bool implicitWorldToCamera = true;
    bool implicitProjection = true;
    bool implicitSkyboxProjection = true;
};

class Camera final : public Behaviour
{
public:
    OMBRA_OBJECT_CLASS(Camera, Behaviour)

    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    // --- Object slots ------------------------------------------------------------------
    // Clears the target, leaves the list of all cameras.
    void CleanupBeforeDestroy() override;
    // The behaviour part, then: a camera already added re-enters the
    // registry (a load may have changed depth or target), every matrix is
    // marked dirty and an implicit aspect recomputed.
    void AwakeFromLoad(int awakeMode) override;
    // Rendering path into [-1, 3]; a perspective near plane of at least
    // 0.01; a far plane of at least near + 0.01.
    void CheckConsistency() override;
    void Reset() override;

    void AddToManager() override;
    void RemoveFromManager() override;

    // Registers the transform-change handler.
    static void InitializeClass();

    OMBRA_DECLARE_TRANSFER_SLOTS(Camera)

    // --- settings (the scripted properties) ------------------------------------------------
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    float GetFov() const { return m_FieldOfView; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    bool GetOrthographic() const { return m_Orthographic; }
    float GetAspect() const { return m_Aspect; }
    float GetDepth() const { return m_Depth; }
    std::uint32_t GetClearFlags() const { return m_ClearFlags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    std::uint32_t GetCullingMask() const { return m_CullingMask; }
    std::uint32_t GetEventMask() const { return m_EventMask; }
    int GetRenderingPathSetting() const { return m_RenderingPath; }
    int GetTargetDisplay() const { return m_TargetDisplay; }
    int GetTargetEye() const { return m_TargetEye; }
    std::uint32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    bool GetHDR() const { return m_HDR; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    bool GetAllowMSAA() const { return m_AllowMSAA; }
    bool GetForceIntoRenderTexture() const { return m_ForceIntoRT; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    std::int32_t GetReplacementShaderID() const { return m_ReplacementShader; }
    const core::string& GetReplacementTag() const { return m_ReplacementTag; }

    // These mark the projection, world-to-clip and skybox projection dirty.
    void SetNear(float value);
    void SetFar(float value);
    void SetFov(float value);
    void SetOrthographicSize(float value);
    void SetOrthographic(bool value);
    // Stored; a camera added to its manager leaves and re-enters it so the
    // registry sees the new order.
    void SetDepth(float depth);
    void SetClearFlags(std::uint32_t flags) { m_ClearFlags = flags; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    void SetCullingMask(std::uint32_t mask) { m_CullingMask = mask; }
    void SetEventMask(std::uint32_t mask) { m_EventMask = mask; }
    void SetOcclusionCulling(bool value) { m_OcclusionCulling = value; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    void SetTargetDisplay(int display) { m_TargetDisplay = display; }
    void SetDepthTextureMode(std::uint32_t mode) { m_DepthTextureMode = mode; }
    void SetHDR(bool value) { m_HDR = value; }
    void SetAllowMSAA(bool value) { m_AllowMSAA = value; }
    void SetForceIntoRenderTexture(bool value) { m_ForceIntoRT = value; }
    void SetReplacementShader(std::int32_t shaderID, const core::string& tag);
    void SetUsingHDR(bool value) { m_UsingHDR = value; }
    // Render-time settings a script gives the camera (not stored): the
    // opaque sort mode (0 default, 1 front to back, 2 none) and whether the
    // deferred paths clear the stencil after their lights.
    int GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    void SetOpaqueSortMode(int mode) { m_OpaqueSortMode = mode; }
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool value) { m_ClearStencilAfterLightingPass = value; }
    // Stored unclamped; an implicit aspect is recomputed.
    void SetNormalizedViewportRect(const Rectf& rect);

    // --- matrices ----------------------------------------------------------------------------
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    const Matrix4x4f& GetCullingMatrix() const;
    // The skybox projection with its near plane moved to `nearDistance`
    // (the far plane kept).
    Matrix4x4f GetSkyboxProjectionMatrix(float nearDistance) const;
    // The skybox projection as cached (never oblique).
    const Matrix4x4f& GetSkyboxProjectionMatrix() const;

    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    // An oblique matrix (m20 or m21 non-zero) leaves the skybox projection
    // computed from the settings.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix();
    void SetAspect(float aspect);
    // Width / height of the screen viewport rectangle (1 for a zero height).
    void ResetAspect();
    bool IsImplicitWorldToCameraMatrix() const { return m_ImplicitWorldToCameraMatrix; }
    bool IsImplicitProjectionMatrix() const { return m_ImplicitProjectionMatrix; }
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    bool IsImplicitCullingMatrix() const { return m_ImplicitCullingMatrix; }

    // The near and far distances of the projection in use: the settings for
    // an implicit projection; the planes of an explicit one unless its 3x3
    // part has off-diagonal elements.
    float GetProjectionNear() const;
    float GetProjectionFar() const;

    SavedCameraMatrices SaveMatrices() const;
    void RestoreMatrices(const SavedCameraMatrices& saved);

    // The transform changed: world-to-camera and world-to-clip are dirty.
    void TransformChanged();
    // Every cached matrix dirty.
    void SetDirty();

    // The device projection x view, for motion vectors.
    void UpdatePreviousViewProjection();
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjectionMatrix; }
    // Velocity from the position change since the last call.
    void UpdateVelocity();
    // Without a VR device and a stereo screen a camera never renders in stereo.
    bool IsStereoEnabled() const { return false; }
    // Whether the render loops render shadow maps for each render of the
    // camera rather than keeping them in its shadow-map cache across its
    // passes: stereo cameras, which this engine never makes.
    bool UsesPerRenderShadowMaps() const { return IsStereoEnabled(); }

    // --- target (CameraViewport.cpp) ---------------------------------------------------------
    // The target texture named by m_TargetTexture, or null.
    RenderTexture* GetTargetTexture() const;
    std::int32_t GetTargetTextureID() const { return m_TargetTexture; }
    // A texture becomes the single target buffer (created on the device when
    // needed); null targets the device's back buffer.
    void SetTargetTexture(RenderTexture* texture);
    // The target-buffer store that SetTargetTexture and the scripted
    // target-buffer setter share.
    void SetTargetBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          RenderTexture* const* owningTextures, RenderTexture* texture);
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceHandle GetTargetColorBuffer(int index) const { return m_TargetColorBuffers[index]; }
    RenderSurfaceHandle GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    RenderTexture* GetTargetBufferTexture(int index) const { return m_TargetBufferTextures[index]; }
    // The target of the render in progress (target texture, intermediate
    // texture or null for the screen).
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    // Binds the current target texture (created first when needed), else the
    // camera's colour and depth buffers (the back buffer's where unset), as
    // the device's render target; whether a back-buffer surface is bound
    // (CameraStacks.cpp).
    bool ActivateTargets();
    // Back to the back buffer: no first colour buffer, no depth buffer,
    // one colour buffer (CameraStacks.cpp).
    void ResetTargetBuffersToBackBuffer();
    // The camera forgets a surface or texture that goes away.
    void ForgetRenderSurface(const RenderSurfaceBase* surface);
    void ForgetTargetTexture(const RenderTexture* texture);

    // --- rectangles (CameraViewport.cpp) -------------------------------------------------------
    // (0, 0, target width, target height): the target texture, a target
    // colour buffer other than the back buffer, the target display, else
    // the screen.
    Rectf GetTargetRect() const;
    // The normalized viewport on the target rectangle, clamped to it.
    Rectf GetScreenViewportRect() const;
    RectInt GetPixelRect() const { return RoundRectToPixels(GetScreenViewportRect()); }
    // An intermediate current target gives its whole size; otherwise the
    // screen viewport rectangle.
    Rectf GetRenderRect() const;
    bool IsValidForRendering() const;

    // --- render set-up (CameraSetup.cpp) ------------------------------------------------------
    CameraRenderingParams GetCameraRenderingParams() const;
    // The HDR state and keyword, the target and viewport (flag
    // kRenderFlagSetViewport), the device matrices, the shader globals and
    // the billboard values.
    void SetupRender(ShaderPassState& state, int flags);
    void SetupRenderWithParams(ShaderPassState& state, const CameraRenderingParams& params, int flags);
    // Activates the render's target and sets the device viewport on it.
    void SetViewportForRender();
    // Clears the render rectangle as the clear flags say (nothing for 4).
    void ClearCamera(bool colorOnly);
    // The render settings' skybox material, or null.
    Material* GetSkyboxMaterial() const;
    void RenderSkybox();

    // --- culling (CameraCulling.cpp) ---------------------------------------------------------------
    // The registry's cull: lights and shadow casters, occlusion when asked.
    void Cull(CullResults& results, int extraFlags = 0);
    // A script's or a cubemap render's cull: even a disabled camera.
    void CustomCull(Shader* replacement, const char* replacementTag, CullResults& results);
    // The re-entry guard, "OnPreCull", the parameters and the culling jobs;
    // results it leaves unculled are skipped by the render.
    void CullImpl(const CameraCullingRequest& request, CullResults& results);
    // The path the render takes: the tier's for -1, forward (1) where a
    // deferred path cannot run.
    int GetRenderingPath() const;
    void FillCullingParameters(CullingParameters& params) const;
    // What light culling needs of the camera: its plane, distances, shadow
    // distance, mask and planes.
    LightCullingParameters GetLightCullingParameters(const CullingParameters& culling) const;
    // Before the light culling: whether the results cull shadow casters, and
    // their shadow culling record when they do.
    void PrepareShadowCulling(CullResults& results);

    // --- rendering (CameraRendering.cpp) ------------------------------------------------------------
    // Draws a camera's culled scene: (camera, rendering path, results).
    class PerformRenderFunction
    {
    public:
        virtual ~PerformRenderFunction() = default;
        virtual void operator()(Camera* camera, int renderingPath, CullResults* results) = 0;
    };
    // Runs the camera's render loop with the path and the results.
    class DefaultPerformRenderFunction final : public PerformRenderFunction
    {
    public:
        void operator()(Camera* camera, int renderingPath, CullResults* results) override;
        static DefaultPerformRenderFunction& Instance();
    };

    // Renders culled results (skipped when they were not culled or the
    // camera cannot render); `params` null takes the camera's own.
    void Render(CullResults& results, ShaderPassState& state, const CameraRenderingParams* params, int flags,
                PerformRenderFunction& performRender);
    // A script's Camera.Render: cull and render on its own, the graphics
    // state saved before and restored after (unless
    // kRenderFlagDontRestoreRenderState).
    void RenderStandalone(int flags, Shader* replacement, const char* replacementTag,
                          PerformRenderFunction& performRender);
    void SaveRenderState(RenderStateSnapshot& snapshot) const;
    // Static: it runs after the camera that saved the state may be gone.
    static void RestoreRenderState(const RenderStateSnapshot& snapshot);
    // The per-render temporaries go (depth textures, the render loop's data,
    // the cached shadow maps).
    void CleanupAfterRender();

    // --- render to cubemap (RenderToCubemap.cpp) ---------------------------------------------------
    // Renders the faces of `faceMask` (bit i: face i) from the camera's
    // position into a readable Cubemap (read back into its image, which is
    // uploaded again) or a cube RenderTexture (each face blitted in). The
    // camera's field of view, aspect, rendering path, view matrix and target
    // are overridden for the call and restored before it returns. False,
    // after a report, for an unusable texture; false silently when the device
    // is lost.
    bool RenderToCubemap(Texture* texture, int faceMask);

    // --- conversions (CameraConversions.cpp) -----------------------------------------------------
    Matrix4x4f GetCameraToWorldMatrix() const;
    Matrix4x4f GetClipToWorldMatrix() const;
    // A ray from the near plane through a screen pixel; the transform's
    // position and +z when the point cannot be unprojected.
    Ray ScreenPointToRay(float x, float y) const;
    // z is the view depth in world units; (0, 0, 0) when the point cannot
    // be unprojected.
    Vector3f ScreenToWorldPoint(const Vector3f& screen) const;
    Vector3f ScreenToViewportPoint(const Vector3f& screen) const;
    Vector3f ViewportToWorldPoint(const Vector3f& viewport) const;
    Vector3f ViewportToCameraPlanePoint(const Vector3f& viewport) const;

    // --- the per-camera objects ------------------------------------------------------------------
    CameraRenderLoop* GetRenderLoop() const { return m_RenderLoop; }
    // The script components with "OnRenderImage" on the camera's game object.
    CameraImageFilters& GetImageFilters() { return m_ImageFilters; }
    const CameraImageFilters& GetImageFilters() const { return m_ImageFilters; }
    // The depth textures of the render in progress (CameraDepthTextures.h).
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    void SetDepthTexture(RenderTexture* texture) { m_DepthTexture = texture; }
    void SetDepthNormalsTexture(RenderTexture* texture) { m_DepthNormalsTexture = texture; }
    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    // The shadow maps of the render in progress; emptied when it ends.
    ShadowMapCache& GetShadowMapCache() { return m_ShadowMapCache; }
    // The command buffers attached to the camera's 23 rendering events.
    CommandBufferEventLists& GetCommandBuffers() { return m_CommandBuffers; }
    // Runs the command buffers of an event (mask -1). Their draws take nodes
    // of a queue of the camera's own, not of the queue the render loops draw
    // from (whose array may not move while they draw); the nodes, the
    // temporaries and the material data they take are released after the
    // camera rendered.
    void RunCameraCommandBuffers(int event, ShaderPassState& state);

private:
    template <class TransferFunction>
    void TransferTargetEye(TransferFunction& transfer);
    void MarkProjectionDirty();
    void ResetSettings();
    void UpdateRegistryForNewTarget(bool hadTarget, bool hasTarget);
    Transform* GetTransformPtr() const;
    void SetCameraShaderGlobals(ShaderPassState& state, const CameraRenderingParams& params);
    void InvokeRendererTypeCallbacks(const CullResults& results);
    // "OnPreRender" with the scene deferring changes; false when the
    // callbacks destroyed the camera.
    bool RunPreRenderCallbacks();
    // "OnPostRender" unless a replacement render; false when the camera is gone.
    bool AfterRenderCallbacks(int flags);
    void PrepareSceneForRender();
    void DrawGUILayer();

    // The settings record: constructed, reset and stored as a unit.
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_SkyboxProjectionMatrix;
    float m_FieldOfView = 60.0f;
    mutable Matrix4x4f m_CullingMatrix;
    std::int32_t m_TargetTexture = 0;  // PPtr<RenderTexture>
    RenderSurfaceHandle m_TargetColorBuffers[kMaxColorRenderTargets];
    std::int32_t m_TargetColorBufferCount = 1;
    RenderSurfaceHandle m_TargetDepthBuffer;
    RenderTexture* m_TargetBufferTextures[kMaxColorRenderTargets] = {};
    std::int32_t m_TargetDisplay = 0;
    std::int32_t m_TargetEye = 3;
    std::int32_t m_ReplacementShader = 0;  // PPtr<Shader>
    core::string m_ReplacementTag;
    std::uint32_t m_ClearFlags = kCameraClearSkybox;
    ColorRGBAf m_BackGroundColor = kDefaultCameraBackground;
    Rectf m_NormalizedViewPortRect;
    std::uint32_t m_CullingMask = 0xFFFFFFFFu;
    std::uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity = Vector3f::zero;
    Vector3f m_LastPosition = Vector3f::zero;
    float m_OrthographicSize = 5.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    std::int32_t m_RenderingPath = kRenderPathUseTierSetting;
    float m_Aspect = 1.0f;
    std::int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis{0.0f, 0.0f, 1.0f};
    std::uint32_t m_DepthTextureMode = 0;
    mutable bool m_DirtyWorldToCameraMatrix = true;
    mutable bool m_DirtyProjectionMatrix = true;
    mutable bool m_DirtyWorldToClipMatrix = true;
    mutable bool m_DirtySkyboxProjectionMatrix = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitSkyboxProjectionMatrix = true;
    bool m_ImplicitCullingMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_HDR = true;
    bool m_UsingHDR = false;
    bool m_AllowMSAA = true;
    bool m_ForceIntoRT = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    bool m_StereoMirrorMode = false;
    std::int32_t m_OpaqueSortMode = 0;
    bool m_ClearStencilAfterLightingPass = false;

    bool m_IsRendering = false;
    bool m_IsCulling = false;
    CameraRenderLoop* m_RenderLoop = nullptr;
    ShadowMapCache m_ShadowMapCache;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    Matrix4x4f m_PreviousViewProjectionMatrix;
    CameraImageFilters m_ImageFilters;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    CommandBufferEventLists m_CommandBuffers{kCameraEventCount};
    RenderNodeQueue* m_CommandBufferNodes = nullptr;  // made on first use
};

// Extracts the six world clip planes from the device's view-projection into
// the built-in values "ombra_CameraWorldClipPlanes0" to "...5".
void SetCameraWorldClipPlanes();

// The background colour a clear uses: converted to linear space when asked.
ColorRGBAf CameraClearColor(const ColorRGBAf& gamma, bool linear);

// Screen point to world point over the given matrices; false (and the
// origin) when the point cannot be unprojected.
bool UnprojectScreenPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                          const RectInt& pixelRect, Vector3f& output);

// Calls a static managed camera callback (Camera.FireOnPreCull, ...) with the
// camera's managed object, when scripting runs.
void FireManagedCameraCallback(ScriptingMethodPtr method, Camera& camera);
// The camera of the id, or null once it is gone: callers look their camera
// up again after every script callback, which may destroy it.
Camera* FindCameraAgain(std::int32_t instanceID);
