// The lightmap settings manager: construction and Reset, the lightmap list
// and its limit, the decode values, the realtime environment test, and the
// scene events -- additive merges with their re-based renderers and limits,
// loads that own every block, unloads that move later renderers, and the
// active-scene change -- with what the GI runtime hears of them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/GI/GIOutputFormats.h"
#include "Runtime/GI/Tests/LightmapSettingsTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ShadersMaterials/Properties/Tests/PlayerSettingsStandIn.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace lightmap_settings_manager_tests
{
using namespace lightmap_settings_test;

// Copies the ranges into a std::vector so that EXPECT_EQ can compare them, order included, with a
// braced list. Each entry reads as scene handle, first index, count: {5, 65532, 1} is one element
// at index 65532 owned by scene 5.
std::vector<SceneRange> Ranges(const dynamic_array<SceneRange>& ranges)
{
    return std::vector<SceneRange>(ranges.begin(), ranges.end());
}

// Fires the after-awake callback by hand, so a test decides exactly which objects the scene
// brought and in what order they are queued. In these tests mode 0 is the load that makes the
// scene active, while modes 1 and 5 both merge.
void InvokeSceneLoaded(OmbraScene& scene, AwakeFromLoadQueue& loaded, int loadMode)
{
    GetGlobalCallbacks().afterSceneAwake.Invoke(&scene, loaded, loadMode);
}

TEST_F(LightmapSettingsTest, ConstructionAndResetGiveTheDefaults)
{
    LightmapSettings& made = Make<LightmapSettings>();
    const GISettings& gi = made.m_GISettings;
    EXPECT_EQ(gi.m_BounceScale, 1.0f);
    EXPECT_EQ(gi.m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(gi.m_AlbedoBoost, 1.0f);
    EXPECT_EQ(gi.m_TemporalCoherenceThreshold, 1.0f);
    EXPECT_EQ(gi.m_EnvironmentLightingMode, 0u);
    EXPECT_TRUE(gi.m_EnableBakedLightmaps);
    EXPECT_TRUE(gi.m_EnableRealtimeLightmaps);
    EXPECT_TRUE(made.m_LightProbes.IsNull());
    EXPECT_TRUE(made.m_Lightmaps.empty());
    // The new object is the sole holder of its shared data at this point.
    EXPECT_EQ(made.GetSharedData().GetRefCount(), 1);
    EXPECT_EQ(made.GetLightmapsMode(), 1);
    EXPECT_FALSE(made.GetSharedData().m_HasShadowMask);
    EXPECT_EQ(made.GetSharedData().GetBakedLightmapCount(), 0u);

    // Reset: shadow-mask mode 2 and the GI defaults; the lists and the mode stay.
    made.m_GISettings.m_AlbedoBoost = 4.0f;
    made.m_GISettings.m_EnableRealtimeLightmaps = false;
    // AddLightmaps pushes straight into m_Lightmaps. It records no scene range and does not touch
    // the shared snapshot, so tests that read the snapshot must trigger a rebuild themselves.
    AddLightmaps(made, 2);
    made.m_EnlightenSceneMapping = MakeMapping(MappingShape());
    made.SetLightmapsMode(kNonDirectionalLightmapsMode);
    made.Reset();
    EXPECT_EQ(made.m_ShadowMaskMode, 2);
    EXPECT_EQ(made.m_GISettings.m_AlbedoBoost, 1.0f);
    EXPECT_TRUE(made.m_GISettings.m_EnableRealtimeLightmaps);
    EXPECT_EQ(made.m_Lightmaps.size(), 2u);
    EXPECT_TRUE(made.m_EnlightenSceneMapping.HasSystems());
    // Mode 0 is the non-directional one set before Reset. Had Reset touched the mode, the
    // construction default of 1 (directional) would show here.
    EXPECT_EQ(made.GetLightmapsMode(), 0);

    EXPECT_FALSE(made.HasLightProbes());
    EXPECT_FALSE(made.HasLightProbeEntries());
    // Compares addresses, not values: while no settings are installed, repeated calls must return
    // the same default object, so callers can hold on to the reference.
    EXPECT_EQ(&GetGISettings(), &GetGISettings()) << "the defaults without settings";
    SetGameManager(ManagerIndex::LightmapSettings, &made);
    EXPECT_EQ(&GetGISettings(), &made.m_GISettings);
}

// With 65533 sets the highest index is 65532 (0xFFFC), which fits a renderer's 16-bit index and
// stays below 0xFFFE and 0xFFFF, the two values that a merge leaves unmoved.
TEST_F(LightmapSettingsTest, TheLightmapListHoldsAtMost65533Sets)
{
    LightmapSettings& settings = MakeSettings();
    AddLightmaps(settings, 65532);
    const dynamic_array<LightmapData> one(1, LightmapData());
    ReportCapture reports;
    EXPECT_TRUE(settings.AppendLightmaps(5, one));
    EXPECT_EQ(settings.m_Lightmaps.size(), 65533u);
    EXPECT_EQ(settings.GetSharedData().GetBakedLightmapCount(), 65533u);
    // The 65532 sets pushed directly have no range, so the appended one is the only entry,
    // starting where the list ended.
    EXPECT_EQ(Ranges(settings.m_LightmapSceneRanges), (std::vector<SceneRange>{{5, 65532, 1}}));

    // A refused append must change nothing: the list, the ranges and the snapshot count are all
    // checked again after the single error report.
    EXPECT_FALSE(settings.AppendLightmaps(6, one));
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].message,
              "Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. ");
    EXPECT_EQ(reports.Reports()[0].mode & kModeError, kModeError);
    EXPECT_EQ(settings.m_Lightmaps.size(), 65533u);
    EXPECT_EQ(settings.m_LightmapSceneRanges.size(), 1u);
    EXPECT_EQ(settings.GetSharedData().GetBakedLightmapCount(), 65533u);

    // An empty append succeeds even with the list full, and scene 7 gets no zero-length range.
    EXPECT_TRUE(settings.AppendLightmaps(7, dynamic_array<LightmapData>()));  // nothing to append
    EXPECT_EQ(settings.m_LightmapSceneRanges.size(), 1u);
}

TEST_F(LightmapSettingsTest, TheSnapshotHoldsEachSetsTextureIdsWithBlackForMissingOnes)
{
    NullGfxDevice device;
    // The device has to be installed before the built-in textures are created, since they take
    // their texture ids from it. The previous one is kept because this device lives on the test's
    // stack.
    GfxDevice* previous = SetGfxDevice(&device);
    ASSERT_TRUE(InitializeBuiltinTextures());
    const int32_t black = int32_t(GetBuiltinTextures().black->GetTextureID());
    // Rules out zero as the id of the black texture; otherwise an entry that was merely
    // zero-filled would pass as correctly falling back to black.
    ASSERT_NE(black, 0);
    Texture2D& colour = Make<Texture2D>();
    Texture2D& mask = Make<Texture2D>();
    LightmapSettings& settings = MakeSettings();
    settings.m_Lightmaps.push_back(LightmapData());
    settings.m_Lightmaps.push_back(LightmapData());
    settings.m_Lightmaps[0].m_Lightmap = PPtr<Texture2D>(&colour);
    settings.m_Lightmaps[0].m_DirLightmap = PPtr<Texture2D>(123456);  // names nothing
    settings.m_Lightmaps[1].m_ShadowMask = PPtr<Texture2D>(&mask);
    EXPECT_EQ(GetLightmapTextureID(nullptr), black);

    // Loading builds the snapshot from the list. An unset reference and one whose id names no
    // object both end up as the black texture, so entries[0] covers the two cases.
    settings.AwakeFromLoad(kAwakeFromStoredFile);
    const SharedLightmapSettingsData& data = settings.GetSharedData();
    ASSERT_EQ(data.GetBakedLightmapCount(), 2u);
    const LightmapTextureEntry* entries = data.GetBakedLightmaps();
    EXPECT_EQ(entries[0].lightmap, int32_t(colour.GetTextureID()));
    EXPECT_EQ(entries[0].directionalMap, black);
    EXPECT_EQ(entries[0].shadowMask, black);
    EXPECT_EQ(entries[1].lightmap, black);
    EXPECT_EQ(entries[1].shadowMask, int32_t(mask.GetTextureID()));
    EXPECT_TRUE(data.m_HasShadowMask);

    // Set 1 was the only one with a shadow mask, so the rebuild has to work the flag out afresh
    // and clear it, not only ever turn it on.
    settings.m_Lightmaps.erase(settings.m_Lightmaps.begin() + 1);
    settings.RebuildSharedLightmaps();
    EXPECT_FALSE(settings.GetSharedData().m_HasShadowMask);
    ForgetBuiltinTextures();
    // The order matters: the textures are destroyed while the null device is still installed, and
    // only then is the previous device restored. This also destroys the fixture's objects;
    // TearDown copes because it looks each one up by id before destroying it.
    object_test_support::DestroyEveryLiveObject();  // the built-in textures with the rest
    SetGfxDevice(previous);
}

TEST_F(LightmapSettingsTest, DecodeValuesFollowTheLightmapsEncodingAndTheColourSpace)
{
    GraphicsTestPlayerSettings player;
    LightmapSettings& settings = MakeSettings();
    const Vector4f kind0(1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(settings.GetLightmapDecodeValues(), kind0) << "no lightmaps";
    settings.m_Lightmaps.push_back(LightmapData());
    // An entry whose lightmap reference resolves to nothing is treated like an empty list, so the
    // caller gets the same neutral values.
    EXPECT_EQ(settings.GetLightmapDecodeValues(), kind0) << "a reference to nothing";

    Texture2D& lightmap = Make<Texture2D>();
    lightmap.SetLightmapFormat(2);
    lightmap.SetColorSpaceNoApply(1);
    settings.m_Lightmaps[0].m_Lightmap = PPtr<Texture2D>(&lightmap);
    player.colorSpace = kGammaColorSpace;
    EXPECT_EQ(settings.GetLightmapDecodeValues(), Vector4f(5.0f, 1.0f, 0.0f, 1.0f));
    player.colorSpace = kLinearColorSpace;
    // In linear space the multiplier is 5 raised to 2.2, about 34.493, with 2.2 as the exponent.
    // This needs both the linear player setting and a lightmap with colour space 1; if either is
    // missing the result is the plain 5 and 1.
    EXPECT_EQ(settings.GetLightmapDecodeValues(), Vector4f(34.493244f, 2.2f, 0.0f, 1.0f));
    lightmap.SetColorSpaceNoApply(0);
    EXPECT_EQ(settings.GetLightmapDecodeValues(), Vector4f(5.0f, 1.0f, 0.0f, 1.0f));

    struct Row
    {
        int32_t format;
        int32_t colorSpace;
        Vector4f expected;
    };
    // The format picks the first component, 1 for RGB9e5 and 5 for RGBA32. The colour space picks
    // the second, 1 / 2.2 = 0.45454547 in gamma and 1 in linear.
    const Row rows[] = {
        {kTexFormatRGB9e5Float, kGammaColorSpace, {1.0f, 0.45454547f, 0.0f, 0.0f}},
        {kTexFormatRGB9e5Float, kLinearColorSpace, {1.0f, 1.0f, 0.0f, 0.0f}},
        {kTexFormatRGBA32, kGammaColorSpace, {5.0f, 0.45454547f, 0.0f, 0.0f}},
        {kTexFormatRGBA32, kLinearColorSpace, {5.0f, 1.0f, 0.0f, 0.0f}},
    };
    // The output format is a global, so it is put back after the loop. The loop uses EXPECT, which
    // carries on after a failure, so a wrong row cannot skip the restore.
    const int32_t previous = gGIOutputFormat;
    for (const Row& row : rows)
    {
        gGIOutputFormat = row.format;
        player.colorSpace = row.colorSpace;
        EXPECT_EQ(LightmapSettings::GetRealtimeLightmapDecodeValues(), row.expected)
            << row.format << " " << row.colorSpace;
    }
    gGIOutputFormat = previous;
}

TEST(LightmapSettings, TheRealtimeEnvironmentNeedsRealtimeLightmapsAndNoBakedEnvironment)
{
    struct Row
    {
        bool realtime;
        uint32_t environment;
        bool baked;
        bool expected;
    };
    // The full truth table. Realtime lightmaps are required in every true row; beyond that, either
    // the environment mode is realtime or baked lightmaps are off. The fourth row is the subtle
    // one: a baked environment still counts as realtime when baking is disabled.
    const Row rows[] = {
        {true, kGIEnvironmentRealtime, true, true},   {true, kGIEnvironmentRealtime, false, true},
        {true, kGIEnvironmentBaked, true, false},     {true, kGIEnvironmentBaked, false, true},
        {false, kGIEnvironmentRealtime, true, false}, {false, kGIEnvironmentRealtime, false, false},
        {false, kGIEnvironmentBaked, true, false},    {false, kGIEnvironmentBaked, false, false},
    };
    for (const Row& row : rows)
    {
        GISettings settings;
        settings.m_EnableRealtimeLightmaps = row.realtime;
        settings.m_EnvironmentLightingMode = row.environment;
        settings.m_EnableBakedLightmaps = row.baked;
        EXPECT_EQ(UsesRealtimeEnvironmentLighting(settings), row.expected)
            << row.realtime << row.environment << row.baked;
    }
}

// --- scene loads --------------------------------------------------------------------------------

class LightmapSettingsSceneTest : public LightmapSettingsTest
{
protected:
    // The active settings: 3 lightmaps and a mapping of 2 systems in 2 atlases
    // (renderers 1000, 1002), owned by scene `active`.
    LightmapSettings& MakeCurrent(OmbraScene& active)
    {
        LightmapSettings& current = MakeActiveSettings();
        // Texture ids advance by 6 per set, so the three lightmaps start at 100, 106 and 112,
        // clear of the loaded scene's ids from 500.
        AddLightmaps(current, 3, 100);
        current.m_EnlightenSceneMapping = MakeMapping(MappingShape());
        // Gives the scene one range over all 3 lightmaps and one over both systems. The snapshot
        // is rebuilt next because AddLightmaps filled only the list.
        current.ResetAllSceneRanges(active.GetHandle());
        current.RebuildSharedLightmaps();
        return current;
    }

    // The settings a loaded scene brings: `lightmaps` sets and a mapping of
    // `systems` systems, one atlas each (renderers from 2000).
    LightmapSettings& MakeLoaded(int lightmaps, int systems, int32_t mode = kDirectionalLightmapsMode)
    {
        LightmapSettings& loaded = MakeSettings();
        AddLightmaps(loaded, lightmaps, 500);
        if (systems > 0)
        {
            MappingShape shape;
            shape.systems = systems;
            shape.firstRendererID = 2000;
            shape.seed = 2;
            loaded.m_EnlightenSceneMapping = MakeMapping(shape);
        }
        loaded.SetLightmapsMode(mode);
        return loaded;
    }

    // Installs itself as the GI module on construction and puts the previous one back on
    // destruction. As a member of the derived fixture it is destroyed before the base's startup
    // scope, so the module is restored while the engine is still up.
    RecordingGIRuntime runtime;
};

// The offsets are the current counts before the merge: 3 lightmaps and 2 atlases. So (0, 1)
// becomes (3, 3) and (1, 0) becomes (4, 2), while the special values 0xFFFE and 0xFFFF are not
// offset.
TEST_F(LightmapSettingsSceneTest, AnAdditiveLoadAppendsTheLoadedListsAndRebasesItsRenderers)
{
    OmbraScene& active = MakeScene(nullptr);
    LightmapSettings& current = MakeCurrent(active);
    OmbraScene& scene = MakeScene(nullptr);
    LightmapSettings& loaded = MakeLoaded(2, 1);
    MeshRenderer& lit = MakeRenderer(0, 1);
    MeshRenderer& unlit = MakeRenderer(0xFFFE, 0xFFFF);
    MeshRenderer& other = MakeRenderer(1, 0);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // The settings sit between the renderers on purpose: those queued before and after them must
    // both be re-based, so the result cannot depend on queue order.
    for (Object* object : {static_cast<Object*>(&lit), static_cast<Object*>(&loaded), static_cast<Object*>(&unlit),
                           static_cast<Object*>(&other)})
        queue.Add(*object);

    ReportCapture reports;
    InvokeSceneLoaded(scene, queue, 1);
    EXPECT_TRUE(reports.Reports().empty());
    EXPECT_EQ(StaticIndex(lit), 3);
    EXPECT_EQ(DynamicIndex(lit), 3);
    EXPECT_EQ(StaticIndex(unlit), 0xFFFE);
    EXPECT_EQ(DynamicIndex(unlit), 0xFFFF);
    EXPECT_EQ(StaticIndex(other), 4);
    EXPECT_EQ(DynamicIndex(other), 2);

    EXPECT_EQ(current.m_Lightmaps.size(), 5u);
    // Texture id 500 is the loaded scene's first set, which shows that its entries follow the
    // current ones and keep their order.
    EXPECT_EQ(current.m_Lightmaps[3].m_Lightmap.GetInstanceID(), 500);
    EXPECT_EQ(current.GetSharedData().GetBakedLightmapCount(), 5u);
    EXPECT_EQ(Ranges(current.m_LightmapSceneRanges),
              (std::vector<SceneRange>{{active.GetHandle(), 0, 3}, {scene.GetHandle(), 3, 2}}));
    const EnlightenSceneMapping& mapping = current.m_EnlightenSceneMapping;
    EXPECT_EQ(Ranges(mapping.m_SceneRanges),
              (std::vector<SceneRange>{{active.GetHandle(), 0, 2}, {scene.GetHandle(), 2, 1}}));
    EXPECT_EQ(mapping.m_SystemAtlases.size(), 3u);
    EXPECT_NE(mapping.FindRendererInformation(2000), nullptr);
    EXPECT_EQ(loaded.m_EnlightenSceneMapping.m_SceneRanges.size(), 1u) << "the loaded mapping got its own range";
    EXPECT_EQ(runtime.calls, (std::vector<std::string>{"LoadSceneSystems(" + std::to_string(scene.GetHandle()) + ")"}));
}

// Both offsets are 0 here, so the renderer's word stays 0 although the lists are merged. Load mode
// 5 shows that merging is not tied to the value 1.
TEST_F(LightmapSettingsSceneTest, AMergeIntoEmptySettingsLeavesTheIndicesAsTheyAre)
{
    LightmapSettings& current = MakeActiveSettings();
    OmbraScene& scene = MakeScene(nullptr);
    LightmapSettings& loaded = MakeLoaded(1, 1);
    MeshRenderer& lit = MakeRenderer(0, 0);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(loaded);
    queue.Add(lit);
    InvokeSceneLoaded(scene, queue, 5);
    EXPECT_EQ(lit.GetLightmapIndexWord(), 0u);
    EXPECT_EQ(current.m_Lightmaps.size(), 1u);
    EXPECT_TRUE(current.m_EnlightenSceneMapping.HasSystems());
}

TEST_F(LightmapSettingsSceneTest, ADifferentModeIsWarnedOfAndTheCurrentOneStays)
{
    struct Row
    {
        int32_t loadedMode;
        const char* message;
    };
    // Mode 3 has no name of its own, so the message falls back to printing the number.
    const Row rows[] = {
        {kNonDirectionalLightmapsMode,
         "The loaded level has a different lightmaps mode than the current one. Current: Directional. Loaded: "
         "Non-Directional. Will use: Directional."},
        {3,
         "The loaded level has a different lightmaps mode than the current one. Current: Directional. Loaded: Mode 3. "
         "Will use: Directional."},
    };
    OmbraScene& active = MakeScene(nullptr);
    LightmapSettings& current = MakeCurrent(active);
    for (const Row& row : rows)
    {
        OmbraScene& scene = MakeScene(nullptr);
        LightmapSettings& loaded = MakeLoaded(1, 0, row.loadedMode);
        AwakeFromLoadQueue queue(kMemTempAlloc);
        queue.Add(loaded);
        // A new capture for each row, so the count of one report belongs to that load alone.
        ReportCapture reports;
        InvokeSceneLoaded(scene, queue, 1);
        ASSERT_EQ(reports.Reports().size(), 1u) << row.loadedMode;
        EXPECT_EQ(reports.Reports()[0].message, row.message);
        EXPECT_EQ(reports.Reports()[0].mode & kModeWarning, kModeWarning);
        EXPECT_EQ(current.GetLightmapsMode(), kDirectionalLightmapsMode);
    }
    // The mismatch only warns and does not stop the merge: 3 lightmaps plus one from each of the
    // two loads makes 5.
    EXPECT_EQ(current.m_Lightmaps.size(), 5u);
}

TEST_F(LightmapSettingsSceneTest, AMergePastALimitIsReportedBeforeAnyRenderersMove)
{
    struct Row
    {
        const char* name;
        int currentLightmaps;
        int currentAtlases;
        const char* message;
    };
    // Each load brings one lightmap and one atlas, so each row goes over exactly one limit, at
    // 65534. The atlas row proves that both limits are checked before either list grows, since its
    // lightmaps would have fitted.
    const Row rows[] = {
        {"lightmaps", 65533, 1, "Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. "},
        {"atlases", 1, 65533,
         "Can't append 1 system atlases, since that would exceed the 65533 system atlases limit. "},
    };
    for (const Row& row : rows)
    {
        LightmapSettings& current = MakeActiveSettings();
        AddLightmaps(current, row.currentLightmaps);
        MappingShape shape;
        shape.systems = 1;
        current.m_EnlightenSceneMapping = MakeMapping(shape);
        // Pads the atlas list with copies of the first atlas to reach the limit without building
        // thousands of systems; the mapping still holds a single system.
        while (int(current.m_EnlightenSceneMapping.m_SystemAtlases.size()) < row.currentAtlases)
            current.m_EnlightenSceneMapping.m_SystemAtlases.push_back(
                current.m_EnlightenSceneMapping.m_SystemAtlases[0]);
        OmbraScene& scene = MakeScene(nullptr);
        LightmapSettings& loaded = MakeLoaded(1, 1);
        MeshRenderer& lit = MakeRenderer(0, 0);
        AwakeFromLoadQueue queue(kMemTempAlloc);
        queue.Add(loaded);
        queue.Add(lit);

        ReportCapture reports;
        InvokeSceneLoaded(scene, queue, 1);
        ASSERT_EQ(reports.Reports().size(), 1u) << row.name;
        EXPECT_EQ(reports.Reports()[0].message, row.message) << row.name;
        EXPECT_EQ(lit.GetLightmapIndexWord(), 0u) << row.name << ": nothing was re-based";
        EXPECT_EQ(int(current.m_Lightmaps.size()), row.currentLightmaps) << row.name;
        EXPECT_EQ(current.m_EnlightenSceneMapping.m_Systems.size(), 1u) << row.name;
        EXPECT_TRUE(current.m_LightmapSceneRanges.empty()) << row.name;
    }
}

TEST_F(LightmapSettingsSceneTest, ALoadedMappingDamagedSinceItWasReadIsRefusedAndTheLightmapsStillMerge)
{
    LightmapSettings& current = MakeActiveSettings();
    OmbraScene& scene = MakeScene(nullptr);
    LightmapSettings& loaded = MakeLoaded(2, 2);
    // The mapping has only 2 systems, so an atlas whose first system is 7 points past the end. The
    // damage is done after the mapping was built, so the merge itself has to detect it.
    loaded.m_EnlightenSceneMapping.m_SystemAtlases[1].firstSystemId = 7;
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(loaded);
    ReportCapture reports;
    InvokeSceneLoaded(scene, queue, 1);
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].message,
              "The lightmap settings' scene mapping is damaged (an atlas names a first system that does not exist): "
              "its realtime GI systems are ignored.");
    // The report carries the id of the loaded settings, which hold the damage, not that of the
    // active ones.
    EXPECT_EQ(reports.Reports()[0].instanceID, loaded.GetInstanceID());
    EXPECT_EQ(current.m_Lightmaps.size(), 2u);
    EXPECT_FALSE(current.m_EnlightenSceneMapping.HasSystems());
    EXPECT_TRUE(current.m_EnlightenSceneMapping.m_SceneRanges.empty());
    EXPECT_FALSE(loaded.m_EnlightenSceneMapping.HasSystems()) << "it counts as empty from then on";
}

TEST_F(LightmapSettingsSceneTest, ALoadThatMakesTheSceneActiveGivesItEveryBlock)
{
    OmbraScene& scene = MakeScene(nullptr);
    LightmapSettings& current = MakeActiveSettings();
    AddLightmaps(current, 2);
    MappingShape shape;
    shape.systems = 3;
    current.m_EnlightenSceneMapping = MakeMapping(shape);
    MeshRenderer& lit = MakeRenderer(1, 1);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // The active settings are themselves the object in the queue, so there is nothing to merge.
    // One range per list, from 0 to its end, goes to the scene, and the renderer's indices are
    // already right.
    queue.Add(current);
    queue.Add(lit);
    InvokeSceneLoaded(scene, queue, 0);
    EXPECT_EQ(Ranges(current.m_LightmapSceneRanges), (std::vector<SceneRange>{{scene.GetHandle(), 0, 2}}));
    EXPECT_EQ(Ranges(current.m_EnlightenSceneMapping.m_SceneRanges),
              (std::vector<SceneRange>{{scene.GetHandle(), 0, 3}}));
    EXPECT_EQ(lit.GetLightmapIndexWord(), 0x10001u);
    EXPECT_EQ(current.m_Lightmaps.size(), 2u);
}

TEST_F(LightmapSettingsSceneTest, TheGIRuntimeHearsOfEveryLoadEvenWithoutSettings)
{
    OmbraScene& scene = MakeScene(nullptr);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    const std::string call = "LoadSceneSystems(" + std::to_string(scene.GetHandle()) + ")";
    // The GI runtime must be told even when there are no settings to merge into.
    InvokeSceneLoaded(scene, queue, 1);  // no settings installed at all
    LightmapSettings& current = MakeActiveSettings();
    MeshRenderer& lit = MakeRenderer(0, 0);
    queue.Add(lit);
    AddLightmaps(current, 1);
    current.m_EnlightenSceneMapping = MakeMapping(MappingShape());
    // The queue now holds a renderer but no settings, so nothing is appended or re-based and the
    // existing lightmap gets no range; the runtime is still told.
    InvokeSceneLoaded(scene, queue, 1);  // a scene without settings of its own
    EXPECT_EQ(runtime.calls, (std::vector<std::string>{call, call}));
    EXPECT_EQ(lit.GetLightmapIndexWord(), 0u);
    EXPECT_EQ(current.m_Lightmaps.size(), 1u);
    EXPECT_TRUE(current.m_LightmapSceneRanges.empty());
}

// --- scene unloads --------------------------------------------------------------------------------

class LightmapSettingsUnloadTest : public LightmapSettingsSceneTest
{
protected:
    // Three scenes merged into the active settings: 2, 3 and 1 lightmaps,
    // 2, 1 and 1 systems (one atlas each); each scene with a renderer at its
    // last lightmap and its last atlas.
    void SetUp() override
    {
        LightmapSettingsSceneTest::SetUp();
        current = &MakeActiveSettings();
        const int lightmaps[] = {2, 3, 1};
        const int systems[] = {2, 1, 1};
        for (int s = 0; s < 3; ++s)
        {
            scenes[s] = &MakeScene(nullptr);
            MappingShape shape;
            shape.systems = systems[s];
            // Renderer ids start at 1000, 2000 and 3000, so the three mappings share none.
            shape.firstRendererID = 1000 * (s + 1);
            shape.seed = uint64_t(s + 1);
            dynamic_array<LightmapData> sets(size_t(lightmaps[s]), LightmapData());
            // Both last indices must be worked out before the appends, while the sizes are still
            // those of the earlier scenes. The (static, dynamic) pairs come out as (1, 1), (4, 2)
            // and (5, 3).
            const uint16_t lastLightmap = uint16_t(current->m_Lightmaps.size() + sets.size() - 1);
            const uint16_t lastAtlas =
                uint16_t(current->m_EnlightenSceneMapping.m_SystemAtlases.size() + systems[s] - 1);
            ASSERT_TRUE(current->AppendLightmaps(scenes[s]->GetHandle(), sets));
            ASSERT_TRUE(
                current->m_EnlightenSceneMapping.AppendSceneMapping(scenes[s]->GetHandle(), MakeMapping(shape)));
            renderers[s] = &MakeRenderer(lastLightmap, lastAtlas);
        }
    }

    // Returns the packed words in scene order, dynamic index in the upper 16 bits, so one
    // comparison shows which renderers moved: (4, 2) reads 0x20004.
    std::vector<uint32_t> Words() const
    {
        std::vector<uint32_t> words;
        for (const MeshRenderer* renderer : renderers)
            words.push_back(renderer->GetLightmapIndexWord());
        return words;
    }

    LightmapSettings* current = nullptr;
    OmbraScene* scenes[3] = {};
    MeshRenderer* renderers[3] = {};
};

TEST_F(LightmapSettingsUnloadTest, UnloadingTheMiddleSceneMovesOnlyTheLaterRenderers)
{
    EXPECT_EQ(Words(), (std::vector<uint32_t>{0x10001u, 0x20004u, 0x30005u}));
    GetGlobalCallbacks().didUnloadScene.Invoke(scenes[1]);
    // The last scene's renderer: static 5 - 3, dynamic 3 - 1; the middle
    // one's pointed into the removed blocks and is left as it was.
    EXPECT_EQ(Words(), (std::vector<uint32_t>{0x10001u, 0x20004u, 0x20002u}));
    EXPECT_EQ(current->m_Lightmaps.size(), 3u);
    EXPECT_EQ(Ranges(current->m_LightmapSceneRanges),
              (std::vector<SceneRange>{{scenes[0]->GetHandle(), 0, 2}, {scenes[2]->GetHandle(), 2, 1}}));
    EXPECT_EQ(current->m_EnlightenSceneMapping.m_SceneRanges.size(), 2u);
    // The runtime is synchronised once, because the mapping lost a range.
    EXPECT_EQ(runtime.calls, (std::vector<std::string>{"SyncWithSceneMapping()"}));
}

// No block follows the removed one, so no index shifts. The unloaded scene's own renderer also
// keeps 0x30005, although the lists have shrunk from 6 lightmaps to 5 and from 4 systems to 3.
TEST_F(LightmapSettingsUnloadTest, UnloadingTheLastSceneMovesNoRenderer)
{
    GetGlobalCallbacks().didUnloadScene.Invoke(scenes[2]);
    EXPECT_EQ(Words(), (std::vector<uint32_t>{0x10001u, 0x20004u, 0x30005u}));
    EXPECT_EQ(current->m_Lightmaps.size(), 5u);
    EXPECT_EQ(current->m_EnlightenSceneMapping.m_Systems.size(), 3u);
}

TEST_F(LightmapSettingsUnloadTest, RenderersOfAssetFilesAndScenesWithNothingMergedStayAsTheyAre)
{
    renderers[2]->SetIsPersistent(true);
    OmbraScene& unrelated = MakeScene(nullptr);
    GetGlobalCallbacks().didUnloadScene.Invoke(&unrelated);
    EXPECT_TRUE(runtime.calls.empty()) << "the mapping held no range of that scene";
    GetGlobalCallbacks().didUnloadScene.Invoke(scenes[0]);
    // Scene 0 held 2 lightmaps and 2 atlases. Its own renderer pointed into them and stays put,
    // the second goes from (4, 2) to (2, 0), and the third would have become (3, 1) but is
    // persistent and so is skipped.
    EXPECT_EQ(Words(), (std::vector<uint32_t>{0x10001u, 0x00002u, 0x30005u}));
    renderers[2]->SetIsPersistent(false);
}

// --- the active scene --------------------------------------------------------------------------

TEST_F(LightmapSettingsTest, TheNewActiveSceneTakesOverTheListsButKeepsItsOwnSettings)
{
    LightmapSettings& previous = MakeSettings();
    AddLightmaps(previous, 2, 100);
    previous.m_LightProbes = PPtr<Object>(77);
    previous.m_EnlightenSceneMapping = MakeMapping(MappingShape());
    previous.ResetAllSceneRanges(3);
    // Realtime entries are set directly on the shared data, with no list behind them, so the
    // change of scene has to carry them over separately from the baked sets.
    const LightmapTextureEntry triples[] = {{1, 2, 3}, {4, 5, 6}};
    previous.SetRealtimeLightmaps(triples, 2);

    LightmapSettings& next = MakeSettings();
    // These values differ from the ones in `previous`, so copying the whole object instead of just
    // the lists would show in the last three checks.
    next.m_GISettings.m_BounceScale = 2.5f;
    next.m_ShadowMaskMode = 1;
    next.SetLightmapsMode(kNonDirectionalLightmapsMode);
    OmbraScene& from = MakeScene(&previous);
    OmbraScene& to = MakeScene(&next);

    // The first two calls must leave `next` untouched: one has no scene to hand over to, the other
    // has a previous scene without settings to take from.
    GetGlobalCallbacks().activeSceneChanged.Invoke(&from, nullptr);            // no new scene: nothing
    GetGlobalCallbacks().activeSceneChanged.Invoke(&MakeScene(nullptr), &to);  // no previous settings: nothing
    EXPECT_TRUE(next.m_Lightmaps.empty());

    GetGlobalCallbacks().activeSceneChanged.Invoke(&from, &to);
    EXPECT_EQ(next.m_LightProbes.GetInstanceID(), 77);
    ASSERT_EQ(next.m_Lightmaps.size(), 2u);
    EXPECT_EQ(next.m_Lightmaps[1].m_Lightmap.GetInstanceID(), 106);
    EXPECT_EQ(Ranges(next.m_LightmapSceneRanges), Ranges(previous.m_LightmapSceneRanges));
    EXPECT_EQ(Ranges(next.m_EnlightenSceneMapping.m_SceneRanges), (std::vector<SceneRange>{{3, 0, 2}}));
    // Compares pointers: the lookup must lead into the renderer array of `next`, not back into
    // that of `previous`, which may be destroyed independently.
    EXPECT_EQ(next.m_EnlightenSceneMapping.FindRendererInformation(1002), &next.m_EnlightenSceneMapping.m_Renderers[1]);
    EXPECT_EQ(next.GetSharedData().GetBakedLightmapCount(), 2u);
    ASSERT_EQ(next.GetSharedData().GetRealtimeLightmapCount(), 2u);
    EXPECT_EQ(next.GetSharedData().GetRealtimeLightmaps()[1].shadowMask, 6);
    EXPECT_EQ(next.m_GISettings.m_BounceScale, 2.5f);
    EXPECT_EQ(next.m_ShadowMaskMode, 1);
    EXPECT_EQ(next.GetLightmapsMode(), 0);
}
}  // namespace lightmap_settings_manager_tests
