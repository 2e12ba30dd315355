// Writes the seed corpus of the map asset fuzz target with the game's own
// writer (MapAssetWriter) into <folder>/MapAssetRead: the test maps of
// MapTestSupport.h, in the themes and train set the target's catalogues
// hold. Disabled: run it by hand after a change of the form:
//
//   OMBRA_FUZZ_SEED_DIR=Fuzz/Game/Corpus build/Game/GameTests
//     --gtest_also_run_disabled_tests --gtest_filter='MapAssetFuzzSeeds.*'
//   (one command line)

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Game/Tests/Support/MapTestSupport.h"

namespace GameTests::map_asset_fuzz_seeds
{

using namespace map_test_support;

TEST(MapAssetFuzzSeeds, DISABLED_WriteFuzzSeeds)
{
    const char* folder = std::getenv("OMBRA_FUZZ_SEED_DIR");
    ASSERT_NE(folder, nullptr) << "set OMBRA_FUZZ_SEED_DIR to the corpus folder (Fuzz/Game/Corpus)";
    EngineDouble::Reset();
    InstallCatalogues();
    const std::filesystem::path seeds = std::filesystem::path(folder) / "MapAssetRead";
    std::filesystem::create_directories(seeds);
    auto save = [&](const char* name, const Ref<MapDefinition>& map) {
        const Bytes bytes = AssetBytes(map);
        FILE* out = std::fopen((seeds / name).c_str(), "wb");
        ASSERT_NE(out, nullptr) << name;
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    };
    save("empty.bin", New<MapDefinition>());
    save("every-field.bin", SampleMap());
    Ref<MapDefinition> plain = SampleMap();
    plain->theme = Game::ThemeCatalogue::GetInstance()->Find(S("plain"));
    for (const Ref<Game::MapRegionDef>& region : *plain->areaFeatures)
    {
        region->SetFillMesh(nullptr);
        region->SetEdgeMesh(nullptr);
    }
    plain->namedPaths = nullptr;
    plain->water = nullptr;
    save("no-edges-no-water.bin", plain);
    EngineDouble::Reset();
}

}  // namespace GameTests::map_asset_fuzz_seeds
