// Screen capture end to end over a device whose read-back paints a pattern
// that names the pass and the pixel: the written PNG is decoded and every
// pixel checked against where the interleaving must have put it; factors,
// the size cap, two requests in one frame, failed reads and writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Capture/ScreenCapture.h"
#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/Player/Tests/Loop/PlayerLoopTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoding.h"

using namespace loop_test;

namespace screen_capture_tests
{
// The screen size the capture asks for; the fields are public so that a test can change the size
// between captures.
class CapturePlatform final : public PlayerPlatformHooks
{
public:
    void GetScreenSize(int& w, int& h) override
    {
        w = width;
        h = height;
    }
    int width = 100;
    int height = 50;
};

// Records the capture's calls; the pass it was last told about is what the
// device paints.
class CaptureRendering final : public PlayerRenderingHooks
{
public:
    void BeginSuperSampledCapture(int factor) override { calls.push_back("begin " + std::to_string(factor)); }
    void OffsetCamerasForCapturePass(int c, int r, int factor) override
    {
        // Kept for PatternDevice, which reads both fields at each read-back, so the painted pass
        // is the latest one set here.
        column = c;
        row = r;
        passes.push_back(std::to_string(c) + "," + std::to_string(r));
    }
    // Only counted: the picture comes from the device's pattern, not from any drawing.
    void RenderCamerasForDisplay(int display) override { ++rendered; }
    void EndSuperSampledCapture() override { calls.push_back("end"); }

    std::vector<std::string> calls;
    std::vector<std::string> passes;
    int column = 0;
    int row = 0;
    int rendered = 0;
};

// Paints pixel (x, y) as (column + 16 * row, x, y); alpha 255.
class PatternDevice final : public NullGfxDevice
{
public:
    // Holds a reference, not a copy, so the device sees each new pass offset; the recorder must
    // outlive it.
    explicit PatternDevice(const CaptureRendering& passes) : NullGfxDevice(kGfxRendererOpenGLES3x), m_Passes(passes) {}

    // The x and y origin is ignored: the pattern counts from the corner of the rectangle that is
    // read.
    bool ReadbackImage(int x, int y, int width, int height, ImageReference* destination) override
    {
        if (failReads)
            return false;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                uint8_t* pixel = destination->GetRowPtr(row) + column * 4;
                // Every pass up to factor 16 gets its own byte value: the last one, column 15 and
                // row 15, gives 15 + 16 * 15 = 255.
                pixel[0] = uint8_t(m_Passes.column + 16 * m_Passes.row);
                pixel[1] = uint8_t(column);
                pixel[2] = uint8_t(row);
                pixel[3] = 255;
            }
        return true;
    }
    bool failReads = false;

private:
    const CaptureRendering& m_Passes;
};

// Installs the fake platform, recorder and device around each test, and gives it a temporary
// folder for the written files.
class ScreenCaptureTest : public PlayerLoopTest
{
protected:
    // The writer writes through the file-system front.
    ScreenCaptureTest() { m_Rows = {StartupStep::MainThread, StartupStep::FileSystem, StartupStep::TypeRegistry}; }

    void SetUp() override
    {
        PlayerLoopTest::SetUp();
        // mkdtemp replaces the X characters in place, so the string must be writable, and `folder`
        // takes it only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "ombra-capture-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        g_PlayerPlatformHooks.Set(&platform);
        g_PlayerRenderingHooks.Set(&rendering);
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // Waits first, so that no file is still being written when the folder is removed. The
        // hooks and the device are unset before the fixture's members, which they point to, are
        // destroyed.
        WaitForScreenCaptureWriter();
        SetGfxDevice(nullptr);
        g_PlayerRenderingHooks.Set(nullptr);
        g_PlayerPlatformHooks.Set(nullptr);
        std::filesystem::remove_all(folder);
        PlayerLoopTest::TearDown();
    }

    // Captures `name` at `factor` and decodes the written file (false: none).
    bool CaptureAndDecode(const char* name, int factor, Image& decoded)
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns bool.
        EXPECT_TRUE(RequestScreenCapture(folder.c_str(), name, factor));
        CaptureScreenNow();
        EXPECT_FALSE(IsScreenCapturePending()) << "a capture always clears the request";
        WaitForScreenCaptureWriter();
        return Decode(folder + "/" + name, decoded);
    }

    // Row 0 of the decoded image is the bottom row, as images keep it.
    static bool Decode(const std::string& path, Image& decoded)
    {
        std::ifstream file(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // A file that does not exist also ends up here: the stream yields no bytes, so a missing
        // and an empty file both answer false.
        if (bytes.empty())
            return false;
        MemoryImageSource source{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
        PngDecoder decoder;
        decoder.SetInput(&MemoryImageSource::Read, &source);
        if (decoder.IsFailed())
            return false;
        // The size is known only once the decoder has its input, so the image is shaped after
        // SetInput and before the pixels are decoded into it.
        decoded.ReformatImage(decoder.GetWidth(), decoder.GetHeight(), kTexFormatRGBA32);
        decoder.Decode(decoded.GetImageData(), decoded.GetRowBytes(), true, kTexFormatRGBA32);
        return !decoder.IsFailed();
    }

    std::string folder;
    CapturePlatform platform;
    // Declared before `device`, which keeps a reference to it; members are destroyed in reverse
    // order, so the device goes first.
    CaptureRendering rendering;
    PatternDevice device{rendering};
};

TEST_F(ScreenCaptureTest, TheFactorGivesTheImageSizeAndThePassesInterleave)
{
    struct Case
    {
        int factor;
        int scale;  // of the 100 x 50 screen
    };
    // Factors 0 and -4 count as 1. The cases of scale 1 come first because the recorder's column
    // and row are not reset between cases: after a super-sampled capture a plain one would paint
    // that capture's last pass instead of 0.
    const Case cases[] = {{0, 1}, {1, 1}, {-4, 1}, {2, 2}, {3, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        // The recorder lives for the whole test, so its lists and counter start afresh for each
        // factor; otherwise the checks below would see the calls of earlier cases.
        rendering.passes.clear();
        rendering.calls.clear();
        rendering.rendered = 0;
        Image image;
        ASSERT_TRUE(CaptureAndDecode("shot.png", c.factor, image));
        ASSERT_EQ(image.GetWidth(), 100 * c.scale);
        ASSERT_EQ(image.GetHeight(), 50 * c.scale);
        const int n = c.scale;
        int wrong = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
            {
                const uint8_t* p = image.GetRowPtr(y) + x * 4;
                // At factor 3, output pixel (7, 5) belongs to pass column 1, row 2, so its red
                // value is 1 + 16 * 2 = 33, and it comes from source pixel (2, 1).
                const int pass = n == 1 ? 0 : x % n + 16 * (y % n);
                // Wrong pixels are summed and checked once, so a broken layout gives one failure
                // instead of one for each of up to 45,000 pixels.
                wrong += p[0] != pass || p[1] != x / n || p[2] != y / n || p[3] != 255;
            }
        EXPECT_EQ(wrong, 0) << "pixels not where their pass and source pixel put them";
        if (n == 1)
        {
            EXPECT_TRUE(rendering.calls.empty()) << "the plain path reads the frame as drawn";
            EXPECT_EQ(rendering.rendered, 0);
            continue;
        }
        EXPECT_EQ(rendering.calls, (std::vector<std::string>{"begin " + std::to_string(n), "end"}));
        EXPECT_EQ(rendering.rendered, n * n) << "every pass renders the frame";
        EXPECT_EQ(rendering.passes.front(), "0,0");
        EXPECT_EQ(rendering.passes[1], "1,0") << "columns inside rows";
    }
    // Pixel (1, 0) at factor 2 comes from column offset 1, row offset 0.
    Image image;
    ASSERT_TRUE(CaptureAndDecode("two.png", 2, image));
    // Byte 4 is the red channel of the second pixel in the row, at 4 bytes a pixel; 1 + 16 * 0 = 1
    // names the pass.
    EXPECT_EQ(image.GetRowPtr(0)[4], 1);
}

TEST_F(ScreenCaptureTest, AFactorAbove16IsTreatedAs16)
{
    // A tiny screen keeps the 256 passes cheap. Clamped to 16 it gives 3 * 16 = 48 by 2 * 16 = 32;
    // an unclamped 17 would give 51 by 34.
    platform.width = 3;
    platform.height = 2;
    Image image;
    ASSERT_TRUE(CaptureAndDecode("big.png", 17, image));
    EXPECT_EQ(image.GetWidth(), 48);
    EXPECT_EQ(image.GetHeight(), 32);
    EXPECT_EQ(rendering.passes.size(), 256u);
}

TEST_F(ScreenCaptureTest, OnlyTheLastRequestOfAFrameIsWritten)
{
    // Both requests are accepted; the second replaces the first, so a single capture writes only
    // "second.png".
    ASSERT_TRUE(RequestScreenCapture(folder.c_str(), "first.png", 1));
    ASSERT_TRUE(RequestScreenCapture(folder.c_str(), "second.png", 1));
    CaptureScreenNow();
    WaitForScreenCaptureWriter();
    EXPECT_FALSE(std::filesystem::exists(folder + "/first.png"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/second.png"));
    // Nothing pending: nothing happens.
    CaptureScreenNow();
    // Both requests had factor 1, which sets no camera offsets, and the capture without a request
    // adds none either.
    EXPECT_TRUE(rendering.passes.empty());
}

TEST_F(ScreenCaptureTest, FailuresAreReportedAndDropTheRequest)
{
    // One table row per failure; `report` is only a part of the message to look for. The cap is
    // 8192 * 8192 = 67108864 pixels, and 600 * 16 = 9600 squared is 92160000.
    struct Case
    {
        const char* name;
        int width, height, factor;
        bool failReads;
        const char* fileName;
        const char* report;
    };
    // 8193 x 8192 is one row over the cap; at factor 16 a 600 x 600 screen is too.
    const Case cases[] = {
        {"read fails", 10, 10, 1, true, "read.png", "Failed to capture screen shot"},
        {"super-sampled read fails", 10, 10, 2, true, "read2.png", "Failed to capture screen shot"},
        {"no screen", 0, 0, 1, false, "empty.png", "Failed to capture screen shot"},
        {"too many pixels", 8193, 8192, 1, false, "huge.png", "is more than 67108864 pixels"},
        {"too many pixels at factor 16", 600, 600, 16, false, "huge16.png", "is more than 67108864 pixels"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because several cases share a message and an earlier report
        // would otherwise satisfy a later check.
        ReportCapture reports;
        platform.width = c.width;
        platform.height = c.height;
        device.failReads = c.failReads;
        rendering.calls.clear();
        // The request is accepted in every case, even with no screen or too many pixels: the
        // failure comes only when the capture runs.
        ASSERT_TRUE(RequestScreenCapture(folder.c_str(), c.fileName, c.factor));
        CaptureScreenNow();
        WaitForScreenCaptureWriter();
        EXPECT_FALSE(IsScreenCapturePending());
        EXPECT_TRUE(reports.Contains(c.report));
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + c.fileName));
        // Only a super-sampled capture has begin and end calls. The plain cases leave the list
        // empty, where back() would be undefined.
        if (c.factor > 1 && c.failReads)
        {
            EXPECT_EQ(rendering.calls.back(), "end") << "what the passes changed is put back after a failure";
        }
    }
}

TEST_F(ScreenCaptureTest, AFileThatCannotBeWrittenIsReportedByTheWriter)
{
    ReportCapture reports;
    // The folder is never created, so the request is accepted and only storing the file fails. The
    // wait below is needed before the report can be checked.
    const std::string missing = folder + "/no-such-folder";
    ASSERT_TRUE(RequestScreenCapture(missing.c_str(), "lost.png", 1));
    CaptureScreenNow();
    WaitForScreenCaptureWriter();
    EXPECT_TRUE(reports.Contains("Failed to store screen shot (" + missing + "/lost.png)"));
}
}  // namespace screen_capture_tests
