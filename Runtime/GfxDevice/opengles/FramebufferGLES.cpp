/*
 * Tracks which render targets, viewport and scissor are wanted and delays the OpenGL ES calls
 * until they are needed. SetTargets only records the choice and marks it dirty; Prepare then binds
 * the framebuffer, applies the rectangles and handles don't-care load actions. Clear runs Prepare
 * itself. Requested and applied rectangles are kept apart so that unchanged ones are not sent
 * again.
 */
#include "Runtime/GfxDevice/opengles/FramebufferGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr std::uint8_t kLoadActionDontCare = 2;
}

FramebufferGLES::FramebufferGLES(GraphicsApiGLES& api) : m_Api(api)
{
    m_DefaultColor.colorSurface = 1;
    m_DefaultColor.backBuffer = 1;
    m_DefaultDepth.colorSurface = 0;
    m_DefaultDepth.backBuffer = 1;
}

FramebufferGLES::~FramebufferGLES() = default;

// Describes the framebuffer supplied by the caller as a colour and a depth surface owned by this
// object, then makes them the active targets.
void FramebufferGLES::SetDefaultSurfaces(const ContextObjectGLES& framebuffer, int width, int height, bool hasDepth,
                                         bool hasStencil)
{
    m_DefaultFramebuffer = framebuffer;
    for (RenderSurfaceGLES* surface : {&m_DefaultColor, &m_DefaultDepth})
    {
        surface->width = width;
        surface->height = height;
        surface->depth = 1;
        surface->samples = 1;
        surface->dim = 2;
    }
    m_DefaultColor.format = 3;
    m_DefaultColor.hasGpuObject = true;
    m_DefaultDepth.format = hasStencil ? 36 : 35;
    // Without depth storage Clear leaves out both the depth and the stencil bit for this surface.
    m_DefaultDepth.hasGpuObject = hasDepth;
    m_DefaultDepth.hasStencil = hasStencil;
    RenderTargetSetup setup;
    setup.color[0] = &m_DefaultColor;
    setup.depth = &m_DefaultDepth;
    setup.colorCount = 1;
    SetTargets(setup);
    // Forgets what was last sent, so Prepare compares against an empty rectangle and sends the new
    // viewport even if its size is the same as before.
    m_AppliedViewport = RectInt{};
    m_AppliedScissor = RectInt{};
}

void FramebufferGLES::SetTargets(const RenderTargetSetup& setup)
{
    m_Active = setup;
    // A set-up without a usable colour target falls back to the default colour surface, and a
    // missing depth target to the default depth, so the active set-up has both.
    if (m_Active.colorCount <= 0 || m_Active.color[0] == nullptr)
    {
        m_Active.color[0] = &m_DefaultColor;
        m_Active.colorCount = 1;
    }
    if (m_Active.depth == nullptr)
        m_Active.depth = &m_DefaultDepth;
    // Only the back buffer exists as a target until render surfaces have GL
    // storage; every target binds the shell's framebuffer.
    m_RequestedFramebuffer = m_DefaultFramebuffer;
    // Choosing targets resets both rectangles to the full target; a smaller viewport has to be set
    // afterwards.
    const RectInt full{0, 0, GetTargetWidth(), GetTargetHeight()};
    m_RequestedViewport = full;
    m_RequestedScissor = full;
    m_Dirty = true;
}

void FramebufferGLES::SelectDefaultForNewFrame()
{
    // Prepare reads the load action from the surface, not from the set-up, so it has to be stored
    // here as well as below.
    m_DefaultColor.loadAction = kLoadActionDontCare;
    m_DefaultDepth.loadAction = kLoadActionDontCare;
    RenderTargetSetup setup;
    setup.color[0] = &m_DefaultColor;
    setup.depth = &m_DefaultDepth;
    setup.colorCount = 1;
    setup.colorLoadAction[0] = kLoadActionDontCare;
    setup.depthLoadAction = kLoadActionDontCare;
    SetTargets(setup);
}

int FramebufferGLES::GetTargetWidth() const
{
    return m_Active.color[0] != nullptr ? m_Active.color[0]->width : m_DefaultColor.width;
}

int FramebufferGLES::GetTargetHeight() const
{
    return m_Active.color[0] != nullptr ? m_Active.color[0]->height : m_DefaultColor.height;
}

void FramebufferGLES::ApplyRects()
{
    if (!(m_RequestedViewport == m_AppliedViewport))
    {
        m_Api.gl.glViewport(m_RequestedViewport.x, m_RequestedViewport.y, m_RequestedViewport.width,
                            m_RequestedViewport.height);
        m_AppliedViewport = m_RequestedViewport;
    }
    if (m_ScissorEnabled && !(m_RequestedScissor == m_AppliedScissor))
    {
        m_Api.gl.glScissor(m_RequestedScissor.x, m_RequestedScissor.y, m_RequestedScissor.width,
                           m_RequestedScissor.height);
        m_AppliedScissor = m_RequestedScissor;
    }
}

// Does nothing while the targets are unchanged, so it is cheap to call repeatedly.
void FramebufferGLES::Prepare()
{
    if (!m_Dirty)
        return;
    m_Api.BindFramebuffer(0, m_RequestedFramebuffer);
    ApplyRects();
    // Must be cleared before the Clear below, which calls Prepare again; with the flag still set
    // the two would recurse without end.
    m_Dirty = false;

    // Don't-care load actions: clear instead of loading tile memory.
    RenderSurfaceBase* color = m_Active.color[0];
    RenderSurfaceBase* depth = m_Active.depth;
    const bool clearColor = color != nullptr && color->loadAction == kLoadActionDontCare;
    const bool clearDepth = depth != nullptr && depth->loadAction == kLoadActionDontCare;
    // A load action counts once. It is reset even when no clear follows, so binding the same
    // surface again keeps its contents unless someone sets the action anew.
    if (color != nullptr)
        color->loadAction = 0;
    if (depth != nullptr)
        depth->loadAction = 0;
    if (GetGraphicsCaps().gles.hasPowerVRMaliWorkarounds && (clearColor || clearDepth))
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Flag 1 is colour, 2 depth and 4 stencil, so 6 covers the last two and 7 clears
        // everything.
        Clear((clearColor ? 1 : 0) | (clearDepth ? 6 : 0), black, 1.0f, 0);
    }
}

void FramebufferGLES::Clear(int flags, const float color[4], float depth, int stencil)
{
    // Binds the pending targets first; otherwise the clear would hit the framebuffer bound before.
    Prepare();
    const RenderSurfaceGLES* colorSurface = static_cast<const RenderSurfaceGLES*>(m_Active.color[0]);
    const RenderSurfaceGLES* depthSurface = static_cast<const RenderSurfaceGLES*>(m_Active.depth);
    std::uint32_t bits = 0;
    if ((flags & 1) && colorSurface != nullptr && colorSurface->hasGpuObject)
    {
        // glClear obeys the write masks, so the mask of each cleared buffer is opened first. The
        // same holds for depth and stencil below.
        m_Api.gl.glColorMask(1, 1, 1, 1);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    const bool depthStorage = depthSurface != nullptr && depthSurface->hasGpuObject;
    if ((flags & 2) && depthStorage)
    {
        m_Api.gl.glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    // An off-screen depth surface must say it has stencil. The back buffer is let through
    // regardless, as OpenGL ES ignores a clear of a buffer that does not exist.
    if ((flags & 4) && depthStorage && (depthSurface->backBuffer || depthSurface->hasStencil))
    {
        m_Api.gl.glStencilMask(255);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    m_Api.Clear(bits, color, false, stencil, depth);
}

void FramebufferGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    // While targets are pending the framebuffer is not bound yet, so the rectangle is only stored
    // and Prepare sends it.
    if (!m_Dirty)
        ApplyRects();
}

void FramebufferGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_Dirty)
        ApplyRects();
}

void FramebufferGLES::SetScissorEnabled(bool enabled)
{
    m_ScissorEnabled = enabled;
    if (enabled)
        m_Api.Enable(kGLCapScissorTest);
    else
        m_Api.Disable(kGLCapScissorTest);
}

// For use when the context's state can no longer be relied on: the next Prepare binds the
// framebuffer again and compares the rectangles with empty ones. The requested values and active
// targets are kept.
void FramebufferGLES::Invalidate()
{
    m_Dirty = true;
    m_AppliedViewport = RectInt{};
    m_AppliedScissor = RectInt{};
}
