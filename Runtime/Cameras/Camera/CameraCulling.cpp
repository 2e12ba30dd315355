// A camera's cull: the re-entry guard, the "OnPreCull" callbacks, the
// culling parameters of the camera, and the culling jobs it drives into the
// caller's CullResults (renderers of the scene, culling groups, lights).

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/Cameras/Scene/SceneCulling.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Renderer/Renderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

// Runs a camera's cull from request to filled CullResults. Cull and CustomCull build a
// CameraCullingRequest and pass it to CullImpl, which lets scripts react first, then takes the
// camera's settings, schedules the jobs and waits for them before it returns. Script callbacks can
// destroy or change the camera, so its settings are read after them and its existence is checked
// by instance ID. The jobs share the parameters, input and output stored in the caller's
// CullResults, which must therefore outlive the call.
constexpr const char* kRecursiveCullingMessage = "Recursive culling with the same camera is not possible.";

void FireManagedCameraCallback(ScriptingMethodPtr method, Camera& camera)
{
    // Does nothing when the managed method was not found or scripting is not running, so culling
    // also works without scripts.
    if (method == nullptr || GetQuarnManagerPtr() == nullptr)
        return;
    ManagedInvocation invocation(method);
    invocation.AddObject(GetScriptingWrapper(&camera));
    invocation.Invoke();
}

// Looks the camera up by ID instead of through a pointer that may be stale. Callers compare the
// result with their own pointer, which needs no access to the object.
Camera* FindCameraAgain(std::int32_t instanceID)
{
    return PPtr<Camera>(instanceID).Resolve();
}

// Gives the path that can really be used, which may differ from the setting. Only paths 2 and 3
// have conditions; when one fails, the answer is path 1.
int Camera::GetRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == kRenderPathUseTierSetting)
    {
        const GraphicsSettings* settings = GetGraphicsSettingsPtr();
        // Without graphics settings the tier setting falls back to path 1.
        path = settings != nullptr ? settings->GetTierSettings(GetGraphicsCaps().graphicsTier).renderingPath : 1;
    }
    if (path != 2 && path != 3)
        return path;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((path == 2 && !caps.supportsRenderingPath2) || (path == 3 && !caps.supportsRenderingPath3))
        return 1;
    const Matrix4x4f& projection = GetProjectionMatrix();
    // Nonzero (2, 0) or (2, 1) terms make clip z depend on view x or y, as an oblique near plane
    // does. Such a projection, like an orthographic camera, gets path 1.
    if (m_Orthographic || projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f)
        return 1;
    return path;
}

void Camera::Cull(CullResults& results, int extraFlags)
{
    int flags = extraFlags | kCullFlagNeedsLighting;
    if (m_OcclusionCulling)
        flags |= kCullFlagOcclusionCull;
    CullImpl(CameraCullingRequest{nullptr, 0, flags}, results);
}

void Camera::CustomCull(Shader* replacement, const char* replacementTag, CullResults& results)
{
    // The force flag makes CullImpl skip its active and enabled test, so a camera that is switched
    // off can still be culled on request.
    int flags = kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsLighting;
    if (m_OcclusionCulling)
        flags |= kCullFlagOcclusionCull;
    CameraCullingRequest request{nullptr, 0, flags};
    // The tag is looked up only together with a replacement shader; without one, CullImpl falls
    // back to the camera's own replacement.
    if (replacement != nullptr)
    {
        request.replacementShader = replacement;
        request.replacementTagID = ShaderTag::GetID(replacementTag);
    }
    CullImpl(request, results);
}

namespace
{
Plane PlaneFrom(const Vector3f& normal, float distance)
{
    Plane plane;
    plane.normal = normal;
    plane.distance = distance;
    return plane;
}
}  // namespace

// Hands each renderer type's visible list to the callbacks of that type. It needs finished lists,
// so CullImpl calls it after the fences are synced.
void Camera::InvokeRendererTypeCallbacks(const CullResults& results)
{
    const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
    // One temporary buffer serves all types and is refilled for each, so a callback must not keep
    // the pointer it is given.
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    for (int type = 0; type < kRendererTypeCount; ++type)
    {
        const dynamic_array<BaseRenderer*>& visible = results.visibleRenderersByType[type];
        if (visible.empty())
            continue;
        // Every renderer in the scene is a Renderer component.
        renderers.resize_uninitialized(visible.size());
        for (size_t i = 0; i < visible.size(); ++i)
            renderers[i] = static_cast<Renderer*>(visible[i]);
        GetGlobalCallbacks().rendererTypeVisibility[type].Invoke(renderers.data(), renderers.size(), *this,
                                                                 worldToCamera);
    }
}

// Planes point inwards: a point is inside when dot(normal, point) + distance is not negative.
// Index 4 is the near plane and 5 the far plane.
void Camera::FillCullingParameters(CullingParameters& params) const
{
    params.cullingMatrix = GetCullingMatrix();
    const Transform* transform = GetTransformPtr();
    params.position = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    ExtractFrustumPlanes(params.cullingMatrix, params.cullingPlanes);
    params.cullingPlaneCount = 6;
    if (m_ImplicitWorldToCameraMatrix)
    {
        // The exact near and far planes of the settings, not those the
        // culling matrix gives after its precision loss.
        const Vector3f axis = GetCameraToWorldMatrix().GetAxisZ();
        const float length = Magnitude(axis);
        // The axis is divided by its length because a scaled camera matrix would otherwise shift
        // both planes; the threshold avoids dividing by almost zero.
        const Vector3f forward = length > 1e-5f ? -axis / length : Vector3f::zero;
        const float along = Dot(forward, params.position);
        // For a camera at z = 10 looking along +z with near 0.3 and far 100, along is 10. The near
        // plane gets distance -10.3 and is zero at z = 10.3; the far plane gets 110 and is zero at
        // z = 110.
        params.cullingPlanes[4] = PlaneFrom(forward, -along - m_NearClip);
        params.cullingPlanes[5] = PlaneFrom(-forward, along + m_FarClip);
    }
    // Each layer ends up with the far plane's own distance, so no layer is cut off earlier than
    // the camera. In the example above base is 110 - 100 = 10, and each layer gets 10 + 100 = 110.
    const float base = params.cullingPlanes[5].distance - m_FarClip;
    for (float& distance : params.layerCullDistances)
        distance = base + m_FarClip;
    params.layerCullMode = kLayerCullPlanar;
    params.isOrthographic = m_Orthographic;
    params.orthoSize = m_OrthographicSize;
    params.fieldOfView = m_FieldOfView;
    params.pixelHeight = int(GetScreenViewportRect().height);
    params.cullingMask = m_CullingMask;
}

// Takes the planes and mask from the culling parameters already filled, so lights and renderers
// are culled against the same volume.
LightCullingParameters Camera::GetLightCullingParameters(const CullingParameters& culling) const
{
    LightCullingParameters params;
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    params.cameraPosition = cameraToWorld.GetPosition();
    params.cameraForward = NormalizeSafe(-cameraToWorld.GetAxisZ(), Vector3f(0.0f, 0.0f, 1.0f));
    // The plane passes through the camera position, so evaluating it at a point gives that point's
    // view depth.
    params.cameraPlane = PlaneFrom(params.cameraForward, -Dot(params.cameraForward, params.cameraPosition));
    params.nearDistance = m_NearClip;
    params.farDistance = m_FarClip;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Shadows reach no further than the far plane: a far plane of 50 cuts a quality setting of 150
    // to 50. Without quality settings the distance is 0.
    params.shadowDistance = std::min(m_FarClip, quality != nullptr ? quality->GetCurrentShadowDistance() : 0.0f);
    params.shadowsPossible = params.shadowDistance > m_NearClip;
    params.cullingMask = culling.cullingMask;
    for (int i = 0; i < culling.cullingPlaneCount; ++i)
        params.cullingPlanes[i] = culling.cullingPlanes[i];
    params.cullingPlaneCount = culling.cullingPlaneCount;
    params.eyeCount = 1;
    params.worldToClip[0] = GetWorldToClipMatrix();
    // One eye is culled; the second matrix repeats the first so that it is never left unset.
    params.worldToClip[1] = params.worldToClip[0];
    params.renderingPath = GetRenderingPath();
    return params;
}

void Camera::PrepareShadowCulling(CullResults& results)
{
    // Shadow casters are culled only when realtime shadows are on and reach
    // beyond the near plane.
    const QualitySettings* quality = GetQualitySettingsPtr();
    const float shadowDistance = std::min(m_FarClip, quality != nullptr ? quality->GetCurrentShadowDistance() : 0.0f);
    results.shadowCastingEnabled =
        quality != nullptr && shadowDistance > m_NearClip && g_RenderLoopHooks->AreRealtimeShadowsEnabled(true);
    if (!results.shadowCastingEnabled)
        return;
    // The quality pointer cannot be null here, because shadowCastingEnabled is true only when it
    // exists.
    const bool sphereFade = quality->GetCurrent().shadowProjection != 0;
    g_RenderLoopHooks->PrepareShadowCullData(*this, results, sphereFade, shadowDistance, results.shadowCullData);
}

// An early return leaves isCulled as the caller passed it in, so the results count as culled only
// after a full run.
void Camera::CullImpl(const CameraCullingRequest& request, CullResults& results)
{
    if (m_IsCulling)
    {
        ErrorStringObject(kRecursiveCullingMessage, GetInstanceID());
        return;
    }
    if (!IsValidForRendering())
        return;

    const std::int32_t cameraID = GetInstanceID();
    CameraRegistry* registry = GetCameraRegistry();
    // Remembered before the callbacks, since a script may render another camera and change the
    // current one.
    Camera* const previousCurrent = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    CameraStackState* const previousStack = registry != nullptr ? registry->GetCurrentCameraStack() : nullptr;

    SendMessageToGameObject(kOnPreCull);
    // Either callback may destroy the camera, so it is looked up again after each one, before any
    // member is touched.
    if (FindCameraAgain(cameraID) != this)
        return;
    FireManagedCameraCallback(GetCoreScriptingClasses().camera_FireOnPreCull, *this);
    if (FindCameraAgain(cameraID) != this)
        return;

    // Tested after the callbacks so that a script which disables the camera in them stops this
    // cull.
    if ((request.flags & kCullFlagForceEvenIfCameraIsNotActive) == 0 && !(IsActive() && GetEnabled()))
        return;
    if (registry != nullptr && registry->GetCurrentCamera() != previousCurrent)
        registry->SetCurrentCamera(previousCurrent, previousStack);

    m_IsCulling = true;

    // No occlusion system is registered in this program: culling goes
    // without occlusion data whatever the flag asks.
    CullingParameters& params = results.cullingParameters;
    // Filled after the callbacks, so changes a script makes to the camera in OnPreCull take effect
    // in the same cull.
    FillCullingParameters(params);
    results.renderingPath = GetRenderingPath();
    results.cullLights = (request.flags & kCullFlagNeedsLighting) != 0;

    RendererScene* scene = GetRendererScenePtr();
    SceneCullingInput& input = results.sceneCullingInput;
    // Reset first, so that without a scene the lists are empty and nothing from an earlier cull
    // remains.
    input = SceneCullingInput();
    if (scene != nullptr)
    {
        // The scene is prepared before its lists are read into the input.
        scene->PrepareForCulling();
        scene->FillCullingInput(input);
    }
    int sizes[kSceneCullingListCount];
    // A list without nodes counts as size 0 whatever its size field says, so no index space is
    // allocated for it.
    for (int n = 0; n < kSceneCullingListCount; ++n)
        sizes[n] = input.lists[n].nodes != nullptr ? input.lists[n].size : 0;
    results.AllocateVisibleIndexArrays(sizes);

    g_RenderLoopHooks->CullCullingGroups(params, cameraID);
    // The renderers that moved since they were last culled bring their world
    // matrices and the scene's bounds up to date before the jobs read them.
    UpdateRenderersBeforeCulling();

    // The shader given with the request wins over the one set on the camera. When neither exists,
    // the replacement fields in the results are left untouched.
    if (request.replacementShader != nullptr)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTagID = request.replacementTagID;
    }
    else if (Shader* shader = PPtr<Shader>(m_ReplacementShader).Resolve())
    {
        results.replacementShader = shader;
        results.replacementTagID = ShaderTag::GetID(m_ReplacementTag);
    }

    // The scene is marked as being iterated from before the first job is scheduled until all
    // fences are synced, since the jobs work on its lists.
    if (scene != nullptr)
        scene->SetIterating(true);
    ScheduleSceneCulling(results.fences[kCullFenceRenderers], input, results.sceneCullingOutput, params);
    ScheduleVisibleRendererLists(results, input);
    if (results.cullLights)
    {
        PrepareShadowCulling(results);
        ScheduleLightCulling(GetLightCullingParameters(params), results);
    }
    // The jobs must be finished before the scene is released and before the output is read by the
    // notification and callbacks below.
    SyncFence(results.fences[kCullFenceRenderers]);
    SyncFence(results.fences[kCullFenceVisibleLists]);
    SyncFence(results.fences[kCullFenceLights]);
    if (scene != nullptr)
    {
        scene->SetIterating(false);
        scene->NotifyBecameVisible(results.sceneCullingOutput);
    }

    // The culling flag is still up here, so a callback that culls this same camera again gets the
    // recursion error.
    InvokeRendererTypeCallbacks(results);

    results.isCulled = true;
    m_IsCulling = false;
}
