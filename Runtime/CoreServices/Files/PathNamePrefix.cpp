/*
 * Cuts and compares path text as given; only RebasePath converts backslashes first, on its own
 * copies. It then lets IsPathBelowRoot confirm the match before cutting by length, and
 * AppendPathName joins the remainder to the new root.
 */
#include "Runtime/CoreServices/Files/PathNamePrefix.h"

#include <cstring>

#include "Runtime/CoreServices/Files/PathNameUtility.h"

core::string GetPathAfterFirstComponent(const core::string& path)
{
    const char* slash = std::strchr(path.c_str(), '/');
    return slash != nullptr ? core::string(slash + 1) : core::string();
}

core::string StripLeadingSlash(const core::string& path)
{
    const char* text = path.c_str();
    // The size test keeps a lone "/" from becoming an empty path.
    if (path.size() > 1 && text[0] == '/' && text[1] != '/')
        return core::string(text + 1, path.size() - 1);
    return path;
}

void ConvertBackslashesToSlashes(core::string& text)
{
    char* characters = text.data();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (characters[i] == '\\')
            characters[i] = '/';
    }
}

core::string SkipPathPrefix(const core::string& path, const core::string& prefix, bool atStart)
{
    const char* text = path.c_str();
    const char* rest = text;
    if (atStart)
    {
        if (std::strncmp(text, prefix.c_str(), prefix.size()) == 0)
            rest = text + prefix.size();
    }
    else
    {
        const size_t found = path.find(prefix.c_str(), 0, prefix.size());
        if (found != core::string::npos)
            rest = text + found + prefix.size();
    }
    // The terminating zero ends this loop, so a path of just the prefix and slashes gives an empty
    // string.
    while (*rest == '/')
        ++rest;
    return core::string(rest, path.size() - (rest - text));
}

bool IsPathBelowRoot(const core::string& path, const core::string& root)
{
    const size_t rootLength = root.size();
    if (path.size() < rootLength || std::memcmp(path.c_str(), root.c_str(), rootLength) != 0)
        return false;
    // An empty root accepts every path, and returning here keeps rootLength - 1 below from
    // wrapping.
    if (path.size() == rootLength || rootLength == 0)
        return true;
    // path is longer than root here, so index rootLength lies inside it.
    return root.c_str()[rootLength - 1] == '/' || path.c_str()[rootLength] == '/';
}

core::string RebasePath(const core::string& path, const core::string& oldRoot, const core::string& newRoot)
{
    core::string from(path);
    core::string oldBase(oldRoot);
    core::string newBase(newRoot);
    ConvertBackslashesToSlashes(from);
    ConvertBackslashesToSlashes(oldBase);
    ConvertBackslashesToSlashes(newBase);
    if (!IsPathBelowRoot(from, oldBase))
        return core::string();
    // "/a/b" leaves "/b" for old root "/a" and "b" for "/a/"; with new root "/x" both join to
    // "/x/b".
    const core::string below(from.c_str() + oldBase.size(), from.size() - oldBase.size());
    return AppendPathName(newBase, below);
}
