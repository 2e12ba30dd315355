/*
 * Turns GL object names and sizes into render surface records of the real graphics device, then
 * points that device at them for drawing, blitting and screen capture. Both creation functions
 * share one helper that makes a record or rewrites a given one, and then adjust the result for
 * their case. No state is kept here between calls: it lives in the records, the device and the
 * framebuffer cache of its current context. A surface therefore has to be created before it is
 * registered with a framebuffer, bound or blitted to. Without a device the surface functions do
 * nothing, and creation hands back the pointer it was given.
 */
#include "Classes/Engine/MainDisplaySurfaces.h"

#include "Runtime/GfxBackends/opengles/Api/ContextManagerGLES.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Capture/ScreenCapture.h"

namespace
{
// The cast yields null both when there is no device and when the device is of another kind, so
// callers need a single null check for the two cases.
GfxDeviceGLES* RealDeviceGLES()
{
    return dynamic_cast<GfxDeviceGLES*>(GetUncheckedRealGfxDevice());
}

// Depth surfaces of the device name their depth format by bits: 2 is 24-bit
// depth (with stencil where packed).
constexpr int kDepthFormat24 = 2;

// The device's surface record, new or re-described in place.
RenderSurfaceBase* DescribeSurface(GfxDevice& device, RenderSurfaceBase* surface, bool isColor, TextureID texture,
                                   const OmbraSurfaceDesc& desc, int flags, int format)
{
    // A new record comes from the device with the same values that the code below writes by hand
    // for an existing one. Rewriting in place keeps the record's address, so pointers to it stay
    // valid.
    if (surface == nullptr)
        return (isColor ? device.CreateRenderColorSurface(texture, desc.width, desc.height, desc.samples, 1, 2, format,
                                                          flags)
                        : device.CreateRenderDepthSurface(texture, desc.width, desc.height, desc.samples, 1, 2, format,
                                                          flags))
            .object;
    // The old GPU side has to go first, while the record still describes it; once the fields are
    // overwritten, the release would act on the new values.
    device.DestroyRenderSurfacePlatform(surface);
    surface->textureID = texture;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->depth = 1;
    surface->samples = desc.samples;
    surface->flags = flags;
    surface->dim = 2;
    surface->loadAction = surface->storeAction = 0;
    surface->colorSurface = isColor ? 1 : 0;
    surface->backBuffer = 0;
    const bool created = isColor ? device.CreateColorSurfacePlatform(surface, format)
                                 : device.CreateDepthSurfacePlatform(surface, format);
    // A failure is marked on the record and not returned as null, so the caller keeps its pointer.
    // The flags were assigned afresh above, so a mark from an earlier attempt does not carry over.
    if (!created)
        surface->flags |= kSurfaceCreateFailed;
    return surface;
}
}  // namespace

// Serves depth surfaces as well, through `isColor`.
RenderSurfaceBase* OmbraCreateColorSurfaceGLES(RenderSurfaceBase* surface, bool isColor, uint32_t texture,
                                               uint32_t renderbuffer, uint32_t internalFormat,
                                               const OmbraSurfaceDesc& desc)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    if (device == nullptr)
        return surface;
    // A record that last served as a dummy has texture id 0, so it gets a fresh id here; otherwise
    // the existing id is kept.
    const TextureID id = surface != nullptr && surface->textureID != 0 ? surface->textureID : device->CreateTextureID();
    surface = DescribeSurface(*device, surface, isColor, id, desc, desc.flags | kSurfaceFlagBorrowedStorage,
                              isColor ? 0 : kDepthFormat24);
    GfxDeviceGLES* gles = RealDeviceGLES();
    // On a device other than OpenGL ES the record is returned as described, without GL names; the
    // cast below is valid only past this check.
    if (surface == nullptr || gles == nullptr)
        return surface;
    auto* record = static_cast<RenderSurfaceGLES*>(surface);
    record->format = gles->GetApi().GetTranslation().GetFormatForInternalFormat(internalFormat);
    // The texture wins when both names are given: texture 7 with renderbuffer 9 stores
    // renderbuffer 0.
    record->renderbuffer = texture != 0 ? 0 : renderbuffer;
    // A texture is found through the engine's texture id: the blit and the
    // framebuffer cache read it there.
    if (texture != 0)
        gles->RegisterNativeTexture(id, std::intptr_t(texture), 2);
    return surface;
}

RenderSurfaceBase* OmbraCreateDummySurface(RenderSurfaceBase* surface, bool isColor, const OmbraSurfaceDesc& desc)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    if (device == nullptr)
        return surface;
    OmbraSurfaceDesc single = desc;
    // A description with 4 samples still gives a single-sample record.
    single.samples = 1;
    // Format 0 of either kind has no storage.
    surface = DescribeSurface(*device, surface, isColor, 0, single, desc.flags | kSurfaceFlagNoGpuObject, 0);
    // Assigned and not merged, which drops the failure mark DescribeSurface may have set: having
    // no storage is the intended state of this surface.
    if (surface != nullptr)
        surface->flags = desc.flags | kSurfaceFlagNoGpuObject;
    return surface;
}

// The pointer is passed by value, so the caller's copy is not cleared and must not be used
// afterwards.
void OmbraDestroyRenderSurface(RenderSurfaceBase* surface)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    if (surface == nullptr || device == nullptr)
        return;
    RenderSurfaceHandle handle(surface);
    device->DestroyRenderSurface(handle);
}

void OmbraRegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    GfxDeviceGLES* gles = RealDeviceGLES();
    FramebufferGLES* cache = gles != nullptr && gles->GetContextManager() != nullptr
                                 ? gles->GetContextManager()->GetCurrentFramebuffer()
                                 : nullptr;
    if (cache == nullptr || color == nullptr)
        return;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    // Framebuffer names belong to one GL context and are not shared, so the name is stored
    // together with the context that is current now. That context must be the one that made the
    // framebuffer.
    cache->RegisterFramebuffer(setup, ContextObjectGLES{framebuffer, gles->GetApi().GetCurrentContext()});
}

void OmbraSetRenderTargetSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    // A null colour leaves the current target bound, while a null depth is passed on.
    if (device == nullptr || color == nullptr)
        return;
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    device->SetRenderTargets(setup);
}

// Leaves `color` and `depth` bound, with a full viewport and the scissor off; nothing is restored.
void OmbraBlitToBackBuffer(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES* gles = RealDeviceGLES();
    if (gles == nullptr || source == nullptr || color == nullptr)
        return;
    // "As is" (mip level -1): the colour buffer's whole surface.
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.mipLevel = -1;
    gles->SetRenderTargets(setup);
    // The viewport sets the scale: a 960x540 source fills a 1920x1080 target. A scissor left on
    // from earlier drawing would clip the result.
    gles->SetViewport(RectInt{0, 0, color->width, color->height});
    gles->DisableScissor();
    // The blit draws into what is bound: the target reaches GL first.
    if (FramebufferGLES* framebuffer = gles->GetContextManager()->GetCurrentFramebuffer())
        framebuffer->Prepare();
    // The source is found by its engine texture id, so it must be backed by a texture; for a
    // renderbuffer wrapper no GL texture is registered under that id here.
    gles->GetBlitter().Blit(*gles, source->textureID);
}

bool OmbraRequestScreenshotFile(const char* path)
{
    const core::string whole = path != nullptr ? path : "";
    // Splits at the last slash: "shots/a.png" gives "shots" and "a.png", "/a.png" gives "/" and
    // "a.png", and "a.png" gives "." and "a.png". Null or a trailing slash passes on an empty
    // name.
    const size_t slash = whole.find_last_of('/');
    const core::string folder = slash == core::string::npos ? core::string(".")
                                : slash == 0                ? core::string("/")
                                                            : whole.substr(0, slash);
    const core::string name = slash == core::string::npos ? whole : whole.substr(slash + 1);
    return RequestScreenCapture(folder, name, 0);
}

bool OmbraIsScreenshotPending()
{
    return IsScreenCapturePending();
}

void OmbraCaptureScreenshot(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (!IsScreenCapturePending())
        return;
    GfxDevice* device = GetUncheckedRealGfxDevice();
    // A null colour replaces both surfaces, so a depth passed without a colour is ignored.
    if (device != nullptr && color == nullptr)
    {
        color = device->GetBackBufferColorSurface().object;
        depth = device->GetBackBufferDepthSurface().object;
    }
    if (device == nullptr || color == nullptr)
    {
        CaptureScreenNow(0, 0);  // reports the failure and drops the request
        return;
    }

    // The capture reads what is bound: the pair, then the frame's own target again.
    RenderSurfaceBase* previousColors[kMaxColorRenderTargets] = {};
    RenderSurfaceBase* previousDepth = nullptr;
    // Must be read before the capture pair is bound, or the frame's own target would be lost.
    const int previousCount = device->GetActiveRenderSurfaces(previousColors, &previousDepth);
    OmbraSetRenderTargetSurfaces(color, depth);
    CaptureScreenNow(color->width, color->height);
    RenderTargetSetup previous;
    // The frame may have had several colour targets, so all of them are put back, which
    // OmbraSetRenderTargetSurfaces with its single colour could not do.
    for (int i = 0; i < previousCount; ++i)
        previous.color[i] = previousColors[i];
    previous.depth = previousDepth;
    previous.colorCount = previousCount;
    if (previousCount > 0 && previousColors[0] != nullptr)
        device->SetRenderTargets(previous);
}
