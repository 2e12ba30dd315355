#pragma once
// The pending screenshot request that Application.CaptureScreenshot queues
// and the frame's end takes: a path inside the documents folder and a size
// factor. A new request replaces one still pending.
//
// Contract:
// - QueueScreenshot accepts only a plain file name (not empty, not "." or
//   "..", no "/" or "\"): the file cannot land outside the documents folder.
//   A refused name or a missing documents folder is reported as an error and
//   queues nothing.
// - The size factor is clamped to 0-16.
// - Main thread.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

struct ScreenshotRequest
{
    core::string path;
    int32_t sizeFactor = 0;
};

// Whether `name` is a plain file name that stays inside a folder it is joined to.
bool IsPlainScreenshotFileName(const core::string& name);
// Joins the name to `documentsFolder` and keeps the request; false when refused.
bool QueueScreenshot(const core::string& documentsFolder, const core::string& fileName, int32_t sizeFactor);
// Whether a request is pending (it stays pending).
bool IsScreenshotPending();
// Takes the pending request (false when there is none).
bool TakePendingScreenshot(ScreenshotRequest& request);
