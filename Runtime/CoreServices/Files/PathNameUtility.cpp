/*
 * Splits and joins paths, finding the cut by scanning backwards for the last "." or "/". The
 * queries and deletions share FindLast, whose kNotFound result must be tested before it serves as
 * an index or length. AppendPathName looks only at the two characters that meet at the joint.
 */
#include "Runtime/CoreServices/Files/PathNameUtility.h"

#include <cstddef>

namespace
{
constexpr size_t kNotFound = static_cast<size_t>(-1);

// Index of the last occurrence of c in text[0, end), or kNotFound.
size_t FindLast(const char* text, size_t end, char c)
{
    // The comparison uses i before the decrement, so the body sees end - 1 down to 0 and an end of
    // 0 runs no step; a plain i >= 0 test would never fail for an unsigned index.
    for (size_t i = end; i-- > 0;)
    {
        if (text[i] == c)
            return i;
    }
    return kNotFound;
}

// Index of the last "." of the last component, or kNotFound.
size_t FindExtensionDot(const core::string& path)
{
    const size_t dot = FindLast(path.c_str(), path.size(), '.');
    if (dot == kNotFound)
        return kNotFound;
    const size_t slash = FindLast(path.c_str(), path.size(), '/');
    // A dot before the last slash belongs to a folder: "v1.2/readme" has dot 2 and slash 4, so no
    // extension. A leading dot does count: ".cfg" has the extension "cfg".
    return slash == kNotFound || slash < dot ? dot : kNotFound;
}
}  // namespace

core::string AppendPathName(const core::string& a, const core::string& b)
{
    if (b.empty())
        return a;
    if (a.empty())
        return b;
    const bool aEndsWithSlash = a.c_str()[a.size() - 1] == '/';
    const bool bStartsWithSlash = b.c_str()[0] == '/';
    core::string result(a);
    if (aEndsWithSlash && bStartsWithSlash)
        result.append(b.c_str() + 1, b.size() - 1);
    else
    {
        if (!aEndsWithSlash && !bStartsWithSlash)
            result.append("/", 1);
        result.append(b.c_str(), b.size());
    }
    return result;
}

core::string AppendPathNameExtension(const core::string& name, const core::string& extension)
{
    if (extension.empty())
        return name;
    core::string result(name);
    result.append(".", 1);
    result.append(extension.c_str(), extension.size());
    return result;
}

core::string GetPathNameExtension(const core::string& path)
{
    const size_t dot = FindExtensionDot(path);
    if (dot == kNotFound)
        return core::string();
    return core::string(path.c_str() + dot + 1, path.size() - dot - 1);
}

core::string DeletePathNameExtension(const core::string& path)
{
    const size_t dot = FindExtensionDot(path);
    if (dot == kNotFound)
        return path;
    return core::string(path.c_str(), dot);
}

core::string GetLastPathNameComponent(const core::string& path)
{
    const size_t slash = FindLast(path.c_str(), path.size(), '/');
    if (slash == kNotFound)
        return path;
    return core::string(path.c_str() + slash + 1, path.size() - slash - 1);
}

core::string DeleteLastPathNameComponent(const core::string& path)
{
    const char* text = path.c_str();
    size_t end = path.size();
    while (end > 0 && text[end - 1] == '/')
        --end;
    // end is 0 both for an empty path and for one made only of slashes, which have different
    // parents.
    if (end == 0)
        return path.empty() ? core::string() : core::string("/");

    size_t slash = FindLast(text, end, '/');
    if (slash == kNotFound)
        return core::string();
    // Drops the whole run of slashes: "/a//b/" has end 5 and slash 3, which moves to 2 and gives
    // "/a".
    while (slash > 0 && text[slash - 1] == '/')
        --slash;
    if (slash == 0)
        return core::string("/");
    return core::string(text, slash);
}
