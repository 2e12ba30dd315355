// Managed-field commands: the handler tables of the read, swapped-read,
// write and type-tree kinds, the value handlers (one template over the
// stored forms), managed arrays and lists of values, nested values, the
// command-list builder and the runner. Sections in that order.

#include "Runtime/Persistence/ManagedFields/ManagedFieldCommands.h"

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Platform/Quarn/Exceptions.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Serialize/BitField.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Serialize/ObjectReferenceTransfer.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/Persistence/ManagedFields/ManagedObjectLookup.h"
#include "Runtime/Persistence/ManagedFields/RectOffset.h"
#include "Runtime/Persistence/Transfer/BinaryReadTransfer.h"
#include "Runtime/Persistence/Transfer/BinaryWriteTransfer.h"
#include "Runtime/Persistence/Transfer/CheckedReadTransfer.h"
#include "Runtime/Persistence/Transfer/PPtrRemapTransfer.h"
#include "Runtime/Persistence/Transfer/TypeTreeTransfer.h"

namespace
{
bool IsClassOrSubclass(quarn::Class* klass, quarn::Class* base)
{
    return klass != nullptr && base != nullptr && (klass == base || quarn::ScriptingClassIsSubclassOf(klass, base));
}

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

bool IsGenericOf(quarn::Class* klass, const char* namespaze, const char* name)
{
    if (klass == nullptr || !quarn::ScriptingClassIsInflated(klass))
        return false;
    quarn::Class* definition = quarn::ScriptingClassGetGenericDefinition(klass);
    return definition != nullptr && std::strcmp(quarn::ScriptingClassGetName(definition), name) == 0 &&
           std::strcmp(quarn::ScriptingClassGetNamespace(definition), namespaze) == 0;
}

bool IsManagedList(quarn::Class* klass)
{
    return IsGenericOf(klass, "System.Collections.Generic", "List`1");
}

bool IsManagedDictionary(quarn::Class* klass)
{
    return IsGenericOf(klass, "System.Collections.Generic", "Dictionary`2");
}

// The field's managed array (or list) goes through the slot: a null array is
// written as an empty one; what was read is stored back into the field, a
// null list becoming a new list. The remapping writes back only when its
// transfer does, so a null array then becomes an empty one.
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
    {
        slot.count = 0;
        if constexpr (kRemap<Backend>)
        {
            if (context.base != nullptr)
                slot.array = quarn::ScriptingArrayNew(command.valueClass, 0);
        }
    }

    FieldContext elementContext = context;
    elementContext.slot = &slot;
    command.elementHandler(command, elementContext);

    bool storeBack = kReads<Backend>;
    if constexpr (kRemap<Backend>)
        storeBack = static_cast<Backend*>(context.transfer)->IsWritingBack();
    if (!storeBack || context.base == nullptr || slot.array == nullptr)
        return;
    if (!isList)
    {
        *field = slot.array;
        return;
    }
    if (*field == nullptr)
        *field = NewManagedObject(command.fieldClass);
    // Items beyond the size stay as the array has them; a list only reads up to its size.
    At<quarn::ArrayBase*>(*field, kListItemsOffset) = slot.array;
    At<int32_t>(*field, kListSizeOffset) = slot.count;
    ++At<int32_t>(*field, kListVersionOffset);
}

// --- engine-object references ------------------------------------------------------------
// A reference as stored ("m_FileID", "m_PathID"); one instance id in memory.
struct StoredReference
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("PPtr<$>")
    int32_t instanceID = 0;
};
template <class TransferFunction>
void StoredReference::Transfer(TransferFunction& transfer)
{
    TransferObjectReference(instanceID, transfer);
}

// "PPtr<$" + the managed class name + ">" ("PPtr<$>" without a class), built
// in a string that grows with the name.
core::string ReferenceTypeName(quarn::Class* klass)
{
    core::string name("PPtr<$", kMemTempAlloc);
    if (klass != nullptr)
        name += quarn::ScriptingClassGetName(klass);
    name += ">";
    return name;
}

int32_t InstanceIDOf(quarn::Object* object)
{
    ManagedObjectLookup* lookup = g_ManagedObjectLookup.Get();
    return object != nullptr && lookup != nullptr ? lookup->ScriptingObjectToInstanceID(object) : 0;
}

// The managed object for an instance id read into a field of `fieldClass`.
// An object of another class is refused: the field stays null and the
// refusal is reported, so a field never holds an object its type excludes.
quarn::Object* ReferencedObject(int32_t instanceID, uint32_t transferFlags, const SerializationCommand& command)
{
    ManagedObjectLookup* lookup = g_ManagedObjectLookup.Get();
    if (instanceID == 0 || lookup == nullptr)
        return nullptr;
    quarn::Object* object = lookup->InstanceIDToScriptingObject(instanceID, transferFlags);
    if (object == nullptr || command.valueClass == nullptr)
        return object;
    quarn::Class* objectClass = quarn::ScriptingObjectGetClass(object);
    if (IsClassOrSubclass(objectClass, command.valueClass))
        return object;
    ReportFormat(kModeError, instanceID,
                 "The object referenced by field '%s' is a '%s', which the field's type '%s' cannot hold: the "
                 "reference was left null",
                 command.fieldName, quarn::ScriptingClassGetName(objectClass),
                 quarn::ScriptingClassGetName(command.valueClass));
    return nullptr;
}

template <class Backend>
void ReferenceHandler(const SerializationCommand& command, FieldContext& context)
{
    Backend& transfer = *static_cast<Backend*>(context.transfer);
    quarn::Object* standIn = nullptr;
    quarn::Object** field =
        context.base != nullptr ? reinterpret_cast<quarn::Object**>(FieldAddress(context, command)) : &standIn;
    StoredReference reference;
    if constexpr (std::is_same_v<Backend, TypeTreeTransfer>)
    {
        const core::string typeName = ReferenceTypeName(command.valueClass);
        transfer.TransferWithTypeString(reference, command.fieldName, typeName.c_str(),
                                        TransferMetaFlags(command.metaFlags));
        return;
    }
    if constexpr (kWrites<Backend> || kRemap<Backend>)
        reference.instanceID = InstanceIDOf(*field);
    transfer.Transfer(reference, command.fieldName, TransferMetaFlags(command.metaFlags));
    if (context.base == nullptr)
        return;
    if constexpr (kReads<Backend>)
    {
        if (WasFieldStored(transfer))
            *field = ReferencedObject(reference.instanceID, transfer.GetFlags(), command);
    }
    if constexpr (kRemap<Backend>)
    {
        if (transfer.IsWritingBack())
            *field = ReferencedObject(reference.instanceID, transfer.GetFlags(), command);
    }
}

// The stored "vector" of references.
struct StoredReferences
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("vector")
    dynamic_array<StoredReference> items = dynamic_array<StoredReference>(kMemTempAlloc);
};
template <class TransferFunction>
void StoredReferences::Transfer(TransferFunction& transfer)
{
    transfer.TransferSTLStyleArray(items, kNoTransferFlags);
}

template <class Backend>
void ReferenceArrayElementHandler(const SerializationCommand& command, FieldContext& context)
{
    Backend& transfer = *static_cast<Backend*>(context.transfer);
    ArraySlot& slot = *context.slot;
    constexpr int32_t kElementSize = int32_t(sizeof(quarn::Object*));
    if constexpr (std::is_same_v<Backend, TypeTreeTransfer>)
    {
        const core::string typeName = ReferenceTypeName(command.valueClass);
        transfer.BeginTransfer(command.fieldName, "vector", nullptr, TransferMetaFlags(command.metaFlags));
        int32_t size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferFlags);
        StoredReference element;
        transfer.TransferWithTypeString(element, "data", typeName.c_str(), kNoTransferFlags);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
        return;
    }
    StoredReferences stored;
    if ((kWrites<Backend> || kRemap<Backend>)&&slot.array != nullptr && slot.count > 0)
    {
        stored.items.resize_initialized(size_t(slot.count));
        for (int32_t i = 0; i < slot.count; ++i)
            stored.items[size_t(i)].instanceID = InstanceIDOf(
                *static_cast<quarn::Object**>(quarn::ScriptingArrayElementPtr(slot.array, kElementSize, uintptr_t(i))));
    }
    transfer.Transfer(stored, command.fieldName, TransferMetaFlags(command.metaFlags));
    bool refill = false;
    if constexpr (kReads<Backend>)
        refill = WasFieldStored(transfer);
    if constexpr (kRemap<Backend>)
        refill = transfer.IsWritingBack();
    if (!refill)
        return;
    const int32_t count = int32_t(stored.items.size());
    ResizeManagedArray(slot, command.valueClass, count);
    for (int32_t i = 0; i < count; ++i)
    {
        quarn::Object* object = ReferencedObject(stored.items[size_t(i)].instanceID, transfer.GetFlags(), command);
        *static_cast<quarn::Object**>(quarn::ScriptingArrayElementPtr(slot.array, kElementSize, uintptr_t(i))) = object;
    }
}

// --- serialization callbacks -------------------------------------------------------------
// OnAfterDeserialize runs after a read, OnBeforeSerialize before a write or a
// remapping, unless the transfer carries kDontCallSerializationCallbacks; a
// remapping calls OnAfterDeserialize only when it writes back. Type trees
// call nothing. An exception is reported and the transfer goes on.
template <class Backend>
void CallbackHandler(const SerializationCommand& command, FieldContext& context)
{
    const Backend& transfer = *static_cast<const Backend*>(context.transfer);
    const bool suppressed = (transfer.GetFlags() & kDontCallSerializationCallbacks) != 0;
    bool call = false;
    if constexpr (kReads<Backend>)
        call = command.afterDeserialize && !suppressed;
    else if constexpr (kWrites<Backend>)
        call = command.beforeSerialize && !suppressed;
    else if constexpr (kRemap<Backend>)
        call = command.beforeSerialize ? !suppressed : transfer.IsWritingBack();
    if (!call || context.base == nullptr || command.method == nullptr)
        return;
    // A value's methods run on its data, which starts valueOffset bytes into its container.
    void* target = context.isObject ? context.base : static_cast<uint8_t*>(context.base) + context.valueOffset;
    quarn::Object* exception = nullptr;
    quarn::ScriptingInvoke(command.method, target, nullptr, &exception);
    if (exception != nullptr)
    {
        const std::string text = static_cast<quarn::Exception*>(exception)->ToString()->ToUtf8();
        ErrorStringFormat("%s", text.c_str());
    }
}

// --- nested values ---------------------------------------------------------------------
// The context the children of a nested value run with: a struct is addressed
// inside its container (base + valueOffset + offset - 16); a class field's
// object is used, made (constructor run) and stored when the field is null.
// Without an instance (type trees) the children get none either.
FieldContext NestedContext(const SerializationCommand& command, const FieldContext& context)
{
    FieldContext child = context;
    child.valueClass = command.fieldClass;
    child.slot = nullptr;
    if (context.base == nullptr)
    {
        child.isObject = 1;
        child.valueOffset = -1;
        return child;
    }
    if (command.isValueType)
    {
        child.isObject = 0;
        child.valueOffset = context.isObject ? command.fieldOffset : context.valueOffset + command.fieldOffset - 16;
        return child;
    }
    quarn::Object** field = reinterpret_cast<quarn::Object**>(FieldAddress(context, command));
    if (*field == nullptr)
        *field = NewManagedObject(command.fieldClass);
    child.isObject = 1;
    child.base = *field;
    child.valueOffset = -1;
    return child;
}

template <class Backend>
void NestedValueHandler(const SerializationCommand& command, FieldContext& context)
{
    Backend& transfer = *static_cast<Backend*>(context.transfer);
    const FieldContext child = NestedContext(command, context);
    const SerializationCommand* first = &command + 1;
    const SerializationCommand* end = first + command.childCount;
    context.range->next = end;
    if constexpr (std::is_same_v<Backend, TypeTreeTransfer>)
    {
        transfer.BeginTransfer(command.fieldName, command.typeName,
                               context.base != nullptr ? FieldAddress(context, command) : nullptr,
                               TransferMetaFlags(command.metaFlags));
        RunCommandRange(first, end, child);
        transfer.EndTransfer();
    }
    else if constexpr (kChecked<Backend>)
    {
        // The stored value is found by name; a missing one leaves the fields as they are.
        ConversionFunction converter = nullptr;
        if (transfer.BeginTransfer(command.fieldName, command.typeName, &converter, kMatchAnyStoredType) > 0)
            RunCommandRange(first, end, child);
        transfer.EndTransfer();
    }
    else if constexpr (kRemap<Backend>)
    {
        if (command.metaFlags != 0)
            transfer.PushMetaFlag(TransferMetaFlags(command.metaFlags));
        RunCommandRange(first, end, child);
        if (command.metaFlags != 0)
            transfer.PopMetaFlag();
    }
    else
        RunCommandRange(first, end, child);
}

// Arrays of nested values go through the backends' own array transfer: the
// array below is the container, one proxy per element, and transferring
// proxy i runs the element's commands against element i. The resize a
// reader makes (after the bounded count) replaces the managed array when
// its length differs.
struct NestedElementProxy
{
    uint8_t unused = 0;
};
struct NestedArrayRun
{
    const SerializationCommand* command = nullptr;
    FieldContext context;  // the array field's context, with the slot
    bool reads = false;
    std::vector<NestedElementProxy> proxies;
    NestedArrayRun* outer = nullptr;
};
thread_local NestedArrayRun* t_NestedArray = nullptr;

size_t SerializeContainerSize(const NestedArrayRun& run)
{
    return run.proxies.size();
}
NestedElementProxy* SerializeContainerData(NestedArrayRun& run)
{
    return run.proxies.data();
}
void SerializeContainerResize(NestedArrayRun& run, size_t count, MemoryLabel)
{
    run.proxies.resize(count);
    if (run.reads && run.context.base != nullptr)
        ResizeManagedArray(*run.context.slot, run.command->valueClass, int32_t(count));
}

// The element's context: a struct inside the array's data (which starts 32
// bytes into the array), or the element object, made and stored when null.
FieldContext ElementContext(const NestedArrayRun& run, size_t index)
{
    const SerializationCommand& command = *run.command;
    FieldContext element = run.context;
    element.slot = nullptr;
    element.valueClass = command.valueClass;
    ArraySlot* slot = run.context.slot;
    if (run.context.base == nullptr || slot == nullptr || slot->array == nullptr || index >= run.proxies.size())
    {
        element.isObject = 1;
        element.base = nullptr;
        element.valueOffset = -1;
        return element;
    }
    if (quarn::ScriptingClassIsValueType(command.valueClass))
    {
        const int32_t size = quarn::ScriptingClassGetArrayElementSize(command.valueClass);
        element.isObject = 0;
        element.base = slot->array;
        element.valueOffset = 32 + int32_t(index) * size;
        return element;
    }
    auto* object = static_cast<quarn::Object**>(
        quarn::ScriptingArrayElementPtr(slot->array, int32_t(sizeof(quarn::Object*)), uintptr_t(index)));
    if (*object == nullptr)
        *object = NewManagedObject(command.valueClass);
    element.isObject = 1;
    element.base = *object;
    element.valueOffset = -1;
    return element;
}

const char* NestedElementTypeName(const SerializationCommand& command)
{
    return command.elementTypeName != nullptr ? command.elementTypeName : "Generic Quarn";
}
}  // namespace

template <>
struct SerializeContainerElement<NestedArrayRun>
{
    using type = NestedElementProxy;
};
template <>
struct SerializeTraits<NestedElementProxy>
{
    static const char* GetTypeString()
    {
        return t_NestedArray != nullptr ? NestedElementTypeName(*t_NestedArray->command) : "Generic Quarn";
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMatchTypeName = false;
    static constexpr size_t kMinimumStoredSize = 1;
    static constexpr bool kMightContainPPtr = true;
    template <class TransferFunction>
    static void Transfer(NestedElementProxy& proxy, TransferFunction&)
    {
        const NestedArrayRun& run = *t_NestedArray;
        const SerializationCommand* first = run.command + 1;
        // Proxy i of the array; a type tree describes one element of its own (none of these).
        const NestedElementProxy* begin = run.proxies.data();
        const NestedElementProxy* end = begin + run.proxies.size();
        const bool inArray = std::less_equal<const NestedElementProxy*>()(begin, &proxy) &&
                             std::less<const NestedElementProxy*>()(&proxy, end);
        const size_t index = inArray ? size_t(&proxy - begin) : run.proxies.size();
        RunCommandRange(first, first + run.command->childCount, ElementContext(run, index));
    }
};
template <>
struct SerializeTraits<NestedArrayRun>
{
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kMatchTypeName = false;
    static constexpr size_t kMinimumStoredSize = 4;
    static constexpr bool kMightContainPPtr = true;
    template <class TransferFunction>
    static void Transfer(NestedArrayRun& run, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(run, kNoTransferFlags);
    }
};

namespace
{
template <class Backend>
void NestedArrayElementHandler(const SerializationCommand& command, FieldContext& context)
{
    Backend& transfer = *static_cast<Backend*>(context.transfer);
    context.range->next = &command + 1 + command.childCount;
    NestedArrayRun run;
    run.command = &command;
    run.context = context;
    run.reads = kReads<Backend>;
    if (context.slot != nullptr && context.slot->count > 0 && context.slot->array != nullptr)
        run.proxies.resize(size_t(context.slot->count));
    run.outer = t_NestedArray;
    t_NestedArray = &run;
    // Restores the outer array when the transfer unwinds.
    struct Restore
    {
        NestedArrayRun& run;
        ~Restore() { t_NestedArray = run.outer; }
    } restore{run};
    transfer.TransferWithTypeString(run, command.fieldName, NestedElementTypeName(command),
                                    TransferMetaFlags(command.metaFlags));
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
    table.callbackHandler = &CallbackHandler<Backend>;
    table.nestedEntry = FieldHandlerEntry();
    table.nestedEntry.single = &NestedValueHandler<Backend>;
    table.nestedEntry.element = &NestedArrayElementHandler<Backend>;
    table.referenceEntry = FieldHandlerEntry();
    table.referenceEntry.klass = resolver("OmbraEngine", "Object");
    table.referenceEntry.single = &ReferenceHandler<Backend>;
    table.referenceEntry.element = &ReferenceArrayElementHandler<Backend>;
    table.referenceEntry.holdsReferences = 1;
    table.classes.serializeField = resolver("OmbraEngine", "SerializeField");
    table.classes.serializePrivateVariables = resolver("OmbraEngine", "SerializePrivateVariables");
    table.classes.callbackReceiver = resolver("OmbraEngine", "ISerializationCallbackReceiver");
    table.classes.multicastDelegate = resolver("System", "MulticastDelegate");
}

// --- command lists ---------------------------------------------------------------------
constexpr int kSerializationDepthLimit = 7;

bool IsScriptBaseClass(quarn::Class* klass)
{
    const char* ns = quarn::ScriptingClassGetNamespace(klass);
    const char* name = quarn::ScriptingClassGetName(klass);
    if (std::strcmp(ns, "OmbraEngine") == 0)
        return std::strcmp(name, "QuarnBehaviour") == 0 || std::strcmp(name, "ScriptableObject") == 0 ||
               std::strcmp(name, "Object") == 0;
    return std::strcmp(ns, "System") == 0 && (std::strcmp(name, "Object") == 0 || std::strcmp(name, "ValueType") == 0);
}

// A field of the walk and the fields it is nested in (for the depth warning).
struct FieldPath
{
    const quarn::FieldInfo* field = nullptr;
    const FieldPath* parent = nullptr;
};

// "Namespace::Class.field", or "Class.field" without a namespace.
core::string FieldPathName(const quarn::FieldInfo* field)
{
    quarn::Class* owner = quarn::ScriptingFieldGetParent(field);
    const char* ns = quarn::ScriptingClassGetNamespace(owner);
    if (ns[0] == '\0')
        return Format("%s.%s", quarn::ScriptingClassGetName(owner), quarn::ScriptingFieldGetName(field));
    return Format("%s::%s.%s", ns, quarn::ScriptingClassGetName(owner), quarn::ScriptingFieldGetName(field));
}

struct ListBuilder
{
    const FieldHandlerTable& table;
    SerializationCommandList& list;
    bool referencesOnly;
    bool depthWarned = false;

    void AppendClass(quarn::Class* klass, int depth, const FieldPath* path, bool top);
    void AppendField(const quarn::FieldInfo* field, int depth, const FieldPath* path);
    bool ShouldTransferField(const quarn::FieldInfo* field, int depth, const FieldPath& path);
    void WarnDepth(const FieldPath& path);
    bool ImplementsCallbacks(quarn::Class* klass) const
    {
        return table.classes.callbackReceiver != nullptr &&
               quarn::ScriptingClassIsSubclassOf(klass, table.classes.callbackReceiver);
    }
    void AppendCallback(quarn::Class* klass, bool before);
    // The class whose entry serves a field of `klass`: an enumeration's
    // underlying type; null (after an error) for a 64-bit enumeration.
    quarn::Class* EntryClass(quarn::Class* klass, const quarn::FieldInfo* field);
    bool IsNestable(quarn::Class* klass) const;
};

void ListBuilder::AppendCallback(quarn::Class* klass, bool before)
{
    const char* name = before ? "OnBeforeSerialize" : "OnAfterDeserialize";
    SerializationCommand command;
    command.handler = table.callbackHandler;
    command.method = quarn::ScriptingClassGetMethodFromName(klass, name, 0);
    command.beforeSerialize = before ? 1 : 0;
    command.afterDeserialize = before ? 0 : 1;
    list.push_back(command);
}

quarn::Class* ListBuilder::EntryClass(quarn::Class* klass, const quarn::FieldInfo* field)
{
    if (!quarn::ScriptingClassIsEnum(klass))
        return klass;
    const quarn::TypeInfo* underlying = quarn::ScriptingClassEnumBaseType(klass);
    const quarn::TypeKind kind = quarn::ScriptingTypeGetKind(underlying);
    if (kind == quarn::TypeKind::I8 || kind == quarn::TypeKind::U8)
    {
        const std::string typeName = quarn::ScriptingTypeGetName(underlying);
        ErrorStringFormat("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName.c_str(),
                          quarn::ScriptingFieldGetName(field),
                          quarn::ScriptingClassGetName(quarn::ScriptingFieldGetParent(field)));
        return nullptr;
    }
    return quarn::ScriptingClassFromType(underlying);
}

// Serializable for nesting: marked serializable, not abstract, not an
// interface or open generic, not a class of the core library, and of one of
// the script manager's assemblies (asked through the installed lookup; with
// none installed there is no assembly list to restrict by).
bool ListBuilder::IsNestable(quarn::Class* klass) const
{
    if ((quarn::ScriptingClassGetFlags(klass) & uint32_t(quarn::ClassFlags::Serializable)) == 0)
        return false;
    if (quarn::ScriptingClassIsAbstract(klass) || quarn::ScriptingClassIsInterface(klass) ||
        quarn::ScriptingClassIsGeneric(klass) || quarn::ScriptingClassIsEnum(klass))
        return false;
    if (quarn::ScriptingClassGetImage(klass) == quarn::ScriptingGetCorlib())
        return false;
    ManagedObjectLookup* lookup = g_ManagedObjectLookup.Get();
    return lookup == nullptr || lookup->IsClassOfScriptAssemblies(klass);
}

void ListBuilder::WarnDepth(const FieldPath& path)
{
    if (depthWarned)
        return;
    depthWarned = true;
    core::string hierarchy(kMemTempAlloc);
    int level = kSerializationDepthLimit + 1;
    for (const FieldPath* at = &path; at != nullptr && at->field != nullptr; at = at->parent)
        hierarchy += Format("%i: %s\n", level--, FieldPathName(at->field).c_str());
    // The report names the script asset of the field's declaring class; the
    // script manager's list is read on the main thread only.
    ManagedObjectLookup* lookup = g_ManagedObjectLookup.Get();
    const int32_t scriptID = lookup != nullptr && CurrentThread::IsMainThread()
                                 ? lookup->ScriptAssetInstanceIDOfClass(quarn::ScriptingFieldGetParent(path.field))
                                 : 0;
    ReportFormat(kModeWarning, scriptID,
                 "Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or "
                 "more of your serialized classes.\n\nSerialization hierarchy:\n%s",
                 kSerializationDepthLimit, FieldPathName(path.field).c_str(), hierarchy.c_str());
}

bool ListBuilder::ShouldTransferField(const quarn::FieldInfo* field, int depth, const FieldPath& path)
{
    using quarn::FieldFlags;
    const uint32_t flags = quarn::ScriptingFieldGetFlags(field);
    if ((flags & (uint32_t(FieldFlags::Static) | uint32_t(FieldFlags::InitOnly) | uint32_t(FieldFlags::Literal) |
                  uint32_t(FieldFlags::NotSerialized))) != 0)
        return false;
    const quarn::TypeInfo* type = quarn::ScriptingFieldGetType(field);
    quarn::Class* fieldClass = quarn::ScriptingClassFromType(type);
    if (fieldClass == nullptr || IsManagedDictionary(fieldClass))
        return false;
    const quarn::TypeKind kind = quarn::ScriptingTypeGetKind(type);
    const bool classTyped = kind == quarn::TypeKind::Class;
    quarn::Class* owner = quarn::ScriptingFieldGetParent(field);
    if (classTyped)
    {
        if (table.classes.multicastDelegate != nullptr &&
            quarn::ScriptingClassIsSubclassOf(fieldClass, table.classes.multicastDelegate))
            return false;
        const bool engineObject = IsClassOrSubclass(fieldClass, table.referenceEntry.klass);
        if (fieldClass == owner && !engineObject)
            return false;
    }
    const bool container = kind == quarn::TypeKind::SzArray || IsManagedList(fieldClass);
    if (depth > kSerializationDepthLimit && (classTyped || container))
    {
        WarnDepth(path);
        return false;
    }
    if (std::strchr(quarn::ScriptingFieldGetName(field), '.') != nullptr)
        return false;
    if ((flags & uint32_t(FieldFlags::AccessMask)) == uint32_t(FieldFlags::Public))
        return true;
    if (table.classes.serializePrivateVariables != nullptr &&
        quarn::ScriptingCustomAttrsHasAttr(quarn::ScriptingCustomAttrsFromClass(owner),
                                           table.classes.serializePrivateVariables))
        return true;
    return table.classes.serializeField != nullptr &&
           quarn::ScriptingCustomAttrsHasAttr(quarn::ScriptingCustomAttrsFromField(field),
                                              table.classes.serializeField);
}

void ListBuilder::AppendField(const quarn::FieldInfo* field, int depth, const FieldPath* path)
{
    const quarn::TypeInfo* type = quarn::ScriptingFieldGetType(field);
    quarn::Class* fieldClass = quarn::ScriptingClassFromType(type);
    SerializationCommand command;
    command.field = field;
    command.fieldName = quarn::ScriptingFieldGetName(field);
    command.typeName = quarn::ScriptingClassGetName(fieldClass);
    command.fieldClass = fieldClass;
    command.fieldKind = int32_t(quarn::ScriptingTypeGetKind(type));
    command.fieldOffset = quarn::ScriptingFieldGetOffset(field);
    command.isValueType = quarn::ScriptingClassIsValueType(fieldClass) ? 1 : 0;
    const FieldPath here{field, path};

    quarn::Class* elementClass = nullptr;
    if (command.fieldKind == int32_t(quarn::TypeKind::SzArray))
        elementClass = quarn::ScriptingClassGetElementClass(fieldClass);
    else if (IsManagedList(fieldClass))
        elementClass = quarn::ScriptingClassGetGenericArgument(fieldClass, 0);
    if (elementClass != nullptr)
    {
        quarn::Class* entryClass = EntryClass(elementClass, field);
        if (entryClass == nullptr)
            return;
        const FieldHandlerEntry& entry = FindFieldHandlerEntry(table, entryClass);
        command.handler = table.arrayHandler;
        command.valueClass = elementClass;
        command.valueKind = int32_t(quarn::ScriptingTypeGetKind(quarn::ScriptingClassGetType(elementClass)));
        if (&entry != &table.nestedEntry)
        {
            if (referencesOnly && !entry.holdsReferences)
                return;
            command.elementHandler = entry.element;
            command.metaFlags = entry.metaFlags;
            list.push_back(command);
            return;
        }
        if (!IsNestable(elementClass))
            return;
        command.elementHandler = entry.element;
        command.elementTypeName = quarn::ScriptingClassGetName(elementClass);
        const size_t at = list.size();
        list.push_back(command);
        AppendClass(elementClass, depth + 1, &here, true);
        list[at].childCount = int32_t(list.size() - at - 1);
        if (referencesOnly && list[at].childCount == 0)
            list.resize_uninitialized(at);
        return;
    }

    quarn::Class* entryClass = EntryClass(fieldClass, field);
    if (entryClass == nullptr)
        return;
    const FieldHandlerEntry& entry = FindFieldHandlerEntry(table, entryClass);
    if (&entry != &table.nestedEntry)
    {
        if (referencesOnly && !entry.holdsReferences)
            return;
        command.handler = entry.single;
        command.metaFlags = entry.metaFlags;
        command.valueClass = fieldClass;
        command.valueKind = command.fieldKind;
        list.push_back(command);
        return;
    }
    if (!IsNestable(fieldClass))
        return;
    command.handler = entry.single;
    command.valueClass = fieldClass;
    const size_t at = list.size();
    list.push_back(command);
    AppendClass(fieldClass, depth + 1, &here, true);
    list[at].childCount = int32_t(list.size() - at - 1);
    if (referencesOnly && list[at].childCount == 0)
        list.resize_uninitialized(at);
}

void ListBuilder::AppendClass(quarn::Class* klass, int depth, const FieldPath* path, bool top)
{
    const bool callbacks = top && ImplementsCallbacks(klass);
    if (callbacks)
        AppendCallback(klass, true);
    quarn::Class* parent = quarn::ScriptingClassGetParent(klass);
    if (parent != nullptr && !IsScriptBaseClass(parent) && !IsManagedDictionary(parent))
        AppendClass(parent, depth, path, false);
    void* iterator = nullptr;
    while (const quarn::FieldInfo* field = quarn::ScriptingClassGetFields(klass, &iterator))
    {
        if (quarn::ScriptingFieldGetParent(field) != klass)
            continue;
        const FieldPath here{field, path};
        if (ShouldTransferField(field, depth, here))
            AppendField(field, depth, path);
    }
    if (callbacks)
        AppendCallback(klass, false);
}
}  // namespace

InstalledSlot<ManagedObjectLookup> g_ManagedObjectLookup;

void BuildFieldHandlerTable(FieldHandlerTable& table, TransferKind kind, ManagedClassResolver resolver)
{
    switch (kind)
    {
    case kTransferKindRead: FillTable<BinaryReadTransfer>(table, resolver); break;
    case kTransferKindReadSwapped: FillTable<BinaryReadSwappedTransfer>(table, resolver); break;
    case kTransferKindWrite: FillTable<BinaryWriteTransfer>(table, resolver); break;
    case kTransferKindTypeTree: FillTable<TypeTreeTransfer>(table, resolver); break;
    case kTransferKindCheckedRead: FillTable<CheckedReadTransfer>(table, resolver); break;
    case kTransferKindRemap:
    case kTransferKindRemapReferencesOnly: FillTable<PPtrRemapTransfer>(table, resolver); break;
    default: AssertFormatMsg(false, "BuildFieldHandlerTable: kind %d has no table here", int(kind)); return;
    }
}

const FieldHandlerEntry& FindFieldHandlerEntry(const FieldHandlerTable& table, quarn::Class* klass)
{
    for (const FieldHandlerEntry& entry : table.entries)
    {
        if (entry.klass == klass)
            return entry;
    }
    if (IsClassOrSubclass(klass, table.referenceEntry.klass))
        return table.referenceEntry;
    return table.nestedEntry;
}

void BuildCommandList(const FieldHandlerTable& table, quarn::Class* klass, SerializationCommandList& list,
                      bool referencesOnly)
{
    ListBuilder builder{table, list, referencesOnly};
    builder.AppendClass(klass, 0, nullptr, true);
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
