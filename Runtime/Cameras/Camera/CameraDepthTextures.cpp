/*
 * Decides, before a camera's render loop runs, whether the frame needs scene depth, depth with
 * normals, or both, then draws them into pooled temporaries and binds those to global shader
 * properties. PrepareDepthTextures builds a bit mask from the camera's request, its rendering path
 * and the shadow settings, and each bit left in the mask leads to one render function. Both render
 * functions give the camera's old temporary back, take and clear a new one, store it on the
 * camera, draw the scene and publish the result. ReleaseDepthTextures ends the cycle after the
 * render.
 */
#include "Runtime/Cameras/Camera/CameraDepthTextures.h"

#include "Runtime/Cameras/Camera/BuiltinShaderMaterials.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

namespace
{
constexpr int kClearColorDepthStencil = 7;
constexpr int kPointFilter = 0;

bool IsDeferredPath(int path)
{
    return path == 2 || path == 3;
}

// An orthographic camera gets no soft particles whatever the quality level says, and missing
// quality settings count as off.
bool SoftParticlesApply(const Camera& camera)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return !camera.GetOrthographic() && quality != nullptr && quality->GetCurrent().softParticles;
}

// The build, the device and the quality level must all allow shadows, and the current shadow
// distance must be above zero. A distance of 0 therefore also spares a forward camera the depth
// pass that its shadows would ask for.
bool RealtimeShadowsEnabled()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    const QualitySettings* quality = GetQualitySettingsPtr();
    return build != nullptr && build->GetHasShadows() && GetGraphicsCaps().hasShadows && quality != nullptr &&
           quality->GetCurrent().shadows != 0 && quality->GetCurrentShadowDistance() > 0.0f;
}

// A forward camera needs the depth texture when its screen-space shadows are
// collected from it.
bool ForwardNeedsDepthForShadows(const CullResults& results)
{
    // A replacement shader without lighting passes is treated as receiving no shadows, so it needs
    // no depth for them; one with no ShaderLab shader counts the same way.
    const Shader* replacement = results.replacementShader;
    const ShaderLab::RuntimeShader* runtime = replacement != nullptr ? replacement->GetShaderLabShader() : nullptr;
    if (replacement != nullptr && (runtime == nullptr || !runtime->m_HasLightingPasses))
        return false;
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr || !settings->GetTierSettings(GetGraphicsCaps().graphicsTier).useCascadedShadowMaps ||
        settings->m_ScreenSpaceShadows.m_Mode == 0)
        return false;
    return results.needsScreenSpaceShadows && RealtimeShadowsEnabled();
}

// Takes the pointer by reference and nulls it, so the same variable cannot be released twice. The
// camera's own pointer is a separate copy that callers have to clear themselves.
void ReturnToPool(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
    texture = nullptr;
}

// A screen-sized temporary of the format, named, point-filtered, active and
// cleared; null when the pool has none.
RenderTexture* BeginDepthTarget(RenderTextureFormat format, const char* name, const ColorRGBAf& clearColor)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(-1, -1, int(DepthBufferFormat::Depth24), int(format),
                                                                   0, kRTReadWriteLinear, 1)
                                             : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kPointFilter);
    // The clear below acts on the active target, so the texture has to be bound first. It is still
    // bound on return, and the callers' passes draw into it.
    RenderTexture::SetActive(texture, 0, -1, 0);
    GetGfxDevice().Clear(kClearColorDepthStencil, clearColor, 1.0f, 0);
    return texture;
}

// Binds one texture under two global names. The texture is dereferenced, so both callers leave
// early when they got no temporary.
void PublishTexture(const FastPropertyName& name, const FastPropertyName& lastName, RenderTexture* texture)
{
    ShaderPropertySheet& globals = GetShaderPassState().properties;
    const TextureBindingSource source = MakeTextureBindingSource(*texture);
    globals.SetTexture(name.index, &source);
    globals.SetTexture(lastName.index, &source);
}

void RenderDepthTexture(Camera& camera, const CullResults& results, SharedRendererScene& scene)
{
    RenderTexture* texture = camera.GetDepthTexture();
    // Giving the old temporary back first lets the pool hand it out again for this very render.
    // The camera's pointer is cleared at once, so a failed allocation cannot leave it on a texture
    // that was already returned.
    ReturnToPool(texture);
    camera.SetDepthTexture(nullptr);
    texture = BeginDepthTarget(RenderTextureFormat::Depth, "Camera DepthTexture", ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    if (texture == nullptr)
        return;
    camera.SetDepthTexture(texture);
    camera.SetupRenderWithParams(GetShaderPassState(), camera.GetCameraRenderingParams(), 0);
    // Without an installed render loop nothing is drawn, but the cleared texture is still
    // published.
    if (RenderLoopHooks* loops = g_RenderLoopHooks.Get())
        loops->DepthPass(scene, results.replacementShader, false, &GetShaderPassState().properties);
    // Draws after the pass start from the unflipped state, whatever the last object drawn left
    // behind.
    GetGfxDevice().SetOddNegativeScale(false);
    PublishTexture(g_CameraModuleNames.cameraDepthTexture, g_CameraModuleNames.lastCameraDepthTexture, texture);
}

void RenderDepthNormalsTexture(Camera& camera, SharedRendererScene& scene)
{
    Shader* shader = GetBuiltinShaderSettingsShader(kBuiltinShaderDepthNormals);
    if (shader == nullptr)
        return;
    RenderTexture* texture = camera.GetDepthNormalsTexture();
    ReturnToPool(texture);
    camera.SetDepthNormalsTexture(nullptr);
    texture =
        BeginDepthTarget(RenderTextureFormat::RGBA8, "Camera DepthNormalsTexture", ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f));
    if (texture == nullptr)
        return;
    camera.SetDepthNormalsTexture(texture);
    camera.SetupRenderWithParams(GetShaderPassState(), camera.GetCameraRenderingParams(), 0);
    if (RenderLoopHooks* loops = g_RenderLoopHooks.Get())
        loops->ReplacementPass(scene, shader, "RenderType", &GetShaderPassState().properties);
    GetGfxDevice().SetOddNegativeScale(false);
    PublishTexture(g_CameraModuleNames.cameraDepthNormalsTexture, g_CameraModuleNames.lastCameraDepthNormalsTexture,
                   texture);
}
}  // namespace

void PrepareDepthTextures(Camera& camera, const CullResults& results, SharedRendererScene& scene)
{
    // The keyword is shared state that an earlier camera may have left on, so it is switched off
    // first and comes back only if this camera qualifies.
    ShaderKeywordSet& keywords = GetShaderPassState().keywords;
    keywords.Disable(kKeywordSoftParticlesOn);
    const bool softParticles = SoftParticlesApply(camera);
    const bool deferred = IsDeferredPath(camera.GetRenderingPath());
    // A deferred camera has depth to read either way, from the depth buffer or from the texture
    // forced on below, so it need not wait for the mask. A forward camera gets the keyword further
    // down, and only with the depth bit set.
    if (softParticles && deferred)
        keywords.Enable(kKeywordSoftParticlesOn);

    const GraphicsCaps& caps = GetGraphicsCaps();
    // Bits for other requests are dropped here: a camera asking for depth and motion vectors goes
    // on with depth alone.
    std::uint32_t mode = camera.GetDepthTextureMode() & (kCameraDepthTexture | kCameraDepthNormalsTexture);
    if (deferred)
    {
        // The deferred path reads the depth buffer itself where the device
        // can; depth-normals come from its G-buffer.
        if (caps.hasNativeDepthTexture)
            mode &= ~kCameraDepthTexture;
        else
            mode |= kCameraDepthTexture;
        mode &= ~kCameraDepthNormalsTexture;
    }
    else if (ForwardNeedsDepthForShadows(results))
        mode |= kCameraDepthTexture;

    // A deferred camera on a device with native depth textures always leaves here, since both bits
    // were removed above.
    if (mode == 0 || caps.maxRenderTextureSize <= 0 || !camera.IsValidForRendering())
        return;
    if ((mode & kCameraDepthTexture) != 0 && softParticles)
        keywords.Enable(kKeywordSoftParticlesOn);
    if ((mode & kCameraDepthTexture) != 0)
        RenderDepthTexture(camera, results, scene);
    if ((mode & kCameraDepthNormalsTexture) != 0)
        RenderDepthNormalsTexture(camera, scene);

    // The passes above leave their own temporary active, so on the three OpenGL renderers the
    // camera's current target is bound again.
    const GfxDeviceRenderer renderer = GetGfxDevice().GetRenderer();
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore)
        RenderTexture::SetActive(camera.GetCurrentTargetTexture());
}

void ReleaseDepthTextures(Camera& camera)
{
    // ReturnToPool nulls only these locals; the setters below clear the camera's pointers. Either
    // texture may be null, and a second call finds nothing to return.
    RenderTexture* depth = camera.GetDepthTexture();
    RenderTexture* depthNormals = camera.GetDepthNormalsTexture();
    ReturnToPool(depth);
    ReturnToPool(depthNormals);
    camera.SetDepthTexture(nullptr);
    camera.SetDepthNormalsTexture(nullptr);
}
