// GfxDeviceMetal: textures and samplers.

#include <algorithm>
#include <cstring>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalResources.h"
#include "Runtime/GfxBackends/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/Image/TextureFormat.h"

using namespace metal;

// Only records the settings on the texture's holder. They reach the GPU when BindMetalTexture next
// asks for a sampler, so an already bound texture keeps its old sampler until then. An unknown
// texture is ignored.
void GfxDeviceMetal::SetTextureParams(TextureID texture, TextureDimensionValue, int filterMode, int wrapMode,
                                      int anisoLevel, float, bool hasMipMap, int, int)
{
    MetalTextureHolder* holder = FindMetalTexture(texture);
    if (holder == nullptr)
        return;
    holder->filter = std::uint8_t(std::clamp(filterMode, 0, 2));
    holder->wrap = std::uint8_t(std::clamp(wrapMode, 0, 1));
    // The upper limit is what the 8-bit field can hold; without the clamp, 256 would wrap to 0.
    holder->anisotropy = std::uint8_t(std::clamp(anisoLevel, 0, 255));
    // Only the lowest bit follows hasMipMap; the other flag bits are preserved.
    holder->flags = std::uint8_t(hasMipMap ? (holder->flags | 1) : (holder->flags & ~1));
}

// The integer is reinterpreted as a pointer without a check, so the caller must pass a live
// MTLTexture.
void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture, TextureDimensionValue)
{
    RegisterMetalTexture(texture, reinterpret_cast<MTLTexture*>(nativeTexture));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    ReleaseMetalTexture(texture);
}

// A zero-sized upload is skipped before any texture is touched. The shared upload helper receives
// a depth of 1 and a per-image size of 0, because there is only one image.
void GfxDeviceMetal::UploadTexture2D(TextureID texture, TextureDimensionValue dimension, const std::uint8_t* data, int,
                                     int width, int height, TextureFormatValue format, int mipCount, std::uint32_t, int,
                                     int colorSpace)
{
    if (width == 0 || height == 0)
        return;
    UploadMetalTexture(*m_Device, texture, dimension, format, data, 0, width, height, 1, mipCount, colorSpace);
}

// Replaces part of one mip level of an existing texture and never creates one. Bad arguments or
// too little data make it return without a message.
void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, int dataSize, int mipLevel,
                                            int x, int y, int width, int height, TextureFormatValue format, int)
{
    MetalTextureHolder* holder = FindMetalTexture(texture);
    if (holder == nullptr || holder->texture == nullptr || data == nullptr || width <= 0 || height <= 0 || x < 0 ||
        y < 0 || mipLevel < 0)
        return;
    // The product is computed in 64 bits so that a large region cannot overflow before the
    // comparison. A 64 x 32 region at 4 bytes per pixel needs 256 * 32 = 8192 bytes; with dataSize
    // 8191 nothing is uploaded. Formats reported with no bytes per pixel are rejected too.
    const std::int64_t rowBytes = std::int64_t(width) * GetBytesFromTextureFormat(format);
    if (rowBytes <= 0 || rowBytes * height > dataSize)
        return;
    // The texture refuses (and reports) a region outside the level.
    holder->texture->ReplaceRegion(
        MTLRegionMake2D(std::uint32_t(x), std::uint32_t(y), std::uint32_t(width), std::uint32_t(height)),
        std::uint32_t(mipLevel), data, std::uint32_t(rowBytes));
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const std::uint8_t* data, int, int faceDataSize, int size,
                                       TextureFormatValue format, int mipCount, std::uint32_t, int colorSpace)
{
    ASSERT_GFX_RENDER_THREAD();
    // Faces are square, so size serves as width and height. A negative face size is raised to 0
    // before the unsigned cast, which would otherwise turn -1 into a huge stride.
    UploadMetalTexture(*m_Device, texture, 4, format, data, std::uint64_t(std::max(faceDataSize, 0)), size, size, 1,
                       mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const std::uint8_t* data, int, int width, int height, int depth,
                                     TextureFormatValue format, int mipCount, std::uint32_t)
{
    // Dimension 3 makes the helper treat depth as real depth. This entry point takes no colour
    // space, so 0 is passed.
    UploadMetalTexture(*m_Device, texture, 3, format, data, 0, width, height, depth, mipCount, 0);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint64_t elementSize,
                                          int width, int height, int depth, TextureFormatValue format, int mipCount,
                                          std::uint32_t, int colorSpace)
{
    // Dimension 5 reads the same depth position as a slice count, and elementSize is the distance
    // in bytes between slices.
    UploadMetalTexture(*m_Device, texture, 5, format, data, elementSize, width, height, depth, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::uint64_t faceSize,
                                            int size, int cubeCount, TextureFormatValue format, int mipCount,
                                            std::uint32_t, int colorSpace)
{
    // The depth position carries the number of cubes here, not of faces, while faceSize still
    // measures a single face.
    UploadMetalTexture(*m_Device, texture, 6, format, data, faceSize, size, size, cubeCount, mipCount, colorSpace);
}

// Also reached from DestroyRenderSurfacePlatform for surfaces that have a texture id. After the
// release, every stage's slots are searched, since one texture can be bound in several places;
// matches become TextureID(-1) so that no slot names the deleted texture.
void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    ASSERT_GFX_RENDER_THREAD();
    ReleaseMetalTexture(texture);
    for (auto& stage : m_BoundTextures)
        for (TextureID& bound : stage)
            if (bound == texture)
                bound = TextureID(-1);
}

// Returns null for an unknown id. The pointer is the holder's own, so it should not be kept past
// the texture's deletion.
void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    MetalTextureHolder* holder = FindMetalTexture(texture);
    return holder != nullptr ? holder->texture : nullptr;
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    MetalTextureHolder* holder = FindMetalTexture(texture);
    if (holder != nullptr && holder->texture != nullptr)
        holder->texture->SetLabel(name != nullptr ? name : "");
}

// Sets a texture and its sampler on the encoder open for the stage. It returns false, with nothing
// set, if the texture is unknown, the index is out of range or no such encoder is open; it does
// not open one itself.
bool GfxDeviceMetal::BindMetalTexture(int stage, int textureIndex, int samplerIndex, TextureID texture)
{
    MetalTextureHolder* holder = FindMetalTexture(texture);
    if (holder == nullptr || holder->texture == nullptr || textureIndex < 0 ||
        textureIndex >= int(kMaxTextureArguments))
        return false;
    // Looked up from the holder at each bind, which is how changes made by SetTextureParams take
    // effect.
    MTLSamplerState* sampler = m_Samplers.Get(*m_Device, *holder);
    if (stage == kShaderStageCompute)
    {
        MTLComputeCommandEncoder* encoder = m_Commands.GetComputeEncoder();
        if (encoder == nullptr)
            return false;
        encoder->SetTexture(holder->texture, std::uint32_t(textureIndex));
        // Compute pairs each sampler with its texture's index and ignores samplerIndex. Textures
        // beyond the sampler limit are bound without one.
        if (textureIndex < int(kMaxSamplerArguments))
            encoder->SetSamplerState(sampler, std::uint32_t(textureIndex));
        return true;
    }
    MTLRenderCommandEncoder* encoder = m_Commands.GetRenderEncoder();
    if (encoder == nullptr)
        return false;
    // An index such as -1 means the texture is bound alone, and the sampler already in place
    // stays.
    const bool samplerSlot = samplerIndex >= 0 && samplerIndex < int(kMaxSamplerArguments);
    if (stage == kShaderStageVertex)
    {
        encoder->SetVertexTexture(holder->texture, std::uint32_t(textureIndex));
        if (samplerSlot)
            encoder->SetVertexSamplerState(sampler, std::uint32_t(samplerIndex));
    }
    else
    {
        // Every stage other than compute and vertex ends up here.
        encoder->SetFragmentTexture(holder->texture, std::uint32_t(textureIndex));
        if (samplerSlot)
            encoder->SetFragmentSamplerState(sampler, std::uint32_t(samplerIndex));
    }
    return true;
}
