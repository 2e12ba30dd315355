/*
 * Creates, loads, mips and uploads textures whose pixels sit in a single CPU buffer, for slice
 * arrays and for volumes. A texture made from code goes through InitTexture, which validates, gets
 * the buffer and only then sets the fields; RebuildMipMap and UploadTexture later work from those
 * fields. A stored object instead has its fields read by Transfer, and BeginReadingImageData must
 * accept them before the bytes are copied in. Streamed pixels bypass the buffer through
 * FillAsyncUploadRequest. Both loading paths get their sizes from the ComputeStored functions,
 * where 0 means that the values describe no usable texture.
 */
#include "Runtime/Textures/Texture2DArray.h"

#include <algorithm>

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

OMBRA_BIND_OBJECT_CLASS(Texture2DArray, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(Texture2DArray);
OMBRA_BIND_OBJECT_CLASS(Texture3D, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(Texture3D);

namespace texture_2d_array_detail
{
// The test in Texture3D::InitTexture is >=, so a volume of exactly 2^31 bytes is refused, for
// example 2048x1024x1024 at one byte per pixel without mips. What passes still fits the int that
// UploadTexture casts the size to.
constexpr uint64_t kMaxVolumeBytes = uint64_t(1) << 31;
// Sides a stored texture may describe; larger ones describe no texture the
// engine could make.
constexpr int32_t kMaxStoredSide = 16384;

void UploadFlagsAndName(Texture& texture)
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->SetTextureName(texture.GetTextureID(), texture.GetName());
}
}  // namespace texture_2d_array_detail

// --- Texture2DArray ----------------------------------------------------------------------------

void Texture2DArray::FillAsyncUploadRequest(AsyncUploadOperation& request, int)
{
    // The mip count comes from the request, not from m_MipCount, so the size covers the levels
    // being streamed. The array is passed on as m_Depth images of depth 1; the volume swaps these
    // two arguments.
    const uint64_t sliceSize = ComputeStoredSliceSize(m_Width, m_Height, m_Format, request.GetMipCount());
    FillPlainBufferUploadRequest(*this, request, m_Format, sliceSize, m_Depth, 1);
    m_Uploaded = true;
}

// The sides and the format are checked before any size is computed from them. A 4x4 slice with 4
// bytes per pixel and 3 levels takes 64 + 16 + 4 = 84 bytes; asking for 4 levels gives 0, because
// the chain ends at 1x1.
uint64_t Texture2DArray::ComputeStoredSliceSize(int width, int height, int format, int mipCount)
{
    if (width <= 0 || height <= 0 || width > texture_2d_array_detail::kMaxStoredSide ||
        height > texture_2d_array_detail::kMaxStoredSide || !IsValidTextureFormat(format) || mipCount < 1 ||
        mipCount > CalculateMipMapCount3D(width, height, 1))
        return 0;
    return CalculateImageMipMapSize(width, height, format, mipCount);
}

bool Texture2DArray::ExtractImage(ImageReference& target, int blitMode, int) const
{
    // Compressed formats are refused because the view below needs a row length of width times
    // bytes per pixel, which block data does not have.
    if (m_Pixels.Data() == nullptr || IsCompressedTextureFormat(m_Format))
        return false;
    // The view starts at the beginning of the buffer, so the result is level 0 of slice 0 whatever
    // image index was passed.
    ImageReference level(m_Width, m_Height, m_Width * GetBytesFromTextureFormat(m_Format), m_Format, m_Pixels.Data());
    target.BlitImage(level, static_cast<ImageBlitMode>(blitMode));
    return true;
}

bool Texture2DArray::InitTexture(int width, int height, int depth, int format, bool mipMaps)
{
    ASSERT_MAIN_THREAD();
    const GraphicsCaps& caps = GetGraphicsCaps();
    OMBRA_REPORT_RETURN_IF(!caps.has2DArrayTextures, false, kModeError,
                           "Texture2DArray is not supported on this platform/GPU");
    if (!CheckArrayFormatAndSides("Texture2DArray", format, width, height))
        return false;
    if (depth <= 0 || depth > caps.maxTextureArraySlices)
    {
        ReportFormat(kModeError, GetInstanceID(), "Texture2DArray has out of range depth (got %i max supported %i)",
                     depth, caps.maxTextureArraySlices);
        return false;
    }
    const int mipCount = mipMaps ? CalculateMipMapCount3D(width, height, 1) : 1;
    const uint64_t sliceSize = CalculateImageMipMapSize(width, height, format, mipCount);
    const uint64_t total = sliceSize * uint64_t(depth);
    // ReplacePixels is the last step that can fail. The fields are set only after it, so a refusal
    // leaves the old size and layout in place.
    if (!CheckArrayByteCount("Texture2DArray", total) || !ReplacePixels(total, 0xFF))
        return false;
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    // RebuildMipMap and UploadTexture find slices by this stride, so it has to change together
    // with the buffer and the mip count.
    m_SliceSize = sliceSize;
    m_DataSize = total;
    m_DataDropped = false;
    SetTexelSize(1.0f / float(width), 1.0f / float(height));
    return true;
}

void Texture2DArray::RebuildMipMap()
{
    if (m_MipCount <= 1 || m_Pixels.Data() == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ReportFormat(kModeError, GetInstanceID(), "Rebuilding mipmaps of compressed 2DArray textures is not supported");
        return;
    }
    // Each slice holds its own complete chain and is rebuilt from its own level 0. With 84-byte
    // slices, slice 2 starts at byte 168.
    for (int slice = 0; slice < m_Depth; ++slice)
        CreateMipMap(m_Pixels.Data() + uint64_t(slice) * m_SliceSize, m_Width, m_Height, 1, m_Format);
}

void Texture2DArray::UploadTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    // Returns without a report when there is nothing to upload or nowhere to put it; m_Uploaded
    // then keeps its value.
    if (device == nullptr || !GetGraphicsCaps().has2DArrayTextures || m_Pixels.Data() == nullptr || m_SliceSize == 0)
        return;
    device->UploadTexture2DArray(m_TexID, m_Pixels.Data(), m_SliceSize, m_Width, m_Height, m_Depth, m_Format,
                                 m_MipCount, 0, GetActiveTextureColorSpace());
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    texture_2d_array_detail::UploadFlagsAndName(*this);
    m_Uploaded = true;
}

bool Texture2DArray::BeginReadingImageData(uint32_t storedCount)
{
    BeginReadingPixels(m_Width, m_Height);
    // A count of 0 is valid: the object has no inline pixels, as when they are kept in a stream
    // file. No buffer is allocated.
    if (storedCount == 0)
        return true;
    // The stored values must describe exactly the bytes present.
    const uint64_t expected =
        m_Depth > 0 ? ComputeStoredSliceSize(m_Width, m_Height, m_Format, m_MipCount) * uint64_t(m_Depth) : 0;
    // Transfer has set m_SliceSize to the stored data size divided by the depth, so the last
    // argument checks that field against the computed layout. With 4 slices of 84 bytes, 336 are
    // expected; a stored data size of 340 gives 85 x 4 = 340 and fails.
    if (!StoredPixelCountMatches(storedCount, expected, m_SliceSize * uint64_t(m_Depth) == expected))
    {
        // A zero stride makes UploadTexture return early, so the rejected layout is not used.
        m_SliceSize = 0;
        return false;
    }
    return AllocateStoredPixels(storedCount);
}

// --- Texture3D ---------------------------------------------------------------------------------

uint64_t Texture3D::ComputeVolumeSize(int width, int height, int depth, int format, int mipCount)
{
    // The early 0 also covers compressed formats, as the sum below counts single pixels.
    if (width <= 0 || height <= 0 || depth <= 0 || !IsValidTextureFormat(format) || IsCompressedTextureFormat(format))
        return 0;
    const uint64_t bytesPerPixel = uint64_t(GetBytesFromTextureFormat(format));
    uint64_t total = 0;
    // Sides are halved per level and held at 1 or more: 4x4x4 with 4 bytes per pixel and 3 levels
    // gives 256 + 32 + 4 = 292 bytes. The limit of 32 keeps the shift within the width of an int.
    for (int level = 0; level < mipCount && level < 32; ++level)
        total += uint64_t(std::max(width >> level, 1)) * uint64_t(std::max(height >> level, 1)) *
                 uint64_t(std::max(depth >> level, 1)) * bytesPerPixel;
    return total;
}

void Texture3D::FillAsyncUploadRequest(AsyncUploadOperation& request, int)
{
    const uint64_t volumeSize = ComputeStoredVolumeSize(m_Width, m_Height, m_Depth, m_Format, request.GetMipCount());
    FillPlainBufferUploadRequest(*this, request, m_Format, volumeSize, 1, m_Depth);
    m_Uploaded = true;
}

uint64_t Texture3D::ComputeStoredVolumeSize(int width, int height, int depth, int format, int mipCount)
{
    // Sides of 0 or less are raised to 1 only for the mip count test; ComputeVolumeSize still gets
    // the real values and answers 0 for them.
    if (width > kMaxSize || height > kMaxSize || depth > kMaxSize || mipCount < 1 ||
        mipCount > CalculateMipMapCount3D(std::max(width, 1), std::max(height, 1), std::max(depth, 1)))
        return 0;
    return ComputeVolumeSize(width, height, depth, format, mipCount);
}

bool Texture3D::ExtractImage(ImageReference& target, int blitMode, int) const
{
    // No test for compressed formats is needed here, since InitTexture and the stored size check
    // both refuse them. The view covers the first depth layer of level 0.
    if (m_Pixels.Data() == nullptr)
        return false;
    ImageReference level(m_Width, m_Height, m_Width * GetBytesFromTextureFormat(m_Format), m_Format, m_Pixels.Data());
    target.BlitImage(level, static_cast<ImageBlitMode>(blitMode));
    return true;
}

bool Texture3D::InitTexture(int width, int height, int depth, int format, bool mipMaps)
{
    ASSERT_MAIN_THREAD();
    const int id = GetInstanceID();
    if ((!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height) || !IsPowerOfTwoSize(depth)) && !HasNPOTSupport(mipMaps))
    {
        ReportFormat(kModeError, id, "NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ReportFormat(kModeError, id, "Invalid texture format (%d) for Texture3D", format);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ReportFormat(kModeError, id, "Texture3D does not support compressed formats (format %d)", format);
        return false;
    }
    // As unsigned, a negative side turns into a huge number and fails the upper limit; zero is
    // caught by the signed tests.
    if (unsigned(width) > unsigned(kMaxSize) || unsigned(height) > unsigned(kMaxSize) ||
        unsigned(depth) > unsigned(kMaxSize) || width <= 0 || height <= 0 || depth <= 0)
    {
        ReportFormat(kModeError, id, "Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)",
                     width, height, depth, kMaxSize);
        return false;
    }
    const int mipCount = mipMaps ? CalculateMipMapCount3D(width, height, depth) : 1;
    const uint64_t total = ComputeVolumeSize(width, height, depth, format, mipCount);
    if (total >= texture_2d_array_detail::kMaxVolumeBytes)
    {
        ReportFormat(kModeError, id, "Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height,
                     depth);
        return false;
    }
    // One pixel of slack past the last level.
    if (!ReplacePixels(total + uint64_t(GetBytesFromTextureFormat(format)), 0xCD))
        return false;
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    // The slack pixel is left out, so the stored and uploaded byte counts cover the levels alone.
    m_DataSize = total;
    m_DataDropped = false;
    SetTexelSize(1.0f / float(width), 1.0f / float(height));
    return true;
}

void Texture3D::RebuildMipMap()
{
    if (m_MipCount <= 1 || m_Pixels.Data() == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ReportFormat(kModeError, GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    // The real depth is passed, so levels shrink in all three directions; the array passes 1 and
    // keeps its slices apart.
    CreateMipMap(m_Pixels.Data(), m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::UploadTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !GetGraphicsCaps().has3DTextures || m_Pixels.Data() == nullptr)
        return;
    device->UploadTexture3D(m_TexID, m_Pixels.Data(), int(m_DataSize), m_Width, m_Height, m_Depth, m_Format, m_MipCount,
                            0);
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    texture_2d_array_detail::UploadFlagsAndName(*this);
    m_Uploaded = true;
    // The buffer is freed only after the device call that reads it. Clearing m_DataSize makes a
    // later write of the object store a pixel count of 0, in step with the missing buffer.
    if (!m_IsReadable)
    {
        m_Pixels.Free();
        m_DataSize = 0;
    }
}

bool Texture3D::BeginReadingImageData(uint32_t storedCount)
{
    BeginReadingPixels(m_Width, m_Height);
    if (storedCount == 0)
        return true;
    const uint64_t expected = ComputeStoredVolumeSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount);
    // Allocation happens only once the count matches, and asks for the same extra pixel as
    // InitTexture. No slice stride is stored for a volume, hence the constant true.
    return StoredPixelCountMatches(storedCount, expected, true) &&
           AllocateStoredPixels(storedCount, uint64_t(GetBytesFromTextureFormat(m_Format)));
}
