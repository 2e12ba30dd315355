#pragma once
// Object: the root of every engine object, and the process-wide registry that
// maps instance ids to live objects.
//
// Contract:
// - Objects are made through their class factory (Object::Produce) and go away
//   through the destroy operations below (DestroySingleObject and its kin),
//   never with new and delete: memory comes from AllocateObjectMemory under the
//   object's own label and is freed with that label.
// - Layout: single inheritance, dispatch pointer first, the instance id at byte
//   offset 8 of every object -- managed code reads ids there. Every class
//   binding (OMBRA_BIND_OBJECT_CLASS) checks it at compile time.
// - Instance ids: 0 while unassigned; positive for objects of stored files
//   (given by the persistent object store); run-time objects get -12, -14, ...
//   from one counter. An id is never given twice.
// - Flags word: memory label (bits 0-10), hide flags (13-19), persistent (20),
//   type index (21-31, all ones until the object is registered).
// - Threads: creation with registration, destruction and the thread-safe
//   lookups take the registry lock (recursive). InstanceIDToObject,
//   IsObjectAvailable, FindObjectsOfType and the event walk take none: they run
//   on the main thread, the only thread that destroys objects. Code on the
//   loading thread uses InstanceIDToObjectThreadSafe or
//   InstanceIDToObjectForLoadingThread.
// - Start-up: Object::StaticInitialize (run by the start-up registry, or by a
//   test) creates the type registry and the id map; Object::StaticDestroy
//   removes both. Classes are then registered, numbered and initialised as
//   TypeRegistry.h describes.
//
// Index: AwakeFromLoadMode, class Object, EditorExtension, the class macros,
// the registry functions (lock, lookups, destruction), call restrictions.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Serialize/TransferSlots.h"
#include "Runtime/ObjectModel/ObjectCreationMode.h"
#include "Runtime/ObjectModel/Objects/PersistentObjectStore.h"
#include "Runtime/ObjectModel/Objects/ScriptingGCHandle.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"

// Why AwakeFromLoad runs: the awake mode is a set of bits (3 is "from a stored
// file"); these are the values the engine passes.
enum AwakeFromLoadMode : int
{
    kAwakeAddedToInactiveGameObject = 0,  // a component added to an inactive game object
    kAwakeFromStoredFile = 3,             // read from a stored file (also after a reload)
    kAwakeCreatedFromCode = 4,            // made from code, by AddComponent or by cloning
    kAwakeActivation = 8,                 // its game object was activated
};

// Events an object raises to the callbacks on its event list.
enum ObjectEventKind : int
{
    kObjectEventBecameVisible = 0,
    kObjectEventBecameInvisible = 1,
    kObjectEventWillDestroy = 2,
};

// (target given at registration, the object raising it, event kind).
using ObjectEventCallback = void (*)(void* target, class Object* sender, int eventKind);
struct ObjectEventNode;

class Object
{
public:
    OMBRA_BUILTIN_CLASS(Object)

    static constexpr size_t kInstanceIDOffset = 8;
    static constexpr uint32_t kMemoryLabelMask = 0x7FF;
    static constexpr int kHideFlagsShift = 13;
    static constexpr uint32_t kHideFlagsMask = 0x7F;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr int kTypeIndexShift = 21;
    static constexpr uint32_t kUnsetTypeIndex = 0x7FF;

    explicit Object(MemoryLabel label);
    Object(MemoryLabel label, ObjectCreationMode) : Object(label) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // --- virtual operations, in dispatch-table order ---------------------
    virtual ~Object();
    // Runs once in the destroy sequence, after the object left the id map and
    // before its id is cleared: lookups by id no longer find it.
    virtual void CleanupBeforeDestroy() {}
    virtual void AwakeFromLoad(int awakeMode) {}
    // After the object's data was read, on the reading thread.
    virtual void AwakeFromLoadThreaded() {}
    virtual void CheckConsistency() {}
    // Stored fields to their defaults.
    virtual void Reset() {}
    // After Reset, when a component is added.
    virtual void SmartReset() {}
    virtual const TypeRecord* GetType() const { return GetTypeStatic(); }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char*) {}
    // True for classes the dependency walk of unused-asset collection treats
    // as leaves (textures, meshes, bundles, tags, resources, scripts, network).
    virtual bool IsIgnoredByDependencyTracking() const { return false; }
    virtual void SetHideFlags(int flags);
    virtual size_t GetRuntimeMemorySize() const { return 0; }
    // Non-null: holds the managed twin with a strong handle. Null: unlinks the
    // twin (its native address becomes null) and releases the handle.
    virtual void SetCachedScriptingObject(ScriptingObjectPtr object);
    // True when copying this object into `other` must first compare their
    // stored layouts (script components, whose layout is per script).
    virtual bool ShouldCompareTypeTreesForCopy(const Object&) const { return false; }

    // The eight transfer slots (write, read, reference remap, type tree,
    // swapped read, checked read, JSON read, JSON write) run the class's one templated Transfer; see
    // Runtime/CoreServices/Serialize/TransferSlots.h. Object stores nothing.
    OMBRA_DECLARE_ROOT_TRANSFER_SLOTS(Object)

    // --- identity and flags ----------------------------------------------
    int32_t GetInstanceID() const { return m_InstanceID; }
    // Only for the persistent object store and for tests of it: the id of an
    // object that is not in the map.
    void SetInstanceID(int32_t id) { m_InstanceID = id; }
    uint32_t GetFlags() const { return m_Flags; }
    MemoryLabel GetMemoryLabel() const { return MemoryLabel(m_Flags & kMemoryLabelMask); }
    int GetHideFlags() const { return int((m_Flags >> kHideFlagsShift) & kHideFlagsMask); }
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    // The type index stored at registration; kUnsetTypeIndex before.
    uint32_t GetRuntimeTypeIndex() const { return m_Flags >> kTypeIndexShift; }
    // True when the object is of `type` or derived from it (registered objects only).
    bool IsDerivedFrom(const TypeRecord& type) const
    {
        return GetRuntimeTypeIndex() - type.typeIndex < type.descendantCount;
    }
    template <class T>
    bool Is() const
    {
        return IsDerivedFrom(*TypeOf<T>());
    }

    ScriptingObjectPtr GetCachedScriptingObject() const { return m_ScriptingObject.Resolve(); }
    const ScriptingGCHandle& GetScriptingHandle() const { return m_ScriptingObject; }
    bool HasEvents() const { return m_EventList != nullptr; }

    // --- creation and ids --------------------------------------------------
    // Makes an object of `type` through its factory, then: id 0 takes a new
    // run-time id (without the lock for RegisterNoLock); a given id is stored
    // and registered under the lock (Register), without it (RegisterNoLock) or
    // not at all (DeferRegistration). Null for a null, factory-less or
    // abstract type. The object is not awake.
    static Object* Produce(const TypeRecord* type, int32_t instanceID, MemoryLabel label, ObjectCreationMode mode);
    static Object* AssignNewInstanceID(Object* object);
    static Object* AssignNewInstanceIDNoLock(Object* object);
    static int32_t NextRuntimeInstanceID();
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDNoLock(Object* object);
    // Stores the type index, then registers; the caller holds the lock.
    static void RegisterLoadedObjectNoLock(Object* object);

    // Appends the ids (objects) of every live object of `type` or derived
    // from it; with `sort`, in ascending id order, else in table order.
    static void FindAllDerivedObjectIDs(const TypeRecord& type, dynamic_array<int32_t>& out, bool sort);
    static void FindObjectsOfType(const TypeRecord& type, dynamic_array<Object*>& out, bool sort);
    static size_t GetLiveObjectCount();

    // --- events ------------------------------------------------------------
    // Main thread only. A callback may add and remove events during a walk:
    // removed nodes are skipped, added ones wait for the next walk.
    void AddEvent(ObjectEventCallback callback, void* target);
    bool RemoveEvent(ObjectEventCallback callback, void* target);
    bool HasEvent(ObjectEventCallback callback, void* target) const;
    static void InvokeEvent(Object* object, int eventKind);

    // --- start-up ----------------------------------------------------------
    static void StaticInitialize();
    static void StaticDestroy();
    // The answer of the managed API's question where the id lives.
    static int GetOffsetOfInstanceIDInCPlusPlusObject() { return int(kInstanceIDOffset); }

private:
    friend void DestroySequenceNoLock(Object* object);
    friend void DeleteObjectMemory(Object* object);
    template <class T>
    friend struct ObjectLayout;

    void StoreTypeIndex();
    void ReleaseEvents();

    int32_t m_InstanceID;
    uint32_t m_Flags;
    ObjectEventNode* m_EventList;
    ScriptingGCHandle m_ScriptingObject;
};

template <class TransferFunction>
void Object::Transfer(TransferFunction&)
{
}

// Adds no fields and no behaviour; the base of game objects, components and
// named objects.
class EditorExtension : public Object
{
public:
    OMBRA_BUILTIN_CLASS(EditorExtension)
    using Super = Object;

    EditorExtension(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    const TypeRecord* GetType() const override { return GetTypeStatic(); }
};

// --- class macros ------------------------------------------------------------

// In the public part of every engine class: its type record, Super, GetType.
// A class that adds stored fields also declares its transfer slots
// (OMBRA_DECLARE_TRANSFER_SLOTS) and defines its Transfer in its header,
// calling Super::Transfer first; its slots are bound by
// OMBRA_INSTANTIATE_TRANSFER in a unit of the serialization subsystem
// (Runtime/Persistence/ObjectModelTransfers/ for the object model's classes).
#define OMBRA_OBJECT_CLASS(Name, Parent)       \
    OMBRA_BUILTIN_CLASS(Name)                  \
    using Super = Parent;                      \
    const TypeRecord* GetType() const override \
    {                                          \
        return GetTypeStatic();                \
    }

template <class T>
struct ObjectLayout
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static constexpr size_t kInstanceIDOffset = offsetof(T, m_InstanceID);
#pragma GCC diagnostic pop
};

// The factory of a concrete class: memory under `label` (alignment 16), then
// the constructor T(label, mode).
template <class T>
Object* ProduceObject(MemoryLabel label, ObjectCreationMode mode)
{
    static_assert(ObjectLayout<T>::kInstanceIDOffset == Object::kInstanceIDOffset,
                  "the instance id must stay at byte offset 8 (single inheritance, vtable first)");
    void* memory = AllocateObjectMemory(sizeof(T), label, alignof(T) > 16 ? alignof(T) : 16, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) T(label, mode) : nullptr;
}

// The parent of a class is written in three places -- the class table's
// base, Super (OMBRA_OBJECT_CLASS) and the C++ base -- and the binding checks
// at compile time that they agree: Super is the table's base and a base of the
// class. Object, the root, has no parent.
template <class T>
constexpr bool SuperIsTheTablesBase()
{
    if constexpr (std::is_same_v<T, Object>)
        return true;
    else
        return GetBuiltinBase(T::kBuiltinType) == T::Super::kBuiltinType;
}
template <class T>
constexpr bool SuperIsACppBase()
{
    if constexpr (std::is_same_v<T, Object>)
        return true;
    else
        return std::is_base_of_v<typename T::Super, T>;
}
#define OMBRA_CHECK_OBJECT_CLASS_PARENT(Name)                                                               \
    static_assert(SuperIsTheTablesBase<Name>(), #Name ": Super must be the base the class table gives it"); \
    static_assert(SuperIsACppBase<Name>(), #Name ": Super must be a base of the class")

// In the class's unit: binds factory, size and class callbacks to the class
// table's row and checks the instance-id offset and the parent.
#define OMBRA_BIND_OBJECT_CLASS(Name, initialize, postInitialize, cleanup)                                  \
    static_assert(ObjectLayout<Name>::kInstanceIDOffset == Object::kInstanceIDOffset,                       \
                  #Name ": the instance id must stay at byte offset 8 (single inheritance, vtable first)"); \
    OMBRA_CHECK_OBJECT_CLASS_PARENT(Name);                                                                  \
    OMBRA_BIND_CLASS(Name, &ProduceObject<Name>, sizeof(Name), initialize, postInitialize, cleanup)

// The same for abstract classes: no factory.
#define OMBRA_BIND_ABSTRACT_OBJECT_CLASS(Name, initialize, postInitialize, cleanup)                         \
    static_assert(ObjectLayout<Name>::kInstanceIDOffset == Object::kInstanceIDOffset,                       \
                  #Name ": the instance id must stay at byte offset 8 (single inheritance, vtable first)"); \
    OMBRA_CHECK_OBJECT_CLASS_PARENT(Name);                                                                  \
    OMBRA_BIND_CLASS(Name, nullptr, sizeof(Name), initialize, postInitialize, cleanup)

// --- the registry --------------------------------------------------------------

void LockObjectRegistry();
void UnlockObjectRegistry();

struct ObjectRegistryLock
{
    ObjectRegistryLock() { LockObjectRegistry(); }
    ~ObjectRegistryLock() { UnlockObjectRegistry(); }
    ObjectRegistryLock(const ObjectRegistryLock&) = delete;
    ObjectRegistryLock& operator=(const ObjectRegistryLock&) = delete;
};

// 0 gives null; a live object; else the object loaded from its stored file.
Object* InstanceIDToObject(int32_t instanceID);
// Ids of 0 or less give null; others are loaded through the persistent store.
Object* ReadObjectFromPersistentManager(int32_t instanceID);
Object* InstanceIDToObjectForLoadingThread(int32_t instanceID, bool load);
// Flags of InstanceIDToObjectThreadSafe.
enum InstanceIDLookupFlags : int
{
    kLookupMayLoad = 0,     // as InstanceIDToObject: may load the object
    kLookupLoadedOnly = 1,  // a live object (under the lock) or one read but not integrated yet; never loads
};
Object* InstanceIDToObjectThreadSafe(int32_t instanceID, int flags);
bool IsObjectAvailable(int32_t instanceID);
// Sets to 0 every id of the array that is live.
void ClearLoadedInstanceIDs(int32_t* instanceIDs, int count);

template <class T>
T* InstanceIDToObjectOfType(int32_t instanceID)
{
    Object* object = InstanceIDToObject(instanceID);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// Destruction. Each runs the destroy sequence under the registry lock --
// event kind 2, removal from the map, CleanupBeforeDestroy, id 0, managed twin
// unlinked -- then the destructor and the free with the object's own label.
void DestroySingleObject(Object* object);  // makes a persistent object unpersistent first
void DestroyObjectByInstanceID(int32_t instanceID);
void DestroyObjectNoUnpersist(Object* object);
void DestroyObjectNoLock(Object* object);  // the caller holds the registry lock
// Only destructor and free, for objects whose destroy sequence already ran.
void DeleteObjectMemory(Object* object);
// The destroy sequence alone; the caller holds the registry lock.
void DestroySequenceNoLock(Object* object);

// The player is always playing. Tests of what code does outside play mode
// switch it off for a while and back on (main thread).
bool IsWorldPlaying();
void SetWorldPlayingForTests(bool playing);

// The process-wide call-restriction word. Set returns the previous value, for
// the caller to put back when its callback returns (CallRestrictionScope).
enum CallRestrictions : uint32_t
{
    kCallRestrictionNone = 0,
    kCallRestrictionNoImmediateDestroy = 1u << 0,
    kCallRestrictionSendMessageWarns = 1u << 2,
};

uint32_t GetCallRestrictions();
uint32_t SetCallRestrictions(uint32_t restrictions);

class CallRestrictionScope
{
public:
    explicit CallRestrictionScope(uint32_t restrictions) : m_Previous(SetCallRestrictions(restrictions)) {}
    ~CallRestrictionScope() { SetCallRestrictions(m_Previous); }
    CallRestrictionScope(const CallRestrictionScope&) = delete;
    CallRestrictionScope& operator=(const CallRestrictionScope&) = delete;

private:
    uint32_t m_Previous;
};
