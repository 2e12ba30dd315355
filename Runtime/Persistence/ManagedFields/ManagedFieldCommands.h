#pragma once
// Managed-field serialization: the fields of managed objects (script
// components and the serializable classes and structs they hold) move
// between managed memory and a transfer backend through flat command lists,
// one command per field, built once per class and transfer kind.
//
// - A FieldHandlerTable per transfer kind says which handler serves which
//   managed field class (kManagedFieldEntries, in registration order).
// - A command list holds the fields of a class in order: base classes first,
//   a nested value followed by its child commands (childCount), an array
//   command with its element handler.
// - RunSerializationCommands runs a list against one object; handlers read
//   and write directly at the field's address (FieldAddress): no lookup by
//   name during a transfer.
//
// Threads and the collector: a run happens on one thread attached to the
// managed runtime; managed pointers live only on that thread's stack and in
// managed memory while it runs. Tables are built once (BuildFieldHandlerTable)
// and only read afterwards.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

namespace quarn
{
class Class;
class FieldInfo;
class MethodInfo;
class Object;
class ArrayBase;
}  // namespace quarn

// Low byte: the transfer kind; high byte: the list variant (1 = references only).
enum TransferKind : uint16_t
{
    kTransferKindRead = 1,         // BinaryReadTransfer
    kTransferKindReadSwapped = 2,  // BinaryReadSwappedTransfer
    kTransferKindWrite = 3,        // BinaryWriteTransfer
    kTransferKindCheckedRead = 5,  // CheckedReadTransfer
    kTransferKindTypeTree = 6,     // TypeTreeTransfer
    kTransferKindRemap = 7,        // PPtrRemapTransfer
    kTransferKindRemapReferencesOnly = 0x107,
};

// Meta flags the entries add to their commands.
enum : int32_t
{
    kManagedBooleanMetaFlag = 0x100,   // a boolean stored as an integer
    kManagedCharMetaFlag = 0x2000000,  // a character
};

struct SerializationCommand;
struct FieldContext;
using FieldHandler = void (*)(const SerializationCommand& command, FieldContext& context);

// The managed array of a field (or null) and its element count (-1: no array known).
struct ArraySlot
{
    quarn::ArrayBase* array = nullptr;
    int32_t count = -1;
};

struct FieldHandlerEntry
{
    quarn::Class* klass = nullptr;
    FieldHandler single = nullptr;
    FieldHandler element = nullptr;
    int32_t metaFlags = 0;
    int32_t holdsReferences = 0;
};

// Managed classes the list builder needs besides the entries.
struct FieldHandlerClasses
{
    quarn::Class* serializeField = nullptr;             // OmbraEngine.SerializeField
    quarn::Class* serializePrivateVariables = nullptr;  // OmbraEngine.SerializePrivateVariables
    quarn::Class* callbackReceiver = nullptr;           // OmbraEngine.ISerializationCallbackReceiver
    quarn::Class* multicastDelegate = nullptr;          // System.MulticastDelegate
};

struct FieldHandlerTable
{
    dynamic_array<FieldHandlerEntry> entries = dynamic_array<FieldHandlerEntry>(kMemSerialization);
    FieldHandler callbackHandler = nullptr;
    FieldHandler arrayHandler = nullptr;
    FieldHandlerEntry nestedEntry;
    FieldHandlerEntry referenceEntry;
    FieldHandlerClasses classes;
};

struct SerializationCommand
{
    FieldHandler handler = nullptr;
    const quarn::FieldInfo* field = nullptr;
    const char* fieldName = nullptr;
    const char* typeName = nullptr;
    quarn::Class* fieldClass = nullptr;
    int32_t fieldKind = 0;
    int32_t fieldOffset = 0;
    int32_t metaFlags = 0;
    quarn::Class* valueClass = nullptr;
    int32_t valueKind = 0;
    const char* elementTypeName = nullptr;
    FieldHandler elementHandler = nullptr;
    int32_t childCount = 0;
    uint8_t isValueType = 0;
    const quarn::MethodInfo* method = nullptr;
    uint8_t beforeSerialize = 0;
    uint8_t afterDeserialize = 0;
};

using SerializationCommandList = dynamic_array<SerializationCommand>;

struct CommandRange
{
    const SerializationCommand* first = nullptr;
    const SerializationCommand* next = nullptr;
    const SerializationCommand* end = nullptr;
    int32_t remaining = 0;
    int32_t total = 0;
};

struct FieldContext
{
    uint8_t isObject = 1;
    void* base = nullptr;
    quarn::Class* valueClass = nullptr;
    int32_t valueOffset = -1;
    CommandRange* range = nullptr;
    void* transfer = nullptr;
    ArraySlot* slot = nullptr;
};

// The address of the command's field in the context's object or value:
// base + offset for an object; base + valueOffset + offset - 16 for a value
// inside another object (value-type offsets count a boxed header).
inline uint8_t* FieldAddress(const FieldContext& context, const SerializationCommand& command)
{
    uint8_t* base = static_cast<uint8_t*>(context.base);
    if (context.isObject)
        return base + command.fieldOffset;
    return base + context.valueOffset + command.fieldOffset - 16;
}

// The managed classes of the table, in registration order:
// X(namespace, class name, meta flags, stored form).
#define OMBRA_MANAGED_FIELD_ENTRIES(X)                       \
    X("System", "Int32", 0, Int32)                           \
    X("System", "Boolean", kManagedBooleanMetaFlag, Boolean) \
    X("System", "Single", 0, Single)                         \
    X("System", "String", 0, String)                         \
    X("OmbraEngine", "Vector3", 0, Vector3)                  \
    X("OmbraEngine", "Vector2", 0, Vector2)                  \
    X("OmbraEngine", "Quaternion", 0, Quaternion)            \
    X("OmbraEngine", "Color", 0, Color)                      \
    X("OmbraEngine", "Bounds", 0, Bounds)                    \
    X("System", "Byte", 0, Boolean)                          \
    X("System", "Int16", 0, Int16)                           \
    X("System", "Int64", 0, Int64)                           \
    X("System", "Char", kManagedCharMetaFlag, Char)          \
    X("OmbraEngine", "Vector4", 0, Vector4)                  \
    X("OmbraEngine", "Rect", 0, Rect)                        \
    X("OmbraEngine", "Matrix4x4", 0, Matrix4x4)              \
    X("OmbraEngine", "Color32", 0, Color32)                  \
    X("OmbraEngine", "LayerMask", 0, LayerMask)              \
    X("OmbraEngine", "PropertyName", 0, PropertyName)        \
    X("OmbraEngine", "AnimationCurve", 0, AnimationCurve)    \
    X("OmbraEngine", "Gradient", 0, Gradient)                \
    X("OmbraEngine", "RectOffset", 0, RectOffset)            \
    X("System", "SByte", 0, SByte)                           \
    X("System", "UInt16", 0, Char)                           \
    X("System", "UInt32", 0, UInt32)                         \
    X("System", "UInt64", 0, UInt64)                         \
    X("System", "Double", 0, Double)

inline constexpr int kManagedFieldEntryCount = 27;

// Finds a managed class by namespace and name (null when the program has none).
using ManagedClassResolver = quarn::Class* (*)(const char* namespaze, const char* name);

// Fills `table` for kind 1, 2, 3, 5, 6 or 7: entries in registration order (rows
// whose class the resolver does not know are left out), then the array,
// nested and reference entries. The engine's managed Object class is
// resolved as ("OmbraEngine", "Object").
void BuildFieldHandlerTable(FieldHandlerTable& table, TransferKind kind, ManagedClassResolver resolver);

// The entry for a field class: the first entry of that class; else the
// reference entry for classes derived from the managed Object; else the
// nested entry.
const FieldHandlerEntry& FindFieldHandlerEntry(const FieldHandlerTable& table, quarn::Class* klass);

// Appends the commands of `klass`'s serialized fields to `list`:
// - OnBeforeSerialize first and OnAfterDeserialize last when the class (or a
//   nested class, among its children) implements ISerializationCallbackReceiver;
// - base classes first, up to and not including the engine's script base
//   classes; fields in declaration order;
// - stored: instance fields that are not read-only, constant or
//   NotSerialized, whose name has no '.', that are public, carry
//   SerializeField or belong to a class with SerializePrivateVariables; never
//   delegates, dictionaries, or a field of its own class (unless an engine
//   object);
// - enumerations use their underlying type (64-bit ones are reported and
//   skipped); classes derived from the managed Object are references; other
//   classes and structs marked serializable are nested values (arrays and
//   lists of them too), followed by their children;
// - nesting stops at depth 8 for class, array and list fields, warned once per list;
// - with referencesOnly, only what can reach an engine-object reference.
void BuildCommandList(const FieldHandlerTable& table, quarn::Class* klass, SerializationCommandList& list,
                      bool referencesOnly = false);

// Runs the commands of [first, end) with a context made from `base`.
void RunCommandRange(const SerializationCommand* first, const SerializationCommand* end, const FieldContext& base);

// Runs a whole list against `object` (of `klass`) and `transfer` (the
// backend of the list's kind).
void RunSerializationCommands(const SerializationCommandList& list, quarn::Object* object, quarn::Class* klass,
                              void* transfer);
