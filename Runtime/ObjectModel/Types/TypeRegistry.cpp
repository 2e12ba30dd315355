/*
 * Keeps the engine's type records findable by class id and by name, and numbers them so that a
 * derivation test is a range check. Registration fills the two maps and the registration order;
 * InitializeTypeIndices then turns that order and the base links into pre-order indices and writes
 * the runtime type table. Searches for derived classes read that table, so they find nothing until
 * numbering has run. Placeholders for class ids live in a map of their own, behind a lock; the
 * other members are used without one. The free functions at the end forward to one process-wide
 * registry.
 */
#include "Runtime/ObjectModel/Types/TypeRegistry.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Containers/DenseHashMap.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"

RuntimeTypeTable g_RuntimeTypeTable;

namespace
{
TypeRegistry* s_TypeRegistry = nullptr;

// Reports of the registry, in the mode the engine classifies them by.
constexpr int kModeClassIdConflict = kModeSevereError;  // 0x8011
constexpr int kModeTypeTableFull = kModeLimitError;     // 0x11
constexpr int32_t kEmptyClassId = -1;                   // empty key of the class-id tables

char ToLowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        if (ToLowerAscii(*a) != ToLowerAscii(*b))
            return false;
    }
    // The loop stops at the first terminator, so this is true only when both strings end together:
    // "Mesh" against "MeshFilter" compares '\0' with 'F' and fails.
    return *a == *b;
}
}  // namespace

TypeRegistry::TypeRegistry(RuntimeTypeTable& table)
    : m_RuntimeTypes(table), m_Callbacks(kMemBaseObject), m_ByName(kMemBaseObject), m_ByClassId(kMemBaseObject),
      m_RegistrationOrder(kMemBaseObject), m_Placeholders(kMemBaseObject)
{
    // The table is borrowed, not owned. Resetting its count drops whatever numbering an earlier
    // registry left in it.
    m_RuntimeTypes.count = 0;
    // The empty key marks free buckets, so it has to be set before the first insert and cannot
    // serve as a real key. RegisterType therefore turns away null names and class id -1.
    m_ByName.set_empty_key(nullptr);
    m_ByClassId.set_empty_key(kEmptyClassId);
    m_Placeholders.set_empty_key(kEmptyClassId);
}

TypeRegistry::~TypeRegistry()
{
    // Only placeholders are allocated by the registry; registered records belong to their classes
    // and are left alone.
    for (auto& bucket : m_Placeholders)
        OMBRA_DELETE(bucket.second, kMemBaseObject);
    if (m_EmptyKeyPlaceholder != nullptr)
        OMBRA_DELETE(m_EmptyKeyPlaceholder, kMemBaseObject);
}

// Copies the contents into the class's own record, so pointers taken to it before registration
// stay valid. Every refusal comes before the copy, so a refused class keeps the record it had.
void TypeRegistry::RegisterType(const TypeRegistration& registration)
{
    const TypeRecord& contents = registration.contents;
    if (registration.record == nullptr || contents.className == nullptr)
    {
        ErrorString("TypeRegistry::RegisterType needs a class name and the address of the class's static TypeRecord; "
                    "registration ignored.");
        return;
    }
    if (contents.classId == kEmptyClassId)
    {
        ReportFormat(kModeTypeTableFull, 0, "ClassID %d (%s) is not a valid class id; the class is not registered.",
                     contents.classId, contents.className);
        return;
    }

    auto existing = m_ByClassId.find(contents.classId);
    bool conflict = existing != m_ByClassId.end();
    // A conflict is reported but does not stop the registration. It needs no capacity check,
    // because one entry leaves the order before the new one is added.
    if (conflict)
    {
        ReportFormat(kModeClassIdConflict, 0,
                     "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
                     contents.classId, contents.className, existing->second->className);
    }
    else if (m_RegistrationOrder.size() >= RuntimeTypeTable::kCapacity)
    {
        ReportFormat(kModeTypeTableFull, 0,
                     "ClassID %d (%s) cannot be registered: the runtime type table holds at most %u types.",
                     contents.classId, contents.className, RuntimeTypeTable::kCapacity);
        return;
    }

    TypeRecord* record = registration.record;
    *record = contents;
    // Numbers come from InitializeTypeIndices alone, so any in the contents are dropped. With a
    // descendant count of 0 the type is base of nothing until then, not even of itself.
    record->typeIndex = TypeRecord::kUnnumbered;
    record->descendantCount = 0;

    if (conflict)
    {
        // The later registration takes the class id; the earlier class keeps
        // its name but is no longer numbered as a class of its own.
        TypeRecord* replaced = existing->second;
        m_RegistrationOrder.erase(std::find(m_RegistrationOrder.begin(), m_RegistrationOrder.end(), replaced));
        existing->second = record;
    }
    else
    {
        m_ByClassId.insert(record->classId, record);
    }
    m_RegistrationOrder.push_back(record);

    if (registration.initializeClass || registration.postInitializeClass || registration.cleanupClass)
        SetClassCallbacks({record->classId, registration.initializeClass, registration.postInitializeClass,
                           registration.cleanupClass});

    // A stripped type can still be found by class id.
    if (!record->isStripped)
        m_ByName[record->className] = record;
}

// Keeps the entries sorted by class id, one per id, so the order of registration does not affect
// the order of the calls. With entries for 1, 4 and 20, id 8 goes in before 20; a second entry for
// 4 replaces the first whole, null callbacks included.
void TypeRegistry::SetClassCallbacks(const ClassCallbacks& callbacks)
{
    auto position =
        std::lower_bound(m_Callbacks.begin(), m_Callbacks.end(), callbacks.classId,
                         [](const ClassCallbacks& entry, int32_t classId) { return entry.classId < classId; });
    if (position != m_Callbacks.end() && position->classId == callbacks.classId)
        *position = callbacks;
    else
        m_Callbacks.insert(position, callbacks);
}

void TypeRegistry::RegisterNonObjectType(int32_t classId, TypeRecord* record, const char* name,
                                         const char* classNamespace)
{
    TypeRegistration registration;
    registration.contents.base = nullptr;
    registration.contents.factory = nullptr;
    registration.contents.className = name;
    registration.contents.classNamespace = classNamespace;
    registration.contents.classId = classId;
    registration.contents.size = 0;
    registration.record = record;
    RegisterType(registration);
}

// Numbering: a forest of every registered type (bases added before the types
// derived from them), each child list sorted by byte-wise class name, then
// numbered in pre-order so that every subtree is one contiguous range. While
// the forest is built a record's typeIndex holds its node number.
namespace
{
// Children form a linked list of node numbers ending in -1. Numbers, unlike pointers, stay valid
// when the node array grows.
struct ForestNode
{
    TypeRecord* record;
    int32_t firstChild;
    int32_t nextSibling;
};

class TypeForest
{
public:
    TypeForest() : m_Nodes(kMemTempAlloc) {}

    // Returns the record's node number, adding its bases first even if they were never registered.
    // A record that has a number is not added twice, which is why old numbers must be cleared
    // beforehand. Adding Camera to an empty forest gives Object 0, EditorExtension 1, Component 2,
    // Behaviour 3 and Camera 4.
    int32_t Add(TypeRecord* record)
    {
        if (record->IsNumbered())
            return int32_t(record->typeIndex);

        int32_t baseNode = -1;
        if (record->base != nullptr)
            baseNode = Add(const_cast<TypeRecord*>(record->base));

        int32_t node = int32_t(m_Nodes.size());
        m_Nodes.push_back({record, -1, -1});
        record->typeIndex = uint32_t(node);
        if (baseNode >= 0)
            InsertChildSorted(baseNode, node);
        return node;
    }

    dynamic_array<ForestNode>& Nodes() { return m_Nodes; }

    uint32_t SubtreeSize(int32_t node) const
    {
        uint32_t size = 1;
        for (int32_t child = m_Nodes[node].firstChild; child >= 0; child = m_Nodes[child].nextSibling)
            size += SubtreeSize(child);
        return size;
    }

    // Pre-order: the node gets `start`, its descendants the indices after it.
    uint32_t Number(int32_t node, uint32_t start, RuntimeTypeTable& table) const
    {
        // Each call returns the next free index, so siblings take adjacent ranges. For a node at 5
        // with a leaf and a child that has one leaf, the indices below it are 6, 7 and 8; it
        // returns 9 and its count is 9 - 5 = 4.
        uint32_t next = start + 1;
        for (int32_t child = m_Nodes[node].firstChild; child >= 0; child = m_Nodes[child].nextSibling)
            next = Number(child, next, table);
        TypeRecord* record = m_Nodes[node].record;
        record->typeIndex = start;
        record->descendantCount = next - start;
        table.types[start] = record;
        return next;
    }

private:
    void InsertChildSorted(int32_t parent, int32_t node)
    {
        const char* name = m_Nodes[node].record->className;
        // The link is the field to patch, either the parent's firstChild or a sibling's
        // nextSibling, so head, middle and tail need no separate cases. Pointing into the node
        // array is valid because nothing is appended meanwhile.
        int32_t* link = &m_Nodes[parent].firstChild;
        while (*link >= 0 && std::strcmp(m_Nodes[*link].record->className, name) < 0)
            link = &m_Nodes[*link].nextSibling;
        m_Nodes[node].nextSibling = *link;
        *link = node;
    }

    dynamic_array<ForestNode> m_Nodes;
};

// Clears the numbers of every record the forest may reach, so numbers left by
// an earlier numbering are not taken for node numbers.
void ForgetNumbers(const dynamic_array<TypeRecord*>& records)
{
    for (TypeRecord* record : records)
    {
        // Bases are walked too, since a base need not be in the list itself and could still carry
        // an old number.
        for (TypeRecord* type = record; type != nullptr; type = const_cast<TypeRecord*>(type->base))
        {
            type->typeIndex = TypeRecord::kUnnumbered;
            type->descendantCount = 0;
        }
    }
}
}  // namespace

void TypeRegistry::InitializeTypeIndices()
{
    // Numbering starts from scratch, so it can be repeated after further registrations.
    ForgetNumbers(m_RegistrationOrder);

    TypeForest forest;
    auto root = m_ByClassId.find(0);
    // Class id 0 goes in first, so that its tree is numbered from index 0 whatever was registered
    // before it.
    if (root != m_ByClassId.end() && !root->second->isStripped)
        forest.Add(root->second);
    for (TypeRecord* record : m_RegistrationOrder)
    {
        if (!record->isStripped)
            forest.Add(record);
    }

    // From here typeIndex means the final index. Clearing the node numbers lets IsNumbered tell
    // which nodes an earlier Number call has covered.
    for (ForestNode& node : forest.Nodes())
    {
        node.record->typeIndex = TypeRecord::kUnnumbered;
        node.record->descendantCount = 0;
    }

    uint32_t counter = 0;
    // A base has a lower node number than the types derived from it, so the top of a tree is
    // reached before the rest, which is then skipped as numbered.
    for (int32_t node = 0; node < int32_t(forest.Nodes().size()); ++node)
    {
        const TypeRecord* record = forest.Nodes()[node].record;
        if (record->isStripped || record->IsNumbered())
            continue;
        // Number writes to the table without a bounds check, so the size is tested first. After
        // 1000 types a tree of 24 just fills the 1024 entries; one of 25 is turned away before
        // anything is written.
        uint32_t size = forest.SubtreeSize(node);
        if (counter + size > RuntimeTypeTable::kCapacity)
        {
            // Only reachable through bases that were never registered
            // themselves; registration already refuses the 1025th class.
            ReportFormat(kModeTypeTableFull, 0,
                         "The class tree of %s (%u types) does not fit into the runtime type table of %u "
                         "types; it stays unnumbered.",
                         record->className, size, RuntimeTypeTable::kCapacity);
            continue;
        }
        counter = forest.Number(node, counter, m_RuntimeTypes);
    }
    // Entries beyond the count may be left from an earlier numbering, so readers must stop at the
    // count.
    m_RuntimeTypes.count = counter;
}

const TypeRecord* TypeRegistry::FindTypeByName(const char* name, bool caseInsensitive) const
{
    if (name == nullptr)
        return nullptr;
    if (!caseInsensitive)
    {
        auto found = m_ByName.find(name);
        return found != m_ByName.end() ? found->second : nullptr;
    }
    // The map is keyed by exact name, so ignoring case takes a linear scan. If two names differ
    // only in case, bucket order decides which is found.
    for (const auto& bucket : m_ByName)
    {
        if (EqualsIgnoringAsciiCase(bucket.first, name))
            return bucket.second;
    }
    return nullptr;
}

const TypeRecord* TypeRegistry::FindTypeByClassID(int32_t classId) const
{
    auto found = m_ByClassId.find(classId);
    return found != m_ByClassId.end() ? found->second : nullptr;
}

// All fields but the class id keep their defaults, so the record has no base and stays unnumbered.
TypeRecord* TypeRegistry::NewPlaceholder(int32_t classId)
{
    TypeRecord* created = OMBRA_NEW(TypeRecord, kMemBaseObject)();
    created->classId = classId;
    return created;
}

// Gives the same record for a class id on each call during the registry's life, creating it at the
// first request. It does not check whether the id is registered.
const TypeRecord* TypeRegistry::GetUnregisteredType(int32_t classId)
{
    {
        ReadWriteLock::AutoReadLock read(m_PlaceholderLock);
        if (classId == kEmptyClassId && m_EmptyKeyPlaceholder != nullptr)
            return m_EmptyKeyPlaceholder;
        auto found = m_Placeholders.find(classId);
        if (classId != kEmptyClassId && found != m_Placeholders.end())
            return found->second;
    }

    // The read lock has been released here, so another thread may add the same id before the write
    // lock is taken; the slot is therefore checked again. Creating the record first keeps that
    // allocation outside the exclusive section.
    TypeRecord* created = NewPlaceholder(classId);
    ReadWriteLock::AutoWriteLock write(m_PlaceholderLock);
    TypeRecord*& slot =
        classId == kEmptyClassId ? m_EmptyKeyPlaceholder : m_Placeholders.insert(classId, nullptr).first->second;
    if (slot == nullptr)
        slot = created;
    else
        OMBRA_DELETE(created, kMemBaseObject);  // another thread made it first
    return slot;
}

// Appends to the output without clearing it, in index order and starting with the base itself if
// it passes the filter. A base at index 2 with a count of 14 covers indices 2 to 15.
void TypeRegistry::FindAllDerivedClasses(const TypeRecord& base, dynamic_array<const TypeRecord*>& out,
                                         bool onlyNonAbstract) const
{
    if (!base.IsNumbered())
        return;
    uint32_t end = base.typeIndex + base.descendantCount;
    for (uint32_t index = base.typeIndex; index < end && index < m_RuntimeTypes.count; ++index)
    {
        const TypeRecord* type = m_RuntimeTypes.types[index];
        if (!onlyNonAbstract || !type->isAbstract)
            out.push_back(type);
    }
}

// One loop serves all three phases; the member pointer picks the callback. Calls go by ascending
// class id, not by derivation: Component (2) comes before its base EditorExtension (18).
template <class Member>
void TypeRegistry::RunClassCallbacks(Member member) const
{
    for (const ClassCallbacks& callbacks : m_Callbacks)
    {
        if (callbacks.*member != nullptr)
            (callbacks.*member)();
    }
}

void TypeRegistry::InitializeAllClasses() const
{
    RunClassCallbacks(&ClassCallbacks::initializeClass);
}

void TypeRegistry::PostInitializeAllClasses() const
{
    RunClassCallbacks(&ClassCallbacks::postInitializeClass);
}

// Clean-up runs in the same ascending order as start-up, not in reverse.
void TypeRegistry::CleanupAllClasses() const
{
    RunClassCallbacks(&ClassCallbacks::cleanupClass);
}

// The process-wide registry.

TypeRegistry* CreateTypeRegistry()
{
    AssertMsg(s_TypeRegistry == nullptr, "CreateTypeRegistry called twice without DestroyTypeRegistry.");
    // A repeated call hands back the existing registry with its registrations intact.
    if (s_TypeRegistry != nullptr)
        return s_TypeRegistry;
    s_TypeRegistry = OMBRA_NEW(TypeRegistry, kMemBaseObject)(g_RuntimeTypeTable);
    RegisterObjectType(*s_TypeRegistry);
    return s_TypeRegistry;
}

// Placeholder pointers die with the registry, while the classes' static records keep their
// contents. With the count at 0, GetTypeFromIndex returns null for any index.
void DestroyTypeRegistry()
{
    if (s_TypeRegistry != nullptr)
        OMBRA_DELETE(s_TypeRegistry, kMemBaseObject);
    s_TypeRegistry = nullptr;
    g_RuntimeTypeTable.count = 0;
}

TypeRegistry* GetTypeRegistry()
{
    return s_TypeRegistry;
}

// This lookup and the two below return null while no registry exists.
const TypeRecord* FindTypeByName(const char* name, bool caseInsensitive)
{
    return s_TypeRegistry ? s_TypeRegistry->FindTypeByName(name, caseInsensitive) : nullptr;
}

const TypeRecord* FindTypeByClassID(int32_t classId)
{
    return s_TypeRegistry ? s_TypeRegistry->FindTypeByClassID(classId) : nullptr;
}

const TypeRecord* GetUnregisteredType(int32_t classId)
{
    AssertMsg(s_TypeRegistry != nullptr, "GetUnregisteredType needs the registry: call CreateTypeRegistry first.");
    return s_TypeRegistry ? s_TypeRegistry->GetUnregisteredType(classId) : nullptr;
}

void FindAllDerivedClasses(const TypeRecord& base, dynamic_array<const TypeRecord*>& out, bool onlyNonAbstract)
{
    if (s_TypeRegistry)
        s_TypeRegistry->FindAllDerivedClasses(base, out, onlyNonAbstract);
}
