#pragma once
// FramebufferGLES: the render targets of one GL context — the back buffer the
// shell hands over, the requested and the bound target, and the viewport and
// scissor applied lazily before the next clear, draw or read-back.
//
// Contract:
// - The requested target changes at every SetTargets; binding, viewport and
//   scissor reach GL at Prepare (called by clears, draws, read-backs and
//   before plug-in rendering), and only when they changed.
// - Don't-care load actions of the bound target become an early clear on
//   GPUs that keep tile memory (the PowerVR-or-Mali workaround, which this
//   back end always sets), so the first clear or draw never loads stale data.
// - One object per context; it never outlives its context record.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GraphicsApiGLES.h"

// A render surface of the OpenGL ES device: the common description plus the
// GL objects behind it.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    std::uint32_t texture = 0;       // GL texture holding the surface, 0 when none
    std::uint32_t renderbuffer = 0;  // GL renderbuffer holding it, 0 when none
    FormatGLES format = 0;
    bool hasGpuObject = false;  // false for placeholders without storage
    bool hasStencil = false;
};

class FramebufferGLES
{
public:
    explicit FramebufferGLES(GraphicsApiGLES& api);
    ~FramebufferGLES();
    FramebufferGLES(const FramebufferGLES&) = delete;
    FramebufferGLES& operator=(const FramebufferGLES&) = delete;

    // The back buffer: the framebuffer object the shell draws frames into
    // (name 0 for a window's own), its size and attachments.
    void SetDefaultSurfaces(const ContextObjectGLES& framebuffer, int width, int height, bool hasDepth,
                            bool hasStencil);
    ContextObjectGLES GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    RenderSurfaceGLES* GetDefaultColor() { return &m_DefaultColor; }
    RenderSurfaceGLES* GetDefaultDepth() { return &m_DefaultDepth; }

    // Requests a target; the back buffer when the set-up names its surfaces
    // or none.
    void SetTargets(const RenderTargetSetup& setup);
    // Selects the back buffer with don't-care load actions (frame start).
    void SelectDefaultForNewFrame();
    // Binds the requested target and applies viewport, scissor and load
    // actions when something changed.
    void Prepare();
    // flags: 1 colour, 2 depth, 4 stencil.
    void Clear(int flags, const float color[4], float depth, int stencil);

    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    void SetScissorEnabled(bool enabled);
    // Forgets what was applied (the GL state is unknown) and takes the bound
    // framebuffer from the API object's cache.
    void Invalidate();

    RenderSurfaceBase* GetActiveColor(int index) const
    {
        return index == 0 ? m_Active.color[0] : m_Active.color[index & 7];
    }
    RenderSurfaceBase* GetActiveDepth() const { return m_Active.depth; }
    int GetActiveColorCount() const { return m_Active.colorCount; }
    int GetTargetWidth() const;
    int GetTargetHeight() const;
    bool IsDirty() const { return m_Dirty; }

private:
    void ApplyRects();

    GraphicsApiGLES& m_Api;
    ContextObjectGLES m_DefaultFramebuffer;
    RenderSurfaceGLES m_DefaultColor;
    RenderSurfaceGLES m_DefaultDepth;
    RenderTargetSetup m_Active;
    ContextObjectGLES m_RequestedFramebuffer;
    RectInt m_RequestedViewport;
    RectInt m_RequestedScissor;
    RectInt m_AppliedViewport;
    RectInt m_AppliedScissor;
    bool m_ScissorEnabled = false;
    bool m_Dirty = true;
};
