#pragma once
// Visible-light culling: which lights of the light list matter for one
// camera's view, as a list of VisibleLight records the render loops read.
//
// Contract:
// - A record holds one counted reference on its light's SharedLightData,
//   taken when the record is made. The records are plain values (they live
//   in dynamic arrays); the VisibleLightList that holds them owns those
//   references and drops them when it is cleared or destroyed, so a copied
//   record must be added through AddCopy (one more reference).
// - Gathering, the directional records and scheduling run on the main
//   thread; CullLightsJob runs on the job system, each job on its own range
//   and writing only its own slice; the combine and build steps run after
//   all ranges. A light refreshed after culling leaves this frame's records
//   unchanged (its record is copied on write).
// - List order: directional lights (the main light first); then for spot
//   and point in turn the on-screen lights and the records the light-culling
//   callbacks added for that type; then for spot and point in turn the lights
//   listed only because they lie near the view.
//
// Sections: records and the list; camera values; steps; jobs.

#include <cstdint>

#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"

// --- Records and the list ---------------------------------------------------

struct VisibleLight
{
    SharedLightData* light = nullptr;  // one counted reference, owned by the list
    std::int32_t visibleLightSettings[2] = {};
    std::int32_t bakeTypeBits = 0;
    // -1 when made; the shadow set-up stores the light's slot among the
    // shadowed lights here.
    std::int32_t occlusionChannel = -1;
    bool castsShadows = false;
    bool visible = false;
    std::int32_t bakeMode = 0;
    std::uint32_t cullingMask = 0;
    bool mayCrossNearPlane = false;
    bool mayCrossFarPlane = false;
    AABB bounds;
    Rectf screenRects[2];  // normalised 0-1, one per eye
    std::int32_t eyeCountMinusOne = 0;
    bool hasCookie = false;
    LightTextureInfo cookieInfo;
    std::int32_t renderMode = 0;
    std::int32_t type = 0;
    float intensity = 0.0f;   // directional lights
    Vector4f boundingSphere;  // spot and point: centre and radius
    Vector4f positionAndRange;
    float importance = 0.0f;
    bool offScreen = false;  // listed only because it lies near the view
    float fade = 1.0f;
};

// Indices of the per-type counts: the culled types spot and point.
enum CulledLightType : int
{
    kCulledSpot = 0,
    kCulledPoint = 1,
    kCulledLightTypeCount = 2,
};

class VisibleLightList
{
public:
    explicit VisibleLightList(MemoryLabel label = kMemTempJobAlloc) : lights(label) {}
    ~VisibleLightList() { Clear(); }
    VisibleLightList(const VisibleLightList&) = delete;
    VisibleLightList& operator=(const VisibleLightList&) = delete;

    // Drops every record's reference and zeroes the counts and flags.
    void Clear();
    // Appends a copy of the record, taking one more reference on its light.
    void AddCopy(const VisibleLight& record);
    // This list becomes a copy of `other` (each record one more reference).
    void CopyFrom(const VisibleLightList& other);

    std::size_t size() const { return lights.size(); }
    const VisibleLight& operator[](std::size_t i) const { return lights[i]; }
    VisibleLight& operator[](std::size_t i) { return lights[i]; }

    dynamic_array<VisibleLight> lights;
    bool hasMainLight = false;
    int directionalCount = 0;
    int onScreenCounts[kCulledLightTypeCount] = {};
    int offScreenCounts[kCulledLightTypeCount] = {};
    bool anyLightCastsShadows = false;
    // Bit 3 of the bake-type bits, collected over the directional lights and
    // over the on-screen spot and point lights.
    bool directionalShadowmask = false;
    bool localShadowmask = false;
};

// --- Camera values ----------------------------------------------------------

// What light culling takes from the camera (the camera fills it).
struct LightCullingParameters
{
    Vector3f cameraPosition;
    Vector3f cameraForward{0.0f, 0.0f, 1.0f};
    // normal = forward, through the camera position: depth = n · p + w.
    Plane cameraPlane;
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    float shadowDistance = 0.0f;
    bool shadowsPossible = false;  // the shadow distance exceeds the near distance
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    Plane cullingPlanes[kMaxCullingPlanes];
    int cullingPlaneCount = 0;
    int eyeCount = 1;
    Matrix4x4f worldToClip[2];  // per eye
    int renderingPath = 1;
    // The camera's shadow-caster sphere (radius 0: none) and the render
    // loops' test of a light's bounds against the shadow casters (null:
    // every light passes).
    Vector4f shadowCasterSphere;
    bool (*shadowCasterTest)(const AABB& lightBounds, const void* userData) = nullptr;
    const void* shadowCasterTestData = nullptr;
};

// --- Steps ------------------------------------------------------------------

// The lights of the light list gathered for one culling: the directional
// ones, and the spot and point ones for the jobs. Each gathered light is held
// by one reference until the gathering is destroyed, so a light refreshed on
// the main thread meanwhile leaves these records alone.
struct GatheredLights
{
    explicit GatheredLights(MemoryLabel label = kMemTempJobAlloc)
        : directional(label), lights(label), spheres(label), castsShadows(label)
    {
    }
    ~GatheredLights();
    GatheredLights(const GatheredLights&) = delete;
    GatheredLights& operator=(const GatheredLights&) = delete;

    dynamic_array<SharedLightData*> directional;
    dynamic_array<SharedLightData*> lights;
    dynamic_array<Vector4f> spheres;  // centre, radius
    dynamic_array<std::uint8_t> castsShadows;
};

// Walks the light list once: the lights active for the camera's culling mask,
// directional ones apart, spot and point with their bounding spheres (range,
// area range for area lights, times the spot secant for spots); other types
// report "Unsupported light type".
void GatherLightsForCulling(const LightCullingParameters& params, GatheredLights& output);
// The directional records, the most important first.
void AddDirectionalVisibleLights(SharedLightData* const* lights, int count, VisibleLightList& list);
void MakeDirectionalVisibleLight(SharedLightData& light, VisibleLight& record);
void MakeLocalVisibleLight(const LightCullingParameters& params, SharedLightData& light, const Vector4f& sphere,
                           const Rectf rects[2], bool visible, float fade, VisibleLight& record);
// The light volume's bounding rectangle on screen per eye (normalised); the
// eye mask has bit e set when eye e's rectangle is not empty.
void ComputeLightScreenRect(const LightCullingParameters& params, const SharedLightData& light, Rectf rects[2],
                            std::uint32_t& eyeMask);
// Calls the registered light-culling callbacks for spot, then point; each
// appends its records to `extra` and counts them in extraCounts[type].
void InvokeLightCullingCallbacks(const LightCullingParameters& params, VisibleLightList& extra,
                                 int extraCounts[kCulledLightTypeCount]);

// --- Jobs -------------------------------------------------------------------

inline constexpr int kMinLightsPerCullingJob = 16;

// What the culling jobs read and write; one block of temporary job memory.
struct LightCullingJobData
{
    explicit LightCullingJobData(const LightCullingParameters& p, const GatheredLights& g);

    const LightCullingParameters& params;
    const GatheredLights& gathered;
    BlockRange ranges[kMaxJobsPerLoop];
    int jobCount = 0;
    // Per light, written by the job of its range.
    dynamic_array<std::int32_t> visibleIndices;
    dynamic_array<std::int32_t> offScreenIndices;
    dynamic_array<float> offScreenFades;
    dynamic_array<Rectf> rects;  // two per light
    dynamic_array<std::uint32_t> eyeMasks;
    int visibleCounts[kMaxJobsPerLoop] = {};
    int offScreenCounts[kMaxJobsPerLoop] = {};
    // Filled by CombineLightCullingJobs, in job order.
    dynamic_array<std::int32_t> visible;
    dynamic_array<std::int32_t> offScreen;
    dynamic_array<float> fades;
};

// Culls the gathered spot and point lights on jobs (at least 16 lights per
// job) after `dependency`; `fence` is done when the combined lists are ready.
// Nothing is scheduled for no lights. `data` must outlive the fence.
void ScheduleLightCullingJobs(JobFence& fence, JobFence dependency, LightCullingJobData& data);
void CullLightsJob(void* userData, std::uint32_t jobIndex);
void CombineLightCullingJobs(void* userData);
// After the jobs: the spot and point records of the list, the callbacks'
// records for each type behind its on-screen lights, then the off-screen ones.
void BuildLocalVisibleLights(const LightCullingJobData& data, const VisibleLightList& extra,
                             const int extraCounts[kCulledLightTypeCount], VisibleLightList& list);
