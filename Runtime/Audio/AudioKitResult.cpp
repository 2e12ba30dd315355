#include "Runtime/Audio/AudioKitResult.h"

#include <string_view>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"

const char* AudioKitErrorText(int result)
{
    // The parentheses keep the name from the logging's ErrorString macro.
    return (AudioKit::ErrorString)(result);
}

core::string AudioSourceUnit(const char* file)
{
    std::string_view path(file);
    // Builds map the repository root away; a path that kept it starts at the
    // engine's top folder.
    if (const size_t runtime = path.rfind("/Runtime/"); runtime != std::string_view::npos)
        path.remove_prefix(runtime + 1);
    const size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && path.find('/', dot) == std::string_view::npos)
        path.remove_suffix(path.size() - dot);
    return core::string(path.data(), path.size());
}

bool CheckAudioKitResult(AudioKit::Result result, const char* file, int line, const char* call)
{
    if (result == AudioKit::OK)
        return true;
    const core::string message = Format("%s(%d) : Error executing %s (%s)", AudioSourceUnit(file).c_str(), line, call,
                                        AudioKitErrorText(int(result)));
    ReportMessage(message, 0, "", line, kModeError, 0);
    return false;
}
