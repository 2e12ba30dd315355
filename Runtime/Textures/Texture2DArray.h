#pragma once
// Texture2DArray: equally sized 2-D slices in one buffer (class id 187), and
// Texture3D: a volume (class id 117). Both keep their pixels in one plain
// buffer (PlainBufferTexture.h); their object-model parent is Texture.
//
// Contract:
// - Main thread only. InitTexture validates every value first and changes
//   nothing when it refuses (reported for the object); a failed allocation
//   answers false without a report.
// - Slice k level L of an array lies at k x slice size + the level's offset
//   within one chain; a volume's levels lie one after another, each
//   max(w >> L, 1) x max(h >> L, 1) x max(d >> L, 1) pixels.
// - Reading a stored object checks the stored pixel count against the size
//   the stored width, height, depth, format and mip count describe; data that
//   does not match is reported ("Texture '%s' has inconsistent image data
//   (size %u, expected %u)") and skipped: the texture is left without pixels.
// - Upload goes through the process-wide device (flags 0). An array keeps its
//   pixels after upload; an unreadable volume drops them.
// - Pixels kept in a stream file are read and uploaded by the asynchronous
//   upload queue (AwakeFromLoadThreaded queues the request). Stored fields
//   that describe no texture, or more bytes than the stream holds, are
//   reported as inconsistent and nothing is read for them.

#include <cstdint>

#include "Runtime/Textures/PlainBufferTexture.h"

class Texture2DArray : public PlainBufferTexture
{
public:
    OMBRA_OBJECT_CLASS(Texture2DArray, Texture)
    static constexpr int kStoredVersion = 1;

    Texture2DArray(MemoryLabel label, ObjectCreationMode mode) : PlainBufferTexture(label, mode) {}

    void FillAsyncUploadRequest(AsyncUploadOperation& request, int extraValue) override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetSliceCount() const override { return m_Depth; }
    TextureDimensionValue GetDimension() const override { return kTexDim2DArray; }
    bool ExtractImage(ImageReference& target, int blitMode, int imageIndex) const override;

    bool InitTexture(int width, int height, int depth, int format, bool mipMaps);
    void RebuildMipMap() override;
    void UploadTexture() override;

    // Bytes of one slice with its levels for stored values; 0 when they
    // describe no texture the engine can make.
    static uint64_t ComputeStoredSliceSize(int width, int height, int format, int mipCount);

    int GetDepth() const { return m_Depth; }
    uint64_t GetSliceSize() const { return m_SliceSize; }

    OMBRA_DECLARE_TRANSFER_SLOTS(Texture2DArray)

private:
    // After the stored fields were read: the checked pixel count, the buffer.
    bool BeginReadingImageData(uint32_t storedCount);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    uint64_t m_SliceSize = 0;
};

class Texture3D : public PlainBufferTexture
{
public:
    OMBRA_OBJECT_CLASS(Texture3D, Texture)
    static constexpr int kStoredVersion = 2;
    static constexpr int kMaxSize = 2048;

    Texture3D(MemoryLabel label, ObjectCreationMode mode) : PlainBufferTexture(label, mode) {}

    void FillAsyncUploadRequest(AsyncUploadOperation& request, int extraValue) override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetSliceCount() const override { return m_Depth; }
    TextureDimensionValue GetDimension() const override { return kTexDim3D; }
    bool ExtractImage(ImageReference& target, int blitMode, int imageIndex) const override;

    bool InitTexture(int width, int height, int depth, int format, bool mipMaps);
    void RebuildMipMap() override;
    void UploadTexture() override;

    int GetDepth() const { return m_Depth; }

    // Bytes of a volume's levels (0 for values that describe no volume).
    static uint64_t ComputeVolumeSize(int width, int height, int depth, int format, int mipCount);
    // The same for stored values: 0 also for sides above the largest volume
    // and mip counts outside the chain.
    static uint64_t ComputeStoredVolumeSize(int width, int height, int depth, int format, int mipCount);

    OMBRA_DECLARE_TRANSFER_SLOTS(Texture3D)

private:
    bool BeginReadingImageData(uint32_t storedCount);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
};

template <class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipCount, "m_MipCount");
    uint32_t dataSize = uint32_t(m_DataSize);
    transfer.Transfer(dataSize, "m_DataSize");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    uint32_t imageCount = uint32_t(m_DataSize);
    transfer.TransferTypeless(&imageCount, "image data");
    if (transfer.IsReading())
    {
        m_SliceSize = m_Depth > 0 ? dataSize / uint32_t(m_Depth) : 0;
        if (!BeginReadingImageData(imageCount))
        {
            transfer.TransferTypelessData(imageCount, nullptr);
            imageCount = 0;
        }
    }
    transfer.TransferTypelessData(imageCount, m_Pixels.Data());
    transfer.TransferStreamingInfo(m_StreamData, "m_StreamData");
}

template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_Format, "m_Format");
    if (transfer.IsStoredVersionAtMost(1))
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        m_MipCount = mipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
    }
    else
        transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Align();
    uint32_t dataSize = uint32_t(m_DataSize);
    transfer.Transfer(dataSize, "m_DataSize");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    uint32_t imageCount = uint32_t(m_DataSize);
    transfer.TransferTypeless(&imageCount, "image data");
    if (transfer.IsReading() && !BeginReadingImageData(imageCount))
    {
        transfer.TransferTypelessData(imageCount, nullptr);
        imageCount = 0;
    }
    transfer.TransferTypelessData(imageCount, m_Pixels.Data());
    transfer.TransferStreamingInfo(m_StreamData, "m_StreamData");
}
