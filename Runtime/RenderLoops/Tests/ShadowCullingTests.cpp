// The shadow culling record of a camera, the caster planes of a light
// checked against a brute-force shadow sweep, and the caster jobs on 1, 2 and
// 8 workers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/Shadows/ShadowCulling.h"
#include "Runtime/RenderLoops/Tests/BoxRenderer.h"

namespace shadow_culling_tests
{
using render_loop_test::BoxRenderer;

// The planes, fractions and fade rows below are worked out from these two depths. A shadow
// distance of 40 is the fraction 40 / 100 = 0.4 of the far depth, for example.
constexpr float kNear = 0.3f;
constexpr float kFar = 100.0f;

// A camera at `position` looking along +z (its own space looks along -z).
ShadowCullCameraValues PerspectiveCamera(const Vector3f& position, float fieldOfView = 60.0f)
{
    ShadowCullCameraValues camera;
    // Negating x together with z is a half turn about y. Negating z alone would give a mirrored
    // matrix with determinant -1, which would turn the winding and the cross products around.
    camera.cameraToWorld.SetPositionAndAxes(position, Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, -1));
    InvertMatrix4x4General(camera.cameraToWorld, camera.worldToCamera);
    Matrix4x4f projection;
    projection.SetPerspective(fieldOfView, 1.5f, kNear, kFar);
    camera.worldToClip = projection * camera.worldToCamera;
    // The culling matrix starts equal to worldToClip. MakeOblique later replaces worldToClip
    // alone, so in an oblique camera the two differ.
    camera.cullingMatrix = camera.worldToClip;
    camera.viewWidth = 600.0f;
    camera.viewHeight = 400.0f;
    camera.pixelHeight = 400;
    camera.fieldOfView = fieldOfView;
    camera.aspect = 1.5f;
    camera.nearClip = camera.projectionNear = kNear;
    camera.farClip = camera.projectionFar = kFar;
    return camera;
}

// The camera's projection with its near plane replaced by the camera-space
// plane `clip` (an oblique near plane, as water reflections use).
void MakeOblique(ShadowCullCameraValues& camera, const Vector4f& clip)
{
    // Rebuilt from the camera's angle and aspect instead of being taken out of worldToClip, so
    // calling this twice replaces the near plane and does not stack one oblique plane on another.
    Matrix4x4f projection;
    projection.SetPerspective(camera.fieldOfView, camera.aspect, kNear, kFar);
    Matrix4x4f inverse;
    InvertMatrix4x4General(projection, inverse);
    // The sign picks the corner of the far plane on the side the clip plane faces. A zero
    // component stays 0 and aims at the middle: clip (0, 0.4, -1, -2) gives sx = 0 and sy = 1.
    const float sx = clip.x > 0.0f ? 1.0f : clip.x < 0.0f ? -1.0f : 0.0f;
    const float sy = clip.y > 0.0f ? 1.0f : clip.y < 0.0f ? -1.0f : 0.0f;
    // q is the camera-space point that projects to (sx, sy, 1, 1), so its clip w is 1 and no
    // divide is needed below.
    const Vector4f q = inverse.MultiplyVector4(Vector4f(sx, sy, 1.0f, 1.0f));
    const float scale = 2.0f / (clip.x * q.x + clip.y * q.y + clip.z * q.z + clip.w * q.w);
    const Vector4f row3 = projection.GetRow(3);
    // Clip z becomes scale * dot(clip, p) - w. On the clip plane the dot is 0, so z = -w, the near
    // limit. At q the scaled dot is 2 and w is 1, so z = 1 and the far limit still passes through
    // that corner.
    projection.SetRow(2, Vector4f(clip.x * scale - row3.x, clip.y * scale - row3.y, clip.z * scale - row3.z,
                                  clip.w * scale - row3.w));
    camera.worldToClip = projection * camera.worldToCamera;
}

// The first limit is on a squared length, so the normals may differ by 1e-4. Facing counts too:
// the same plane turned round has a normal 2 away, or 4 squared, and does not match.
bool SamePlane(const Plane& a, const Plane& b)
{
    return SqrMagnitude(a.normal - b.normal) < 1e-8f && std::fabs(a.distance - b.distance) < 1e-4f;
}

// Normals point inwards, so a positive margin shrinks the volume and a negative one widens it.
// With a count of 0 every point is inside.
bool InsideAll(const Plane* planes, int count, const Vector3f& p, float margin)
{
    for (int i = 0; i < count; ++i)
        if (planes[i].GetDistanceToPoint(p) < margin)
            return false;
    return true;
}

// `lightVector` is the direction the light travels for a directional light, and the light's world
// position for a point light.
ShadowCasterPlaneInput PlaneInputOf(const ShadowCullData& data, int lightType, const Vector3f& lightVector)
{
    ShadowCasterPlaneInput input;
    input.orthographic = data.orthographic;
    input.planes = data.shadowCullPlanes;
    input.clipToWorld = data.shadowCullClipToWorld;
    input.cameraPosition = data.position;
    input.lightType = lightType;
    input.lightVector = lightVector;
    // The clip matrix reaches to the camera's far plane while plane 5 is cut at the shadow
    // distance. The fraction links the two: with 40 of 100 it is 0.4.
    input.farFraction = data.shadowDistanceFraction;
    return input;
}

// Random boxes in two renderer lists (sizes chosen to cut into several
// ranges); every seventh box casts no shadow.
struct BoxScene
{
    // Held by pointer because the nodes keep raw renderer addresses, which must stay put while
    // this vector grows.
    std::vector<std::unique_ptr<BoxRenderer>> renderers;
    std::vector<RendererSceneNode> nodes[2];
    std::vector<AABB> bounds[2];
    SceneCullingInput input;

    BoxScene(int staticCount, int dynamicCount, unsigned seed)
    {
        // One seed gives one scene within a build, but the standard leaves the distributions'
        // exact output to the library. Tests should therefore compare runs or properties and not
        // expect particular boxes.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> across(-60.0f, 60.0f);
        std::uniform_real_distribution<float> deep(-30.0f, 130.0f);
        std::uniform_real_distribution<float> size(0.1f, 2.0f);
        const int counts[2] = {staticCount, dynamicCount};
        for (int list = 0; list < 2; ++list)
        {
            for (int i = 0; i < counts[list]; ++i)
            {
                const Vector3f center(across(random), across(random) * 0.5f, deep(random));
                const Vector3f extent(size(random), size(random), size(random));
                // The size is read before the push, so boxes 3, 10, 17 and so on cast nothing. The
                // count runs on from the first list into the second.
                const int mode = renderers.size() % 7 == 3 ? kShadowCastingOff : kShadowCastingOn;
                renderers.push_back(std::make_unique<BoxRenderer>(center, extent, mode));
                RendererSceneNode node;
                node.renderer = renderers.back().get();
                // The mode is stored twice, in the renderer and packed into the node's flags.
                // GetNodeShadowCastingMode reads the node's copy, so the two must agree.
                node.flags = std::uint32_t(mode) << kSceneNodeShadowModeShift;
                nodes[list].push_back(node);
                bounds[list].push_back(AABB(center, extent));
            }
            // Taken only once the list is full, since a push_back can move the vectors' storage
            // and leave these raw pointers dangling. The scene must outlive whatever uses `input`.
            input.lists[list] = {nodes[list].data(), bounds[list].data(), counts[list]};
        }
    }
};

SharedLightData* MakeLight(int type, const Vector3f& position, const Vector3f& forward, float range, float spotAngle)
{
    // Returned with its creation reference, which the caller must hand on; SetUpResults gives it
    // to the visible light list.
    SharedLightData* light = OMBRA_NEW(SharedLightData, kMemTempJobAlloc)(kMemTempJobAlloc);
    light->type = type;
    light->range = range;
    light->spotAngle = spotAngle;
    light->shadows.type = 1;
    const Vector3f z = Normalize(forward);
    // A light pointing straight up or down is parallel to the up vector, so the cross product is
    // zero and x falls back to (1, 0, 0). With forward (0, -1, 0) the y axis then becomes (0, 0,
    // 1).
    const Vector3f x = NormalizeSafe(Cross(Vector3f(0, 1, 0), z), Vector3f(1, 0, 0));
    light->localToWorld.SetPositionAndAxes(position, x, Cross(z, x), z);
    InvertMatrix4x4General(light->localToWorld, light->worldToLocal);
    return light;
}

// Cull results over the scene with a camera and three shadowed lights: a
// directional, a spot and a point light.
void SetUpResults(CullResults& results, const BoxScene& scene)
{
    // Copies pointers into the scene's vectors, not the boxes, so `scene` has to stay alive until
    // the caster jobs are done.
    results.sceneCullingInput = scene.input;
    results.shadowCastingEnabled = true;
    BuildShadowCullData(PerspectiveCamera(Vector3f(0, 2, 0)), true, 60.0f, results.shadowCullData);
    // The record points back at its own results, as it does after a real camera cull. The results
    // must therefore stay at this address once set up.
    results.shadowCullData.cullResults = &results;
    SharedLightData* lights[] = {
        MakeLight(kLightDirectional, Vector3f::zero, Vector3f(0.3f, -1.0f, 0.4f), 0.0f, 0.0f),
        MakeLight(kLightSpot, Vector3f(5, 10, 20), Vector3f(0.0f, -1.0f, 0.2f), 40.0f, 70.0f),
        MakeLight(kLightPoint, Vector3f(-10, 3, 30), Vector3f(0, 0, 1), 25.0f, 0.0f),
    };
    for (SharedLightData* light : lights)
    {
        VisibleLight record;
        record.light = light;  // the list owns the creation reference
        record.type = light->type;
        // Read before the new entry is pushed, so the lights get channels 0, 1 and 2. The visible
        // index below is read after its push and needs the - 1.
        record.occlusionChannel = int(results.shadowedLights.size());
        results.visibleLights.lights.push_back(record);
        ShadowedLight* shadowed = OMBRA_NEW(ShadowedLight, kMemTempJobAlloc)();
        shadowed->visibleLightIndex = int(results.visibleLights.size()) - 1;
        results.shadowedLights.push_back(shadowed);
    }
}

struct LightCasters
{
    std::vector<std::int32_t> lists[kSceneCullingListCount];
    MinMaxAABB bounds;
};

// Runs one full cull on a fresh job queue and returns plain copies, in the order directional,
// spot, point, so that runs with different worker counts can be compared after their queues are
// gone.
std::vector<LightCasters> CullCasters(const BoxScene& scene, int workers)
{
    CreateMainJobQueue("Shadow Caster Jobs", "Shadow Caster Worker", workers);
    std::vector<LightCasters> output;
    {
        // The inner block destroys the results, and with them what the jobs wrote, while the queue
        // still exists. DestroyMainJobQueue must come after it.
        CullResults results;
        SetUpResults(results, scene);
        ScheduleShadowCasterCulling(0, int(results.shadowedLights.size()), results);
        for (ShadowedLight* shadowed : results.shadowedLights)
        {
            // The index lists and bounds are written by jobs, so nothing of this light may be read
            // before its fence is synced.
            SyncFence(shadowed->fence);
            LightCasters& casters = output.emplace_back();
            for (int n = 0; n < kSceneCullingListCount; ++n)
            {
                const IndexList& list = shadowed->visibleCasters[n];
                casters.lists[n].assign(list.indices, list.indices + list.size);
            }
            casters.bounds = shadowed->casterBounds;
        }
    }
    DestroyMainJobQueue();
    return output;
}
}  // namespace shadow_culling_tests

using namespace shadow_culling_tests;

// --- The camera's record ------------------------------------------------------

TEST(ShadowCullData, OrdinaryPerspectiveKeepsItsOwnFrustum)
{
    const ShadowCullCameraValues camera = PerspectiveCamera(Vector3f(1, 2, 3));
    ShadowCullData data;
    BuildShadowCullData(camera, false, 40.0f, data);
    EXPECT_TRUE(CompareApproximately(data.shadowCullWorldToClip, camera.worldToClip, 1e-5f));
    EXPECT_TRUE(CompareApproximately(data.worldToClip, camera.worldToClip, 1e-5f));
    EXPECT_FLOAT_EQ(data.shadowDistanceFraction, 0.4f);
    EXPECT_TRUE(CompareApproximately(data.viewDir, Vector3f(0, 0, 1)));
}

TEST(ShadowCullData, ObliqueProjectionCullsWithASymmetricFrustum)
{
    ShadowCullCameraValues camera = PerspectiveCamera(Vector3f(1, 2, 3));
    // In camera space this plane is 0.4y - z - 2 = 0. It crosses the view axis at z = -2, two
    // units ahead of the camera, and is tilted in y.
    MakeOblique(camera, Vector4f(0.0f, 0.4f, -1.0f, -2.0f));
    ShadowCullData data;
    BuildShadowCullData(camera, false, 40.0f, data);
    EXPECT_FALSE(CompareApproximately(data.shadowCullWorldToClip, camera.worldToClip, 1e-3f));
    EXPECT_TRUE(CompareApproximately(data.worldToClip, camera.worldToClip, 1e-5f));
    // The expected culling matrix is that of the same camera before its near plane was replaced,
    // while worldToClip above must keep the oblique one.
    const Matrix4x4f symmetric = PerspectiveCamera(Vector3f(1, 2, 3)).worldToClip;
    EXPECT_TRUE(CompareApproximately(data.shadowCullWorldToClip, symmetric, 1e-5f));
}

TEST(ShadowCullData, PlanesCutAtTheNearPlaneShadowDistanceAndFarPlane)
{
    const Vector3f position(1, 2, 3);
    ShadowCullData data;
    BuildShadowCullData(PerspectiveCamera(position), false, 40.0f, data);
    const Vector3f forward(0, 0, 1);
    EXPECT_NEAR(data.shadowCullPlanes[4].GetDistanceToPoint(position + forward * kNear), 0.0f, 1e-4f);
    EXPECT_NEAR(data.shadowCullPlanes[5].GetDistanceToPoint(position + forward * 40.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(data.cameraCullPlanes[5].GetDistanceToPoint(position + forward * kFar), 0.0f, 1e-4f);
    // Planes 0 to 3 are the sides. The shadow distance shortens the view but does not narrow it,
    // so both sets share them.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SamePlane(data.shadowCullPlanes[i], data.cameraCullPlanes[i])) << i;
    // A layer's distance plus the offset puts the far plane at that depth.
    const Plane layerFar(data.shadowCullPlanes[5].normal, 25.0f + data.farPlaneOffset);
    // The inward far normal is (0, 0, -1) and the camera is at z = 3, so the offset has to be 3. A
    // layer distance of 25 gives 28, and the plane passes through z = 28, which is 25 ahead of the
    // camera.
    EXPECT_NEAR(layerFar.GetDistanceToPoint(position + forward * 25.0f), 0.0f, 1e-4f);
}

// Centre shift plus radius is the full shadow distance, so the sphere touches that depth on the
// view axis. At 60 degrees k = 0.4 * 2/3 = 0.267: of 50 units the centre moves 13.3 and the radius
// is 36.7. From 180 degrees up, k is 0 and the sphere sits on the camera.
TEST(ShadowCullData, FadeSphere)
{
    struct Row
    {
        const char* name;
        bool orthographic;
        float fieldOfView;
        bool sphereFade;
        float k;  // how far along the view the centre moves, as a share of the distance
    };
    const Row rows[] = {
        {"perspective 60", false, 60.0f, true, 0.4f * (1.0f - 60.0f / 180.0f)},
        {"perspective 170", false, 170.0f, true, 0.4f * (1.0f - 170.0f / 180.0f)},
        {"wider than 180 clamps", false, 200.0f, true, 0.0f},
        {"orthographic", true, 60.0f, true, 0.4f},
    };
    const Vector3f position(1, 2, 3);
    for (const Row& row : rows)
    {
        ShadowCullCameraValues camera = PerspectiveCamera(position, row.fieldOfView);
        // Just the flag changes; the matrices stay perspective. The row expects k = 0.4, not the
        // 0.267 that its 60 degrees would otherwise give.
        camera.orthographic = row.orthographic;
        ShadowCullData data;
        BuildShadowCullData(camera, row.sphereFade, 50.0f, data);
        EXPECT_TRUE(data.useSphereFade) << row.name;
        EXPECT_TRUE(CompareApproximately(data.shadowFadeCenter, position + Vector3f(0, 0, row.k * 50.0f), 1e-4f))
            << row.name;
        EXPECT_NEAR(data.shadowFadeRadius, (1.0f - row.k) * 50.0f, 1e-4f) << row.name;
        EXPECT_NEAR(data.shadowFadeRadiusSq, data.shadowFadeRadius * data.shadowFadeRadius, 1e-2f) << row.name;
    }

    ShadowCullData closeFit;
    BuildShadowCullData(PerspectiveCamera(position), false, 50.0f, closeFit);
    EXPECT_FALSE(closeFit.useSphereFade);
    EXPECT_EQ(closeFit.shadowFadeRadius, 1e15f);
    EXPECT_TRUE(CompareApproximately(closeFit.shadowFadeCenter, Vector3f::zero));
}

TEST(ShadowCullData, FadeValuesForShaders)
{
    ShadowCullData data;
    BuildShadowCullData(PerspectiveCamera(Vector3f(1, 2, 3)), true, 50.0f, data);
    Vector4f centerAndType;
    float distance = 0.0f;
    float fade = 0.0f;
    GetShadowFadeCenterAndType(data, centerAndType, distance, fade);
    EXPECT_EQ(centerAndType.w, 1.0f);
    EXPECT_EQ(distance, 50.0f);
    EXPECT_EQ(fade, data.shadowFadeRadius);

    BuildShadowCullData(PerspectiveCamera(Vector3f(1, 2, 3)), false, 50.0f, data);
    GetShadowFadeCenterAndType(data, centerAndType, distance, fade);
    EXPECT_EQ(centerAndType.w, 0.0f);
    // Without the sphere the record's own radius is 1e15, so the fade value must be the shadow
    // distance instead.
    EXPECT_EQ(fade, 50.0f);

    // x is 1 - strength and y is 100 / distance. The fade at depth d is d * z + w: in the first
    // row 40 * 0.1 - 4 = 0 and 50 * 0.1 - 4 = 1. A fade distance of 30 keeps the slope but runs
    // from 20 to 30. With zero or less, z = 0 and w = 1, so the fade is complete at every depth.
    struct Row
    {
        float strength, distance, fadeDistance;
        Vector4f expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Row rows[] = {
        // Shadows fade over the last fifth: from 40 to 50.
        {0.75f, 50.0f, 50.0f, Vector4f(0.25f, 2.0f, 0.1f, -4.0f)},
        {1.0f, 50.0f, 30.0f, Vector4f(0.0f, 2.0f, 0.1f, -2.0f)},
        {0.5f, 50.0f, 0.0f, Vector4f(0.5f, inf, 0.0f, 1.0f)},
        {0.5f, 50.0f, -1.0f, Vector4f(0.5f, inf, 0.0f, 1.0f)},
    };
    for (const Row& row : rows)
    {
        const Vector4f v = CalculateLightShadowData(100.0f, row.strength, row.distance, row.fadeDistance);
        EXPECT_FLOAT_EQ(v.x, row.expected.x) << row.fadeDistance;
        // Infinity is compared exactly, because EXPECT_FLOAT_EQ works in units in the last place
        // and would accept the largest finite float as infinite.
        EXPECT_EQ(v.y == inf, row.expected.y == inf) << row.fadeDistance;
        if (row.expected.y != inf)
        {
            EXPECT_FLOAT_EQ(v.y, row.expected.y) << row.fadeDistance;
        }
        EXPECT_NEAR(v.z, row.expected.z, 1e-6f) << row.fadeDistance;
        EXPECT_NEAR(v.w, row.expected.w, 1e-5f) << row.fadeDistance;
    }
}

// --- Caster planes ------------------------------------------------------------

// Any point whose shadow reaches into the view must lie inside every caster
// plane; some points whose shadow misses it must be culled.
TEST(ShadowCasterPlanes, NeverDropAShadowThatReachesTheView)
{
    ShadowCullData data;
    BuildShadowCullData(PerspectiveCamera(Vector3f(0, 2, 0)), false, 40.0f, data);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> across(-80.0f, 80.0f);
    for (int lightIndex = 0; lightIndex < 24; ++lightIndex)
    {
        // Even lights are directional with a random direction; odd ones are point lights placed in
        // and around the view, so both kinds get twelve rounds.
        const bool directional = lightIndex % 2 == 0;
        const Vector3f lightVector =
            directional ? NormalizeSafe(Vector3f(unit(random), unit(random), unit(random)), Vector3f(0, -1, 0))
                        : Vector3f(across(random) * 0.5f, across(random) * 0.3f, 20.0f + across(random) * 0.5f);
        const ShadowCasterPlaneInput input =
            PlaneInputOf(data, directional ? kLightDirectional : kLightPoint, lightVector);
        Plane planes[kMaxCullingPlanes];
        const int count = CalculateShadowCasterCullingPlanes(input, 0, planes);
        ASSERT_LE(count, kMaxCullingPlanes);
        int culled = 0;
        for (int pointIndex = 0; pointIndex < 400; ++pointIndex)
        {
            const Vector3f p(across(random), across(random) * 0.5f, across(random) + 20.0f);
            // The way the shadow travels from p: along the light's direction, or straight away
            // from a point light.
            const Vector3f step = directional ? lightVector : NormalizeSafe(p - lightVector);
            bool reaches = false;
            // The sweep starts at t = 0, so a point already in view counts as reaching it. Steps
            // of 0.25 can jump over a grazing touch, which merely leaves that point unchecked.
            for (float t = 0.0f; t < 200.0f && !reaches; t += 0.25f)
                reaches = InsideAll(data.shadowCullPlanes, 6, p + step * t, 0.01f);
            // The sweep asks for 0.01 inside the view while this allows 0.001 outside the caster
            // planes, so rounding at a boundary cannot fail the test.
            const bool kept = InsideAll(planes, count, p, -1e-3f);
            if (reaches)
            {
                EXPECT_TRUE(kept) << "light " << lightIndex << " point " << pointIndex;
            }
            culled += kept ? 0 : 1;
        }
        // Guards the check above: a result with no planes keeps every point and would otherwise
        // pass.
        EXPECT_GT(culled, 0) << "light " << lightIndex;
    }
}

TEST(ShadowCasterPlanes, LightDownTheViewUsesTheFarPlaneAndItsSilhouettes)
{
    ShadowCullData data;
    BuildShadowCullData(PerspectiveCamera(Vector3f(0, 2, 0)), false, 40.0f, data);
    Plane planes[kMaxCullingPlanes];
    // A frustum plane can cull only if the light does not carry points back in through it. Here
    // light enters through the near plane and the four sides, which leaves the far plane, plus one
    // silhouette plane for each of its four edges: 5.
    const int count =
        CalculateShadowCasterCullingPlanes(PlaneInputOf(data, kLightDirectional, Vector3f(0, 0, 1)), 0, planes);
    ASSERT_EQ(count, 5);
    EXPECT_TRUE(SamePlane(planes[0], data.shadowCullPlanes[5]));
    // A caster behind the camera still shadows the view.
    EXPECT_TRUE(InsideAll(planes, count, Vector3f(0, 2, -50), 0.0f));
    // Beside the view, the light carries its shadow past it.
    EXPECT_FALSE(InsideAll(planes, count, Vector3f(60, 2, 5), 0.0f));
}

TEST(ShadowCasterPlanes, EdgeAlongADirectionalLightMakesNoPlane)
{
    ShadowCullData data;
    BuildShadowCullData(PerspectiveCamera(Vector3f(0, 2, 0)), false, 40.0f, data);
    Vector3f corners[8];
    GetFrustumCorners(data.shadowCullClipToWorld, corners);
    // The left-bottom edge runs from near corner 0 to far corner 4.
    const Vector3f edge = Normalize(corners[4] - corners[0]);
    Plane plane;
    EXPECT_FALSE(AddShadowSilhouettePlane(PlaneInputOf(data, kLightDirectional, edge), 0, 2, 5, plane));
    EXPECT_TRUE(AddShadowSilhouettePlane(PlaneInputOf(data, kLightDirectional, Vector3f(0, -1, 0)), 0, 2, 5, plane));
}

TEST(ShadowCasterPlanes, PointLightJustOutsideAPlaneMovesThePlaneThroughIt)
{
    ShadowCullData data;
    BuildShadowCullData(PerspectiveCamera(Vector3f(0, 2, 0)), false, 40.0f, data);
    const Plane& left = data.shadowCullPlanes[0];
    const Vector3f inside(0, 2, 20);
    // Stepping back along the normal by the signed distance drops the point onto the plane, from
    // which the lights are then placed at exact depths outside.
    const Vector3f onPlane = inside - left.normal * left.GetDistanceToPoint(inside);
    const Vector3f light = onPlane - left.normal * 0.005f;
    Plane planes[kMaxCullingPlanes];
    const int count = CalculateShadowCasterCullingPlanes(PlaneInputOf(data, kLightPoint, light), 0, planes);
    bool moved = false;
    // The moved plane keeps its normal and changes only its distance, so it is looked up by normal
    // and then checked to pass through the light. Points beyond such a plane are cast farther away
    // from it, so it still culls correctly.
    for (int i = 0; i < count; ++i)
        if (SqrMagnitude(planes[i].normal - left.normal) < 1e-8f)
            moved = std::fabs(planes[i].GetDistanceToPoint(light)) < 1e-4f;
    EXPECT_TRUE(moved);

    // Farther out the plane is dropped.
    const int farCount =
        CalculateShadowCasterCullingPlanes(PlaneInputOf(data, kLightPoint, onPlane - left.normal * 1.0f), 0, planes);
    for (int i = 0; i < farCount; ++i)
        EXPECT_FALSE(SqrMagnitude(planes[i].normal - left.normal) < 1e-8f) << i;
}

TEST(ShadowCasterPlanes, SkippedPlanesAreLeftOut)
{
    ShadowCullData data;
    BuildShadowCullData(PerspectiveCamera(Vector3f(0, 2, 0)), false, 40.0f, data);
    Plane planes[kMaxCullingPlanes];
    // The direction is parallel to none of the frustum planes. A silhouette plane contains the
    // light's direction, so it cannot happen to equal one of them and fail the comparison.
    const ShadowCasterPlaneInput input = PlaneInputOf(data, kLightDirectional, Normalize(Vector3f(0.2f, -1, 0.3f)));
    // One bit for each frustum plane: 0x3F sets bits 0 to 5 and skips all six, which leaves
    // silhouettes alone in the output.
    const int count = CalculateShadowCasterCullingPlanes(input, 0x3Fu, planes);
    for (int i = 0; i < count; ++i)
        for (const Plane& frustum : data.shadowCullPlanes)
            EXPECT_FALSE(SamePlane(planes[i], frustum)) << i;
}

// --- Caster culling -------------------------------------------------------------

TEST(ShadowCasterCulling, EmptyListsScheduleNothing)
{
    CreateMainJobQueue("Shadow Caster Jobs", "Shadow Caster Worker", 2);
    {
        BoxScene scene(0, 0, 1);
        CullResults results;
        SetUpResults(results, scene);
        // Set after SetUpResults, which installs the scene's own input, so the lights and camera
        // record are complete and only the lists are missing.
        results.sceneCullingInput = SceneCullingInput();
        ScheduleShadowCasterCulling(0, int(results.shadowedLights.size()), results);
        for (ShadowedLight* shadowed : results.shadowedLights)
        {
            // An empty fence means no job was scheduled, so the bounds and lists can be read
            // without a sync and must still hold their initial state.
            EXPECT_TRUE(shadowed->fence.IsEmpty());
            EXPECT_FALSE(shadowed->casterBounds.IsValid());
            for (const IndexList& list : shadowed->visibleCasters)
                EXPECT_EQ(list.size, 0);
        }
    }
    DestroyMainJobQueue();
}

TEST(ShadowCasterCulling, OffWithoutShadowCastingSchedulesNothing)
{
    CreateMainJobQueue("Shadow Caster Jobs", "Shadow Caster Worker", 2);
    {
        BoxScene scene(100, 100, 1);
        CullResults results;
        SetUpResults(results, scene);
        // SetUpResults turns casting on, so it is cleared afterwards. Lists, lights and camera
        // record stay valid, which makes the flag the sole reason for the empty fences.
        results.shadowCastingEnabled = false;
        ScheduleShadowCasterCulling(0, int(results.shadowedLights.size()), results);
        for (ShadowedLight* shadowed : results.shadowedLights)
            EXPECT_TRUE(shadowed->fence.IsEmpty());
    }
    DestroyMainJobQueue();
}

// The same casters in node order whatever the number of workers; only
// shadow casters; the bounds are those of the casters kept.
TEST(ShadowCasterCulling, RandomBoxesGiveTheSameCastersOnEveryWorkerCount)
{
    const BoxScene scene(9000, 13000, 11);
    // The single-worker run is the reference. It is first checked against the scene itself, then
    // the runs on 2 and 8 workers are checked against it.
    const std::vector<LightCasters> reference = CullCasters(scene, 1);
    ASSERT_EQ(reference.size(), 3u);
    for (std::size_t light = 0; light < reference.size(); ++light)
    {
        const LightCasters& casters = reference[light];
        MinMaxAABB bounds;
        int total = 0;
        for (int n = 0; n < 2; ++n)
        {
            const std::vector<std::int32_t>& list = casters.lists[n];
            total += int(list.size());
            for (std::size_t i = 0; i < list.size(); ++i)
            {
                const RendererSceneNode& node = scene.nodes[n][std::size_t(list[i])];
                EXPECT_NE(GetNodeShadowCastingMode(node), kShadowCastingOff);
                if (i > 0)
                {
                    // Strictly rising indices rule out duplicates as well as disorder, such as
                    // ranges joined in the order their jobs finished.
                    EXPECT_LT(list[i - 1], list[i]);
                }
                bounds.Encapsulate(MinMaxAABB(scene.bounds[n][std::size_t(list[i])]));
            }
        }
        EXPECT_GT(total, 0) << light;
        EXPECT_LT(total, 22000) << light;
        // Exact equality holds because a union of boxes takes only minima and maxima, which come
        // out the same in whatever order the ranges are merged.
        EXPECT_EQ(casters.bounds, bounds) << light;
    }
    for (const int workers : {2, 8})
    {
        const std::vector<LightCasters> output = CullCasters(scene, workers);
        ASSERT_EQ(output.size(), reference.size());
        for (std::size_t light = 0; light < output.size(); ++light)
        {
            for (int n = 0; n < kSceneCullingListCount; ++n)
                EXPECT_EQ(output[light].lists[n], reference[light].lists[n]) << workers << " workers, light " << light;
            EXPECT_EQ(output[light].bounds, reference[light].bounds) << workers << " workers, light " << light;
        }
    }
}
