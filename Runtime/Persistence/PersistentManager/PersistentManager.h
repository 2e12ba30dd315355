#pragma once
// PersistentManager: the one process-wide owner of serialized data files and
// of the identity of every object that comes from them.
//
// - Every file path gets a serialized file index (paths compare ignoring
//   ASCII case; the first spelling is kept). Indices are never reused.
// - A file is opened on first use and may be closed (UnloadUnusedFiles,
//   DetachStream) and opened again; its instance ids survive closing.
// - Every (file index, path id) pair maps to one positive, even instance id
//   and back (InstanceIDRemapper.h). References stored in a file as (file
//   id, path id) become instance ids through the file's namespace maps: file
//   id 0 is the file itself, n its n-th external reference.
// - The manager is the reference resolver of the transfer backends
//   (ReferenceResolution.h) while it lives: reads convert references in the
//   active read file, writes in the active write file (BeginWriting).
//
// Threads and locks:
// - Every public operation takes the main lock (recursive), except those
//   marked "caller holds the main lock" and the reference conversions, which
//   run inside a read or write that holds it already.
// - Lock order everywhere: main lock, then pending-object lock, then the
//   object registry lock. The stream-set lock guards only the set of
//   attached streams and is a leaf.
//
// Loading objects (creating, reading, integrating and awaking them) builds
// on this class; the pending-object lock and the active read file are kept
// here for it.
//
// Index: records and the class, PathNamePersistentManager, the global
// manager's life cycle.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "Runtime/CoreServices/Containers/SortedVectorMap.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/Persistence/PersistentManager/InstanceIDRemapper.h"
#include "Runtime/Persistence/SerializedFile/SerializedObjectFile.h"
#include "Runtime/Persistence/Transfer/ReferenceResolution.h"

class SerializedFileWriter;
struct TypeRecord;

// Block size of the cachers through which serialized files are read.
inline constexpr uint32_t kPersistentManagerCacheSize = 7168;

struct SerializedFileRecord
{
    SerializedObjectFile* file = nullptr;  // null while closed
    // The highest path id this file ever had while open.
    int64_t highestPathID = 0;
    // Path ids whose objects were destroyed while the file was loaded.
    std::set<int64_t> destroyedPathIDs;
    // 0 opened, 1 the format is newer than this build reads, -1 invalid or unreadable.
    int loadResult = kSerializedFileLoaded;
};

class PersistentManager : public PersistentReferenceResolver
{
public:
    PersistentManager();
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // --- paths (caller holds the main lock) -------------------------------------------------
    // The index of the path; -1 when it is unknown and create is false.
    int FindOrAddPathIndex(const core::string& path, bool create) { return FindOrAddPathIndexImpl(path, create); }
    // The path as first given; empty for an unknown index.
    virtual core::string GetPathName(int index) const = 0;

    // --- files ------------------------------------------------------------------------------
    // The record of the index, opening its file on first use (caller holds
    // the main lock). The reference stays valid for the manager's life.
    SerializedFileRecord& GetSerializedFile(int index);
    // The open file of the path, opening it when needed (caller holds the main lock).
    SerializedObjectFile* FindSerializedFile(const core::string& path);
    bool IsFileLoaded(const core::string& path);
    // The text to show a user for a path whose file could not be opened.
    core::string GetLoadErrorMessage(const core::string& path);
    // Open `path` from `replacement` from now on; an empty replacement removes it.
    void SetPathRemap(const core::string& path, const core::string& replacement);
    // Opens a serialized file that lies inside another file (at `offset`,
    // `length` bytes, -1 to the end) under a path name of its own.
    bool AttachStream(const core::string& path, const core::string& dataPath, uint32_t options, uint64_t offset,
                      int64_t length);
    void DetachStream(const core::string& path, bool dropDestroyedList);
    bool IsAttachedStream(const core::string& path);
    // Closes every open file that nothing pins; prints the count.
    void UnloadUnusedFiles();

    // --- identity ---------------------------------------------------------------------------
    int32_t GetInstanceIDFromPathAndFileID(const core::string& path, int64_t pathID);
    // Reference conversion in the active read / write file (no lock: the
    // read or write holds the main lock).
    int32_t LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID) override;
    void InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID) override;
    // For data kept from the read in progress and read later (the caller is
    // inside a read and holds the main lock): a resolver that converts that
    // data's references as the read would have -- in the file being read,
    // with the ids of a whole-file load's preallocated range -- taking the
    // main lock for each conversion. Null outside reads.
    std::unique_ptr<PersistentReferenceResolver> CaptureReadReferenceResolver();
    // The stored pair of an id; false when it has none.
    bool InstanceIDToFileAndPathID(int32_t instanceID, FileAndPathID& pair);

    // The class stored for the object; null when unknown.
    const TypeRecord* GetClassOfObject(int32_t instanceID);
    void GetClassesOfObjects(const int32_t* instanceIDs, size_t count, dynamic_array<const TypeRecord*>& classes);
    void GetClassesOfObjects(const int32_t* instanceIDs, size_t count, dynamic_array<const TypeRecord*>& classes,
                             dynamic_array<FileAndPathID>& pairs);
    const TypeRecord* GetClassOfPathAndFileID(const core::string& path, int64_t pathID);
    // Path ids of the file whose class can be produced, minus destroyed ones.
    void GetAllFileIDs(const core::string& path, dynamic_array<int64_t>& pathIDs);
    void GetAllFileIDs(const core::string& path, dynamic_array<int64_t>& pathIDs,
                       dynamic_array<const TypeRecord*>& classes);
    // Forgets every id of a known path; false for an unknown one.
    bool ForgetFileInstanceIDs(const core::string& path);
    // Adds every mapped id of the file that has a live object.
    void CollectLiveInstanceIDsOfFile(const core::string& path, std::set<int32_t>& ids);
    bool IsObjectAvailable(int32_t instanceID);
    // Mode 1 also records the path id as destroyed in its (open) file.
    void MakeObjectUnpersistent(int32_t instanceID, int mode);

    // --- reading and writing ------------------------------------------------------------------
    // The file whose references reads convert; -1 outside reads (caller
    // holds the main lock, the index is the recursion guard of loading).
    void SetActiveReadFile(int index) { m_ActiveReadFile = index; }
    int GetActiveReadFile() const { return m_ActiveReadFile; }
    // While writing objects of `path` with `writer`, their references name
    // other files through external references the writer gets added.
    // Holds the main lock from BeginWriting to EndWriting.
    void BeginWriting(const core::string& path, SerializedFileWriter& writer);
    void EndWriting();

    // --- locks and internals for object loading ----------------------------------------------
    Mutex& GetMainLock() { return m_Lock; }
    Mutex& GetPendingLock() { return m_PendingLock; }
    InstanceIDRemapper& GetInstanceIDRemapper() { return m_Remapper; }  // caller holds the main lock
    size_t GetFileCount() const { return m_Files.size(); }

protected:
    virtual int FindOrAddPathIndexImpl(const core::string& path, bool create) = 0;
    // A new index was given out: its record and namespace maps.
    void AddFileRecord();

private:
    using NamespaceMap = SortedVectorMap<int32_t, int32_t>;

    void OpenFile(int index, SerializedFileRecord& record);
    void BuildNamespaceMaps(int index);
    void ClearNamespaceMaps(int index);
    void CloseFile(int index, bool dropDestroyedList);
    core::string GetDataPath(int index) const;
    bool IsObjectOfFileAvailable(const FileAndPathID& pair);

    // Records and maps live in deques: opening one file adds indices for the
    // files it names, which must not move the records already handed out.
    std::deque<SerializedFileRecord> m_Files;
    std::deque<NamespaceMap> m_GlobalToLocal;
    std::deque<NamespaceMap> m_LocalToGlobal;
    InstanceIDRemapper m_Remapper;
    std::map<core::string, core::string> m_PathRemaps;  // by lower-case path
    int m_ActiveReadFile = -1;
    int m_ActiveWriteFile = -1;
    SerializedFileWriter* m_ActiveWriter = nullptr;
    std::set<core::string> m_AttachedStreams;  // lower-case paths

    Mutex m_Lock;
    Mutex m_PendingLock;
    Mutex m_StreamLock;
};

// Files keyed by path name: the concrete manager of the player.
class PathNamePersistentManager final : public PersistentManager
{
public:
    core::string GetPathName(int index) const override;

protected:
    int FindOrAddPathIndexImpl(const core::string& path, bool create) override;

private:
    std::deque<core::string> m_Paths;
    std::map<core::string, int> m_IndexByLowerCasePath;
};

// ASCII lower case, the form paths are compared in.
core::string ToLowerPath(const core::string& path);

// --- the global manager ---------------------------------------------------------------------
// Create and destroy on the main thread while no file is being read.
void InitPersistentManager();
// Destroys the manager, then the asynchronous read manager its cachers use.
void CleanupPersistentManager();
PersistentManager* GetPersistentManager();
