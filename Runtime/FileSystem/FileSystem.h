#pragma once
// FileSystem: the one front through which the engine reaches every file.
//
// Contract:
// - CreateFileSystem makes the front (with the local handler as default
//   handler) and GetFileSystem returns it until DestroyFileSystem. Create and
//   destroy on the main thread while no other engine thread uses files.
// - Mount/Unmount: the caller keeps ownership of a mounted handler and must
//   unmount it before destroying it (and before dropping entries bound to it).
//   Handlers are asked newest mounted first; a path that none claims goes to
//   the default handler.
// - FindHandler, ToAbsolutePath and IsAbsolutePath are readers of the mount
//   list and may run on any thread; Mount and Unmount are writers. The lock
//   prefers writers. Handler operations run outside this lock.
// - The current directory is process-wide and outlives the front; relative
//   local paths are resolved against it. Set it at start-up and shutdown.
// - The front owns the local handler, the memory file system (mounted only
//   while it has users: AcquireMemoryFileSystem / ReleaseMemoryFileSystem, any
//   thread) and, once MountDataArchive found an archive, the data-archive
//   handler and the handler chain that becomes the default handler (archive
//   first, device second). Start-up and shutdown order:
//   HandlerChain/FileSystemLifeCycle.h.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/ReadWriteLock.h"
#include "Runtime/FileSystem/FileSystemHandler.h"

class ArchiveFileSystem;
class HandlerChain;
class LocalFileSystemHandler;
class MemoryFileSystem;

class FileSystem
{
public:
    FileSystem();
    ~FileSystem();

    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The handler for a path: the newest mounted handler that claims it, else
    // the default handler. Never null.
    FileSystemHandler* FindHandler(const char* path);

    // Appends the handler to the mount list. False for null and for a handler
    // already mounted.
    bool Mount(FileSystemHandler* handler);
    // Removes the handler (the others keep their order). False when it is not
    // mounted.
    bool Unmount(FileSystemHandler* handler);
    // True when a mounted handler claims the path.
    bool IsPathMounted(const char* path);

    // A path that a mounted handler calls absolute comes back unchanged; any
    // other goes to the local handler ("~" expanded to the home directory, a
    // relative path joined to the current directory).
    core::string ToAbsolutePath(const char* path);
    bool IsAbsolutePath(const char* path);

    // Stores the new current directory and returns the previous one. A path
    // longer than kMaxPathLength is refused with a report and changes nothing.
    static core::string SetCurrentDirectory(const char* path);
    static core::string GetCurrentDirectory();

    // Deletes through the path's handler (the path is not made absolute).
    bool Delete(const char* path, bool recursive);
    // Enumerates the entry's path through the handler that serves it now.
    bool Enumerate(const FileEntryData& entry, FileEntryInfoList& records, bool recursive, uint32_t filter);

    LocalFileSystemHandler* GetLocalFileSystem() { return m_LocalHandler; }
    // The local handler's answers, whatever is mounted.
    core::string GetApplicationFolder();
    core::string GetLastErrorString();
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes);

    // Replaces the handler of paths that no mounted handler claims (the local
    // handler at creation). The caller keeps ownership of a replacement.
    void SetDefaultHandler(FileSystemHandler* handler);
    FileSystemHandler* GetDefaultHandler();

    // Mounts the archive at archivePath over dataFolder: the first archive
    // makes the chain (archive, then device) the default handler. False, with
    // a console line, when the archive is missing or cannot be read.
    bool MountDataArchive(const char* dataFolder, const char* archivePath);
    // The handler that serves the data archive; null before MountDataArchive
    // found one.
    ArchiveFileSystem* GetDataArchiveHandler();
    // The memory file system ("mem:/"), mounted while it has users. Every
    // Acquire is paired with one Release.
    MemoryFileSystem* AcquireMemoryFileSystem();
    void ReleaseMemoryFileSystem();

private:
    // The handlers the front makes and owns besides the local one
    // (HandlerChain/FileSystemMounts.cpp).
    void CreateOwnedHandlers();
    void DestroyOwnedHandlers();

    FileSystemHandler* m_DefaultHandler;
    LocalFileSystemHandler* m_LocalHandler;  // owned
    dynamic_array<FileSystemHandler*> m_Mounted;
    ReadWriteLock m_MountLock;

    ArchiveFileSystem* m_DataArchiveHandler;  // owned; null until a data archive exists
    HandlerChain* m_Chain;                    // owned; null until a data archive exists
    MemoryFileSystem* m_MemoryFileSystem;     // owned
    int m_MemoryFileSystemUsers;
    Mutex m_MemoryFileSystemMutex;
};

// The front; null before CreateFileSystem and after DestroyFileSystem.
FileSystem* GetFileSystem();
void CreateFileSystem();
void DestroyFileSystem();
