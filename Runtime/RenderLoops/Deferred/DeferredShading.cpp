// The deferred shading path, in the order it runs: the built-in values and
// the layer stencil map; the light list; targets; the loop and its scratch;
// the sort and classification jobs; the steps after the G-buffer (forward
// casters into depth, the depth copy, the depth-normals texture, the final
// pass); the entry.

#include "Runtime/RenderLoops/Deferred/DeferredShading.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Cameras/Camera/Blit.h"
#include "Runtime/Cameras/Camera/BuiltinShaderMaterials.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/RenderLoops/Common/EngineSort.h"
#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"
#include "Runtime/RenderLoops/Deferred/DeferredBuiltins.h"
#include "Runtime/RenderLoops/Deferred/DeferredGBuffer.h"
#include "Runtime/RenderLoops/Deferred/DeferredLights.h"
#include "Runtime/RenderLoops/Deferred/DeferredReflections.h"
#include "Runtime/RenderLoops/Passes/DepthReplacementPasses.h"
#include "Runtime/RenderLoops/Shadows/ShadowCulling.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"

// --- The built-in values and the layer stencil map -------------------------------------------------

DeferredBuiltinIndices::DeferredBuiltinIndices()
{
    // Each lookup by name stores where the value sits among the device's built-in parameters. The
    // later steps pass these stored indices to GetVector, so no name has to be searched for while
    // drawing.
    FindBuiltinVector("ombra_Ambient", &ambient);
    FindBuiltinVector("ombra_LightmapFade", &lightmapFade);
    FindBuiltinVector("ombra_ShadowFadeCenterAndType", &shadowFadeCenterAndType);
    FindBuiltinVector("_LightShadowData", &lightShadowData);
    FindBuiltinVector("_LightPositionRange", &lightPositionRange);
    FindBuiltinVector("_ShadowOffsets0", &shadowOffsets0);
    FindBuiltinVector("ombra_LightmapST", &lightmapST);
    FindBuiltinVector("ombra_DynamicLightmapST", &dynamicLightmapST);
    FindBuiltinVector("ombra_LODFade", &lodFade);
    FindBuiltinVector("ombra_ProbesOcclusion", &probesOcclusion);
    FindBuiltinVector("ombra_WorldTransformParams", &worldTransformParams);
    FindBuiltinMatrix("ombra_WorldToLight", &worldToLight);
    FindBuiltinMatrix("ombra_WorldToShadow0", &worldToShadow0);
}

// The lookups run once, on the first call, because the indices live in a function-local static;
// C++ makes concurrent first callers wait until its constructor has finished.
const DeferredBuiltinIndices& GetDeferredBuiltins()
{
    static const DeferredBuiltinIndices s_Indices;
    return s_Indices;
}

void RunDeferredCameraEvent(Camera* camera, int event)
{
    if (camera != nullptr)
        camera->RunCameraCommandBuffers(event, GetShaderPassState());
}

// Gives the excluded layers stencil bits from 3 down to 0, lowest layer first. With layers 5 and 8
// excluded (mask 0x120), layer 5 gets bit 3, layer 8 gets bit 2, and the other layers keep -1.
void BuildLightLayerStencilMap(LightLayerStencilMap& map, std::uint32_t excludedLayers)
{
    map.excludedLayers = excludedLayers;
    map.excludedCount = 0;
    int nextBit = 3;
    for (std::uint32_t layer = 0; layer < 32; ++layer)
    {
        map.stencilBit[layer] = -1;
        if ((excludedLayers & (1u << layer)) == 0)
            continue;
        // The count goes on after the bits run out: with six excluded layers it reads 6, while
        // only the four lowest of them own a bit.
        ++map.excludedCount;
        if (nextBit >= 0)
            map.stencilBit[layer] = nextBit--;
    }
}

// Finds the layers that at least one light leaves out, by intersecting the culling masks and
// inverting the result. Masks 0xFFFFFFFF and 0xFFFFFFDF intersect to 0xFFFFFFDF, so the answer is
// 0x20, layer 5. An empty list excludes nothing.
std::uint32_t ComputeExcludedLightLayers(const VisibleLightList& lights)
{
    std::uint32_t lit = 0xFFFFFFFFu;
    // A light with an empty mask is passed over; otherwise that one light would clear the
    // intersection and turn all 32 layers into excluded ones.
    for (std::size_t i = 0; i < lights.size(); ++i)
        if (lights[i].cullingMask != 0)
            lit &= lights[i].cullingMask;
    return ~lit;
}

// Turns the layer's bit number into a mask: bit 3 gives 8. A layer without a bit, or a number
// outside 0 to 31, gives 0, so the result can be OR-ed in without a test.
std::uint32_t GetLayerStencilMask(const LightLayerStencilMap& map, std::uint32_t layer)
{
    if (layer >= 32 || map.stencilBit[layer] < 0)
        return 0;
    return 1u << map.stencilBit[layer];
}

// Collects the stencil bits of the layers this light must not touch. With layers 5 and 8 mapped to
// bits 3 and 2, a light whose mask lacks only layer 5 gets 8, and one that lacks both gets 8 | 4 =
// 12. A layer without a bit adds nothing.
std::uint32_t GetExcludedLayerStencilMask(const LightLayerStencilMap& map, std::uint32_t cullingMask)
{
    std::uint32_t mask = 0;
    const std::uint32_t excluded = map.excludedLayers & ~cullingMask;
    for (std::uint32_t layer = 0; layer < 32; ++layer)
        if ((excluded & (1u << layer)) != 0)
            mask |= GetLayerStencilMask(map, layer);
    return mask;
}

// --- The light list ------------------------------------------------------------------------------

int GetDeferredLightmapMode(const VisibleLight& light)
{
    switch (light.bakeMode)
    {
    case kLightBakeModeBaked: return 1;
    case kLightBakeModeMixed: return 2;
    default: return 0;
    }
}

namespace
{
// Missing quality settings count as shadows off, so no shadow map job is prepared then.
bool QualityLevelHasShadows()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().shadows != 0;
}

// Builds one light's entry, which points at the visible light rather than copying it; the visible
// light list must therefore stay unchanged for as long as the entries are used.
DeferredLightEntry MakeLightEntry(const VisibleLight& light, CullResults& results, ShadowMapCache* cache,
                                  const MinMaxAABB& receiverBounds, bool shadows)
{
    DeferredLightEntry entry;
    entry.light = &light;
    entry.lightmapMode = GetDeferredLightmapMode(light);
    entry.cached = cache != nullptr ? cache->Find(std::uint32_t(light.light->ownerInstanceID)) : nullptr;
    const int slot = light.castsShadows ? light.occlusionChannel : -1;
    // No job is prepared when the cache already holds a map for the light, when the light has no
    // valid slot among the shadowed lights, or when the quality level turns shadows off. The entry
    // is still returned, so the light itself is kept.
    if (entry.cached != nullptr || slot < 0 || std::size_t(slot) >= results.shadowedLights.size() || !shadows)
        return entry;
    ShadowedLight& culled = *results.shadowedLights[std::size_t(slot)];
    // The light's own culling may still be running on a worker; wait for it before preparing a job
    // from the cull results.
    SyncFence(culled.fence);
    entry.job = PrepareShadowMapJob(results, light, receiverBounds);
    return entry;
}
}  // namespace

// Splits the visible lights into the main light and the rest. Receiver bounds must be final before
// the call, because they are handed to each shadow map job as it is prepared.
void BuildDeferredLightList(DeferredLightList& list, const VisibleLightList& lights, CullResults& results,
                            ShadowMapCache* cache, const MinMaxAABB& receiverBounds)
{
    list.entries.clear();
    list.mainLight = DeferredLightEntry();
    const bool shadows = QualityLevelHasShadows();
    for (std::size_t i = 0; i < lights.size(); ++i)
    {
        const VisibleLight& light = lights[i];
        if (light.light == nullptr)
            continue;
        // The main light, when there is one, sits at index 0 and is taken whether or not it is
        // flagged visible; the other lights need the flag. If index 0 has no light, the main entry
        // stays empty.
        if (i == 0 && lights.hasMainLight)
            list.mainLight = MakeLightEntry(light, results, cache, receiverBounds, shadows);
        else if (light.visible)
            list.entries.push_back(MakeLightEntry(light, results, cache, receiverBounds, shadows));
    }
}

// Gives back the shadow map jobs and empties the list. Each job pointer is cleared after its
// release, so a second call finds nothing to release. Cached maps are not released here.
void ReleaseDeferredLightList(DeferredLightList& list)
{
    const auto release = [](DeferredLightEntry& entry) {
        if (entry.job != nullptr)
            ReleaseSharedObject(entry.job, kMemTempJobAlloc);
        entry.job = nullptr;
    };
    for (DeferredLightEntry& entry : list.entries)
        release(entry);
    release(list.mainLight);
    list.entries.clear();
    list.mainLight = DeferredLightEntry();
}

// --- Targets ---------------------------------------------------------------------------------------

DeferredCameraTarget GetDeferredCameraTarget(Camera& camera)
{
    // A null texture in the result means the back buffer; later steps pass it on as it is and take
    // the surfaces from the other fields.
    DeferredCameraTarget target;
    GfxDevice& device = GetGfxDevice();
    target.texture = camera.GetCurrentTargetTexture();
    if (target.texture != nullptr)
    {
        // A render texture may not have its GPU surfaces yet, and the surfaces read next have to
        // exist, so it is created first.
        if (!target.texture->IsCreated())
            target.texture->Create();
        target.color = target.texture->GetColorSurface();
        target.depth = target.texture->GetDepthSurface();
        target.width = target.texture->GetDataWidth();
        target.height = target.texture->GetDataHeight();
        return target;
    }
    target.color = device.GetBackBufferColorSurface().object;
    target.depth = device.GetBackBufferDepthSurface().object;
    const RectInt pixels = camera.GetPixelRect();
    // The back buffer's own size wins; the camera's pixel rectangle is used only when there is no
    // back buffer colour surface to ask.
    target.width = target.color != nullptr ? target.color->width : pixels.width;
    target.height = target.color != nullptr ? target.color->height : pixels.height;
    return target;
}

// Takes a temporary texture from a slot of the current camera stack. It answers null without a
// registry or a stack, or when the texture can't be had or created, so callers must test the
// result. The callers here don't hand the texture back themselves.
RenderTexture* GetDeferredTemporary(int slot, int width, int height, int depthFormat, int colorFormat, int readWrite,
                                    const char* name)
{
    CameraRegistry* registry = GetCameraRegistry();
    CameraStackState* stack = registry != nullptr ? registry->GetCurrentCameraStack() : nullptr;
    if (stack == nullptr)
        return nullptr;
    RenderTexture* texture =
        GetTemporaryBuiltinTexture(*stack, slot, width, height, depthFormat, colorFormat, 0, readWrite, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(0);
    texture->ApplySettings();
    return texture->Create() ? texture : nullptr;
}

void SetDeferredTargets(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* texture,
                        int flags)
{
    RenderTexture::SetActiveSurfaces(count, colors, depth, texture, 0, -1, 0, flags);
}

// --- The loop and its scratch ----------------------------------------------------------------------

DeferredRenderLoop::DeferredRenderLoop(RenderLoopContext& loopContext) : context(&loopContext)
{
    // The loop keeps a reference to the context because its jobs read the renderers through it;
    // the destructor drops that reference.
    context->AddRef();
}

DeferredRenderLoop::~DeferredRenderLoop()
{
    // Both jobs work on this object's arrays, so they must have ended before any member goes away.
    // The context is released last, as the jobs read through it too.
    SyncFence(classifyFence);
    SyncFence(sortFence);
    if (lightmapSettingsData != nullptr)
        ReleaseSharedObjectVirtual(lightmapSettingsData);
    ReleaseSharedObject(context, kMemTempJobAlloc);
}

// Copies the pass state so that the scratch has its own, and holds a reference to the loop, which
// the classification job reaches through loopRef.
DeferredRenderLoopScratch::DeferredRenderLoopScratch(DeferredRenderLoop& loop, const ShaderPassState& source)
    : loopRef(&loop)
{
    CopyShaderPassState(passContext, source);
    loop.AddRef();
}

DeferredRenderLoopScratch::~DeferredRenderLoopScratch()
{
    Finish();
}

// Drops the reference to the loop once; loopRef is cleared, so calling this by hand and again from
// the destructor releases only once.
void DeferredRenderLoopScratch::Finish()
{
    if (loopRef != nullptr)
        ReleaseSharedObject(loopRef, kMemTempJobAlloc);
    loopRef = nullptr;
}

// --- The sort and classification jobs --------------------------------------------------------------

bool UsesOpaqueDistanceSort(int cameraOpaqueSortMode, bool gpuRemovesHiddenSurfaces)
{
    // Mode 1 forces the distance sort and mode 0 leaves it to the GPU: it is used unless the
    // hardware removes hidden surfaces itself, where drawing near objects first saves little
    // shading. Any other mode turns it off.
    if (cameraOpaqueSortMode == 1)
        return true;
    return cameraOpaqueSortMode == 0 && !gpuRemovesHiddenSurfaces;
}

bool GpuRemovesHiddenSurfaces()
{
    // Every GPU that runs the Metal back end (Apple's), and the PowerVR ones
    // under OpenGL ES, sort fragments themselves before shading them.
    GfxDevice* device = GetUncheckedGfxDevice();
    const bool metal = device != nullptr && device->GetRenderer() == kGfxRendererMetal;
    return metal || GetGraphicsCaps().gles.isPowerVRGpu;
}

// Without shadow mask lights there is nothing to store. With them, the mask needs a fifth colour
// target: a GPU with 8 targets answers kShadowMaskTarget, one with 4 answers kShadowMaskForward,
// which makes the classification send lightmapped objects to the forward list.
int ChooseShadowMaskMode(bool shadowMaskFlags, int colorTargetCount)
{
    if (!shadowMaskFlags)
        return kShadowMaskNone;
    return colorTargetCount >= 5 ? kShadowMaskTarget : kShadowMaskForward;
}

bool IsWithinDeferredShadowDistance(float viewDepth, const AABB& bounds, const Vector3f& viewAxis, float shadowDistance)
{
    // A centre already inside the distance settles it without the box projection below.
    if (viewDepth <= shadowDistance)
        return true;
    const Vector3f& e = bounds.m_Extent;
    // Projects the box's half size onto the view axis; the absolute values make the axis's sign
    // irrelevant. At depth 55 with a reach of 10 the nearest point lies at 45, so the object
    // counts as within a distance of 50 although its centre does not.
    const float reach = std::fabs(e.x * viewAxis.x) + std::fabs(e.y * viewAxis.y) + std::fabs(e.z * viewAxis.z);
    return viewDepth - reach <= shadowDistance;
}

// Sorts the loop's own copy of the items in place, so the classification must wait for this job:
// it refers to items by their sorted position.
void SortDeferredObjects(void* userData)
{
    DeferredRenderLoop& loop = *static_cast<DeferredRenderLoop*>(userData);
    SortWithEngineSort(loop.objects.begin(), loop.objects.end(),
                       OpaqueDrawItemOrder{loop.context->GetRenderers(), loop.distanceSort});
}

namespace
{
// Answers null when the item has no material data, no shader, no runtime shader or one without
// subshaders, so that callers need a single test and may index a subshader afterwards.
const ShaderLab::RuntimeShader* RuntimeShaderOf(const DrawItem& item)
{
    const Shader* shader = item.materialData != nullptr ? item.materialData->m_ResolvedShader : nullptr;
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr && runtime->GetSubShaderCount() > 0 ? runtime : nullptr;
}
}  // namespace

bool ReceivesDeferredShadows(const VisibleRenderer& renderer)
{
    return (renderer.settings.rendererFlags & kReceiveShadowsBit) != 0;
}

// A subshader already chosen for the item wins, and the pass type is then not consulted. Otherwise
// the shader's table for the pass type decides; -1 means none, which the classification takes as a
// reason to draw the object forward.
int GetDeferredSubShader(const DrawItem& item, int passType)
{
    if (item.subShaderIndex >= 0)
        return item.subShaderIndex;
    const ShaderLab::RuntimeShader* runtime = RuntimeShaderOf(item);
    return runtime != nullptr ? runtime->m_SubShaderForPassType[passType] : -1;
}

// Runs as a job over the sorted items: records which lie within the shadow distance, grows the
// bounds of the shadow receivers, and appends to the forward list what can't go through the
// G-buffer. The main thread may read these results only after syncing the classify fence.
void ClassifyDeferredObjects(void* userData)
{
    const DeferredRenderLoopScratch& scratch = *static_cast<DeferredRenderLoopScratch*>(userData);
    DeferredRenderLoop& loop = *scratch.loopRef;
    const VisibleRenderer* renderers = loop.context->GetRenderers();
    const std::size_t count = loop.objects.size();
    // An item is appended at most once, so room for all of them means the list can't reallocate
    // while the job fills it.
    loop.forwardList->reserve(loop.forwardList->size() + count);
    std::atomic_ref<std::uint8_t>(loop.forwardReceiversInRange).store(0);
    loop.objectFlags.resize_initialized(count, 0);
    bool forwardReceivers = false;
    for (std::uint32_t i = scratch.begin; i < scratch.end; ++i)
    {
        // The flags below are stored under i, the place in the draw order, not under the item's
        // index in the objects array.
        const DrawItem& item = loop.objects[loop.objectOrder[i]];
        const VisibleRenderer& renderer = renderers[item.rendererIndex];
        const int subShader = GetDeferredSubShader(item, kDeferredShadingPassType);
        const bool within =
            IsWithinDeferredShadowDistance(item.viewDepth, renderer.worldAABB, loop.viewAxis, loop.shadowDistance);
        const bool receiverInRange = within && ReceivesDeferredShadows(renderer);
        if (within)
            loop.objectFlags[i] = kDeferredObjectInShadowDistance;
        // Receivers count towards the bounds whether they are drawn deferred or forward, since
        // shadow maps have to cover both.
        if (receiverInRange)
            loop.receiverBounds.Encapsulate(MinMaxAABB(renderer.worldAABB));
        // The shader has no subshader for the deferred pass, so the object can only be drawn
        // forward, whatever its lighting.
        if (subShader < 0)
        {
            forwardReceivers |= receiverInRange;
            loop.forwardList->push_back(item);
            continue;
        }
        const bool probes = RendererUsesLightProbes(renderer, loop.lightingEnvironment.hasLightProbes, false);
        // Indices from 0xFFFE up do not name a lightmap, so such an object counts as lightmapped
        // only below that value.
        const bool lightmapped = renderer.settings.lightmapIndex < 0xFFFE;
        // Two cases force a deferred-capable object forward: it takes baked light (lightmap or
        // probes) while the main light's lightmap mode is 1, or it has a lightmap index while the
        // shadow mask has no G-buffer target to go to.
        const bool forward =
            ((lightmapped || probes) && scratch.mainLightMode1) ||
            (renderer.settings.lightmapIndex != kNoLightmapIndex && scratch.shadowMaskMode == kShadowMaskForward);
        if (!forward)
            continue;
        forwardReceivers |= receiverInRange;
        loop.forwardList->push_back(item);
        loop.objectFlags[i] |= kDeferredObjectForward;
    }
    // The finding is gathered in a local and stored once at the end; the light step later uses it
    // to know that forward objects need shadows too.
    if (forwardReceivers)
        std::atomic_ref<std::uint8_t>(loop.forwardReceiversInRange).store(1);
}

// --- The steps after the G-buffer --------------------------------------------------------------------

namespace
{
// Looks at the shader's active subshader, not at the one chosen for the deferred pass.
bool HasShadowCasterPass(const DrawItem& item)
{
    const ShaderLab::RuntimeShader* runtime = RuntimeShaderOf(item);
    return runtime != nullptr && runtime->GetSubShader(runtime->m_ActiveSubShader).m_ShadowCasterPass >= 0;
}
}  // namespace

// Draws forward objects into the depth buffer, which the G-buffer pass left without them, so that
// shadows and depth readers see them as well. It leaves the given colour and depth surfaces bound;
// with nothing to draw it changes no target.
void RenderForwardCastersIntoDepth(RenderLoopContext& context, RenderTexture* target,
                                   const dynamic_array<DrawItem>& forwardObjects, RenderSurfaceBase* colorSurface,
                                   RenderSurfaceBase* depthSurface, bool depthTextureRequested)
{
    dynamic_array<DrawItem> casters(kMemTempJobAlloc);
    const VisibleRenderer* renderers = context.GetRenderers();
    // A requested depth texture must show all forward objects. If the depth serves only the main
    // light's shadows, objects that receive none, or have no shadow caster pass, can be left out.
    for (const DrawItem& item : forwardObjects)
        if (depthTextureRequested ||
            (ReceivesDeferredShadows(renderers[item.rendererIndex]) && HasShadowCasterPass(item)))
            casters.push_back(item);
    if (casters.empty())
        return;
    SetDeferredTargets(1, &colorSurface, depthSurface, target, kActivateKeepViewport);
    // None of the engine's back ends needs a depth bias for casters drawn
    // into the depth they were culled against.
    RenderDepthPassForList(casters, GetVisibleRenderers(context), ReplacementRecord{}, 0, GetShaderPassState());
}

// On the OpenGL back ends, copies the depth into a texture of its own so that it can be sampled
// while the original stays bound for testing. On other back ends, or if the copy can't be made,
// the caller's three values stay as they were.
void ResolveDeferredDepth(GfxDevice& device, int width, int height, int depthFormat, RenderTexture*& depthTexture,
                          TextureID& depthTextureID, bool& depthCopied)
{
    const GfxDeviceRenderer renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return;
    RenderTexture* copy = GetDeferredTemporary(kBuiltinDeferredDepth, width, height, depthFormat,
                                               int(RenderTextureFormat::Depth), kRTReadWriteLinear, "Deferred Depth");
    if (copy == nullptr)
        return;
    device.ResolveDepthIntoTexture(RenderSurfaceHandle(copy->GetColorSurface()),
                                   RenderSurfaceHandle(copy->GetDepthSurface()));
    depthTexture = copy;
    depthTextureID = copy->GetTextureID();
    depthCopied = true;
}

namespace
{
// The materials the deferred paths make once for the process, remembered by
// instance id (a material destroyed with the scene's objects, or an id that
// now names another object, is made anew).
Material* GetHiddenMaterial(std::int32_t& instanceID, const char* shaderName)
{
    // The id alone proves nothing, since it may now name another material; comparing the shader's
    // name catches that, and a mismatch falls through to making the material again.
    if (Material* material = PPtr<Material>(instanceID).Resolve())
        if (const Shader* shader = material->GetShader();
            shader != nullptr && std::strcmp(shader->GetName(), shaderName) == 0)
            return material;
    Material* slot = nullptr;
    Material* material = GetCachedBuiltinMaterial(slot, shaderName, nullptr);
    // If no material could be made the id becomes 0, and the next call tries again.
    instanceID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Binds the same texture under the current and the "last camera" name, so shaders that read either
// one find this camera's result.
void PublishTexture(ShaderPropertySheet& properties, const FastPropertyName& name, const FastPropertyName& lastName,
                    const RenderTexture& texture)
{
    const TextureBindingSource binding = MakeTextureBindingSource(texture);
    properties.SetTexture(name.index, &binding);
    properties.SetTexture(lastName.index, &binding);
}
}  // namespace

// Combines depth and normals into one temporary texture and publishes it. It answers null if the
// material or the texture is missing. It leaves that texture as the render target, so
// FinishDeferredRender, which binds the camera's target again, has to come after it.
RenderTexture* BuildDepthNormalsTexture(int width, int height)
{
    static std::int32_t s_MaterialID = 0;
    Material* material = GetHiddenMaterial(s_MaterialID, "Hidden/Internal-CombineDepthNormals");
    if (material == nullptr)
        return nullptr;
    RenderTexture* texture =
        GetDeferredTemporary(kBuiltinDepthNormals, width, height, 0, int(RenderTextureFormat::RGBA8),
                             kRTReadWriteLinear, "Camera DepthNormals");
    if (texture == nullptr)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    ShaderPassState& state = GetShaderPassState();
    RenderTexture::SetActive(texture);
    device.Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    BlitWithMaterial(state, nullptr, texture, 0, *material, 0, kBlitSetRenderTarget, -1);
    PublishTexture(state.properties, g_CameraModuleNames.cameraDepthNormalsTexture,
                   g_CameraModuleNames.lastCameraDepthNormalsTexture, *texture);
    return texture;
}

// Brings the accumulated light into the camera's colour target with the material's pass 1. The
// entry uses it only for cameras without high dynamic range.
void FinalDeferredPass(DeferredRenderLoop& loop, const DeferredCameraTarget& target, RenderTexture* lightTarget,
                       Material& material)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassState& state = GetShaderPassState();
    Camera* camera = loop.context->camera;
    // The last object drawn may have had a mirrored scale, which flips the winding; a full-screen
    // draw needs the normal one.
    device.SetOddNegativeScale(false);
    RenderSurfaceBase* color = target.color;
    SetDeferredTargets(1, &color, target.depth, target.texture, kActivateKeepViewport);
    // The flag is cleared for the full-screen draw and put back at the end, so the caller's mode
    // survives this pass.
    const int renderMode = device.GetRenderModeFlag();
    device.SetRenderModeFlag(0);
    const DeferredShadingPropertyIds& ids = g_RenderLoopPropertyIds.deferred;
    state.properties.SetFloat(ids.stencilNonBackground.index, float(kDeferredStencilGeometry));
    // Colour only: the G-buffer's depth and stencil are what this pass, the
    // skybox and the forward objects after it are drawn against.
    if (camera != nullptr)
        camera->ClearCamera(true);
    const Texture* lightBuffer = lightTarget;
    // Without a light target the pass still needs something to sample, so the built-in white
    // texture stands in.
    if (lightBuffer == nullptr)
        lightBuffer = GetBuiltinTextures().white;
    if (lightBuffer != nullptr)
    {
        const TextureBindingSource binding = MakeTextureBindingSource(*lightBuffer);
        state.properties.SetTextureWithScaleOffset(ids.lightBuffer.index, &binding, Vector2f(1.0f, 1.0f),
                                                   Vector2f(0.0f, 0.0f));
    }
    RunDeferredCameraEvent(camera, kCameraEventBeforeFinalPass);
    BlitWithMaterial(state, nullptr, target.texture, 0, material, 1, kBlitSetRenderTarget, -1);
    RunDeferredCameraEvent(camera, kCameraEventAfterFinalPass);
    device.SetRenderModeFlag(renderMode);
}

Material* GetDeferredShadingMaterial()
{
    return GetBuiltinShaderSettingsMaterial(kBuiltinShaderDeferred);
}

// --- The entry -----------------------------------------------------------------------------------------

const VisibleLightList& GetDeferredSceneLights(const RenderLoopContext& context, const CullResults& results)
{
    // The camera's own visible list wins over the culling results. The answer is a reference into
    // one of them, and the light entries built from it point there too, so neither may change
    // before the deferred path has ended.
    return context.visibleList != nullptr ? context.visibleList->visibleLights : results.visibleLights;
}

// Publishes the shadow fade centre and returns the fade values the light and lightmap steps use.
// With shadow casting off, the centre, the distance and the fade distance all stay 0.
Vector4f SetDeferredShadowFade(const RenderLoopContext& context, const CullResults& results)
{
    Vector4f fadeCenter(0.0f, 0.0f, 0.0f, 0.0f);
    float distance = 0.0f;
    float fadeDistance = 0.0f;
    if (results.shadowCastingEnabled)
        GetShadowFadeCenterAndType(results.shadowCullData, fadeCenter, distance, fadeDistance);
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.GetVector(GetDeferredBuiltins().shadowFadeCenterAndType) = fadeCenter;
    return CalculateLightShadowData(context.snapshot.farClip, 1.0f, distance, fadeDistance);
}

void SetDeferredAmbient()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    ColorRGBAf ambient = settings != nullptr ? settings->GetAmbientSkyColor() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    // The colour is stored in gamma space, so it must be converted when the project lights in
    // linear space.
    if (GetActiveColorSpace() == kLinearColorSpace)
        ambient = GammaToLinearSpace(ambient);
    GetGfxDevice().GetBuiltinParamValues().GetVector(GetDeferredBuiltins().ambient) =
        Vector4f(ambient.r, ambient.g, ambient.b, ambient.a);
}

// The entry calls this twice: one value holds while the G-buffer and reflections are drawn,
// another from the lights on.
void SetDeferredLightmapFade(const Vector4f& value)
{
    GetGfxDevice().GetBuiltinParamValues().GetVector(GetDeferredBuiltins().lightmapFade) = value;
}

// Tells whether the main light needs the scene's depth for its shadows. Both culling's verdict and
// the light's own setting must say it casts them; an empty list or a missing light answers false.
bool IsMainLightShadowedDirectional(const VisibleLightList& lights)
{
    if (!lights.hasMainLight || lights.size() == 0 || lights[0].light == nullptr)
        return false;
    const VisibleLight& main = lights[0];
    return main.type == kLightDirectional && main.castsShadows && main.light->CastsShadows();
}

void PublishDeferredDepthTexture(TextureID depthTextureID, int width, int height)
{
    ShaderPropertySheet& properties = GetShaderPassState().properties;
    // Shaders get the size of one texel along with the texture: 1920 pixels give about 0.00052. A
    // zero size yields 1 rather than a division by zero.
    const float texelWidth = width > 0 ? 1.0f / float(width) : 1.0f;
    const float texelHeight = height > 0 ? 1.0f / float(height) : 1.0f;
    for (const FastPropertyName* name : {&g_RenderLoopPropertyIds.deferred.cameraDepthTexture,
                                         &g_RenderLoopPropertyIds.deferred.lastCameraDepthTexture})
        properties.SetTexture2DById(name->index, std::int32_t(depthTextureID), width, height, texelWidth, texelHeight);
}

// Answers 0 when the camera draws to the back buffer or its texture has no bindable depth;
// ResolveDeferredDepth may then replace that with the id of its copy.
TextureID GetCameraDepthTextureID(const DeferredCameraTarget& target)
{
    if (target.texture != nullptr && target.texture->IsDepthTextureBound())
        return target.texture->GetSecondaryTextureID();
    return 0;
}

// Leaves the device ready for what is drawn after the deferred path: the camera's target bound
// with its viewport kept, the camera's view matrix set, and the mirrored-scale state, including
// the w that shaders read, back to normal.
void FinishDeferredRender(const RenderLoopContext& context, const DeferredCameraTarget& target)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* color = target.color;
    SetDeferredTargets(1, &color, target.depth, target.texture, kActivateKeepViewport);
    if (context.camera != nullptr && context.camera->GetClearStencilAfterLightingPass())
        device.Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    device.SetOddNegativeScale(false);
    device.GetBuiltinParamValues().GetVector(GetDeferredBuiltins().worldTransformParams).w = 1.0f;
}

namespace
{
// Batching is allowed when there are no build settings, but not while rendering runs in parallel.
bool BuildAllowsBatching(const ShaderPassState& state)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return (build == nullptr || build->GetEnableDynamicBatching()) && !state.parallelRendering;
}

// The classification scratch over every object, scheduled after the sort.
DeferredRenderLoopScratch* ScheduleClassification(DeferredRenderLoop& loop, const VisibleLightList& lights,
                                                  const ShaderPassState& state)
{
    auto* scratch = OMBRA_NEW(DeferredRenderLoopScratch, kMemTempJobAlloc)(loop, state);
    scratch->begin = 0;
    scratch->end = std::uint32_t(loop.objects.size());
    // The size is tested before lights[0] is read, as the main light flag alone does not prove
    // that the list holds an entry.
    scratch->mainLightMode1 = lights.hasMainLight && lights.size() > 0 && GetDeferredLightmapMode(lights[0]) == 1;
    scratch->shadowMaskMode = ChooseShadowMaskMode(lights.directionalShadowmask || lights.localShadowmask,
                                                   GetGraphicsCaps().renderTargetCount);
    ScheduleJobDepends(loop.classifyFence, &ClassifyDeferredObjects, scratch, loop.sortFence);
    return scratch;
}

// Target i goes to name i, so count must not exceed kMaxGBufferTargets. A null target is skipped,
// and its name keeps whatever was bound before.
void PublishGBuffer(RenderTexture* const targets[kMaxGBufferTargets], int count)
{
    const DeferredShadingPropertyIds& ids = g_RenderLoopPropertyIds.deferred;
    const FastPropertyName* names[kMaxGBufferTargets] = {&ids.cameraGBufferTexture0, &ids.cameraGBufferTexture1,
                                                         &ids.cameraGBufferTexture2, &ids.cameraGBufferTexture3,
                                                         &ids.cameraGBufferTexture4};
    ShaderPropertySheet& properties = GetShaderPassState().properties;
    for (int i = 0; i < count; ++i)
        if (targets[i] != nullptr)
        {
            const TextureBindingSource binding = MakeTextureBindingSource(*targets[i]);
            properties.SetTexture(names[i]->index, &binding);
        }
}
}  // namespace

// Runs the whole path for one camera and fills forwardObjects with what is left for the forward
// loop. Without a camera it returns an empty output and leaves that list alone.
DeferredPathOutput RunDeferredShading(RenderLoopContext& context, const dynamic_array<DrawItem>& opaqueObjects,
                                      dynamic_array<DrawItem>& forwardObjects, CullResults& results)
{
    DeferredPathOutput output;
    Camera* camera = context.camera;
    ShaderPassState& state = GetShaderPassState();
    // The steps below may switch keywords for their own draws; the set is put back at the end so
    // that later passes start from the caller's.
    const ShaderKeywordSet savedKeywords = state.keywords;
    Material* material = GetDeferredShadingMaterial();
    if (camera == nullptr)
        return output;
    if (material == nullptr)
    {
        // Nothing can be drawn deferred: the forward loop draws it all.
        forwardObjects.assign(opaqueObjects.begin(), opaqueObjects.end());
        return output;
    }
    GfxDevice& device = GetGfxDevice();

    // The loop, its objects and the sort and classification jobs.
    auto* loop = OMBRA_NEW(DeferredRenderLoop, kMemTempJobAlloc)(context);
    if (!BuildAllowsBatching(state))
        loop->loopFlags &= std::uint8_t(~kDeferredAllowBatching);
    // The items are copied because the sort job reorders them in place, and the caller's list must
    // keep its order.
    loop->objects.assign(opaqueObjects.begin(), opaqueObjects.end());
    loop->objectOrder.resize_uninitialized(loop->objects.size());
    // The order starts as the identity, since the sort moves the items themselves and leaves this
    // table alone.
    for (std::uint32_t i = 0; i < loop->objectOrder.size(); ++i)
        loop->objectOrder[i] = i;
    // The classification job writes straight into the caller's list, so the caller must not touch
    // it until the classify fence has been synced.
    loop->forwardList = &forwardObjects;
    loop->distanceSort = UsesOpaqueDistanceSort(camera->GetOpaqueSortMode(), GpuRemovesHiddenSurfaces());
    ScheduleJob(loop->sortFence, &SortDeferredObjects, loop);
    SnapshotLightingEnvironment(loop->lightingEnvironment, GetLightProbes(), 0, GetRenderSettingsPtr());
    const VisibleLightList& lights = GetDeferredSceneLights(context, results);
    // With shadow casting off the distance is 0, so only objects whose box reaches the camera's
    // plane still count as within it.
    loop->shadowDistance = results.shadowCastingEnabled ? results.shadowCullData.shadowDistance : 0.0f;
    const float* view = context.worldToCamera.GetPtr();
    // This is the third row of the column-major view matrix, the camera's z axis in world space.
    // It must be set, like the shadow distance and the lighting environment, before the
    // classification is scheduled, since that job reads all three.
    loop->viewAxis = Vector3f(view[2], view[6], view[10]);
    DeferredRenderLoopScratch* classification = ScheduleClassification(*loop, lights, state);

    // Shadow fade, ambient, the camera target, the layer map, reflections.
    const Vector4f shadowData = SetDeferredShadowFade(context, results);
    SetDeferredAmbient();
    const DeferredCameraTarget target = GetDeferredCameraTarget(*camera);
    BuildLightLayerStencilMap(loop->layerStencilMap, ComputeExcludedLightLayers(lights));
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    Material* reflections = GetBuiltinShaderSettingsMaterial(kBuiltinShaderDeferredReflections);
    // Reflections need a material and a shader mode other than 0; the flag set here is also what
    // later guards the use of the reflections pointer.
    if (reflections != nullptr && graphics != nullptr &&
        graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Mode != 0)
        loop->loopFlags |= kDeferredUseReflections;
    const bool hdr = camera->GetUsingHDR();
    // Only the first two fade values are real here, the others held at 1; the full set replaces
    // them before the lights are drawn.
    SetDeferredLightmapFade(Vector4f(shadowData.x, shadowData.y, 1.0f, 1.0f));

    // The G-buffer, then the classification's results.
    RenderTexture* gbuffer[kMaxGBufferTargets] = {};
    const int targetCount = RenderGBuffer(*loop, target, gbuffer, hdr, loop->classifyFence, *classification);
    output.depthTexture = gbuffer[0];
    // From here the forward list, the receiver bounds and the receiver flag are complete and may
    // be read on this thread.
    SyncFence(loop->classifyFence);
    // Flat receivers would give bounds without thickness: a ground plane at y = 0 becomes -0.01 to
    // 0.01. Bounds that are not valid are left as they are.
    if (loop->receiverBounds.IsValid())
    {
        loop->receiverBounds.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
        loop->receiverBounds.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
    }
    DeferredLightList lightList;
    // This has to follow the padding above, because the shadow map jobs take the bounds as they
    // are now.
    BuildDeferredLightList(lightList, lights, results, context.shadowMapCache, loop->receiverBounds);

    // Depth for the lights and the later passes.
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool depthRequested = (camera->GetDepthTextureMode() & kCameraDepthTexture) != 0;
    // The extra depth drawing is worth its cost only if somebody reads the result: the camera
    // asked for a depth texture, or the main light's shadows need it.
    if (caps.hasNativeDepthTexture && gbuffer[0] != nullptr &&
        (depthRequested || IsMainLightShadowedDirectional(lights)))
    {
        RenderForwardCastersIntoDepth(context, gbuffer[0], forwardObjects, gbuffer[0]->GetColorSurface(), target.depth,
                                      depthRequested);
        // The casters were drawn with the first G-buffer target's colour surface bound, so a
        // high-dynamic-range camera gets its own target back here; otherwise FinalDeferredPass
        // binds it later.
        if (hdr)
        {
            RenderSurfaceBase* color = target.color;
            SetDeferredTargets(1, &color, target.depth, target.texture, kActivateKeepViewport);
        }
    }
    TextureID depthTextureID = GetCameraDepthTextureID(target);
    const int depthFormat = target.texture != nullptr ? target.texture->GetDepthFormat() : 2;
    // This comes after the forward casters so that a copied depth contains them as well.
    ResolveDeferredDepth(device, target.width, target.height, depthFormat, output.depthTexture, depthTextureID,
                         output.depthCopied);
    if (caps.hasNativeDepthTexture)
        PublishDeferredDepthTexture(depthTextureID, target.width, target.height);
    // The targets are published before the reflections and lights, which sample them.
    PublishGBuffer(gbuffer, targetCount);

    // Reflections, lights, and the final pass of a low-dynamic-range camera.
    if ((loop->loopFlags & kDeferredUseReflections) != 0)
    {
        RenderTexture* reflectionTarget = RenderDeferredReflections(*loop, target, *reflections, hdr);
        CopyReflectionsToLightTarget(*loop, reflectionTarget, gbuffer[3], target, *reflections, hdr);
    }
    // The reflections are done, so the lights get the real fade values in all four components.
    SetDeferredLightmapFade(shadowData);
    DeferredLightTarget lightTarget{gbuffer[3], hdr ? target.color : nullptr, material, 0, hdr, false};
    RenderDeferredLights(*loop, lightList, target, gbuffer, shadowData, lightTarget,
                         std::atomic_ref<std::uint8_t>(loop->forwardReceiversInRange).load() != 0);
    // A high-dynamic-range camera needs no final pass, but command buffers attached to its two
    // events must still run, in the same order.
    if (hdr)
    {
        RunDeferredCameraEvent(camera, kCameraEventBeforeFinalPass);
        RunDeferredCameraEvent(camera, kCameraEventAfterFinalPass);
    }
    else
        FinalDeferredPass(*loop, target, gbuffer[3], *material);
    if ((camera->GetDepthTextureMode() & kCameraDepthNormalsTexture) != 0)
        output.depthNormalsTexture = BuildDepthNormalsTexture(target.width, target.height);

    // This comes after the last step that changes the render target, so that the camera's own
    // target is the one left bound.
    FinishDeferredRender(context, target);
    ReleaseDeferredLightList(lightList);
    // The classification scratch and the loop are handed to the device for release; the scratch
    // holds its own reference to the loop, so the loop can't go away before it.
    device.ReleaseAsyncArg(classification);
    device.ReleaseAsyncArg(loop);
    state.keywords = savedKeywords;
    return output;
}
