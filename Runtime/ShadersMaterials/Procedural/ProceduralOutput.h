#pragma once
// What one output of a procedural material is: its descriptor (shared by the
// material's generation state and the ProceduralTexture that shows it), the
// image the kit generates for it, the stored size record "TextureParameters",
// and the format tables between the material's format choice, the kit's
// pixel formats and the engine's texture formats.
//
// Contract:
// - A 64-bit output identifier holds the linked identifier in its lower half
//   and the package identifier (the one the package gives the output, which
//   linking never changes) in its upper half.
// - ProceduralOutputImage owns nothing by itself: its pixels were allocated
//   through the kit's allocation callback (label "Substance", see
//   SubstanceSystem::OnMalloc) and whoever takes the image frees them with
//   FreeProceduralOutputImage once.
// - Plain values; no locks.

#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"

// Output flags (the descriptor's `flags`).
enum ProceduralOutputFlags : uint32_t
{
    kProceduralOutputUploaded = 0x2,  // the device holds a texture for it
    kProceduralOutputRebind = 0x4,    // rebind in the material's properties after the next upload
    kProceduralOutputFlag8 = 0x8,     // cleared on the textures of a cloned material
};

// What the device texture of a ProceduralTexture holds.
enum ProceduralUploadState : int32_t
{
    kProceduralUploadNone = 0,
    kProceduralUploadPlaceholder = 1,
    kProceduralUploadBaked = 3,
    kProceduralUploadGenerated = 4,
};

struct ProceduralOutputDescriptor
{
    int32_t textureID = 0;  // instance id of the ProceduralTexture, 0 for none
    int32_t type = 0;       // "Type"
    uint32_t flags = 0;
    int32_t alphaSource = 0;  // "AlphaSource": the Type of the output that gives alpha, 0 for none
    uint32_t sourceIdentifier = 0;
    int32_t textureFormat = 0;  // derived from `format`
    int32_t format = 0;         // "Format", 0 to 3
    bool alphaSourceIsGrayscale = false;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    uint64_t textureUID = 0;      // "m_SubstanceTextureUID"
    uint64_t alphaSourceUID = 0;  // "m_AlphaSourceUID"
    int32_t uploadState = kProceduralUploadNone;
    bool hasData = false;
    int32_t lightmapFormat = 0;

    uint32_t GetLinkedID() const { return uint32_t(textureUID); }
    uint32_t GetPackageID() const { return uint32_t(textureUID >> 32); }
    void SetLinkedID(uint32_t id) { textureUID = (textureUID & 0xFFFFFFFF00000000ull) | id; }
    uint32_t GetAlphaLinkedID() const { return uint32_t(alphaSourceUID); }
    uint32_t GetAlphaPackageID() const { return uint32_t(alphaSourceUID >> 32); }
    void SetAlphaLinkedID(uint32_t id) { alphaSourceUID = (alphaSourceUID & 0xFFFFFFFF00000000ull) | id; }
    bool HasAlphaSource() const { return alphaSource != 0; }

    // The descriptor of a missing texture: all zero but the grayscale flag.
    static ProceduralOutputDescriptor Empty()
    {
        ProceduralOutputDescriptor empty;
        empty.alphaSourceIsGrayscale = true;
        return empty;
    }
};

// The kit's description of one generated output.
struct ProceduralOutputImage
{
    void* pixels = nullptr;  // every mip level, allocated through SubstanceSystem::OnMalloc
    uint16_t width = 0;      // of mip level 0
    uint16_t height = 0;
    uint8_t kitFormat = 0;
    uint8_t extra = 0;     // the kit's own byte: carried, never read
    uint8_t mipCount = 0;  // 0: a full chain
    uint8_t padding = 0;
};
static_assert(sizeof(ProceduralOutputImage) == 16, "pixels and the 8 header bytes");

// Generated images by texture instance id.
using ProceduralOutputImageMap = std::map<int32_t, ProceduralOutputImage>;

// Frees the image's pixels (label "Substance") and empties it.
void FreeProceduralOutputImage(ProceduralOutputImage& image);
// Frees every image of the map and empties it.
void FreeProceduralOutputImages(ProceduralOutputImageMap& images);

// "TextureParameters": size, mip levels and format of a texture's pixels.
struct TextureParameters
{
    DECLARE_SERIALIZE(TextureParameters)
    static constexpr size_t kMinimumStoredSize = 16;
    static constexpr bool kStoredAsMemoryImage = true;

    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 0;

    friend bool operator==(const TextureParameters& a, const TextureParameters& b)
    {
        return a.width == b.width && a.height == b.height && a.mipLevels == b.mipLevels &&
               a.textureFormat == b.textureFormat;
    }
};

template <class TransferFunction>
void TextureParameters::Transfer(TransferFunction& transfer)
{
    TRANSFER(width);
    TRANSFER(height);
    TRANSFER(mipLevels);
    TRANSFER(textureFormat);
}

// --- formats ---------------------------------------------------------------------------

// The engine texture format of a `Format` choice: 0 gives 33 (compressed with
// alpha), 1 gives 4 (RAW, what pixel reads need), 2 gives 32 (compressed
// without alpha); 3 and every other value give 4.
int32_t GetProceduralTextureFormat(int32_t format);
// The kit format an output of the texture format is generated in: 10 gives 1,
// 12 gives 17, 32 and 33 give 7, 34 gives 11, any other 0.
uint32_t GetSubstanceKitFormat(int32_t textureFormat);
// The engine texture format of a generated image of the kit format; -1 for a
// kit format outside the table.
int32_t GetTextureFormatOfKitFormat(uint32_t kitFormat);
// The same; a kit format outside the table reports "Substance output format
// %d is not supposed to be generated by the Substance engine" (error) and
// gives 4.
int32_t GetTextureFormatOfKitFormatReported(uint32_t kitFormat);
// The mip levels of a generated image: its own count, or the full chain of
// its size when that is 0.
int32_t GetProceduralImageMipCount(const ProceduralOutputImage& image);
// Bytes of every mip level of the image in the engine format of its kit
// format (4 for one outside the table).
uint64_t GetProceduralImageByteSize(const ProceduralOutputImage& image);
