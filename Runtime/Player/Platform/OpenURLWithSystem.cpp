/*
 * Passes an address to OpenURLInBrowser, logs every outcome except Opened and returns the result
 * unchanged, so a caller can turn it into a sentence with OpenURLFailureDescription, which logs
 * nothing itself.
 */
#include "Runtime/Player/Platform/OpenURLWithSystem.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"

OpenURLResult OpenURLWithSystem(const core::string& url)
{
    // Copies by explicit length, so the text is not cut at an embedded null character.
    const OpenURLResult result = OpenURLInBrowser(std::string(url.c_str(), url.size()));
    switch (result)
    {
    case OpenURLResult::Opened: break;
    case OpenURLResult::Refused:
        ErrorStringFormat("OpenURL: only http and https addresses can be opened (\"%s\").", url.c_str());
        break;
    case OpenURLResult::NoOpener:
        LogStringFormat("OpenURL: no program to open \"%s\" with (xdg-open is not installed).", url.c_str());
        break;
    case OpenURLResult::Failed: ErrorStringFormat("OpenURL: could not open \"%s\".", url.c_str()); break;
    }
    return result;
}

const char* OpenURLFailureDescription(OpenURLResult result)
{
    switch (result)
    {
    case OpenURLResult::Opened: return "";
    case OpenURLResult::Refused: return "Only http and https addresses can be opened.";
    case OpenURLResult::NoOpener: return "No web browser could be found (xdg-open is not installed).";
    case OpenURLResult::Failed: break;
    }
    // Failed leaves the switch to land here, as would a value outside the enumeration, so the
    // answer is never null.
    return "The web browser could not be started.";
}
