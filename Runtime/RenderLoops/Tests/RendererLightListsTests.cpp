// The per-renderer light lists: which visible lights reach a renderer and in
// what order, which renderers of a deferred path need a list at all, and the
// joined output of the culling jobs, the same for every worker count.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/Common/RendererLightLists.h"
#include "Runtime/RenderLoops/Culling/CullingGeometry.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

namespace renderer_light_list_tests
{
// Builds lights and renderers from small tables, runs the light culling over them and compares the
// resulting index lists, scores and ranges. A light is known by its position in the list that
// FillLightList lays out, and the expected values are such indices. Cull schedules the jobs and
// waits for their fence, so the output can be read as soon as it returns. The marking tests call
// the predicates directly, without jobs, and the last tests cover the joined output.
constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

// --- Lights ---------------------------------------------------------------------------------------

struct LightSpec
{
    int type = kLightPoint;
    Vector3f position;
    float range = 10.0f;
    // The score of a light starts from this value, before distance, shadows and render mode change
    // it.
    float importance = 1.0f;
    bool shadows = false;
    int bakeMode = kLightBakeModeRealtime;
    std::uint32_t cullingMask = kAllLayers;
    int renderMode = kLightRenderModeAuto;
    float spotAngle = 60.0f;  // spots face +z
};

// Position and range keep their defaults: MakeVisibleLight gives a directional light unbounded
// bounds, and its score ignores distance.
LightSpec Directional(float importance, int bakeMode = kLightBakeModeRealtime, std::uint32_t mask = kAllLayers)
{
    LightSpec spec;
    spec.type = kLightDirectional;
    spec.importance = importance;
    spec.bakeMode = bakeMode;
    spec.cullingMask = mask;
    return spec;
}

LightSpec Local(int type, Vector3f position, float range, float importance, int bakeMode = kLightBakeModeRealtime)
{
    LightSpec spec;
    spec.type = type;
    spec.position = position;
    spec.range = range;
    spec.importance = importance;
    spec.bakeMode = bakeMode;
    return spec;
}

// A visible-light record as the light culling makes it, holding the one
// reference of a light record of its own (the list drops it).
VisibleLight MakeVisibleLight(const LightSpec& spec)
{
    // Allocated under the label that a later release has to name as well; the score test, which
    // uses no list, releases it by hand.
    auto* light = OMBRA_NEW(SharedLightData, kMemTempJobAlloc)(kMemTempJobAlloc);
    light->type = spec.type;
    light->range = spec.range;
    light->spotAngle = spec.spotAngle;
    // Cotangent of the half angle: the default 60 degrees gives 1 / tan(30°), about 1.73.
    light->spotCotangent = 1.0f / std::tan(spec.spotAngle * 0.5f * 3.14159265f / 180.0f);
    light->shadows.type = spec.shadows ? 1 : 0;
    light->cullingMask = spec.cullingMask;
    light->renderMode = spec.renderMode;
    light->localToWorld.SetTranslate(spec.position);
    // The light is only moved, not turned, so the negated translation is the exact inverse, and a
    // spot keeps facing +z.
    light->worldToLocal.SetTranslate(-spec.position);

    VisibleLight record;
    record.light = light;
    // These fields repeat those of the shared light and come from the same spec, so the two copies
    // agree whichever one the culling reads.
    record.type = spec.type;
    record.bakeMode = spec.bakeMode;
    record.cullingMask = spec.cullingMask;
    record.renderMode = spec.renderMode;
    record.importance = spec.importance;
    record.visible = true;
    record.boundingSphere = Vector4f(spec.position.x, spec.position.y, spec.position.z, spec.range);
    // A directional light gets an infinite box around the origin, so no renderer can fall outside
    // its bounds.
    const float reach = spec.type == kLightDirectional ? MinMaxAABB::kInfinity : spec.range;
    record.bounds = AABB(spec.type == kLightDirectional ? Vector3f() : spec.position, Vector3f(reach, reach, reach));
    return record;
}

// The five groups in list order: directional, spot, point, second-run spot,
// second-run point.
struct LightRig
{
    std::vector<LightSpec> groups[5];
};

// Lays the groups end to end, which fixes each light's index. MakeRig has groups of 3, 1, 2, 0 and
// 1 lights, so the directional ones are 0 to 2, the spot 3, the points 4 and 5, and the second-run
// point 6.
void FillLightList(const LightRig& rig, VisibleLightList& list)
{
    list.Clear();
    for (const std::vector<LightSpec>& group : rig.groups)
        for (const LightSpec& spec : group)
            list.lights.push_back(MakeVisibleLight(spec));
    // The counts are what tells the groups apart in the flat list, so they must match the order of
    // the loop above.
    list.directionalCount = int(rig.groups[0].size());
    list.onScreenCounts[kCulledSpot] = int(rig.groups[1].size());
    list.onScreenCounts[kCulledPoint] = int(rig.groups[2].size());
    list.offScreenCounts[kCulledSpot] = int(rig.groups[3].size());
    list.offScreenCounts[kCulledPoint] = int(rig.groups[4].size());
    list.hasMainLight = !rig.groups[0].empty();
}

// --- Renderers ------------------------------------------------------------------------------------

VisibleRenderer MakeRenderer(Vector3f centre, float halfSize = 0.5f, int layer = 0,
                             std::uint16_t lightmapIndex = kNoLightmapIndex, float yawDegrees = 0.0f)
{
    VisibleRenderer renderer;
    // Degrees to radians; the axes below turn the box around y.
    const float yaw = yawDegrees * 3.14159265f / 180.0f;
    renderer.worldMatrix.SetPositionAndAxes(centre, Vector3f(std::cos(yaw), 0.0f, -std::sin(yaw)),
                                            Vector3f(0.0f, 1.0f, 0.0f), Vector3f(std::sin(yaw), 0.0f, std::cos(yaw)));
    renderer.localAABB = AABB(Vector3f(), Vector3f(halfSize, halfSize, halfSize));
    // The world box encloses the turned box and so can be larger: half size 1 at 45 degrees grows
    // to about 1.41 along x and z.
    TransformAABB(renderer.localAABB, renderer.worldMatrix, renderer.worldAABB);
    renderer.layer = layer;
    renderer.settings.lightmapIndex = lightmapIndex;
    return renderer;
}

class RendererLightListTest : public testing::Test
{
protected:
    // The capabilities are global and some tests change them, so they are reset on both sides of a
    // test. The culling needs a job queue, here with three workers.
    void SetUp() override
    {
        ResetGraphicsCaps();
        CreateMainJobQueue("Light List Jobs", "Light List Worker", 3);
    }
    void TearDown() override
    {
        DestroyMainJobQueue();
        ResetGraphicsCaps();
    }
    // Replaces the queue in the middle of a test. Cull has waited for its fence by the time it
    // returns, so none of its jobs is pending when the old queue goes.
    static void RestartJobs(int workers)
    {
        DestroyMainJobQueue();
        CreateMainJobQueue("Light List Jobs", "Light List Worker", workers);
    }

    void Cull(int path, const std::vector<VisibleRenderer>& renderers, const VisibleLightList& lights,
              RendererLightLists& output)
    {
        ScheduleRendererLightCulling(path, renderers.data(), std::uint32_t(renderers.size()), lights, output);
        // The jobs work on the caller's renderers and lights and fill the output, so all three
        // must stay alive and untouched until this wait ends.
        SyncFence(output.fence);
    }

    // Reads the half-open range of one renderer in the shared entry array; equal begin and end
    // give an empty vector.
    static std::vector<int> LightsOf(const RendererLightLists& lists, std::uint32_t renderer)
    {
        std::vector<int> indices;
        for (std::uint32_t i = lists.GetBegin(renderer); i < lists.GetEnd(renderer); ++i)
            indices.push_back(lists.entries[i].lightIndex);
        return indices;
    }
};

// --- Scores ---------------------------------------------------------------------------------------

TEST(RendererLightScore, WeightsByShadowsDistanceAndRenderMode)
{
    // The expected values fit importance / (1 + 25 d² / r²) for local lights. At distance 2 with
    // range 10 the divisor is 1 + 25 * 0.04 = 2, so 4 becomes 2; at the full range it is 26, so 26
    // becomes 1.
    struct Row
    {
        const char* name;
        LightSpec light;
        Vector3f centre;
        float expected;
    };
    LightSpec shadowed = Directional(2.0f);
    shadowed.shadows = true;
    LightSpec important = Directional(2.0f);
    important.renderMode = kLightRenderModeImportant;
    // Sits on the renderer's centre, so distance takes nothing off: 4 - 1000 = -996.
    LightSpec notImportant = Local(kLightPoint, Vector3f(), 10.0f, 4.0f);
    notImportant.renderMode = kLightRenderModeNotImportant;
    // Same place, range and importance as the plain point in the table, so an equal result shows
    // that shadows add nothing.
    LightSpec shadowedPoint = Local(kLightPoint, Vector3f(2.0f, 0.0f, 0.0f), 10.0f, 4.0f);
    shadowedPoint.shadows = true;
    const Row rows[] = {
        {"directional", Directional(2.0f), Vector3f(5.0f, 0.0f, 0.0f), 2.0f},
        {"directional with shadows counts 16 times", shadowed, Vector3f(), 32.0f},
        {"important adds 1000", important, Vector3f(), 1002.0f},
        {"point at its centre", Local(kLightPoint, Vector3f(), 10.0f, 4.0f), Vector3f(), 4.0f},
        {"point at a fifth of its range halves", Local(kLightPoint, Vector3f(2.0f, 0.0f, 0.0f), 10.0f, 4.0f),
         Vector3f(), 2.0f},
        {"shadows do not weigh a point light", shadowedPoint, Vector3f(), 2.0f},
        {"spot at its range", Local(kLightSpot, Vector3f(0.0f, 0.0f, 10.0f), 10.0f, 26.0f), Vector3f(), 1.0f},
        {"not important subtracts 1000", notImportant, Vector3f(), -996.0f},
    };
    for (const Row& row : rows)
    {
        VisibleLight light = MakeVisibleLight(row.light);
        EXPECT_FLOAT_EQ(ComputeLightScore(light, row.centre), row.expected) << row.name;
        // No list owns this record, so the loop drops the reference itself. A failed EXPECT does
        // not leave the loop, so the release is still reached.
        ReleaseSharedObject(light.light, kMemTempJobAlloc);
    }
}

// --- Which lights reach a renderer ----------------------------------------------------------------

// Light indices: 0-2 directional (realtime, mixed, realtime but not on layer
// 5), 3 a spot at z = -5 facing +z, 4 a mixed point at x = 3, 5 a small point
// off the diagonal corner, 6 a point of the second run at z = 2.
LightRig MakeRig()
{
    LightRig rig;
    // Three different importances keep the directional lights in a known order: 1, 0.5, 0.25.
    rig.groups[0] = {Directional(1.0f), Directional(0.5f, kLightBakeModeMixed),
                     Directional(0.25f, kLightBakeModeRealtime, ~(1u << 5))};
    rig.groups[1] = {Local(kLightSpot, Vector3f(0.0f, 0.0f, -5.0f), 20.0f, 1.0f)};
    rig.groups[2] = {Local(kLightPoint, Vector3f(3.0f, 0.0f, 0.0f), 5.0f, 1.0f, kLightBakeModeMixed),
                     Local(kLightPoint, Vector3f(1.6f, 0.0f, 1.6f), 0.5f, 1.0f)};
    // Group 3 stays empty, so the only second-run light is this point, and the second-run flag of
    // a renderer depends on index 6 alone.
    rig.groups[4] = {Local(kLightPoint, Vector3f(0.0f, 0.0f, 2.0f), 4.0f, 2.0f)};
    return rig;
}

TEST_F(RendererLightListTest, EachRendererGetsTheLightsThatReachItMostImportantFirst)
{
    struct Row
    {
        const char* name;
        VisibleRenderer renderer;
        std::vector<int> lights;
        bool secondRun;
    };
    // The rows differ from the first in one respect each. At z = -10 the box lies behind the spot
    // and out of reach of all the points. At x = 6 the cone is only about 3.2 wide where the box
    // starts at 5.5. Light 5, at (1.6, 1.6) with range 0.5, is about 1.26 from the face of the
    // turned box but about 0.26 from its world box.
    const Row rows[] = {
        // Scores: 1, 0.5, spot 0.39, second-run point 0.28, 0.25, mixed point 0.1.
        {"at the origin", MakeRenderer(Vector3f()), {0, 1, 3, 6, 2, 4}, true},
        {"lightmapped: no mixed or baked light", MakeRenderer(Vector3f(), 0.5f, 0, 0), {0, 3, 6, 2}, true},
        {"probe-lit only counts as not lightmapped",
         MakeRenderer(Vector3f(), 0.5f, 0, 0xFFFE),
         {0, 1, 3, 6, 2, 4},
         true},
        {"on a layer a light excludes", MakeRenderer(Vector3f(), 0.5f, 5), {0, 1, 3, 6, 4}, true},
        {"behind the spot", MakeRenderer(Vector3f(0.0f, 0.0f, -10.0f)), {0, 1, 2}, false},
        {"beside the spot's cone", MakeRenderer(Vector3f(6.0f, 0.0f, 0.0f)), {0, 1, 2, 4}, false},
        // The small light touches the world box of the turned box, not the box.
        {"turned box beside the small light",
         MakeRenderer(Vector3f(), 1.0f, 0, kNoLightmapIndex, 45.0f),
         {0, 1, 3, 6, 2, 4},
         true},
        {"unturned box as wide reaches it", MakeRenderer(Vector3f(), 1.42f), {0, 1, 3, 6, 2, 4, 5}, true},
    };
    VisibleLightList lights;
    FillLightList(MakeRig(), lights);
    std::vector<VisibleRenderer> renderers;
    for (const Row& row : rows)
        renderers.push_back(row.renderer);
    // All rows go through one cull, so each renderer's range is also checked next to its
    // neighbours'.
    RendererLightLists output;
    Cull(1, renderers, lights, output);
    // One offset more than renderers: the end of a list is the start of the next, and the last
    // offset closes the last list.
    ASSERT_EQ(output.offsets.size(), renderers.size() + 1);
    for (std::uint32_t i = 0; i < renderers.size(); ++i)
    {
        EXPECT_EQ(LightsOf(output, i), rows[i].lights) << rows[i].name;
        EXPECT_EQ(output.HasSecondRunLights(i), rows[i].secondRun) << rows[i].name;
        // Starts at the second entry to compare each with the one before; a list of one entry, or
        // none, skips the loop.
        for (std::uint32_t e = output.GetBegin(i) + 1; e < output.GetEnd(i); ++e)
            EXPECT_GE(output.entries[e - 1].score, output.entries[e].score) << rows[i].name;
    }
    EXPECT_EQ(output.offsets.back(), output.entries.size());
}

TEST_F(RendererLightListTest, EqualScoresKeepTheListOrder)
{
    LightRig rig;
    // The 3 at index 2 moves to the front, while the three equal lights stay in the order 0, 1, 3.
    rig.groups[0] = {Directional(1.0f), Directional(1.0f), Directional(3.0f), Directional(1.0f)};
    VisibleLightList lights;
    FillLightList(rig, lights);
    RendererLightLists output;
    Cull(0, {MakeRenderer(Vector3f())}, lights, output);
    EXPECT_EQ(LightsOf(output, 0), (std::vector<int>{2, 0, 1, 3}));
}

// --- Which renderers need a list ------------------------------------------------------------------

TEST(RendererLightListMarking, MaterialSlotsOutsideTheDeferredLightingNeedAList)
{
    // The array is indexed by pass type and holds a sub-shader index, so 0 names the first
    // sub-shader. In the rows below entry 4 serves the deferred shading path and entry 3 the
    // legacy one.
    ShaderLab::RuntimeShader deferredOnly;
    deferredOnly.m_SubShaderForPassType[4] = 0;
    ShaderLab::RuntimeShader both;
    both.m_SubShaderForPassType[3] = 0;
    both.m_SubShaderForPassType[4] = 0;
    ShaderLab::RuntimeShader transparent;
    transparent.m_SubShaderForPassType[4] = 0;
    // Has the deferred pass as well, so only the queue can make this shader need a list.
    transparent.m_Queue = 3000;
    ShaderLab::RuntimeShader forwardOnly;
    forwardOnly.m_SubShaderForPassType[2] = 0;
    struct Row
    {
        const char* name;
        int customQueue;
        const ShaderLab::RuntimeShader* shader;
        int path;
        bool expected;
    };
    // A slot queue of -1 takes the shader's own. The rows at 2500 and 2501 pin the last opaque
    // queue, and the one at 2000 shows that the slot's queue wins over the shader's 3000.
    const Row rows[] = {
        {"deferred pass, shader queue", -1, &deferredOnly, kRenderingPathDeferredShading, false},
        {"queue 2500 is opaque", 2500, &deferredOnly, kRenderingPathDeferredShading, false},
        {"queue 2501 is transparent", 2501, &deferredOnly, kRenderingPathDeferredShading, true},
        {"the shader's transparent queue", -1, &transparent, kRenderingPathDeferredShading, true},
        {"a slot queue overrides the shader's", 2000, &transparent, kRenderingPathDeferredShading, false},
        {"no pre-pass for the legacy path", -1, &deferredOnly, kRenderingPathLegacyDeferred, true},
        {"pre-pass for the legacy path", -1, &both, kRenderingPathLegacyDeferred, false},
        {"forward only", -1, &forwardOnly, kRenderingPathDeferredShading, true},
        {"no shader", -1, nullptr, kRenderingPathDeferredShading, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SlotNeedsLightList(row.customQueue, row.shader, row.path), row.expected) << row.name;
}

TEST(RendererLightListMarking, LightmapsProbesAndEmptySlotsNeedAList)
{
    ResetGraphicsCaps();
    struct Row
    {
        const char* name;
        std::uint16_t lightmapIndex;
        std::uint32_t probeUsage;
        int colorTargets;
        bool mainLightMixed;
        bool emptySlot;
        bool expected;
    };
    // Index 0xFFFE behaves like a lightmap on the device with four targets, but not under a mixed
    // main light, where only a real lightmap index asks for a list.
    const Row rows[] = {
        {"plain", kNoLightmapIndex, 0, 8, false, false, false},
        {"lightmapped on a 4-target device", 3, 0, 4, false, false, true},
        {"lightmapped with more targets", 3, 0, 8, false, false, false},
        {"lightmapped under a mixed main light", 3, 0, 8, true, false, true},
        {"probe-lit under a mixed main light", 0xFFFE, 0, 8, true, false, false},
        {"probe-lit on a 4-target device", 0xFFFE, 0, 4, false, false, true},
        {"light probes", kNoLightmapIndex, 1, 8, false, false, true},
        {"a slot without material", kNoLightmapIndex, 0, 8, false, true, true},
    };
    // Declared outside the loop because the renderers keep a pointer to it.
    RenderNodeMaterial emptySlot;
    for (const Row& row : rows)
    {
        // Changes the global capabilities for this row; the reset after the loop keeps the value
        // out of later tests.
        GetGraphicsCaps().renderTargetCount = row.colorTargets;
        VisibleRenderer renderer = MakeRenderer(Vector3f(), 0.5f, 0, row.lightmapIndex);
        renderer.probes.lightProbeUsage = row.probeUsage;
        renderer.materials = row.emptySlot ? &emptySlot : nullptr;
        // With no slots at all the materials ask for nothing, so the other columns decide the
        // result.
        renderer.materialCount = row.emptySlot ? 1 : 0;
        EXPECT_EQ(RendererNeedsLightList(renderer, kRenderingPathDeferredShading, row.mainLightMixed), row.expected)
            << row.name;
    }
    ResetGraphicsCaps();
}

// --- Scheduling and the joined output ---------------------------------------------------------------

TEST_F(RendererLightListTest, NothingIsScheduledWithoutRenderersOrLights)
{
    VisibleLightList noLights;
    VisibleLightList lights;
    FillLightList(MakeRig(), lights);
    RendererLightLists output;
    // A marker value: finding it unchanged at the end shows that neither call touched the output.
    output.offsets.push_back(7);
    const std::vector<VisibleRenderer> renderers = {MakeRenderer(Vector3f())};
    ScheduleRendererLightCulling(1, renderers.data(), 1, noLights, output);
    EXPECT_TRUE(output.fence.IsEmpty());
    // The renderer pointer is valid here and only the count is 0, so it is the count that stops
    // the scheduling.
    ScheduleRendererLightCulling(1, renderers.data(), 0, lights, output);
    EXPECT_TRUE(output.fence.IsEmpty());
    EXPECT_EQ(output.offsets.size(), 1u);
    EXPECT_EQ(output.offsets[0], 7u);
    EXPECT_TRUE(output.entries.empty());
}

TEST_F(RendererLightListTest, DeferredPathsGiveUnmarkedRenderersEmptyRanges)
{
    // Eight targets, as in the plain row of the marking table, so that an unmarked renderer needs
    // no list.
    GetGraphicsCaps().renderTargetCount = 8;
    VisibleLightList lights;
    FillLightList(MakeRig(), lights);
    RenderNodeMaterial emptySlot;
    // Four equal renderers; only the light probes on 1 and the empty slot on 3 set them apart.
    std::vector<VisibleRenderer> renderers = {MakeRenderer(Vector3f()), MakeRenderer(Vector3f()),
                                              MakeRenderer(Vector3f()), MakeRenderer(Vector3f())};
    renderers[1].probes.lightProbeUsage = 1;
    renderers[3].materials = &emptySlot;
    renderers[3].materialCount = 1;
    for (int path : {kRenderingPathLegacyDeferred, kRenderingPathDeferredShading})
    {
        RendererLightLists output;
        Cull(path, renderers, lights, output);
        // Marked and unmarked renderers alternate, so empty ranges sit between full ones. With six
        // lights for each marked renderer the offsets run 0, 0, 6, 6, 12.
        ASSERT_EQ(output.offsets.size(), 5u);
        for (std::uint32_t i : {0u, 2u})
        {
            EXPECT_EQ(output.GetBegin(i), output.GetEnd(i)) << path << " renderer " << i;
            EXPECT_FALSE(output.HasSecondRunLights(i));
        }
        // Both get the full list that a renderer at the origin has in the earlier table: marking
        // decides whether there is a list, not what is in it.
        for (std::uint32_t i : {1u, 3u})
            EXPECT_EQ(LightsOf(output, i), (std::vector<int>{0, 1, 3, 6, 2, 4})) << path << " renderer " << i;
        EXPECT_EQ(output.offsets.back(), output.entries.size());
    }
}

// Many renderers over many lights: the blocks' lists are joined in order, so
// the output does not depend on how many jobs ran.
TEST_F(RendererLightListTest, TheJoinedListsAreTheSameForEveryWorkerCount)
{
    LightRig rig;
    rig.groups[0] = {Directional(1.0f)};
    for (int i = 0; i < 4; ++i)
    {
        LightSpec spot = Local(kLightSpot, Vector3f(float(i * 8), 0.0f, -6.0f), 14.0f, 1.0f + float(i));
        // Even spots go to the first run and odd ones to the second, so both runs hold spots; the
        // points below are split in a similar way.
        rig.groups[i % 2 == 0 ? 1 : 3].push_back(spot);
    }
    for (int i = 0; i < 8; ++i)
        rig.groups[i % 3 == 0 ? 4 : 2].push_back(
            Local(kLightPoint, Vector3f(float(i * 4), float(i % 2), float(i % 3)), 6.0f, 0.5f + 0.25f * float(i)));
    VisibleLightList lights;
    FillLightList(rig, lights);
    std::vector<VisibleRenderer> renderers;
    // A grid of 50 columns, 3 rows and 10 layers in depth, which spans the lights along x. Lists
    // differ in length from place to place, so a block joined at the wrong offset would show.
    for (int i = 0; i < 1500; ++i)
        renderers.push_back(MakeRenderer(Vector3f(float(i % 50) * 0.7f, float(i / 50 % 3), float(i / 150)), 0.3f, i % 7,
                                         i % 5 == 0 ? 2 : kNoLightmapIndex));

    // The first round fills these and the later rounds are compared with them; they are copies
    // because each round has an output of its own.
    std::vector<std::uint32_t> firstOffsets;
    std::vector<std::pair<int, float>> firstEntries;
    for (int workers : {1, 2, 7})
    {
        RestartJobs(workers);
        RendererLightLists output;
        Cull(0, renderers, lights, output);
        ASSERT_EQ(output.offsets.size(), renderers.size() + 1);
        std::vector<std::uint32_t> offsets(output.offsets.begin(), output.offsets.end());
        std::vector<std::pair<int, float>> entries;
        for (const LightEntry& entry : output.entries)
            entries.emplace_back(entry.lightIndex, entry.score);
        for (std::uint32_t i = 0; i < renderers.size(); ++i)
            ASSERT_LE(output.GetBegin(i), output.GetEnd(i)) << i;
        EXPECT_EQ(output.offsets.back(), output.entries.size());
        // Empty only in the first round, since the offsets have just been checked to hold one more
        // element than there are renderers.
        if (firstOffsets.empty())
        {
            firstOffsets = offsets;
            firstEntries = entries;
            // The directional light alone gives 1500 entries, one for each renderer. More than
            // that means local lights were found too, so the comparison covers more than trivial
            // lists.
            EXPECT_GT(entries.size(), renderers.size());
            continue;
        }
        EXPECT_EQ(offsets, firstOffsets) << workers << " workers";
        // Scores are compared exactly, without a tolerance: the number of workers may not change
        // even the last bit.
        EXPECT_EQ(entries, firstEntries) << workers << " workers";
    }
}
}  // namespace renderer_light_list_tests
