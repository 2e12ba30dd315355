// Lightmap settings through the real scene loads: the player boots on the
// data builder's lightmapped scene (Tests/Data/LightmapScenes), then loads a
// second copy of it and the scene with baked lightmaps only (and the other
// lightmaps mode) additively. The active scene's settings take in both
// scenes' lightmaps and the second one's mapping, keep their mode, and the
// loaded renderers point behind what was there;
// unloading the middle scene takes its blocks out again and moves the last
// scene's renderer back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Scenes/LoadOperations.h"
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

namespace player_lightmap_scenes_tests
{
using namespace player_test_data;

const fs::path kContent = fs::path(OMBRA_ASSETS_FOLDER) / "../Tools/DataBuilder/Tests/Data/LightmapScenes";

// The lightmap index words of the scenes' renderers by game object name, in
// instance-id order (the order the scenes were loaded in).
std::vector<std::pair<std::string, uint32_t>> RendererWords()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<MeshRenderer>(), objects, true);
    std::vector<std::pair<std::string, uint32_t>> words;
    for (Object* object : objects)
    {
        const auto* renderer = static_cast<const MeshRenderer*>(object);
        if (const GameObject* owner = renderer->GetGameObjectPtr(); owner != nullptr && !renderer->IsPersistent())
            words.emplace_back(owner->GetName(), renderer->GetLightmapIndexWord());
    }
    return words;
}

std::vector<SceneRange> Ranges(const dynamic_array<SceneRange>& ranges)
{
    return std::vector<SceneRange>(ranges.begin(), ranges.end());
}

class PlayerLightmapScenesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("ombra-lightmapscenes-" + std::to_string(::getpid()));
        const std::string lit = ReadText(kContent / "Scenes/Lit.json");
        ExtraContent extra;
        extra.scenes = {lit, ReadText(kContent / "Scenes/Plain.json")};
        for (const char* texture : {"Textures/Lightmap.png", "Textures/Directional.png"})
            extra.assets.emplace_back(texture, ReadText(kContent / texture));
        ASSERT_TRUE(BuildTestPlayerData(
            m_Folder, ReadText(fs::path(OMBRA_ASSETS_FOLDER) / "Project/GlobalGameManagers.json"), lit, extra));
    }
    void TearDown() override
    {
        m_Player.ShutDown();
        fs::remove_all(m_Folder);
    }

    static OmbraScene* LoadAdditively(int buildIndex)
    {
        const std::string level = "level" + std::to_string(buildIndex);
        const std::string shared = "sharedassets" + std::to_string(buildIndex) + ".assets";
        return GetSceneManager().LoadSceneSync(core::string(("Scenes/" + level).c_str()), core::string(level.c_str()),
                                               core::string(shared.c_str()), StoredGUID(), buildIndex,
                                               LoadSceneOperation::kAdditive);
    }

    fs::path m_Folder;
    InProcessPlayer m_Player;
};

TEST_F(PlayerLightmapScenesTest, AdditiveScenesMergeIntoTheActiveSettingsAndLeaveAgain)
{
    m_Player.Boot(m_Folder);
    LightmapSettings* active = GetLightmapSettings();
    ASSERT_NE(active, nullptr);
    OmbraScene* first = GetSceneManager().GetActiveScene();
    ASSERT_NE(first, nullptr);
    const int32_t h0 = first->GetHandle();
    // The first scene owns every block of its settings.
    EXPECT_EQ(active->m_Lightmaps.size(), 2u);
    EXPECT_EQ(Ranges(active->m_LightmapSceneRanges), (std::vector<SceneRange>{{h0, 0, 2}}));
    EXPECT_EQ(Ranges(active->GetEnlightenSceneMapping().m_SceneRanges), (std::vector<SceneRange>{{h0, 0, 2}}));
    EXPECT_EQ(active->GetSharedData().GetBakedLightmapCount(), 2u);
    EXPECT_NE(active->GetSharedData().GetBakedLightmaps()[0].lightmap, 0) << "the texture's id";

    OmbraScene* second = LoadAdditively(1);
    ASSERT_NE(second, nullptr);
    ReportCapture reports;
    OmbraScene* third = LoadAdditively(2);
    ASSERT_NE(third, nullptr);
    // The baked-only scene is non-directional; the active scene stays directional.
    // The scenes' mappings name GI systems without GI data: the GI runtime's
    // reports of the missing data are not what this test looks at.
    std::vector<std::string> messages;
    for (const ReportCapture::Report& report : reports.Reports())
        if (report.message.rfind("Error adding GI kit ", 0) != 0 && report.message.rfind("GI output for ", 0) != 0)
            messages.push_back(report.message);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "The loaded level has a different lightmaps mode than the current one. Current: "
                            "Directional. Loaded: Non-Directional. Will use: Directional."}));
    EXPECT_EQ(active->GetLightmapsMode(), kDirectionalLightmapsMode);
    ASSERT_EQ(GetLightmapSettings(), active) << "the first scene stays the active one";
    const int32_t h1 = second->GetHandle();
    const int32_t h2 = third->GetHandle();
    EXPECT_EQ(active->m_Lightmaps.size(), 5u);
    EXPECT_EQ(Ranges(active->m_LightmapSceneRanges), (std::vector<SceneRange>{{h0, 0, 2}, {h1, 2, 2}, {h2, 4, 1}}));
    const EnlightenSceneMapping& mapping = active->GetEnlightenSceneMapping();
    EXPECT_EQ(Ranges(mapping.m_SceneRanges), (std::vector<SceneRange>{{h0, 0, 2}, {h1, 2, 2}}));
    EXPECT_EQ(mapping.m_SystemAtlases.size(), 2u);
    EXPECT_EQ(mapping.m_Renderers.size(), 4u);
    // Crate (0, 0) and Floor (1, 0) of each lit scene, Wall (0, none).
    using Words = std::vector<std::pair<std::string, uint32_t>>;
    EXPECT_EQ(RendererWords(), (Words{{"Crate", 0x00000u},
                                      {"Floor", 0x00001u},
                                      {"Crate", 0x10002u},
                                      {"Floor", 0x10003u},
                                      {"Wall", 0xFFFF0004u}}));

    ASSERT_TRUE(GetSceneManager().UnloadScene(second));
    EXPECT_EQ(active->m_Lightmaps.size(), 3u);
    EXPECT_EQ(Ranges(active->m_LightmapSceneRanges), (std::vector<SceneRange>{{h0, 0, 2}, {h2, 2, 1}}));
    EXPECT_EQ(Ranges(mapping.m_SceneRanges), (std::vector<SceneRange>{{h0, 0, 2}}));
    EXPECT_EQ(mapping.m_Renderers.size(), 2u);
    EXPECT_EQ(RendererWords(), (Words{{"Crate", 0x00000u}, {"Floor", 0x00001u}, {"Wall", 0xFFFF0002u}}));
}
}  // namespace player_lightmap_scenes_tests
