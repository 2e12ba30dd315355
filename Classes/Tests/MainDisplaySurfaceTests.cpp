// The main display's OpenGL ES surfaces in a running shell: headless, a frame
// rendered at half the screen's size with 4 samples is resolved into the
// target, written as a screenshot of the target's size, and blitted over the
// whole screen buffer; at the screen's size without samples the engine draws
// straight into the screen buffer (no separate screen wrappers, no blit).
// Headless the screen buffer is the host's framebuffer that stands for the
// window (one screen-sized set of buffers, not two). In
// a window (SDL's offscreen video driver, or an X display such as Xvfb's)
// the engine draws into the window's own framebuffer and reads it back.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Engine/MainDisplaySurfaces.h"
#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Ombra/CVTextureCache.h"
#include "Classes/Ombra/DisplayManager.h"
#include "Classes/Ombra/DisplaySurfaceGLES.h"
#include "Classes/Ombra/RenderPluginDelegate.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/GLContext.h"
#include "Platform/MediaKit/MediaKit.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Capture/ScreenCapture.h"
#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoding.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"

using namespace shell_test;

namespace main_display_surface_tests
{
const ColorRGBAf kLeft(1.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBAf kRight(0.0f, 0.0f, 1.0f, 1.0f);

// Asks for the surface the test wants (0: the screen's size / no samples).
class SurfaceDelegate final : public RenderPluginDelegate
{
public:
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        params->sampleCount = samples;
        params->noDepthStencil = noDepth ? 1 : 0;
        params->useVideoTextureCache = videoCache ? 1 : 0;
        if (width > 0)
        {
            params->targetWidth = width;
            params->targetHeight = height;
        }
    }
    int samples = 0;
    int width = 0;
    int height = 0;
    bool noDepth = false;
    bool videoCache = false;
};

class SurfaceController final : public OmbraAppController
{
public:
    void ShouldAttachRenderDelegate() override { SetRenderDelegate(&delegate); }
    SurfaceDelegate delegate;
};

// Draws every frame: the left half of the target one colour, the right half
// another. Asks for a screenshot on frame 10; on frame 12 reads what the
// previous present left in the screen buffer; on frame 14, when asked, for a
// super-sampled one at factor 2 (the present's capture draws the frame four
// more times).
class ClearingHooks final : public PlayerRenderingHooks
{
public:
    explicit ClearingHooks(std::string folder) : m_Folder(std::move(folder))
    {
        GetGlobalCallbacks().playerQuit.Register(&ClearingHooks::OnPlayerQuit, this);
    }
    ~ClearingHooks() override { GetGlobalCallbacks().playerQuit.Unregister(&ClearingHooks::OnPlayerQuit, this); }

    // The engine's cleanup after this removes the graphics device: the
    // display's surface records must be given back to it before that.
    static void OnPlayerQuit(void* self)
    {
        OmbraAppController* controller = GetAppController();
        const OmbraDisplaySurfaceBase* surface = controller->GetMainDisplay()->GetSurface();
        auto* hooks = static_cast<ClearingHooks*>(self);
        if (auto* gles = dynamic_cast<GfxDeviceGLES*>(GetUncheckedRealGfxDevice()); gles && hooks->scratchFramebuffer)
            gles->GetApi().gl.glDeleteFramebuffers(1, &hooks->scratchFramebuffer);
        hooks->surfacesReleasedWhileTheDeviceLives =
            GetUncheckedRealGfxDevice() != nullptr && surface->engineColorBuffer == nullptr &&
            surface->engineDepthBuffer == nullptr && surface->systemColorBuffer == nullptr;
    }

    void RenderCamerasForDisplay(int display) override
    {
        ++frame;
        if (frame == resizeWindowAtFrame && !host::Application::Shared().IsHeadless())
            ResizeTheWindow();
        GfxDevice& device = GetGfxDevice();
        gles = dynamic_cast<GfxDeviceGLES*>(&GetRealGfxDevice()) != nullptr;
        const int width = device.GetCurrentTargetWidth(), height = device.GetCurrentTargetHeight();
        targetWidth = width;
        device.DisableScissor();
        device.Clear(7, kLeft, 1.0f, 0);
        if (bindShellFramebufferMidFrame && gles)
            BindShellFramebuffer();
        device.SetScissorRect(RectInt{width / 2, 0, width - width / 2, height});
        device.Clear(1, kRight, 1.0f, 0);
        device.DisableScissor();
        if (frame == 10)
            RequestScreenCapture(m_Folder.c_str(), "frame.png", 1);
        if (frame == 14 && superSample)
            RequestScreenCapture(m_Folder.c_str(), "super.png", 2);
        OmbraAppController* controller = GetAppController();
        OmbraDisplaySurfaceBase* surface = controller->GetMainDisplay()->GetSurface();
        hadSystemWrappers = surface->systemColorBuffer != nullptr;
        const OmbraDisplaySurfaceGLES& native = GetDisplaySurfaceGLES(*surface);
        screenIsWindowFramebuffer =
            native.systemIsWindow &&
            native.systemFramebuffer ==
                host::GLContext::GetWindowFramebuffer(int(surface->systemWidth), int(surface->systemHeight));
        if (const RenderSurfaceBase* depth = surface->engineDepthBuffer)
        {
            depthWidth = depth->width;
            depthHasStorage = (depth->flags & kSurfaceNoGPUObject) == 0;
        }
        headless = host::Application::Shared().IsHeadless();
        // The previous frame, read back into the video target's pixel buffer
        // (BGRA, as "b,g,r").
        if (frame == 12 && native.videoPixelBuffer != nullptr)
        {
            const media::PixelBuffer& pixels = *GetMediaBufferOfPixelBuffer(native.videoPixelBuffer);
            const auto at = [&](int x) {
                const uint8_t* p =
                    pixels.GetBaseAddress() + pixels.GetBytesPerRow() * size_t(pixels.GetHeight() / 2) + size_t(x) * 4;
                return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
            };
            videoLeft = at(2);
            videoRight = at(pixels.GetWidth() - 3);
            videoTargetIsTheCachesTexture = native.targetTexture == GetGLTextureFromCVTextureCache(native.videoTexture);
        }
        if (frame == 12 && surface->systemColorBuffer != nullptr)
        {
            RequestScreenCapture(m_Folder.c_str(), "screen.png", 1);
            OmbraCaptureScreenshot(surface->systemColorBuffer, surface->systemDepthBuffer);
        }
    }

    // The shell binds a framebuffer of its own between the two clears, as its
    // surfaces do: the second clear must still reach the engine's target.
    void BindShellFramebuffer()
    {
        GraphicsApiGLES& api = static_cast<GfxDeviceGLES&>(GetRealGfxDevice()).GetApi();
        if (scratchFramebuffer == 0)
            api.gl.glGenFramebuffers(1, &scratchFramebuffer);
        OmbraGLESBindFramebuffer(GL_FRAMEBUFFER, scratchFramebuffer, nullptr);
    }

    // The window grows as a person's drag would (SDL's own call, from the
    // library the host opened), between two frames.
    static void ResizeTheWindow()
    {
        void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(sdl, nullptr) << "the window's SDL is loaded";
        using CurrentWindow = void* (*)();
        using SetSize = void (*)(void*, int, int);
        auto current = reinterpret_cast<CurrentWindow>(dlsym(sdl, "SDL_GL_GetCurrentWindow"));
        auto setSize = reinterpret_cast<SetSize>(dlsym(sdl, "SDL_SetWindowSize"));
        ASSERT_TRUE(current != nullptr && setSize != nullptr && current() != nullptr);
        setSize(current(), kResizedWidth, kResizedHeight);
        dlclose(sdl);
    }

    static constexpr int kResizedWidth = 96;
    static constexpr int kResizedHeight = 72;
    int resizeWindowAtFrame = 0;
    bool superSample = false;
    bool bindShellFramebufferMidFrame = false;
    uint32_t scratchFramebuffer = 0;
    int frame = 0;
    int targetWidth = 0;
    bool gles = false;
    bool hadSystemWrappers = false;
    bool screenIsWindowFramebuffer = false;
    bool headless = true;
    int depthWidth = 0;
    bool depthHasStorage = false;
    bool surfacesReleasedWhileTheDeviceLives = false;
    std::string videoLeft;
    std::string videoRight;
    bool videoTargetIsTheCachesTexture = false;

private:
    std::string m_Folder;
};

using png_file_test_support::LoadPNG;

// The pixel's colour as "r,g,b".
std::string Pixel(const Image& image, int x, int y)
{
    const uint8_t* p = image.GetRowPtr(y) + x * 4;
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

struct RunResult
{
    int status = -1;
    bool gles = false;
    int targetWidth = 0;
    bool hadSystemWrappers = false;
    bool screenIsWindowFramebuffer = false;
    bool headless = true;
    int depthWidth = 0;
    bool depthHasStorage = false;
    bool surfacesReleasedWhileTheDeviceLives = false;
    std::string videoLeft;
    std::string videoRight;
    bool videoTargetIsTheCachesTexture = false;
};

// resize: the window (or the headless screen) grows to 96x72 points early in
// the run, before the frames that are read back.
RunResult RunClearingShell(const ShellBundle& bundle, int samples, int width, int height, bool headless = true,
                           bool noDepth = false, bool bindShellFramebufferMidFrame = false, bool resize = false,
                           bool superSample = false, bool videoCache = false)
{
    SurfaceController controller;
    controller.delegate.samples = samples;
    controller.delegate.width = width;
    controller.delegate.height = height;
    controller.delegate.noDepth = noDepth;
    controller.delegate.videoCache = videoCache;
    ClearingHooks hooks(bundle.Path());
    hooks.bindShellFramebufferMidFrame = bindShellFramebufferMidFrame;
    hooks.resizeWindowAtFrame = resize ? 4 : 0;
    hooks.superSample = superSample;
    PlayerRenderingHooks* previous = g_PlayerRenderingHooks.Set(&hooks);
    testing::internal::CaptureStdout();
    RunResult result;
    result.status = RunShell(controller, bundle.Path(), {"--frames", "20", "--screen", "64x48@1", "-gfx-api", "gles3"},
                             resize && headless ? "6 resize 96 72\n" : "", headless);
    testing::internal::GetCapturedStdout();
    g_PlayerRenderingHooks.Set(previous);
    result.gles = hooks.gles;
    result.targetWidth = hooks.targetWidth;
    result.hadSystemWrappers = hooks.hadSystemWrappers;
    result.screenIsWindowFramebuffer = hooks.screenIsWindowFramebuffer;
    result.headless = hooks.headless;
    result.depthWidth = hooks.depthWidth;
    result.depthHasStorage = hooks.depthHasStorage;
    result.surfacesReleasedWhileTheDeviceLives = hooks.surfacesReleasedWhileTheDeviceLives;
    result.videoLeft = hooks.videoLeft;
    result.videoRight = hooks.videoRight;
    result.videoTargetIsTheCachesTexture = hooks.videoTargetIsTheCachesTexture;
    return result;
}
}  // namespace main_display_surface_tests
using namespace main_display_surface_tests;

TEST(MainDisplaySurfacesGLES, HalfResolutionWithFourSamplesIsResolvedCapturedAndBlitted)
{
    ShellBundle bundle;
    const RunResult run = RunClearingShell(bundle, 4, 32, 24);
    ASSERT_EQ(run.status, 0);
    if (!run.gles)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    EXPECT_EQ(run.targetWidth, 32) << "the engine draws at the requested size";
    EXPECT_TRUE(run.hadSystemWrappers);
    EXPECT_TRUE(run.screenIsWindowFramebuffer);
    EXPECT_TRUE(run.depthHasStorage);
    EXPECT_EQ(run.depthWidth, 32);
    EXPECT_TRUE(run.surfacesReleasedWhileTheDeviceLives) << "surface records given back before the device goes";

    // The screenshot is the resolved target: its size, both halves.
    Image frame;
    ASSERT_TRUE(LoadPNG(bundle.Path() + "/frame.png", frame)) << "the screenshot was written";
    EXPECT_EQ(frame.GetWidth(), 32);
    EXPECT_EQ(frame.GetHeight(), 24);
    EXPECT_EQ(Pixel(frame, 4, 12), "255,0,0");
    EXPECT_EQ(Pixel(frame, 28, 12), "0,0,255");

    // The blit scaled the target over the whole screen buffer.
    Image screen;
    ASSERT_TRUE(LoadPNG(bundle.Path() + "/screen.png", screen));
    EXPECT_EQ(screen.GetWidth(), 64);
    EXPECT_EQ(screen.GetHeight(), 48);
    EXPECT_EQ(Pixel(screen, 2, 2), "255,0,0");
    EXPECT_EQ(Pixel(screen, 28, 45), "255,0,0");
    EXPECT_EQ(Pixel(screen, 36, 2), "0,0,255");
    EXPECT_EQ(Pixel(screen, 61, 45), "0,0,255");
}

TEST(MainDisplaySurfacesGLES, WithTheVideoTextureCacheEachFrameReachesThePixelBuffer)
{
    ShellBundle bundle;
    const RunResult run = RunClearingShell(bundle, 0, 32, 24, true, false, false, false, false, true);
    ASSERT_EQ(run.status, 0);
    if (!run.gles)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    EXPECT_TRUE(run.videoTargetIsTheCachesTexture);
    EXPECT_EQ(run.videoLeft, "0,0,255") << "red, in BGRA";
    EXPECT_EQ(run.videoRight, "255,0,0") << "blue, in BGRA";
    Image frame;
    ASSERT_TRUE(LoadPNG(bundle.Path() + "/frame.png", frame)) << "frames still draw and capture";
    EXPECT_EQ(Pixel(frame, 4, 12), "255,0,0");
    EXPECT_EQ(Pixel(frame, 28, 12), "0,0,255");
}

TEST(MainDisplaySurfacesGLES, WithoutDepthAndStencilTheEngineDepthIsAPlaceholderOfTheTargetSize)
{
    ShellBundle bundle;
    const RunResult run = RunClearingShell(bundle, 4, 32, 24, true, true);
    ASSERT_EQ(run.status, 0);
    if (!run.gles)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    EXPECT_FALSE(run.depthHasStorage);
    EXPECT_EQ(run.depthWidth, 32);
    Image frame;
    ASSERT_TRUE(LoadPNG(bundle.Path() + "/frame.png", frame)) << "frames still draw and resolve";
    EXPECT_EQ(Pixel(frame, 4, 12), "255,0,0");
    EXPECT_EQ(Pixel(frame, 28, 12), "0,0,255");
}

TEST(MainDisplaySurfacesGLES, AtTheScreensSizeTheEngineDrawsIntoTheScreenBuffer)
{
    ShellBundle bundle;
    const RunResult run = RunClearingShell(bundle, 0, 0, 0, true, false, false, false, true);
    ASSERT_EQ(run.status, 0);
    if (!run.gles)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    EXPECT_EQ(run.targetWidth, 64);
    EXPECT_FALSE(run.hadSystemWrappers) << "no separate screen wrappers, so no blit";
    EXPECT_TRUE(run.screenIsWindowFramebuffer)
        << "the host's framebuffer standing for the window is the screen buffer: no second screen-sized set";
    EXPECT_TRUE(run.depthHasStorage) << "the engine's depth is the window's own, cleared and tested";
    EXPECT_EQ(run.depthWidth, 64);
    Image frame;
    ASSERT_TRUE(LoadPNG(bundle.Path() + "/frame.png", frame));
    EXPECT_EQ(frame.GetWidth(), 64);
    EXPECT_EQ(frame.GetHeight(), 48);
    EXPECT_EQ(Pixel(frame, 10, 40), "255,0,0");
    EXPECT_EQ(Pixel(frame, 50, 5), "0,0,255");

    // At factor 2 the frame drawn again four times, interleaved at twice the size.
    Image super;
    ASSERT_TRUE(LoadPNG(bundle.Path() + "/super.png", super));
    EXPECT_EQ(super.GetWidth(), 128);
    EXPECT_EQ(super.GetHeight(), 96);
    EXPECT_EQ(Pixel(super, 20, 80), "255,0,0");
    EXPECT_EQ(Pixel(super, 63, 0), "255,0,0");
    EXPECT_EQ(Pixel(super, 64, 0), "0,0,255");
    EXPECT_EQ(Pixel(super, 127, 95), "0,0,255");
}

TEST(MainDisplaySurfacesGLES, AFramebufferTheShellBindsMidFrameDoesNotCatchTheEnginesDraws)
{
    ShellBundle bundle;
    const RunResult run = RunClearingShell(bundle, 0, 0, 0, true, false, true);
    ASSERT_EQ(run.status, 0);
    if (!run.gles)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    Image frame;
    ASSERT_TRUE(LoadPNG(bundle.Path() + "/frame.png", frame));
    EXPECT_EQ(Pixel(frame, 10, 40), "255,0,0");
    EXPECT_EQ(Pixel(frame, 50, 5), "0,0,255") << "the clear after the shell's bind reached the engine's target";
}

namespace main_display_surface_tests
{
// The window's own framebuffer at its size: both halves read back.
void ExpectWindowFrame(const ShellBundle& bundle, const RunResult& run)
{
    EXPECT_FALSE(run.hadSystemWrappers) << "the window's framebuffer is drawn into";
    Image frame;
    ASSERT_TRUE(LoadPNG(bundle.Path() + "/frame.png", frame));
    ASSERT_EQ(frame.GetWidth(), run.targetWidth);
    ASSERT_GE(frame.GetWidth(), 8);
    const int width = frame.GetWidth(), height = frame.GetHeight();
    EXPECT_EQ(Pixel(frame, 2, height / 2), "255,0,0");
    EXPECT_EQ(Pixel(frame, width - 3, height / 2), "0,0,255");
}

// Sets an environment variable for the scope.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        const char* previous = std::getenv(name);
        m_HadValue = previous != nullptr;
        if (m_HadValue)
            m_Previous = previous;
        setenv(name, value, 1);
    }
    ~ScopedEnvironment()
    {
        if (m_HadValue)
            setenv(m_Name.c_str(), m_Previous.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_Previous;
    bool m_HadValue = false;
};
}  // namespace main_display_surface_tests

TEST(MainDisplaySurfacesGLES, UnderSDLsOffscreenDriverTheWindowIsClearedAndReadBack)
{
    ShellBundle bundle;
    ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
    ScopedEnvironment audio("SDL_AUDIODRIVER", "dummy");
    const RunResult run = RunClearingShell(bundle, 0, 0, 0, false);
    ASSERT_EQ(run.status, 0);
    if (run.headless || !run.gles)
        GTEST_SKIP() << "SDL has no offscreen video driver with OpenGL ES here";
    ExpectWindowFrame(bundle, run);
}

// Runs the clearing shell in a window of the test's own X server (never on a
// display another program shows, a desktop's); the run, or nothing when the
// test must be skipped.
std::optional<RunResult> RunInOwnXWindow(const ShellBundle& bundle, bool resize)
{
    const char* display = std::getenv("DISPLAY");
    const char* own = std::getenv("OMBRA_TEST_OWN_DISPLAY");
    if (display == nullptr || *display == '\0' || own == nullptr)
        return std::nullopt;
    ScopedEnvironment audio("SDL_AUDIODRIVER", "dummy");
    return RunClearingShell(bundle, 0, 0, 0, false, false, false, resize);
}

// A bigger window is drawn whole: the engine's target and the screen buffer
// follow the new size, and both halves reach the new edges.
void ExpectResizedFrame(const ShellBundle& bundle)
{
    Image frame;
    ASSERT_TRUE(LoadPNG(bundle.Path() + "/frame.png", frame));
    EXPECT_EQ(frame.GetWidth(), ClearingHooks::kResizedWidth);
    EXPECT_EQ(frame.GetHeight(), ClearingHooks::kResizedHeight);
    const int width = frame.GetWidth(), height = frame.GetHeight();
    for (int y : {0, height / 2, height - 1})
    {
        EXPECT_EQ(Pixel(frame, 0, y), "255,0,0") << "row " << y;
        EXPECT_EQ(Pixel(frame, width - 1, y), "0,0,255") << "row " << y;
    }
}

TEST(MainDisplaySurfacesGLES, InAnXWindowTheWindowIsClearedAndReadBack)
{
    ShellBundle bundle;
    for (bool resize : {false, true})
    {
        SCOPED_TRACE(resize ? "enlarged" : "at its first size");
        const std::optional<RunResult> run = RunInOwnXWindow(bundle, resize);
        if (!run)
            GTEST_SKIP() << "no display of the test's own (the Shell.WindowClearUnderXvfb test runs this under "
                            "xvfb-run)";
        ASSERT_EQ(run->status, 0);
        ASSERT_FALSE(run->headless) << "the window opened";
        ASSERT_TRUE(run->gles) << "the window has an OpenGL ES device";
        if (resize)
            ExpectResizedFrame(bundle);
        else
            ExpectWindowFrame(bundle, *run);
    }
}

TEST(MainDisplaySurfacesGLES, AResizedHeadlessScreenIsDrawnWhole)
{
    ShellBundle bundle;
    const RunResult run = RunClearingShell(bundle, 0, 0, 0, true, false, false, true);
    ASSERT_EQ(run.status, 0);
    if (!run.gles)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    ExpectResizedFrame(bundle);
}

TEST(MainDisplaySurfaces, AScreenshotWithoutAGraphicsDeviceIsReportedAndDropped)
{
    ASSERT_EQ(GetUncheckedRealGfxDevice(), nullptr);
    ReportCapture reports;
    ASSERT_TRUE(RequestScreenCapture("/docs", "shot.png", 1));
    EXPECT_TRUE(OmbraIsScreenshotPending());
    OmbraCaptureScreenshot();
    EXPECT_FALSE(OmbraIsScreenshotPending()) << "the request is gone";
    EXPECT_EQ(reports.Messages(), std::vector<std::string>{"Failed to capture screen shot"});
}
