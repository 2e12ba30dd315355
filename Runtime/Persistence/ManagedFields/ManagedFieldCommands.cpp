// Managed-field commands: the handler tables of the read, swapped-read,
// write and type-tree kinds, the value handlers (one template over the
// stored forms), managed arrays and lists of values, nested values, the
// command-list builder and the runner. Sections in that order.

#include "Runtime/Persistence/ManagedFields/ManagedFieldCommands.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Platform/Quarn/Exceptions.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Serialize/BitField.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/Persistence/ManagedFields/RectOffset.h"
#include "Runtime/Persistence/Transfer/BinaryReadTransfer.h"
#include "Runtime/Persistence/Transfer/BinaryWriteTransfer.h"
#include "Runtime/Persistence/Transfer/CheckedReadTransfer.h"
#include "Runtime/Persistence/Transfer/PPtrRemapTransfer.h"
#include "Runtime/Persistence/Transfer/TypeTreeTransfer.h"

namespace
{
// --- stored forms ------------------------------------------------------------------
// The native type whose stored form a managed type takes (its managed layout
// is the same), and whether the stream is padded to 4 after it.
template <class NativeT, bool kAlignAfter>
struct StoredForm
{
    using Native = NativeT;
    static constexpr bool kAlign = kAlignAfter;
};
// clang-format off
struct Int32Form : StoredForm<int32_t, false> {};
struct BooleanForm : StoredForm<uint8_t, true> {};
struct SingleForm : StoredForm<float, false> {};
struct Vector3Form : StoredForm<Vector3f, false> {};
struct Vector2Form : StoredForm<Vector2f, false> {};
struct QuaternionForm : StoredForm<Quaternionf, false> {};
struct ColorForm : StoredForm<ColorRGBAf, false> {};
struct BoundsForm : StoredForm<AABB, false> {};
struct Int16Form : StoredForm<int16_t, true> {};
struct Int64Form : StoredForm<int64_t, false> {};
struct CharForm : StoredForm<uint16_t, true> {};
struct Vector4Form : StoredForm<Vector4f, false> {};
struct RectForm : StoredForm<Rectf, false> {};
struct Matrix4x4Form : StoredForm<Matrix4x4f, false> {};
struct Color32Form : StoredForm<ColorRGBA32, false> {};
struct LayerMaskForm : StoredForm<BitField, false> {};
struct SByteForm : StoredForm<int8_t, true> {};
struct UInt32Form : StoredForm<uint32_t, false> {};
struct UInt64Form : StoredForm<uint64_t, false> {};
struct DoubleForm : StoredForm<double, false> {};
// clang-format on
// Managed strings: the engine string form (UTF-8).
struct StringForm
{
};
// Property names: a value type holding an int32 id, stored as a "string"
// node whose child "id" is followed by padding.
struct PropertyNameValue
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("string")
    int32_t id = 0;
};
template <class TransferFunction>
void PropertyNameValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(id, "id");
    transfer.Align();
}
struct PropertyNameForm : StoredForm<PropertyNameValue, false>
{
};
// Wrapper objects: managed classes that own a native value and keep the
// pointer to it as their first field. The handlers copy between a native
// value of the stored form and the one behind that pointer.
struct WrapperTag
{
};
template <class NativeT>
struct WrapperForm : WrapperTag
{
    using Native = NativeT;
};
// clang-format off
struct AnimationCurveForm : WrapperForm<AnimationCurve> {};
struct GradientForm : WrapperForm<Gradient> {};
struct RectOffsetForm : WrapperForm<RectOffset> {};
// clang-format on

template <class Form>
constexpr bool kIsWrapper = std::is_base_of_v<WrapperTag, Form>;

template <class Backend>
constexpr bool kChecked = std::is_same_v<Backend, CheckedReadTransfer>;
template <class Backend>
constexpr bool kRemap = std::is_same_v<Backend, PPtrRemapTransfer>;
template <class Backend>
constexpr bool kWrites = std::is_same_v<Backend, BinaryWriteTransfer>;
// Backends that store what they read into the managed fields.
template <class Backend>
constexpr bool kReads = std::is_same_v<Backend, BinaryReadTransfer> ||
                        std::is_same_v<Backend, BinaryReadSwappedTransfer> || kChecked<Backend>;

// Whether the field just transferred was read: the checked reader leaves a
// field that the stored data lacks (or stores under a type it cannot
// convert) as it is.
template <class Backend>
bool WasRead(const Backend& transfer)
{
    if constexpr (kChecked<Backend>)
        return transfer.DidReadLastField();
    else
        return true;
}

template <class T>
T& At(void* object, int32_t offset)
{
    return *reinterpret_cast<T*>(static_cast<uint8_t*>(object) + offset);
}

// A new managed object of `klass` with its parameterless constructor run. An
// exception thrown by the constructor is reported and the object still used.
quarn::Object* NewManagedObject(quarn::Class* klass)
{
    quarn::Object* object = quarn::ScriptingObjectNew(klass);
    quarn::Object* exception = nullptr;
    quarn::ScriptingObjectInit(object, &exception);
    if (exception != nullptr)
    {
        const std::string text = static_cast<quarn::Exception*>(exception)->get_Message()->ToUtf8();
        ErrorStringFormat("The constructor of '%s' threw while its fields were deserialized: %s",
                          quarn::ScriptingClassGetName(klass), text.c_str());
    }
    return object;
}

// The stored "vector" of an array of values. Arrays of booleans and bytes are
// padded after their elements (the "Array" node marked align).
template <class Native, bool kAlignArray>
struct StoredVector
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("vector")
    dynamic_array<Native> items = dynamic_array<Native>(kMemTempAlloc);
};
template <class Native, bool kAlignArray>
template <class TransferFunction>
void StoredVector<Native, kAlignArray>::Transfer(TransferFunction& transfer)
{
    transfer.TransferSTLStyleArray(items, kNoTransferFlags);
    if constexpr (kAlignArray)
        transfer.Align();
}

// --- value handlers ------------------------------------------------------------------
template <class Backend, class Form>
void ValueHandler(const SerializationCommand& command, FieldContext& context)
{
    using Native = typename Form::Native;
    Backend& transfer = *static_cast<Backend*>(context.transfer);
    // While a type tree is generated without an instance there is no memory
    // to point at: a default value describes the same layout.
    Native standIn{};
    Native* value = context.base != nullptr ? reinterpret_cast<Native*>(FieldAddress(context, command)) : &standIn;
    transfer.Transfer(*value, command.fieldName, TransferMetaFlags(command.metaFlags));
    if constexpr (Form::kAlign)
        transfer.Align();
}

// A null string is written as the empty string; a read always stores a
// string, an empty one included.
template <class Backend>
void StringHandler(const SerializationCommand& command, FieldContext& context)
{
    Backend& transfer = *static_cast<Backend*>(context.transfer);
    quarn::String* standIn = nullptr;
    quarn::String** field =
        context.base != nullptr ? reinterpret_cast<quarn::String**>(FieldAddress(context, command)) : &standIn;
    if constexpr (kRemap<Backend>)
        return;  // strings hold no references
    core::string text(kMemTempAlloc);
    if (kWrites<Backend> && *field != nullptr)
    {
        const std::string utf8 = (*field)->ToUtf8();
        text.assign(utf8.data(), utf8.size());
    }
    transfer.Transfer(text, command.fieldName, TransferMetaFlags(command.metaFlags));
    if (kReads<Backend> && context.base != nullptr && WasRead(transfer))
        *field = quarn::ScriptingStringNew(text.c_str(), int32_t(text.size()));
}

// --- managed arrays ------------------------------------------------------------------
// Replaces the slot's array by a new one of `count` elements when its count
// differs; an array of the same length is kept.
void ResizeManagedArray(ArraySlot& slot, quarn::Class* elementClass, int32_t count)
{
    if (slot.count == count && slot.array != nullptr)
        return;
    slot.array = quarn::ScriptingArrayNew(elementClass, uintptr_t(count));
    slot.count = count;
}

template <class Backend, class Form>
void ValueArrayElementHandler(const SerializationCommand& command, FieldContext& context)
{
    using Native = typename Form::Native;
    Backend& transfer = *static_cast<Backend*>(context.transfer);
    ArraySlot& slot = *context.slot;
    const int32_t elementSize = quarn::ScriptingClassGetArrayElementSize(command.valueClass);
    AssertFormatMsg(elementSize == int32_t(sizeof(Native)), "Managed element class '%s' has %d-byte elements, not %d",
                    quarn::ScriptingClassGetName(command.valueClass), elementSize, int(sizeof(Native)));

    StoredVector<Native, std::is_same_v<Form, BooleanForm>> stored;
    if (kWrites<Backend> && slot.array != nullptr && slot.count > 0)
    {
        stored.items.resize_uninitialized(size_t(slot.count));
        for (int32_t i = 0; i < slot.count; ++i)
            std::memcpy(&stored.items[i], quarn::ScriptingArrayElementPtr(slot.array, elementSize, uintptr_t(i)),
                        sizeof(Native));
    }
    transfer.Transfer(stored, command.fieldName, TransferMetaFlags(command.metaFlags));
    // Arrays of 1- and 2-byte integers are padded after the vector.
    if constexpr (Form::kAlign)
        transfer.Align();
    if constexpr (kReads<Backend>)
    {
        if (!WasRead(transfer))
            return;
        const int32_t count = int32_t(stored.items.size());
        ResizeManagedArray(slot, command.valueClass, count);
        for (int32_t i = 0; i < count; ++i)
            std::memcpy(quarn::ScriptingArrayElementPtr(slot.array, elementSize, uintptr_t(i)), &stored.items[i],
                        sizeof(Native));
    }
}

// The stored "vector" of strings.
struct StoredStrings
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("vector")
    std::vector<core::string> items;
};
template <class TransferFunction>
void StoredStrings::Transfer(TransferFunction& transfer)
{
    transfer.TransferSTLStyleArray(items, kNoTransferFlags);
}

template <class Backend>
void StringArrayElementHandler(const SerializationCommand& command, FieldContext& context)
{
    Backend& transfer = *static_cast<Backend*>(context.transfer);
    ArraySlot& slot = *context.slot;
    constexpr int32_t kElementSize = int32_t(sizeof(quarn::String*));
    StoredStrings stored;
    if (kWrites<Backend> && slot.array != nullptr && slot.count > 0)
    {
        stored.items.resize(size_t(slot.count));
        for (int32_t i = 0; i < slot.count; ++i)
        {
            quarn::String* element =
                *static_cast<quarn::String**>(quarn::ScriptingArrayElementPtr(slot.array, kElementSize, uintptr_t(i)));
            if (element != nullptr)
            {
                const std::string utf8 = element->ToUtf8();
                stored.items[size_t(i)].assign(utf8.data(), utf8.size());
            }
        }
    }
    transfer.Transfer(stored, command.fieldName, TransferMetaFlags(command.metaFlags));
    if constexpr (kReads<Backend>)
    {
        if (!WasRead(transfer))
            return;
        const int32_t count = int32_t(stored.items.size());
        ResizeManagedArray(slot, command.valueClass, count);
        for (int32_t i = 0; i < count; ++i)
        {
            const core::string& text = stored.items[size_t(i)];
            quarn::String* element = quarn::ScriptingStringNew(text.c_str(), int32_t(text.size()));
            *static_cast<quarn::String**>(quarn::ScriptingArrayElementPtr(slot.array, kElementSize, uintptr_t(i))) =
                element;
        }
    }
}

// --- wrapper objects ---------------------------------------------------------------------
// The native value of a wrapper object: the pointer in its first field.
constexpr int32_t kWrapperNativeOffset = 16;

template <class Native>
Native* WrapperNative(quarn::Object* wrapper)
{
    return wrapper != nullptr ? At<Native*>(wrapper, kWrapperNativeOffset) : nullptr;
}

// Copies a value read into a wrapper object, made (constructor run) when
// `slot` holds null. A wrapper without a native value cannot take it: that
// is reported, never written through a null pointer.
template <class Native>
void StoreInWrapper(quarn::Object*& slot, quarn::Class* klass, const Native& value)
{
    if (slot == nullptr)
        slot = NewManagedObject(klass);
    Native* native = WrapperNative<Native>(slot);
    OMBRA_REPORT_RETURN_IF(native == nullptr, , kModeError,
                           "A managed '%s' has no native value: its serialized data was not read into it",
                           quarn::ScriptingClassGetName(klass));
    *native = value;
}

// A single wrapper field: written from its native value (a null field writes
// the default value and stays null); read into a default value, then copied
// into the field's object, made when the field is null. Wrappers hold no
// engine-object references: the remapping skips them.
template <class Backend, class Form>
void WrapperHandler(const SerializationCommand& command, FieldContext& context)
{
    using Native = typename Form::Native;
    if constexpr (kRemap<Backend>)
        return;
    Backend& transfer = *static_cast<Backend*>(context.transfer);
    quarn::Object* standIn = nullptr;
    quarn::Object** field =
        context.base != nullptr ? reinterpret_cast<quarn::Object**>(FieldAddress(context, command)) : &standIn;
    Native value;
    if constexpr (kWrites<Backend>)
    {
        if (const Native* native = WrapperNative<Native>(*field))
            value = *native;
    }
    transfer.Transfer(value, command.fieldName, TransferMetaFlags(command.metaFlags));
    if constexpr (kReads<Backend>)
    {
        if (context.base != nullptr && WasRead(transfer))
            StoreInWrapper(*field, command.valueClass, value);
    }
}

// The stored "vector" of wrapper values.
template <class Native>
struct StoredObjects
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("vector")
    std::vector<Native> items;
};
template <class Native>
template <class TransferFunction>
void StoredObjects<Native>::Transfer(TransferFunction& transfer)
{
    transfer.TransferSTLStyleArray(items, kNoTransferFlags);
}

// An array of wrappers: null elements write the default value; a read keeps
// an array of the same length (its elements updated in place, keeping their
// identity), replaces any other, and fills null elements with new objects.
template <class Backend, class Form>
void WrapperArrayElementHandler(const SerializationCommand& command, FieldContext& context)
{
    using Native = typename Form::Native;
    if constexpr (kRemap<Backend>)
        return;
    Backend& transfer = *static_cast<Backend*>(context.transfer);
    ArraySlot& slot = *context.slot;
    constexpr int32_t kElementSize = int32_t(sizeof(quarn::Object*));
    StoredObjects<Native> stored;
    if (kWrites<Backend> && slot.array != nullptr && slot.count > 0)
    {
        stored.items.resize(size_t(slot.count));
        for (int32_t i = 0; i < slot.count; ++i)
        {
            quarn::Object* element =
                *static_cast<quarn::Object**>(quarn::ScriptingArrayElementPtr(slot.array, kElementSize, uintptr_t(i)));
            if (const Native* native = WrapperNative<Native>(element))
                stored.items[size_t(i)] = *native;
        }
    }
    transfer.Transfer(stored, command.fieldName, TransferMetaFlags(command.metaFlags));
    if constexpr (kReads<Backend>)
    {
        if (!WasRead(transfer))
            return;
        const int32_t count = int32_t(stored.items.size());
        ResizeManagedArray(slot, command.valueClass, count);
        for (int32_t i = 0; i < count; ++i)
        {
            auto* element =
                static_cast<quarn::Object**>(quarn::ScriptingArrayElementPtr(slot.array, kElementSize, uintptr_t(i)));
            StoreInWrapper(*element, command.valueClass, stored.items[size_t(i)]);
        }
    }
}

// A List<T> keeps its items array, its size and its version as its fields.
constexpr int32_t kListItemsOffset = 16;
constexpr int32_t kListSizeOffset = 24;
constexpr int32_t kListVersionOffset = 28;

bool IsManagedList(quarn::Class* klass)
{
    if (klass == nullptr || !quarn::ScriptingClassIsInflated(klass))
        return false;
    quarn::Class* definition = quarn::ScriptingClassGetGenericDefinition(klass);
    return definition != nullptr && std::strcmp(quarn::ScriptingClassGetName(definition), "List`1") == 0 &&
           std::strcmp(quarn::ScriptingClassGetNamespace(definition), "System.Collections.Generic") == 0;
}

// The field's managed array (or list) goes through the slot: a null array is
// written as an empty one; what was read is stored back into the field, a
// null list becoming a new list.
template <class Backend>
void ArrayHandler(const SerializationCommand& command, FieldContext& context)
{
    quarn::Object* standIn = nullptr;
    quarn::Object** field =
        context.base != nullptr ? reinterpret_cast<quarn::Object**>(FieldAddress(context, command)) : &standIn;
    const bool isList = IsManagedList(command.fieldClass);
    ArraySlot slot;
    if (isList && *field != nullptr)
    {
        slot.array = At<quarn::ArrayBase*>(*field, kListItemsOffset);
        slot.count = slot.array != nullptr ? At<int32_t>(*field, kListSizeOffset) : -1;
    }
    else if (!isList && *field != nullptr)
    {
        slot.array = reinterpret_cast<quarn::ArrayBase*>(*field);
        slot.count = int32_t(quarn::ScriptingArrayLength(slot.array));
    }
    if (slot.array == nullptr)
        slot.count = 0;

    FieldContext elementContext = context;
    elementContext.slot = &slot;
    command.elementHandler(command, elementContext);

    if constexpr (kReads<Backend>)
    {
        if (context.base == nullptr || slot.array == nullptr)
            return;
        if (!isList)
        {
            *field = slot.array;
            return;
        }
        if (*field == nullptr)
            *field = quarn::ScriptingObjectNew(command.fieldClass);
        // Items beyond the size stay as the array has them; a list only reads up to its size.
        At<quarn::ArrayBase*>(*field, kListItemsOffset) = slot.array;
        At<int32_t>(*field, kListSizeOffset) = slot.count;
        ++At<int32_t>(*field, kListVersionOffset);
    }
}

// --- nested values ---------------------------------------------------------------------
// The fields of a value-type field follow as children; they address the value
// inside its container (base + valueOffset + offset - 16).
template <class Backend>
void NestedValueHandler(const SerializationCommand& command, FieldContext& context)
{
    FieldContext child = context;
    child.isObject = 0;
    child.valueClass = command.fieldClass;
    child.valueOffset = context.isObject ? command.fieldOffset : context.valueOffset + command.fieldOffset - 16;
    child.slot = nullptr;
    const SerializationCommand* first = &command + 1;
    const SerializationCommand* end = first + command.childCount;
    context.range->next = end;
    if constexpr (std::is_same_v<Backend, TypeTreeTransfer>)
    {
        Backend& transfer = *static_cast<Backend*>(context.transfer);
        transfer.BeginTransfer(command.fieldName, command.typeName,
                               context.base != nullptr ? FieldAddress(context, command) : nullptr,
                               TransferMetaFlags(command.metaFlags));
        RunCommandRange(first, end, child);
        transfer.EndTransfer();
    }
    else
        RunCommandRange(first, end, child);
}

// --- tables ----------------------------------------------------------------------------
template <class Backend>
void FillTable(FieldHandlerTable& table, ManagedClassResolver resolver)
{
    table.entries.clear();
#define OMBRA_MANAGED_FIELD_ENTRY(NAMESPACE, NAME, META_FLAGS, FORM)          \
    if (quarn::Class* klass = resolver(NAMESPACE, NAME))                      \
    {                                                                         \
        FieldHandlerEntry entry;                                              \
        entry.klass = klass;                                                  \
        entry.metaFlags = META_FLAGS;                                         \
        if constexpr (std::is_same_v<FORM##Form, StringForm>)                 \
        {                                                                     \
            entry.single = &StringHandler<Backend>;                           \
            entry.element = &StringArrayElementHandler<Backend>;              \
        }                                                                     \
        else if constexpr (kIsWrapper<FORM##Form>)                            \
        {                                                                     \
            entry.single = &WrapperHandler<Backend, FORM##Form>;              \
            entry.element = &WrapperArrayElementHandler<Backend, FORM##Form>; \
        }                                                                     \
        else                                                                  \
        {                                                                     \
            entry.single = &ValueHandler<Backend, FORM##Form>;                \
            entry.element = &ValueArrayElementHandler<Backend, FORM##Form>;   \
        }                                                                     \
        table.entries.push_back(entry);                                       \
    }
    OMBRA_MANAGED_FIELD_ENTRIES(OMBRA_MANAGED_FIELD_ENTRY)
#undef OMBRA_MANAGED_FIELD_ENTRY
    table.arrayHandler = &ArrayHandler<Backend>;
    table.callbackHandler = nullptr;
    table.nestedEntry = FieldHandlerEntry();
    table.nestedEntry.single = &NestedValueHandler<Backend>;
    table.referenceEntry = FieldHandlerEntry();
    table.referenceEntry.klass = resolver("OmbraEngine", "Object");
    table.referenceEntry.holdsReferences = 1;
}

// --- command lists ---------------------------------------------------------------------
bool IsScriptBaseClass(quarn::Class* klass)
{
    const char* ns = quarn::ScriptingClassGetNamespace(klass);
    const char* name = quarn::ScriptingClassGetName(klass);
    if (std::strcmp(ns, "OmbraEngine") == 0)
        return std::strcmp(name, "QuarnBehaviour") == 0 || std::strcmp(name, "ScriptableObject") == 0 ||
               std::strcmp(name, "Object") == 0;
    return std::strcmp(ns, "System") == 0 && (std::strcmp(name, "Object") == 0 || std::strcmp(name, "ValueType") == 0);
}

bool IsSerializedField(const quarn::FieldInfo* field, quarn::Class* serializeField)
{
    const uint32_t flags = quarn::ScriptingFieldGetFlags(field);
    using quarn::FieldFlags;
    if ((flags &
         (uint32_t(FieldFlags::Static) | uint32_t(FieldFlags::Literal) | uint32_t(FieldFlags::NotSerialized))) != 0)
        return false;
    if ((flags & uint32_t(FieldFlags::AccessMask)) == uint32_t(FieldFlags::Public))
        return true;
    return serializeField != nullptr &&
           quarn::ScriptingCustomAttrsHasAttr(quarn::ScriptingCustomAttrsFromField(field), serializeField);
}

quarn::Class* ElementClassOf(quarn::Class* klass, int32_t kind)
{
    if (kind == int32_t(quarn::TypeKind::SzArray))
        return quarn::ScriptingClassGetElementClass(klass);
    if (IsManagedList(klass))
        return quarn::ScriptingClassGetGenericArgument(klass, 0);
    return nullptr;
}

void AppendClassFields(const FieldHandlerTable& table, quarn::Class* klass, quarn::Class* serializeField,
                       SerializationCommandList& list);

void AppendField(const FieldHandlerTable& table, const quarn::FieldInfo* field, quarn::Class* serializeField,
                 SerializationCommandList& list)
{
    const quarn::TypeInfo* type = quarn::ScriptingFieldGetType(field);
    quarn::Class* fieldClass = quarn::ScriptingClassFromType(type);
    if (fieldClass == nullptr)
        return;
    SerializationCommand command;
    command.field = field;
    command.fieldName = quarn::ScriptingFieldGetName(field);
    command.typeName = quarn::ScriptingClassGetName(fieldClass);
    command.fieldClass = fieldClass;
    command.fieldKind = int32_t(quarn::ScriptingTypeGetKind(type));
    command.fieldOffset = quarn::ScriptingFieldGetOffset(field);
    command.isValueType = quarn::ScriptingClassIsValueType(fieldClass) ? 1 : 0;

    if (quarn::Class* elementClass = ElementClassOf(fieldClass, command.fieldKind))
    {
        const FieldHandlerEntry& entry = FindFieldHandlerEntry(table, elementClass);
        if (entry.element == nullptr)
            return;  // arrays of nested values, references and strings: not served by these tables yet
        command.handler = table.arrayHandler;
        command.elementHandler = entry.element;
        command.valueClass = elementClass;
        command.valueKind = int32_t(quarn::ScriptingTypeGetKind(quarn::ScriptingClassGetType(elementClass)));
        command.metaFlags = entry.metaFlags;
        list.push_back(command);
        return;
    }
    const FieldHandlerEntry& entry = FindFieldHandlerEntry(table, fieldClass);
    if (&entry == &table.nestedEntry)
    {
        // A nested value: its fields follow as children.
        if (!command.isValueType || quarn::ScriptingClassIsEnum(fieldClass))
            return;
        command.handler = entry.single;
        command.valueClass = fieldClass;
        const size_t at = list.size();
        list.push_back(command);
        AppendClassFields(table, fieldClass, serializeField, list);
        list[at].childCount = int32_t(list.size() - at - 1);
        return;
    }
    if (entry.single == nullptr)
        return;
    command.handler = entry.single;
    command.metaFlags = entry.metaFlags;
    command.valueClass = fieldClass;
    command.valueKind = command.fieldKind;
    list.push_back(command);
}

void AppendClassFields(const FieldHandlerTable& table, quarn::Class* klass, quarn::Class* serializeField,
                       SerializationCommandList& list)
{
    quarn::Class* parent = quarn::ScriptingClassGetParent(klass);
    if (parent != nullptr && !IsScriptBaseClass(parent))
        AppendClassFields(table, parent, serializeField, list);
    void* iterator = nullptr;
    while (const quarn::FieldInfo* field = quarn::ScriptingClassGetFields(klass, &iterator))
    {
        if (quarn::ScriptingFieldGetParent(field) == klass && IsSerializedField(field, serializeField))
            AppendField(table, field, serializeField, list);
    }
}

quarn::Class* g_SerializeFieldAttribute = nullptr;
}  // namespace

void BuildFieldHandlerTable(FieldHandlerTable& table, TransferKind kind, ManagedClassResolver resolver)
{
    switch (kind)
    {
    case kTransferKindRead: FillTable<BinaryReadTransfer>(table, resolver); break;
    case kTransferKindReadSwapped: FillTable<BinaryReadSwappedTransfer>(table, resolver); break;
    case kTransferKindWrite: FillTable<BinaryWriteTransfer>(table, resolver); break;
    case kTransferKindTypeTree: FillTable<TypeTreeTransfer>(table, resolver); break;
    // The checked reader finds each field by name in the stored tree and
    // converts a field stored under another type; the remapping visits
    // values, which hold no engine-object references.
    case kTransferKindCheckedRead: FillTable<CheckedReadTransfer>(table, resolver); break;
    case kTransferKindRemap: FillTable<PPtrRemapTransfer>(table, resolver); break;
    default: AssertFormatMsg(false, "BuildFieldHandlerTable: kind %d has no table here", int(kind)); return;
    }
    g_SerializeFieldAttribute = resolver("OmbraEngine", "SerializeField");
}

const FieldHandlerEntry& FindFieldHandlerEntry(const FieldHandlerTable& table, quarn::Class* klass)
{
    for (const FieldHandlerEntry& entry : table.entries)
    {
        if (entry.klass == klass)
            return entry;
    }
    if (table.referenceEntry.klass != nullptr && klass != nullptr &&
        quarn::ScriptingClassIsSubclassOf(klass, table.referenceEntry.klass))
        return table.referenceEntry;
    return table.nestedEntry;
}

void BuildCommandList(const FieldHandlerTable& table, quarn::Class* klass, SerializationCommandList& list)
{
    AppendClassFields(table, klass, g_SerializeFieldAttribute, list);
}

void RunCommandRange(const SerializationCommand* first, const SerializationCommand* end, const FieldContext& base)
{
    if (first == end)
        return;
    CommandRange range;
    range.first = first;
    range.next = first;
    range.end = end;
    range.total = int32_t(end - first);
    FieldContext context = base;
    context.range = &range;
    while (range.next != range.end)
    {
        const SerializationCommand* command = range.next;
        range.next = command + 1;
        range.remaining = int32_t(range.end - range.next);
        command->handler(*command, context);
    }
}

void RunSerializationCommands(const SerializationCommandList& list, quarn::Object* object, quarn::Class* klass,
                              void* transfer)
{
    FieldContext context;
    context.isObject = 1;
    context.base = object;
    context.valueClass = klass;
    context.valueOffset = -1;
    context.transfer = transfer;
    RunCommandRange(list.begin(), list.end(), context);
}
