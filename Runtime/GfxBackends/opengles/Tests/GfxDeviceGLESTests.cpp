/*
 * Tests the GLES graphics device twice over: against a fake GL that logs its calls, and against a
 * real headless EGL context whose pixels are read back. The hook classes at the top install
 * themselves in global slots when built and put the former hooks back when destroyed, so nested
 * ones must go in reverse order. Fake tests set the driver's answers and the shell's choice before
 * they create the device, because start-up reads them. Headless tests receive a running device
 * from their base fixture, and those that draw work between BeginFrame and EndFrame.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/opengles/Buffers/DataBufferGLES.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/FakeGLESFixture.h"
#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace gfx_device_gles_tests
{
// The shell's graphics API choice.
class ApiChoice final : public GfxShellHooks
{
public:
    // Set hands back the hooks that were installed before, which the destructor needs. m_Api is
    // declared ahead of m_Previous, so it already holds its value when this object becomes
    // reachable through the global slot.
    explicit ApiChoice(int api) : m_Api(api), m_Previous(g_GfxShellHooks.Set(this)) {}
    ~ApiChoice() override { g_GfxShellHooks.Set(m_Previous); }
    int GetGraphicsApi() override { return m_Api; }
    void OnGraphicsInitialized() override {}

private:
    int m_Api;
    // Not owned: it is only put back into the slot.
    GfxShellHooks* m_Previous;
};

// Plug-in device events, marked in the fake's call log.
class PluginEvents final : public GfxPluginHooks
{
public:
    // A device whose shutdown event should be logged has to be destroyed while this object is
    // still installed.
    PluginEvents() : m_Previous(g_GfxPluginHooks.Set(this)) {}
    ~PluginEvents() override { g_GfxPluginHooks.Set(m_Previous); }
    int GetPluginEventCallbacks(PluginRenderEventFunc*, int) override { return 0; }
    // Writes to the same log as the fake's GL and shell calls, so a test can compare the position
    // of an event with the calls around it. The first argument is not logged.
    void SendDeviceEvent(void*, int renderer, int event) override
    {
        fake_gles::Mark("plugin.DeviceEvent(" + std::to_string(renderer) + ", " + std::to_string(event) + ")");
    }

private:
    GfxPluginHooks* m_Previous;
};

class GfxDeviceGLESFakeTest : public fake_gles::FakeGLESFixture
{
protected:
    // Passes the fake's resolver, so GL entry points come from the fake and not from a driver. The
    // result is null when creation fails, which the failure test relies on.
    std::unique_ptr<GfxDevice> Create(GfxDeviceRenderer renderer)
    {
        return std::unique_ptr<GfxDevice>(CreateGfxDeviceGLES(renderer, &fake_gles::Resolve));
    }
};

// The level depends on renderer kind and shell choice together. With kGfxRendererOpenGLES3x,
// choice 3 gives ES30, 7 gives ES31AEP, and 2 gives ES20 and also turns the reported renderer into
// kGfxRendererOpenGLES20. The last two rows keep choice 3 and still get ES20 and GL41, so there
// the kind decides.
TEST_F(GfxDeviceGLESFakeTest, TheRendererKindAndTheShellsChoiceGiveTheLevel)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        int shellApi;
        const char* driverVersion;
        int major, minor;
        int level;
        // The version expected in the shell's CreateContext call. It differs from the shell's
        // choice: choice 7 still requests 3.
        int shellRequest;
        GfxDeviceRenderer resultRenderer;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 3, "OpenGL ES 3.2 Fake", 3, 2, kGLContextLevelES30, 3, kGfxRendererOpenGLES3x},
        {kGfxRendererOpenGLES3x, 2, "OpenGL ES 2.0 Fake", 2, 0, kGLContextLevelES20, 2, kGfxRendererOpenGLES20},
        {kGfxRendererOpenGLES3x, 7, "OpenGL ES 3.2 Fake", 3, 2, kGLContextLevelES31AEP, 3, kGfxRendererOpenGLES3x},
        {kGfxRendererOpenGLES20, 3, "OpenGL ES 2.0 Fake", 2, 0, kGLContextLevelES20, 2, kGfxRendererOpenGLES20},
        {kGfxRendererOpenGLCore, 3, "4.1 Fake", 4, 1, kGLContextLevelGL41, 3, kGfxRendererOpenGLCore},
    };
    for (const Case& c : cases)
    {
        // Reset also empties the call log, so the driver's answers have to be set after it and
        // before Create.
        fake_gles::Reset();
        fake_gles::Get().version = c.driverVersion;
        fake_gles::Get().integers[GL_MAJOR_VERSION] = c.major;
        fake_gles::Get().integers[GL_MINOR_VERSION] = c.minor;
        // Declared before the device, so it is destroyed after it and stays installed for the
        // device's whole life.
        ApiChoice choice(c.shellApi);
        std::unique_ptr<GfxDevice> device = Create(c.renderer);
        ASSERT_NE(device, nullptr) << c.driverVersion;
        EXPECT_EQ(static_cast<GfxDeviceGLES&>(*device).GetContextLevel(), c.level) << c.driverVersion;
        EXPECT_EQ(GetGraphicsCaps().gles.level, c.level);
        EXPECT_EQ(device->GetRenderer(), c.resultRenderer);
        // Comparing the whole list also catches a second context request made during the same
        // start.
        EXPECT_EQ(fake_gles::CallsStartingWith("shell.CreateContext"),
                  (std::vector<std::string>{"shell.CreateContext(" + std::to_string(c.shellRequest) + ")"}));
    }
}

TEST_F(GfxDeviceGLESFakeTest, StartIsLoggedAndPluginsHearOfItLast)
{
    PluginEvents plugins;
    ApiChoice choice(3);
    ReportCapture capture;
    std::unique_ptr<GfxDevice> device = Create(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    // Taking the last entry shows that no GL or shell call follows the event, so a plug-in hears
    // of a device that has finished starting. The renderer is logged as 11; the event is 0 at
    // start and 1 at shutdown.
    EXPECT_EQ(fake_gles::Get().calls.back(), "plugin.DeviceEvent(11, 0)");
    bool logged = false;
    // The handle is the context pointer in decimal: 4096 is 0x1000. Other lines may be logged too,
    // so one exact match is enough.
    for (const std::string& line : capture.ConsoleLines())
        logged |= line == "OPENGL LOG: Creating OpenGL ES 3.0 graphics device ; Context level  <OpenGL ES 3.0> ; "
                          "Context handle 4096\n";
    EXPECT_TRUE(logged);

    // Drops the start-up calls, so the searches below see the shutdown alone.
    fake_gles::ClearCalls();
    device.reset();
    const std::vector<std::string>& calls = fake_gles::Get().calls;
    const auto shutdown = std::find(calls.begin(), calls.end(), "plugin.DeviceEvent(11, 1)");
    const auto release = std::find(calls.begin(), calls.end(), "shell.ReleaseContext()");
    ASSERT_NE(shutdown, calls.end());
    ASSERT_NE(release, calls.end());
    // Both iterators point into one vector, so this compares positions: plug-ins are told before
    // the context is released. Without the asserts above, a missing release would equal end() and
    // the comparison could still pass.
    EXPECT_LT(shutdown, release);
}

TEST_F(GfxDeviceGLESFakeTest, CreationFailsWithAReportWhenTheDeviceCannotStart)
{
    ApiChoice choice(3);
    ReportCapture capture;
    shell.createSucceeds = false;
    EXPECT_EQ(Create(kGfxRendererOpenGLES3x), nullptr);
    EXPECT_TRUE(capture.Contains("OpenGL ES: the application shell could not make a GL context current"));
    EXPECT_TRUE(fake_gles::CallsStartingWith("glGetString").empty());  // nothing detected from a missing context

    shell.createSucceeds = true;
    shell.context = nullptr;  // the shell claims success but nothing is current
    capture.Clear();
    EXPECT_EQ(Create(kGfxRendererOpenGLES3x), nullptr);
    // The capture was cleared after the first attempt, so this counts the second one alone: a
    // failed start gives a single report, not a chain of them.
    EXPECT_EQ(capture.Reports().size(), 1u);

    // Restores a usable context, so the next failure can come only from the renderer kind.
    shell.context = reinterpret_cast<void*>(std::uintptr_t(0x1000));
    capture.Clear();
    EXPECT_EQ(Create(GfxDeviceRenderer(12)), nullptr);  // no level for this kind
    EXPECT_TRUE(capture.Contains("no context level for this renderer"));
    EXPECT_STREQ(GetContextLevelName(0), " <OpenGL>");
}

TEST_F(GfxDeviceGLESFakeTest, ContextsGetOneRecordEach)
{
    ApiChoice choice(3);
    std::unique_ptr<GfxDevice> device = Create(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    ContextManagerGLES& contexts = *static_cast<GfxDeviceGLES&>(*device).GetContextManager();
    // Creation has already made the master record. Activating the master key finds that record and
    // adds none.
    EXPECT_EQ(contexts.GetRecordCount(), 1u);
    ContextRecordGLES* master = contexts.GetMasterRecord();
    device->SetActiveContext(kMasterContextKeyGLES);
    EXPECT_EQ(contexts.GetRecordCount(), 1u);
    EXPECT_EQ(contexts.GetCurrentRecord(), master);

    // A key the manager has not seen yet, so it gets a new record, which becomes the current one.
    void* second = reinterpret_cast<void*>(std::uintptr_t(0x3000));
    fake_gles::ClearCalls();
    device->SetActiveContext(second);
    EXPECT_EQ(contexts.GetRecordCount(), 2u);
    EXPECT_NE(contexts.GetCurrentRecord(), master);
    // Every switch re-establishes the baseline, also to the same context.
    EXPECT_FALSE(fake_gles::CallsStartingWith("glDepthFunc").empty());
    // Without this, the glDepthFunc logged by the first switch would satisfy the check on the
    // second.
    fake_gles::ClearCalls();
    device->SetActiveContext(second);
    EXPECT_FALSE(fake_gles::CallsStartingWith("glDepthFunc").empty());
    device->SetActiveContext(kMasterContextKeyGLES);
    EXPECT_EQ(contexts.GetCurrentRecord(), master);
}

TEST_F(GfxDeviceGLESFakeTest, PluginRenderingLeavesTheStateCacheToBeRebuilt)
{
    ApiChoice choice(3);
    std::unique_ptr<GfxDevice> device = Create(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    GraphicsApiGLES& api = static_cast<GfxDeviceGLES&>(*device).GetApi();
    ReportCapture capture;
    device->BeforePluginRender();
    // Queued after BeforePluginRender, so it counts as an error the plug-in left behind;
    // AfterPluginRender drains it and reports it under the plug-in prefix.
    fake_gles::Get().errors = {GL_INVALID_OPERATION};
    device->AfterPluginRender();
    EXPECT_TRUE(capture.Contains("OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_OPERATION"));
    // AfterPluginRender has rebuilt the cache by now, so program 0 is known to be in use and the
    // request is dropped. With a cache that was still invalid, it would reach GL.
    fake_gles::ClearCalls();
    api.UseProgram(0);  // the baseline program: no call
    EXPECT_TRUE(fake_gles::CallsStartingWith("glUseProgram").empty());
}

// --- a real context on Mesa ------------------------------------------------------------------

class GfxDeviceGLESHeadlessTest : public headless_gles::HeadlessDeviceTest
{
protected:
    // The unequal sides make swapped width and height show up. The probe positions and the
    // out-of-bounds message below depend on these two numbers.
    GfxDeviceGLESHeadlessTest() : HeadlessDeviceTest(64, 32) {}

    // Reads the whole back buffer as RGBA32.
    std::unique_ptr<Image> ReadBack()
    {
        // An ASSERT cannot be used in a function that returns a value, so after a failed read the
        // image is still returned and the pixel checks run on it.
        auto image = std::make_unique<Image>(64, 32, kTexFormatRGBA32);
        EXPECT_TRUE(device->ReadbackImage(0, 0, 64, 32, image.get()));
        return image;
    }
    // Each channel may be off by one, because a float colour is rounded when it is stored in 8
    // bits.
    static void ExpectPixel(const Image& image, int x, int y, int r, int g, int b, int a)
    {
        const std::uint8_t* p = image.GetRowPtr(y) + x * 4;
        EXPECT_NEAR(p[0], r, 1) << x << "," << y;
        EXPECT_NEAR(p[1], g, 1) << x << "," << y;
        EXPECT_NEAR(p[2], b, 1) << x << "," << y;
        EXPECT_NEAR(p[3], a, 1) << x << "," << y;
    }

    // As a member it is installed before SetUp creates the device and is removed only after
    // TearDown has destroyed it.
    ApiChoice choice{3};
};

TEST_F(GfxDeviceGLESHeadlessTest, LlvmpipeCapabilities)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.rendererName.find("llvmpipe") == core::string::npos)
        GTEST_SKIP() << "the figures below are llvmpipe's; renderer is " << caps.rendererName.c_str();
    EXPECT_EQ(device->GetContextLevel(), kGLContextLevelES30);
    EXPECT_EQ(caps.gles.esVersion, 3);
    EXPECT_EQ(caps.gles.maxVertexAttributes, 15);
    EXPECT_EQ(caps.maxTextureImageUnits, 32);
    EXPECT_LE(caps.gles.maxSamples, 4);
    EXPECT_FALSE(caps.gles.hasBPTC);
    EXPECT_FALSE(caps.gles.hasPVRTC);
    EXPECT_TRUE(caps.gles.hasASTC);
    EXPECT_TRUE(caps.gles.hasETC2);
    EXPECT_TRUE(caps.gles.hasS3TC);
    EXPECT_TRUE(caps.gles.hasRGTC);
    EXPECT_TRUE(caps.SupportsRenderTextureFormat(0));
    EXPECT_TRUE(caps.SupportsRenderTextureFormat(2));  // half-float colour, tested on a framebuffer
}

TEST_F(GfxDeviceGLESHeadlessTest, AFrameClearsTheBackBufferAndReadsItBack)
{
    device->BeginFrame();
    device->Clear(1 | 2 | 4, ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f), 1.0f, 0);
    std::unique_ptr<Image> image = ReadBack();
    // 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153. The probes take the corners, the edges and
    // one inner pixel.
    for (int y : {0, 15, 31})
        for (int x : {0, 33, 63})
            ExpectPixel(*image, x, y, 51, 102, 153, 255);
    device->EndFrame();
    device->PresentFrame();
    EXPECT_EQ(shell->GetPresentCount(), 1);
    EXPECT_EQ(shell->GetRequestedApiVersion(), 3);
}

TEST_F(GfxDeviceGLESHeadlessTest, ScissoredClearsTouchOnlyTheirRectangle)
{
    device->BeginFrame();
    device->Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // Covers x 8 to 23 and y 4 to 11, since 8 + 16 and 4 + 8 are exclusive ends. The probes take
    // two opposite inner corners, then the first pixel outside at x 24, x 7 and y 12.
    device->SetScissorRect(RectInt{8, 4, 16, 8});
    device->Clear(1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    device->DisableScissor();
    std::unique_ptr<Image> image = ReadBack();
    ExpectPixel(*image, 8, 4, 255, 0, 0, 255);
    ExpectPixel(*image, 23, 11, 255, 0, 0, 255);
    ExpectPixel(*image, 24, 11, 0, 0, 255, 255);
    ExpectPixel(*image, 7, 4, 0, 0, 255, 255);
    ExpectPixel(*image, 8, 12, 0, 0, 255, 255);
    device->EndFrame();
}

TEST_F(GfxDeviceGLESHeadlessTest, ReadBackConvertsAndRefusesOutOfBoundsRectangles)
{
    device->BeginFrame();
    device->Clear(1, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    Image rgb(4, 4, kTexFormatRGB24);
    ASSERT_TRUE(device->ReadbackImage(10, 10, 4, 4, &rgb));
    // Pixel (2, 2) of the copy, at three bytes a pixel, which is pixel (12, 12) of the back
    // buffer. Green is 0.5 * 255 = 127.5 and may round either way.
    const std::uint8_t* p = rgb.GetRowPtr(2) + 2 * 3;
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_EQ(p[2], 0);

    ReportCapture capture;
    Image image(8, 8, kTexFormatRGBA32);
    // 60 + 8 = 68 exceeds the width of 64, so the whole request is refused with one report instead
    // of being clipped.
    EXPECT_FALSE(device->ReadbackImage(60, 0, 8, 8, &image));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Trying to read pixels out of bounds: (60, 0, 8 x 8) of a 64 x 32 render target");
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    device->EndFrame();
}

TEST_F(GfxDeviceGLESHeadlessTest, FrameFencesNeverPileUpWithoutPresents)
{
    // No frame here is presented, so the number of fences has to be bounded without PresentFrame.
    // Checking in every round also catches a peak that is gone by the end.
    for (int frame = 0; frame < 20; ++frame)
    {
        device->BeginFrame();
        device->Clear(1, ColorRGBAf(0.1f * float(frame % 10), 0.0f, 0.0f, 1.0f), 1.0f, 0);
        device->EndFrame();
        EXPECT_LE(DataBufferPoolGLES::Get().GetFenceCount(), 4u);
    }
}
#if defined(OMBRA_GLES_DEBUG_CALLBACK)
void MakeAGLError()
{
    // Not a valid capability, so the driver raises an error. The call goes to the GL entry point
    // directly, past the wrapper's cached Enable.
    g_GraphicsApiGLES->gl.glEnable(0xBEEF);
}

TEST_F(GfxDeviceGLESHeadlessTest, GLErrorsFailTheTestThatCausedThem)
{
    // Passes only if the statement produces exactly one non-fatal failure containing this text.
    // The debug callback has to run on this thread before the call returns, which its synchronous
    // mode ensures.
    EXPECT_NONFATAL_FAILURE(MakeAGLError(), "GL error reported by the driver");
}
#endif
}  // namespace gfx_device_gles_tests
