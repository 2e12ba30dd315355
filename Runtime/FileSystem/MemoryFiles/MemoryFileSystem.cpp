/*
 * Keeps a tree of files and directories in memory as one flat ordered map from normalized,
 * lower-cased path keys to nodes; a node with a store is a file, one without is a directory. The
 * tree shape exists only in the keys, so subtree work walks neighbouring keys and tests them as
 * path prefixes. Opening a path marks the node's state and hands its store to a MemoryFile; reads
 * and writes then go to that object without touching the map. m_Mutex guards the map and the
 * nodes, and the private node helpers expect their caller to hold it. Copied files share one store
 * until either is opened for writing.
 */
#include "Runtime/FileSystem/MemoryFiles/MemoryFileSystem.h"

#include <cstring>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileData.h"

// Sections: construction and keys; open files; path queries; create, delete,
// copy and move; enumeration.

// ---------------------------------------------------------------------------
// Construction and keys

MemoryFileSystem::MemoryFileSystem(const char* root) : m_Root(root != nullptr ? root : "")
{
    // One trailing slash is cut because paths are later joined as root + "/" + name: "mem:/" is
    // kept as "mem:".
    if (!m_Root.empty() && m_Root[m_Root.size() - 1] == '/')
        m_Root.resize(m_Root.size() - 1);
    // The root directory is a node under the empty key. Delete and Move refuse that key, so
    // Enumerate can count on finding it first in the map.
    m_Nodes.emplace(core::string(), OMBRA_NEW(Node, kMemFile)());
}

MemoryFileSystem::~MemoryFileSystem()
{
    // DestroyNode erases the entry it is given, so the loop takes the new first entry each round
    // until the map is empty.
    while (!m_Nodes.empty())
        DestroyNode(m_Nodes.begin());
}

// Strips everything up to and including the root, then the leading slashes and one trailing slash,
// keeping the case as written. With root "mem:", both "mem:/Dir/File/" and "/Dir/File" become
// "Dir/File". The root itself gives an empty string.
core::string MemoryFileSystem::NormalizePath(const char* path) const
{
    const char* rootAt = m_Root.empty() ? nullptr : std::strstr(path, m_Root.c_str());
    const char* rest = rootAt != nullptr ? rootAt + m_Root.size() : path;
    while (*rest == '/')
        ++rest;
    size_t length = std::strlen(rest);
    if (length > 0 && rest[length - 1] == '/')
        --length;
    return core::string(rest, length);
}

// The map key is the normalized path with only A to Z folded, so "Dir/File" and "dir/FILE" meet in
// one node while bytes outside ASCII stay distinct. It reads nothing but m_Root, so it may be
// called before m_Mutex is taken.
core::string MemoryFileSystem::MakeKey(const char* path) const
{
    core::string key = NormalizePath(path);
    for (size_t i = 0; i < key.size(); ++i)
        if (key[i] >= 'A' && key[i] <= 'Z')
            key[i] = char(key[i] - 'A' + 'a');
    return key;
}

MemoryFileSystem::Node* MemoryFileSystem::FindNode(const core::string& key)
{
    NodeMap::iterator it = m_Nodes.find(key);
    return it != m_Nodes.end() ? it->second : nullptr;
}

// An existing node is returned whatever its kind, and the directory argument matters only for a
// new one; callers that need a file must check contents themselves. Parent directories are not
// created along the way.
MemoryFileSystem::Node* MemoryFileSystem::GetOrCreateNode(const char* path, bool directory)
{
    const core::string written = NormalizePath(path);
    const core::string key = MakeKey(path);
    if (Node* existing = FindNode(key))
        return existing;
    Node* node = OMBRA_NEW(Node, kMemFile)();
    if (!directory)
        node->contents = OMBRA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
    // The original spelling is stored only when folding changed it; an empty writtenName tells
    // Enumerate that the key is already the right spelling.
    if (written != key)
        node->writtenName = written;
    m_Nodes.emplace(key, node);
    return node;
}

// Gives back the node's own reference to its store, then removes the entry. The store lives on if
// an open file or a node made by Copy still holds it. The iterator is invalid afterwards.
void MemoryFileSystem::DestroyNode(NodeMap::iterator it)
{
    Node* node = it->second;
    if (node->contents != nullptr)
        node->contents->Release();
    OMBRA_DELETE(node, kMemFile);
    m_Nodes.erase(it);
}

// True for the parent itself and everything below it. The prefix must end at a path boundary: for
// parent "dir", "dir/a" passes because the next character is a slash, while "dir2" fails. An empty
// parent is the root and contains every key.
bool MemoryFileSystem::LiesInside(const core::string& key, const core::string& parentKey)
{
    if (parentKey.empty())
        return true;
    if (key.size() < parentKey.size() || std::memcmp(key.c_str(), parentKey.c_str(), parentKey.size()) != 0)
        return false;
    return key.size() == parentKey.size() || key[parentKey.size()] == '/' || parentKey[parentKey.size() - 1] == '/';
}

// Excludes the parent itself, then requires that no slash follows the parent's prefix. For parent
// "dir" the scan starts at index 4: "dir/a" leaves "a" and passes, "dir/a/b" leaves "a/b" and
// fails.
bool MemoryFileSystem::IsDirectChild(const core::string& key, const core::string& parentKey)
{
    if (key.size() == parentKey.size() || !LiesInside(key, parentKey))
        return false;
    size_t start = 0;
    if (!parentKey.empty())
        start = parentKey.size() + (parentKey[parentKey.size() - 1] == '/' ? 0 : 1);
    return std::strchr(key.c_str() + start, '/') == nullptr;
}

int32_t MemoryFileSystem::GetNodeState(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(MakeKey(path));
    return node != nullptr ? node->state : 0;
}

// ---------------------------------------------------------------------------
// Open files

MemoryFile* MemoryFileSystem::OpenLocked(const char* path, uint32_t mode)
{
    // Reading never creates a node, and it is refused while a writer has the file. The other modes
    // create a missing file further down.
    if (mode == kFileOpenRead)
    {
        Node* node = FindNode(MakeKey(path));
        if (node == nullptr || (node->contents != nullptr && node->state == kNodeOpenForWriting))
            return nullptr;
        node->state = kNodeOpenForReading;
        // A directory has no store: the reader gets an empty one of its own.
        return OMBRA_NEW(MemoryFile, kMemFile)(kMemFile, node->contents, kFileOpenRead);
    }

    Node* node = GetOrCreateNode(path, false);
    // GetOrCreateNode may have returned an existing directory, which has no store to write to. A
    // second writer is turned away here too.
    if (node->contents == nullptr || node->state == kNodeOpenForWriting)
        return nullptr;
    // Copy on write: the node gets a private clone before the writer can change a byte, even if
    // the mode is about to truncate, so the other nodes on the old store keep their contents. If
    // cloning fails, the node is left as it was.
    if (node->shared)
    {
        MemoryFileData* copy = node->contents->Clone();
        if (copy == nullptr)
            return nullptr;
        node->contents->Release();
        node->contents = copy;
        node->shared = false;
    }
    // Remembered so that a writer that cannot be positioned leaves the node in the state it found.
    const int32_t previousState = node->state;
    node->state = kNodeOpenForWriting;
    MemoryFile* file = OMBRA_NEW(MemoryFile, kMemFile)(kMemFile, node->contents, mode);
    bool positioned = true;
    if (mode == kFileOpenWrite)
        positioned = file->SetLength(0);
    else if (mode == kFileOpenAppend)
        positioned = file->Seek(0, kFileSeekEnd);
    if (!positioned)
    {
        file->Close();
        node->state = previousState;  // the failed writer must not keep the node locked
    }
    return file;
}

// The mutex covers only the node lookup and state change in OpenLocked; the entry is filled in
// after it has been released.
bool MemoryFileSystem::Open(FileEntryData& entry, uint32_t mode, uint32_t flags)
{
    if (mode > kFileOpenAppend)
        return false;
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        file = OpenLocked(entry.GetPath(), mode);
    }
    if (file == nullptr)
        return false;
    return AdoptOpenedFile(*this, entry, file);
}

// The handler is compared first because m_File may belong to another file system, and the cast is
// valid only for files opened by this one.
MemoryFile* MemoryFileSystem::GetOpenFile(FileEntryData& entry)
{
    return entry.m_AccessorHandler == this ? static_cast<MemoryFile*>(entry.m_File) : nullptr;
}

bool MemoryFileSystem::Close(FileEntryData& entry)
{
    if (MemoryFile* file = GetOpenFile(entry))
    {
        // Deleting the file gives back its reference to the store; this has to come before the
        // count is tested below.
        OMBRA_DELETE(file, kMemFile);
        entry.m_File = nullptr;
        entry.m_Error = kFileErrorNone;
    }
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(MakeKey(entry.GetPath()));
    // A count of one means that only the node itself still holds the store. While another open
    // file or a copied node shares it, the state is left alone. Directories have no store to count
    // and are closed at once.
    if (node != nullptr && (node->contents == nullptr || node->contents->GetRefCount() == 1))
        node->state = kNodeClosed;
    return true;
}

// As in the other per-file calls below, an entry with no file open here makes the call fail;
// bytesRead is then left unchanged.
bool MemoryFileSystem::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data,
                               uint64_t& bytesWritten)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr && file->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Seek(FileEntryData& entry, int64_t offset, int origin)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FileEntryData& entry)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntryData& entry, uint64_t size)
{
    MemoryFile* file = GetOpenFile(entry);
    return file != nullptr && file->SetLength(size);
}

// An open file answers for itself without the mutex; otherwise the path is looked up. Missing
// paths and directories give 0.
uint64_t MemoryFileSystem::Size(FileEntryData& entry)
{
    if (MemoryFile* file = GetOpenFile(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(MakeKey(entry.GetPath()));
    return node != nullptr && node->contents != nullptr ? node->contents->Size() : 0;
}

// ---------------------------------------------------------------------------
// Path queries

bool MemoryFileSystem::CanHandlePath(const char* path)
{
    // The root may appear anywhere in the path, matching how NormalizePath finds it, whereas
    // IsAbsolutePath wants it at the very start. An empty root must be tested for, since strstr
    // would find it in every path.
    return !m_Root.empty() && std::strstr(path, m_Root.c_str()) != nullptr;
}

core::string MemoryFileSystem::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Root, core::string(path));
}

bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return !m_Root.empty() && std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

// The parent string is filled in even when the result is false, which means that no node exists
// for it.
bool MemoryFileSystem::GetParentPath(const char* path, core::string& parent)
{
    parent = DeleteLastPathNameComponent(core::string(path));
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(MakeKey(parent.c_str())) != nullptr;
}

// Returns a pointer into the given path, valid only as long as that path. A backslash counts only
// when there is no forward slash: "a/b\c" gives "b\c".
const char* MemoryFileSystem::GetFileName(const char* path)
{
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool MemoryFileSystem::IsDirectory(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(MakeKey(entry.GetPath()));
    return node != nullptr && node->contents == nullptr;
}

bool MemoryFileSystem::HasFlag4(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(MakeKey(entry.GetPath()));
    return node != nullptr && (node->flags & kFileFlag4) != 0;
}

DateTime MemoryFileSystem::GetModificationTime(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(MakeKey(entry.GetPath()));
    return node != nullptr ? node->modificationTime : DateTime();
}

bool MemoryFileSystem::IsLocked(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(MakeKey(entry.GetPath()));
    return node != nullptr && node->contents != nullptr && node->state == kNodeOpenForWriting;
}

bool MemoryFileSystem::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(MakeKey(entry.GetPath()));
    if (node == nullptr)
        return false;
    // Clears the masked bits, then sets those in value: flags 6 with mask 4 and value 0 become 2.
    node->flags = (node->flags & ~mask) | value;
    return true;
}

bool MemoryFileSystem::Lock(FileEntryData& entry, int operation)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Exists(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(MakeKey(entry.GetPath())) != nullptr;
}

// ---------------------------------------------------------------------------
// Create, delete, copy and move

bool MemoryFileSystem::CreateAsFile(FileEntryData& entry)
{
    // The test and the creation share one lock, so of two threads creating the same path only one
    // succeeds. A directory of that name also makes it fail.
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(MakeKey(entry.GetPath())) != nullptr)
        return false;
    GetOrCreateNode(entry.GetPath(), false);
    return true;
}

bool MemoryFileSystem::CreateAsDirectory(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(MakeKey(entry.GetPath())) != nullptr)
        return false;
    GetOrCreateNode(entry.GetPath(), true);
    return true;
}

bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    const core::string key = MakeKey(entry.GetPath());
    if (key.empty())
        return false;  // the root stays
    Mutex::AutoLock lock(m_Mutex);
    NodeMap::iterator it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    if (it->second->contents == nullptr)
    {
        // Keys that only begin with the directory's key ("dir2", "dir.txt")
        // sort among its descendants and are passed over.
        dynamic_array<NodeMap::iterator> descendants(kMemTempAlloc);
        // Keys with a common prefix are neighbours in the ordered map, so the walk can stop at the
        // first one that does not begin with the directory's key.
        for (NodeMap::iterator next = std::next(it);
             next != m_Nodes.end() && std::strncmp(next->first.c_str(), key.c_str(), key.size()) == 0; ++next)
        {
            if (!LiesInside(next->first, key))
                continue;
            // Nothing has been destroyed yet, so a non-recursive delete of a directory with
            // contents leaves the tree untouched.
            if (!recursive)
                return false;
            descendants.push_back(next);
        }
        // Collected first and destroyed now, which relies on erasing one map entry leaving
        // iterators to the others valid.
        for (NodeMap::iterator descendant : descendants)
            DestroyNode(descendant);
    }
    DestroyNode(it);
    return true;
}

bool MemoryFileSystem::Copy(FileEntryData& from, FileEntryData& to)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* source = FindNode(MakeKey(from.GetPath()));
    if (source == nullptr || source->contents == nullptr || source->state == kNodeOpenForWriting)
        return false;
    // Asking for a directory gives a new node without a store, so none is allocated just to be
    // replaced by the shared one.
    Node* destination = GetOrCreateNode(to.GetPath(), true);
    // The reference is taken before the destination's old one is released. When a file is copied
    // onto itself, the count goes from 1 to 2 and back to 1; the other order would destroy the
    // store in use.
    source->contents->Retain();
    MemoryFileData* previous = destination->contents;
    destination->contents = source->contents;
    if (previous != nullptr)
        previous->Release();
    // Both nodes are marked, since whichever is opened for writing first must clone the store.
    destination->shared = true;
    source->shared = true;
    return true;
}

// Moves a file or a whole directory by giving each node a new key and passing its store over
// without copying bytes. All refusals come before the first change to the map, so a false result
// leaves the tree as it was.
bool MemoryFileSystem::Move(FileEntryData& from, FileEntryData& to)
{
    const core::string sourceKey = MakeKey(from.GetPath());
    const core::string destinationKey = MakeKey(to.GetPath());
    if (sourceKey.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    Node* destination = FindNode(destinationKey);
    NodeMap::iterator sourceIt = m_Nodes.find(sourceKey);
    // An existing file at the destination may be replaced, an existing directory may not.
    if ((destination != nullptr && destination->contents == nullptr) || sourceIt == m_Nodes.end())
        return false;
    if (destination == sourceIt->second ||
        (destination != nullptr && destination->contents != nullptr && destination->state == kNodeOpenForWriting))
        return false;
    // A node moved into its own subtree would overwrite the nodes being moved.
    if (LiesInside(destinationKey, sourceKey))
        return false;

    dynamic_array<NodeMap::iterator> moving(kMemTempAlloc);
    moving.push_back(sourceIt);
    if (sourceIt->second->contents == nullptr)
        for (NodeMap::iterator next = std::next(sourceIt);
             next != m_Nodes.end() && std::strncmp(next->first.c_str(), sourceKey.c_str(), sourceKey.size()) == 0;
             ++next)
            if (LiesInside(next->first, sourceKey))
                moving.push_back(next);
    // One file open for writing anywhere in the subtree stops the whole move.
    for (NodeMap::iterator it : moving)
        if (it->second->contents != nullptr && it->second->state == kNodeOpenForWriting)
            return false;

    // Take every moved node out first, so that no new path can land on a node
    // that is still to be moved.
    struct MovedNode
    {
        // Stays allocated while it is out of the map; the last loop deletes it.
        Node* node;
        core::string key;
    };
    std::vector<MovedNode, stl_allocator<MovedNode, kMemTempAlloc>> moved;
    for (NodeMap::iterator it : moving)
    {
        // Swaps the source prefix for the destination. Moving "dir" to "new/d", the key "dir/a/b"
        // leaves "a/b" and becomes "new/d/a/b"; the source itself leaves nothing and takes the
        // destination key. The keys are read here because the erase below frees them.
        const char* rest = it->first.c_str() + sourceKey.size();
        if (*rest == '/')
            ++rest;
        core::string key = destinationKey;
        if (*rest != 0)
            key = destinationKey.empty() ? core::string(rest) : destinationKey + "/" + rest;
        moved.push_back({it->second, key});
    }
    for (NodeMap::iterator it : moving)
        m_Nodes.erase(it);

    for (MovedNode& item : moved)
    {
        Node* target = GetOrCreateNode(item.key.c_str(), true);
        if (target->contents != nullptr)
            target->contents->Release();
        // The old node's reference passes to the target, so there is no Retain here, and the old
        // node is deleted without a Release.
        target->contents = item.node->contents;
        target->modificationTime = item.node->modificationTime;
        target->flags = item.node->flags;
        target->shared = item.node->shared;
        OMBRA_DELETE(item.node, kMemFile);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Enumeration

bool MemoryFileSystem::Enumerate(FileEntryData& entry, FileEntryInfoList& records, bool recursive, void* context,
                                 uint32_t filter)
{
    // The form of the request decides the form of the results: a path starting with the root gets
    // records with the root in front, others get relative ones.
    const bool absolute = IsAbsolutePath(entry.GetPath());
    const core::string key = MakeKey(entry.GetPath());
    Mutex::AutoLock lock(m_Mutex);
    // The empty key sorts before all others, so the root node is the first entry.
    NodeMap::iterator it = key.empty() ? m_Nodes.begin() : m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    const core::string startKey = it->first;
    // The starting directory itself is not reported.
    ++it;
    // Nodes that only share the start's prefix ("dir.txt" beside "dir") sort
    // before its descendants.
    while (it != m_Nodes.end() && !LiesInside(it->first, startKey) &&
           std::strncmp(it->first.c_str(), startKey.c_str(), startKey.size()) == 0)
        ++it;

    // Directories whose record the filter dropped are not descended into.
    std::vector<core::string, stl_allocator<core::string, kMemTempAlloc>> skippedDirectories;
    // Descendants all begin with the start key and a slash, so they stand together and the first
    // key outside ends the walk. Among "dir", "dir.txt", "dir/a" and "dir2", the loop above passes
    // "dir.txt", this one records "dir/a" and stops at "dir2".
    for (; it != m_Nodes.end() && LiesInside(it->first, startKey); ++it)
    {
        if (!recursive && !IsDirectChild(it->first, startKey))
            continue;
        bool belowSkipped = false;
        // A directory's key sorts before those of its descendants, so a dropped directory is
        // already in this list when they come up.
        for (const core::string& skipped : skippedDirectories)
            belowSkipped = belowSkipped || LiesInside(it->first, skipped);
        if (belowSkipped)
            continue;

        const Node& node = *it->second;
        const core::string& name = node.writtenName.empty() ? it->first : node.writtenName;
        core::string path = absolute ? m_Root + "/" + name : name;
        if (path.size() > kMaxPathLength)
            continue;  // no entry could name it
        // The record is added first because the filter judges a filled-in record; a rejected one
        // is taken off again.
        FileEntryInfo& record = records.push_back();
        std::memcpy(record.path, path.c_str(), path.size() + 1);
        record.modificationTime = node.modificationTime;
        record.isDirectory = node.contents == nullptr;
        record.isSymLink = false;
        record.isHidden = false;
        const char* slash = std::strrchr(path.c_str(), '/');
        const char* lastComponent = slash != nullptr ? slash + 1 : path.c_str();
        if (ShouldSkipEnumeratedEntry(record, lastComponent, filter))
        {
            records.pop_back();
            if (node.contents == nullptr)
                skippedDirectories.push_back(it->first);
        }
    }
    return true;
}
