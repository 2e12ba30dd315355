/*
 * Serves path lookups from one sorted map of archive nodes, filled when a reader is mounted or
 * added. A path is first cut down to its key by taking the root or an archive folder off its
 * front. Opening looks the key up and wraps the node's byte range in a file object with its own
 * cursor. Later reads and seeks go through that object straight to the archive reader, without the
 * map or its mutex. The reader list and the map change together under that mutex, and references
 * on the reader keep it alive for files still open.
 */
#include "Runtime/FileSystem/ArchiveFileSystem/ArchiveFileSystem.h"

// Sections: path helpers; ArchiveReadFile; mounting; open files; path
// operations; enumeration.

#include <cstring>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Utilities/PathsFromData.h"

// ---------------------------------------------------------------------------
// Path helpers

namespace
{
// Whether path begins with folder, the folder ending at a "/" of the path or
// at its end: "/game/Data" begins "/game/Data/a" but not "/game/DataX/a".
bool BeginsWithFolder(const char* path, const core::string& folder)
{
    // The length test in the last line may index path[length] because strncmp has just matched
    // that many characters, so the path is at least that long. A folder that already ends in "/"
    // needs no boundary check, since the slash itself was matched.
    const size_t length = folder.size();
    if (std::strncmp(path, folder.c_str(), length) != 0)
        return false;
    return length == 0 || folder[length - 1] == '/' || path[length] == '\0' || path[length] == '/';
}

bool ContainsText(const char* path, const core::string& text)
{
    return std::strstr(path, text.c_str()) != nullptr;
}

// Callers hand raw pointers on to string functions, so null is turned into an empty path once,
// here.
const char* SafePath(const char* path)
{
    return path != nullptr ? path : "";
}
}  // namespace

// ---------------------------------------------------------------------------
// ArchiveReadFile

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNodeRecord& node)
    : m_Reader(reader), m_Node(node), m_Position(0)
{
    m_Reader->Retain();
    // A failed acquire still counts: ReleaseFile in Close pairs with it, and
    // reads then fail in the reader.
    m_Reader->AcquireFile();
}

// Close does nothing the second time, so a file closed by hand and then destroyed gives its
// references back once.
ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    if (m_Reader == nullptr)
        return true;
    // The file reference goes first: Release may drop the last shared reference, after which the
    // reader must not be touched.
    m_Reader->ReleaseFile();
    m_Reader->Release();
    m_Reader = nullptr;
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    // This test also keeps the subtraction below from wrapping. A position equal to the size
    // passes and yields a successful read of 0 bytes; a position beyond it fails and leaves the
    // cursor where it was.
    if (m_Reader == nullptr || position > m_Node.size)
        return false;
    // With a node of 100 bytes, position 90 and size 50, count is min(50, 100 - 90) = 10.
    // Comparing against the remainder avoids computing position + size, which could overflow.
    const uint64_t count = size < m_Node.size - position ? size : m_Node.size - position;
    if (count == 0)
    {
        m_Position = position;
        return true;
    }
    uint64_t got = 0;
    // Node offsets count from the start of the archive's data stream, so the position inside the
    // node is added to its offset. On failure the cursor stays at the requested start and
    // bytesRead remains 0, whatever the reader put into got.
    if (!m_Reader->Read(m_Node.offset + position, count, buffer, got))
    {
        m_Position = position;
        return false;
    }
    bytesRead = got;
    m_Position = position + got;
    return true;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t& bytesRead)
{
    // The cursor is moved on by ReadAt, so consecutive calls continue where the last one stopped.
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool ArchiveReadFile::WriteAt(uint64_t, uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return false;
}

bool ArchiveReadFile::Write(uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return false;
}

bool ArchiveReadFile::Seek(int64_t offset, int origin)
{
    // Computed in signed 128 bits so that no offset can wrap into the node.
    __int128 target;
    switch (origin)
    {
    case kFileSeekCurrent: target = __int128(m_Position) + offset; break;
    // From the end, the offset counts backwards: in a node of 100 bytes, offset 10 gives 90 and
    // offset 1 gives the last byte. Offset 0 gives 100 and is refused below.
    case kFileSeekEnd: target = __int128(m_Node.size) - offset; break;
    default: target = offset; break;
    }
    // A refused seek leaves the cursor unchanged. In an empty node no target satisfies the range,
    // so even a seek to 0 fails.
    if (target < 0 || target >= __int128(m_Node.size))
        return false;
    m_Position = uint64_t(target);
    return true;
}

// ---------------------------------------------------------------------------
// Mounting

ArchiveFileSystem::ArchiveFileSystem(const char* root) : m_Root(SafePath(root), kMemFile), m_Readers(kMemFile)
{
    // "archive:/" is kept as "archive:". The slash then belongs to the rest of the path, where
    // MakeRelativePath removes it.
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // Only readers mounted by path are released here. Those from AddReader were never retained by
    // this object, and open node files hold references of their own.
    for (auto& mounted : m_MountedPaths)
        mounted.second->Release();
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* mountPoint)
{
    ArchiveStorageReader* reader = OMBRA_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->Open(SafePath(archivePath), 0) != 0)
    {
        reader->Release();
        return false;
    }
    // The mount point must be set before EnterNodes runs, because the node keys are built from it.
    reader->SetMountPoint(core::string(SafePath(mountPoint), kMemFile));

    bool mounted;
    {
        Mutex::AutoLock lock(m_Mutex);
        // emplace leaves an existing entry alone, so a second mount of the same path keeps the
        // first reader and its nodes. The new reader is then released below instead of being
        // stored.
        mounted = m_MountedPaths.emplace(core::string(SafePath(archivePath), kMemFile), reader).second;
        if (mounted)
        {
            m_Readers.push_back(reader);
            EnterNodes(reader);
        }
    }
    // Outside the mount mutex: a reader takes its file mutex first and may
    // then come back here through the front (opening its archive file).
    // Open left the archive file open; node files open it again as they need.
    reader->ReleaseFile();
    if (!mounted)
        reader->Release();
    return mounted;
}

bool ArchiveFileSystem::AddReader(ArchiveStorageReader* reader)
{
    AssertMsg(reader != nullptr, "ArchiveFileSystem::AddReader was given no reader");
    // The test stands beside the assert so that null is still refused when the assert does not
    // stop the program.
    if (reader == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    if (HasReader(reader))
        return true;
    // The list stores the bare pointer and takes no reference; the caller's reference has to last
    // until RemoveReader.
    m_Readers.push_back(reader);
    EnterNodes(reader);
    return true;
}

bool ArchiveFileSystem::RemoveReader(ArchiveStorageReader* reader)
{
    // m_MountedPaths is not touched here, so a reader that was mounted by path keeps the handler's
    // reference and its path stays taken.
    Mutex::AutoLock lock(m_Mutex);
    size_t index = 0;
    while (index < m_Readers.size() && m_Readers[index] != reader)
        ++index;
    if (index == m_Readers.size())
        return false;
    // Only the keys this reader serves: a later archive's node of the same
    // name stays reachable.
    for (NodeMap::iterator it = m_Nodes.begin(); it != m_Nodes.end();)
        it = it->second.reader == reader ? m_Nodes.erase(it) : std::next(it);
    // The gap is closed by shifting, not by swapping in the last element, because MakeRelativePath
    // takes the first reader whose folder matches and so depends on mount order.
    for (size_t i = index + 1; i < m_Readers.size(); ++i)
        m_Readers[i - 1] = m_Readers[i];
    m_Readers.pop_back();
    return true;
}

bool ArchiveFileSystem::HasReaders()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Readers.empty();
}

// Must be called with m_Mutex held, since it writes m_Nodes.
void ArchiveFileSystem::EnterNodes(ArchiveStorageReader* reader)
{
    const core::string& mountPoint = reader->GetMountPoint();
    for (const ArchiveNode& node : reader->GetNodes())
    {
        // Node names are data: each must name a file inside the archive.
        core::string name;
        bool leadingSlash = false;
        if (!NormalizePathFromData(node.path, name, leadingSlash) || leadingSlash)
        {
            ErrorStringFormat("The archive node '%s' does not name a file inside the archive; it is skipped",
                              node.path.c_str());
            continue;
        }
        core::string key = mountPoint.empty() ? core::string(name, kMemFile)
                                              : core::string(AppendPathName(mountPoint, name), kMemFile);
        // operator[] creates the entry or returns the one already there. Overwriting every field
        // is what lets the archive mounted last take over a shared key.
        NodeEntry& entry = m_Nodes[key];
        entry.reader = reader;
        entry.node.offset = node.offset;
        entry.node.size = node.size;
        entry.node.flags = node.flags;
    }
}

// Takes no lock itself; the caller holds m_Mutex.
bool ArchiveFileSystem::HasReader(ArchiveStorageReader* reader) const
{
    for (ArchiveStorageReader* held : m_Readers)
    {
        if (held == reader)
            return true;
    }
    return false;
}

// The root is tried first, then the archive folders in mount order, and the first match wins. With
// root "/game/Data", "/game/Data/a" becomes "/a" and then "a". "/game/DataX/a" matches nothing
// there and, unless an archive folder matches, only loses its leading slash, giving
// "game/DataX/a".
core::string ArchiveFileSystem::MakeRelativePath(const char* path)
{
    path = SafePath(path);
    Mutex::AutoLock lock(m_Mutex);
    const char* rest = path;
    if (BeginsWithFolder(path, m_Root))
        rest = path + m_Root.size();
    else
    {
        for (ArchiveStorageReader* reader : m_Readers)
        {
            const core::string& folder = reader->GetArchiveDirectory();
            if (!folder.empty() && BeginsWithFolder(path, folder))
            {
                rest = path + folder.size();
                break;
            }
        }
    }
    if (*rest == '/')
        ++rest;
    return core::string(rest, kMemFile);
}

// MakeRelativePath locks m_Mutex again, which works because the mutex is recursive. The entry is
// copied out, so its node fields stay usable after the lock is gone; the reader pointer does not,
// unless the caller retains it as Open does.
bool ArchiveFileSystem::FindNode(const char* path, NodeEntry& found)
{
    Mutex::AutoLock lock(m_Mutex);
    NodeMap::const_iterator it = m_Nodes.find(MakeRelativePath(path));
    if (it == m_Nodes.end())
        return false;
    found = it->second;
    return true;
}

// ---------------------------------------------------------------------------
// Open files

ArchiveReadFile* ArchiveFileSystem::GetOpenFile(FileEntryData& entry)
{
    // The cast checks nothing: m_File must be null or a file that this handler's Open created.
    return static_cast<ArchiveReadFile*>(entry.m_File);
}

bool ArchiveFileSystem::Open(FileEntryData& entry, uint32_t mode, uint32_t)
{
    if (mode != kFileOpenRead)
        return false;
    NodeEntry found;
    {
        // The file takes its own reference before the lock is let go, so a
        // concurrent RemoveReader cannot free the reader under it.
        Mutex::AutoLock lock(m_Mutex);
        if (!FindNode(entry.GetPath(), found))
            return false;
        found.reader->Retain();
    }
    ArchiveReadFile* file = OMBRA_NEW(ArchiveReadFile, kMemFile)(found.reader, found.node);
    // The file's constructor has taken its own reference by now, so the one that bridged the gap
    // after the lock can go.
    found.reader->Release();
    return AdoptOpenedFile(*this, entry, file);
}

bool ArchiveFileSystem::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer,
                               uint64_t& bytesRead)
{
    bytesRead = 0;
    ArchiveReadFile* file = GetOpenFile(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    ArchiveReadFile* file = GetOpenFile(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

// Reaches ArchiveReadFile::WriteAt, which refuses every write, so the result is false with 0 bytes
// whether or not a file is open.
bool ArchiveFileSystem::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                                uint64_t& bytesWritten)
{
    bytesWritten = 0;
    ArchiveReadFile* file = GetOpenFile(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool ArchiveFileSystem::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    ArchiveReadFile* file = GetOpenFile(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    ArchiveReadFile* file = GetOpenFile(entry);
    if (file == nullptr)
        return false;
    // The destructor gives the reader references back. Clearing m_File afterwards makes a second
    // Close return false instead of deleting the file again.
    OMBRA_DELETE(file, kMemFile);
    entry.m_File = nullptr;
    entry.m_Error = kFileErrorNone;
    return true;
}

bool ArchiveFileSystem::Seek(FileEntryData& entry, int64_t offset, int origin)
{
    ArchiveReadFile* file = GetOpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(FileEntryData& entry)
{
    ArchiveReadFile* file = GetOpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

uint64_t ArchiveFileSystem::Size(FileEntryData& entry)
{
    // An open file answers from its own copy of the node record, so its size remains available
    // after the reader has been removed from the map.
    if (ArchiveReadFile* file = GetOpenFile(entry))
        return file->Size();
    NodeEntry found;
    return FindNode(entry.GetPath(), found) ? found.node.size : 0;
}

// ---------------------------------------------------------------------------
// Path operations

bool ArchiveFileSystem::CanHandlePath(const char* path)
{
    path = SafePath(path);
    Mutex::AutoLock lock(m_Mutex);
    // This is a substring search: the root or folder may stand anywhere in the path, unlike in
    // IsAbsolutePath, which looks only at the front.
    if (ContainsText(path, m_Root))
        return true;
    for (ArchiveStorageReader* reader : m_Readers)
    {
        const core::string& folder = reader->GetArchiveDirectory();
        if (!folder.empty() && ContainsText(path, folder))
            return true;
    }
    return false;
}

core::string ArchiveFileSystem::ToAbsolutePath(const char* path)
{
    path = SafePath(path);
    // Joining an absolute path to the root again would name a path that does
    // not exist.
    if (IsAbsolutePath(path))
        return core::string(path);
    // m_Root is read without the lock because it does not change after construction.
    return AppendPathName(m_Root, core::string(path));
}

bool ArchiveFileSystem::IsAbsolutePath(const char* path)
{
    path = SafePath(path);
    Mutex::AutoLock lock(m_Mutex);
    if (std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0)
        return true;
    for (ArchiveStorageReader* reader : m_Readers)
    {
        const core::string& folder = reader->GetArchiveDirectory();
        if (!folder.empty() && std::strncmp(path, folder.c_str(), folder.size()) == 0)
            return true;
    }
    return false;
}

void ArchiveFileSystem::AttachEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
}

bool ArchiveFileSystem::GetParentPath(const char* path, core::string& parent)
{
    // parent is filled in even when the result is false; the return value only tells whether that
    // folder is a node.
    parent = DeleteLastPathNameComponent(core::string(SafePath(path)));
    NodeEntry found;
    return FindNode(parent.c_str(), found);
}

bool ArchiveFileSystem::IsDirectory(FileEntryData& entry)
{
    NodeEntry found;
    return FindNode(entry.GetPath(), found) && found.node.IsDirectory();
}

bool ArchiveFileSystem::Move(FileEntryData& from, FileEntryData&)
{
    from.m_Error = kFileErrorNotSupported;
    return false;
}

bool ArchiveFileSystem::Exists(FileEntryData& entry)
{
    NodeEntry found;
    return FindNode(entry.GetPath(), found);
}

// ---------------------------------------------------------------------------
// Enumeration

bool ArchiveFileSystem::Enumerate(FileEntryData& entry, FileEntryInfoList& records, bool recursive, void*,
                                  uint32_t filter)
{
    // The directory is reduced to a key like any looked-up path, and one trailing "/" is dropped
    // because directory keys are searched without it. An empty key means the root, which needs no
    // node of its own.
    core::string directory = MakeRelativePath(entry.GetPath());
    if (!directory.empty() && directory.back() == '/')
        directory.pop_back();
    const bool absolute = IsAbsolutePath(entry.GetPath());

    // Held for the whole walk: the iterator and the reader pointers that AppendRecord uses stay
    // valid only while no other thread can change the map.
    Mutex::AutoLock lock(m_Mutex);
    // Children follow "<directory>/" in key order; starting there (not right
    // after the directory's own key) skips siblings such as "dir.txt" that
    // sort between "dir" and "dir/".
    core::string prefix(kMemFile);
    NodeMap::const_iterator it = m_Nodes.begin();
    if (!directory.empty())
    {
        if (m_Nodes.find(directory) == m_Nodes.end())
            return false;
        prefix = directory;
        prefix += '/';
        // For the keys "dir", "dir.txt" and "dir/a", the search for "dir/" lands on "dir/a",
        // because "." sorts before "/".
        it = m_Nodes.lower_bound(prefix);
    }
    for (; it != m_Nodes.end(); ++it)
    {
        const core::string& key = it->first;
        // Keys sharing a prefix lie next to each other in the sorted map, so the first mismatch
        // ends the listing. For the root the prefix is empty, every key matches and the walk runs
        // to the end of the map.
        if (key.size() < prefix.size() || std::memcmp(key.c_str(), prefix.c_str(), prefix.size()) != 0)
            break;
        // A further "/" after the prefix marks a deeper level: below "dir", "dir/a" is listed and
        // "dir/a/b" is passed over. The walk goes on, since direct children may still follow.
        if (!recursive && std::strchr(key.c_str() + prefix.size(), '/') != nullptr)
            continue;
        AppendRecord(records, it->second, key, absolute, filter);
    }
    return true;
}

void ArchiveFileSystem::AppendRecord(FileEntryInfoList& records, const NodeEntry& entry, const core::string& key,
                                     bool absolute, uint32_t filter)
{
    FileEntryInfo record{};
    const core::string& folder = entry.reader->GetArchiveDirectory();
    if (absolute && !folder.empty())
    {
        // A path that does not fit is left out rather than cut to another name.
        if (!SetEnumeratedRecordPath(record, folder.c_str(), key.c_str()))
            return;
    }
    else
    {
        if (key.size() > kMaxPathLength)
            return;
        // The extra byte copies the terminating zero along with the key.
        std::memcpy(record.path, key.c_str(), key.size() + 1);
    }
    // Set before the filter call below, which is handed the record and should see it complete.
    record.isDirectory = entry.node.IsDirectory();
    if (ShouldSkipEnumeratedEntry(record, GetLastPathNameComponent(key).c_str(), filter))
        return;
    records.push_back(record);
}
