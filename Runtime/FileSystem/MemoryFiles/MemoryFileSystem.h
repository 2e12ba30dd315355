#pragma once
// MemoryFileSystem: a file-system handler that keeps a tree of named files and
// directories in memory (the front's instance serves "mem:/").
//
// Contract:
// - Paths are matched without regard to ASCII case. A path becomes a key by
//   dropping everything up to and including the first occurrence of the root
//   text ("mem:"), then every leading "/", then one trailing "/", then
//   lowering A-Z: "mem:/Bundles/Cab.dat", "mem:///bundles/cab.dat/" and
//   "Bundles/CAB.DAT" all name "bundles/cab.dat". The spelling a node was
//   created with is kept for enumeration.
// - The handler claims every path that contains the root text anywhere.
// - A node is a file (it has a store) or a directory (no store). Parent
//   directories are never created implicitly: a file may live under a path
//   whose parents have no nodes.
// - Any number of readers may have a node open, and a node open for reading
//   may also be opened for writing; a second writer is refused (Open returns
//   false, no error code), and so is a reader while a writer has it.
// - Copy shares the bytes between two nodes until one of them is next opened
//   for writing. Deleting or overwriting a node never cuts off files already
//   open on it: open files keep their store until they are closed.
// - One recursive mutex guards the tree; open memory files are used without
//   it (their stores lock themselves). Any thread may call any operation.
// - The tree survives unmounting; it lives until the handler is destroyed.

#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Containers/stl_allocator.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/FileSystem/FileSystemHandler.h"

class MemoryFile;
class MemoryFileData;

class MemoryFileSystem final : public FileSystemHandler
{
public:
    // Node states.
    enum NodeState : int32_t
    {
        kNodeOpenForReading = 1,
        kNodeOpenForWriting = 2,
        kNodeClosed = 8,
    };

    // root: "mem:/" for the front's instance (one trailing "/" is dropped).
    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;

    bool Open(FileEntryData& entry, uint32_t mode, uint32_t flags) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t& bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    // Destroys the open file and clears the entry's error; always true.
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, int origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData& entry, uint64_t size) override;
    uint64_t Size(FileEntryData& entry) override;

    bool CanHandlePath(const char* path) override;
    core::string ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Memory"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntryData& entry) override;
    bool HasFlag4(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override { return false; }
    DateTime GetModificationTime(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool ReservedFlagQuery(FileEntryData& entry, uint32_t value) override { return false; }
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool DeleteRecursive(FileEntryData& entry) override { return false; }
    bool ResolveRealPath(FileEntryData& entry, FileEntryData& result) override { return false; }
    bool Lock(FileEntryData& entry, int operation) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool Move(FileEntryData& from, FileEntryData& to) override;
    FileHandlerValue ReservedValueQuery(FileEntryData& entry) override { return FileHandlerValue(); }
    bool CanOpen(FileEntryData& entry, uint32_t mode) override { return false; }
    bool Enumerate(FileEntryData& entry, FileEntryInfoList& records, bool recursive, void* context,
                   uint32_t filter) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

    const core::string& GetRoot() const { return m_Root; }
    // The key a path maps to (see the contract above).
    core::string MakeKey(const char* path) const;
    // A node's state (NodeState), or 0 when there is no node for the path.
    int32_t GetNodeState(const char* path);

private:
    struct Node
    {
        MemoryFileData* contents = nullptr;  // none: a directory
        DateTime modificationTime;
        int32_t state = kNodeClosed;
        uint32_t flags = 0;
        bool shared = false;       // the contents are duplicated before the next write-open
        core::string writtenName;  // the path as written, when it differs from the key
    };
    typedef std::map<core::string, Node*, std::less<core::string>,
                     stl_allocator<std::pair<const core::string, Node*>, kMemFile>>
        NodeMap;

    core::string NormalizePath(const char* path) const;
    Node* FindNode(const core::string& key);
    Node* GetOrCreateNode(const char* path, bool directory);
    void DestroyNode(NodeMap::iterator it);
    static bool LiesInside(const core::string& key, const core::string& parentKey);
    static bool IsDirectChild(const core::string& key, const core::string& parentKey);
    MemoryFile* OpenLocked(const char* path, uint32_t mode);
    MemoryFile* GetOpenFile(FileEntryData& entry);

    NodeMap m_Nodes;
    Mutex m_Mutex;
    core::string m_Root;
};
