// Writes the seed corpus of FuzzProceduralCacheRead: cache files the engine's
// writer (ProceduralMaterialData::WriteCachedOutput) makes for images of a
// few sizes, mip chains and kit formats.
//
//   FuzzProceduralCacheSeeds <corpus folder>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Fuzz/ShadersMaterials/FuzzProceduralCacheSupport.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleCache.h"
#include "Runtime/ShadersMaterials/Procedural/SubstanceSystem.h"

namespace
{
using namespace fuzz_procedural_cache;

// One corpus file: its name under the output folder, and the image fields that main copies into a
// ProceduralOutputImage before sizing it.
struct Seed
{
    const char* name;
    uint16_t width, height;
    uint8_t kitFormat, mipCount;
};
constexpr Seed kSeeds[] = {
    {"rgba-4x4", 4, 4, 0, 1},      {"rgba-8x8-chain", 8, 8, 0, 0}, {"dxt1-8x8", 8, 8, 1, 1},
    {"dxt5-4x4-two", 4, 4, 17, 2}, {"rgba-1x1", 1, 1, 0, 1},       {"rgba-16x2", 16, 2, 0, 0},
};
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: FuzzProceduralCacheSeeds <corpus folder>\n");
        return 2;
    }
    // Start makes the temporary folder and puts the application folders inside it, so it runs
    // before the caching manager is first asked for.
    Start();
    GetCachingManager();
    const ProceduralOutputDescriptor output = Output();
    const core::string folder(Folder().c_str());
    ProceduralMaterialData material;
    for (const Seed& seed : kSeeds)
    {
        ProceduralOutputImage image;
        image.width = seed.width;
        image.height = seed.height;
        image.kitFormat = seed.kitFormat;
        image.mipCount = seed.mipCount;
        image.extra = 3;
        // The byte size comes from the image's fields, so they are all set before this call.
        const size_t size = size_t(GetProceduralImageByteSize(image));
        image.pixels = SubstanceSystem::OnMalloc(size, 16);
        // A repeatable pattern that skips some values: 0, 1, 2, 4, 5, 7 and so on, wrapping from
        // 254 at i = 182 to 0 at i = 183.
        for (size_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(image.pixels)[i] = uint8_t(i * 7 / 5);
        core::string path;
        if (!material.WriteCachedOutput(path, folder, output, image))
            return 1;
        FreeProceduralOutputImage(image);
        // All seeds are written for the same output, so each cache file is copied out under its
        // seed's name before the next turn. No head byte is added, because the target takes its
        // whole input as the file.
        std::ifstream in(path.c_str(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!WriteBytes(std::string(argv[1]) + "/" + seed.name, bytes.data(), bytes.size()))
            return 1;
    }
    return 0;
}
