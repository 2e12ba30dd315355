// PersistentObjectLoader: producing and reading objects, the pending table,
// buckets, integration, reloading, the object store and the global loader.

#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/GameObjects/LoadingScriptSupport.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile/SerializedObjectFile.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace
{
// Set by InitPersistentObjectLoader and cleared by CleanupPersistentObjectLoader; null outside
// that span.
PersistentObjectLoader* s_Loader = nullptr;

// The pending table reserves -1 and -2 to mark empty and erased slots, so neither value can be the
// id of a pending object.
constexpr int32_t kPendingEmptyKey = -1;
constexpr int32_t kPendingDeletedKey = -2;
constexpr size_t kPendingInitialBuckets = 32;
// Only the first reservation for the list in LoadReferencedObjects, not a limit: a longer list
// grows past it.
constexpr size_t kReferencedBatchCapacity = 100;

const char* const kCouldNotProduceClass =
    "Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build even though "
    "it is needed. Try disabling 'Strip Engine Code' in Player Settings.";
const char* const kCouldNotProduceNullType = "Could not produce class with NULL type.";
const char* const kNotStoredOnDisk = "Trying to reload asset from disk that is not stored on disk";
const char* const kNotFoundOnDisk = "Trying to reload asset but can't find object on disk";

// The object as SerializedObjectFile::ReadObject sees it. It also learns
// whether the read stayed inside the object's stored bytes: a plain read
// must end exactly at their end, and no read may fail its stream.
class TrackedRead
{
public:
    explicit TrackedRead(Object& object) : m_Object(object) {}

    const TypeRecord* GetType() const { return m_Object.GetType(); }
    MemoryLabel GetMemoryLabel() const { return m_Object.GetMemoryLabel(); }
    void Reset() { m_Object.Reset(); }
    void SetIsPersistent(bool persistent) { m_Object.SetIsPersistent(persistent); }
    void SetHideFlags(int flags) { m_Object.SetHideFlags(flags); }

    template <class Backend>
    void VirtualTransfer(Backend& transfer)
    {
        // The transfer runs first and its reader is examined afterwards. A backend that matches
        // neither branch below leaves m_Failed at false.
        m_Object.VirtualTransfer(transfer);
        if constexpr (std::is_same_v<Backend, BinaryReadTransfer> || std::is_same_v<Backend, BinaryReadSwappedTransfer>)
        {
            const BlockCacheReader& reader = transfer.GetCacheReader();
            // Reading too little counts as failure just like reading too much: if an object has 40
            // stored bytes and the transfer stops after 36, the positions differ and the object is
            // treated as half-read.
            m_Failed = reader.HasFailed() || reader.GetPosition() != reader.GetEndPosition();
        }
        else if constexpr (std::is_same_v<Backend, CheckedReadTransfer>)
        {
            // The end position is not compared here, so a checked read that stops elsewhere still
            // passes as long as its stream has not failed.
            m_Failed = transfer.GetCacheReader().HasFailed();
        }
    }

    bool Failed() const { return m_Failed; }

private:
    Object& m_Object;
    bool m_Failed = false;
};

// Sets the manager's active read file for one read and puts the previous
// value back; the caller holds the main lock.
class ActiveReadFileScope
{
public:
    // The previous index is saved before the new one is set, so nested scopes unwind correctly:
    // with file 2 active, a scope for file 5 puts 2 back when it ends, and the outermost one puts
    // back whatever was there before, -1 when no read was active.
    ActiveReadFileScope(PersistentManager& manager, int fileIndex)
        : m_Manager(manager), m_Previous(manager.GetActiveReadFile())
    {
        m_Manager.SetActiveReadFile(fileIndex);
    }
    ~ActiveReadFileScope() { m_Manager.SetActiveReadFile(m_Previous); }
    ActiveReadFileScope(const ActiveReadFileScope&) = delete;
    ActiveReadFileScope& operator=(const ActiveReadFileScope&) = delete;

private:
    PersistentManager& m_Manager;
    int m_Previous;
};

// Tells whether an object can still be read from its file. The null test has to come first, since
// a record may have no open file, and a path id listed as destroyed counts as gone even while the
// file still holds its data.
bool IsReadable(const SerializedFileRecord& record, int64_t pathID)
{
    return record.file != nullptr && record.file->IsAvailable(pathID) && record.destroyedPathIDs.count(pathID) == 0;
}

// Picks the message by what is known of the class. A missing type starts as -1 and is replaced by
// the class id stored in the file's type list when the entry is found; if the id is still negative
// after that, the message without a number is used.
void ReportProduceFailure(const SerializedObjectFile& file, int64_t pathID, const TypeRecord* type)
{
    int32_t classID = type != nullptr ? type->classId : -1;
    if (classID < 0)
    {
        // A class this build does not know: its stored id still helps the user.
        if (const ObjectEntry* entry = file.FindObject(pathID))
            classID = file.GetTypes()[entry->typeIndex].classID;
    }
    if (classID >= 0)
        ErrorString(Format(kCouldNotProduceClass, classID));
    else
        ErrorString(kCouldNotProduceNullType);
}

// Names the class, path id and file of an object whose data was only partly read, and ties the
// message to its instance id. The type may be null, in which case the word "object" stands in for
// the class name.
void ReportReadFailure(const SerializedObjectFile& file, int64_t pathID, const Object& object)
{
    const TypeRecord* type = object.GetType();
    ErrorStringObject(Format("The %s with path id %lld in '%s' could not be read; it is not awoken.",
                             type != nullptr ? type->className : "object", (long long)pathID,
                             file.GetPathName().c_str()),
                      object.GetInstanceID());
}

// Wakes one object outside a batch, as LoadObjectByID and ReloadFromDisk need. The scope clears
// the script construction context for the length of the call. Callers let go of the main lock
// first.
void AwakeLoadedObject(Object& object)
{
    ScriptConstructionContextClearScope context;
    object.AwakeFromLoad(kAwakeFromStoredFile);
}

bool IsScriptComponentType(const TypeRecord* type)
{
    return type != nullptr && IsDerivedFrom(*type, *GetBuiltinType(BuiltinType::QuarnBehaviour));
}

bool IsScriptType(const Object& object)
{
    const TypeRecord* type = object.GetType();
    return type != nullptr && IsDerivedFrom(*type, *GetBuiltinType(BuiltinType::QuarnScript));
}
}  // namespace

PersistentObjectLoader::PersistentObjectLoader(PersistentManager& manager)
    : m_Manager(manager), m_Pending(kPendingInitialBuckets, kMemSerialization)
{
    // Both reserved keys are set before the first insert, since the table needs them to tell empty
    // and erased slots from used ones.
    m_Pending.set_empty_key(kPendingEmptyKey);
    m_Pending.set_deleted_key(kPendingDeletedKey);
}

PersistentObjectLoader::~PersistentObjectLoader()
{
    // Takes the pending lock from the manager, so the manager has to outlive the loader.
    Mutex::AutoLock lock(m_Manager.GetPendingLock());
    // Pending objects were never registered: the table is their only owner.
    for (auto& entry : m_Pending)
        DeleteObjectMemory(entry.second.object);
    m_Pending.clear();
}

// --- producing and reading -----------------------------------------------------------------

Object* PersistentObjectLoader::ProduceObject(SerializedObjectFile& file, int fileIndex, int64_t pathID,
                                              int32_t instanceID)
{
    const TypeRecord* type = nullptr;
    LocalSerializedObjectIdentifier script;
    MemoryLabel label = kMemBaseObject;
    // No produce data means there is nothing to build, and this returns null without a message; a
    // class that cannot be produced is reported further down.
    if (!file.GetProduceData(pathID, type, script, label))
        return nullptr;
    // With registration deferred, the new object cannot be found by id yet. AddPendingObject has
    // to enter it in the pending table, which owns it until it is registered.
    Object* object = Object::Produce(type, instanceID, label, ObjectCreationMode::DeferRegistration);
    if (object == nullptr)
    {
        ReportProduceFailure(file, pathID, type);
        return nullptr;
    }
    // The script is attached before any data is read into the component. A local identifier of 0
    // means that the component names no script.
    if (IsScriptComponentType(type) && script.localIdentifierInFile != 0)
        PrepareScript(*object, fileIndex, script.localIdentifierInFile, script.localSerializedFileIndex);
    return object;
}

// Resolves the component's stored script reference to an instance id and hands over the script
// object if it is in memory. It only looks the script up and never reads it from its file.
void PersistentObjectLoader::PrepareScript(Object& component, int fileIndex, int64_t scriptPathID, int32_t scriptFileID)
{
    int32_t scriptID = 0;
    {
        // The reference consists of a file index and a path id as stored in this file, so this
        // file is made active while they are translated.
        ActiveReadFileScope active(m_Manager, fileIndex);
        scriptID = m_Manager.LocalIdentifierToInstanceID(scriptFileID, scriptPathID);
    }
    // A script from the same load may still be pending and so not registered, which is why the
    // pending table is asked before the registry.
    Object* script = FindPendingObject(scriptID);
    if (script == nullptr && scriptID != 0)
        script = InstanceIDToObjectThreadSafe(scriptID, kLookupLoadedOnly);
    // When the script is not in memory, or the id names something that is not a script, the
    // component still gets the id, with a null script.
    PrepareScriptComponent(component, scriptID, script != nullptr && IsScriptType(*script) ? script : nullptr);
}

Object* PersistentObjectLoader::AddPendingObject(SerializedObjectFile& file, int fileIndex, int64_t pathID,
                                                 int32_t instanceID, bool loadRequested)
{
    // The lock is held from the lookup to the insert, so two threads asking for one id cannot both
    // produce an object. PrepareScript takes the same lock again further down the call, so it must
    // be a lock that its holder can take again.
    Mutex::AutoLock lock(m_Manager.GetPendingLock());
    auto found = m_Pending.find(instanceID);
    if (found != m_Pending.end())
    {
        // A request can turn a placeholder into an object to be read, but a later call with false
        // never takes that back.
        found->second.loadRequested |= loadRequested;
        return found->second.object;
    }
    Object* object = ProduceObject(file, fileIndex, pathID, instanceID);
    // A failed production leaves no entry, so the next call for the same id tries again.
    if (object != nullptr)
        m_Pending.insert(instanceID, PendingObject{object, nullptr, loadRequested, false, false, false, false});
    return object;
}

// Reads the stored data into an object that is already in the pending table, runs its threaded
// after-read hook and marks the entry completed. The caller holds the main lock, which the active
// read file depends on.
void PersistentObjectLoader::ReadPendingObject(SerializedObjectFile& file, int fileIndex, int64_t pathID,
                                               int32_t instanceID, Object& object, bool persistent)
{
    TrackedRead tracked(object);
    const TypeTree* storedTree = nullptr;
    bool checked = false;
    {
        ActiveReadFileScope active(m_Manager, fileIndex);
        file.ReadObject(pathID, kReadForPersistentManager, persistent, &storedTree, &checked, tracked);
    }
    // A half-read object gets no after-read hook either: nothing runs on it.
    if (tracked.Failed())
        ReportReadFailure(file, pathID, object);
    else
        object.AwakeFromLoadThreaded();
    // Comes last on purpose: once the entry is completed, the main thread may take the object and
    // wake it, so the read and the hook must be over by then.
    CompletePendingObject(instanceID, storedTree, checked, tracked.Failed());
}

void PersistentObjectLoader::CompletePendingObject(int32_t instanceID, const TypeTree* storedTree, bool checked,
                                                   bool failed)
{
    Mutex::AutoLock lock(m_Manager.GetPendingLock());
    auto found = m_Pending.find(instanceID);
    // The entry may have left the table in the meantime, and then there is nothing to mark.
    if (found == m_Pending.end())
        return;
    found->second.storedTree = storedTree;
    found->second.readChecked = checked;
    found->second.readFailed = failed;
    // Set here as well for a placeholder that is completed without a read; otherwise
    // LoadReferencedObjects would list it again on each pass and never end.
    found->second.loadRequested = true;
    found->second.completed = true;
}

// Makes sure that the object of an id has been requested and read, and answers it, or null when it
// has no readable data and no placeholder. Callers hold the main lock.
Object* PersistentObjectLoader::LoadPendingObject(int32_t instanceID)
{
    {
        Mutex::AutoLock lock(m_Manager.GetPendingLock());
        auto found = m_Pending.find(instanceID);
        // An object already requested is answered as it is, even while its own read is still
        // running. This ends reference cycles: if A refers to B and B to A, the second request for
        // A returns here.
        if (found != m_Pending.end() && found->second.loadRequested)
            return found->second.object;
    }
    FileAndPathID pair;
    SerializedFileRecord* record = nullptr;
    if (m_Manager.GetInstanceIDRemapper().LookupInstanceID(instanceID, pair))
        record = &m_Manager.GetSerializedFile(pair.serializedFileIndex);
    if (record == nullptr || !IsReadable(*record, pair.pathID))
    {
        // A placeholder of an object its file no longer holds can never be
        // read: it is completed as failed, so that it leaves the table.
        if (Object* placeholder = FindPendingObject(instanceID))
        {
            ErrorStringObject(Format("The object with instance id %d is no longer stored in its file; it is kept "
                                     "without its data and is not awoken.",
                                     instanceID),
                              instanceID);
            CompletePendingObject(instanceID, nullptr, false, true);
            return placeholder;
        }
        return nullptr;
    }
    // For a placeholder this finds the existing entry and marks it requested, so references
    // already handed out keep pointing at the object that is now filled.
    Object* object = AddPendingObject(*record->file, pair.serializedFileIndex, pair.pathID, instanceID, true);
    if (object != nullptr)
        ReadPendingObject(*record->file, pair.serializedFileIndex, pair.pathID, instanceID, *object,
                          !IsInPreallocatedRange(instanceID));
    return object;
}

// Tells whether an id belongs to the range of a preallocating load in progress. Both ends are
// included, and a first id of 0 means that there is no range. Objects in the range are read as not
// persistent.
bool PersistentObjectLoader::IsInPreallocatedRange(int32_t instanceID) const
{
    return m_RangeFirst != 0 && instanceID >= m_RangeFirst && instanceID <= m_RangeLast;
}

void PersistentObjectLoader::LoadReferencedObjects()
{
    // The ids are copied out under the lock and read after it is released, because reading adds
    // new placeholders to the table and would disturb a walk over it.
    dynamic_array<int32_t> placeholders(kMemTempAlloc);
    placeholders.reserve(kReferencedBatchCapacity);
    for (;;)
    {
        placeholders.clear();
        {
            Mutex::AutoLock lock(m_Manager.GetPendingLock());
            for (const auto& entry : m_Pending)
            {
                if (!entry.second.loadRequested)
                    placeholders.push_back(entry.first);
            }
        }
        if (placeholders.empty())
            return;
        // Every pass requests each listed placeholder (or completes it as
        // failed), so the loop ends when reading stops finding new ones.
        for (int32_t instanceID : placeholders)
            LoadPendingObject(instanceID);
    }
}

void PersistentObjectLoader::ReadListedObject(SerializedObjectFile& file, int fileIndex, int64_t pathID,
                                              int32_t instanceID, bool persistent, LoadProgress& progress)
{
    Object* object = AddPendingObject(file, fileIndex, pathID, instanceID, true);
    // An object whose class cannot be produced is skipped without notifying the progress
    // callbacks, and the load goes on.
    if (object == nullptr)
        return;
    ReadPendingObject(file, fileIndex, pathID, instanceID, *object, persistent);
    progress.NotifyRead(*object);
}

// --- entries ---------------------------------------------------------------------------------

Object* PersistentObjectLoader::GetObjectThreadSafe(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    {
        // The registry and the table are asked in one hold of the lock. Registration removes an id
        // from the table and makes it live in one hold too, so this thread cannot miss an object
        // that is moving from one to the other.
        Mutex::AutoLock lock(m_Manager.GetPendingLock());
        if (Object* live = InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly))
            return live;
        auto found = m_Pending.find(instanceID);
        if (found != m_Pending.end())
            return found->second.object;
    }
    // The pending lock is let go first: the main lock comes before it.
    Mutex::AutoLock lock(m_Manager.GetMainLock());
    FileAndPathID pair;
    if (!m_Manager.GetInstanceIDRemapper().LookupInstanceID(instanceID, pair))
        return nullptr;
    SerializedFileRecord& record = m_Manager.GetSerializedFile(pair.serializedFileIndex);
    if (!IsReadable(record, pair.pathID))
        return nullptr;
    // Only a placeholder is produced, with no data read, so following a reference in the middle of
    // a read does not start another read. LoadReferencedObjects fills it later.
    return AddPendingObject(*record.file, pair.serializedFileIndex, pair.pathID, instanceID, false);
}

// Loads one object together with everything it references, registers the batch and wakes it.
// Reading happens under the main lock and waking after it is released, so awake calls run without
// this function holding the lock. Zero and negative ids answer null.
Object* PersistentObjectLoader::LoadObjectByID(int32_t instanceID)
{
    ASSERT_MAIN_THREAD();
    if (instanceID <= 0)
        return nullptr;
    bool awake = false;
    // Completed objects of a running load are taken without waiting for it.
    if (Object* object = TakeCompletedPendingObject(instanceID, awake))
    {
        if (awake)
            AwakeLoadedObject(*object);
        // The id is looked up again instead of returning the pointer, since the awake call may
        // have destroyed the object.
        return InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly);
    }

    AwakeFromLoadQueue batch(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_Manager.GetMainLock());
        // The main lock is held here, so a set file index means that this thread is already inside
        // a read; a nested load is refused.
        if (m_Manager.GetActiveReadFile() != -1)
        {
            ErrorString(kRecursiveSerializationMessage);
            return nullptr;
        }
        // The load this thread waited for may have completed it.
        Object* object = TakeCompletedPendingObject(instanceID, awake);
        if (object == nullptr)
        {
            if (LoadPendingObject(instanceID) == nullptr)
                return nullptr;
            // The references are read before the batch is taken, so the requested object and what
            // it points to are registered together.
            LoadReferencedObjects();
            TakeIntegrationBatch(batch);
        }
    }
    // Set only when the second TakeCompletedPendingObject call found the object; the batch is
    // empty in that case and waking it does nothing.
    if (awake)
    {
        if (Object* object = InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly))
            AwakeLoadedObject(*object);
    }
    batch.AwakeInInstanceIDOrder();
    IntegrateAllPending();
    // An awake call may have destroyed it.
    return InstanceIDToObjectThreadSafe(instanceID, kLookupLoadedOnly);
}

// Reads the listed objects of a file, or all of them when count is negative, and leaves them
// pending; registering and waking is up to the caller. It answers false when the file cannot be
// opened or no id range can be had, while single unreadable objects are skipped.
bool PersistentObjectLoader::LoadWholeFile(const core::string& path, const int64_t* pathIDs, int count,
                                           dynamic_array<int32_t>* instanceIDs, bool preallocate,
                                           LoadProgress& progress)
{
    Mutex::AutoLock lock(m_Manager.GetMainLock());
    const int index = m_Manager.FindOrAddPathIndex(path, true);
    if (index < 0)
        return false;
    SerializedFileRecord& record = m_Manager.GetSerializedFile(index);
    if (record.file == nullptr)
        return false;
    // Reads below may open other files and close none: the file stays.
    SerializedObjectFile& file = *record.file;

    dynamic_array<int64_t> allPathIDs(kMemTempAlloc);
    // Only a whole-file load adds to the total here; a caller that passes its own list has to
    // count those items itself.
    if (count < 0)
    {
        m_Manager.GetAllFileIDs(path, allPathIDs);
        pathIDs = allPathIDs.data();
        count = int(allPathIDs.size());
        progress.totalItems += float(count);
    }
    dynamic_array<int32_t> localIDs(kMemTempAlloc);
    dynamic_array<int32_t>& ids = instanceIDs != nullptr ? *instanceIDs : localIDs;
    ids.clear();
    // An id of 0 means that the entry is to be skipped, so the list starts out with nothing to
    // read.
    ids.resize_initialized(size_t(count), 0);

    if (preallocate)
    {
        if (!AssignPreallocatedIDs(index, pathIDs, count, ids))
            return false;
    }
    else
    {
        InstanceIDRemapper& remapper = m_Manager.GetInstanceIDRemapper();
        for (int k = 0; k < count; ++k)
            ids[k] = remapper.GetOrAllocateInstanceID(FileAndPathID(index, pathIDs[k]));
        // Ids already live or pending become 0, also in the caller's list. A placeholder left by
        // an earlier reference is among them and is read by LoadReferencedObjects below.
        FilterLoadedIDs(ids.data(), count);
    }

    for (int k = 0; k < count; ++k)
    {
        progress.Step();
        if (ids[k] != 0 && IsReadable(record, pathIDs[k]))
            ReadListedObject(file, index, pathIDs[k], ids[k], !preallocate, progress);
    }
    LoadReferencedObjects();
    // The range is dropped only after the references are read, because LoadPendingObject still
    // uses it to decide whether an object is persistent.
    if (preallocate)
        ClearPreallocatedRange();
    return true;
}

// Gives each listed object an id at a fixed distance from the start of a reserved range. With a
// first id of 100 and path ids 1 and 3, the range is 100 to 106 and the ids are 102 and 106.
bool PersistentObjectLoader::AssignPreallocatedIDs(int fileIndex, const int64_t* pathIDs, int count,
                                                   dynamic_array<int32_t>& ids)
{
    int64_t highest = 0;
    for (int k = 0; k < count; ++k)
        highest = std::max(highest, pathIDs[k]);
    // Without a positive path id nothing is reserved and the ids stay 0, which counts as success
    // with nothing to read.
    if (highest <= 0)
        return true;
    const int32_t first = m_Manager.GetInstanceIDRemapper().PreallocateRange(fileIndex, highest);
    if (first == 0)
        return false;  // the remapper reported it
    m_RangeFirst = first;
    m_RangeLast = int32_t(first + 2 * highest);
    for (int k = 0; k < count; ++k)
        ids[k] = pathIDs[k] > 0 ? int32_t(first + 2 * pathIDs[k]) : 0;
    return true;
}

void PersistentObjectLoader::ClearPreallocatedRange()
{
    m_Manager.GetInstanceIDRemapper().ClearRange();
    m_RangeFirst = 0;
    m_RangeLast = 0;
}

// Loads a whole file, registers its objects and wakes them. The main lock covers both the load and
// the taking of the batch and is taken again inside LoadWholeFile, so it must be a lock that its
// holder can take again.
bool PersistentObjectLoader::LoadWholeFileAndAwake(const core::string& path)
{
    LoadProgress progress;
    AwakeFromLoadQueue batch(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_Manager.GetMainLock());
        if (!LoadWholeFile(path, nullptr, -1, nullptr, false, progress))
            return false;
        TakeIntegrationBatch(batch);
    }
    batch.AwakeInInstanceIDOrder();
    // Awake calls can ask for objects that were not part of the load; they are read and woken
    // here.
    IntegrateAllPending();
    return true;
}

void PersistentObjectLoader::LoadObjects(const int32_t* instanceIDs, int count, LoadProgress& progress)
{
    if (count <= 0)
        return;
    Mutex::AutoLock lock(m_Manager.GetMainLock());
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // Works on a copy, because FilterLoadedIDs writes zeros into the list and the caller's array
    // must stay as it was.
    ids.assign(instanceIDs, instanceIDs + count);
    FilterLoadedIDs(ids.data(), count);
    InstanceIDRemapper& remapper = m_Manager.GetInstanceIDRemapper();
    for (int32_t instanceID : ids)
    {
        progress.Step();
        FileAndPathID pair;
        // Skips entries that were filtered out and ids that no file is known for; the step above
        // still counts them, so the progress reaches its end.
        if (instanceID == 0 || !remapper.LookupInstanceID(instanceID, pair))
            continue;
        SerializedFileRecord& record = m_Manager.GetSerializedFile(pair.serializedFileIndex);
        if (IsReadable(record, pair.pathID))
            ReadListedObject(*record.file, pair.serializedFileIndex, pair.pathID, instanceID,
                             !IsInPreallocatedRange(instanceID), progress);
    }
    LoadReferencedObjects();
}

// --- the pending table -----------------------------------------------------------------------

Object* PersistentObjectLoader::FindPendingObject(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Manager.GetPendingLock());
    auto found = m_Pending.find(instanceID);
    return found != m_Pending.end() ? found->second.object : nullptr;
}

// Unlike FindPendingObject, this answers null for placeholders and for objects whose read has not
// finished.
Object* PersistentObjectLoader::FindCompletedPendingObject(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Manager.GetPendingLock());
    auto found = m_Pending.find(instanceID);
    return found != m_Pending.end() && found->second.completed ? found->second.object : nullptr;
}

// Overwrites with 0 each id that needs no new read, keeping the positions, so callers can go on
// pairing the list with their path ids. For example, 7, 8, 9 with 8 already live becomes 7, 0, 9.
void PersistentObjectLoader::FilterLoadedIDs(int32_t* instanceIDs, int count)
{
    Mutex::AutoLock lock(m_Manager.GetPendingLock());
    for (int i = 0; i < count; ++i)
    {
        const int32_t id = instanceIDs[i];
        if (id != 0 && (m_Pending.contains(id) || InstanceIDToObjectThreadSafe(id, kLookupLoadedOnly) != nullptr))
            instanceIDs[i] = 0;
    }
}

size_t PersistentObjectLoader::GetPendingCount()
{
    Mutex::AutoLock lock(m_Manager.GetPendingLock());
    return m_Pending.size();
}

// Takes one finished object out of the table and registers it, without waiting for the main lock.
// The awake flag tells the caller whether to wake it and is written only when an object is
// returned.
Object* PersistentObjectLoader::TakeCompletedPendingObject(int32_t instanceID, bool& awake)
{
    Mutex::AutoLock lock(m_Manager.GetPendingLock());
    auto found = m_Pending.find(instanceID);
    if (found == m_Pending.end() || !found->second.completed)
        return nullptr;
    // Copied before the erase, since the iterator no longer gives access to the entry afterwards.
    const PendingObject entry = found->second;
    m_Pending.erase(found);
    {
        // The registry lock is taken inside the pending lock, the same order as elsewhere here;
        // the reverse order could deadlock.
        ObjectRegistryLock registry;
        Object::RegisterLoadedObjectNoLock(entry.object);
    }
    // An extracted object is awoken with its batch.
    awake = !entry.extracted && !entry.readFailed;
    return entry.object;
}

// --- buckets ---------------------------------------------------------------------------------

void PersistentObjectLoader::ListPendingInAwakeOrder(dynamic_array<int32_t>& instanceIDs)
{
    // This queue serves only to sort the ids. Nothing is marked as extracted, and objects not yet
    // read are listed too.
    AwakeFromLoadQueue buckets(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_Manager.GetPendingLock());
        for (const auto& entry : m_Pending)
        {
            if (!entry.second.extracted)
                buckets.Add(*entry.second.object);
        }
    }
    buckets.AppendInstanceIDs(instanceIDs);
}

void PersistentObjectLoader::ExtractPendingObjects(const int32_t* instanceIDs, int count, AwakeFromLoadQueue& buckets)
{
    Mutex::AutoLock lock(m_Manager.GetPendingLock());
    for (int i = 0; i < count; ++i)
    {
        auto found = m_Pending.find(instanceIDs[i]);
        // Unread placeholders stay: they are read before their load returns.
        if (found == m_Pending.end() || found->second.extracted || !found->second.completed)
            continue;
        // The mark keeps a second extraction from putting the object in another batch. The entry
        // itself stays in the table until RegisterBucketObjects, so lookups by id still find the
        // object.
        found->second.extracted = true;
        buckets.Add(*found->second.object, !found->second.readFailed);
    }
}

void PersistentObjectLoader::ExtractAllPending(AwakeFromLoadQueue& buckets)
{
    Mutex::AutoLock lock(m_Manager.GetPendingLock());
    for (auto& entry : m_Pending)
    {
        if (entry.second.extracted || !entry.second.completed)
            continue;
        entry.second.extracted = true;
        // A half-read object goes into the batch with false, so that it is registered and
        // references to it resolve, but it is not awoken.
        buckets.Add(*entry.second.object, !entry.second.readFailed);
    }
}

void PersistentObjectLoader::RegisterBucketObjects(AwakeFromLoadQueue& buckets)
{
    // Pending, then registry: an id leaves the table in the same hold of the
    // pending lock that makes it live.
    Mutex::AutoLock lock(m_Manager.GetPendingLock());
    buckets.RegisterObjects();
    for (int b = 0; b < kAwakeGroupCount; ++b)
    {
        for (const AwakeFromLoadQueue::Item& entry : buckets.GetGroup(b))
        {
            auto found = m_Pending.find(entry.instanceID);
            // The object is compared as well as the id, so an entry that holds a different object
            // under the same id is left alone.
            if (found != m_Pending.end() && found->second.object == entry.object)
                m_Pending.erase(found);
        }
    }
    if (m_Pending.empty())
        m_Pending.clear();
}

// Extracts and registers all completed objects in one step. The outer hold of the pending lock
// covers both calls, so no other thread can see an object extracted but not yet registered; both
// calls take the lock again themselves.
void PersistentObjectLoader::TakeIntegrationBatch(AwakeFromLoadQueue& buckets)
{
    Mutex::AutoLock lock(m_Manager.GetPendingLock());
    ExtractAllPending(buckets);
    RegisterBucketObjects(buckets);
}

// --- integration -----------------------------------------------------------------------------

void PersistentObjectLoader::AwakePendingObjects()
{
    // Wakes only what has been read already. Unlike IntegrateAllPending, this makes a single pass,
    // takes no main lock and leaves unread placeholders in the table.
    AwakeFromLoadQueue batch(kMemTempAlloc);
    TakeIntegrationBatch(batch);
    batch.AwakeInInstanceIDOrder();
}

void PersistentObjectLoader::IntegrateAllPending()
{
    // One pass is not always enough: if waking A asks for B, B becomes a placeholder, which the
    // next pass reads and wakes. The loop ends with the first pass that yields an empty batch.
    for (;;)
    {
        AwakeFromLoadQueue batch(kMemTempAlloc);
        {
            Mutex::AutoLock lock(m_Manager.GetMainLock());
            LoadReferencedObjects();
            TakeIntegrationBatch(batch);
        }
        if (batch.IsEmpty())
            return;
        // Runs after the block above has released the main lock, so another thread can load while
        // these awake calls are running.
        batch.AwakeInInstanceIDOrder();
    }
}

// --- reloading -------------------------------------------------------------------------------

bool PersistentObjectLoader::ReloadFromDisk(Object& object)
{
    const int32_t instanceID = object.GetInstanceID();
    bool failed = false;
    {
        Mutex::AutoLock lock(m_Manager.GetMainLock());
        if (m_Manager.GetActiveReadFile() != -1)
        {
            ErrorString(kRecursiveSerializationMessage);
            return false;
        }
        FileAndPathID pair;
        if (!m_Manager.GetInstanceIDRemapper().LookupInstanceID(instanceID, pair))
        {
            ErrorStringObject(kNotStoredOnDisk, instanceID);
            return false;
        }
        SerializedFileRecord& record = m_Manager.GetSerializedFile(pair.serializedFileIndex);
        if (!IsReadable(record, pair.pathID))
        {
            ErrorStringObject(kNotFoundOnDisk, instanceID);
            return false;
        }
        // The data is read straight into the live object, so no pending entry is made and no
        // stored type tree is asked for.
        TrackedRead tracked(object);
        {
            ActiveReadFileScope active(m_Manager, pair.serializedFileIndex);
            record.file->ReadObject(pair.pathID, kReadForPersistentManager, true, nullptr, nullptr, tracked);
        }
        failed = tracked.Failed();
        if (failed)
            ReportReadFailure(*record.file, pair.pathID, object);
        else
            object.AwakeFromLoadThreaded();
    }
    // An object whose read failed gets neither the threaded hook nor this call, but what it
    // references is still integrated below, and the result is false.
    if (!failed)
        AwakeLoadedObject(object);
    // What the new data references is read and integrated as well.
    IntegrateAllPending();
    return !failed;
}

// --- the object store ------------------------------------------------------------------------

bool PersistentObjectLoader::IsInstanceIDAvailable(int32_t instanceID)
{
    return m_Manager.IsObjectAvailable(instanceID);
}

void PersistentObjectLoader::MakeObjectUnpersistent(int32_t instanceID, MakeUnpersistentMode mode)
{
    m_Manager.MakeObjectUnpersistent(instanceID, mode);
}

int32_t PersistentObjectLoader::GetInstanceIDFromPathAndFileID(const core::string& path, int64_t localFileID)
{
    return m_Manager.GetInstanceIDFromPathAndFileID(path, localFileID);
}

void PersistentObjectLoader::LoadObjects(const int32_t* instanceIDs, int count)
{
    // The caller wants no progress, so a record without a target or callbacks takes the steps.
    LoadProgress progress;
    LoadObjects(instanceIDs, count, progress);
}

// --- the global loader ---------------------------------------------------------------------

void InitPersistentObjectLoader()
{
    AssertMsg(GetPersistentManager() != nullptr,
              "InitPersistentObjectLoader needs the persistent manager: call InitPersistentManager first.");
    AssertMsg(s_Loader == nullptr, "InitPersistentObjectLoader: the loader exists already.");
    // Tests the asserted conditions once more, so that a build that continues past a failed assert
    // neither dereferences a null manager nor replaces the existing loader.
    if (GetPersistentManager() == nullptr || s_Loader != nullptr)
        return;
    s_Loader = OMBRA_NEW(PersistentObjectLoader, kMemManager)(*GetPersistentManager());
    // The loader is published as the object store only once it is fully constructed.
    SetPersistentObjectStore(s_Loader);
}

// Deletes the global loader along with the objects still pending in it, and does nothing when
// there is none. It has to run while the persistent manager still exists, because the loader's
// destructor takes the manager's pending lock.
void CleanupPersistentObjectLoader()
{
    if (s_Loader == nullptr)
        return;
    // The store is unhooked before the loader is deleted, so it never points at freed memory; a
    // different store set in the meantime is left in place.
    if (GetPersistentObjectStore() == s_Loader)
        SetPersistentObjectStore(nullptr);
    OMBRA_DELETE(s_Loader, kMemManager);
    s_Loader = nullptr;
}

PersistentObjectLoader* GetPersistentObjectLoader()
{
    return s_Loader;
}
