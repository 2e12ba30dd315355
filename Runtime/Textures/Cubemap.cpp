/*
 * Turns six square faces into a cube texture: checks the size at creation, hands the pixels to the
 * device and rebuilds mip levels, all on the storage inherited from Texture2D. Pixels held in
 * m_TexData go out through UploadTexture, while pixels in a stream file go out through the request
 * that FillAsyncUploadRequest fills. Both paths force wrap mode 1 and set m_Uploaded.
 * RebuildMipMap changes the CPU copy alone, so new levels reach the device with the next upload.
 */
#include "Runtime/Textures/Cubemap.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Image/TextureFormatCaps.h"
#include "Runtime/Textures/Upload/AsyncUploadManager.h"

OMBRA_BIND_OBJECT_CLASS(Cubemap, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(Cubemap);

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(label)
{
    m_SourceTextures.resize_initialized(6, PPtr<Texture2D>());
}

bool Cubemap::InitTexture(int width, int height, int format, uint32_t flags, int imageCount, int mipCount,
                          intptr_t nativeTexture)
{
    ASSERT_MAIN_THREAD();
    const int id = GetInstanceID();
    if ((!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height)) && !HasNPOTSupport(mipCount > 1))
    {
        ReportFormat(kModeError, id, "NPOT Cubemaps are not supported");
        return false;
    }
    if (height != width)
    {
        ReportFormat(kModeError, id, "Cubemap faces must be square");
        return false;
    }
    // The caller's imageCount is not used: six images are created whatever was asked for. The
    // sides are equal by now, so width serves for both.
    return Texture2D::InitTexture(width, width, format, flags, 6, mipCount, nativeTexture);
}

void Cubemap::UploadTexture()
{
    if (GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6)
        ReportFormat(kModeError, GetInstanceID(), "GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
    GfxDevice* device = GetUncheckedGfxDevice();
    if (m_TexData == nullptr || !m_TexData->HasData() || device == nullptr)
        return;
    UnshareTextureData();
    // A copy of fewer than six faces never reaches the device: it would read
    // past the data.
    if (m_TexData->GetImageCount() != 6)
        return;
    // This extra reference belongs to the upload and is given back through the device, so it does
    // not depend on this texture's own hold on the data, which may end below.
    SharedTextureData* reference = m_TexData;
    reference->AddRef();
    const uint64_t faceSize = reference->GetImageSize();
    // One image is a face with its mip levels. A 4x4 RGBA32 face with full mips takes 64 + 16 + 4
    // = 84 bytes, so the six together pass 504.
    device->UploadTextureCube(m_TexID, reference->GetData(), int(faceSize * 6), int(faceSize), GetGPUWidth(),
                              reference->GetFormat(), m_MipCount, 1, GetActiveTextureColorSpace());
    device->ReleaseSharedTextureData(reference);
    RegisterTextureID(m_TexID, this);
    // Must come before ApplySettings, or the old addressing mode would be applied.
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_Uploaded = true;
    device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Cubemap::FillAsyncUploadRequest(AsyncUploadOperation& request, int)
{
    request.format = GetTextureFormat();
    request.path = m_StreamData.path;
    request.offset = m_StreamData.offset;
    // Passing through uint32_t prevents sign extension: the 32-bit value 0x80000000 widens to
    // 2147483648.
    request.imageSize = uint64_t(uint32_t(m_CompleteImageSize));
    request.imageCount = 6;
    request.width = request.height = m_Width;
    m_TextureSettings.m_WrapMode = 1;
    // The two wrap bits are cleared before the new value is set, because OR alone would turn an
    // existing 2 into 3.
    request.settings &= ~(kAsyncUploadFit | kAsyncUploadUnscaled | (0x3u << kAsyncUploadWrapShift));
    request.settings |= 1u << kAsyncUploadWrapShift;
    if (HasMipMap())
        request.settings |= kAsyncUploadHasMips;
    m_Uploaded = true;
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ReportFormat(kModeError, GetInstanceID(), "Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    if (m_TexData == nullptr || !m_TexData->HasData() || m_TexData->GetImageCount() != 6)
    {
        ReportFormat(kModeError, GetInstanceID(), "Cubemap must have 6 faces");
        return;
    }
    // The levels are written in place, so the data must not be shared with another holder at that
    // point.
    UnshareTextureData();
    for (int face = 0; face < 6; ++face)
    {
        size_t offset = 0, size = 0;
        // Level 0 of the face is the source for its smaller levels. A face whose bytes cannot be
        // located is passed over and the others are still rebuilt.
        if (m_TexData->GetLevelBytes(face, 0, offset, size))
            CreateMipMap(m_TexData->GetData() + offset, m_TexData->GetWidth(), m_TexData->GetWidth(), 1,
                         m_TexData->GetFormat());
    }
}
