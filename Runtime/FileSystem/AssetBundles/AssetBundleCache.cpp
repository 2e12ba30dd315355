/*
 * Stores bundle items as folders below the user's Library folder and evicts the least recently
 * used ones when space runs short. GetCachingManager creates the single manager, which sets up a
 * Cache and cleans the temp folder; the Cache then fills its index from disk on a background
 * thread. Small text files record expiry and last use, so the index can be rebuilt at the next
 * start. The index, the used space and the in-use marks share the cache's mutex, and methods
 * ending in Locked expect the caller to hold it.
 */
#include "Runtime/FileSystem/AssetBundles/AssetBundleCache.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "Platform/System/ApplicationBundle.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Hashing/SHA1.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/FileOperations.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/Utilities/File.h"
#include "Runtime/FileSystem/Utilities/TemporaryCacheDirectory.h"
#include "Runtime/FileSystem/Utilities/WholeFileUtilities.h"

// Sections: text files; paths; the cache; eviction; the caching manager.

namespace
{
// Serialises folder creation between threads; s_ManagerMutex below guards the manager pointer.
Mutex s_CreateDirectoryMutex;
Mutex s_ManagerMutex;
CachingManager* s_CachingManager = nullptr;

// File flags of the information files: excluded from device backups.
constexpr uint32_t kInfoFileFlags = 10;

// The file's lines without the empty ones; false when it cannot be read.
bool ReadLines(const core::string& path, std::vector<core::string>& lines)
{
    core::string text;
    if (!ReadStringFromFile(text, path))
        return false;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == core::string::npos)
            end = text.size();
        // Dropping empty lines means that readers address fields by their position among the
        // non-empty ones: "a\n\nb" gives a at 0 and b at 1. A last line without a newline still
        // counts.
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// A decimal integer; malformed text reads as 0.
int64_t ParseInteger(const core::string& text)
{
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise turn a good value into 0.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0 ? int64_t(value) : 0;
}

// Writes the text, then keeps the file out of device backups; the characters
// written, 0 on failure.
int WriteInfoFile(const core::string& path, const core::string& text)
{
    File file;
    if (!file.Open(path, kFileOpenWrite) || !file.Write(text.c_str(), text.size()) || !file.Close())
        return 0;
    // Reached only once open, write and close have succeeded; the return value does not depend on
    // the flags.
    SetFileFlags(path, kInfoFileFlags, kInfoFileFlags);
    return int(text.size());
}

// The last-use key of an item whose entry information says nothing.
constexpr int64_t kUnknownLastUse = 0;
}  // namespace

int64_t GetCacheTimeNow()
{
    // Whole seconds, the unit in which last-use times, expiry times and the expiration delay are
    // compared.
    return int64_t(std::time(nullptr));
}

// ---------------------------------------------------------------------------
// Paths

core::string GetCachingRoot()
{
    // Only an absolute Library folder: a relative (or empty) root would put
    // the cache, and its clean-up, in the current folder -- the data folder.
    const std::string library = GetUserLibraryPath();
    if (library.empty() || library[0] != '/')
        return core::string();
    return AppendPathName(core::string(library.c_str()), core::string(kCacheFolderName));
}

// Without create, the path is returned whether or not it exists. With create, an empty result
// means that the folder could not be made; an empty root gives an empty result either way.
core::string GetCachingPath(const core::string& relative, bool create)
{
    const core::string root = GetCachingRoot();
    if (root.empty())
        return core::string();
    const core::string path = relative.empty() ? root : AppendPathName(root, relative);
    if (create && !IsDirectoryCreated(path))
    {
        Mutex::AutoLock lock(s_CreateDirectoryMutex);
        // Checked again under the lock, because another thread may have created the folder while
        // this one waited.
        if (!IsDirectoryCreated(path) && !CreateDirectoryRecursive(path))
            return core::string();
    }
    return path;
}

core::string GetCachingTempDirectory()
{
    const core::string temp = GetCachingPath(kCacheTempFolderName, true);
    if (temp.empty())
    {
        ErrorString("Failed to get Caching Temp directory!");
        return core::string();
    }
    return CreateTemporaryCacheDirectory(temp + "/", 100);
}

bool MoveCacheFolder(const core::string& source, const core::string& destination)
{
    // An existing destination is refused rather than merged or replaced, so the caller has to
    // remove an old item first.
    if (IsFileOrDirectoryCreated(destination))
    {
        ErrorStringFormat("Unable to move cache folder '%s' to '%s': destination exists", source.c_str(),
                          destination.c_str());
        return false;
    }
    FileEntryData from(source.c_str());
    FileEntryData to(destination.c_str());
    if (!MoveFileOrDirectory(from, to, 0))
    {
        ErrorStringFormat("Unable to move cache folder '%s' to '%s': error code - %d", source.c_str(),
                          destination.c_str(), int(from.m_Error));
        return false;
    }
    SetFileFlags(destination, kFileFlagExcludeFromBackup, 0);
    return true;
}

int64_t GetDirectorySize(const core::string& path)
{
    if (path.empty() || !IsDirectoryCreated(path))
        return 0;
    FileEntryData folder(path.c_str());
    FileEntryInfoList records(kMemTempAlloc);
    GetFileSystem()->Enumerate(folder, records, true, kEnumerateAll);
    int64_t size = 0;
    // A negative length counts as 0 so that it cannot lower the total: 100, -1 and 50 add up to
    // 150.
    for (const FileEntryInfo& record : records)
        if (!record.isDirectory)
            size += std::max<int64_t>(GetFileLength(core::string(record.path)), 0);
    return size;
}

void CleanCachingTempDirectory()
{
    // Passing false keeps the clean-up from creating the very folder it is meant to empty.
    const core::string temp = GetCachingPath(kCacheTempFolderName, false);
    if (temp.empty() || !IsDirectoryCreated(temp))
        return;
    FilePathSet entries;
    GetFolderContentsAtPath(temp, entries, kFolderPathFull);
    for (const core::string& entry : entries)
    {
        // A download in progress (here or in another process) holds its lock file.
        const bool hasLock = IsFileCreated(AppendPathName(entry, core::string(kCacheLockFileName)));
        // An entry without a lock file is deleted straight away; one with a lock file survives
        // only while IsFileLocked reports it as held.
        if (!hasLock || !IsFileLocked(entry))
            DeleteFileOrDirectory(entry);
    }
}

// ---------------------------------------------------------------------------
// The cache

Cache::Cache()
    : m_ExpiryTime(INT32_MAX), m_UsedSpace(0), m_MaximumSpace(kUnlimitedSpace),
      m_ExpirationDelay(kDefaultExpirationDelay), m_IndexThreadStarted(false), m_IndexReady(false)
{
    m_IndexThread.SetName("ReadCacheIndex");
}

Cache::~Cache()
{
    // The index loop tests this flag before each entry, so setting it ends a running scan early.
    // The wait must follow, since the thread still uses the mutex and the index of this object.
    m_IndexReady.store(true, std::memory_order_release);
    if (m_IndexThreadStarted)
        m_IndexThread.WaitForExit(true);
}

// With readIndex false, only the name and expiry are loaded and the cache counts as ready at once.
// With true, the index is emptied and refilled in the background, so the call returns before the
// items are known.
bool Cache::Initialize(const core::string& name, bool readIndex)
{
    m_Name = name;
    // A default for a cache without an information file: ReadCacheInfo leaves the expiry untouched
    // when it finds none.
    m_ExpiryTime = GetCacheTimeNow() + m_ExpirationDelay;
    int64_t oldest = 0;
    ReadCacheInfo(GetFolderPath(core::string(), false), m_ExpiryTime, oldest);
    if (!readIndex)
    {
        m_IndexReady.store(true, std::memory_order_release);
        return true;
    }
    {
        Mutex::AutoLock lock(m_Mutex);
        m_IndexReady.store(false, std::memory_order_release);
        // The used space is the sum of the indexed sizes, so both are reset under one lock.
        m_Index.clear();
        m_UsedSpace = 0;
    }
    if (m_IndexThreadStarted)
        m_IndexThread.WaitForExit(true);
    m_IndexThreadStarted = true;
    m_IndexThread.Run(&Cache::ReadCacheIndex, this);
    return true;
}

void Cache::WaitForIndex()
{
    if (m_IndexThreadStarted)
        m_IndexThread.WaitForExit();
}

// Thread body started by Initialize. Folder sizes are measured without the mutex, and AddEntry
// takes it only briefly, so other threads can use the partly filled index meanwhile.
void* Cache::ReadCacheIndex(void* self)
{
    Cache& cache = *static_cast<Cache*>(self);
    const core::string folder = cache.GetFolderPath(core::string(), false);
    FilePathSet entries;
    if (!folder.empty() && IsDirectoryCreated(folder))
        GetFolderContentsAtPath(folder, entries, kFolderPathFull);
    for (const core::string& entry : entries)
    {
        if (cache.IsIndexReady() || cache.m_IndexThread.IsQuitSignaled())
            break;
        // Only folders are items; this passes over the cache's own information file, which lies
        // beside them.
        if (IsDirectoryCreated(entry))
            cache.AddEntry(entry, GetDirectorySize(entry));
    }
    // WriteCacheInfo locks the same mutex again, so this relies on Mutex letting its owner
    // re-enter. Holding it here keeps the index unchanged between writing the file and raising the
    // ready flag.
    Mutex::AutoLock lock(cache.m_Mutex);
    cache.WriteCacheInfo(false);
    cache.m_IndexReady.store(true, std::memory_order_release);
    return nullptr;
}

core::string Cache::GetFolderPath(const core::string& itemName, bool create) const
{
    // An empty item name stands for the cache's own folder.
    return GetCachingPath(itemName.empty() ? m_Name : AppendPathName(m_Name, itemName), create);
}

core::string Cache::GetItemName(const core::string& url, const Hash128& hash)
{
    // The whole address without its query: two hosts serving the same file
    // name must not share an item.
    const size_t query = url.find('?');
    // "host/x?v=1" and "host/x?v=2" therefore share an item unless their hashes differ. The digest
    // gives a valid folder name whatever characters the address holds; changing this text would
    // leave items already on disk unfound.
    core::string text = query == core::string::npos ? url : url.substr(0, query);
    if (hash != Hash128())
        text += Hash128ToString(hash);
    return Sha1HexDigest(text.c_str(), text.size());
}

// Writes three lines: expiry, the number 1, and the oldest last use. The folder is not created
// here; without it nothing is written. Refresh moves the expiry to now plus the delay.
void Cache::WriteCacheInfo(bool refresh)
{
    const core::string folder = GetFolderPath(core::string(), false);
    if (folder.empty() || !IsDirectoryCreated(folder))
        return;
    Mutex::AutoLock lock(m_Mutex);
    if (refresh)
        m_ExpiryTime = GetCacheTimeNow() + m_ExpirationDelay;
    // The index is ordered by last use, so its first item is the oldest; an empty index writes 0.
    const int64_t oldest = m_Index.empty() ? 0 : m_Index.begin()->second.lastUse;
    WriteInfoFile(AppendPathName(folder, core::string(kCacheInfoFileName)),
                  Format("%llu\n%d\n%llu\n", (unsigned long long)m_ExpiryTime, 1, (unsigned long long)oldest));
}

// A file with one line is accepted and leaves oldest unchanged. The expiry is assigned before the
// later checks, so it may have changed even when the result is false.
bool Cache::ReadCacheInfo(const core::string& folder, int64_t& expiry, int64_t& oldest)
{
    std::vector<core::string> lines;
    if (folder.empty() || !ReadLines(AppendPathName(folder, core::string(kCacheInfoFileName)), lines) || lines.empty())
        return false;
    expiry = ParseInteger(lines[0]);
    if (lines.size() < 2)
        return true;
    if (ParseInteger(lines[1]) <= 0 || lines.size() < 3)
        return false;
    oldest = ParseInteger(lines[2]);
    return true;
}

int Cache::WriteEntryInfo(const core::string& folder, const std::vector<core::string>& files, int64_t time)
{
    // Files a and b at time 1700 give the lines -1, 1700, 2, a, b. The negative first line tells
    // an entry file from the cache's own, which starts with its expiry. Names must not be empty or
    // contain a newline, or the count no longer matches on reading.
    core::string text = Format("-1\n%d\n%d\n", int32_t(time), int(files.size()));
    for (const core::string& name : files)
        text += name + "\n";
    return WriteInfoFile(AppendPathName(folder, core::string(kCacheInfoFileName)), text);
}

bool Cache::ReadEntryInfo(const core::string& folder, int64_t* lastUse, std::vector<core::string>* files)
{
    std::vector<core::string> lines;
    if (!ReadLines(AppendPathName(folder, core::string(kCacheInfoFileName)), lines) || lines.empty() ||
        ParseInteger(lines[0]) >= 0 || lines.size() < 2)
        return false;
    // Handed out before the remaining checks, so AddEntry can use the time even if the file list
    // is incomplete.
    if (lastUse != nullptr)
        *lastUse = ParseInteger(lines[1]);
    if (lines.size() < 3)
        return false;
    if (files == nullptr)
        return true;
    const int64_t count = ParseInteger(lines[2]);
    // Five lines leave room for two names, so a count of 3 is rejected; lines beyond the count are
    // ignored.
    if (count < 0 || int64_t(lines.size()) - 3 < count)
        return false;
    files->assign(lines.begin() + 3, lines.begin() + 3 + count);
    return true;
}

void Cache::AddEntry(const core::string& folder, int64_t size)
{
    int64_t lastUse = kUnknownLastUse;
    if (!ReadEntryInfo(folder, &lastUse, nullptr) && lastUse < 0)
        lastUse = kUnknownLastUse;
    // With now at 1000 and a delay of 300, a last use of 699 is deleted and 700 is kept. A time of
    // 0 means unknown and does not expire here. Expired folders go before being counted, so the
    // used space needs no correction.
    if (lastUse > 0 && lastUse < GetCacheTimeNow() - m_ExpirationDelay)
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_UsedSpace += size;
    // The key is clamped to 0, so items of unknown age come first and are the first candidates for
    // eviction.
    m_Index.emplace(std::max<int64_t>(lastUse, kUnknownLastUse), Item{folder, size, lastUse});
}

void Cache::UpdateEntryTime(const core::string& folder, int64_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->second.folder != folder)
            continue;
        // The time is the index key and cannot be changed in place, so the item is copied, erased
        // and inserted again. The copy must precede the erase, which destroys the original. The
        // information file on disk is not touched.
        Item item = it->second;
        item.lastUse = time;
        m_Index.erase(it);
        m_Index.emplace(time, item);
        return;
    }
}

void Cache::RemoveEntry(const core::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->second.folder != folder)
            continue;
        // Subtracted before the erase, while the iterator is still valid. The folder itself stays
        // on disk.
        m_UsedSpace -= it->second.size;
        m_Index.erase(it);
        return;
    }
}

// Marked folders are skipped by EvictLocked. Marks are not counted: one ReleaseInUse ends the mark
// however often it was set.
void Cache::MarkInUse(const core::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.insert(folder);
}

void Cache::ReleaseInUse(const core::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.erase(folder);
}

bool Cache::IsInUse(const core::string& folder)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_InUse.count(folder) != 0;
}

int64_t Cache::GetUsedSpace()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_UsedSpace;
}

// Returns copies, oldest first, so the caller can walk them without the lock while the index
// changes.
std::vector<Cache::Item> Cache::GetItems()
{
    Mutex::AutoLock lock(m_Mutex);
    std::vector<Item> items;
    for (const auto& entry : m_Index)
        items.push_back(entry.second);
    return items;
}

// ---------------------------------------------------------------------------
// Eviction

int64_t Cache::GetAvailableSpaceLocked(bool consultVolume)
{
    // The quota part stops at 0: a maximum of 100 with 130 used gives 0, not -30.
    int64_t available = std::max<int64_t>(m_MaximumSpace.load(std::memory_order_relaxed) - m_UsedSpace, 0);
    if (!consultVolume)
        return available;
    const core::string root = GetCachingPath(core::string(), true);
    uint64_t free = 0;
    // The smaller limit wins: 60 left in the quota and 25 free on the volume give 25. If the
    // volume cannot be asked, the quota alone decides. Huge free values are capped before the cast
    // so they cannot turn negative.
    if (!root.empty() && GetFileSystem()->GetAvailableDiskSpace(root.c_str(), free))
        available = std::min<int64_t>(available, free > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(free));
    return available;
}

int64_t Cache::GetAvailableSpace()
{
    Mutex::AutoLock lock(m_Mutex);
    return GetAvailableSpaceLocked(true);
}

bool Cache::EvictLocked(int64_t needed, bool consultVolume)
{
    int64_t available = GetAvailableSpaceLocked(consultVolume);
    // Goes from the oldest item until enough is free: with 10 available, 50 needed and sizes 30,
    // 20 and 40, the first two go and the third stays.
    for (auto it = m_Index.begin(); it != m_Index.end() && available < needed;)
    {
        const Item& item = it->second;
        // Deletion comes last in the chain, so it is tried only after the other tests pass. An
        // item that fails any of them stays indexed and counted.
        const bool deletable = IsDirectoryCreated(item.folder) && m_InUse.count(item.folder) == 0 &&
                               !IsFileLocked(item.folder) && DeleteFileOrDirectory(item.folder);
        if (!deletable)
        {
            ++it;
            continue;
        }
        m_UsedSpace -= item.size;
        // Quota mode recomputes because a removal may free nothing yet: at 130 used of 100,
        // dropping 20 still leaves 0. The used space must be reduced first, and the item read
        // before the erase below ends its reference.
        available = consultVolume ? available + item.size : GetAvailableSpaceLocked(false);
        it = m_Index.erase(it);
    }
    // False can still mean that items were deleted, just not enough of them.
    return available >= needed;
}

// Honours both the quota and the free space of the volume; EnsureQuota looks at the quota alone.
bool Cache::FreeSpace(int64_t needed)
{
    Mutex::AutoLock lock(m_Mutex);
    return EvictLocked(needed, true);
}

bool Cache::EnsureQuota(int64_t needed)
{
    Mutex::AutoLock lock(m_Mutex);
    return EvictLocked(needed, false);
}

// ---------------------------------------------------------------------------
// The caching manager

CachingManager::CachingManager() : m_Current(nullptr), m_Ready(false), m_Compression(true) {}

CachingManager::~CachingManager()
{
    OMBRA_DELETE(m_Current, kMemFile);
}

void CachingManager::Initialize()
{
    OMBRA_DELETE(m_Current, kMemFile);
    // Cleared because SetCurrentCache deletes m_Current again.
    m_Current = nullptr;
    SetCurrentCache(kDefaultCacheName, Cache::kUnlimitedSpace);
    CleanCachingTempDirectory();
    m_Ready = true;
}

bool CachingManager::SetCurrentCache(const core::string& name, int64_t maximumSpace)
{
    // Deleting the old cache waits for its index thread, so this call can block for a while.
    OMBRA_DELETE(m_Current, kMemFile);
    m_Current = OMBRA_NEW(Cache, kMemFile)();
    const core::string folder = GetCachingPath(name, false);
    if (!folder.empty() && IsDirectoryCreated(folder))
    {
        m_Current->Initialize(name, false);
        // Renews the expiry of an existing cache before the second Initialize reads it back. The
        // index is still empty here, so the oldest time is written as 0 until the index thread
        // rewrites the file.
        m_Current->WriteCacheInfo(true);
    }
    m_Current->SetMaximumSpace(maximumSpace);
    return m_Current->Initialize(name, true);
}

void CachingManager::ReleaseInUse(const core::string& folder)
{
    if (m_Current != nullptr)
        m_Current->ReleaseInUse(folder);
}

CachingManager* GetCachingManager()
{
    Mutex::AutoLock lock(s_ManagerMutex);
    if (s_CachingManager == nullptr)
    {
        s_CachingManager = OMBRA_NEW(CachingManager, kMemFile)();
        // Runs under the lock, so no other thread can obtain the manager before it has a current
        // cache. Indexing may still be going on when this returns.
        s_CachingManager->Initialize();
    }
    return s_CachingManager;
}

// Does not create the manager: null before the first GetCachingManager and after
// DestroyCachingManager.
CachingManager* FindCachingManager()
{
    Mutex::AutoLock lock(s_ManagerMutex);
    return s_CachingManager;
}

void DestroyCachingManager()
{
    Mutex::AutoLock lock(s_ManagerMutex);
    // Also deletes the current cache and so waits for its index thread. Pointers handed out
    // earlier become invalid; a later GetCachingManager builds a new manager.
    OMBRA_DELETE(s_CachingManager, kMemFile);
    s_CachingManager = nullptr;
}
