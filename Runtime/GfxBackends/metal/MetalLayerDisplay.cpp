/*
 * Keeps a CAMetalLayer, a command queue and two render-surface records in step with one display
 * size, and puts a new drawable's texture into the colour record each frame. A device has to be
 * set first, through LoadMetal or UseDevice; InitRendering then builds the rest. Until that has
 * run, the surface getters return null and Resize only stores the size. Later resizes rebuild the
 * depth and stencil textures at once, while the colour texture waits for the next
 * StartFrameRendering.
 */
#include "Runtime/GfxBackends/metal/MetalLayerDisplay.h"

#include <algorithm>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalLayer.h"

using namespace metal;

// Sizes are raised to at least 1, so a request for 0 by 720 gives 1 by 720.
MetalLayerDisplay::MetalLayerDisplay(int width, int height) : m_Width(std::max(width, 1)), m_Height(std::max(height, 1))
{
    m_Color.colorSurface = 1;
    for (RenderSurfaceMetal* surface : {&m_Color, &m_Depth})
    {
        surface->backBuffer = 1;
        surface->samples = 1;
        surface->dim = 2;
        surface->width = m_Width;
        surface->height = m_Height;
        surface->depth = 1;
    }
    m_Depth.depthFormat = 2;
}

MetalLayerDisplay::~MetalLayerDisplay()
{
    // Everything made from the device is let go before the wait; m_Device itself is released only
    // after this body, when the members are destroyed.
    m_Drawable = Ref<CAMetalDrawable>();
    ReleaseMetalSurfaceTextures(m_Color);
    ReleaseMetalSurfaceTextures(m_Depth);
    m_Layer = Ref<CAMetalLayer>();
    m_Queue = Ref<MTLCommandQueue>();
    if (m_Device)
        m_Device->WaitUntilIdle();
}

bool MetalLayerDisplay::LoadMetal()
{
    m_Device = Ref<MTLDevice>::Adopt(MTLCreateSystemDefaultDevice());
    return static_cast<bool>(m_Device);
}

void MetalLayerDisplay::UseDevice(MTLDevice* device)
{
    // The plain constructor adds a reference, where Adopt takes over an existing one, so the
    // caller keeps its own.
    m_Device = Ref<MTLDevice>(device);
}

void MetalLayerDisplay::InitRendering()
{
    // Repeated calls do nothing. A call without a device leaves m_Initialized false, so it can be
    // made again once a device is set.
    if (m_Initialized || !m_Device)
        return;
    m_Initialized = true;
    m_Queue = Ref<MTLCommandQueue>::Adopt(m_Device->NewCommandQueue());
    m_Layer = Ref<CAMetalLayer>::Adopt(new CAMetalLayer());
    m_Layer->SetDevice(m_Device.Get());
    m_Layer->SetPixelFormat(MTLPixelFormat::BGRA8Unorm);
    m_Layer->SetDrawableSize(MTLDrawableSize{std::uint32_t(m_Width), std::uint32_t(m_Height)});
    MakeDepthTextures();
}

void MetalLayerDisplay::MakeDepthTextures()
{
    auto descriptor = Ref<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    descriptor->pixelFormat = MTLPixelFormat::Depth32Float;
    descriptor->width = std::uint32_t(m_Width);
    descriptor->height = std::uint32_t(m_Height);
    descriptor->resourceOptions = MTLResourceStorageModePrivate;
    descriptor->usage = MTLTextureUsageRenderTarget;
    auto depth = Ref<MTLTexture>::Adopt(m_Device->NewTextureWithDescriptor(descriptor.Get()));
    if (depth)
        depth->SetLabel("Display depth");
    descriptor->pixelFormat = MTLPixelFormat::Stencil8;
    auto stencil = Ref<MTLTexture>::Adopt(m_Device->NewTextureWithDescriptor(descriptor.Get()));
    if (stencil)
        stencil->SetLabel("Display stencil");
    SetMetalSurfaceTexture(m_Depth.texture, depth.Get());
    SetMetalSurfaceTexture(m_Depth.secondTexture, stencil.Get());
    // The colour record takes the new size here too, although its texture still comes from the
    // current drawable.
    for (RenderSurfaceMetal* surface : {&m_Color, &m_Depth})
    {
        surface->width = m_Width;
        surface->height = m_Height;
    }
}

void MetalLayerDisplay::Resize(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == m_Width && height == m_Height)
        return;
    m_Width = width;
    m_Height = height;
    if (!m_Initialized)
        return;
    m_Layer->SetDrawableSize(MTLDrawableSize{std::uint32_t(m_Width), std::uint32_t(m_Height)});
    MakeDepthTextures();
}

RenderSurfaceMetal* MetalLayerDisplay::GetMainDisplayColorSurface()
{
    return m_Initialized ? &m_Color : nullptr;
}

RenderSurfaceMetal* MetalLayerDisplay::GetMainDisplayDepthSurface()
{
    return m_Initialized ? &m_Depth : nullptr;
}

void MetalLayerDisplay::StartFrameRendering()
{
    if (!m_Initialized)
        return;
    m_Drawable = Ref<CAMetalDrawable>::Adopt(m_Layer->NextDrawable());
    // With no drawable the texture is set to null, so the previous frame's texture is not drawn
    // into again.
    SetMetalSurfaceTexture(m_Color.texture, m_Drawable ? m_Drawable->GetTexture() : nullptr);
}

void MetalLayerDisplay::EndFrameRendering(MTLCommandBuffer* commandBuffer)
{
    // Without a command buffer the drawable is dropped unpresented.
    if (m_Drawable && commandBuffer != nullptr)
        commandBuffer->PresentDrawable(m_Drawable.Get());
    m_Drawable = Ref<CAMetalDrawable>();
}
