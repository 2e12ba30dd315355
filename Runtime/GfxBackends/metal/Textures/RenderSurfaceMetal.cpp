/*
 * Keeps the texture counts of a plain-data surface record in balance while its textures are set,
 * copied, released or created. SetMetalSurfaceTexture does the retaining and releasing, and the
 * other functions pass each texture pointer through it. A slot must therefore hold null or a
 * counted texture before a call, because its former value is released.
 */
#include "Runtime/GfxBackends/metal/Textures/RenderSurfaceMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalResources.h"

void SetMetalSurfaceTexture(metal::MTLTexture*& slot, metal::MTLTexture* texture)
{
    if (slot == texture)
        return;
    if (texture != nullptr)
        texture->Retain();
    if (slot != nullptr)
        slot->Release();
    slot = texture;
}

void ReleaseMetalSurfaceTextures(RenderSurfaceMetal& surface)
{
    SetMetalSurfaceTexture(surface.texture, nullptr);
    SetMetalSurfaceTexture(surface.secondTexture, nullptr);
    SetMetalSurfaceTexture(surface.depthResolveTexture, nullptr);
    SetMetalSurfaceTexture(surface.stencilResolveTexture, nullptr);
}

void CopyMetalRenderSurface(RenderSurfaceMetal& destination, const RenderSurfaceMetal& source)
{
    if (&destination == &source)
        return;
    // Compared before the base copy below, which overwrites the destination's id and size.
    const bool sameTexture = destination.textureID == source.textureID && destination.width == source.width &&
                             destination.height == source.height;
    const std::uint32_t keptMode = destination.mode;
    const std::int32_t keptDepthFormat = destination.depthFormat;
    // Also read early: the destination's own kind, not the source's, decides whether the depth
    // fields are copied.
    const bool depth = destination.colorSurface == 0;

    // Only the base part is assigned. Assigning the whole record would overwrite the texture
    // pointers without adjusting their counts.
    static_cast<RenderSurfaceBase&>(destination) = static_cast<const RenderSurfaceBase&>(source);
    SetMetalSurfaceTexture(destination.texture, source.texture);
    SetMetalSurfaceTexture(destination.secondTexture, source.secondTexture);
    destination.mode = source.mode;
    if (depth)
    {
        destination.depthFormat = source.depthFormat;
        SetMetalSurfaceTexture(destination.depthResolveTexture, source.depthResolveTexture);
        SetMetalSurfaceTexture(destination.stencilResolveTexture, source.stencilResolveTexture);
    }
    if (sameTexture)
    {
        // With the same id and size, a destination in mode 4 stays in mode 4 even if the source
        // has mode 0.
        destination.mode = keptMode;
        if (depth)
            destination.depthFormat = keptDepthFormat;
    }
}

void CreateMetalDepthResolveTextures(metal::MTLDevice& device, RenderSurfaceMetal& surface, int depthFormat)
{
    using namespace metal;
    surface.depthFormat = depthFormat;
    if (surface.texture == nullptr || (surface.flags & kSurfaceCreateFailed) != 0 ||
        (surface.mode & kMetalSurfaceResolveDirect) == 0)
        return;
    auto descriptor = Ref<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    descriptor->textureType = MTLTextureType::Type2D;
    descriptor->pixelFormat = surface.texture->GetPixelFormat();
    descriptor->width = surface.texture->GetWidth();
    descriptor->height = surface.texture->GetHeight();
    descriptor->mipmapLevelCount = 1;
    descriptor->sampleCount = 1;
    descriptor->resourceOptions = MTLResourceStorageModePrivate;
    descriptor->usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead;
    auto depth = Ref<MTLTexture>::Adopt(device.NewTextureWithDescriptor(descriptor.Get()));
    if (depth)
        depth->SetLabel(surface.texture->GetLabel());
    // The slot takes a count of its own, and the Ref drops the creation count at the end of the
    // function. A failed creation stores null here.
    SetMetalSurfaceTexture(surface.depthResolveTexture, depth.Get());
    if (depthFormat == 2)
    {
        // The descriptor is reused with only its format changed, so the stencil texture matches
        // the depth one in size and sample count.
        descriptor->pixelFormat = MTLPixelFormat::Stencil8;
        auto stencil = Ref<MTLTexture>::Adopt(device.NewTextureWithDescriptor(descriptor.Get()));
        if (stencil && surface.secondTexture != nullptr)
            stencil->SetLabel(surface.secondTexture->GetLabel());
        SetMetalSurfaceTexture(surface.stencilResolveTexture, stencil.Get());
    }
}
