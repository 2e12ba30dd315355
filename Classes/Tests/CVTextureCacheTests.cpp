// The video texture cache over OpenGL ES on llvmpipe (a surfaceless context
// of the host's): frames of the test movies become textures whose pixels
// read back carry the frame's index, and the Metal path fails as it must.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes/Ombra/CVTextureCache.h"
#include "Classes/OmbraAppController.h"
#include "Platform/Host/GLContext.h"
#include "Platform/MediaKit/MediaKit.h"
#include "Platform/MediaKit/TestMovies.h"
#include "Runtime/GfxBackends/opengles/Api/GLEntryPointsGLES.h"

namespace cvtexturecache_tests
{
using namespace media::testmovies;

// Looks up a GL function by name and casts it to the caller's type. Nothing checks that the two
// match, so the type must be the one belonging to that name.
template <typename Function>
Function Entry(const char* name)
{
    return reinterpret_cast<Function>(host::GLContext::GetProcAddress(name));
}

// The first frames of a test movie, decoded by the kit.
std::vector<std::shared_ptr<media::SampleBuffer>> Frames(const MovieSpec& spec, int count)
{
    // The asset is loaded before its tracks are asked for, and at(0) throws if the movie has no
    // video track.
    auto asset = media::Asset::Create(media::AssetURL::FileURL(std::string(OMBRA_TEST_MOVIES) + "/" + spec.file));
    asset->LoadNow();
    auto reader = media::AssetReader::Create(asset, nullptr);
    auto output = media::AssetReaderTrackOutput::Create(asset->GetTracksWithMediaType(media::kMediaTypeVideo).at(0),
                                                        media::kPixelFormat32BGRA);
    reader->AddOutput(output);
    reader->StartReading();
    std::vector<std::shared_ptr<media::SampleBuffer>> frames;
    // Stops early when the movie runs out, so the result may be shorter than count; tests check
    // the size or use at() before relying on a frame.
    while (int(frames.size()) < count)
    {
        auto frame = output->CopyNextSampleBuffer();
        if (frame == nullptr)
            break;
        frames.push_back(frame);
    }
    return frames;
}

// Gives each test its own current OpenGL ES 3 context and selects that API for the cache, then
// undoes both.
class CVTextureCacheGLES : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Context = host::GLContext::Create(3);
        // Skipping here leaves out the test body, but TearDown still runs, so it has to cope with
        // a null context; resetting an empty unique_ptr does nothing.
        if (m_Context == nullptr || !m_Context->MakeCurrent())
            GTEST_SKIP() << "no OpenGL ES through EGL on this machine";
        SetSelectedRenderingAPIForTests(apiOpenGLES3);
    }
    void TearDown() override
    {
        SetSelectedRenderingAPIForTests(apiNone);
        m_Context.reset();
    }

    // The texture's pixels (RGBA, its row 0 first: the frame's top row)
    // through a framebuffer.
    std::vector<uint8_t> ReadTexture(unsigned name, int width, int height)
    {
        auto genFramebuffers = Entry<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
        auto bindFramebuffer = Entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
        auto attach = Entry<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
        auto readPixels = Entry<PFNGLREADPIXELSPROC>("glReadPixels");
        auto deleteFramebuffers = Entry<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
        GLuint framebuffer = 0;
        genFramebuffers(1, &framebuffer);
        bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        // Four bytes per pixel keep each row tightly packed under GL's default pack alignment of
        // 4, which is why TextureFrameIndex can use width * 4 as the row size.
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        bindFramebuffer(GL_FRAMEBUFFER, 0);
        deleteFramebuffers(1, &framebuffer);
        return pixels;
    }
    // Decodes the frame number drawn into the movie's picture, which proves that the texture holds
    // that very frame and not just one of the right size.
    int TextureFrameIndex(uintptr_t handle, const MovieSpec& spec)
    {
        const std::vector<uint8_t> pixels = ReadTexture(unsigned(handle), spec.width, spec.height);
        return ReadFrameIndex(pixels.data(), size_t(spec.width) * 4, spec.codeWidth, spec.height);
    }

    std::unique_ptr<host::GLContext> m_Context;
};

// Samples two frames of different movies through one sampling state, and checks that the second
// replaces the first and that the release drops the rest.
TEST_F(CVTextureCacheGLES, SamplingMakesATextureOfEachFrameAndLetsThePreviousOneGo)
{
    CMVideoSampling sampling;
    InitCMVideoSampling(&sampling);
    ASSERT_NE(sampling.cvTextureCache, nullptr);
    EXPECT_EQ(LastSampledTextureOfCMVideoSampling(&sampling), 0u);

    // Not const, unlike narrow, because the test later clears it to give up its own hold on the
    // frames.
    auto wide = Frames(kMain, 4);
    const auto narrow = Frames(kFourThree, 1);
    ASSERT_EQ(wide.size(), 4u);
    ASSERT_EQ(narrow.size(), 1u);
    int width = 0, height = 0;
    // Uses the fourth frame so that the expected index is 3: a blank picture or the movie's first
    // frame would not pass as easily as with index 0.
    const uintptr_t first = SampleBufferToCMVideoSampling(&sampling, *wide[3], &width, &height);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(width, kMain.width);
    EXPECT_EQ(height, kMain.height);
    EXPECT_EQ(LastSampledTextureOfCMVideoSampling(&sampling), first);
    EXPECT_EQ(TextureFrameIndex(first, kMain), 3);

    // A weak pointer watches the image buffer without keeping it alive.
    std::weak_ptr<media::PixelBuffer> firstImage = wide[3]->GetImageBuffer();
    const auto isTexture = Entry<PFNGLISTEXTUREPROC>("glIsTexture");
    const uintptr_t second = SampleBufferToCMVideoSampling(&sampling, *narrow[0], &width, &height);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(width, kFourThree.width);
    EXPECT_EQ(height, kFourThree.height);
    EXPECT_EQ(TextureFrameIndex(second, kFourThree), 0);
    EXPECT_EQ(isTexture(GLuint(second)), GL_TRUE);
    // GL may give a deleted texture's name out again. If both names are equal, glIsTexture would
    // be answering for the second texture, so the check makes sense only when they differ.
    if (second != first)
    {
        EXPECT_EQ(isTexture(GLuint(first)), GL_FALSE) << "the first frame's texture was purged";
    }
    // The test's own references must go first; after that the buffer could survive only if
    // something else, such as the sampling state, still held it.
    wide.clear();
    EXPECT_TRUE(firstImage.expired()) << "the first frame's image buffer was released";

    ReleaseCMVideoSampling(&sampling);
    EXPECT_EQ(sampling.cvTextureCache, nullptr);
    EXPECT_EQ(sampling.cvTextureCacheTexture, nullptr);
    EXPECT_EQ(sampling.cvImageBuffer, nullptr);
    // The context is still current here, so GL itself can confirm that the last texture was
    // deleted.
    EXPECT_EQ(isTexture(GLuint(second)), GL_FALSE);
}

// Sampling must leave the caller's GL_TEXTURE_2D binding alone, and the texture it makes must
// already have its filter and wrap modes set.
TEST_F(CVTextureCacheGLES, SamplingKeepsTheBoundTextureAndSetsLinearClampedSampling)
{
    const auto genTextures = Entry<PFNGLGENTEXTURESPROC>("glGenTextures");
    const auto bindTexture = Entry<PFNGLBINDTEXTUREPROC>("glBindTexture");
    const auto getIntegerv = Entry<PFNGLGETINTEGERVPROC>("glGetIntegerv");
    const auto getTexParameteriv = Entry<PFNGLGETTEXPARAMETERIVPROC>("glGetTexParameteriv");
    GLuint mine = 0;
    genTextures(1, &mine);
    // A texture of the test's own is bound first, as an unchanged binding of 0 could not be told
    // from one that sampling had reset.
    bindTexture(GL_TEXTURE_2D, mine);

    CMVideoSampling sampling;
    InitCMVideoSampling(&sampling);
    const auto frames = Frames(kMain, 1);
    // The null pointers also show that a caller may leave out the width and height.
    const uintptr_t handle = SampleBufferToCMVideoSampling(&sampling, *frames.at(0), nullptr, nullptr);
    ASSERT_NE(handle, 0u);
    GLint bound = 0;
    getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), mine);

    // glGetTexParameteriv reads from the bound texture, so the sampled one has to be bound for the
    // queries.
    bindTexture(GL_TEXTURE_2D, GLuint(handle));
    const struct
    {
        GLenum name;
        GLint value;
    } expected[] = {{GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                    {GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                    {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                    {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}};
    for (const auto& row : expected)
    {
        GLint value = 0;
        getTexParameteriv(GL_TEXTURE_2D, row.name, &value);
        EXPECT_EQ(value, row.value) << std::hex << row.name;
    }
    bindTexture(GL_TEXTURE_2D, mine);
    ReleaseCMVideoSampling(&sampling);
}

// Draws into a cache texture on the GPU, then checks that the read-back brings the colour to the
// pixel buffer's memory.
TEST_F(CVTextureCacheGLES, ARenderTargetsPixelsReachItsPixelBufferByTheReadBack)
{
    CVTextureCacheRef cache = MakeCVTextureCache();
    ASSERT_NE(cache, nullptr);
    CVPixelBufferRef buffer = nullptr;
    CVTextureRef target = MakeRenderTargetFromCVTextureCache(cache, 8, 4, &buffer);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(GetNativeTextureFromCVTextureCache(target), uintptr_t(GetGLTextureFromCVTextureCache(target)));

    const auto genFramebuffers = Entry<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    const auto bindFramebuffer = Entry<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    const auto attach = Entry<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
    const auto clearColor = Entry<PFNGLCLEARCOLORPROC>("glClearColor");
    const auto clear = Entry<PFNGLCLEARPROC>("glClear");
    GLuint framebuffer = 0;
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GetGLTextureFromCVTextureCache(target), 0);
    // The red, green and blue values all differ, so swapped channels show up. In BGRA order this
    // colour is expected as 0, about 128, 255, 255.
    clearColor(1, 0.5f, 0, 1);
    clear(GL_COLOR_BUFFER_BIT);
    bindFramebuffer(GL_FRAMEBUFFER, 0);

    ASSERT_TRUE(ReadBackCVTextureCacheTexture(target, framebuffer));
    const media::PixelBuffer& pixels = *GetMediaBufferOfPixelBuffer(buffer);
    EXPECT_EQ(pixels.GetPixelFormat(), media::kPixelFormat32BGRA);
    // Points at column 7 of row 3, the last pixel of the 8 by 4 target, so a copy that stops short
    // is noticed. The row step comes from the buffer because rows may be padded.
    const uint8_t* pixel = pixels.GetBaseAddress() + pixels.GetBytesPerRow() * 3 + 4 * 7;
    EXPECT_EQ(pixel[0], 0);
    // Half of 255 is 127.5, which may be rounded either way, hence the tolerance of 1.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[3], 255);

    CFRelease(target);
    CFRelease(buffer);
    CFRelease(cache);
}

// Covers three failing requests: no pixel buffer, a width of 8 from a buffer only 4 wide, and no
// cache. Each must return null and print one line.
TEST_F(CVTextureCacheGLES, TexturesOfNothingFailWithTheirLine)
{
    CVTextureCacheRef cache = MakeCVTextureCache();
    ASSERT_NE(cache, nullptr);
    CVPixelBufferRef small = MakePixelBufferForCVTextureCache(4, 4);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MakeTextureFromCVTextureCache(cache, nullptr, 4, 4), nullptr);
    EXPECT_EQ(MakeTextureFromCVTextureCache(cache, small, 8, 4), nullptr);
    EXPECT_EQ(MakeTextureFromCVTextureCache(nullptr, small, 4, 4), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661\n"
                                                      "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661\n"
                                                      "Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661\n");
    // Sizes the buffer maker must refuse: a width far too large, and a width of zero. They run
    // after the capture ends, so their output is not compared.
    EXPECT_EQ(MakePixelBufferForCVTextureCache(20000, 4), nullptr);
    EXPECT_EQ(MakePixelBufferForCVTextureCache(0, 4), nullptr);
    CFRelease(small);
    CFRelease(cache);
}

// Needs no fixture, as no GL context is involved.
TEST(CVTextureCacheMetal, WithoutADeviceTheCacheIsNotMade)
{
    SetSelectedRenderingAPIForTests(apiMetal);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MakeCVTextureCache(), nullptr);
    CMVideoSampling sampling;
    InitCMVideoSampling(&sampling);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sampling.cvTextureCache, nullptr);
    EXPECT_EQ(LastSampledTextureOfCMVideoSampling(&sampling), 0u);
    // Two lines are expected: one from the direct call and one from InitCMVideoSampling, which
    // tries to make a cache of its own.
    EXPECT_EQ(printed, "Error at CVOpenGLESTextureCacheCreate: -6661\nError at CVOpenGLESTextureCacheCreate: -6661\n");
    // The selected API outlives the test, so it is put back for those that follow.
    SetSelectedRenderingAPIForTests(apiNone);
}

TEST(CVTextureCacheGLESWithoutContext, NoCurrentContextMakesNoCache)
{
    // Drops a context that may still be current from earlier, since the test depends on there
    // being none.
    host::GLContext::ClearCurrent();
    SetSelectedRenderingAPIForTests(apiOpenGLES3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MakeCVTextureCache(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error at CVOpenGLESTextureCacheCreate: -6661\n");
    SetSelectedRenderingAPIForTests(apiNone);
}

}  // namespace cvtexturecache_tests
