// libFuzzer target: an AssetBundle object read from hostile bytes through the
// plain, byte-swapped and checked readers, then used as a loaded bundle is
// (the asset index, every preload slice, the scene paths) and written back.
// Input layout: FuzzAssetBundleSupport.h. Any crash, leak, hang or sanitizer
// report is a fault.

#include <cstdint>

#include "Fuzz/AssetBundles/FuzzAssetBundleSupport.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Transfer/SerializeUtility.h"

namespace
{
using namespace fuzz_asset_bundle;

struct Setup
{
    Setup() : ownTree(kMemTest)
    {
        StartEngine();
        bundle = MakeBundle();
        GenerateTypeTree(*bundle, ownTree, 0);
    }
    AssetBundle* bundle = nullptr;
    TypeTree ownTree;
};

void Use(AssetBundle& bundle)
{
    dynamic_array<int32_t> ids(kMemTest);
    for (const AssetBundle::ContainerEntry& entry : bundle.GetContainer())
        bundle.AppendPreloadObjects(entry.second.asset.GetInstanceID(), ids);
    std::vector<core::string> scenes;
    bundle.CollectScenePaths(scenes);
    core::string message;
    bundle.CheckRuntimeCompatibility("fuzz", message);
    if (!bundle.GetContainer().empty())
        GetAssetBundleMountPath(bundle.GetContainer()[0].first);

    (void)WriteObject(bundle);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> data(kMemTest);
    data.assign(input + 1, input + size);
    ReadObject(*setup.bundle, setup.ownTree, Reader(input[0] % kReaderCount), 0, data);
    Use(*setup.bundle);
    return 0;
}
