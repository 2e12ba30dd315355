// The legacy deferred lighting path, in the order it runs: the order of the
// objects; the LOD-fade values; the normals pass; the OpenGL ES 2 depth; the
// lights; the final pass; the entry.

#include "Runtime/RenderLoops/Deferred/LegacyDeferredLighting.h"

#include "Runtime/Cameras/Camera/BuiltinShaderMaterials.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/RenderLoops/Batching/ObjectBatcher.h"
#include "Runtime/RenderLoops/Common/EngineSort.h"
#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"
#include "Runtime/RenderLoops/Deferred/DeferredBuiltins.h"
#include "Runtime/RenderLoops/Deferred/DeferredGBuffer.h"
#include "Runtime/RenderLoops/Deferred/DeferredLights.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"

// --- The order of the objects ---------------------------------------------------------------------

bool CompareLegacyOpaque(const DrawItem& a, const DrawItem& b, const VisibleRenderer* renderers, bool distanceSort)
{
    // A non-zero result from the shared opaque keys settles the order, and a negative one puts a
    // first. Only a tie falls through to the test below, so the tie value can never override a
    // key.
    if (const int order = CompareOpaqueDrawItemKeys(a, b, renderers, distanceSort))
        return order < 0;
    const VisibleRenderer& ra = renderers[a.rendererIndex];
    const VisibleRenderer& rb = renderers[b.rendererIndex];
    // The tie value counts only when both renderers have a sub-mesh count of 0. If either has one,
    // the answer is false in both directions and the sort treats the pair as equal. Otherwise the
    // larger value goes first: 7 comes before 3.
    if (ra.settings.subMeshCount != 0 || rb.settings.subMeshCount != 0)
        return false;
    return ra.tieValue > rb.tieValue;
}

void SortLegacyOpaque(dynamic_array<DrawItem>& items, const VisibleRenderer* renderers, bool distanceSort)
{
    // The items themselves are moved, so a position in the array means something else after this
    // call. RunDeferredLighting copes by keeping an identity index list, in which entry i names
    // whatever item the sort put at i.
    SortWithEngineSort(items.begin(), items.end(), [renderers, distanceSort](const DrawItem& a, const DrawItem& b) {
        return CompareLegacyOpaque(a, b, renderers, distanceSort);
    });
}

// --- The LOD-fade values -------------------------------------------------------------------------------

void SetLodFadeValues(GfxDevice& device, ShaderPassState& passContext, float fade)
{
    const float a = std::fabs(fade);
    // The fade is cut down to sixteenths, and the min keeps a full fade below 1. With fade -0.3, a
    // is 0.3, floor(4.8) is 4 and q is 0.25; with fade 1.0, floor gives 16, the min makes it 15
    // and q is 0.9375.
    const float q = std::min(std::floor(16.0f * a), 15.0f) / 16.0f;
    device.GetBuiltinParamValues().GetVector(GetDeferredBuiltins().lodFade) = Vector4f(a, q, 0.0f, 0.0f);
    // The vector above holds only the magnitude, so the signed fade has to go to the keywords: the
    // direction of the fade is not in the vector.
    SetLODFadeKeywords(passContext, LODFadeMode(fade));
}

// --- The normals pass ------------------------------------------------------------------------------------

namespace
{
constexpr const char* kNormalsName = "Deferred NormalsSpec";

// All three object passes choose their sub-shader here, so they agree on which objects are
// deferred. A null answer means the object belongs to the forward list. A non-null one also proves
// that item.materialData is not null, which the callers rely on when they dereference it.
const ShaderLab::SubShader* PrePassSubShader(const DrawItem& item, int& index)
{
    index = GetDeferredSubShader(item, kLightPrePassPassType);
    const Shader* shader = item.materialData != nullptr ? item.materialData->m_ResolvedShader : nullptr;
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // The index is checked against the run-time shader as well as for -1, because it is used to
    // address that shader's sub-shaders directly. Note that index keeps the rejected value when
    // null is returned.
    if (index < 0 || runtime == nullptr || index >= runtime->GetSubShaderCount())
        return nullptr;
    return &runtime->GetSubShader(index);
}

// Draw state of one object of a light pre-pass pass.
DrawStateKey MakePrePassKey(const DrawItem& item, const VisibleRenderer& renderer, const ShaderLab::Pass& pass,
                            int subShader, std::uint32_t stencilRef)
{
    DrawStateKey key;
    key.material = item.materialData;
    key.pass = &pass;
    // Bits 0 to 14 hold the sub-shader, bit 15 mirroring, bit 16 any LOD fade and bit 17 a
    // negative fade. Sub-shader 2 on a mirrored object with fade -0.5 gives 0x38002. Fades of 0.2
    // and 0.7 give the same bits, so the key separates fade modes, not amounts.
    key.drawKey = ((renderer.transformType & 4) != 0 ? 1u << 15 : 0u) | (std::uint32_t(subShader) & 0x7FFFu) |
                  (renderer.lodFade != 0.0f ? 1u << 16 : 0u) | (renderer.lodFade < 0.0f ? 1u << 17 : 0u);
    // The reference is part of the key because the stencil state is set once per batch: objects
    // that need different bits must not share one. The final pass hands in 0 instead.
    key.stencilRef = std::int32_t(stencilRef);
    return key;
}

bool IsUnlit(const VisibleRenderer& renderer, const LightingEnvironment& environment)
{
    // Both sources of baked light must be missing: no light probes in use, and a lightmap index
    // past the last real one. The answer becomes part of the object's stencil reference in the
    // normals pass.
    return !RendererUsesLightProbes(renderer, environment.hasLightProbes, false) &&
           renderer.settings.lightmapIndex > kLastLightmapIndex;
}
}  // namespace

RenderTexture* RenderPrePassNormals(LegacyDeferredLoop& loop, const DeferredCameraTarget& cameraTarget,
                                    dynamic_array<DrawItem>& forward)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassState& state = GetShaderPassState();
    Camera* camera = loop.context->camera;
    device.SetOddNegativeScale(false);
    // One state serves the whole pass; only the reference value changes from batch to batch.
    const DeviceStencilState* stencilState = device.CreateStencilState(MakeGBufferStencilState());
    // The texture gets no depth of its own (format 0). It takes the camera target's size because
    // it is bound together with the camera target's depth surface.
    RenderTexture* normals =
        GetDeferredTemporary(kBuiltinDeferredNormalsSpecular, cameraTarget.width, cameraTarget.height, 0,
                             int(RenderTextureFormat::RGBA8), kRTReadWriteLinear, kNormalsName);
    // This return comes before any object is sorted out, so the forward list and the receiver
    // bounds stay as they were. The callers test the result for null before they use the surface.
    if (normals == nullptr)
        return nullptr;
    // A camera that clears nothing keeps the depth already in its target. Its depth must then be
    // neither discarded on activation nor cleared, and only the colour is wiped. In the other case
    // the full clear follows at once, so the old contents may be dropped.
    const bool dontClear = camera != nullptr && camera->GetClearFlags() == kCameraClearNothing;
    RenderSurfaceBase* color = normals->GetColorSurface();
    SetDeferredTargets(1, &color, cameraTarget.depth, normals,
                       kActivateKeepViewport | kActivateColorDontCare | (dontClear ? 0 : kActivateDepthDontCare));
    device.Clear(dontClear ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewMatrix(loop.context->worldToCamera);
    RunDeferredCameraEvent(camera, kCameraEventBeforeGBuffer);

    // Room for one object in sixteen is only a guess at the share that goes forward: 1600 objects
    // reserve 100 extra slots. The list still grows when more arrive.
    forward.reserve(forward.size() + loop.objects.size() / 16);
    loop.forwardReceiversInRange = false;
    const VisibleRenderer* renderers = loop.context->GetRenderers();
    ObjectBatcher batcher(device, renderers, false, true);
    ReflectionProbeState reflectionProbes(batcher);
    LODFadeState lodFade(batcher);
    // The fallback is static because probeData is a reference that is used until the end of the
    // pass, also when the context has no visible list.
    static const ReflectionProbesCullingData s_NoProbes;
    const ReflectionProbesCullingData& probeData =
        loop.context->visibleList != nullptr ? loop.context->visibleList->reflectionProbes : s_NoProbes;
    ReflectionProbeBlend reflection = probeData.defaultBlend;
    reflectionProbes.Apply(MakeReflectionProbeRecord(reflection));

    DrawStateKey current;
    // While this is false, current describes no batch. The first drawn pass therefore sets up its
    // state without comparing against an empty key.
    bool haveKey = false;
    for (std::uint32_t index : loop.indexList)
    {
        const DrawItem& item = loop.objects[index];
        const VisibleRenderer& renderer = renderers[item.rendererIndex];
        // With a shadow distance of 40 and a reach of 10 along the view axis, an object at depth
        // 45 is within (45 - 10 = 35), and one at depth 55 is beyond (55 - 10 = 45). The entry
        // sets the distance to 0 when the cull has shadow casting disabled.
        const bool within =
            IsWithinDeferredShadowDistance(item.viewDepth, renderer.worldAABB, loop.viewAxis, loop.shadowDistance);
        const bool receiverInRange = within && ReceivesDeferredShadows(renderer);
        int subShaderIndex = -1;
        const ShaderLab::SubShader* subShader = PrePassSubShader(item, subShaderIndex);
        if (subShader == nullptr)
        {
            // An object that goes forward can still receive shadows, so its box joins the receiver
            // bounds from which the shadow-map jobs are built. The flag passes on to the light
            // pass that such a receiver exists.
            if (receiverInRange)
            {
                loop.receiverBounds.Encapsulate(MinMaxAABB(renderer.worldAABB));
                loop.forwardReceiversInRange = true;
            }
            // The forward list is filled here and nowhere else on this path. The later passes skip
            // these objects without adding them, since a second entry would draw them twice.
            forward.push_back(item);
            continue;
        }
        lodFade.Apply(renderer.lodFade);
        GetRendererReflectionProbeBlend(probeData, renderer, probeData.defaultBlend, reflection);
        reflectionProbes.Apply(MakeReflectionProbeRecord(reflection));
        // Three facts about the object go into the stencil for the light pass to test: no baked
        // light, within the shadow distance or not, and the bit of its layer if some light
        // excludes that layer.
        const std::uint32_t stencilRef =
            MakeGBufferStencilRef(IsUnlit(renderer, loop.lightingEnvironment), within,
                                  GetLayerStencilMask(loop.layerStencilMap, std::uint32_t(renderer.layer)));
        const SharedMaterialData& material = *item.materialData;
        for (int p = 0; p < subShader->GetPassCount(); ++p)
        {
            ShaderLab::Pass& pass = *subShader->GetPass(p);
            if (pass.m_State.m_LightMode != kLightModePrepassBase ||
                IsLightModeDisabled(material.m_DisabledPassTags, kLightModePrepassBase))
                continue;
            const DrawStateKey key = MakePrePassKey(item, renderer, pass, subShaderIndex, stencilRef);
            // A new batch starts for the first pass, for a different draw state, or when the
            // batcher answers non-zero, which here means that the renderer cannot join.
            if (!haveKey || CompareDrawState(key, current) != 0 ||
                CanJoinCurrentBatch(batcher, renderer, renderer.batchingFlags) != 0)
            {
                // The flush has to come before any state below changes, because the objects
                // collected so far belong to the previous key.
                batcher.Flush();
                current = key;
                haveKey = true;
                SetLODFadeKeywords(state, LODFadeMode(renderer.lodFade));
                ObjectBatcher::SetMirrored(device, (renderer.transformType & 4) != 0);
                batcher.ApplyShaderPass(state, material, nullptr, pass, p, renderer.batchingFlags, false);
                // The device's own stencil bits are added only here and stay out of the key; they
                // do not depend on the object.
                device.SetStencilState(stencilState, int(stencilRef) | device.GetGlobalStencilRefBits());
            }
            // Only receivers that have an enabled base pass get here. A second base pass adds the
            // same box again, which changes nothing.
            if (receiverInRange)
                loop.receiverBounds.Encapsulate(MinMaxAABB(renderer.worldAABB));
            batcher.Add(item.rendererIndex, item.subMesh);
        }
    }
    // The batcher ends before the instancing keyword is switched off, so the last batch still goes
    // out with the keywords it was set up with.
    batcher.End();
    state.keywords.Disable(kKeywordInstancingOn);
    RunDeferredCameraEvent(camera, kCameraEventAfterGBuffer);
    return normals;
}

// --- The OpenGL ES 2 depth -------------------------------------------------------------------------------

RenderTexture* RenderBasePassDepth(LegacyDeferredLoop& loop, const DeferredCameraTarget& cameraTarget,
                                   ShaderPassState& passContext)
{
    GfxDevice& device = GetGfxDevice();
    // Here the depth gets a texture of its own, filled by drawing the geometry a second time. The
    // entry uses it on OpenGL ES 2 in place of the camera's depth, both for sampling and as the
    // target of the forward casters.
    RenderTexture* depth = GetDeferredTemporary(kBuiltinDeferredBaseDepth, cameraTarget.width, cameraTarget.height,
                                                int(DepthBufferFormat::Depth24), int(RenderTextureFormat::Depth),
                                                kRTReadWriteLinear, "Deferred BasePassDepth");
    if (depth == nullptr)
        return nullptr;
    RenderTexture::SetActive(depth);
    device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewMatrix(loop.context->worldToCamera);
    const VisibleRenderer* renderers = loop.context->GetRenderers();
    for (std::uint32_t index : loop.indexList)
    {
        const DrawItem& item = loop.objects[index];
        const VisibleRenderer& renderer = renderers[item.rendererIndex];
        int subShaderIndex = -1;
        const ShaderLab::SubShader* subShader = PrePassSubShader(item, subShaderIndex);
        // Forward objects are left out here. The entry adds their shadow casters to this same
        // texture afterwards.
        if (subShader == nullptr)
            continue;
        // This pass draws without a batcher, so the LOD fade, the mirroring and the world matrix
        // are set by hand for each object. A missing one would carry over from the object before.
        SetLodFadeValues(device, passContext, renderer.lodFade);
        ObjectBatcher::SetMirrored(device, (renderer.transformType & 4) != 0);
        for (int p = 0; p < subShader->GetPassCount(); ++p)
        {
            ShaderLab::Pass& pass = *subShader->GetPass(p);
            if (pass.m_State.m_LightMode != kLightModePrepassBase)
                continue;
            const int channels = SetPassWithSharedData(*item.materialData, passContext, pass, p);
            // A result of -1 means the pass could not be set up, so there is no vertex channel
            // mask to draw with. A renderer without a draw function is skipped as well.
            if (channels == -1 || renderer.draw == nullptr)
                continue;
            SetWorldMatrixWithWinding(renderer.worldMatrix, renderer.transformType);
            RenderNodeDrawArgs args;
            args.channels = std::uint32_t(channels);
            renderer.draw(renderers, item.rendererIndex, item.subMesh, args);
        }
    }
    return depth;
}

// --- The lights ------------------------------------------------------------------------------------------

namespace
{
void PublishNormals(ShaderPropertySheet& properties, RenderTexture& normals)
{
    const DeferredShadingPropertyIds& ids = g_RenderLoopPropertyIds.deferred;
    const TextureBindingSource binding = MakeTextureBindingSource(normals);
    // Both names get the same texture: the current normals are also the last ones rendered.
    properties.SetTexture(ids.cameraNormalsTexture.index, &binding);
    properties.SetTexture(ids.lastCameraNormalsTexture.index, &binding);
}

RenderTexture* MakeFakeLightBuffer(const DeferredCameraTarget& cameraTarget, bool hdr)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* buffer = GetDeferredTemporary(kBuiltinLightBuffer, 16, 16, 0, int(RenderTextureFormat::RGBA8),
                                                 kRTReadWriteLinear, "Fake Light Buffer");
    if (buffer == nullptr)
        return nullptr;
    RenderTexture::SetActive(buffer);
    // The buffer is a constant that the final pass can sample like a real one: 0 in HDR and 1
    // otherwise. RenderPrePassFinal falls back to black and white textures by the same rule, and
    // the two must stay in step.
    const float value = hdr ? 0.0f : 1.0f;
    device.Clear(kGfxClearColor, ColorRGBAf(value, value, value, value), 1.0f, 0);
    device.EndDepthSurfaceUse(RenderSurfaceHandle(cameraTarget.depth));
    return buffer;
}
}  // namespace

RenderTexture* RenderPrePassLights(LegacyDeferredLoop& loop, const DeferredLightList& lights,
                                   const DeferredCameraTarget& cameraTarget, TextureID depthTextureID,
                                   RenderTexture* normals, const Vector4f& shadowData, bool hdr)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassState& state = GetShaderPassState();
    Material* material = GetBuiltinShaderSettingsMaterial(kBuiltinShaderLegacyDeferred);
    DeferredLightTarget target;
    target.material = material;
    // The choice of pass must match the hdr flag beside it, as the two modes keep light
    // differently in the buffer; the empty value is 0 in one and 1 in the other.
    target.pass = hdr ? 1 : 0;
    target.hdr = hdr;
    target.legacy = true;
    // Without the material no light is drawn and target.texture stays null, which leads to the
    // constant buffer below. The clean-up and the camera event still run.
    if (material != nullptr)
    {
        GetLightVolumeMeshes();
        // The size is read from the normals texture, which was created at the camera target's
        // size, so it fits the depth as well.
        if (GetGraphicsCaps().hasNativeDepthTexture && normals != nullptr)
            PublishDeferredDepthTexture(depthTextureID, normals->GetDataWidth(), normals->GetDataHeight());
        if (normals != nullptr)
            PublishNormals(state.properties, *normals);
        DeferredLightPassInput input;
        // The input holds plain pointers to the loop and to the caller's target; both outlive the
        // call.
        input.context = loop.context;
        input.layerStencilMap = &loop.layerStencilMap;
        input.cameraTarget = &cameraTarget;
        input.shadowData = shadowData;
        input.forwardReceiversInRange = loop.forwardReceiversInRange;
        RenderDeferredLightList(input, lights, target);
    }
    // From here on the state the lights left behind is undone: shadow keywords, the fade vector
    // and the stencil test. Leftovers would otherwise reach the final pass, which sets no stencil
    // state of its own.
    ClearShadowKeywords(state.keywords);
    SetDeferredLightmapFade(Vector4f(shadowData.x, shadowData.y, 1.0f, 1.0f));
    device.SetStencilState(device.CreateStencilState(GfxStencilState()), 0);
    // A null texture after the light list means no lighting target was made, so the constant
    // buffer stands in for it.
    RenderTexture* buffer = target.texture != nullptr ? target.texture : MakeFakeLightBuffer(cameraTarget, hdr);
    RunDeferredCameraEvent(loop.context->camera, kCameraEventAfterLighting);
    return buffer;
}

// --- The final pass ------------------------------------------------------------------------------------------

void RenderPrePassFinal(LegacyDeferredLoop& loop, const DeferredCameraTarget& cameraTarget, RenderTexture* lightBuffer,
                        bool hdr)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassState& state = GetShaderPassState();
    Camera* camera = loop.context->camera;
    device.SetOddNegativeScale(false);
    RenderSurfaceBase* color = cameraTarget.color;
    // No don't-care flag is passed here, unlike in the normals pass: the depth that pass laid down
    // is still needed when the same objects are drawn again.
    SetDeferredTargets(1, &color, cameraTarget.depth, cameraTarget.texture, kActivateKeepViewport);
    if (camera != nullptr)
        camera->ClearCamera(false);
    const Texture* buffer = lightBuffer;
    // This is reached only when neither a lighting target nor the small constant buffer could be
    // had. The shaders then still sample the value that stands for no light.
    if (buffer == nullptr)
        buffer = hdr ? GetBuiltinTextures().black : GetBuiltinTextures().white;
    if (buffer != nullptr)
    {
        const TextureBindingSource binding = MakeTextureBindingSource(*buffer);
        state.properties.SetTextureWithScaleOffset(g_RenderLoopPropertyIds.legacyDeferred.lightBuffer.index, &binding,
                                                   Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    }
    RunDeferredCameraEvent(camera, kCameraEventBeforeFinalPass);
    SetLightmapDecodeValues(kDefaultTextureDecodeValues, kDefaultTextureDecodeValues, state.properties);

    const VisibleRenderer* renderers = loop.context->GetRenderers();
    const LightingEnvironment& environment = loop.lightingEnvironment;
    ObjectBatcher batcher(device, renderers, false, true);
    LightmapScaleOffsetState lightmapScaleOffset(batcher);
    LODFadeState lodFade(batcher);
    LightProbeState lightProbes(batcher);
    ProbeVolumeState probeVolumes(batcher);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const DeferredBuiltinIndices& b = GetDeferredBuiltins();
    // Scale 1 and offset 0 leave lightmap coordinates unchanged. They are the starting values
    // until the per-object state applies a renderer's own.
    values.GetVector(b.lightmapST) = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    values.GetVector(b.dynamicLightmapST) = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);

    DrawStateKey current;
    bool haveKey = false;
    for (std::uint32_t index : loop.indexList)
    {
        const DrawItem& item = loop.objects[index];
        const VisibleRenderer& renderer = renderers[item.rendererIndex];
        int subShaderIndex = -1;
        const ShaderLab::SubShader* subShader = PrePassSubShader(item, subShaderIndex);
        if (subShader == nullptr)
            continue;
        lightmapScaleOffset.Apply(renderer);
        lodFade.Apply(renderer.lodFade);
        const bool usesProbes = RendererUsesLightProbes(renderer, environment.hasLightProbes, false);
        SetObjectSphericalHarmonics(lightProbes, environment, renderer, usesProbes);
        if (environment.hasLightProbes)
            probeVolumes.Apply(renderer.probes.lightProbeProxyVolumeIndex, nullptr, 0);
        const SharedMaterialData& material = *item.materialData;
        for (int p = 0; p < subShader->GetPassCount(); ++p)
        {
            ShaderLab::Pass& pass = *subShader->GetPass(p);
            if (pass.m_State.m_LightMode != kLightModePrepassFinal ||
                IsLightModeDisabled(material.m_DisabledPassTags, kLightModePrepassFinal))
                continue;
            // The stencil is neither set nor compared in this pass. Objects that differ only in
            // layer or shadow distance, and so had separate batches in the normals pass, can share
            // one here.
            const DrawStateKey key = MakePrePassKey(item, renderer, pass, subShaderIndex, 0);
            if (!haveKey || CompareDrawStateNoStencil(key, current) != 0 ||
                CanJoinCurrentBatch(batcher, renderer, renderer.batchingFlags) != 0)
            {
                batcher.Flush();
                current = key;
                haveKey = true;
                SetLODFadeKeywords(state, LODFadeMode(renderer.lodFade));
                ObjectBatcher::SetMirrored(device, (renderer.transformType & 4) != 0);
                SetRendererLightmaps(LightmapRenderingData(), renderer.settings.lightmapIndex,
                                     renderer.settings.lightmapIndexDynamic, state.keywords);
                batcher.ApplyShaderPass(state, material, nullptr, pass, p, renderer.batchingFlags, false);
            }
            batcher.Add(item.rendererIndex, item.subMesh);
        }
    }
    batcher.End();
    state.keywords.Disable(kKeywordInstancingOn);
    RunDeferredCameraEvent(camera, kCameraEventAfterFinalPass);
}

// --- The entry -------------------------------------------------------------------------------------------------

DeferredPathOutput RunDeferredLighting(RenderLoopContext& context, const dynamic_array<DrawItem>& opaqueObjects,
                                       dynamic_array<DrawItem>& forwardObjects, CullResults& results)
{
    DeferredPathOutput output;
    Camera* camera = context.camera;
    // Without a camera the outputs are empty and the forward list is not touched.
    if (camera == nullptr)
        return output;
    GfxDevice& device = GetGfxDevice();
    ShaderPassState& state = GetShaderPassState();

    LegacyDeferredLoop loop(context);
    // The sort moves items, so it works on a copy and leaves the caller's list in its order.
    loop.objects.assign(opaqueObjects.begin(), opaqueObjects.end());
    // The slots are uninitialised after the resize, so the loop below must write every one of
    // them.
    loop.indexList.resize_uninitialized(loop.objects.size());
    for (std::uint32_t i = 0; i < loop.indexList.size(); ++i)
        loop.indexList[i] = i;
    SnapshotLightingEnvironment(loop.lightingEnvironment, GetLightProbes(), 0, GetRenderSettingsPtr());
    SortLegacyOpaque(loop.objects, context.GetRenderers(),
                     UsesOpaqueDistanceSort(camera->GetOpaqueSortMode(), GpuRemovesHiddenSurfaces()));
    loop.shadowDistance = results.shadowCastingEnabled ? results.shadowCullData.shadowDistance : 0.0f;
    const float* view = context.worldToCamera.GetPtr();
    // Elements 2, 6 and 10 are the factors of world x, y and z in the view-space z coordinate. An
    // identity matrix gives (0, 0, 1).
    loop.viewAxis = Vector3f(view[2], view[6], view[10]);

    const Vector4f shadowData = SetDeferredShadowFade(context, results);
    SetDeferredLightmapFade(shadowData);
    SetDeferredAmbient();
    const DeferredCameraTarget target = GetDeferredCameraTarget(*camera);
    const VisibleLightList& lights = GetDeferredSceneLights(context, results);
    // The map has to exist before the normals pass, which writes its bits, and must not change
    // until the lights have tested them. If layers 8 and 10 are excluded, they get bits 3 and 2,
    // that is masks 8 and 4.
    BuildLightLayerStencilMap(loop.layerStencilMap, ComputeExcludedLightLayers(lights));
    const bool hdr = camera->GetUsingHDR();

    // This pass must run first: it fills the forward list, the receiver bounds and the forward
    // receiver flag, and the light list, the caster pass and the light pass below each depend on
    // one of them.
    RenderTexture* normals = RenderPrePassNormals(loop, target, forwardObjects);
    output.depthTexture = normals;
    // Without any receiver the bounds are not valid and stay as they are. Otherwise the padding
    // gives flat boxes some thickness: a floor at y = 0 reaches from -0.01 to 0.01.
    if (loop.receiverBounds.IsValid())
    {
        loop.receiverBounds.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
        loop.receiverBounds.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    }
    DeferredLightList lightList;
    // The list takes references to shadow-map jobs. There is no return between here and
    // ReleaseDeferredLightList at the end, and an early one added later would have to release them
    // too.
    BuildDeferredLightList(lightList, lights, results, context.shadowMapCache, loop.receiverBounds);

    TextureID depthTextureID = GetCameraDepthTextureID(target);
    // By default the forward casters go into the surfaces of the normals pass, the camera's depth
    // included. The OpenGL ES 2 branch replaces target, colour and depth together, since the three
    // must belong to one another.
    RenderTexture* castersTarget = normals;
    RenderSurfaceBase* castersColor = normals != nullptr ? normals->GetColorSurface() : nullptr;
    RenderSurfaceBase* castersDepth = target.depth;
    const bool es2 = device.GetRenderer() == kGfxRendererOpenGLES20;
    if (es2)
        if (RenderTexture* baseDepth = RenderBasePassDepth(loop, target, state))
        {
            output.depthTexture = baseDepth;
            output.depthCopied = true;
            depthTextureID = baseDepth->GetTextureID();
            castersTarget = baseDepth;
            castersColor = baseDepth->GetColorSurface();
            castersDepth = baseDepth->GetDepthSurface();
        }
    const bool depthRequested = (camera->GetDepthTextureMode() & kCameraDepthTexture) != 0;
    // Forward objects are not in the depth yet. They are added when the camera asked for a depth
    // texture or when the main light is a shadowed directional one. This has to precede the depth
    // copy below, which would otherwise lack them.
    if (GetGraphicsCaps().hasNativeDepthTexture && castersTarget != nullptr &&
        (depthRequested || IsMainLightShadowedDirectional(lights)))
        RenderForwardCastersIntoDepth(context, castersTarget, forwardObjects, castersColor, castersDepth,
                                      depthRequested);
    // On OpenGL ES 2 the depth already has its own texture, so there is nothing to copy. The back
    // buffer has no render texture to ask for a depth format, hence the fixed value.
    if (!es2)
        ResolveDeferredDepth(device, target.width, target.height,
                             target.texture != nullptr ? target.texture->GetDepthFormat() : 2, output.depthTexture,
                             depthTextureID, output.depthCopied);

    RenderTexture* lightBuffer = RenderPrePassLights(loop, lightList, target, depthTextureID, normals, shadowData, hdr);
    // The stencil may be wiped only now, since the lights test the bits that the normals pass
    // wrote.
    if (camera->GetClearStencilAfterLightingPass())
        device.Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    RenderPrePassFinal(loop, target, lightBuffer, hdr);
    if ((camera->GetDepthTextureMode() & kCameraDepthNormalsTexture) != 0)
    {
        output.depthNormalsTexture = BuildDepthNormalsTexture(target.width, target.height);
        RenderSurfaceBase* color = target.color;
        // Building the depth-normals texture draws into another target, so the camera's is made
        // current again for whatever is rendered next.
        SetDeferredTargets(1, &color, target.depth, target.texture, kActivateKeepViewport);
    }
    // The final pass leaves the winding of its last batch, which may have been mirrored; the
    // caller gets the camera's view matrix and normal winding back.
    device.SetViewMatrix(context.worldToCamera);
    device.SetOddNegativeScale(false);
    ReleaseDeferredLightList(lightList);
    return output;
}
