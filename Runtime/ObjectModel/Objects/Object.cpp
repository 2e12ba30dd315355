/*
 * Keeps one process-wide table from instance id to live object, and carries objects through
 * creation, registration, lookup and destruction around it. Production ends in InsertIntoMap
 * unless registration is deferred, and the destroy sequence ends the entry through EraseFromMap.
 * Lookups try the table first in most paths and turn to the persistent object store for ids it
 * does not hold. The table, the id counter, the call-restriction word and the playing flag are
 * shared by the whole process. StaticInitialize has to run before the first registration, and
 * objects have to be destroyed before StaticDestroy.
 */
#include "Runtime/ObjectModel/Objects/Object.h"

#include <algorithm>
#include <atomic>

#include "Runtime/CoreServices/Containers/DenseHashMap.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

// Index: the registry's state, Object members, registration, lookups,
// destruction, call restrictions, start-up.

OMBRA_BIND_ABSTRACT_OBJECT_CLASS(Object, nullptr, nullptr, nullptr);
OMBRA_BIND_ABSTRACT_OBJECT_CLASS(EditorExtension, nullptr, nullptr, nullptr);

namespace
{
using InstanceIDMap = DenseHashMap<int32_t, Object*>;

constexpr size_t kInstanceIDMapBuckets = 131072;
// The map reserves these two keys for its own bucket marks, so neither can be the id of an object.
constexpr int32_t kEmptyInstanceID = -1;
constexpr int32_t kDeletedInstanceID = -2;
// The step is subtracted before an id is handed out, so the first run-time id is -10 - 2 = -12,
// then -14. Counting down from there keeps clear of 0 and of the reserved keys -1 and -2.
constexpr int64_t kFirstRuntimeCounter = -10;
constexpr int32_t kRuntimeIDStep = 2;

InstanceIDMap* s_InstanceIDMap = nullptr;
std::atomic<int64_t> s_RuntimeIDCounter{kFirstRuntimeCounter};
std::atomic<uint32_t> s_CallRestrictions{kCallRestrictionNone};
std::atomic<bool> s_WorldPlaying{true};

Mutex& RegistryMutex()
{
    // Constructed on first use, whichever static constructor that is, and
    // destroyed at process exit.
    static Mutex s_Mutex;
    return s_Mutex;
}

// Looks only at the table: it never loads and takes no lock itself. Before StaticInitialize and
// after StaticDestroy the answer is null for every id.
Object* FindLive(int32_t instanceID)
{
    if (s_InstanceIDMap == nullptr)
        return nullptr;
    auto found = s_InstanceIDMap->find(instanceID);
    return found != s_InstanceIDMap->end() ? found->second : nullptr;
}

bool IsStorableID(int32_t instanceID)
{
    return instanceID != kEmptyInstanceID && instanceID != kDeletedInstanceID;
}

// Takes no lock; callers hold it. The object must already carry its final id, because the id is
// the key.
void InsertIntoMap(Object* object)
{
    AssertMsg(s_InstanceIDMap != nullptr,
              "Objects are registered before Object::StaticInitialize made the instance-id map.");
    if (s_InstanceIDMap == nullptr)
        return;
    const int32_t id = object->GetInstanceID();
    if (id == 0 || !IsStorableID(id))
    {
        ReportFormat(kModeError, 0, "Object of class %s cannot be registered with instance id %d.",
                     object->GetType()->className, id);
        return;
    }
    // An insert never replaces an entry. Registering the same object twice is silent, while a
    // second object with a taken id is reported and stays out of the table, with its id unchanged.
    auto inserted = s_InstanceIDMap->insert(id, object);
    if (!inserted.second && inserted.first->second != object)
    {
        ReportFormat(kModeError, 0, "Instance id %d is already taken by a live object; the %s is not registered.", id,
                     object->GetType()->className);
    }
}

void EraseFromMap(Object* object)
{
    if (s_InstanceIDMap == nullptr || object->GetInstanceID() == 0)
        return;
    auto found = s_InstanceIDMap->find(object->GetInstanceID());
    // Only this object's own entry: an unregistered object may share its id
    // with nothing, or (deferred) with the entry of another object.
    if (found != s_InstanceIDMap->end() && found->second == object)
        s_InstanceIDMap->erase(found);
}

// With a store, the store does the work, even for an id that has no live object. Without one, only
// the flag of a live object can be cleared.
void MakeUnpersistent(int32_t instanceID, MakeUnpersistentMode mode)
{
    if (PersistentObjectStore* store = GetPersistentObjectStore())
    {
        store->MakeObjectUnpersistent(instanceID, mode);
        return;
    }
    if (Object* object = FindLive(instanceID))
        object->SetIsPersistent(false);
}

// Walks the whole table, so the cost grows with all live objects, not with the matches. The
// visitor must not register or destroy objects, since that would change the table under the
// iteration.
template <class Visit>
void ForEachDerivedObject(const TypeRecord& type, Visit visit)
{
    if (s_InstanceIDMap == nullptr)
        return;
    for (const auto& bucket : *s_InstanceIDMap)
    {
        Object* object = bucket.second;
        if (object != nullptr && object->IsDerivedFrom(type))
            visit(object);
    }
}
}  // namespace

// --- Object --------------------------------------------------------------------

Object::Object(MemoryLabel label)
    : m_InstanceID(0), m_Flags((uint32_t(label) & kMemoryLabelMask) | (kUnsetTypeIndex << kTypeIndexShift)),
      m_EventList(nullptr)
{
    AssertMsg(uint32_t(label) <= kMemoryLabelMask,
              "An object's memory label must fit in 11 bits; use a built-in or custom label.");
}

Object::~Object()
{
    // Only reached through the destroy sequence (which released the events)
    // or DeleteObjectMemory; a leftover list would leak its nodes.
    ReleaseEvents();
}

void Object::SetHideFlags(int flags)
{
    // Clears the old seven bits, then puts in the new ones; higher bits of the argument are
    // dropped. For example, 0x85 is stored as 0x05, which sets bits 13 and 15 of the word.
    m_Flags =
        (m_Flags & ~(kHideFlagsMask << kHideFlagsShift)) | ((uint32_t(flags) & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    m_Flags = persistent ? (m_Flags | kPersistentBit) : (m_Flags & ~kPersistentBit);
}

void Object::SetCachedScriptingObject(ScriptingObjectPtr object)
{
    if (object != nullptr)
    {
        m_ScriptingObject.Acquire(object, kGCHandleStrong);
        return;
    }
    // Without a handle there is no twin to unlink, so a repeated null call does nothing.
    if (!m_ScriptingObject.HasHandle())
        return;
    // The twin stays behind in managed memory; unlinked, it compares equal to null.
    if (ScriptingObjectPtr twin = m_ScriptingObject.Resolve())
        ScriptingObjectSetNativeAddress(twin, nullptr);
    // Released last, because Resolve above needs the handle to reach the twin.
    m_ScriptingObject.ReleaseAndClear();
}

// Copies the class's number into the top 11 bits so that IsDerivedFrom needs no virtual call.
// Index 5 becomes 5 << 21 = 0xA00000, and the lower 21 bits keep label, hide flags and
// persistence.
void Object::StoreTypeIndex()
{
    const TypeRecord* type = GetType();
    uint32_t index = type != nullptr && type->IsNumbered() ? type->typeIndex : kUnsetTypeIndex;
    AssertMsg(index < kUnsetTypeIndex,
              "Object registered before TypeRegistry::InitializeTypeIndices numbered its class.");
    m_Flags = (m_Flags & ~(kUnsetTypeIndex << kTypeIndexShift)) | ((index & kUnsetTypeIndex) << kTypeIndexShift);
}

// --- creation and registration ----------------------------------------------------

Object* Object::Produce(const TypeRecord* type, int32_t instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    if (type == nullptr || type->factory == nullptr || type->isAbstract)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    // Id 0 asks for a run-time id, and such an object enters the table at once even with
    // DeferRegistration. Only a given id can be left unregistered.
    if (instanceID == 0)
    {
        if (mode == ObjectCreationMode::RegisterNoLock)
            AssignNewInstanceIDNoLock(object);
        else
            AssignNewInstanceID(object);
        return object;
    }

    // Id and type index are stored before registration: the id is the map key, and type searches
    // read the index of every registered object.
    object->m_InstanceID = instanceID;
    object->StoreTypeIndex();
    if (mode == ObjectCreationMode::Register)
        RegisterInstanceID(object);
    else if (mode == ObjectCreationMode::RegisterNoLock)
        RegisterInstanceIDNoLock(object);
    return object;
}

int32_t Object::NextRuntimeInstanceID()
{
    // fetch_sub returns the value before the subtraction, so the step is taken off once more to
    // get this call's own id. Being atomic, two threads cannot draw the same counter value, even
    // without the registry lock.
    return int32_t(s_RuntimeIDCounter.fetch_sub(kRuntimeIDStep) - kRuntimeIDStep);
}

Object* Object::AssignNewInstanceID(Object* object)
{
    ObjectRegistryLock lock;
    return AssignNewInstanceIDNoLock(object);
}

Object* Object::AssignNewInstanceIDNoLock(Object* object)
{
    object->m_InstanceID = NextRuntimeInstanceID();
    object->StoreTypeIndex();
    InsertIntoMap(object);
    return object;
}

void Object::RegisterInstanceID(Object* object)
{
    ObjectRegistryLock lock;
    RegisterInstanceIDNoLock(object);
}

// Expects the id and the type index to be in place already; RegisterLoadedObjectNoLock is the
// variant that stores the index itself.
void Object::RegisterInstanceIDNoLock(Object* object)
{
    InsertIntoMap(object);
}

void Object::RegisterLoadedObjectNoLock(Object* object)
{
    object->StoreTypeIndex();
    InsertIntoMap(object);
}

void Object::FindAllDerivedObjectIDs(const TypeRecord& type, dynamic_array<int32_t>& out, bool sort)
{
    // Entries already in the array stay first and untouched; only the appended part is sorted.
    // With 9 in the array and -12 and -14 found, the sorted result is 9, -14, -12.
    const size_t first = out.size();
    ForEachDerivedObject(type, [&](Object* object) { out.push_back(object->GetInstanceID()); });
    if (sort)
        std::sort(out.begin() + first, out.end());
}

void Object::FindObjectsOfType(const TypeRecord& type, dynamic_array<Object*>& out, bool sort)
{
    const size_t first = out.size();
    ForEachDerivedObject(type, [&](Object* object) { out.push_back(object); });
    if (sort)
    {
        std::sort(out.begin() + first, out.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    }
}

size_t Object::GetLiveObjectCount()
{
    return s_InstanceIDMap != nullptr ? s_InstanceIDMap->size() : 0;
}

// --- the registry lock and lookups ---------------------------------------------------

void LockObjectRegistry()
{
    RegistryMutex().Lock();
}

void UnlockObjectRegistry()
{
    RegistryMutex().Unlock();
}

Object* InstanceIDToObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (s_InstanceIDMap != nullptr)
    {
        auto found = s_InstanceIDMap->find(instanceID);
        if (found != s_InstanceIDMap->end())
            return found->second;
    }
    // Run-time ids are negative, so a destroyed run-time object ends as null here and is never
    // looked for in a stored file.
    return ReadObjectFromPersistentManager(instanceID);
}

Object* ReadObjectFromPersistentManager(int32_t instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    PersistentObjectStore* store = GetPersistentObjectStore();
    return store != nullptr ? store->ReadObject(instanceID) : nullptr;
}

Object* InstanceIDToObjectForLoadingThread(int32_t instanceID, bool load)
{
    if (!load)
        return InstanceIDToObject(instanceID);
    if (instanceID == 0)
        return nullptr;
    if (PersistentObjectStore* store = GetPersistentObjectStore())
        return store->ReadObjectThreaded(instanceID);
    ObjectRegistryLock lock;
    return FindLive(instanceID);
}

Object* InstanceIDToObjectThreadSafe(int32_t instanceID, int flags)
{
    if ((flags & kLookupLoadedOnly) == 0)
        return InstanceIDToObject(instanceID);
    if (instanceID == 0)
        return nullptr;
    {
        // The lock covers only the table lookup and is let go before the store is asked.
        ObjectRegistryLock lock;
        if (Object* live = FindLive(instanceID))
            return live;
    }
    PersistentObjectStore* store = GetPersistentObjectStore();
    return store != nullptr ? store->FindLoadedObjectThreaded(instanceID) : nullptr;
}

// Answers without loading: a live object counts, and so does an id the store reports as available.
bool IsObjectAvailable(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    if (FindLive(instanceID) != nullptr)
        return true;
    PersistentObjectStore* store = GetPersistentObjectStore();
    return store != nullptr && store->IsInstanceIDAvailable(instanceID);
}

void ClearLoadedInstanceIDs(int32_t* instanceIDs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // With ids 5, 0, 7 and only 5 live, the array becomes 0, 0, 7: what remains are the ids
        // still to be loaded.
        if (instanceIDs[i] != 0 && FindLive(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

// --- destruction ---------------------------------------------------------------------

void DestroySequenceNoLock(Object* object)
{
    // The event goes out first, while the object can still be found by its id and its data is
    // intact. The list is released afterwards, so no event reaches these callbacks later.
    if (object->m_EventList != nullptr)
    {
        Object::InvokeEvent(object, kObjectEventWillDestroy);
        object->ReleaseEvents();
    }
    // Must come before the id is cleared, because the entry is found by that id.
    EraseFromMap(object);
    object->CleanupBeforeDestroy();
    object->m_InstanceID = 0;
    if (object->m_ScriptingObject.HasHandle())
        object->SetCachedScriptingObject(nullptr);
}

void DeleteObjectMemory(Object* object)
{
    if (object == nullptr)
        return;
    // Object is the first base of every engine class: its address is the block's.
    const MemoryLabel label = object->GetMemoryLabel();
    // The label lives in the object's flags word, so it was read above, before the destructor ends
    // the object's lifetime.
    object->~Object();
    FreeObjectMemory(object, label);
}

void DestroyObjectNoLock(Object* object)
{
    if (object == nullptr)
        return;
    DestroySequenceNoLock(object);
    DeleteObjectMemory(object);
}

void DestroyObjectNoUnpersist(Object* object)
{
    ASSERT_MAIN_THREAD();
    if (object == nullptr)
        return;
    ObjectRegistryLock lock;
    DestroyObjectNoLock(object);
}

void DestroySingleObject(Object* object)
{
    ASSERT_MAIN_THREAD();
    if (object == nullptr)
        return;
    // Done before destruction because the store is addressed by id, and the destroy sequence sets
    // the id to 0.
    if (object->IsPersistent())
        MakeUnpersistent(object->GetInstanceID(), kUnpersistentDestroy);
    DestroyObjectNoUnpersist(object);
}

void DestroyObjectByInstanceID(int32_t instanceID)
{
    ASSERT_MAIN_THREAD();
    if (instanceID == 0)
        return;
    // Runs even when no object with this id is live. The lookup comes afterwards and does not
    // load, so an object is never read in just to be destroyed.
    MakeUnpersistent(instanceID, kUnpersistentKeep);
    if (Object* object = FindLive(instanceID))
        DestroyObjectNoUnpersist(object);
}

// --- call restrictions -------------------------------------------------------------------

uint32_t GetCallRestrictions()
{
    return s_CallRestrictions.load();
}

uint32_t SetCallRestrictions(uint32_t restrictions)
{
    // Replaces the whole word instead of adding bits: setting 4 while 1 is in force leaves 4 and
    // returns 1, which the caller puts back later.
    return s_CallRestrictions.exchange(restrictions);
}

// --- start-up --------------------------------------------------------------------------------

void Object::StaticInitialize()
{
    if (GetTypeRegistry() == nullptr)
        CreateTypeRegistry();
    // A repeated call keeps the existing map and counter, so ids of live objects are not handed
    // out again.
    if (s_InstanceIDMap == nullptr)
    {
        // A fresh registry starts a fresh count, as a fresh process does.
        s_RuntimeIDCounter.store(kFirstRuntimeCounter);
        s_InstanceIDMap = OMBRA_NEW(InstanceIDMap, kMemBaseObject)(kInstanceIDMapBuckets, kMemSTL);
        s_InstanceIDMap->set_empty_key(kEmptyInstanceID);
        s_InstanceIDMap->set_deleted_key(kDeletedInstanceID);
    }
    ClearGameManagerTable();
}

void Object::StaticDestroy()
{
    if (s_InstanceIDMap != nullptr)
    {
        AssertMsg(s_InstanceIDMap->empty(), "Object::StaticDestroy: objects are still alive; destroy them first.");
        OMBRA_DELETE(s_InstanceIDMap, kMemBaseObject);
        // Cleared so that later lookups find no map and a new StaticInitialize builds a fresh one.
        s_InstanceIDMap = nullptr;
    }
    DestroyTypeRegistry();
}

bool IsWorldPlaying()
{
    // Relaxed order is enough for the flag alone; reading it does not make other data written by
    // the setting thread visible.
    return s_WorldPlaying.load(std::memory_order_relaxed);
}

void SetWorldPlayingForTests(bool playing)
{
    s_WorldPlaying.store(playing, std::memory_order_relaxed);
}

namespace
{
void InitializeObjectUnit(void*)
{
    Object::StaticInitialize();
}

void CleanupObjectUnit(void*)
{
    Object::StaticDestroy();
}

// Constructing this static object hands both functions to the start-up registry; the map itself is
// made only when the initializer is run.
StaticInitCleanupRegistration s_ObjectUnit(&InitializeObjectUnit, &CleanupObjectUnit, 0);
}  // namespace
