#pragma once
// AssetCatalogFileSystemHandler: read-only files of the application's asset
// catalog through the engine's file system. Every path that begins with the
// handler's prefix ("res:") names a data asset: the path without the
// characters it shares with the prefix and without the "/" that follow
// ("res:name" and "res:/name" both name "name"). On this platform the catalog
// is a folder of the bundle ("AssetCatalog"), one file per data asset.
//
// Contract:
// - Only reading: opening for any other mode, writing and setting a length
//   fail; directory operations answer false, locking succeeds, enumeration
//   yields nothing.
// - An asset is read whole into memory when it is opened (a regular file of
//   at most 256 MiB; anything else fails the open); reads past its end
//   return what is left (0 bytes at the end, still true).
// - What follows the prefix is resolved as a path from data
//   (NormalizePathFromData: "\" separates like "/", "." and ".." are
//   resolved, a ".." that would climb out and a NUL are refused); the result
//   must be a plain file name of the catalog folder, so nothing outside the
//   folder is ever opened.
// - Handlers guard nothing: one entry is used by one thread at a time.

#include <cstdint>
#include <string>

#include "Runtime/FileSystem/FileSystemHandler.h"

class AssetCatalogFileSystemHandler final : public FileSystemHandler
{
public:
    AssetCatalogFileSystemHandler(const char* prefix, std::string catalogFolder);
    ~AssetCatalogFileSystemHandler() override = default;

    bool Open(FileEntryData& entry, uint32_t mode, uint32_t flags) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t& bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, int origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t size) override;
    uint64_t Size(FileEntryData& entry) override;

    bool CanHandlePath(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return CanHandlePath(path); }
    void AttachEntry(FileEntryData& entry) override;
    void DetachEntry(FileEntryData& entry) override {}
    const char* GetName() const override { return "AssetCatalog"; }
    bool IsDirectory(FileEntryData& entry) override { return false; }
    bool CreateAsDirectory(FileEntryData& entry) override { return false; }
    bool Delete(FileEntryData& entry, bool recursive) override { return false; }
    bool Lock(FileEntryData& entry, int operation) override { return true; }
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& records, bool recursive, void* context,
                   uint32_t filter) override
    {
        return true;
    }
    bool Exists(FileEntryData& entry) override;

    // The asset name of a path (empty when it names no asset safely).
    std::string AssetName(const char* path) const;
    const core::string& GetPrefix() const { return m_Prefix; }

private:
    // The catalog file of an asset name, empty when there is none.
    std::string AssetFile(const char* path) const;

    core::string m_Prefix;
    std::string m_Folder;
};

// The bundle's catalog folder: <bundle>/AssetCatalog.
std::string GetAssetCatalogFolder();
