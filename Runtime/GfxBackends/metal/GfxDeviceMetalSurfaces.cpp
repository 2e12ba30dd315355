// GfxDeviceMetal: render-surface textures and read-back.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalResources.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"

using namespace metal;
using PF = MTLPixelFormat;

namespace
{
// Tested against a surface's flags; when set, CreateMetalSurfaceTextures asks for a full mip chain
// instead of one level.
constexpr std::int32_t kSurfaceFlagMipMaps = 0x2;
// Read for colour surfaces only, and it changes the result only for the 8-bit formats that have an
// sRGB variant.
constexpr std::int32_t kSurfaceFlagSRGB = 0x4;

// The cast is unchecked, so the surface must have been made as a RenderSurfaceMetal. Null passes
// through, and callers test for it afterwards.
RenderSurfaceMetal* AsMetalSurface(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// Counts mip levels by halving the largest dimension until it reaches 1. 256 x 64 x 1 takes eight
// halvings and gives 9 levels; 5 goes 5, 2, 1 and gives 3. A size of zero or less gives 1.
int MipChain(int width, int height, int depth)
{
    int size = std::max(width, std::max(height, depth));
    int levels = 1;
    while (size > 1)
    {
        size >>= 1;
        ++levels;
    }
    return levels;
}
}  // namespace

// Translates the engine's render-texture format number. The srgb argument matters only in the
// first four returns; the other formats ignore it and give the same result either way.
MTLPixelFormat GetMetalRenderTextureFormat(int format, bool srgb)
{
    switch (format)
    {
    case 0:
    case 20: return srgb ? PF::BGRA8Unorm_sRGB : PF::BGRA8Unorm;
    case 7: return srgb ? PF::RGBA8Unorm_sRGB : PF::RGBA8Unorm;
    case 16: return srgb ? PF::R8Unorm_sRGB : PF::R8Unorm;
    case 25: return srgb ? PF::RG8Unorm_sRGB : PF::RG8Unorm;
    case 2: return PF::RGBA16Float;
    case 4: return PF::B5G6R5Unorm;
    case 5: return PF::ABGR4Unorm;
    case 6: return PF::A1BGR5Unorm;
    case 8: return PF::RGB10A2Unorm;
    case 9:
    case 22: return PF::RG11B10Float;
    case 10: return PF::RGBA16Unorm;
    case 11: return PF::RGBA32Float;
    case 12: return PF::RG32Float;
    case 13: return PF::RG16Float;
    case 14: return PF::R32Float;
    case 15: return PF::R16Float;
    case 17: return PF::RGBA32Uint;
    case 18: return PF::RG32Uint;
    case 19: return PF::R32Uint;
    case 23: return PF::RG16Unorm;
    default: return PF::Invalid;  // depth, shadow map, reserved, and anything out of range
    }
}

// Picks the image format in which the bytes copied out of a texture are interpreted. The sRGB and
// linear variants share an entry because their byte layout is the same.
int GetReadbackTextureFormat(MTLPixelFormat format)
{
    switch (format)
    {
    case PF::RGBA8Unorm:
    case PF::RGBA8Unorm_sRGB: return kTexFormatRGBA32;
    case PF::RGBA16Float: return kTexFormatRGBAHalf;
    case PF::RGBA32Float: return kTexFormatRGBAFloat;
    default: return kTexFormatBGRA32;
    }
}

// The descriptor of a surface's textures; creates the main texture when the
// surface has none yet (registered under its texture id).
static Ref<MTLTextureDescriptor> CreateMetalSurfaceTextures(MTLDevice& device, RenderSurfaceMetal& surface,
                                                            MTLPixelFormat format)
{
    auto d = Ref<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    // A surface that resolves directly gets a single-sample main texture whatever its sample count
    // says. Otherwise the count is held to 1..4, so 0 becomes 1 and 8 becomes 4.
    const int samples = (surface.mode & kMetalSurfaceResolveDirect) != 0 ? 1 : std::clamp(surface.samples, 1, 4);
    d->arrayLength = 1;
    d->depth = 1;
    switch (surface.dim)
    {
    // The surface's depth field has two meanings: the number of depth layers for dimension 3 and
    // the number of array slices for dimension 5. The other dimensions leave both descriptor
    // values at 1.
    case 3:
        d->textureType = MTLTextureType::Type3D;
        d->depth = std::uint32_t(std::max(surface.depth, 1));
        break;
    case 4: d->textureType = MTLTextureType::TypeCube; break;
    case 5:
        d->textureType = MTLTextureType::Type2DArray;
        d->arrayLength = std::uint32_t(std::max(surface.depth, 1));
        break;
    default: d->textureType = samples > 1 ? MTLTextureType::Type2DMultisample : MTLTextureType::Type2D; break;
    }
    // Metal rejects textures with a zero extent, so empty sizes are raised to 1.
    d->width = std::uint32_t(std::max(surface.width, 1));
    d->height = std::uint32_t(std::max(surface.height, 1));
    d->pixelFormat = format;
    // Depth counts towards the chain only for 3D textures, because array slices do not shrink from
    // level to level. A 64 x 64 array of 128 slices gets 7 levels, not 8.
    d->mipmapLevelCount =
        (surface.flags & kSurfaceFlagMipMaps) != 0
            ? std::uint32_t(MipChain(surface.width, surface.height, surface.dim == 3 ? surface.depth : 1))
            : 1;
    d->sampleCount = std::uint32_t(samples);
    if (GetGraphicsCaps().metal.hasTextureUsage)
        d->usage = MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget;
    // An existing main texture is kept as it is. The descriptor is still filled in full, because
    // the callers derive the resolve and stencil textures from it.
    if (surface.texture == nullptr)
    {
        auto texture = Ref<MTLTexture>::Adopt(device.NewTextureWithDescriptor(d.Get()));
        SetMetalSurfaceTexture(surface.texture, texture.Get());
        if (texture && surface.textureID != 0)
            RegisterMetalTexture(surface.textureID, texture.Get());
    }
    return d;
}

// Makes the single-sample counterpart of a multisampled texture, with the size, mip count and
// usage of the given descriptor. The format is a separate argument so that the depth path can ask
// for a stencil resolve from the same descriptor. The result is empty if the device creates no
// texture.
static Ref<MTLTexture> CreateMetalResolveTexture(MTLDevice& device, const RenderSurfaceMetal& surface,
                                                 const MTLTextureDescriptor& descriptor, MTLPixelFormat format)
{
    auto d = Ref<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    d->textureType = MTLTextureType::Type2D;
    d->pixelFormat = format;
    d->width = descriptor.width;
    d->height = descriptor.height;
    d->mipmapLevelCount = descriptor.mipmapLevelCount;
    d->sampleCount = 1;
    d->usage = descriptor.usage;
    auto texture = Ref<MTLTexture>::Adopt(device.NewTextureWithDescriptor(d.Get()));
    // The suffix is added only if the main texture already has a label at this point: "Shadow"
    // gives "Shadow resolved". A later SetRenderSurfaceName replaces it with the plain name.
    if (texture && surface.texture != nullptr && !surface.texture->GetLabel().empty())
        texture->SetLabel(surface.texture->GetLabel() + " resolved");
    return texture;
}

// Creates the main texture and, for multisampled surfaces, the resolve texture kept in
// secondTexture. It returns true on every path, including for a null surface or one marked as
// failed, so the texture pointers are what tells whether anything was created.
bool GfxDeviceMetal::CreateColorSurfacePlatform(RenderSurfaceBase* base, int format)
{
    RenderSurfaceMetal* surface = AsMetalSurface(base);
    if (surface == nullptr || (surface->flags & kSurfaceCreateFailed) != 0)
        return true;
    const MTLPixelFormat pixelFormat = GetMetalRenderTextureFormat(format, (surface->flags & kSurfaceFlagSRGB) != 0);
    Ref<MTLTextureDescriptor> descriptor = CreateMetalSurfaceTextures(*m_Device, *surface, pixelFormat);
    // Cleared before the sample test so that a surface that is now single-sampled keeps no earlier
    // resolve texture; read-back and grabs prefer secondTexture whenever it is set.
    SetMetalSurfaceTexture(surface->secondTexture, nullptr);
    if (surface->samples > 1)
    {
        Ref<MTLTexture> resolve = CreateMetalResolveTexture(*m_Device, *surface, *descriptor, pixelFormat);
        SetMetalSurfaceTexture(surface->secondTexture, resolve.Get());
    }
    return true;
}

// Any nonzero format gets a Depth32Float main texture, and format 2 adds a separate stencil
// texture. Here secondTexture holds the stencil, unlike on colour surfaces, where it holds the
// resolved colour. Format 0 is only recorded and creates no texture.
bool GfxDeviceMetal::CreateDepthSurfacePlatform(RenderSurfaceBase* base, int format)
{
    RenderSurfaceMetal* surface = AsMetalSurface(base);
    if (surface == nullptr || (surface->flags & kSurfaceCreateFailed) != 0)
        return true;
    const bool family3 = GetGraphicsCaps().metal.hasFamily3;
    const MTLPixelFormat depthFormat = format != 0 ? PF::Depth32Float : PF::Invalid;
    surface->depthFormat = format;
    if (depthFormat == PF::Invalid)
        return true;
    Ref<MTLTextureDescriptor> descriptor = CreateMetalSurfaceTextures(*m_Device, *surface, depthFormat);
    // All derived textures are dropped first, since the steps below refill only those that the
    // format, sample count and GPU family call for.
    SetMetalSurfaceTexture(surface->secondTexture, nullptr);
    SetMetalSurfaceTexture(surface->depthResolveTexture, nullptr);
    SetMetalSurfaceTexture(surface->stencilResolveTexture, nullptr);
    if (surface->samples > 1 && family3)
        SetMetalSurfaceTexture(surface->depthResolveTexture,
                               CreateMetalResolveTexture(*m_Device, *surface, *descriptor, depthFormat).Get());
    if (format == 2)
    {
        // Borrowing the main descriptor gives the stencil texture the same type, size and sample
        // count as the depth texture. The format is put back straight after creation, so the
        // descriptor describes the depth texture again.
        MTLPixelFormat keep = descriptor->pixelFormat;
        descriptor->pixelFormat = PF::Stencil8;
        auto stencil = Ref<MTLTexture>::Adopt(m_Device->NewTextureWithDescriptor(descriptor.Get()));
        descriptor->pixelFormat = keep;
        SetMetalSurfaceTexture(surface->secondTexture, stencil.Get());
        if (surface->samples > 1 && family3)
            SetMetalSurfaceTexture(surface->stencilResolveTexture,
                                   CreateMetalResolveTexture(*m_Device, *surface, *descriptor, PF::Stencil8).Get());
    }
    // Without family 3 support the two resolve branches above are skipped, and this helper is
    // called instead, whatever the sample count.
    if (!family3)
        CreateMetalDepthResolveTextures(*m_Device, *surface, format);
    return true;
}

// The order matters: the pass using the surface ends first, then the active setup forgets it, and
// only then are its textures released.
void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceBase* base)
{
    RenderSurfaceMetal* surface = AsMetalSurface(base);
    if (surface == nullptr)
        return;
    // A surface being destroyed must not stay named by the active targets.
    for (RenderSurfaceBase*& active : m_Active.setup.color)
        if (active == surface)
        {
            // The open encoder may still be drawing into this surface, so the pass ends while its
            // textures exist. The loop variable is a reference, so the assignment below clears the
            // slot in the active setup itself.
            EndMetalRenderPass();
            active = nullptr;
        }
    if (m_Active.setup.depth == surface)
    {
        EndMetalRenderPass();
        m_Active.setup.depth = nullptr;
    }
    // Besides releasing the registered texture, DeleteTexture clears the binding slots that name
    // this id. Id 0 means the surface was never registered.
    if (surface->textureID != 0)
        DeleteTexture(surface->textureID);
    ReleaseMetalSurfaceTextures(*surface);
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* base, const char* name)
{
    RenderSurfaceMetal* surface = AsMetalSurface(base);
    if (surface == nullptr || (surface->flags & kSurfaceCreateFailed) != 0)
        return;
    // A null name becomes an empty label, which removes any earlier one.
    const std::string label = name != nullptr ? name : "";
    for (MTLTexture* texture :
         {surface->texture, surface->secondTexture, surface->depthResolveTexture, surface->stencilResolveTexture})
        if (texture != nullptr)
            texture->SetLabel(label);
}

// --- read-back ------------------------------------------------------------------------------

bool GfxDeviceMetal::ReadMetalSurfaceRegion(RenderSurfaceMetal& surface, int x, int y, int width, int height,
                                            std::vector<std::uint8_t>& pixels, int& format)
{
    // The next pass keeps what is read.
    if (RenderSurfaceBase* color = m_Active.setup.color[0])
        color->loadAction = 0;
    if (RenderSurfaceBase* depth = m_Active.setup.depth)
        depth->loadAction = 0;
    // The setup has load actions of its own beside those stored on the surfaces, so both are
    // changed. This happens before the checks below, so a refused read changes them too.
    m_Active.setup.colorLoadAction[0] = 0;
    m_Active.setup.depthLoadAction = 0;

    // The main texture of a multisampled colour surface cannot be copied out by the CPU, so the
    // resolved one is preferred.
    MTLTexture* texture = surface.secondTexture != nullptr ? surface.secondTexture : surface.texture;
    OMBRA_REPORT_RETURN_IF(texture == nullptr, false, kModeError, "Metal: the surface to read has no texture");
    // The sign tests come before the casts to unsigned. The region may touch the edge: on a
    // 1920-wide target, x = 1900 with width 20 passes and width 21 fails.
    OMBRA_REPORT_RETURN_IF(
        width <= 0 || height <= 0 || x < 0 || y < 0 || std::uint32_t(x + width) > texture->GetWidth() ||
            std::uint32_t(y + height) > texture->GetHeight(),
        false, kModeError, "Trying to read pixels out of bounds: (%d, %d, %d x %d) of a %u x %u render target", x, y,
        width, height, texture->GetWidth(), texture->GetHeight());
    // GetBytes copies on the CPU and does not wait for the GPU, so the encoder is closed and the
    // command buffer committed first. Callers must then call EnsureCommandBuffer before more work
    // is recorded.
    EndMetalRenderEncoder();
    EndMetalFrameResources();
    m_Commands.CommitMetalCommandBuffer(true);

    // Metal counts rows from the top, so y is turned round unless the projection is inverted. On a
    // 1080-high target, y = 100 with height 200 starts at row 780.
    const int row = GetInvertProjectionMatrix() ? y : int(texture->GetHeight()) - y - height;
    format = GetReadbackTextureFormat(texture->GetPixelFormat());
    // Rows are packed without padding: 100 pixels of 4 bytes give 400. Callers that wrap the
    // buffer in an image must use this same stride.
    const std::uint32_t rowBytes = std::uint32_t(width * GetBytesFromTextureFormat(format));
    pixels.assign(std::size_t(rowBytes) * std::size_t(height), 0);
    const MTLRegion region =
        MTLRegionMake2D(std::uint32_t(x), std::uint32_t(row), std::uint32_t(width), std::uint32_t(height));
    // The face comes from the active setup, not from the surface passed in. A negative face takes
    // the plain overload; both branches read mip level 0.
    if (surface.dim == 4 && m_Active.setup.cubemapFace >= 0)
        texture->GetBytes(pixels.data(), rowBytes, rowBytes * std::uint32_t(height), region, 0,
                          std::uint32_t(std::clamp(m_Active.setup.cubemapFace, 0, 5)));
    else
        texture->GetBytes(pixels.data(), rowBytes, region, 0);
    return true;
}

bool GfxDeviceMetal::ReadMetalSurfaceIntoImage(ImageReference& image, RenderSurfaceMetal& surface, int x, int y,
                                               int width, int height, int destinationX, int destinationY)
{
    std::vector<std::uint8_t> pixels;
    int format = 0;
    if (!ReadMetalSurfaceRegion(surface, x, y, width, height, pixels, format))
        return false;
    ImageReference source(width, height, width * GetBytesFromTextureFormat(format), format, pixels.data());
    // Metal's rows run top-down; the engine's images bottom-up.
    source.FlipImageY();
    // Flipping happens on the temporary image before the blit, so the rest of the destination
    // keeps its row order.
    image.BlitImageAt(destinationX, destinationY, source);
    return true;
}

// Reads the back buffer whatever target is active, and places the result at the destination's
// origin. ReadPixelsIntoImage is the counterpart for the active colour target.
bool GfxDeviceMetal::ReadbackImage(int x, int y, int width, int height, ImageReference* destination)
{
    ASSERT_GFX_RENDER_THREAD();
    if (destination == nullptr || !destination->IsValid())
        return false;
    const bool read = ReadMetalSurfaceIntoImage(*destination, m_BackBufferColorSurface, x, y, width, height, 0, 0);
    // Needed because the read commits the current command buffer. It runs after a refused read as
    // well.
    EnsureCommandBuffer();
    return read;
}

bool GfxDeviceMetal::ReadPixelsIntoImage(ImageReference* image, int x, int y, int width, int height, int destinationX,
                                         int destinationY)
{
    RenderSurfaceMetal* surface = AsMetalSurface(m_Active.setup.color[0]);
    if (image == nullptr || !image->IsValid() || surface == nullptr)
        return false;
    const bool read = ReadMetalSurfaceIntoImage(*image, *surface, x, y, width, height, destinationX, destinationY);
    EnsureCommandBuffer();
    // A new Metal encoder starts with no bindings, so state remembered from the ended one must be
    // set again.
    InvalidateState();
    return read;
}

// Copies a region of the active colour target to the destination's origin. Equal formats are
// copied on the GPU; a half-float destination with a differing source goes through the CPU; any
// other mismatch copies nothing.
void GfxDeviceMetal::GrabIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                                     int height)
{
    RenderSurfaceMetal* destination = AsMetalSurface(color.object);
    RenderSurfaceMetal* active = AsMetalSurface(m_Active.setup.color[0]);
    // Starting the pass before the load actions are set to 0 below lets their earlier values, such
    // as a clear, take effect on the target first.
    EnsureMetalRenderPass();
    if (m_Commands.GetRenderEncoder() == nullptr || destination == nullptr || destination->texture == nullptr ||
        active == nullptr)
        return;
    MTLTexture* source = active->secondTexture != nullptr ? active->secondTexture : active->texture;
    // The copy lands at the destination's origin, so only the region's size is compared with it,
    // while the source check includes the offset. A region that does not fit is dropped silently.
    if (source == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        std::uint32_t(x + width) > source->GetWidth() || std::uint32_t(y + height) > source->GetHeight() ||
        std::uint32_t(width) > destination->texture->GetWidth() ||
        std::uint32_t(height) > destination->texture->GetHeight())
        return;
    active->loadAction = 0;
    if (m_Active.setup.depth != nullptr)
        m_Active.setup.depth->loadAction = 0;
    m_Active.setup.colorLoadAction[0] = 0;
    m_Active.setup.depthLoadAction = 0;
    if (source->GetPixelFormat() == destination->texture->GetPixelFormat())
    {
        // A command buffer can have only one open encoder, so the render encoder has to end before
        // the blit encoder is created.
        EndMetalRenderEncoder();
        if (MTLBlitCommandEncoder* blit = GetCurrentCommandBuffer()->BlitCommandEncoder())
        {
            blit->CopyFromTexture(
                source, 0, 0, MTLOrigin{std::uint32_t(x), source->GetHeight() - std::uint32_t(y + height), 0},
                MTLSize{std::uint32_t(width), std::uint32_t(height), 1}, destination->texture, 0, 0, MTLOrigin{});
            blit->EndEncoding();
        }
    }
    else if (destination->texture->GetPixelFormat() == PF::RGBA16Float)
    {
        // A blit cannot convert between formats, so the pixels are read back, converted to half
        // floats and uploaded. The rows are not flipped on the way, because both ends use Metal's
        // top-down order.
        std::vector<std::uint8_t> pixels;
        int format = 0;
        if (ReadMetalSurfaceRegion(*active, x, y, width, height, pixels, format))
        {
            ImageReference read(width, height, width * GetBytesFromTextureFormat(format), format, pixels.data());
            Image converted(width, height, kTexFormatRGBAHalf);
            converted.BlitImage(read);
            destination->texture->ReplaceRegion(MTLRegionMake2D(0, 0, std::uint32_t(width), std::uint32_t(height)), 0,
                                                0, converted.GetImageData(), std::uint32_t(converted.GetRowBytes()),
                                                std::uint32_t(converted.GetRowBytes() * height));
        }
        EnsureCommandBuffer();
    }
    // Both copy paths end the render encoder, so remembered bindings no longer match the next one.
    InvalidateState();
}
