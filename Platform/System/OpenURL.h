#pragma once
// Opening a web address in the desktop's browser without a shell: the address
// is one argument of the opener program ("xdg-open"), started with
// posix_spawnp and an argument vector, so no character of it is ever
// interpreted. Only http and https addresses are handed over.
//
// Nothing here reports: the caller turns the result into a message. Any
// thread; the started program is reaped in the background.

#include <string>
#include <string_view>

enum class OpenURLResult
{
    Opened,    // the opener was started
    Refused,   // not an http or https address (or it holds control characters)
    NoOpener,  // the opener program is not installed
    Failed,    // it could not be started for another reason
};

// "http://" or "https://" (scheme in any case) followed by at least one
// character, and no control characters anywhere.
bool IsOpenableURL(std::string_view url);

// Starts `program` with the address as its only argument.
OpenURLResult OpenURLWithProgram(const char* program, const std::string& url);
// The desktop's opener, "xdg-open".
OpenURLResult OpenURLInBrowser(const std::string& url);
