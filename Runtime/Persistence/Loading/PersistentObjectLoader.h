#pragma once
// PersistentObjectLoader: the loading half of the persistent manager. It
// creates engine objects for instance ids that live in serialized files,
// reads their data, and integrates them -- registers them in the object
// registry and awakes them in load order (AwakeFromLoadQueue.h). It is the
// object model's persistent object store (PersistentObjectStore.h), so
// dereferencing an id whose object is not live loads it.
//
// Life of a loaded object:
//   placeholder (produced so that references can point at it, not read)
//   -> requested (to be read) -> completed (read) -> integrated (out of the
//   pending table, registered, awoken with mode 3).
// Objects are produced with ObjectCreationMode::DeferRegistration and wait in
// the pending table until they are integrated. Placeholders made while a load
// reads references are read before the load returns.
//
// Threads and locks (PersistentManager.h):
// - Lock order: the manager's main lock, then the pending-object lock, then
//   the object registry lock; GetObjectThreadSafe lets go of the pending lock
//   before it takes the main lock.
// - Reading happens under the main lock, on the loading thread (whole files
//   and batches) or on the main thread (LoadObjectByID). The active read file
//   of the manager is the recursion guard: LoadObjectByID refuses, with a
//   report, to start a load on a thread that is reading.
// - AwakeFromLoad and the after-read hook never run while this class holds
//   the pending-object lock or the registry lock; integration lets go of the
//   main lock before it awakes, too (a caller that holds it keeps it).
// - Registration and awaking happen on the main thread: LoadObjectByID,
//   LoadWholeFileAndAwake, AwakePendingObjects and IntegrateAllPending
//   integrate on the calling thread and are main-thread calls. The loading
//   operations create, read, list and extract on the loading thread
//   (LoadWholeFile, LoadObjects, ListPendingInAwakeOrder,
//   ExtractPendingObjects, under the main lock), then RegisterBucketObjects
//   and awake the buckets on the main thread.
//
// Decisions a caller may rely on:
// - Extracted objects stay in the pending table, marked, until
//   RegisterBucketObjects registers them, so an id is never neither pending
//   nor live while its batch waits for the main thread: asking for it does
//   not produce a second object. LoadObjectByID of such an object registers
//   it at once and leaves its awake call to its batch.
// - An object whose data could not be read (the stream failed, or the read
//   used another number of bytes than the file stores for it) is reported,
//   completed and registered like the others -- references to it stay
//   valid -- but is kept out of every awake pass.
//
// Index: the class (entries, whole-file loads, the pending table, buckets,
// integration, reloading, the object store), the global loader.

#include <cstdint>

#include "Runtime/CoreServices/Containers/DenseHashMap.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/GameObjects/AwakeFromLoadQueue.h"
#include "Runtime/ObjectModel/Objects/PersistentObjectStore.h"
#include "Runtime/Persistence/Loading/LoadProgress.h"

class PersistentManager;
class SerializedObjectFile;
class TypeTree;

inline constexpr const char* kRecursiveSerializationMessage =
    "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
    "classes may not load objects either. See stacktrace.)";

class PersistentObjectLoader final : public PersistentObjectStore
{
public:
    explicit PersistentObjectLoader(PersistentManager& manager);
    // Objects still pending (never integrated) are deleted.
    ~PersistentObjectLoader() override;
    PersistentObjectLoader(const PersistentObjectLoader&) = delete;
    PersistentObjectLoader& operator=(const PersistentObjectLoader&) = delete;

    // --- entries -------------------------------------------------------------------------
    // The object of a positive id that is not live: a completed pending
    // object is integrated; otherwise it is read (with what it references)
    // and everything pending is integrated. Null when it cannot be loaded, or
    // (reported) when this thread is reading. Main thread.
    Object* LoadObjectByID(int32_t instanceID);

    // Creates and reads the objects of `path` at the `count` path ids given,
    // or, with count -1, every object of the file whose class can be made.
    // With `preallocate`, the ids come from one range reserved for the file
    // for this load only: the objects are not persistent and lose their
    // file identity afterwards (scene loading). Otherwise ids already live
    // or pending are skipped. `instanceIDs` (optional) receives one id per
    // path id, 0 for a skipped one. The objects stay pending. False when the
    // file cannot be opened.
    bool LoadWholeFile(const core::string& path, const int64_t* pathIDs, int count, dynamic_array<int32_t>* instanceIDs,
                       bool preallocate, LoadProgress& progress);
    // LoadWholeFile of every object, then integration of everything pending.
    // False when the file cannot be opened. Main thread.
    bool LoadWholeFileAndAwake(const core::string& path);
    // Creates and reads the listed objects that are neither live nor
    // pending, then what they reference. They stay pending.
    void LoadObjects(const int32_t* instanceIDs, int count, LoadProgress& progress);

    // For code that runs inside a read (loading thread or main thread): the
    // live object, else the pending one, else a placeholder produced from
    // its file, to be read before the load returns. Null when the id names
    // no stored object.
    Object* GetObjectThreadSafe(int32_t instanceID);

    // --- the pending table ----------------------------------------------------------------
    // The pending object of the id in any state (FindPendingObject) or only
    // once it is read (FindCompletedPendingObject); null otherwise.
    Object* FindPendingObject(int32_t instanceID);
    Object* FindCompletedPendingObject(int32_t instanceID);
    // Replaces by 0 every id whose object is pending or live.
    void FilterLoadedIDs(int32_t* instanceIDs, int count);
    size_t GetPendingCount();

    // --- buckets (loading operations) ------------------------------------------------------
    // The ids of every pending object not yet extracted, in awake-queue group order;
    // the table is not changed.
    void ListPendingInAwakeOrder(dynamic_array<int32_t>& instanceIDs);
    // Puts the listed completed pending objects into the queue `buckets` (those
    // whose data could not be read with awake false) and marks them extracted.
    void ExtractPendingObjects(const int32_t* instanceIDs, int count, AwakeFromLoadQueue& buckets);
    // Registers the bucket objects and drops their pending entries. Main thread.
    void RegisterBucketObjects(AwakeFromLoadQueue& buckets);
    static void AwakeBuckets(AwakeFromLoadQueue& buckets) { buckets.AwakeInInstanceIDOrder(); }
    static void AwakeBucketsChecked(AwakeFromLoadQueue& buckets, int awakeMode, bool checkConsistency)
    {
        buckets.AwakeFromLoad(awakeMode, checkConsistency);
    }

    // --- integration (main thread) ----------------------------------------------------------
    // Every pending object not extracted: registered and awoken.
    void AwakePendingObjects();
    // Reads every placeholder, then integrates, until nothing is pending.
    void IntegrateAllPending();

    // Reads the object's data again from its file and awakes it (mode 3).
    // False (reported) when it is not stored in a file or its file no longer
    // holds it, or when its data cannot be read. Main thread.
    bool ReloadFromDisk(Object& object);

    // --- PersistentObjectStore ---------------------------------------------------------------
    Object* ReadObject(int32_t instanceID) override { return LoadObjectByID(instanceID); }
    Object* ReadObjectThreaded(int32_t instanceID) override { return GetObjectThreadSafe(instanceID); }
    Object* FindLoadedObjectThreaded(int32_t instanceID) override { return FindCompletedPendingObject(instanceID); }
    bool IsInstanceIDAvailable(int32_t instanceID) override;
    void MakeObjectUnpersistent(int32_t instanceID, MakeUnpersistentMode mode) override;
    int32_t GetInstanceIDFromPathAndFileID(const core::string& path, int64_t localFileID) override;
    void LoadObjects(const int32_t* instanceIDs, int count) override;
    int LoadFileCompletely(const core::string& path) override { return LoadWholeFileAndAwake(path) ? 0 : 1; }

    PersistentManager& GetManager() { return m_Manager; }

private:
    struct PendingObject
    {
        Object* object;
        const TypeTree* storedTree;
        bool loadRequested;
        bool completed;
        bool readChecked;
        bool readFailed;
        bool extracted;
    };
    using PendingTable = DenseHashMap<int32_t, PendingObject>;

    Object* ProduceObject(SerializedObjectFile& file, int fileIndex, int64_t pathID, int32_t instanceID);
    void PrepareScript(Object& component, int fileIndex, int64_t scriptPathID, int32_t scriptFileID);
    Object* AddPendingObject(SerializedObjectFile& file, int fileIndex, int64_t pathID, int32_t instanceID,
                             bool loadRequested);
    void ReadPendingObject(SerializedObjectFile& file, int fileIndex, int64_t pathID, int32_t instanceID,
                           Object& object, bool persistent);
    void CompletePendingObject(int32_t instanceID, const TypeTree* storedTree, bool checked, bool failed);
    Object* LoadPendingObject(int32_t instanceID);
    void LoadReferencedObjects();
    void ReadListedObject(SerializedObjectFile& file, int fileIndex, int64_t pathID, int32_t instanceID,
                          bool persistent, LoadProgress& progress);

    // Ids of the range a whole-file load reserved (main lock).
    bool AssignPreallocatedIDs(int fileIndex, const int64_t* pathIDs, int count, dynamic_array<int32_t>& ids);
    void ClearPreallocatedRange();
    bool IsInPreallocatedRange(int32_t instanceID) const;

    Object* TakeCompletedPendingObject(int32_t instanceID, bool& awake);
    void ExtractAllPending(AwakeFromLoadQueue& buckets);
    void TakeIntegrationBatch(AwakeFromLoadQueue& buckets);

    PersistentManager& m_Manager;
    PendingTable m_Pending;    // pending lock
    int32_t m_RangeFirst = 0;  // main lock; 0: no range
    int32_t m_RangeLast = 0;
};

// --- the global loader --------------------------------------------------------------------
// After InitPersistentManager: creates the loader over the global manager and
// installs it as the object model's persistent object store. Before
// CleanupPersistentManager: removes and destroys it. Main thread, no load
// running.
void InitPersistentObjectLoader();
void CleanupPersistentObjectLoader();
PersistentObjectLoader* GetPersistentObjectLoader();
