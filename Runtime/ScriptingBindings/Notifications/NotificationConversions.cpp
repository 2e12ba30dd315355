/*
 * Converts notification user info between host::Value trees and managed objects by two recursive
 * walks, ToManaged and ToPlatform, which hand collections to helpers that call back into them one
 * level deeper. The functions at the end start the walks at depth 0. One walk fills managed
 * collections through their own Add method, the other reads them through their enumerators, and
 * both reach managed code through InvokeByName. No state is kept between calls, and a failure
 * leaves as a raised exception, not as a partial result.
 */
#include "Runtime/ScriptingBindings/Notifications/NotificationConversions.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"

// Index:
//   managed methods by name
//   platform to managed
//   managed to platform

namespace
{
constexpr const char* kInvalidKeyValueType = "Invalid key/value type.";
// The ticks of 2001-01-01 00:00:00 UTC, the platform's reference date.
constexpr int64_t kReferenceDateTicks = 631'139'040'000'000'000;
constexpr int64_t kTicksPerSecond = 10'000'000;
// The product is 3,155,378,976,000,000,000, one tick past the last DateTime, hence the minus 1.
// The int64_t on the first factor makes the whole product 64-bit; 3,652,059 x 86,400 alone would
// overflow an int.
constexpr int64_t kMaxDateTimeTicks = int64_t(3'652'059) * 86'400 * kTicksPerSecond - 1;

// ToManaged and ToPlatform end in this call without returning a value, so the raise must not come
// back.
[[noreturn]] void RaiseInvalidKeyValueType()
{
    RaiseEngineException("%s", kInvalidKeyValueType);
}

// The outermost value has depth 0, so depths 0 to 10 pass and 11 raises. A plain value inside a
// collection counts as a level too.
void CheckDepth(int depth)
{
    if (depth > kMaxUserInfoDepth)
        RaiseEngineException("The user info is nested more than %d levels deep.", kMaxUserInfoDepth);
}

const CommonScriptingClasses& Common()
{
    return GetCommonScriptingClasses();
}

// --- managed methods by name -------------------------------------------------------------------------

// A method declared by an interface the class (or one it derives from)
// implements, directly or through another interface.
ScriptingMethodPtr FindInterfaceMethod(ScriptingClassPtr klass, const char* name, int parameters)
{
    for (ScriptingClassPtr k = klass; k != nullptr; k = quarn::ScriptingClassGetParent(k))
    {
        void* iterator = nullptr;
        while (ScriptingClassPtr interfaceClass = quarn::ScriptingClassGetInterfaces(k, &iterator))
        {
            if (ScriptingMethodPtr method = quarn::ScriptingClassGetMethodFromName(interfaceClass, name, parameters))
                return method;
            // An interface need not declare what it inherits: MoveNext belongs to IEnumerator, not
            // to IEnumerator<T>. So the search goes on into the interfaces of each interface.
            if (ScriptingMethodPtr inherited = FindInterfaceMethod(interfaceClass, name, parameters))
                return inherited;
        }
    }
    return nullptr;
}

// The method of that name on the class or its interfaces, else the explicit
// implementation named `explicitName` (may be null); null when neither.
ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name, int parameters, const char* explicitName)
{
    if (ScriptingMethodPtr method = quarn::ScriptingClassGetMethodFromName(klass, name, parameters))
        return method;
    if (ScriptingMethodPtr method = FindInterfaceMethod(klass, name, parameters))
        return method;
    // An explicit implementation carries its full name, such as
    // "System.Collections.IDictionary.GetEnumerator", so the lookups by short name above miss it
    // on the class.
    return explicitName != nullptr ? quarn::ScriptingClassGetMethodFromName(klass, explicitName, parameters) : nullptr;
}

// Invokes a method found by name on an object (a value type's unboxed);
// a value without the method is not of a kind the conversion handles.
ScriptingManagedObject InvokeByName(ScriptingManagedObject object, const char* name, const char* explicitName,
                                    void** arguments = nullptr, int parameters = 0)
{
    ScriptingClassPtr klass = quarn::ScriptingObjectGetClass(object);
    ScriptingMethodPtr method = FindMethod(klass, name, parameters, explicitName);
    if (method == nullptr)
        RaiseInvalidKeyValueType();
    // A boxed DateTime or a struct enumerator is invoked on the address of its data, a class
    // instance on the object pointer itself.
    void* target = quarn::ScriptingClassIsValueType(klass) ? quarn::ScriptingObjectUnbox(object) : object;
    quarn::Object* exception = nullptr;
    ScriptingManagedObject result = quarn::ScriptingInvoke(method, target, arguments, &exception);
    // The invoke hands a managed exception back through the pointer, so it is raised again here;
    // otherwise the result of a failed call would pass for a real one.
    if (exception != nullptr)
        quarn::ScriptingRaiseException(exception);
    return result;
}

// Copies sizeof(T) bytes out of the box without looking at its class, so T must be the boxed type.
// A null box gives T's zero value: a null MoveNext result ends a walk, and a null get_Count reads
// as 0.
template <class T>
T Unboxed(ScriptingManagedObject boxed)
{
    T value{};
    if (boxed != nullptr)
        std::memcpy(&value, quarn::ScriptingObjectUnbox(boxed), sizeof value);
    return value;
}

// Compares for the very class, not for derived ones, so a boxed enum does not pass as Int32. A
// class that is null in the table matches nothing.
bool IsOfClass(ScriptingManagedObject object, ScriptingClassPtr klass)
{
    return klass != nullptr && quarn::ScriptingObjectGetClass(object) == klass;
}

// --- platform to managed -------------------------------------------------------------------------------

template <class T>
ScriptingManagedObject Box(ScriptingClassPtr klass, T value)
{
    return quarn::ScriptingValueBox(klass, &value);
}

ScriptingManagedObject NewObject(ScriptingClassPtr klass)
{
    ScriptingManagedObject object = quarn::ScriptingObjectNew(klass);
    if (object == nullptr)
        RaiseInvalidKeyValueType();
    return object;
}

// Adds through the collection's own method found by name.
void AddToList(ScriptingManagedObject list, ScriptingManagedObject item)
{
    void* arguments[] = {item};
    InvokeByName(list, "Add", nullptr, arguments, 1);
}

ScriptingManagedObject ToManaged(const host::Value& value, int depth);

ScriptingManagedObject DictionaryToManaged(const host::Value& dictionary, int depth)
{
    // Checked here as well because PlatformDictionaryToManaged comes in without passing through
    // ToManaged.
    CheckDepth(depth);
    ScriptingManagedObject table = NewObject(Common().hashtable);
    for (const auto& [key, item] : dictionary.AsDictionary())
    {
        ScriptingManagedObject converted = ToManaged(item, depth + 1);
        if (converted == nullptr)
            continue;
        void* arguments[] = {quarn::ScriptingStringNew(key.c_str(), int32_t(key.size())), converted};
        // Hashtable.Add raises on a key it already holds, and InvokeByName passes that on, so no
        // entry is silently overwritten.
        InvokeByName(table, "Add", nullptr, arguments, 2);
    }
    return table;
}

// The kind tells how the number is stored, the type code which managed class it gets, so both
// readings are prepared first. An Integer 3 with code 'd' gives Double 3.0, a Real 2.9 with code
// 'i' gives Int32 2. A Boolean ignores its type code.
ScriptingManagedObject NumberToManaged(const host::Value& value)
{
    const bool integer = value.GetKind() != host::Value::Kind::Real;
    const int64_t whole = integer ? value.AsInteger() : int64_t(value.AsReal());
    const double real = integer ? double(value.AsInteger()) : value.AsReal();
    switch (value.GetKind() == host::Value::Kind::Boolean ? 'c' : value.TypeCode())
    {
    case 'c': return Box<bool>(Common().boolean, integer ? whole != 0 : real != 0.0);
    case 'd': return Box<double>(Common().floatDouble, real);
    case 'f': return Box<float>(Common().floatSingle, float(real));
    case 'i': return Box<int32_t>(Common().int_32, int32_t(whole));
    case 'q': return Box<int64_t>(Common().int_64, whole);
    default: return nullptr;  // a number of another width: dropped
    }
}

// The sum in double only decides the range; near the reference date a double steps by 128 ticks,
// so the result is added again in int64_t. For 1.5 seconds that is 15,000,000 +
// 631,139,040,000,000,000 = 631,139,040,015,000,000. A date before year 1 gives 0 ticks, and so
// does a NaN, which fails both tests.
ScriptingManagedObject DateToManaged(double seconds)
{
    const double ticks = std::trunc(seconds * double(kTicksPerSecond)) + double(kReferenceDateTicks);
    int64_t whole = 0;
    if (ticks >= double(kMaxDateTimeTicks))
        whole = kMaxDateTimeTicks;
    else if (ticks > 0.0)
        whole = int64_t(std::trunc(seconds * double(kTicksPerSecond))) + kReferenceDateTicks;
    return Box<int64_t>(Common().dateTime, whole);  // the unspecified kind keeps the ticks as they are
}

// A kind without a case raises, whereas a number with an unknown type code comes back null and is
// dropped by the collection around it.
ScriptingManagedObject ToManaged(const host::Value& value, int depth)
{
    CheckDepth(depth);
    switch (value.GetKind())
    {
    case host::Value::Kind::Dictionary: return DictionaryToManaged(value, depth);
    case host::Value::Kind::List: {
        ScriptingManagedObject list = NewObject(Common().arrayList);
        for (const host::Value& item : value.AsList())
            if (ScriptingManagedObject converted = ToManaged(item, depth + 1))
                AddToList(list, converted);
        return list;
    }
    case host::Value::Kind::Text:
        return quarn::ScriptingStringNew(value.AsText().c_str(), int32_t(value.AsText().size()));
    case host::Value::Kind::Data: {
        // ListToPlatform turns a list that starts with a Byte back into data. Empty data gives an
        // empty ArrayList, which goes back as an empty list.
        ScriptingManagedObject list = NewObject(Common().arrayList);
        for (uint8_t byte : value.AsData())
            AddToList(list, Box<uint8_t>(Common().byte, byte));
        return list;
    }
    case host::Value::Kind::Date: return DateToManaged(value.AsDate());
    case host::Value::Kind::Integer:
    case host::Value::Kind::Real:
    case host::Value::Kind::Boolean: return NumberToManaged(value);
    default: RaiseInvalidKeyValueType();
    }
}

// --- managed to platform -------------------------------------------------------------------------------

host::Value ToPlatform(ScriptingManagedObject value, int depth);

bool Implements(ScriptingManagedObject value, ScriptingClassPtr interfaceClass)
{
    return interfaceClass != nullptr &&
           quarn::ScriptingClassIsSubclassOf(quarn::ScriptingObjectGetClass(value), interfaceClass);
}

// This runtime's List<T> keeps the fixed field layout the engine reads and so
// declares no interfaces; it has IList's members by name all the same.
bool IsGenericList(ScriptingManagedObject value)
{
    // Any element type matches, because the generic definition is compared and not the class
    // itself. A class derived from List<T> does not match.
    ScriptingClassPtr definition = quarn::ScriptingClassGetGenericDefinition(quarn::ScriptingObjectGetClass(value));
    return definition != nullptr && std::strcmp(quarn::ScriptingClassGetName(definition), "List`1") == 0 &&
           std::strcmp(quarn::ScriptingClassGetNamespace(definition), "System.Collections.Generic") == 0;
}

// Walks an enumerator: `step` gets each current item (or, with `entries`, the
// enumerator itself for its key and value).
template <class Step>
void Enumerate(ScriptingManagedObject collection, const char* explicitGetEnumerator, Step step)
{
    ScriptingManagedObject enumerator = InvokeByName(collection, "GetEnumerator", explicitGetEnumerator);
    if (enumerator == nullptr)
        RaiseInvalidKeyValueType();
    // An enumerator starts in front of the first element, so MoveNext comes before the first step,
    // and an empty collection never runs it. The step reads get_Current, or get_Key and get_Value,
    // from the enumerator it is given.
    while (Unboxed<bool>(InvokeByName(enumerator, "MoveNext", nullptr)))
        step(enumerator);
}

host::Value DictionaryToPlatform(ScriptingManagedObject dictionary, int depth)
{
    CheckDepth(depth);
    host::Value result = host::Value::Dictionary();
    Enumerate(dictionary, "System.Collections.IDictionary.GetEnumerator", [&](ScriptingManagedObject entries) {
        ScriptingManagedObject key =
            InvokeByName(entries, "get_Key", "System.Collections.IDictionaryEnumerator.get_Key");
        ScriptingManagedObject item =
            InvokeByName(entries, "get_Value", "System.Collections.IDictionaryEnumerator.get_Value");
        if (key == nullptr || !IsOfClass(key, Common().string))
            RaiseInvalidKeyValueType();
        host::Value converted = ToPlatform(item, depth + 1);
        if (!converted.IsNull())
        {
            // The length goes along with the pointer, so a zero character inside the key does not
            // cut it short.
            const core::string text = ScriptingStringToCore(static_cast<ScriptingStringPtr>(key));
            result.Set(std::string(text.c_str(), text.size()), std::move(converted));
        }
    });
    return result;
}

host::Value ListToPlatform(ScriptingManagedObject list, int depth)
{
    CheckDepth(depth);
    const int32_t count =
        Unboxed<int32_t>(InvokeByName(list, "get_Count", "System.Collections.Generic.ICollection`1.get_Count"));
    int32_t first = 0;
    // An index is passed to the invoke by its address, unlike the object pointers that AddToList
    // passes directly.
    void* arguments[] = {&first};
    // Element 0 alone decides between data and a list, and the count is tested first because
    // get_Item(0) raises on an empty list. With a Byte first and an Int32 second, the walk below
    // raises. With the Int32 first, the Byte raises in ToPlatform, which has no case for it.
    const bool bytes = count > 0 && IsOfClass(InvokeByName(list, "get_Item",
                                                           "System.Collections.Generic.IList`1.get_Item", arguments, 1),
                                              Common().byte);
    const char* explicitGetEnumerator = "System.Collections.Generic.IEnumerable`1.GetEnumerator";
    const auto current = [](ScriptingManagedObject enumerator) {
        return InvokeByName(enumerator, "get_Current", "System.Collections.IEnumerator.get_Current");
    };
    if (bytes)
    {
        std::vector<uint8_t> data;
        data.reserve(size_t(count));
        Enumerate(list, explicitGetEnumerator, [&](ScriptingManagedObject enumerator) {
            ScriptingManagedObject item = current(enumerator);
            if (item == nullptr || !IsOfClass(item, Common().byte))
                RaiseInvalidKeyValueType();
            data.push_back(Unboxed<uint8_t>(item));
        });
        return host::Value::Data(std::move(data));
    }
    host::Value::ListItems items;
    Enumerate(list, explicitGetEnumerator, [&](ScriptingManagedObject enumerator) {
        host::Value converted = ToPlatform(current(enumerator), depth + 1);
        if (!converted.IsNull())
            items.push_back(std::move(converted));
    });
    return host::Value::List(std::move(items));
}

// The result of ToUniversalTime is itself a boxed DateTime, so get_Ticks is invoked on that one.
// 631,139,040,015,000,000 ticks give 15,000,000 / 10,000,000 = 1.5 seconds; a time before 2001
// gives a negative number.
host::Value DateToPlatform(ScriptingManagedObject date)
{
    ScriptingManagedObject universal = InvokeByName(date, "ToUniversalTime", nullptr);
    const int64_t ticks = Unboxed<int64_t>(InvokeByName(universal, "get_Ticks", nullptr));
    return host::Value::Date(double(ticks - kReferenceDateTicks) / double(kTicksPerSecond));
}

host::Value ToPlatform(ScriptingManagedObject value, int depth)
{
    // Null leaves before the tests below, which read the object's class.
    if (value == nullptr)
        return host::Value();
    CheckDepth(depth);
    const CommonScriptingClasses& common = Common();
    if (Implements(value, common.iDictionary))
        return DictionaryToPlatform(value, depth);
    if (Implements(value, common.iList) || IsGenericList(value))
        return ListToPlatform(value, depth);
    if (IsOfClass(value, common.string))
    {
        const core::string text = ScriptingStringToCore(static_cast<ScriptingStringPtr>(value));
        return host::Value::Text(std::string(text.c_str(), text.size()));
    }
    if (IsOfClass(value, common.dateTime))
        return DateToPlatform(value);
    // The type codes mirror the cases of NumberToManaged, so a number keeps its managed class on
    // the way there and back. Other widths, such as Int16, match nothing and raise.
    if (IsOfClass(value, common.int_32))
        return host::Value::Integer(Unboxed<int32_t>(value), 'i');
    if (IsOfClass(value, common.int_64))
        return host::Value::Integer(Unboxed<int64_t>(value), 'q');
    if (IsOfClass(value, common.floatSingle))
        return host::Value::Real(Unboxed<float>(value), 'f');
    if (IsOfClass(value, common.floatDouble))
        return host::Value::Real(Unboxed<double>(value), 'd');
    if (IsOfClass(value, common.boolean))
        return host::Value::Boolean(Unboxed<bool>(value));
    RaiseInvalidKeyValueType();
}
}  // namespace

ScriptingManagedObject PlatformValueToManaged(const host::Value& value)
{
    return ToManaged(value, 0);
}

ScriptingManagedObject PlatformDictionaryToManaged(const host::Value& dictionary)
{
    // Any other kind, a list or a text as well as null, gives an empty Hashtable instead of an
    // exception.
    if (dictionary.GetKind() != host::Value::Kind::Dictionary)
        return NewObject(Common().hashtable);
    return DictionaryToManaged(dictionary, 0);
}

host::Value ManagedValueToPlatform(ScriptingManagedObject value)
{
    return ToPlatform(value, 0);
}

host::Value ManagedDictionaryToPlatform(ScriptingManagedObject dictionary)
{
    // Null raises here, while ManagedValueToPlatform turns it into a null value. A list raises
    // too, so a result is always of the dictionary kind.
    if (dictionary == nullptr || !Implements(dictionary, Common().iDictionary))
        RaiseInvalidKeyValueType();
    return DictionaryToPlatform(dictionary, 0);
}
