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

template <class Backend>
void ReadPlain(AssetBundle& bundle, const dynamic_array<uint8_t>& data, uint32_t flags)
{
    MemoryCacheReader cacher(data);
    Backend transfer(flags, kMemTest);
    transfer.SetCacheReader(cacher, 0, data.size());
    bundle.VirtualTransfer(transfer);
    transfer.GetCacheReader().End();
}

void ReadChecked(AssetBundle& bundle, const TypeTree& tree, const dynamic_array<uint8_t>& data, uint32_t flags)
{
    MemoryCacheReader cacher(data);
    CheckedReadTransfer transfer(tree, flags, kMemTest);
    transfer.SetCacheReader(cacher, 0, data.size());
    transfer.BeginTransfer("Base", "AssetBundle", nullptr, 0);
    bundle.VirtualTransfer(transfer);
    transfer.EndTransfer();
}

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

    dynamic_array<uint8_t> written(kMemTest);
    MemoryCacheWriter cacher(written);
    BinaryWriteTransfer transfer(0);
    transfer.SetCacheWriter(cacher);
    bundle.VirtualTransfer(transfer);
    transfer.FinishWriting();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> data(kMemTest);
    data.assign(input + 1, input + size);
    const uint32_t swap = uint32_t(kSwapEndianess);
    switch (input[0] % kReaderCount)
    {
    case kPlain: ReadPlain<BinaryReadTransfer>(*setup.bundle, data, 0); break;
    case kSwapped: ReadPlain<BinaryReadSwappedTransfer>(*setup.bundle, data, swap); break;
    case kChecked: ReadChecked(*setup.bundle, setup.ownTree, data, 0); break;
    default: ReadChecked(*setup.bundle, setup.ownTree, data, swap); break;
    }
    Use(*setup.bundle);
    return 0;
}
