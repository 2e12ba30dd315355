#pragma once
// AssetBundleLoadFromStreamAsyncOperation: receives an asset bundle as a byte
// stream (a download) and makes it an opened local archive for the load
// operation it derives from. While the bytes arrive the archive storage
// converter turns them into the archive file "__data", written into a
// temporary cache folder that moves into the cache when complete, or, when
// the bundle is not to be cached or the cache cannot take it, into a folder
// of the memory file system ("mem:/"). After the last byte the CRC is
// checked, the folder stored in the cache and the archive opened.
//
// Contract:
// - The creator sets the cache item name (Cache::GetItemName; empty: not
//   cached), the expected CRC and the background flag, then calls FeedStream
//   for every arrival and FinishStream after the last byte, all on the thread
//   that delivers the bytes. False means the operation failed: the result
//   (CopyResultMessage) says why, and the operation takes no more bytes.
// - With the background flag the conversion, and with it the converter's
//   listener calls (ReaderReady, DirectoryReady), run on the converter's own
//   thread, so results can be set from two threads; the first one stays.
// - The temporary cache folder carries an exclusive lock on its "__lock" file
//   from ReaderReady until the item is stored, so no clean-up (of this or
//   another process) deletes it meanwhile.
// - An existing item folder of the same name is replaced only when nothing
//   uses or locks it; otherwise the bundle goes to memory.

#include <atomic>
#include <cstdint>

#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/FileSystem/Utilities/File.h"

class AssetBundleLoadFromStreamAsyncOperation final : public AssetBundleLoadFromAsyncOperation,
                                                      public IArchiveStorageConverterListener
{
public:
    static constexpr uint32_t kOutputChunkSize = 131072;

    explicit AssetBundleLoadFromStreamAsyncOperation(const core::string& displayName);
    ~AssetBundleLoadFromStreamAsyncOperation() override;

    float GetProgress() override;
    void SetPriority(int priority) override;

    void SetCacheEntryPath(const core::string& itemName) { m_CacheEntryPath = itemName; }
    void SetBackgroundConversion(bool background) { m_Background = background; }

    bool FeedStream(const void* bytes, size_t count);
    bool FinishStream();
    // The incoming archive's size once its header is known, else 0.
    uint64_t GetArchiveSize();

    // IArchiveStorageConverterListener (the converter's thread with the background flag).
    bool ReaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool DirectoryReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;

private:
    bool CompleteConversion();
    bool PrepareCachedOutput(ArchiveStorageConverter& converter);
    bool PrepareMemoryOutput();
    bool StoreInCache();
    void DestroyConverter();
    core::string DataPath() const;

    // Made and destroyed on the feeding thread; the mutex lets SetPriority
    // (main thread) reach it meanwhile.
    ArchiveStorageConverter* m_Converter;
    Mutex m_ConverterMutex;
    std::atomic<float> m_StreamProgress;
    File m_LockFile;
    core::string m_CacheEntryPath;
    bool m_Background;
};
