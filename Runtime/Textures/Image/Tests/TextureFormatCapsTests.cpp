/*
 * Checks how device capabilities change the size a texture gets on the GPU and whether a format
 * must be decompressed on the CPU. The tests fill in a GraphicsCaps by hand, so no device is
 * needed, and pass it to the functions with a format and size.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Image/TextureFormatCaps.h"

namespace texture_format_caps_tests
{
TEST(TextureFormatCaps, GPUTextureSizes)
{
    struct Row
    {
        const char* name;
        int32_t npot;
        bool compressedNeedPOT;
        int32_t size;
        bool mips;
        int32_t format;
        int32_t expected;
    };
    // The expected sizes show two separate roundings: up to a power of two, as in 100 to 128, and
    // up to a multiple of the block, as in 21 to 24. The ETC2 size 24 is already a multiple of 4,
    // so its change to 32 comes from the power-of-two rule alone.
    const Row rows[] = {
        {"DXT1 with mips, full NPOT", 2, false, 100, true, kTexFormatDXT1, 100},
        {"DXT1 with mips, restricted NPOT", 1, false, 100, true, kTexFormatDXT1, 128},
        {"RGBA32 without mips, restricted NPOT", 1, false, 30, false, kTexFormatRGBA32, 30},
        {"RGBA32 without mips, no NPOT", 0, false, 30, false, kTexFormatRGBA32, 32},
        {"DXT1 aligns to its block", 2, false, 30, true, kTexFormatDXT1, 32},
        {"DXT1 aligns to 4 then stays", 2, false, 21, false, kTexFormatDXT1, 24},
        {"compressed needing POT on restricted NPOT", 1, true, 24, false, kTexFormatETC2_RGB, 32},
        {"compressed needing POT ignored with full NPOT", 2, true, 24, false, kTexFormatETC2_RGB, 24},
        {"ASTC has block size 1", 1, false, 13, false, kTexFormatASTC_RGB_6x6, 13},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Starts from a new object so that settings of one row cannot reach the next.
        GraphicsCaps caps;
        caps.npotSupport = row.npot;
        caps.compressedTexturesNeedPOT = row.compressedNeedPOT;
        EXPECT_EQ(GetGPUTextureSize(caps, row.size, row.mips, row.format), row.expected);
    }
}

TEST(TextureFormatCaps, NPOTAndSoftwareDecompression)
{
    GraphicsCaps caps;
    caps.npotSupport = 1;
    // The second argument asks for mips: level 1 allows free sizes without them and refuses them
    // with mips.
    EXPECT_FALSE(HasNPOTSupport(caps, true));
    EXPECT_TRUE(HasNPOTSupport(caps, false));
    caps.npotSupport = 0;
    EXPECT_FALSE(HasNPOTSupport(caps, false));

    // Clears the whole table first, so that ETC2_RGB is the one supported format and the answers
    // below do not depend on default values.
    for (int f = 0; f < kGraphicsCapsTextureFormatCount; ++f)
        caps.supportsTextureFormat[f] = false;
    caps.supportsTextureFormat[kTexFormatETC2_RGB] = true;
    EXPECT_FALSE(NeedsSoftwareDecompression(caps, kTexFormatETC2_RGB));
    EXPECT_TRUE(NeedsSoftwareDecompression(caps, kTexFormatETC2_RGBA8));
    EXPECT_TRUE(NeedsSoftwareDecompression(caps, kTexFormatPVRTC_RGB4));
    EXPECT_FALSE(NeedsSoftwareDecompression(caps, kTexFormatRGBA32));  // not compressed
    EXPECT_FALSE(NeedsSoftwareDecompression(caps, kTexFormatBlockRGB4));
}
}  // namespace texture_format_caps_tests
