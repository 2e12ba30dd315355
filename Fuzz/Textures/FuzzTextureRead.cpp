// libFuzzer target: texture objects read from hostile bytes (array, volume,
// render, 2-D and cube-array textures through the plain, byte-swapped and
// checked readers), then used as loaded textures are: mip rebuild, level 0
// extracted into an image, pixel reads, upload, memory size, written back.
// Input layout: byte 0 chooses the class and the reader (KindOfHead and
// ReaderOfHead in FuzzTextureSupport.h); the rest is the stored form.
// Seeds: FuzzTextureSeeds writes one stored object per class and reader.
// Any crash, leak, hang or sanitizer report is a fault.

#include <cstdint>

#include "Fuzz/Textures/FuzzTextureSupport.h"

namespace
{
using namespace fuzz_texture;

struct Setup
{
    Setup()
    {
        StartEngine();
        for (int kind = 0; kind < kKindCount; ++kind)
        {
            textures[kind] = MakeTexture(Kind(kind));
            trees[kind] = new TypeTree(kMemTest);
            GenerateTypeTree(*textures[kind], *trees[kind], 0);
        }
    }
    Texture* textures[kKindCount] = {};
    TypeTree* trees[kKindCount] = {};
};

void Use(Texture& texture)
{
    if (texture.Is<Texture2DArray>() || texture.Is<Texture3D>() || texture.Is<CubemapArray>())
        static_cast<PlainBufferTexture&>(texture).RebuildMipMap();
    else if (texture.Is<Texture2D>())
    {
        Texture2D& flat = static_cast<Texture2D&>(texture);
        flat.RebuildMipMap();
        ColorRGBA32 corner[4];
        (void)flat.GetPixels32(0, 0, 2, 2, 0, 0, corner);
        (void)flat.GetPixel(0, flat.GetDataWidth() - 1, flat.GetDataHeight() - 1);
        // Without a device this walks the upload preparation only.
        flat.AwakeFromLoad(kAwakeFromStoredFile);
    }
    Image image(8, 8, kTexFormatRGBA32);
    texture.ExtractImage(image, 0, 0);
    (void)texture.GetRuntimeMemorySize();
    (void)Write(texture);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    const Kind kind = KindOfHead(data[0]);
    const Reader reader = ReaderOfHead(data[0]);
    dynamic_array<uint8_t> bytes(kMemTest);
    bytes.assign(data + 1, data + size);
    Texture& texture = *setup.textures[kind];
    Read(texture, *setup.trees[kind], reader, bytes);
    Use(texture);
    return 0;
}
