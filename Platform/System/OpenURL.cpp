/*
 * Checks a web address and starts an opener program with it. OpenURLInBrowser supplies the program
 * name to OpenURLWithProgram, which turns away what IsOpenableURL rejects before it spawns
 * anything, then leaves the wait for the child to a detached thread.
 */
#include "Platform/System/OpenURL.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace
{
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        // Only the text is lowered, so callers must pass the prefix in lower case.
        if (c != prefix[i])
            return false;
    }
    return true;
}
}  // namespace

bool IsOpenableURL(std::string_view url)
{
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    if (StartsWithNoCase(url, "http://"))
        return url.size() > 7;
    if (StartsWithNoCase(url, "https://"))
        return url.size() > 8;
    return false;
}

OpenURLResult OpenURLWithProgram(const char* program, const std::string& url)
{
    if (!IsOpenableURL(url))
        return OpenURLResult::Refused;
    // The argument vector takes writable char pointers, hence the copies.
    std::string programText(program);
    std::string argument(url);
    char* argv[] = {programText.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so errno is not consulted.
    const int error = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (error != 0)
        return error == ENOENT ? OpenURLResult::NoOpener : OpenURLResult::Failed;
    // The opener may live as long as the browser it starts; reap it whenever it ends.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return OpenURLResult::Opened;
}

OpenURLResult OpenURLInBrowser(const std::string& url)
{
    return OpenURLWithProgram("xdg-open", url);
}
