#pragma once
// Shadow-map set-up: per shadowed light, what its shadow map needs before it
// is drawn — the cascades and their split distances, the map's size and
// format, the caster draws, the fitted light projections (cascades of a
// directional light, six cube faces of a point light, one spot frustum), the
// world-to-shadow matrices and which cascades each caster reaches — and the
// shader globals and keywords the loops set from it.
//
// Contract:
// - PrepareShadowMapJob runs on the main thread after the light's caster
//   culling was scheduled; it waits for the light's fence, builds the
//   light's render nodes and schedules one ShadowMapJob on the job system.
//   The header is read-only to everyone else until that job's fence (the
//   header's `fence`) is synced; the shadow-map rendering syncs it.
// - The header is reference counted (count 1 at creation, kMemTempJobAlloc)
//   and holds one reference on its light. The last release frees its lists
//   and nodes; release it with ReleaseSharedObject(header, kMemTempJobAlloc)
//   or through the device when recorded draws still use it.
// - Reversed depth (the device's usesReverseZ) negates the z row of every
//   projection the header computes and sets the z translation of cleared
//   world-to-shadow matrices to 1.
// - Cascade counts other than 1, 2 and 4 are treated as 1, reported once.
//
// Sections: records; the header; split layout and fitting; map size; shader
// values; predicates.

#include <cstdint>

#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Scene/RenderNodeQueue.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/RenderLoops/Culling/ShadowCullData.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"

class SharedMaterialData;
class Shader;
struct BuiltinShaderParamValues;
struct SharedLightData;
struct VisibleLight;

// --- Records ----------------------------------------------------------------

inline constexpr int kMaxShadowCascades = 4;
inline constexpr float kInvalidSplitSphereRadius = -1e9f;

// One fitted cascade of a directional light.
struct ShadowSplit
{
    bool valid = false;
    Matrix4x4f lightMatrix;  // the light's axes and the fitted origin
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f worldToClip;    // projection x view
    Matrix4x4f worldToShadow;  // texture scale-bias x device projection x view
    Vector3f sphereCenter;     // stable fit: the split's bounding sphere
    float sphereRadius = kInvalidSplitSphereRadius;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
    float splitNear = 0.0f;
    float splitFar = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
};

// One caster node and the sub-meshes it draws; bit k of cascadeMask: it
// reaches cascade k.
struct ShadowCasterGroup
{
    int nodeIndex = 0;
    const AABB* bounds = nullptr;  // the node's world bounds
    int cascadeMask = 1;
    int firstSubMesh = 0;
    int endSubMesh = 0;
};

struct ShadowCasterSubMesh
{
    int subMeshIndex = 0;
    int subShaderIndex = 0;
    Shader* shader = nullptr;  // the replacement shader when the camera has one
    const SharedMaterialData* material = nullptr;
};

// What the callbacks registered for shadow-caster preparation see
// (GlobalCallbacks::beforeShadowCasters): the light's caster lists and the
// scene lists they index.
struct ShadowCasterCullingOutput
{
    const IndexList* visibleCasters = nullptr;  // kSceneCullingListCount lists
    const SceneCullingInput* lists = nullptr;
};

// --- The header -------------------------------------------------------------

class ShadowMapJobHeader : public GfxDeviceAsyncCommand::Arg
{
public:
    ShadowMapJobHeader();
    ~ShadowMapJobHeader() override;

    SharedLightData* light = nullptr;  // one reference for the header's life
    MinMaxAABB casterBounds;           // the bounds the set-up was asked for
    int shadowProjection = 0;          // 0 close fit, 1 stable fit
    int width = 0;
    int height = 0;
    bool isCube = false;
    int resolutionShift = 0;
    int customResolution = 0;
    float shadowNearPlaneOffset = 0.0f;
    int format = 0;               // render-texture format: 1 depth, 3 shadow map; point: 0, 12, 14 or 15
    Matrix4x4f cameraProjection;  // stable fit only
    Matrix4x4f cameraToWorld;     // stable fit only
    // The caster nodes' bounds (directional lights: those touching the view
    // when there are any).
    MinMaxAABB casterNodeBounds;
    ShadowCullData cullData;  // a copy: the header may outlive the cull

    dynamic_array<ShadowCasterGroup> groups{kMemTempJobAlloc};
    dynamic_array<ShadowCasterSubMesh> subMeshes{kMemTempJobAlloc};

    // Copied from the light by the job.
    int lightType = 0;
    float lightRange = 0.0f;
    int shadowType = 0;
    float shadowBias = 0.0f;
    float shadowNormalBias = 0.0f;
    Vector3f lightPosition;
    Vector3f lightDirection;

    RenderNodeQueue nodeQueue{kMemTempJobAlloc};  // the light's casters
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    JobFence fence;  // ShadowMapJob

    ShadowSplit splits[kMaxShadowCascades];
    int splitCount = 0;
    Vector4f splitSpheres[kMaxShadowCascades];  // (centre, squared radius)
    float splitDistances[kMaxShadowCascades + 1] = {};
    float splitFractions[kMaxShadowCascades + 1] = {};

    // Cascade atlas layout (directional lights).
    int columns = 1;
    int rows = 1;
    int tileWidth = 0;
    int tileHeight = 0;
    int cascadeCount = 1;

    Matrix4x4f cubeViews[6];  // point lights, faces +x, -x, +y, -y, +z, -z
    Matrix4x4f cubeProjections[6];
    Matrix4x4f spotView;  // spot lights
    Matrix4x4f spotProjection;

    bool useCascadedShadowMaps = false;  // the active tier's
    bool hasShadows = false;             // the build's
    bool hasSoftShadows = false;
    bool reversedDepth = false;
    int qualityShadows = 0;  // the quality level's `shadows`
    float qualityShadowDistance = 0.0f;
};

// The light's shadow-map header with its job scheduled, or null: empty
// caster bounds, no caster lists for the light, no caster nodes, or no
// usable map format. The light's caster lists are those of the shadowed
// light whose slot its record holds (VisibleLight::occlusionChannel, set by
// the light culling); casterBounds is what the map must cover (the forward
// loop hands in its receivers' bounds).
ShadowMapJobHeader* PrepareShadowMapJob(CullResults& results, const VisibleLight& light,
                                        const MinMaxAABB& casterBounds);

// The job body: fills the caster groups and fits the light's projections.
void ShadowMapJob(void* header);

// --- Split layout and fitting -------------------------------------------------

// The cascade count the settings give a light (1, 2 or 4).
int GetShadowCascadeCount(const ShadowCullData& data, int lightType, int cascadeSetting, bool useCascadedShadowMaps);

// Distances and fractions of `count` splits from nearClip to shadowDistance;
// the slots after the last grow by 1.01 each, so that no distance test
// selects them.
void CalculateShadowSplits(int count, float nearClip, float shadowDistance, float cascade2Split,
                           const Vector3f& cascade4Split, float splitDistances[kMaxShadowCascades + 1],
                           float splitFractions[kMaxShadowCascades + 1]);

// The projection with its z row negated when depth is reversed.
void ApplyReversedZ(bool reversed, const Matrix4x4f& matrix, Matrix4x4f& output);

// Fits split k of the header's directional light into a tile of the atlas.
void FitDirectionalShadowSplit(const ShadowMapJobHeader& header, int k, ShadowSplit& split);

// Clears cascade bits of the caster groups for the splits they cannot reach.
void CullCascadeCasters(ShadowMapJobHeader& header);

// The directional, point or spot projections and world-to-shadow matrices
// of the header (the job's fitting step, after the caster groups).
void CalculateShadowMatrices(ShadowMapJobHeader& header);

// --- Map size -----------------------------------------------------------------

// The map size in texels of a light type for a light covering screenSize of
// the view (fractions of the view's width and height). shift: 3 minus the
// resolution setting; customResolution > 0 overrides both (clamped to the
// limit before rounding up to a power of two).
int CalculateShadowMapSize(const ShadowCullData& data, int lightType, const Vector2f& screenSize, int shift,
                           int customResolution);

// The header's map size (from the light's screen rectangle) and render-
// texture format: 2 cascades halve the height; point lights get a cube map
// in a colour format. False when the device has no usable format.
bool ChooseShadowMapSizeAndFormat(ShadowMapJobHeader& header, const VisibleLight& light);

// --- Shader values --------------------------------------------------------------

// The cascade matrices 1-3, split distances, split spheres, their squared
// radii and the cascade scales into the built-in values;
// SHADOWS_SINGLE_CASCADE on below two cascades.
void SetCascadeShaderGlobals(BuiltinShaderParamValues& values, const Matrix4x4f worldToShadow[kMaxShadowCascades],
                             int cascadeCount, const float splitDistances[kMaxShadowCascades + 1],
                             const Vector4f splitSpheres[kMaxShadowCascades], ShaderKeywordSet& keywords);

// The light's shadow keywords: exactly one of SHADOWS_SCREEN (screenSpace),
// SHADOWS_CUBE (point lights) and SHADOWS_DEPTH; SHADOWS_SOFT for soft
// shadows when allowed; SHADOWS_SPLIT_SPHERES for a shadowed directional
// light with stable fit.
void SetShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, int shadowProjection,
                       bool screenSpace, bool softAllowed);
// Clears all six shadow keywords.
void ClearShadowKeywords(ShaderKeywordSet& keywords);

// --- Predicates -----------------------------------------------------------------

bool AreShadowsSupported();
// The active graphics tier's settings collect a directional light's
// cascades in screen space (false without graphics settings).
bool TierUsesCascadedShadowMaps();
// The build, the device and the quality level allow realtime shadows (and,
// when asked, the quality shadow distance is positive).
bool AreShadowsEnabled(bool requirePositiveDistance);
bool AreSoftShadowsEnabled(bool hasShadows, bool hasSoftShadows, int shadows, float shadowDistance);
