#pragma once
// Test stand-in for the shell's headless GL surface: an OpenGL ES context on
// Mesa through surfaceless EGL, current on the calling thread, with a
// framebuffer object (RGBA8 colour, depth24/stencil8) as the back buffer.
// Installed into the back end's shell seam while it lives.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "Runtime/GfxBackends/opengles/GLESShellHooks.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"

class Image;
struct ColorRGBAf;

namespace headless_gles
{
class HeadlessShell final : public GLESShellHooks
{
public:
    HeadlessShell(int width, int height);
    ~HeadlessShell() override;

    // False when the machine has no surfaceless EGL (the test skips).
    bool IsAvailable() const { return m_Display != nullptr; }
    int GetPresentCount() const { return m_Presents; }
    int GetRequestedApiVersion() const { return m_RequestedApi; }

    bool CreateContext(int apiVersion) override;
    void MakeMainContextCurrent() override;
    void ClearCurrentContext() override;
    void ReleaseContext() override;
    GLESBackBufferInfo GetBackBuffer() override;
    void PresentFrame() override;

private:
    void DestroyTarget();

    void* m_Display = nullptr;
    void* m_Context = nullptr;
    int m_Width;
    int m_Height;
    std::uint32_t m_Framebuffer = 0;
    std::uint32_t m_Color = 0;
    std::uint32_t m_DepthStencil = 0;
    int m_Presents = 0;
    int m_RequestedApi = 0;
    GLESShellHooks* m_Previous = nullptr;
};

// Fixture of the tests on a real context: a headless shell of the given size,
// a fresh capability record and texture id map, and an OpenGL ES 3 device on
// the shell. A machine without surfaceless EGL skips the test (a derived
// SetUp returns when IsSkipped()). TearDown destroys the device first.
class HeadlessDeviceTest : public testing::Test
{
protected:
    HeadlessDeviceTest(int width, int height) : m_Width(width), m_Height(height) {}
    void SetUp() override;
    void TearDown() override;

    // One frame into an offscreen colour and depth target (the fixture's size
    // unless `width` and `height` are given; the depth buffer of
    // `depthFormat`, in the texture `depthTexture` or, for 0, a
    // renderbuffer): cleared to `background`, `draw` run, read back into
    // `result` (RGBA32, row 0 at the bottom); the back buffer is the target
    // again afterwards.
    void DrawOffscreen(const ColorRGBAf& background, const std::function<void()>& draw, Image& result, int width = 0,
                       int height = 0, int depthFormat = 2, TextureID depthTexture = 0);

    std::unique_ptr<HeadlessShell> shell;
    std::unique_ptr<GfxDeviceGLES> device;

private:
    int m_Width;
    int m_Height;
};
}  // namespace headless_gles
