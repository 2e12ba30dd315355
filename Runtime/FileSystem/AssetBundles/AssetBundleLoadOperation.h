#pragma once
// AssetBundleLoadFromAsyncOperation: turns an archive file that holds an
// asset bundle into a loaded AssetBundle -- opens the archive (optionally
// checking its CRC), mounts it under "archive:/", attaches its serialized
// files to the persistent manager, checks that they were built for this
// runtime, finds or creates the bundle's AssetBundle object and registers it
// with the asset-bundle manager.
//
// Contract:
// - Made with `new` and a reference count of 2: its creator owns both
//   references and releases both. The archive comes from the creator
//   (InitializeArchive, or a derived class); queued with the preload manager
//   the operation loads the bundle in IntegrateMainThread (main thread).
// - One coded result (AssetBundleLoadResult); the first SetResult wins, later
//   ones change nothing. The result and the bundle's instance id are
//   published with full barriers, the message under the operation's mutex:
//   they may be set on one thread and read on another.
// - IntegrateMainThread reports the result's message as an error unless the
//   result is None or Cancelled; a creator that does not queue the operation
//   copies the message (CopyResultMessage).
// - An expected CRC of 0 means the data is not verified; that is said in the
//   log once per bundle.
// - Destruction destroys an archive reader still held and, unless the bundle
//   took it over, gives the bundle folder back: a cache folder to the cache's
//   in-use set, any other folder ("mem:/") is deleted and the memory file
//   system released.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/Player/Preload/PreloadManagerOperation.h"

class ArchiveStorageReader;
class AssetBundle;

enum AssetBundleLoadResult : int32_t
{
    kAssetBundleLoadNone = 0,
    kAssetBundleLoadCancelled = 1,
    kAssetBundleLoadInvalidCrc = 2,
    kAssetBundleLoadCacheInitFailed = 3,
    kAssetBundleLoadNotAnAssetBundle = 4,
    kAssetBundleLoadNoSerializedData = 5,
    kAssetBundleLoadIncompatibleBuild = 6,
    kAssetBundleLoadFilesAlreadyLoaded = 7,
    kAssetBundleLoadReadFailed = 8,
    kAssetBundleLoadDecompressFailed = 9,
};

// The message of a result with the display name in place of "%s"; empty for None.
core::string FormatAssetBundleLoadResult(int32_t result, const core::string& displayName);

class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    // Results of InitializeArchive.
    enum ArchiveResult : int
    {
        kArchiveOpened = 0,
        kArchiveFailed = -1,           // cannot be opened, or the CRC does not match
        kArchiveNotDirectlyUsable = 1  // no directory yet, or a stream-compressed block
    };

    explicit AssetBundleLoadFromAsyncOperation(const core::string& displayName);
    ~AssetBundleLoadFromAsyncOperation() override;

    bool IsDone() override;

    // PreloadManagerOperation: nothing on the loading thread; the load on the main thread.
    void Perform() override {}
    void IntegrateMainThread() override;

    // Stores the result unless one is set; message null: the result's own text.
    void SetResult(int32_t result, const char* message = nullptr);
    int32_t GetResult() const { return m_Result.load(std::memory_order_acquire); }
    core::string CopyResultMessage();
    int32_t GetBundleInstanceID() const { return m_BundleInstanceID.load(std::memory_order_acquire); }

    // Opens the archive at path (offset: where it starts in the file) as the
    // bundle's archive, checking the CRC when one is expected.
    int InitializeArchive(const core::string& path, uint64_t offset);

    void SetExpectedCrc(uint32_t crc) { m_ExpectedCrc = crc; }
    uint32_t GetExpectedCrc() const { return m_ExpectedCrc; }
    void DisableCompatibilityChecks() { m_CompatibilityChecks = false; }
    const core::string& GetDisplayName() const { return m_DisplayName; }
    // The folder of the bundle's archive file and whether it belongs to the cache.
    void SetBundlePath(const core::string& path, bool storedInCache);
    const core::string& GetBundlePath() const { return m_BundlePath; }
    bool IsStoredInCache() const { return m_StoredInCache; }
    ArchiveStorageReader* GetArchiveReader() const { return m_ArchiveReader; }

protected:
    // The CRC-32 of the archive's whole data stream against the expected one
    // (0: not checked, said once in the log).
    bool VerifyCrc();
    void DestroyArchiveReader();
    void ReportUnverified();

    core::string m_BundlePath;
    bool m_StoredInCache;
    ArchiveStorageReader* m_ArchiveReader;
    uint32_t m_ExpectedCrc;
    // The data was already checked against the expected CRC (which is then
    // cleared): opening it again checks nothing and says nothing.
    bool m_CrcVerified = false;

private:
    bool CheckClassVersions(const core::string& file, core::string& message);
    bool CreateAssetBundle(const std::vector<core::string>& files);
    void DetachFiles(const std::vector<core::string>& files);

    std::atomic<int32_t> m_BundleInstanceID;
    std::atomic<int32_t> m_Result;
    core::string m_ResultMessage;
    Mutex m_ResultMutex;
    core::string m_DisplayName;
    bool m_CompatibilityChecks;
};
