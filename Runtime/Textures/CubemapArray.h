#pragma once
// CubemapArray: an array of cube textures (class id 188) in one plain buffer.
// Face f of cube c is face number c x 6 + f; each face is a square full mip
// chain of the face side.
//
// Contract:
// - Main thread only. InitTexture validates every value first and changes
//   nothing when it refuses (reported for the object); a failed allocation
//   answers false without a report.
// - Upload goes through the process-wide device (flags 0) and only on devices
//   with cube-array support; the buffer stays after upload.
// - Reading a stored object checks the stored byte count against the size the
//   stored side, cube count, format and mip count describe (and the stored
//   data size); data that does not match is reported ("Texture '%s' has
//   inconsistent image data (size %u, expected %u)") and skipped: the texture
//   is left without pixels.
// - Pixels kept in a stream file are uploaded through the upload queue, as
//   for arrays and volumes (Texture2DArray.h).

#include <cstdint>

#include "Runtime/Textures/Texture2DArray.h"

class CubemapArray : public PlainBufferTexture
{
public:
    OMBRA_OBJECT_CLASS(CubemapArray, Texture)
    static constexpr int kStoredVersion = 1;

    CubemapArray(MemoryLabel label, ObjectCreationMode mode) : PlainBufferTexture(label, mode) {}

    void FillAsyncUploadRequest(AsyncUploadOperation& request, int extraValue) override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Width; }
    int GetSliceCount() const override { return m_CubemapCount * 6; }
    TextureDimensionValue GetDimension() const override { return kTexDimCubeArray; }
    bool ExtractImage(ImageReference& target, int blitMode, int imageIndex) const override;

    // The height takes part in the range check only: faces use the width.
    bool InitTexture(int width, int height, int cubemapCount, int format, bool mipMaps);
    void RebuildMipMap() override;
    void UploadTexture() override;

    int GetCubemapCount() const { return m_CubemapCount; }
    uint64_t GetFaceSize() const { return m_FaceSize; }

    OMBRA_DECLARE_TRANSFER_SLOTS(CubemapArray)

private:
    // After the stored fields were read: the checked pixel count, the buffer.
    bool BeginReadingImageData(uint32_t storedCount, uint32_t storedDataSize);

    int32_t m_Width = 0;
    int32_t m_CubemapCount = 0;
    uint64_t m_FaceSize = 0;
};

template <class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_CubemapCount, "m_CubemapCount");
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
    if (transfer.IsReading() && !BeginReadingImageData(imageCount, dataSize))
    {
        transfer.TransferTypelessData(imageCount, nullptr);
        imageCount = 0;
    }
    transfer.TransferTypelessData(imageCount, m_Pixels.Data());
    transfer.TransferStreamingInfo(m_StreamData, "m_StreamData");
}
