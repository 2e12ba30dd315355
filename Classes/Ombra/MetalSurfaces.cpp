/*
 * Gives each display surface its Metal objects and carries a frame from the engine to the screen
 * through them. The layer, textures, drawable and command queue live in the surface's native
 * state, which GetDisplaySurfaceMTL makes on first use, while the routines object itself holds no
 * data. Textures have to exist before CreateEngineSurfaces wraps them in the records the engine
 * draws through. StartFrame then points the records at the new drawable, PreparePresent draws a
 * separate target onto it, Present queues it and EndFrame lets it go. The device, the texture
 * usage flag and the frame's command buffer are shared by all surfaces.
 */
#include "Classes/Ombra/MetalSurfaces.h"

#include "Classes/Engine/ShellEngineServices.h"
#include "Classes/Ombra/RenderPluginDelegate.h"
#include "Classes/OmbraAppController.h"
#include "Classes/ShellFlags.h"
#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalLayer.h"
#include "Platform/Metal/MetalResources.h"
#include "Runtime/GfxBackends/metal/GfxDeviceMetal.h"
#include "Runtime/GfxBackends/metal/Textures/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

using namespace metal;

namespace
{
Ref<MTLDevice> s_MetalDevice;
// Texture descriptors get a usage only while this is true; otherwise they keep the default one.
bool s_UsageSupported = true;
// A plain pointer, not a reference: whoever sets it keeps the buffer alive and has to clear or
// replace it before the buffer goes.
MTLCommandBuffer* s_FrameCommandBuffer = nullptr;

// The cast is unchecked, so it is only valid for records that were made as RenderSurfaceMetal, as
// NewSurfaceRecord does.
RenderSurfaceMetal* AsMetalSurface(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// An engine record over the given textures (or a placeholder without any).
RenderSurfaceMetal* NewSurfaceRecord(bool color, std::uint32_t width, std::uint32_t height, int samples,
                                     MTLTexture* main = nullptr, MTLTexture* second = nullptr)
{
    auto* record = new RenderSurfaceMetal();
    record->colorSurface = color ? 1 : 0;
    record->backBuffer = 1;
    record->width = std::int32_t(width);
    record->height = std::int32_t(height);
    record->depth = 1;
    // Counts of 0 or below also become 1, so a record never claims fewer than one sample.
    record->samples = samples > 1 ? samples : 1;
    record->dim = 2;
    if (!color)
        record->depthFormat = 2;  // 24-bit depth with stencil
    SetMetalSurfaceTexture(record->texture, main);
    // The second slot depends on the kind of record: for colour it is the texture that a
    // multisampled main texture resolves into, for depth it is the stencil texture.
    SetMetalSurfaceTexture(record->secondTexture, second);
    return record;
}

// Takes the pointer by reference and nulls it, so a second call for the same field does nothing.
void DeleteSurfaceRecord(RenderSurfaceBase*& record)
{
    if (record == nullptr)
        return;
    RenderSurfaceMetal* metalRecord = AsMetalSurface(record);
    ReleaseMetalSurfaceTextures(*metalRecord);
    delete metalRecord;
    record = nullptr;
}

// Points a colour record at `main` (resolving into `resolve`) with a size.
void PointSurfaceRecord(RenderSurfaceBase* record, MTLTexture* main, MTLTexture* resolve, std::uint32_t width,
                        std::uint32_t height, int samples)
{
    // A surface without engine records yet is skipped, so StartFrame can call this without
    // checking.
    if (record == nullptr)
        return;
    RenderSurfaceMetal& surface = *AsMetalSurface(record);
    SetMetalSurfaceTexture(surface.texture, main);
    SetMetalSurfaceTexture(surface.secondTexture, resolve);
    surface.width = std::int32_t(width);
    surface.height = std::int32_t(height);
    surface.samples = samples > 1 ? samples : 1;
}

// Falls back to 4 for a count the device refuses, which can raise the request as well as lower it:
// where only 1 and 4 work, 8 becomes 4 and so does 2.
int SupportedSampleCount(const MTLDevice& device, int count)
{
    return SupportsSampleCount(device, count) ? count : 4;
}

// Sizes the texture to the rendering size, not the screen's, and takes the pixel format that
// CreateSystemBuffer chose, so that routine has to run first. The result is empty when the device
// makes no texture.
Ref<MTLTexture> NewColorTexture(const OmbraDisplaySurfaceBase& surface, OmbraDisplaySurfaceMTL& mtl, int samples,
                                std::uint32_t usage, const char* label)
{
    auto descriptor = Ref<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
    descriptor->textureType = samples > 1 ? MTLTextureType::Type2DMultisample : MTLTextureType::Type2D;
    descriptor->width = surface.targetWidth;
    descriptor->height = surface.targetHeight;
    descriptor->depth = 1;
    descriptor->pixelFormat = mtl.colorFormat;
    descriptor->arrayLength = 1;
    descriptor->mipmapLevelCount = 1;
    descriptor->sampleCount = std::uint32_t(samples > 1 ? samples : 1);
    if (s_UsageSupported)
        descriptor->usage = usage;
    auto texture = Ref<MTLTexture>::Adopt(mtl.device->NewTextureWithDescriptor(descriptor.Get()));
    if (texture)
        texture->SetLabel(label);
    return texture;
}

class MetalSurfaceRoutines final : public DisplaySurfaceRoutines
{
public:
    // Looks at the native state directly instead of through GetDisplaySurfaceMTL, so that asking
    // does not create the state.
    bool HasSystemBuffer(const OmbraDisplaySurfaceBase& surface) override
    {
        const auto* mtl = dynamic_cast<const OmbraDisplaySurfaceMTL*>(surface.native.get());
        return mtl != nullptr && mtl->layer.Get() != nullptr;
    }

    // Keeps an existing layer and only sets it up again, so this also serves a change of screen
    // size or of sRGB.
    void CreateSystemBuffer(OmbraDisplaySurfaceBase& surface) override
    {
        OmbraDisplaySurfaceMTL& mtl = GetDisplaySurfaceMTL(surface);
        mtl.systemColorTexture = Ref<MTLTexture>();
        if (!mtl.layer)
            mtl.layer = Ref<CAMetalLayer>::Adopt(new CAMetalLayer());
        mtl.colorFormat = surface.srgb != 0 ? MTLPixelFormat::BGRA8Unorm_sRGB : MTLPixelFormat::BGRA8Unorm;
        mtl.layer->SetDevice(mtl.device.Get());
        mtl.layer->SetPixelFormat(mtl.colorFormat);
        // Lets the drawable's texture be used for more than rendering, for example as the source
        // of a copy.
        mtl.layer->SetFramebufferOnly(false);
        mtl.layer->SetDrawableSize(MTLDrawableSize{surface.systemWidth, surface.systemHeight});
    }

    void DestroySystemBuffer(OmbraDisplaySurfaceBase& surface) override
    {
        OmbraDisplaySurfaceMTL& mtl = GetDisplaySurfaceMTL(surface);
        mtl.systemColorTexture = Ref<MTLTexture>();
        mtl.drawable = Ref<CAMetalDrawable>();
        mtl.layer = Ref<CAMetalLayer>();
    }

    // Decides which path the frame takes. A 1280x720 target on a 1920x1080 screen with 4 samples
    // gets both textures: draw multisampled, resolve into the target, scale to the screen. With
    // equal sizes, 1 sample and no video cache request it gets neither, and the engine draws
    // straight into the drawable.
    void CreateTargetBuffers(OmbraDisplaySurfaceBase& surface) override
    {
        DestroyTargetBuffers(surface);
        OmbraDisplaySurfaceMTL& mtl = GetDisplaySurfaceMTL(surface);
        if (!mtl.device)
            return;
        // No video texture cache on this platform: a frame that asks for one
        // goes through a plain target texture.
        const bool sizeDiffers =
            surface.targetWidth != surface.systemWidth || surface.targetHeight != surface.systemHeight;
        if (sizeDiffers || surface.useVideoTextureCache != 0)
            mtl.targetColorTexture = NewColorTexture(
                surface, mtl, 1, MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget,
                "targetColorRT");
        if (surface.sampleCount > 1)
            mtl.targetAAColorTexture =
                NewColorTexture(surface, mtl, SupportedSampleCount(*mtl.device, surface.sampleCount),
                                MTLTextureUsageRenderTarget, "targetAAColorRT");
    }

    void DestroyTargetBuffers(OmbraDisplaySurfaceBase& surface) override
    {
        OmbraDisplaySurfaceMTL& mtl = GetDisplaySurfaceMTL(surface);
        mtl.targetColorTexture = Ref<MTLTexture>();
        mtl.targetAAColorTexture = Ref<MTLTexture>();
    }

    // Depth and stencil are always made: a Metal surface has no
    // "no depth and stencil" form.
    void CreateDepthBuffer(OmbraDisplaySurfaceBase& surface) override
    {
        DestroyDepthBuffer(surface);
        OmbraDisplaySurfaceMTL& mtl = GetDisplaySurfaceMTL(surface);
        if (!mtl.device)
            return;
        // Uses the same rule as the multisampled colour texture, because Metal wants the
        // attachments of one render pass to agree on their sample count.
        const int samples = surface.sampleCount > 1 ? SupportedSampleCount(*mtl.device, surface.sampleCount) : 1;
        auto descriptor = Ref<MTLTextureDescriptor>::Adopt(new MTLTextureDescriptor());
        descriptor->textureType = samples > 1 ? MTLTextureType::Type2DMultisample : MTLTextureType::Type2D;
        descriptor->sampleCount = std::uint32_t(samples);
        descriptor->width = surface.targetWidth;
        descriptor->height = surface.targetHeight;
        descriptor->mipmapLevelCount = 1;
        descriptor->pixelFormat = MTLPixelFormat::Depth32Float;
        if (s_UsageSupported)
            descriptor->usage = MTLTextureUsageRenderTarget;
        mtl.depthTexture = Ref<MTLTexture>::Adopt(mtl.device->NewTextureWithDescriptor(descriptor.Get()));
        // Only the format changes, so the stencil texture has the same size and sample count as
        // the depth texture.
        descriptor->pixelFormat = MTLPixelFormat::Stencil8;
        mtl.stencilTexture = Ref<MTLTexture>::Adopt(mtl.device->NewTextureWithDescriptor(descriptor.Get()));
    }

    void DestroyDepthBuffer(OmbraDisplaySurfaceBase& surface) override
    {
        OmbraDisplaySurfaceMTL& mtl = GetDisplaySurfaceMTL(surface);
        mtl.depthTexture = Ref<MTLTexture>();
        mtl.stencilTexture = Ref<MTLTexture>();
    }

    void CreateEngineSurfaces(OmbraDisplaySurfaceBase& surface) override
    {
        DestroyEngineSurfaces(surface);
        OmbraDisplaySurfaceMTL& mtl = GetDisplaySurfaceMTL(surface);
        // Read from the texture, not from the request: if 8 was asked for and 4 was made, the
        // records say 4.
        const int samples = mtl.targetAAColorTexture ? int(mtl.targetAAColorTexture->GetSampleCount()) : 1;
        // The record follows the textures that exist. Without a target texture, either the resolve
        // slot or the whole colour record stays empty until StartFrame has a drawable to put
        // there.
        if (mtl.targetAAColorTexture)
            surface.engineColorBuffer = NewSurfaceRecord(true, surface.targetWidth, surface.targetHeight, samples,
                                                         mtl.targetAAColorTexture.Get(), mtl.targetColorTexture.Get());
        else if (mtl.targetColorTexture)
            surface.engineColorBuffer =
                NewSurfaceRecord(true, surface.targetWidth, surface.targetHeight, 1, mtl.targetColorTexture.Get());
        else
            surface.engineColorBuffer = NewSurfaceRecord(true, surface.systemWidth, surface.systemHeight, 1);
        surface.engineDepthBuffer = NewSurfaceRecord(false, surface.targetWidth, surface.targetHeight, samples,
                                                     mtl.depthTexture.Get(), mtl.stencilTexture.Get());
        // Both screen records start without textures. StartFrame fills the colour one each frame;
        // the depth one stays empty and only carries the screen's size.
        surface.systemColorBuffer = NewSurfaceRecord(true, surface.systemWidth, surface.systemHeight, 1);
        surface.systemDepthBuffer = NewSurfaceRecord(false, surface.systemWidth, surface.systemHeight, 1);
    }

    void DestroyEngineSurfaces(OmbraDisplaySurfaceBase& surface) override
    {
        DeleteSurfaceRecord(surface.engineColorBuffer);
        DeleteSurfaceRecord(surface.engineDepthBuffer);
        DeleteSurfaceRecord(surface.systemColorBuffer);
        DeleteSurfaceRecord(surface.systemDepthBuffer);
    }

    void StartFrame(OmbraDisplaySurfaceBase& surface) override
    {
        OmbraDisplaySurfaceMTL& mtl = GetDisplaySurfaceMTL(surface);
        if (!mtl.layer)
            return;
        // The layer can fail to hand out a drawable. The frame then has no screen texture, so
        // after a normal EndFrame both the blit and the present are skipped.
        mtl.drawable = Ref<CAMetalDrawable>::Adopt(mtl.layer->NextDrawable());
        if (!mtl.drawable)
            return;
        mtl.systemColorTexture = Ref<MTLTexture>(mtl.drawable->GetTexture());
        if (!mtl.systemColorTexture)
        {
            // With a drawable but no texture there is nothing to point the records at, so cameras
            // are taken off the engine's buffers before leaving.
            OmbraDetachCamerasFromSurfaces(surface.engineColorBuffer, surface.engineDepthBuffer);
            return;
        }
        MTLTexture* screen = mtl.systemColorTexture.Get();
        // Has to be repeated each frame, since successive drawables bring different textures.
        PointSurfaceRecord(surface.systemColorBuffer, screen, nullptr, surface.systemWidth, surface.systemHeight, 1);
        // With a target texture the engine's record already has its final textures from
        // CreateEngineSurfaces; the screen is reached later, in PreparePresent.
        if (mtl.targetColorTexture)
            return;
        // Without a target texture the multisampled buffer resolves directly into the drawable,
        // which saves the extra blit.
        if (mtl.targetAAColorTexture)
            PointSurfaceRecord(surface.engineColorBuffer, mtl.targetAAColorTexture.Get(), screen, surface.targetWidth,
                               surface.targetHeight, int(mtl.targetAAColorTexture->GetSampleCount()));
        else
            PointSurfaceRecord(surface.engineColorBuffer, screen, nullptr, surface.targetWidth, surface.targetHeight,
                               1);
    }

    // Has to come after Present, which still needs the drawable. A layer has only a few drawables,
    // so holding on to one could make a later NextDrawable wait or fail.
    void EndFrame(OmbraDisplaySurfaceBase& surface) override
    {
        OmbraDisplaySurfaceMTL& mtl = GetDisplaySurfaceMTL(surface);
        mtl.systemColorTexture = Ref<MTLTexture>();
        mtl.drawable = Ref<CAMetalDrawable>();
    }

    void PreparePresent(OmbraDisplaySurfaceBase& surface) override
    {
        OmbraDisplaySurfaceMTL& mtl = GetDisplaySurfaceMTL(surface);
        if (mtl.targetColorTexture && mtl.systemColorTexture)
        {
            // The frame went into the target texture: draw it onto the
            // screen's buffer, scaled to the screen.
            GfxDevice* device = GetUncheckedRealGfxDevice();
            // The renderer is checked before the cast, as the current device may belong to another
            // graphics API.
            if (device != nullptr && device->GetRenderer() == kGfxRendererMetal)
                static_cast<GfxDeviceMetal*>(device)->BlitTextureToDisplay(mtl.targetColorTexture.Get(),
                                                                           AsMetalSurface(surface.systemColorBuffer),
                                                                           AsMetalSurface(surface.systemDepthBuffer));
        }
        OmbraAppController* controller = GetAppController();
        // The delegate is told even when no blit was needed, because the frame may have gone
        // straight to the screen's texture.
        if (RenderPluginDelegate* delegate = controller != nullptr ? controller->GetRenderDelegate() : nullptr)
            delegate->OnFrameResolved();
    }

    // Only adds the present to the frame's command buffer, so it has to run after
    // SetFrameCommandBufferMTL and before that buffer is committed. Without a drawable or a buffer
    // nothing is shown.
    void Present(OmbraDisplaySurfaceBase& surface) override
    {
        OmbraDisplaySurfaceMTL& mtl = GetDisplaySurfaceMTL(surface);
        if (mtl.drawable && s_FrameCommandBuffer != nullptr)
            s_FrameCommandBuffer->PresentDrawable(mtl.drawable.Get());
    }
};

// One object serves all Metal surfaces, and its address is how RemoveMetalSurfaceRoutines
// recognises its own installation.
MetalSurfaceRoutines s_MetalRoutines;
}  // namespace

OmbraDisplaySurfaceMTL::OmbraDisplaySurfaceMTL() = default;

OmbraDisplaySurfaceMTL::~OmbraDisplaySurfaceMTL() = default;

// Repeated calls keep the first device. After a failure the next call tries again.
bool OmbraLoadMetal()
{
    if (!s_MetalDevice)
        s_MetalDevice = Ref<MTLDevice>::Adopt(MTLCreateSystemDefaultDevice());
    return static_cast<bool>(s_MetalDevice);
}

MTLDevice* OmbraGetMetalDevice()
{
    return s_MetalDevice.Get();
}

// Drops only the shared reference. Surfaces that already have native state keep their own device
// and queue.
void OmbraReleaseMetalDevice()
{
    s_MetalDevice = Ref<MTLDevice>();
}

// Answers for the main display only. The API check has to come first, because GetDisplaySurfaceMTL
// would replace the native state of a surface that belongs to another API.
MTLCommandQueue* OmbraGetMetalCommandQueue()
{
    OmbraAppController* controller = GetAppController();
    DisplayConnection* display = controller != nullptr ? controller->GetMainDisplay() : nullptr;
    OmbraDisplaySurfaceBase* surface = display != nullptr ? display->GetSurface() : nullptr;
    if (surface == nullptr || surface->api != apiMetal)
        return nullptr;
    return GetDisplaySurfaceMTL(*surface).commandQueue.Get();
}

// Native state of any other type is replaced. The device is taken once, at creation: a surface
// first touched before OmbraLoadMetal succeeds has no device or queue, and the texture routines
// return early for it.
OmbraDisplaySurfaceMTL& GetDisplaySurfaceMTL(OmbraDisplaySurfaceBase& surface)
{
    auto* mtl = dynamic_cast<OmbraDisplaySurfaceMTL*>(surface.native.get());
    if (mtl == nullptr)
    {
        auto made = std::make_unique<OmbraDisplaySurfaceMTL>();
        made->device = s_MetalDevice;
        if (s_MetalDevice)
            made->commandQueue = Ref<MTLCommandQueue>::Adopt(s_MetalDevice->NewCommandQueue());
        // The pointer is taken before the move, which leaves `made` empty.
        mtl = made.get();
        surface.native = std::move(made);
    }
    return *mtl;
}

void InitRenderingMTL()
{
    GetShellFlags().msaaSupported = true;
    // The descriptor class of this framework has the usage property.
    s_UsageSupported = ClassNamed("MTLTextureDescriptor") != nullptr;
    InstallMetalSurfaceRoutines();
}

bool IsTextureUsageSupportedMTL()
{
    return s_UsageSupported;
}

// InitRenderingMTL sets the same flag, so an override has to come after it. Textures that already
// exist are not affected.
void SetTextureUsageSupportedMTL(bool supported)
{
    s_UsageSupported = supported;
}

bool SupportsSampleCount(const MTLDevice& device, int count)
{
    // The sign is tested before the cast, since -1 would turn into 4294967295. Devices that cannot
    // be asked are taken to support just 1 and 4.
    if (device.RespondsToSupportsTextureSampleCount())
        return count >= 0 && device.SupportsTextureSampleCount(std::uint32_t(count));
    return count == 1 || count == 4;
}

void InstallMetalSurfaceRoutines()
{
    SetDisplaySurfaceRoutines(apiMetal, &s_MetalRoutines);
}

// Does nothing when other routines have been installed for Metal since, so those stay in place.
void RemoveMetalSurfaceRoutines()
{
    if (&GetDisplaySurfaceRoutines(apiMetal) == &s_MetalRoutines)
        SetDisplaySurfaceRoutines(apiMetal, nullptr);
}

void SetFrameCommandBufferMTL(MTLCommandBuffer* commandBuffer)
{
    s_FrameCommandBuffer = commandBuffer;
}

MTLCommandBuffer* GetFrameCommandBufferMTL()
{
    return s_FrameCommandBuffer;
}
