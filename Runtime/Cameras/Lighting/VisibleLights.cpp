/*
 * Turns the scene's lights into the ordered list of records for one camera. Gathering takes a
 * reference on each active light and splits directional lights from spot and point lights; the
 * latter are tested against the culling planes in jobs, whose results are combined and then built
 * into records. Light indices refer to the gathered arrays throughout, so those must stay
 * unchanged until the local records are built. The directional step has to run before the local
 * one on the same list, because it resets both shadowmask flags and its records lead the list.
 * Record makers take a reference that passes to the list with a plain push_back, while copying a
 * record that is already owned goes through AddCopy.
 */
#include "Runtime/Cameras/Lighting/VisibleLights.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/Textures/Texture.h"

// --- Records and the list ---------------------------------------------------

void VisibleLightList::Clear()
{
    // The references must go before the array is emptied: records are plain values, so removing
    // them releases nothing.
    for (VisibleLight& record : lights)
        if (record.light != nullptr)
            ReleaseSharedObject(record.light, record.light->label);
    lights.clear();
    hasMainLight = false;
    directionalCount = 0;
    for (int type = 0; type < kCulledLightTypeCount; ++type)
        onScreenCounts[type] = offScreenCounts[type] = 0;
    anyLightCastsShadows = false;
    directionalShadowmask = false;
    localShadowmask = false;
}

void VisibleLightList::AddCopy(const VisibleLight& record)
{
    if (record.light != nullptr)
        record.light->AddRef();
    lights.push_back(record);
}

void VisibleLightList::CopyFrom(const VisibleLightList& other)
{
    // Without this test a self-copy would clear the very records it is about to read.
    if (&other == this)
        return;
    Clear();
    lights.reserve(other.lights.size());
    for (const VisibleLight& record : other.lights)
        AddCopy(record);
    hasMainLight = other.hasMainLight;
    directionalCount = other.directionalCount;
    for (int type = 0; type < kCulledLightTypeCount; ++type)
    {
        onScreenCounts[type] = other.onScreenCounts[type];
        offScreenCounts[type] = other.offScreenCounts[type];
    }
    anyLightCastsShadows = other.anyLightCastsShadows;
    directionalShadowmask = other.directionalShadowmask;
    localShadowmask = other.localShadowmask;
}

// --- Steps ------------------------------------------------------------------

namespace visible_lights
{
constexpr std::int32_t kShadowmaskBakeBit = 1 << 3;

float GetLightRange(const SharedLightData& light)
{
    return light.type == kLightArea ? light.areaRange : light.range;
}

// The visible-light importance: the set colour's luminance times the
// intensity, without the shadow caster's weight.
float GetVisibleImportance(const SharedLightData& light)
{
    const ColorRGBAf& c = light.color;
    return light.intensity * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
}

int CulledTypeOf(int lightType)
{
    return lightType == kLightSpot ? kCulledSpot : kCulledPoint;
}

// The fields every record copies from its light, with one reference taken.
void FillCommonFields(SharedLightData& light, VisibleLight& record)
{
    // Overwrites the record without releasing a light it may already point to, so callers pass a
    // record that owns no reference. The reference taken next belongs to whoever stores the
    // record.
    record = VisibleLight();
    light.AddRef();
    record.light = &light;
    record.visibleLightSettings[0] = light.visibleLightSettings[0];
    record.visibleLightSettings[1] = light.visibleLightSettings[1];
    record.bakeTypeBits = light.bakeTypeBits;
    record.bakeMode = GetLightBakeMode(light);
    record.cullingMask = light.cullingMask;
    record.hasCookie = light.hasCookie;
    record.renderMode = light.renderMode;
    record.type = light.type;
    record.intensity = light.intensity;
    record.importance = GetVisibleImportance(light);
}

// A square (4 points) or triangle (3) of the light volume.
struct LightVolume
{
    // Sized for the larger of the two volumes: a box needs 6 polygons of 4 points, which is 24. A
    // spot pyramid needs one square and 4 triangles, which is 16 points in 5 polygons. Add checks
    // no bounds.
    Vector3f points[24];
    std::uint8_t counts[6];
    int polygonCount = 0;
    int pointCount = 0;

    void Add(std::initializer_list<Vector3f> polygon)
    {
        for (const Vector3f& p : polygon)
            points[pointCount++] = p;
        counts[polygonCount++] = std::uint8_t(polygon.size());
    }
};

void BuildLightVolume(const SharedLightData& light, LightVolume& volume)
{
    const float r = GetLightRange(light);
    const Vector3f c = light.GetPosition();
    if (light.type == kLightSpot)
    {
        Vector3f corners[5];
        GetSpotPyramidCorners(light.localToWorld, r, light.spotCotangent, corners);
        volume.Add({corners[1], corners[2], corners[3], corners[4]});
        // One triangle per side, from corner 0 to two neighbouring base corners; the modulo closes
        // the ring, so i = 3 joins corners 4 and 1.
        for (int i = 0; i < 4; ++i)
            volume.Add({corners[0], corners[1 + i], corners[1 + (i + 1) % 4]});
        return;
    }
    Vector3f box[8];
    // The bits of i pick the signs of x, y and z: i = 5 (binary 101) gives (+r, -r, +r).
    for (int i = 0; i < 8; ++i)
        box[i] = c + Vector3f((i & 1) ? r : -r, (i & 2) ? r : -r, (i & 4) ? r : -r);
    // Each face lists its corners around the edge, so neighbours differ in one bit of the index.
    // The order 0, 1, 2, 3 would cross over itself.
    volume.Add({box[0], box[1], box[3], box[2]});
    volume.Add({box[4], box[6], box[7], box[5]});
    volume.Add({box[0], box[4], box[5], box[1]});
    volume.Add({box[2], box[3], box[7], box[6]});
    volume.Add({box[0], box[2], box[6], box[4]});
    volume.Add({box[1], box[5], box[7], box[3]});
}
}  // namespace visible_lights

using namespace visible_lights;

void GatherLightsForCulling(const LightCullingParameters& params, GatheredLights& output)
{
    LightList* list = GetLightList();
    if (list == nullptr)
        return;
    list->ForEach([&](Light* component) {
        SharedLightData& light = component->GetSharedData();
        if (!IsLightActiveForMask(light, params.cullingMask))
            return;
        switch (light.type)
        {
        case kLightDirectional:
            light.AddRef();
            output.directional.push_back(&light);
            break;
        case kLightSpot:
        case kLightPoint: {
            // The sphere is centred on the light, so for a spot it must reach the rim of the
            // cone's base, which lies farther away than the range. With range 10 and a 60 degree
            // cone the secant of 30 degrees is about 1.155, giving a radius of about 11.55.
            const float radius = GetLightRange(light) * (light.type == kLightSpot ? light.spotSecant : 1.0f);
            light.AddRef();
            // The three arrays are parallel: entry i of each describes the same light, and the
            // jobs index them that way.
            output.lights.push_back(&light);
            output.spheres.push_back(Vector4f(light.GetPosition(), radius));
            output.castsShadows.push_back(light.CastsShadows() ? 1 : 0);
            break;
        }
        default: ErrorStringObject("Unsupported light type", light.ownerInstanceID); break;
        }
    });
}

GatheredLights::~GatheredLights()
{
    for (SharedLightData* light : directional)
        ReleaseSharedObject(light, light->label);
    for (SharedLightData* light : lights)
        ReleaseSharedObject(light, light->label);
}

void MakeDirectionalVisibleLight(SharedLightData& light, VisibleLight& record)
{
    FillCommonFields(light, record);
    record.visible = true;
    // Set without looking at the light's own shadow type; the list's anyLightCastsShadows is what
    // reads that type.
    record.castsShadows = true;
    const float infinity = MinMaxAABB::kInfinity;
    record.bounds = AABB(Vector3f(0, 0, 0), Vector3f(infinity, infinity, infinity));
    record.screenRects[0] = record.screenRects[1] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    // Resolved here from the cookie's instance id, whereas MakeLocalVisibleLight copies the
    // cookieInfo already stored in the light.
    FillLightTextureInfo(PPtr<Texture>(light.cookie).Resolve(), record.cookieInfo);
}

void AddDirectionalVisibleLights(SharedLightData* const* lights, int count, VisibleLightList& list)
{
    list.directionalShadowmask = false;
    list.localShadowmask = false;
    // Only the main light is moved to the front; the others keep their gathered order, so four
    // lights with main = 2 are added as 2, 0, 1, 3. With main = -1 the order is unchanged and
    // hasMainLight is not set.
    const int main = FindMostImportantLight(lights, count);
    auto add = [&](SharedLightData& light) {
        VisibleLight record;
        MakeDirectionalVisibleLight(light, record);
        // The record's reference passes to the list with this copy. AddCopy would take a second
        // one that nobody releases.
        list.lights.push_back(record);
        list.anyLightCastsShadows |= light.CastsShadows();
        list.directionalShadowmask |= (light.bakeTypeBits & kShadowmaskBakeBit) != 0;
    };
    if (main >= 0)
    {
        add(*lights[main]);
        list.hasMainLight = true;
    }
    for (int i = 0; i < count; ++i)
        if (i != main)
            add(*lights[i]);
    list.directionalCount = count;
}

void MakeLocalVisibleLight(const LightCullingParameters& params, SharedLightData& light, const Vector4f& sphere,
                           const Rectf rects[2], bool visible, float fade, VisibleLight& record)
{
    FillCommonFields(light, record);
    record.cookieInfo = light.cookieInfo;
    record.boundingSphere = sphere;
    record.positionAndRange = Vector4f(light.GetPosition(), GetLightRange(light));
    record.offScreen = !visible;
    record.fade = fade;
    record.eyeCountMinusOne = std::max(params.eyeCount, 1) - 1;
    record.screenRects[0] = rects[0];
    record.screenRects[1] = rects[1];

    const Vector3f centre = sphere.xyz();
    const float r = sphere.w;
    const float z = params.cameraPlane.GetDistanceToPoint(centre);
    // Lower bound on the light's depth, used below for the shadow distance; the spot branch
    // tightens it.
    float nearest = z - r;
    // Both limits are pulled slightly inside the view (0.3 becomes 0.3003, 1000 becomes 999), so a
    // light that just touches a plane counts as crossing it.
    const float nearLimit = params.nearDistance * 1.001f;
    const float farLimit = params.farDistance * 0.999f;
    if (light.type != kLightSpot)
    {
        record.bounds = AABB(centre, Vector3f(r, r, r));
        // The test widens the sphere to 1.27 times its radius: at depth 12 with radius 10 it
        // starts at -0.7, so the flag is set although the sphere itself starts at 2.
        record.mayCrossNearPlane = nearLimit >= z - 1.27f * r;
        record.mayCrossFarPlane = farLimit <= z + 1.27f * r;
    }
    else
    {
        Vector3f corners[5];
        GetSpotPyramidCorners(light.localToWorld, GetLightRange(light), light.spotCotangent, corners);
        float zMin = MinMaxAABB::kInfinity;
        float zMax = -MinMaxAABB::kInfinity;
        MinMaxAABB box;
        for (const Vector3f& p : corners)
        {
            const float depth = params.cameraPlane.GetDistanceToPoint(p);
            zMin = std::min(zMin, depth);
            zMax = std::max(zMax, depth);
            box.Encapsulate(p);
        }
        record.mayCrossNearPlane = nearLimit >= zMin;
        record.mayCrossFarPlane = farLimit <= zMax;
        // The sphere also covers the space behind a spot, so the pyramid's nearest corner can be
        // the better bound. A spot at depth 50 with radius 11.5 that faces away from the camera
        // gives 38.5 by the sphere but 50 by its corners.
        nearest = std::max(nearest, zMin);
        // A spot wholly past the far plane can still have passed the sphere test. Its record stays
        // in the list with offScreen as set above; only its visibility and rectangles are
        // withdrawn.
        if (params.farDistance < nearest)
        {
            visible = false;
            record.screenRects[0] = record.screenRects[1] = Rectf();
        }
        record.bounds = box.ToAABB();
    }
    record.visible = visible;

    record.castsShadows = false;
    // Shadows need every gate to pass: nearer than the shadow distance, visible, and within reach
    // of the casters. A caster sphere of radius 0 skips both the sphere test and the callback. The
    // callback receives record.bounds, so the bounds must be filled before this point.
    if (nearest < params.shadowDistance && params.shadowsPossible)
    {
        record.castsShadows = visible;
        const Vector4f& casters = params.shadowCasterSphere;
        if (record.castsShadows && casters.w > 0.0f)
        {
            const Vector3f d = centre - casters.xyz();
            // Spheres touch when their centres are no farther apart than the sum of the radii;
            // comparing squares saves the root. Radii 10 and 50 pass up to a squared distance of
            // 3600.
            const float reach = r + casters.w;
            record.castsShadows =
                Dot(d, d) <= reach * reach && (params.shadowCasterTest == nullptr ||
                                               params.shadowCasterTest(record.bounds, params.shadowCasterTestData));
        }
    }
}

void ComputeLightScreenRect(const LightCullingParameters& params, const SharedLightData& light, Rectf rects[2],
                            std::uint32_t& eyeMask)
{
    LightVolume volume;
    BuildLightVolume(light, volume);
    const Vector3f& n = params.cameraForward;
    // Distance of the near plane along the camera's forward axis. The shift below grows with the
    // range and with this distance, so it is not lost to float rounding far from the origin: range
    // 10 and k = 0.3 move the plane by about 0.001.
    const float k = Dot(n, params.cameraPosition) + params.nearDistance;
    // The near plane moved slightly forward, keeping the side away from the
    // camera.
    const Plane nearPlane(n, -(k + 0.0001f * (GetLightRange(light) + std::fabs(k))));
    eyeMask = 0;
    rects[0] = rects[1] = Rectf();
    for (int eye = 0; eye < std::clamp(params.eyeCount, 1, 2); ++eye)
    {
        MinMaxAABB bounds;
        AddClippedPolygonsToClipBounds(volume.points, volume.counts, volume.polygonCount, nearPlane,
                                       params.worldToClip[eye], bounds);
        // If clipping leaves nothing, the bounds stay inverted; the eye then keeps its empty
        // rectangle and a clear mask bit.
        if (bounds.m_Min.x > bounds.m_Max.x || bounds.m_Min.y > bounds.m_Max.y)
            continue;
        // Maps clip coordinates from -1..1 to 0..1: bounds from -0.5 to 0.5 give a start of 0.25
        // and a size of 0.5.
        rects[eye] = Rectf((bounds.m_Min.x + 1.0f) * 0.5f, (bounds.m_Min.y + 1.0f) * 0.5f,
                           (bounds.m_Max.x - bounds.m_Min.x) * 0.5f, (bounds.m_Max.y - bounds.m_Min.y) * 0.5f);
        eyeMask |= 1u << eye;
    }
}

void InvokeLightCullingCallbacks(const LightCullingParameters& params, VisibleLightList& extra,
                                 int extraCounts[kCulledLightTypeCount])
{
    // Must follow the order of CulledLightType, since t also indexes extraCounts. Both calls
    // append to the same list, so the spot records come before the point records, and
    // BuildLocalVisibleLights finds each group by these counts alone.
    const int types[kCulledLightTypeCount] = {kLightSpot, kLightPoint};
    for (int t = 0; t < kCulledLightTypeCount; ++t)
    {
        int counter = 0;
        GetGlobalCallbacks().lightCulling.Invoke(params, extra, counter, types[t]);
        extraCounts[t] = counter;
    }
}

// --- Jobs -------------------------------------------------------------------

LightCullingJobData::LightCullingJobData(const LightCullingParameters& p, const GatheredLights& g)
    : params(p), gathered(g), visibleIndices(kMemTempJobAlloc), offScreenIndices(kMemTempJobAlloc),
      offScreenFades(kMemTempJobAlloc), rects(kMemTempJobAlloc), eyeMasks(kMemTempJobAlloc), visible(kMemTempJobAlloc),
      offScreen(kMemTempJobAlloc), fades(kMemTempJobAlloc)
{
}

void ScheduleLightCullingJobs(JobFence& fence, JobFence dependency, LightCullingJobData& data)
{
    const int count = int(data.gathered.lights.size());
    // The fence is left as it was and the result arrays stay empty, so the build step adds only
    // the callbacks' records.
    if (count == 0)
        return;
    data.jobCount = ConfigureBlockRanges(data.ranges, count, kMinLightsPerCullingJob);
    // Sized in full before scheduling, so that jobs write their own slices and never reallocate.
    // The index and fade arrays can stay uninitialised because only the entries a job counted are
    // read.
    data.visibleIndices.resize_uninitialized(count);
    data.offScreenIndices.resize_uninitialized(count);
    data.offScreenFades.resize_uninitialized(count);
    data.rects.resize_initialized(std::size_t(count) * 2, Rectf());
    data.eyeMasks.resize_initialized(count, 0u);
    ScheduleJobForEachDepends(fence, &CullLightsJob, &data, std::uint32_t(data.jobCount), dependency,
                              &CombineLightCullingJobs);
}

void CullLightsJob(void* userData, std::uint32_t jobIndex)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    const BlockRange& range = data.ranges[jobIndex];
    const LightCullingParameters& params = data.params;
    const int start = int(range.startIndex);
    int visible = 0;
    int offScreen = 0;
    for (int i = start; i < start + int(range.rangeSize); ++i)
    {
        const Vector4f& sphere = data.gathered.spheres[i];
        const float r = sphere.w;
        const float d = MinDistanceBehindPlanes(sphere.xyz(), params.cullingPlanes, params.cullingPlaneCount);
        // A sphere still reaching past the planes is visible; one up to a further radius away is
        // kept as near the view. The fade falls from 1 at d = r to 0 at d = 2r: radius 10 and d =
        // 15 give 0.5. A radius of 0 cannot reach the division, as d would have to be both at
        // least 0 and below 0.
        if (r > d)
        {
            data.visibleIndices[start + visible++] = i;
            ComputeLightScreenRect(params, *data.gathered.lights[i], &data.rects[std::size_t(i) * 2], data.eyeMasks[i]);
        }
        else if (d < 2.0f * r)
        {
            data.offScreenIndices[start + offScreen] = i;
            data.offScreenFades[start + offScreen] = 1.0f - (d - r) / r;
            ++offScreen;
        }
    }
    data.visibleCounts[jobIndex] = visible;
    data.offScreenCounts[jobIndex] = offScreen;
}

void CombineLightCullingJobs(void* userData)
{
    LightCullingJobData& data = *static_cast<LightCullingJobData*>(userData);
    // Going through the jobs by index rather than by finishing order keeps the list order the same
    // from run to run.
    for (int job = 0; job < data.jobCount; ++job)
    {
        const int start = int(data.ranges[job].startIndex);
        for (int i = 0; i < data.visibleCounts[job]; ++i)
            data.visible.push_back(data.visibleIndices[start + i]);
        for (int i = 0; i < data.offScreenCounts[job]; ++i)
        {
            data.offScreen.push_back(data.offScreenIndices[start + i]);
            data.fades.push_back(data.offScreenFades[start + i]);
        }
    }
}

void BuildLocalVisibleLights(const LightCullingJobData& data, const VisibleLightList& extra,
                             const int extraCounts[kCulledLightTypeCount], VisibleLightList& list)
{
    const GatheredLights& gathered = data.gathered;
    // The jobs' off-screen lights, then the visible ones whose rectangle is
    // empty for every eye.
    dynamic_array<std::int32_t> offScreen(data.offScreen);
    // Copied because the first pass appends to both arrays while the job data is const. Index and
    // fade must be pushed together to stay paired.
    dynamic_array<float> fades(data.fades);
    const Rectf noRects[2];
    int extraStart = 0;
    for (int type = 0; type < kCulledLightTypeCount; ++type)
    {
        int count = 0;
        for (std::int32_t index : data.visible)
        {
            SharedLightData& light = *gathered.lights[index];
            if (CulledTypeOf(light.type) != type)
                continue;
            // Passed the sphere test but covers no part of any eye's view: it moves to the
            // off-screen group at full fade and is left out of the on-screen count.
            if (data.eyeMasks[index] == 0)
            {
                offScreen.push_back(index);
                fades.push_back(1.0f);
                continue;
            }
            VisibleLight record;
            MakeLocalVisibleLight(data.params, light, gathered.spheres[index], &data.rects[std::size_t(index) * 2],
                                  true, 1.0f, record);
            list.lights.push_back(record);
            list.localShadowmask |= (light.bakeTypeBits & kShadowmaskBakeBit) != 0;
            ++count;
        }
        // With counts {2, 3}, spot takes extra records 0 and 1 and point takes 2 to 4. AddCopy is
        // needed here because the extra list keeps and later releases its own references.
        for (int i = 0; i < extraCounts[type]; ++i)
            list.AddCopy(extra[std::size_t(extraStart + i)]);
        extraStart += extraCounts[type];
        list.onScreenCounts[type] = count + extraCounts[type];
    }
    // Has to wait until the first pass has finished for both types, since that pass still adds
    // lights to offScreen. Passing false for visibility also leaves castsShadows false in these
    // records.
    for (int type = 0; type < kCulledLightTypeCount; ++type)
    {
        int count = 0;
        for (std::size_t i = 0; i < offScreen.size(); ++i)
        {
            SharedLightData& light = *gathered.lights[offScreen[i]];
            if (CulledTypeOf(light.type) != type)
                continue;
            VisibleLight record;
            MakeLocalVisibleLight(data.params, light, gathered.spheres[offScreen[i]], noRects, false, fades[i], record);
            list.lights.push_back(record);
            ++count;
        }
        list.offScreenCounts[type] = count;
    }
}
