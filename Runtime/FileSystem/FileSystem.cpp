/*
 * Routes each path to the handler that serves it and keeps the process-wide current directory. The
 * mount list is searched from back to front under a read lock, so the handler mounted last wins
 * and the default handler takes what is left. Delete and Enumerate build a FileEntryData, whose
 * constructor comes back to FindHandler through GetFileSystem, so they depend on the global
 * pointer being set. Questions about the application folder, disk space and the last error go
 * straight to the local handler.
 */
#include "Runtime/FileSystem/FileSystem.h"

#include <cstring>
#include <new>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/LocalFileSystem.h"

// ---------------------------------------------------------------------------
// The current directory: process-wide, outlives the front.

namespace
{
struct CurrentDirectory
{
    Mutex mutex;
    char path[kPathBufferSize] = {};
};

CurrentDirectory& GetCurrentDirectoryStorage()
{
    // A function-local static is constructed on first use, under the language's own thread guard,
    // so the directory can be set before CreateFileSystem has run.
    static CurrentDirectory storage;
    return storage;
}

using ReadLockScope = ReadWriteLock::AutoReadLock;
using WriteLockScope = ReadWriteLock::AutoWriteLock;

FileSystem* s_FileSystem = nullptr;
}  // namespace

core::string FileSystem::SetCurrentDirectory(const char* path)
{
    CurrentDirectory& current = GetCurrentDirectoryStorage();
    // One lock covers reading the old path and storing the new one, so the value returned is
    // exactly the one replaced. A null path clears the directory.
    Mutex::AutoLock lock(current.mutex);
    core::string previous(current.path);
    if (path == nullptr)
        path = "";
    const size_t length = std::strlen(path);
    if (length > kMaxPathLength)
    {
        ErrorString(Format("Current directory of %zu characters is longer than the %zu allowed and was not changed",
                           length, kMaxPathLength));
        return previous;
    }
    // The extra byte is the terminator; a path of exactly kMaxPathLength characters is still
    // accepted.
    std::memcpy(current.path, path, length + 1);
    return previous;
}

core::string FileSystem::GetCurrentDirectory()
{
    CurrentDirectory& current = GetCurrentDirectoryStorage();
    Mutex::AutoLock lock(current.mutex);
    // The string is built while the lock is held, so the caller's copy cannot mix two directories.
    return core::string(current.path);
}

// ---------------------------------------------------------------------------
// The front

FileSystem::FileSystem()
    : m_DefaultHandler(nullptr), m_LocalHandler(nullptr), m_Mounted(kMemFile), m_DataArchiveHandler(nullptr),
      m_Chain(nullptr), m_MemoryFileSystem(nullptr), m_MemoryFileSystemUsers(0)
{
    void* memory = AllocateMemory(sizeof(LocalFileSystemLinux), alignof(LocalFileSystemLinux), kMemFile);
    m_LocalHandler = new (memory) LocalFileSystemLinux();
    m_DefaultHandler = m_LocalHandler;
    CreateOwnedHandlers();
}

FileSystem::~FileSystem()
{
    // The owned handlers go first, while the local handler that the chain falls back on still
    // exists. Placement new made the local handler, hence the explicit destructor call and the
    // separate release of its memory.
    DestroyOwnedHandlers();
    m_LocalHandler->~LocalFileSystemHandler();
    FreeMemory(m_LocalHandler, kMemFile);
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    // CanHandlePath runs under this read lock, so a handler must not mount or unmount from inside
    // it: the write lock would wait for this reader.
    ReadLockScope lock(m_MountLock);
    // With three handlers the index runs 2, 1, 0; with none the body is skipped. Testing before
    // decrementing keeps the unsigned index from being used after it wraps.
    for (size_t i = m_Mounted.size(); i-- > 0;)
    {
        if (m_Mounted[i]->CanHandlePath(path))
            return m_Mounted[i];
    }
    return m_DefaultHandler;
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    // The search for a duplicate and the append share one write lock, so two threads mounting the
    // same handler cannot both succeed.
    WriteLockScope lock(m_MountLock);
    for (FileSystemHandler* mounted : m_Mounted)
    {
        if (mounted == handler)
            return false;
    }
    m_Mounted.push_back(handler);
    return true;
}

bool FileSystem::Unmount(FileSystemHandler* handler)
{
    WriteLockScope lock(m_MountLock);
    for (size_t i = 0; i < m_Mounted.size(); ++i)
    {
        if (m_Mounted[i] == handler)
        {
            // Shifting down instead of swapping in the last element keeps the order, which is the
            // priority: removing A from A, B, C leaves B, C, and C is still asked first.
            for (size_t j = i + 1; j < m_Mounted.size(); ++j)
                m_Mounted[j - 1] = m_Mounted[j];
            m_Mounted.pop_back();
            return true;
        }
    }
    return false;
}

bool FileSystem::IsPathMounted(const char* path)
{
    ReadLockScope lock(m_MountLock);
    for (size_t i = m_Mounted.size(); i-- > 0;)
    {
        if (m_Mounted[i]->CanHandlePath(path))
            return true;
    }
    // Unlike FindHandler, this does not count the default handler.
    return false;
}

bool FileSystem::IsAbsolutePath(const char* path)
{
    {
        // The lock covers only the walk over the list. m_LocalHandler is set in the constructor
        // and not replaced, so it can be asked without it.
        ReadLockScope lock(m_MountLock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            if (m_Mounted[i]->IsAbsolutePath(path))
                return true;
        }
    }
    return m_LocalHandler->IsAbsolutePath(path);
}

core::string FileSystem::ToAbsolutePath(const char* path)
{
    {
        ReadLockScope lock(m_MountLock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            if (m_Mounted[i]->IsAbsolutePath(path))
                return core::string(path);
        }
    }
    // The local handler, not the default one: a chain in front of the local
    // files must not change what a relative path means.
    return m_LocalHandler->ToAbsolutePath(path);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    // The entry is a temporary and its error code goes with it; a caller that needs the reason can
    // call Delete on its own FileEntryData.
    FileEntryData entry(path);
    return entry.m_Handler != nullptr && entry.m_Handler->Delete(entry, recursive);
}

bool FileSystem::Enumerate(const FileEntryData& entry, FileEntryInfoList& records, bool recursive, uint32_t filter)
{
    FileEntryData fresh(entry.GetPath());
    // The context starts at 0 and is dropped on return, so no enumeration state carries over
    // between calls.
    uint64_t context = 0;
    return fresh.m_Handler != nullptr && fresh.m_Handler->Enumerate(fresh, records, recursive, &context, filter);
}

core::string FileSystem::GetApplicationFolder()
{
    return m_LocalHandler->GetApplicationFolder();
}
core::string FileSystem::GetLastErrorString()
{
    return m_LocalHandler->GetLastErrorString();
}

bool FileSystem::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    return m_LocalHandler->GetAvailableDiskSpace(path, bytes);
}

void FileSystem::SetDefaultHandler(FileSystemHandler* handler)
{
    WriteLockScope lock(m_MountLock);
    // Null brings the local handler back, so m_DefaultHandler is not null after this and
    // FindHandler can return it untested.
    m_DefaultHandler = handler != nullptr ? handler : m_LocalHandler;
}

FileSystemHandler* FileSystem::GetDefaultHandler()
{
    ReadLockScope lock(m_MountLock);
    return m_DefaultHandler;
}

// ---------------------------------------------------------------------------
// Life cycle

FileSystem* GetFileSystem()
{
    return s_FileSystem;
}

void CreateFileSystem()
{
    ASSERT_MAIN_THREAD();
    if (s_FileSystem != nullptr)
        return;
    void* memory = AllocateMemory(sizeof(FileSystem), alignof(FileSystem), kMemFile);
    // The pointer is set only after the constructor returns, so an entry built from a path during
    // construction finds no front and gets no handler.
    s_FileSystem = new (memory) FileSystem();
}

void DestroyFileSystem()
{
    ASSERT_MAIN_THREAD();
    if (s_FileSystem == nullptr)
        return;
    s_FileSystem->~FileSystem();
    FreeMemory(s_FileSystem, kMemFile);
    // Cleared last, so GetFileSystem still returns the front while its destructor runs.
    s_FileSystem = nullptr;
}
