/*
 * Runs the OpenGL and OpenGL ES device from context creation to shutdown. The shell makes a
 * context current, Init loads the API object and sets a baseline, and target, viewport, scissor
 * and clear requests then go to the FramebufferGLES of the current context, which applies them
 * lazily. The device keeps its own copy of the viewport and scissor flag, so InvalidateState can
 * request the viewport again after plug-ins or a new context have changed GL behind its caches.
 * EndFrame closes a frame with a fence and limits how many stay outstanding. GL calls need the
 * context current on the calling thread, which the thread ownership calls arrange.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESShellHooks.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
// Frames whose fences may be outstanding before EndFrame waits for the
// oldest one.
constexpr std::size_t kMaxFramesInFlight = 3;

// Keeps gGLESShellHooks callable before an application shell installs its hooks. CreateContext
// answers false, so Init fails at its first step and no device gets to run on the empty methods.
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
NullGLESShellHooks g_NullShell;

// The range tests rely on the level constants being ordered from ES30 to ES31AEP and from GL32 to
// GL45. A level outside these ranges keeps the fallback, which Init passes as the renderer the
// device already has.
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

InstalledSlot<GLESShellHooks> gGLESShellHooks{&g_NullShell};

// Makes no GL call, because a context exists only once Init has asked the shell for one. The ES
// 3.x kind given to the base is provisional: Init replaces it with the kind that matches the
// requested level.
GfxDeviceGLES::GfxDeviceGLES(GLProcResolverGLES resolver) : NullGfxDevice(kGfxRendererOpenGLES3x), m_Api(resolver)
{
    // The API object gets the address of a device member. That address stays valid because m_Api
    // is itself a member of this device.
    m_Api.SetElementArrayDirtyFlag(&m_BuiltinMatricesDirty);
}

// Also runs after a failed Init, so GL and shell calls depend on m_Initialized. GL objects go
// while the context is still current, and ReleaseContext comes last.
GfxDeviceGLES::~GfxDeviceGLES()
{
    if (m_Initialized)
    {
        gGLESShellHooks->MakeMainContextCurrent();
        // Event 1 marks shutdown, as event 0 at the end of Init marks start-up. It is sent with
        // the context current and before the device's resources go, so plug-ins can still delete
        // their GL objects.
        SendGfxDeviceEventToPlugins(nullptr, GetRenderer(), 1);
    }
    ReleaseDefaultResources();
    ReleaseDynamicVBO();
    // The entry point is null when the context has no sync objects or when the entry points could
    // not be resolved.
    if (m_Initialized && m_Api.gl.glDeleteSync != nullptr)
        for (GLsync fence : m_Fences)
            m_Api.gl.glDeleteSync(fence);
    m_Fences.clear();
    m_ContextManager.reset();
    if (m_Initialized)
        gGLESShellHooks->ReleaseContext();
}

bool GfxDeviceGLES::Init(int level)
{
    // 1. The shell's context, current on this thread. Without one nothing can
    // be detected or drawn: fail instead of starting a device that pretends.
    if (!gGLESShellHooks->CreateContext(level == kGLContextLevelES20 ? 2 : 3) ||
        GetCurrentNativeContextGLES() == kNoContextGLES)
    {
        ErrorString("OpenGL ES: the application shell could not make a GL context current; no OpenGL ES device");
        return false;
    }
    if (level == kGLContextLevelNone)
    {
        ErrorString("OpenGL ES: no context level for this renderer; no OpenGL ES device");
        return false;
    }
    // Set as soon as the context is accepted, ahead of the steps that can still fail, so the
    // destructor gives the context back to the shell when the entry points turn out to be missing.
    m_Initialized = true;

    // 3. Renderer kind from the requested level.
    SetRendererFields(RendererForLevel(level, GetRenderer()), 1, 0);

    // 4-5. Context manager, API object (entry points, capabilities, tables).
    m_ContextManager = std::make_unique<ContextManagerGLES>();
    // Capabilities are shared by the whole process. They are cleared before m_Api.Init detects
    // them, so nothing from an earlier device remains.
    ResetGraphicsCaps();
    m_Api.Init(m_ContextManager.get(), level);
    m_Level = level;
    // Two functions that GL has in each version serve as the probe: if either is null, resolving
    // failed as a whole.
    if (m_Api.gl.glGetString == nullptr || m_Api.gl.glClear == nullptr)
    {
        ErrorString("OpenGL ES: the GL entry points could not be resolved; no OpenGL ES device");
        return false;
    }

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
    // Has to follow SetActiveContext, where UpdateBackBuffer sets m_Viewport to the whole back
    // buffer; this call requests that viewport again.
    InvalidateState();

    // 10-11.
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    SendGfxDeviceEventToPlugins(nullptr, GetRenderer(), 0);
    return true;
}

int GfxDeviceGLES::GetNativeDeviceLevel()
{
    return GetGraphicsCaps().gles.level;
}

void GfxDeviceGLES::UpdateBackBuffer()
{
    FramebufferGLES* framebuffer = m_ContextManager->GetCurrentFramebuffer();
    if (framebuffer == nullptr)
        return;
    const GLESBackBufferInfo info = gGLESShellHooks->GetBackBuffer();
    // Framebuffer objects are not shared between contexts, so a non-zero name is tagged with the
    // current context. Name 0 is the window's own framebuffer and belongs to none.
    const ContextObjectGLES object{info.framebuffer,
                                   info.framebuffer != 0 ? m_Api.GetCurrentContext() : kOwnedByNoContextGLES};
    framebuffer->SetDefaultSurfaces(object, info.width, info.height, info.hasDepth, info.hasStencil);
    SetBackBufferSurfaces(framebuffer->GetDefaultColor(), framebuffer->GetDefaultDepth());
    m_Viewport = RectInt{0, 0, info.width, info.height};
}

// The order matters. SetCurrent comes first so that the framebuffer and the API cache refer to the
// new context. The framebuffer's Invalidate comes last because it takes the bound framebuffer from
// the API cache, which the resets have just rebuilt.
void GfxDeviceGLES::SetActiveContext(void* context)
{
    if (m_ContextManager == nullptr)
        return;
    m_ContextManager->SetCurrent(context, m_Api);
    // The back buffer first: the baseline binds the default framebuffer.
    UpdateBackBuffer();
    m_Api.Invalidate(m_ContextManager.get());
    ResetStateFirstHalf();
    ResetStateSecondHalf();
    if (FramebufferGLES* framebuffer = m_ContextManager->GetCurrentFramebuffer())
        framebuffer->Invalidate();
}

void GfxDeviceGLES::ResetStateFirstHalf()
{
    m_BuiltinMatricesDirty = true;
}

void GfxDeviceGLES::ResetStateSecondHalf()
{
    m_Api.Invalidate(m_ContextManager.get());
    // With the flag cleared, the next SetScissorRect enables the scissor again instead of assuming
    // it is still on.
    m_ScissorEnabled = false;
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    // Before Init creates the manager there are no entry points, and the glFrontFace call below
    // would go through a null pointer.
    if (m_ContextManager == nullptr)
        return;
    m_BuiltinMatricesDirty = true;
    ResetStateFirstHalf();
    ResetStateSecondHalf();
    // Clockwise triangles face front by default, counter-clockwise ones in user backface mode. It
    // is written after the resets so that this winding is the one that stands.
    m_Api.gl.glFrontFace(GetUserBackfaceMode() ? GL_CCW : GL_CW);
    if (FramebufferGLES* framebuffer = m_ContextManager->GetCurrentFramebuffer())
    {
        framebuffer->Invalidate();
        framebuffer->SetViewport(m_Viewport);
    }
}

// A plug-in calls GL directly, so the lazily kept target, viewport and scissor must reach GL
// first. Errors already queued are collected here, which keeps them out of the check in
// AfterPluginRender.
void GfxDeviceGLES::BeforePluginRender()
{
    if (FramebufferGLES* framebuffer =
            m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr)
        framebuffer->Prepare();
    m_Api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "", __LINE__);
}

void GfxDeviceGLES::AfterPluginRender()
{
    // Checked before InvalidateState, whose own GL calls could otherwise add errors to those of
    // the plug-in.
    m_Api.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "", __LINE__);
    InvalidateState();
}

// --- targets, clear, viewport ----------------------------------------------------------

void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    if (FramebufferGLES* framebuffer =
            m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr)
    {
        framebuffer->SetTargets(setup);
        // A new target resets the viewport to its full size: a 512 x 256 target gives {0, 0, 512,
        // 256}. The copy must follow, or InvalidateState would bring back the previous target's
        // viewport.
        m_Viewport = RectInt{0, 0, framebuffer->GetTargetWidth(), framebuffer->GetTargetHeight()};
    }
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    FramebufferGLES* framebuffer = m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr;
    // The range check is needed because GetActiveColor masks the index with 7: without it, index 8
    // would return the surface of target 0.
    return framebuffer != nullptr && index >= 0 && index < kMaxColorRenderTargets ? framebuffer->GetActiveColor(index)
                                                                                  : nullptr;
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    FramebufferGLES* framebuffer = m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr;
    return framebuffer != nullptr ? framebuffer->GetActiveDepth() : nullptr;
}

int GfxDeviceGLES::GetActiveRenderTargetCount()
{
    FramebufferGLES* framebuffer = m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr;
    return framebuffer != nullptr ? framebuffer->GetActiveColorCount() : 0;
}

void GfxDeviceGLES::Clear(int clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    FramebufferGLES* framebuffer = m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr;
    if (framebuffer == nullptr)
        return;
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    framebuffer->Clear(clearFlags, rgba, depth, stencil);
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (FramebufferGLES* framebuffer =
            m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr)
        framebuffer->SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    FramebufferGLES* framebuffer = m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr;
    if (framebuffer == nullptr)
        return;
    // The first rectangle switches the test on; later ones only move it until DisableScissor or a
    // state reset clears the flag.
    if (!m_ScissorEnabled)
    {
        framebuffer->SetScissorEnabled(true);
        m_ScissorEnabled = true;
    }
    m_ScissorRect = rect;
    framebuffer->SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_ScissorEnabled)
        return;
    if (FramebufferGLES* framebuffer =
            m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr)
        framebuffer->SetScissorEnabled(false);
    m_ScissorEnabled = false;
}

// --- frames ------------------------------------------------------------------------------

void GfxDeviceGLES::BeginFrame()
{
    SetInsideFrame(true);
    if (FramebufferGLES* framebuffer =
            m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr)
    {
        framebuffer->SelectDefaultForNewFrame();
        m_Viewport = RectInt{0, 0, framebuffer->GetTargetWidth(), framebuffer->GetTargetHeight()};
    }
}

void GfxDeviceGLES::EndFrame()
{
    FramebufferGLES* framebuffer = m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr;
    // Depth and stencil are not needed once the frame is done, and saying so spares tile-based
    // GPUs writing them to memory. The command acts on the bound framebuffer, so it is skipped
    // unless that is the back buffer; otherwise it would discard a render target's contents.
    if (framebuffer != nullptr && GetGraphicsCaps().gles.hasInvalidateFramebuffer &&
        m_Api.GetFramebufferBinding(0) == framebuffer->GetDefaultFramebuffer() && m_Api.gl.glInvalidateFramebuffer)
    {
        // GL names the parts of a window's framebuffer GL_DEPTH and GL_STENCIL, and those of a
        // framebuffer object by attachment point.
        const bool window = framebuffer->GetDefaultFramebuffer().name == 0;
        const GLenum attachments[2] = {GLenum(window ? GL_DEPTH : GL_DEPTH_ATTACHMENT),
                                       GLenum(window ? GL_STENCIL : GL_STENCIL_ATTACHMENT)};
        m_Api.gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, attachments);
    }

    // Close the frame with a fence; retire the ones the GPU has passed, and
    // wait for the oldest when too many frames are outstanding (a headless
    // run never presents, so nothing else would retire them).
    if (m_Api.gl.glFenceSync != nullptr && m_Api.gl.glClientWaitSync != nullptr && m_Api.gl.glDeleteSync != nullptr &&
        m_Level >= kGLContextLevelES30)
    {
        if (GLsync fence = m_Api.gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0))
            m_Fences.push_back(fence);
        // The oldest fence is at the front. With four fences the first pass flushes and waits up
        // to 1,000,000,000 ns, one second; with three left it only polls with a zero timeout.
        // Without the flush bit the fence might never reach the GPU during the wait.
        while (!m_Fences.empty())
        {
            const bool mustWait = m_Fences.size() > kMaxFramesInFlight;
            const GLenum status = m_Api.gl.glClientWaitSync(m_Fences.front(), mustWait ? GL_SYNC_FLUSH_COMMANDS_BIT : 0,
                                                            mustWait ? GLuint64(1000000000) : GLuint64(0));
            // Fences are passed in the order they were issued, so the first one still outstanding
            // ends the polling.
            if (status == GL_TIMEOUT_EXPIRED && !mustWait)
                break;
            m_Api.gl.glDeleteSync(m_Fences.front());
            m_Fences.erase(m_Fences.begin());
        }
    }
    SetInsideFrame(false);
}

void GfxDeviceGLES::PresentFrame()
{
    NullGfxDevice::PresentFrame();
    gGLESShellHooks->PresentFrame();
}

// False means the shell has no usable context and the caller must not draw. A recreated context
// has lost its GL objects, so resources are reloaded before the state is reset; a context that
// survived needs the reset alone.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool recreated = false;
    if (!gGLESShellHooks->IsContextValid(recreated))
        return false;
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
    gGLESShellHooks->MakeMainContextCurrent();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    // Must precede ClearCurrentContext, since GL commands have no effect without a current
    // context. Submitting hands the queued work over before another thread takes the context.
    m_Api.Submit(0);
    gGLESShellHooks->ClearCurrentContext();
}

void GfxDeviceGLES::ReloadResources()
{
    ReleaseDynamicVBO();
    ReloadGraphicsResources(7);
    if (m_ContextManager != nullptr)
    {
        m_ContextManager->DeleteVertexArrays(m_Api);
        // The master context is made current again before the baseline is
        // re-established, so the baseline has a default framebuffer to bind.
        SetActiveContext(kMasterContextKeyGLES);
    }
    InvalidateState();
}

// --- read-back ------------------------------------------------------------------------------

bool GfxDeviceGLES::ReadbackImage(int x, int y, int width, int height, ImageReference* destination)
{
    if (destination == nullptr || !destination->IsValid())
        return false;
    return ReadPixelsIntoImage(destination, x, y, width, height, 0, 0);
}

bool GfxDeviceGLES::ReadPixelsIntoImage(ImageReference* image, int x, int y, int width, int height, int destinationX,
                                        int destinationY)
{
    FramebufferGLES* framebuffer = m_ContextManager != nullptr ? m_ContextManager->GetCurrentFramebuffer() : nullptr;
    if (image == nullptr || !image->IsValid() || framebuffer == nullptr)
        return false;
    // A rectangle that touches the edge passes, one that crosses it is refused. On a target 1024
    // wide, x = 960 with width 64 ends at 1024 and is read; x = 1000 ends at 1064 and returns
    // false.
    OMBRA_REPORT_RETURN_IF(width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > framebuffer->GetTargetWidth() ||
                               y + height > framebuffer->GetTargetHeight(),
                           false, kModeError,
                           "Trying to read pixels out of bounds: (%d, %d, %d x %d) of a %d x %d render target", x, y,
                           width, height, framebuffer->GetTargetWidth(), framebuffer->GetTargetHeight());
    // Without this the pixels would come from the previously bound target when a SetTargets call
    // is still waiting to be applied.
    framebuffer->Prepare();
    // Read the bound target as RGBA bytes (the one read format every ES
    // context supports), then convert into the caller's format.
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    // glReadPixels reads from the read framebuffer, which GL binds separately from the draw one,
    // so the target that Prepare bound is bound there as well.
    m_Api.BindFramebuffer(1, m_Api.GetFramebufferBinding(0));
    m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Rows are width * 4 bytes, a multiple of GL's default pack alignment of 4, so they follow
    // each other without padding.
    const ImageReference source(width, height, width * 4, kTexFormatRGBA32, pixels.data());
    image->BlitImageAt(destinationX, destinationY, source);
    return true;
}

// --- factory --------------------------------------------------------------------------------

GfxDevice* CreateGfxDeviceGLES(GfxDeviceRenderer renderer, GLProcResolverGLES resolver)
{
    // A renderer this back end does not handle keeps this value, and Init then refuses it.
    int level = kGLContextLevelNone;
    switch (renderer)
    {
    case kGfxRendererOpenGLES20: level = kGLContextLevelES20; break;
    case kGfxRendererOpenGLES3x: level = kGLContextLevelES31AEP; break;
    case kGfxRendererOpenGLCore: level = kGLContextLevelGL45; break;
    default: break;
    }
    if (level == kGLContextLevelES31AEP)
    {
        // The shell can ask for a lower ES 3.x level: 2 to 5 become levels 1 to 4, and other
        // values keep ES31AEP.
        const int api = gGfxShellHooks->GetGraphicsApi();
        if (api >= 2 && api <= 5)
            level = api - 1;
    }
    auto* device = new GfxDeviceGLES(resolver);
    if (!device->Init(level))
    {
        // Init may have filled the shared capabilities before it failed, so they are cleared after
        // the destructor has run.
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
    GpuProgram* CreateGpuProgram(int, const std::uint8_t*, std::size_t, GpuProgramCreateInfo&) override
    {
        return nullptr;
    }
};
GLESDeviceFactory g_Factory;
}  // namespace

void InstallGfxDeviceGLES()
{
    GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(&g_Factory);
}

void RemoveGfxDeviceGLES()
{
    // Clears the slot only while it still holds this factory; one installed by someone else since
    // then stays.
    if (GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).GetInstalled() == &g_Factory)
        GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(nullptr);
}
