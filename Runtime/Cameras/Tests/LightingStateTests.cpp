// Per-renderer lighting state: lightmap keywords and textures for each kind
// of index, the shadow mask, the dimension check of built-in textures, the
// light-probe decision and the replacement subshader choice.

#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/Cameras/Tests/LightingTestSupport.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

namespace lighting_state_tests
{
using lighting_test::LightingTest;

// The expected keyword lists in the table below follow this order, since they are compared as
// whole vectors. A new keyword needs its place kept in both.
const std::vector<const char*> kLightmapKeywords = {"LIGHTMAP_ON", "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_ON",
                                                    "SHADOWS_SHADOWMASK"};
// Differs from the texture IDs in the fixture's entries and from 0, which is itself a result (an
// index past the count binds 0). A slot that still reads 777 was not written.
constexpr int32_t kUntouched = 777;

// Supplies the lightmap entries the tests share and a way to mark the built-in texture slots, so
// that a slot left alone can be told from one set to 0.
class LightingStateTest : public LightingTest
{
protected:
    // Has to run before each case, because the built-in slots keep what the previous case bound
    // and a stale ID could pass for a fresh one.
    static void MarkLightmapTextures()
    {
        for (const char* name : {"ombra_Lightmap", "ombra_LightmapInd", "ombra_DynamicLightmap",
                                 "ombra_DynamicDirectionality", "ombra_ShadowMask"})
            BuiltinTexture(name).textureID = kUntouched;
    }

    // Each entry lists the lightmap, its directional texture and its shadow mask. The second baked
    // entry has mask 0, meaning none, for the fallback to white.
    const LightmapTextureEntry baked[2] = {{11, 12, 13}, {21, 22, 0}};
    const LightmapTextureEntry realtime[1] = {{31, 32, 33}};
};

TEST_F(LightingStateTest, LightmapKeywordsAndTexturesForEachKindOfIndex)
{
    struct Case
    {
        const char* name;
        uint32_t bakedIndex, realtimeIndex;
        int32_t lightmapsMode, directionalMode;
        std::vector<std::string> keywords;
        int32_t lightmap, lightmapInd, dynamicLightmap, dynamicDirectionality;
    };
    // 0xFFFE and 0xFFFF both mean no lightmap. Index 5 is past the count of 2 but still enables
    // LIGHTMAP_ON, with texture 0 bound in both baked slots. Directional lightmaps combine when
    // the directional mode is 1 and the lightmaps mode isn't 2. The baked directional texture is
    // bound even when they don't (22 in the mode 2 row), while the real-time one is left alone
    // without directionality.
    const Case cases[] = {
        {"no lightmaps", 0xFFFE, 0xFFFF, 1, 1, {}, kUntouched, kUntouched, kUntouched, kUntouched},
        {"baked, combined directional",
         0,
         0xFFFF,
         1,
         1,
         {"LIGHTMAP_ON", "DIRLIGHTMAP_COMBINED"},
         11,
         12,
         kUntouched,
         kUntouched},
        {"baked past the count", 5, 0xFFFE, 1, 0, {"LIGHTMAP_ON"}, 0, 0, kUntouched, kUntouched},
        {"lightmaps mode 2 never combines", 1, 0xFFFF, 2, 1, {"LIGHTMAP_ON"}, 21, 22, kUntouched, kUntouched},
        {"real-time without directionality",
         0xFFFF,
         0,
         1,
         0,
         {"DYNAMICLIGHTMAP_ON"},
         kUntouched,
         kUntouched,
         31,
         kUntouched},
        {"both, directional",
         0,
         0,
         0,
         1,
         {"LIGHTMAP_ON", "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_ON"},
         11,
         12,
         31,
         32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MarkLightmapTextures();
        LightmapRenderingData data;
        data.lightmapsMode = c.lightmapsMode;
        data.directionalMode = c.directionalMode;
        data.baked = baked;
        data.bakedCount = 2;
        data.realtime = realtime;
        data.realtimeCount = 1;
        ShaderKeywordSet keywords;
        // The keywords start enabled so that a row proves the unwanted ones are switched off, not
        // merely left off.
        for (const char* name : kLightmapKeywords)
            keywords.Enable(GetOrCreateKeywordIndex(name));
        // No row expects this keyword, and SetRendererShadowMask, tested separately, is what
        // governs it.
        keywords.Disable(GetOrCreateKeywordIndex("SHADOWS_SHADOWMASK"));

        SetRendererLightmaps(data, c.bakedIndex, c.realtimeIndex, keywords);
        EXPECT_EQ(Enabled(keywords, kLightmapKeywords), c.keywords);
        EXPECT_EQ(BuiltinTexture("ombra_Lightmap").textureID, c.lightmap);
        EXPECT_EQ(BuiltinTexture("ombra_LightmapInd").textureID, c.lightmapInd);
        EXPECT_EQ(BuiltinTexture("ombra_DynamicLightmap").textureID, c.dynamicLightmap);
        EXPECT_EQ(BuiltinTexture("ombra_DynamicDirectionality").textureID, c.dynamicDirectionality);
    }
}

TEST_F(LightingStateTest, ShadowMaskIsTheEntrysOrWhite)
{
    LightmapRenderingData data;
    data.baked = baked;
    data.bakedCount = 2;
    struct Case
    {
        const char* name;
        bool uses;
        uint32_t bakedIndex;
        bool keyword;
        bool white;
    };
    // The keyword follows the "uses" flag alone, while the texture also needs a baked entry with a
    // mask of its own; otherwise white is bound. The last row points at entry 0, whose mask is 13,
    // and still expects white because the mask isn't used.
    const Case cases[] = {
        {"the entry's mask", true, 0, true, false},
        {"an entry without a mask", true, 1, true, true},
        {"no baked lightmap", true, 0xFFFE, true, true},
        {"not used", false, 0, false, true},
    };
    for (const Case& c : cases)
    {
        ShaderKeywordSet keywords;
        // Enabled beforehand, so the "not used" row shows that the call clears it.
        keywords.Enable(GetOrCreateKeywordIndex("SHADOWS_SHADOWMASK"));
        SetRendererShadowMask(c.uses, data, c.bakedIndex, keywords);
        EXPECT_EQ(keywords.IsEnabled(GetOrCreateKeywordIndex("SHADOWS_SHADOWMASK")), c.keyword) << c.name;
        EXPECT_EQ(BuiltinTexture("ombra_ShadowMask").textureID, c.white ? WhiteID() : 13) << c.name;
        EXPECT_EQ(BuiltinTexture("ombra_ShadowMask").dimension, kTexDim2D) << c.name;
    }
}

TEST_F(LightingStateTest, ABuiltinTextureOfAnotherDimensionReportsTheMismatch)
{
    // The slot now expects a cubemap while the white fallback is 2D, which forces the mismatch. It
    // is reported, but the texture is still bound.
    BuiltinTexture("ombra_ShadowMask").propertyDimension = kTexDimCUBE;
    ReportCapture reports;
    ShaderKeywordSet keywords;
    SetRendererShadowMask(false, LightmapRenderingData(), 0xFFFF, keywords);
    EXPECT_TRUE(reports.Contains(
        "Error assigning 2D texture to cubemap texture property 'ombra_ShadowMask': Dimensions must match"));
    EXPECT_EQ(BuiltinTexture("ombra_ShadowMask").textureID, WhiteID());  // the assignment stands
}

TEST_F(LightingStateTest, DecodeValuesGoToTheSheet)
{
    ShaderPropertySheet sheet(kMemTest);
    // The first vector belongs to the baked lightmap and the second to the real-time one. The
    // baked value is compared in full; for the other only its presence in the sheet is checked.
    SetLightmapDecodeValues(Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8), sheet);
    int count = 0;
    const void* baked =
        sheet.GetPropertyData(g_LightingShaderPropertyNames.lightmapHDR.index, kShaderPropertyVector, 1, &count);
    ASSERT_NE(baked, nullptr);
    EXPECT_EQ(*static_cast<const Vector4f*>(baked), Vector4f(1, 2, 3, 4));
    EXPECT_TRUE(sheet.HasProperty(g_LightingShaderPropertyNames.dynamicLightmapHDR.index));
}

TEST(LightingStateDecisionTest, RenderersUseProbesOnlyWithoutLightmaps)
{
    struct Case
    {
        const char* name;
        uint16_t baked, realtime;
        uint32_t usage;
        bool customProbe, probesEnabled, forced;
        bool uses;
    };
    // A valid index of either kind, baked or real-time, rules probes out, even with all the other
    // switches on. Without one, probes are used when the usage is non-zero and probes are enabled,
    // or when a custom probe is forced. The forced row has usage 0 and probes disabled, so forcing
    // alone is enough there, but without a custom probe it does nothing.
    const Case cases[] = {
        {"blend probes", 0xFFFF, 0xFFFF, 1, false, true, false, true},
        {"proxy volume", 0xFFFE, 0xFFFF, 2, false, true, false, true},
        {"probes disabled", 0xFFFF, 0xFFFF, 1, false, false, false, false},
        {"no usage", 0xFFFF, 0xFFFF, 0, false, true, true, false},
        {"forced custom probe", 0xFFFF, 0xFFFE, 0, true, false, true, true},
        {"custom probe not forced", 0xFFFF, 0xFFFF, 0, true, false, false, false},
        {"baked lightmap", 3, 0xFFFF, 1, true, true, true, false},
        {"real-time lightmap", 0xFFFF, 0, 1, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        RenderNode node;
        node.settings.lightmapIndex = c.baked;
        node.settings.lightmapIndexDynamic = c.realtime;
        // The usage is a small number shifted into its own field of the flags, and the custom
        // probe is a separate bit, so the two can be set independently.
        node.settings.rendererFlags = (c.usage << kLightProbeUsageShift) | (c.customProbe ? kCustomProbeBit : 0u);
        EXPECT_EQ(RendererUsesLightProbes(node, c.probesEnabled, c.forced), c.uses) << c.name;
    }
}

TEST(LightingStateDecisionTest, ReplacementSubShaderByTagValue)
{
    constexpr int32_t kTag = 500, kOpaque = 601, kTransparent = 602;
    // Makes one subshader per value, in order, so a position in the list is the index that the
    // search returns. The value 0 leaves the subshader without the tag.
    const auto makeShader = [](std::vector<int32_t> values) {
        auto shader = std::make_unique<ShaderLab::RuntimeShader>();
        for (int32_t value : values)
        {
            auto* subShader = new ShaderLab::SubShader;
            if (value != 0)
                subShader->m_Tags.Set(kTag, value);
            shader->AddSubShader(subShader);
        }
        return shader;
    };
    const auto replacement = makeShader({kTransparent, kOpaque});
    const auto opaque = makeShader({kOpaque});
    const auto untagged = makeShader({0});
    // The two subshaders carry different values, so the expected index shows which one was read:
    // the active second one is transparent and leads to index 0, while the first would lead to 1.
    const auto secondActive = makeShader({kOpaque, kTransparent});
    secondActive->m_ActiveSubShader = 1;
    struct Case
    {
        const char* name;
        const ShaderLab::RuntimeShader* own;
        int32_t tag, materialValue;
        int expected;
    };
    // The replacement holds transparent at 0 and opaque at 1. Tag 0 skips the matching and gives
    // 0. Otherwise a non-zero material value is looked up first, then the value of the renderer's
    // own active subshader. A missing tag or a value that no subshader has, such as 999, gives -1
    // and doesn't fall back to the first.
    const Case cases[] = {
        {"no tag: the first subshader", untagged.get(), 0, 0, 0},
        {"the renderer's shader's value", opaque.get(), kTag, 0, 1},
        {"the active subshader's value", secondActive.get(), kTag, 0, 0},
        {"the material's override wins", opaque.get(), kTag, kTransparent, 0},
        {"the renderer's shader lacks the tag", untagged.get(), kTag, 0, -1},
        {"no subshader has the value", opaque.get(), kTag, 999, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindReplacementSubShader(*replacement, c.tag, c.materialValue, *c.own), c.expected) << c.name;
}
}  // namespace lighting_state_tests

namespace lighting_state_tests
{
TEST_F(LightingStateTest, OcclusionMaskSelectorAndShadowMaskKeywords)
{
    const std::vector<const char*> names = {"SHADOWS_SHADOWMASK", "LIGHTMAP_SHADOW_MIXING"};
    // Not a selector that the call would write, so finding it afterwards proves that the vector
    // was left alone.
    const Vector4f kPrevious(9, 9, 9, 9);
    struct Case
    {
        const char* name;
        LightOcclusionInfo light;
        bool mixing;
        Vector4f selector;
        std::vector<std::string> keywords;
    };
    // For a light baked into the mask the channel picks the component, so channel 2 gives (0, 0,
    // 1, 0). An out-of-range channel such as 7 keeps the previous selector, though the mask
    // keyword stays on. Outside the mask the selector is (1, 0, 0, 0) whatever the channel.
    // LIGHTMAP_SHADOW_MIXING doesn't simply mirror the mixing flag: the realtime row has the flag
    // without the keyword, and the last row has the keyword without the flag.
    const Case cases[] = {
        {"channel 2, baked into the mask",
         {2, kLightBakingOutputShadowMask, 1},
         true,
         Vector4f(0, 0, 1, 0),
         {"SHADOWS_SHADOWMASK", "LIGHTMAP_SHADOW_MIXING"}},
        {"in the mask without mixing",
         {0, kLightBakingOutputShadowMask, 1},
         false,
         Vector4f(1, 0, 0, 0),
         {"SHADOWS_SHADOWMASK"}},
        {"channel 7 counts as none", {7, kLightBakingOutputShadowMask, 1}, false, kPrevious, {"SHADOWS_SHADOWMASK"}},
        {"realtime light", {-1, 0, 0}, true, Vector4f(1, 0, 0, 0), {}},
        {"mixed light outside the mask", {3, 0, 1}, false, Vector4f(1, 0, 0, 0), {"LIGHTMAP_SHADOW_MIXING"}},
    };
    int index = -1;
    // Asserted, not just expected, because the loop uses the index to write straight into the
    // device's parameter values, and -1 would be out of bounds.
    ASSERT_TRUE(FindBuiltinVector("ombra_OcclusionMaskSelector", &index));
    for (const Case& c : cases)
    {
        // Set again for each row, since the device keeps the selector written by the row before.
        GetGfxDevice().GetBuiltinParamValues().GetVector(index) = kPrevious;
        ShaderKeywordSet keywords;
        keywords.Enable(GetOrCreateKeywordIndex("SHADOWS_SHADOWMASK"));
        SetLightOcclusionMaskSelector(c.mixing, c.light, keywords);
        EXPECT_EQ(BuiltinVector("ombra_OcclusionMaskSelector"), c.selector) << c.name;
        EXPECT_EQ(Enabled(keywords, names), c.keywords) << c.name;
    }

    // The renderer's shadow mask follows the light's baking output.
    LightmapRenderingData data;
    data.baked = baked;
    data.bakedCount = 2;
    ShaderKeywordSet keywords;
    // The flag passed is false, so it is the light's baking output that brings in entry 0's mask,
    // 13. The second call changes only the light and goes back to white; it gets the same keyword
    // set, so it also has to leave the mask keyword off there.
    SetRendererShadowMaskState(false, {1, kLightBakingOutputShadowMask, 1}, data, 0, keywords);
    EXPECT_EQ(BuiltinTexture("ombra_ShadowMask").textureID, 13);
    SetRendererShadowMaskState(false, {1, 0, 0}, data, 0, keywords);
    EXPECT_EQ(BuiltinTexture("ombra_ShadowMask").textureID, WhiteID());
    EXPECT_FALSE(keywords.IsEnabled(GetOrCreateKeywordIndex("SHADOWS_SHADOWMASK")));
}
}  // namespace lighting_state_tests
