#pragma once
// TypeRecord: what the engine knows of one class (or of one non-object pseudo
// type used as a message parameter).
//
// Contract:
// - Every class has exactly one static TypeRecord for the whole run. Until the
//   class is registered it holds the placeholder values below; a class whose
//   registrar is not part of the engine keeps them forever. Records are never
//   copied by callers: identity is the record's address.
// - After TypeRegistry::InitializeTypeIndices the records are immutable and may
//   be read from any thread.
// - Types are numbered depth-first (children in byte-wise class-name order),
//   so a type's descendants occupy the type indices right after it and
//   IsDerivedFrom is one subtraction and one comparison.

#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/ObjectModel/ObjectCreationMode.h"

class Object;

struct TypeRecord
{
    // Creates an instance from a memory label and a creation mode: allocates
    // `size` bytes aligned to 16 with that label and constructs the object.
    // The factory of an abstract class returns null.
    using Factory = Object* (*)(MemoryLabel label, ObjectCreationMode mode);

    static constexpr uint32_t kUnnumbered = 0x80000000u;
    static constexpr int32_t kPlaceholderClassId = -1;  // 0xFFFFFFFF
    static constexpr uint32_t kPlaceholderSize = 0xFFFFFFFFu;
    static constexpr const char* kUnregisteredName = "[UNREGISTERED]";

    const TypeRecord* base = nullptr;           // null for a root (Object, the pseudo types)
    Factory factory = nullptr;                  // null for pseudo types and placeholders
    const char* className = kUnregisteredName;  // without namespace, e.g. "GameObject"
    const char* classNamespace = "";            // "Ombra", "UI", "TextRendering" or empty
    int32_t classId = kPlaceholderClassId;      // persistent: stored files name classes by it
    uint32_t size = kPlaceholderSize;           // instance size; 0 for pseudo types
    uint32_t typeIndex = kUnnumbered;           // depth-first number
    uint32_t descendantCount = 0;               // types in this subtree, itself included
    uint8_t isAbstract = 0;
    uint8_t isFinal = 0;
    uint8_t isStripped = 0;  // registered but left out of names and numbering

    constexpr TypeRecord() = default;

    bool IsNumbered() const { return typeIndex != kUnnumbered; }
};

// Class-wide start-up and clean-up functions a class may register.
using ClassCallback = void (*)();

// The argument of TypeRegistry::RegisterType: the record's contents, where the
// class's static record lives, and its optional class callbacks.
struct TypeRegistration
{
    TypeRecord contents;
    TypeRecord* record = nullptr;
    ClassCallback initializeClass = nullptr;
    ClassCallback postInitializeClass = nullptr;
    ClassCallback cleanupClass = nullptr;
};

// True when `type` is `base` or derives from it. Nothing derives from an
// unnumbered type: its descendant count is 0.
inline bool IsDerivedFrom(const TypeRecord& type, const TypeRecord& base)
{
    return type.typeIndex - base.typeIndex < base.descendantCount;
}

// The table every object's type index (bits 21-31 of its flags word) indexes:
// entry i is the record whose typeIndex is i.
struct RuntimeTypeTable
{
    static constexpr uint32_t kCapacity = 1024;

    uint32_t count = 0;
    const TypeRecord* types[kCapacity] = {};
};

// The process-wide table, filled by the global registry's numbering.
extern RuntimeTypeTable g_RuntimeTypeTable;

inline const TypeRecord* GetTypeFromIndex(uint32_t typeIndex)
{
    return typeIndex < g_RuntimeTypeTable.count ? g_RuntimeTypeTable.types[typeIndex] : nullptr;
}
