// The lightmap settings: the manager-table accessor, the order in which the
// reference-remapping pass visits references, the copy-on-write of the
// shared settings block, and the closing step every pass ends with.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"

namespace lightmap_settings_tests
{
using object_transfer_test::Remapper;

class LightmapSettingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetGameManager(ManagerIndex::LightmapSettings, nullptr);
        for (Object* object : m_Made)
            DestroySingleObject(object);
    }

    LightmapSettings& Make()
    {
        auto* settings = static_cast<LightmapSettings*>(
            Object::Produce(TypeOf<LightmapSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        m_Made.push_back(settings);
        return *settings;
    }

    // Settings with renderers 11 and 12, light probes 20 and `lightmaps`
    // sets of textures (10 x set + 21, 22, 23).
    LightmapSettings& MakeWithReferences(int lightmaps, bool renderers = true)
    {
        LightmapSettings& settings = Make();
        if (renderers)
            for (int32_t id : {11, 12})
            {
                EnlightenRendererInformation record;
                record.renderer = PPtr<Object>(id);
                settings.m_EnlightenSceneMapping.m_Renderers.push_back(record);
            }
        settings.m_LightProbes = PPtr<Object>(20);
        for (int set = 0; set < lightmaps; ++set)
        {
            LightmapData data;
            data.m_Lightmap = PPtr<Texture2D>(10 * set + 21);
            data.m_DirLightmap = PPtr<Texture2D>(10 * set + 22);
            data.m_ShadowMask = PPtr<Texture2D>(10 * set + 23);
            settings.m_Lightmaps.push_back(data);
        }
        return settings;
    }

    static void Remap(LightmapSettings& settings, Remapper& remapper, bool writeBack)
    {
        PPtrRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&remapper);
        settings.VirtualTransfer(transfer);
    }

    StartupScope m_Startup{StartupStep::TypeRegistry};
    std::vector<Object*> m_Made;
};

TEST_F(LightmapSettingsTest, TheAccessorReadsManagerEntry27)
{
    EXPECT_EQ(GetLightmapSettings(), nullptr);
    LightmapSettings& settings = Make();
    SetGameManager(ManagerIndex::LightmapSettings, &settings);
    EXPECT_EQ(GetLightmapSettings(), &settings);
    SetGameManager(ManagerIndex::LightmapSettings, nullptr);
    EXPECT_EQ(GetLightmapSettings(), nullptr);
}

TEST_F(LightmapSettingsTest, TheRemapPassVisitsRenderersLightProbesThenLightmaps)
{
    struct Row
    {
        const char* name;
        int lightmaps;
        bool renderers;
        std::vector<int32_t> visited;
    };
    const Row rows[] = {
        {"two lightmap sets", 2, true, {11, 12, 20, 21, 22, 23, 31, 32, 33}},
        {"nothing but light probes", 0, false, {20}},
    };
    for (const Row& row : rows)
    {
        LightmapSettings& settings = MakeWithReferences(row.lightmaps, row.renderers);
        Remapper remapper;
        Remap(settings, remapper, false);
        EXPECT_EQ(remapper.seen, row.visited) << row.name;
        EXPECT_EQ(remapper.flags, std::vector<TransferMetaFlags>(row.visited.size(), 0)) << row.name;
    }
}

TEST_F(LightmapSettingsTest, OnlyAWritingPassUnsharesTheSharedBlock)
{
    LightmapSettings& settings = MakeWithReferences(1);
    SharedLightmapSettingsData* shared = &settings.GetSharedData();
    shared->AddRef();  // another owner
    Remapper remapper;
    remapper.from = 20;
    remapper.to = 99;

    Remap(settings, remapper, false);
    EXPECT_EQ(&settings.GetSharedData(), shared);
    EXPECT_EQ(shared->GetRefCount(), 2);
    EXPECT_EQ(settings.m_LightProbes.GetInstanceID(), 20);

    shared->m_LightmapsMode = 0;
    Remap(settings, remapper, true);
    EXPECT_NE(&settings.GetSharedData(), shared);
    EXPECT_EQ(settings.GetSharedData().GetRefCount(), 1);
    EXPECT_EQ(settings.GetSharedData().m_LightmapsMode, 0);  // a copy of the block
    EXPECT_EQ(shared->GetRefCount(), 1);                     // the other owner keeps the old one
    EXPECT_EQ(settings.m_LightProbes.GetInstanceID(), 99);
    ReleaseSharedObject(shared, kMemBaseObject);
}

TEST_F(LightmapSettingsTest, TheClosingStepTurnsSettingsWordTwoIntoTheOlderFlags)
{
    LightmapSettings& settings = MakeWithReferences(0);
    settings.m_GISettings.m_EnableBakedLightmaps = false;
    settings.m_GISettings.m_EnableRealtimeLightmaps = true;
    settings.GetSharedData().m_SettingsWord = 2;
    Remapper remapper;
    Remap(settings, remapper, false);
    EXPECT_EQ(settings.GetSharedData().m_SettingsWord, 1);
    EXPECT_TRUE(settings.m_GISettings.m_EnableBakedLightmaps);
    EXPECT_FALSE(settings.m_GISettings.m_EnableRealtimeLightmaps);

    // A word of 1 leaves the flags as they are.
    settings.m_GISettings.m_EnableRealtimeLightmaps = true;
    Remap(settings, remapper, false);
    EXPECT_TRUE(settings.m_GISettings.m_EnableRealtimeLightmaps);
}
}  // namespace lightmap_settings_tests
