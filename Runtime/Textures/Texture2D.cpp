// Texture2D. Sections: helpers of the stored data; construction and life
// cycle; initialisation; upload; pixel access; stream data; the stored form;
// read-out and decoding.

#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Textures/Image/BuiltinTexturePixels.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoding.h"
#include "Runtime/Textures/Image/ImageEncoding.h"
#include "Runtime/Textures/Image/ImagePixels.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/Image/TextureFormatCaps.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/Upload/AsyncUploadManager.h"

OMBRA_BIND_OBJECT_CLASS(Texture2D, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(Texture2D);

namespace
{
const char kNotReadableMessage[] = "Texture '%s' is not readable, the texture memory can not be accessed from "
                                   "scripts. You can make the texture readable in the Texture Import Settings.";

// Desktop GL core counts as one of these renderers too. UploadTexture uses the answer to choose
// the mip count when texture storage is absent.
bool IsOpenGLESRenderer(GfxDeviceRenderer renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

// Drops one reference and clears the caller's own pointer, which is passed by reference. A second
// call therefore finds null and does nothing.
void ReleaseData(SharedTextureData*& data)
{
    if (data != nullptr)
        ReleaseSharedObject(data, kMemTexture);
    data = nullptr;
}

// Hands a reference to the device, which releases it once the upload that
// reads it has been consumed (on the render thread when rendering is threaded).
void HandToDevice(GfxDevice& device, SharedTextureData*& data)
{
    if (data != nullptr)
        device.ReleaseSharedTextureData(data);
    // The caller's pointer is null from here on, so whatever is still needed from the copy has to
    // be read first, as UploadTexture does for `differs`.
    data = nullptr;
}

// Reverses the bytes of each 16-bit word in place: 12 34 becomes 34 12. An odd last byte is left
// alone.
void SwapWords16(uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i + 1 < size; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

// Reverses each 32-bit word in place by swapping the outer and then the inner pair: 1 2 3 4
// becomes 4 3 2 1. Up to three trailing bytes are left alone.
void SwapWords32(uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i + 3 < size; i += 4)
    {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
}

// The side a compressed level is read out in at least (its smallest whole
// decode): 16 and 8 for the PVRTC formats, 1 for ASTC, 4 for the others.
int DecompressionBlockSize(int format)
{
    // Tested before the general PVRTC check below, which would otherwise answer 8 for these two
    // formats as well.
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (IsPVRTCTextureFormat(format) || format == kTexFormatBlockRGB4 || format == kTexFormatBlockRGBA8)
        return 8;
    if (IsASTCTextureFormat(format))
        return 1;
    return 4;
}

// Mip count of a full chain for the GPU sizes a texture with mips would have.
int FullMipCountForData(int width, int height, int format)
{
    return CalculateMipMapCount3D(GetGPUTextureSize(width, true, format), GetGPUTextureSize(height, true, format), 1);
}

// The most mip levels stored data of this size may hold whatever device
// wrote it: the chain of the size rounded up to powers of two (what devices
// without non-power-of-two support keep). Reading must not depend on the
// device that reads.
int LargestStoredMipCount(int width, int height)
{
    // Rounds a side up to a power of two: 100 gives 128, and 128 stays. The bound at 1 << 30 keeps
    // the shift from overflowing int. For 100 x 60 the chain is thus that of 128 x 64, which has 8
    // levels.
    auto roundUp = [](int side) {
        int power = 1;
        while (power < side && power < (1 << 30))
            power <<= 1;
        return power;
    };
    return CalculateMipMapCount3D(roundUp(width), roundUp(height), 1);
}
}  // namespace

uint8_t* GetTextureDataBytes(SharedTextureData* data)
{
    return data != nullptr && data->HasData() ? data->GetData() : nullptr;
}

// --- construction and life cycle -------------------------------------------------------------

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // A second id beside m_TexID. It is used when the main copy was resized for the device and the
    // texture is also kept there at an unscaled size.
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
        m_UnscaledTexID = device->CreateTextureID();
}

Texture2D::~Texture2D()
{
    // The device textures are deleted here because ~Texture, which runs afterwards, frees the main
    // id and knows nothing of the uploads. After ReleaseDeviceResources the ids are 0 and the
    // upload flags false, so this does no device work twice.
    ReleaseTextureData();
    UnloadFromDevice();
    if (m_UnscaledTexID != 0)
    {
        UnregisterTextureID(m_UnscaledTexID);
        if (GfxDevice* device = GetUncheckedRealGfxDevice())
            device->FreeTextureID(m_UnscaledTexID);
        m_UnscaledTexID = 0;
    }
}

void Texture2D::ReleaseTextureData()
{
    ReleaseData(m_TexData);
}

void Texture2D::UnloadFromDevice()
{
    // Deletes what the device holds but keeps the ids, so the texture can be uploaded again under
    // the same ones. The two flags record which ids have a device texture behind them, and so
    // which deletes are due.
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
    {
        // With no device there is nothing to delete, but the flags must still be cleared so that
        // they do not claim copies that do not exist.
        m_Uploaded = false;
        m_HasUnscaledCopy = false;
        return;
    }
    if ((m_InitFlags & kTexInitNativeTexture) != 0 && m_TexID != 0)
        device->UnregisterNativeTexture(m_TexID);
    if (m_Uploaded)
    {
        device->DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    if (m_HasUnscaledCopy)
    {
        device->DeleteTexture(m_UnscaledTexID);
        m_HasUnscaledCopy = false;
    }
}

void Texture2D::ReleaseDeviceResources()
{
    // The device textures are deleted while their ids are still valid. Next the unscaled id is
    // unregistered and freed, and the base class does the same for the main id.
    UnloadFromDevice();
    if (m_UnscaledTexID != 0)
    {
        UnregisterTextureID(m_UnscaledTexID);
        if (GfxDevice* device = GetUncheckedRealGfxDevice())
            device->FreeTextureID(m_UnscaledTexID);
        m_UnscaledTexID = 0;
    }
    Super::ReleaseDeviceResources();
}

void Texture2D::Reset()
{
    Super::Reset();
}

void Texture2D::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // 0x20: the caller uploads later itself.
    if ((awakeMode & 0x20) != 0)
        return;
    // Stream data takes precedence. The CPU copy is uploaded only when the texture names no stream
    // file, and a texture with neither is left without an upload and without an error.
    if (!UploadFromStreamData() && m_TexData != nullptr)
        UploadTexture();
}

void Texture2D::GetTexelSize(float& x, float& y) const
{
    // With an unscaled copy on the device, scripts and shaders get the texel size of the original
    // dimensions: for a width of 100 stretched to 128, x is 1/100 and not 1/128.
    if (m_HasUnscaledCopy && m_Width > 0 && m_Height > 0)
    {
        x = 1.0f / float(m_Width);
        y = 1.0f / float(m_Height);
        return;
    }
    Super::GetTexelSize(x, y);
}

bool Texture2D::IsNPOTAllowed() const
{
    // Support level 0 refuses at once. Level 1 refuses compressed formats on devices that need
    // powers of two for them. What remains depends on the capabilities and on whether the texture
    // has mips.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npotSupport == 0)
        return false;
    if (caps.npotSupport == 1 && caps.compressedTexturesNeedPOT && IsCompressedTextureFormat(GetTextureFormat()))
        return false;
    return HasNPOTSupport(caps, HasMipMap());
}

bool Texture2D::CanReload() const
{
    // Once the CPU pixels were given up on purpose the device copy is the only one, so neither a
    // file nor the readable flag makes a reload possible.
    if (m_DataDropped)
        return false;
    return m_TexData != nullptr || m_IsReadable || IsPersistent();
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // The device copy cannot be rebuilt after the pixels were dropped, so an ordinary unload keeps
    // it. A forced unload deletes it all the same.
    if (m_DataDropped && !forceUnloadAll)
        return;
    UnloadFromDevice();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_DataDropped)
        return;
    // A persistent texture without CPU data is read again from its file, which also uploads it.
    // UploadTexture runs only when ReloadFromDisk declines because CPU data exists or the texture
    // is readable.
    if (!ReloadFromDisk(m_TexData != nullptr, m_IsReadable))
        UploadTexture();
}

bool Texture2D::ExtractImage(ImageReference& target, int blitMode, int imageIndex) const
{
    if (m_TexData == nullptr)
    {
        ReportFormat(kModeError, GetInstanceID(), "Texture is not accessible.");
        return false;
    }
    return m_TexData->ExtractImage(target, static_cast<ImageBlitMode>(blitMode), true, imageIndex);
}

int Texture2D::GetImageCount() const
{
    return m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
}

int Texture2D::GetMipmapCountForScripts() const
{
    // Computed from the texture's own size, so it can differ from m_MipCount, which follows the
    // GPU size. A 100 x 60 texture has a full chain of 7 levels, its 128 x 64 GPU version one of
    // 8.
    return HasMipMap() ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

uint32_t Texture2D::GetStoredByteCount() const
{
    if (m_TexData == nullptr || !m_TexData->HasData())
        return 0;
    // The product is formed in 64 bits and then narrowed. InitTexture and BeginReadingImageData
    // both refuse totals above 32 bits, so the narrowing loses nothing for data they made.
    return uint32_t(uint64_t(m_TexData->GetImageCount()) * m_TexData->GetImageSize());
}

// Copy on write. Uploads hand references to the device, which may still be reading the pixels on
// the render thread, so a writer must own the only reference before it changes a byte. Call it
// before taking a pointer into the data, as the pointer changes when a clone is made.
void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    // The clone is made before the old reference is dropped, since that reference keeps the source
    // bytes alive during the copy.
    SharedTextureData* copy = m_TexData->Clone();
    ReleaseData(m_TexData);
    m_TexData = copy;
}

bool Texture2D::GetImageReference(ImageReference& out, int image, int level)
{
    if (m_TexData == nullptr)
        return false;
    // The view can be written through, so the data is made unique first. A view obtained earlier
    // may point into the old shared data after this call.
    UnshareTextureData();
    return m_TexData->GetImageReference(image, level, out);
}

// --- initialisation ----------------------------------------------------------------------------

bool Texture2D::InitTexture(int width, int height, int format, uint32_t flags, int imageCount, int mipCount,
                            intptr_t nativeTexture)
{
    // Checks the request, replaces the CPU storage and sets the fields derived from it; nothing is
    // uploaded. A mipCount of 0 or less means a full chain when the mip flag is set and one level
    // otherwise.
    ASSERT_MAIN_THREAD();
    const int id = GetInstanceID();
    // The unsigned casts cover both ends with one test: -1 becomes 4294967295 and fails like any
    // other oversized value. Zero passes, so later code has to cope with empty textures.
    if (unsigned(width) > unsigned(kMaxSize) || unsigned(height) > unsigned(kMaxSize))
    {
        ReportFormat(kModeError, id, "Texture has out of range width / height");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ReportFormat(kModeError, id, "TextureFormat is invalid!");
        return false;
    }
    if (format >= kTexFormatRHalf && format <= kTexFormatRGB9e5Float &&
        !GetGraphicsCaps().SupportsTextureFormat(format))
    {
        ReportFormat(kModeError, id, "TextureFormat %d is not supported on this platform", format);
        return false;
    }
    if (imageCount <= 0)
        return false;
    const bool mipMaps = (flags & kTexInitMipMaps) != 0;
    uint64_t imageSize = 0;
    if (mipCount > 0)
        imageSize = mipMaps ? CalculateImageMipMapSize(width, height, format, mipCount)
                            : CalculateImageSize(width, height, format);
    else if (mipMaps)
    {
        mipCount = FullMipCountForData(width, height, format);
        imageSize = CalculateImageMipMapSize(width, height, format, mipCount);
    }
    else
    {
        imageSize = CalculateImageSize(width, height, format);
        mipCount = 1;
    }
    // Sizes are kept in 64 bits up to this test, because the stored counts have 32. The extra
    // texel in the last condition leaves room for reads just past the final pixel. This rejection
    // returns false without a report.
    const uint64_t total = imageSize * uint64_t(imageCount);
    if (imageSize > std::numeric_limits<uint32_t>::max() || total > std::numeric_limits<uint32_t>::max() ||
        total + uint64_t(GetBytesFromTextureFormat(format)) > std::numeric_limits<uint32_t>::max())
        return false;

    if (nativeTexture != 0)
    {
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->RegisterNativeTexture(m_TexID, nativeTexture, kTexDim2D);
        // The flag prevents CPU storage from being allocated below and tells UnloadFromDevice to
        // unregister the wrapped texture.
        flags |= kTexInitNativeTexture;
    }

    // Each rejection returns above this point, so a refused call leaves the old pixels, size and
    // flags as they were.
    ReleaseTextureData();
    // With the keep flag the device texture under m_TexID survives, and m_Uploaded still records
    // it for a later delete.
    if ((flags & kTexInitKeepGPUTexture) == 0)
        UnloadFromDevice();
    m_InitFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = int32_t(imageSize);
    m_ImageCount = imageCount;
    m_GPUWidth = GetGPUTextureSize(width, mipMaps, format);
    m_GPUHeight = GetGPUTextureSize(height, mipMaps, format);
    // A count longer than the chain of the GPU size falls back to one level instead of being
    // shortened: for 8 x 8, whose chain has 4 levels, a request for 6 gives 1. The stored size is
    // then recomputed to match. The max calls cover empty textures.
    const int fullCount = CalculateMipMapCount3D(std::max(m_GPUWidth, 1), std::max(m_GPUHeight, 1), 1);
    m_MipCount = mipCount > 0 && mipCount <= fullCount ? mipCount : 1;
    if ((flags & kTexInitNativeTexture) == 0)
    {
        const uint32_t dataFlags = kSharedTextureAllocate | ((flags & kTexInitNoFill) ? 0u : kSharedTextureFillWithCD);
        // The chain the copy describes follows the clamped mip count.
        const uint64_t storedSize = m_MipCount == mipCount ? imageSize : CalculateImageSize(width, height, format);
        m_CompleteImageSize = int32_t(storedSize);
        m_TexData = SharedTextureData::Create(GetMemoryLabel(), width, height, format, storedSize, imageCount,
                                              m_MipCount, dataFlags);
    }
    // A side of 0 would divide by zero, so an empty texture reports a texel size of 1.
    SetTexelSize(m_GPUWidth > 0 ? 1.0f / float(m_GPUWidth) : 1.0f, m_GPUHeight > 0 ? 1.0f / float(m_GPUHeight) : 1.0f);
    m_PowerOfTwo = IsPowerOfTwoSize(width) && IsPowerOfTwoSize(height);
    m_DataDropped = false;
    return true;
}

// --- upload ------------------------------------------------------------------------------------

int Texture2D::FirstUploadedLevel(int width, int height, int mipCount, int skipLimit)
{
    // The limit is first brought into 0 to mipCount - 1, then lowered until both sides of the
    // chosen level exceed 7. For 64 x 64 with 7 levels and a limit of 5, level 5 has side 2 and
    // level 4 side 4, so level 3 with side 8 is returned.
    int level = std::min(std::max(skipLimit, 0), std::max(mipCount, 1) - 1);
    while (level > 0 && ((width >> level) <= 7 || (height >> level) <= 7))
        --level;
    return level;
}

// Uploads one mip chain while leaving out its top levels: first those the global limit asks for,
// then those larger than the device accepts. Levels lie one after another in `data`, largest
// first, so skipping means moving the pointer past them.
void Texture2D::UploadSkippingMips(TextureID id, const uint8_t* data, uint64_t byteSize, int width, int height,
                                   int format, int mipCount, uint32_t uploadFlags, int usage, int colorSpace,
                                   int skipLimit)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    int skipped = 0;
    auto skipOne = [&]() {
        const uint64_t levelSize = CalculateImageSize(width, height, format);
        // The step never exceeds the bytes left, so the unsigned count cannot wrap when the data
        // is shorter than its dimensions suggest.
        const uint64_t step = std::min(levelSize, byteSize);
        data += step;
        byteSize -= step;
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
        ++skipped;
    };
    const int first = FirstUploadedLevel(width, height, mipCount, skipLimit);
    while (skipped < first)
        skipOne();
    // Goes on past the global limit while the level is too large for the device, but keeps at
    // least one level. With a maximum of 2048, an 8192 x 8192 chain loses two levels here.
    while (skipped < mipCount - 1 && (width > maxSize || height > maxSize))
        skipOne();
    // Even the last level is too large, as with an oversized texture without mips. One white texel
    // is uploaded instead, so the id still names a valid texture.
    if (width > maxSize || height > maxSize)
    {
        static const uint8_t kPlaceholder[4] = {255, 255, 255, 255};
        device->UploadTexture2D(id, kTexDim2D, kPlaceholder, 4, 1, 1, kTexFormatARGB32, 1, uploadFlags, usage,
                                colorSpace);
        return;
    }
    // The device takes the byte count as int, so it is capped at INT32_MAX. The mip count passed
    // is what remains after skipping.
    device->UploadTexture2D(id, kTexDim2D, data, int(std::min<uint64_t>(byteSize, uint64_t(INT32_MAX))), width, height,
                            format, mipCount - skipped, uploadFlags, usage, colorSpace);
}

// Chooses the two pixel copies for an upload: `main` goes to m_TexID, `unscaled` to
// m_UnscaledTexID when the sizes differ. Each output carries a reference of its own that the
// caller must give up, even if both point to the same data. m_TexData must not be null.
void Texture2D::PrepareUploadData(SharedTextureData*& main, SharedTextureData*& unscaled)
{
    if (m_TextureDimension == kTexDimAny)
        m_TextureDimension = kTexDim2D;
    const int format = m_TexData->GetFormat();
    const int block = std::max(GetTextureFormatBlockSize(format), 1);
    const bool blockAligned = m_Width % block == 0 && m_Height % block == 0;
    // The device can take the pixels as they are. Both outputs share m_TexData, hence the two
    // AddRef calls; with one, the second release would take away the reference this texture still
    // holds.
    if (blockAligned && (m_PowerOfTwo || IsNPOTAllowed()))
    {
        m_TexData->AddRef();
        m_TexData->AddRef();
        main = m_TexData;
        unscaled = m_TexData;
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
        return;
    }
    // Otherwise the pixels are refitted to sizes the device accepts, with a mip chain recomputed
    // for those sizes.
    const bool mipMaps = HasMipMap();
    const int gpuWidth = GetGPUTextureSize(m_Width, mipMaps, format);
    const int gpuHeight = GetGPUTextureSize(m_Height, mipMaps, format);
    const int gpuMips = mipMaps ? CalculateMipMapCount3D(gpuWidth, gpuHeight, 1) : 1;
    const int imageCount = m_TexData->GetImageCount();
    // Makes a copy of the GPU size and fills it level by level for each image. The `scale`
    // argument selects stretching; without it the source keeps its size within the larger copy.
    auto makeCopy = [&](int copyFormat, bool scale) {
        SharedTextureData* copy =
            SharedTextureData::Create(GetMemoryLabel(), gpuWidth, gpuHeight, copyFormat,
                                      CalculateImageMipMapSize(gpuWidth, gpuHeight, copyFormat, gpuMips), imageCount,
                                      gpuMips, kSharedTextureAllocate | kSharedTextureFillWithCD);
        for (int image = 0; image < imageCount; ++image)
            for (int level = 0; level < gpuMips; ++level)
                SharedTextureData::FillImageFrom(*m_TexData, *copy, image, level, !scale, scale);
        return copy;
    };
    // A compressed source is stretched into RGBA32, since the scaled pixels are not kept in the
    // block format. The unscaled copy retains the original format.
    if (m_LightmapFormat != 6)
        main = makeCopy(IsCompressedTextureFormat(format) ? int(kTexFormatRGBA32) : format, true);
    unscaled = makeCopy(format, false);
    // Usage 6 is never stretched: its main copy is the unscaled one, and the second output becomes
    // the source data itself. The AddRef gives the caller a reference to release there, as on the
    // other path.
    if (m_LightmapFormat == 6)
    {
        main = unscaled;
        m_TexData->AddRef();
        unscaled = m_TexData;
    }
}

// Sends the CPU pixels to the device, registers the ids and applies the sampler settings.
// Preparing comes first, then the main copy, then the unscaled one if its size matters. A texture
// that is not readable loses its CPU pixels at the end, so calling this twice in a row reports an
// error for it.
void Texture2D::UploadTexture()
{
    if (m_TexData == nullptr)
    {
        ReportFormat(kModeError, GetInstanceID(), "No texture data available to upload");
        return;
    }
    // An empty texture is legal and simply has nothing to send.
    if (m_Width == 0 || m_Height == 0)
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    SharedTextureData* main = nullptr;
    SharedTextureData* unscaled = nullptr;
    PrepareUploadData(main, unscaled);
    // For this usage the main copy may be padded, so the GPU size and the texel size must follow
    // the copy and not the texture's own dimensions.
    if (m_LightmapFormat == 6)
    {
        m_GPUWidth = main->GetWidth();
        m_GPUHeight = main->GetHeight();
        SetTexelSize(1.0f / float(m_GPUWidth), 1.0f / float(m_GPUHeight));
    }
    int mipCount = m_MipCount;
    // On these renderers without texture storage, the count is the full chain of the copy and not
    // the stored count.
    if (IsOpenGLESRenderer(device->GetRenderer()) && !GetGraphicsCaps().hasTextureStorage)
        mipCount = HasMipMap() ? CalculateMipMapCount3D(main->GetWidth(), main->GetHeight(), 1) : 1;
    // Never more levels than the copy holds: the device reads them all.
    mipCount = std::min(mipCount, main->GetMipCount());
    const int colorSpace = GetActiveTextureColorSpace();
    const int skipLimit = GetMasterTextureLimit();
    UploadSkippingMips(m_TexID, main->GetData(), main->GetImageSize(), main->GetWidth(), main->GetHeight(),
                       main->GetFormat(), mipCount, m_IsReadable ? 3u : 1u, m_LightmapFormat, colorSpace, skipLimit);
    RegisterTextureID(m_TexID, this);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The power-of-two test uses the size of the copy and not of the texture: a 100 x 60 texture
    // stretched to 128 x 64 need not be clamped on a restricted device, while a copy that keeps an
    // odd size may be.
    auto applyTo = [&](TextureID id, const SharedTextureData& copy) {
        const bool npot = !(IsPowerOfTwoSize(copy.GetWidth()) && IsPowerOfTwoSize(copy.GetHeight()));
        m_TextureSettings.Apply(*device, caps, id, GetDimension(), copy.GetMipCount() > 1, colorSpace,
                                GetShadowSamplingMode(), npot);
    };
    applyTo(m_TexID, *main);
    m_Uploaded = true;
    // Worked out before the hand-over, which clears `main`. Different sizes mean that the main
    // copy was refitted and the original proportions need a second device texture.
    const bool differs = m_TexData->GetWidth() != main->GetWidth() || m_TexData->GetHeight() != main->GetHeight();
    HandToDevice(*device, main);
    if (differs && m_LightmapFormat != 6)
    {
        // Set so that GetTexelSize reports the original size, ApplySettings covers both ids and
        // UnloadFromDevice deletes both textures.
        m_HasUnscaledCopy = true;
        UploadSkippingMips(m_UnscaledTexID, unscaled->GetData(), unscaled->GetImageSize(), unscaled->GetWidth(),
                           unscaled->GetHeight(), unscaled->GetFormat(), std::min(mipCount, unscaled->GetMipCount()),
                           1u, m_LightmapFormat, colorSpace, skipLimit);
        RegisterTextureID(m_UnscaledTexID, this);
        applyTo(m_UnscaledTexID, *unscaled);
        HandToDevice(*device, unscaled);
    }
    else
        ReleaseData(unscaled);
    device->SetTextureName(m_TexID, GetName());
    // Only this texture's own reference goes. If the device was handed the same data, its
    // reference keeps the pixels alive until the upload has read them.
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Texture2D::ApplySettings()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || m_TexID == 0)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // This changes the stored settings, not just what is sent: on a device that cannot filter the
    // format, GetFilterMode returns the lowered mode afterwards.
    m_TextureSettings.ClampForTextureFormat(caps, GetTextureFormat());
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(*device, caps, m_TexID, GetDimension(), HasMipMap(), colorSpace, GetShadowSamplingMode(),
                            !m_PowerOfTwo);
    if (m_HasUnscaledCopy)
        m_TextureSettings.Apply(*device, caps, m_UnscaledTexID, GetDimension(), HasMipMap(), colorSpace,
                                GetShadowSamplingMode(), !m_PowerOfTwo);
}

// Regenerates the lower levels from level 0 of each image in CPU memory; nothing is sent to the
// device. Textures without mips or without data are left alone silently, while compressed ones are
// reported.
void Texture2D::RebuildMipMap()
{
    if ((m_InitFlags & kTexInitMipMaps) == 0 && !HasMipMap())
        return;
    if (m_TexData == nullptr || !m_TexData->HasData())
        return;
    if (IsCompressedTextureFormat(m_TexData->GetFormat()))
    {
        ReportFormat(kModeError, GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    if (m_TexData->GetMipCount() <= 1)
        return;
    // Must come before GetData is used below, because a shared block would be replaced by its
    // clone and the pointer would refer to the old one.
    UnshareTextureData();
    for (int image = 0; image < m_TexData->GetImageCount(); ++image)
    {
        size_t offset = 0, size = 0;
        if (!m_TexData->GetLevelBytes(image, 0, offset, size))
            continue;
        CreateMipMap(m_TexData->GetData() + offset, m_TexData->GetWidth(), m_TexData->GetHeight(), 1,
                     m_TexData->GetFormat());
    }
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    ASSERT_MAIN_THREAD();
    // The flags are set before the upload because UploadTexture looks at m_IsReadable to decide
    // whether the CPU copy is released. m_DataDropped then stops later unloads and reloads from
    // losing the device copy.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_DataDropped = true;
    }
    if (IsCompressedTextureFormat(GetTextureFormat()) || !updateMipmaps)
        UploadCurrentData();
    else
        RebuildMipsAndUpload();
}

// --- pixel access ------------------------------------------------------------------------------

void Texture2D::ReportOnce(const char* format, ...) const
{
    // The text is formatted into a fixed buffer, and vsnprintf cuts longer messages while keeping
    // the terminator. The finished message, name included, is what ReportErrorOnce receives.
    char message[1024];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    ReportErrorOnce(message, kModeScriptingError, GetInstanceID());
}

// Guards the pixel functions: true means that m_TexData exists and has a size above zero.
// Otherwise one of three messages tells apart an empty texture, a readable one without data and
// one that was never readable.
bool Texture2D::CheckPixelAccess()
{
    if (m_TexData != nullptr && m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0)
        return true;
    if (m_TexData != nullptr)
        ReportOnce("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(),
                   m_TexData->GetHeight());
    else if (m_IsReadable)
        ReportOnce("Texture '%s' has no data", GetName());
    else
        ReportOnce(kNotReadableMessage, GetName());
    return false;
}

// Adds the range checks on top of CheckPixelAccess, so after true the callers may use m_TexData,
// the level and the image without further tests. `caller` serves only the message.
bool Texture2D::CheckLevelAndImage(const char* caller, int level, int image)
{
    if (!CheckPixelAccess())
        return false;
    if (level < 0 || level >= m_TexData->GetMipCount())
    {
        ReportFormat(kModeError, GetInstanceID(), "Invalid mip level");
        return false;
    }
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        ReportFormat(kModeError, GetInstanceID(), "%s called on an undefined image (valid values are 0 - %d", caller,
                     m_TexData->GetImageCount() - 1);
        return false;
    }
    return true;
}

void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckPixelAccess())
        return;
    const int id = GetInstanceID();
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        ReportFormat(kModeError, id, "SetPixel called on an undefined image (valid values are 0 - %d",
                     m_TexData->GetImageCount() - 1);
        return;
    }
    // Taking the view makes the data unique, so the pixel is not written into bytes that a running
    // upload still reads. The change stays in CPU memory until the texture is applied.
    ImageReference view;
    if (!GetImageReference(view, image, 0))
    {
        if (IsCompressedTextureFormat(m_TexData->GetFormat()))
            ReportFormat(kModeError, id,
                         "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one "
                         "of float formats");
        else
            ReportFormat(kModeError, id, "Unable to retrieve image reference");
        return;
    }
    // Any wrap mode other than 0 makes coordinates outside the image clamp to the edge; mode 0
    // lets them repeat.
    SetImagePixel(view, x, y, GetWrapMode() != 0, color);
}

// Reads from level 0 and answers white when the texel cannot be read. The bytes are read in place
// through GetLevelBytes, so unlike SetPixel this does not clone shared data.
ColorRGBAf Texture2D::GetPixel(int image, int x, int y)
{
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckPixelAccess())
        return white;
    if (image < 0 || image >= m_TexData->GetImageCount())
    {
        ReportFormat(kModeError, GetInstanceID(), "GetPixel called on an undefined image (valid values are 0 - %d",
                     m_TexData->GetImageCount() - 1);
        return white;
    }
    size_t offset = 0, size = 0;
    if (!m_TexData->GetLevelBytes(image, 0, offset, size))
        return white;
    return GetImagePixel(m_TexData->GetData() + offset, size, m_TexData->GetWidth(), m_TexData->GetHeight(),
                         m_TexData->GetFormat(), GetWrapMode() != 0, x, y);
}

void Texture2D::SetPixels(int x, int y, int width, int height, int colorCount, const ColorRGBAf* colors, int level,
                          int image)
{
    ASSERT_MAIN_THREAD();
    if (width == 0 || height == 0 || !CheckLevelAndImage("SetPixels", level, image))
        return;
    // Done before the offset is turned into a pointer. The sides of the level are the full sides
    // shifted by `level` and held at 1: for 64 x 16, level 5 is 2 x 1.
    UnshareTextureData();
    size_t offset = 0, size = 0;
    if (!m_TexData->GetLevelBytes(image, level, offset, size))
        return;
    SetImagePixels(m_TexData->GetData() + offset, std::max(m_TexData->GetWidth() >> level, 1),
                   std::max(m_TexData->GetHeight() >> level, 1), m_TexData->GetFormat(), x, y, width, height,
                   colorCount, colors);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int level, int image, ColorRGBAf* out)
{
    // An empty rectangle succeeds before any check, so it gives true even for a texture that is
    // not readable, and `out` is not touched.
    if (width == 0 || height == 0)
        return true;
    size_t offset = 0, size = 0;
    if (!CheckLevelAndImage("GetPixels", level, image) || !m_TexData->GetLevelBytes(image, level, offset, size))
        return false;
    return GetImagePixels(m_TexData->GetData() + offset, size, std::max(m_TexData->GetWidth() >> level, 1),
                          std::max(m_TexData->GetHeight() >> level, 1), m_TexData->GetFormat(), x, y, width, height,
                          out);
}

bool Texture2D::GetPixels32(int x, int y, int width, int height, int level, int image, ColorRGBA32* out)
{
    // Follows the same steps as GetPixels but gives 8-bit colours, with an empty rectangle again
    // succeeding unchecked.
    if (width == 0 || height == 0)
        return true;
    size_t offset = 0, size = 0;
    if (!CheckLevelAndImage("GetPixels", level, image) || !m_TexData->GetLevelBytes(image, level, offset, size))
        return false;
    return GetImagePixels32(m_TexData->GetData() + offset, size, std::max(m_TexData->GetWidth() >> level, 1),
                            std::max(m_TexData->GetHeight() >> level, 1), m_TexData->GetFormat(), x, y, width, height,
                            out);
}

bool Texture2D::SetPixels32(int level, const ColorRGBA32* colors, int count)
{
    ImageReference view;
    if (colors == nullptr || !GetImageReference(view, 0, level))
        return false;
    // The array must cover the level exactly, neither shorter nor longer: for a 4 x 2 level only a
    // count of 8 is accepted. The 64-bit product cannot overflow.
    if (int64_t(count) != int64_t(view.GetWidth()) * view.GetHeight())
        return false;
    // Wraps the caller's array as an RGBA32 image without copying it, 4 bytes per pixel and no
    // padding between rows. The blit then converts to the format of the texture. The cast is
    // needed for the wrapper; the array is only the source.
    ImageReference source(view.GetWidth(), view.GetHeight(), view.GetWidth() * 4, kTexFormatRGBA32,
                          const_cast<ColorRGBA32*>(colors));
    view.BlitImage(source, ImageBlitMode::Copy);
    return true;
}

void Texture2D::ReadPixels(int image, const RectInt& source, int destX, int destY, uint32_t flags)
{
    ASSERT_MAIN_THREAD();
    const int id = GetInstanceID();
    // Only the starting corner is tested here; a rectangle that reaches past the right or top side
    // is shortened further down.
    if (destX < 0 || destY < 0 || destX >= m_Width || destY >= m_Height)
    {
        ReportFormat(kModeError, id, "Trying to read pixels out of bounds");
        return;
    }
    if (source.width < 0 || source.height < 0)
    {
        ReportFormat(kModeError, id, "Negative read pixels rectangle %s", source.width < 0 ? "width" : "height");
        return;
    }
    GfxDevice* device = GetUncheckedGfxDevice();
    // Merely a warning: the read goes on, and whether the frame buffer holds anything useful is up
    // to the caller.
    if (device != nullptr && !device->IsInsideFrame() && RenderTexture::GetActive() == nullptr)
        ReportFormat(kModeWarning, id,
                     "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");
    const int imageCount = GetImageCount();
    if (image < 0 || image >= imageCount)
    {
        ReportFormat(kModeError, id, "ReadPixels called on undefined image %d (valid values are 0 - %d", image,
                     imageCount - 1);
        return;
    }
    const int renderer = device != nullptr ? int(device->GetRenderer()) : 0;
    if (!IsReadPixelsFormatSupported(GetTextureFormat(), renderer))
    {
        ReportFormat(kModeError, id,
                     "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, "
                     "RGBAFloat or RGBAHalf");
        return;
    }
    ImageReference view;
    if (!GetImageReference(view, image, 0))
    {
        ReportFormat(kModeError, id, "Unable to retrieve image reference");
        return;
    }
    int x = source.x, y = source.y, width = source.width, height = source.height;
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Cuts the rectangle to what fits from the destination corner: 10 pixels at destX 60 in a
    // 64-wide texture become 4. If nothing is left, or there is no device, the texture stays
    // unchanged and nothing is reported.
    width = std::min(width, m_Width - destX);
    height = std::min(height, m_Height - destY);
    if (width <= 0 || height <= 0 || device == nullptr)
        return;
    // A view into the texture's own pixels, so the device writes in place and the flip below turns
    // over just the rectangle that was read.
    ImageReference destination = view.GetSubImage(destX, destY, width, height);
    device->ReadbackImage(x, y, width, height, &destination);
    // The low byte of `flags` asks for the vertical flip, and bit 0x100 asks for new mips. The
    // mips come last because they are built from the finished level 0. Nothing is uploaded here.
    if ((flags & 0xFFu) != 0)
        destination.FlipImageY();
    if ((flags & 0x100u) != 0 && ((m_InitFlags & kTexInitMipMaps) != 0 || HasMipMap()))
        RebuildMipMap();
}

bool Texture2D::LoadRawTextureData(const uint8_t* bytes, std::size_t length)
{
    // Too few bytes for one image is the only failure. Extra bytes are ignored, and without CPU
    // data or without input the call returns true and does nothing.
    if (m_TexData != nullptr && length < m_TexData->GetImageSize())
        return false;
    if (m_TexData == nullptr || bytes == nullptr)
        return true;
    UnshareTextureData();
    // Copies one image with its mip chain, in the format of the texture and without conversion;
    // further images keep their pixels.
    std::memcpy(m_TexData->GetData(), bytes,
                size_t(std::min<uint64_t>(m_TexData->GetImageSize(), m_TexData->GetDataSize())));
    return true;
}

// Encodes level 0 of the first image into `out`. `options` is passed as it is to the JPG and EXR
// encoders and is unused for PNG. Compressed formats are refused first, as the encoders read plain
// pixels.
bool Texture2D::EncodeTo(dynamic_array<uint8_t>& out, TextureEncoding kind, int options)
{
    const int id = GetInstanceID();
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ReportFormat(kModeError, id,
                     "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture "
                     "formats.");
        return false;
    }
    ImageReference view;
    if (!GetImageReference(view, 0, 0))
    {
        ReportFormat(kModeError, id, "Unable to retrieve image reference");
        return false;
    }
    bool done = false;
    const char* name = "PNG";
    switch (kind)
    {
    case TextureEncoding::PNG: done = EncodeImageToPNG(view, out); break;
    case TextureEncoding::JPG:
        name = "JPG";
        done = EncodeImageToJPG(view, out, options);
        break;
    case TextureEncoding::EXR:
        name = "EXR";
        // EXR is the one kind with a format rule of its own, and it returns here so that the
        // general failure message is not reported as well.
        if (!IsHDRTextureFormat(view.GetFormat()))
        {
            ReportFormat(kModeError, id,
                         "Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture "
                         "format.");
            return false;
        }
        done = EncodeImageToEXR(view, out, uint32_t(options));
        break;
    }
    if (!done)
        ReportFormat(kModeError, id, "Failed to encode to %s", name);
    return done;
}

// --- stream data -------------------------------------------------------------------------------

void Texture2D::FillAsyncUploadRequest(AsyncUploadOperation& request, int skipLimit)
{
    // Fills in the 2-D part of a request that the base class has begun. It mirrors UploadTexture
    // for pixels still in the file: skip top levels, then plan refitted copies if the device
    // cannot take the size. It also sets the fields an ordinary upload would set, so it is not
    // free of side effects on the texture.
    const int format = GetTextureFormat();
    int width = m_Width, height = m_Height, mipCount = std::max(m_MipCount, 1);
    uint64_t offset = m_StreamData.offset;
    if (skipLimit != 0)
    {
        const int maxSize = GetGraphicsCaps().maxTextureSize;
        int skipped = 0;
        const int first = FirstUploadedLevel(width, height, mipCount, skipLimit);
        // Skipping moves the file offset instead of a pointer. A 256 x 256 texture with 9 levels
        // and a limit of 1 starts after its first level, at 128 x 128 with 8 levels. One level is
        // always kept.
        while (skipped < mipCount - 1 && (skipped < first || width > maxSize || height > maxSize))
        {
            offset += CalculateImageSize(width, height, format);
            width = std::max(width >> 1, 1);
            height = std::max(height >> 1, 1);
            ++skipped;
        }
        mipCount -= skipped;
    }
    const bool mipMaps = HasMipMap();
    request.format = format;
    request.path = m_StreamData.path;
    request.offset = offset;
    request.width = width;
    request.height = height;
    request.imageSize =
        mipMaps ? CalculateImageMipMapSize(width, height, format, mipCount) : CalculateImageSize(width, height, format);
    // For these two formats the byte count comes from the stored reference and not from the
    // dimensions.
    if (format == kTexFormatCrunchedA || format == kTexFormatCrunchedB)
        request.imageSize = m_StreamData.size;
    request.imageCount = std::max(m_ImageCount, 1);
    // The base class packed the full mip count, so those bits are cleared before the reduced count
    // goes in; the other settings stay.
    request.settings = (request.settings & ~kAsyncUploadMipCountMask) | (uint32_t(mipCount) & kAsyncUploadMipCountMask);
    if (mipMaps)
        request.settings |= kAsyncUploadHasMips;
    const int block = std::max(GetTextureFormatBlockSize(format), 1);
    const bool blockAligned = width % block == 0 && height % block == 0;
    const bool pow2 = IsPowerOfTwoSize(width) && IsPowerOfTwoSize(height);
    // The texel size uses the full dimensions even when top levels were skipped, because scripts
    // address the texture by its own size.
    if (blockAligned && (pow2 || IsNPOTAllowed()))
        SetTexelSize(1.0f / float(m_Width), 1.0f / float(m_Height));
    else
    {
        request.settings |= kAsyncUploadFit;
        const int target = IsCompressedTextureFormat(format) ? int(kTexFormatRGBA32) : format;
        // Describes one converted copy, its format, fitted size and bytes for all images together,
        // so that its size is known before the file is read.
        auto plan = [&](AsyncUploadOperation::FittedCopy& copy, int copyFormat) {
            copy.format = copyFormat;
            copy.width = GetGPUTextureSize(width, mipMaps, copyFormat);
            copy.height = GetGPUTextureSize(height, mipMaps, copyFormat);
            copy.size = mipMaps ? CalculateImageMipMapSize(copy.width, copy.height, copyFormat,
                                                           CalculateMipMapCount3D(copy.width, copy.height, 1))
                                : CalculateImageSize(copy.width, copy.height, copyFormat);
            copy.size *= uint64_t(request.imageCount);
        };
        plan(request.scaled, target);
        plan(request.unscaled, format);
        if (m_LightmapFormat == 6)
        {
            m_GPUWidth = request.scaled.width;
            m_GPUHeight = request.scaled.height;
        }
    }
    const int gpuWidth = GetGPUTextureSize(width, mipMaps, format);
    const int gpuHeight = GetGPUTextureSize(height, mipMaps, format);
    // The size of the first level sent differs from what the device will hold. Outside usage 6
    // this asks for a second texture under the unscaled id; usage 6 has no such copy and takes the
    // fitted texel size instead.
    if (gpuWidth != width || gpuHeight != height)
    {
        if (m_LightmapFormat != 6)
        {
            request.settings |= kAsyncUploadUnscaled;
            m_HasUnscaledCopy = true;
            request.unscaledTextureID = m_UnscaledTexID;
        }
        else
            SetTexelSize(1.0f / float(gpuWidth), 1.0f / float(gpuHeight));
    }
    // Set on queueing and not on completion, so that UnloadFromDevice deletes the device texture
    // for a streamed upload as well.
    m_Uploaded = true;
}

bool Texture2D::UploadFromStreamData()
{
    if (m_StreamData.path.empty())
        return false;
    // The unscaled id is registered here and the main one in the base method, so both lead back to
    // this texture.
    if (m_HasUnscaledCopy && m_LightmapFormat != 6)
        RegisterTextureID(m_UnscaledTexID, this);
    // The result can be ignored: with a path present the base method returns true, even when it
    // had to report missing data. The CPU copy is dropped afterwards because the stream file is
    // the source.
    Super::UploadFromStreamData();
    ReleaseTextureData();
    return true;
}

// --- stored form -------------------------------------------------------------------------------

bool Texture2D::BeginReadingImageData(uint32_t storedCount)
{
    // Runs after the stored fields were read and before the pixels are. It unloads first, while
    // m_InitFlags still describes the previous content; the flags are replaced further down.
    UnloadFromDevice();
    ReleaseTextureData();
    m_Uploaded = false;
    // The marker -1 stands for a full chain, whose length depends on the size. The size has not
    // been checked yet at this point, so unusable fields give 1 and are rejected below.
    if (m_MipCount == -1)  // version 1 with mip maps
        m_MipCount = IsValidTextureFormat(m_TextureFormat) && m_Width > 0 && m_Height > 0 && m_Width <= kMaxSize &&
                             m_Height <= kMaxSize
                         ? FullMipCountForData(m_Width, m_Height, m_TextureFormat)
                         : 1;
    const bool empty = m_Width == 0 || m_Height == 0;
    // An empty texture is consistent only without bytes; otherwise every
    // field must describe a texture the engine could make, and the stored
    // image size and byte count must be the ones those fields give.
    uint64_t expected = 0;
    bool fieldsValid = empty && m_Width >= 0 && m_Height >= 0 && storedCount == 0;
    uint32_t reportedSize = storedCount;
    // The fields are tested before any size is computed from them, since a damaged file may hold
    // any value. If one fails, `expected` stays 0 and the report shows the byte count from the
    // file.
    if (!empty && m_Width > 0 && m_Height > 0 && m_Width <= kMaxSize && m_Height <= kMaxSize &&
        IsValidTextureFormat(m_TextureFormat) && AreStoredImagesValid() && m_MipCount >= 1 &&
        m_MipCount <= LargestStoredMipCount(m_Width, m_Height))
    {
        const uint64_t imageSize = CalculateImageMipMapSize(m_Width, m_Height, m_TextureFormat, m_MipCount);
        expected = imageSize * uint64_t(m_ImageCount);
        // Going through uint32_t keeps the value from being sign-extended: a stored size of
        // 2147483648 sits in the int field as a negative number and would otherwise never compare
        // equal.
        if (uint64_t(uint32_t(m_CompleteImageSize)) != imageSize)
        {
            // The stored image size itself disagrees with the fields.
            reportedSize = uint32_t(m_CompleteImageSize);
            expected = imageSize;
        }
        else
            fieldsValid = expected <= UINT32_MAX && (storedCount == 0 || storedCount == expected);
    }
    // On failure nothing has been allocated and the bad fields are still in place, which is why
    // ClearAfterInconsistentData exists to reset them.
    if (!fieldsValid)
    {
        ReportInconsistentImageData(*this, reportedSize, expected);
        return false;
    }
    if (m_TextureDimension != GetStoredDimension() && m_TextureDimension != kTexDimAny && !empty)
        m_TextureDimension = GetStoredDimension();
    m_GPUWidth = empty ? 0 : GetGPUTextureSize(m_Width, m_MipCount > 1, m_TextureFormat);
    m_GPUHeight = empty ? 0 : GetGPUTextureSize(m_Height, m_MipCount > 1, m_TextureFormat);
    // The mip flag is not part of the stored fields read here, so it is derived from the level
    // count; RebuildMipMap and PrepareForDecodedImage look at it later.
    m_InitFlags = m_MipCount > 1 ? uint32_t(kTexInitMipMaps) : 0u;
    // Pixels are kept only when the file holds them; a readable texture
    // whose pixels live in a stream file has no CPU copy until they come.
    if (storedCount != 0)
        m_TexData =
            SharedTextureData::Create(GetMemoryLabel(), m_Width, m_Height, m_TextureFormat,
                                      uint64_t(m_CompleteImageSize), m_ImageCount, m_MipCount, kSharedTextureAllocate);
    SetTexelSize(m_GPUWidth > 0 ? 1.0f / float(m_GPUWidth) : 1.0f, m_GPUHeight > 0 ? 1.0f / float(m_GPUHeight) : 1.0f);
    m_PowerOfTwo = IsPowerOfTwoSize(m_Width) && IsPowerOfTwoSize(m_Height);
    m_DataDropped = false;
    return true;
}

// Puts multi-byte pixels into the machine's byte order once they have been read. The unit depends
// on the format: 16 bits for the packed formats, 32 for float channels. It must run only once per
// read, as a second swap would undo the first.
void Texture2D::FinishReadingImageData(bool byteSwapped)
{
    if (!byteSwapped || m_TexData == nullptr || !m_TexData->HasData())
        return;
    const size_t size = size_t(GetStoredByteCount());
    switch (m_TexData->GetFormat())
    {
    case kTexFormatARGB4444:
    case kTexFormatRGB565:
    case kTexFormatRGBA4444: SwapWords16(m_TexData->GetData(), size); break;
    case kTexFormatARGBFloat: SwapWords32(m_TexData->GetData(), size); break;
    default: break;
    }
}

// Turns the object into a valid empty texture: no pixels, size 0, one mip level and no stream
// file. With the stream reference and the data gone, a later AwakeFromLoad finds nothing to
// upload.
void Texture2D::ClearAfterInconsistentData()
{
    ReleaseTextureData();
    m_Width = 0;
    m_Height = 0;
    m_GPUWidth = 0;
    m_GPUHeight = 0;
    m_CompleteImageSize = 0;
    m_ImageCount = 0;
    m_MipCount = 1;
    m_InitFlags = 0;
    m_PowerOfTwo = true;
    m_StreamData = StreamingInfo();
    SetTexelSize(1.0f, 1.0f);
}

// --- read-out and decoding ---------------------------------------------------------------------

bool Texture2D::GetPixels32Into(int level, ColorRGBA32* buffer, int64_t length)
{
    // Writes one level of the first image as RGBA32 into the caller's buffer, whose `length`
    // counts pixels and not bytes. Uncompressed formats are converted by a blit; compressed ones
    // are decoded to a temporary image first.
    if (m_TexData == nullptr || buffer == nullptr)
        return false;
    const int width = m_TexData->GetWidth(), height = m_TexData->GetHeight();
    if (width == 0 || height == 0)
    {
        ReportFormat(kModeError, GetInstanceID(), "GetPixels32 called on a degenerate image (dimensions %dx%d)", width,
                     height);
        return false;
    }
    const int format = m_TexData->GetFormat();
    const int mipWidth = std::max(width >> level, 1), mipHeight = std::max(height >> level, 1);
    if (!IsCompressedTextureFormat(format))
    {
        ImageReference view;
        if (!m_TexData->GetImageReference(0, level, view))
            return false;
        if (length < int64_t(mipWidth) * mipHeight)
        {
            ErrorStringFormat("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                              int(length), mipWidth, mipHeight);
            return false;
        }
        ImageReference target(mipWidth, mipHeight, mipWidth * 4, kTexFormatRGBA32, buffer);
        target.BlitImage(view, ImageBlitMode::Copy);
        return true;
    }
    const int block = DecompressionBlockSize(format);
    // A small compressed level is read out at the least size for its format, so the buffer must be
    // larger than the level: a 1 x 1 level of a format with a minimum of 4 needs 16 pixels.
    // GetMinimumBlockSize gives callers that minimum.
    const int blockWidth = std::max(mipWidth, block), blockHeight = std::max(mipHeight, block);
    if (length < int64_t(blockWidth) * blockHeight)
    {
        ErrorStringFormat("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                          int(length), blockWidth, blockHeight);
        return false;
    }
    size_t offset = 0, size = 0;
    if (!m_TexData->GetLevelBytes(0, level, offset, size))
        return false;
    // Decoded by whole blocks of the format, then the wanted corner is copied.
    const int side = std::max(GetCompressedBlockSide(format), 1);
    // Both sides are rounded up to whole blocks: with a block side of 6, a width of 10 becomes (10
    // + 5) / 6 * 6 = 12. Decoding into the caller's buffer directly could write past the wanted
    // width.
    Image decoded((blockWidth + side - 1) / side * side, (blockHeight + side - 1) / side * side, kTexFormatRGBA32);
    if (!decoded.IsValid() ||
        !DecompressNativeTextureFormat(format, kTexFormatRGBA32, mipWidth, mipHeight, m_TexData->GetData() + offset,
                                       size, decoded.GetWidth(), decoded.GetHeight(), decoded.GetImageData()))
        return false;
    ImageReference target(blockWidth, blockHeight, blockWidth * 4, kTexFormatRGBA32, buffer);
    target.BlitImage(decoded.GetSubImage(0, 0, blockWidth, blockHeight), ImageBlitMode::Copy);
    return true;
}

// Gives a decoder a level 0 view of the asked size and format. Existing storage is reused when
// both match, and otherwise the texture is set up anew with one image, keeping its choice of mips.
bool Texture2D::PrepareForDecodedImage(int format, int width, int height, ImageReference& out)
{
    const bool mipMaps = (m_InitFlags & kTexInitMipMaps) != 0 || HasMipMap();
    const bool sameSize = m_TexData != nullptr && m_TexData->HasData() && m_TexData->GetWidth() == width &&
                          m_TexData->GetHeight() == height;
    // The size test comes first and includes the null check, so the format is not asked of missing
    // data.
    if (!sameSize || m_TexData->GetFormat() != format)
    {
        // The fill is left out because the decoder writes the pixels of level 0; the levels below
        // it have to be rebuilt afterwards.
        const uint32_t flags = (mipMaps ? uint32_t(kTexInitMipMaps) : 0u) | kTexInitNoFill;
        if (!InitTexture(width, height, format, flags, 1, -1, 0))
            return false;
    }
    return GetImageReference(out, 0, 0);
}

namespace
{
template <class Decoder>
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int format)
{
    Decoder decoder;
    MemoryImageSource source{data, size};
    decoder.SetInput(&MemoryImageSource::Read, &source);
    // The header is checked before the texture is touched, so input that fails here leaves its
    // size and pixels alone.
    if (decoder.IsFailed() || decoder.GetWidth() <= 0 || decoder.GetHeight() <= 0)
        return false;
    ImageReference view;
    if (!texture.PrepareForDecodedImage(format, decoder.GetWidth(), decoder.GetHeight(), view))
        return false;
    decoder.Decode(view.GetImageData(), view.GetRowBytes(), true, view.GetFormat());
    // Decoding can still fail half way, when the texture has already been resized and partly
    // written. LoadImage then covers this with its placeholder.
    return !decoder.IsFailed();
}
}  // namespace

// Decodes a JPEG or PNG into the texture, which takes on the size and format of the picture.
// Undecodable input is no failure for the caller: an 8 x 8 placeholder is shown and the result is
// still true. False means that even the placeholder could not be set up.
bool Texture2D::LoadImage(const uint8_t* data, std::size_t size, bool compress, bool markNonReadable)
{
    ASSERT_MAIN_THREAD();
    (void)compress;
    UnshareTextureData();
    bool loaded = false;
    if (data != nullptr && size > 0)
    {
        // The kind is judged from the bytes themselves. JPEG has no alpha and becomes RGB24, while
        // PNG becomes ARGB32.
        if (LooksLikeJPEG(data, size))
            loaded = LoadImageIntoTexture<JpegDecoder>(*this, data, size, kTexFormatRGB24);
        else if (LooksLikePNG(data, size))
            loaded = LoadImageIntoTexture<PngDecoder>(*this, data, size, kTexFormatARGB32);
    }
    if (!loaded)
    {
        // Flags of 0 mean no mips, so the placeholder is a single RGB24 level and the copy below
        // starts at its first byte.
        if (!InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1, 0))
            return false;
        std::memcpy(m_TexData->GetData(), kQuestionMarkRGB24.data(), kQuestionMarkRGB24.size());
    }
    // Set after the decoding, because InitTexture clears m_DataDropped, and before the upload,
    // because UploadTexture reads m_IsReadable.
    if (markNonReadable)
    {
        m_IsReadable = false;
        m_DataDropped = true;
    }
    RebuildMipsAndUpload();
    return true;
}

// The least side, in pixels, that GetPixels32Into writes for this format. Uncompressed formats
// have no such minimum and give 1.
int GetMinimumBlockSize(int format)
{
    return IsCompressedTextureFormat(format) ? DecompressionBlockSize(format) : 1;
}

Texture2D* CreateTexture2D()
{
    auto* texture =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    if (texture == nullptr)
        return nullptr;
    // The object takes the same steps as a loaded one: defaults first, then awake. It has no
    // pixels yet, so the awake uploads nothing, and InitTexture has to follow before it can be
    // used. Null is returned when the object could not be made.
    texture->Reset();
    texture->AwakeFromLoad(kAwakeCreatedFromCode);
    return texture;
}
