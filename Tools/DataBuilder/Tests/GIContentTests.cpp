// The data builder's GI stage: a scene with two systems in one atlas and a
// probe set (Tests/Data/GIScene) gets its scene mapping and its GI data
// files, which the engine's loaders accept and the kit solves; bad GI
// descriptions are refused by key.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/GIKit/EnlightenData.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GI/Enlighten/GIDataStreams.h"
#include "Runtime/GI/GIKitServices.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Tools/DataBuilder/Tests/DataBuilderTestSupport.h"

namespace gi_content_test
{
using namespace data_builder_test;
namespace fs = std::filesystem;

// Both tests start from this one folder. The first builds it twice as it stands, while the second
// takes only its Scenes/Lit.json, patches one spot per case and expects the build to refuse the
// result. The path climbs out of the assets folder, so it holds only while Tools lies beside that
// folder.
const fs::path kContent = fs::path(OMBRA_ASSETS_FOLDER) / "../Tools/DataBuilder/Tests/Data/GIScene";

using GIContentTest = DataBuilderTest;

// Replaces the first occurrence only, so a pattern must be long enough to hit the intended entry
// first. A pattern that is not found fails the test and returns the text unchanged, which keeps a
// case from going stale unnoticed when the scene file is edited.
std::string PatchedGI(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The files of a system are looked up by this hash. The inputSystemHash beside it is a different
// value, which is found inside the core file instead.
Hash128 HashOfSystem(const EnlightenSystemInformation& system)
{
    return system.radiositySystemHash;
}

TEST_F(GIContentTest, TwoSystemsInOneAtlasAndAProbeSetGetTheirMappingAndFiles)
{
    ASSERT_TRUE(Build(kContent, Out()));
    // Copied out here because the mapping belongs to the settings object, which is destroyed at
    // the end of the block, while the file checks below still need the hashes.
    Hash128 systemHashes[2], inputHashes[2], probeHash;
    {
        const LoadedFile level(Out() / "level0", {3, 6, 7});
        auto* settings = level.Get<LightmapSettings>(2);
        ASSERT_NE(settings, nullptr);
        const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        EXPECT_TRUE(mapping.IsValid());
        ASSERT_EQ(mapping.m_Systems.size(), 2u);
        ASSERT_EQ(mapping.m_Renderers.size(), 2u);
        ASSERT_EQ(mapping.m_SystemAtlases.size(), 1u);
        ASSERT_EQ(mapping.m_Probesets.size(), 1u);
        EXPECT_TRUE(mapping.m_TerrainChunks.empty());
        EXPECT_EQ(mapping.m_SystemAtlases[0].atlasSize, 64);
        EXPECT_EQ(mapping.m_SystemAtlases[0].firstSystemId, 0);
        // The second system is 32 wide, so from offset 32 it takes columns 32 to 63 and just fills
        // the 64-wide atlas.
        EXPECT_EQ(mapping.m_Systems[1].atlasOffsetX, 32);
        EXPECT_EQ(mapping.m_Systems[1].rendererIndex, 1u);
        EXPECT_EQ(mapping.m_Renderers[0].renderer.GetInstanceID(), level.InstanceID(0));
        EXPECT_EQ(mapping.m_Renderers[1].renderer.GetInstanceID(), level.InstanceID(1));
        EXPECT_EQ(mapping.m_Renderers[1].dynamicLightmapSTInSystem, Vector4f(0.5f, 0.5f, 0.5f, 0));
        for (int i = 0; i < 2; ++i)
        {
            systemHashes[i] = HashOfSystem(mapping.m_Systems[size_t(i)]);
            inputHashes[i] = mapping.m_Systems[size_t(i)].inputSystemHash;
            // The two hashes must differ; if they were equal, the comparison with the core's id
            // below could not tell which of them was stored.
            EXPECT_NE(systemHashes[i], inputHashes[i]);
        }
        probeHash = mapping.m_Probesets[0];
        DestroySingleObject(settings);
    }

    // Every file of the mapping's hashes loads through the engine's loaders.
    GIKitServicesScope kit;
    const core::string folder = (Out() / "Scenes/GI/Lit").string().c_str();
    // Opened before the first load and read after the last release, so whatever is reported during
    // either counts against the test.
    ReportCapture reports;
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        Enlighten::InputWorkspace* workspace = nullptr;
        Enlighten::PrecomputedVisibilityData* visibility = nullptr;
        Enlighten::ClusterAlbedoWorkspaceMaterialData* materials = nullptr;
        Enlighten::RadSystemCore* core = nullptr;
        Geo::GeoRGBXTexture* normals = nullptr;
        TexelMap* texelMap = nullptr;
        // The six loads use EXPECT, so one bad file does not hide the others. The pointers start
        // as null, and those that are dereferenced later are asserted first.
        EXPECT_TRUE(ReadInputWorkspaceFile(workspace, folder, systemHashes[i], -1, false));
        EXPECT_TRUE(ReadVisibilityDataFile(visibility, folder, systemHashes[i], -1, false));
        EXPECT_TRUE(ReadClusterAlbedoWorkspaceFile(materials, folder, systemHashes[i], -1, false));
        EXPECT_TRUE(ReadRadSystemCoreFile(core, folder, systemHashes[i], -1, false));
        EXPECT_TRUE(ReadRGBXTextureFile(normals, folder, systemHashes[i], -1, false));
        EXPECT_TRUE(ReadTexelMapFile(texelMap, folder, systemHashes[i], -1, false));
        ASSERT_NE(core, nullptr);
        // The kit id, the first 16 bytes of the core, is the input system hash.
        EXPECT_EQ(std::memcmp(core, &inputHashes[i], 16), 0);
        EXPECT_EQ(core->m_Header.m_OutputWidth, 32u);
        // The systems differ in height (32 x 32 and 32 x 16), so files swapped between them would
        // show here.
        EXPECT_EQ(core->m_Header.m_OutputHeight, i == 0 ? 32u : 16u);
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetWidth(), 32);
        ASSERT_NE(texelMap, nullptr);
        EXPECT_EQ(texelMap->width, 32);
        // The loop owns what the loaders handed out, and each kind goes back through its own
        // release function.
        Enlighten::ReleaseInputWorkspace(workspace);
        Enlighten::ReleasePrecomputedVisibilityData(visibility);
        Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(materials);
        Enlighten::ReleaseRadSystemCore(core);
        normals->Release();
        DestroyTexelMap(texelMap);
    }
    Enlighten::RadProbeSetCore* probes = nullptr;
    ProbeSetPositions* positions = nullptr;
    EXPECT_TRUE(ReadRadProbeSetCoreFile(probes, folder, probeHash, -1, false));
    EXPECT_TRUE(ReadProbeSetPositionsFile(positions, folder, probeHash, -1, false));
    ASSERT_NE(probes, nullptr);
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(probes->m_Header.m_ProbeCount, 4u);
    ASSERT_EQ(positions->m_Positions.size(), 4u);
    // The last position of the scene, [2, 1, 2], comes back with 1 as its fourth component.
    EXPECT_EQ(positions->m_Positions[3], Vector4f(2, 1, 2, 1));
    Enlighten::ReleaseRadProbeSetCore(probes);
    ProbeSetPositions::Destroy(positions);
    EXPECT_TRUE(reports.Reports().empty()) << ::testing::PrintToString(reports.Messages());

    // The same content gives the same files.
    const fs::path again = FreshFolder("again");
    ASSERT_TRUE(Build(kContent, again));
    // Counted because the loop compares nothing when the folder is empty. Two systems with six
    // files each and a probe set with two make 14.
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Out() / "Scenes/GI/Lit"))
    {
        if (!entry.is_regular_file())
            continue;
        ++files;
        EXPECT_EQ(ReadFile(entry.path()), ReadFile(again / fs::relative(entry.path(), Out()))) << entry.path();
    }
    EXPECT_EQ(files, 14);
}

TEST_F(GIContentTest, BadGIDescriptionsAreRefusedByKey)
{
    const std::string scene = ReadFile(kContent / "Scenes/Lit.json");
    struct Case
    {
        const char* name;
        // The text to find in the valid scene and what replaces it. Each case changes one thing,
        // so the expected message can have only that cause.
        std::string from, to;
        const char* expected;
    };
    // "outside its atlas" moves a system 32 wide to offset 40, so it would end at 72 in an atlas
    // of 64. "a bad position" includes the closing brackets in its pattern to pin the match to the
    // end of the list, which is positions[3]. Of two atlases with one name, the later one,
    // atlases[1], is blamed.
    const Case cases[] = {
        {"unknown atlas", R"("atlas": "Main", "offset": [32, 0])", R"("atlas": "Side", "offset": [32, 0])",
         "Scenes/Lit.json: gi.systems[1].atlas: must name an atlas of \"atlases\""},
        {"outside its atlas", R"("offset": [32, 0])", R"("offset": [40, 0])",
         "Scenes/Lit.json: gi.systems[1]: must lie inside its atlas (64 x 64), at least 1 x 1"},
        {"no settings object", R"("settings": "Lighting")", R"("settings": "Crate")",
         "Scenes/Lit.json: gi.settings: \"Crate\" is no LightmapSettings object of the file"},
        {"flat axes", R"("axisU": [8, 0, 0])", R"("axisU": [0, 0, -8])",
         "Scenes/Lit.json: gi.systems[1]: needs axisU and axisV that span a plane"},
        {"a size of words", R"("size": [32, 16])", R"("size": "big")",
         "Scenes/Lit.json: gi.systems[1].size: must be an array of 2 numbers"},
        {"a bad position", R"([2, 1, 2]]})", R"([2, 1]]})",
         "Scenes/Lit.json: gi.probeSets[0].positions[3]: must be [x, y, z]"},
        {"a second atlas of one name", R"({"name": "Main", "size": 64})",
         R"({"name": "Main", "size": 64}, {"name": "Main", "size": 8})",
         "Scenes/Lit.json: gi.atlases[1].name: \"Main\" names a second atlas"},
    };
    for (const Case& c : cases)
    {
        // The scene is patched from the untouched text for each case, so changes never add up from
        // one case to the next.
        const fs::path assets = FreshFolder("assets");
        WriteFile(assets / "Build.json", R"({"scenes": ["Scenes/Lit.json"]})");
        WriteFile(assets / "Scenes/Lit.json", PatchedGI(scene, c.from, c.to));
        ExpectBuildFailure(c.name, assets, FreshFolder("out"), c.expected);
    }
}
}  // namespace gi_content_test
