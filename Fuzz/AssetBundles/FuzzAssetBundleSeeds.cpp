// Writes the seed corpus of the bundle-object fuzz target: an empty bundle, a
// filled asset bundle and a scene bundle, for every reader of the input
// layout (FuzzAssetBundleSupport.h).
//
//   FuzzAssetBundleSeeds <output folder>

#include <cstdio>
#include <string>

#include "Fuzz/AssetBundles/FuzzAssetBundleSupport.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"

namespace
{
using namespace fuzz_asset_bundle;

// Builds three bundles in memory and writes each one out once per reader, twelve files named like
// "assets-2". The engine has to be started before the first bundle is produced, and each bundle is
// then serialised anew for every reader. Readers of the same byte order get the same bytes and
// differ only in the head byte.
AssetBundle::ContainerEntry Entry(const char* path, int32_t index, int32_t size, int32_t asset)
{
    AssetBundle::ContainerEntry entry;
    entry.first = path;
    entry.second.preloadIndex = index;
    entry.second.preloadSize = size;
    entry.second.asset = PPtr<Object>(asset);
    return entry;
}

AssetBundle* Filled(bool scenes)
{
    AssetBundle* bundle = MakeBundle();
    bundle->SetName(scenes ? "levels" : "town");
    dynamic_array<PPtr<Object>> table(kMemTest);
    // Entries address this table by index and size: the asset ones take 0 to 1 and 1 to 3, so they
    // share the id 6 and the second ends exactly at the table's end.
    for (int32_t id : {4, 6, 8, 10})
        table.push_back(PPtr<Object>(id));
    bundle->SetPreloadTable(table);
    if (scenes)
        bundle->SetContainer({Entry("Assets/Levels/Town.ombra", 0, 2, 0), Entry("Assets/Village.ombra", 2, 2, 0)});
    else
        bundle->SetContainer({Entry("assets/a.png", 0, 2, 2), Entry("assets/b.mat", 1, 3, 12)});
    // Copies the first container entry, so the container must already be set.
    bundle->SetMainAsset(bundle->GetContainer()[0].second);
    bundle->SetAssetBundleName(scenes ? "levels" : "town");
    bundle->SetDependencies({core::string("shared")});
    bundle->SetIsStreamedSceneAssetBundle(scenes);
    return bundle;
}

void WriteSeed(const std::string& folder, const std::string& name, AssetBundle& bundle, Reader reader)
{
    // The byte order must match the one the reader in the head byte expects, or the seed would be
    // read back with its numbers reversed.
    const dynamic_array<uint8_t> bytes = WriteObject(bundle, IsSwappedReader(reader) ? uint32_t(kSwapEndianess) : 0u);
    WriteSeedFile(folder + "/" + name + "-" + std::to_string(int(reader)), uint8_t(reader), bytes);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    StartEngine();
    AssetBundle* bundles[] = {MakeBundle(), Filled(false), Filled(true)};
    const char* names[] = {"empty", "assets", "scenes"};
    for (int i = 0; i < 3; ++i)
        for (uint8_t reader = 0; reader < kReaderCount; ++reader)
            WriteSeed(argv[1], names[i], *bundles[i], Reader(reader));
    return 0;
}
