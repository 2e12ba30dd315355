#pragma once
// FramebufferGLES: the render targets of one GL context. It builds and caches
// one framebuffer object per distinct combination of attachments, keeps the
// requested and the bound target apart (binding, viewport and scissor reach GL
// lazily, just before the next clear, draw or read-back), turns don't-care
// load and store actions into early clears or invalidation, tracks the back
// buffer the shell hands over, and forgets framebuffers whose surfaces are
// destroyed.
//
// Contract:
// - One object per GL context (inside its context record); render thread.
// - Framebuffer objects live until one of their surfaces is destroyed (in
//   another context: until that context is current again). Registered
//   framebuffers belong to whoever registered them: they are forgotten then,
//   never deleted.
// - Surfaces with the no-GPU-object flag stand for no buffer; a set-up whose
//   only colour is such a surface is depth-only (key count 0).

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Surface flags the back end reads: the device interface's creation flags.
enum RenderSurfaceFlagsGLES : std::int32_t
{
    kSurfaceFlagMipmapped = kSurfaceMipmap,
    kSurfaceFlagSRGB = kSurfaceSRGB,
    kSurfaceFlagShadowCompare = kSurfaceShadowMap,
    kSurfaceFlagNoGpuObject = kSurfaceNoGPUObject,
    kSurfaceFlagAutoMips = kSurfaceAutoGenMips,
    kSurfaceFlagMultiview = kSurfaceMultiview,
    // The surface names GL objects someone else owns (the application
    // shell's display buffers): the device neither allocates nor deletes
    // them, it only forgets them.
    kSurfaceFlagBorrowedStorage = 0x200,
};

// A render surface of the OpenGL ES device: the common description plus the
// GL part. Allocated zeroed by the device base (never constructed), so every
// field's zero is its starting value.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    std::int32_t* storageRefCount;  // shared by aliases of one storage
    std::uint32_t renderbuffer;     // colour or depth renderbuffer; 0 when texture-backed
    FormatGLES format;
    std::uint32_t stencilRenderbuffer;
};

inline bool HasGpuObject(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceFlagNoGpuObject) == 0;
}

struct FramebufferKeyGLES
{
    std::uint32_t colorCount = 0;
    std::uint32_t colorTextures[kMaxColorRenderTargets] = {};
    std::uint32_t colorRenderbuffers[kMaxColorRenderTargets] = {};
    std::uint32_t depthTexture = 0;
    std::uint32_t depthRenderbuffer = 0;
    std::uint32_t stencilRenderbuffer = 0;
    std::uint32_t mipLevel = 0;
    std::int32_t depthSlice = 0;
    std::int32_t cubemapFace = -1;
    bool depthPresent = false;

    bool operator<(const FramebufferKeyGLES& other) const;
    bool operator==(const FramebufferKeyGLES& other) const { return !(*this < other) && !(other < *this); }
    bool References(const RenderSurfaceGLES* surface) const;
};

FramebufferKeyGLES MakeFramebufferKey(const RenderTargetSetup& setup);

class GfxDeviceGLES;

class FramebufferGLES
{
public:
    FramebufferGLES(GraphicsApiGLES& api, GfxDeviceGLES* device);
    ~FramebufferGLES();
    FramebufferGLES(const FramebufferGLES&) = delete;
    FramebufferGLES& operator=(const FramebufferGLES&) = delete;

    // The back buffer: the framebuffer object the shell draws frames into
    // (name 0 for a window's own), its size and attachments.
    void SetDefaultSurfaces(const ContextObjectGLES& framebuffer, int width, int height, bool hasDepth,
                            bool hasStencil);
    // The same with the shell's own pair of surfaces as the back buffer
    // (their copies become the default surfaces).
    void SetDefaultSurfaces(const ContextObjectGLES& framebuffer, const RenderSurfaceGLES& color,
                            const RenderSurfaceGLES& depth);
    ContextObjectGLES GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    RenderSurfaceGLES* GetDefaultColor() { return &m_DefaultColor; }
    RenderSurfaceGLES* GetDefaultDepth() { return &m_DefaultDepth; }
    const RenderTargetSetup& GetDefaultSetup() const { return m_DefaultSetup; }

    ContextObjectGLES GetOrCreateFramebuffer(const RenderTargetSetup& setup);
    ContextObjectGLES GetFramebufferForColorSurface(RenderSurfaceGLES* surface);
    void RegisterFramebuffer(const RenderTargetSetup& setup, const ContextObjectGLES& framebuffer);
    std::size_t GetCachedFramebufferCount() const { return m_Cache.size(); }

    // Requests a target (nothing is bound here).
    void SetTargets(const RenderTargetSetup& setup);
    const RenderTargetSetup& GetRequestedSetup() const { return m_Requested; }
    // Selects the back buffer with don't-care load actions (frame start).
    void SelectDefaultForNewFrame();
    // Binds the requested target and applies viewport, scissor and load
    // actions when something changed.
    void Prepare();
    // flags: 1 colour, 2 depth, 4 stencil.
    void Clear(int flags, const float color[4], float depth, int stencil);
    void ApplyStoreActions();
    void InvalidateAttachments(const bool colors[kMaxColorRenderTargets], bool depth);
    void EndFrameInvalidate();

    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    // Forgets what was applied (the GL state is unknown) and takes the bound
    // framebuffer from the API object's cache.
    void Invalidate();
    // Forgets every cached framebuffer without GL calls (the context's
    // objects are gone).
    void ForgetCache()
    {
        m_Cache.clear();
        m_Registered.clear();
    }

    // A surface is being destroyed: framebuffers that use it are deleted
    // (this context) and the targets fall back to the back buffer when they
    // used it.
    void OnSurfaceDestroyed(RenderSurfaceGLES* surface);
    // The same for a context that is not current: only queued.
    void ForgetSurface(RenderSurfaceGLES* surface);
    void ProcessDeferredDeletions();

    RenderSurfaceBase* GetActiveColor(int index) const;
    RenderSurfaceBase* GetActiveDepth() const { return m_Requested.depth; }
    int GetActiveColorCount() const { return m_Requested.colorCount; }
    const RenderTargetSetup& GetBoundSetup() const { return m_Bound; }
    ContextObjectGLES GetBoundFramebuffer() const { return m_BoundFramebuffer; }
    int GetTargetWidth() const;
    int GetTargetHeight() const;
    bool IsDirty() const { return m_Dirty; }

private:
    void Bind(const RenderTargetSetup& setup, const ContextObjectGLES& framebuffer);
    void ApplyRects();
    void AttachTexture(const RenderTargetSetup& setup, const RenderSurfaceGLES* surface, std::uint32_t attachment,
                       std::uint32_t texture, bool multiview);
    void DeleteFramebuffersWhere(const std::function<bool(const FramebufferKeyGLES&)>& matches);
    void RestoreTargets(bool requestedValid, bool boundValid);

    GraphicsApiGLES& m_Api;
    GfxDeviceGLES* m_Device;
    void ResetToDefault(const ContextObjectGLES& framebuffer, int width, int height);

    std::map<FramebufferKeyGLES, ContextObjectGLES> m_Cache;
    std::set<FramebufferKeyGLES> m_Registered;
    RenderTargetSetup m_DefaultSetup;
    RenderTargetSetup m_Bound;
    ContextObjectGLES m_BoundFramebuffer;
    RectInt m_AppliedViewport;
    RectInt m_AppliedScissor;
    RenderTargetSetup m_Requested;
    ContextObjectGLES m_RequestedFramebuffer;
    RectInt m_RequestedViewport;
    RectInt m_RequestedScissor;
    bool m_Dirty = true;
    ContextObjectGLES m_DefaultFramebuffer;
    RenderSurfaceGLES m_DefaultColor{};
    RenderSurfaceGLES m_DefaultDepth{};
    std::vector<std::uint32_t> m_DeferredTextures;
    std::vector<std::uint32_t> m_DeferredRenderbuffers;
};
