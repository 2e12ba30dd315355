#pragma once
// AssetBundleFileSystem: the handler "ArchiveRedirect" of the path space
// "archive:/", where the nodes of loaded asset bundles appear.
//
// It serves no file itself: every entry for an "archive:/" path is handed to
// one inner ArchiveFileSystem with the same root, into which the bundle
// loader adds the reader of every bundle it loads.
//
// Contract:
// - One process-wide instance (GetAssetBundleFileSystem), created on first
//   use, destroyed at shutdown (the AssetBundles start-up row).
// - The handler is mounted in the front while at least one reader is added:
//   the first AddReader mounts it, removing the last reader unmounts it. The
//   inner file system, once made, stays (empty) for later bundles.
// - The caller keeps its reference of a reader; it removes the reader before
//   releasing it.
// - An entry attached while no inner file system exists is not found: it
//   never falls through to local files.
// - AddReader and RemoveReader may run on any thread: the instance, the inner
//   file system and the mounted state change under one lock of this class;
//   the inner file system guards its own reader list and nodes.

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/FileSystem/FileSystemHandler.h"

class ArchiveFileSystem;
class ArchiveStorageReader;

class AssetBundleFileSystem final : public FileSystemHandler
{
public:
    explicit AssetBundleFileSystem(const char* root);
    ~AssetBundleFileSystem() override;

    AssetBundleFileSystem(const AssetBundleFileSystem&) = delete;
    AssetBundleFileSystem& operator=(const AssetBundleFileSystem&) = delete;

    bool AddReader(ArchiveStorageReader* reader);
    void RemoveReader(ArchiveStorageReader* reader);
    bool IsMounted();
    // The inner file system (null before the first reader).
    ArchiveFileSystem* GetInnerFileSystem();

    // FileAccessorHandler: entries are served by the inner file system; what
    // reaches this handler is a path with nothing behind it.
    bool Open(FileEntryData& entry, uint32_t mode, uint32_t flags) override;
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t& bytesRead) override;
    bool Read(FileEntryData&, uint64_t, void*, uint64_t& bytesRead) override;
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t& bytesWritten) override;
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t& bytesWritten) override;
    bool Close(FileEntryData&) override { return false; }
    bool Seek(FileEntryData&, int64_t, int) override { return false; }
    uint64_t Position(FileEntryData&) override { return 0; }
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData&) override { return 0; }

    // FileSystemHandler
    bool CanHandlePath(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void AttachEntry(FileEntryData& entry) override;
    void DetachEntry(FileEntryData&) override {}
    const char* GetName() const override { return "ArchiveRedirect"; }
    bool IsDirectory(FileEntryData&) override { return false; }
    bool CreateAsDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    // Refused with kFileErrorNotSupported in from.
    bool Move(FileEntryData& from, FileEntryData& to) override;
    // Refused with kFileErrorNotSupported.
    bool CanOpen(FileEntryData& entry, uint32_t mode) override;
    bool Enumerate(FileEntryData&, FileEntryInfoList&, bool, void*, uint32_t) override { return false; }
    bool Exists(FileEntryData&) override { return false; }

    const core::string& GetRoot() const { return m_Root; }

private:
    bool StartsWithRoot(const char* path) const;

    core::string m_Root;
    ArchiveFileSystem* m_Inner;
    bool m_Mounted;
    Mutex m_Mutex;
};

// The instance, made on first use with the root "archive:/".
AssetBundleFileSystem* GetAssetBundleFileSystem();
// Unmounts and destroys the instance (shutdown; no reader may be left in use).
void DestroyAssetBundleFileSystem();
