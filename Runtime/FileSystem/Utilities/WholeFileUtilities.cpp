/*
 * Stateless helpers around two objects that live for one call: a FileEntryData built from the
 * absolute path answers questions about a path and changes it, and a File carries one read or
 * write. Failures come back as results, and the transfers count a failed close as a failure too.
 */
#include "Runtime/FileSystem/Utilities/WholeFileUtilities.h"

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/Utilities/File.h"

namespace
{
FileEntryData AbsoluteFileEntry(const core::string& path)
{
    return FileEntryData(GetAbsolutePath(path).c_str());
}
}  // namespace

bool IsPathMounted(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr && fileSystem->IsPathMounted(GetAbsolutePath(path).c_str());
}

bool CreateDirectoryAt(const core::string& path, bool recursive)
{
    FileEntryData entry = AbsoluteFileEntry(path);
    // What already exists decides the result, so a file at this path gives false and is left
    // alone.
    if (entry.Exists())
        return entry.IsDirectory();
    return recursive ? CreateDirectoryRecursive(path) : CreateDirectory(path);
}

bool CreateEmptyFileIfMissing(const core::string& path)
{
    FileEntryData entry = AbsoluteFileEntry(path);
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateAsFile();
}

bool DeletePath(const core::string& path, bool recursive)
{
    FileEntryData entry = AbsoluteFileEntry(path);
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

bool ReadFromFile(const core::string& path, void* buffer, uint64_t position, uint64_t length)
{
    File file;
    if (!file.Open(path, kFileOpenRead))
        return false;
    // The outcome is kept until after Close, so a short read still closes the file.
    const bool complete = file.Read(position, buffer, length) == length;
    return file.Close() && complete;
}

bool ReadStringFromFile(core::string& text, const core::string& path)
{
    const int64_t size = GetFileLength(path);
    File file;
    bool complete = false;
    // A negative length counts as failure, and the size is checked against max_size before the
    // cast to size_t could cut it.
    if (size >= 0 && static_cast<uint64_t>(size) <= text.max_size() && file.Open(path, kFileOpenRead))
    {
        text.resize(static_cast<size_t>(size));
        complete = file.Read(text.data(), static_cast<uint64_t>(size)) == static_cast<uint64_t>(size);
    }
    if (!complete)
        text.clear();
    return complete;
}

bool WriteBytesToFile(const void* data, size_t size, const core::string& path)
{
    File file;
    if (!file.Open(path, kFileOpenWrite))
        return false;
    const bool written = file.Write(data, size);
    // Close stands left of && so that it runs even after a failed write.
    return file.Close() && written;
}

void SetCurrentDirectory(const core::string& path)
{
    // The empty path skips GetAbsolutePath so that it arrives empty and clears the directory.
    const core::string absolute = path.empty() ? path : GetAbsolutePath(path);
    FileSystem::SetCurrentDirectory(absolute.c_str());
}
