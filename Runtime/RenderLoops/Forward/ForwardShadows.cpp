// Forward loop shadows, in the order the loop calls them: collecting the
// lights; preparing their maps; rendering them; the receivers' set-up while
// drawing; giving the maps back.

#include "Runtime/RenderLoops/Forward/ForwardShadows.h"

#include <algorithm>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/RenderLoops/Batching/DynamicPropertySheet.h"
#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"
#include "Runtime/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/Shadows/ScreenSpaceShadows.h"
#include "Runtime/RenderLoops/Shadows/ShadowCulling.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapRendering.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

namespace
{
// The camera set-up flag of a pass that follows shadow rendering.
constexpr int kSetupAfterShadows = 4;

// Indices of the built-in shader values that shadow receivers read. They are looked up by name
// once, so the per-light code writes by index and does no string search.
struct ShadowReceiverBuiltinIndices
{
    ShadowReceiverBuiltinIndices()
    {
        FindBuiltinMatrix("ombra_WorldToShadow0", &worldToShadow0);
        FindBuiltinVector("_LightPositionRange", &lightPositionRange);
        FindBuiltinVector("_LightShadowData", &lightShadowData);
        FindBuiltinVector("ombra_LightmapFade", &lightmapFade);
        FindBuiltinVector("ombra_ShadowFadeCenterAndType", &fadeCenterAndType);
        FindBuiltinVector("_ShadowOffsets0", &shadowOffsets);
    }
    int worldToShadow0 = 0;
    int lightPositionRange = 0;
    int lightShadowData = 0;
    // Starts at -1, unlike the others, because SetupShadowedLight tests this index and writes the
    // vector only when it is 0 or more.
    int lightmapFade = -1;
    int fadeCenterAndType = 0;
    int shadowOffsets = 0;  // the first of four in a row
};

// The static inside is built on the first call, so the name lookups run then and not at program
// start-up. Later calls return the same object.
const ShadowReceiverBuiltinIndices& ReceiverBuiltins()
{
    static const ShadowReceiverBuiltinIndices s_Builtins;
    return s_Builtins;
}

// Follows two pointers without a test, so the record must already have its light. For the loop's
// main record that means checking mainShadowedLight first, as PrepareShadowMaps and
// RenderShadowMaps do.
const SharedLightData& LightData(const ForwardShadowedLight& shadowed)
{
    return *shadowed.light->light;
}

bool UsesPerRenderShadowMaps(const RenderLoopContext& context)
{
    return context.camera != nullptr && context.camera->UsesPerRenderShadowMaps();
}

// The light's shadow type as the loop draws it: soft only where soft
// shadows are on.
int LoopShadowType(const ForwardShaderRenderLoop& loop, const SharedLightData& light)
{
    const int type = light.shadows.type;
    // The && binds tighter than the ?:, so only type 2 without the soft flag is changed, to 1;
    // other types pass through. RenderShadowMaps has to set the flag before the first call, or
    // soft lights would be drawn as hard ones.
    return type == 2 && (loop.loopFlags & kForwardLoopSoftShadows) == 0 ? 1 : type;
}

// The light's shadow data vector for receivers and the screen-space pass.
Vector4f LightShadowData(const ForwardShaderRenderLoop& loop, const SharedLightData& light)
{
    Vector4f fadeCenter;
    float distance = 0.0f;
    float fadeDistance = 0.0f;
    const ShadowCullData* cullData = loop.shadowCullData;
    // Only the two distances are used here; the centre is an output the call requires, and
    // RenderShadowMaps writes it to the device itself. Without cull data both distances stay 0.
    if (cullData != nullptr)
        GetShadowFadeCenterAndType(*cullData, fadeCenter, distance, fadeDistance);
    return CalculateLightShadowData(loop.context->snapshot.farClip, light.shadows.strength, distance, fadeDistance);
}

// Takes the light's map from its cached data or renders it from its job,
// then collects a cascaded directional light's screen-space mask.
void RenderLightShadowMap(ForwardShaderRenderLoop& loop, ForwardShadowedLight& shadowed, ShaderPassState& passContext)
{
    RenderLoopContext& context = *loop.context;
    const SharedLightData& light = LightData(shadowed);
    const int shadowType = LoopShadowType(loop, light);
    const bool soft = (loop.loopFlags & kForwardLoopSoftShadows) != 0;
    ShaderKeywordSet& keywords = passContext.keywords;
    GfxDevice& device = GetGfxDevice();
    // The first keyword set is for drawing the map itself, so the screen-space argument is false.
    // The cascade branch below sets the keywords again with true before it collects the mask.
    SetShadowKeywords(keywords, light.type, shadowType, loop.shadowProjection, false, soft);
    device.SetViewMatrix(context.worldToCamera);

    // A cached map wins over a job. RenderShadowMaps skips records that have neither, so one of
    // the two branches below fills the data.
    const bool fromCache = shadowed.cached != nullptr;
    const bool perRender = UsesPerRenderShadowMaps(context);
    CachedShadowMap data;
    if (fromCache)
        data = *shadowed.cached;
    else if (shadowed.job != nullptr)
    {
        if (perRender && context.camera != nullptr)
        {
            // The camera carries the snapshot's matrices only while the map is drawn. They must be
            // put back straight after, or later users of the camera would see the snapshot's view
            // and projection.
            const SavedCameraMatrices saved = context.camera->SaveMatrices();
            context.camera->SetWorldToCameraMatrix(context.snapshot.worldToCamera);
            context.camera->SetProjectionMatrix(context.snapshot.projection);
            data.shadowMap = RenderShadowMap(*shadowed.job, passContext, 0);
            context.camera->RestoreMatrices(saved);
        }
        else
            data.shadowMap = RenderShadowMap(*shadowed.job, passContext, 0);
        // Brings the job's matrices and cascade values into the same structure a cache entry has,
        // so the rest of the function need not know where the map came from.
        CopyShadowMapData(*shadowed.job, data);
    }
    // These are the values for a light without a screen-space mask: the map itself and the first
    // matrix. The owned map stays null until this record has something to give back, so a map
    // taken from the cache is not released with the record.
    shadowed.shadowMap = data.shadowMap;
    shadowed.worldToShadow = data.worldToShadow[0];
    shadowed.ownedMap = nullptr;

    ShadowMapCache* cache = context.shadowMapCache;
    // The mask is collected only for a directional light with a map, on a tier with cascades. A
    // cached map is collected again only for a camera with per-render maps, because for such a
    // camera the cache holds the atlas, from which each render makes its own mask.
    if (light.type == kLightDirectional && data.shadowMap != nullptr && TierUsesCascadedShadowMaps() &&
        (perRender || !fromCache))
    {
        SetShadowKeywords(keywords, light.type, shadowType, loop.shadowProjection, true, soft);
        Vector4f spheres[kMaxShadowCascades];
        for (int i = 0; i < kMaxShadowCascades; ++i)
            spheres[i] = Vector4f(data.splitSpheres[i][0], data.splitSpheres[i][1], data.splitSpheres[i][2],
                                  data.splitSpheres[i][3]);
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        SetCascadeShaderGlobals(values, data.worldToShadow, data.setupValue0, data.splitDistances, spheres, keywords);
        values.GetMatrix(ReceiverBuiltins().worldToShadow0) = data.worldToShadow[0];
        // The collection pass reads this vector and the matrix above from the device's built-in
        // values, so both are written before CollectScreenSpaceShadows is called.
        device.GetBuiltinParamValues().GetVector(ReceiverBuiltins().lightShadowData) = LightShadowData(loop, light);
        // The collection takes over an atlas this loop rendered, unless the
        // cache keeps it for the next render of a per-render camera.
        const bool handOver = !fromCache && (!perRender || cache == nullptr);
        RenderTexture* mask = CollectScreenSpaceShadows(context, loop.screenWidth, loop.screenHeight, data.shadowMap,
                                                        handOver, shadowType, loop.shadowProjection, passContext, 0);
        // The mask replaces the atlas for receivers. If no mask came back the pointer is null, and
        // SetupShadowedLight then turns the shadow keywords off for this light.
        shadowed.shadowMap = mask;
        shadowed.screenSpace = mask != nullptr;
        // Once handed over, the atlas must not be cached or released here, so the data drops its
        // pointer to it. Per-render with a cache: the atlas is cached and the record owns the
        // mask. Per-render without a cache: the data's map becomes null and the record owns the
        // mask. Otherwise the mask takes the atlas's place in the data and goes to the cache, or
        // to the record if there is no cache.
        if (handOver)
            data.shadowMap = perRender ? nullptr : mask;
        if (perRender)
            shadowed.ownedMap = mask;
    }
    else
        ClearShadowKeywords(keywords);

    // A map rendered here goes to the cache; without one the record keeps it.
    if (!fromCache && data.shadowMap != nullptr)
    {
        // The key is the owner's instance ID with the same cast as the lookup in
        // PrepareShadowMaps; the two must stay alike or the map would not be found again. A map
        // given to the cache is not also recorded as owned, which would release it twice.
        if (cache != nullptr)
            cache->Insert(data, std::uint32_t(light.ownerInstanceID));
        else if (shadowed.ownedMap == nullptr)
            shadowed.ownedMap = data.shadowMap;
    }
    // Set even when no map resulted, which is why SetupShadowedLight tests the map pointer as
    // well.
    shadowed.rendered = true;
}
}  // namespace

void AddShadowedLight(const MinMaxAABB& receiver, const VisibleLight& light, const Matrix4x4f& worldToCamera,
                      dynamic_array<ForwardShadowedLight>& lights, float shadowDistance)
{
    // Lights are matched by address, so the visible lights must not move while items are being
    // collected. A light met again only grows its receiver bounds, which keeps one record per
    // light.
    for (ForwardShadowedLight& shadowed : lights)
        if (shadowed.light == &light)
        {
            shadowed.receiverBounds.Encapsulate(receiver);
            return;
        }
    if (light.type != kLightDirectional)
    {
        // Point lights reach as far as their range, the others (spot, area)
        // as far as their range too along the view.
        const Vector3f position(light.positionAndRange.x, light.positionAndRange.y, light.positionAndRange.z);
        // View space looks down negative z, so the sign is flipped to get a depth in front of the
        // camera. With a shadow distance of 40, a light at depth 60 with range 10 starts at 50 and
        // is dropped; with range 25 it starts at 35 and is kept. Directional lights skip the test.
        const float depth = -worldToCamera.MultiplyPoint3(position).z;
        if (shadowDistance < depth - light.positionAndRange.w)
            return;
    }
    // Growing the array can move its records, so pointers such as those from FindShadowedLight
    // should be taken only after all lights are collected.
    ForwardShadowedLight& added = lights.emplace_back();
    added.light = &light;
    added.receiverBounds = receiver;
}

// Leaves each record with a cached map, a job, or neither; RenderShadowMaps passes over the last
// kind. The result speaks for the main light only: false can still mean that other lights have
// maps to render.
bool PrepareShadowMaps(ForwardShaderRenderLoop& loop, CullResults& results)
{
    ShadowMapCache* cache = loop.context->shadowMapCache;
    const auto prepare = [&](ForwardShadowedLight& shadowed) {
        const SharedLightData& light = LightData(shadowed);
        // The record keeps a pointer to the cache's entry, and RenderLightShadowMap copies from it
        // later, so the entry has to stay in place until then.
        shadowed.cached = cache != nullptr ? cache->Find(std::uint32_t(light.ownerInstanceID)) : nullptr;
        if (shadowed.cached != nullptr)
            return;
        // The light's occlusionChannel serves as its index into the cull's shadowed lights. A
        // negative index or one past the end leaves the record without a job, so the light is
        // drawn without shadows.
        const int slot = shadowed.light->occlusionChannel;
        if (slot < 0 || std::size_t(slot) >= results.shadowedLights.size())
            return;
        MinMaxAABB& bounds = shadowed.receiverBounds;
        bounds.m_Min -= Vector3f(0.01f, 0.01f, 0.01f);
        bounds.m_Max += Vector3f(0.01f, 0.01f, 0.01f);
        // The map covers the light's casters (none: no map).
        ShadowedLight& culled = *results.shadowedLights[std::size_t(slot)];
        // The caster bounds read on the next line are ready only once this fence has completed.
        SyncFence(culled.fence);
        shadowed.job = PrepareShadowMapJob(results, *shadowed.light, culled.casterBounds);
    };
    if (loop.mainShadowedLight != nullptr)
        prepare(loop.mainShadow);
    for (ForwardShadowedLight& shadowed : loop.shadowedLights)
        prepare(shadowed);
    return loop.mainShadowedLight != nullptr && (loop.mainShadow.cached != nullptr || loop.mainShadow.job != nullptr);
}

void RenderShadowMaps(ForwardShaderRenderLoop& loop, ShaderPassState& passContext)
{
    ClearShadowKeywords(passContext.keywords);
    const BuildSettings* build = GetBuildSettingsPtr();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // If either settings object is absent the soft flag is not set here. This has to come before
    // any map is rendered, since LoopShadowType and the keyword calls read the flag.
    if (build != nullptr && quality != nullptr &&
        AreSoftShadowsEnabled(build->GetHasShadows(), build->GetHasSoftShadows(), quality->GetCurrent().shadows,
                              quality->GetCurrent().shadowDistance))
        loop.loopFlags |= kForwardLoopSoftShadows;
    if (loop.mainShadowedLight != nullptr || !loop.shadowedLights.empty())
        loop.loopFlags |= kForwardLoopShadows;

    GfxDevice& device = GetGfxDevice();
    if (loop.shadowCullData != nullptr)
    {
        Vector4f fadeCenter;
        float distance = 0.0f;
        float fadeDistance = 0.0f;
        GetShadowFadeCenterAndType(*loop.shadowCullData, fadeCenter, distance, fadeDistance);
        // The fade centre is the same for every light of the loop, so it is written once here; the
        // per-light shadow vector is written in SetupShadowedLight.
        device.GetBuiltinParamValues().GetVector(ReceiverBuiltins().fadeCenterAndType) = fadeCenter;
    }

    // The maps are drawn into their own targets; the camera sets its own up
    // again afterwards, a render without a camera gets back the target it
    // started on.
    RenderTargetSetup target;
    target.color[0] = device.GetActiveRenderColorSurface(0);
    target.depth = device.GetActiveRenderDepthSurface();
    target.colorCount = 1;
    const RectInt viewport = device.GetViewport();
    // The screen-space masks cover what the camera draws into.
    loop.screenWidth = target.color[0] != nullptr ? target.color[0]->width : viewport.width;
    loop.screenHeight = target.color[0] != nullptr ? target.color[0]->height : viewport.height;
    if (const Camera* camera = loop.context->camera)
    {
        // The camera's pixel rectangle overrides the surface size. A camera covering half of a
        // 1920 by 1080 target, 960 by 1080 pixels, gets masks of 960 by 1080.
        const RectInt pixels = camera->GetPixelRect();
        loop.screenWidth = pixels.width;
        loop.screenHeight = pixels.height;
    }
    // Read before the first map is drawn, because rendering the maps changes the device state that
    // the branch without a camera restores at the end.
    const Matrix4x4f projection = device.GetProjectionMatrix();

    bool handled = false;
    const auto render = [&](ForwardShadowedLight& shadowed) {
        if (shadowed.cached == nullptr && shadowed.job == nullptr)
            return;
        RenderLightShadowMap(loop, shadowed, passContext);
        handled = true;
    };
    if (loop.mainShadowedLight != nullptr)
        render(loop.mainShadow);
    for (ForwardShadowedLight& shadowed : loop.shadowedLights)
        render(shadowed);
    // With no light handled the device's targets were not touched, so the camera need not be set
    // up a second time.
    if (!handled)
        return;
    if (Camera* camera = loop.context->camera)
        camera->SetupRender(passContext, kSetupAfterShadows);
    else if (target.color[0] != nullptr)
    {
        device.SetRenderTargets(target);
        device.SetViewport(viewport);
        device.SetProjectionMatrix(projection);
    }
}

const ForwardShadowedLight* FindShadowedLight(const ForwardShaderRenderLoop& loop, const VisibleLight* light)
{
    // The null test must come first: when the loop has no main shadowed light, a null argument
    // would equal mainShadowedLight and return the unused main record.
    if (light == nullptr)
        return nullptr;
    if (light == loop.mainShadowedLight)
        return &loop.mainShadow;
    for (const ForwardShadowedLight& shadowed : loop.shadowedLights)
        if (shadowed.light == light)
            return &shadowed;
    return nullptr;
}

// Both ways out either set or clear the shadow keywords, so those of the light drawn before do not
// carry over to this one.
void SetupShadowedLight(const ForwardShaderRenderLoop& loop, const ForwardShadowedLight* shadowed, GfxDevice& device,
                        DynamicPropertySheet& sheet, ShaderKeywordSet& keywords)
{
    if (shadowed == nullptr || !shadowed->rendered || shadowed->shadowMap == nullptr)
    {
        ClearShadowKeywords(keywords);
        return;
    }
    const SharedLightData& light = LightData(*shadowed);
    const ShadowReceiverBuiltinIndices& b = ReceiverBuiltins();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // The matrix goes both into the property sheet, under the tagged index, and into the device's
    // built-in values, so the two agree for this light.
    sheet.SetMatrixValue(std::int32_t(kBuiltinMatrixTag | std::uint32_t(b.worldToShadow0)), shadowed->worldToShadow);
    values.GetMatrix(b.worldToShadow0) = shadowed->worldToShadow;
    RenderTexture* map = shadowed->shadowMap;
    const TextureBindingSource binding = MakeTextureBindingSource(*map);
    sheet.SetTexture(g_RenderLoopPropertyIds.lightTextures.shadowMapTexture.index, &binding);
    if (light.type == kLightPoint)
    {
        const Vector3f position = light.GetPosition();
        // The fourth component is the inverse range: a range of 10 gives 0.1. A range of 0 gives 0
        // and avoids the division.
        values.GetVector(b.lightPositionRange) =
            Vector4f(position.x, position.y, position.z, light.range != 0.0f ? 1.0f / light.range : 0.0f);
    }
    const Vector4f data = LightShadowData(loop, light);
    values.GetVector(b.lightShadowData) = data;
    if (b.lightmapFade >= 0)
        values.GetVector(b.lightmapFade) = data;
    // Half a texel of the bound map, which is the mask's texel when the light has one. A map of
    // 2048 by 1024 gives about 0.000244 and 0.000488. The lower limit of 1 keeps a zero size from
    // dividing by zero.
    const float u = 0.5f / float(std::max(1, map->GetDataWidth()));
    const float v = 0.5f / float(std::max(1, map->GetDataHeight()));
    const Vector4f offsets[4] = {Vector4f(-u, -v, 0, 0), Vector4f(u, -v, 0, 0), Vector4f(-u, v, 0, 0),
                                 Vector4f(u, v, 0, 0)};
    // Fills four consecutive vectors from the first index, in the order of the table above: x
    // changes sign first, then y.
    for (int i = 0; i < 4; ++i)
        values.GetVector(b.shadowOffsets + i) = offsets[i];
    // The type and soft flag match those used when the map was rendered, and the record's
    // screenSpace flag tells the shader whether it samples a mask or the map itself.
    SetShadowKeywords(keywords, light.type, LoopShadowType(loop, light), loop.shadowProjection, shadowed->screenSpace,
                      (loop.loopFlags & kForwardLoopSoftShadows) != 0);
}

// Must run after the last draw part, since the parts still bind these maps. Maps held by the cache
// are not in ownedMap, so they outlive the loop.
void ReleaseForwardShadows(ForwardShaderRenderLoop& loop)
{
    const auto release = [](ForwardShadowedLight& shadowed) {
        ReleaseTemporaryShadowTexture(shadowed.ownedMap);
        if (shadowed.job != nullptr)
            ReleaseSharedObject(shadowed.job, kMemTempJobAlloc);
        // Clearing the pointer keeps a second call from releasing the same job again.
        shadowed.job = nullptr;
    };
    release(loop.mainShadow);
    for (ForwardShadowedLight& shadowed : loop.shadowedLights)
        release(shadowed);
}
