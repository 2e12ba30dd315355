/*
 * Condenses a camera into one shadow-culling record, derives from it the planes that bound where a
 * light's casters can be, and runs jobs that collect those casters per renderer list. The record
 * comes first, because caster planes, filters and fade values all read it. For each light the
 * scheduler waits on the old fence, rebuilds the index arrays and planes, splits the lists into
 * ranges and starts a loop. Ranges write separate slices of shared arrays, and a combine step
 * packs the slices and frees the job data. The last functions turn the record's fade sphere and
 * distances into shader values.
 */
#include "Runtime/RenderLoops/Shadows/ShadowCulling.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/CoreServices/Math/FloatMath.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"

// What the shadow-caster filters ask of a scene node's renderer (found by
// argument-dependent lookup from CullingFilters.h).
static std::uint16_t GetRendererStaticLightmapIndex(const RendererSceneNode& node)
{
    return node.renderer->GetSettings().lightmapIndex;
}

static const Matrix4x4f& GetRendererLocalToWorld(const RendererSceneNode& node)
{
    return node.renderer->GetTransformInfoRaw().worldMatrix;
}

static const AABB& GetRendererLocalAABB(const RendererSceneNode& node)
{
    return node.renderer->GetTransformInfoRaw().localAABB;
}

namespace shadow_culling
{
// The symmetric projection of the camera values: what a camera without a
// custom projection would have.
Matrix4x4f BuildCameraProjection(const ShadowCullCameraValues& camera)
{
    Matrix4x4f projection;
    if (camera.orthographic)
    {
        // The orthographic size is half the view height: size 5 with aspect 2 gives a box 20 wide
        // and 10 high.
        const float halfHeight = camera.orthoSize;
        const float halfWidth = camera.orthoSize * camera.aspect;
        projection.SetOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, camera.projectionNear,
                            camera.projectionFar);
    }
    else
    {
        projection.SetPerspective(camera.fieldOfView, camera.aspect, camera.projectionNear, camera.projectionFar);
    }
    return projection;
}

// A projection counts as skewed when a far corner of its frustum is not
// where a true perspective frustum from the camera position puts it.
bool IsProjectionSkewed(const Vector3f corners[8], const Vector3f& position, float projectionNear, float projectionFar)
{
    // Scaling a near corner away from the camera by far / near lands on the matching far corner of
    // a true perspective frustum. Orthographic corners do not spread that way, so ordinary
    // orthographic cameras also report true and get their matrix rebuilt from the camera values.
    const float scale = projectionFar / projectionNear;
    for (int i = 0; i < 4; ++i)
    {
        // Relies on corners 0 to 3 being the near ones and corner i + 4 lying on the same frustum
        // edge as corner i.
        const Vector3f& nearCorner = corners[i];
        const Vector3f& farCorner = corners[i + 4];
        const Vector3f expected = position + (nearCorner - position) * scale;
        // The lengths are squared, so 0.01 allows an error of a tenth of the edge length. The
        // negated comparison also reports true for NaN, which a zero near distance can produce.
        if (!(SqrMagnitude(farCorner - expected) <= 0.01f * SqrMagnitude(farCorner - nearCorner)))
            return true;
    }
    return false;
}

void SetFadeSphere(bool sphereFade, ShadowCullData& output)
{
    if (sphereFade)
    {
        // The centre sits k * distance ahead and the radius is the remainder, so the sphere ends
        // exactly at the shadow distance along the view. With a field of view of 60 and distance
        // 100, k is 0.267: the centre is 26.7 ahead, the radius is 73.3, and the sphere reaches
        // 46.7 behind the camera.
        const float k = output.orthographic ? 0.4f : 0.4f * Clamp(1.0f - output.fieldOfView / 180.0f, 0.0f, 1.0f);
        output.shadowFadeCenter = output.position + output.viewDir * (k * output.shadowDistance);
        output.shadowFadeRadius = (1.0f - k) * output.shadowDistance;
        output.useSphereFade = true;
    }
    else
    {
        output.shadowFadeCenter = Vector3f::zero;
        // Large enough to hold any practical scene, while its square, 1e30, still fits in a float.
        output.shadowFadeRadius = 1e15f;
        output.useSphereFade = false;
    }
    output.shadowFadeRadiusSq = output.shadowFadeRadius * output.shadowFadeRadius;
}

// The clip-space direction of each frustum plane, in plane order.
const Vector3f kPlaneClipDirections[6] = {
    Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f),  Vector3f(0.0f, -1.0f, 0.0f),
    Vector3f(0.0f, 1.0f, 0.0f),  Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f),
};

// The side planes as a ring: left, bottom, right, top.
const int kSidePlaneRing[4] = {0, 2, 1, 3};

Vector3f ClipToWorldPoint(const Matrix4x4f& clipToWorld, const Vector3f& clip)
{
    const Vector4f p = clipToWorld.MultiplyVector4(Vector4f(clip.x, clip.y, clip.z, 1.0f));
    // A point with w near zero has no finite position; the origin is returned instead of dividing
    // by it.
    if (std::fabs(p.w) <= 1e-7f)
        return Vector3f::zero;
    return Vector3f(p.x / p.w, p.y / p.w, p.z / p.w);
}

Vector3f PullTowardCamera(const ShadowCasterPlaneInput& input, const Vector3f& clip, const Vector3f& world)
{
    // Orthographic view rays are parallel, so scaling toward a single point would narrow the box.
    if (input.orthographic)
        return world;
    // Near and far corners are told apart by the sign of clip z. Scaling about the camera keeps a
    // corner on its view ray: with a far plane at 1000 and a shadow distance of 100, the far
    // fraction 0.1 brings a far corner back to the shadow distance.
    const float f = clip.z < 0.0f ? input.nearFraction : input.farFraction;
    return input.cameraPosition + (world - input.cameraPosition) * f;
}

// One range of one renderer list of a light's caster culling.
void CullCasterRange(ShadowCasterCullJobData& data, ShadowCasterCullRange& range)
{
    const SceneCullingInputList& list = data.lists.lists[range.listIndex];
    const CullingParameters& params = data.shadowed->cullingParameters;
    // A view onto this range's own slice of the light's array, starting empty with room for each
    // node of the range. Ranges never share elements, so they can run in parallel without locks.
    IndexList casters{data.shadowed->visibleCasters[range.listIndex].indices + range.begin, 0, range.end - range.begin};
    CullNodeRangeByPlanes(casters, params, list.bounds, range.begin, range.end);
    FilterCasterCandidates(params, list.nodes, list.bounds, casters);
    if (data.lightType == kLightSpot)
        FilterSpotLightShadowCasters(casters, list.nodes, list.bounds, data.filter);
    else if (data.lightType == kLightPoint)
        FilterPointLightShadowCasters(casters, list.nodes, list.bounds, data.filter);
    else
        FilterShadowCasters(casters, list.nodes, list.bounds, data.filter);
    // The index list is a local view, so its final size has to be stored in the range for the
    // combine to find.
    range.casterCount = casters.size;
    if (data.wantsBounds)
        range.bounds = CalculateNodeListBounds(list.bounds, casters);
}

void FillCasterFilter(const ShadowCullData& data, const SharedLightData& light, bool useShadowMaskChannel,
                      ShadowCasterFilter<ShadowCullData>& filter)
{
    // The filter keeps a pointer to the record, which must therefore stay alive and unchanged
    // until the jobs have finished.
    filter.cullData = &data;
    filter.excludeLightmapped = IsLightShadowPartlyBaked(light, useShadowMaskChannel);
    // A layer has to be enabled in both the camera's and the light's mask to cast.
    filter.layerMask = data.cullingMask & light.cullingMask;
    filter.pointLight = BoundingSphere{light.GetPosition(), light.range};
    filter.worldToLight = light.worldToLocal;
    if (light.type != kLightSpot)
        return;
    // The spot frustum looks down the light's +z; the flip turns it into the
    // view convention of the perspective matrix.
    Matrix4x4f perspective;
    // The tiny near distance lets the frustum start almost at the light, since a perspective
    // matrix cannot have a near plane at zero.
    perspective.SetPerspective(light.spotAngle, 1.0f, 0.0001f, light.range);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    filter.spotProjection = perspective * flip;
    ExtractFrustumPlanes(filter.spotProjection * light.worldToLocal, filter.spotPlanes);
}
}  // namespace shadow_culling

using namespace shadow_culling;

// --- The camera -------------------------------------------------------------

ShadowCullCameraValues GetShadowCullCameraValues(const Camera& camera, const CullResults& results)
{
    ShadowCullCameraValues values;
    values.cameraToWorld = camera.GetCameraToWorldMatrix();
    values.worldToCamera = camera.GetWorldToCameraMatrix();
    values.worldToClip = camera.GetWorldToClipMatrix();
    values.cullingMatrix = camera.GetCullingMatrix();
    // Both eyes get the mono matrix and the stereo flag stays false, so the record builder does
    // not copy these two.
    values.stereoWorldToClip[0] = values.worldToClip;
    values.stereoWorldToClip[1] = values.worldToClip;
    // The mask is the one this cull was set up with, taken from the results and not from the
    // camera.
    values.cullingMask = results.cullingParameters.cullingMask;
    const Rectf view = camera.GetScreenViewportRect();
    values.viewWidth = view.width;
    values.viewHeight = view.height;
    values.pixelHeight = int(view.height);
    values.stereo = false;
    values.orthographic = camera.GetOrthographic();
    values.orthoSize = camera.GetOrthographicSize();
    values.nearClip = camera.GetNear();
    values.farClip = camera.GetFar();
    values.fieldOfView = camera.GetFov();
    values.aspect = camera.GetAspect();
    values.projectionNear = camera.GetProjectionNear();
    values.projectionFar = camera.GetProjectionFar();
    // Cameras keep no per-layer cull distances: every layer reaches as far
    // as the shadows do.
    return values;
}

void BuildShadowCullData(const ShadowCullCameraValues& camera, bool sphereFade, float shadowDistance,
                         ShadowCullData& output)
{
    output.viewWidth = camera.viewWidth;
    output.viewHeight = camera.viewHeight;
    output.cameraToWorld = camera.cameraToWorld;
    output.position = camera.cameraToWorld.GetPosition();
    const Vector3f axis = camera.cameraToWorld.GetAxisZ();
    const float axisLength = Magnitude(axis);
    // A camera looks down its negative z axis, hence the sign. A degenerate axis gives a zero
    // direction instead of a division by almost zero.
    output.viewDir = axisLength < 1e-5f ? Vector3f::zero : -axis / axisLength;
    output.cullingMatrix = camera.cullingMatrix;
    output.cullingMask = camera.cullingMask;
    output.orthographic = camera.orthographic;
    output.orthoSize = camera.orthoSize;
    output.pixelHeight = camera.pixelHeight;
    output.nearClip = camera.nearClip;
    output.farClip = camera.farClip;
    output.fieldOfView = camera.fieldOfView;
    output.aspect = camera.aspect;
    output.projectionNear = camera.projectionNear;
    output.projectionFar = camera.projectionFar;
    output.shadowDistance = shadowDistance;
    output.shadowDistanceFraction = camera.projectionFar != 0.0f ? shadowDistance / camera.projectionFar : 0.0f;

    output.worldToClip = camera.worldToClip;
    output.shadowCullWorldToClip = camera.worldToClip;
    // The corners below are read through this inverse, so it has to be computed before the skew
    // test, and again if the matrix is replaced.
    InvertMatrix4x4General(output.shadowCullWorldToClip, output.shadowCullClipToWorld);
    output.cameraProjection = BuildCameraProjection(camera);
    Vector3f corners[8];
    GetFrustumCorners(output.shadowCullClipToWorld, corners);
    if (IsProjectionSkewed(corners, output.position, camera.projectionNear, camera.projectionFar))
    {
        // Oblique or otherwise custom projections cull with the symmetric
        // frustum of the camera's own field of view instead.
        output.shadowCullWorldToClip = output.cameraProjection * camera.worldToCamera;
        InvertMatrix4x4General(output.shadowCullWorldToClip, output.shadowCullClipToWorld);
    }
    output.stereo = camera.stereo;
    if (camera.stereo)
    {
        output.stereoWorldToClip[0] = camera.stereoWorldToClip[0];
        output.stereoWorldToClip[1] = camera.stereoWorldToClip[1];
    }

    ExtractFrustumPlanes(output.shadowCullWorldToClip, output.shadowCullPlanes);
    const float along = Dot(output.viewDir, output.position);
    // The near and far planes from the matrix are replaced by planes at exact distances along the
    // view. With the camera 10 along its view direction, near 0.3 and shadow distance 100, they
    // pass through 10.3 and 110, with both normals pointing into the volume.
    output.shadowCullPlanes[4] = Plane(output.viewDir, -along - camera.nearClip);
    output.shadowCullPlanes[5] = Plane(-output.viewDir, along + shadowDistance);
    // Copied after the replacement, so both sets share the side and near planes; the camera's set
    // then differs just in its far plane, which lies at the far clip distance.
    for (int i = 0; i < 6; ++i)
        output.cameraCullPlanes[i] = output.shadowCullPlanes[i];
    output.cameraCullPlanes[5].distance = along + camera.farClip;
    // The far normal is the reversed view direction, so this is the camera's position along the
    // view. Adding a distance d to it gives the plane constant of a far plane d away from the
    // camera.
    output.farPlaneOffset = -Dot(output.position, output.shadowCullPlanes[5].normal);

    // Reads the position, view direction, projection type, field of view and shadow distance from
    // the record, so those must be filled in by now.
    SetFadeSphere(sphereFade, output);
    std::memcpy(output.layerCullDistances, camera.layerCullDistances, sizeof(output.layerCullDistances));
    output.layerCullSpherical = camera.layerCullSpherical;
}

void PrepareShadowCullData(const Camera& camera, CullResults& results, bool sphereFade, float shadowDistance,
                           ShadowCullData& output)
{
    BuildShadowCullData(GetShadowCullCameraValues(camera, results), sphereFade, shadowDistance, output);
    output.replacementShader = results.replacementShader;
    output.replacementTag = results.replacementTagID;
    // The caster setup reaches the LOD data through this pointer, so the results must outlive
    // every use of the record.
    output.cullResults = &results;
}

// --- Caster planes ----------------------------------------------------------

bool AddShadowSilhouettePlane(const ShadowCasterPlaneInput& input, int a, int b, int c, Plane& output)
{
    // Adding two plane directions gives the middle of their shared edge in clip space, and the
    // third direction steps to its ends. Left, bottom and far (0, 2, 5) give (-1, -1, -1) to (-1,
    // -1, 1), the lower left edge from near to far.
    const Vector3f base = kPlaneClipDirections[a] + kPlaneClipDirections[b];
    const Vector3f startClip = base - kPlaneClipDirections[c];
    const Vector3f endClip = base + kPlaneClipDirections[c];
    const Vector3f start = PullTowardCamera(input, startClip, ClipToWorldPoint(input.clipToWorld, startClip));
    const Vector3f end = PullTowardCamera(input, endClip, ClipToWorldPoint(input.clipToWorld, endClip));
    Vector3f edge = end - start;
    Vector3f normal;
    if (input.lightType == kLightDirectional)
    {
        const float length = Magnitude(edge);
        edge = length < 1e-5f ? Vector3f::zero : edge / length;
        // The plane contains both the edge and the light direction. With both of unit length, the
        // cross product's length is the sine of their angle, so the limit of 0.001 is about 0.06
        // degrees.
        normal = Cross(edge, input.lightVector);
        const float normalLength = Magnitude(normal);
        // An edge (nearly) parallel to the light casts no silhouette.
        if (normalLength < 0.001f)
            return false;
        normal = normal / normalLength;
    }
    else
    {
        // For a light with a position, the plane goes through the edge and the light itself.
        normal = NormalizeSafe(Cross(edge, input.lightVector - start));
    }
    // The sign of the cross product depends on the edge's direction. The plane is turned to agree
    // with its two neighbours, whose normals point into the frustum; otherwise it would reject the
    // casters it should keep.
    if (Dot(normal, input.planes[a].normal + input.planes[b].normal) < 0.0f)
        normal = -normal;
    output = Plane(normal, -Dot(normal, start));
    return true;
}

int CalculateShadowCasterCullingPlanes(const ShadowCasterPlaneInput& input, std::uint32_t skipMask,
                                       Plane output[kMaxCullingPlanes])
{
    // Filled for each plane before the skip mask is looked at, because the silhouette passes need
    // the facing of skipped planes too.
    bool facing[6];
    bool usable[6];
    int count = 0;
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = input.planes[i];
        usable[i] = true;
        if (input.lightType == kLightDirectional)
        {
            // Light that leaves the frustum through a plane cannot bring in shadows from beyond
            // it, so that plane may cull. Light that enters through a plane can, so that plane is
            // dropped. For a light pointing straight down and a level camera, the bottom plane
            // stays and the top plane goes.
            facing[i] = Dot(plane.normal, input.lightVector) < 0.0f;
            if (!facing[i])
                continue;
        }
        else
        {
            // Positive when the light is on the inner side of the plane. If it is clearly outside,
            // casters between it and the frustum lie beyond the plane, which then must not cull.
            const float s = plane.GetDistanceToPoint(input.lightVector);
            if (s <= -0.01f)
            {
                facing[i] = false;
                continue;
            }
            facing[i] = true;
            // A light just outside the plane: the plane moves through the
            // light, and its edges make no silhouette.
            usable[i] = s >= 0.01f;
            // At s = -0.005 the constant grows by 0.005, which puts the light exactly on the
            // plane.
            if (s < 0.0f)
                plane.distance -= s;
        }
        if ((skipMask & (1u << i)) != 0)
            continue;
        output[count++] = plane;
        // Stopping when the array is full is conservative: a missing plane lets extra casters
        // through but removes none. The order of the passes decides which planes get in first.
        if (count == kMaxCullingPlanes)
            return count;
    }

    Plane silhouette;
    // Walks the four edges that run from near to far. Just those between a facing and a non-facing
    // plane form the outline seen from the light. For a level box lit from straight above, the
    // result is the bottom plane plus four upright walls, two from this loop and two from the
    // next, open at the top.
    for (int r = 0; r < 4; ++r)
    {
        const int a = kSidePlaneRing[r];
        const int b = kSidePlaneRing[(r + 1) % 4];
        if ((skipMask & (1u << a)) != 0 || facing[a] == facing[b] || !usable[a] || !usable[b])
            continue;
        if (!AddShadowSilhouettePlane(input, a, b, 5, silhouette))
            continue;
        output[count++] = silhouette;
        if (count == kMaxCullingPlanes)
            return count;
    }
    for (int capPlane = 4; capPlane <= 5; ++capPlane)
    {
        if ((skipMask & (1u << capPlane)) != 0)
            continue;
        // The four edges of the near or far rectangle. The next plane in the ring is perpendicular
        // to b in clip space, so it supplies the direction along the edge.
        for (int r = 0; r < 4; ++r)
        {
            const int b = kSidePlaneRing[r];
            const int c = kSidePlaneRing[(r + 1) % 4];
            if (facing[capPlane] == facing[b] || !usable[capPlane] || !usable[b])
                continue;
            if (!AddShadowSilhouettePlane(input, capPlane, b, c, silhouette))
                continue;
            output[count++] = silhouette;
            if (count == kMaxCullingPlanes)
                return count;
        }
    }
    return count;
}

// --- Caster culling ---------------------------------------------------------

bool IsLightShadowPartlyBaked(const SharedLightData& light, bool useShadowMaskChannel)
{
    // An assigned mask channel counts only while shadow masks are in use; otherwise the light's
    // bake mode alone decides.
    if (useShadowMaskChannel && light.occlusionMaskChannel != -1)
        return true;
    return GetLightBakeMode(light) != kLightBakeModeRealtime;
}

void SetupShadowCasterCullingParameters(const ShadowCullData& data, const SharedLightData& light,
                                        const SceneCullingInput& lists, ShadowedLight& shadowed)
{
    for (int n = 0; n < kSceneCullingListCount; ++n)
    {
        IndexList& casters = shadowed.visibleCasters[n];
        // Frees the array of the light's previous culling, so no job may still be using it; the
        // scheduler waits on the fence before calling this.
        OMBRA_FREE(kMemTempJobAlloc, casters.indices);
        const int size = lists.lists[n].nodes != nullptr ? lists.lists[n].size : 0;
        // One slot per node covers the case where every node casts, so jobs can write at their own
        // offsets and the array never has to grow.
        casters.indices =
            size > 0
                ? static_cast<std::int32_t*>(OMBRA_MALLOC(kMemTempJobAlloc, sizeof(std::int32_t) * std::size_t(size)))
                : nullptr;
        // The size stays zero until the combine has packed the slices.
        casters.size = 0;
        casters.reservedSize = size;
    }

    CullingParameters& params = shadowed.cullingParameters;
    // Starts from defaults so that nothing from the light's previous culling carries over.
    params = CullingParameters();
    params.cullingMatrix = data.cullingMatrix;
    params.position = data.position;
    params.isOrthographic = data.orthographic;
    params.orthoSize = data.orthoSize;
    params.fieldOfView = data.fieldOfView;
    params.pixelHeight = data.pixelHeight;
    params.cullingMask = data.cullingMask;
    // Layer distances are the shadow filter's (against the shadow data);
    // the LOD state is the camera's, so casters show the LOD the view shows.
    params.layerCullMode = kLayerCullNone;
    if (data.cullResults != nullptr)
    {
        params.lodDataSets = data.cullResults->cullingParameters.lodDataSets;
        params.lodDataSetCount = data.cullResults->cullingParameters.lodDataSetCount;
    }

    ShadowCasterPlaneInput input;
    input.orthographic = data.orthographic;
    input.planes = data.shadowCullPlanes;
    // Must be the inverse of the matrix the planes came from, or the silhouette edges would not
    // lie on those planes.
    input.clipToWorld = data.shadowCullClipToWorld;
    input.cameraPosition = data.position;
    input.lightType = light.type;
    input.lightVector = light.type == kLightDirectional ? light.GetForward() : light.GetPosition();
    input.nearFraction = 1.0f;
    // The side planes meet the far plane of the projection, but shadows end earlier, so the far
    // ends of the edges are pulled in by this share.
    input.farFraction = data.shadowDistanceFraction;
    params.cullingPlaneCount = CalculateShadowCasterCullingPlanes(input, 0, params.cullingPlanes);
}

void ShadowCasterCullJob(void* userData, std::uint32_t index)
{
    ShadowCasterCullJobData& data = *static_cast<ShadowCasterCullJobData*>(userData);
    CullCasterRange(data, data.ranges[index]);
}

void ShadowCasterCullCombine(void* userData)
{
    ShadowCasterCullJobData* data = static_cast<ShadowCasterCullJobData*>(userData);
    ShadowedLight& shadowed = *data->shadowed;
    int totals[kSceneCullingListCount] = {};
    MinMaxAABB bounds;
    // Ranges are in list order, and within a list in node order: each moves
    // down behind its predecessors.
    for (int r = 0; r < data->rangeCount; ++r)
    {
        const ShadowCasterCullRange& range = data->ranges[r];
        std::int32_t* indices = shadowed.visibleCasters[range.listIndex].indices;
        int& total = totals[range.listIndex];
        // If the first range [0, 4096) keeps 4000 casters and the second keeps 500, the second
        // moves from 4096 down to 4000. Source and target overlap there, which is why this is
        // memmove. The total cannot pass a range's begin, so no unread slice is overwritten.
        if (total != range.begin)
            std::memmove(indices + total, indices + range.begin, sizeof(std::int32_t) * std::size_t(range.casterCount));
        total += range.casterCount;
        // When bounds are not wanted, the slots hold their defaults and this union is dropped
        // below.
        bounds.Encapsulate(range.bounds);
    }
    for (int n = 0; n < kSceneCullingListCount; ++n)
        shadowed.visibleCasters[n].size = totals[n];
    if (data->wantsBounds)
        shadowed.casterBounds = bounds;
    // The job data ends here; nothing may use it once the combine has run.
    OMBRA_DELETE(data, kMemTempJobAlloc);
}

void ScheduleShadowCasterCulling(int firstLight, int endLight, CullResults& results)
{
    if (!results.shadowCastingEnabled)
        return;
    const ShadowCullData& data = results.shadowCullData;
    const SceneCullingInput& lists = results.sceneCullingInput;
    for (int i = firstLight; i < endLight; ++i)
    {
        ShadowedLight& shadowed = *results.shadowedLights[i];
        const SharedLightData& light = *results.visibleLights[shadowed.visibleLightIndex].light;
        // An earlier culling of this light may still be writing to its arrays, which the setup
        // below frees.
        SyncFence(shadowed.fence);
        SetupShadowCasterCullingParameters(data, light, lists, shadowed);
        shadowed.casterBounds = MinMaxAABB();

        // Allocated on the heap because the loop outlives this function; the combine or the empty
        // case below releases it.
        ShadowCasterCullJobData* job = OMBRA_NEW(ShadowCasterCullJobData, kMemTempJobAlloc)();
        job->shadowed = &shadowed;
        job->cullData = &data;
        job->lists = lists;
        job->lightType = light.type;
        job->wantsBounds = results.computeShadowCasterBounds;
        FillCasterFilter(data, light, results.useShadowMaskChannel, job->filter);
        for (int n = 0; n < kSceneCullingListCount; ++n)
        {
            const SceneCullingInputList& list = lists.lists[n];
            if (list.nodes == nullptr || list.size <= 0)
                continue;
            BlockRange blocks[kMaxJobsPerLoop];
            const int blockCount = ConfigureBlockRanges(blocks, list.size, kShadowCasterMinNodesPerJob);
            for (int b = 0; b < blockCount; ++b)
            {
                // Appended list by list and block by block, the order the combine depends on. The
                // array has room for the maximum number of blocks in every list.
                ShadowCasterCullRange& range = job->ranges[job->rangeCount++];
                range.listIndex = n;
                range.begin = int(blocks[b].startIndex);
                range.end = int(blocks[b].startIndex + blocks[b].rangeSize);
            }
        }
        // Without a scheduled loop the combine does not run, so the job data has to be released
        // here.
        if (job->rangeCount == 0)
        {
            // Nothing to cull: the light keeps empty caster lists and bounds.
            OMBRA_DELETE(job, kMemTempJobAlloc);
            continue;
        }
        ScheduleJobForEachDepends(shadowed.fence, &ShadowCasterCullJob, job, std::uint32_t(job->rangeCount), JobFence(),
                                  &ShadowCasterCullCombine);
    }
}

// --- Fade values ------------------------------------------------------------

void GetShadowFadeCenterAndType(const ShadowCullData& data, Vector4f& centerAndType, float& shadowDistance,
                                float& fadeDistance)
{
    centerAndType = Vector4f(data.shadowFadeCenter.x, data.shadowFadeCenter.y, data.shadowFadeCenter.z,
                             data.useSphereFade ? 1.0f : 0.0f);
    shadowDistance = data.shadowDistance;
    // With sphere fade, distances are measured from the sphere's centre, so shadows end at its
    // radius and not at the shadow distance.
    fadeDistance = data.useSphereFade ? data.shadowFadeRadius : data.shadowDistance;
}

Vector4f CalculateLightShadowData(float cameraFarClip, float strength, float shadowDistance, float fadeDistance)
{
    // Scale 0 and offset 1 make the fade term 1 at every distance, and this also avoids dividing
    // by a zero-width band.
    if (fadeDistance <= 0.0f)
        return Vector4f(1.0f - strength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
    // The band is a fifth of the shadow distance wide, also when the fade distance is a sphere
    // radius. With both at 100 it starts at 80, the scale is 0.05 and the offset is -4, so
    // distance * scale + offset gives 0 at 80, 0.5 at 90 and 1 at 100.
    const float start = fadeDistance - 0.2f * shadowDistance;
    const float scale = 1.0f / (fadeDistance - start);
    return Vector4f(1.0f - strength, cameraFarClip / shadowDistance, scale, -start * scale);
}
