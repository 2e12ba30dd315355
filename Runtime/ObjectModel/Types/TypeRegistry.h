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
// 0x8011) and wins; a registration beyond the RuntimeTypeTable's 1024 entries
// is reported and refused; lookups that find nothing return null.

#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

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
    void FindAllDerivedClasses(const TypeRecord& base, std::vector<const TypeRecord*>& out, bool onlyNonAbstract) const;

    // Class callbacks in ascending class id.
    void InitializeAllClasses() const;
    void PostInitializeAllClasses() const;
    void CleanupAllClasses() const;

    const RuntimeTypeTable& GetRuntimeTypeTable() const { return m_RuntimeTypes; }
    uint32_t GetTypeCount() const { return m_RuntimeTypes.count; }
    // Registered records (stripped ones included), in registration order.
    const std::vector<TypeRecord*>& GetRegisteredTypes() const { return m_RegistrationOrder; }

private:
    struct ClassCallbacks
    {
        ClassCallback initializeClass;
        ClassCallback postInitializeClass;
        ClassCallback cleanupClass;
    };

    struct NameHash
    {
        size_t operator()(std::string_view name) const;
    };

    void NumberTypes(const std::vector<TypeRecord*>& roots);

    RuntimeTypeTable& m_RuntimeTypes;
    std::map<int32_t, ClassCallbacks> m_Callbacks;
    std::unordered_map<std::string_view, TypeRecord*, NameHash> m_ByName;
    std::unordered_map<int32_t, TypeRecord*> m_ByClassId;
    std::vector<TypeRecord*> m_RegistrationOrder;
    ReadWriteLock m_PlaceholderLock;
    std::unordered_map<int32_t, TypeRecord*> m_Placeholders;
};

// The process-wide registry.
TypeRegistry* CreateTypeRegistry();
void DestroyTypeRegistry();
TypeRegistry* GetTypeRegistry();

// Lookups on the process-wide registry.
const TypeRecord* FindTypeByName(const char* name, bool caseInsensitive = false);
const TypeRecord* FindTypeByClassID(int32_t classId);
const TypeRecord* GetUnregisteredType(int32_t classId);
void FindAllDerivedClasses(const TypeRecord& base, std::vector<const TypeRecord*>& out, bool onlyNonAbstract);

// 32-bit FNV-1a over the bytes of a name (basis 0x811c9dc5, prime 16777619).
uint32_t HashClassName(std::string_view name);
