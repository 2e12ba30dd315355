// Reflection probes: the default record, the per-renderer blend as a table,
// and the scheduling of refreshes (time slicing, bounces, disabled probes,
// recursion) through the hidden camera with the recording render loop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Probes/ReflectionProbe.h"
#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/Cameras/Scene/RendererSceneHooks.h"
#include "Runtime/Cameras/Tests/CameraRenderTestSupport.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace
{
// --- the blend ----------------------------------------------------------------------------------

struct TableProbe
{
    Vector3f center;
    Vector3f extent;
    int importance;
    bool boxProjection = false;
};

// Fills culling data by hand, without probe objects, so the blend can be tested as a plain
// function of its input. Texture ids count up from 100 in the order of the probes, which tells a
// test which probe landed in a slot.
ReflectionProbesCullingData MakeCullingData(std::initializer_list<TableProbe> probes)
{
    ReflectionProbesCullingData data;
    ReflectionProbes defaults;
    defaults.RebuildCullingData();
    data.defaultBlend = defaults.GetCullingData().defaultBlend;
    int texture = 100;
    for (const TableProbe& probe : probes)
    {
        // bounds and data are parallel arrays: entry i in both describes probe i, so the two
        // pushes must stay together.
        data.bounds.push_back(AABB(probe.center, probe.extent));
        ReflectionProbeData record;
        record.textureID = texture++;
        record.importance = probe.importance;
        record.boxProjection = probe.boxProjection;
        record.localToWorld.SetTranslate(probe.center);
        data.data.push_back(record);
    }
    return data;
}

// Checks the default twice: as the rebuild leaves it, and as a renderer receives it when the
// culling data holds no probes. An infinite box extent marks a default slot, and the later tests
// recognise it by that.
TEST(ReflectionProbeBlend, WithoutProbesEveryRendererGetsTheDefaultRecord)
{
    ReflectionProbes system;
    system.RebuildCullingData();
    const ReflectionProbeBlend& blend = system.GetCullingData().defaultBlend;
    for (const ReflectionProbeBlendSlot& slot : blend.slots)
    {
        EXPECT_EQ(slot.boxCenter, Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(std::isinf(slot.boxExtent.x) && std::isinf(slot.boxExtent.y) && std::isinf(slot.boxExtent.z));
        EXPECT_EQ(slot.boxProjection, 0.0f);
    }
    EXPECT_EQ(blend.weight, 0.0f);

    ReflectionProbesCullingData data;
    system.CopyCullingData(data);
    RenderNode node;
    // The flags hold usage 1, the blending mode, so the default below results from there being no
    // probes and not from a usage that turns them off.
    node.settings.rendererFlags = 1u << kReflectionProbeUsageShift;
    node.probes.reflectionProbeBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ReflectionProbeBlend out;
    // A value the default does not have, so the zero below proves that the call wrote the result.
    out.weight = 5.0f;
    GetRendererReflectionProbeBlend(data, node, data.defaultBlend, out);
    EXPECT_EQ(out.weight, 0.0f);
    EXPECT_TRUE(std::isinf(out.slots[1].boxExtent.x));
}

// The renderer's box has volume 8. In the uneven row the first probe spans x from -2.5 to -0.5 and
// covers 0.5 * 2 * 2 = 2 of it, the second covers 4, so the second leads with 4 / 6. With
// different importances the leader gets its own overlap over the renderer's volume, 4 / 8. Where
// the smaller box lies inside the larger and covers 1 of 8, the larger one leads with the
// remaining 7 / 8.
TEST(ReflectionProbeBlend, WeightsAndSlotsFollowImportanceOverlapAndUsage)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));  // volume 8
    const struct
    {
        const char* name;
        std::initializer_list<TableProbe> probes;
        AABB renderer;
        // Decides what a lone half-covering probe gets: 0.5 when the skybox may fill the rest, 1
        // when blending is among probes alone. In the simple mode one probe takes the full weight
        // even though two overlap.
        int usage;
        // Index of the probe the renderer is anchored to, or -1 for none. An anchor overrides the
        // overlaps: in its row both probes cover 4, yet probe 1 gets weight 1.
        int anchor;
        float weight;
        std::int32_t firstTexture;  // slot 0's texture id (probe i has 100 + i)
    } cases[] = {
        // Two probes of equal importance, neither inside the other: half the
        // renderer each, so vol0 / (vol0 + vol1).
        {"equal importance",
         {{{-1, 0, 0}, {1, 1, 1}, 1}, {{1, 0, 0}, {1, 1, 1}, 1}},
         unit,
         kReflectionProbesBlend,
         -1,
         0.5f,
         100},
        {"equal importance, uneven overlap",
         {{{-1.5f, 0, 0}, {1, 1, 1}, 1}, {{1, 0, 0}, {1, 1, 1}, 1}},
         unit,
         kReflectionProbesBlend,
         -1,
         4.0f / (2.0f + 4.0f),
         101},
        {"the more important probe leads",
         {{{-1, 0, 0}, {1, 1, 1}, 1}, {{1, 0, 0}, {1, 1, 1}, 2}},
         unit,
         kReflectionProbesBlend,
         -1,
         4.0f / 8.0f,
         101},
        // Equal overlaps: the nearer centre leads.
        {"the first box inside the second",
         {{{0, 0, 0}, {2, 2, 2}, 1}, {{0.1f, 0, 0}, {3, 3, 3}, 1}},
         unit,
         kReflectionProbesBlend,
         -1,
         1.0f,
         100},
        {"the second box inside the first",
         {{{0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1}, {{0, 0, 0}, {3, 3, 3}, 1}},
         unit,
         kReflectionProbesBlend,
         -1,
         1.0f - 1.0f / 8.0f,
         101},
        {"usage 2, half covered", {{{1, 0, 0}, {1, 1, 1}, 1}}, unit, kReflectionProbesBlendWithSkybox, -1, 0.5f, 100},
        {"usage 1, half covered", {{{1, 0, 0}, {1, 1, 1}, 1}}, unit, kReflectionProbesBlend, -1, 1.0f, 100},
        {"usage 3",
         {{{-1, 0, 0}, {1, 1, 1}, 1}, {{1, 0, 0}, {1, 1, 1}, 1}},
         unit,
         kReflectionProbesSimple,
         -1,
         1.0f,
         100},
        {"an anchor picks its probe",
         {{{-1, 0, 0}, {1, 1, 1}, 1}, {{1, 0, 0}, {1, 1, 1}, 1}},
         unit,
         kReflectionProbesBlend,
         1,
         1.0f,
         101},
        {"no overlap gives the default", {{{10, 0, 0}, {1, 1, 1}, 1}}, unit, kReflectionProbesBlend, -1, 0.0f, -1},
    };
    for (const auto& row : cases)
    {
        const ReflectionProbesCullingData data = MakeCullingData(row.probes);
        ReflectionProbeBlend out;
        ComputeReflectionProbeBlend(data, row.renderer, row.anchor, 1, row.usage, out);
        EXPECT_FLOAT_EQ(out.weight, row.weight) << row.name;
        // A negative id marks the row where no probe is hit; there slot 0 must be the default one.
        if (row.firstTexture >= 0)
            EXPECT_EQ(out.slots[0].textureID, row.firstTexture) << row.name;
        else
            EXPECT_TRUE(std::isinf(out.slots[0].boxExtent.x)) << row.name;
    }
}

// The probe covers x from -1 to 1 and the renderer x from 0 to 2, so the box handed out spans -1
// to 2: centre 0.5 and extent 1.5 on x. The other axes already hold the renderer and keep their
// size.
TEST(ReflectionProbeBlend, ABoxProjectedProbeGrowsToHoldTheRenderer)
{
    const ReflectionProbesCullingData data = MakeCullingData({{{0, 0, 0}, {1, 1, 1}, 1, true}});
    ReflectionProbeBlend out;
    ComputeReflectionProbeBlend(data, AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)), -1, 0, kReflectionProbesBlend, out);
    const AABB box(out.slots[0].boxCenter, out.slots[0].boxExtent);
    EXPECT_EQ(box.GetMin(), Vector3f(-1, -1, -1));
    EXPECT_EQ(box.GetMax(), Vector3f(2, 1, 1));
    // The second slot is the default one and is never grown.
    EXPECT_TRUE(std::isinf(out.slots[1].boxExtent.x));
}

// Requests below 16 or above 2048 are moved to the nearer limit and reported with the probe's
// name, while a size in range such as 128 passes without a message.
TEST(ReflectionProbeBlend, ResolutionsOutsideTheRangeAreClampedWithAWarning)
{
    const struct
    {
        int requested;
        int used;
        const char* warning;
    } cases[] = {
        {8, 16,
         "The minimum cubemap resolution is 16. The reflection probe 'Hall' will use this resolution instead when "
         "baking the cubemap."},
        {4096, 2048,
         "The maximum cubemap resolution is 2048. The reflection probe 'Hall' will use this resolution instead when "
         "baking the cubemap."},
        {128, 128, nullptr},
    };
    for (const auto& row : cases)
    {
        ReportCapture reports;
        EXPECT_EQ(ClampProbeResolution(row.requested, "Hall"), row.used);
        if (row.warning != nullptr)
        {
            ASSERT_EQ(reports.Messages().size(), 1u) << row.requested;
            EXPECT_EQ(reports.Messages()[0], row.warning);
            EXPECT_EQ(reports.Reports()[0].mode, kModeWarning);
        }
        else
        {
            EXPECT_TRUE(reports.Messages().empty());
        }
    }
}

// --- scheduling ---------------------------------------------------------------------------------

using camera_render_test::CameraRenderTest;
using camera_render_test::g_Events;

// Runs refreshes on the real probe system with managers made for the test. A test queues work with
// RenderProbe, drives it with ProcessUpdates and counts the face renders found in the event log.
class ReflectionProbeSchedulingTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        InstallTextureObjects();
        render_texture_test_support::AllowRenderTextures(GetGraphicsCaps());
        // The system may already exist when the fixture starts. It is created here only if
        // missing, and the flag makes TearDown destroy just what this fixture created.
        m_OwnsSystem = GetReflectionProbes() == nullptr;
        if (m_OwnsSystem)
            CreateReflectionProbes();
        quality = static_cast<QualitySettings*>(
            Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        quality->Reset();
        // Realtime probes are allowed on every quality level, so the tests do not depend on which
        // level is current.
        for (QualitySetting& level : quality->m_QualitySettings)
            level.realtimeReflectionProbes = true;
        SetGameManager(ManagerIndex::QualitySettings, quality);
        settings = static_cast<RenderSettings*>(
            Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        settings->Reset();
        SetGameManager(ManagerIndex::RenderSettings, settings);
    }
    void TearDown() override
    {
        // Probes go first, while the system still exists, because destroying one also takes its
        // queued requests out of the system.
        probes.clear();
        GetReflectionProbes()->ReleaseRenderData(true);
        SetGameManager(ManagerIndex::RenderSettings, nullptr);
        SetGameManager(ManagerIndex::QualitySettings, nullptr);
        GetTempRenderTexturePool()->ReleaseAll();
        if (m_OwnsSystem)
            DestroyReflectionProbes();
        CameraRenderTest::TearDown();
        RemoveTextureObjects();
    }

    // Makes an enabled realtime probe that refreshes on request, so nothing is queued until a test
    // calls RenderProbe. The returned reference stays valid when more probes are added, since the
    // vector holds pointers; it ends when the entry is removed.
    ReflectionProbe& MakeProbe(const char* name, int timeSlicing)
    {
        GameObject& gameObject = MakeGameObject(name);
        probes.push_back(std::make_unique<ReflectionProbe>(gameObject.GetTransform(), name));
        ReflectionProbe& probe = *probes.back();
        probe.m_Mode = ReflectionProbe::kModeRealtime;
        probe.m_RefreshMode = ReflectionProbe::kRefreshViaScripting;
        probe.m_TimeSlicingMode = timeSlicing;
        probe.m_Resolution = 16;
        probe.m_HDR = false;
        probe.SetEnabled(true);
        return probe;
    }

    // Counts log entries that start with the hidden camera's name and a colon and mention the
    // render loop; rfind with position 0 is a prefix test. Renders by other cameras are left out.
    static int FaceRenders()
    {
        int count = 0;
        for (const std::string& event : g_Events)
            count += event.rfind(std::string(kReflectionProbesCameraName) + ":", 0) == 0 &&
                             event.find("render loop") != std::string::npos
                         ? 1
                         : 0;
        return count;
    }

    static ReflectionProbes& System() { return *GetReflectionProbes(); }

    QualitySettings* quality = nullptr;
    RenderSettings* settings = nullptr;
    std::vector<std::unique_ptr<ReflectionProbe>> probes;

private:
    bool m_OwnsSystem = false;
};

// The sliced modes use up one queued request per ProcessUpdates call: 8 for separate faces, 3 for
// all faces at once. Without slicing one call does everything. Six faces are drawn per bounce, so
// two bounces give 12 renders, still within one call.
TEST_F(ReflectionProbeSchedulingTest, TimeSlicingModesFinishAfterTheirNumberOfCalls)
{
    const struct
    {
        int timeSlicing;
        int bounces;
        int calls;
        int faceRenders;
    } cases[] = {
        {ReflectionProbe::kTimeSlicingIndividualFaces, 1, 8, 6},
        {ReflectionProbe::kTimeSlicingAllFacesAtOnce, 1, 3, 6},
        {ReflectionProbe::kTimeSlicingNone, 1, 1, 6},
        {ReflectionProbe::kTimeSlicingNone, 2, 1, 12},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << "time slicing " << row.timeSlicing << ", bounces " << row.bounces);
        // The fixture has no copy shader: the faces' blits report, the
        // refresh goes on.
        ReportCapture reports;
        settings->m_ReflectionBounces = row.bounces;
        ReflectionProbe& probe = MakeProbe("Probe", row.timeSlicing);
        // Earlier rows logged their renders too; without this the face count would add up across
        // rows.
        g_Events.clear();
        System().RenderProbe(probe, probe.m_TimeSlicingMode, 0, false);
        int calls = 0;
        // The limit turns a refresh that never completes into a failed count instead of an endless
        // loop.
        while (!probe.m_TextureValid && calls < 20)
        {
            System().ProcessUpdates();
            ++calls;
        }
        EXPECT_EQ(calls, row.calls);
        EXPECT_FALSE(probe.m_RefreshInProgress);
        EXPECT_EQ(FaceRenders(), row.faceRenders);
        EXPECT_EQ(System().GetQueuedRequestCount(), 0);
        EXPECT_EQ(System().GetBounceRequestCount(), 0);
        ASSERT_NE(probe.m_RealtimeTexture, nullptr);
        EXPECT_EQ(System().GetProbeTexture(probe), probe.m_RealtimeTexture);
        // The probe object lives on until TearDown, so it is disabled here to keep it out of the
        // following rows.
        probe.SetEnabled(false);
    }
}

// With every level switched off, the three requests of the all-faces mode stay queued:
// ProcessUpdates returns false and draws nothing, but does not drop them.
TEST_F(ReflectionProbeSchedulingTest, RequestsWaitWhileTheQualityLevelTurnsRealtimeProbesOff)
{
    ReflectionProbe& probe = MakeProbe("Probe", ReflectionProbe::kTimeSlicingAllFacesAtOnce);
    for (QualitySetting& level : quality->m_QualitySettings)
        level.realtimeReflectionProbes = false;
    System().RenderProbe(probe, probe.m_TimeSlicingMode, 0, false);
    EXPECT_FALSE(System().ProcessUpdates());
    EXPECT_EQ(System().GetQueuedRequestCount(), 3);
    EXPECT_EQ(FaceRenders(), 0);
}

TEST_F(ReflectionProbeSchedulingTest, ADisabledProbeIsNeitherScheduledNorRendered)
{
    ReflectionProbe& probe = MakeProbe("Probe", ReflectionProbe::kTimeSlicingIndividualFaces);
    System().RenderProbe(probe, probe.m_TimeSlicingMode, 0, false);
    ASSERT_EQ(System().GetQueuedRequestCount(), 8);
    probe.SetEnabled(false);
    EXPECT_EQ(System().GetQueuedRequestCount(), 0) << "its requests leave with it";

    ReportCapture reports;
    // A request for a disabled probe queues nothing and reports one message that carries the
    // probe's instance id.
    System().RenderProbe(probe, probe.m_TimeSlicingMode, 0, false);
    EXPECT_EQ(System().GetQueuedRequestCount(), 0);
    ASSERT_EQ(reports.Messages().size(), 1u);
    EXPECT_EQ(reports.Messages()[0], "Attempting to update a disabled Reflection Probe. Action will be ignored.");
    EXPECT_EQ(reports.Reports()[0].instanceID, probe.GetInstanceID());

    // A destroyed probe's requests go too: the queue never names a dead probe.
    ReflectionProbe& doomed = MakeProbe("Doomed", ReflectionProbe::kTimeSlicingAllFacesAtOnce);
    System().RenderProbe(doomed, doomed.m_TimeSlicingMode, 0, false);
    // Removes the last entry, which destroys the probe; `doomed` must not be used after this.
    probes.pop_back();
    EXPECT_EQ(System().GetQueuedRequestCount(), 0);
    System().ProcessUpdates();
    EXPECT_EQ(FaceRenders(), 0);
}

TEST_F(ReflectionProbeSchedulingTest, ARefreshRequestedWhileProbesRenderIsRefused)
{
    ReflectionProbe& probe = MakeProbe("Probe", ReflectionProbe::kTimeSlicingNone);
    ReflectionProbe& other = MakeProbe("Mirror", ReflectionProbe::kTimeSlicingAllFacesAtOnce);
    // Runs inside each face render and asks for a refresh of the second probe. That probe's mode
    // makes three requests and the first probe draws six faces, so the refusal is reported 3 * 6 =
    // 18 times.
    loop.onRun = [&](Camera&, ShadowMapCache*) { System().RenderProbe(other, other.m_TimeSlicingMode, 0, false); };
    System().RenderProbe(probe, probe.m_TimeSlicingMode, 0, false);

    ReportCapture reports;
    System().ProcessUpdates();
    EXPECT_TRUE(probe.m_TextureValid);
    EXPECT_EQ(System().GetQueuedRequestCount(), 0);
    EXPECT_EQ(reports.Count("Reflection Probe 'Mirror' cannot schedule a refresh at this point. Recursive rendering "
                            "has been detected."),
              3 * 6);
}

TEST_F(ReflectionProbeSchedulingTest, TheHiddenCameraIsMadeOnceAndStaysOutOfTheRegistry)
{
    Camera* camera = System().GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(System().GetProbeCamera(), camera);
    EXPECT_STREQ(camera->GetGameObject().GetName(), kReflectionProbesCameraName);
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_EQ(camera->GetGameObject().GetHideFlags(), 61);
}
// No RenderProbe call is needed here: the player's hook schedules probes that refresh every frame,
// renders them and updates the culling data. Without slicing one step completes the six faces, so
// the record already names the realtime texture.
TEST_F(ReflectionProbeSchedulingTest, ThePlayersStepRefreshesEveryFrameProbes)
{
    ReflectionProbe& probe = MakeProbe("Sky", ReflectionProbe::kTimeSlicingNone);
    probe.m_RefreshMode = ReflectionProbe::kRefreshEveryFrame;
    ReportCapture reports;
    GetCamerasPlayerRenderingHooks().UpdateReflectionProbes();

    EXPECT_TRUE(probe.m_TextureValid);
    EXPECT_EQ(FaceRenders(), 6);
    ASSERT_EQ(System().GetCullingData().data.size(), 1u);
    ASSERT_NE(probe.m_RealtimeTexture, nullptr);
    EXPECT_EQ(System().GetCullingData().data[0].textureID, std::int32_t(probe.m_RealtimeTexture->GetTextureID()));
    EXPECT_EQ(System().GetCullingData().data[0].probeInstanceID, probe.GetInstanceID());
}

TEST_F(ReflectionProbeSchedulingTest, AProbeAnchorSelectsTheCubeProbeOnIt)
{
    ReflectionProbe& probe = MakeProbe("Anchor", ReflectionProbe::kTimeSlicingNone);
    probe.m_Importance = 3;
    // The importance was changed after the probe was enabled, so the rebuild must follow it for
    // the record to carry 3.
    System().RebuildCullingData();
    const AABB renderer(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    AABB bounds;
    int index = 0;
    int importance = 0;
    // An anchor with a probe selects that probe by its index in the culling data and leaves the
    // centre of the renderer's bounds where it was.
    GetRendererProbeAnchor(&probe.GetTransform(), renderer, bounds, index, importance);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(importance, 3);
    EXPECT_EQ(bounds.m_Center, renderer.m_Center);

    // An anchor without a probe moves the renderer's bounds onto itself.
    Transform& elsewhere = MakeGameObject("Elsewhere").GetTransform();
    elsewhere.SetPosition(Vector3f(0, 2, 0));
    GetRendererProbeAnchor(&elsewhere, renderer, bounds, index, importance);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 2, 0));
    EXPECT_EQ(bounds.m_Extent, renderer.m_Extent);
}

// ApplyRenderSettings passes the custom cubemap and the intensity to the probe system, and the
// default blend changes with it, without a rebuild by the test.
TEST_F(ReflectionProbeSchedulingTest, TheRenderSettingsChooseTheDefaultReflection)
{
    auto* custom =
        static_cast<Cubemap*>(Object::Produce(TypeOf<Cubemap>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    custom->InitTexture(4, 4, kTexFormatRGBA32, 0);
    settings->m_DefaultReflectionMode = 1;
    settings->m_CustomReflection = PPtr<Cubemap>(custom);
    settings->m_ReflectionIntensity = 0.5f;
    settings->ApplyRenderSettings();

    EXPECT_EQ(System().GetDefaultTexture(), custom->GetInstanceID());
    EXPECT_EQ(System().GetDefaultIntensity(), 0.5f);
    const ReflectionProbeBlend& blend = System().GetCullingData().defaultBlend;
    EXPECT_EQ(blend.slots[0].textureID, std::int32_t(custom->GetTextureID()));
    EXPECT_EQ(blend.slots[0].hdrDecode.x, 0.5f);
}
}  // namespace
