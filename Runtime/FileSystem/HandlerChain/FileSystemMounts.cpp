// The handlers the front owns besides the local one: the memory file system,
// and the data-archive handler with the chain that puts it in front of the
// device's files.

#include <new>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/HandlerChain/FileSystemLifeCycle.h"
#include "Runtime/FileSystem/HandlerChain/HandlerChain.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileSystem.h"

namespace
{
constexpr const char* kMemoryFileSystemRoot = "mem:/";

template <class T>
void DestroyOwned(T*& handler)
{
    OMBRA_DELETE(handler, kMemFile);
    handler = nullptr;
}
}  // namespace

void FileSystem::CreateOwnedHandlers()
{
    m_MemoryFileSystem = OMBRA_NEW(MemoryFileSystem, kMemFile)(kMemoryFileSystemRoot);
}

void FileSystem::DestroyOwnedHandlers()
{
    DestroyOwned(m_MemoryFileSystem);
    DestroyOwned(m_DataArchiveHandler);
    DestroyOwned(m_Chain);
}

// ---------------------------------------------------------------------------
// The player data archive

bool FileSystem::MountDataArchive(const char* dataFolder, const char* archivePath)
{
    if (archivePath == nullptr)
        archivePath = "";
    FileEntryData archive(archivePath);
    if (!archive.Exists())
    {
        PrintConsole("Player data archive not found at `%s`, using local filesystem\n", archivePath);
        return false;
    }

    ArchiveFileSystem* handler;
    {
        ReadWriteLock::AutoWriteLock lock(m_MountLock);
        if (m_DataArchiveHandler == nullptr)
        {
            m_DataArchiveHandler = OMBRA_NEW(ArchiveFileSystem, kMemFile)(dataFolder);
            m_Chain = OMBRA_NEW(HandlerChain, kMemFile)();
            m_Chain->AddHandler(m_LocalHandler);
            m_Chain->AddHandler(m_DataArchiveHandler);
            m_DefaultHandler = m_Chain;
        }
        handler = m_DataArchiveHandler;
    }

    // Outside the mount lock: opening the archive resolves its path through
    // the front, and the archive handler guards its own maps.
    if (!handler->MountArchive(archivePath, nullptr))
    {
        PrintConsole("Failed to install Player data archive: %s!\n", archivePath);
        return false;
    }
    return true;
}

ArchiveFileSystem* FileSystem::GetDataArchiveHandler()
{
    ReadWriteLock::AutoReadLock lock(m_MountLock);
    return m_DataArchiveHandler;
}

bool MountPlayerDataArchive(const char* dataFolder)
{
    FileSystem* fileSystem = GetFileSystem();
    AssertMsg(fileSystem != nullptr, "MountPlayerDataArchive needs the file system: call CreateFileSystem first");
    if (fileSystem == nullptr)
        return false;
    const core::string folder(dataFolder != nullptr ? dataFolder : "");
    const core::string archivePath = AppendPathName(folder, core::string(kPlayerDataArchiveName));
    return fileSystem->MountDataArchive(folder.c_str(), archivePath.c_str());
}

// ---------------------------------------------------------------------------
// The memory file system

MemoryFileSystem* FileSystem::AcquireMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryFileSystemMutex);
    if (m_MemoryFileSystemUsers++ == 0)
        Mount(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystem::ReleaseMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryFileSystemMutex);
    AssertMsg(m_MemoryFileSystemUsers > 0, "ReleaseMemoryFileSystem without a matching AcquireMemoryFileSystem");
    // An unmatched release must not leave the count below zero, or the next
    // user would find the memory files unmounted.
    if (m_MemoryFileSystemUsers <= 0)
        return;
    if (--m_MemoryFileSystemUsers == 0)
        Unmount(m_MemoryFileSystem);
}
