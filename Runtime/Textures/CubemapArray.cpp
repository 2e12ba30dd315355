/*
 * Keeps several cube textures as one run of equally sized faces, and creates, rebuilds, uploads
 * and reads them back by stepping through that run. InitTexture and BeginReadingImageData are the
 * two ways in: both settle the face size that RebuildMipMap and UploadTexture later rely on. A
 * face size of 0 marks a buffer that cannot be uploaded. Pixels from a stream file take the
 * request path instead, with a face size computed afresh.
 */
#include "Runtime/Textures/CubemapArray.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Image/TextureFormatCaps.h"
#include "Runtime/Textures/Upload/AsyncUploadManager.h"

OMBRA_BIND_OBJECT_CLASS(CubemapArray, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(CubemapArray);

namespace cubemap_array_detail
{
// Bytes of one face with its levels for stored values; 0 when they describe
// no cube array the engine can make.
uint64_t StoredFaceSize(int width, int cubemapCount, int format, int mipCount)
{
    // Only the cube count is judged here; the other values are left to ComputeStoredSliceSize.
    if (cubemapCount <= 0)
        return 0;
    return Texture2DArray::ComputeStoredSliceSize(width, width, format, mipCount);
}
}  // namespace cubemap_array_detail

void CubemapArray::FillAsyncUploadRequest(AsyncUploadOperation& request, int)
{
    // The size follows the request's own mip count, whereas m_FaceSize covers m_MipCount levels.
    const uint64_t faceSize =
        cubemap_array_detail::StoredFaceSize(m_Width, m_CubemapCount, m_Format, request.GetMipCount());
    FillPlainBufferUploadRequest(*this, request, m_Format, faceSize, m_CubemapCount * 6, 1);
    m_Uploaded = true;
}

bool CubemapArray::ExtractImage(ImageReference& target, int blitMode, int) const
{
    if (m_Pixels.Data() == nullptr || IsCompressedTextureFormat(m_Format))
        return false;
    // The view starts at the beginning of the buffer, so it shows level 0 of the first face of the
    // first cube, whatever image index is passed. Rows are tightly packed, and the stride needs a
    // size per texel, which is why compressed formats were turned away above.
    ImageReference face(m_Width, m_Width, m_Width * GetBytesFromTextureFormat(m_Format), m_Format, m_Pixels.Data());
    target.BlitImage(face, static_cast<ImageBlitMode>(blitMode));
    return true;
}

bool CubemapArray::InitTexture(int width, int height, int cubemapCount, int format, bool mipMaps)
{
    ASSERT_MAIN_THREAD();
    const GraphicsCaps& caps = GetGraphicsCaps();
    OMBRA_REPORT_RETURN_IF(!caps.hasCubemapArrays, false, kModeError,
                           "TextureCubeArray is not supported on this platform/GPU");
    if (!CheckArrayFormatAndSides("TextureCubeArray", format, width, height))
        return false;
    // Compared in 64 bits: a huge count must not wrap into range.
    if (cubemapCount <= 0 || int64_t(cubemapCount) * 6 > int64_t(caps.maxTextureArraySlices))
    {
        // The device limit counts faces, so it is divided by six for the message: 2048 slices
        // allow 341 cubes.
        ReportFormat(kModeError, GetInstanceID(),
                     "TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubemapCount,
                     caps.maxTextureArraySlices / 6);
        return false;
    }
    const int mipCount = mipMaps ? CalculateMipMapCount3D(width, width, 1) : 1;
    const uint64_t faceSize = CalculateImageMipMapSize(width, width, format, mipCount);
    // With 84 bytes for a 4x4 RGBA32 face and its mips, two cubes need 84 x 2 x 6 = 1008 bytes.
    const uint64_t total = faceSize * uint64_t(cubemapCount) * 6;
    if (!CheckArrayByteCount("TextureCubeArray", total) || !ReplacePixels(total, 0xFF))
        return false;
    // The fields change only after the checks and the allocation have succeeded, so they keep
    // describing the previous pixels when the call is refused.
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_Format = format;
    m_MipCount = mipCount;
    m_FaceSize = faceSize;
    m_DataSize = total;
    m_DataDropped = false;
    SetTexelSize(1.0f / float(width), 1.0f / float(width));
    return true;
}

void CubemapArray::RebuildMipMap()
{
    if (m_MipCount <= 1 || m_Pixels.Data() == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ReportFormat(kModeError, GetInstanceID(),
                     "Rebuilding mipmaps of compressed CubemapArray textures is not supported");
        return;
    }
    const int faces = m_CubemapCount * 6;
    // The offset is formed in 64 bits because a large array can exceed what an int holds. Face 7
    // is face 1 of the second cube and starts at 7 x m_FaceSize.
    for (int face = 0; face < faces; ++face)
        CreateMipMap(m_Pixels.Data() + uint64_t(face) * m_FaceSize, m_Width, m_Width, 1, m_Format);
}

void CubemapArray::UploadTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !GetGraphicsCaps().hasCubemapArrays || m_Pixels.Data() == nullptr || m_FaceSize == 0)
        return;
    device->UploadTextureCubeArray(m_TexID, m_Pixels.Data(), m_FaceSize, m_Width, m_CubemapCount, m_Format, m_MipCount,
                                   0, GetActiveTextureColorSpace());
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

// Called by Transfer between the pixel count and the pixel bytes. On false, Transfer skips those
// bytes with a null destination, so that the fields after them are still read from the right
// place.
bool CubemapArray::BeginReadingImageData(uint32_t storedCount, uint32_t storedDataSize)
{
    BeginReadingPixels(m_Width, m_Width);
    // Provisional value, kept when no pixels are stored inline: a data size of 1008 with two cubes
    // gives 84. The count is tested first to avoid dividing by zero.
    m_FaceSize = m_CubemapCount > 0 ? storedDataSize / (uint64_t(m_CubemapCount) * 6) : 0;
    if (storedCount == 0)
        return true;
    // The stored values must describe exactly the bytes present.
    const uint64_t faceSize = cubemap_array_detail::StoredFaceSize(m_Width, m_CubemapCount, m_Format, m_MipCount);
    // A negative count would become huge in the unsigned cast, so it is replaced by 0.
    const uint64_t expected = faceSize * uint64_t(m_CubemapCount > 0 ? m_CubemapCount : 0) * 6;
    if (!StoredPixelCountMatches(storedCount, expected, storedDataSize == expected) ||
        !AllocateStoredPixels(storedCount))
    {
        // Drops the provisional size, as no pixels back it.
        m_FaceSize = 0;
        return false;
    }
    m_FaceSize = faceSize;
    return true;
}
