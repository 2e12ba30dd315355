// Writes the seed corpus of the texture-read fuzz target: a mipmapped
// 4x4x2 array, a mipmapped 4x4x4 volume, a render texture, a mipmapped 6x4
// RGB565 2-D texture and a mipmapped array of two 4x4 cubes, for every reader
// of the input layout (FuzzTextureSupport.h).
//
//   FuzzTextureSeeds <output folder>

#include <cstdio>
#include <string>

#include "Fuzz/Textures/FuzzTextureSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
using namespace fuzz_texture;

void WriteSeed(const std::string& folder, Kind kind, Texture& texture, Reader reader)
{
    const dynamic_array<uint8_t> bytes = Write(texture, IsSwappedReader(reader) ? uint32_t(kSwapEndianess) : 0u);
    const std::string path = folder + "/kind" + std::to_string(int(kind)) + "-reader" + std::to_string(int(reader));
    WriteSeedFile(path, HeadOf(kind, reader), bytes);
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
    GetGraphicsCaps().has2DArrayTextures = true;
    GetGraphicsCaps().maxTextureArraySlices = 16;
    GetGraphicsCaps().hasCubemapArrays = true;
    Texture2DArray* array = static_cast<Texture2DArray*>(MakeTexture(kArray));
    Texture3D* volume = static_cast<Texture3D*>(MakeTexture(kVolume));
    RenderTexture* target = static_cast<RenderTexture*>(MakeTexture(kRenderTexture));
    Texture2D* flat = static_cast<Texture2D*>(MakeTexture(kTexture2D));
    CubemapArray* cubes = static_cast<CubemapArray*>(MakeTexture(kCubeArray));
    if (!cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, true))
        return 1;
    if (!flat->InitTexture(6, 4, kTexFormatRGB565))
        return 1;
    if (!array->InitTexture(4, 4, 2, kTexFormatRGBA32, true) || !volume->InitTexture(4, 4, 4, kTexFormatAlpha8, true))
        return 1;
    target->SetWidth(128);
    target->SetHeight(32);
    Texture* textures[kKindCount] = {array, volume, target, flat, cubes};
    for (int kind = 0; kind < kKindCount; ++kind)
        for (int reader = 0; reader < kReaderCount; ++reader)
            WriteSeed(argv[1], Kind(kind), *textures[kind], Reader(reader));
    return 0;
}
