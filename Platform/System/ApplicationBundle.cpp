/*
 * Works out the folder the application runs from and the user's Library folder. The bundle path is
 * one string with a set flag behind a mutex: SetBundlePath stores it, and a GetBundlePath that
 * finds the flag clear fills it from the executable's location.
 */
#include "Platform/System/ApplicationBundle.h"

#include <unistd.h>

#include <climits>
#include <mutex>

#include "Platform/System/PlatformSystem.h"

namespace
{
std::mutex s_BundleMutex;
bool s_BundleSet = false;
std::string s_Bundle;

std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    // readlink writes no terminator, so the returned length must bound the string.
    if (length <= 0)
        return std::string();
    const std::string executable(path, static_cast<size_t>(length));
    const size_t slash = executable.rfind('/');
    return slash == 0 ? std::string("/") : executable.substr(0, slash);
}
}  // namespace

void SetBundlePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_BundleMutex);
    s_Bundle = path;
    while (s_Bundle.size() > 1 && s_Bundle.back() == '/')
        s_Bundle.pop_back();
    s_BundleSet = true;
}

std::string GetBundlePath()
{
    std::lock_guard<std::mutex> lock(s_BundleMutex);
    if (!s_BundleSet)
    {
        s_Bundle = ExecutableFolder();
        s_BundleSet = true;
    }
    return s_Bundle;
}

std::string GetUserLibraryPath()
{
    // The caches folder is <root>/Library/Caches; asking for it creates both.
    const std::string caches = GetCachesFolder();
    const size_t slash = caches.rfind('/');
    if (caches.empty() || slash == std::string::npos)
        return std::string();
    // "/r/Library/Caches" becomes "/r/Library".
    return caches.substr(0, slash);
}

const char* GetApplicationLibraryFolder()
{
    // The static string keeps the returned pointer valid; a root set after the first call no
    // longer changes this answer.
    static const std::string folder = GetUserLibraryPath();
    return folder.empty() ? nullptr : folder.c_str();
}
