/*
 * Keeps one CPU pixel buffer and one device texture in step for the texture kinds that derive from
 * it. Loading runs from BeginReadingPixels through the stored count check to AllocateStoredPixels,
 * and awake then tries stream data before UploadTexture, which the derived class supplies.
 * m_Uploaded decides whether there is a device texture to delete, and m_DataDropped blocks both
 * reloading and unforced unloading.
 */
#include "Runtime/Textures/PlainBufferTexture.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Upload/AsyncUploadManager.h"

namespace plain_buffer_texture_detail
{
// Arrays of every kind stay below 2 GB (sizes are handed on as 32-bit values).
constexpr uint64_t kMaxArrayBytes = uint64_t(std::numeric_limits<int32_t>::max());
}  // namespace plain_buffer_texture_detail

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
    // The count is clamped at 0 because a negative one would turn into a huge unsigned factor. Six
    // images of 1024 bytes need 6144, so a stream of 4096 is refused below.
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
    // The upper test matters where size_t is 32 bits: the cast below would otherwise cut the size
    // and give a buffer that is too small.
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
    // Cleared so that a second Free, such as the one in the destructor, does not free the same
    // memory again.
    m_Data = nullptr;
}

// --- PlainBufferTexture ------------------------------------------------------------------------

PlainBufferTexture::~PlainBufferTexture()
{
    DeleteGPUTexture();
}

void PlainBufferTexture::DeleteGPUTexture()
{
    // The flag makes repeated calls harmless, for example ReleaseDeviceResources followed by the
    // destructor. It is cleared even when no device is left to delete the texture.
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void PlainBufferTexture::ReleaseDeviceResources()
{
    DeleteGPUTexture();
    Texture::ReleaseDeviceResources();
}

void PlainBufferTexture::AwakeFromLoad(int awakeMode)
{
    Texture::AwakeFromLoad(awakeMode);
    // In these two modes an object without pixels stops here, before stream data is tried; other
    // modes go on without pixels.
    if ((awakeMode == 0 || awakeMode == kAwakeCreatedFromCode) && m_Pixels.Data() == nullptr)
        return;
    if (!UploadFromStreamData())
        UploadTexture();
}

bool PlainBufferTexture::CanReload() const
{
    return m_Pixels.Data() != nullptr || IsPersistent();
}

void PlainBufferTexture::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // The device copy stays unless the unload is forced, because UploadToGfxDevice returns early
    // for the same flag and would not bring it back.
    if (m_DataDropped && !forceUnloadAll)
        return;
    DeleteGPUTexture();
}

void PlainBufferTexture::UploadToGfxDevice()
{
    if (m_DataDropped)
        return;
    // The pixels in memory are uploaded only when the reload answers false.
    if (!ReloadFromDisk(m_Pixels.Data() != nullptr, m_IsReadable))
        UploadTexture();
}

void PlainBufferTexture::Apply(bool updateMipmaps)
{
    ASSERT_MAIN_THREAD();
    // Mip levels are rebuilt before the upload, otherwise the device would get the old ones.
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
}

bool PlainBufferTexture::CheckArrayFormatAndSides(const char* kind, int format, int width, int height) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int id = GetInstanceID();
    if (!IsValidTextureFormat(format))
    {
        ReportFormat(kModeError, id, "Invalid texture format (%i) for %s", format, kind);
        return false;
    }
    if (width <= 0 || width > caps.maxTextureSize)
    {
        ReportFormat(kModeError, id, "%s has out of range width (got %i max supported %i)", kind, width,
                     caps.maxTextureSize);
        return false;
    }
    if (height <= 0 || height > caps.maxTextureSize)
    {
        ReportFormat(kModeError, id, "%s has out of range height (got %i max supported %i)", kind, height,
                     caps.maxTextureSize);
        return false;
    }
    return true;
}

bool PlainBufferTexture::CheckArrayByteCount(const char* kind, uint64_t bytes) const
{
    // The limit itself passes: 2147483647 bytes are accepted, 2147483648 are reported.
    if (bytes <= plain_buffer_texture_detail::kMaxArrayBytes)
        return true;
    ReportFormat(kModeError, GetInstanceID(), "%s is too large; only support up to 2GB sizes", kind);
    return false;
}

bool PlainBufferTexture::ReplacePixels(uint64_t bytes, uint8_t fill)
{
    // Allocating before anything is dropped keeps the old pixels and device texture intact on
    // failure. m_DataSize is left as it was, so the caller has to set it.
    uint8_t* pixels = TexturePixelBuffer::AllocateBytes(bytes);
    if (pixels == nullptr)
        return false;
    std::memset(pixels, fill, std::size_t(bytes));
    m_Pixels.Adopt(pixels);
    DeleteGPUTexture();
    return true;
}

void PlainBufferTexture::BeginReadingPixels(int width, int height)
{
    m_Pixels.Free();
    DeleteGPUTexture();
    m_DataSize = 0;
    // A width of 256 gives a texel size of 1/256; the test for 0 avoids a division by zero.
    SetTexelSize(width != 0 ? 1.0f / float(width) : 1.0f, height != 0 ? 1.0f / float(height) : 1.0f);
}

bool PlainBufferTexture::StoredPixelCountMatches(uint32_t storedCount, uint64_t expected, bool fieldsAgree) const
{
    // The comparison is made in 64 bits, so an expected size above 4 GB cannot wrap round to match
    // a small stored count.
    if (storedCount == expected && fieldsAgree)
        return true;
    ReportInconsistentImageData(*this, storedCount, expected);
    return false;
}

bool PlainBufferTexture::AllocateStoredPixels(uint32_t storedCount, uint64_t extraBytes)
{
    // Widened before adding, so the sum cannot wrap at 32 bits. A count of 1000 with 16 extra
    // allocates 1016 bytes but records 1000; a total of 0 answers false.
    uint8_t* pixels = TexturePixelBuffer::AllocateBytes(uint64_t(storedCount) + extraBytes);
    if (pixels == nullptr)
        return false;
    m_Pixels.Adopt(pixels);
    m_DataSize = storedCount;
    return true;
}
