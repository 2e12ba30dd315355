// Screen-space shadow collection, in the order it runs: the material and its
// subshader; the keywords; the mask and its quad.

#include "Runtime/RenderLoops/Shadows/ScreenSpaceShadows.h"

#include "Runtime/Cameras/Camera/BuiltinShaderMaterials.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BlitQuad.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"
#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapRendering.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

namespace
{
// --- The material and its subshader ----------------------------------------------------------------

constexpr const char* kShadowmapFilterTag = "ShadowmapFilter";
constexpr const char* kSoftFilter = "PCF_5x5";
constexpr const char* kSoftFilterInverseProjection = "PCF_5x5_FORCE_INV_PROJECTION_IN_PS";
constexpr const char* kHardFilterInverseProjection = "HardShadow_FORCE_INV_PROJECTION_IN_PS";

// The first subshader whose filter tag has the value, or -1.
int FindFilterSubShader(const ShaderLab::RuntimeShader& shader, const char* value)
{
    // Both strings become tag IDs once, so the loop compares integers only. With several matches
    // the lowest subshader index wins.
    const std::int32_t key = ShaderTag::GetID(kShadowmapFilterTag);
    const std::int32_t wanted = ShaderTag::GetID(value);
    for (int i = 0; i < shader.GetSubShaderCount(); ++i)
        if (shader.GetSubShader(i).m_Tags.Find(key) == wanted)
            return i;
    return -1;
}

// Soft filtering needs soft shadows in the build, the device and the quality
// level, a soft light and shader model 3.
bool UsesSoftFiltering(int shadowType)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    const QualitySettings* quality = GetQualitySettingsPtr();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Missing settings count as hard filtering, and this test has to come before either pointer is
    // used below.
    if (build == nullptr || quality == nullptr || shadowType != 2)
        return false;
    const QualitySetting& level = quality->GetCurrent();
    return build->GetHasShadows() && build->GetHasSoftShadows() && level.shadowDistance > 0.0f &&
           !caps.hasNoSoftShadows && level.shadows > 1 && caps.shaderCaps >= 30;
}

// A projection whose bottom row is not (0, 0, 0, 1) set by hand: the rays of
// the quad's corners no longer interpolate to every pixel's ray, so the
// shader must invert the projection per pixel.
bool NeedsInverseProjection(const RenderLoopContext& context)
{
    // A projection the camera derives itself never forces the per-pixel inverse, whatever its
    // bottom row holds.
    if (context.camera == nullptr || context.camera->IsImplicitProjectionMatrix())
        return false;
    const Matrix4x4f& p = context.snapshot.projection;
    // A perspective matrix set by hand typically has the bottom row (0, 0, -1, 0), so its -1
    // answers true; a hand-set orthographic one with (0, 0, 0, 1) answers false.
    return p.Get(3, 0) != 0.0f || p.Get(3, 1) != 0.0f || p.Get(3, 2) != 0.0f || p.Get(3, 3) != 1.0f;
}

// --- The keywords ------------------------------------------------------------------------------------

void ClearCollectionKeywords(ShaderKeywordSet& keywords)
{
    for (int k : {kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube, kKeywordShadowsSoft,
                  kKeywordShadowsSplitSpheres})
        keywords.Disable(k);
}

// What the light's drawing reads the mask with.
void SetMaskKeywords(ShaderKeywordSet& keywords, int shadowType, int shadowProjection)
{
    // Each keyword is set or cleared outright, so the result does not depend on what the
    // collection left behind. A soft light (2) with projection 1 ends with soft, split spheres and
    // screen on; a hard light (1) with projection 0 ends with screen alone.
    keywords.Set(kKeywordShadowsSoft, shadowType == 2);
    const bool spheres = shadowType != 0 && shadowProjection == 1;
    keywords.Set(kKeywordShadowsSplitSpheres, spheres);
    keywords.Disable(kKeywordShadowsDepth);
    keywords.Disable(kKeywordShadowsCube);
    keywords.Enable(kKeywordShadowsScreen);
}

// --- The mask and its quad -------------------------------------------------------------------------

// The camera-space ray from the eye to the far plane through a viewport
// point, its z looking forward (positive).
Vector3f FarPlaneRay(const Matrix4x4f& inverseProjection, float x, float y)
{
    // Maps the viewport range 0 to 1 onto clip space -1 to 1 and takes the far plane at z = 1. The
    // corner (1, 0), for example, becomes the clip point (1, -1, 1, 1).
    const Vector4f point = inverseProjection.MultiplyVector4(Vector4f(x * 2.0f - 1.0f, y * 2.0f - 1.0f, 1.0f, 1.0f));
    // The inverse projection leaves a homogeneous point that must be divided by w; a w of zero is
    // replaced by 1 to avoid dividing by zero. The view looks down negative z, hence the sign
    // change: a centre point at z = -1000 gives a ray with z = 1000.
    const float w = point.w != 0.0f ? point.w : 1.0f;
    return Vector3f(point.x / w, point.y / w, -point.z / w);
}

// The unit square at depth 0.1 with texture coordinates 0 = the corner and
// 1 = its far-plane ray.
void DrawMaskQuad(GfxDevice& device, std::uint32_t channels, const Matrix4x4f& projection)
{
    // This is the inverse of the camera's projection, used for the rays alone. The quad itself is
    // placed by the full-screen orthographic projection, which the caller must have set before
    // this call.
    Matrix4x4f inverse;
    InvertMatrix4x4General(projection, inverse);
    static const float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    constexpr float kDepth = 0.1f;
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.ImmediateBegin(kPrimitiveQuads, int(channels));
    for (const auto& corner : kCorners)
    {
        // Texture coordinates apply to the vertex that follows them, so both are given before
        // ImmediateVertex. The rasteriser then interpolates the four corner rays across the
        // screen.
        const Vector3f ray = FarPlaneRay(inverse, corner[0], corner[1]);
        device.ImmediateTexCoord(0, corner[0], corner[1], 0.0f);
        device.ImmediateTexCoord(1, ray.x, ray.y, ray.z);
        device.ImmediateVertex(corner[0], corner[1], kDepth);
    }
    device.ImmediateEnd();
}

}  // namespace

int ChooseScreenSpaceShadowSubShader(const ShaderLab::RuntimeShader& shader, bool softFiltering,
                                     bool forceInverseProjection)
{
    // Soft filtering with a forced inverse tries two tags in turn: if only "PCF_5x5" exists, the
    // first search leaves -1 and the second finds it. Hard filtering with an ordinary projection
    // searches nothing and ends at 0.
    int chosen = -1;
    if (softFiltering)
    {
        if (forceInverseProjection)
            chosen = FindFilterSubShader(shader, kSoftFilterInverseProjection);
        if (chosen < 0)
            chosen = FindFilterSubShader(shader, kSoftFilter);
    }
    else if (forceInverseProjection)
        chosen = FindFilterSubShader(shader, kHardFilterInverseProjection);
    return chosen < 0 ? 0 : chosen;
}

RenderTexture* CollectScreenSpaceShadows(const RenderLoopContext& context, int width, int height,
                                         RenderTexture* shadowMap, bool releaseShadowMap, int shadowType,
                                         int shadowProjection, ShaderPassState& passContext, int targetFlags)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const bool enabled =
        settings != nullptr && settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Mode != 0;
    Material* material = enabled ? GetBuiltinShaderSettingsMaterial(kBuiltinShaderScreenSpaceShadows) : nullptr;
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const ShaderLab::RuntimeShader* form = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    // The subshader choice falls back to index 0, so a shader without subshaders has to be turned
    // away here.
    if (form == nullptr || form->GetSubShaderCount() == 0)
    {
        ReportErrorOnce("Screenspace cascaded shadow map support is disabled in graphics settings", kModeWarning);
        // Once the caller has handed the shadow map over, every way out of this function has to
        // release it, the failing ones included.
        if (releaseShadowMap)
            ReleaseTemporaryShadowTexture(shadowMap);
        return nullptr;
    }

    // A reference into the caller's pass context: the changes made here are what the caller sees
    // on return.
    ShaderKeywordSet& keywords = passContext.keywords;
    // The collection itself samples the atlas, so it runs with the depth keyword on. The soft
    // keyword stays off even for a soft light, because the chosen subshader decides the filtering
    // here.
    ClearCollectionKeywords(keywords);
    keywords.Enable(kKeywordShadowsDepth);
    if (shadowProjection == 1 && shadowType != 0)
        keywords.Enable(kKeywordShadowsSplitSpheres);

    GfxDevice& device = GetGfxDevice();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* mask =
        pool != nullptr && width > 0 && height > 0
            ? pool->GetTempBuffer(width, height, 0, int(RenderTextureFormat::RGBA8), 0, kRTReadWriteLinear, 1)
            : nullptr;
    // Covers a missing pool, an empty size and a texture that could not be created.
    if (mask == nullptr || !mask->Create())
    {
        ReleaseTemporaryShadowTexture(mask);
        if (releaseShadowMap)
            ReleaseTemporaryShadowTexture(shadowMap);
        // The keywords were already switched for the collection, so they are set for the light's
        // drawing on this path too.
        SetMaskKeywords(keywords, shadowType, shadowProjection);
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    RenderTexture::SetActive(mask, 0, -1, 0, targetFlags);

    device.Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0);
    SetFullScreenOrthoProjection(device);
    // Bound before the shared data is acquired, because ApplyPass reads the properties from that
    // data.
    material->SetTexture(g_RenderLoopPropertyIds.lightTextures.shadowMapTexture.index, shadowMap);

    const int subShader =
        ChooseScreenSpaceShadowSubShader(*form, UsesSoftFiltering(shadowType), NeedsInverseProjection(context));
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    if (data != nullptr)
    {
        ShaderLab::Pass* pass = form->GetSubShader(subShader).GetPass(0);
        // A negative result means the pass could not be applied. The quad is then skipped, and the
        // mask is still returned, holding only the clear colour. Otherwise the result tells the
        // quad which vertex channels to send.
        const int channels = pass->ApplyPass(data->m_StateKey, &data->m_Properties, passContext, shader, 0, nullptr);
        if (channels >= 0)
            DrawMaskQuad(device, std::uint32_t(channels), context.snapshot.projection);
        ReleaseSharedMaterialData(data);
    }
    // The material keeps no texture of the pool past the collection.
    material->SetTexture(g_RenderLoopPropertyIds.lightTextures.shadowMapTexture.index, nullptr);
    if (releaseShadowMap)
        ReleaseTemporaryShadowTexture(shadowMap);

    // Must come after the draw: ApplyPass works from this same pass context, and the collection
    // needs the depth keyword, not the screen one.
    SetMaskKeywords(keywords, shadowType, shadowProjection);
    return mask;
}
