// libFuzzer target: a GI data file of hostile bytes through its loader: the
// file opened by the GI file opener, read through OmbraGeoStream's window by
// the GI kit's reader of the kind (input workspace, visibility, cluster
// materials, radiosity core, RGBX texture, probe-set core) or the engine's
// (texel map, probe positions). Input layout: byte 0 chooses the kind (mod
// 8, in the loaders' order); the rest is the file.
// Seeds: FuzzGIDataSeeds writes the data builder's GI files, one per kind.
// Any crash, leak, hang or sanitizer report is a fault.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Fuzz/FuzzSupport.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GI/Enlighten/GIDataStreams.h"
#include "Runtime/GI/GIKitServices.h"

namespace
{
const char* const kKinds[8] = {"iws", "vis", "caw", "rsc", "rgb", "ecm", "rpc", "pos"};

struct Setup
{
    Setup()
    {
        FuzzSupport::Quiet();
        std::string pattern = "/tmp/ombra-fuzz-gi-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            folder = pattern;
        std::filesystem::create_directories(folder + "/00");
    }
    StartupScope engine{StartupStep::FileSystem};
    GIKitServicesScope kit;
    std::string folder;
};

template <class T, class Release>
void Load(bool (*load)(T*&, const core::string&, const Hash128&, int32_t, bool), const core::string& folder,
          Release release)
{
    T* result = nullptr;
    load(result, folder, Hash128(), -1, false);
    release(result);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1 || setup.folder.empty())
        return 0;
    const int kind = data[0] % 8;
    const std::string path =
        setup.folder + "/" + MakeGIFilePath(Hash128(), MakeGIDataExtension(kKinds[kind], -1)).c_str();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    const core::string folder = setup.folder.c_str();
    switch (kind)
    {
    case 0: Load(&ReadInputWorkspaceFile, folder, &Enlighten::ReleaseInputWorkspace); break;
    case 1: Load(&ReadVisibilityDataFile, folder, &Enlighten::ReleasePrecomputedVisibilityData); break;
    case 2: Load(&ReadClusterAlbedoWorkspaceFile, folder, &Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData); break;
    case 3: Load(&ReadRadSystemCoreFile, folder, &Enlighten::ReleaseRadSystemCore); break;
    case 4:
        Load(&ReadRGBXTextureFile, folder, [](Geo::GeoRGBXTexture* texture) {
            if (texture != nullptr)
                texture->Release();
        });
        break;
    case 5: Load(&ReadTexelMapFile, folder, &DestroyTexelMap); break;
    case 6: Load(&ReadRadProbeSetCoreFile, folder, &Enlighten::ReleaseRadProbeSetCore); break;
    default: Load(&ReadProbeSetPositionsFile, folder, &ProbeSetPositions::Destroy); break;
    }
    std::filesystem::remove(path);
    return 0;
}
