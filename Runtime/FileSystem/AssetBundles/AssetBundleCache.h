#pragma once
// The asset-bundle cache: downloaded bundles (and other derived data) kept on
// disk between runs, one folder per item under "OmbraCache" in the
// application's Library folder.
//
//   <root>                      GetCachingRoot: <Library>/OmbraCache
//   <root>/Shared               the default cache ("Shared"); its "__info" file
//                               holds "%llu\n%d\n%llu\n": expiry time, 1, the
//                               oldest item's last-use time
//   <root>/Shared/<item>        one item: data files ("__data" for a bundle)
//                               and "__info": "-1", last-use time, file count,
//                               one file name per line
//   <root>/Temp/<32 hex digits> an item being written, guarded by its locked
//                               "__lock" file
//
// Contract:
// - Caching needs an absolute root: without a Library folder (or with a
//   relative one) every cache path is empty and nothing is written, read or
//   deleted (an empty root would have made paths relative to the data folder).
// - A cache tracks the size and last-use time of its items. Reading the index
//   (the "ReadCacheIndex" thread, started by Initialize) deletes items unused
//   for longer than the expiration delay (150 days). Eviction deletes the
//   least recently used items first, an item without entry information
//   before all others, and never one that is in use (MarkInUse) or holds a
//   locked file.
// - Times are seconds since 1970.
// - Threads: the index thread, a downloading thread and the main thread share
//   a cache; used space, the index and the in-use set change under the
//   cache's mutex. Directory creation below the root is serialised by one
//   process-wide mutex. "__lock" files carry operating-system locks (flock),
//   so a temporary folder is also safe from another process's clean-up.
// - The caching manager is made on first use (GetCachingManager) and lives
//   until the AssetBundles start-up row is removed.

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Thread.h"

constexpr const char* kCacheFolderName = "OmbraCache";
constexpr const char* kDefaultCacheName = "Shared";
constexpr const char* kCacheTempFolderName = "Temp";
constexpr const char* kCacheInfoFileName = "__info";
constexpr const char* kCacheLockFileName = "__lock";
constexpr const char* kCacheDataFileName = "__data";

// The cache root; empty when caching is not possible (see above).
core::string GetCachingRoot();
// root/relative (the root itself for an empty relative path and create
// false). With create, the directory and its parents are made when missing;
// empty when that fails or there is no root.
core::string GetCachingPath(const core::string& relative, bool create);
// A new empty folder below root/Temp; empty (with an error report) when none
// can be made.
core::string GetCachingTempDirectory();
// Moves a completed item folder into place. Fails, touching nothing, when the
// destination exists.
bool MoveCacheFolder(const core::string& source, const core::string& destination);
// Bytes of all files below the folder; 0 when it is not a folder.
int64_t GetDirectorySize(const core::string& path);
// Deletes every temporary folder that has no "__lock" file or whose files
// nobody locks.
void CleanCachingTempDirectory();
// Seconds since 1970.
int64_t GetCacheTimeNow();

class Cache
{
public:
    static constexpr int64_t kDefaultExpirationDelay = 12960000;  // 150 days
    static constexpr int64_t kUnlimitedSpace = INT64_MAX;

    struct Item
    {
        core::string folder;
        int64_t size;
        int64_t lastUse;
    };

    Cache();
    // Stops the index thread; touches no file.
    ~Cache();

    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Takes the name, refreshes the expiry from the information file and,
    // with readIndex, reads the item index on the "ReadCacheIndex" thread.
    bool Initialize(const core::string& name, bool readIndex);
    // Waits until the index thread has finished.
    void WaitForIndex();
    bool IsIndexReady() const { return m_IndexReady.load(std::memory_order_acquire); }

    // The cache's folder (empty item name) or an item's folder.
    core::string GetFolderPath(const core::string& itemName, bool create) const;
    // The folder name of a downloaded item: SHA-1 (40 hex digits) of the URL
    // without its query, followed by the hash's 32 hex digits when the hash
    // is not zero.
    static core::string GetItemName(const core::string& url, const Hash128& hash);

    void WriteCacheInfo(bool refresh);
    static bool ReadCacheInfo(const core::string& folder, int64_t& expiry, int64_t& oldest);
    // Indexes an item folder (size in bytes), or deletes it when its entry
    // information says it expired.
    void AddEntry(const core::string& folder, int64_t size);
    void UpdateEntryTime(const core::string& folder, int64_t time);
    // Takes an item out of the index (its folder was deleted); nothing when absent.
    void RemoveEntry(const core::string& folder);
    void MarkInUse(const core::string& folder);
    void ReleaseInUse(const core::string& folder);
    bool IsInUse(const core::string& folder);

    // max(maximum - used, 0), lowered to the free space of the root's volume.
    int64_t GetAvailableSpace();
    // Evicts until the available space covers the need; whether it does.
    bool FreeSpace(int64_t needed);
    // The same against maximum - used only.
    bool EnsureQuota(int64_t needed);

    // Writes an item's entry information; the characters written, 0 on failure.
    static int WriteEntryInfo(const core::string& folder, const std::vector<core::string>& files,
                              int64_t time = GetCacheTimeNow());
    // Reads an item's entry information; the out values may be null.
    static bool ReadEntryInfo(const core::string& folder, int64_t* lastUse, std::vector<core::string>* files);

    const core::string& GetName() const { return m_Name; }
    int64_t GetUsedSpace();
    int64_t GetMaximumSpace() const { return m_MaximumSpace.load(std::memory_order_relaxed); }
    void SetMaximumSpace(int64_t bytes) { m_MaximumSpace.store(bytes, std::memory_order_relaxed); }
    int64_t GetExpirationDelay() const { return m_ExpirationDelay; }
    void SetExpirationDelay(int64_t seconds) { m_ExpirationDelay = seconds; }
    int64_t GetExpiryTime() const { return m_ExpiryTime; }
    // The index, least recently used first.
    std::vector<Item> GetItems();

private:
    // Items by last-use time; equal times in insertion order.
    using ItemIndex = std::multimap<int64_t, Item>;

    static void* ReadCacheIndex(void* self);
    bool EvictLocked(int64_t needed, bool consultVolume);
    int64_t GetAvailableSpaceLocked(bool consultVolume);

    core::string m_Name;
    int64_t m_ExpiryTime;
    int64_t m_UsedSpace;
    std::atomic<int64_t> m_MaximumSpace;
    int64_t m_ExpirationDelay;
    Thread m_IndexThread;
    bool m_IndexThreadStarted;
    Mutex m_Mutex;
    std::atomic<bool> m_IndexReady;
    ItemIndex m_Index;
    std::set<core::string> m_InUse;
};

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();

    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    // The default cache "Shared" without a space limit, temporary folders
    // cleaned, ready.
    void Initialize();
    bool SetCurrentCache(const core::string& name, int64_t maximumSpace);
    Cache* GetCurrentCache() { return m_Current; }
    void ReleaseInUse(const core::string& folder);
    bool IsReady() const { return m_Ready; }
    // Whether items are written re-packed as LZ4.
    bool GetCompression() const { return m_Compression; }
    void SetCompression(bool compression) { m_Compression = compression; }

private:
    Cache* m_Current;
    bool m_Ready;
    bool m_Compression;
};

// Made and initialised on first call.
CachingManager* GetCachingManager();
// The manager if it was made, else null (no side effect).
CachingManager* FindCachingManager();
void DestroyCachingManager();
