// The G-buffer pass, in the order it runs: the stencil state and references;
// the targets and their clears; the split into parts; one part; the
// per-object probe values.

#include "Runtime/RenderLoops/Deferred/DeferredGBuffer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/Batching/ObjectBatcher.h"
#include "Runtime/RenderLoops/Common/RenderLoopRoutines.h"
#include "Runtime/RenderLoops/Deferred/DeferredBuiltins.h"
#include "Runtime/RenderLoops/Deferred/DeferredShading.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

// --- The stencil state and references ---------------------------------------------------------------

GfxStencilState MakeGBufferStencilState()
{
    // A pixel that passes the depth test replaces the stencil bits inside kGBufferStencilWriteMask
    // with the draw's reference, and a pixel that fails it leaves them alone. The bits therefore
    // describe the last surface that passed. Front and back faces are set alike, so mirrored or
    // two-sided geometry writes the same values.
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = 0xFF;
    state.writeMask = std::uint8_t(kGBufferStencilWriteMask);
    state.stencilFuncFront = state.stencilFuncBack = device_state::kAlways;
    state.stencilPassOpFront = state.stencilPassOpBack = device_state::kReplace;
    state.stencilFailOpFront = state.stencilFailOpBack = device_state::kKeep;
    state.stencilZFailOpFront = state.stencilZFailOpBack = device_state::kKeep;
    return state;
}

std::uint32_t MakeGBufferStencilRef(bool unlit, bool withinShadowDistance, std::uint32_t layerStencilMask)
{
    // The geometry bit is set for every object, which tells drawn pixels from those still holding
    // the cleared 0. An unlit object beyond the shadow distance gets the geometry, no-lightmap and
    // beyond-distance bits plus its layer bits; a lit one within the distance gets only geometry
    // and layer bits.
    return kDeferredStencilGeometry | (unlit ? kDeferredStencilNoLightmap : 0u) |
           (withinShadowDistance ? 0u : kDeferredStencilBeyondShadowDistance) | layerStencilMask;
}

// --- The targets and their clears -----------------------------------------------------------------

namespace
{
constexpr const char* kGBufferName = "Deferred GBuffer";
// Activation flags: keep the viewport, and the contents that are cleared at
// once need not be loaded (colour, and depth unless the camera keeps it).
constexpr int kActivateCleared = kActivateKeepViewport | kActivateColorDontCare | kActivateDepthDontCare;
constexpr int kActivateClearedKeepDepth = kActivateKeepViewport | kActivateColorDontCare;

int WideTargetFormat()
{
    // Ten bits per colour channel where the device supports it, otherwise eight. RGB10A2 has just
    // two alpha bits, so the alpha of these targets can hold no more than four levels.
    const int format = int(RenderTextureFormat::RGB10A2);
    return GetGraphicsCaps().SupportsRenderTextureFormat(format) ? format : int(RenderTextureFormat::RGBA8);
}

// The targets of the table (DeferredGBuffer.h): slot, format and read-write mode.
void TakeTargets(const DeferredCameraTarget& camera, bool hdr, int shadowMaskMode,
                 RenderTexture* targets[kMaxGBufferTargets])
{
    const int w = camera.width;
    const int h = camera.height;
    const int rgba8 = int(RenderTextureFormat::RGBA8);
    targets[0] = GetDeferredTemporary(kBuiltinGBuffer0, w, h, 0, rgba8, kRTReadWriteDefault, kGBufferName);
    targets[1] = GetDeferredTemporary(kBuiltinGBuffer1, w, h, 0, rgba8, kRTReadWriteDefault, kGBufferName);
    targets[2] = GetDeferredTemporary(kBuiltinGBuffer2, w, h, 0, WideTargetFormat(), kRTReadWriteLinear, kGBufferName);
    // With HDR the camera's own texture serves as slot 3 and no temporary is taken for it, so the
    // pass draws straight into the camera's colour.
    targets[3] =
        hdr ? camera.texture
            : GetDeferredTemporary(kBuiltinGBuffer3, w, h, 0, WideTargetFormat(), kRTReadWriteLinear, kGBufferName);
    targets[4] = shadowMaskMode == kShadowMaskTarget
                     ? GetDeferredTemporary(kBuiltinGBuffer4, w, h, 0, rgba8, kRTReadWriteLinear, kGBufferName)
                     : nullptr;
}

void ClearTargets(const DeferredCameraTarget& camera, RenderTexture* const targets[kMaxGBufferTargets], bool hdr,
                  bool dontClear)
{
    GfxDevice& device = GetGfxDevice();
    // `full` collects every surface the pass draws to, in slot order. `cleared` leaves out the HDR
    // camera colour in slot 3, because the black clear below would wipe the background that
    // ClearCamera has put there.
    RenderSurfaceBase* cleared[4] = {};
    RenderSurfaceBase* full[kMaxGBufferTargets] = {};
    int clearedCount = 0;
    int fullCount = 0;
    for (int i = 0; i < 4; ++i)
    {
        RenderSurfaceBase* color = targets[i] != nullptr ? targets[i]->GetColorSurface() : nullptr;
        if (i == 3 && hdr)
            color = camera.color;
        else if (color != nullptr)
            cleared[clearedCount++] = color;
        if (color != nullptr)
            full[fullCount++] = color;
    }
    // When the camera clears nothing, depth and stencil stay out of the clear. The activation
    // flags must match: declaring depth as not needed would allow the contents that are to be kept
    // to be dropped.
    const int clearFlags = dontClear ? kGfxClearColor : kGfxClearAll;
    const int activate = dontClear ? kActivateClearedKeepDepth : kActivateCleared;
    // The shadow mask starts white while the other targets start black, and one clear call has one
    // colour, so the mask is bound and cleared alone. It joins `full` after slots 0 to 3 and so
    // becomes the last target of the set.
    if (targets[4] != nullptr)
    {
        RenderSurfaceBase* mask = targets[4]->GetColorSurface();
        full[fullCount++] = mask;
        SetDeferredTargets(1, &mask, camera.depth, targets[4], activate);
        device.Clear(clearFlags, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    }
    if (clearedCount == 0)
        return;
    SetDeferredTargets(clearedCount, cleared, camera.depth, targets[0], activate);
    device.Clear(clearFlags, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // Binds the whole set for drawing. The don't-care flags are gone, because the contents just
    // cleared must now survive. With neither HDR nor a mask both counts are equal and the right
    // set is already bound; with HDR and a mask it grows from three surfaces to five.
    if (fullCount > clearedCount)
        SetDeferredTargets(fullCount, full, camera.depth, targets[0], kActivateKeepViewport);
}
}  // namespace

// --- The split into parts ---------------------------------------------------------------------------

int RenderGBuffer(DeferredRenderLoop& loop, const DeferredCameraTarget& cameraTarget,
                  RenderTexture* targets[kMaxGBufferTargets], bool hdr, JobFence& classificationFence,
                  const DeferredRenderLoopScratch& classification)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassState& passState = GetShaderPassState();
    Camera* camera = loop.context->camera;
    device.SetOddNegativeScale(false);
    const DeviceStencilState* stencilState = device.CreateStencilState(MakeGBufferStencilState());

    TakeTargets(cameraTarget, hdr, classification.shadowMaskMode, targets);
    if (hdr && camera != nullptr)
    {
        // The camera's colour doubles as slot 3 here, so it gets the camera's own clear. This
        // comes before ClearTargets, which binds that surface later but does not clear it.
        RenderSurfaceBase* color = cameraTarget.color;
        SetDeferredTargets(1, &color, cameraTarget.depth, cameraTarget.texture, kActivateKeepViewport);
        camera->ClearCamera(false);
    }
    const bool dontClear = camera != nullptr && camera->GetClearFlags() == kCameraClearNothing;
    ClearTargets(cameraTarget, targets, hdr, dontClear);
    device.SetViewMatrix(loop.context->worldToCamera);
    RunDeferredCameraEvent(camera, kCameraEventBeforeGBuffer);

    if (LightmapSettings* lightmaps = GetLightmapSettings())
    {
        // Stored in the loop before any part starts, since all parts read the lightmap data from
        // there.
        loop.lightmapSettingsData = lightmaps->AcquireSharedData();
        loop.lightmapData = loop.lightmapSettingsData->GetRenderingData();
    }
    // The lightmaps this engine loads are stored plain: their decode values
    // are the default ones.
    loop.lightmapDecodeValues = kDefaultTextureDecodeValues;
    loop.dynamicLightmapDecodeValues = kDefaultTextureDecodeValues;

    const int count = int(loop.objects.size());
    const int jobs = std::max(1, device.GetDrawJobCount(count));
    // With 1000 objects, 4 jobs and a device minimum below 251, this gives 1000 / 4 + 1 = 251
    // objects per part and four parts: 0-251, 251-502, 502-753 and 753-1000. The added 1 also
    // keeps perJob above zero, so the division below is defined even without objects.
    const int perJob = std::max(device.GetMinRenderJobItems(), count / jobs + 1);
    // With no objects the sum gives 0 parts and is raised to one, whose begin and end are both 0.
    const int parts = std::max(1, (count + perJob - 1) / perJob);
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempJobAlloc);
    scratches.reserve(std::size_t(parts));
    for (int p = 0; p < parts; ++p)
    {
        // Each part gets a scratch of its own for what it changes while drawing; the loop is
        // shared between the parts, and the job reads it as const. The stencil state is created
        // once and used by all of them.
        auto* scratch = OMBRA_NEW(DeferredRenderLoopScratch, kMemTempJobAlloc)(loop, passState);
        scratch->stencilState = stencilState;
        scratch->begin = std::uint32_t(std::min(count, p * perJob));
        scratch->end = std::uint32_t(std::min(count, (p + 1) * perJob));
        scratch->shadowMaskMode = classification.shadowMaskMode;
        scratch->mainLightMode1 = classification.mainLightMode1;
        scratches.push_back(scratch);
    }
    device.ExecuteScratchArray(parts, &RenderGBufferJob, scratches.data(), &loop, classificationFence);
    RunDeferredCameraEvent(camera, kCameraEventAfterGBuffer);
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        device.ReleaseAsyncArg(scratch);
    // Slot 3 counts with or without HDR, so only the shadow mask changes the number.
    return targets[4] != nullptr ? 5 : 4;
}

// --- One part ---------------------------------------------------------------------------------------

namespace
{
// What must stay equal for consecutive objects to share a batch: material,
// pass, the key (sub-shader, mirroring, LOD-fade mode), the stencil
// reference, and the renderer's two lightmap indices.
struct GBufferDrawKey
{
    DrawStateKey state;
    std::uint32_t lightmapWord = 0;
};

GBufferDrawKey MakeDrawKey(const DrawItem& item, const VisibleRenderer& renderer, const ShaderLab::Pass& pass,
                           int subShader, std::uint32_t stencilRef)
{
    GBufferDrawKey key;
    key.state.material = item.materialData;
    key.state.pass = &pass;
    // The sub-shader takes the low 15 bits, bit 15 is mirroring, bit 16 any LOD fade and bit 17 a
    // negative one. Sub-shader 2, mirrored, with a fade of -0.5 gives 0x38002. The fade amount is
    // not part of the key; it is applied per object through LODFadeState.
    key.state.drawKey = (std::uint32_t(subShader) & 0x7FFFu) | ((renderer.transformType & 4) != 0 ? 1u << 15 : 0u) |
                        (renderer.lodFade != 0.0f ? 1u << 16 : 0u) | (renderer.lodFade < 0.0f ? 1u << 17 : 0u);
    key.state.stencilRef = std::int32_t(stencilRef);
    // The baked index sits in the low half and the dynamic one in the high half: indices 3 and 1
    // give 0x00010003.
    key.lightmapWord =
        std::uint32_t(renderer.settings.lightmapIndex) | (std::uint32_t(renderer.settings.lightmapIndexDynamic) << 16);
    return key;
}

bool SameKey(const GBufferDrawKey& a, const GBufferDrawKey& b)
{
    return CompareDrawState(a.state, b.state) == 0 && a.lightmapWord == b.lightmapWord;
}

// With deferred reflections both probe slots hold the black cube: the
// reflection pass draws the probes over the G-buffer instead.
ReflectionProbeRecord BlackReflectionRecord()
{
    ReflectionProbeRecord record;
    const Cubemap* blackCube = GetBuiltinTextures().blackCube;
    record.texture0 = record.texture1 = blackCube != nullptr ? std::int32_t(blackCube->GetTextureID()) : 0;
    return record;
}

void ResetObjectValues(BuiltinShaderParamValues& values, Vector4f& lastOcclusion)
{
    // Writes the defaults straight into the device's block and sets lastOcclusion to the same
    // zeros, so that the remembered value matches what the device holds. If the two differed,
    // SetObjectProbeOcclusion could skip a write that is needed.
    const DeferredBuiltinIndices& b = GetDeferredBuiltins();
    values.GetVector(b.lightmapST) = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    values.GetVector(b.dynamicLightmapST) = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    values.GetVector(b.lodFade) = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    values.GetVector(b.probesOcclusion) = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    lastOcclusion = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
}
}  // namespace

// Draws the objects at positions begin to end of the object order. For each one it applies the
// per-object values, then walks the deferred passes of its sub-shader, starts a new batch when the
// state has to change and adds the mesh to the batcher.
void RenderGBufferJob(GfxDeviceAsyncCommand::ArgScratch* scratchArg, GfxDeviceAsyncCommand::Arg* loopArg)
{
    auto& scratch = static_cast<DeferredRenderLoopScratch&>(*scratchArg);
    const auto& loop = static_cast<const DeferredRenderLoop&>(*loopArg);
    GfxDevice& device = *scratch.device;
    ShaderPassState& passContext = scratch.passContext;
    const RenderLoopContext& context = *loop.context;
    const VisibleRenderer* renderers = context.GetRenderers();
    const LightingEnvironment& environment = loop.lightingEnvironment;
    const bool useReflections = (loop.loopFlags & kDeferredUseReflections) != 0;

    SetLightmapDecodeValues(loop.lightmapDecodeValues, loop.dynamicLightmapDecodeValues, passContext.properties);
    ObjectBatcher batcher(device, renderers, (loop.loopFlags & kDeferredAllowBatching) != 0, true);
    LightmapScaleOffsetState lightmapScaleOffset(batcher);
    LODFadeState lodFade(batcher);
    LightProbeState lightProbes(batcher);
    ProbeVolumeState probeVolumes(batcher);
    ReflectionProbeState reflectionProbes(batcher);
    Vector4f lastOcclusion;
    ResetObjectValues(device.GetBuiltinParamValues(), lastOcclusion);
    static const ReflectionProbesCullingData s_NoProbes;
    const ReflectionProbesCullingData& probeData =
        context.visibleList != nullptr ? context.visibleList->reflectionProbes : s_NoProbes;
    // Applied once for the whole part: with deferred reflections the loop below never touches the
    // reflection probes again.
    if (useReflections)
        reflectionProbes.Apply(BlackReflectionRecord());
    ReflectionProbeBlend reflection;

    GBufferDrawKey current;
    bool haveKey = false;
    for (std::uint32_t i = scratch.begin; i < scratch.end; ++i)
    {
        // begin and end are positions in objectOrder, not in the object list, so neighbouring
        // parts continue one another in sorted order.
        const DrawItem& item = loop.objects[loop.objectOrder[i]];
        const VisibleRenderer& renderer = renderers[item.rendererIndex];
        const int subShaderIndex = GetDeferredSubShader(item, kDeferredShadingPassType);
        if (subShaderIndex < 0 || (loop.objectFlags[i] & kDeferredObjectForward) != 0)
            continue;
        const SharedMaterialData& material = *item.materialData;
        const ShaderLab::RuntimeShader* shader = material.m_ResolvedShader->GetRuntimeShader();
        if (subShaderIndex >= shader->GetSubShaderCount())
            continue;

        lightmapScaleOffset.Apply(renderer);
        lodFade.Apply(renderer.lodFade);
        const bool usesProbes = RendererUsesLightProbes(renderer, environment.hasLightProbes, false);
        SetObjectSphericalHarmonics(lightProbes, environment, renderer, usesProbes);
        if (environment.hasLightProbes)
            probeVolumes.Apply(renderer.probes.lightProbeProxyVolumeIndex, nullptr, 0);
        // Probe occlusion is wanted only for an object that is lit by probes, has no baked
        // lightmap and is drawn while a shadow mask target exists. Any other object gets full
        // white.
        SetObjectProbeOcclusion(batcher, lastOcclusion, environment, renderer,
                                renderer.settings.lightmapIndex == kNoLightmapIndex && usesProbes &&
                                    scratch.shadowMaskMode == kShadowMaskTarget);
        if (!useReflections)
        {
            GetRendererReflectionProbeBlend(probeData, renderer, probeData.defaultBlend, reflection);
            reflectionProbes.Apply(MakeReflectionProbeRecord(reflection));
        }

        // Neither probes nor a baked lightmap light the object: indices above kLastLightmapIndex
        // name no real lightmap. The result sets the no-lightmap stencil bit and decides below
        // whether a request for instancing is kept.
        const bool unlit = !usesProbes && renderer.settings.lightmapIndex > kLastLightmapIndex;
        const bool within = (loop.objectFlags[i] & kDeferredObjectInShadowDistance) != 0;
        const std::uint32_t stencilRef = MakeGBufferStencilRef(
            unlit, within, GetLayerStencilMask(loop.layerStencilMap, std::uint32_t(renderer.layer)));
        std::uint32_t batchFlags = renderer.batchingFlags;
        if (!unlit)
            batchFlags &= ~std::uint32_t(kInstancingRequestInstancing);  // per-object lighting: no instancing

        const ShaderLab::SubShader& subShader = shader->GetSubShader(subShaderIndex);
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            ShaderLab::Pass& pass = *subShader.GetPass(p);
            if (pass.m_State.m_LightMode != kLightModeDeferred ||
                IsLightModeDisabled(material.m_DisabledPassTags, kLightModeDeferred))
                continue;
            const GBufferDrawKey key = MakeDrawKey(item, renderer, pass, subShaderIndex, stencilRef);
            // A batch goes on only while the key is equal and the batcher accepts the renderer,
            // which it signals with 0. haveKey covers the first draw, when `current` holds nothing
            // to compare with.
            if (!haveKey || !SameKey(key, current) || CanJoinCurrentBatch(batcher, renderer, batchFlags) != 0)
            {
                // What is queued belongs to the old state, so it has to be drawn before any
                // keyword, lightmap or stencil value below changes.
                batcher.Flush();
                current = key;
                haveKey = true;
                // The LOD fade, lightmap and shadow mask calls edit the pass context's keywords,
                // so they come before ApplyShaderPass, which is given that context.
                SetLODFadeKeywords(passContext, LODFadeMode(renderer.lodFade));
                ObjectBatcher::SetMirrored(device, (renderer.transformType & 4) != 0);
                SetRendererLightmaps(loop.lightmapData, renderer.settings.lightmapIndex,
                                     renderer.settings.lightmapIndexDynamic, passContext.keywords);
                if (scratch.shadowMaskMode == kShadowMaskTarget)
                    SetRendererShadowMask(IsLightmapIndex(renderer.settings.lightmapIndex), loop.lightmapData,
                                          renderer.settings.lightmapIndex, passContext.keywords);
                batcher.ApplyShaderPass(passContext, material, nullptr, pass, p, batchFlags, false);
                // The reference is part of the draw key, so objects that share a batch share this
                // value too. The device's global bits are added on top of it.
                device.SetStencilState(scratch.stencilState, int(stencilRef) | device.GetGlobalStencilRefBits());
            }
            batcher.Add(item.rendererIndex, item.subMesh);
        }
    }
    // The loop flushes only when a new batch starts, so the last batch is still queued here.
    batcher.End();
    // The last pass may have left instancing on; switching it off keeps it from carrying over to
    // whatever uses this context next.
    passContext.keywords.Disable(kKeywordInstancingOn);
}

// --- The per-object probe values -------------------------------------------------------------------

void SetObjectSphericalHarmonics(LightProbeState& state, const LightingEnvironment& environment,
                                 const VisibleRenderer& renderer, bool usesProbes)
{
    static const float s_Zero[27] = {};
    // An object without probe lighting gets the scene's ambient coefficients. One that uses probes
    // but has no coefficients gets zeros, which is no probe light at all, rather than the ambient.
    // The 27 floats are nine coefficients for each of three colour channels.
    if (!usesProbes)
        state.Apply(environment.ambientSH);
    else
        state.Apply(renderer.probes.lightProbeCoefficients != nullptr ? renderer.probes.lightProbeCoefficients
                                                                      : s_Zero);
}

void SetObjectProbeOcclusion(ObjectBatcher& batcher, Vector4f& last, const LightingEnvironment& environment,
                             const VisibleRenderer& renderer, bool wanted)
{
    // White means unoccluded and is also the result when the lookup fails or the scene has no
    // probe occlusion.
    Vector4f occlusion(1.0f, 1.0f, 1.0f, 1.0f);
    if (wanted && environment.hasProbeOcclusion && environment.lightProbes != nullptr)
    {
        // The node keeps its cell; the lookup from it lands at once.
        LightProbeInterpolation at;
        if (environment.lightProbes->Interpolate(renderer.worldAABB.m_Center, renderer.probes.lightProbeTetrahedron,
                                                 at))
            occlusion = environment.lightProbes->GetOcclusion(at, -1);
    }
    // Compares squared lengths, so 1e-10 stands for a difference of 0.00001. `last` is the value
    // last written, not that of the previous object, so small steps add up: with steps of 0.000004
    // in one channel, the third object reaches 0.000012 and is written. After a reset to zeros,
    // white differs by 4 and is written at once.
    const Vector4f d = occlusion - last;
    if (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w <= 1e-10f)
        return;
    // The value is shared by the whole batch, so objects already queued must be drawn before it
    // changes.
    batcher.Flush();
    last = occlusion;
    batcher.GetSheet().SetVectorValue(
        std::int32_t(kBuiltinVectorTag | std::uint32_t(GetDeferredBuiltins().probesOcclusion)), occlusion);
}
