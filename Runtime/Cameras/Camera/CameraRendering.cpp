// A camera's render of its culled scene (the registry's per-frame render and
// a script's Camera.Render), in a fixed order: the guards, the pre-render
// callbacks, the target and viewport, the depth textures, the render loop,
// the passes after it and the clean-up. A standalone render saves the
// graphics state first and puts it back afterwards.
//
// Every script callback may destroy the camera: the camera is found again by
// its instance id after each one, and the render stops when it is gone.

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraDebugOverlay.h"
#include "Runtime/Cameras/Camera/CameraDepthTextures.h"
#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Lighting/Halos.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Scene/RenderNodeQueue.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/MeshRendering/CommandBuffers/ScriptableRenderContext.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/ShaderLab/GrabPass.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

constexpr const char* kRenderReentryMessage =
    "Attempting to render from a camera that is currently rendering. Create a copy of the camera (Camera.CopyFrom) "
    "if you wish to do this.";
constexpr const char* kInvalidAfterPreRenderMessage =
    "After executing OnPreRender callback Camera is no longer valid to render.";

// Hide-flags bit a camera carries while its pre-render callbacks run.
constexpr int kHideFlagDuringPreRender = 0x40;

// --- Perform-render functions ---------------------------------------------------------------------

void Camera::DefaultPerformRenderFunction::operator()(Camera* camera, int renderingPath, CullResults* results)
{
    // A camera without a render loop draws nothing here and no report is made; Render carries on
    // with its after-render callbacks all the same.
    if (camera == nullptr || results == nullptr || camera->m_RenderLoop == nullptr)
        return;
    g_RenderLoopHooks->RunCameraRenderLoop(*camera->m_RenderLoop, renderingPath, *results, &camera->m_ShadowMapCache,
                                           false);
}

// One shared instance, built on the first call. It can serve all cameras because the operator
// keeps nothing between calls.
Camera::DefaultPerformRenderFunction& Camera::DefaultPerformRenderFunction::Instance()
{
    static DefaultPerformRenderFunction s_Instance;
    return s_Instance;
}

// --- Render -----------------------------------------------------------------------------------------

constinit InstalledFunctionSlot<CameraDebugOverlayFunction> g_CameraDebugOverlay;

namespace
{
// The renderer scene defers the changes scripts make while it iterates.
void SetSceneCallbackMode(bool begin)
{
    if (RendererScene* scene = GetRendererScenePtr())
    {
        scene->SetIterating(begin);
        // Iterating mode must end before the deferred changes are applied, or the scene would
        // still be in the mode that defers them.
        if (!begin)
            scene->ApplyPendingChanges();
    }
}
}  // namespace

// Sends the script message first, then the managed event, and tells whether the camera outlived
// both. On false the object is destroyed and the caller may not touch a member again; the scene
// has left iterating mode either way.
bool Camera::RunPreRenderCallbacks()
{
    // Read while the object surely exists: after a callback the id is the only means of asking
    // whether it still does.
    const std::int32_t cameraID = GetInstanceID();
    SetSceneCallbackMode(true);
    const int hideFlags = GetHideFlags();
    SetHideFlags(hideFlags | kHideFlagDuringPreRender);
    RenderTexture* const target = m_CurrentTargetTexture;
    SendMessageToGameObject(kOnPreRender);
    bool alive = FindCameraAgain(cameraID) == this;
    // If the message changed the current target, the viewport still fits the old one, so it is set
    // again before the managed event runs.
    if (alive && m_CurrentTargetTexture != target)
        SetViewportForRender();
    if (alive)
    {
        FireManagedCameraCallback(GetCoreScriptingClasses().camera_FireOnPreRender, *this);
        alive = FindCameraAgain(cameraID) == this;
    }
    // The bit is removed only if it was not there before, and from the flags as they are now, so
    // other bits a callback changed survive. Old flags 0x01 become 0x41 during the callbacks and
    // 0x01 afterwards; old flags 0x40 stay 0x40.
    if (alive && (hideFlags & kHideFlagDuringPreRender) == 0)
        SetHideFlags(GetHideFlags() & ~kHideFlagDuringPreRender);
    SetSceneCallbackMode(false);
    return alive;
}

// False means a callback destroyed the camera, and the caller must return at once. A replacement
// render sends neither callback but still resets the device's backface mode.
bool Camera::AfterRenderCallbacks(int flags)
{
    const std::int32_t cameraID = GetInstanceID();
    if ((flags & kRenderFlagReplacement) == 0)
    {
        SendMessageToGameObject(kOnPostRender);
        if (FindCameraAgain(cameraID) != this)
            return false;
        FireManagedCameraCallback(GetCoreScriptingClasses().camera_FireOnPostRender, *this);
        if (FindCameraAgain(cameraID) != this)
            return false;
    }
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->SetUserBackfaceMode(false);
    return true;
}

// `results` must already be culled, `params` may be null for the camera's own parameters, and
// `performRender` supplies the drawing itself, so a caller can exchange the loop while guards,
// callbacks and clean-up stay the same. An invalid camera or unculled results end the call
// silently.
void Camera::Render(CullResults& results, ShaderPassState& state, const CameraRenderingParams* params, int flags,
                    PerformRenderFunction& performRender)
{
    if (!IsValidForRendering() || !results.isCulled)
        return;
    // A callback further down may ask this same camera to render again; the flag turns that inner
    // call into a warning instead of endless recursion. The flag is per camera, so a callback may
    // still render a different one.
    if (m_IsRendering)
    {
        WarningStringObject(kRenderReentryMessage, GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // Begins a frame only when none is open, and does not end it here. RenderStandalone has made
    // sure of an open frame before it calls, and closes the one it began.
    if (!device.IsInsideFrame())
        device.BeginFrame();

    const std::int32_t cameraID = GetInstanceID();
    m_IsRendering = true;
    GetGlobalCallbacks().cameraPreRender.Invoke(*this);

    if ((flags & kRenderFlagReplacement) == 0 && !RunPreRenderCallbacks())
        return;  // the camera is gone
    // The camera still exists, but a callback may have left it unable to render. The flag has to
    // be cleared here, or every later render of this camera would stop at the re-entry warning.
    if (!IsValidForRendering())
    {
        WarningStringObject(kInvalidAfterPreRenderMessage, cameraID);
        m_IsRendering = false;
        return;
    }

    // Culling is already done, but the callbacks may have moved or added objects since, so the
    // renderer-side data is brought up to date again before drawing.
    PrepareSceneForRender();
    SendWillRenderObject(results.willRenderObjectRenderers);
    if (FindCameraAgain(cameraID) != this)
        return;
    SharedRendererScene& scene = results.GetSharedRendererScene();
    // Read after the pre-render callbacks, so that what they changed on the camera counts for this
    // render.
    const CameraRenderingParams renderParams = params != nullptr ? *params : GetCameraRenderingParams();
    m_CurrentTargetTexture = GetTargetTexture();

    // An active custom pipeline takes the place of the whole else branch, including the
    // post-render callbacks, halos and render-object behaviours. The overlay, GUI layer, fence
    // waits and clean-up below run for both.
    if (IsScriptableRenderPipelineActive())
    {
        // The custom pipeline renders this camera instead of the built-in loops.
        Object* const cameras[] = {this};
        RenderCamerasWithScriptablePipeline(cameras);
        if (FindCameraAgain(cameraID) != this)
            return;
    }
    else
    {
        PrepareDepthTextures(*this, results, scene);
        CameraRegistry* registry = GetCameraRegistry();
        CameraStackState* stack = registry != nullptr ? registry->GetCurrentCameraStack() : nullptr;
        // Within a stack the camera draws into the stack's intermediate target; its own target is
        // put back once the overlay has run.
        if (stack != nullptr)
            m_CurrentTargetTexture = stack->GetIntermediateTarget();
        SetupRenderWithParams(state, renderParams, flags);
        if (IsValidForRendering())
        {
            performRender(this, results.renderingPath, &results);
            // The order of the two tests matters: AfterRenderCallbacks is a member call and may
            // not be made on a destroyed camera.
            if (FindCameraAgain(cameraID) != this || !AfterRenderCallbacks(flags))
                return;
        }
        // A camera rendered by the registry may have been disabled by a callback and then gets
        // none of these passes. A standalone render goes on regardless, since a script may render
        // a disabled camera.
        if ((flags & kRenderFlagStandalone) != 0 || GetEnabled())
        {
            if (results.replacementShader == nullptr)
            {
                if (HaloList* halos = GetHaloList())
                    DrawHalos(*halos, results, state, GetWorldToCameraMatrix());
                if (registry != nullptr)
                {
                    registry->InvokeRenderObjectBehaviours();
                    if (FindCameraAgain(cameraID) != this)
                        return;
                }
            }
            // The loop is finished only after the halos and the behaviours have drawn; with a
            // replacement shader those two are left out, but the loop is finished all the same.
            if (m_RenderLoop != nullptr)
                g_RenderLoopHooks->FinishRenderLoop(*m_RenderLoop, false);
        }
    }

    if ((flags & kRenderFlagReplacement) == 0)
        if (CameraDebugOverlayFunction overlay = g_CameraDebugOverlay.Get())
        {
            overlay();
            if (FindCameraAgain(cameraID) != this)
                return;
        }

    m_CurrentTargetTexture = GetTargetTexture();
    // The early returns that leave this flag set are those where the camera is gone. A new return
    // for a living camera must clear it first.
    m_IsRendering = false;

    if ((flags & kRenderFlagStandalone) != 0 || GetEnabled())
    {
        if ((flags & kRenderFlagReplacement) == 0)
            DrawGUILayer();
    }
    // These waits come before the clean-up, which clears the node queue, depth textures and shadow
    // map cache, so that no fenced work is still running when they go.
    results.WaitForAllFences();
    for (ShadowedLight* light : results.shadowedLights)
        SyncFence(light->fence);
    CleanupAfterRender();
    // The next camera grabs anew (also when no render loop ran). Not in
    // CleanupAfterRender: a camera destroyed during another's render must
    // leave that render's grab textures alone.
    ReleaseGrabTextures();
}

// RenderStandalone calls this ahead of culling, Render after the pre-render callbacks. Pending
// changes go in first, so that the update also covers renderers they add.
void Camera::PrepareSceneForRender()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ApplyPendingChanges();
    // The renderer-side updates: transforms and bounds of what moved (the
    // render nodes take their world matrices from them), the proxy volumes.
    UpdateRenderersBeforeCulling();
}

// Draws the first enabled GUI layer on the camera's object and stops. With a disabled layer at
// index 1 and enabled ones at 2 and 3, only the one at 2 is drawn.
void Camera::DrawGUILayer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const TypeRecord* layerType = GetBuiltinType(BuiltinType::GUILayer);
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Ombra::Component& component = gameObject->GetComponentAtIndex(i);
        if (component.GetType() != layerType || !component.GetEnabled())
            continue;
        // A GUI layer is a behaviour of its own class; the render loops draw
        // its elements.
        g_RenderLoopHooks->RenderGUILayerElements(reinterpret_cast<GUILayer&>(component), m_CullingMask, nullptr,
                                                  GetScreenViewportRect());
        return;
    }
}

void Camera::RunCameraCommandBuffers(int event, ShaderPassState& state)
{
    // Leaving here keeps a camera without command buffers from ever allocating the node queue.
    if (m_CommandBuffers.GetCount(event) == 0)
        return;
    // Made on first use and kept: CleanupAfterRender empties the queue without freeing it, so
    // later events and renders reuse it.
    if (m_CommandBufferNodes == nullptr)
        m_CommandBufferNodes = OMBRA_NEW(RenderNodeQueue, kMemRenderer)(kMemRenderer);
    m_CommandBuffers.Execute(event, 0xFFFFFFFFu, state, *m_CommandBufferNodes);
}

void Camera::CleanupAfterRender()
{
    // Nodes, temporaries and material data the command buffers took this render.
    if (m_CommandBufferNodes != nullptr)
        m_CommandBufferNodes->Clear();
    m_CommandBuffers.ReleaseFrameResources();
    ReleaseDepthTextures(*this);
    if (m_RenderLoop != nullptr)
        g_RenderLoopHooks->CleanupRenderLoop(*m_RenderLoop);
    m_ShadowMapCache.Clear();
}

// --- Standalone render --------------------------------------------------------------------------------

void Camera::SaveRenderState(RenderStateSnapshot& snapshot) const
{
    GfxDevice& device = GetGfxDevice();
    snapshot.viewport = device.GetViewport();
    snapshot.scissorEnabled = device.IsScissorEnabled();
    snapshot.scissor = device.GetScissorRect();
    snapshot.sRGBWrite = device.GetSRGBWrite();
    RenderTexture* active = RenderTexture::GetActive();
    // Texture and camera are kept as ids, 0 for none, because the coming render may destroy them;
    // the restore then resolves them to null. The stack is a plain pointer and must outlive the
    // snapshot.
    snapshot.activeTextureID = active != nullptr ? active->GetInstanceID() : 0;
    CameraRegistry* registry = GetCameraRegistry();
    const Camera* current = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    snapshot.currentCameraID = current != nullptr ? current->GetInstanceID() : 0;
    snapshot.currentStack = registry != nullptr ? registry->GetCurrentCameraStack() : nullptr;
    snapshot.worldMatrix = device.GetWorldMatrix();
    snapshot.viewMatrix = device.GetViewMatrix();
    snapshot.projectionMatrix = device.GetProjectionMatrix();
}

// If a script on camera A renders camera B, A was current when the snapshot was taken. A becomes
// current again with its stack and its setup is repeated; only then are the saved values written,
// so they win over whatever that setup changed.
void Camera::RestoreRenderState(const RenderStateSnapshot& snapshot)
{
    GfxDevice& device = GetGfxDevice();
    CameraRegistry* registry = GetCameraRegistry();
    Camera* current = FindCameraAgain(snapshot.currentCameraID);
    if (registry != nullptr)
        registry->SetCurrentCamera(current, snapshot.currentStack);
    if (current != nullptr)
        current->SetupRenderWithParams(GetShaderPassState(), current->GetCameraRenderingParams(), 0);
    RenderTexture::SetActive(PPtr<RenderTexture>(snapshot.activeTextureID).Resolve());
    device.SetSRGBWrite(snapshot.sRGBWrite);
    device.SetViewport(snapshot.viewport);
    if (snapshot.scissorEnabled)
        device.SetScissorRect(snapshot.scissor);
    else
        device.DisableScissor();
    device.SetProjectionMatrix(snapshot.projectionMatrix);
    device.SetViewMatrix(snapshot.viewMatrix);
    device.SetWorldMatrix(snapshot.worldMatrix);
    SetCameraWorldClipPlanes();
}

// Renders one camera outside the registry's passes: save, cull, render, restore. The restore is
// left out when the flags ask for it or the device is lost.
void Camera::RenderStandalone(int flags, Shader* replacement, const char* replacementTag,
                              PerformRenderFunction& performRender)
{
    ShaderPassState& state = GetShaderPassState();
    PrepareSceneForRender();
    GetGlobalCallbacks().beforeStandaloneRender.Invoke(*this);

    RenderStateSnapshot snapshot;
    const bool restore = (flags & kRenderFlagDontRestoreRenderState) == 0;
    if (restore)
        SaveRenderState(snapshot);
    const std::int32_t cameraID = GetInstanceID();
    bool restoreAfter = restore;
    {
        // Scope and cull results are destroyed at the end of this block, before
        // RestoreRenderState, which thus has the last word on the current camera and stack.
        SingleCameraStackScope scope(*this);
        // Done before culling, because the view volume depends on the aspect.
        if (m_ImplicitAspect)
            ResetAspect();
        CullResults results;
        CustomCull(replacement, replacementTag, results);
        // A camera its "OnPreCull" destroyed draws nothing; the state still
        // goes back.
        if (FindCameraAgain(cameraID) == this)
        {
            GfxDevice& device = GetGfxDevice();
            // Only the call that began the frame ends it. Called in the middle of a frame, this is
            // false and the frame stays open for the outer code.
            const bool beganFrame = !device.IsInsideFrame();
            if (beganFrame)
                device.BeginFrame();
            if (!device.IsValidState())
            {
                // A lost device: the render is skipped and nothing restored.
                restoreAfter = false;
            }
            else
            {
                UpdateVelocity();
                int renderFlags = flags | kRenderFlagStandalone;
                // The flag makes Render leave out the scripts' pre-render and post-render
                // callbacks, the debug overlay and the GUI layer.
                if (replacement != nullptr)
                    renderFlags |= kRenderFlagReplacement;
                Render(results, state, nullptr, renderFlags, performRender);
            }
            if (beganFrame)
                device.EndFrame();
        }
    }
    if (restoreAfter)
        RestoreRenderState(snapshot);
}
