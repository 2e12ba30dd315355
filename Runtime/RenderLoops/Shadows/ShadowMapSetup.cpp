/*
 * Turns one shadowed light of a culled camera into a ShadowMapJobHeader that is ready to be drawn.
 * PrepareShadowMapJob copies the settings, lays out the cascade splits, starts the caster node
 * queue, picks the map's size and format and then schedules ShadowMapJob on the header's fence.
 * The job gathers the casters into groups and works out the matrices for the light's kind; its
 * results may be read only after that fence is synced. The order matters: the cascade count
 * decides the map's shape, and the tile size decides how each cascade is fitted. The remaining
 * functions pass cascade values and keywords to the shaders and answer whether shadows can be
 * used.
 */
#include "Runtime/RenderLoops/Shadows/ShadowMapSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/FloatMath.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/RenderLoops/Shadows/ShadowCulling.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

namespace shadow_map_setup
{
// Render-texture formats of shadow maps.
constexpr int kFormatColor = 0;
constexpr int kFormatDepth = 1;
constexpr int kFormatShadowMap = 3;
// Tried in this order for point lights; the first format the device can render to wins.
constexpr int kPointFormats[] = {14, 12, 15};

// The six shadow keywords, in keyword order.
constexpr int kShadowKeywords[] = {kKeywordShadowsDepth, kKeywordShadowsScreen,       kKeywordShadowsCube,
                                   kKeywordShadowsSoft,  kKeywordShadowsSplitSpheres, kKeywordShadowsSingleCascade};

// Cube faces +x, -x, +y, -y, +z, -z: the rows of each face's view rotation.
const Vector3f kCubeFaceAxes[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
};

int NextPowerOfTwo(int value)
{
    // 1000 gives 1024, 1024 stays as it is, and zero or a negative value gives 1. Stopping at 2^30
    // keeps the shift from overflowing an int.
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

bool IsEmptyCasterBounds(const MinMaxAABB& bounds)
{
    // A box that nothing was added to has its minimum at +infinity and its maximum at -infinity.
    // Either corner in that state is enough to call it empty.
    const float inf = MinMaxAABB::kInfinity;
    return (bounds.m_Min.x == inf && bounds.m_Min.y == inf && bounds.m_Min.z == inf) ||
           (bounds.m_Max.x == -inf && bounds.m_Max.y == -inf && bounds.m_Max.z == -inf);
}

// Clip -1..1 to texture 0..1 on x, y and z.
Matrix4x4f TextureScaleBias()
{
    // A clip value of -1 becomes 0, 0 becomes 0.5 and 1 becomes 1.
    Matrix4x4f m;
    m.SetScale(Vector3f(0.5f, 0.5f, 0.5f));
    m.SetPosition(Vector3f(0.5f, 0.5f, 0.5f));
    return m;
}

// The depth an OpenGL ES map holds for a clip depth: the device hands GL
// its projections with clip depth 0..1 (GfxDevice::CalculateDeviceProjectionMatrix)
// and GL stores half of that above 0.5, so a -1..1 clip depth z is stored as
// 0.25 z + 0.75. Devices that keep OpenGL's clip depth, and those whose
// depth range is 0..1, store 0.5 z + 0.5 as the texture scale-bias says.
Matrix4x4f StoredDepthScaleBias()
{
    Matrix4x4f m = TextureScaleBias();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.gles.level != kGLContextLevelNone && !caps.usesOpenGLClipSpace)
    {
        // Row 2 produces the depth, with its scale in column 2 and its offset in column 3. The
        // clip depths -1 and 1 then map to 0.5 and 1.0.
        m.Get(2, 2) = 0.25f;
        m.Get(2, 3) = 0.75f;
    }
    return m;
}

Matrix4x4f WorldToShadowOf(const ShadowMapJobHeader& header, const Matrix4x4f& projection, const Matrix4x4f& view)
{
    // Reads from right to left: world to view, view to clip with depth turned round if the device
    // reverses it, then clip to texture coordinates and stored depth. The reversal has to come
    // before the scale-bias, since it mirrors depth around 0 and not around 0.5.
    Matrix4x4f device;
    ApplyReversedZ(header.reversedDepth, projection, device);
    return StoredDepthScaleBias() * device * view;
}

float ShadowNearOf(const ShadowMapJobHeader& header)
{
    // The floor is one percent of the range, at most 0.1. A range of 5 gives at least 0.05 and a
    // range of 50 gives at least 0.1; a light whose own near plane is 0.2 keeps 0.2 in both cases.
    return std::max(header.light->shadows.nearPlane, std::min(0.01f * header.lightRange, 0.1f));
}

int BuiltinVectorIndex(const char* name)
{
    int index = -1;
    FindBuiltinVector(name, &index);
    return index;
}

int BuiltinMatrixIndex(const char* name)
{
    int index = -1;
    FindBuiltinMatrix(name, &index);
    return index;
}

// The built-in values the cascade globals write, looked up once.
struct CascadeValueIndices
{
    int worldToShadow[kMaxShadowCascades] = {
        BuiltinMatrixIndex("ombra_WorldToShadow0"), BuiltinMatrixIndex("ombra_WorldToShadow1"),
        BuiltinMatrixIndex("ombra_WorldToShadow2"), BuiltinMatrixIndex("ombra_WorldToShadow3")};
    int splitsNear = BuiltinVectorIndex("_LightSplitsNear");
    int splitsFar = BuiltinVectorIndex("_LightSplitsFar");
    int splitSpheres[kMaxShadowCascades] = {
        BuiltinVectorIndex("ombra_ShadowSplitSpheres0"), BuiltinVectorIndex("ombra_ShadowSplitSpheres1"),
        BuiltinVectorIndex("ombra_ShadowSplitSpheres2"), BuiltinVectorIndex("ombra_ShadowSplitSpheres3")};
    int splitSqRadii = BuiltinVectorIndex("ombra_ShadowSplitSqRadii");
    int cascadeScales = BuiltinVectorIndex("ombra_ShadowCascadeScales");
};

const CascadeValueIndices& GetCascadeValueIndices()
{
    // Built on the first call, so the lookups by name happen once.
    static const CascadeValueIndices s_Indices;
    return s_Indices;
}

// The sub-mesh a material slot draws: within a static batch's range, the
// range's last sub-mesh for slots beyond it.
int CasterSubMeshOf(const RenderNode& node, int slot)
{
    // For a batch that starts at sub-mesh 5 with 2 sub-meshes, slots 0 and 1 give 5 and 6, and
    // slot 3 gives 6 again. A count of 0 means there is no such limit, and the slot is simply
    // added to the first index.
    const int first = node.settings.firstSubMesh;
    const int count = node.settings.subMeshCount;
    return first + ((count == 0 || slot < count) ? slot : count - 1);
}

// The subshader a caster's material draws with: the replacement's matching
// one, else its shader's active one; -1 when it draws nothing.
int CasterSubShaderOf(const SharedMaterialData& material, const ShadowCullData& data)
{
    const Shader* own = material.m_ResolvedShader;
    if (own == nullptr)
        return -1;
    // Without a replacement shader the material's own shader decides. With one, both shaders'
    // runtime forms are needed to find a match, and a missing form means the material draws
    // nothing.
    if (data.replacementShader == nullptr)
        return own->GetActiveSubShaderIndex();
    const ShaderLab::RuntimeShader* replacement = data.replacementShader->GetShaderLabShader();
    const ShaderLab::RuntimeShader* ownForm = own->GetShaderLabShader();
    if (replacement == nullptr || ownForm == nullptr)
        return -1;
    const std::int32_t tag = data.replacementTag;
    // A tag id of 0 or less stands for no tag, and the match is then made with the value 0.
    const std::int32_t value = tag > 0 ? material.GetTag(tag) : 0;
    return FindReplacementSubShader(*replacement, tag, value, *ownForm);
}

// Adds the node's caster sub-meshes and its group; false when no material
// of the node casts.
bool AddCasterGroup(ShadowMapJobHeader& header, int nodeIndex)
{
    const RenderNode& node = header.nodeQueue.GetNodes()[nodeIndex];
    // Sub-meshes of all nodes share one array. Remembering its size here gives the start of this
    // node's range, and comparing the sizes later shows whether anything was added.
    const int first = int(header.subMeshes.size());
    for (std::uint32_t slot = 0; slot < node.materialCount; ++slot)
    {
        const SharedMaterialData* material = node.materials[slot].sharedMaterialData;
        if (material == nullptr)
            continue;
        const int subShader = CasterSubShaderOf(*material, header.cullData);
        if (subShader < 0)
            continue;
        Shader* shader = header.cullData.replacementShader != nullptr ? header.cullData.replacementShader
                                                                      : material->m_ResolvedShader;
        int passIndex = 0;
        // A subshader alone is not enough: without a shadow-caster pass in it the slot is skipped.
        // The pass index is not kept here.
        if (shader == nullptr || shader->GetShadowCasterPass(subShader, passIndex) == nullptr)
            continue;
        ShadowCasterSubMesh& subMesh = header.subMeshes.emplace_back();
        // Uses the original slot number, not the count of entries added, so skipping one material
        // does not shift the sub-meshes of those after it.
        subMesh.subMeshIndex = CasterSubMeshOf(node, int(slot));
        subMesh.subShaderIndex = subShader;
        subMesh.shader = shader;
        subMesh.material = material;
    }
    if (int(header.subMeshes.size()) == first)
        return false;
    // The range is half open. A node with three materials of which the second does not cast gets
    // two entries, from first to first + 2.
    ShadowCasterGroup& group = header.groups.emplace_back();
    group.nodeIndex = nodeIndex;
    // Points into the node queue's own storage, so the queue must stay filled for as long as the
    // groups are used. The header holds both, and its destructor clears the queue.
    group.bounds = &node.worldAABB;
    // Bit 0 means split 0, which is what point and spot lights draw with. CullCascadeCasters
    // overwrites the mask for directional lights that have several cascades or a stable fit.
    group.cascadeMask = 1;
    group.firstSubMesh = first;
    group.endSubMesh = int(header.subMeshes.size());
    return true;
}

void GatherCasterGroups(ShadowMapJobHeader& header)
{
    // Casters are collected into two boxes: casterNodeBounds for those in the camera's view of a
    // directional light, and this one for all others.
    MinMaxAABB outside;
    header.casterNodeBounds = MinMaxAABB();
    const int count = int(header.nodeQueue.GetNodeCount());
    for (int i = 0; i < count; ++i)
    {
        // A node that adds no group must not widen the bounds either, or the map would be fitted
        // around something that is not drawn.
        if (!AddCasterGroup(header, i))
            continue;
        const AABB& box = header.nodeQueue.GetNodes()[i].worldAABB;
        // A directional light's map is fitted to the casters in view when
        // there are any; the others cover every caster.
        if (header.lightType == kLightDirectional && IntersectAABBFrustum(box, header.cullData.cameraCullPlanes))
            header.casterNodeBounds.Encapsulate(MinMaxAABB(box));
        else
            outside.Encapsulate(MinMaxAABB(box));
    }
    // For point and spot lights every box went into the second set, so they end up here whenever
    // they have casters. A directional light gets here when none of its casters is in view.
    if (!header.casterNodeBounds.IsValid())
        header.casterNodeBounds = outside;
}

void ClearWorldToShadow(ShadowMapJobHeader& header)
{
    // A zero matrix sends every position to depth 0, or to 1 with reversed depth. That is the end
    // of the depth range nearest the light, so a cascade without a map of its own leaves what it
    // is asked about lit.
    for (Matrix4x4f& matrix : header.worldToShadow)
    {
        matrix.SetZero();
        if (header.reversedDepth)
            matrix.Get(2, 3) = 1.0f;
    }
}

void CalculateDirectionalMatrices(ShadowMapJobHeader& header)
{
    const int count = header.cascadeCount;
    // One cascade fills the map, two lie side by side and four form a 2 by 2 grid.
    // ChooseShadowMapSizeAndFormat has already halved the height for two, so a 2048 by 1024 map
    // splits into two square tiles of 1024.
    header.columns = count == 4 ? 2 : count == 2 ? 2 : 1;
    header.rows = count == 4 ? 2 : 1;
    // The tile size must be set before the splits are fitted, because FitDirectionalShadowSplit
    // divides by it to get the texel size.
    header.tileWidth = header.width / header.columns;
    header.tileHeight = header.height / header.rows;
    header.splitCount = count;
    for (int row = 0; row < header.rows; ++row)
        for (int column = 0; column < header.columns; ++column)
        {
            const int k = row * header.columns + column;
            FitDirectionalShadowSplit(header, k, header.splits[k]);
            // A split without a stable-fit sphere keeps centre 0 and radius
            // -1e9, whose square (1e18) no distance test fails.
            const ShadowSplit& split = header.splits[k];
            // The fourth component is the squared radius, so a shader can compare it with a
            // squared distance without taking a root.
            header.splitSpheres[k] = Vector4f(split.sphereCenter.x, split.sphereCenter.y, split.sphereCenter.z,
                                              split.sphereRadius * split.sphereRadius);
        }
    // Needs every split fitted first, as it tests each caster group against all of them.
    CullCascadeCasters(header);
    for (int row = 0; row < header.rows; ++row)
        for (int column = 0; column < header.columns; ++column)
        {
            const int k = row * header.columns + column;
            // An invalid split keeps the neutral matrix from ClearWorldToShadow.
            if (!header.splits[k].valid)
                continue;
            Matrix4x4f tile;
            // Squeezes the cascade's 0..1 range into its tile. With four cascades, cascade 1 is
            // column 1 of row 0: x is halved and moved by 0.5, so it covers 0.5 to 1, while y
            // covers 0 to 0.5. Depth is left alone.
            tile.SetScale(Vector3f(1.0f / float(header.columns), 1.0f / float(header.rows), 1.0f));
            tile.SetPosition(Vector3f(float(column) / float(header.columns), float(row) / float(header.rows), 0.0f));
            header.worldToShadow[k] = tile * header.splits[k].worldToShadow;
        }
}

void CalculatePointMatrices(ShadowMapJobHeader& header)
{
    const float nearPlane = ShadowNearOf(header);
    for (int face = 0; face < 6; ++face)
    {
        Matrix4x4f rotation;
        for (int row = 0; row < 3; ++row)
        {
            const Vector3f& axis = kCubeFaceAxes[face][row];
            // Each axis fills a row, not a column, so multiplying by the matrix gives a position's
            // coordinates along the face's axes.
            rotation.Get(row, 0) = axis.x;
            rotation.Get(row, 1) = axis.y;
            rotation.Get(row, 2) = axis.z;
        }
        Matrix4x4f translation;
        translation.SetTranslate(-header.lightPosition);
        // The translation is applied first, so that the faces turn around the light and not around
        // the world origin.
        header.cubeViews[face] = rotation * translation;
        // A 90 degree square view per face makes the six faces meet without gaps. The far plane
        // lies one percent beyond the range, so a range of 10 ends at 10.1 and casters right at
        // the limit are not clipped. worldToShadow stays cleared for point lights.
        header.cubeProjections[face].SetPerspective(90.0f, 1.0f, nearPlane, 1.01f * header.lightRange);
    }
}

void CalculateSpotMatrices(ShadowMapJobHeader& header)
{
    Matrix4x4f flip;
    // The light looks along its local +z, while the projection expects the view to look along -z,
    // so z is mirrored after the transform into the light's space.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    header.spotView = flip * header.light->worldToLocal;
    header.spotProjection.SetPerspective(header.light->spotAngle, 1.0f, ShadowNearOf(header), header.lightRange);
    // A spot light has one view, so slot 0 is the only one it fills.
    header.worldToShadow[0] = WorldToShadowOf(header, header.spotProjection, header.spotView);
}

// The light's node queue from its caster lists: null when it has no caster.
RenderNodeQueuePrepareContext* BeginCasterNodes(ShadowMapJobHeader& header, const CullResults& results,
                                                const SceneCullingOutput& casters)
{
    RenderNodePrepareInput input;
    input.lists = results.sceneCullingInput;
    input.visible = &casters;
    input.lodDataSets = results.cullingParameters.lodDataSets;
    input.lodDataSetCount = results.cullingParameters.lodDataSetCount;
    input.wantsLightProbes = false;
    input.cameraCullingMask = results.cullingParameters.cullingMask;
    input.cameraHasReplacementShader = results.replacementShader != nullptr;
    return RenderNodeQueue::BeginPrepare(header.nodeQueue, input, 0);
}

// The quality, tier and build values the job and the loops read.
void CopySettings(ShadowMapJobHeader& header)
{
    // Everything is copied into the header here, before the job is scheduled, so that the job need
    // not read the global settings. Missing graphics or build settings count as features switched
    // off.
    const QualitySettings* quality = GetQualitySettingsPtr();
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    const BuildSettings* build = GetBuildSettingsPtr();
    const int tier = GetGraphicsCaps().graphicsTier;
    header.useCascadedShadowMaps = graphics != nullptr && graphics->GetTierSettings(tier).useCascadedShadowMaps;
    header.hasShadows = build != nullptr && build->GetHasShadows();
    header.hasSoftShadows = build != nullptr && build->GetHasSoftShadows();
    header.reversedDepth = GetGraphicsCaps().usesReverseZ;
    // The header then keeps its own defaults for the values below.
    if (quality == nullptr)
        return;
    const QualitySetting& level = quality->GetCurrent();
    header.shadowProjection = level.shadowProjection;
    header.qualityShadows = level.shadows;
    header.qualityShadowDistance = level.shadowDistance;
    header.shadowNearPlaneOffset = level.shadowNearPlaneOffset;
    // A light's own resolution wins when it is 0 or more; a negative one means the quality level
    // decides.
    const int resolution =
        header.light->shadows.resolution >= 0 ? header.light->shadows.resolution : level.shadowResolution;
    // The result is a number of halvings. Resolution 3 gives no shift and the full size, and
    // resolution 1 gives a shift of 2, a quarter of the size.
    header.resolutionShift = 3 - resolution;
}

void LayOutSplits(ShadowMapJobHeader& header)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings there is one cascade, and the split values chosen below are then
    // not used. This must run after CopySettings, which fills in useCascadedShadowMaps.
    const int setting = quality != nullptr ? quality->GetCurrent().shadowCascades : 1;
    const float split2 = quality != nullptr ? quality->GetCurrent().shadowCascade2Split : 1.0f / 3.0f;
    const Vector3f split4 = quality != nullptr ? quality->GetCurrent().shadowCascade4Split : Vector3f(0.0f, 0.0f, 0.0f);
    const ShadowCullData& data = header.cullData;
    header.cascadeCount = GetShadowCascadeCount(data, header.light->type, setting, header.useCascadedShadowMaps);
    CalculateShadowSplits(header.cascadeCount, data.nearClip, data.shadowDistance, split2, split4,
                          header.splitDistances, header.splitFractions);
}
}  // namespace shadow_map_setup

using namespace shadow_map_setup;

// --- The header -------------------------------------------------------------

ShadowMapJobHeader::ShadowMapJobHeader()
{
    // The fourth component is compared as a squared radius, and no squared distance lies below
    // -infinity, so a cascade that is never fitted cannot be picked by its sphere.
    for (Vector4f& sphere : splitSpheres)
        sphere = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // The job works on this header, its queue and its light, so it has to be finished before any
    // of them goes away.
    SyncFence(fence);
    nodeQueue.Clear();
    if (light != nullptr)
        ReleaseSharedObject(light, light->label);
}

ShadowMapJobHeader* PrepareShadowMapJob(CullResults& results, const VisibleLight& light, const MinMaxAABB& casterBounds)
{
    // Null means that this light gets no shadow map. Nothing has been allocated yet at these first
    // exits, so there is nothing to release.
    if (IsEmptyCasterBounds(casterBounds) || light.light == nullptr)
        return nullptr;
    // The light's occlusion channel doubles as its index into shadowedLights, so it is checked
    // against both ends before use.
    const int slot = light.occlusionChannel;
    if (slot < 0 || slot >= int(results.shadowedLights.size()))
        return nullptr;
    ShadowedLight& shadowed = *results.shadowedLights[slot];
    // The caster lists are the result of a job of their own and must be complete before the
    // callback and the node queue read them.
    SyncFence(shadowed.fence);

    ShadowCasterCullingOutput callbackData{shadowed.visibleCasters, &results.sceneCullingInput};
    GetGlobalCallbacks().beforeShadowCasters.Invoke(callbackData);

    ShadowMapJobHeader* header = OMBRA_NEW(ShadowMapJobHeader, kMemTempJobAlloc)();
    header->light = light.light;
    // The header keeps the light data alive for the job and the rendering; the destructor gives
    // this reference back.
    header->light->AddRef();
    header->casterBounds = casterBounds;
    header->customResolution = header->light->shadows.customResolution;
    header->cullData = results.shadowCullData;
    // The order of these two is fixed, since the split layout reads the cascade setting that
    // CopySettings stores.
    CopySettings(*header);
    LayOutSplits(*header);
    // The value 1 selects the stable fit. FitDirectionalShadowSplit reads these two matrices only
    // in that mode.
    if (header->shadowProjection == 1)
    {
        header->cameraProjection = header->cullData.cameraProjection;
        header->cameraToWorld = header->cullData.cameraToWorld;
    }

    SceneCullingOutput casters;
    for (int n = 0; n < kSceneCullingListCount; ++n)
        casters.lists[n] = shadowed.visibleCasters[n];
    RenderNodeQueuePrepareContext* nodes = BeginCasterNodes(*header, results, casters);
    if (nodes == nullptr)
    {
        ReleaseSharedObject(header, kMemTempJobAlloc);
        return nullptr;
    }
    // The size is chosen while the nodes are being prepared. A failure is only remembered here,
    // because EndPrepare has to be reached once BeginPrepare has returned a context.
    const bool usable = ChooseShadowMapSizeAndFormat(*header, light);
    RenderNodeQueue::EndPrepare(nodes);
    // The node count is read after EndPrepare, when the queue is complete. Without nodes there is
    // nothing to cast, and the header is released before any job knows about it.
    if (!usable || header->nodeQueue.GetNodeCount() == 0)
    {
        ReleaseSharedObject(header, kMemTempJobAlloc);
        return nullptr;
    }
    // Scheduling comes last: from here the job may write to the header, so the caller has to sync
    // header->fence before it reads the results.
    ScheduleJobDepends(header->fence, &ShadowMapJob, header, JobFence());
    return header;
}

void ShadowMapJob(void* userData)
{
    ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(userData);
    const SharedLightData& light = *header.light;
    header.lightType = light.type;
    // Area lights keep their reach in a field of their own.
    header.lightRange = light.type == kLightArea ? light.areaRange : light.range;
    header.shadowType = light.shadows.type;
    header.shadowBias = light.shadows.bias;
    header.shadowNormalBias = light.shadows.normalBias;
    header.lightPosition = light.GetPosition();
    // If the light's forward axis has no usable length, +z is taken, so the fitting below does not
    // work with a zero or undefined direction.
    header.lightDirection = NormalizeSafe(light.GetForward(), Vector3f(0.0f, 0.0f, 1.0f));
    // The groups come first because the matrices are fitted to the bounds gathered with them.
    // Gathering in turn needs lightType from above to choose between its two boxes.
    GatherCasterGroups(header);
    CalculateShadowMatrices(header);
}

void CalculateShadowMatrices(ShadowMapJobHeader& header)
{
    // Done for every light kind, so that slots which no branch fills hold the neutral matrix and
    // not old values.
    ClearWorldToShadow(header);
    // Without groups the cube, spot and split values stay as they were; RenderShadowMap then
    // clears the map and draws no caster.
    if (header.groups.empty())
        return;
    if (header.lightType == kLightDirectional)
        CalculateDirectionalMatrices(header);
    else if (header.lightType == kLightPoint)
        CalculatePointMatrices(header);
    else if (header.lightType == kLightSpot)
        CalculateSpotMatrices(header);
}

// --- Split layout and fitting -------------------------------------------------

int GetShadowCascadeCount(const ShadowCullData& data, int lightType, int cascadeSetting, bool useCascadedShadowMaps)
{
    // Cascades are for directional lights seen by a perspective camera. Every other case uses the
    // whole map for one split.
    if (lightType != kLightDirectional || data.orthographic || !useCascadedShadowMaps)
        return 1;
    if (cascadeSetting == 1 || cascadeSetting == 2 || cascadeSetting == 4)
        return cascadeSetting;
    char message[128];
    std::snprintf(message, sizeof(message), "Shadow cascade count %d is not 1, 2 or 4: one cascade is used",
                  cascadeSetting);
    // Reached for a setting such as 3. The warning is reported once, so a wrong setting does not
    // fill the log each frame.
    ReportErrorOnce(message, kModeWarning);
    return 1;
}

void CalculateShadowSplits(int count, float nearClip, float shadowDistance, float cascade2Split,
                           const Vector3f& cascade4Split, float splitDistances[kMaxShadowCascades + 1],
                           float splitFractions[kMaxShadowCascades + 1])
{
    // The ends are fixed at 0 and 1, and only the inner borders come from the settings. With one
    // cascade nothing lies between them.
    splitFractions[0] = 0.0f;
    splitFractions[count] = 1.0f;
    if (count == 2)
        splitFractions[1] = cascade2Split;
    else if (count == 4)
    {
        splitFractions[1] = cascade4Split.x;
        splitFractions[2] = cascade4Split.y;
        splitFractions[3] = cascade4Split.z;
    }
    // With a near clip of 1, a shadow distance of 101 and a two-cascade split of 0.25, the
    // distances are 1, 26 and 101.
    for (int i = 0; i <= count; ++i)
        splitDistances[i] = nearClip + (shadowDistance - nearClip) * splitFractions[i];
    // Unused borders go on growing by one percent each, 102.01 and 103.03 in that example. The
    // ranges of unused cascades therefore lie beyond the shadow distance, and no shaded depth
    // within it falls into them.
    for (int i = count + 1; i <= kMaxShadowCascades; ++i)
    {
        splitDistances[i] = splitDistances[i - 1] * 1.01f;
        splitFractions[i] = splitFractions[i - 1] * 1.01f;
    }
}

void ApplyReversedZ(bool reversed, const Matrix4x4f& matrix, Matrix4x4f& output)
{
    output = matrix;
    if (!reversed)
        return;
    // Negating the depth row turns clip depth z into -z, so near moves from -1 to 1 and far from 1
    // to -1. The other rows, and with them x, y and w, are not changed.
    for (int column = 0; column < 4; ++column)
        output.Get(2, column) = -output.Get(2, column);
}

void FitDirectionalShadowSplit(const ShadowMapJobHeader& header, int k, ShadowSplit& split)
{
    // Starts from a fresh split with a placeholder projection. The valid flag is set on the last
    // line of this function, so every early return leaves a split that
    // CalculateDirectionalMatrices and RenderDirectional skip.
    split = ShadowSplit();
    split.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    if (!header.casterNodeBounds.IsValid())
        return;
    const ShadowCullData& data = header.cullData;
    const bool stableFit = header.shadowProjection == 1;

    // Depth range: a stable fit reaches as deep as its fade sphere does.
    float a = 1.0f;
    Matrix4x4f cornerMatrix = data.shadowCullClipToWorld;
    bool cameraSpace = false;
    if (stableFit)
    {
        Matrix4x4f inverseProjection;
        InvertMatrix4x4General(header.cameraProjection, inverseProjection);
        // Takes the far corner of the clip cube back into camera space. A w close to zero would
        // make the division below meaningless, and the fit then falls back to the world-space box
        // method.
        const Vector4f corner = inverseProjection.MultiplyVector4(Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        if (std::fabs(corner.w) > 1e-7f)
        {
            const Vector3f farCorner(corner.x / corner.w, corner.y / corner.w, corner.z / corner.w);
            // How much farther the frustum's corner is than its far plane: 1 straight ahead and
            // more the wider the view is.
            const float e = Magnitude(farCorner) / data.projectionFar;
            // Sets how far the fade sphere's centre lies down the view axis, as a share of the
            // shadow distance. A field of view of 67.5 degrees gives 0.4 * (1 - 0.375) = 0.25.
            const float kk = data.orthographic ? 0.4f : 0.4f * Clamp(1.0f - data.fieldOfView / 180.0f, 0.0f, 1.0f);
            // Finds the depth at which the frustum's corner ray leaves a sphere centred at kk
            // times the shadow distance, with a radius of 1 - kk times that distance. It is the
            // larger root of a quadratic in a. With e = 1 the result is 1; with e = 1.25 and kk =
            // 0.25 it is about 0.75, so the cascades end at three quarters of the shadow distance.
            a = (kk + std::sqrt(kk * kk + (1.0f - kk) * (1.0f - kk) * e * e - kk * kk * e * e)) / (e * e);
            // The corners are now in camera space, where they do not change when the camera moves
            // or turns. That keeps the sphere built from them the same size from frame to frame.
            cornerMatrix = inverseProjection;
            cameraSpace = true;
        }
    }
    // The shadowed depth as a share of the frustum's depth: a distance of 50 with a = 1, near 0
    // and far 100 gives 0.5.
    const float f = (data.shadowDistance * a - data.projectionNear) / (data.projectionFar - data.projectionNear);
    // Written as a negated comparison so that a NaN ends the fit as well as a value that is too
    // small.
    if (!(f > 1e-5f))
        return;

    const float depthRange = data.projectionFar - data.projectionNear;
    // Turns the fractions back into view depths. With near 1, far 101, f = 0.5 and fractions 0 and
    // 0.25, the split runs from 1 to 13.5.
    split.splitNear = data.projectionNear + depthRange * f * header.splitFractions[k];
    split.splitFar = data.projectionNear + depthRange * f * header.splitFractions[k + 1];
    Vector3f frustum[8];
    GetFrustumCorners(cornerMatrix, frustum);
    Vector3f corners[8];
    GetFrustumSliceCorners(frustum, f * header.splitFractions[k], f * header.splitFractions[k + 1], corners);

    const Vector3f& direction = header.lightDirection;
    const Matrix4x4f& lightToWorld = header.light->localToWorld;
    const Vector3f xAxis = NormalizeSafe(lightToWorld.GetAxisX(), Vector3f(1.0f, 0.0f, 0.0f));
    const Vector3f yAxis = NormalizeSafe(lightToWorld.GetAxisY(), Vector3f(0.0f, 1.0f, 0.0f));

    dynamic_array<Vector3f> points(kMemTempAlloc);
    if (!stableFit || !cameraSpace)
    {
        // The box method depends on where the casters are. When slice and caster bounds give no
        // points, the cascade has nothing to show and stays invalid.
        CollectFrustumBoxPoints(corners, direction, header.casterBounds, points);
        if (points.empty())
            return;
    }

    const AABB casterBox = header.casterNodeBounds.ToAABB();
    const float r = Magnitude(casterBox.m_Extent);
    // A reference point in front of the casters, seen from the light. Positions are measured from
    // it in light space, and it is added back when worldCenter is computed, so it does not decide
    // where the map ends up.
    const Vector3f origin = casterBox.m_Center - direction * (1.2f * r);
    auto toLight = [&](const Vector3f& p) {
        const Vector3f d = p - origin;
        return Vector3f(Dot(d, xAxis), Dot(d, yAxis), Dot(d, direction));
    };

    MinMaxAABB lightBox;
    if (stableFit && cameraSpace)
    {
        Vector3f center;
        float radius = 0.0f;
        BoundingSphereOfFrustumSlice(corners, center, radius);
        // The sphere reaches past the slice's own far plane, so the split's far depth is widened
        // to the deepest point of the sphere, but not beyond the shadow distance.
        split.splitFar = std::min(data.shadowDistance, radius + std::fabs(center.z));
        const Vector3f worldCenter = header.cameraToWorld.MultiplyPoint3(center);
        split.sphereCenter = worldCenter;
        split.sphereRadius = radius;
        const Vector3f c = toLight(worldCenter);
        // A cube around the sphere has the same size whichever way the light or the camera points,
        // so the texel size does not change as the view turns.
        lightBox = MinMaxAABB(c - Vector3f(radius, radius, radius), c + Vector3f(radius, radius, radius));
    }
    else
    {
        for (const Vector3f& p : points)
            lightBox.Encapsulate(toLight(p));
    }

    const Vector3f extent = lightBox.m_Max - lightBox.m_Min;
    float width = extent.x;
    float height = extent.y;
    const float depth = extent.z;
    if (header.cascadeCount > 1)
    {
        // A border of ten texels keeps filtering inside the tile.
        width += 10.0f * width / float(header.tileWidth);
        height += 10.0f * height / float(header.tileHeight);
    }
    // Computed after the border is added, so it is the real size of a texel in the map. A width of
    // 102.4 on a 1024 tile grows by 1 to 103.4, which makes texels of about 0.101.
    split.texelSizeX = width / float(header.tileWidth);
    split.texelSizeY = height / float(header.tileHeight);

    // Snap the centre to whole texels, so that the map does not shimmer as
    // the camera moves.
    const Vector3f boxCenter = (lightBox.m_Min + lightBox.m_Max) * 0.5f;
    const Vector3f worldCenter = origin + xAxis * boxCenter.x + yAxis * boxCenter.y + direction * boxCenter.z;
    // The remainder is the distance past the last whole texel: a centre at 10.37 with texels of
    // 0.25 leaves 0.12, and subtracting it gives 10.25. At -10.37 the remainder is negative and
    // the result is -10.25, still a whole number of texels. The division is done in double because
    // the coordinates can be large next to a texel. A texel size of 0 skips the snap.
    const float sx =
        split.texelSizeX > 0.0f ? float(std::fmod(double(Dot(worldCenter, xAxis)), double(split.texelSizeX))) : 0.0f;
    const float sy =
        split.texelSizeY > 0.0f ? float(std::fmod(double(Dot(worldCenter, yAxis)), double(split.texelSizeY))) : 0.0f;
    const float halfDepth = depth * 0.5f;
    // Also moves the eye back along the light by 1.2 half depths, so that the box lies wholly in
    // front of it.
    const Vector3f snapped = worldCenter - xAxis * sx - yAxis * sy - direction * (1.2f * halfDepth);
    split.lightMatrix.SetPositionAndAxes(snapped, xAxis, yAxis, direction);

    // With a half depth of 10 the eye is 12 before the centre and the box spans 2 to 22, so near 1
    // and far 23 leave a margin on both sides. A near-plane offset of 2 moves the near plane to
    // -19, behind the eye, which an orthographic projection allows; it takes in casters nearer the
    // light.
    split.projectionNear = 0.1f * halfDepth - 10.0f * std::max(header.shadowNearPlaneOffset, 0.0f);
    split.projectionFar = 2.3f * halfDepth;
    split.projection.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, split.projectionNear,
                              split.projectionFar);
    Matrix4x4f viewToWorld;
    // The view looks along its own -z, hence the negated direction, while lightMatrix above keeps
    // +direction. Inverting this placement gives the world-to-view matrix.
    viewToWorld.SetPositionAndAxes(snapped, xAxis, yAxis, -direction);
    InvertMatrix4x4General(viewToWorld, split.view);
    split.worldToClip = split.projection * split.view;
    // Covers the whole 0..1 range. The cascade's place in the atlas is applied later by
    // CalculateDirectionalMatrices.
    split.worldToShadow = WorldToShadowOf(header, split.projection, split.view);
    split.valid = true;
}

void CullCascadeCasters(ShadowMapJobHeader& header)
{
    const int count = header.splitCount;
    const bool stableFit = header.shadowProjection == 1;
    // One cascade without a stable fit keeps the mask of 1 from AddCasterGroup, so every group is
    // drawn.
    if (count <= 1 && !stableFit)
        return;
    const ShadowCullData& data = header.cullData;
    const Matrix4x4f& lightToWorld = header.light->localToWorld;
    const Vector3f xAxis = NormalizeSafe(lightToWorld.GetAxisX(), Vector3f(1.0f, 0.0f, 0.0f));
    const Vector3f yAxis = NormalizeSafe(lightToWorld.GetAxisY(), Vector3f(0.0f, 1.0f, 0.0f));
    // One bit per cascade: four give 15. Each group starts in all of them and loses the bits of
    // those it cannot reach.
    const int allSplits = (1 << count) - 1;
    for (ShadowCasterGroup& group : header.groups)
        group.cascadeMask = allSplits;

    const float along = Dot(data.viewDir, data.position);
    for (int k = 0; k < count; ++k)
    {
        const ShadowSplit& split = header.splits[k];
        // The bits of an invalid split stay set, which does no harm because RenderDirectional
        // passes over it.
        if (!split.valid)
            continue;
        // The sphere's centre seen along the light, in the plane of the light's x and y axes.
        // Depth along the light is left out on purpose, since a caster far up the light still
        // throws its shadow onto the sphere.
        const Vector2f centre(Dot(split.sphereCenter, xAxis), Dot(split.sphereCenter, yAxis));
        Plane splitPlanes[6];
        Plane casterPlanes[kMaxCullingPlanes];
        int planeCount = 0;
        if (count > 1)
        {
            for (int i = 0; i < 6; ++i)
                splitPlanes[i] = data.shadowCullPlanes[i];
            // Plane distances are positive on the inside. If the camera's own position gives 3
            // along the view and the split starts at 10, a point at view depth 12 gives 15 - 3 -
            // 10 = 2 and is inside. The far plane below uses the opposite direction and signs.
            splitPlanes[4] = Plane(data.viewDir, -along - split.splitNear);
            splitPlanes[5] = Plane(-data.viewDir, along + split.splitFar);
            // The bits name planes to leave out. The four side planes are left out for all
            // cascades, the near plane for the first and the far plane for the last, so with four
            // cascades the masks are 0x1F, 0x0F, 0x0F and 0x2F.
            std::uint32_t skip = 0xFu;
            if (k == 0)
                skip |= 1u << 4;
            if (k == count - 1)
                skip |= 1u << 5;
            ShadowCasterPlaneInput input;
            input.orthographic = data.orthographic;
            input.planes = splitPlanes;
            input.clipToWorld = data.shadowCullClipToWorld;
            input.cameraPosition = data.position;
            input.lightType = kLightDirectional;
            input.lightVector = header.lightDirection;
            // A zero projection plane would make the division fail, so the fraction is then taken
            // as 1.
            input.nearFraction = data.projectionNear != 0.0f ? split.splitNear / data.projectionNear : 1.0f;
            input.farFraction = data.projectionFar != 0.0f ? split.splitFar / data.projectionFar : 1.0f;
            planeCount = CalculateShadowCasterCullingPlanes(input, skip, casterPlanes);
        }
        for (ShadowCasterGroup& group : header.groups)
        {
            const AABB& box = *group.bounds;
            bool reaches = true;
            // The invalid radius marks a split that was fitted with the box method, which has no
            // sphere to test against.
            if (stableFit && split.sphereRadius != kInvalidSplitSphereRadius)
            {
                const Vector2f node(Dot(box.m_Center, xAxis), Dot(box.m_Center, yAxis));
                // Treats the box as a circle as wide as its half diagonal. With a half diagonal of
                // 2 and a sphere radius of 10 the group is kept up to a distance of 12. This may
                // keep a group that just misses, but it does not drop one that reaches the sphere.
                reaches = Magnitude(node - centre) <= Magnitude(box.m_Extent) + split.sphereRadius;
            }
            if (reaches && count > 1)
                reaches = IntersectAABBPlanes(box, casterPlanes, planeCount);
            // For cascade 2 a mask of 15 becomes 11; the other cascades keep their bits.
            if (!reaches)
                group.cascadeMask &= ~(1 << k);
        }
    }
}

// --- Map size -----------------------------------------------------------------

bool ChooseShadowMapSizeAndFormat(ShadowMapJobHeader& header, const VisibleLight& light)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    Vector2f screen(light.screenRects[0].width, light.screenRects[0].height);
    // With two eyes the larger extent of both counts, so that neither gets too coarse a map.
    if (header.cullData.stereo && light.eyeCountMinusOne > 0)
        screen =
            Vector2f(std::max(screen.x, light.screenRects[1].width), std::max(screen.y, light.screenRects[1].height));
    // Uses header->light and the copied settings, not the fields the job fills in later such as
    // lightType.
    const int size = CalculateShadowMapSize(header.cullData, header.light->type, screen, header.resolutionShift,
                                            header.customResolution);
    header.width = size;
    header.height = size;
    if (header.light->type == kLightPoint)
    {
        // Returning false makes PrepareShadowMapJob drop the light's shadow map altogether.
        if (!caps.hasCubeShadowMaps)
            return false;
        header.isCube = true;
        if (caps.hasPointShadowsInColorFormat)
        {
            header.format = kFormatColor;
            return caps.supportsRenderTextureFormat[kFormatColor];
        }
        for (int format : kPointFormats)
            if (caps.supportsRenderTextureFormat[format])
            {
                header.format = format;
                return true;
            }
        return false;
    }
    // Two cascades share one row, so half the height keeps their tiles square. Lights that are not
    // directional have a count of 1 and keep a square map.
    if (header.cascadeCount == 2)
        header.height /= 2;
    header.format = caps.hasNativeShadowMap ? kFormatShadowMap : kFormatDepth;
    return true;
}

int CalculateShadowMapSize(const ShadowCullData& data, int lightType, const Vector2f& screenSize, int shift,
                           int customResolution)
{
    // Other light kinds get a fixed small size that depends neither on the screen nor on the
    // settings.
    if (lightType != kLightDirectional && lightType != kLightSpot && lightType != kLightPoint)
        return 128;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool bigMemory = caps.videoMemoryMB >= 480.0f;
    int limit = 0;
    int minimum = 16;
    switch (lightType)
    {
    case kLightDirectional:
        // The largest map is allowed only at shift 0. With enough video memory that means 4096 at
        // full resolution and 2048 at every lower one, before the device's own limit is applied.
        limit = bigMemory ? (shift == 0 ? 4096 : 2048) : (shift == 0 ? 2048 : 1024);
        limit = std::min(limit, caps.maxRenderTextureSize);
        minimum = 32;
        break;
    case kLightSpot: limit = std::min(bigMemory ? 2048 : 1024, caps.maxRenderTextureSize); break;
    default: limit = std::min(bigMemory ? 1024 : 512, caps.maxCubemapSize); break;
    }
    // Shifting an int by a negative amount or by its full width is undefined, so the shift is
    // brought into range first.
    const int clampedShift = std::clamp(shift, 0, 30);
    const float viewSize = std::max(std::max(data.viewWidth, data.viewHeight), 0.0f);
    // The light's screen rectangle is a share of the view, so this is the larger side of the
    // pixels it covers. A small light on the screen therefore gets a small map.
    const float lightSize = std::max(std::max(screenSize.x * data.viewWidth, screenSize.y * data.viewHeight), 0.0f);
    // Sizes stay within int range before they are rounded up.
    auto pixels = [](float value) { return int(std::min(value, float(1 << 30))); };
    // A directional light in a 1920 pixel view gives 3.8 * 1920 = 7296, rounded up to 8192. A
    // shift of 1 makes that 4096, which the limit for that shift cuts to 2048; a shift of 3 gives
    // 1024, which stays. A custom resolution takes no shift.
    int base = 0;
    if (customResolution > 0)
        base = NextPowerOfTwo(std::min(customResolution, limit));
    else if (lightType == kLightDirectional)
        base = NextPowerOfTwo(pixels(3.8f * viewSize)) >> clampedShift;
    else if (lightType == kLightSpot)
        base = NextPowerOfTwo(pixels(2.0f * lightSize)) >> clampedShift;
    else
        base = NextPowerOfTwo(pixels(lightSize)) >> clampedShift;
    // The limit is applied before the minimum, so the minimum wins should the two conflict. It
    // also catches a size that the shift has brought down to 0.
    return std::max(std::min(base, limit), minimum);
}

// --- Shader values --------------------------------------------------------------

void SetCascadeShaderGlobals(BuiltinShaderParamValues& values, const Matrix4x4f worldToShadow[kMaxShadowCascades],
                             int cascadeCount, const float splitDistances[kMaxShadowCascades + 1],
                             const Vector4f splitSpheres[kMaxShadowCascades], ShaderKeywordSet& keywords)
{
    const CascadeValueIndices& ids = GetCascadeValueIndices();
    // Starts at 1: the first cascade's matrix is not written by this function.
    for (int i = 1; i < kMaxShadowCascades; ++i)
        values.GetMatrix(ids.worldToShadow[i]) = worldToShadow[i];
    // Near and far are the same list shifted by one, so each cascade's far distance is the next
    // one's near distance.
    values.GetVector(ids.splitsNear) =
        Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]);
    values.GetVector(ids.splitsFar) =
        Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]);
    for (int i = 0; i < kMaxShadowCascades; ++i)
        values.GetVector(ids.splitSpheres[i]) = splitSpheres[i];
    values.GetVector(ids.splitSqRadii) =
        Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w);
    // How much smaller each cascade's texels are than the first's.
    float scales[kMaxShadowCascades] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The length of the matrix's first column tells how much shadow space one world unit covers.
    // The small addition keeps the divisions below finite for cleared matrices, whose columns are
    // zero.
    const float first = Magnitude(Vector3f(worldToShadow[0].GetColumn(0).x, worldToShadow[0].GetColumn(0).y,
                                           worldToShadow[0].GetColumn(0).z)) +
                        1e-6f;
    for (int i = 1; i < kMaxShadowCascades; ++i)
    {
        const Vector4f column = worldToShadow[i].GetColumn(0);
        // A first length of 0.02 against 0.005 gives a scale of 4, for a cascade that spans four
        // times the world distance. An unused cascade gets a very large value.
        scales[i] = first / (Magnitude(Vector3f(column.x, column.y, column.z)) + 1e-6f);
    }
    values.GetVector(ids.cascadeScales) = Vector4f(scales[0], scales[1], scales[2], scales[3]);
    keywords.Set(kKeywordShadowsSingleCascade, cascadeCount < 2);
}

void SetShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, int shadowProjection,
                       bool screenSpace, bool softAllowed)
{
    // Each call sets its keywords on or off explicitly, so nothing is left over from the light
    // handled before. The single-cascade keyword is not among them; SetCascadeShaderGlobals
    // decides that one.
    keywords.Set(kKeywordShadowsSoft, shadowType == 2 && softAllowed);
    keywords.Set(kKeywordShadowsSplitSpheres,
                 shadowProjection == 1 && shadowType != 0 && lightType == kLightDirectional);
    // Exactly one of the next three ends up on: screen space wins, then cube for point lights,
    // then depth for all others.
    keywords.Set(kKeywordShadowsScreen, screenSpace);
    keywords.Set(kKeywordShadowsCube, !screenSpace && lightType == kLightPoint);
    keywords.Set(kKeywordShadowsDepth, !screenSpace && lightType != kLightPoint);
}

void ClearShadowKeywords(ShaderKeywordSet& keywords)
{
    // Goes through the whole table, so it also clears the single-cascade keyword that
    // SetShadowKeywords leaves alone.
    for (int keyword : kShadowKeywords)
        keywords.Disable(keyword);
}

// --- Predicates -----------------------------------------------------------------

bool TierUsesCascadedShadowMaps()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // Reads the same tier setting that CopySettings stores in the header, for callers that have no
    // header at hand.
    return settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().graphicsTier).useCascadedShadowMaps;
}

bool AreShadowsSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The device draws shadows, samples depth textures and renders into them.
    return caps.hasShadows && caps.hasDepthTextures && caps.supportsRenderTextureFormat[kFormatDepth];
}

bool AreShadowsEnabled(bool requirePositiveDistance)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // The null checks stand before the uses they protect, and the quality level is read last. A
    // shadow setting of 0 there means shadows are off.
    if (build == nullptr || !build->GetHasShadows() || !AreShadowsSupported() || quality == nullptr ||
        quality->GetCurrent().shadows == 0)
        return false;
    // The distance counts only when the caller asks for it; otherwise shadows are reported as
    // enabled even at distance 0.
    return !requirePositiveDistance || quality->GetCurrentShadowDistance() > 0.0f;
}

bool AreSoftShadowsEnabled(bool hasShadows, bool hasSoftShadows, int shadows, float shadowDistance)
{
    // A shadow setting above 1 is needed, so a level of 1 allows shadows but no soft ones.
    // ScalesNormalBias makes the same test on the header's copies.
    return hasShadows && hasSoftShadows && !GetGraphicsCaps().hasNoSoftShadows && shadows > 1 && shadowDistance > 0.0f;
}
