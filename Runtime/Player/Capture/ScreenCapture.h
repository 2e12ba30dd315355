#pragma once
// Screen capture: Application.CaptureScreenshot records a request (a path in
// the documents folder and a super-size factor); the end of the next
// rendered frame takes it (CaptureScreenNow, called just before the present:
// by the player loop on Metal, by the shell's present path on OpenGL ES) and
// hands the image to one writer thread that encodes it as PNG.
//
// Contract:
// - RequestScreenCapture accepts only a plain file name (not empty, not "."
//   or "..", no "/" or "\"): the file cannot land outside the documents
//   folder. A refused name or a missing documents folder is reported as an
//   error and requests nothing. A new request replaces a pending one.
// - The factor is clamped to 0-16; below 2 the capture reads the active
//   render target (the back buffer) at the screen's size. From 2 on the
//   frame is rendered factor x factor more times with sub-pixel camera
//   offsets (through the player's rendering hooks) and interleaved into one
//   image of factor times the screen size; what the passes change is put
//   back. An image of more than kMaxScreenCapturePixels pixels is refused
//   with a report and nothing is written.
// - CaptureScreenNow always clears the request, also after a failure.
// - At most one writer job runs; the next capture and
//   WaitForScreenCaptureWriter (player shutdown) wait for it. The writer
//   reports "Failed to store screen shot (%s)" when encoding or writing fails.
// - Request and capture: main thread.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

inline constexpr int32_t kMaxScreenCaptureFactor = 16;
// 8192 x 8192: the RGBA image and its RGB copy stay below 512 MiB together.
inline constexpr int64_t kMaxScreenCapturePixels = int64_t(8192) * 8192;

struct ScreenCaptureRequest
{
    core::string path;
    int32_t factor = 0;
};

// Whether `name` is a plain file name that stays inside a folder it is joined to.
bool IsPlainScreenCaptureFileName(const core::string& name);
// Joins the name to `documentsFolder` and keeps the request; false when refused.
bool RequestScreenCapture(const core::string& documentsFolder, const core::string& fileName, int32_t factor);
// Whether a request is pending (it stays pending).
bool IsScreenCapturePending();
// Takes the pending request without capturing (false when there is none).
bool TakePendingScreenCapture(ScreenCaptureRequest& request);

// Performs the pending capture at the screen manager's size; nothing when
// none is pending.
void CaptureScreenNow();
// The same at the given pixel size: the shell's surface the frame was drawn
// into, which it has made the active target.
void CaptureScreenNow(int width, int height);
// Waits until the writer thread has finished its current job.
void WaitForScreenCaptureWriter();
