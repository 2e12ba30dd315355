// libFuzzer target: lightmap settings read from hostile bytes through the
// plain, byte-swapped and checked readers, then used as loaded settings are
// (the snapshot, every lookup of the scene mapping, a merge into other
// settings and its removal, the scene ranges) and written back.
// Input layout: byte 0 chooses the reader (ReaderOfHead in
// FuzzLightmapSettingsSupport.h); the rest is the stored form.
// Seeds: FuzzLightmapSettingsSeeds writes the settings of the data
// builder's scenes and of generated mappings for each reader.
// Any crash, leak, hang or sanitizer report is a fault.

#include "Fuzz/GI/FuzzLightmapSettingsSupport.h"

namespace fuzz_lightmap_settings_read
{
using namespace fuzz_lightmap_settings;

struct Setup
{
    Setup() : settings((StartEngine(), MakeSettings())), tree(kMemTest) { GenerateTypeTree(settings, tree, 0); }
    LightmapSettings& settings;
    TypeTree tree;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTest);
    bytes.assign(data + 1, data + size);
    LightmapSettings& settings = MakeSettings();
    LightmapSettings& merged = MakeSettings();
    ReadObject(settings, setup.tree, ReaderOfHead(data[0]), 0, bytes);
    Use(settings, merged);
    DestroySingleObject(&settings);
    DestroySingleObject(&merged);
    return 0;
}

}  // namespace fuzz_lightmap_settings_read
