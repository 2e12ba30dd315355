/*
 * Routes paths that begin with "archive:/" to an inner archive file system that holds the readers
 * of loaded bundles. AddReader creates that inner object and mounts this handler on demand;
 * RemoveReader unmounts it once the last reader has gone but keeps the inner object. AttachEntry
 * passes entries on to the inner object, so the open, read and write methods here only answer for
 * entries that stayed with this handler. One mutex guards the instance pointer, and a second, one
 * per object, guards the inner pointer and the mounted flag.
 */
#include "Runtime/FileSystem/AssetBundles/AssetBundleFileSystem.h"

#include <cstring>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/FileSystem/FileSystem.h"

namespace
{
constexpr const char* kAssetBundleRoot = "archive:/";

Mutex s_InstanceMutex;
AssetBundleFileSystem* s_Instance = nullptr;
}  // namespace

AssetBundleFileSystem* GetAssetBundleFileSystem()
{
    Mutex::AutoLock lock(s_InstanceMutex);
    if (s_Instance == nullptr)
        s_Instance = OMBRA_NEW(AssetBundleFileSystem, kMemFile)(kAssetBundleRoot);
    return s_Instance;
}

void DestroyAssetBundleFileSystem()
{
    Mutex::AutoLock lock(s_InstanceMutex);
    OMBRA_DELETE(s_Instance, kMemFile);
    s_Instance = nullptr;
}

AssetBundleFileSystem::AssetBundleFileSystem(const char* root) : m_Root(root), m_Inner(nullptr), m_Mounted(false) {}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    // Unmounting comes before the inner object is deleted, so that no path is routed to this
    // handler while its inner pointer dangles.
    if (m_Mounted && GetFileSystem() != nullptr)
        GetFileSystem()->Unmount(this);
    OMBRA_DELETE(m_Inner, kMemFile);
}

// A failed mount, or a file system that does not exist yet, leaves m_Mounted false, so the next
// AddReader tries again. The result is true in either case.
bool AssetBundleFileSystem::AddReader(ArchiveStorageReader* reader)
{
    ArchiveFileSystem* inner = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_Inner == nullptr)
            m_Inner = OMBRA_NEW(ArchiveFileSystem, kMemFile)(m_Root.c_str());
        inner = m_Inner;
        if (!m_Mounted && GetFileSystem() != nullptr)
            m_Mounted = GetFileSystem()->Mount(this);
    }
    inner->AddReader(reader);
    return true;
}

void AssetBundleFileSystem::RemoveReader(ArchiveStorageReader* reader)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Inner == nullptr)
        return;
    m_Inner->RemoveReader(reader);
    if (m_Mounted && !m_Inner->HasReaders())
    {
        if (GetFileSystem() != nullptr)
            GetFileSystem()->Unmount(this);
        m_Mounted = false;
    }
}

bool AssetBundleFileSystem::IsMounted()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Mounted;
}

ArchiveFileSystem* AssetBundleFileSystem::GetInnerFileSystem()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Inner;
}

bool AssetBundleFileSystem::StartsWithRoot(const char* path) const
{
    // The comparison is case-sensitive and covers the root's 9 characters: "archive:/a" matches,
    // while "archive:" ends one character early and does not.
    return std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

bool AssetBundleFileSystem::CanHandlePath(const char* path)
{
    return StartsWithRoot(path);
}

core::string AssetBundleFileSystem::ToAbsolutePath(const char* path)
{
    return StartsWithRoot(path) ? core::string(path) : AppendPathName(m_Root, core::string(path));
}

bool AssetBundleFileSystem::IsAbsolutePath(const char* path)
{
    return StartsWithRoot(path);
}

void AssetBundleFileSystem::AttachEntry(FileEntryData& entry)
{
    // The pointer is copied under the lock but used after it is released. This relies on the inner
    // object being deleted only in the destructor, so no entry may be attached while the instance
    // is being destroyed.
    ArchiveFileSystem* inner = GetInnerFileSystem();
    if (inner != nullptr)
        inner->AttachEntry(entry);
    else
        FileSystemHandler::AttachEntry(entry);  // served here: not found
}

bool AssetBundleFileSystem::Open(FileEntryData& entry, uint32_t, uint32_t)
{
    entry.m_Error = kFileErrorNotFound;
    return false;
}

bool AssetBundleFileSystem::ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t& bytesRead)
{
    bytesRead = 0;
    return false;
}

bool AssetBundleFileSystem::Read(FileEntryData&, uint64_t, void*, uint64_t& bytesRead)
{
    bytesRead = 0;
    return false;
}

bool AssetBundleFileSystem::WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return false;
}

bool AssetBundleFileSystem::Write(FileEntryData&, uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return false;
}

bool AssetBundleFileSystem::Move(FileEntryData& from, FileEntryData&)
{
    from.m_Error = kFileErrorNotSupported;
    return false;
}

bool AssetBundleFileSystem::CanOpen(FileEntryData& entry, uint32_t)
{
    entry.m_Error = kFileErrorNotSupported;
    return false;
}
