#pragma once
// PlainBufferTexture: the common part of the textures that keep all their
// pixels in one plain buffer -- Texture2DArray, Texture3D and CubemapArray.
// It owns the buffer, its byte count, the readable flag and the device
// texture's lifetime, and holds the steps those classes take alike: awake,
// unload and reload, apply, the value checks the array kinds make when they
// are initialised, and the checks every stored form makes before it reads
// pixels. It is a C++ base only, not a class of the object model: each
// concrete class names Texture as its parent.
//
// Contract:
// - Main thread only (as every texture).
// - The buffer is allocated with label "Texture" and 32-byte alignment; a
//   failed allocation answers false without a report.
// - The device texture is deleted (if it was uploaded) before new pixels are
//   taken, when stored pixels are read, and at destruction.

#include <cstdint>

#include "Runtime/Textures/Texture.h"

// Completes the stream-data request of a texture kept in one plain buffer
// (arrays, volumes, cube arrays): `imageSize` bytes per image, `imageCount`
// images of depth `depth`. A size of 0 or more bytes than the stream holds is
// reported as inconsistent data and leaves the request empty (it finishes
// without a read or an upload).
void FillPlainBufferUploadRequest(const Texture& texture, AsyncUploadOperation& request, int format, uint64_t imageSize,
                                  int imageCount, int depth);

// The pixel buffer (label "Texture", 32-byte alignment).
class TexturePixelBuffer
{
public:
    TexturePixelBuffer() = default;
    ~TexturePixelBuffer() { Free(); }
    TexturePixelBuffer(const TexturePixelBuffer&) = delete;
    TexturePixelBuffer& operator=(const TexturePixelBuffer&) = delete;

    // A new buffer of `bytes` (uninitialised); null when allocation fails.
    static uint8_t* AllocateBytes(uint64_t bytes);
    static void FreeBytes(uint8_t* bytes);
    // Frees the old buffer and takes `bytes` (allocated with AllocateBytes).
    void Adopt(uint8_t* bytes)
    {
        Free();
        m_Data = bytes;
    }
    void Free();
    uint8_t* Data() const { return m_Data; }

private:
    uint8_t* m_Data = nullptr;
};

class PlainBufferTexture : public Texture
{
public:
    PlainBufferTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    ~PlainBufferTexture() override;

    // Stream data first; otherwise the pixels are uploaded (nothing for an
    // object made by code or loaded without pixels).
    void AwakeFromLoad(int awakeMode) override;
    // Queues the upload of stream data (the extra value is not used).
    void AwakeFromLoadThreaded() override { CreateAsyncUploadRequest(0, m_MipCount); }
    std::size_t GetRuntimeMemorySize() const override { return std::size_t(m_DataSize); }
    void ReleaseDeviceResources() override;
    bool IsReadable() const override { return m_IsReadable; }
    // With pixels, or when the file can be read again.
    bool CanReload() const override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    // Reads an unreadable persistent texture again from its file; otherwise
    // uploads the pixels it has.
    void UploadToGfxDevice() override;

    // Rebuilds the mip levels when asked, then uploads.
    void Apply(bool updateMipmaps);
    virtual void RebuildMipMap() = 0;
    // Hands the pixels to the device (nothing without a device, the kind's
    // support or pixels).
    virtual void UploadTexture() = 0;

    int GetFormat() const { return m_Format; }
    uint64_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetPixelData() const { return m_Pixels.Data(); }
    bool IsUploaded() const { return m_Uploaded; }
    void SetReadable(bool readable) { m_IsReadable = readable; }

protected:
    void DeleteGPUTexture();

    // Initialisation checks of the array kinds, reported for the object with
    // the kind's name ("Texture2DArray", "TextureCubeArray"): the format,
    // then width and height against the device's largest texture.
    bool CheckArrayFormatAndSides(const char* kind, int format, int width, int height) const;
    // False (reported with the kind's name) when an array of `bytes` is 2 GB
    // or more.
    bool CheckArrayByteCount(const char* kind, uint64_t bytes) const;
    // Takes a new buffer of `bytes` filled with `fill` and drops the device
    // texture; false (nothing changed) when allocation fails.
    bool ReplacePixels(uint64_t bytes, uint8_t fill);

    // First step of reading stored pixels: no pixels, no device texture, byte
    // count 0, texel size from the stored sides (1 for a side of 0).
    void BeginReadingPixels(int width, int height);
    // The stored pixel count must be the one the stored fields describe
    // (`expected`, 0 for fields that describe no texture) and the fields must
    // agree with each other; otherwise the mismatch is reported and false.
    bool StoredPixelCountMatches(uint32_t storedCount, uint64_t expected, bool fieldsAgree) const;
    // A buffer for `storedCount` bytes (plus `extraBytes` of slack), taken as
    // the pixels; false when allocation fails.
    bool AllocateStoredPixels(uint32_t storedCount, uint64_t extraBytes = 0);

    int32_t m_Format = 5;  // ARGB32
    TexturePixelBuffer m_Pixels;
    uint64_t m_DataSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_DataDropped = false;
};
