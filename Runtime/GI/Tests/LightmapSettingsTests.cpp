// The lightmap settings' stored form: the manager-table accessor, the type
// tree and the sizes of its records, reading back what was written (in both
// byte orders), the stored environment mode, older versions through the
// checked read, a damaged mapping, and the reference-remapping pass (its
// order, the copy of the shared block when it writes back, the lookup after).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GI/Tests/LightmapSettingsTestSupport.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"

namespace lightmap_settings_tests
{
using namespace lightmap_settings_test;
using object_transfer_test::Remapper;

// Two builders feed the tests here: MakeWithReferences gives a small object whose reference ids
// are known one by one, for the remapping tests, and MakeFull gives one whose fields differ enough
// to show a lost or swapped value after a round trip. Remap runs the reference pass and
// ExpectSameStoredFields compares two objects field by field.
class LightmapSettingsStoredFormTest : public LightmapSettingsTest
{
protected:
    // Settings with renderers 11 and 12 in one system, light probes 20 and
    // `lightmaps` sets of textures (10 x set + 21, 22, 23).
    LightmapSettings& MakeWithReferences(int lightmaps)
    {
        LightmapSettings& settings = Make<LightmapSettings>();
        MappingShape shape;
        shape.systems = 1;
        shape.renderersPerSystem = 2;
        // MakeMapping hands out the ids 1000 and 1002 here and builds the lookup for them. Both
        // ids are replaced just below, so the lookup has to be rebuilt afterwards or it would
        // still answer for the old ones.
        settings.m_EnlightenSceneMapping = MakeMapping(shape);
        settings.m_EnlightenSceneMapping.m_Renderers[0].renderer = PPtr<Object>(11);
        settings.m_EnlightenSceneMapping.m_Renderers[1].renderer = PPtr<Object>(12);
        settings.m_EnlightenSceneMapping.RebuildRendererLookup();
        settings.m_LightProbes = PPtr<Object>(20);
        for (int set = 0; set < lightmaps; ++set)
        {
            LightmapData data;
            // Set 0 gets 21, 22, 23 and set 1 gets 31, 32, 33, so an id seen by the remapper tells
            // both its set and its slot.
            data.m_Lightmap = PPtr<Texture2D>(10 * set + 21);
            data.m_DirLightmap = PPtr<Texture2D>(10 * set + 22);
            data.m_ShadowMask = PPtr<Texture2D>(10 * set + 23);
            settings.m_Lightmaps.push_back(data);
        }
        return settings;
    }

    // Settings with something in every field.
    LightmapSettings& MakeFull()
    {
        LightmapSettings& settings = MakeSettings();
        // This shape gives ten renderer records and two atlases, the second starting at system 3.
        // The 2 x 1 terrain takes systems 0 and 1, whose four records all name renderer 1000;
        // systems 2 to 4 then use 1002 to 1012, one id per record.
        MappingShape shape;
        shape.systems = 5;
        shape.renderersPerSystem = 2;
        shape.systemsPerAtlas = 3;
        shape.probeSets = 2;
        shape.chunksInX = 2;
        shape.chunksInY = 1;
        settings.m_EnlightenSceneMapping = MakeMapping(shape);
        settings.m_LightProbes = PPtr<Object>(20);
        AddLightmaps(settings, 2, 100);
        settings.SetLightmapsMode(kNonDirectionalLightmapsMode);
        // The baked environment is paired with baked lightmaps switched on. With them off, writing
        // would store the realtime mode instead and the comparison after reading would fail.
        settings.m_GISettings = GISettings{0.5f, 2.0f, 1.5f, 0.25f, kGIEnvironmentBaked, true, false};
        settings.m_ShadowMaskMode = 1;
        return settings;
    }

    // Runs the settings through a reference-remapping transfer that asks the remapper about each
    // reference it meets. With writeBack false the answers are dropped and the pass only visits;
    // with true they replace the stored references.
    static void Remap(LightmapSettings& settings, Remapper& remapper, bool writeBack)
    {
        PPtrRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&remapper);
        settings.VirtualTransfer(transfer);
    }

    // Expects `written` to come from MakeFull: the second atlas, the second lightmap set and the
    // first terrain chunk are indexed directly, and equal sizes alone would not prove that they
    // exist.
    static void ExpectSameStoredFields(const LightmapSettings& read, const LightmapSettings& written)
    {
        const EnlightenSceneMapping& a = read.m_EnlightenSceneMapping;
        const EnlightenSceneMapping& b = written.m_EnlightenSceneMapping;
        // The sizes use ASSERT because the loop indexes both arrays by the same i. A failed ASSERT
        // leaves only this helper, so the calling test carries on with its next statement.
        ASSERT_EQ(a.m_Renderers.size(), b.m_Renderers.size());
        for (size_t i = 0; i < a.m_Renderers.size(); ++i)
        {
            EXPECT_EQ(a.m_Renderers[i].renderer, b.m_Renderers[i].renderer) << i;
            EXPECT_EQ(a.m_Renderers[i].dynamicLightmapSTInSystem, b.m_Renderers[i].dynamicLightmapSTInSystem) << i;
            EXPECT_EQ(a.m_Renderers[i].systemId, b.m_Renderers[i].systemId) << i;
            EXPECT_EQ(a.m_Renderers[i].instanceHash, b.m_Renderers[i].instanceHash) << i;
        }
        ASSERT_EQ(a.m_Systems.size(), b.m_Systems.size());
        for (size_t i = 0; i < a.m_Systems.size(); ++i)
        {
            EXPECT_EQ(a.m_Systems[i].rendererIndex, b.m_Systems[i].rendererIndex) << i;
            EXPECT_EQ(a.m_Systems[i].atlasIndex, b.m_Systems[i].atlasIndex) << i;
            EXPECT_EQ(a.m_Systems[i].atlasOffsetX, b.m_Systems[i].atlasOffsetX) << i;
            EXPECT_EQ(a.m_Systems[i].inputSystemHash, b.m_Systems[i].inputSystemHash) << i;
            EXPECT_EQ(a.m_Systems[i].radiositySystemHash, b.m_Systems[i].radiositySystemHash) << i;
        }
        // Copying both arrays into std::vector lets one comparison cover the length and every
        // hash.
        EXPECT_EQ(std::vector<Hash128>(a.m_Probesets.begin(), a.m_Probesets.end()),
                  std::vector<Hash128>(b.m_Probesets.begin(), b.m_Probesets.end()));
        ASSERT_EQ(a.m_SystemAtlases.size(), b.m_SystemAtlases.size());
        EXPECT_EQ(a.m_SystemAtlases[1].atlasHash, b.m_SystemAtlases[1].atlasHash);
        EXPECT_EQ(a.m_SystemAtlases[1].firstSystemId, b.m_SystemAtlases[1].firstSystemId);
        ASSERT_EQ(a.m_TerrainChunks.size(), 1u);
        EXPECT_EQ(a.m_TerrainChunks[0].numChunksInX, b.m_TerrainChunks[0].numChunksInX);
        EXPECT_EQ(read.m_LightProbes, written.m_LightProbes);
        ASSERT_EQ(read.m_Lightmaps.size(), written.m_Lightmaps.size());
        EXPECT_EQ(read.m_Lightmaps[1].m_ShadowMask, written.m_Lightmaps[1].m_ShadowMask);
        EXPECT_EQ(read.GetLightmapsMode(), written.GetLightmapsMode());
        EXPECT_EQ(read.m_GISettings.m_AlbedoBoost, written.m_GISettings.m_AlbedoBoost);
        EXPECT_EQ(read.m_GISettings.m_EnvironmentLightingMode, written.m_GISettings.m_EnvironmentLightingMode);
        EXPECT_EQ(read.m_GISettings.m_EnableRealtimeLightmaps, written.m_GISettings.m_EnableRealtimeLightmaps);
        EXPECT_EQ(read.m_ShadowMaskMode, written.m_ShadowMaskMode);
    }
};

// The accessor must follow the manager table: null while the entry is empty, the registered object
// once it is set, and null again after it is cleared.
TEST_F(LightmapSettingsStoredFormTest, TheAccessorReadsManagerEntry27)
{
    EXPECT_EQ(GetLightmapSettings(), nullptr);
    LightmapSettings& settings = Make<LightmapSettings>();
    SetGameManager(ManagerIndex::LightmapSettings, &settings);
    EXPECT_EQ(GetLightmapSettings(), &settings);
    // Clearing the entry shows that the accessor keeps no pointer of its own, and leaves the table
    // without a pointer to this test's object.
    SetGameManager(ManagerIndex::LightmapSettings, nullptr);
    EXPECT_EQ(GetLightmapSettings(), nullptr);
}

// The tree as "type name size metaFlags", versions other than 1 ("v2") and
// "align" where padding follows; the insides of the shared forms (references,
// hashes, vectors: the serialization's own) are left out.
std::string ShapeWithoutSharedForms(const TypeTree& tree)
{
    std::string shape;
    // Holds the level of the shared form whose children are being left out, or -1 when nothing is
    // skipped. The root has level 0, so 0 could not serve as the "none" value.
    int skipBelow = -1;
    for (const TypeTreeNode& node : tree.GetNodes())
    {
        // Nodes come parent first, so everything deeper than the shared form belongs to it, and
        // the first node at its level or above ends the skip. For `renderer` at level 5, its
        // children at level 6 are dropped and `dynamicLightmapSTInSystem`, again at level 5, is
        // printed.
        if (skipBelow >= 0 && node.m_Level > skipBelow)
            continue;
        skipBelow = -1;
        // A std::string allows comparison by content and the prefix test below: rfind with
        // position 0 can match only at the start, so PPtr<Object> and PPtr<Texture2D> are both
        // recognised.
        const std::string type = tree.GetNameAt(node.m_Type);
        shape.append(size_t(node.m_Level) * 2, ' ');
        shape += type + " " + tree.GetNameAt(node.m_Name) + " " + std::to_string(node.m_ByteSize);
        // Flags are printed in decimal, so 0x8000 appears in the expected text as 32768, 0x4000 as
        // 16384 and 0x200000 as 2097152.
        if (node.m_MetaFlag != 0)
            shape += " flags " + std::to_string(node.m_MetaFlag);
        if (node.m_Version != 1)
            shape += " v" + std::to_string(node.m_Version);
        if ((node.m_MetaFlag & kAlignBytesFlag) != 0)
            shape += " align";
        shape += "\n";
        if (type == "Hash128" || type == "Vector4f" || type.rfind("PPtr<", 0) == 0)
            skipBelow = node.m_Level;
    }
    return shape;
}

// Adding, renaming or moving a stored field changes this text. A size of -1 marks a node whose
// length depends on an array inside it; fixed records show the sum of their fields, such as 12 +
// 16 + 4 + 16 = 48 for a renderer record. Padding is not counted: GISettings shows 5 x 4 + 2 = 22
// although it takes 24 bytes when written.
TEST_F(LightmapSettingsStoredFormTest, TheTypeTreeListsEveryFieldInStoredOrder)
{
    // 0x8000: a descendant is followed by padding; 0x4000: padding follows;
    // 0x200000: a vector written in flow style.
    const char* const expected = R"(LightmapSettings Base -1 flags 32768 v9
  EnlightenSceneMapping m_EnlightenSceneMapping -1
    vector m_Renderers -1
      Array Array -1
        int size 4
        EnlightenRendererInformation data 48
          PPtr<Object> renderer 12
          Vector4f dynamicLightmapSTInSystem 16 flags 2097152
          int systemId 4
          Hash128 instanceHash 16
    vector m_Systems -1
      Array Array -1
        int size 4
        EnlightenSystemInformation data 52
          unsigned int rendererIndex 4
          unsigned int rendererSize 4
          int atlasIndex 4
          int atlasOffsetX 4
          int atlasOffsetY 4
          Hash128 inputSystemHash 16
          Hash128 radiositySystemHash 16
    vector m_Probesets -1
      Array Array -1
        int size 4
        Hash128 data 16
    vector m_SystemAtlases -1
      Array Array -1
        int size 4
        EnlightenSystemAtlasInformation data 24
          int atlasSize 4
          Hash128 atlasHash 16
          int firstSystemId 4
    vector m_TerrainChunks -1
      Array Array -1
        int size 4
        EnlightenTerrainChunksInformation data 12
          int firstSystemId 4
          int numChunksInX 4
          int numChunksInY 4
  PPtr<LightProbes> m_LightProbes 12
  vector m_Lightmaps -1
    Array Array -1
      int size 4
      LightmapData data 36 v2
        PPtr<Texture2D> m_Lightmap 12
        PPtr<Texture2D> m_DirLightmap 12
        PPtr<Texture2D> m_ShadowMask 12
  int m_LightmapsMode 4 flags 16384 align
  GISettings m_GISettings 22 flags 32768 v2
    float m_BounceScale 4
    float m_IndirectOutputScale 4
    float m_AlbedoBoost 4
    float m_TemporalCoherenceThreshold 4
    unsigned int m_EnvironmentLightingMode 4
    bool m_EnableBakedLightmaps 1
    bool m_EnableRealtimeLightmaps 1 flags 16384 align
  int m_ShadowMaskMode 4
)";
    // Settings with empty arrays are enough, since the tree describes the element type under each
    // Array node even when no element is stored.
    LightmapSettings& settings = MakeSettings();
    EXPECT_EQ(ShapeWithoutSharedForms(object_transfer_test::TreeOf(settings)), expected);
}

// Writes each record alone and compares its byte count with a fixed number, so a field of another
// width shows up here even when reading and writing still agree with each other.
// Default-constructed records will do, because none of them holds an array.
TEST_F(LightmapSettingsStoredFormTest, EveryRecordHasItsFixedBinarySize)
{
    EnlightenRendererInformation renderer;
    EnlightenSystemInformation system;
    EnlightenSystemAtlasInformation atlas;
    EnlightenTerrainChunksInformation chunks;
    LightmapData lightmap;
    GISettings gi;
    struct Row
    {
        const char* name;
        size_t bytes;
        size_t expected;
    };
    const Row rows[] = {
        {"EnlightenRendererInformation", object_transfer_test::Write(renderer).size(), 48},
        {"EnlightenSystemInformation", object_transfer_test::Write(system).size(), 52},
        {"EnlightenSystemAtlasInformation", object_transfer_test::Write(atlas).size(), 24},
        {"EnlightenTerrainChunksInformation", object_transfer_test::Write(chunks).size(), 12},
        {"LightmapData", object_transfer_test::Write(lightmap).size(), 36},
        {"GISettings (with its final padding)", object_transfer_test::Write(gi).size(), 24},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.bytes, row.expected) << row.name;

    // A new object: five empty arrays, a reference, an empty array, the mode,
    // the GI settings and the shadow-mask mode.
    LightmapSettings& settings = MakeSettings();
    // Each empty array still writes its 4-byte count, so the sum is 68 bytes. The mode field asks
    // for alignment but already ends on a multiple of 4 and adds nothing.
    EXPECT_EQ(object_transfer_test::Write(settings).size(), 5 * 4 + 12 + 4 + 4 + 24 + 4u);
}

// Writes the full settings once per byte order and reads them back in two ways: with the plain
// reader for that order, and with the checked read, which is given a type tree beside the bytes.
TEST_F(LightmapSettingsStoredFormTest, WhatIsWrittenReadsBackInBothByteOrders)
{
    LightmapSettings& written = MakeFull();
    for (uint32_t flags : {0u, uint32_t(kSwapEndianess)})
    {
        const dynamic_array<uint8_t> bytes = object_transfer_test::Write(written, flags);
        // Each pass reads into a new object, so a field the reader missed cannot pass by keeping a
        // value from the pass before.
        LightmapSettings& read = MakeSettings();
        if (flags == 0)
            object_transfer_test::Read<BinaryReadTransfer>(read, bytes, flags);
        else
            object_transfer_test::Read<BinaryReadSwappedTransfer>(read, bytes, flags);
        ExpectSameStoredFields(read, written);
        // The lookup is rebuilt after reading.
        EXPECT_EQ(read.m_EnlightenSceneMapping.m_RendererLookup.size(),
                  written.m_EnlightenSceneMapping.m_RendererLookup.size());
        // Records 0 to 3 belong to the terrain and share id 1000, record 4 has 1002 and record 5
        // has 1004. Comparing addresses proves that the lookup points into the array just read and
        // not at an equal record elsewhere.
        EXPECT_EQ(read.m_EnlightenSceneMapping.FindRendererInformation(1004),
                  &read.m_EnlightenSceneMapping.m_Renderers[5]);

        // The same through the checked read against the current tree.
        LightmapSettings& checked = MakeSettings();
        object_transfer_test::CheckedRead(checked, object_transfer_test::TreeOf(written), bytes, flags);
        ExpectSameStoredFields(checked, written);
    }
}

// The replacement happens on the way out: with baked lightmaps off, a baked environment is written
// as realtime, while the object being written keeps its own value.
TEST_F(LightmapSettingsStoredFormTest, ABakedEnvironmentWithoutBakedLightmapsIsStoredAsRealtime)
{
    struct Row
    {
        uint32_t mode;
        bool baked;
        uint32_t stored;
    };
    const Row rows[] = {
        {kGIEnvironmentBaked, false, kGIEnvironmentRealtime},
        {kGIEnvironmentBaked, true, kGIEnvironmentBaked},
        {kGIEnvironmentRealtime, false, kGIEnvironmentRealtime},
    };
    for (const Row& row : rows)
    {
        LightmapSettings& settings = MakeSettings();
        settings.m_GISettings.m_EnvironmentLightingMode = row.mode;
        settings.m_GISettings.m_EnableBakedLightmaps = row.baked;
        // With empty arrays this is 68 bytes: the shadow-mask mode takes the last 4 and the GI
        // settings the 24 before it, starting at 40. Four floats precede the mode, which puts it
        // at 40 + 16 = 56.
        const dynamic_array<uint8_t> bytes = object_transfer_test::Write(settings);
        // The mode is the fifth word of the GI settings, 24 + 4 bytes before the end.
        EXPECT_EQ(object_transfer_test::ReadAt<uint32_t>(bytes, bytes.size() - 4 - 24 + 16), row.stored) << row.mode;
        EXPECT_EQ(settings.m_GISettings.m_EnvironmentLightingMode, row.mode) << "memory keeps the mode";
    }
}

// Older stored layouts: only what a row names is stored.
struct StoredLightmapData
{
    // The type string is that of the current record, so the tree made from this struct describes
    // an older LightmapData and not an unrelated type.
    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lightmap, "m_Lightmap");
        // Only the field name depends on the version; the bytes are two 12-byte references either
        // way. The name reaches the reader through the type tree, where the checked read matches
        // it.
        transfer.Transfer(indirect, version <= 1 ? "m_IndirectLightmap" : "m_DirLightmap");
    }
    int version = 1;
    PPtr<Texture2D> lightmap;
    PPtr<Texture2D> indirect;
};

// Stores a few of the GI fields. The stored switches are baked off and realtime on, and no test
// here changes them, so any other result after reading comes from a conversion.
struct StoredGISettings
{
    static const char* GetTypeString() { return "GISettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(bounceScale, "m_BounceScale");
        // A skipped field is missing from both the tree and the bytes, because both are produced
        // by this one method. That differs from storing false: version 1 with false reads as a
        // baked environment, and version 1 without the field as a realtime one.
        if (hasDynamicEnvironment)
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
        transfer.Transfer(baked, "m_EnableBakedLightmaps");
        transfer.Transfer(realtime, "m_EnableRealtimeLightmaps");
        // The record takes 8 bytes with or without the optional bool: 4 + 2 or 4 + 3, padded to
        // the next multiple of 4.
        transfer.Align();
    }
    int version = 1;
    float bounceScale = 3.0f;
    bool hasDynamicEnvironment = false;
    bool dynamicEnvironment = false;
    bool baked = false;
    bool realtime = true;
};

// Leaves out the scene mapping, the light probes and the shadow-mask mode. The checked read finds
// fields by name, so those members simply keep what the target object had.
struct StoredLightmapSettings
{
    static const char* GetTypeString() { return "LightmapSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lightmaps, "m_Lightmaps");
        transfer.Transfer(mode, "m_LightmapsMode");
        transfer.Align();
        transfer.Transfer(gi, "m_GISettings");
    }
    // Version 9 is read without conversion at this level, so a test that leaves the default can
    // look at older lightmap records alone.
    int version = 9;
    dynamic_array<StoredLightmapData> lightmaps;
    int32_t mode = 0;
    StoredGISettings gi;
};

// Each row stores a small layout under an old version number and reads it through its own type
// tree. The conversions of the settings and of the GI record depend on separate versions, which is
// why a row gives both.
TEST_F(LightmapSettingsStoredFormTest, OlderVersionsAreConvertedByTheCheckedRead)
{
    // The members up to dynamicEnvironment describe what is stored; the last four are the values
    // expected after reading. In particular, `baked` and `realtime` are results and are never
    // copied into the stored record.
    struct Row
    {
        const char* name;
        int version;
        int32_t storedMode;
        int giVersion;
        bool hasDynamicEnvironment;
        bool dynamicEnvironment;
        int32_t mode;
        uint32_t environment;
        bool baked;
        bool realtime;
    };
    // Version 1 ends with baked on and realtime off although the record stores the reverse. Stored
    // mode 2 becomes 1 at version 8 but stays 2 at version 9. The last three rows keep a baked
    // environment with baked lightmaps off, so reading does not apply the replacement that writing
    // does.
    const Row rows[] = {
        {"version 1: directional, baked on, realtime off", 1, 0, 1, true, false, 1, kGIEnvironmentBaked, true, false},
        {"version 2: directional whatever was stored", 2, 0, 1, true, true, 1, kGIEnvironmentRealtime, false, true},
        {"GI settings 1 without the flag: realtime environment", 5, 0, 1, false, false, 0, kGIEnvironmentRealtime,
         false, true},
        {"version 8 with mode 2: directional", 8, 2, 2, false, false, 1, kGIEnvironmentBaked, false, true},
        {"version 8 with mode 0 stays", 8, 0, 2, false, false, 0, kGIEnvironmentBaked, false, true},
        {"version 9 is read as stored", 9, 2, 2, false, false, 2, kGIEnvironmentBaked, false, true},
    };
    for (const Row& row : rows)
    {
        StoredLightmapSettings stored;
        stored.version = row.version;
        stored.mode = row.storedMode;
        stored.gi.version = row.giVersion;
        stored.gi.hasDynamicEnvironment = row.hasDynamicEnvironment;
        stored.gi.dynamicEnvironment = row.dynamicEnvironment;
        LightmapSettings& settings = MakeSettings();
        // Kept where nothing stores the environment (GI settings 2 without the field).
        settings.m_GISettings.m_EnvironmentLightingMode = kGIEnvironmentBaked;
        // Tree and bytes must come from the same object after all its fields are set, since the
        // version and the optional field decide what the tree says about the bytes.
        object_transfer_test::CheckedRead(settings, object_transfer_test::TreeOfValue(stored, "LightmapSettings"),
                                          object_transfer_test::Write(stored));
        EXPECT_EQ(settings.GetLightmapsMode(), row.mode) << row.name;
        EXPECT_EQ(settings.m_GISettings.m_EnvironmentLightingMode, row.environment) << row.name;
        EXPECT_EQ(settings.m_GISettings.m_EnableBakedLightmaps, row.baked) << row.name;
        EXPECT_EQ(settings.m_GISettings.m_EnableRealtimeLightmaps, row.realtime) << row.name;
        // The record stores 3.0 in every row, which shows that an ordinary field still arrives
        // when the fields around it are converted or absent.
        EXPECT_EQ(settings.m_GISettings.m_BounceScale, 3.0f) << row.name;
        EXPECT_EQ(settings.m_GISettings.m_AlbedoBoost, 1.0f) << row.name << ": a field not stored keeps its value";
    }
}

TEST_F(LightmapSettingsStoredFormTest, VersionOneLightmapsKeptTheDirectionalMapUnderItsOldName)
{
    StoredLightmapSettings stored;
    for (int version : {1, 2})
    {
        StoredLightmapData data;
        data.version = version;
        data.lightmap = PPtr<Texture2D>(31);
        // The two elements get 33 and 34, so each directional map can be traced to its element,
        // while both share the main lightmap 31.
        data.indirect = PPtr<Texture2D>(32 + version);
        stored.lightmaps.push_back(data);
    }
    LightmapSettings& settings = MakeSettings();
    object_transfer_test::CheckedRead(settings, object_transfer_test::TreeOfValue(stored, "LightmapSettings"),
                                      object_transfer_test::Write(stored));
    ASSERT_EQ(settings.m_Lightmaps.size(), 2u);
    EXPECT_EQ(settings.m_Lightmaps[0].m_Lightmap.GetInstanceID(), 31);
    EXPECT_EQ(settings.m_Lightmaps[0].m_DirLightmap.GetInstanceID(), 33);
    EXPECT_EQ(settings.m_Lightmaps[1].m_DirLightmap.GetInstanceID(), 34);
    // These records store no shadow mask, so the reference stays null.
    EXPECT_TRUE(settings.m_Lightmaps[1].m_ShadowMask.IsNull());
}

// The check after reading must give up the whole mapping at the first problem, with one report,
// and leave the rest of the settings usable.
TEST_F(LightmapSettingsStoredFormTest, ADamagedMappingIsReportedOnceAndDroppedWhileTheLightmapsStay)
{
    LightmapSettings& written = MakeFull();
    // With two renderers per system, records 2 and 3 belong to system 1. System 4 exists, so the
    // id is within range and only its disagreement with the holding system can be noticed.
    written.m_EnlightenSceneMapping.m_Renderers[3].systemId = 4;  // in system 1's block
    // A second problem, as the mapping has only five systems. The single report below names the
    // renderer record, which shows that one problem is enough to end the check.
    written.m_EnlightenSceneMapping.m_SystemAtlases[0].firstSystemId = 99;
    const dynamic_array<uint8_t> bytes = object_transfer_test::Write(written);

    // Created after the write and before the read, so the reports counted are those made while
    // reading.
    ReportCapture reports;
    LightmapSettings& read = MakeSettings();
    object_transfer_test::Read<BinaryReadTransfer>(read, bytes);
    ASSERT_EQ(reports.Reports().size(), 1u);
    EXPECT_EQ(reports.Reports()[0].message,
              "The lightmap settings' scene mapping is damaged (a renderer record names another system than the one "
              "holding it): its realtime GI systems are ignored.");
    // Masking before the comparison lets the report carry other mode bits as well.
    EXPECT_EQ(reports.Reports()[0].mode & kModeError, kModeError);
    EXPECT_EQ(reports.Reports()[0].instanceID, read.GetInstanceID());
    EXPECT_FALSE(read.m_EnlightenSceneMapping.HasSystems());
    EXPECT_TRUE(read.m_EnlightenSceneMapping.m_Renderers.empty());
    EXPECT_TRUE(read.m_EnlightenSceneMapping.m_RendererLookup.empty());
    // The probe sets were undamaged but go too: the mapping is dropped as a whole, never in part.
    EXPECT_TRUE(read.m_EnlightenSceneMapping.m_Probesets.empty());
    EXPECT_EQ(read.m_Lightmaps.size(), 2u);
}

// Fixes the order in which references are offered to the remapper: renderer records in array
// order, then the light probes, then for each lightmap set its lightmap, directional map and
// shadow mask. Without lightmaps the list just ends at the light probes, 20.
TEST_F(LightmapSettingsStoredFormTest, TheRemapPassVisitsRenderersLightProbesThenLightmaps)
{
    struct Row
    {
        const char* name;
        int lightmaps;
        std::vector<int32_t> visited;
    };
    const Row rows[] = {
        {"two lightmap sets", 2, {11, 12, 20, 21, 22, 23, 31, 32, 33}},
        {"no lightmaps", 0, {11, 12, 20}},
    };
    for (const Row& row : rows)
    {
        LightmapSettings& settings = MakeWithReferences(row.lightmaps);
        Remapper remapper;
        Remap(settings, remapper, false);
        EXPECT_EQ(remapper.seen, row.visited) << row.name;
        // One zero per visited reference: none of them is offered with a meta flag set.
        EXPECT_EQ(remapper.flags, std::vector<TransferMetaFlags>(row.visited.size(), 0)) << row.name;
    }
}

// The shared block may be held elsewhere, so it may be copied only when the pass really writes.
// Both passes use the same remapper, which makes writeBack the only difference between them.
TEST_F(LightmapSettingsStoredFormTest, OnlyAWritingPassUnsharesTheSharedBlockAndItRebuildsTheLookup)
{
    LightmapSettings& settings = MakeWithReferences(1);
    // Raises the count from 1 to 2 and gives this test a reference of its own, which it must
    // release at the end.
    SharedLightmapSettingsData* shared = settings.AcquireSharedData();  // another holder
    Remapper remapper;
    remapper.from = 12;
    remapper.to = 99;

    // The remapper has a new id ready for 12, but a pass that does not write back must leave both
    // the reference and the block's count alone.
    Remap(settings, remapper, false);
    EXPECT_EQ(&settings.GetSharedData(), shared);
    EXPECT_EQ(shared->GetRefCount(), 2);
    EXPECT_EQ(settings.m_EnlightenSceneMapping.m_Renderers[1].renderer.GetInstanceID(), 12);

    // The settings move to a block of their own with count 1, and their reference to the old block
    // is given up, which takes it from 2 to 1.
    Remap(settings, remapper, true);
    EXPECT_NE(&settings.GetSharedData(), shared);
    EXPECT_EQ(settings.GetSharedData().GetRefCount(), 1);
    EXPECT_EQ(settings.GetLightmapsMode(), shared->m_LightmapsMode);  // a copy of the block
    EXPECT_EQ(shared->GetRefCount(), 1);                              // the other holder keeps the old one
    const EnlightenSceneMapping& mapping = settings.m_EnlightenSceneMapping;
    // The record stays at index 1 and only its id changes from 12 to 99. A lookup left from before
    // the pass would miss 99 and still find 12.
    EXPECT_EQ(mapping.FindRendererInformation(99), &mapping.m_Renderers[1]);
    EXPECT_EQ(mapping.FindRendererInformation(12), nullptr);
    // Gives back the last reference to the old block, so it has to come after every check that
    // reads through `shared`.
    ReleaseSharedObjectVirtual(shared);
}
}  // namespace lightmap_settings_tests
