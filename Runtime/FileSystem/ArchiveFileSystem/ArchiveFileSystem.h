#pragma once
// ArchiveFileSystem: serves the nodes of mounted archives as read-only files.
// One instance serves the player data archive below the data folder (the
// front's data-archive handler); another serves the contents of loaded asset
// bundles.
//
// Contract:
// - Paths: a path names a node once the root (or, failing that, the folder of
//   a mounted archive) is taken off its front together with one "/"; a path
//   that begins with neither is taken as it stands ("globalgamemanagers").
//   The root or folder must end at a "/" or the end of the path: with root
//   "/game/Data", "/game/Data/a" names node "a" and "/game/DataX/a" names
//   nothing. A node's key is its path inside the archive, after the mount
//   point when the archive was given one.
// - Nodes are files or directories (flag bit 0) and are compared byte-wise,
//   case included. When two mounted archives hold the same key, the one
//   mounted last serves it.
// - Only reading is served: Open accepts mode 0 only, and creating, deleting,
//   writing, locking and moving fail (Move with kFileErrorNotSupported; the
//   others without an error code, so a handler chain can go on to the device).
// - An open node file (ArchiveReadFile) keeps its archive reader alive and the
//   archive file open until it is closed, even when the reader is removed
//   meanwhile. Unlike local files, seeking to the node's size (or beyond)
//   fails; reading at the size gives 0 bytes, reading beyond it fails.
// - Readers mounted by path (MountArchive) belong to this handler and live
//   until it is destroyed. Readers given to AddReader stay their caller's: the
//   caller removes them (RemoveReader) before releasing them.
// - One recursive mutex guards the reader list and the node map; every
//   operation may be called from any thread. Reads of open node files go to
//   the reader without this mutex (the reader locks itself).

#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/IFile.h"

class ArchiveStorageReader;

// Where a node's bytes lie in its archive's data stream.
struct ArchiveNodeRecord
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;

    bool IsDirectory() const { return (flags & 1u) != 0; }
};

// One open node: reads its byte range through the archive reader.
class ArchiveReadFile final : public IFile
{
public:
    // Takes a shared reference and a file reference on the reader.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNodeRecord& node);
    ~ArchiveReadFile() override;

    bool IsValid() override { return m_Reader != nullptr; }
    // Gives both references back; the file is then no longer valid.
    bool Close() override;
    // A position beyond the node's size fails with 0 bytes; a read reaching
    // past the node's end is cut at the end.
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t& bytesWritten) override;
    bool Write(uint64_t, const void*, uint64_t& bytesWritten) override;
    // The target must lie inside the node: 0 <= target < size.
    bool Seek(int64_t offset, int origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override { return m_Node.size; }
    bool ReservedQuery() override { return true; }

private:
    ArchiveStorageReader* m_Reader;
    ArchiveNodeRecord m_Node;
    uint64_t m_Position;
};

class ArchiveFileSystem final : public FileSystemHandler
{
public:
    // root: the folder the nodes appear in ("archive:/", the data folder); one
    // trailing "/" is dropped.
    explicit ArchiveFileSystem(const char* root);
    ~ArchiveFileSystem() override;

    ArchiveFileSystem(const ArchiveFileSystem&) = delete;
    ArchiveFileSystem& operator=(const ArchiveFileSystem&) = delete;

    // Opens the archive file at archivePath and enters its nodes, below
    // mountPoint when one is given. False when the archive cannot be read
    // (reported by the reader) and, silently, when the same path is mounted
    // already.
    bool MountArchive(const char* archivePath, const char* mountPoint = nullptr);
    // Enters the nodes of an already opened reader (its mount point decides
    // the keys). The caller keeps its reference. Adding a reader twice does
    // nothing.
    bool AddReader(ArchiveStorageReader* reader);
    // Takes the reader's nodes out again; a key that a later archive serves
    // stays. False when the reader is not here.
    bool RemoveReader(ArchiveStorageReader* reader);
    bool HasReaders();

    // FileAccessorHandler
    bool Open(FileEntryData& entry, uint32_t mode, uint32_t flags) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t& bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    // False when the entry has no open file.
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, int origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData&, uint64_t) override { return false; }
    // The open file's size, else the node's; 0 when the path is no node.
    uint64_t Size(FileEntryData& entry) override;

    // FileSystemHandler
    // Whether the path contains the root or the folder of a mounted archive.
    bool CanHandlePath(const char* path) override;
    // An absolute path unchanged; any other joined to the root.
    core::string ToAbsolutePath(const char* path) override;
    // Whether the path begins with the root or the folder of a mounted archive.
    bool IsAbsolutePath(const char* path) override;
    void AttachEntry(FileEntryData& entry) override;
    void DetachEntry(FileEntryData&) override {}
    const char* GetName() const override { return "Archive"; }
    // The path's parent folder, and whether that folder is a node.
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override { return path; }
    bool IsDirectory(FileEntryData& entry) override;
    bool HasFlag4(FileEntryData&) override { return false; }
    bool IsSymLink(FileEntryData&) override { return false; }
    DateTime GetModificationTime(FileEntryData&) override { return DateTime(); }
    bool IsLocked(FileEntryData&) override { return false; }
    bool ReservedFlagQuery(FileEntryData&, uint32_t) override { return false; }
    bool SetFlags(FileEntryData&, uint32_t, uint32_t) override { return false; }
    bool CreateAsFile(FileEntryData&) override { return false; }
    bool CreateAsDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool DeleteRecursive(FileEntryData&) override { return false; }
    bool ResolveRealPath(FileEntryData&, FileEntryData&) override { return false; }
    bool Lock(FileEntryData&, int) override { return false; }
    bool Copy(FileEntryData&, FileEntryData&) override { return false; }
    // Refused with kFileErrorNotSupported in from.
    bool Move(FileEntryData& from, FileEntryData& to) override;
    FileHandlerValue ReservedValueQuery(FileEntryData&) override { return FileHandlerValue(); }
    bool CanOpen(FileEntryData&, uint32_t) override { return false; }
    // Lists the nodes below a directory node (or, for the root, every node);
    // records carry the archive's folder in front of the key when the
    // entry's path is absolute, else the bare key. False when the directory
    // is not a node.
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& records, bool recursive, void* context,
                   uint32_t filter) override;
    bool Touch(FileEntryData&) override { return false; }
    bool Exists(FileEntryData& entry) override;

    const core::string& GetRoot() const { return m_Root; }
    // The key a path looks up (see the contract above).
    core::string MakeRelativePath(const char* path);

private:
    struct NodeEntry
    {
        ArchiveStorageReader* reader = nullptr;
        ArchiveNodeRecord node;
    };
    typedef std::map<core::string, NodeEntry, std::less<core::string>,
                     stl_allocator<std::pair<const core::string, NodeEntry>, kMemFile>>
        NodeMap;
    typedef std::map<core::string, ArchiveStorageReader*, std::less<core::string>,
                     stl_allocator<std::pair<const core::string, ArchiveStorageReader*>, kMemFile>>
        MountedPathMap;

    void EnterNodes(ArchiveStorageReader* reader);
    bool FindNode(const char* path, NodeEntry& found);
    bool HasReader(ArchiveStorageReader* reader) const;
    void AppendRecord(FileEntryInfoList& records, const NodeEntry& entry, const core::string& key, bool absolute,
                      uint32_t filter);
    static ArchiveReadFile* GetOpenFile(FileEntryData& entry);

    core::string m_Root;
    dynamic_array<ArchiveStorageReader*> m_Readers;
    MountedPathMap m_MountedPaths;  // holds one reference of each reader
    NodeMap m_Nodes;
    Mutex m_Mutex;
};
