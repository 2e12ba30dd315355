/*
 * Culls lights for one fixed camera and checks the records that come out: their order, on-screen
 * and off-screen state, fade, rectangles, shadow flags and the light data they hold on to. Tests
 * make lights from a LightSpec, cull with CameraParameters, and read CullResults once the light
 * fence is synced; two of them stop earlier, at the gathering step or at the split into jobs.
 * Describe and Hash reduce a whole list to text or a number so that it can be compared in one go.
 * The jobs need the main job queue, which the fixture keeps alive around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Tests/LightTestSupport.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"

namespace visible_light_tests
{
using namespace light_test;

// A camera at the origin looking down -z: 60 degrees, square, near 0.3, far
// 100; its six frustum planes cull.
LightCullingParameters CameraParameters()
{
    LightCullingParameters params;
    params.cameraPosition = Vector3f(0, 0, 0);
    params.cameraForward = Vector3f(0, 0, -1);
    params.cameraPlane = Plane(Vector3f(0, 0, -1), 0.0f);
    params.nearDistance = 0.3f;
    params.farDistance = 100.0f;
    params.shadowDistance = 50.0f;
    params.shadowsPossible = true;
    // The camera sits unrotated at the origin, so the projection alone maps world to clip space.
    // Its near and far values must match the distances above, or planes and distances would
    // describe different views.
    params.worldToClip[0].SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    params.worldToClip[1] = params.worldToClip[0];
    ExtractFrustumPlanes(params.worldToClip[0], params.cullingPlanes);
    params.cullingPlaneCount = 6;
    return params;
}

class VisibleLightCulling : public LightFixture
{
protected:
    void SetUp() override
    {
        LightFixture::SetUp();
        CreateMainJobQueue("Test", "Worker", 2);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the workers are gone before the base fixture takes down what
        // they may use.
        DestroyMainJobQueue();
        LightFixture::TearDown();
    }

    // Call it only with no culling in flight. TearDown destroys whichever queue was made last.
    static void RestartJobs(int workers)
    {
        DestroyMainJobQueue();
        CreateMainJobQueue("Test", "Worker", workers);
    }

    // The results are complete only after the sync. It also lets callers pass a temporary for
    // params, which lives until this call returns.
    static void Cull(const LightCullingParameters& params, CullResults& results)
    {
        ScheduleLightCulling(params, results);
        SyncFence(results.fences[kCullFenceLights]);
    }

    // Leaves the type at the LightSpec default, which is a point light.
    static LightSpec Point(Vector3f position, float range)
    {
        LightSpec spec;
        spec.position = position;
        spec.range = range;
        return spec;
    }
    static LightSpec Spot(Vector3f position, Vector3f forward, float range, float angle)
    {
        LightSpec spec = Point(position, range);
        spec.type = kLightSpot;
        spec.forward = forward;
        spec.spotAngle = angle;
        return spec;
    }

    // 1 directional, 6 point and 2 spot lights, shifted by `offset`: in view,
    // off screen, behind the camera, beyond the far plane, crossing the near
    // plane, a shadow caster and a spot beyond the far plane.
    static void MakeRig(Vector3f offset)
    {
        LightSpec sun;
        sun.type = kLightDirectional;
        sun.forward = Vector3f(0, -1, 0.2f);
        // Copies with the same x offset get equal suns and others differ slightly, for example
        // 0.50 at x = 0 and 0.51 at x = 1.
        sun.intensity = 0.5f + 0.01f * offset.x;
        sun.shadowType = 1;
        MakeLight(sun, "Sun");
        MakeLight(Point(Vector3f(0, 0, -10) + offset, 2), "Centre");
        MakeLight(Point(Vector3f(3, 1, -10) + offset, 1), "Right");
        MakeLight(Point(Vector3f(0, 0, 10) + offset, 1), "Behind");
        MakeLight(Point(Vector3f(0, 0, -120) + offset, 5), "Far");
        // Spans z from -1.5 to 0.5 and so straddles the near plane at 0.3.
        MakeLight(Point(Vector3f(0, 0, -0.5f) + offset, 1), "Near");
        // The centre is outside the left plane by 9 cos 30 - 10 sin 30 = 2.8, less than the range
        // of 6, so the light still counts as visible.
        LightSpec caster = Point(Vector3f(-9, 0, -10) + offset, 6);
        caster.shadowType = 1;
        MakeLight(caster, "Caster");
        MakeLight(Spot(Vector3f(0, 5, -8) + offset, Vector3f(0, -1, 0), 6, 60), "Down");
        // Starts at depth 95 and reaches 125, across the far plane at 100.
        MakeLight(Spot(Vector3f(0, 0, -95) + offset, Vector3f(0, 0, -1), 30, 30), "Deep");
    }
};

// One line per record: its light's name and what culling decided.
std::string Describe(const VisibleLightList& list)
{
    // A record has no name of its own, so the text goes from the light data to its owner's
    // instance ID and on to the game object. The lights must therefore still be alive.
    std::string text;
    for (const VisibleLight& record : list.lights)
    {
        const Object* owner = InstanceIDToObject(record.light->ownerInstanceID);
        const Light* light = static_cast<const Light*>(owner);
        char line[160];
        std::snprintf(line, sizeof(line), "%s%s%s fade %.2f\n", light->GetGameObject().GetName(),
                      record.visible ? " visible" : "", record.offScreen ? " off-screen" : "", record.fade);
        text += line;
    }
    return text;
}

// FNV-1a over every record's values (the light by its owner, not its address).
std::uint64_t Hash(const VisibleLightList& list)
{
    // Fields are added one by one, which keeps struct padding out, and in list order, so a changed
    // order changes the hash. Owner IDs go in too, so hashes compare only between culls of the
    // same lights.
    std::uint64_t hash = 1469598103934665603ull;
    auto add = [&](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    // Taken by value, so clearing the pointer below leaves the list's own record untouched.
    for (VisibleLight record : list.lights)
    {
        const std::int32_t owner = record.light->ownerInstanceID;
        add(&owner, sizeof(owner));
        record.light = nullptr;
        add(&record.bounds, sizeof(record.bounds));
        add(record.screenRects, sizeof(record.screenRects));
        add(&record.fade, sizeof(record.fade));
        const bool flags[] = {record.visible, record.offScreen, record.castsShadows, record.mayCrossNearPlane,
                              record.mayCrossFarPlane};
        add(flags, sizeof(flags));
    }
    add(list.onScreenCounts, sizeof(list.onScreenCounts));
    add(list.offScreenCounts, sizeof(list.offScreenCounts));
    return hash;
}

TEST_F(VisibleLightCulling, RigListsLightsInTheirOrder)
{
    MakeRig(Vector3f(0, 0, 0));
    CullResults results;
    Cull(CameraParameters(), results);
    const VisibleLightList& list = results.visibleLights;
    // Directional lights come first, then spots, then points, each group in the order it was made.
    // "Behind" and "Far" are missing because they lie well outside the near and far planes.
    EXPECT_EQ(Describe(list), "Sun visible fade 1.00\n"
                              "Down visible fade 1.00\n"
                              "Deep visible fade 1.00\n"
                              "Centre visible fade 1.00\n"
                              "Right visible fade 1.00\n"
                              "Near visible fade 1.00\n"
                              "Caster visible fade 1.00\n");
    EXPECT_TRUE(list.hasMainLight);
    EXPECT_EQ(list.directionalCount, 1);
    EXPECT_EQ(list.onScreenCounts[kCulledSpot], 2);
    EXPECT_EQ(list.onScreenCounts[kCulledPoint], 4);
    EXPECT_EQ(list.offScreenCounts[kCulledPoint], 0);
    EXPECT_EQ(list[0].screenRects[0], Rectf(0, 0, 1, 1));
    EXPECT_TRUE(std::isinf(list[0].bounds.m_Extent.x));
    EXPECT_TRUE(list[5].mayCrossNearPlane) << "Near";
    EXPECT_TRUE(list[2].mayCrossFarPlane) << "Deep";
    EXPECT_TRUE(list[6].castsShadows) << "Caster, within the shadow distance";
    // Without quality settings shadows are off: only directional lights get
    // a shadowed record then.
    ASSERT_EQ(results.shadowedLights.size(), 1u);
    EXPECT_EQ(results.shadowedLights[0]->visibleLightIndex, 0);
    EXPECT_EQ(list[0].occlusionChannel, 0);
    EXPECT_EQ(list[6].occlusionChannel, -1);
    EXPECT_TRUE(results.needsScreenSpaceShadows) << "the shadowed sun's shadows are collected in screen space";

    // The centre light's rectangle: its box of half size 2 at depth 10
    // (clipped against the plane at 8) projects around the middle.
    const Rectf& centre = list[3].screenRects[0];
    EXPECT_NEAR(centre.x + centre.width * 0.5f, 0.5f, 1e-5f);
    // The front face at depth 8 sees a half width of 8 tan 30 = 4.62, so the box covers 2 / 4.62 =
    // 0.43 of the viewport.
    EXPECT_GT(centre.width, 0.3f);
    EXPECT_LT(centre.width, 0.5f);
}

TEST_F(VisibleLightCulling, AnUnshadowedSunAsksForNoScreenSpaceShadows)
{
    LightSpec sun;
    sun.type = kLightDirectional;
    sun.forward = Vector3f(0, -1, 0.2f);
    MakeLight(sun, "Sun");
    // A shadowed point light is in view as well, to show that it does not raise the flag by
    // itself.
    LightSpec caster = Point(Vector3f(0, 0, -10), 6);
    caster.shadowType = 1;
    MakeLight(caster, "Caster");
    CullResults results;
    results.needsScreenSpaceShadows = true;  // left from an earlier cull
    Cull(CameraParameters(), results);
    EXPECT_EQ(results.visibleLights.directionalCount, 1);
    EXPECT_FALSE(results.needsScreenSpaceShadows);
}

TEST_F(VisibleLightCulling, SameResultsForAnyWorkerCount)
{
    // The lights are made once, so all three runs see the same owners. The z shift also changes
    // what is in view: the "Behind" light of copy 12 stands at z = -2, ahead of the camera.
    for (int copy = 0; copy < 20; ++copy)
        MakeRig(Vector3f(float(copy % 5) * 0.25f, float(copy / 5) * 0.25f, -float(copy)));
    std::vector<std::uint64_t> hashes;
    for (int workers : {1, 2, 4})
    {
        RestartJobs(workers);
        CullResults results;
        Cull(CameraParameters(), results);
        EXPECT_EQ(results.visibleLights.directionalCount, 20);
        hashes.push_back(Hash(results.visibleLights));
    }
    EXPECT_EQ(hashes[1], hashes[0]);
    EXPECT_EQ(hashes[2], hashes[0]);
}

TEST_F(VisibleLightCulling, OffScreenFadeByDistanceOutsideThePlanes)
{
    LightCullingParameters params = CameraParameters();
    // With this single plane, a light fades with its distance outside over its range: 3 / 2 = 1.5
    // gives 0.5, and 4 / 2 = 2 gives 0, which drops "Two". "Inside" is 1 outside with range 2, so
    // it still touches the kept side.
    params.cullingPlanes[0] = Plane(Vector3f(1, 0, 0), 0.0f);  // keeps x >= 0
    params.cullingPlaneCount = 1;
    MakeLight(Point(Vector3f(-3, 0, -10), 2), "OneAndAHalf");
    MakeLight(Point(Vector3f(-4, 0, -10), 2), "Two");
    MakeLight(Point(Vector3f(-1, 0, -10), 2), "Inside");
    // Lies on the plane and so passes it, but is behind the camera; it ends up off-screen with its
    // full fade.
    MakeLight(Point(Vector3f(0, 0, 10), 1), "BehindNear");
    CullResults results;
    Cull(params, results);
    EXPECT_EQ(Describe(results.visibleLights), "Inside visible fade 1.00\n"
                                               "OneAndAHalf off-screen fade 0.50\n"
                                               "BehindNear off-screen fade 1.00\n");
    EXPECT_EQ(results.visibleLights.offScreenCounts[kCulledPoint], 2);
    EXPECT_EQ(results.visibleLights[1].screenRects[0], Rectf()) << "off-screen lights have no rectangle";
}

TEST_F(VisibleLightCulling, GatheringSpheresAndTypes)
{
    MakeLight(Spot(Vector3f(1, 2, 3), Vector3f(0, 0, -1), 4, 90), "Spot");
    MakeLight(Point(Vector3f(0, 0, 0), 0), "NoRange");
    LightSpec dim = Point(Vector3f(0, 0, 0), 3);
    dim.intensity = 0.0005f;
    MakeLight(dim, "Dim");
    GatheredLights gathered;
    GatherLightsForCulling(CameraParameters(), gathered);
    ASSERT_EQ(gathered.lights.size(), 1u) << "inactive lights are not gathered";
    EXPECT_EQ(gathered.spheres[0].xyz(), Vector3f(1, 2, 3));
    // The sphere is centred on the spot's position and must reach the rim of the cone's flat end:
    // 4 / cos 45 = 5.66, more than the range itself.
    EXPECT_FLOAT_EQ(gathered.spheres[0].w, 4.0f / std::cos(Deg2Rad(45.0f)));
    EXPECT_EQ(gathered.castsShadows[0], 0);
}

TEST_F(VisibleLightCulling, JobsTakeAtLeastSixteenLights)
{
    RestartJobs(4);
    for (int i = 0; i < 40; ++i)
        MakeLight(Point(Vector3f(float(i), 0, -10), 1));
    const LightCullingParameters params = CameraParameters();
    GatheredLights gathered;
    GatherLightsForCulling(params, gathered);
    LightCullingJobData data(params, gathered);
    // The parameters, the gathered lights and the job data are all locals that stay alive until
    // the fence is synced.
    JobFence fence;
    ScheduleLightCullingJobs(fence, JobFence(), data);
    SyncFence(fence);
    EXPECT_EQ(data.jobCount, 3) << "ceil(40 / 16) is below 2 x 4 + 2";
    // Three jobs share 40 lights as ceil(40 / 3) = 14 each, and the last takes the remaining 12.
    EXPECT_EQ(data.ranges[0].rangeSize, 14u);
    EXPECT_EQ(data.ranges[2].rangeSize, 12u);
}

TEST_F(VisibleLightCulling, RecordsKeepTheirLightDataWhenTheLightChanges)
{
    Light& light = MakeLight(Point(Vector3f(0, 0, -10), 2));
    CullResults results;
    Cull(CameraParameters(), results);
    ASSERT_EQ(results.visibleLights.size(), 1u);
    // A plain pointer is enough here, as the record in results keeps the data alive after the
    // light moves on to another block.
    const SharedLightData* culled = results.visibleLights[0].light;
    light.SetRange(7.0f);
    EXPECT_NE(&light.GetSharedData(), culled);
    EXPECT_EQ(culled->range, 2.0f);
    EXPECT_EQ(results.visibleLights[0].positionAndRange.w, 2.0f);

    // The frame's scene data holds the records too.
    SharedRendererScene& scene = results.GetSharedRendererScene();
    ASSERT_EQ(scene.visibleLights.size(), 1u);
    EXPECT_EQ(scene.visibleLights[0].light->GetRefCount(), 2) << "the results and the snapshot";
}

// A light-culling callback that adds one copy of a given record per call.
struct ExtraLights
{
    VisibleLight record;
    std::vector<int> types;
};

// Called once per local light type. The counter has to rise with each record added, since it feeds
// the on-screen count of that type.
void AddExtraLight(void* userData, const LightCullingParameters&, VisibleLightList& extra, int& counter, int type)
{
    ExtraLights& lights = *static_cast<ExtraLights*>(userData);
    lights.types.push_back(type);
    if (type != kLightPoint)
        return;
    extra.AddCopy(lights.record);
    ++counter;
}

TEST_F(VisibleLightCulling, CallbackRecordsFollowTheirTypesOnScreenLights)
{
    Light& source = MakeLight(Point(Vector3f(0, 0, -10), 2), "Source");
    MakeLight(Spot(Vector3f(0, 5, -8), Vector3f(0, -1, 0), 6, 60), "Spot");
    ExtraLights extra;
    const Rectf rects[2];
    // Fills the record from the source light's data before the callback can run, as visible and
    // with full fade.
    MakeLocalVisibleLight(CameraParameters(), source.GetSharedData(), Vector4f(0, 0, -10, 2), rects, true, 1.0f,
                          extra.record);
    GetGlobalCallbacks().lightCulling.Register(&AddExtraLight, &extra);
    CullResults results;
    Cull(CameraParameters(), results);
    // The callback list is global and extra is a local, so the pair is removed before the test
    // ends.
    GetGlobalCallbacks().lightCulling.Unregister(&AddExtraLight, &extra);
    EXPECT_EQ(extra.types, (std::vector<int>{kLightSpot, kLightPoint}));
    EXPECT_EQ(Describe(results.visibleLights), "Spot visible fade 1.00\n"
                                               "Source visible fade 1.00\n"
                                               "Source visible fade 1.00\n");
    EXPECT_EQ(results.visibleLights.onScreenCounts[kCulledPoint], 2);
    // Gives back the reference that the hand-made record holds on the light data.
    ReleaseSharedObject(extra.record.light, extra.record.light->label);
}
}  // namespace visible_light_tests
