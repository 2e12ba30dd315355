/*
 * Keeps at most one screenshot request in a static slot and turns it into a PNG in two stages. The
 * main thread records the request, later takes it out of the slot and fills an RGBA image, either
 * by one readback or by several interleaved passes. The finished image and its path then move to a
 * writer thread, which drops the alpha, encodes and writes the file. The slot is touched on the
 * main thread only and has no lock. The job is shared with the writer, so the thread has to be
 * joined before the job is freed or replaced.
 */
#include "Runtime/Player/Capture/ScreenCapture.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/FileSystem/Utilities/WholeFileUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Loop/PlayerFrameHooks.h"
#include "Runtime/Player/Loop/PlayerLoopSteps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageEncoding.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
// Empty means no capture is wanted. Each function that touches it asserts the main thread, which
// is what stands in for a lock.
std::optional<ScreenCaptureRequest> s_Pending;

// What the writer thread owns while it runs: the path and the image.
struct CaptureJob
{
    core::string path;
    Image image;
};

// The one writer thread, joined before each new job and at shutdown; the
// job it runs belongs to it until it is joined.
Thread s_Writer;
// The thread gets only the raw pointer, so this owner must stay untouched from Run until the
// thread has been joined.
std::unique_ptr<CaptureJob> s_WriterJob;

void* WriteCaptureJob(void* userData)
{
    // The job stays owned by s_WriterJob; this function changes the image in place but never frees
    // it.
    CaptureJob& job = *static_cast<CaptureJob*>(userData);
    // The file carries no alpha: the frame's alpha is whatever blending left.
    job.image.ConvertImage(job.image.GetWidth(), job.image.GetHeight(), kTexFormatRGB24);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    // The tests run in order and stop at the first failure, so a failed conversion or encoding
    // never reaches the file write. All three failures share one message.
    if (!job.image.IsValid() || !EncodeImageToPNG(job.image, png) ||
        !WriteBytesToFile(png.data(), png.size(), job.path))
        ErrorStringFormat("Failed to store screen shot (%s)", job.path.c_str());
    return nullptr;
}

void StartWriter(std::unique_ptr<CaptureJob> job)
{
    // Must come first: assigning s_WriterJob destroys the previous job, which a running writer
    // would still be reading.
    WaitForScreenCaptureWriter();
    s_WriterJob = std::move(job);
    s_Writer.SetName("ScreenCaptureWriter");
    s_Writer.Run(&WriteCaptureJob, s_WriterJob.get());
    if (!s_Writer.IsRunning())  // the thread could not be made (reported): write here
    {
        WriteCaptureJob(s_WriterJob.get());
        s_WriterJob.reset();
    }
}

// The screen's pixel size from the screen manager (whole pixels already).
void GetScreenPixelSize(int& width, int& height)
{
    g_PlayerPlatformHooks.Get()->GetScreenSize(width, height);
}

// The area read starts at (0, 0) and takes its size from the image, so the caller has to size the
// image beforehand. An invalid image gives false without a call to the device.
bool ReadActiveTarget(GfxDevice& device, Image& image)
{
    return image.IsValid() && device.ReadbackImage(0, 0, image.GetWidth(), image.GetHeight(), &image);
}

// The device's render targets, remembered before the passes and put back after.
struct ActiveSurfaces
{
    RenderSurfaceBase* colors[kMaxColorRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int count = 0;

    explicit ActiveSurfaces(GfxDevice& device) { count = device.GetActiveRenderSurfaces(colors, &depth); }
    void Restore(GfxDevice& device) const
    {
        // With no colour surface remembered there is nothing to put back, and the device's targets
        // are left as they are.
        if (count <= 0 || colors[0] == nullptr)
            return;
        RenderTargetSetup setup;
        std::copy(colors, colors + count, setup.color);
        setup.depth = depth;
        setup.colorCount = count;
        device.SetRenderTargets(setup);
    }
};

// Renders the frame factor x factor times, each time with the cameras moved
// by a sub-pixel step, and interleaves the passes: pass pixel (x, y) of
// column offset c and row offset r lands on (x * n + c, y * n + r).
bool CaptureSuperSampled(GfxDevice& device, Image& result, int width, int height, int factor)
{
    // One buffer serves all passes. Its four bytes per pixel are what allows the interleaving
    // below to copy each pixel as a single uint32_t.
    Image pass(width, height, kTexFormatRGBA32);
    if (!pass.IsValid())
        return false;
    // Has to be taken before the first pass is rendered, while the targets of the normal frame are
    // still active.
    const ActiveSurfaces surfaces(device);
    PlayerRenderingHooks& rendering = *g_PlayerRenderingHooks.Get();
    rendering.BeginSuperSampledCapture(factor);
    // A failed readback ends all the loops through this flag instead of returning, so that the
    // hook's end call and the restoring of the targets below still run.
    bool read = true;
    for (int row = 0; row < factor && read; ++row)
        for (int column = 0; column < factor && read; ++column)
        {
            rendering.OffsetCamerasForCapturePass(column, row, factor);
            PlayerRenderFrame(false);
            read = ReadActiveTarget(device, pass);
            for (int y = 0; y < height && read; ++y)
            {
                const uint32_t* source = reinterpret_cast<const uint32_t*>(pass.GetRowPtr(y));
                // With factor 2, the pass of column 1 and row 0 puts its pixel (3, 5) at (3 * 2 +
                // 1, 5 * 2 + 0) = (7, 10). Over the four passes every target pixel is written
                // exactly once.
                uint32_t* target = reinterpret_cast<uint32_t*>(result.GetRowPtr(y * factor + row));
                for (int x = 0; x < width; ++x)
                    target[x * factor + column] = source[x];
            }
        }
    rendering.EndSuperSampledCapture();
    surfaces.Restore(device);
    return read;
}
}  // namespace

bool IsPlainScreenCaptureFileName(const core::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // Separators are refused wherever they stand, and so is an embedded zero byte, which would cut
    // the path short where it is used as a C string. Dots inside a longer name are fine: "a..png"
    // passes.
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

bool RequestScreenCapture(const core::string& documentsFolder, const core::string& fileName, int32_t factor)
{
    ASSERT_MAIN_THREAD();
    if (!IsPlainScreenCaptureFileName(fileName))
    {
        ErrorStringFormat("CaptureScreenshot: \"%s\" is not a plain file name; screenshots are written to the "
                          "documents folder only.",
                          fileName.c_str());
        return false;
    }
    if (documentsFolder.empty())
    {
        ErrorString("CaptureScreenshot: there is no documents folder to write the screenshot to.");
        return false;
    }
    // Replaces whatever was pending. The factor is clamped rather than refused: -3 is stored as 0
    // and 40 as 16.
    s_Pending =
        ScreenCaptureRequest{AppendPathName(documentsFolder, fileName), std::clamp(factor, 0, kMaxScreenCaptureFactor)};
    return true;
}

bool IsScreenCapturePending()
{
    ASSERT_MAIN_THREAD();
    return s_Pending.has_value();
}

bool TakePendingScreenCapture(ScreenCaptureRequest& request)
{
    ASSERT_MAIN_THREAD();
    if (!s_Pending)
        return false;
    request = std::move(*s_Pending);
    // Moving the value out leaves the optional still engaged, so without this reset the same
    // request would be taken again.
    s_Pending.reset();
    return true;
}

void CaptureScreenNow()
{
    // Only looks at the slot. The overload called below takes the request, and the screen size is
    // not queried when there is nothing to do.
    if (!IsScreenCapturePending())
        return;
    int width = 0, height = 0;
    GetScreenPixelSize(width, height);
    CaptureScreenNow(width, height);
}

void CaptureScreenNow(int width, int height)
{
    ScreenCaptureRequest request;
    // Taking the request before anything can fail means that every early return below leaves the
    // slot empty, so a failing capture is not retried each frame.
    if (!TakePendingScreenCapture(request))
        return;
    GfxDevice* device = GetUncheckedGfxDevice();
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int factor = request.factor < 2 ? 1 : std::min(request.factor, kMaxScreenCaptureFactor);
    // Computed in 64 bits and checked before any image is allocated. A 1920 x 1080 screen at
    // factor 5 gives 9600 x 5400 = 51,840,000 pixels and passes; at factor 6 it gives 74,649,600,
    // above the limit of 67,108,864.
    const int64_t pixels = int64_t(width) * factor * int64_t(height) * factor;
    if (pixels > kMaxScreenCapturePixels)
    {
        ErrorStringFormat("Failed to capture screen shot: %d x %d at super-size %d is more than %lld pixels", width,
                          height, factor, static_cast<long long>(kMaxScreenCapturePixels));
        return;
    }

    auto job = std::make_unique<CaptureJob>();
    job->path = std::move(request.path);
    job->image.ReformatImage(width * factor, height * factor, kTexFormatRGBA32);
    bool captured = false;
    // A missing device or an image that could not be made leaves captured false and ends in the
    // common error below.
    if (device != nullptr && job->image.IsValid())
        captured = factor == 1 ? ReadActiveTarget(*device, job->image)
                               : CaptureSuperSampled(*device, job->image, width, height, factor);
    if (!captured)
    {
        ErrorString("Failed to capture screen shot");
        return;
    }
    StartWriter(std::move(job));
}

void WaitForScreenCaptureWriter()
{
    // The join comes before the reset because the thread works on the job through a raw pointer.
    s_Writer.WaitForExit();
    s_WriterJob.reset();
}
