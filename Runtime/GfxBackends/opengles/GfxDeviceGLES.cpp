// The OpenGL ES device. Sections: creation, initialisation, the back buffer,
// contexts and state resets; targets, clear and viewport; state objects;
// render surfaces; textures; frames; the factory.

#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxBackends/opengles/GLESShellHooks.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
// Stands in until the application shell installs its hooks. CreateContext answers false, so Init
// stops at its first test and the empty methods below are never asked for real work.
class NullGLESShellHooks final : public GLESShellHooks
{
public:
    bool CreateContext(int) override { return false; }
    void MakeMainContextCurrent() override {}
    void ClearCurrentContext() override {}
    void ReleaseContext() override {}
    GLESBackBufferInfo GetBackBuffer() override { return {}; }
    void PresentFrame() override {}
};
// Given to the slot below as its starting value, so the device code calls through the slot without
// testing for a missing shell first.
NullGLESShellHooks s_NullShell;
// The device that was started last: the factory makes its programs.
GfxDeviceGLES* s_DeviceGLES = nullptr;

// Turns a context level into the renderer kind reported to the engine. The two ranges include both
// of their end levels; a level outside them keeps `fallback`, which Init passes as the device's
// present renderer.
GfxDeviceRenderer RendererForLevel(int level, GfxDeviceRenderer fallback)
{
    if (level == kGLContextLevelES20)
        return kGfxRendererOpenGLES20;
    if (level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP)
        return kGfxRendererOpenGLES3x;
    if (level >= kGLContextLevelGL32 && level <= kGLContextLevelGL45)
        return kGfxRendererOpenGLCore;
    return fallback;
}
}  // namespace

InstalledSlot<GLESShellHooks> g_GLESShellHooks{&s_NullShell};

// The renderer kind given to the base is provisional: the real one is known only when Init gets a
// level and passes it through RendererForLevel.
GfxDeviceGLES::GfxDeviceGLES(GLProcResolverGLES resolver) : NullGfxDevice(kGfxRendererOpenGLES3x), m_Api(resolver)
{
    // The API object gets the address of a member, not a copy of its value. The device therefore
    // has to stay at one address for as long as m_Api may use the flag.
    m_Api.SetElementArrayDirtyFlag(&m_BuiltinMatricesDirty);
}

// Also runs for a device whose Init failed, since the factory deletes it. The m_Initialized tests
// therefore guard the steps that need the shell's context or the buffer pool. The order matters:
// GL objects go first, then the context manager, and the context itself last.
GfxDeviceGLES::~GfxDeviceGLES()
{
    // Another device may have been started after this one. Clearing the pointer only when it still
    // names this device keeps program creation working for the later one.
    if (s_DeviceGLES == this)
        s_DeviceGLES = nullptr;
    if (m_Initialized)
    {
        // GL deletes act on the calling thread's current context, so the context has to be current
        // before anything below is released.
        g_GLESShellHooks->MakeMainContextCurrent();
        SendGfxDeviceEventToPlugins(nullptr, GetRenderer(), 1);
    }
    // Must come before m_ContextManager.reset(): DestroyRenderSurfacePlatform returns at once
    // without a context manager, and a surface destroyed after that point would keep its GL
    // objects.
    ReleaseDefaultResources();
    // Takes begin() afresh on each pass instead of walking an iterator, because destroying a
    // buffer changes the map. The loop ends only because DestroyComputeBuffer takes the entry out.
    while (!m_ComputeBuffers.empty())
        DestroyComputeBuffer(m_ComputeBuffers.begin()->first);
    // The sparse textures still alive go with the device that made their
    // storage: their records and GL textures.
    while (!m_SparseTextures.empty())
        DeleteTexture(m_SparseTextures.begin()->first);
    if (m_CounterBuffer != nullptr)
    {
        m_CounterBuffer->Release();
        m_CounterBuffer = nullptr;
    }
    if (m_Initialized)
        m_Blitter.Release();
    // A sampler name of 0 marks a slot that holds no sampler object, so there is nothing to delete
    // for it.
    if (m_Initialized)
        for (std::uint32_t& sampler : m_BuiltinSamplers)
            if (sampler != 0)
                m_Api.DeleteSampler(sampler);
    // Constant buffers and the dynamic geometry buffer go before the pool is destroyed below, so
    // storage they hand back still has a pool to return to.
    m_ConstantBuffers.Clear();
    ReleaseDynamicVBO();
    if (m_Initialized)
        DataBufferPoolGLES::Destroy();
    m_ContextManager.reset();
    // Last of all, because no GL call can be made for this device once the shell has ended its use
    // of the context.
    if (m_Initialized)
        g_GLESShellHooks->ReleaseContext();
}

// Brings the device up in strict order: context, capabilities and entry points, state objects,
// back buffer, baseline state. Each step uses the ones before it. On false the device is unusable
// and the caller deletes it; the destructor copes with however far Init got.
bool GfxDeviceGLES::Init(int level)
{
    // 1. The shell's context, current on this thread. Without one nothing can
    // be detected or drawn: fail instead of starting a device that pretends.
    if (!g_GLESShellHooks->CreateContext(level == kGLContextLevelES20 ? 2 : 3) ||
        GetCurrentNativeContextGLES() == kNoContextGLES)
    {
        ErrorString("OpenGL ES: the application shell could not make a GL context current; no OpenGL ES device");
        return false;
    }
    // kGLContextLevelNone is what CreateGfxDeviceGLES passes for a renderer that its switch does
    // not name.
    if (level == kGLContextLevelNone)
    {
        ErrorString("OpenGL ES: no context level for this renderer; no OpenGL ES device");
        return false;
    }
    // From here on the destructor makes the context current and releases it. Setting the flag
    // before the remaining steps means that a failure further down, such as unresolved entry
    // points, still gives the context back.
    m_Initialized = true;

    // 3. Renderer kind from the requested level.
    SetRendererFields(RendererForLevel(level, GetRenderer()), 1, 0);

    // 4-5. Context manager, API object (entry points, capabilities, tables).
    m_ContextManager = std::make_unique<ContextManagerGLES>(this);
    // Cleared before m_Api.Init detects the capabilities, so nothing found for an earlier device
    // is left among the values of this one.
    ResetGraphicsCaps();
    m_Api.Init(m_ContextManager.get(), level);
    m_Level = level;
    // These two entry points serve as a probe of whether the resolver worked at all. Others that a
    // context may lack, such as glBlendBarrier and glFrontFace, are tested where they are called.
    if (m_Api.gl.glGetString == nullptr || m_Api.gl.glClear == nullptr)
    {
        ErrorString("OpenGL ES: the GL entry points could not be resolved; no OpenGL ES device");
        return false;
    }

    // Has to exist before the first SetActiveContext: ResetStateSecondHalf puts the GL state to
    // its defaults only when there is a state object cache, and silently skips that otherwise.
    m_States = std::make_unique<StateObjectsGLES>(m_Api);

    // 6. The master context and its back buffer.
    SetActiveContext(kMasterContextKeyGLES);

    // 7. The device line.
    const bool es = level >= kGLContextLevelES20 && level <= kGLContextLevelES31AEP;
    const GraphicsCaps& caps = GetGraphicsCaps();
    PrintConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                 es ? " ES " : " ", caps.glMajorVersion, caps.glMinorVersion, GetContextLevelName(level),
                 int(reinterpret_cast<std::intptr_t>(GetCurrentNativeContextGLES())));

    // 8-9. Baseline state.
    ResetStateSecondHalf();
    // Repeats the reset through the base class as well, and adds the two things
    // ResetStateSecondHalf leaves out: the front face and the viewport that UpdateBackBuffer has
    // just stored.
    InvalidateState();

    // 10-11.
    m_GlobalDepthBias = 0.0f;
    // With both global biases at zero SetRasterState leaves a state's own bias untouched.
    m_GlobalSlopeDepthBias = 0.0f;
    // Sent only when nothing can fail any more, so a plug-in that reacts to it finds a current
    // context and the baseline state in place. The destructor sends event 1.
    SendGfxDeviceEventToPlugins(nullptr, GetRenderer(), 0);
    // Set on success only. The factory's CreateGpuProgram relies on this pointer naming a device
    // that is fully started.
    s_DeviceGLES = this;
    return true;
}

int GfxDeviceGLES::GetNativeDeviceLevel()
{
    // Answers from the detected capabilities, not from m_Level, which holds the level that Init
    // was asked for.
    return GetGraphicsCaps().gles.level;
}

// Points the current context's framebuffer record at what the shell draws into, in one of two
// ways: the shell's own surface pair, or a bare framebuffer name with a size. Both ways end by
// registering the surfaces with the base class and setting m_Viewport to the whole back buffer.
// SetActiveContext calls it on every change of context.
void GfxDeviceGLES::UpdateBackBuffer()
{
    FramebufferGLES* framebuffer = m_ContextManager->GetCurrentFramebuffer();
    if (framebuffer == nullptr)
        return;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    // A true answer is not enough by itself. If either surface is null the shell is asked for a
    // plain framebuffer below, as if it had answered false.
    if (g_GLESShellHooks->GetBackBufferSurfaces(color, depth) && color != nullptr && depth != nullptr)
    {
        // The shell's own pair: the framebuffer registered (or made) for it.
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        const ContextObjectGLES object = framebuffer->GetOrCreateFramebuffer(setup);
        // The casts are unchecked: the shell has to hand over surfaces that really are
        // RenderSurfaceGLES objects.
        framebuffer->SetDefaultSurfaces(object, *static_cast<RenderSurfaceGLES*>(color),
                                        *static_cast<RenderSurfaceGLES*>(depth));
        SetBackBufferSurfaces(framebuffer->GetDefaultColor(), framebuffer->GetDefaultDepth());
        m_Viewport = RectInt{0, 0, color->width, color->height};
        return;
    }
    const GLESBackBufferInfo info = g_GLESShellHooks->GetBackBuffer();
    // Framebuffer objects are not shared between contexts, so a nonzero name is tied to the
    // current one. Name 0 is the window's default framebuffer, which is no object of any context,
    // and is marked as owned by none.
    const ContextObjectGLES object{info.framebuffer,
                                   info.framebuffer != 0 ? m_Api.GetCurrentContext() : kOwnedByNoContextGLES};
    framebuffer->SetDefaultSurfaces(object, info.width, info.height, info.hasDepth, info.hasStencil);
    SetBackBufferSurfaces(framebuffer->GetDefaultColor(), framebuffer->GetDefaultDepth());
    m_Viewport = RectInt{0, 0, info.width, info.height};
}

// Makes `context` the one whose records are used and rebuilds everything the device assumes about
// GL state. The bindings cached so far describe the previous context; without the resets, calls
// that look redundant could be skipped although the new context never received them.
void GfxDeviceGLES::SetActiveContext(void* context)
{
    // The context manager exists only once Init is under way; before that there are no records to
    // switch.
    if (m_ContextManager == nullptr)
        return;
    m_ContextManager->SetCurrent(context, m_Api);
    // The back buffer first: the baseline binds the default framebuffer.
    UpdateBackBuffer();
    m_Api.Invalidate(m_ContextManager.get());
    ResetStateFirstHalf();
    ResetStateSecondHalf();
    // Surfaces queued by AddPendingMipSurface get their mips here, after the caches have been
    // reset, so the texture binds this needs are not judged against stale bindings.
    GenerateMipsForRenderedSurfaces();
    if (FramebufferGLES* framebuffer = m_ContextManager->GetCurrentFramebuffer())
    {
        framebuffer->Invalidate();
        // A framebuffer object can be deleted only in the context that made it, so deletions that
        // had to wait are carried out once a context has become current.
        framebuffer->ProcessDeferredDeletions();
    }
}

void GfxDeviceGLES::ResetStateFirstHalf()
{
    // Only raises a flag and makes no GL call, so this half does not depend on the state objects
    // or on a framebuffer.
    m_BuiltinMatricesDirty = true;
}

void GfxDeviceGLES::ResetStateSecondHalf()
{
    // The cache is dropped before the defaults are applied. In the other order a default that
    // matched a stale cached value could be left out.
    m_Api.Invalidate(m_ContextManager.get());
    if (m_States != nullptr)
        m_States->ResetToDefaults();
    // Forces the next SetScissorRect to issue its Enable again instead of trusting a flag from
    // before the reset.
    m_ScissorEnabled = false;
}

// Call this when something outside the device may have changed GL state: AfterPluginRender,
// HandleInvalidState and ReloadResources all do. It forgets what was cached, applies the defaults
// and sends the stored viewport again. The scissor rectangle is not sent again, so scissoring
// stays off until the next SetScissorRect.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    if (m_ContextManager == nullptr)
        return;
    m_BuiltinMatricesDirty = true;
    ResetStateFirstHalf();
    ResetStateSecondHalf();
    // Written directly and followed by ApplyFrontFace, because SetOddNegativeScale returns early
    // when the value is unchanged and would then leave a front face set by foreign code in place.
    m_WindingFlip = false;
    ApplyFrontFace();
    if (FramebufferGLES* framebuffer = m_ContextManager->GetCurrentFramebuffer())
    {
        framebuffer->Invalidate();
        framebuffer->SetViewport(m_Viewport);
    }
}

void GfxDeviceGLES::BeforePluginRender()
{
    // Brings the framebuffer up to date with the requested targets, so the plug-in draws into the
    // targets the engine has chosen and not into those bound earlier.
    if (FramebufferGLES* framebuffer = CurrentFramebuffer())
        framebuffer->Prepare();
    m_Api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "", __LINE__);
}

void GfxDeviceGLES::AfterPluginRender()
{
    m_Api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "", __LINE__);
    // The plug-in may have changed bindings and state behind the cache, so nothing remembered from
    // before its call can be relied on.
    InvalidateState();
}

// --- targets, clear, viewport ----------------------------------------------------------

void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    ASSERT_GFX_RENDER_THREAD();
    if (FramebufferGLES* framebuffer = CurrentFramebuffer())
    {
        framebuffer->SetTargets(setup);
        // Choosing new targets resets the stored viewport to their full size; a viewport set for
        // the earlier targets does not carry over.
        m_Viewport = RectInt{0, 0, framebuffer->GetTargetWidth(), framebuffer->GetTargetHeight()};
    }
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    FramebufferGLES* framebuffer = CurrentFramebuffer();
    // An index outside 0 to kMaxColorRenderTargets - 1 gives null, the same answer as when the
    // current context has no framebuffer record.
    return framebuffer != nullptr && index >= 0 && index < kMaxColorRenderTargets ? framebuffer->GetActiveColor(index)
                                                                                  : nullptr;
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    FramebufferGLES* framebuffer = CurrentFramebuffer();
    return framebuffer != nullptr ? framebuffer->GetActiveDepth() : nullptr;
}

int GfxDeviceGLES::GetActiveRenderTargetCount()
{
    FramebufferGLES* framebuffer = CurrentFramebuffer();
    return framebuffer != nullptr ? framebuffer->GetActiveColorCount() : 0;
}

void GfxDeviceGLES::Clear(int clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    ASSERT_GFX_RENDER_THREAD();
    FramebufferGLES* framebuffer = CurrentFramebuffer();
    if (framebuffer == nullptr)
        return;
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    framebuffer->Clear(clearFlags, rgba, depth, stencil);
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    ASSERT_GFX_RENDER_THREAD();
    // Stored even when there is no framebuffer to receive it. InvalidateState sends this rectangle
    // again after a reset, so it has to follow each change.
    m_Viewport = rect;
    if (FramebufferGLES* framebuffer = CurrentFramebuffer())
        framebuffer->SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    ASSERT_GFX_RENDER_THREAD();
    FramebufferGLES* framebuffer = CurrentFramebuffer();
    if (framebuffer == nullptr)
        return;
    // The flag spares a GL call for each rectangle: the test is enabled on the first one, and
    // later ones only move it until DisableScissor or a state reset clears the flag.
    if (!m_ScissorEnabled)
    {
        m_Api.Enable(kGLCapScissorTest);
        m_ScissorEnabled = true;
    }
    m_ScissorRect = rect;
    framebuffer->SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    ASSERT_GFX_RENDER_THREAD();
    if (!m_ScissorEnabled)
        return;
    m_Api.Disable(kGLCapScissorTest);
    m_ScissorEnabled = false;
}

// --- state objects ----------------------------------------------------------------------------

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    // m_States exists only after Init has come far enough, so an earlier request is answered by
    // the base class.
    return m_States != nullptr ? m_States->CreateBlend(state) : NullGfxDevice::CreateBlendState(state);
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return m_States != nullptr ? m_States->CreateDepth(state) : NullGfxDevice::CreateDepthState(state);
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return m_States != nullptr ? m_States->CreateStencil(state) : NullGfxDevice::CreateStencilState(state);
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return m_States != nullptr ? m_States->CreateRaster(state) : NullGfxDevice::CreateRasterState(state);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    ASSERT_GFX_RENDER_THREAD();
    if (m_States == nullptr || state == nullptr)
        return;
    // The cast is unchecked, so `state` has to be one that this device's m_States made.
    const auto* blend = static_cast<const DeviceBlendStateGLES*>(state);
    FramebufferGLES* framebuffer = CurrentFramebuffer();
    const RenderSurfaceBase* color0 = framebuffer != nullptr ? framebuffer->GetActiveColor(0) : nullptr;
    // A depth-only target has a colour surface that stands for no buffer. The caller's blend state
    // is then kept but its colour writes are masked off. Only target 0 is looked at, both here and
    // in the next test.
    if (color0 != nullptr && !HasGpuObject(color0))
        blend = m_States->WithColorMask(blend, 0);
    else if (blend->sourceState.renderTarget[0].writeMask == 0)
        blend = m_States->GetNoColorOutputBlend();
    // The number of active colour targets goes along, because the blend state describes several
    // targets and only the attached ones matter.
    m_States->ApplyBlend(blend, GetActiveRenderTargetCount());
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    ASSERT_GFX_RENDER_THREAD();
    if (m_States == nullptr || state == nullptr)
        return;
    const auto* depth = static_cast<const DeviceDepthStateGLES*>(state);
    FramebufferGLES* framebuffer = CurrentFramebuffer();
    // The active depth surface may stand for no buffer, for instance when it was created with
    // format 0. The default depth state then takes the place of the requested one.
    if (framebuffer != nullptr && !HasGpuObject(framebuffer->GetActiveDepth()))
        depth = m_States->GetDefaultDepth();
    m_States->ApplyDepth(depth);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    ASSERT_GFX_RENDER_THREAD();
    if (m_States != nullptr && state != nullptr)
        m_States->ApplyStencil(static_cast<const DeviceStencilStateGLES*>(state), stencilRef);
}

void GfxDeviceGLES::SetStencilRef(int stencilRef)
{
    // GL takes the stencil reference together with the comparison function and mask, so it cannot
    // be changed alone. The base stores the value, and the current stencil state is then applied
    // again with it. Before any stencil state is set, only the stored value changes.
    NullGfxDevice::SetStencilRef(stencilRef);
    // The current stencil state takes the new reference.
    if (m_States != nullptr && m_States->GetCurrentStencil() != nullptr)
        m_States->ApplyStencil(m_States->GetCurrentStencil(), stencilRef);
}

void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Advanced blend equations without the coherent variant do not order overlapping draws on
    // their own, so a barrier is needed between them. Coherent hardware, or hardware without
    // advanced blending, needs none.
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.gl.glBlendBarrier != nullptr)
        m_Api.gl.glBlendBarrier();
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    ASSERT_GFX_RENDER_THREAD();
    if (m_States == nullptr)
        return;
    // Null means the raster state applied last. SetForceCullMode uses this to bring in its new
    // mode without knowing which state is set; before any state was applied there is nothing to
    // do.
    const auto* raster =
        state != nullptr ? static_cast<const DeviceRasterStateGLES*>(state) : m_States->GetCurrentRaster();
    if (raster == nullptr)
        return;
    // Works on a copy, since the state object may be in use elsewhere and must keep its own
    // description.
    GfxRasterState description = raster->sourceState;
    bool changed = false;
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
    {
        // The sum is made in float and then cut towards zero: a global bias of 1.5 with a state
        // bias of 2 gives int(3.5) = 3. The slope bias below stays a float and is not cut.
        description.depthBias = int(m_GlobalDepthBias + float(description.depthBias));
        description.slopeScaledDepthBias += m_GlobalSlopeDepthBias;
        changed = true;
    }
    // -1 means that no cull mode is forced; any other value replaces the mode of the state.
    if (m_ForceCullMode != -1)
    {
        description.cullMode = m_ForceCullMode;
        changed = true;
    }
    // A changed description needs a state object of its own. Without overrides the caller's object
    // is applied as it is, which saves the lookup.
    if (changed)
        raster = m_States->CreateRaster(description);
    m_States->ApplyRaster(raster);
}

void GfxDeviceGLES::SetForceCullMode(int mode)
{
    if (mode == m_ForceCullMode)
        return;
    m_ForceCullMode = mode;
    SetRasterState(nullptr);
}

// Render targets are never drawn flipped on this device (a texture's row 0 is
// its bottom row, as in the back buffer): the request leaves the projection,
// its flag and "_ProjectionParams" as they are.
void GfxDeviceGLES::SetInvertProjectionMatrix(bool) {}

void GfxDeviceGLES::ApplyFrontFace()
{
    // Two independent flags can each reverse the winding, so two reversals cancel out. Both false
    // gives GL_CW, exactly one true gives GL_CCW, and both true gives GL_CW again.
    if (m_Api.gl.glFrontFace != nullptr)
        m_Api.gl.glFrontFace(m_WindingFlip == GetUserBackfaceMode() ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (enable == m_UserBackfaceMode)
        return;
    m_UserBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetOddNegativeScale(bool oddNegativeScale)
{
    // The front face depends only on this flag and the user's backface mode, so an unchanged value
    // needs no GL call.
    if (oddNegativeScale == m_WindingFlip)
        return;
    m_WindingFlip = oddNegativeScale;
    ApplyFrontFace();
}

// GL clears obey the colour, depth and stencil write masks. A mask left behind by an earlier draw
// would block the clear, so each buffer about to be cleared first gets a state that lets it be
// written. Buffers that are not to be cleared keep their state.
void GfxDeviceGLES::ApplyClearStates(bool color, bool depth, bool stencil)
{
    if (m_States == nullptr)
        return;
    // 15 sets the four lowest bits of the mask, one for each colour channel.
    if (color)
        m_States->ApplyBlend(m_States->WithColorMask(nullptr, 15), GetActiveRenderTargetCount());
    if (depth)
        m_States->ApplyDepth(m_States->WithDepthWrite(nullptr, true));
    // 255 opens all eight stencil bits. A negative stored reference is raised to 0 before it goes
    // to GL; others pass unchanged.
    if (stencil)
        m_States->ApplyStencil(m_States->WithStencilWriteMask(nullptr, 255),
                               std::max(0, m_States->GetStencilReference()));
}

// --- render surfaces -----------------------------------------------------------------------

bool GfxDeviceGLES::CreateSurfaceStorage(RenderSurfaceGLES* surface, FormatGLES format)
{
    // Shared by colour and depth surfaces. Borrowed storage and surfaces without a GPU object
    // return true early, with nothing allocated. The rest get either storage in their texture or a
    // renderbuffer, and the texture record is filled to match, because the copy and mip code reads
    // its size, target and mip count later.
    const GraphicsCaps& caps = GetGraphicsCaps();
    surface->format = format;
    // The counter starts at 1 for this surface. AliasRenderSurfacePlatform raises it and
    // DestroyRenderSurfacePlatform lowers it; a surface that arrives with a counter keeps it.
    if (surface->storageRefCount == nullptr)
        surface->storageRefCount = new std::int32_t(1);
    // With a limit of 4, a request for 8 samples becomes 4 and a request for 0 becomes 1. The
    // inner max keeps the upper bound at 1 or more even when the limit is reported as 0, since
    // std::clamp needs its bounds in order.
    surface->samples = std::clamp(surface->samples, 1, std::max(1, caps.gles.maxSamples));
    // The owner of borrowed storage names its GL objects itself.
    if ((surface->flags & kSurfaceFlagBorrowedStorage) != 0)
        return true;
    if (surface->width <= 0 || surface->height <= 0)
    {
        ErrorStringFormat("OpenGL ES: a render surface of %d x %d cannot be created", surface->width, surface->height);
        return false;
    }
    const int dimension = surface->dim;
    const std::uint32_t target = m_Api.GetTranslation().GetTextureTarget(dimension);
    TextureRecordGLES* record = nullptr;
    // Only a surface with a texture id and no renderbuffer gets a record. For the others the null
    // record leads to the renderbuffer path below.
    if (surface->textureID != 0 && surface->renderbuffer == 0)
        record = GetOrCreateTextureRecordGLES(m_Api, surface->textureID, target);
    if (record != nullptr)
        record->format = format;
    // Comes after the record's format is stored, so the texture id of such a surface still knows
    // its format although no storage is made.
    if (!HasGpuObject(surface))
        return true;

    const FormatDescGLES& desc = m_Api.GetTranslation().GetFormatDesc(format);
    // Multisampled surfaces render into renderbuffers (resolved into their
    // texture) unless the GPU resolves on its own.
    const bool useTexture = record != nullptr && record->name != 0 && target != kGLInvalidEnum &&
                            (surface->samples <= 1 || caps.hasMultiSampleAutoResolve);
    if (useTexture)
    {
        record->internalFormat = desc.internalFormat;
        const bool mipmapped = (surface->flags & kSurfaceFlagMipmapped) != 0;
        // Only dimensions 3, 5 and 6 use the surface's depth, and they need at least 1. All others
        // are made with a depth of 1.
        const int depth = dimension == 3 || dimension == 5 || dimension == 6 ? std::max(1, surface->depth) : 1;
        int mips = 1;
        // Counts halvings of the largest side down to 1: a 256 x 64 surface gives 1 + 8 = 9
        // levels. Depth takes part for dimension 3 only, because the layers of an array are not
        // halved from level to level.
        if (mipmapped)
            for (int size = std::max({surface->width, surface->height, dimension == 3 ? depth : 1}); size > 1;
                 size >>= 1)
                ++mips;
        m_Api.ActivateTextureUnit(0);
        // Keeps the count that the storage call returns, not the one asked for; CopyTexture and
        // the mip range checks go by this value.
        record->mipCount = std::uint32_t(
            m_Api.CreateTextureStorage(record->name, target, format, mips, surface->width, surface->height, depth));
        record->width = std::uint32_t(surface->width);
        record->height = std::uint32_t(surface->height);
        // A cube (dimension 4) is recorded with a depth of 6, one for each face. CopyTexture and
        // CopyTextureElement read this field as the number of elements.
        record->depth = std::uint32_t(dimension == 4 ? 6 : depth);
        if (dimension == 2)
        {
            TextureBindingGuardGLES bind(m_Api, record->name, target);
            m_Api.SetTextureSamplerState(target, 1, 1, 0, false, 1, 0.0f, 0);
        }
        // Makes sampling return the result of a comparison instead of the stored depth. With
        // GL_LEQUAL a reference of 0.4 against a stored 0.5 passes and one of 0.6 fails. Limited
        // to single-sampled depth surfaces that ask for it.
        if (!surface->colorSurface && (surface->flags & kSurfaceFlagShadowCompare) && surface->samples < 2)
        {
            TextureBindingGuardGLES bind(m_Api, record->name, target);
            m_Api.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            m_Api.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        return true;
    }
    // A renderbuffer that the surface already has is kept and not allocated a second time.
    if (surface->renderbuffer == 0)
        surface->renderbuffer = m_Api.CreateRenderbuffer(surface->samples, format, surface->width, surface->height);
    // Without packed depth-stencil support, one renderbuffer cannot hold both parts. The stencil
    // part gets its own, with the same size and sample count as the depth part so that both fit
    // the same framebuffer.
    if (!caps.gles.hasPackedDepthStencil && !caps.gles.hasNoDepthCubeMaps && desc.IsDepthStencil())
        surface->stencilRenderbuffer = m_Api.CreateRenderbuffer(surface->samples, 37, surface->width, surface->height);
    return true;
}

bool GfxDeviceGLES::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    if (m_ContextManager == nullptr || surface == nullptr)
        return false;
    // A depth-only texture (depth and shadow-map formats) has a colour
    // surface that stands for no buffer: there is nothing to make.
    if (!HasGpuObject(surface))
        return true;
    // The sRGB flag takes part in choosing the row, so the same engine format can lead to two
    // different GL formats.
    const FormatGLES row =
        m_Api.GetTranslation().GetFormatForRenderTexture(format, (surface->flags & kSurfaceFlagSRGB) != 0);
    OMBRA_REPORT_RETURN_IF(row <= 0, false, kModeError, "OpenGL ES: render texture format %d has no GL form", format);
    return CreateSurfaceStorage(static_cast<RenderSurfaceGLES*>(surface), row);
}

bool GfxDeviceGLES::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    if (m_ContextManager == nullptr || surface == nullptr)
        return false;
    auto* gles = static_cast<RenderSurfaceGLES*>(surface);
    // Format 0 is a valid request and not an error. The flag makes CreateSurfaceStorage return
    // true before it allocates anything, after the counter has been set up.
    if (format == 0)
        gles->flags |= kSurfaceFlagNoGpuObject;  // no depth buffer
    const FormatGLES row = m_Api.GetTranslation().GetFormatForDepth(format);
    // An unknown format has no storage to make: attached, the surface would
    // leave the target's framebuffer incomplete and every draw into it lost.
    if (format != 0 && row <= 0)
    {
        // Marked as having no GPU object even though the call fails, so code that still meets the
        // surface treats its depth as absent.
        gles->flags |= kSurfaceFlagNoGpuObject;
        ErrorStringFormat("OpenGL ES: depth buffer format %d has no GL form", format);
        return false;
    }
    return CreateSurfaceStorage(gles, row);
}

// First drops the pointers to the surface that the device holds, then deals with its storage.
// There are three outcomes: borrowed storage is only forgotten, shared storage loses one user, and
// the last user deletes the GL objects. The surface structure itself is not deleted here.
void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    auto* gles = static_cast<RenderSurfaceGLES*>(surface);
    if (gles == nullptr || m_ContextManager == nullptr)
        return;
    m_ContextManager->ForgetSurface(gles);
    // The pending list holds plain pointers. One left behind would be read by
    // GenerateMipsForRenderedSurfaces after the surface is gone.
    m_PendingMips.erase(std::remove(m_PendingMips.begin(), m_PendingMips.end(), surface), m_PendingMips.end());
    if (FramebufferGLES* framebuffer = CurrentFramebuffer())
        framebuffer->OnSurfaceDestroyed(gles);
    // Borrowed storage stays with its owner: the device only forgets it.
    if ((gles->flags & kSurfaceFlagBorrowedStorage) != 0)
    {
        delete gles->storageRefCount;
        gles->storageRefCount = nullptr;
        // Only the record goes. The GL texture behind it belongs to whoever lent the storage and
        // must not be deleted here.
        if (gles->textureID != 0)
            EraseTextureRecordGLES(gles->textureID);
        gles->renderbuffer = 0;
        gles->stencilRenderbuffer = 0;
        return;
    }
    // Release the storage when this was its last user.
    const bool last = gles->storageRefCount == nullptr || --*gles->storageRefCount <= 0;
    if (last)
    {
        delete gles->storageRefCount;
        gles->storageRefCount = nullptr;
        if (gles->textureID != 0)
            DeleteTexture(gles->textureID);
        m_Api.DeleteRenderbuffer(gles->renderbuffer);
        m_Api.DeleteRenderbuffer(gles->stencilRenderbuffer);
    }
    else if (gles->textureID != 0)
    {
        // Other surfaces still use the GL texture through records copied by
        // AliasRenderSurfacePlatform, so just this id's record is removed.
        EraseTextureRecordGLES(gles->textureID);
    }
    gles->renderbuffer = 0;
    gles->stencilRenderbuffer = 0;
}

// Makes the surface a further user of storage that already exists. It must already carry the
// source's counter pointer: raising the shared counter is what stops the first destroy from
// deleting storage that the other still uses.
void GfxDeviceGLES::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID sourceTexture)
{
    auto* gles = static_cast<RenderSurfaceGLES*>(surface);
    if (gles == nullptr)
        return;
    if (gles->storageRefCount != nullptr)
        ++*gles->storageRefCount;
    if (sourceTexture != 0 && gles->textureID != 0)
        if (const TextureRecordGLES* source = FindTextureRecordGLES(sourceTexture))
        {
            TextureRecordGLES* copy = GetOrCreateTextureRecordGLES(m_Api, gles->textureID);
            // The copy gives both ids the same GL texture name, along with its size, format and
            // mip count. From then on each id has its own record, and later changes to one record
            // do not reach the other.
            if (copy != nullptr)
                *copy = *source;
        }
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    auto* from = static_cast<RenderSurfaceGLES*>(source.object);
    auto* to = static_cast<RenderSurfaceGLES*>(destination.object);
    // The source is read through its renderbuffer and the destination written through its texture,
    // so both must be colour surfaces and, as tested below, have exactly those objects.
    if (from == nullptr || to == nullptr || !from->colorSurface || !to->colorSurface)
    {
        WarningStringFormat("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const TextureRecordGLES* record = FindTextureRecordGLES(to->textureID);
    FramebufferGLES* framebuffer = CurrentFramebuffer();
    if (record == nullptr || record->name == 0 || from->renderbuffer == 0 || framebuffer == nullptr)
    {
        WarningStringFormat("RenderTexture: Resolving NULL buffers.");
        return;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Without multisampling there is nothing to resolve, and a GPU that resolves on its own has
    // already put the result into the texture.
    if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve)
        return;
    framebuffer->Prepare();
    RenderTargetSetup sourceSetup;
    sourceSetup.color[0] = from;
    sourceSetup.colorCount = 1;
    sourceSetup.cubemapFace = -1;
    // The source gets a framebuffer with a single colour attachment and no depth, looked up or
    // made for this setup, so the engine's current targets are not used for the read.
    const ContextObjectGLES sourceFramebuffer = framebuffer->GetOrCreateFramebuffer(sourceSetup);
    const ContextObjectGLES destinationFramebuffer = framebuffer->GetFramebufferForColorSurface(to);
    // One width and height serves both sides, because a multisample resolve cannot scale. The size
    // is the destination's.
    m_Api.BlitFramebufferSameSize(sourceFramebuffer, 3, destinationFramebuffer, to->width, to->height, 0);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& surface)
{
    RenderSurfaceBase* record = surface.object;
    FramebufferGLES* framebuffer = CurrentFramebuffer();
    if (record == nullptr || framebuffer == nullptr)
        return;
    // Looks at the requested setup, which may not have been bound yet, so a surface just chosen as
    // a target already counts as in use.
    const RenderTargetSetup& requested = framebuffer->GetRequestedSetup();
    bool inUse = requested.depth == record;
    for (int i = 0; i < std::clamp(requested.colorCount, 0, kMaxColorRenderTargets); ++i)
        inUse |= requested.color[i] == record;
    // Store action 1 is set only for a surface in use on a context that can invalidate
    // framebuffers. Otherwise it goes back to 0, which also overwrites an earlier value. Load
    // action 2 is set in either case.
    record->storeAction = inUse && GetGraphicsCaps().gles.hasInvalidateFramebuffer ? 1 : 0;
    record->loadAction = 2;
}

void GfxDeviceGLES::GenerateRenderSurfaceMips(RenderSurfaceHandle surface)
{
    if (surface.object == nullptr)
        return;
    // A surface that has only a renderbuffer has no texture record and is passed over.
    if (const TextureRecordGLES* record = FindTextureRecordGLES(surface.object->textureID); record && record->name)
        m_Api.GenerateMipmap(record->name, record->target);
}

void GfxDeviceGLES::GenerateMipsForRenderedSurfaces()
{
    for (RenderSurfaceBase* surface : m_PendingMips)
        if (const TextureRecordGLES* record = FindTextureRecordGLES(surface->textureID); record && record->name)
            m_Api.GenerateMipmap(record->name, record->target);
    // Emptied even when some entries had no texture, so a surface without one is not tried again
    // each time.
    m_PendingMips.clear();
}

void GfxDeviceGLES::AddPendingMipSurface(RenderSurfaceBase* surface)
{
    // Rendering into a surface several times still leads to one mip generation. The list keeps the
    // pointer, so the surface has to stay alive or be taken out by DestroyRenderSurfacePlatform.
    if (std::find(m_PendingMips.begin(), m_PendingMips.end(), surface) == m_PendingMips.end())
        m_PendingMips.push_back(surface);
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
}

// --- textures ---------------------------------------------------------------------------------

TextureRecordGLES* GfxDeviceGLES::PrepareUpload(TextureID texture, int dimension)
{
    // Common first step of the whole-texture uploads. Returns a record whose GL texture has the
    // right target, or null when the device is not started or the context has no such target, in
    // which case callers upload nothing.
    if (m_ContextManager == nullptr)
        return nullptr;
    const std::uint32_t target = m_Api.GetTranslation().GetTextureTarget(dimension);
    OMBRA_REPORT_RETURN_IF(target == kGLInvalidEnum, nullptr, kModeError,
                           "OpenGL ES: textures of dimension %d are not supported by this context", dimension);
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(m_Api, texture, target);
    // GL fixes the target of a texture name at its first bind: a name used as 2D cannot become a
    // cube later. A new name is therefore needed, and the old texture with its contents is
    // deleted.
    if (record != nullptr && record->target != target)
    {
        // The id names a texture of another dimension now: start a new GL texture.
        m_Api.DeleteTexture(record->name);
        record->name = m_Api.GenTexture();
        record->target = target;
    }
    // A shader may have written the texture: the upload must come after that
    // write, so the texture-update barrier is issued now, not at the next draw.
    if (record != nullptr)
        SyncBarrier(kBarrierTextureUpdateGLES, record->lastWriteStamp);
    return record;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimensionValue dimension, const std::uint8_t* data,
                                    int dataSize, int width, int height, TextureFormatValue format, int mipCount,
                                    std::uint32_t uploadFlags, int lightmapFormat, int colorSpace)
{
    // Anything other than dimension 4 is uploaded as a plain 2D texture. Null data counts as 0
    // bytes whatever dataSize says, and a negative dataSize also becomes 0; cast directly to
    // unsigned, -1 would turn into an enormous length.
    if (TextureRecordGLES* record = PrepareUpload(texture, dimension == 4 ? 4 : 2))
        UploadTextureLevelsGLES(m_Api, *record, format, data,
                                data != nullptr ? std::uint64_t(std::max(dataSize, 0)) : 0, 0, width, height, 1, 1,
                                mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, int dataSize, int mipLevel,
                                           int x, int y, int width, int height, TextureFormatValue format,
                                           int colorSpace)
{
    // Looks the record up without creating one: a part can only replace contents of a texture that
    // already exists, so an unknown id is ignored.
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr || record->name == 0)
        return;
    UploadTextureSubRegion2DGLES(m_Api, *record, format, data, std::uint64_t(std::max(dataSize, 0)), mipLevel, x, y,
                                 width, height, colorSpace);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const std::uint8_t* data, int dataSize, int faceDataSize,
                                      int size, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags,
                                      int colorSpace)
{
    ASSERT_GFX_RENDER_THREAD();
    // Six square faces lie one after another in `data`, faceDataSize bytes apart, each with its
    // own mip chain.
    if (TextureRecordGLES* record = PrepareUpload(texture, 4))
        UploadTextureLevelsGLES(m_Api, *record, format, data, std::uint64_t(std::max(dataSize, 0)),
                                std::uint64_t(std::max(faceDataSize, 0)), size, size, 1, 6, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const std::uint8_t* data, int dataSize, int width, int height,
                                    int depth, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags)
{
    if (TextureRecordGLES* record = PrepareUpload(texture, 3))
        UploadTextureLevelsGLES(m_Api, *record, format, data, std::uint64_t(std::max(dataSize, 0)), 0, width, height,
                                depth, 1, mipCount, 0);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint64_t elementSize,
                                         int width, int height, int depth, TextureFormatValue format, int mipCount,
                                         std::uint32_t uploadFlags, int colorSpace)
{
    // The total is computed in 64 bits from the size of one element: 3 elements of 4096 bytes give
    // 12288. A negative depth counts as 0 bytes.
    if (TextureRecordGLES* record = PrepareUpload(texture, 5))
        UploadTextureLevelsGLES(m_Api, *record, format, data, elementSize * std::uint64_t(std::max(depth, 0)),
                                elementSize, width, height, depth, depth, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::uint64_t faceSize,
                                           int size, int cubeCount, TextureFormatValue format, int mipCount,
                                           std::uint32_t uploadFlags, int colorSpace)
{
    // GL counts a cube array in faces and not in cubes: 2 cubes are 12 layers, and with 1024 bytes
    // for each face the data spans 12288 bytes.
    const int layers = std::max(cubeCount, 0) * 6;
    if (TextureRecordGLES* record = PrepareUpload(texture, 6))
        UploadTextureLevelsGLES(m_Api, *record, format, data, faceSize * std::uint64_t(layers), faceSize, size, size,
                                layers, layers, mipCount, colorSpace);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    ASSERT_GFX_RENDER_THREAD();
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    // The name is saved because the record is freed before the GL texture is deleted.
    // Unregistering comes first, so a lookup can no longer return the freed record.
    std::uint32_t name = record->name;
    TextureIdMap::Unregister(texture);
    delete record;
    m_Api.DeleteTexture(name);
    // Ids without sparse storage are simply not in this map, so erasing is harmless for ordinary
    // textures.
    m_SparseTextures.erase(texture);
}

// Returns the tile size packed into one value. A tile of 1 x 1 is the answer for "no sparse
// storage" and is what each failing path returns, so callers must check for it before they upload
// tiles.
std::uint64_t GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, TextureFormatValue format,
                                                 int mipCount, int colorSpace)
{
    ASSERT_GFX_RENDER_THREAD();
    constexpr std::uint64_t kNoSparseStorage = MakeSparseTileSize(1, 1);
    // Forgotten before anything can fail, so an unsuccessful call does not leave the description
    // of the earlier texture behind.
    m_SparseTextures.erase(texture);
    // Without the extension the page entry points are missing: nothing is
    // asked of GL.
    if (!GetGraphicsCaps().hasSparseTextures || m_ContextManager == nullptr)
        return kNoSparseStorage;
    OMBRA_REPORT_RETURN_IF(width <= 0 || height <= 0 || mipCount <= 0, kNoSparseStorage, kModeError,
                           "OpenGL ES: a sparse texture of %d x %d with %d mips cannot be made", width, height,
                           mipCount);
    const TextureRecordGLES* existing = FindTextureRecordGLES(texture);
    // Has to be found out before PrepareUpload, which makes a record where there was none;
    // afterwards an old texture and a new one could not be told apart.
    const bool hadTexture = existing != nullptr && existing->name != 0;
    TextureRecordGLES* record = PrepareUpload(texture, 2);
    if (record == nullptr)
        return kNoSparseStorage;
    // Sparse storage is immutable: an id that had a GL texture starts a new one.
    if (hadTexture)
    {
        m_Api.DeleteTexture(record->name);
        record->name = m_Api.GenTexture();
    }
    SparseTextureInfoGLES info;
    info.width = width;
    info.height = height;
    info.format = m_Api.GetTranslation().GetFormat(format, colorSpace == 1);
    info.textureFormat = format;
    record->format = info.format;
    record->width = std::uint32_t(width);
    record->height = std::uint32_t(height);
    record->depth = 1;
    record->mipCount = std::uint32_t(mipCount);
    m_Api.ActivateTextureUnit(0);
    m_Api.BindTextureOnActiveUnit(record->name, GL_TEXTURE_2D);
    // Also fills in the tile size and the number of levels that have separate pages;
    // UploadSparseTextureTile depends on all three.
    if (!m_Api.CreateSparseTexture(GL_TEXTURE_2D, info.format, mipCount, width, height, info.tileWidth, info.tileHeight,
                                   info.sparseLevels))
    {
        // No storage: the id keeps neither a record nor a GL texture.
        DeleteTexture(texture);
        return kNoSparseStorage;
    }
    // Entered only when storage exists, so finding an id in this map is enough for the tile upload
    // to know it may go ahead.
    m_SparseTextures[texture] = info;
    return MakeSparseTileSize(std::uint32_t(info.tileWidth), std::uint32_t(info.tileHeight));
}

// Fills or empties one tile. With data, the pages are committed and the pixels written; with null
// data, the pages are given back and nothing is written.
void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                            const std::uint8_t* data, int dataSize)
{
    ASSERT_GFX_RENDER_THREAD();
    const auto found = m_SparseTextures.find(texture);
    if (found == m_SparseTextures.end())
        return;
    const SparseTextureInfoGLES& info = found->second;
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr || record->name == 0)
        return;
    const bool mipInside = mipLevel >= 0 && mipLevel < int(record->mipCount);
    // A level is never smaller than 1: a width of 1024 gives 128 at mip 3 and 1 at mip 10 or
    // beyond. For a mip outside the texture the size stays 0, and the shift is not carried out.
    const std::int64_t levelWidth = mipInside ? std::max(1, info.width >> mipLevel) : 0;
    const std::int64_t levelHeight = mipInside ? std::max(1, info.height >> mipLevel) : 0;
    // Multiplied in 64 bits, so a very large tile index is caught by the range check below instead
    // of wrapping round to a position that looks valid.
    const std::int64_t x = std::int64_t(tileX) * info.tileWidth;
    const std::int64_t y = std::int64_t(tileY) * info.tileHeight;
    // A tile outside the level would commit pages the texture does not have.
    OMBRA_REPORT_RETURN_IF(
        !mipInside || tileX < 0 || tileY < 0 || x >= levelWidth || y >= levelHeight, , kModeError,
        "OpenGL ES: sparse texture tile (%d, %d) of mip %d is outside the texture (%d x %d, %u mips)", tileX, tileY,
        mipLevel, info.width, info.height, record->mipCount);
    // The tile's pixels, clipped to the level; a short tile touches no page.
    const int width = int(std::min<std::int64_t>(info.tileWidth, levelWidth - x));
    const int height = int(std::min<std::int64_t>(info.tileHeight, levelHeight - y));
    const std::uint64_t bytes = data != nullptr ? CalculateImageSize(width, height, info.textureFormat) : 0;
    // The size needed is that of the clipped tile, so an edge tile may bring less data than a full
    // one. For null data it is 0 and the check passes.
    OMBRA_REPORT_RETURN_IF(bytes > std::uint64_t(std::max(dataSize, 0)), , kModeError,
                           "OpenGL ES: sparse texture tile upload needs %llu bytes, %d given",
                           static_cast<unsigned long long>(bytes), dataSize);
    m_Api.ActivateTextureUnit(0);
    m_Api.BindTextureOnActiveUnit(record->name, GL_TEXTURE_2D);
    // Committing comes before the upload, because writes to pages without memory are lost. Levels
    // from sparseLevels on have no pages of their own to commit and are only written.
    if (mipLevel < info.sparseLevels)
        m_Api.CommitTexturePages(GL_TEXTURE_2D, mipLevel, int(x), int(y), 0, info.tileWidth, info.tileHeight, 1,
                                 data != nullptr);
    if (data != nullptr)
        m_Api.UploadTextureSubRegion(record->name, GL_TEXTURE_2D, info.format, mipLevel, int(x), int(y), 0, width,
                                     height, 1, std::size_t(bytes), data);
}

void GfxDeviceGLES::BindShellFramebuffer(std::uint32_t target, std::uint32_t framebuffer, void* context)
{
    OMBRA_REPORT_RETURN_IF(target != GL_FRAMEBUFFER && target != GL_DRAW_FRAMEBUFFER && target != GL_READ_FRAMEBUFFER, ,
                           kModeError, "OpenGL ES: 0x%X is not a framebuffer target", target);
    // A null context stands for whichever context is current on the calling thread.
    void* owner = context != nullptr ? context : GetCurrentNativeContextGLES();
    // The API object's cache describes one context only. A bind made in another goes straight to
    // GL and leaves the cache alone; going through it would record a binding that its own context
    // does not have.
    if (owner != m_Api.GetCurrentContext())
    {
        m_Api.gl.glBindFramebuffer(target, framebuffer);
        return;
    }
    const ContextObjectGLES object{framebuffer, owner};
    // GL_FRAMEBUFFER means both bindings, so it passes this test and the next one: slot 0 takes
    // the draw framebuffer and slot 1 the read framebuffer. Each of the narrower targets passes
    // just one.
    if (target != GL_READ_FRAMEBUFFER)
        m_Api.BindFramebuffer(0, object);
    if (target != GL_DRAW_FRAMEBUFFER)
        m_Api.BindFramebuffer(1, object);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture,
                                          TextureDimensionValue dimension)
{
    if (TextureRecordGLES* record = GetOrCreateTextureRecordGLES(m_Api, texture))
    {
        // The GL texture was made elsewhere and only its name is taken over. The record's size,
        // format and mip count are not set here.
        record->name = std::uint32_t(nativeTexture);
        record->target = m_Api.GetTextureTarget(dimension, record->name);
    }
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // Removes the record without deleting the GL texture, which remains with the code that
    // registered it. DeleteTexture would destroy both.
    EraseTextureRecordGLES(texture);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimensionValue dimension, int filterMode, int wrapMode,
                                     int anisoLevel, float mipBias, bool hasMipMap, int colorSpace, int compareMode)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr || record->name == 0)
        return;
    // Filter mode 2 reads between mip levels, so a texture without mips falls back to mode 1.
    // Modes 0 and 1 pass through unchanged.
    const int filter = !hasMipMap && filterMode == 2 ? 1 : filterMode;
    TextureBindingGuardGLES bind(m_Api, record->name, record->target);
    m_Api.SetTextureSamplerState(record->target, filter, wrapMode, anisoLevel, hasMipMap, compareMode, mipBias,
                                 colorSpace == 1 ? 0 : 1);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    // The pointer carries the GL texture name as a number and must not be dereferenced: name 7
    // comes back as address 7.
    return record != nullptr ? reinterpret_cast<void*>(std::uintptr_t(record->name)) : nullptr;
}

// Finds both records and checks that a copy between them is possible, reporting the reason when it
// is not. `from` and `to` may have been written even on false, so callers use them only after
// true.
bool GfxDeviceGLES::FindCopyRecords(TextureID source, TextureID destination, const TextureRecordGLES*& from,
                                    const TextureRecordGLES*& to)
{
    from = FindTextureRecordGLES(source);
    to = FindTextureRecordGLES(destination);
    if (from == nullptr || from->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is "
                    "not created yet?");
        return false;
    }
    if (to == nullptr || to->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture "
                    "that is not created yet?");
        return false;
    }
    const FormatDescGLES& a = m_Api.GetTranslation().GetFormatDesc(from->format);
    const FormatDescGLES& b = m_Api.GetTranslation().GetFormatDesc(to->format);
    // A copy moves raw blocks and converts nothing. Formats therefore need blocks of the same size
    // but need not be equal.
    if (a.blockSize != b.blockSize)
    {
        ErrorStringFormat("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal "
                          "formats: src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                          int(a.internalFormat), int(a.blockSize), int(b.internalFormat), int(b.blockSize));
        return false;
    }
    return true;
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    ASSERT_GFX_RENDER_THREAD();
    const TextureRecordGLES* from = nullptr;
    const TextureRecordGLES* to = nullptr;
    if (!FindCopyRecords(source, destination, from, to))
        return;
    // The record's depth means slices for a volume and elements for other textures. A volume of
    // depth 16 is copied as 1 element of depth 16, an array of 4 as 4 elements of depth 1, and a
    // cube as 6 elements.
    const bool destination3D = to->target == GL_TEXTURE_3D;
    const int elements = destination3D ? 1 : int(from->depth);
    const int depth = destination3D ? int(from->depth) : 1;
    m_Api.CopyTextureImage(from->name, from->target, 0, 0, 0, 0, 0, to->name, to->target, 0, 0, 0, 0, 0, elements,
                           int(from->mipCount), int(from->width), int(from->height), depth);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int, TextureID destination,
                                       int destinationElement, int destinationMip, int)
{
    const TextureRecordGLES* from = nullptr;
    const TextureRecordGLES* to = nullptr;
    if (!FindCopyRecords(source, destination, from, to))
        return;
    // Checked up front because the shifts below use sourceMip as it comes, and shifting by a
    // negative count is undefined.
    OMBRA_REPORT_RETURN_IF(sourceMip < 0 || sourceMip >= int(from->mipCount) || destinationMip < 0 ||
                               destinationMip >= int(to->mipCount) || sourceElement < 0 ||
                               sourceElement >= int(from->depth) || destinationElement < 0 ||
                               destinationElement >= int(to->depth),
                           , kModeError, "Graphics.CopyTexture: element or mip level outside the texture");
    // The whole mip level is copied, with its size taken from the source: a 256 wide texture at
    // mip 2 gives 256 >> 2 = 64. The max keeps narrow textures at 1 instead of 0.
    m_Api.CopyTextureImage(from->name, from->target, sourceElement, sourceMip, 0, 0, 0, to->name, to->target,
                           destinationElement, destinationMip, 0, 0, 0, 1, 1,
                           std::max(1, int(from->width) >> sourceMip), std::max(1, int(from->height) >> sourceMip), 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                      int width, int height, TextureID destination, int destinationElement,
                                      int destinationMip, int destinationX, int destinationY, int, int)
{
    const TextureRecordGLES* from = nullptr;
    const TextureRecordGLES* to = nullptr;
    if (!FindCopyRecords(source, destination, from, to))
        return;
    // These sizes are computed before the mip levels are checked, so a negative level is raised to
    // 0 to keep the shift defined. The check below then rejects it.
    const int sourceWidth = std::max(1, int(from->width) >> std::max(sourceMip, 0));
    const int sourceHeight = std::max(1, int(from->height) >> std::max(sourceMip, 0));
    const int destinationWidth = std::max(1, int(to->width) >> std::max(destinationMip, 0));
    const int destinationHeight = std::max(1, int(to->height) >> std::max(destinationMip, 0));
    // A region may end exactly at the edge: on a level 64 wide, a start of 48 with a width of 16
    // passes and a width of 17 is refused. Nothing is clipped; a region that does not fit is not
    // copied at all.
    OMBRA_REPORT_RETURN_IF(sourceMip < 0 || sourceMip >= int(from->mipCount) || destinationMip < 0 ||
                               destinationMip >= int(to->mipCount) || width <= 0 || height <= 0 || sourceX < 0 ||
                               sourceY < 0 || destinationX < 0 || destinationY < 0 || sourceX + width > sourceWidth ||
                               sourceY + height > sourceHeight || destinationX + width > destinationWidth ||
                               destinationY + height > destinationHeight,
                           , kModeError, "Graphics.CopyTexture: region outside the source or destination texture");
    m_Api.CopyTextureImage(from->name, from->target, sourceElement, sourceMip, sourceX, sourceY, 0, to->name,
                           to->target, destinationElement, destinationMip, destinationX, destinationY, 0, 1, 1, width,
                           height, 1);
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    if (const TextureRecordGLES* record = FindTextureRecordGLES(texture); record != nullptr && name != nullptr)
        m_Api.SetDebugLabel(7, record->name, name);
}

// --- frames ------------------------------------------------------------------------------

void GfxDeviceGLES::BeginFrame()
{
    ASSERT_GFX_RENDER_THREAD();
    SetInsideFrame(true);
    if (FramebufferGLES* framebuffer = CurrentFramebuffer())
    {
        // Each frame starts on the back buffer with a viewport covering all of it, whatever
        // targets the previous frame ended with.
        framebuffer->SelectDefaultForNewFrame();
        m_Viewport = RectInt{0, 0, framebuffer->GetTargetWidth(), framebuffer->GetTargetHeight()};
    }
}

void GfxDeviceGLES::EndFrame()
{
    ASSERT_GFX_RENDER_THREAD();
    // Done while the frame's targets are still selected, before the buffer pool moves on to the
    // next frame.
    if (FramebufferGLES* framebuffer = CurrentFramebuffer())
        framebuffer->EndFrameInvalidate();

    if (m_Initialized)
        DataBufferPoolGLES::Get().EndFrame();
    SetInsideFrame(false);
}

void GfxDeviceGLES::PresentFrame()
{
    ASSERT_GFX_RENDER_THREAD();
    // The base class does its own end of the present first; the shell then shows the finished back
    // buffer.
    NullGfxDevice::PresentFrame();
    g_GLESShellHooks->PresentFrame();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    bool recreated = false;
    // False tells the caller that there is no usable context at present. Nothing is touched in
    // that case, since GL calls would have no context to act on.
    if (!g_GLESShellHooks->IsContextValid(recreated))
        return false;
    // Only a context made anew has lost its objects, so just that case pays for the reload. The
    // state is invalidated in both cases.
    if (recreated)
        ReloadResources();
    InvalidateState();
    return true;
}

void GfxDeviceGLES::Flush()
{
    m_Api.Submit(0);
}

void GfxDeviceGLES::FinishRendering()
{
    m_Api.Submit(1);
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    g_GLESShellHooks->MakeMainContextCurrent();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // Commands issued so far are submitted while the context is still current here; after the next
    // call this thread can no longer reach it.
    m_Api.Submit(0);
    g_GLESShellHooks->ClearCurrentContext();
}

void GfxDeviceGLES::ReloadResources()
{
    // The dynamic geometry buffer hands its storage back first, so the pool
    // destroys it with the rest instead of keeping names of the lost context.
    ReleaseDynamicVBO();
    // Asks first whether there is a pool, so a reload does not need one to have been used before.
    if (DataBufferPoolGLES::Exists())
        DataBufferPoolGLES::Get().DestroyAllBuffers();
    ReloadGraphicsResources(7);
    if (m_ContextManager != nullptr)
    {
        // Vertex arrays refer to buffers by name, and those buffers are gone, so the arrays cannot
        // be used again in the new context.
        m_ContextManager->DeleteVertexArrays(m_Api);
        // The master context is made current again before the baseline is
        // re-established, so the baseline has a default framebuffer to bind.
        SetActiveContext(kMasterContextKeyGLES);
    }
    InvalidateState();
}

// --- factory --------------------------------------------------------------------------------

GfxDevice* CreateGfxDeviceGLES(GfxDeviceRenderer renderer, GLProcResolverGLES resolver)
{
    // Stays at this value for a renderer that the switch does not list; Init then reports the
    // error and the result is null.
    int level = kGLContextLevelNone;
    switch (renderer)
    {
    case kGfxRendererOpenGLES20: level = kGLContextLevelES20; break;
    case kGfxRendererOpenGLES3x: level = kGLContextLevelES31AEP; break;
    case kGfxRendererOpenGLCore: level = kGLContextLevelGL45; break;
    default: break;
    }
    // The shell may ask for a lower ES version than the highest. Values 2 to 5 map to the level
    // one below them, so 3 gives level 2; any other value keeps ES31AEP as the request.
    if (level == kGLContextLevelES31AEP)
    {
        const int api = g_GfxShellHooks->GetGraphicsApi();
        if (api >= 2 && api <= 5)
            level = api - 1;
    }
    auto* device = new GfxDeviceGLES(resolver);
    if (!device->Init(level))
    {
        // Deleting the device gives back whatever Init had acquired. The capabilities are reset
        // after that, so those detected for the failed device do not remain for whoever creates
        // the next one.
        delete device;
        ResetGraphicsCaps();
        return nullptr;
    }
    return device;
}

namespace
{
class GLESDeviceFactory final : public GfxDeviceFactory
{
public:
    GfxDevice* CreateDevice(GfxDeviceRenderer renderer) override { return CreateGfxDeviceGLES(renderer); }
    GpuProgram* CreateGpuProgram(int programType, const std::uint8_t* source, std::size_t sourceSize,
                                 GpuProgramCreateInfo& createInfo) override
    {
        // Programs are made by the device started last. Before a device has started, or after that
        // one was destroyed, there is none to make them and the caller gets null.
        if (s_DeviceGLES == nullptr)
            return nullptr;
        return s_DeviceGLES->CreateGlslProgram(programType, source, sourceSize, createInfo);
    }
};
// Has static lifetime because the factory slot keeps a pointer to it and does not own it.
GLESDeviceFactory s_Factory;
}  // namespace

void InstallGfxDeviceGLES()
{
    GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(&s_Factory);
}

void RemoveGfxDeviceGLES()
{
    // Clears the slot only when this back end's factory is in it, so a factory installed by other
    // code in the meantime is left alone.
    if (GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).GetInstalled() == &s_Factory)
        GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(nullptr);
}
