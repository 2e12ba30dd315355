// The realtime GI runtime in the headless player: the player boots on the
// data builder's GI scene (two systems in one atlas, one probe set); the
// runtime sets up its workers, adds the systems and updates every frame in
// the loop's GI step; a directional light posted through the light command
// lights the atlas and the probes with the solver's values; once a scene
// without GI took over as the active one, unloading the GI scene takes its
// data and systems out again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GIKit/KitEncoding.h"
#include "Platform/GIKit/KitRecorder.h"
#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/UpdateManagerCommands.h"
#include "Runtime/Player/Scenes/LoadOperations.h"
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

namespace player_gi_runtime_tests
{
using namespace player_test_data;

const fs::path kContent = fs::path(OMBRA_ASSETS_FOLDER) / "../Tools/DataBuilder/Tests/Data/GIScene";

// Lightmap settings only, with the GI scene's GI settings.
const char* const kPlainScene = R"({"objects": [
  {"name": "Lighting", "class": "LightmapSettings", "fields": {"m_EnlightenSceneMapping": {"m_Renderers": [],
   "m_Systems": [], "m_Probesets": [], "m_SystemAtlases": [], "m_TerrainChunks": []}, "m_LightProbes": null,
   "m_Lightmaps": [], "m_LightmapsMode": 0, "m_GISettings": {"m_BounceScale": 1.0, "m_IndirectOutputScale": 1.5,
   "m_AlbedoBoost": 1.0, "m_TemporalCoherenceThreshold": 1.0, "m_EnvironmentLightingMode": 0,
   "m_EnableBakedLightmaps": false, "m_EnableRealtimeLightmaps": true}, "m_ShadowMaskMode": 2}}]})";

class PlayerGIRuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("ombra-player-gi-" + std::to_string(::getpid()));
        // The build settings name the scenes by their content paths, under
        // which the builder wrote their GI data ("Scenes/GI/Main").
        const std::string managers =
            Replaced(ReadText(fs::path(OMBRA_ASSETS_FOLDER) / "Project/GlobalGameManagers.json"),
                     R"("Assets/Scenes/Main.ombra")", R"("Scenes/Main.json", "Scenes/Extra0.json")");
        ExtraContent extra;
        extra.scenes = {kPlainScene};
        ASSERT_TRUE(BuildTestPlayerData(m_Folder, managers, ReadText(kContent / "Scenes/Lit.json"), extra));
    }
    void TearDown() override
    {
        SetSceneLightProbes(nullptr);
        m_Player.ShutDown();
        m_Probes.reset();
        fs::remove_all(m_Folder);
    }

    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            PlayerLoop();
            if (EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager())
                manager->GetUpdateManager()->FlushCommands();
        }
    }

    fs::path m_Folder;
    InProcessPlayer m_Player;
    std::unique_ptr<LightProbes> m_Probes;
};

TEST_F(PlayerGIRuntimeTest, TheSceneIsLitByALightCommandAndLeavesWithItsUnload)
{
    Enlighten::KitRecorder recorder;
    ::testing::internal::CaptureStdout();
    m_Player.Boot(m_Folder);
    Frames(3);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Setting up 1 worker threads for the GI kit."), std::string::npos) << console;
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    ASSERT_NE(manager, nullptr) << "made by the module's start-up";
    EXPECT_EQ(GetGIModuleInterface(), manager);
    ASSERT_NE(manager->GetUpdateManager(), nullptr) << "made by the first scene's synchronisation";
    OmbraScene* lit = GetSceneManager().GetActiveScene();
    ASSERT_NE(lit, nullptr);

    // Systems added, frames updated.
    const std::vector<std::string> calls = recorder.Calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("AddSystem(", 0) == 0; }),
              2);
    EXPECT_GE(std::count(calls.begin(), calls.end(), std::string("Update()")), 3);
    EXPECT_EQ(manager->GetSystems().size(), 2u);
    EXPECT_EQ(manager->GetData().GetSystemDataCount(), 2u);
    EXPECT_TRUE(manager->GetProbeSets().empty()) << "no light probes in the scene: the output is held";
    LightmapSettings* settings = GetLightmapSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->GetSharedData().GetRealtimeLightmapCount(), 1u);
    ASSERT_EQ(settings->GetEnlightenSceneMapping().m_Probesets.size(), 1u);

    // Light probes over the probe set, then a directional light down onto
    // the floor through the light command.
    m_Probes = std::make_unique<LightProbes>();
    ProbeTetrahedralization mesh;
    for (int i = 0; i < 4; ++i)
        mesh.positions.push_back(Vector3f(float(i), 1, 0));
    dynamic_array<SphericalHarmonicsL2> coefficients(kMemTempAlloc);
    coefficients.resize_initialized(4);
    ASSERT_TRUE(m_Probes->SetData(std::move(mesh), coefficients, dynamic_array<LightProbeOcclusion>()));
    dynamic_array<ProbeSetRange> sets;
    sets.push_back(ProbeSetRange{settings->GetEnlightenSceneMapping().m_Probesets[0], 0, 4});
    m_Probes->SetProbeSets(sets);
    SetSceneLightProbes(m_Probes.get());
    manager->LoadSceneSystems(*lit);
    ASSERT_EQ(manager->GetProbeSets().size(), 1u);

    Enlighten::DirectionalLight light;
    light.m_Direction[1] = -1;
    light.m_Direction[2] = 0;
    light.m_Colour[0] = 1.0f;
    light.m_Colour[1] = 0.5f;
    light.m_Colour[2] = 0.25f;
    PostLightCommand(*manager->GetUpdateManager(), light, Geo::GeoGuid{0xABC, 0xDEF});
    Frames(4);

    // The texels: (the environment the runtime captured from the scene's
    // ambient + the light's colour x n.l (1 on the floor)) x the scene's
    // indirect output scale (white albedo: no device renders one; the floor
    // is open to the sky); the probes' L0 terms: environment + light.
    const float colour[3] = {1.0f, 0.5f, 0.25f};
    float environment[3] = {0, 0, 0};
    if (const float* cube = manager->GetEnvironmentBuffer())
    {
        const size_t count = manager->GetEnvironmentBufferSize() / 16;
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c)
                environment[c] += cube[i * 4 + size_t(c)] / float(count);
    }
    const float scale = settings->GetGISettings().m_IndirectOutputScale;
    const AtlasTextureSet& set = *manager->GetAtlasTextures().begin()->second;
    const int32_t atlasID = set.m_TextureIds[0];
    Texture2D* atlas = EnlightenRuntimeManager::TextureOfID(atlasID);
    ASSERT_NE(atlas, nullptr);
    const auto* texels = reinterpret_cast<const uint32_t*>(GetTextureDataBytes(atlas->GetTextureData()));
    float floor[3];
    Enlighten::DecodeRgb9e5(texels[64 * 8 + 32 + 8], floor);  // the floor system at (32, 0), its texel (8, 8)
    const SphericalHarmonicsL2& probe = manager->GetProbeOutput()[2];
    for (int c = 0; c < 3; ++c)
    {
        // Within one RGB9E5 step (9-bit mantissas).
        const float lit = colour[c] + environment[c];
        EXPECT_NEAR(floor[c], lit * scale, lit * scale / 256.0f) << c;
        EXPECT_NEAR(probe.sh[c * 9], lit, lit / 256.0f) << c;
    }
    EXPECT_GE(manager->GetOutputUpdateCount(), 1);

    // A scene without GI becomes the active one (its settings take the
    // mapping over); then the GI scene goes, and its data and systems with it.
    OmbraScene* plain = GetSceneManager().LoadSceneSync(core::string("Scenes/level1"), core::string("level1"),
                                                        core::string("sharedassets1.assets"), StoredGUID(), 1,
                                                        LoadSceneOperation::kAdditive);
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(GetSceneManager().SetActiveScene(plain));
    ASSERT_TRUE(GetSceneManager().UnloadScene(lit));
    EXPECT_TRUE(manager->GetSystems().empty());
    EXPECT_EQ(manager->GetData().GetSystemDataCount(), 0u);
    // The mapping's probe-set hashes belong to no scene's block: the merged
    // mapping keeps naming the probe set, and the runtime keeps it.
    EXPECT_EQ(GetLightmapSettings()->GetEnlightenSceneMapping().m_Probesets.size(), 1u);
    EXPECT_EQ(manager->GetProbeSets().size(), 1u);
    Frames(1);
    EXPECT_TRUE(manager->GetAtlasTextures().empty()) << "the atlas textures go once the kit dropped the systems";
    EXPECT_EQ(EnlightenRuntimeManager::TextureOfID(atlasID), nullptr);
}
}  // namespace player_gi_runtime_tests
