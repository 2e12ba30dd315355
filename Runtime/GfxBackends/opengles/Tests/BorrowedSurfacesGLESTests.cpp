// Render surfaces over GL objects the application shell owns: the shell's
// framebuffer, registered for the pair, becomes the back buffer the device
// clears and reads back; destroying the wrappers forgets the objects without
// deleting them.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Runtime/GfxBackends/opengles/Api/ContextManagerGLES.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"
#include "Runtime/GfxBackends/opengles/Textures/TexturesGLES.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace borrowed_surfaces_gles_tests
{
// Answers 3 when asked for the graphics API. It installs itself on construction and puts the
// replaced hooks back on destruction, so objects of this kind have to be destroyed in reverse
// order of creation.
class ApiChoiceES3 final : public GfxShellHooks
{
public:
    ApiChoiceES3() : m_Previous(g_GfxShellHooks.Set(this)) {}
    ~ApiChoiceES3() override { g_GfxShellHooks.Set(m_Previous); }
    int GetGraphicsApi() override { return 3; }
    void OnGraphicsInitialized() override {}

private:
    GfxShellHooks* m_Previous;
};

// The headless shell, handing over a pair of its own surfaces when it has one.
class PairShell final : public GLESShellHooks
{
public:
    // Set returns the hooks it replaces. The constructor keeps them so that the destructor can
    // restore them, and nothing else in the class uses them.
    PairShell() : m_Previous(g_GLESShellHooks.Set(this)) {}
    ~PairShell() override { g_GLESShellHooks.Set(m_Previous); }

    bool CreateContext(int apiVersion) override { return inner.CreateContext(apiVersion); }
    void MakeMainContextCurrent() override { inner.MakeMainContextCurrent(); }
    void ClearCurrentContext() override { inner.ClearCurrentContext(); }
    void ReleaseContext() override { inner.ReleaseContext(); }
    GLESBackBufferInfo GetBackBuffer() override { return inner.GetBackBuffer(); }
    void PresentFrame() override { inner.PresentFrame(); }
    // Both outputs are written even when there is no pair, so the return value is what tells the
    // caller whether to use them. It depends on color alone: a color surface without a depth
    // surface still counts as a pair.
    bool GetBackBufferSurfaces(RenderSurfaceBase*& c, RenderSurfaceBase*& d) override
    {
        c = color;
        d = depth;
        return color != nullptr;
    }

    // Made with 32 by 32, unlike the 16 by 16 objects of the test, so a width of 16 can only come
    // from the borrowed pair.
    headless_gles::HeadlessShell inner{32, 32};
    // Not owned. The test sets both pointers and must clear them before it destroys the surfaces
    // they point to.
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;

private:
    GLESShellHooks* m_Previous;
};

// Brings up a real GLES device on a surfaceless EGL context. The member order matters: choice is
// declared first, so its hooks are in place before SetUp runs and are removed only after shell and
// device are gone.
class BorrowedSurfacesGLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The final 0 keeps a value that is already in the environment, so another platform can be
        // chosen from outside.
        setenv("EGL_PLATFORM", "surfaceless", 0);
        // Constructing the shell installs its hooks, so it has to exist before the device is
        // created and asks for a context.
        shell = std::make_unique<PairShell>();
        if (!shell->inner.IsAvailable())
            GTEST_SKIP() << "no surfaceless EGL on this machine";
        ResetGraphicsCaps();
        CreateTextureIdMap();
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // The device goes first, while the shell's hooks are still installed. TearDown also runs
        // after a skipped SetUp, when device is null and the texture id map was not created, hence
        // the check below.
        device.reset();
        shell.reset();
        if (HasTextureIdMap())
            DestroyTextureIdMap();
        ResetGraphicsCaps();
    }
    // Allocates 16 by 16 storage straight through GL and leaves the renderbuffer bound. The device
    // does not know of the name, so the caller has to delete it.
    std::uint32_t MakeRenderbuffer(GLenum format)
    {
        GraphicsApiGLES& api = device->GetApi();
        GLuint name = 0;
        api.gl.glGenRenderbuffers(1, &name);
        api.gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
        api.gl.glRenderbufferStorage(GL_RENDERBUFFER, format, 16, 16);
        return name;
    }

    ApiChoiceES3 choice;
    std::unique_ptr<PairShell> shell;
    std::unique_ptr<GfxDeviceGLES> device;
};

// Follows one borrowed pair through its life: build the GL objects, wrap them, register the
// framebuffer, render, detach, destroy the wrappers. The GL objects have to outlive all of it.
TEST_F(BorrowedSurfacesGLESTest, TheShellsPairIsTheBackBufferAndStaysTheShells)
{
    GraphicsApiGLES& api = device->GetApi();
    // The shell's objects: an RGBA8 and a depth-stencil renderbuffer in a framebuffer.
    const std::uint32_t colorBuffer = MakeRenderbuffer(GL_RGBA8);
    const std::uint32_t depthBuffer = MakeRenderbuffer(GL_DEPTH24_STENCIL8);
    GLuint framebuffer = 0;
    api.gl.glGenFramebuffers(1, &framebuffer);
    api.gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    // The same packed buffer serves as depth and as stencil attachment.
    api.gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    ASSERT_EQ(api.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // The bindings above were made behind the device's back, so it has to drop what it remembers
    // of the GL state.
    device->InvalidateState();

    // The borrowed flag makes the device create only the wrapper: no renderbuffer is allocated and
    // no texture record appears under id 700.
    RenderSurfaceHandle color = device->CreateRenderColorSurface(700, 16, 16, 1, 1, 2, 0, kSurfaceFlagBorrowedStorage);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, 16, 16, 1, 1, 2, 2, kSurfaceFlagBorrowedStorage);
    ASSERT_EQ(color.object->flags & kSurfaceCreateFailed, 0);
    ASSERT_EQ(depth.object->flags & kSurfaceCreateFailed, 0);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(color.object)->renderbuffer, 0u) << "nothing allocated for it";
    EXPECT_EQ(FindTextureRecordGLES(700), nullptr);
    // The wrappers start without storage, so the shell's names are filled in by hand before the
    // pair is registered.
    static_cast<RenderSurfaceGLES*>(color.object)->renderbuffer = colorBuffer;
    static_cast<RenderSurfaceGLES*>(depth.object)->renderbuffer = depthBuffer;
    RenderTargetSetup pair;
    pair.color[0] = color.object;
    pair.depth = depth.object;
    pair.colorCount = 1;
    // Ties the pair to the existing framebuffer name in the current context, so that rendering to
    // these surfaces uses that framebuffer.
    device->GetContextManager()->GetCurrentFramebuffer()->RegisterFramebuffer(
        pair, ContextObjectGLES{framebuffer, api.GetCurrentContext()});

    shell->color = color.object;
    shell->depth = depth.object;
    // The pointers are set first, because activating the context is the step after which the back
    // buffer is the shell's pair.
    device->SetActiveContext(kMasterContextKeyGLES);
    EXPECT_EQ(device->GetBackBufferColorSurface().object->width, 16);

    device->BeginFrame();
    device->Clear(1 | 2, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    Image image(16, 16, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(0, 0, 16, 16, &image));
    // Row 8, pixel 8, at four bytes per pixel: byte 32 is red and byte 33 is green. The magenta
    // clear gives 255 and 0.
    EXPECT_EQ(image.GetRowPtr(8)[8 * 4 + 0], 255);
    EXPECT_EQ(image.GetRowPtr(8)[8 * 4 + 1], 0);
    // The clear went into the shell's own framebuffer.
    std::uint8_t pixel[4] = {};
    api.gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    api.gl.glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[2], 255);
    device->EndFrame();
    // The read framebuffer was bound directly above, so the remembered state is stale again.
    device->InvalidateState();

    // The shell takes its pair back, then destroys the wrappers: its objects stay.
    shell->color = shell->depth = nullptr;
    // With color null the shell reports no pair, so the device returns to its default back buffer
    // before the wrappers are destroyed.
    device->SetActiveContext(kMasterContextKeyGLES);
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
    // GL answers true only for names that still exist, so these three checks fail if destroying a
    // wrapper deleted its object.
    EXPECT_TRUE(glIsRenderbuffer(colorBuffer));
    EXPECT_TRUE(glIsRenderbuffer(depthBuffer));
    EXPECT_TRUE(glIsFramebuffer(framebuffer));
    api.gl.glDeleteFramebuffers(1, &framebuffer);
    const GLuint renderbuffers[] = {colorBuffer, depthBuffer};
    api.gl.glDeleteRenderbuffers(2, renderbuffers);
}
}  // namespace borrowed_surfaces_gles_tests
