#include "Runtime/Textures/Texture2DArray.h"

#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Image/TextureFormatCaps.h"

OMBRA_BIND_OBJECT_CLASS(Texture2DArray, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(Texture2DArray);
OMBRA_BIND_OBJECT_CLASS(Texture3D, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(Texture3D);

namespace
{
constexpr uint64_t kMaxArrayBytes = uint64_t(std::numeric_limits<int32_t>::max());
constexpr uint64_t kMaxVolumeBytes = uint64_t(1) << 31;
// Sides a stored texture may describe; larger ones describe no texture the
// engine could make.
constexpr int32_t kMaxStoredSide = 16384;

void ReportInconsistentImageData(const Texture& texture, uint32_t size, uint64_t expected)
{
    ReportFormat(kModeError, texture.GetInstanceID(), "Texture '%s' has inconsistent image data (size %u, expected %u)",
                 texture.GetName(), size, unsigned(expected));
}

void UploadFlagsAndName(Texture& texture)
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->SetTextureName(texture.GetTextureID(), texture.GetName());
}
}  // namespace

// --- stream data ------------------------------------------------------------------------------

void FillPlainBufferUploadRequest(const Texture& texture, AsyncUploadOperation& request, int format, uint64_t imageSize,
                                  int imageCount, int depth)
{
    const StreamingInfo& stream = texture.GetStreamData();
    request.format = format;
    request.path = stream.path;
    request.offset = stream.offset;
    request.depth = depth;
    request.imageCount = imageCount;
    request.imageSize = imageSize;
    if (format == kTexFormatCrunchedA || format == kTexFormatCrunchedB)
    {
        // Crunched data is as long as the stream says.
        request.imageCount = 1;
        request.imageSize = stream.size;
    }
    const uint64_t bytes = request.imageSize * uint64_t(std::max(request.imageCount, 0));
    // Never read more than the stream holds, nor a texture the stored fields
    // cannot describe: the read would take bytes of other objects, or a
    // ring the size of the hostile value.
    if (bytes == 0 || imageCount <= 0 || bytes > stream.size)
    {
        ReportInconsistentImageData(texture, stream.size, bytes);
        request.imageSize = 0;
        request.imageCount = 0;
        return;
    }
    if (texture.HasMipMap())
        request.settings |= kAsyncUploadHasMips;
}

// --- pixel buffer ------------------------------------------------------------------------------

uint8_t* TexturePixelBuffer::AllocateBytes(uint64_t bytes)
{
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max())
        return nullptr;
    return static_cast<uint8_t*>(
        AllocateMemory(std::size_t(bytes), 32, kMemTexture, kAllocateOptionsCanFail, __FILE__, __LINE__));
}

void TexturePixelBuffer::FreeBytes(uint8_t* bytes)
{
    if (bytes != nullptr)
        FreeMemory(bytes, kMemTexture);
}

void TexturePixelBuffer::Free()
{
    FreeBytes(m_Data);
    m_Data = nullptr;
}

// --- Texture2DArray ----------------------------------------------------------------------------

Texture2DArray::Texture2DArray(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture2DArray::~Texture2DArray()
{
    DeleteGPUTexture();
}

void Texture2DArray::DeleteGPUTexture()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void Texture2DArray::ReleaseDeviceResources()
{
    DeleteGPUTexture();
    Super::ReleaseDeviceResources();
}

void Texture2DArray::Reset()
{
    Super::Reset();
}

void Texture2DArray::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if ((awakeMode == 0 || awakeMode == kAwakeCreatedFromCode) && m_Pixels.Data() == nullptr)
        return;
    if (!UploadFromStreamData())
        UploadTexture();
}

void Texture2DArray::FillAsyncUploadRequest(AsyncUploadOperation& request, int)
{
    const uint64_t sliceSize = ComputeStoredSliceSize(m_Width, m_Height, m_Format, request.GetMipCount());
    FillPlainBufferUploadRequest(*this, request, m_Format, sliceSize, m_Depth, 1);
    m_Uploaded = true;
}

uint64_t Texture2DArray::ComputeStoredSliceSize(int width, int height, int format, int mipCount)
{
    if (width <= 0 || height <= 0 || width > kMaxStoredSide || height > kMaxStoredSide ||
        !IsValidTextureFormat(format) || mipCount < 1 || mipCount > CalculateMipMapCount3D(width, height, 1))
        return 0;
    return CalculateImageMipMapSize(width, height, format, mipCount);
}

bool Texture2DArray::CanReload() const
{
    return m_Pixels.Data() != nullptr || IsPersistent();
}

void Texture2DArray::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (m_DataDropped && !forceUnloadAll)
        return;
    DeleteGPUTexture();
}

void Texture2DArray::UploadToGfxDevice()
{
    if (m_DataDropped)
        return;
    if (!ReloadFromDisk(m_Pixels.Data() != nullptr, m_IsReadable))
        UploadTexture();
}

bool Texture2DArray::ExtractImage(ImageReference& target, int blitMode, int) const
{
    if (m_Pixels.Data() == nullptr || IsCompressedTextureFormat(m_Format))
        return false;
    ImageReference level(m_Width, m_Height, m_Width * GetBytesFromTextureFormat(m_Format), m_Format, m_Pixels.Data());
    target.BlitImage(level, static_cast<ImageBlitMode>(blitMode));
    return true;
}

bool Texture2DArray::InitTexture(int width, int height, int depth, int format, bool mipMaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int id = GetInstanceID();
    OMBRA_REPORT_RETURN_IF(!caps.has2DArrayTextures, false, kModeError,
                           "Texture2DArray is not supported on this platform/GPU");
    if (!IsValidTextureFormat(format))
    {
        ReportFormat(kModeError, id, "Invalid texture format (%i) for Texture2DArray", format);
        return false;
    }
    if (width <= 0 || width > caps.maxTextureSize)
    {
        ReportFormat(kModeError, id, "Texture2DArray has out of range width (got %i max supported %i)", width,
                     caps.maxTextureSize);
        return false;
    }
    if (height <= 0 || height > caps.maxTextureSize)
    {
        ReportFormat(kModeError, id, "Texture2DArray has out of range height (got %i max supported %i)", height,
                     caps.maxTextureSize);
        return false;
    }
    if (depth <= 0 || depth > caps.maxTextureArraySlices)
    {
        ReportFormat(kModeError, id, "Texture2DArray has out of range depth (got %i max supported %i)", depth,
                     caps.maxTextureArraySlices);
        return false;
    }
    const int mipCount = mipMaps ? CalculateMipMapCount3D(width, height, 1) : 1;
    const uint64_t sliceSize = CalculateImageMipMapSize(width, height, format, mipCount);
    const uint64_t total = sliceSize * uint64_t(depth);
    if (total > kMaxArrayBytes)
    {
        ReportFormat(kModeError, id, "Texture2DArray is too large; only support up to 2GB sizes");
        return false;
    }
    uint8_t* pixels = TexturePixelBuffer::AllocateBytes(total);
    if (pixels == nullptr)
        return false;
    std::memset(pixels, 0xFF, std::size_t(total));
    m_Pixels.Adopt(pixels);
    DeleteGPUTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_SliceSize = sliceSize;
    m_DataSize = total;
    m_DataDropped = false;
    SetTexelSize(1.0f / float(width), 1.0f / float(height));
    return true;
}

void Texture2DArray::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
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
    for (int slice = 0; slice < m_Depth; ++slice)
        CreateMipMap(m_Pixels.Data() + uint64_t(slice) * m_SliceSize, m_Width, m_Height, 1, m_Format);
}

void Texture2DArray::UploadTexture()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || !GetGraphicsCaps().has2DArrayTextures || m_Pixels.Data() == nullptr || m_SliceSize == 0)
        return;
    device->UploadTexture2DArray(m_TexID, m_Pixels.Data(), m_SliceSize, m_Width, m_Height, m_Depth, m_Format,
                                 m_MipCount, 0, GetActiveTextureColorSpace());
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    UploadFlagsAndName(*this);
    m_Uploaded = true;
}

bool Texture2DArray::BeginReadingImageData(uint32_t storedCount)
{
    m_Pixels.Free();
    DeleteGPUTexture();
    m_DataSize = 0;
    SetTexelSize(m_Width != 0 ? 1.0f / float(m_Width) : 1.0f, m_Height != 0 ? 1.0f / float(m_Height) : 1.0f);
    if (storedCount == 0)
        return true;
    // The stored values must describe exactly the bytes present.
    const uint64_t expected =
        m_Depth > 0 ? ComputeStoredSliceSize(m_Width, m_Height, m_Format, m_MipCount) * uint64_t(m_Depth) : 0;
    if (storedCount != expected || m_SliceSize * uint64_t(m_Depth) != expected)
    {
        ReportInconsistentImageData(*this, storedCount, expected);
        m_SliceSize = 0;
        return false;
    }
    uint8_t* pixels = TexturePixelBuffer::AllocateBytes(storedCount);
    if (pixels == nullptr)
        return false;
    m_Pixels.Adopt(pixels);
    m_DataSize = storedCount;
    return true;
}

// --- Texture3D ---------------------------------------------------------------------------------

Texture3D::Texture3D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture3D::~Texture3D()
{
    DeleteGPUTexture();
}

uint64_t Texture3D::ComputeVolumeSize(int width, int height, int depth, int format, int mipCount)
{
    if (width <= 0 || height <= 0 || depth <= 0 || !IsValidTextureFormat(format) || IsCompressedTextureFormat(format))
        return 0;
    const uint64_t bytesPerPixel = uint64_t(GetBytesFromTextureFormat(format));
    uint64_t total = 0;
    for (int level = 0; level < mipCount && level < 32; ++level)
        total += uint64_t(std::max(width >> level, 1)) * uint64_t(std::max(height >> level, 1)) *
                 uint64_t(std::max(depth >> level, 1)) * bytesPerPixel;
    return total;
}

void Texture3D::DeleteGPUTexture()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void Texture3D::ReleaseDeviceResources()
{
    DeleteGPUTexture();
    Super::ReleaseDeviceResources();
}

void Texture3D::Reset()
{
    Super::Reset();
}

void Texture3D::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if ((awakeMode == 0 || awakeMode == kAwakeCreatedFromCode) && m_Pixels.Data() == nullptr)
        return;
    if (!UploadFromStreamData())
        UploadTexture();
}

void Texture3D::FillAsyncUploadRequest(AsyncUploadOperation& request, int)
{
    const uint64_t volumeSize = ComputeStoredVolumeSize(m_Width, m_Height, m_Depth, m_Format, request.GetMipCount());
    FillPlainBufferUploadRequest(*this, request, m_Format, volumeSize, 1, m_Depth);
    m_Uploaded = true;
}

uint64_t Texture3D::ComputeStoredVolumeSize(int width, int height, int depth, int format, int mipCount)
{
    if (width > kMaxSize || height > kMaxSize || depth > kMaxSize || mipCount < 1 ||
        mipCount > CalculateMipMapCount3D(std::max(width, 1), std::max(height, 1), std::max(depth, 1)))
        return 0;
    return ComputeVolumeSize(width, height, depth, format, mipCount);
}

bool Texture3D::CanReload() const
{
    return m_Pixels.Data() != nullptr || IsPersistent();
}

void Texture3D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (m_DataDropped && !forceUnloadAll)
        return;
    DeleteGPUTexture();
}

void Texture3D::UploadToGfxDevice()
{
    if (m_DataDropped)
        return;
    if (!ReloadFromDisk(m_Pixels.Data() != nullptr, m_IsReadable))
        UploadTexture();
}

bool Texture3D::ExtractImage(ImageReference& target, int blitMode, int) const
{
    if (m_Pixels.Data() == nullptr)
        return false;
    ImageReference level(m_Width, m_Height, m_Width * GetBytesFromTextureFormat(m_Format), m_Format, m_Pixels.Data());
    target.BlitImage(level, static_cast<ImageBlitMode>(blitMode));
    return true;
}

bool Texture3D::InitTexture(int width, int height, int depth, int format, bool mipMaps)
{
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
    if (unsigned(width) > unsigned(kMaxSize) || unsigned(height) > unsigned(kMaxSize) ||
        unsigned(depth) > unsigned(kMaxSize) || width <= 0 || height <= 0 || depth <= 0)
    {
        ReportFormat(kModeError, id, "Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)",
                     width, height, depth, kMaxSize);
        return false;
    }
    const int mipCount = mipMaps ? CalculateMipMapCount3D(width, height, depth) : 1;
    const uint64_t total = ComputeVolumeSize(width, height, depth, format, mipCount);
    if (total >= kMaxVolumeBytes)
    {
        ReportFormat(kModeError, id, "Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height,
                     depth);
        return false;
    }
    const uint64_t bytes = total + uint64_t(GetBytesFromTextureFormat(format));
    uint8_t* pixels = TexturePixelBuffer::AllocateBytes(bytes);
    if (pixels == nullptr)
        return false;
    std::memset(pixels, 0xCD, std::size_t(bytes));
    m_Pixels.Adopt(pixels);
    DeleteGPUTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_DataSize = total;
    m_DataDropped = false;
    SetTexelSize(1.0f / float(width), 1.0f / float(height));
    return true;
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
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
    UploadFlagsAndName(*this);
    m_Uploaded = true;
    if (!m_IsReadable)
    {
        m_Pixels.Free();
        m_DataSize = 0;
    }
}

bool Texture3D::BeginReadingImageData(uint32_t storedCount)
{
    m_Pixels.Free();
    DeleteGPUTexture();
    m_DataSize = 0;
    SetTexelSize(m_Width != 0 ? 1.0f / float(m_Width) : 1.0f, m_Height != 0 ? 1.0f / float(m_Height) : 1.0f);
    if (storedCount == 0)
        return true;
    const uint64_t expected = ComputeStoredVolumeSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount);
    if (storedCount != expected)
    {
        ReportInconsistentImageData(*this, storedCount, expected);
        return false;
    }
    uint8_t* pixels = TexturePixelBuffer::AllocateBytes(uint64_t(storedCount) + GetBytesFromTextureFormat(m_Format));
    if (pixels == nullptr)
        return false;
    m_Pixels.Adopt(pixels);
    m_DataSize = storedCount;
    return true;
}
