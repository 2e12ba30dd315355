// libFuzzer target: a procedural output cache file from hostile bytes, read as
// the generation thread reads it (ProceduralMaterialData::ReadCachedOutput):
// header, length, the uncompressed size the header's image must take, the
// LZ4 block. A file the reader takes must have given an image of exactly that
// size, every byte of which is read here. The input is the whole file.
// Seeds: Corpus/ProceduralCache (files the engine's writer made). Any crash,
// leak, hang, sanitizer report or trap is a fault.

#include <cstdint>

#include "Fuzz/ShadersMaterials/FuzzProceduralCacheSupport.h"
#include "Runtime/CoreServices/Utilities/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzz_procedural_cache;
    static const bool started = (Start(), true);
    (void)started;
    const ProceduralOutputDescriptor output = Output();
    const core::string folder(Folder().c_str());
    if (!WriteBytes(std::string(Folder()) + "/" + GetProceduralCacheFileName(output.GetPackageID()).c_str(), data,
                    size))
        return 0;
    ProceduralMaterialData material;
    ProceduralOutputImageMap images;
    core::string path;
    const bool valid = material.ReadCachedOutput(path, images, folder, output, true);
    const bool read = material.ReadCachedOutput(path, images, folder, output, false);
    if (read && (!valid || images.size() != 1))
        __builtin_trap();
    if (read)
    {
        const ProceduralOutputImage& image = images.begin()->second;
        const uint64_t bytes = GetProceduralImageByteSize(image);
        if (image.pixels == nullptr || bytes == 0)
            __builtin_trap();
        volatile uint8_t sum = 0;
        for (uint64_t i = 0; i < bytes; ++i)
            sum = uint8_t(sum + static_cast<const uint8_t*>(image.pixels)[i]);
    }
    else if (!images.empty())
        __builtin_trap();
    FreeProceduralOutputImages(images);
    return 0;
}
