#pragma once
// Shadow culling: the camera condensed into its ShadowCullData, the caster
// culling planes of a light, the jobs that find each shadowed light's casters
// in the scene's renderer lists, and the fade values the loops hand to their
// shaders.
//
// Contract:
// - PrepareShadowCullData runs on the main thread, once per cull, before the
//   light culling; the record is read-only afterwards.
// - ScheduleShadowCasterCulling runs on the thread that found the shadowed
//   lights (the main thread for directional lights, the light-culling
//   completion job for the others). Per light it fills the light's culling
//   parameters, then schedules one parallel loop over the ranges of every
//   renderer list that has nodes (at least kShadowCasterMinNodesPerJob nodes
//   per range, at most kMaxJobsPerLoop ranges per list); the light's fence
//   stands for the loop and its combine. A light whose lists are all empty
//   schedules nothing and keeps empty lists and bounds. Jobs read only the scene lists, the
//   ShadowCullData and their own job data, and write only their own range
//   of the light's index arrays and their own bounds slot; the combine joins
//   the ranges in range order, so the caster lists come out in node order
//   whatever the number of workers.
// - Every caster passes the shadow-caster filter (casting mode, layer masks,
//   lightmapped casters of partly baked lights, layer distances); spot and
//   point lights add their volume test.
// - A light's caster lists and bounds are read only after its fence.
// - Caster planes never exceed kMaxCullingPlanes.
//
// Sections: the camera; caster planes; caster culling; fade values.

#include <cstdint>

#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/RenderLoops/Culling/ShadowCullData.h"

class Camera;
struct SharedLightData;

// --- The camera -------------------------------------------------------------

// What the shadow culling reads of a camera, so that the record can be built
// (and tested) without one.
struct ShadowCullCameraValues
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    Matrix4x4f cullingMatrix;
    Matrix4x4f stereoWorldToClip[2];
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    int pixelHeight = 0;
    bool stereo = false;
    bool orthographic = false;
    float orthoSize = 5.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float layerCullDistances[kLayerCount] = {};
    bool layerCullSpherical = false;
};

ShadowCullCameraValues GetShadowCullCameraValues(const Camera& camera, const CullResults& results);

// Builds the record from the camera values. sphereFade: the quality level
// fades shadows over a sphere (stable fit); shadowDistance: the effective
// shadow distance (at most the far clip distance).
void BuildShadowCullData(const ShadowCullCameraValues& camera, bool sphereFade, float shadowDistance,
                         ShadowCullData& output);

// The camera's record for its cull; the replacement pair and the results
// are taken from `results`.
void PrepareShadowCullData(const Camera& camera, CullResults& results, bool sphereFade, float shadowDistance,
                           ShadowCullData& output);

// --- Caster planes ----------------------------------------------------------

// The frustum and light a set of caster planes is built from. lightVector is
// the light's direction (directional lights) or position (others).
struct ShadowCasterPlaneInput
{
    bool orthographic = false;
    const Plane* planes = nullptr;  // six: left, right, bottom, top, near, far
    Matrix4x4f clipToWorld;
    Vector3f cameraPosition;
    int lightType = 0;
    Vector3f lightVector;
    // Perspective cameras pull silhouette end points toward the camera by
    // these fractions (near side, far side).
    float nearFraction = 1.0f;
    float farFraction = 1.0f;
};

// The plane along the frustum edge between input planes a and b that bounds
// the light's shadow volume there (c picks the edge's direction); false when
// the edge is parallel to a directional light (cross product below 0.001).
bool AddShadowSilhouettePlane(const ShadowCasterPlaneInput& input, int a, int b, int c, Plane& output);

// At most kMaxCullingPlanes planes: the frustum planes that face the light
// and the silhouette planes between facing and non-facing ones. Bit i of
// skipMask leaves input plane i (and, for the near and far planes, its
// silhouettes) out. Returns the number written.
int CalculateShadowCasterCullingPlanes(const ShadowCasterPlaneInput& input, std::uint32_t skipMask,
                                       Plane output[kMaxCullingPlanes]);

// --- Caster culling ---------------------------------------------------------

inline constexpr int kShadowCasterMinNodesPerJob = 4096;

// Whether the light's shadow comes partly from baked data, so that casters
// with a static lightmap are left to it.
bool IsLightShadowPartlyBaked(const SharedLightData& light, bool useShadowMaskChannel);

// The light's culling parameters for its casters (camera values of the
// record, caster planes, culling mask) and its caster index arrays, one per
// renderer list sized at the list's node count.
void SetupShadowCasterCullingParameters(const ShadowCullData& data, const SharedLightData& light,
                                        const SceneCullingInput& lists, ShadowedLight& shadowed);

// One range of one renderer list: its nodes [begin, end), how many casters
// it kept (written from `begin` in the list's caster array) and their bounds.
struct ShadowCasterCullRange
{
    int listIndex = 0;
    int begin = 0;
    int end = 0;
    int casterCount = 0;
    MinMaxAABB bounds;
};

// One light's caster culling: every range of every list that has nodes, and
// the light's filter values. Freed by ShadowCasterCullCombine.
struct ShadowCasterCullJobData
{
    ShadowedLight* shadowed = nullptr;
    const ShadowCullData* cullData = nullptr;
    SceneCullingInput lists;
    int lightType = 0;
    ShadowCasterFilter<ShadowCullData> filter;
    bool wantsBounds = false;
    ShadowCasterCullRange ranges[kSceneCullingListCount * kMaxJobsPerLoop];
    int rangeCount = 0;
};

// Culls range `index` into its slice of the light's caster list.
void ShadowCasterCullJob(void* userData, std::uint32_t index);
// After every range: joins the ranges' casters per list in range order,
// unions their bounds into the light's and frees the job data. The only
// writer of the light's lists and bounds.
void ShadowCasterCullCombine(void* userData);

// Caster culling of the shadowed lights [firstLight, endLight) of the
// results; nothing without shadowCastingEnabled.
void ScheduleShadowCasterCulling(int firstLight, int endLight, CullResults& results);

// --- Fade values ------------------------------------------------------------

// The "ombra_ShadowFadeCenterAndType" vector (fade centre, 1 for sphere fade
// else 0), the shadow distance and the distance at which shadows are gone.
void GetShadowFadeCenterAndType(const ShadowCullData& data, Vector4f& centerAndType, float& shadowDistance,
                                float& fadeDistance);

// The "_LightShadowData" vector: (1 - strength, farClip / distance, and the
// scale and offset that fade shadows out over the last fifth of the fade
// distance). fadeDistance <= 0 gives (1 - strength, +infinity, 0, 1).
Vector4f CalculateLightShadowData(float cameraFarClip, float strength, float shadowDistance, float fadeDistance);
