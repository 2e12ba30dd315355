#pragma once
// The game's player booted on a real OpenGL ES device: Mesa's llvmpipe
// through surfaceless EGL, the back buffer a framebuffer object of the
// fixture's size, the back end's program factory installed as the shell
// installs it. Wrap any player fixture whose engine screen can be given
// the same size (ShapeLibraryInPlayer: m_ScreenWidth, m_ScreenHeight):
//
//   class IconsOnGLES : public GLESPlayerTest<ShapeLibraryInPlayer> { ... };
//
// - The suite's data is the wrapped fixture's (its SuiteContent) with the
//   engine's start-up splash turned off.
// - Order: the shell stand-in and the device are made before the wrapped
//   fixture boots the player on them, and destroyed after its TearDown shut
//   the player down. A machine without surfaceless EGL skips the test before
//   anything boots (the wrapped fixture's TearDown then does not run).
// - What the frames drew is read back from the back buffer (ReadBack) and
//   compared with a golden PNG within one level per channel
//   (png_file_test_support::ExpectMatchesGoldenPNG; OMBRA_UPDATE_GOLDEN=1
//   writes it anew).

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"

namespace GameTests
{

template <class Fixture>
class GLESPlayerTest : public Fixture
{
public:
    // The player's data without the engine's start-up splash, which would
    // otherwise cover the first seconds of frames.
    static void SetUpTestSuite() { Fixture::BuildSuiteData(Fixture::SuiteContent(), false); }

protected:
    GLESPlayerTest(int width, int height) : m_Width(width), m_Height(height) {}

    void SetUp() override
    {
        setenv("EGL_PLATFORM", "surfaceless", 0);
        m_Shell = std::make_unique<headless_gles::HeadlessShell>(m_Width, m_Height);
        if (!m_Shell->IsAvailable())
        {
            m_Shell.reset();
            GTEST_SKIP() << "no surfaceless EGL on this machine";
        }
        ResetGraphicsCaps();
        CreateTextureIdMap();
        // Shaders make their programs through the back end's factory, as
        // the shell's start-up installs it.
        InstallGfxDeviceGLES();
        m_Device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x)));
        ASSERT_NE(m_Device, nullptr);
        m_Started = true;
        Fixture::SetUp();
    }

    void TearDown() override
    {
        if (!m_Started)
            return;
        Fixture::TearDown();
        m_Device.reset();
        RemoveGfxDeviceGLES();
        m_Shell.reset();
        if (HasTextureIdMap())
            DestroyTextureIdMap();
        ResetGraphicsCaps();
    }

    GfxDevice* PlayerDevice() override { return m_Device.get(); }

    // What the last frame left in the back buffer (RGBA32, row 0 at the
    // bottom).
    void ReadBack(Image& image)
    {
        RenderTexture::SetActive(nullptr);
        image.ReformatImage(m_Width, m_Height, kTexFormatRGBA32);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, m_Width, m_Height, &image));
    }

    int ImageWidth() const { return m_Width; }
    int ImageHeight() const { return m_Height; }

private:
    int m_Width;
    int m_Height;
    bool m_Started = false;
    std::unique_ptr<headless_gles::HeadlessShell> m_Shell;
    std::unique_ptr<GfxDeviceGLES> m_Device;
};

// The panels' pictures: a 512 x 384 screen, the stage's 1024 x 768 units at
// half a pixel each, with the fixture's own screen of that size.
template <class Fixture>
class HalfScaleGLESTest : public GLESPlayerTest<Fixture>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    HalfScaleGLESTest() : GLESPlayerTest<Fixture>(kWidth, kHeight)
    {
        this->m_ScreenWidth = kWidth;
        this->m_ScreenHeight = kHeight;
    }
};

}  // namespace GameTests
