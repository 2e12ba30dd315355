/*
 * Turns a bundle that arrives as a stream of bytes into an archive file, in the cache or in
 * memory, and opens it for loading. FeedStream creates a converter on first use and hands it the
 * bytes; the converter reports back through ReaderReady, which picks the output folder, and
 * DirectoryReady, which rejects archives without serialized files. FinishStream ends the
 * conversion, checks the CRC, moves a cached result to its final folder and opens it. m_BundlePath
 * and m_CacheEntryPath carry the choice of output between these steps: an empty entry path means
 * that nothing is stored in the cache.
 */
#include "Runtime/FileSystem/AssetBundles/AssetBundleStreamLoadOperation.h"

#include <algorithm>

#include "Platform/System/BackupExclusion.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Hashing/SHA1.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleCache.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/Utilities/TemporaryCacheDirectory.h"

// Sections: life cycle; feeding; the converter's listener; outputs; storing.

namespace
{
constexpr uint32_t kBundleFolderFlags = 3;
}

// ---------------------------------------------------------------------------
// Life cycle

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const core::string& displayName)
    : AssetBundleLoadFromAsyncOperation(displayName), m_Converter(nullptr), m_StreamProgress(0.0f), m_Background(false)
{
}

// Runs before the base destructor, which gives up the bundle folder; by then the converter and the
// lock file, which both work inside that folder, are gone.
AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    DestroyConverter();
    m_LockFile.Close();
}

void AssetBundleLoadFromStreamAsyncOperation::DestroyConverter()
{
    // The pointer is taken out under the mutex and deleted outside it, so SetPriority and
    // GetArchiveSize see a live converter or null and do not wait for the destruction. A repeated
    // call finds null.
    ArchiveStorageConverter* converter = nullptr;
    {
        Mutex::AutoLock lock(m_ConverterMutex);
        converter = m_Converter;
        m_Converter = nullptr;
    }
    OMBRA_DELETE(converter, kMemFile);
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress()
{
    // A published bundle id means the load has finished, whatever the two partial values say.
    if (GetBundleInstanceID() != 0)
        return 1.0f;
    // The stream counts for nine tenths. With all data converted and the preload part at 0 this
    // gives 0.9; with both at one half it gives 0.05 + 0.45 = 0.5.
    return 0.1f * PreloadManagerOperation::GetProgress() + 0.9f * m_StreamProgress.load(std::memory_order_acquire);
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int priority)
{
    PreloadManagerOperation::SetPriority(priority);
    // The base keeps the priority even when there is no converter yet; FeedStream applies it on
    // creating one.
    Mutex::AutoLock lock(m_ConverterMutex);
    if (m_Converter != nullptr)
        m_Converter->SetThreadPriority(ThreadPriority(std::clamp(priority, 0, int(kHighestPriority))));
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetArchiveSize()
{
    Mutex::AutoLock lock(m_ConverterMutex);
    return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

core::string AssetBundleLoadFromStreamAsyncOperation::DataPath() const
{
    // Follows m_BundlePath, so the same call names a different file after SetBundlePath;
    // StoreInCache relies on that.
    return AppendPathName(m_BundlePath, core::string(kCacheDataFileName));
}

// ---------------------------------------------------------------------------
// Feeding

bool AssetBundleLoadFromStreamAsyncOperation::FeedStream(const void* bytes, size_t count)
{
    // No more data is taken after a failure or a cancel, nor once the archive is open.
    if (GetResult() != kAssetBundleLoadNone || m_ArchiveReader != nullptr)
        return false;
    if (m_Converter == nullptr)
    {
        ArchiveStorageConverter* converter = OMBRA_NEW(ArchiveStorageConverter, kMemFile)(this, m_Background);
        converter->SetThreadPriority(ThreadPriority(std::clamp(GetPriority(), 0, int(kHighestPriority))));
        // Only the publication of the pointer needs the mutex, as other methods may read it at
        // that moment; the converter is fully set up before.
        Mutex::AutoLock lock(m_ConverterMutex);
        m_Converter = converter;
    }
    // A call without bytes is valid: it creates the converter and refreshes the progress.
    if (bytes != nullptr && count > 0 && m_Converter->ProcessData(bytes, count) < 0)
    {
        // Changes nothing if a listener callback has already stored a more precise reason, because
        // the first result wins.
        SetResult(kAssetBundleLoadDecompressFailed);
        return false;
    }
    m_StreamProgress.store(m_Converter->GetProgress(), std::memory_order_release);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishStream()
{
    if (GetResult() != kAssetBundleLoadNone || m_ArchiveReader != nullptr)
        return false;
    // A stream that was never fed has no converter and therefore fails here too.
    if (!CompleteConversion())
    {
        SetResult(kAssetBundleLoadDecompressFailed);  // kept only when nothing else was set
        return false;
    }
    m_StreamProgress.store(1.0f, std::memory_order_release);
    return true;
}

// The order is fixed: end the conversion, verify, store, open. Verifying before StoreInCache keeps
// data with a wrong CRC out of the cache's final folder.
bool AssetBundleLoadFromStreamAsyncOperation::CompleteConversion()
{
    uint32_t crc = 0;
    const bool converted = m_Converter != nullptr && m_Converter->End(&crc);
    // Done before the output is opened or moved, and on failure as well, so the converter does not
    // outlive the conversion.
    DestroyConverter();
    if (!converted)
        return false;

    if (m_ExpectedCrc != 0)
    {
        if (crc == 0)
        {
            // Copied, not re-packed: the CRC comes from reading the data back.
            if (InitializeArchive(DataPath(), 0) != kArchiveOpened)
                return false;
            // This reader served only the check and refers to the folder that StoreInCache is
            // about to move; the archive is opened again from its final place.
            DestroyArchiveReader();
        }
        else if (crc != m_ExpectedCrc)
        {
            SetResult(kAssetBundleLoadInvalidCrc,
                      Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                             m_ExpectedCrc, crc, GetDisplayName().c_str())
                          .c_str());
            return false;
        }
        // With the expected value cleared, the last InitializeArchive does not read all the data
        // again, and m_CrcVerified keeps it from reporting the bundle as unverified.
        m_ExpectedCrc = 0;
        m_CrcVerified = true;
    }
    else
        ReportUnverified();
    if (!StoreInCache())
        return false;
    // DataPath now names the final cache folder, or still the memory folder if nothing was stored.
    return InitializeArchive(DataPath(), 0) == kArchiveOpened;
}

// ---------------------------------------------------------------------------
// The converter's listener

bool AssetBundleLoadFromStreamAsyncOperation::ReaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader&)
{
    // Memory is tried only when the cache cannot be used. Whichever succeeds has set m_BundlePath,
    // which the lock path and DataPath below are built from.
    if (!PrepareCachedOutput(converter) && !PrepareMemoryOutput())
    {
        SetResult(kAssetBundleLoadCacheInitFailed);
        return false;
    }
    SetFileFlags(m_BundlePath, kBundleFolderFlags, kBundleFolderFlags);
    const core::string lockPath = AppendPathName(m_BundlePath, core::string(kCacheLockFileName));
    if (!m_LockFile.Open(lockPath, kFileOpenWrite))
    {
        SetResult(kAssetBundleLoadCacheInitFailed);
        return false;
    }
    m_LockFile.Lock(kFileLockExclusive);  // not offered in memory: nothing to guard there
    // The cache's compression setting applies to the memory output as well.
    const uint32_t compression = GetCachingManager()->GetCompression() ? kCompressionLz4 : kCompressionNone;
    if (!converter.SetOutput(DataPath().c_str(), compression, kOutputChunkSize))
    {
        SetResult(kAssetBundleLoadDecompressFailed);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::DirectoryReady(ArchiveStorageConverter&, ArchiveStorageReader& reader)
{
    // One node flagged as a serialized file is enough. An archive with none is refused as soon as
    // its directory is known, not after the whole download.
    for (const ArchiveNode& node : reader.GetNodes())
        if (node.flags & kArchiveNodeSerializedFile)
            return true;
    SetResult(kAssetBundleLoadNotAnAssetBundle);
    return false;
}

// ---------------------------------------------------------------------------
// Outputs

bool AssetBundleLoadFromStreamAsyncOperation::PrepareCachedOutput(ArchiveStorageConverter& converter)
{
    // An empty entry path means the bundle is not meant for the cache.
    if (m_CacheEntryPath.empty())
        return false;
    Cache* cache = GetCachingManager()->GetCurrentCache();
    const core::string folder = cache->GetFolderPath(m_CacheEntryPath, false);
    if (folder.empty())
        return false;  // caching is off
    if (IsDirectoryCreated(folder))
    {
        // An item in use (a loaded bundle reads from it) or locked by
        // another process stays; the new download goes to memory instead.
        if (cache->IsInUse(folder) || IsFileLocked(folder) || !DeleteFileOrDirectory(folder))
        {
            WarningStringFormat("Couldn't remove existing cached file '%s'.", folder.c_str());
            return false;
        }
        // Forgotten only after the folder is really gone, so an item that could not be deleted
        // keeps its entry.
        cache->RemoveEntry(folder);
    }
    const int64_t needed = int64_t(converter.GetOutputSize());
    // FreeSpace is called only when the room left is too small: with 50 bytes available and 80
    // needed it is asked for 80, the full size and not the missing 30.
    if (cache->GetAvailableSpace() < needed && !cache->FreeSpace(needed))
    {
        WarningString("Not enough space in cache to write file.");
        return false;
    }
    const core::string temporary = GetCachingTempDirectory();
    if (temporary.empty())
    {
        WarningStringFormat("Couldn't create temporary cache directory '%s'!",
                            GetCachingPath(kCacheTempFolderName, false).c_str());
        return false;
    }
    // Data is written to a temporary folder first; the final folder appears only when StoreInCache
    // moves the finished item.
    SetBundlePath(temporary, true);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareMemoryOutput()
{
    // Tells StoreInCache to do nothing, since this bundle no longer goes to the cache.
    m_CacheEntryPath.clear();
    GetFileSystem()->AcquireMemoryFileSystem();
    // The folder is named by a digest of the bundle's name, never by a path
    // from the (untrusted) bundle itself.
    const core::string digest = Sha1HexDigest(GetDisplayName().c_str(), GetDisplayName().size());
    const core::string folder = CreateTemporaryCacheDirectory(AppendPathName(core::string("mem:/"), digest), 100);
    if (folder.empty())
    {
        // Balances the acquire above. On success the reference is kept, and the base destructor
        // releases it because the folder is marked as not stored in the cache.
        GetFileSystem()->ReleaseMemoryFileSystem();
        return false;
    }
    SetBundlePath(folder, false);
    return true;
}

// ---------------------------------------------------------------------------
// Storing

bool AssetBundleLoadFromStreamAsyncOperation::StoreInCache()
{
    if (m_CacheEntryPath.empty())
        return true;
    const core::string displayName = GetDisplayName();
    if (Cache::WriteEntryInfo(m_BundlePath, {core::string(kCacheDataFileName)}) == 0)
    {
        SetResult(
            kAssetBundleLoadCacheInitFailed,
            Format("Couldn't write cache header file when caching AssetBundle '%s'.", displayName.c_str()).c_str());
        return false;
    }
    // Measured while DataPath still names the temporary folder. A negative length counts as 0.
    const int64_t dataSize = std::max<int64_t>(GetFileLength(DataPath()), 0);
    Cache* cache = GetCachingManager()->GetCurrentCache();
    if (cache->GetFolderPath(core::string(), true).empty())
    {
        SetResult(kAssetBundleLoadCacheInitFailed,
                  Format("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", m_BundlePath.c_str(),
                         displayName.c_str())
                      .c_str());
        return false;
    }
    const core::string finalFolder = cache->GetFolderPath(m_CacheEntryPath, false);
    // The folder keeps its lock until it has moved: a clean-up of the
    // temporary folders (of another process too) must not find it unlocked.
    if (!MoveCacheFolder(m_BundlePath, finalFolder))
    {
        SetResult(kAssetBundleLoadCacheInitFailed,
                  Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                         m_BundlePath.c_str(), finalFolder.c_str(), displayName.c_str())
                      .c_str());
        return false;
    }
    // The open file moved along with its folder, so the lock is released and closed first and the
    // lock file is then deleted under its new path.
    m_LockFile.Lock(kFileLockRelease);
    m_LockFile.Close();
    DeleteFileOrDirectory(AppendPathName(finalFolder, core::string(kCacheLockFileName)));

    // Built from finalFolder because m_BundlePath still names the old place until SetBundlePath
    // below.
    const core::string data = AppendPathName(finalFolder, core::string(kCacheDataFileName));
    SetExcludedFromBackup(GetAbsolutePath(data).c_str(), true);
    // Marked before it is listed, so the entry does not appear in the cache's list as unused while
    // this operation needs it.
    cache->MarkInUse(finalFolder);
    const int64_t infoSize = GetFileLength(AppendPathName(finalFolder, core::string(kCacheInfoFileName)));
    // The recorded size is data plus info file: 1000 and 60 bytes give 1060, and an info length
    // below 0 adds nothing.
    cache->AddEntry(finalFolder, dataSize + std::max<int64_t>(infoSize, 0));
    // From here on the base destructor gives back the final folder, the one marked in use above.
    SetBundlePath(finalFolder, true);
    return true;
}
