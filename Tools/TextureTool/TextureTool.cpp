// ombra-texture: inspection and conversion of texture data.
//
//   ombra-texture formats     prints the texture format table (value, name,
//                             bytes per pixel, size rule, block size, minimum
//                             size, classes: C compressed, A alpha, H half,
//                             F float, R HDR)
//
// Exit status: 0 on success, 1 on a failed command, 2 on a usage error.

#include <cstdio>
#include <cstring>

#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
const char* SizeRuleName(TextureSizeRule rule)
{
    switch (rule)
    {
    case TextureSizeRule::None: return "-";
    case TextureSizeRule::Plain: return "U";
    case TextureSizeRule::Block8: return "B8";
    case TextureSizeRule::Block16: return "B16";
    case TextureSizeRule::PVRTC2: return "P2";
    case TextureSizeRule::PVRTC4: return "P4";
    case TextureSizeRule::ETC4: return "ETC4";
    case TextureSizeRule::ETC8: return "ETC8";
    case TextureSizeRule::ASTC: return "ASTC";
    case TextureSizeRule::YUY2: return "Y";
    }
    return "?";
}

int PrintFormats()
{
    std::printf("%-5s %-16s %5s %-5s %5s %5s  %s\n", "value", "name", "bytes", "rule", "block", "min", "classes");
    for (int32_t format = 1; format < kTexFormatCount; ++format)
    {
        const TextureFormatInfo& info = kTextureFormatTable[format];
        if (info.name == nullptr)
            continue;
        char classes[16] = "";
        const struct
        {
            uint8_t bit;
            const char* letter;
        } letters[] = {{kTexClassCompressed, "C"},
                       {kTexClassAlpha, "A"},
                       {kTexClassHalf, "H"},
                       {kTexClassFloat, "F"},
                       {kTexClassHDR, "R"}};
        for (const auto& entry : letters)
            if (info.classes & entry.bit)
            {
                if (classes[0] != '\0')
                    std::strcat(classes, " ");
                std::strcat(classes, entry.letter);
            }
        std::printf("%-5d %-16s %5d %-5s %5d %5d  %s\n", format, info.name, info.bytesPerPixel,
                    SizeRuleName(info.sizeRule), info.blockSize, info.minimumSize, classes);
    }
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: ombra-texture formats\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    if (std::strcmp(argv[1], "formats") == 0 && argc == 2)
        return PrintFormats();
    return Usage();
}
