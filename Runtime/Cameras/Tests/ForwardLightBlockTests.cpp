/*
 * Builds forward light blocks from hand-made visible lights and checks how each light is used: as
 * main light, per pixel, per vertex, in the ambient SH, or not at all. VisibleSet makes the
 * lights, candidates name them by index with an importance, and BuildForwardLightBlock sorts them
 * into a block whose light pointers lead back into the set. Lights turns a block into a short
 * text, so a table of cases can state the expected outcome in one string. Later tests cover the
 * weights from baked occlusion and the comparison of two blocks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Lighting/ForwardLightBlock.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/RenderNode.h"

namespace forward_light_block_tests
{
// A light of the visible set: type, render mode, cookie, off-screen.
struct LightRow
{
    // The defaults describe a plain on-screen point light, so a row states only what differs, as
    // in LightRow{kLightDirectional}.
    int type = kLightPoint;
    int renderMode = kLightRenderModeAuto;
    bool cookie = false;
    bool offScreen = false;
};

// Visible records of stand-alone light records (index = row), with the
// first one the set's main light when asked.
class VisibleSet
{
public:
    VisibleSet(const std::vector<LightRow>& rows, bool firstIsMain) : list(kMemTempAlloc)
    {
        for (const LightRow& row : rows)
        {
            SharedLightData* data = OMBRA_NEW(SharedLightData, kMemTempAlloc)(kMemTempAlloc);
            data->type = row.type;
            data->renderMode = row.renderMode;
            data->hasCookie = row.cookie;
            // All local lights are 5 above the origin with range 10, so objects at the origin lie
            // well within reach. The sphere passed below repeats the same position and range.
            data->range = 10.0f;
            data->finalColor = ColorRGBAf(1, 1, 1, 1);
            data->localToWorld.SetTranslate(Vector3f(0, 5, 0));
            VisibleLight record;
            if (row.type == kLightDirectional)
            {
                MakeDirectionalVisibleLight(*data, record);
            }
            else
            {
                const Rectf rects[2];
                MakeLocalVisibleLight(LightCullingParameters(), *data, Vector4f(0, 5, 0, 10), rects, !row.offScreen,
                                      1.0f, record);
            }
            list.lights.push_back(record);
            ReleaseSharedObject(data, kMemTempAlloc);  // the list keeps its reference
        }
        // Only the flag is set here: the main light is then taken to be record 0, so the caller
        // has to put the directional light in the first row.
        list.hasMainLight = firstIsMain;
    }

    VisibleLightList list;
};

// The block's lights by visible index: "p0 p1 | v1 v2" (per-pixel | vertex).
std::string Lights(const ForwardLightBlock& block, const VisibleLightList& list)
{
    // The index comes from subtracting pointers, so the list must be the one the block was built
    // from and must not have been reallocated since. Each entry ends in a space and the bar is
    // always present: two per-pixel lights give "p0 p1 | ", two vertex lights "| v0 v1 ", no
    // lights at all "| ".
    std::string text;
    for (int i = 0; i < block.GetLightCount(); ++i)
    {
        if (i == block.perPixelCount)
            text += "| ";
        text += (i < block.perPixelCount ? "p" : "v") + std::to_string(block.GetLights()[i] - list.lights.data()) + " ";
    }
    if (block.perPixelCount == block.GetLightCount())
        text += "| ";
    return text;
}

bool IsZero(const SphericalHarmonicsL2& sh)
{
    // An exact comparison, so even a faint light added to the SH counts as lit.
    return sh == SphericalHarmonicsL2();
}

// One row of the table: the input lights and settings, then what the block must hold.
struct Case
{
    const char* name;
    std::vector<LightRow> rows;
    bool firstIsMain;
    // Given in descending order in the table. An entry may also name the set's main light, which
    // the block then leaves out of its list.
    std::vector<float> importances;  // candidate k is visible light k
    // An important light takes up one of these places but is kept per pixel even when they are
    // used up: with limit 1, a point light followed by an important one gives "p0 p1".
    int limit;
    std::uint32_t flags;
    std::string lights;
    int main;  // visible index, -1 none
    // How far the last per-pixel light stands out from the first one left out, relative to the
    // light ranked before it. With importances 5, 4, 3 and limit 2 that is (4 - 3) / (5 - 3 +
    // 0.001), about 0.5. The value 1 means no fade.
    float pixelFade;
    // The same ratio one boundary further on, between the last vertex light and the first one that
    // goes into the SH. With importances 5, 4, 3, 2, 1 and limit 0 the four vertex lights end at
    // 2, which gives (2 - 1) / (3 - 1 + 0.001).
    float vertexFade;
    // The settings of these cases carry no ambient of their own, so a non-zero SH can only come
    // from a light.
    bool ambientLit;  // a light went into the SH
};

TEST(ForwardLightBlock, LightClassesAndFades)
{
    const LightRow point;
    LightRow important;
    important.renderMode = kLightRenderModeImportant;
    LightRow directional;
    directional.type = kLightDirectional;
    LightRow cookieSun = directional;
    cookieSun.cookie = true;
    LightRow dimSun = directional;
    dimSun.renderMode = kLightRenderModeNotImportant;
    LightRow far = point;
    far.offScreen = true;
    // In the first case the fading light 1 appears twice, as p1 and v1, and its repeat uses one of
    // the four vertex places; light 4 therefore still fits and nothing reaches the SH. In the case
    // of neighbours 1000 apart the ratio would be about 1 / 1000; the fade stays at 1 instead, and
    // light 1 is not repeated.
    const Case cases[] = {
        {"five points, limit 2: the boundary light repeats as the first vertex light",
         {point, point, point, point, point},
         false,
         {5, 4, 3, 2, 1},
         2,
         0,
         "p0 p1 | v1 v2 v3 v4 ",
         -1,
         (4.0f - 3.0f) / (5.0f - 3.0f + 0.001f),
         1.0f,
         false},
        {"an important light is per pixel beyond the limit and sets no boundary",
         {point, important, point, point},
         false,
         {5, 4, 3, 2},
         1,
         0,
         "p0 p1 | v2 v3 ",
         -1,
         1.0f,
         1.0f,
         false},
        {"a cookie directional light takes a per-pixel pass, never the main light",
         {cookieSun, point},
         false,
         {2, 1},
         4,
         0,
         "p0 p1 | ",
         -1,
         1.0f,
         1.0f,
         false},
        {"a not-important directional light goes into the SH", {dimSun}, false, {1}, 4, 0, "| ", -1, 1.0f, 1.0f, true},
        {"the fifth non-directional vertex candidate goes into the SH",
         {point, point, point, point, point},
         false,
         {5, 4, 3, 2, 1},
         0,
         0,
         "| v0 v1 v2 v3 ",
         -1,
         1.0f,
         (2.0f - 1.0f) / (3.0f - 1.0f + 0.001f),
         true},
        {"neighbours 1000 apart keep the fade at 1",
         {important, point, point},
         false,
         {1001, 2, 1},
         2,
         0,
         "p0 p1 | v2 ",
         -1,
         1.0f,
         1.0f,
         false},
        {"the set's main light is skipped in the list",
         {directional, point},
         true,
         {9, 1},
         4,
         0,
         "p1 | ",
         0,
         1.0f,
         1.0f,
         false},
        {"the first directional light without cookie becomes main",
         {point, directional},
         false,
         {2, 1},
         4,
         0,
         "p0 | ",
         1,
         1.0f,
         1.0f,
         false},
        {"only the main light",
         {directional, point, point},
         true,
         {3, 2, 1},
         4,
         kForwardOnlyMainLight,
         "| ",
         0,
         1.0f,
         1.0f,
         false},
        {"no per-pixel lights",
         {point, point},
         false,
         {2, 1},
         4,
         kForwardNoPerPixelLights,
         "| v0 v1 ",
         -1,
         1.0f,
         1.0f,
         false},
        {"no vertex or ambient lights",
         {point, point, directional},
         false,
         {3, 2, 1},
         1,
         kForwardNoVertexOrAmbientLights,
         "p0 | ",
         2,
         1.0f,
         1.0f,
         false},
        {"off-screen lights are dropped",
         {point, far, point},
         false,
         {3, 2, 1},
         4,
         0,
         "p0 p2 | ",
         -1,
         1.0f,
         1.0f,
         false},
    };
    for (const Case& c : cases)
    {
        VisibleSet set(c.rows, c.firstIsMain);
        std::vector<ForwardLightCandidate> candidates;
        // Candidate k refers to visible light k, so the indices in the expected text are also
        // positions in the importance list.
        for (std::size_t k = 0; k < c.importances.size(); ++k)
            candidates.push_back({std::uint32_t(k), c.importances[k]});
        ForwardLightSettings settings;
        settings.perPixelLimit = c.limit;
        settings.flags = c.flags;
        ForwardLightBlocks blocks(kMemTempAlloc);
        RenderNode node;
        node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        // The builder returns a handle into the shared storage, which Get resolves to the block.
        const ForwardLightBlock& block = blocks.Get(BuildForwardLightBlock(
            blocks, candidates.data(), int(candidates.size()), set.list, node, true, settings, 0.0f));
        EXPECT_EQ(Lights(block, set.list), c.lights) << c.name;
        // The main light is a pointer to the record in the set, so identity is compared and not
        // just equal values.
        EXPECT_EQ(block.mainLight, c.main >= 0 ? &set.list[std::size_t(c.main)] : nullptr) << c.name;
        EXPECT_FLOAT_EQ(block.pixelVertexFade, c.pixelFade) << c.name;
        EXPECT_FLOAT_EQ(block.vertexAmbientFade, c.vertexFade) << c.name;
        EXPECT_EQ(!IsZero(block.ambientSH), c.ambientLit) << c.name;
        // Without baked occlusion no light is weakened, whatever its class.
        for (int i = 0; i < block.GetLightCount(); ++i)
            EXPECT_EQ(block.GetWeights()[i], 1.0f) << c.name;
    }
}

TEST(ForwardLightBlock, VertexLitKeepsEightLightsAndClearsTheAmbient)
{
    // Twelve default point lights with importances 12 down to 1. The first eight stay as vertex
    // lights, where the normal path stops at four, and the remaining four are dropped without
    // being added to the SH.
    VisibleSet set(std::vector<LightRow>(12), false);
    std::vector<ForwardLightCandidate> candidates;
    for (std::uint32_t k = 0; k < 12; ++k)
        candidates.push_back({k, float(12 - k)});
    ForwardLightSettings settings;
    settings.flags = kForwardVertexLit;
    // A white ambient goes in so that the zero SH below proves it was cleared and was not merely
    // empty from the start.
    settings.ambient.AddAmbient(ColorRGBAf(1, 1, 1, 1));
    ForwardLightBlocks blocks(kMemTempAlloc);
    const ForwardLightBlock& block =
        blocks.Get(BuildForwardLightBlock(blocks, candidates.data(), 12, set.list, RenderNode(), true, settings, 0));
    EXPECT_EQ(Lights(block, set.list), "| v0 v1 v2 v3 v4 v5 v6 v7 ");
    EXPECT_TRUE(IsZero(block.ambientSH));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(block.GetWeights()[i], 1.0f);
}

TEST(ForwardLightBlock, AmbientOfALight)
{
    VisibleSet set({LightRow(), LightRow{kLightDirectional}}, false);
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(1, 0, 0));
    // The point light 5 above the object, range 10: 1 / (25 / 100 x 25 + 1).
    SphericalHarmonicsL2 sh;
    // The squared distance is 25 and the squared range 100, so the attenuation is 1 / 7.25, about
    // 0.138; the factor 0.5 halves it. The direction points from the object up to the light.
    AddLightToAmbientSH(bounds, set.list[0], sh, 0.5f);
    SphericalHarmonicsL2 expected;
    expected.AddDirectionalLight(Vector3f(0, 1, 0),
                                 ColorRGBAf(1, 1, 1, 1) * (1.0f / (25.0f / 100.0f * 25.0f + 1.0f)) * 0.5f);
    // Compared exactly, so the expected colour has to be computed with the same operations as in
    // the tested code; an algebraically equal form could differ in the last bit.
    EXPECT_EQ(sh, expected);

    // A directional light arrives against its forward direction (+z here).
    SphericalHarmonicsL2 sun;
    // No distance enters here: a directional light contributes its full colour times the given
    // factor.
    AddLightToAmbientSH(bounds, set.list[1], sun, 1.0f);
    SphericalHarmonicsL2 expectedSun;
    expectedSun.AddDirectionalLight(Vector3f(0, 0, -1), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(sun, expectedSun);
}

float HalfOcclusion(const RenderNode&, int channel, const void*)
{
    // Channel 1 is kept low enough for the bias not to reach the limit, while 0.9 for the other
    // channels goes beyond it.
    return channel == 1 ? 0.25f : 0.9f;
}

TEST(ForwardLightBlock, ProbePathWeightsFromBakedOcclusion)
{
    VisibleSet set({LightRow(), LightRow(), LightRow()}, false);
    // The three lights cover the three outcomes. Channel -1 means no baked occlusion and gives
    // weight 1; channel 1 gives 0.25 + 0.5 = 0.75; channel 2 gives 0.9 + 0.5 = 1.4, which is cut
    // to 1.
    set.list[0].occlusionChannel = -1;
    set.list[1].occlusionChannel = 1;
    set.list[2].occlusionChannel = 2;
    const ForwardLightCandidate candidates[] = {{0, 3}, {1, 2}, {2, 1}};
    ForwardLightSettings settings;
    settings.flags = kForwardProbeLighting;
    settings.probeOcclusion = &HalfOcclusion;
    RenderNode node;
    // Nine SH coefficients for each of three colour channels. The node only points to this array,
    // so it has to live until the last build below.
    float probeSH[27] = {};
    probeSH[0] = 2.0f;
    node.probes.lightProbeUsage = 1;
    node.probes.lightProbeCoefficients = probeSH;
    ForwardLightBlocks blocks(kMemTempAlloc);
    const ForwardLightBlock& block =
        blocks.Get(BuildForwardLightBlock(blocks, candidates, 3, set.list, node, false, settings, 0.5f));
    ASSERT_EQ(block.GetLightCount(), 3);
    EXPECT_EQ(block.GetWeights()[0], 1.0f) << "no channel";
    EXPECT_EQ(block.GetWeights()[1], 0.75f) << "0.25 + the bias";
    EXPECT_EQ(block.GetWeights()[2], 1.0f) << "clamped";
    EXPECT_EQ(block.ambientSH.sh[0], 2.0f) << "the probes' SH, not the scene ambient";

    // Through a proxy volume: the first slot of the light's channel.
    const float table[9] = {2, 1, 1, -1, 0.5f, 0.1f, 0.2f, 1};
    // The first four entries name the channels and the next four hold their occlusion. Channel 1
    // is found first in slot 1, so its weight is entry 5, 0.1, and not the 0.2 of slot 2. Channel
    // 2 stands in slot 0 and takes entry 4, 0.5. No bias is added on this path, although 0.5 is
    // passed again, and the table takes precedence over the occlusion function that is still set.
    settings.proxyVolumeOcclusion = table;
    settings.proxyVolumeCount = 1;
    node.probes.lightProbeUsage = 2;
    node.probes.lightProbeProxyVolumeIndex = 0;
    const ForwardLightBlock& proxied =
        blocks.Get(BuildForwardLightBlock(blocks, candidates, 3, set.list, node, false, settings, 0.5f));
    EXPECT_EQ(proxied.GetWeights()[1], 0.1f);
    EXPECT_EQ(proxied.GetWeights()[2], 0.5f);
}
// Two objects share a light set-up when the same lights with the same
// weights light them; their ambient SH does not matter.
TEST(ForwardLightBlock, LightSetupEqualsComparesLightsAndWeights)
{
    VisibleSet set({LightRow{kLightDirectional}, LightRow(), LightRow(), LightRow()}, true);
    ForwardLightSettings settings;
    settings.perPixelLimit = 1;
    ForwardLightBlocks blocks(kMemTempAlloc);
    // Returns the handle and not a reference; the comparisons resolve it only after all blocks
    // have been built in the shared storage.
    auto build = [&](std::vector<ForwardLightCandidate> lights, const ForwardLightSettings& with) {
        return BuildForwardLightBlock(blocks, lights.data(), int(lights.size()), set.list, RenderNode(), false, with,
                                      0);
    };
    const std::size_t base = build({{0, 9}, {1, 3}, {2, 2}}, settings);
    ForwardLightSettings brighter = settings;
    brighter.ambient.AddAmbient(ColorRGBAf(1, 1, 1, 1));
    struct Row
    {
        const char* name;
        std::size_t other;
        bool equal;
    };
    // The swapped row holds the same lights as the base and still differs, so the order and class
    // of the lights count, not just which ones they are.
    const Row rows[] = {
        {"the same lights", build({{0, 9}, {1, 3}, {2, 2}}, settings), true},
        {"another ambient", build({{0, 9}, {1, 3}, {2, 2}}, brighter), true},
        {"vertex lights swapped", build({{0, 9}, {2, 3}, {1, 2}}, settings), false},
        {"one light fewer", build({{0, 9}, {1, 3}}, settings), false},
        {"another main light", build({{1, 9}, {2, 3}, {3, 2}}, settings), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.equal, LightSetupEquals(blocks.Get(base), blocks.Get(row.other))) << row.name;

    // A separate block equal to the base, so that its weights can be changed while the base stays
    // as it is.
    const std::size_t copy = build({{0, 9}, {1, 3}, {2, 2}}, settings);
    // Index 1 exists because lights 1 and 2 are both listed beside the main light. After the
    // second change the weight is off by about 1.05e-5, beyond the tolerance.
    blocks.Get(copy).GetWeights()[1] += 5e-7f;
    EXPECT_TRUE(LightSetupEquals(blocks.Get(base), blocks.Get(copy))) << "within 1e-6";
    blocks.Get(copy).GetWeights()[1] += 1e-5f;
    EXPECT_FALSE(LightSetupEquals(blocks.Get(base), blocks.Get(copy)));
}
}  // namespace forward_light_block_tests
