/*
 * Turns a path found in data into one that may be opened, or refuses it, by working on the text.
 * ResolvePathFromData first tries the path as a handler's, then normalises it as an ordinary one,
 * and accepts an absolute result only below the data folder and only if the caller allows it. Both
 * routes use AppendComponents, whose floor stops ".." from climbing out.
 */
#include "Runtime/FileSystem/Utilities/PathsFromData.h"

#include <cstring>

#include "Runtime/CoreServices/Files/PathNamePrefix.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/FileSystem/Utilities/WholeFileUtilities.h"

namespace
{
// Backslashes count on every platform, so "..\x" is seen as a climb and not as one odd file name.
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Appends the components of text[begin, end) to `out` (joined by "/"),
// resolving "." and "..". `floor` is the length of `out` that ".." may not
// climb below (`out` ends with "/" there, or is empty). False when it would.
bool AppendComponents(const char* text, size_t begin, size_t end, size_t floor, core::string& out)
{
    size_t start = begin;
    // Runs to i == end so that the last component is handled without a separator behind it;
    // text[end] itself is not read.
    for (size_t i = begin; i <= end; ++i)
    {
        if (i < end && !IsSeparator(text[i]))
            continue;
        const size_t length = i - start;
        const char* component = text + start;
        start = i + 1;
        if (length == 0 || (length == 1 && component[0] == '.'))
            continue;
        if (length == 2 && component[0] == '.' && component[1] == '.')
        {
            if (out.size() <= floor)
                return false;
            const size_t slash = out.rfind('/');
            // Cuts the last component with its slash, but not into the floor. "a/b" with floor 0
            // becomes "a"; "mem:/a" with floor 5 has its slash at 4, so it is cut to "mem:/".
            out.resize(slash != core::string::npos && slash >= floor ? slash : floor);
            continue;
        }
        // At the floor `out` is empty or already ends with a slash, so the first component gets
        // none.
        if (out.size() > floor)
            out += '/';
        out.append(component, length);
    }
    return true;
}

// The length of a handler prefix ("name:") that is the path's whole first
// component, or 0.
size_t HandlerPrefixLength(const core::string& path)
{
    for (size_t i = 0; i < path.size(); ++i)
    {
        const char c = path[i];
        // "mem:/a" gives 4, colon included. A colon at the very start names nothing and gives 0,
        // and "x/mem:" stops at its slash with 0.
        if (c == ':')
            return i >= 1 ? i + 1 : 0;
        const bool nameCharacter =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!nameCharacter)
            return 0;
    }
    return 0;
}
}  // namespace

bool NormalizePathFromData(const core::string& path, core::string& normalized, bool& leadingSlash)
{
    // Cleared before `path` is read, so the two must not be the same string.
    normalized.clear();
    leadingSlash = false;
    // A length mismatch means a NUL inside: code that takes C strings would see a shorter path
    // than the one checked here.
    if (path.empty() || std::strlen(path.c_str()) != path.size() || path[0] == '~')
        return false;
    leadingSlash = IsSeparator(path[0]);
    if (leadingSlash)
        normalized = "/";
    if (!AppendComponents(path.c_str(), 0, path.size(), normalized.size(), normalized))
        return false;
    // Refuses paths that leave no component, such as ".", "a/.." or "/".
    return normalized.size() > (leadingSlash ? 1u : 0u);
}

PathFromData ResolvePathFromData(const core::string& path, AbsolutePathsFromData absolute, core::string& resolved)
{
    resolved.clear();
    const size_t prefix = HandlerPrefixLength(path);
    if (prefix != 0 && std::strlen(path.c_str()) == path.size())
    {
        // A handler's path: its own components may not climb above the prefix.
        core::string mounted(path.c_str(), prefix);
        mounted += '/';
        // This comes before the mount check, so "http:/../x" is refused even when no handler
        // serves "http:".
        if (!AppendComponents(path.c_str(), prefix, path.size(), mounted.size(), mounted))
            return PathFromData::Refused;
        // An unserved prefix is no error: the path goes on below, where "C:\data\x" becomes the
        // relative path "C:/data/x".
        if (IsPathMounted(mounted))
        {
            resolved = mounted;
            return PathFromData::Mounted;
        }
    }

    core::string normalized;
    bool leadingSlash = false;
    if (!NormalizePathFromData(path, normalized, leadingSlash))
        return PathFromData::Refused;
    if (!leadingSlash)
    {
        resolved = normalized;
        return PathFromData::Relative;
    }
    if (absolute != AbsolutePathsFromData::AllowInsideDataFolder)
        return PathFromData::Refused;
    const core::string dataFolder = GetApplicationDataPath();
    // An unknown data folder allows nothing. The length comparison rules out the data folder
    // itself, since a path inside it must be longer.
    if (dataFolder.empty() || !IsPathBelowRoot(normalized, dataFolder) || normalized.size() <= dataFolder.size())
        return PathFromData::Refused;
    resolved = normalized;
    return PathFromData::InsideDataFolder;
}
