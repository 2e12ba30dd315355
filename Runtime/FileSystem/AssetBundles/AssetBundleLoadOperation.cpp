/*
 * Carries an asset bundle from an archive file to a registered AssetBundle object.
 * InitializeArchive opens the archive and checks its CRC; IntegrateMainThread mounts it, attaches
 * its serialized files to the persistent manager, checks their type hashes and lets
 * CreateAssetBundle find or make the bundle object. These steps share one result, which starts at
 * kAssetBundleLoadNone and keeps the first failure. The archive reader and the bundle path belong
 * to the operation until CreateAssetBundle hands them to the bundle; what is still held at the end
 * is released by the destructor.
 */
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"

#include <zlib.h>

#include <cstring>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleBuildHashes.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleCache.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleUnload.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileFormat.h"

// Sections: results; life cycle; the archive and its CRC; integration.

InstalledSlot<AssetBundleBuildHashes> g_AssetBundleBuildHashes;

namespace
{
// X(value, message), in value order.
#define OMBRA_ASSET_BUNDLE_LOAD_RESULTS(X)                                                                       \
    X(kAssetBundleLoadNone, "")                                                                                  \
    X(kAssetBundleLoadCancelled, "Cancelled loading AssetBundle '%s'.")                                          \
    X(kAssetBundleLoadInvalidCrc, "AssetBundle '%s' has invalid crc!")                                           \
    X(kAssetBundleLoadCacheInitFailed, "Failed to initialize cache for the AssetBundle '%s'.")                   \
    X(kAssetBundleLoadNotAnAssetBundle, "The '%s' file is not a valid AssetBundle.")                             \
    X(kAssetBundleLoadNoSerializedData,                                                                          \
      "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.")                           \
    X(kAssetBundleLoadIncompatibleBuild,                                                                         \
      "The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.")   \
    X(kAssetBundleLoadFilesAlreadyLoaded,                                                                        \
      "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already loaded.") \
    X(kAssetBundleLoadReadFailed, "Failed to read data for the AssetBundle '%s'.")                               \
    X(kAssetBundleLoadDecompressFailed, "Failed to decompress data for the AssetBundle '%s'.")

#define OMBRA_RESULT_MESSAGE(value, message) message,
// The result value is the index into this table, so a new result needs its row at the position
// that equals its value.
const char* const kResultMessages[] = {OMBRA_ASSET_BUNDLE_LOAD_RESULTS(OMBRA_RESULT_MESSAGE)};
#undef OMBRA_RESULT_MESSAGE

constexpr uint32_t kSerializedFileOpenOptions = 256;
constexpr size_t kCrcPieceSize = 32768;
}  // namespace

core::string FormatAssetBundleLoadResult(int32_t result, const core::string& displayName)
{
    if (result == kAssetBundleLoadNone)
        return core::string();
    // The table has 10 rows, so results 1 to 9 find their own message, while -1 or 10 falls back
    // to the internal error text.
    const bool known = result > 0 && size_t(result) < std::size(kResultMessages);
    const char* format =
        known ? kResultMessages[result] : "The AssetBundle '%s' can't be loaded because of internal error.";
    return Format(format, displayName.c_str());
}

// ---------------------------------------------------------------------------
// Life cycle

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const core::string& displayName)
    : m_StoredInCache(false), m_ArchiveReader(nullptr), m_ExpectedCrc(0), m_BundleInstanceID(0), m_Result(0),
      m_DisplayName(displayName), m_CompatibilityChecks(true)
{
    AddRef();  // the creator owns two references
}

// An empty m_BundlePath means that there was no path or that CreateAssetBundle gave it to the
// bundle, so nothing on disk may be touched. Otherwise a cached item only loses its in-use mark
// and stays on disk, while an item outside the cache is deleted. FindCachingManager is used
// because it does not create a manager during clean-up.
AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    DestroyArchiveReader();
    if (m_BundlePath.empty())
        return;
    if (m_StoredInCache)
    {
        if (CachingManager* caching = FindCachingManager())
            caching->ReleaseInUse(m_BundlePath);
        return;
    }
    DeleteFileOrDirectory(m_BundlePath);
    if (GetFileSystem() != nullptr)
        GetFileSystem()->ReleaseMemoryFileSystem();
}

bool AssetBundleLoadFromAsyncOperation::IsDone()
{
    // A failure or a cancellation ends the operation at once. A successful load keeps
    // kAssetBundleLoadNone, so its completion is reported by the base class.
    return GetResult() != kAssetBundleLoadNone || PreloadManagerOperation::IsDone();
}

// The first result other than kAssetBundleLoadNone wins, so a later, secondary failure cannot
// replace the original cause. The message is written before the result is stored, so a thread that
// sees the failure finds its text in place.
void AssetBundleLoadFromAsyncOperation::SetResult(int32_t result, const char* message)
{
    Mutex::AutoLock lock(m_ResultMutex);
    if (m_Result.load(std::memory_order_acquire) != kAssetBundleLoadNone)
        return;
    if (result != kAssetBundleLoadNone)
        m_ResultMessage =
            message != nullptr ? core::string(message) : FormatAssetBundleLoadResult(result, m_DisplayName);
    m_Result.store(result, std::memory_order_seq_cst);
}

core::string AssetBundleLoadFromAsyncOperation::CopyResultMessage()
{
    Mutex::AutoLock lock(m_ResultMutex);
    return m_ResultMessage;
}

void AssetBundleLoadFromAsyncOperation::SetBundlePath(const core::string& path, bool storedInCache)
{
    m_BundlePath = path;
    m_StoredInCache = storedInCache;
}

void AssetBundleLoadFromAsyncOperation::DestroyArchiveReader()
{
    if (m_ArchiveReader == nullptr)
        return;
    m_ArchiveReader->Release();
    m_ArchiveReader = nullptr;
}

// ---------------------------------------------------------------------------
// The archive and its CRC

int AssetBundleLoadFromAsyncOperation::InitializeArchive(const core::string& path, uint64_t offset)
{
    DestroyArchiveReader();
    m_ArchiveReader = OMBRA_NEW(ArchiveStorageReader, kMemFile)();
    if (m_ArchiveReader->Open(path.c_str(), offset) != 0)
    {
        DestroyArchiveReader();
        return kArchiveFailed;
    }
    // This outcome has its own return value because the archive did open, but its directory is not
    // loaded or it has blocks in streamed compression, so it cannot be read in place.
    if (!m_ArchiveReader->IsDirectoryLoaded() || m_ArchiveReader->HasStreamedCompressedBlocks())
    {
        m_ArchiveReader->ReleaseFile();
        DestroyArchiveReader();
        return kArchiveNotDirectlyUsable;
    }
    if (!VerifyCrc())
    {
        m_ArchiveReader->ReleaseFile();
        DestroyArchiveReader();
        return kArchiveFailed;
    }
    m_ArchiveReader->ReleaseFile();  // the open's file reference; reads take their own
    return kArchiveOpened;
}

void AssetBundleLoadFromAsyncOperation::ReportUnverified()
{
    // Said once per bundle: data from outside is loaded without a check.
    ReportErrorOnce(
        Format("The AssetBundle '%s' is loaded without a CRC check: its data is not verified.", m_DisplayName.c_str())
            .c_str(),
        kModeLog);
}

// An expected CRC of 0 means that no check was asked for and the archive is accepted. Otherwise
// the CRC runs over the data the reader returns, in archive order, and a mismatch sets the result
// with both values in its message.
bool AssetBundleLoadFromAsyncOperation::VerifyCrc()
{
    if (m_ArchiveReader == nullptr)
        return false;
    if (m_ExpectedCrc == 0)
    {
        if (!m_CrcVerified)
            ReportUnverified();
        return true;
    }
    const uint64_t total = m_ArchiveReader->GetDataSize();
    dynamic_array<uint8_t> piece(kMemTempAlloc);
    piece.resize_uninitialized(kCrcPieceSize, true);
    uLong crc = crc32(0L, Z_NULL, 0);
    // With 70000 bytes of data the pieces are 32768, 32768 and 4464 bytes. The position advances
    // by what was really read, so a short read continues where it stopped.
    for (uint64_t at = 0; at < total;)
    {
        uint64_t got = 0;
        const uint64_t want = std::min<uint64_t>(kCrcPieceSize, total - at);
        // A failed or empty read ends the loop, which also keeps it from spinning forever. The CRC
        // of the part read so far is then compared like a complete one.
        if (!m_ArchiveReader->Read(at, want, piece.data(), got) || got == 0)
            break;
        crc = crc32(crc, piece.data(), uInt(got));
        at += got;
    }
    if (uint32_t(crc) == m_ExpectedCrc)
        return true;
    SetResult(kAssetBundleLoadInvalidCrc,
              Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                     m_ExpectedCrc, uint32_t(crc), m_DisplayName.c_str())
                  .c_str());
    return false;
}

// ---------------------------------------------------------------------------
// Integration

bool AssetBundleLoadFromAsyncOperation::CheckClassVersions(const core::string& file, core::string& message)
{
    SerializedObjectFile* serialized = GetPersistentManager()->FindSerializedFile(file);
    if (serialized == nullptr || serialized->HasTypeTrees())
        return true;  // objects are read through their stored trees
    AssetBundleBuildHashes* hashes = g_AssetBundleBuildHashes.Get();
    for (const SerializedTypeEntry& entry : serialized->GetTypes())
    {
        const bool script = entry.classID == kQuarnBehaviourClassID;
        Hash128 expected;
        if (hashes != nullptr)
        {
            Hash128 scriptID;
            std::memcpy(scriptID.Bytes(), entry.scriptID, sizeof(entry.scriptID));
            // Scripts share one class ID, so they are looked up by their script ID, and other
            // types by their class. Without an installed hash table, expected keeps its default
            // value and is compared as it is.
            expected = script ? hashes->GetScriptHash(scriptID) : hashes->GetClassHash(entry.type);
        }
        if (std::memcmp(expected.Bytes(), entry.oldTypeHash, sizeof(entry.oldTypeHash)) == 0)
            continue;
        message =
            Format(script ? "The AssetBundle '%s' could not be loaded because it references scripts that are not "
                            "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error."
                          : "The AssetBundle '%s' could not be loaded because it contains run-time classes of "
                            "incompatible version. Rebuild the AssetBundle to fix this error.",
                   m_DisplayName.c_str());
        return false;
    }
    return true;
}

// The streams are detached before the reader is removed, because they read their files through it.
// The list may include files whose attach was never tried, since attaching stops at the first
// failure.
void AssetBundleLoadFromAsyncOperation::DetachFiles(const std::vector<core::string>& files)
{
    for (const core::string& file : files)
        GetPersistentManager()->DetachStream(file, true);
    GetAssetBundleFileSystem()->RemoveReader(m_ArchiveReader);
}

// Needs a non-empty list whose files are attached, and takes the first one as the main file. A
// false return means that the result is set and the bundle is already unloaded.
bool AssetBundleLoadFromAsyncOperation::CreateAssetBundle(const std::vector<core::string>& files)
{
    PersistentManager& persistent = *GetPersistentManager();
    AssetBundle* bundle = nullptr;
    // The AssetBundle object is looked for under path ID 1 and then 2. The search stops at the
    // first entry of that class, even if its object could not be produced.
    for (int64_t pathID : {int64_t(1), int64_t(2)})
    {
        if (persistent.GetClassOfPathAndFileID(files[0], pathID) != TypeOf<AssetBundle>())
            continue;
        Object* object = InstanceIDToObject(persistent.GetInstanceIDFromPathAndFileID(files[0], pathID));
        if (object != nullptr && object->Is<AssetBundle>())
            bundle = static_cast<AssetBundle*>(object);
        break;
    }
    if (bundle == nullptr)
    {
        // A placeholder for a bundle whose main file has no AssetBundle object.
        bundle = static_cast<AssetBundle*>(
            Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        bundle->Reset();
        bundle->AwakeFromLoad(kAwakeCreatedFromCode);
        bundle->SetRuntimeCompatibility(0);
    }

    // From here the bundle owns the reader and the path. Clearing both members keeps the
    // destructor from releasing the reader a second time or deleting the files under a live
    // bundle.
    bundle->SetArchiveReader(m_ArchiveReader);
    m_ArchiveReader = nullptr;
    bundle->SetBundlePath(m_BundlePath);
    bundle->SetStoredInCache(m_StoredInCache);
    m_BundlePath.clear();

    core::string message;
    // This check comes after the handover, so a refused bundle is unloaded together with what it
    // now owns, and it is never registered.
    if (m_CompatibilityChecks && !bundle->CheckRuntimeCompatibility(m_DisplayName, message))
    {
        SetResult(kAssetBundleLoadIncompatibleBuild, message.c_str());
        UnloadAssetBundle(bundle, true);
        return false;
    }
    GetAssetBundleManager()->RegisterAssetBundle(bundle);
    // The instance ID is published last, so a thread that sees it set finds a bundle that is
    // complete and registered.
    m_BundleInstanceID.store(bundle->GetInstanceID(), std::memory_order_seq_cst);
    return true;
}

// The operation may arrive here with a result already set, for example when it was cancelled; then
// only the reader is dropped. With neither a result nor a reader there is nothing to integrate.
void AssetBundleLoadFromAsyncOperation::IntegrateMainThread()
{
    ASSERT_MAIN_THREAD();
    if (GetResult() != kAssetBundleLoadNone)
        DestroyArchiveReader();
    else if (m_ArchiveReader != nullptr)
    {
        // The loop body runs once; it exists so that a failing step can leave with break and still
        // reach the common clean-up below.
        do
        {
            const ArchiveNodeList& nodes = m_ArchiveReader->GetNodes();
            if (nodes.empty())
            {
                SetResult(kAssetBundleLoadNoSerializedData);
                break;
            }
            // The mount point is set before the reader is added to the file system, since the
            // files are looked up under the path derived from it. All nodes share the directory
            // derived from the first node's path.
            m_ArchiveReader->SetMountPoint(GetAssetBundleArchiveDirectory(nodes[0].path));
            const core::string mountPath = GetAssetBundleMountPath(nodes[0].path);
            std::vector<core::string> files;
            // Only nodes flagged as serialized files are attached to the persistent manager. An
            // archive with other nodes only is refused like an empty one.
            for (const ArchiveNode& node : nodes)
                if (node.flags & kArchiveNodeSerializedFile)
                    files.push_back(AppendPathName(mountPath, node.path));
            if (files.empty())
            {
                SetResult(kAssetBundleLoadNoSerializedData);
                break;
            }

            PersistentManager& persistent = *GetPersistentManager();
            {
                // Held from the loaded test to the last check: no other load
                // can attach these files in between.
                Mutex::AutoLock lock(persistent.GetMainLock());
                bool loaded = false;
                for (const core::string& file : files)
                    loaded = loaded || persistent.IsFileLoaded(file);
                if (loaded)
                {
                    SetResult(kAssetBundleLoadFilesAlreadyLoaded);
                    break;
                }
                // The reader has to be added before AttachStream, because the file paths resolve
                // only through the mounted archive.
                GetAssetBundleFileSystem()->AddReader(m_ArchiveReader);
                bool attached = true;
                // After the first failure the remaining files are not tried, because the condition
                // short-circuits.
                for (const core::string& file : files)
                    attached = attached && persistent.AttachStream(file, file, kSerializedFileOpenOptions, 0, -1);
                core::string message;
                // A failed attach counts as incompatible too. Its message stays empty, so
                // SetResult uses the standard text for that result, while a failed class check
                // supplies its own.
                bool compatible = attached;
                if (attached && m_CompatibilityChecks)
                    for (const core::string& file : files)
                        if (!(compatible = CheckClassVersions(file, message)))
                            break;
                if (!compatible)
                {
                    SetResult(kAssetBundleLoadIncompatibleBuild, message.empty() ? nullptr : message.c_str());
                    DetachFiles(files);
                    break;
                }
            }
            // Runs after the persistent manager's lock has been released. Its return value is not
            // needed, because a failure is visible in the result.
            CreateAssetBundle(files);
        } while (false);
        // Covers every break above. After a failure in CreateAssetBundle the reader pointer is
        // already null and the call does nothing.
        if (GetResult() != kAssetBundleLoadNone)
            DestroyArchiveReader();
    }

    const int32_t result = GetResult();
    // A cancellation was asked for, so it is not logged as an error; other failures are logged
    // here, on the main thread.
    if (result != kAssetBundleLoadNone && result != kAssetBundleLoadCancelled)
    {
        Mutex::AutoLock lock(m_ResultMutex);
        ErrorString(m_ResultMessage);
    }
}
