// The core library: System.Object, the primitive classes, strings, arrays,
// boxing, System.Type and the application domain.
//
// Sections: object construction · System.Object · primitives · boxing ·
// strings · arrays · System.Type and AppDomain · Hashtable enumeration ·
// start-up registration.

#include <cstring>
#include <mutex>

#include "Platform/Quarn/Collector/GCHandle.h"
#include "Platform/Quarn/Corlib.h"
#include "Platform/Quarn/Log.h"
#include "Platform/Quarn/Metadata/MetadataInternal.h"

namespace quarn
{

// ---- Object construction --------------------------------------------------------------

namespace detail
{
namespace
{
// Hands the class from the code that allocates a block to the object being constructed in it. It
// is per thread, so constructions on different threads do not mix.
thread_local PendingConstruction t_Pending;
}

// The previous record is saved and put back by the destructor, so that scopes can nest when
// building one object leads to building another.
ConstructionScope::ConstructionScope(void* memory, Class* klass) noexcept : saved_(t_Pending)
{
    t_Pending = PendingConstruction{memory, klass};
}

ConstructionScope::~ConstructionScope()
{
    t_Pending = saved_;
}

// The recorded address must be exactly that of the object under construction. An object on the
// stack or inside another one has a different address and stops the program here. The record is
// cleared once taken, so the same class cannot be adopted a second time.
Class* AdoptPendingClass(const void* self) noexcept
{
    if (t_Pending.memory != self)
        Fatal("a managed object was constructed outside quarn::New (on the stack, as a member or by value); "
              "managed objects live on the collected heap only");
    Class* klass = t_Pending.klass;
    t_Pending = PendingConstruction{};
    return klass;
}
}  // namespace detail

// ---- System.Object -----------------------------------------------------------------------

namespace
{

Object* ConstructPlainObject(Class* klass)
{
    return detail::NewSized<Object>(klass, 0, false);
}

// Each byte is mixed in by XOR and then a multiplication, so the order of the bytes counts. The
// arithmetic is unsigned, where overflow wraps by definition; the cast to signed comes last. A
// size of 0 returns the starting value.
std::int32_t HashBytes(const void* data, std::size_t size)
{
    std::uint32_t hash = 2166136261u;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return static_cast<std::int32_t>(hash);
}

// The value sits directly behind the object header, the same layout that NewBox writes and
// UnboxChecked returns. It has meaning only for an object whose class is a value type.
const void* ValueOf(const Object* boxed)
{
    return reinterpret_cast<const char*>(boxed) + sizeof(Object);
}

}  // namespace

// The class is built on first use, and the static local makes concurrent first calls wait for one
// result. No parent is set, which makes this the root that parent walks end at. valueSize is the
// size of a reference, because that is what a variable of this type holds, while instanceSize
// measures the object itself.
Class* Object::StaticClass()
{
    static Class* const klass = [] {
        detail::ClassDescriptor d;
        d.namespaze = "System";
        d.name = "Object";
        d.kind = ClassKind::Reference;
        d.flags = static_cast<std::uint32_t>(ClassFlags::Public | ClassFlags::Serializable);
        d.instanceSize = static_cast<std::int32_t>(sizeof(Object));
        d.valueSize = static_cast<std::int32_t>(sizeof(void*));
        d.typeKind = TypeKind::Object;
        // The members are described by a callback instead of here, so creating the class does not
        // need the classes its methods mention.
        d.describe = [](Class* k) {
            ClassBuilder<Object> builder(k);
            Object::QuarnDescribe(builder);
        };
        d.construct = &ConstructPlainObject;
        d.cppType = &typeid(Object);
        return detail::CreateClass(d);
    }();
    return klass;
}

void Object::QuarnDescribe(ClassBuilder<Object>& quarnBuilder)
{
    QUARN_METHOD(ToString, MethodFlags::Virtual);
    QUARN_METHOD(Equals, MethodFlags::Virtual);
    QUARN_METHOD(GetHashCode, MethodFlags::Virtual);
    QUARN_METHOD(GetType);
}

Ref<SystemType> Object::GetType() const
{
    return static_cast<SystemType*>(TypeObjectOf(klass_));
}

Ref<String> Object::ToString()
{
    return String::New(klass_->FullName());
}

// Reference objects are equal only to themselves. Boxed values are equal when their classes match
// exactly and their bytes agree: two boxed Int32 values of 5 are equal, but an Int32 5 and an
// Int64 5 are not. GetHashCode hashes the same valueSize bytes, so equal boxes have equal hashes;
// change the two together.
bool Object::Equals(Object* other)
{
    if (other == this)
        return true;
    if (other == nullptr || !klass_->IsValueType() || other->klass_ != klass_)
        return false;
    return std::memcmp(ValueOf(this), ValueOf(other), static_cast<std::size_t>(klass_->valueSize)) == 0;
}

std::int32_t Object::GetHashCode()
{
    if (klass_->IsValueType())
        return HashBytes(ValueOf(this), static_cast<std::size_t>(klass_->valueSize));
    // Objects never move, so the address is a stable identity.
    auto bits = reinterpret_cast<std::uintptr_t>(this);
    // Dropping four low bits removes those that alignment keeps constant, and the second term
    // folds in the upper half. Address 0x7f0000001230 gives 0x7e23 after truncation to 32 bits.
    return static_cast<std::int32_t>((bits >> 4) ^ (bits >> 32));
}

// ---- Primitives ---------------------------------------------------------------------------

namespace
{

struct PrimitiveRow
{
    TypeKind kind;
    const char* name;
    std::int32_t size;
    const std::type_info* cppType;
    // Null where no typed array constructor is supplied, as for Void and UIntPtr.
    detail::ArrayConstructor constructArray;
};

// The primitive classes of the core library, in element-type order.
const PrimitiveRow kPrimitives[] = {
    {TypeKind::Void, "Void", 0, &typeid(void), nullptr},
    {TypeKind::Boolean, "Boolean", 1, &typeid(bool), &detail::ConstructArray<bool>},
    {TypeKind::Char, "Char", 2, &typeid(char16_t), &detail::ConstructArray<char16_t>},
    {TypeKind::I1, "SByte", 1, &typeid(signed char), &detail::ConstructArray<signed char>},
    {TypeKind::U1, "Byte", 1, &typeid(unsigned char), &detail::ConstructArray<unsigned char>},
    {TypeKind::I2, "Int16", 2, &typeid(short), &detail::ConstructArray<short>},
    {TypeKind::U2, "UInt16", 2, &typeid(unsigned short), &detail::ConstructArray<unsigned short>},
    {TypeKind::I4, "Int32", 4, &typeid(int), &detail::ConstructArray<int>},
    {TypeKind::U4, "UInt32", 4, &typeid(unsigned), &detail::ConstructArray<unsigned>},
    {TypeKind::I8, "Int64", 8, &typeid(long), &detail::ConstructArray<long>},
    {TypeKind::U8, "UInt64", 8, &typeid(unsigned long), &detail::ConstructArray<unsigned long>},
    {TypeKind::R4, "Single", 4, &typeid(float), &detail::ConstructArray<float>},
    {TypeKind::R8, "Double", 8, &typeid(double), &detail::ConstructArray<double>},
    {TypeKind::I, "IntPtr", 8, &typeid(void*), &detail::ConstructArray<void*>},
    {TypeKind::U, "UIntPtr", 8, nullptr, nullptr},
};

Class* CreatePrimitive(const PrimitiveRow& row)
{
    detail::ClassDescriptor d;
    d.namespaze = "System";
    d.name = row.name;
    d.parent = ClassOf<ValueType>();
    d.kind = ClassKind::ValueType;
    d.flags = static_cast<std::uint32_t>(ClassFlags::Public | ClassFlags::Sealed | ClassFlags::Serializable);
    d.valueSize = row.size;
    // The payload is rounded up to whole 8-byte words: a Boolean of 1 byte takes 8, a Double stays
    // at 8, and Void adds nothing. valueSize keeps the exact size for copying and comparing.
    d.instanceSize = static_cast<std::int32_t>(sizeof(Object)) + (row.size + 7) / 8 * 8;
    // Void has size 0, which is no valid alignment, so it gets 1.
    d.alignment = row.size == 0 ? 1 : row.size;
    d.typeKind = row.kind;
    d.cppType = row.cppType;
    d.constructArray = row.constructArray;
    return detail::CreateClass(d);
}

// Building the table creates every class in kPrimitives at once. Kinds without a row keep a null
// entry.
struct PrimitiveTable
{
    Class* byKind[0x20] = {};
    PrimitiveTable()
    {
        for (const PrimitiveRow& row : kPrimitives)
            byKind[static_cast<std::uint8_t>(row.kind)] = CreatePrimitive(row);
    }
};

}  // namespace

namespace detail
{

// The first call builds the whole table, whichever kind is asked for. The mask keeps the index
// inside the 32 entries.
Class* PrimitiveClass(TypeKind kind) noexcept
{
    static const PrimitiveTable table;
    return table.byKind[static_cast<std::uint8_t>(kind) & 0x1f];
}

Class* ValueTypeBaseClass()
{
    return ClassOf<ValueType>();
}
Class* EnumBaseClass()
{
    return ClassOf<Enum>();
}

// ---- Boxing ----------------------------------------------------------------------------------

namespace
{
// A boxed value: the object header followed by the value; its class is the value's class.
class BoxedValue final : public Object
{
    // Lets the shared construction helper reach the private constructor, so other code has to go
    // through Create.
    template <class U, class... A>
    friend U* detail::ConstructAt(void*, Class*, A&&...);
    BoxedValue() = default;

public:
    static BoxedValue* Create(Class* valueClass)
    {
        // Describe runs before hasReferences is read, because that flag decides whether the
        // collector scans the box. A wrong answer there would hide references held inside the
        // value.
        valueClass->Describe();
        std::size_t extra = static_cast<std::size_t>(valueClass->instanceSize) - sizeof(Object);
        return NewSized<BoxedValue>(valueClass, extra, !valueClass->hasReferences);
    }
};
}  // namespace

// Void is refused through its valueSize of 0, and reference classes are refused as well; both
// report an error and return null. A null value pointer skips the copy and still returns a box.
Object* NewBox(Class* valueClass, const void* value)
{
    if (!valueClass->IsValueType() || valueClass->valueSize == 0)
    {
        Report(LogSeverity::Error, "cannot box a value of class %s", valueClass->FullName().c_str());
        return nullptr;
    }
    BoxedValue* box = BoxedValue::Create(valueClass);
    // Only valueSize bytes are copied, not the rounded payload: for a Boolean that is 1 byte of 8,
    // so the source is not read past its end.
    if (value)
        std::memcpy(reinterpret_cast<char*>(box) + sizeof(Object), value,
                    static_cast<std::size_t>(valueClass->valueSize));
    return box;
}

// An enum and its underlying type may be unboxed as each other, in either direction. No numeric
// conversion takes place: asking a boxed Int32 for an Int64 raises an invalid cast. The result
// points into the box itself, so writing through it changes the boxed value.
void* UnboxChecked(Object* boxed, Class* wanted)
{
    if (boxed == nullptr)
        RaiseNullReference();
    Class* k = boxed->GetClass();
    bool sameUnderlying = (k->kind == ClassKind::Enum && k->elementClass == wanted) ||
                          (wanted->kind == ClassKind::Enum && wanted->elementClass == k);
    if (k != wanted && !sameUnderlying)
        RaiseInvalidCast(k, wanted);
    return reinterpret_cast<char*>(boxed) + sizeof(Object);
}

}  // namespace detail

// ---- Strings -------------------------------------------------------------------------------------

Class* String::StaticClass()
{
    static Class* const klass = [] {
        detail::ClassDescriptor d;
        d.namespaze = "System";
        d.name = "String";
        d.parent = ClassOf<Object>();
        d.flags = static_cast<std::uint32_t>(ClassFlags::Public | ClassFlags::Sealed | ClassFlags::Serializable);
        // The fixed part ends where the characters begin; their storage depends on each string's
        // length and is not counted here.
        d.instanceSize = static_cast<std::int32_t>(kCharsOffset);
        d.valueSize = static_cast<std::int32_t>(sizeof(void*));
        d.typeKind = TypeKind::String;
        d.describe = [](Class* k) {
            ClassBuilder<String> quarnBuilder(k);
            using QuarnSelf = String;
            QUARN_FIELD(length_, FieldFlags::Private);
            // Length and At are registered under property accessor names, so a lookup by name must
            // use get_Length and get_Chars.
            QUARN_METHOD_AS("get_Length", &String::Length);
            QUARN_METHOD_AS("get_Chars", &String::At);
            QUARN_METHOD(Substring);
        };
        d.cppType = &typeid(String);
        return detail::CreateClass(d);
    }();
    return klass;
}

// ---- Arrays -------------------------------------------------------------------------------------------

Class* ArrayBase::StaticClass()
{
    static Class* const klass = [] {
        detail::ClassDescriptor d;
        d.namespaze = "System";
        d.name = "Array";
        d.parent = ClassOf<Object>();
        d.flags = static_cast<std::uint32_t>(ClassFlags::Public | ClassFlags::Abstract | ClassFlags::Serializable);
        d.instanceSize = static_cast<std::int32_t>(sizeof(ArrayBase));
        d.valueSize = static_cast<std::int32_t>(sizeof(void*));
        d.cppType = &typeid(ArrayBase);
        d.describe = [](Class* k) {
            ClassBuilder<ArrayBase> quarnBuilder(k);
            QUARN_METHOD_AS("get_Length", &ArrayBase::Length);
        };
        return detail::CreateClass(d);
    }();
    return klass;
}

void ArrayBase::RaiseIndexOutOfRange()
{
    Throw<IndexOutOfRangeException>();
}

Class* ArrayBase::ElementClass() const noexcept
{
    // The element type is kept on the array's class, so arrays of different element types need
    // different classes, which ArrayClassOf supplies.
    return GetClass()->elementClass;
}
std::int32_t ArrayBase::ElementSize() const noexcept
{
    return GetClass()->elementClass->ElementSize();
}

// An array of a derived class can be handled as an array of its base, so the stored object is
// checked against the actual element class. Putting a boxed Int32 into a String array raises the
// mismatch exception, while null is accepted for any element class. The index is checked first.
void ReferenceArray::SetElement(std::int32_t index, Object* value)
{
    CheckIndex(index);
    if (value != nullptr && !detail::IsSubclassOf(value->GetClass(), ElementClass()))
        Throw<ArrayTypeMismatchException>();
    Slots()[index] = value;
}

ArrayBase* ArrayBase::Create(Class* elementClass, std::int64_t length)
{
    // The range is checked while length is still signed; a negative number converted to size_t
    // below would become a huge one.
    if (length < 0 || length > 0x7fffffc7)
        Throw<OverflowException>();
    // Both classes are described before their element size and reference flag are used to size the
    // block and choose its scanning.
    elementClass->Describe();
    Class* arrayClass = detail::ArrayClassOf(elementClass);
    arrayClass->Describe();
    // Ten Int32 elements take 40 bytes, added to the array header in the allocation below.
    auto bytes = static_cast<std::size_t>(elementClass->ElementSize()) * static_cast<std::size_t>(length);
    void* memory = detail::AllocateManaged(sizeof(ArrayBase) + bytes, !arrayClass->hasReferences);
    ArrayBase* array;
    // The block must be constructed as the C++ array type that fits its elements. Reference
    // elements share ReferenceArray, value types with a registered constructor use that one, and
    // the remaining value types get a bare ArrayBase. The length is stored afterwards, the same
    // way for all three.
    if (!elementClass->IsValueType())
    {
        array = detail::ConstructAt<ReferenceArray>(memory, arrayClass);
    }
    else if (elementClass->constructArray)
    {
        elementClass->constructArray(memory, arrayClass);
        array = static_cast<ArrayBase*>(memory);
    }
    else
    {
        array = detail::ConstructAt<ArrayBase>(memory, arrayClass);
    }
    array->length_ = static_cast<std::uintptr_t>(length);
    return array;
}

// ---- System.Type and AppDomain -----------------------------------------------------------------

Object* TypeObjectOf(Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    // Once the type object exists, this load answers without taking the lock.
    if (Object* existing = klass->typeObject.load(std::memory_order_acquire))
        return existing;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // Another thread may have created it while this one waited for the mutex. Checking again keeps
    // one type object per class, which comparing types by reference depends on.
    if (Object* existing = klass->typeObject.load(std::memory_order_acquire))
        return existing;
    Ref<SystemType> type = New<SystemType>();
    type.Get()->class_ = klass;
    NewGCHandle(type.Get(), false);  // one per class, for good
    // Published only after class_ is set and the handle is taken, so a thread that takes the quick
    // path gets a complete object that is already kept alive.
    klass->typeObject.store(type.Get(), std::memory_order_release);
    return type.Get();
}

Ref<String> SystemType::get_Name() const
{
    return String::New(GetRuntimeClass()->name);
}
Ref<String> SystemType::get_FullName() const
{
    return String::New(GetRuntimeClass()->FullName());
}

namespace
{
// The handle is allocated once and not destroyed at exit, so no static destructor releases the
// domain while other exit code may still ask for it.
Handle<AppDomain>& CurrentDomainHandle()
{
    static Handle<AppDomain>* handle = new Handle<AppDomain>();
    return *handle;
}
std::string& DomainName()
{
    static std::string* name = new std::string("QUARN Root Domain");
    return *name;
}
}  // namespace

// The domain is created on the first request. The mutex keeps two threads from each making one,
// and the strong handle keeps it alive between calls.
Ref<AppDomain> AppDomain::get_CurrentDomain()
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    Handle<AppDomain>& handle = CurrentDomainHandle();
    if (!handle)
        handle = Handle<AppDomain>(New<AppDomain>());
    return handle.Get();
}

Ref<String> AppDomain::get_FriendlyName() const
{
    return String::New(DomainName());
}

namespace detail
{
void SetDomainFriendlyName(const char* name)
{
    // The text is copied, so the caller's buffer may go away afterwards; null gives an empty name.
    DomainName() = name ? name : "";
}
}  // namespace detail

// ---- Hashtable enumeration ---------------------------------------------------------------------

Ref<Object> Hashtable::GetEnumerator()
{
    // The enumerator works on a snapshot: keys and values are copied into two arrays where the
    // same index belongs to the same entry. Entries added or removed later do not show up in an
    // enumeration already under way.
    const std::int32_t count = table_->Count();
    Ref<Array<Ref<Object>>> keys = Array<Ref<Object>>::New(count);
    Ref<Array<Ref<Object>>> values = Array<Ref<Object>>::New(count);
    std::int32_t index = 0;
    for (auto [key, value] : *table_)
    {
        keys->Data()[index] = key;
        values->Data()[index] = value;
        ++index;
    }
    return New<HashtableEnumerator>(keys, values);
}

// Starting from index -1 with two keys, the calls give 0 and 1 with true, then 2 with false. The
// index stops at the length, so further calls keep returning false without counting on.
bool HashtableEnumerator::MoveNext()
{
    if (index_ < keys_->Length())
        ++index_;
    return index_ < keys_->Length();
}

// A negative index means MoveNext has not been called yet, and an index equal to the length means
// the end was passed.
void HashtableEnumerator::CheckPosition() const
{
    if (index_ < 0 || index_ >= keys_->Length())
        Throw<InvalidOperationException>("Enumeration has either not started or has already finished.");
}

Ref<Object> HashtableEnumerator::get_Current()
{
    CheckPosition();
    // Key and value are packed into a new boxed entry on each call; get_Key and get_Value avoid
    // that allocation.
    return Box(DictionaryEntry{keys_->Data()[index_], values_->Data()[index_]});
}

Ref<Object> HashtableEnumerator::get_Key()
{
    CheckPosition();
    return keys_->Data()[index_];
}

Ref<Object> HashtableEnumerator::get_Value()
{
    CheckPosition();
    return values_->Data()[index_];
}

// ---- Start-up registration ------------------------------------------------------------------------

namespace
{
// The core classes exist from the start, so that lookups by name find them
// before any object of theirs was made; the generic collections and the
// plain delegate bring their definitions ("List`1", "Dictionary`2").
const bool kCorlibRegistered = [] {
    (void)ClassOf<Object>();
    (void)detail::PrimitiveClass(TypeKind::I4);
    (void)ClassOf<String>();
    (void)ClassOf<ArrayBase>();
    (void)ClassOf<List<Ref<Object>>>();
    (void)ClassOf<Dictionary<Ref<Object>, Ref<Object>>>();
    (void)ClassOf<Delegate<void()>>();
    (void)detail::ArrayClassOf(ClassOf<float>());
    // The value only serves to initialise the constant; what matters is that the lambda runs
    // during static initialisation. Asking for Int32 is enough for the primitives, since it fills
    // the whole table.
    return true;
}();
}  // namespace

}  // namespace quarn

// Object, String and ArrayBase are not in this list, as their StaticClass bodies are written out
// above.
QUARN_DEFINE(quarn::SystemType);
QUARN_DEFINE(quarn::ValueType);
QUARN_DEFINE(quarn::Enum);
QUARN_DEFINE(quarn::Attribute);
QUARN_DEFINE(quarn::AttributeUsageAttribute);
QUARN_DEFINE(quarn::IDisposable);
QUARN_DEFINE(quarn::IList);
QUARN_DEFINE(quarn::IDictionaryEnumerator);
QUARN_DEFINE(quarn::IDictionary);
QUARN_DEFINE(quarn::ArrayList);
QUARN_DEFINE(quarn::DictionaryEntry);
QUARN_DEFINE(quarn::Hashtable);
QUARN_DEFINE(quarn::HashtableEnumerator);
QUARN_DEFINE(quarn::DateTime);
QUARN_DEFINE(quarn::UnhandledExceptionEventArgs);
QUARN_DEFINE(quarn::AppDomain);
