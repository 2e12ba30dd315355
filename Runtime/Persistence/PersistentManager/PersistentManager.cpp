// PersistentManager: files (opening, attaching, closing), namespace maps,
// identity queries and the global manager's life cycle.

#include "Runtime/Persistence/PersistentManager/PersistentManager.h"

#include <algorithm>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/FileSystem/Async/AsyncReadManager.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/Utilities/PathsFromData.h"
#include "Runtime/FileSystem/Utilities/WholeFileUtilities.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/TypeTrees/StoredTypeConversion.h"

namespace
{
// Set by InitPersistentManager and reset by CleanupPersistentManager, both on the main thread;
// null outside that span.
PersistentManager* s_PersistentManager = nullptr;

bool IsBuiltinResourcesPath(const core::string& path)
{
    return StrICmp(path.c_str(), kDefaultResourcesPath) == 0 || StrICmp(path.c_str(), kEditorResourcesPath) == 0;
}

// Companions are read whole into memory: one larger than this is damaged data
// (a sparse file can claim any size), refused before anything is allocated.
constexpr int64_t kMaxResourceImageBytes = int64_t(256) << 20;

// A companion file read whole; null when it does not exist or is refused.
ResourceImage* LoadResourceImage(const core::string& path)
{
    if (!IsFileCreated(path))
        return nullptr;
    const int64_t length = GetFileLength(path);
    if (length > kMaxResourceImageBytes)
    {
        ErrorStringFormat("Resource image '%s' is larger than %lld bytes; it is not loaded", path.c_str(),
                          static_cast<long long>(kMaxResourceImageBytes));
        return nullptr;
    }
    // An empty companion gives an image without bytes, which differs from the null of an absent
    // one. The caller takes ownership of the image.
    ResourceImage* image = OMBRA_NEW(ResourceImage, kMemResource)();
    if (length > 0)
    {
        image->bytes.resize_uninitialized(size_t(length));
        if (!ReadFromFile(path, image->bytes.data(), 0, uint64_t(length)))
            ErrorString("Resource image couldn't be loaded completely");
    }
    return image;
}
}  // namespace

// Lower-cases ASCII letters only; other bytes, such as those of multi-byte UTF-8 characters, pass
// unchanged and no locale is involved. The result is the key of the path index, the remaps and the
// attached streams, so "Data/Level1" and "data/level1" name the same file in all three.
core::string ToLowerPath(const core::string& path)
{
    core::string lower(path);
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

// --- life cycle --------------------------------------------------------------------------

PersistentManager::PersistentManager() = default;

PersistentManager::~PersistentManager()
{
    // Held across the loop because CloseFile takes no lock of its own.
    Mutex::AutoLock lock(m_Lock);
    for (size_t i = 0; i < m_Files.size(); ++i)
        CloseFile(int(i), true);
}

// Grows the three arrays together, so that one file index addresses the record and both namespace
// maps. Growth may move the elements: a record reference must not be kept across a call that can
// add a path.
void PersistentManager::AddFileRecord()
{
    m_Files.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// --- files -------------------------------------------------------------------------------

core::string PersistentManager::GetDataPath(int index) const
{
    const core::string path = GetPathName(index);
    // A replacement is used as it was given; a path without one is made absolute. The file keeps
    // its logical name either way, so instance ids and namespace maps do not depend on where the
    // data is.
    auto remap = m_PathRemaps.find(ToLowerPath(path));
    return remap != m_PathRemaps.end() ? remap->second : GetAbsolutePath(path);
}

// Opens the file on first use. The returned record may still have a null file when nothing could
// be opened, so callers must test it; as the pointer stays null, the next call tries again. The
// caller must hold the main lock.
SerializedFileRecord& PersistentManager::GetSerializedFile(int index)
{
    AssertMsg(index >= 0 && size_t(index) < m_Files.size(),
              "GetSerializedFile needs an index from FindOrAddPathIndex (a path that is known).");
    SerializedFileRecord& record = m_Files[size_t(index)];
    if (record.file == nullptr)
        OpenFile(index, record);
    return record;
}

// Expects a record without an open file. A missing path or data file returns early and leaves
// loadResult untouched, while a file that exists but fails to load stores its result for
// GetLoadErrorMessage.
void PersistentManager::OpenFile(int index, SerializedFileRecord& record)
{
    const core::string path = GetPathName(index);
    if (path.empty())
        return;
    const core::string dataPath = GetDataPath(index);
    if (!IsFileCreated(dataPath))
        return;
    // Judged by the logical path, not the data path, so a builtin file keeps its option when it
    // has been remapped.
    const uint32_t options = IsBuiltinResourcesPath(path) ? kBuiltinResourcesFileOption : 0;

    // The streamed image ("resS") is read on demand by its users, never here.
    ResourceImageGroup images;
    for (ResourceImageSlot slot : {kResourceImageGPU, kResourceImageDefault})
        images.images[slot] = LoadResourceImage(AppendPathNameExtension(dataPath, kResourceImageExtensions[slot]));

    SerializedObjectFile* file = SerializedObjectFile::Create();
    record.loadResult = file->Init(dataPath, std::move(images), kPersistentManagerCacheSize, options);
    if (record.loadResult != kSerializedFileLoaded)
    {
        file->Release();
        return;
    }
    // Must be set before the maps are built, since BuildNamespaceMaps reads the file from m_Files.
    // That call may also add records, so `record` must not be used after it.
    record.file = file;
    BuildNamespaceMaps(index);
}

SerializedObjectFile* PersistentManager::FindSerializedFile(const core::string& path)
{
    // A path not seen before gets an index here even if no such file exists. Null therefore means
    // that the file could not be opened, not that the path is unknown.
    const int index = FindOrAddPathIndex(path, true);
    return index < 0 ? nullptr : GetSerializedFile(index).file;
}

// Fills the two maps between the file ids stored inside this file and the manager's global
// indices. File id 0 is the file itself and entry k of the external table is file id k + 1. If
// file 4 lists two files with the global indices 7 and 9, local-to-global becomes 0 to 4, 1 to 7
// and 2 to 9. The file must be open.
void PersistentManager::BuildNamespaceMaps(int index)
{
    ClearNamespaceMaps(index);
    SerializedObjectFile* file = m_Files[size_t(index)].file;
    const SerializedObjectFile::ExternalTable& externals = file->GetExternalReferences();
    for (size_t k = 0; k < externals.size(); ++k)
    {
        // Paths named inside a file are data: they may name files of the data
        // folder or of a mounted handler, never an arbitrary place of the
        // machine.
        const core::string& name = externals[k].pathName;
        core::string path;
        if (ResolvePathFromData(name, AbsolutePathsFromData::Refuse, path) == PathFromData::Refused)
        {
            ErrorString(Format("The serialized file '%s' refers to '%s', which is not a file of the data; its "
                               "references there are ignored.",
                               GetPathName(index).c_str(), name.c_str()));
            // The skipped entry still uses up its number, since file ids come from k and not from
            // a running count. Later entries keep their ids, and a reference through the refused
            // one finds no mapping and becomes instance id 0.
            continue;
        }
        // May add indices (and records): no record reference is held here.
        const int global = FindOrAddPathIndex(path, true);
        // If two entries resolve to the same file, both file ids lead to it when reading, while
        // the reverse map keeps the later one.
        m_GlobalToLocal[size_t(index)][global] = int32_t(k + 1);
        m_LocalToGlobal[size_t(index)][int32_t(k + 1)] = global;
    }
    // Written after the loop so that a file listing itself among its externals still maps to file
    // id 0.
    m_GlobalToLocal[size_t(index)][index] = 0;
    m_LocalToGlobal[size_t(index)][0] = index;
    // Fetched only now because the loop may have added records. The highest path id can only rise
    // here, so a value recorded earlier is not lost when the file is reopened with a lower one.
    SerializedFileRecord& record = m_Files[size_t(index)];
    record.highestPathID = std::max(record.highestPathID, file->GetHighestPathID());
}

void PersistentManager::ClearNamespaceMaps(int index)
{
    m_GlobalToLocal[size_t(index)].Clear();
    m_LocalToGlobal[size_t(index)].Clear();
}

// Gives up the manager's hold on the file but leaves the namespace maps; callers that keep running
// clear those themselves. Passing false for dropDestroyedList keeps the destroyed path ids, so
// those objects stay hidden if the file is opened again.
void PersistentManager::CloseFile(int index, bool dropDestroyedList)
{
    SerializedFileRecord& record = m_Files[size_t(index)];
    if (record.file != nullptr)
    {
        record.file->Release();
        record.file = nullptr;
    }
    if (dropDestroyedList)
        record.destroyedPathIDs.clear();
}

bool PersistentManager::IsFileLoaded(const core::string& path)
{
    Mutex::AutoLock lock(m_Lock);
    // Asks without creating, so a mere query does not register the path.
    const int index = FindOrAddPathIndex(path, false);
    return index >= 0 && m_Files[size_t(index)].file != nullptr;
}

core::string PersistentManager::GetLoadErrorMessage(const core::string& path)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindOrAddPathIndex(path, true);
    // Reports the result of the last load attempt and does not start one. Results other than the
    // two tested below give an empty message.
    const int result = index < 0 ? kSerializedFileInvalid : m_Files[size_t(index)].loadResult;
    if (result == kSerializedFileTooNew)
        return Format("Failed to load '%s' because its serialized file version is higher than what this version of "
                      "Ombra supports.",
                      path.c_str());
    if (result == kSerializedFileInvalid)
        return Format("Unknown error occurred while loading '%s'.", path.c_str());
    return core::string();
}

// An empty replacement removes the remap. A file that is already open keeps reading the data it
// was opened from; the change counts from its next opening.
void PersistentManager::SetPathRemap(const core::string& path, const core::string& replacement)
{
    Mutex::AutoLock lock(m_Lock);
    const core::string key = ToLowerPath(path);
    if (replacement.empty())
        m_PathRemaps.erase(key);
    else
        m_PathRemaps[key] = replacement;
}

// Opens the data at dataPath, from offset and for length bytes, under the logical name `path`.
// Unlike OpenFile it consults no remap and loads no companion images, and it refuses a path whose
// file is already open instead of replacing it.
bool PersistentManager::AttachStream(const core::string& path, const core::string& dataPath, uint32_t options,
                                     uint64_t offset, int64_t length)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindOrAddPathIndex(path, true);
    if (index < 0)
        return false;
    if (m_Files[size_t(index)].file != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!IsFileCreated(dataPath))
        return false;

    SerializedObjectFile* file = SerializedObjectFile::Create();
    const int result = file->Init(dataPath, ResourceImageGroup(), kPersistentManagerCacheSize, options, offset, length);
    m_Files[size_t(index)].loadResult = result;
    if (result != kSerializedFileLoaded)
    {
        file->Release();
        return false;
    }
    // The mark keeps UnloadUnusedFiles from closing the file, which could not be reopened from its
    // logical path alone.
    file->SetAttachedStream(true);
    m_Files[size_t(index)].file = file;
    BuildNamespaceMaps(index);
    // The stream lock is taken inside the main lock, here and in DetachStream. Code that needs
    // both must keep this order to avoid a deadlock.
    Mutex::AutoLock streams(m_StreamLock);
    m_AttachedStreams.insert(ToLowerPath(path));
    return true;
}

void PersistentManager::DetachStream(const core::string& path, bool dropDestroyedList)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindOrAddPathIndex(path, false);
    if (index < 0 || m_Files[size_t(index)].file == nullptr)
        return;
    CloseFile(index, dropDestroyedList);
    // Dropped with the file, since its file ids mean nothing without it; opening or attaching
    // again rebuilds them. Instance ids stay in the remapper, so objects keep their identity
    // across a detach.
    ClearNamespaceMaps(index);
    Mutex::AutoLock streams(m_StreamLock);
    m_AttachedStreams.erase(ToLowerPath(path));
}

bool PersistentManager::IsAttachedStream(const core::string& path)
{
    // Uses the stream lock alone, so the question does not wait for a load or a write that holds
    // the main lock.
    Mutex::AutoLock streams(m_StreamLock);
    return m_AttachedStreams.count(ToLowerPath(path)) != 0;
}

void PersistentManager::UnloadUnusedFiles()
{
    Mutex::AutoLock lock(m_Lock);
    int unloaded = 0;
    int loaded = 0;
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        SerializedFileRecord& record = m_Files[i];
        if (record.file == nullptr)
            continue;
        // A file with destroyed objects has to stay open: closing it here would drop that list,
        // and the objects would show up again once the file was reopened. Attached and pinned
        // files are kept as well.
        if (record.file->IsAttachedStream() || record.file->IsPinned() || !record.destroyedPathIDs.empty())
        {
            ++loaded;
            continue;
        }
        // The record and its index remain, so a later GetSerializedFile opens the file again and
        // rebuilds its maps.
        CloseFile(int(i), true);
        ClearNamespaceMaps(int(i));
        ++unloaded;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded, loaded);
}

// --- identity ----------------------------------------------------------------------------

int32_t PersistentManager::GetInstanceIDFromPathAndFileID(const core::string& path, int64_t pathID)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindOrAddPathIndex(path, true);
    // An index of -1 gives id 0. Otherwise the pair gets an id whether or not the file holds such
    // an object, and the file is not opened.
    return m_Remapper.GetOrAllocateInstanceID(FileAndPathID(index, pathID));
}

// Translates a reference found while m_ActiveReadFile is being read. With file 4 active and its
// file id 2 mapped to 9, (2, 30) becomes the instance id of pair (9, 30), and (0, 30) that of (4,
// 30). It takes no lock, so the read must already hold the main lock.
int32_t PersistentManager::LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID)
{
    const int active = m_ActiveReadFile;
    // Path id 0 is the null reference and has to be caught here, because the remapper would
    // allocate an id for it.
    if (pathID == 0 || active < 0 || size_t(active) >= m_Files.size())
        return 0;
    int32_t index = active;
    if (fileID != 0)
    {
        const NamespaceMap& localToGlobal = m_LocalToGlobal[size_t(active)];
        auto found = localToGlobal.Find(fileID);
        if (found == localToGlobal.end())
            return 0;
        index = found->second;
    }
    return m_Remapper.GetOrAllocateInstanceID(FileAndPathID(index, pathID));
}

namespace
{
// Converts as a read of one file did: its file ids as that file mapped them
// and the preallocated range of that moment, under the main lock.
class CapturedReadResolver final : public PersistentReferenceResolver
{
public:
    CapturedReadResolver(PersistentManager& manager, int fileIndex,
                         const SortedVectorMap<int32_t, int32_t>& localToGlobal, InstanceIDRemapper::Range range)
        : m_Manager(manager), m_FileIndex(fileIndex), m_LocalToGlobal(localToGlobal), m_Range(range)
    {
    }

    int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID) override
    {
        if (pathID == 0)
            return 0;
        int32_t index = m_FileIndex;
        if (fileID != 0)
        {
            auto found = m_LocalToGlobal.Find(fileID);
            if (found == m_LocalToGlobal.end())
                return 0;
            index = found->second;
        }
        // Needed only for the remapper: the file ids and the range are this object's own copies.
        // GetOrAllocateInstanceID may add an entry, so even this conversion changes shared state.
        Mutex::AutoLock lock(m_Manager.GetMainLock());
        return m_Manager.GetInstanceIDRemapper().GetOrAllocateInstanceID(FileAndPathID(index, pathID), m_Range);
    }

    // Resolves in the reading direction only; a write through this resolver gets the null
    // reference.
    void InstanceIDToLocalIdentifier(int32_t, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
    }

private:
    // Held by reference, so the manager must outlive the resolver.
    PersistentManager& m_Manager;
    int m_FileIndex;
    // A copy, because the manager's map is cleared when the file is closed or written, possibly
    // before the kept data is converted.
    SortedVectorMap<int32_t, int32_t> m_LocalToGlobal;
    InstanceIDRemapper::Range m_Range;
};
}  // namespace

// Gives null when no file is being read. It must be called during the read, while m_ActiveReadFile
// and the preallocated range still describe it.
std::unique_ptr<PersistentReferenceResolver> PersistentManager::CaptureReadReferenceResolver()
{
    const int active = m_ActiveReadFile;
    if (active < 0 || size_t(active) >= m_Files.size())
        return nullptr;
    return std::make_unique<CapturedReadResolver>(*this, active, m_LocalToGlobal[size_t(active)],
                                                  m_Remapper.GetRange());
}

// The reverse of LocalIdentifierToInstanceID, for the file between BeginWriting and EndWriting.
// The outputs are zeroed first, so an id of 0, an object without a stored place or a call outside
// a write yields the null reference.
void PersistentManager::InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
    FileAndPathID pair;
    const int active = m_ActiveWriteFile;
    if (instanceID == 0 || active < 0 || m_ActiveWriter == nullptr || !m_Remapper.LookupInstanceID(instanceID, pair))
        return;
    NamespaceMap& globalToLocal = m_GlobalToLocal[size_t(active)];
    auto found = globalToLocal.Find(pair.serializedFileIndex);
    if (found != globalToLocal.end())
    {
        fileID = found->second;
    }
    else
    {
        // First reference to this file: the writer adds it to its external table and returns the
        // file id. Recording that id in both maps lets the next reference to the same file reuse
        // it instead of adding a second entry.
        ExternalReference external;
        external.pathName = GetPathName(pair.serializedFileIndex);
        fileID = m_ActiveWriter->AddExternalReference(external);
        globalToLocal[pair.serializedFileIndex] = fileID;
        m_LocalToGlobal[size_t(active)][fileID] = pair.serializedFileIndex;
    }
    pathID = pair.pathID;
}

bool PersistentManager::InstanceIDToFileAndPathID(int32_t instanceID, FileAndPathID& pair)
{
    Mutex::AutoLock lock(m_Lock);
    return m_Remapper.LookupInstanceID(instanceID, pair);
}

// Answers from the stored file without loading the object, though the file itself may be opened.
// Null means an unknown id, a file that could not be opened or no type for the path id.
const TypeRecord* PersistentManager::GetClassOfObject(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Lock);
    FileAndPathID pair;
    if (!m_Remapper.LookupInstanceID(instanceID, pair))
        return nullptr;
    SerializedObjectFile* file = GetSerializedFile(pair.serializedFileIndex).file;
    return file != nullptr ? file->GetType(pair.pathID) : nullptr;
}

void PersistentManager::GetClassesOfObjects(const int32_t* instanceIDs, size_t count,
                                            dynamic_array<const TypeRecord*>& classes)
{
    dynamic_array<FileAndPathID> pairs(kMemTempAlloc);
    GetClassesOfObjects(instanceIDs, count, classes, pairs);
}

void PersistentManager::GetClassesOfObjects(const int32_t* instanceIDs, size_t count,
                                            dynamic_array<const TypeRecord*>& classes,
                                            dynamic_array<FileAndPathID>& pairs)
{
    // Held for the whole batch, so the answers belong to one state of the tables. Results match
    // the input by position: an unknown id leaves null and (-1, 0) in its slot and does not shift
    // the others.
    Mutex::AutoLock lock(m_Lock);
    classes.resize_initialized(count, nullptr);
    pairs.resize_initialized(count, FileAndPathID(-1, 0));
    for (size_t i = 0; i < count; ++i)
    {
        if (!m_Remapper.LookupInstanceID(instanceIDs[i], pairs[i]))
            continue;
        SerializedObjectFile* file = GetSerializedFile(pairs[i].serializedFileIndex).file;
        classes[i] = file != nullptr ? file->GetType(pairs[i].pathID) : nullptr;
    }
}

const TypeRecord* PersistentManager::GetClassOfPathAndFileID(const core::string& path, int64_t pathID)
{
    Mutex::AutoLock lock(m_Lock);
    SerializedObjectFile* file = FindSerializedFile(path);
    return file != nullptr ? file->GetType(pathID) : nullptr;
}

// Appends to pathIDs without clearing it, and leaves out objects that were destroyed while their
// file was open.
void PersistentManager::GetAllFileIDs(const core::string& path, dynamic_array<int64_t>& pathIDs)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindOrAddPathIndex(path, true);
    if (index < 0)
        return;
    SerializedFileRecord& record = GetSerializedFile(index);
    if (record.file == nullptr)
        return;
    dynamic_array<int64_t> all(kMemTempAlloc);
    record.file->GetAllPathIDs(all);
    pathIDs.reserve(pathIDs.size() + all.size());
    for (int64_t pathID : all)
    {
        if (record.destroyedPathIDs.count(pathID) == 0)
            pathIDs.push_back(pathID);
    }
}

void PersistentManager::GetAllFileIDs(const core::string& path, dynamic_array<int64_t>& pathIDs,
                                      dynamic_array<const TypeRecord*>& classes)
{
    Mutex::AutoLock lock(m_Lock);
    // Entries before `first` came from the caller and get no class here. Each path id appended by
    // this call gets exactly one entry, null if need be, so two arrays that start at equal length
    // stay parallel. The inner call locks m_Lock again, which relies on it being recursive.
    const size_t first = pathIDs.size();
    GetAllFileIDs(path, pathIDs);
    SerializedObjectFile* file = FindSerializedFile(path);
    for (size_t i = first; i < pathIDs.size(); ++i)
        classes.push_back(file != nullptr ? file->GetType(pathIDs[i]) : nullptr);
}

// False means that the path is unknown; a known file without mapped ids still gives true. The
// removed ids are not reused, so an object asked for later under the same pair gets a new one.
bool PersistentManager::ForgetFileInstanceIDs(const core::string& path)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindOrAddPathIndex(path, false);
    if (index < 0)
        return false;
    dynamic_array<int32_t> removed(kMemTempAlloc);
    m_Remapper.RemoveFile(index, removed);
    return true;
}

void PersistentManager::CollectLiveInstanceIDsOfFile(const core::string& path, std::set<int32_t>& ids)
{
    Mutex::AutoLock lock(m_Lock);
    const int index = FindOrAddPathIndex(path, false);
    if (index < 0)
        return;
    dynamic_array<int32_t> mapped(kMemTempAlloc);
    m_Remapper.CollectInstanceIDsOfFile(index, mapped);
    for (int32_t id : mapped)
    {
        // Looks among loaded objects only, so collecting does not load anything. Ids inside a
        // preallocated range are not in the maps and are therefore not considered.
        if (InstanceIDToObjectThreadSafe(id, kLookupLoadedOnly) != nullptr)
            ids.insert(id);
    }
}

// Tells whether the object could be produced from its file: present, not destroyed and of a known,
// concrete type. May open the file. It takes no lock, so the caller must hold the main one.
bool PersistentManager::IsObjectOfFileAvailable(const FileAndPathID& pair)
{
    SerializedFileRecord& record = GetSerializedFile(pair.serializedFileIndex);
    if (record.file == nullptr || !record.file->IsAvailable(pair.pathID) ||
        record.destroyedPathIDs.count(pair.pathID) != 0)
        return false;
    const TypeRecord* type = record.file->GetTypeOfExisting(pair.pathID);
    return type != nullptr && !type->isAbstract;
}

bool PersistentManager::IsObjectAvailable(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Lock);
    FileAndPathID pair;
    return m_Remapper.LookupInstanceID(instanceID, pair) && IsObjectOfFileAvailable(pair);
}

void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, int mode)
{
    // Looked up before the main lock: the registry lock comes after it.
    Object* live = InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly);
    // A live object that is already unpersistent needs no work. An object that is not loaded goes
    // on, since its mapping may still have to be removed.
    if (live != nullptr && !live->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Lock);
    FileAndPathID pair;
    // Must come before RemoveInstanceID, which erases the pair needed to record the path id. In
    // other modes the stored object stays listed and can be given a new id later.
    if (mode == kUnpersistentDestroy && m_Remapper.LookupInstanceID(instanceID, pair))
    {
        SerializedFileRecord& record = m_Files[size_t(pair.serializedFileIndex)];
        if (record.file != nullptr)
            record.destroyedPathIDs.insert(pair.pathID);
    }
    m_Remapper.RemoveInstanceID(instanceID);
    if (live != nullptr)
        live->SetIsPersistent(false);
}

// --- writing -----------------------------------------------------------------------------

void PersistentManager::BeginWriting(const core::string& path, SerializedFileWriter& writer)
{
    // Locked by hand because the lock has to outlive this call: other threads wait until
    // EndWriting, which must follow on the same thread.
    m_Lock.Lock();
    AssertMsg(m_ActiveWriteFile == -1, "BeginWriting: another file is being written; call EndWriting first.");
    const int index = FindOrAddPathIndex(path, true);
    // The old external numbering does not apply to the file being written. The maps start with the
    // file itself as 0, and InstanceIDToLocalIdentifier adds the others as references to them are
    // written.
    ClearNamespaceMaps(index);
    m_GlobalToLocal[size_t(index)][index] = 0;
    m_LocalToGlobal[size_t(index)][0] = index;
    m_ActiveWriteFile = index;
    m_ActiveWriter = &writer;
}

void PersistentManager::EndWriting()
{
    // Reset before unlocking, so the next thread to enter BeginWriting finds no active file.
    m_ActiveWriteFile = -1;
    m_ActiveWriter = nullptr;
    m_Lock.Unlock();
}

// --- path names --------------------------------------------------------------------------

core::string PathNamePersistentManager::GetPathName(int index) const
{
    // An index out of range gives an empty path, which OpenFile takes as nothing to open.
    return index >= 0 && size_t(index) < m_Paths.size() ? m_Paths[size_t(index)] : core::string();
}

int PathNamePersistentManager::FindOrAddPathIndexImpl(const core::string& path, bool create)
{
    core::string lower = ToLowerPath(path);
    auto found = m_IndexByLowerCasePath.find(lower);
    if (found != m_IndexByLowerCasePath.end())
        return found->second;
    if (!create)
        return -1;
    const int index = int(m_Paths.size());
    // Keeps the spelling of the first request, while lookups ignore case. If "Data/A" is added
    // first, "data/a" later gets the same index and GetPathName still returns "Data/A".
    m_Paths.push_back(path);
    m_IndexByLowerCasePath.emplace(std::move(lower), index);
    // Has to accompany each new path, so that a path's index is also the index of its record and
    // namespace maps.
    AddFileRecord();
    return index;
}

// --- the global manager ------------------------------------------------------------------

void InitPersistentManager()
{
    ASSERT_MAIN_THREAD();
    AssertMsg(s_PersistentManager == nullptr, "InitPersistentManager: the persistent manager exists already.");
    s_PersistentManager = OMBRA_NEW(PathNamePersistentManager, kMemManager)();
    // From here on, references met by the transfer code can be resolved through the manager.
    SetPersistentReferenceResolver(s_PersistentManager);
    RegisterAllConverters();
}

void CleanupPersistentManager()
{
    ASSERT_MAIN_THREAD();
    if (s_PersistentManager == nullptr)
        return;
    // Cleared before the manager is deleted, so the global resolver does not dangle. A different
    // resolver set in the meantime is left in place.
    if (GetPersistentReferenceResolver() == s_PersistentManager)
        SetPersistentReferenceResolver(nullptr);
    OMBRA_DELETE(s_PersistentManager, kMemManager);
    s_PersistentManager = nullptr;
    ClearConverters();
    DestroyAsyncReadManager();
}

PersistentManager* GetPersistentManager()
{
    // Null before InitPersistentManager and after CleanupPersistentManager. The pointer is read
    // without a lock, so other threads must have stopped using it before cleanup.
    return s_PersistentManager;
}
