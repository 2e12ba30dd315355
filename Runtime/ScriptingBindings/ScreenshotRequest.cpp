/*
 * Holds at most one pending screenshot request in a file-local optional. QueueScreenshot checks
 * the name, then the folder, and only then overwrites the slot, so a refused call leaves an
 * earlier request in place. TakePendingScreenshot moves the request out, so each one is handed
 * over once.
 */
#include "Runtime/ScriptingBindings/ScreenshotRequest.h"

#include <algorithm>
#include <optional>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

namespace
{
std::optional<ScreenshotRequest> s_Pending;
}  // namespace

bool IsPlainScreenshotFileName(const core::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    return true;
}

bool QueueScreenshot(const core::string& documentsFolder, const core::string& fileName, int32_t sizeFactor)
{
    ASSERT_MAIN_THREAD();
    if (!IsPlainScreenshotFileName(fileName))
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
    // The factor is clamped, not refused: 40 is kept as 16 and -3 as 0.
    s_Pending = ScreenshotRequest{AppendPathName(documentsFolder, fileName), std::clamp(sizeFactor, 0, 16)};
    return true;
}

bool IsScreenshotPending()
{
    ASSERT_MAIN_THREAD();
    return s_Pending.has_value();
}

bool TakePendingScreenshot(ScreenshotRequest& request)
{
    ASSERT_MAIN_THREAD();
    if (!s_Pending)
        return false;
    request = std::move(*s_Pending);
    // Moving from the optional's value does not empty it; without the reset the request would
    // still count as pending.
    s_Pending.reset();
    return true;
}
