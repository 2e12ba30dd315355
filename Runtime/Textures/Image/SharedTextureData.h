#pragma once
// SharedTextureData: the CPU pixel copy of a texture (Texture2D, Cubemap),
// reference-counted so that pending device uploads on the render thread can
// keep it alive after the texture moved on.
//
// Layout: `imageCount` images one after another, each the full chain of its
// `mipCount` levels; level L of image k starts at k x imageSize +
// CalculateImageMipMapSize(width, height, format, L). The byte array holds
// imageSize x imageCount plus one spare pixel (none for compressed formats).
//
// Contract:
// - Created with reference count 1 (the creator's); release with
//   ReleaseSharedObject(data, kMemTexture). AddRef / release from any thread.
// - Never written while another holder has it: a holder that wants to write
//   copies it first (the texture's copy-on-write).
// - Image and level indices are checked against the counts; a request
//   outside them answers false or an empty view.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/Textures/Image/Image.h"

enum SharedTextureDataFlags : uint32_t
{
    kSharedTextureFillWithCD = 1 << 0,  // fill new bytes with 0xCD (with kSharedTextureAllocate)
    kSharedTextureAllocate = 1 << 8,    // allocate the byte array
};

class SharedTextureData final : public ThreadSharedObject
{
public:
    // `ownerLabel` is the owning texture's memory label: TextureCache stays,
    // every other label becomes Texture.
    SharedTextureData(MemoryLabel ownerLabel, int32_t width, int32_t height, int32_t format, uint64_t imageSize,
                      int32_t imageCount, int32_t mipCount, uint32_t flags);

    // Creates one on engine memory (label Texture); null when the byte
    // array could not be had.
    static SharedTextureData* Create(MemoryLabel ownerLabel, int32_t width, int32_t height, int32_t format,
                                     uint64_t imageSize, int32_t imageCount, int32_t mipCount, uint32_t flags);
    // A private copy (for copy-on-write), reference count 1.
    SharedTextureData* Clone() const;

    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetDataSize() const { return m_Data.size(); }
    bool HasData() const { return !m_Data.empty(); }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    uint64_t GetImageSize() const { return m_ImageSize; }
    int32_t GetImageCount() const { return m_ImageCount; }
    int32_t GetMipCount() const { return m_MipCount; }

    // Byte offset and size of a level inside the array; false outside the
    // counts or the bytes present.
    bool GetLevelBytes(int32_t image, int32_t level, size_t& offset, size_t& size) const;
    // A view of an uncompressed level; false without bytes or for compressed
    // formats.
    bool GetImageReference(int32_t image, int32_t level, ImageReference& out) const;
    // The same view without the format check (upload code).
    ImageReference GetLevelReference(int32_t image, int32_t level) const;

    // Copies the best level into target with the blit mode; compressed
    // levels are decompressed first. False when that fails.
    bool ExtractImage(const ImageReference& target, ImageBlitMode blitMode, bool chooseLevelToFit, int32_t image) const;
    // Copies the best-fitting compressed level into a destination level of
    // the given size (zero-filled around it); the destination holds whole
    // blocks of that size.
    void CopyCompressedLevelInto(uint8_t* destination, int32_t width, int32_t height, int32_t image) const;
    // Fills level `level` of image `image` of destination from source.
    static void FillImageFrom(const SharedTextureData& source, SharedTextureData& destination, int32_t image,
                              int32_t level, bool copyCompressed, bool scale);

private:
    dynamic_array<uint8_t> m_Data;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Format;
    uint64_t m_ImageSize;
    int32_t m_ImageCount;
    int32_t m_MipCount;
};
