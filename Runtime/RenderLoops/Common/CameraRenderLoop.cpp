/*
 * Draws one camera's culled scene by taking its render context through the passes of a rendering
 * path. RunCameraRenderLoop copies camera and culling settings into the context, has the draw
 * items built from them, then hands that same context to each pass. The opaque list feeds the
 * deferred or the forward path; the transparent list is drawn later, over the result of the
 * after-opaque effects. The context has to be begun before the run and stay alive through it.
 * Image effects change the camera's current target, so camera state is applied again after them.
 */
#include "Runtime/RenderLoops/Common/CameraRenderLoop.h"

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraImageFilters.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/RenderLoops/Common/RendererLightLists.h"
#include "Runtime/RenderLoops/Deferred/DeferredShading.h"
#include "Runtime/RenderLoops/Deferred/LegacyDeferredLighting.h"
#include "Runtime/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/Passes/DepthReplacementPasses.h"
#include "Runtime/RenderLoops/Passes/MotionVectorRenderLoop.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"

// Releases the context of a render that was begun but not ended; with no render in progress
// EndCameraRenderLoop returns at once.
CameraRenderLoop::~CameraRenderLoop()
{
    EndCameraRenderLoop(*this);
}

namespace
{
// The pass flag of a camera set-up after the image effects.
constexpr int kSetupAfterImageEffects = 4;

void SnapshotCamera(const Camera& camera, RenderLoopCameraSnapshot& snapshot)
{
    snapshot.worldToCamera = camera.GetWorldToCameraMatrix();
    snapshot.projection = camera.GetProjectionMatrix();
    snapshot.worldToClip = camera.GetWorldToClipMatrix();
    snapshot.cameraToWorld = camera.GetCameraToWorldMatrix();
    // Read from the matrix copied just above, so it has to stay after that copy.
    snapshot.position = snapshot.cameraToWorld.GetPosition();
    snapshot.nearClip = camera.GetNear();
    snapshot.farClip = camera.GetFar();
    snapshot.orthographic = camera.GetOrthographic();
    snapshot.cullingMask = camera.GetCullingMask();
}

// The forward loop over one of the context's lists, both pass-flag words 0.
void RunForwardPass(RenderLoopContext& context, CullResults& results, bool opaque, bool clearFirst)
{
    RunForwardLoop(context, opaque ? context.opaqueItems : context.transparentItems, results, opaque, 0, clearFirst, 0);
}
}  // namespace

// Has to run before BuildDrawItems, because ComputeSortDistance reads the matrix, position, mode
// and axis written here. The context is used without a null check, so a render must be in
// progress.
void SetupTransparencySorting(CameraRenderLoop& loop, bool skipCallbackNodes, bool replacementActive)
{
    RenderLoopContext& context = *loop.GetContext();
    const Camera& camera = loop.GetCamera();
    context.worldToCamera = camera.GetWorldToCameraMatrix();
    context.cameraPosition = camera.GetCameraToWorldMatrix().GetPosition();
    context.cameraValues[0] = camera.GetNear();
    context.cameraValues[1] = camera.GetFar();
    context.cameraValues[2] = camera.GetOrthographicSize();
    context.cameraValues[3] = camera.GetFov();
    // The camera keeps the graphics settings' mode and axis unless a script
    // gave it its own, so its values are the ones to use.
    int mode = camera.GetTransparencySortMode();
    // The default mode is resolved here because ComputeSortDistance has no case for it: left as it
    // is, every item would keep sort distance 0.
    if (mode == kTransparencySortDefault)
        mode = camera.GetOrthographic() ? kTransparencySortOrthographic : kTransparencySortPerspective;
    context.transparencySortMode = mode;
    context.transparencySortAxis = camera.GetTransparencySortAxis();
    context.skipCallbackNodes = skipCallbackNodes;
    context.replacementActive = replacementActive;
}

void ApplyCameraViewAndProjection(Camera& camera, bool computed)
{
    // An explicit projection is the camera's stored one; the implicit one is
    // computed from its settings. The camera answers whichever it uses.
    (void)computed;
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
}

void RenderCameraImageEffects(CameraRenderLoop& loop, bool afterOpaque)
{
    Camera& camera = loop.GetCamera();
    const CameraImageFilters& filters = camera.GetImageFilters();
    const ImageFilterList& list = afterOpaque ? filters.GetAfterOpaqueFilters() : filters.GetFinalFilters();
    CameraRegistry* registry = GetCameraRegistry();
    // Without a registry or a current stack the function returns before any effect runs, and the
    // camera keeps the target it has.
    CameraStackState* stack = registry != nullptr ? registry->GetCurrentCameraStack() : nullptr;
    if (stack == nullptr)
        return;
    RenderTexture* target =
        afterOpaque ? RenderOpaqueImageFilters(*stack, list) : RenderFinalImageFilters(*stack, list);
    // Set before SetupRender, so the set-up runs with the effects' result already in place as the
    // camera's target.
    camera.SetCurrentTargetTexture(target);
    if (ShaderPassState* state = GetShaderPassStatePtr())
        camera.SetupRender(*state, kSetupAfterImageEffects);
}

namespace
{
// Puts the device's render-state flag back however the loop ends.
class RenderStateFlagScope
{
public:
    // Takes the flag's value at construction; the destructor writes that value back, whether the
    // scope is left by return or by exception.
    explicit RenderStateFlagScope(GfxDevice& device) : m_Device(device), m_Flag(device.GetRenderStateFlag()) {}
    ~RenderStateFlagScope() { m_Device.SetRenderStateFlag(m_Flag); }
    RenderStateFlagScope(const RenderStateFlagScope&) = delete;
    RenderStateFlagScope& operator=(const RenderStateFlagScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Flag;
};
}  // namespace

void RunCameraRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& results, ShadowMapCache* shadowMaps,
                         bool skipCallbackNodes)
{
    RenderLoopContext* context = loop.GetContext();
    // Checked before the device is touched, so a call with no render in progress changes nothing.
    if (context == nullptr)
        return;
    Camera& camera = loop.GetCamera();
    GfxDevice& device = GetGfxDevice();
    // Needs a name to live until the function ends; an unnamed temporary would put the flag back
    // at once.
    const RenderStateFlagScope flagScope(device);
    SnapshotCamera(camera, context->snapshot);
    context->shadowMapCache = shadowMaps;
    // The replacement shader and tag must be in the context before BuildDrawItems, which picks
    // sub-shaders and queues by them and drops materials that have no match.
    context->replacementShader = results.replacementShader;
    context->replacementTag = results.replacementTagID;

    SetupTransparencySorting(loop, skipCallbackNodes, results.replacementShader != nullptr);
    BuildDrawItems(*context);

    device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);

    // Keeps its default values on the forward path; the depth-texture update after the transparent
    // pass reads it on either path.
    DeferredPathOutput deferred;
    if (renderingPath == kRenderingPathDeferredShading || renderingPath == kRenderingPathLegacyDeferred)
    {
        // Collects the opaque items the deferred pass leaves undrawn. It lives only in this block,
        // so the leftovers have to be rendered before the block ends.
        dynamic_array<DrawItem> leftovers(kMemTempJobAlloc);
        deferred = renderingPath == kRenderingPathDeferredShading
                       ? RunDeferredShading(*context, context->opaqueItems, leftovers, results)
                       : RunDeferredLighting(*context, context->opaqueItems, leftovers, results);
        RenderForwardLeftovers(renderingPath, *context, results, deferred, leftovers);
    }
    else
        RunForwardPass(*context, results, true, true);

    if (camera.GetClearFlags() == kCameraClearSkybox)
        camera.RenderSkybox();
    RenderMotionVectors(*context);

    // Placed after the opaque passes and the skybox so the effects work on that image, and before
    // the transparent objects, which are drawn over the effects' result.
    RenderCameraImageEffects(loop, true);
    ApplyCameraViewAndProjection(camera, camera.IsImplicitProjectionMatrix());
    // No clear here: it would wipe the opaque image the transparent objects go on top of.
    RunForwardPass(*context, results, false, false);
    UpdateCameraDepthTextures(*context, deferred.depthTexture, deferred.depthNormalsTexture, context->transparentItems,
                              deferred.depthCopied, false, false, GetShaderPassState());
    ApplyCameraViewAndProjection(camera, true);
}

void RenderForwardLeftovers(int renderingPath, RenderLoopContext& context, CullResults& results,
                            const DeferredPathOutput& deferred, const dynamic_array<DrawItem>& leftovers)
{
    if (leftovers.empty())
        return;
    // Fog was applied to the deferred objects' lighting already (deferred
    // shading): the forward ones go without it too.
    RenderSettings* settings = renderingPath == kRenderingPathDeferredShading ? GetRenderSettingsPtr() : nullptr;
    // True only for deferred shading with fog in use, so fog is switched back on below only if it
    // was switched off here.
    const bool fog = settings != nullptr && settings->GetUseFog();
    if (fog)
        settings->SetUseFog(false);
    // Draws over the image the deferred pass made, hence without a clear.
    RunForwardLoop(context, leftovers, results, true, kForwardNoDynamicBatching, false, kForwardNoViewportHook);
    UpdateCameraDepthTextures(context, deferred.depthTexture, deferred.depthNormalsTexture, leftovers,
                              deferred.depthCopied, true, true, GetShaderPassState());
    if (fog)
        settings->SetUseFog(true);
}
