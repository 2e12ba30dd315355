/*
 * Moves engine textures into Metal and prepares them for sampling and copying. The state shared by
 * these functions is the texture-id map, whose entries point to heap-allocated holders that own
 * one count of their texture. An upload picks a pixel format, finds or creates the id's texture,
 * then writes it slice by slice and level by level, converting texels on the CPU where the two
 * formats differ. Copy setup looks up two such holders and decides between a direct blit, a blit
 * through a view and a draw. Sampler states are cached separately, keyed by the holder's sampling
 * bytes.
 */
#include "Runtime/GfxBackends/metal/Textures/TexturesMetal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalResources.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureDecompression.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Image/TextureFormatCaps.h"

using namespace metal;
using PF = MTLPixelFormat;

// Returns Invalid for a format the switch does not know. The upload format differs from the input
// only for ARGB4444, RGB24, ARGB32 and BGR24, and a difference tells UploadMetalTexture to convert
// the texels first. The sRGB flag has no effect on formats listed without a pair, such as the
// float ones.
MTLPixelFormat GetMetalPixelFormat(int format, bool srgb, int* uploadFormat)
{
    int upload = format;
    PF result = PF::Invalid;
    auto pick = [srgb](PF linear, PF srgbFormat) { return srgb ? srgbFormat : linear; };
    switch (format)
    {
    case kTexFormatAlpha8: result = PF::A8Unorm; break;
    // Metal's 16-bit format takes the channels in RGBA4444 order, so ARGB texels have to be
    // reordered before the upload.
    case kTexFormatARGB4444:
        result = PF::ABGR4Unorm;
        upload = kTexFormatRGBA4444;
        break;
    case kTexFormatRGBA4444: result = PF::ABGR4Unorm; break;
    // Metal has no three-byte colour format and none with alpha first, so these are widened or
    // reordered to RGBA32.
    case kTexFormatRGB24:
    case kTexFormatARGB32:
    case kTexFormatBGR24:
        result = pick(PF::RGBA8Unorm, PF::RGBA8Unorm_sRGB);
        upload = kTexFormatRGBA32;
        break;
    case kTexFormatRGBA32: result = pick(PF::RGBA8Unorm, PF::RGBA8Unorm_sRGB); break;
    case kTexFormatARGBFloat:
    case kTexFormatRGBAFloat: result = PF::RGBA32Float; break;
    case kTexFormatRGB565: result = PF::B5G6R5Unorm; break;
    case kTexFormatR16: result = PF::R16Unorm; break;
    case kTexFormatBGRA32: result = pick(PF::BGRA8Unorm, PF::BGRA8Unorm_sRGB); break;
    case kTexFormatRHalf: result = PF::R16Float; break;
    case kTexFormatRGHalf: result = PF::RG16Float; break;
    case kTexFormatRGBAHalf: result = PF::RGBA16Float; break;
    case kTexFormatRFloat: result = PF::R32Float; break;
    case kTexFormatRGFloat: result = PF::RG32Float; break;
    case kTexFormatYUY2: result = PF::GBGR422; break;
    case kTexFormatRGB9e5Float: result = PF::RGB9E5Float; break;
    case kTexFormatPVRTC_RGB2: result = pick(PF::PVRTC_RGB_2BPP, PF::PVRTC_RGB_2BPP_sRGB); break;
    case kTexFormatPVRTC_RGBA2: result = pick(PF::PVRTC_RGBA_2BPP, PF::PVRTC_RGBA_2BPP_sRGB); break;
    case kTexFormatPVRTC_RGB4: result = pick(PF::PVRTC_RGB_4BPP, PF::PVRTC_RGB_4BPP_sRGB); break;
    case kTexFormatPVRTC_RGBA4: result = pick(PF::PVRTC_RGBA_4BPP, PF::PVRTC_RGBA_4BPP_sRGB); break;
    case kTexFormatEAC_R: result = PF::EAC_R11Unorm; break;
    case kTexFormatEAC_R_SIGNED: result = PF::EAC_R11Snorm; break;
    case kTexFormatEAC_RG: result = PF::EAC_RG11Unorm; break;
    case kTexFormatEAC_RG_SIGNED: result = PF::EAC_RG11Snorm; break;
    case kTexFormatETC2_RGB: result = pick(PF::ETC2_RGB8, PF::ETC2_RGB8_sRGB); break;
    case kTexFormatETC2_RGBA1: result = pick(PF::ETC2_RGB8A1, PF::ETC2_RGB8A1_sRGB); break;
    case kTexFormatETC2_RGBA8: result = pick(PF::EAC_RGBA8, PF::EAC_RGBA8_sRGB); break;
    case kTexFormatRG16: result = pick(PF::RG8Unorm, PF::RG8Unorm_sRGB); break;
    case kTexFormatR8: result = pick(PF::R8Unorm, PF::R8Unorm_sRGB); break;
    default:
        // The range test relies on the ASTC values being consecutive: six RGB block sizes followed
        // by the same six for RGBA.
        if (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12)
        {
            static const PF kLinear[6] = {PF::ASTC_4x4_LDR, PF::ASTC_5x5_LDR,   PF::ASTC_6x6_LDR,
                                          PF::ASTC_8x8_LDR, PF::ASTC_10x10_LDR, PF::ASTC_12x12_LDR};
            static const PF kSrgb[6] = {PF::ASTC_4x4_sRGB, PF::ASTC_5x5_sRGB,   PF::ASTC_6x6_sRGB,
                                        PF::ASTC_8x8_sRGB, PF::ASTC_10x10_sRGB, PF::ASTC_12x12_sRGB};
            // RGB and RGBA of one block size share a Metal format. Offset 1 and offset 7 both give
            // index 1, the 5x5 format.
            const int size = (format - kTexFormatASTC_RGB_4x4) % 6;
            result = srgb ? kSrgb[size] : kLinear[size];
        }
        break;
    }
    if (uploadFormat != nullptr)
        *uploadFormat = upload;
    return result;
}

// The step in texels to which copy regions have to be aligned, one number for both axes. Block
// formats use their block size, and formats without blocks return 1.
int GetMetalCopyGranularity(MTLPixelFormat format)
{
    switch (format)
    {
    // PVRTC uses twice the block width: blocks are 8 texels wide at 2 bits per pixel, giving 16,
    // and 4 wide at 4 bits, giving 8.
    case PF::PVRTC_RGB_2BPP:
    case PF::PVRTC_RGB_2BPP_sRGB:
    case PF::PVRTC_RGBA_2BPP:
    case PF::PVRTC_RGBA_2BPP_sRGB: return 16;
    case PF::PVRTC_RGB_4BPP:
    case PF::PVRTC_RGB_4BPP_sRGB:
    case PF::PVRTC_RGBA_4BPP:
    case PF::PVRTC_RGBA_4BPP_sRGB: return 8;
    case PF::EAC_R11Unorm:
    case PF::EAC_R11Snorm:
    case PF::EAC_RG11Unorm:
    case PF::EAC_RG11Snorm:
    case PF::EAC_RGBA8:
    case PF::EAC_RGBA8_sRGB:
    case PF::ETC2_RGB8:
    case PF::ETC2_RGB8_sRGB:
    case PF::ETC2_RGB8A1:
    case PF::ETC2_RGB8A1_sRGB: return 4;
    case PF::ASTC_4x4_LDR:
    case PF::ASTC_4x4_sRGB: return 4;
    case PF::ASTC_5x5_LDR:
    case PF::ASTC_5x5_sRGB: return 5;
    case PF::ASTC_6x6_LDR:
    case PF::ASTC_6x6_sRGB: return 6;
    case PF::ASTC_8x8_LDR:
    case PF::ASTC_8x8_sRGB: return 8;
    case PF::ASTC_10x10_LDR:
    case PF::ASTC_10x10_sRGB: return 10;
    case PF::ASTC_12x12_LDR:
    case PF::ASTC_12x12_sRGB: return 12;
    default: return 1;
    }
}

// An allow-list that FindMetalCopyTextures applies to the destination: a listed format may be
// converted to by drawing, while an unlisted one, such as a compressed format, makes the copy go
// through a view.
bool IsMetalPlainColorFormat(MTLPixelFormat format)
{
    switch (format)
    {
    case PF::R8Unorm:
    case PF::R8Unorm_sRGB:
    case PF::R16Unorm:
    case PF::R16Float:
    case PF::B5G6R5Unorm:
    case PF::A1BGR5Unorm:
    case PF::ABGR4Unorm:
    case PF::R32Uint:
    case PF::R32Float:
    case PF::RG16Unorm:
    case PF::RG16Float:
    case PF::RGBA8Unorm:
    case PF::RGBA8Unorm_sRGB:
    case PF::BGRA8Unorm:
    case PF::BGRA8Unorm_sRGB:
    case PF::RGB10A2Unorm:
    case PF::RG11B10Float:
    case PF::RGB9E5Float:
    case PF::RG32Uint:
    case PF::RG32Float:
    case PF::RGBA16Unorm:
    case PF::RGBA16Float:
    case PF::RGBA32Uint:
    case PF::RGBA32Float: return true;
    default: return false;
    }
}

// --- holders -------------------------------------------------------------------------------

MetalTextureHolder* FindMetalTexture(TextureID texture)
{
    return reinterpret_cast<MetalTextureHolder*>(TextureIdMap::Lookup(texture));
}

void RegisterMetalTexture(TextureID texture, MTLTexture* metalTexture)
{
    // An existing holder is kept and only its texture is swapped. The new texture is retained
    // before the old one is released, so registering the same texture again cannot free it in
    // between. Null is accepted and leaves a holder without a texture.
    if (MetalTextureHolder* holder = FindMetalTexture(texture))
    {
        if (metalTexture != nullptr)
            metalTexture->Retain();
        if (holder->texture != nullptr)
            holder->texture->Release();
        holder->texture = metalTexture;
        return;
    }
    // Without a map the holder could not be found again, so nothing is allocated and no count is
    // taken.
    if (!HasTextureIdMap())
        return;
    auto* holder = new MetalTextureHolder();
    if (metalTexture != nullptr)
        metalTexture->Retain();
    holder->texture = metalTexture;
    TextureIdMap::Register(texture, reinterpret_cast<std::intptr_t>(holder));
}

void ReleaseMetalTexture(TextureID texture)
{
    MetalTextureHolder* holder = FindMetalTexture(texture);
    if (holder == nullptr)
        return;
    // The id leaves the map before the holder is deleted, so a later lookup cannot return the
    // freed pointer.
    TextureIdMap::Unregister(texture);
    if (holder->texture != nullptr)
        holder->texture->Release();
    delete holder;
}

// --- uploads -------------------------------------------------------------------------------

void UploadMetalTexture(MTLDevice& device, TextureID texture, int dimension, int format, const std::uint8_t* data,
                        std::uint64_t sliceStride, int width, int height, int count, int mipCount, int colorSpace)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool srgb = colorSpace == 1;
    int uploadFormat = format;
    MTLPixelFormat pixelFormat;
    // A format the device cannot sample is expanded to RGBA32 on the CPU, and the format table is
    // not consulted for it.
    const bool decompress = NeedsSoftwareDecompression(caps, format);
    if (decompress)
    {
        PrintDecompressionWarning(format);
        pixelFormat = srgb ? PF::RGBA8Unorm_sRGB : PF::RGBA8Unorm;
        uploadFormat = kTexFormatRGBA32;
    }
    else
    {
        pixelFormat = GetMetalPixelFormat(format, srgb, &uploadFormat);
    }
    if (pixelFormat == PF::Invalid || width <= 0 || height <= 0)
        return;

    // The smallest levels, below the format's minimum size, are left out.
    const bool cube = dimension == 4 || dimension == 6;
    // The minimum follows the upload format, not the engine format, because Metal only sees the
    // uploaded texels. Cubes in 4-bit PVRTC use a larger minimum of 16.
    const int minimumSize = cube && (uploadFormat == kTexFormatPVRTC_RGB4 || uploadFormat == kTexFormatPVRTC_RGBA4)
                                ? 16
                                : GetTextureFormatMinimumSize(uploadFormat);
    // Counts the levels below the minimum size. With a minimum of 4 these are the 2x2 and 1x1
    // levels, so a 256x256 texture with 9 levels keeps 7 and ends at 4x4. At least one level is
    // kept, however small the texture is.
    const int smallLevels = CalculateMipMapCount3D(minimumSize, minimumSize, 1) - 1;
    const int levels = smallLevels < mipCount ? mipCount - smallLevels : 1;

    const bool array = dimension == 5 || dimension == 6;
    MetalTextureHolder* holder = FindMetalTexture(texture);
    // A texture already registered is reused as it is, so its size and format have to fit the new
    // data. A holder whose texture is null gets a new one and keeps its sampler fields.
    MTLTexture* target = holder != nullptr ? holder->texture : nullptr;
    if (target == nullptr)
    {
        auto descriptor = Ref<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        descriptor->width = std::uint32_t(width);
        descriptor->height = std::uint32_t(height);
        descriptor->depth = array ? 1 : std::uint32_t(std::max(count, 1));
        descriptor->pixelFormat = pixelFormat;
        // For cube arrays Metal counts whole cubes here, whereas the slice index of the upload
        // below counts faces.
        descriptor->arrayLength = array ? std::uint32_t(std::max(count, 1)) : 1;
        descriptor->mipmapLevelCount = std::uint32_t(levels);
        // Render target usage lets a copy draw into the texture, and pixel format view usage lets
        // FindMetalCopyTextures view it in another format.
        if (caps.metal.hasTextureUsage)
            descriptor->usage =
                MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget | MTLTextureUsagePixelFormatView;
        switch (dimension)
        {
        case 3: descriptor->textureType = MTLTextureType::Type3D; break;
        case 4: descriptor->textureType = MTLTextureType::TypeCube; break;
        case 5: descriptor->textureType = MTLTextureType::Type2DArray; break;
        case 6: descriptor->textureType = MTLTextureType::TypeCubeArray; break;
        default: descriptor->textureType = MTLTextureType::Type2D; break;
        }
        auto made = Ref<MTLTexture>::Adopt(device.NewTextureWithDescriptor(descriptor.Get()));
        if (!made)
        {
            // On failure the holder goes too, along with its sampler fields, so the id is no
            // longer registered.
            ReleaseMetalTexture(texture);
            return;
        }
        RegisterMetalTexture(texture, made.Get());
        // Without a texture map nothing holds the texture past this block.
        if (FindMetalTexture(texture) == nullptr)
            return;
        // The raw pointer outlives the Ref of this block because the holder now has a count of its
        // own.
        target = made.Get();
    }
    // Null data only creates the texture and leaves its contents unwritten.
    if (data == nullptr)
        return;

    // A cube array with a count of 2 has 12 slices, one for each face. A volume has one slice, and
    // its depth is walked by the z loop instead.
    const int slices = dimension == 5 ? count : dimension == 6 ? count * 6 : dimension == 4 ? 6 : 1;
    const int depth = array ? 1 : std::max(count, 1);
    const bool pvrtc = uploadFormat >= kTexFormatPVRTC_RGB2 && uploadFormat <= kTexFormatPVRTC_RGBA4;
    // A reused texture may have fewer levels than this upload computes, so the level loop is
    // bounded by both numbers.
    const int textureLevels = int(target->GetMipmapLevelCount());
    for (int s = 0; s < slices; ++s)
    {
        const std::uint8_t* source = data + std::uint64_t(s) * sliceStride;
        std::vector<std::uint8_t> staging;
        // Sized for the largest level and reused for the smaller ones. It stays empty when the
        // source bytes can be uploaded directly.
        if (uploadFormat != format)
            staging.resize(std::size_t(CalculateImageSize(width, height, uploadFormat)) + 16);
        for (int level = 0; level < levels && level < textureLevels; ++level)
        {
            // Each side halves separately and stops at 1: an 8x2 texture has the levels 8x2, 4x1,
            // 2x1 and 1x1.
            const int w = std::max(1, width >> level);
            const int h = std::max(1, height >> level);
            const int d = std::max(1, depth >> level);
            const std::uint32_t rowBytes = std::uint32_t(GetRowBytesFromWidthAndFormat(w, uploadFormat));
            const std::uint32_t imageBytes = std::uint32_t(CalculateImageSize(w, h, uploadFormat));
            // Measured in the engine format, since it advances the source pointer, while rowBytes
            // and imageBytes describe the converted texels. Mixing them up would misplace every
            // image after the first.
            const std::uint64_t sourceImageBytes = CalculateImageSize(w, h, format);
            // Depth images are uploaded one at a time, which lets a single staging image serve a
            // whole volume. The source must hold them back to back, level after level.
            for (int z = 0; z < d; ++z)
            {
                const std::uint8_t* bytes = source;
                if (uploadFormat != format)
                {
                    if (decompress || IsCompressedTextureFormat(format))
                        DecompressNativeTextureFormat(format, kTexFormatRGBA32, w, h, source,
                                                      std::size_t(sourceImageBytes), w, h, staging.data());
                    else
                    {
                        // Uncompressed formats are converted by an image blit between two
                        // references, which reorders or widens the channels into the staging
                        // buffer.
                        ImageReference from(w, h, GetRowBytesFromWidthAndFormat(w, format), format,
                                            const_cast<std::uint8_t*>(source));
                        ImageReference to(w, h, std::int32_t(rowBytes), uploadFormat, staging.data());
                        to.BlitImage(from);
                    }
                    bytes = staging.data();
                }
                // Metal requires zero for both the row and the image size when the data is PVRTC;
                // other formats pass their real sizes.
                target->ReplaceRegion(MTLRegionMake3D(0, 0, std::uint32_t(z), std::uint32_t(w), std::uint32_t(h), 1),
                                      std::uint32_t(level), std::uint32_t(s), bytes, pvrtc ? 0 : rowBytes,
                                      pvrtc ? 0 : imageBytes);
                source += sourceImageBytes;
            }
        }
    }
}

// --- samplers ------------------------------------------------------------------------------

MTLSamplerState* MetalSamplerCache::Get(MTLDevice& device, const MetalTextureHolder& holder)
{
    // The key is the eight bytes from reserved through flags, read as one number. This depends on
    // those fields staying adjacent and in order in MetalTextureHolder, and on the reserved bytes
    // being the same in every holder.
    std::uint64_t key = 0;
    std::memcpy(&key, holder.reserved, 8);
    auto found = m_States.find(key);
    if (found != m_States.end())
        return found->second.Get();
    auto descriptor = Ref<MTLSamplerDescriptor>::Adopt(new MTLSamplerDescriptor());
    // Filter 0 is nearest throughout, 1 is linear within a level but picks the nearest level, and
    // 2 also blends between levels.
    const MTLSamplerMinMagFilter minMag =
        holder.filter == 0 ? MTLSamplerMinMagFilter::Nearest : MTLSamplerMinMagFilter::Linear;
    descriptor->minFilter = descriptor->magFilter = minMag;
    descriptor->mipFilter = holder.filter == 2 ? MTLSamplerMipFilter::Linear : MTLSamplerMipFilter::Nearest;
    // Zero leaves the descriptor's default in place. Metal accepts at most 16, so a holder value
    // of 32 becomes 16.
    if (holder.anisotropy != 0)
        descriptor->maxAnisotropy = std::min<std::uint32_t>(holder.anisotropy, 16);
    // Only wrap 0 repeats; any other value clamps, and all three axes share the mode.
    const MTLSamplerAddressMode address =
        holder.wrap == 0 ? MTLSamplerAddressMode::Repeat : MTLSamplerAddressMode::ClampToEdge;
    descriptor->sAddressMode = descriptor->tAddressMode = descriptor->rAddressMode = address;
    char label[48];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", holder.filter, holder.wrap);
    descriptor->label = label;
    auto state = Ref<MTLSamplerState>::Adopt(device.NewSamplerStateWithDescriptor(descriptor.Get()));
    // The map keeps a count, so the caller gets a borrowed pointer that needs no release and stays
    // valid until Clear.
    m_States[key] = state;
    return state.Get();
}

// The key does not include the device, so the cache has to be cleared before it is used with
// another one.
void MetalSamplerCache::Clear()
{
    m_States.clear();
}

// Callers have to test found before using the rest: on a failed view the source and the counts are
// already filled in. The returned Refs hold their own counts, so both textures stay alive even if
// an id is released during the copy.
MetalCopyTextures FindMetalCopyTextures(TextureID source, TextureID destination, bool raw)
{
    MetalCopyTextures copy;
    const MetalTextureHolder* from = FindMetalTexture(source);
    const MetalTextureHolder* to = FindMetalTexture(destination);
    if (from == nullptr || to == nullptr || from->texture == nullptr || to->texture == nullptr)
        return copy;
    MTLTexture& sourceTexture = *from->texture;
    switch (sourceTexture.GetTextureType())
    {
    case MTLTextureType::Type1DArray:
    case MTLTextureType::Type2DArray: copy.sliceCount = int(sourceTexture.GetArrayLength()); break;
    case MTLTextureType::TypeCube: copy.sliceCount = 6; break;
    default: copy.sliceCount = 1; break;
    }
    copy.mipCount = int(sourceTexture.GetMipmapLevelCount());
    // The source's format sets the alignment, since the blit moves texels in that format.
    copy.granularity = GetMetalCopyGranularity(sourceTexture.GetPixelFormat());
    copy.source = Ref<MTLTexture>(&sourceTexture);
    copy.destination = Ref<MTLTexture>(to->texture);

    const MTLPixelFormat sourceFormat = sourceTexture.GetPixelFormat();
    const MTLPixelFormat destinationFormat = to->texture->GetPixelFormat();
    if (sourceFormat != destinationFormat)
    {
        // For an RGBA8 source and a BGRA8 destination, a normal copy clears useBlit and is drawn,
        // while a raw copy keeps the blit and needs a view. A destination that is not a plain
        // colour format needs the view in both cases.
        if (!IsMetalPlainColorFormat(destinationFormat) || raw)
        {
            // A blit copies texels as they are: it needs both sides in one
            // format, so it writes through a view of the destination.
            MTLTexture* view = GetGraphicsCaps().metal.isIOS90
                                   ? to->texture->NewTextureViewWithPixelFormat(
                                         sourceFormat, sourceTexture.GetTextureType(), 0, std::uint32_t(copy.mipCount),
                                         0, std::uint32_t(copy.sliceCount))
                                   : to->texture->NewTextureViewWithPixelFormat(sourceFormat);
            // Metal refuses a view between incompatible formats. The result is returned with found
            // still false.
            if (view == nullptr)
            {
                ErrorStringFormat("Graphics.CopyTexture could not view texture %d in the format of texture %d "
                                  "(incompatible formats or sizes)",
                                  int(destination), int(source));
                return copy;
            }
            // A new view already carries one count, so it is adopted rather than retained again.
            // The assignment replaces the reference to the destination texture itself.
            copy.destination = Ref<MTLTexture>::Adopt(view);
        }
        else
            copy.useBlit = false;
    }
    copy.found = true;
    return copy;
}
