#include "Runtime/FileSystem/FileUtilities.h"

#include <cstring>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/FileSystem/FileSystem.h"

core::string GetAbsolutePath(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr ? fileSystem->ToAbsolutePath(path.c_str()) : path;
}

namespace
{
// An entry for the absolute form of the path.
FileEntryData AbsoluteEntry(const core::string& path)
{
    return FileEntryData(GetAbsolutePath(path).c_str());
}
}  // namespace

bool IsFileCreated(const core::string& path)
{
    FileEntryData entry = AbsoluteEntry(path);
    return entry.Exists() && !entry.IsDirectory();
}

bool IsDirectoryCreated(const core::string& path)
{
    FileEntryData entry = AbsoluteEntry(path);
    return entry.Exists() && entry.IsDirectory();
}

bool IsFileOrDirectoryCreated(const core::string& path)
{
    if (path.empty())
        return false;
    FileEntryData entry = AbsoluteEntry(path);
    return entry.Exists();
}

bool CreateDirectory(const core::string& path)
{
    FileEntryData entry = AbsoluteEntry(path);
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateAsDirectory())
        return true;
    FileSystem* fileSystem = GetFileSystem();
    const core::string error = fileSystem != nullptr ? fileSystem->GetLastErrorString() : core::string();
    PrintConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", path.c_str(), error.c_str(),
                 FileSystem::GetCurrentDirectory().c_str());
    return false;
}

bool CreateDirectoryRecursive(const core::string& path)
{
    if (path.empty())
        return CreateDirectory(path);
    if (IsDirectoryCreated(path))
        return true;
    const core::string parent = DeleteLastPathNameComponent(path);
    if (IsDirectoryCreated(parent))
        return !IsFileCreated(path) && CreateDirectory(path);
    if (!parent.empty())
        return CreateDirectoryRecursive(parent) && CreateDirectoryRecursive(path);
    return CreateDirectory(path);
}

bool DeleteFileOrDirectory(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr && fileSystem->Delete(GetAbsolutePath(path).c_str(), true);
}

bool SetFileFlags(const core::string& path, uint32_t mask, uint32_t value)
{
    FileEntryData entry = AbsoluteEntry(path);
    return entry.SetFlags(mask, value);
}

bool IsFileLocked(const core::string& path)
{
    FileEntryData entry(path.c_str());
    return entry.IsLocked();
}

int64_t GetFileLength(const core::string& path)
{
    FileEntryData entry = AbsoluteEntry(path);
    if (!entry.Exists())
        return -1;
    return static_cast<int64_t>(entry.Size());
}

namespace
{
// The listed path in the requested form: with the root cut off (and the "/"
// after it skipped) when it lies below the root. "/ab" does not lie below
// "/a": the root must end at a separator.
core::string PathInForm(const char* listed, const core::string& root)
{
    const size_t rootLength = root.size();
    if (rootLength == 0 || std::strncmp(listed, root.c_str(), rootLength) != 0)
        return core::string(listed);
    const char* rest = listed + rootLength;
    if (root.c_str()[rootLength - 1] != '/' && *rest != '/' && *rest != '\0')
        return core::string(listed);
    while (*rest == '/')
        ++rest;
    return core::string(rest);
}
}  // namespace

bool GetFolderContentsAtPath(const core::string& path, FilePathSet& out, FolderContentsPathForm form,
                             const core::string& root)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return false;
    FileEntryData entry = AbsoluteEntry(path);
    FileEntryInfoList records(kMemDynamicArray);
    if (!fileSystem->Enumerate(entry, records, false, kEnumerateAll))
        return false;

    core::string base;
    if (form == kFolderPathRelativeToCurrentDirectory)
        base = FileSystem::GetCurrentDirectory();
    else if (form == kFolderPathRelativeToRoot)
        base = root;
    for (const FileEntryInfo& record : records)
        out.insert(PathInForm(record.path, base));
    return true;
}
