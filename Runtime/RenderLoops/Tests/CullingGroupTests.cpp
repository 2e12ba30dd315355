// Culling groups: registration, the sphere tests against a brute-force
// reference with 1, 2 and N workers, the events managed twins receive, and a
// handler that disposes groups during the dispatch.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/Cameras/Tests/ScriptedCameraFixture.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/RenderLoops/Culling/CullingFilters.h"
#include "Runtime/RenderLoops/CullingGroups/CullingGroup.h"
#include "Runtime/Scripting/NativePeers/CullingGroupPeers.h"
#include "ScriptingApi/Core/CullingGroup.h"

namespace culling_group_tests
{
// The tests name cameras by id alone; a group counts as targeted when its id equals the id passed
// to the cull.
constexpr std::int32_t kCamera = 4242;
constexpr std::int32_t kOtherCamera = 77;

// A box frustum: -10 <= x, y <= 10, 0 <= z <= 50.
CullingParameters BoxParameters()
{
    CullingParameters params;
    // Normals point into the box, so normal·p + distance is the signed distance to a plane and is
    // negative outside. For x = 12 the second plane gives -12 + 10 = -2.
    const Plane planes[6] = {Plane(Vector3f(1, 0, 0), 10), Plane(Vector3f(-1, 0, 0), 10),
                             Plane(Vector3f(0, 1, 0), 10), Plane(Vector3f(0, -1, 0), 10),
                             Plane(Vector3f(0, 0, 1), 0),  Plane(Vector3f(0, 0, -1), 50)};
    for (int i = 0; i < 6; ++i)
        params.cullingPlanes[i] = planes[i];
    params.cullingPlaneCount = 6;
    return params;
}

// What a job must produce for one sphere, computed the plain way.
std::uint8_t ReferenceState(const BoundingSphere& s, const CullingParameters& params, bool targeted,
                            const std::vector<float>& bands, const Vector3f& reference, bool visibleBeyond)
{
    int band = 0;
    // The band is the number of thresholds strictly below q = distance² - radius². A centre 5 away
    // with radius 1 gives q = 24; against 0, 24 and 100 only the first is below it, so the band is
    // 1. Thresholds are therefore in squared units.
    if (!bands.empty())
    {
        const Vector3f d = s.center - reference;
        const float q = d.x * d.x + d.y * d.y + d.z * d.z - s.radius * s.radius;
        for (float t : bands)
            band += q > t ? 1 : 0;
    }
    bool visible = false;
    if (targeted)
    {
        visible = true;
        for (int i = 0; i < params.cullingPlaneCount; ++i)
        {
            const Plane& p = params.cullingPlanes[i];
            // A sphere is out only when it lies wholly behind one plane; touching still counts as
            // visible. At x = 12, radius 3 gives -12 + 10 + 3 = 1 and stays in, while radius 1
            // gives -1 and is out.
            if (p.normal.x * s.center.x + p.normal.y * s.center.y + p.normal.z * s.center.z + p.distance + s.radius <
                0.0f)
                visible = false;
        }
    }
    // A band equal to the number of thresholds means the sphere is past the last one. The check
    // for empty bands matters: without it, band 0 >= size 0 would hide each sphere of a group that
    // has no bands.
    if (!bands.empty() && !visibleBeyond && band >= int(bands.size()))
        visible = false;
    // The band fills the low seven bits and visibility is the top bit, 128: band 2 and visible
    // gives 130. The band is kept even when the sphere is invisible.
    return std::uint8_t(band | (visible ? kCullingGroupVisibleBit : 0));
}

// The fixed seed repeats the same spheres from run to run. x and y span -15 to 30 and z spans -30
// to 60, so the box of BoxParameters has spheres inside it, outside it and across its planes.
std::vector<BoundingSphere> RandomSpheres(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> position(-30.0f, 60.0f), radius(0.0f, 4.0f);
    std::vector<BoundingSphere> spheres;
    spheres.resize(std::size_t(count));
    for (BoundingSphere& s : spheres)
        s = {Vector3f(position(random) * 0.5f, position(random) * 0.5f, position(random)), radius(random)};
    return spheres;
}

// --- Registration and the sphere tests (no managed runtime) -------------------------------------

class CullingGroupJobs : public testing::Test
{
protected:
    // Creates only what does not exist yet and remembers it, so that TearDown leaves a registry or
    // queue made by the surrounding program alone.
    void SetUp() override
    {
        m_OwnsRegistry = GetCullingGroupRegistry() == nullptr;
        if (m_OwnsRegistry)
            CreateCullingGroupRegistry();
        m_OwnsQueue = GetJobQueue() == nullptr;
        if (m_OwnsQueue)
            CreateMainJobQueue("Culling Group Jobs", "Culling Group Worker", 3);
    }
    // Groups go first, while the registry that lists them and the job queue still exist.
    void TearDown() override
    {
        for (CullingGroup* group : m_Groups)
            CullingGroup::Dispose(group);
        if (m_OwnsQueue)
            DestroyMainJobQueue();
        if (m_OwnsRegistry)
            DestroyCullingGroupRegistry();
    }
    // The group has no managed twin and belongs to the fixture until TearDown. The caller must
    // keep the spheres alive while the group is culled, since the group reads the caller's array:
    // a test below moves centres in place and expects the next cull to see it.
    CullingGroup& MakeGroup(const std::vector<BoundingSphere>& spheres, std::int32_t camera)
    {
        auto* group = OMBRA_NEW(CullingGroup, kMemCulling)(nullptr);
        group->SetBoundingSpheres(spheres.data(), int(spheres.size()));
        group->SetTargetCamera(camera);
        group->SetRegistered(true);
        m_Groups.push_back(group);
        return *group;
    }
    CullingGroupRegistry& Registry() { return *GetCullingGroupRegistry(); }

    // A test that disposes a group itself must also take it out of this list, or TearDown would
    // dispose it a second time.
    std::vector<CullingGroup*> m_Groups;
    bool m_OwnsRegistry = false;
    bool m_OwnsQueue = false;
};

// The groups start in slots 0, 1 and 2. Removing a puts c, the last, into slot 0 and leaves b in
// slot 1, so the registry stays dense and indices other than the moved one remain valid.
TEST_F(CullingGroupJobs, RegistrationMovesTheLastGroupIntoTheFreedSlot)
{
    const std::vector<BoundingSphere> none;
    CullingGroup& a = MakeGroup(none, kCamera);
    CullingGroup& b = MakeGroup(none, kCamera);
    CullingGroup& c = MakeGroup(none, kCamera);
    a.SetRegistered(true);  // already registered: nothing changes
    EXPECT_EQ(Registry().GetCount(), 3);

    a.SetRegistered(false);
    EXPECT_EQ(a.GetRegistryIndex(), -1);
    EXPECT_EQ(Registry().GetCount(), 2);
    EXPECT_EQ(Registry().Get(0), &c);
    EXPECT_EQ(c.GetRegistryIndex(), 0);
    EXPECT_EQ(b.GetRegistryIndex(), 1);
    a.SetRegistered(false);  // not registered: nothing changes
    EXPECT_EQ(Registry().GetCount(), 2);
}

// Covers both ways of having no work: an empty registry, and a registered group without spheres.
// The output fence must stay empty, because there is no job to wait for.
TEST_F(CullingGroupJobs, NothingToCullSchedulesNothing)
{
    JobFence fence;
    EXPECT_FALSE(ScheduleCullingGroupJobs(Registry(), BoxParameters(), kCamera, JobFence(), fence));
    EXPECT_TRUE(fence.IsEmpty());
    const std::vector<BoundingSphere> none;
    MakeGroup(none, kCamera);
    EXPECT_FALSE(ScheduleCullingGroupJobs(Registry(), BoxParameters(), kCamera, JobFence(), fence));
    EXPECT_TRUE(fence.IsEmpty());
}

// With n thresholds the band runs from 0 to n. 127 thresholds reach band 127, the largest value
// seven bits hold; 128 would reach the visible bit. The refused call must leave the earlier 127
// bands in place.
TEST_F(CullingGroupJobs, MoreBandsThanTheStateByteHoldsAreRefused)
{
    const std::vector<BoundingSphere> none;
    CullingGroup& group = MakeGroup(none, kCamera);
    std::vector<float> thresholds(128);
    for (std::size_t i = 0; i < thresholds.size(); ++i)
        thresholds[i] = float(i);
    // Must exist before the refused call, whose error message it collects.
    ReportCapture capture;
    EXPECT_TRUE(group.SetDistanceBands(thresholds.data(), 127));
    EXPECT_FALSE(group.SetDistanceBands(thresholds.data(), 128));
    EXPECT_EQ(group.GetBandCount(), 127);
    EXPECT_TRUE(capture.Contains("A culling group takes at most 127 distance bands (128 given)"));
}

// Several groups of random spheres, one targeting another camera, some with
// bands, culled with 1, 2 and 7 workers: every run gives the reference states.
TEST_F(CullingGroupJobs, RandomSpheresGiveTheReferenceStatesWithAnyWorkerCount)
{
    // The test destroys and recreates the queue for each worker count, which it may do only with a
    // queue the fixture made.
    if (!m_OwnsQueue)
        GTEST_SKIP() << "the job queue belongs to the program";
    struct GroupSpec
    {
        int count;
        std::int32_t camera;
        std::vector<float> bands;
        bool visibleBeyond;
    };
    // The sizes include an empty group and one with fewer spheres than the largest worker count.
    // The group for the other camera has a band on purpose: its bands must still be updated
    // although none of its spheres may be visible.
    const std::vector<GroupSpec> specs = {{1000, kCamera, {}, false},
                                          {3, kCamera, {100.0f, 900.0f}, false},
                                          {1301, kOtherCamera, {400.0f}, false},
                                          {0, kCamera, {}, false},
                                          {777, kCamera, {25.0f, 400.0f, 1600.0f}, true}};
    const Vector3f reference(1.0f, -2.0f, 10.0f);
    std::vector<std::vector<BoundingSphere>> spheres;
    // Each group has its own seed, 17 to 21, so the groups do not share sphere positions. This
    // array stays unchanged through all the rounds.
    for (std::size_t i = 0; i < specs.size(); ++i)
        spheres.push_back(RandomSpheres(specs[i].count, unsigned(17 + i)));
    const CullingParameters params = BoxParameters();

    for (int workers : {1, 2, 7})
    {
        // m_OwnsQueue stays true across the swap, so TearDown destroys the queue of the last
        // round.
        DestroyMainJobQueue();
        CreateMainJobQueue("Culling Group Jobs", "Culling Group Worker", workers);
        for (CullingGroup* group : m_Groups)
            CullingGroup::Dispose(group);
        // Keeps m_Groups[i] in step with specs[i] for the comparison below, and drops pointers to
        // groups already disposed.
        m_Groups.clear();
        for (std::size_t i = 0; i < specs.size(); ++i)
        {
            CullingGroup& group = MakeGroup(spheres[i], specs[i].camera);
            // A spec without bands passes a count of zero, which must be accepted.
            ASSERT_TRUE(group.SetDistanceBands(specs[i].bands.data(), int(specs[i].bands.size())));
            group.SetReferencePoint(reference);
            group.SetVisibleBeyondLastBand(specs[i].visibleBeyond);
            // Stale visible bits: a group culled for another camera loses them.
            for (int s = 0; s < group.GetSphereCount(); ++s)
                group.GetCurrentStates()[s] = kCullingGroupVisibleBit;
        }
        // The states are read right after this call, so it must return only once the sphere jobs
        // are done.
        CullCullingGroups(Registry(), params, kCamera, JobFence());
        for (std::size_t i = 0; i < specs.size(); ++i)
        {
            const CullingGroup& group = *m_Groups[i];
            for (int s = 0; s < specs[i].count; ++s)
                ASSERT_EQ(group.GetCurrentStates()[s],
                          ReferenceState(spheres[i][std::size_t(s)], params, specs[i].camera == kCamera, specs[i].bands,
                                         reference, specs[i].visibleBeyond))
                    << "workers " << workers << ", group " << i << ", sphere " << s;
        }
    }
}

// The comparison is strict at the edges: term -1 is not above threshold 0, giving band 0, and term
// 24 is not above 24, giving band 1. Term 399 passes all three and gives band 3.
TEST(CullingGroupSpheres, BandsCountTheThresholdsBelowTheSquaredDistanceTerm)
{
    // Distances 0, 3, 5, 10 and 20 from the origin with radius 1: terms -1,
    // 8, 24, 99 and 399 against thresholds 0, 24 and 100.
    const BoundingSphere spheres[5] = {{Vector3f(0, 0, 0), 1},
                                       {Vector3f(3, 0, 0), 1},
                                       {Vector3f(0, 5, 0), 1},
                                       {Vector3f(0, 0, 10), 1},
                                       {Vector3f(20, 0, 0), 1}};
    // One threshold per vector, repeated in all four lanes.
    const Vector4f bands[3] = {Vector4f(0, 0, 0, 0), Vector4f(24, 24, 24, 24), Vector4f(100, 100, 100, 100)};
    // The stale 0x80 bits must be gone afterwards: the function overwrites a state byte instead of
    // adding the band to it. Five spheres also leave one over after a group of four.
    std::uint8_t states[6] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x55};
    UpdateSphereDistanceBands(spheres, 5, Vector4f(0, 0, 0, 0), bands, 3, states);
    const std::uint8_t expected[6] = {0, 1, 1, 2, 3, 0x55};  // the sixth byte is not a sphere's
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(states[i], expected[i]) << "sphere " << i;
}

// --- Events through the managed twins ------------------------------------------------------------

class CullingGroupEvents : public camera_test::ScriptedCameraFixture
{
protected:
    // The log is static and outlives a single test, so it is cleared here. The registry comes
    // after the base fixture and is destroyed before it.
    void SetUp() override
    {
        ScriptedCameraFixture::SetUp();
        m_OwnsRegistry = GetCullingGroupRegistry() == nullptr;
        if (m_OwnsRegistry)
            CreateCullingGroupRegistry();
        g_Log.clear();
    }
    void TearDown() override
    {
        if (m_OwnsRegistry)
            DestroyCullingGroupRegistry();
        ScriptedCameraFixture::TearDown();
    }

    // A managed group over the spheres whose callback logs "name index prev>current".
    quarn::Ref<OmbraEngine::CullingGroup> MakeTwin(const char* name, const std::vector<BoundingSphere>& spheres,
                                                   std::int32_t camera)
    {
        // The two halves point at each other: the native group is given the twin to call, and
        // m_Ptr lets the twin's Dispose reach the native group. Tests dispose through the twin,
        // not through the native pointer.
        auto twin = quarn::New<OmbraEngine::CullingGroup>();
        auto* group = OMBRA_NEW(CullingGroup, kMemCulling)(twin.Get());
        group->SetBoundingSpheres(spheres.data(), int(spheres.size()));
        group->SetTargetCamera(camera);
        group->SetRegistered(true);
        twin->m_Ptr = group;
        // The lambda keeps only the name pointer, so the name must outlive the twin; the tests
        // pass string literals. The logged states are raw bytes, so visible in band 0 reads as
        // 128.
        twin->m_OnStateChanged =
            OmbraEngine::CullingGroup::StateChanged::FromCallable([name](OmbraEngine::CullingGroupEvent e) {
                g_Log.push_back(std::string(name) + " " + std::to_string(e.m_Index) + " " +
                                std::to_string(e.m_PrevState) + ">" + std::to_string(e.m_ThisState));
            });
        return twin;
    }
    void Cull(std::int32_t camera) { CullCullingGroups(*GetCullingGroupRegistry(), BoxParameters(), camera, {}); }

    // Static because the callbacks capture no fixture pointer.
    static inline std::vector<std::string> g_Log;
    bool m_OwnsRegistry = false;
};

TEST_F(CullingGroupEvents, BecomingVisibleComesFirstAndOnlyTheTargetedGroupIsTold)
{
    // Spheres 0 and 2 are in the box. Sphere 1 is behind the z = 0 plane, -20 + 1 = -19, so its
    // state stays 0 and it causes no event.
    std::vector<BoundingSphere> spheres = {{Vector3f(0, 0, 5), 1}, {Vector3f(0, 0, -20), 1}, {Vector3f(0, 0, 10), 1}};
    auto mine = MakeTwin("mine", spheres, kCamera);
    auto other = MakeTwin("other", spheres, kOtherCamera);

    Cull(kCamera);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"mine 0 0>128", "mine 2 0>128"}));
    g_Log.clear();
    Cull(kCamera);  // nothing changed: nothing reported
    EXPECT_TRUE(g_Log.empty());

    // Sphere 0 leaves the view, sphere 1 enters it: the newly visible one is
    // reported in the first batch, the invisible one in the second.
    spheres[0].center = Vector3f(0, 0, -20);
    spheres[1].center = Vector3f(0, 0, 20);
    Cull(kCamera);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"mine 1 0>128", "mine 0 128>0"}));
    // Sphere 1 is now inside the box, yet this group targets the other camera and its state must
    // stay 0.
    EXPECT_EQ(static_cast<CullingGroup*>(other->m_Ptr)->GetCurrentStates()[1], 0);

    // Disposing the twins also unregisters their groups, which has to happen before TearDown
    // destroys the registry.
    other->Dispose();
    mine->Dispose();
    EXPECT_EQ(GetCullingGroupRegistry()->GetCount(), 0);
}

// A handler that disposes its own group and another targeted group: neither
// is freed under the dispatch, the other gets no events, both are gone after.
TEST_F(CullingGroupEvents, AHandlerMayDisposeGroupsDuringTheDispatch)
{
    // The first group is registered first, so its handler runs before the second group would be
    // told of its own newly visible sphere.
    const std::vector<BoundingSphere> spheres = {{Vector3f(0, 0, 5), 1}};
    auto first = MakeTwin("first", spheres, kCamera);
    auto second = MakeTwin("second", spheres, kCamera);
    auto firstRef = first;
    auto secondRef = second;
    first->m_OnStateChanged =
        OmbraEngine::CullingGroup::StateChanged::FromCallable([firstRef, secondRef](OmbraEngine::CullingGroupEvent) {
            g_Log.push_back("first disposes both");
            secondRef->Dispose();
            firstRef->Dispose();
        });
    Cull(kCamera);
    // An entry starting with "second" would mean that a group disposed during the dispatch still
    // received its event.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"first disposes both"}));
    EXPECT_EQ(first->m_Ptr, nullptr);
    EXPECT_EQ(second->m_Ptr, nullptr);
    EXPECT_EQ(GetCullingGroupRegistry()->GetCount(), 0);
}

TEST_F(CullingGroupEvents, AGroupWhoseTwinIsGoneStillCulls)
{
    const std::vector<BoundingSphere> spheres = {{Vector3f(0, 0, 5), 1}};
    auto* group = OMBRA_NEW(CullingGroup, kMemCulling)(nullptr);
    group->SetBoundingSpheres(spheres.data(), 1);
    group->SetTargetCamera(kCamera);
    group->SetRegistered(true);
    ReportCapture capture;
    Cull(kCamera);  // the managed call gets a null group and raises: logged, the cull goes on
    // The new state has become the previous one although the managed call failed, so the next cull
    // would not report the same change again.
    EXPECT_EQ(group->GetPreviousStates()[0], kCullingGroupVisibleBit);
    // There is no twin to dispose, so the native group is destroyed directly; this must also take
    // it out of the registry.
    DestroyNativeCullingGroup(group);
    EXPECT_EQ(GetCullingGroupRegistry()->GetCount(), 0);
}
}  // namespace culling_group_tests
