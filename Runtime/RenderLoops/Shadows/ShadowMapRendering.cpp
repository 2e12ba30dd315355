// Shadow-map rendering, in the order it runs: the scratches and their split;
// the map; the light's built-in values; the three light kinds; one part.

#include "Runtime/RenderLoops/Shadows/ShadowMapRendering.h"

#include <algorithm>

#include "Runtime/Cameras/Lighting/ShadowMapCache.h"
#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"
#include "Runtime/RenderLoops/Shadows/ShadowCasterDrawing.h"
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

// --- The scratches and their split -----------------------------------------------------------------

ShadowMapJobHeaderScratch::ShadowMapJobHeaderScratch(const ShaderPassState& source)
{
    // Taking a copy matters because ScratchSet switches keywords off in each scratch, and the
    // caller's pass state must not see that change.
    CopyShaderPassState(passContext, source);
}

int ShadowCasterJobsPerSplit(int groupCount, int deviceJobs)
{
    // Zero jobs is the signal for "nothing to draw". ScratchSet then creates no scratches, which
    // also keeps its division by the job count from running with zero.
    if (groupCount <= 0)
        return 0;
    // Rounds up, so 300 groups give (300 + 127) / 128 = 3 jobs and a single group still gives 1.
    // With 8 device jobs the result is 3, with 2 it is 2. A device that reports 0 jobs still gets
    // 1, so casters are not dropped.
    const int byGroups = (groupCount + kMinShadowCasterGroupsPerJob - 1) / kMinShadowCasterGroupsPerJob;
    return std::max(1, std::min(deviceJobs, byGroups));
}

namespace
{
constexpr int kFilterPoint = 0;
constexpr int kFilterBilinear = 1;
constexpr int kShadowMapFormat = int(RenderTextureFormat::ShadowMap);
// The don't-care bits every activation of the map adds (colour and depth
// are cleared right after).
constexpr int kActivateDontCare = kActivateColorDontCare | kActivateDepthDontCare;

struct CasterLightBuiltinIndices
{
    CasterLightBuiltinIndices()
    {
        FindBuiltinVector("_WorldSpaceLightPos0", &worldSpaceLightPos0);
        FindBuiltinVector("_LightPositionRange", &lightPositionRange);
        FindBuiltinVector("ombra_LightShadowBias", &lightShadowBias);
    }
    int worldSpaceLightPos0 = 0;
    int lightPositionRange = 0;
    int lightShadowBias = 0;
};

const CasterLightBuiltinIndices& CasterLightBuiltins()
{
    // The function-local static does the name lookups on the first call and keeps the indices from
    // then on.
    static const CasterLightBuiltinIndices s_Builtins;
    return s_Builtins;
}

// One scratch per job range and split; `count` of them in `scratches`.
class ScratchSet
{
public:
    ScratchSet(ShadowMapJobHeader& header, const ShaderPassState& passContext, int splits, int deviceJobs)
        : m_Scratches(kMemTempJobAlloc)
    {
        const int groups = int(header.groups.size());
        m_JobsPerSplit = ShadowCasterJobsPerSplit(groups, deviceJobs);
        const BuildSettings* build = GetBuildSettingsPtr();
        // Without build settings batching counts as enabled. A pass context marked for parallel
        // rendering turns it off for every part.
        const bool batching = (build == nullptr || build->GetEnableDynamicBatching()) && !passContext.parallelRendering;
        for (int split = 0; split < splits; ++split)
            for (int j = 0; j < m_JobsPerSplit; ++j)
            {
                // The scratches are stored split by split, so those of split s start at index s *
                // m_JobsPerSplit. Run depends on this order; swapping the two loops would hand it
                // parts of other splits.
                auto* scratch = OMBRA_NEW(ShadowMapJobHeaderScratch, kMemTempJobAlloc)(passContext);
                // Integer division leaves a remainder that the last job takes. 1000 groups over 3
                // jobs give the ranges 0 to 333, 333 to 666 and 666 to 1000, with the end
                // excluded.
                const int per = groups / m_JobsPerSplit;
                scratch->firstGroup = std::uint32_t(j * per);
                scratch->endGroup = std::uint32_t(j == m_JobsPerSplit - 1 ? groups : (j + 1) * per);
                scratch->allowDynamicBatching = batching;
                scratch->splitIndex = split;
                // Parts never run command buffers of their own, nor stereo.
                scratch->passContext.keywords.Disable(GetOrCreateKeywordIndex("STEREO_INSTANCING_ON"));
                scratch->passContext.keywords.Disable(GetOrCreateKeywordIndex("STEREO_MULTIVIEW_ON"));
                m_Scratches.push_back(scratch);
            }
    }
    ~ScratchSet()
    {
        // The label must match the one the scratches were allocated with. The set is a local of
        // RenderShadowMap, so the scratches last until that function returns.
        for (GfxDeviceAsyncCommand::ArgScratch* scratch : m_Scratches)
            ReleaseSharedObject(scratch, kMemTempJobAlloc);
    }
    ScratchSet(const ScratchSet&) = delete;
    ScratchSet& operator=(const ScratchSet&) = delete;

    // Has the device run the split's parts.
    void Run(GfxDevice& device, ShadowMapJobHeader& header, int split)
    {
        // Without caster groups m_Scratches is empty, and the map keeps the clear it was given
        // before this call.
        if (m_JobsPerSplit == 0)
            return;
        device.ExecuteScratchArray(m_JobsPerSplit, &ExecuteShadowCasterScratch,
                                   m_Scratches.data() + std::size_t(split * m_JobsPerSplit), &header, header.fence);
    }

private:
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> m_Scratches;
    int m_JobsPerSplit = 0;
};

// --- The map ------------------------------------------------------------------------------------------

RenderTexture* AcquireShadowMap(const ShadowMapJobHeader& header)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    // Fails quietly with null when the pool has nothing to give; RenderShadowMap then returns
    // before it touches any device state.
    RenderTexture* texture = pool->GetTempBuffer(header.width, header.height, 1, header.format,
                                                 header.isCube ? kTempRequestCube : 0u, kRTReadWriteLinear, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Shadowmap");
    // The maps are stored the way their world-to-shadow matrices address
    // them (and cube faces the way directions address them): rendering
    // never flips them as it flips other render textures.
    texture->SetDescFlag(kRTFlagFlipped, false);
    // Depth comparisons filter between texels where the device or the
    // shadows call for it.
    const bool filtered =
        header.format == kShadowMapFormat && (GetGraphicsCaps().hasNativeShadowMapFiltering ||
                                              header.useCascadedShadowMaps || header.light->shadows.type == 2);
    // The value 2 tested above is the soft shadow type. A map in another format than the
    // shadow-map one, such as a point light's cube, is read with point filtering.
    texture->SetFilterMode(filtered ? kFilterBilinear : kFilterPoint);
    texture->ApplySettings();
    // The pool can hand out a texture whose surfaces cannot be created. It has to go back here,
    // since the caller sees null and would have nothing to release.
    if (!texture->Create())
    {
        ReleaseTemporaryShadowTexture(texture);
        return nullptr;
    }
    return texture;
}

void ClearActiveMap(GfxDevice& device)
{
    // Colour and depth are both set to 1, so a texel no caster covers reads 1 whichever of the two
    // the map's format keeps.
    device.Clear(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
}

// --- The light's built-in values -----------------------------------------------------------------

float ShadowBias(const ShadowMapJobHeader& header)
{
    // Used for point and spot lights. Directional cascades start from the plain header.shadowBias
    // and scale it by their projection instead.
    return GetGraphicsCaps().hasDoubledShadowBias ? header.shadowBias * 2.0f : header.shadowBias;
}

void SetLightValues(BuiltinShaderParamValues& values, const ShadowMapJobHeader& header)
{
    // The w component tells the shader what it gets: 0 for a direction, 1 for a position. Only a
    // point light's bias is written here; RenderDirectional writes one per cascade and RenderSpot
    // writes its own, because those depend on the projection.
    const CasterLightBuiltinIndices& b = CasterLightBuiltins();
    const Vector3f& p = header.lightPosition;
    if (header.lightType == kLightDirectional)
    {
        const Vector3f& d = header.lightDirection;
        values.GetVector(b.worldSpaceLightPos0) = Vector4f(d.x, d.y, d.z, 0.0f);
        return;
    }
    values.GetVector(b.worldSpaceLightPos0) = Vector4f(p.x, p.y, p.z, 1.0f);
    if (header.lightType == kLightPoint)
    {
        // A range of 10 gives 0.1. A zero range gives 0 instead of an infinite value that would
        // spread through the shader's distance maths.
        const float inverseRange = header.lightRange != 0.0f ? 1.0f / header.lightRange : 0.0f;
        values.GetVector(b.lightPositionRange) = Vector4f(p.x, p.y, p.z, inverseRange);
        values.GetVector(b.lightShadowBias) = Vector4f(ShadowBias(header), 0.0f, 0.0f, 0.0f);
    }
}

// The normal bias of soft cascaded shadows is 2.5 times the light's: their
// wider filter reaches farther across a surface.
bool ScalesNormalBias(const ShadowMapJobHeader& header)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The terms from hasShadows on are the same test as AreSoftShadowsEnabled, made on the values
    // copied into the header. A change to what counts as soft shadows has to reach both places.
    return header.shadowType == 2 && caps.shaderCaps >= 30 && header.useCascadedShadowMaps && header.hasShadows &&
           header.hasSoftShadows && !caps.hasNoSoftShadows && header.qualityShadows > 1 &&
           header.qualityShadowDistance > 0.0f;
}

void SetViewAndProjection(GfxDevice& device, const Matrix4x4f& view, const Matrix4x4f& projection)
{
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
}

// --- The three light kinds --------------------------------------------------------------------------

void RenderDirectional(GfxDevice& device, ShadowMapJobHeader& header, RenderTexture& texture, int flags,
                       ScratchSet& scratches)
{
    // The whole atlas is activated and cleared once, before the loop. Clearing inside it could
    // wipe tiles that are already drawn.
    RenderTexture::SetActive(&texture, 0, -1, 0, flags);
    ClearActiveMap(device);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // A light's normal bias of 0.4 becomes 1.0 here when the scaling applies.
    const float normalBias = header.shadowNormalBias * (ScalesNormalBias(header) ? 2.5f : 1.0f);
    for (int row = 0; row < header.rows; ++row)
        for (int column = 0; column < header.columns; ++column)
        {
            // The cascade index runs along rows first, as in CalculateDirectionalMatrices. The two
            // must agree, or the world-to-shadow matrices would address another cascade's tile.
            const int k = row * header.columns + column;
            if (k >= header.cascadeCount || !header.splits[k].valid)
                continue;
            const ShadowSplit& split = header.splits[k];
            SetViewAndProjection(device, split.view, split.projection);
            // Read back from the device, so it has to follow the call that sets this cascade's
            // projection.
            const float p22 = device.GetProjectionMatrix().Get(2, 2);
            // The depth bias is scaled by the projection's depth term: a bias of 0.05 with p22 at
            // -0.1 gives 0.005. The normal bias grows with the larger texel side, so a far cascade
            // with coarse texels is offset by more than a near one.
            values.GetVector(CasterLightBuiltins().lightShadowBias) = Vector4f(
                -header.shadowBias * p22, 1.0f, normalBias * std::max(split.texelSizeX, split.texelSizeY), 0.0f);
            // In a 2048 by 2048 atlas with four cascades, cascade 3 is row 1, column 1 and gets
            // the tile at (1024, 1024), 1024 texels on each side.
            const RectInt tile{column * header.tileWidth, row * header.tileHeight, header.tileWidth, header.tileHeight};
            device.SetViewport(tile);
            // A lone cascade keeps its border texels clear, so that sampling
            // beyond the map's edge reads no caster.
            const bool scissor = header.cascadeCount == 1;
            if (scissor)
                device.SetScissorRect(RectInt{tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2});
            scratches.Run(device, header, k);
            // The scissor is device state and would otherwise go on cutting the draws that follow
            // this map.
            if (scissor)
                device.DisableScissor();
        }
}

void RenderPoint(GfxDevice& device, ShadowMapJobHeader& header, RenderTexture& texture, int flags,
                 ScratchSet& scratches, int jobsPerSplit)
{
    for (int face = 0; face < 6; ++face)
    {
        // Each face is a separate target and is activated and cleared even without casters, since
        // a temporary texture may still hold what was drawn into it before.
        RenderTexture::SetActive(&texture, 0, face, 0, flags);
        ClearActiveMap(device);
        SetViewAndProjection(device, header.cubeViews[face], header.cubeProjections[face]);
        if (jobsPerSplit > 0)
            scratches.Run(device, header, face);
    }
}

void RenderSpot(GfxDevice& device, ShadowMapJobHeader& header, RenderTexture& texture, int flags, ScratchSet& scratches)
{
    RenderTexture::SetActive(&texture, 0, -1, 0, flags);
    ClearActiveMap(device);
    SetViewAndProjection(device, header.spotView, header.spotProjection);
    // Reversed depth runs the other way, so the bias changes sign to keep pushing casters in the
    // same direction.
    const float bias = header.reversedDepth ? -ShadowBias(header) : ShadowBias(header);
    device.GetBuiltinParamValues().GetVector(CasterLightBuiltins().lightShadowBias) = Vector4f(bias, 0.0f, 0.0f, 0.0f);
    scratches.Run(device, header, 0);
}
}  // namespace

RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassState& passContext, int activeFlags)
{
    // This runs before the fence is synced, so AcquireShadowMap may read only what
    // PrepareShadowMapJob fills in before it schedules the job: the size, format, cube flag,
    // cascaded-map setting and light. Reading a field the job writes, such as lightType, would
    // race with it.
    RenderTexture* texture = AcquireShadowMap(header);
    if (texture == nullptr)
        return nullptr;
    // From here on the job's results are final: the light values, caster groups, splits and
    // matrices.
    SyncFence(header.fence);

    GfxDevice& device = GetGfxDevice();
    SetLightValues(device.GetBuiltinParamValues(), header);
    // One set of scratches is made per view to draw: four for four cascades, six for a cube and
    // one for a spot light.
    const int splits =
        header.lightType == kLightDirectional ? header.cascadeCount : (header.lightType == kLightPoint ? 6 : 1);
    const int deviceJobs = device.GetDrawJobCount(int(header.groups.size()));
    ScratchSet scratches(header, passContext, splits, deviceJobs);
    // Computed from the same inputs as inside ScratchSet, so both hold the same number.
    const int jobsPerSplit = ShadowCasterJobsPerSplit(int(header.groups.size()), deviceJobs);

    // The cube-face views are pure rotations, while the spot view mirrors z, so triangles wind the
    // opposite way in cube faces. The mode is switched for point lights and put back after drawing
    // for whatever is rendered next.
    const bool backfaceMode = device.GetUserBackfaceMode();
    if (header.lightType == kLightPoint)
        device.SetUserBackfaceMode(true);
    const int flags = activeFlags | kActivateDontCare;
    device.BeginShadowRendering();
    if (header.lightType == kLightDirectional)
        RenderDirectional(device, header, *texture, flags, scratches);
    else if (header.lightType == kLightPoint)
        RenderPoint(device, header, *texture, flags, scratches, jobsPerSplit);
    else
        RenderSpot(device, header, *texture, flags, scratches);
    device.SetUserBackfaceMode(backfaceMode);
    return texture;
}

// --- One part -------------------------------------------------------------------------------------

void ExecuteShadowCasterScratch(GfxDeviceAsyncCommand::ArgScratch* scratchArg, GfxDeviceAsyncCommand::Arg* headerArg)
{
    auto& scratch = static_cast<ShadowMapJobHeaderScratch&>(*scratchArg);
    auto& header = static_cast<ShadowMapJobHeader&>(*headerArg);
    GfxDevice& device = *scratch.device;
    // The part draws with its own view of mirroring: the render-state flag
    // is cleared while it runs and restored after.
    const bool stateFlag = device.GetRenderStateFlag();
    device.SetRenderStateFlag(false);

    // The range is half open. From here on, group indices count from the scratch's first group,
    // not from the header's.
    const ShadowCasterGroup* groups = header.groups.data() + scratch.firstGroup;
    const std::uint32_t count = scratch.endGroup - scratch.firstGroup;
    const VisibleRenderer* nodes = header.nodeQueue.GetNodes();
    const Matrix4x4f& cullWorldToClip = header.cullData.shadowCullWorldToClip;
    if (header.lightType == kLightPoint)
    {
        // Groups outside the face's four side planes draw nothing there.
        const int face = scratch.splitIndex;
        // Copying the projection and multiplying the view onto it gives projection * view, which
        // takes world positions to the face's clip space.
        Matrix4x4f worldToClip = header.cubeProjections[face];
        worldToClip.Multiply(header.cubeViews[face]);
        Plane planes[6];
        ExtractFrustumPlanes(worldToClip, planes);
        dynamic_array<std::uint32_t> visibility(kMemTempAlloc);
        // Leaving the entries uninitialized is fine because the loop below writes every one of
        // them.
        visibility.resize_uninitialized(count);
        // Mask 15 selects planes 0 to 3, the four sides. The near and far planes take no part in
        // the test.
        for (std::uint32_t g = 0; g < count; ++g)
            visibility[g] = IntersectAABBPlaneMask(*groups[g].bounds, planes, 15) ? 1u : 0u;
        // Split 0 is passed for all six faces because a point light's groups keep cascade mask 1.
        // The choice of face is made through the visibility array, whose entries line up with the
        // offset groups pointer.
        DrawShadowCasterGroups(device, 0, cullWorldToClip, scratch.passContext, groups, count, header.subMeshes.data(),
                               std::uint32_t(header.subMeshes.size()), nodes, scratch.allowDynamicBatching,
                               visibility.data());
    }
    else
    {
        const int split = header.lightType == kLightDirectional ? scratch.splitIndex : 0;
        // No visibility array is needed here: which cascades a group belongs to is already held in
        // its cascadeMask.
        DrawShadowCasterGroups(device, split, cullWorldToClip, scratch.passContext, groups, count,
                               header.subMeshes.data(), std::uint32_t(header.subMeshes.size()), nodes,
                               scratch.allowDynamicBatching, nullptr);
    }
    device.SetRenderStateFlag(stateFlag);
}

void ReleaseTemporaryShadowTexture(RenderTexture*& texture)
{
    // The pointer is cleared even when the pool is gone. As it is passed by reference, a second
    // call with the same variable does nothing.
    if (texture != nullptr)
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->ReleaseTempBuffer(texture);
    texture = nullptr;
}

void CopyShadowMapData(const ShadowMapJobHeader& header, CachedShadowMap& data)
{
    // Copies all four slots whatever the cascade count; unused ones hold the neutral values set up
    // with the header. The job writes these fields, so its fence must have been synced before this
    // call.
    for (int i = 0; i < kMaxShadowCascades; ++i)
    {
        data.worldToShadow[i] = header.worldToShadow[i];
        const Vector4f& sphere = header.splitSpheres[i];
        data.splitSpheres[i][0] = sphere.x;
        data.splitSpheres[i][1] = sphere.y;
        data.splitSpheres[i][2] = sphere.z;
        data.splitSpheres[i][3] = sphere.w;
    }
    // One more distance than there are cascades: four ranges have five borders.
    for (int i = 0; i <= kMaxShadowCascades; ++i)
        data.splitDistances[i] = header.splitDistances[i];
    data.setupValue0 = header.cascadeCount;
}
