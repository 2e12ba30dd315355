#pragma once
// TypeRegistry: every engine class, by class id and by name, with its factory
// and class callbacks, numbered so that derivation is a range test.
//
// Life cycle (the engine's start-up drives it, on the main thread):
//   CreateTypeRegistry()            -> empty registry, `Object` registered
//   RegisterAllClasses()            -> the engine's classes and pseudo types
//   InitializeTypeIndices()         -> numbering; the RuntimeTypeTable is filled
//   InitializeAllClasses() ...      -> class callbacks, ascending class id
//   CleanupAllClasses(), DestroyTypeRegistry()
//
// Threads: registration, numbering and the class callbacks run on the main
// thread. After numbering the lookups read immutable data and may run on any
// thread; GetUnregisteredType may run on any thread at any time (its table is
// guarded by a reader-writer lock, and a placeholder once returned stays valid
// while the registry lives).
//
// Failures: a second class with a class id already taken is reported (mode
// 0x8011) and wins; a registration beyond the RuntimeTypeTable's 1024 entries,
// or with class id -1 (no class may have it), is reported and refused; lookups
// that find nothing return null.

#include <cstdint>

#include "Runtime/CoreServices/Containers/DenseHashMap.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Threads/ReadWriteLock.h"
#include "Runtime/ObjectModel/Types/TypeRecord.h"

class TypeRegistry
{
public:
    // The registry fills `table`; the process-wide registry fills g_RuntimeTypeTable.
    explicit TypeRegistry(RuntimeTypeTable& table);
    ~TypeRegistry();
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    void RegisterType(const TypeRegistration& registration);
    void RegisterNonObjectType(int32_t classId, TypeRecord* record, const char* name, const char* classNamespace);

    // Numbers every registered type: Object's tree first, then every other
    // root in registration order. Call once, after all registrations.
    void InitializeTypeIndices();

    const TypeRecord* FindTypeByName(const char* name, bool caseInsensitive = false) const;
    const TypeRecord* FindTypeByClassID(int32_t classId) const;
    // The placeholder for a class id no class has; the same record every time.
    const TypeRecord* GetUnregisteredType(int32_t classId);

    // Appends `base` and every type derived from it, in type-index order;
    // with onlyNonAbstract, abstract records are skipped.
    void FindAllDerivedClasses(const TypeRecord& base, dynamic_array<const TypeRecord*>& out,
                               bool onlyNonAbstract) const;

    // Class callbacks in ascending class id.
    void InitializeAllClasses() const;
    void PostInitializeAllClasses() const;
    void CleanupAllClasses() const;

    const RuntimeTypeTable& GetRuntimeTypeTable() const { return m_RuntimeTypes; }
    uint32_t GetTypeCount() const { return m_RuntimeTypes.count; }
    // Registered records (stripped ones included), in registration order.
    const dynamic_array<TypeRecord*>& GetRegisteredTypes() const { return m_RegistrationOrder; }

private:
    struct ClassCallbacks
    {
        int32_t classId;
        ClassCallback initializeClass;
        ClassCallback postInitializeClass;
        ClassCallback cleanupClass;
    };
    using NameTable = DenseHashMap<const char*, TypeRecord*, DenseHashCString, DenseEqualCString>;
    using ClassIdTable = DenseHashMap<int32_t, TypeRecord*>;

    void SetClassCallbacks(const ClassCallbacks& callbacks);
    template <class Member>
    void RunClassCallbacks(Member member) const;
    TypeRecord* NewPlaceholder(int32_t classId);

    RuntimeTypeTable& m_RuntimeTypes;
    dynamic_array<ClassCallbacks> m_Callbacks;  // sorted by class id
    NameTable m_ByName;
    ClassIdTable m_ByClassId;
    // The class-id table's records in registration order: the order roots
    // other than Object are numbered in.
    dynamic_array<TypeRecord*> m_RegistrationOrder;
    ReadWriteLock m_PlaceholderLock;
    ClassIdTable m_Placeholders;
    // The class id the tables use as their empty key gets a placeholder too.
    TypeRecord* m_EmptyKeyPlaceholder = nullptr;
};

// The process-wide registry.
TypeRegistry* CreateTypeRegistry();
void DestroyTypeRegistry();
TypeRegistry* GetTypeRegistry();

// Lookups on the process-wide registry.
const TypeRecord* FindTypeByName(const char* name, bool caseInsensitive = false);
const TypeRecord* FindTypeByClassID(int32_t classId);
const TypeRecord* GetUnregisteredType(int32_t classId);
void FindAllDerivedClasses(const TypeRecord& base, dynamic_array<const TypeRecord*>& out, bool onlyNonAbstract);

// 32-bit FNV-1a over the bytes of a name (basis 0x811c9dc5, prime 16777619).
uint32_t HashClassName(std::string_view name);
