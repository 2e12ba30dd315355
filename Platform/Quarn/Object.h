#pragma once
// Managed objects and the references that hold them.
//
// Every managed object derives from quarn::Object (System.Object): a 16-byte
// header (vtable pointer, class pointer) followed by the fields. Objects live
// on the collected, non-moving heap and are created only with New<T>(...);
// `new T`, stack instances and by-value members are refused. Nothing frees
// them: they go away when the collector finds them unreachable. A class whose
// C++ destructor is not trivial has it run as its finaliser, on the main
// thread, at a safe point (RunPendingFinalizers, ScriptingGCCollect).
//
// Ref<T> is the reference to use everywhere: a plain pointer that raises the
// managed NullReferenceException (a C++ exception, see Exceptions.h) instead
// of crashing when it is dereferenced while null.
//
// Where a managed reference may be stored (the collector sees only these):
// fields of managed objects, managed containers (Array, List, Dictionary,
// String, Delegate), std:: containers with quarn::GcAllocator, static and
// local variables, and GC handles (Handle<T>, WeakHandle<T>) from native
// memory. Never in plain std:: containers, std::function, std::shared_ptr,
// malloc/new memory or thread_local variables.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "Platform/Quarn/Metadata/Metadata.h"

namespace quarn
{

class String;
class SystemType;
template <class T>
class Ref;
template <class T>
class ClassBuilder;

namespace detail
{
template <class T, class... Args>
T* ConstructAt(void* memory, Class* klass, Args&&... args);

// The class-pointer value of an object the collector reclaimed under stress
// mode; reading such an object through a Ref stops the program.
inline constexpr std::uintptr_t kCollectedClass = 0xdbdbdbdbdbdbdb01u;

[[noreturn]] void RaiseNullReference();
[[noreturn]] void RaiseInvalidCast(const Class* from, const Class* to);
[[noreturn]] void FatalCollectedObjectUse(const void* object);

bool IsSubclassOf(const Class* klass, const Class* base) noexcept;
bool IsValueTypeClass(const Class* klass) noexcept;
std::int32_t ClassInstanceSize(const Class* klass) noexcept;
Class* PrimitiveClass(TypeKind kind) noexcept;

// Zeroed memory on the collected heap. pointerFree memory is not scanned.
void* AllocateManaged(std::size_t size, bool pointerFree);
// Runs destroy(object) as the object's finaliser (main thread, safe point).
void RegisterFinalizer(Object* object, void (*destroy)(Object*));

// The class an object under construction gets: New<T> announces the memory
// and class, Object's constructor adopts them.
struct PendingConstruction
{
    void* memory = nullptr;
    Class* klass = nullptr;
};
class ConstructionScope
{
public:
    ConstructionScope(void* memory, Class* klass) noexcept;
    ~ConstructionScope();
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

private:
    PendingConstruction saved_;
};
Class* AdoptPendingClass(const void* self) noexcept;

template <class T>
void DestroyAsFinalizer(Object* object);

template <class>
inline constexpr bool kAlwaysFalse = false;

}  // namespace detail

class Object
{
public:
    using QuarnSelf = Object;
    static Class* StaticClass();
    static void QuarnDescribe(ClassBuilder<Object>& builder);

    Class* GetClass() const noexcept { return klass_; }
    Ref<SystemType> GetType() const;

    virtual Ref<String> ToString();
    virtual bool Equals(Object* other);
    virtual std::int32_t GetHashCode();

    // Managed objects are created with quarn::New<T>(...) only.
    static void* operator new(std::size_t) = delete;
    static void* operator new[](std::size_t) = delete;
    static void operator delete(void*) = delete;
    static void operator delete[](void*) = delete;

protected:
    template <class U, class... A>
    friend U* detail::ConstructAt(void*, Class*, A&&...);
    Object() noexcept : klass_(detail::AdoptPendingClass(this)) {}
    // A copy is a new object: it keeps the class New<T> gave it.
    Object(const Object&) noexcept : klass_(detail::AdoptPendingClass(this)) {}
    Object& operator=(const Object&) noexcept { return *this; }

public:
    ~Object() = default;

private:
    Class* klass_;
};
static_assert(sizeof(Object) == 16, "the object header is 16 bytes: vtable pointer, class pointer");

namespace detail
{
// What dereferencing a reference checks: null raises NullReferenceException,
// an object the collector reclaimed stops the program. The class word is read
// as plain memory: a reclaimed object is no object.
inline void CheckReference(const Object* object)
{
    if (object == nullptr) [[unlikely]]
        RaiseNullReference();
    std::uintptr_t classWord;
    std::memcpy(&classWord, reinterpret_cast<const char*>(object) + sizeof(void*), sizeof classWord);
    if (classWord == kCollectedClass) [[unlikely]]
        FatalCollectedObjectUse(object);
}
}  // namespace detail

template <class T>
class Ref
{
public:
    using element_type = T;

    constexpr Ref() noexcept = default;
    constexpr Ref(std::nullptr_t) noexcept {}
    constexpr Ref(T* pointer) noexcept : pointer_(pointer) {}
    template <class U>
    requires std::is_convertible_v<U*, T*>
    constexpr Ref(const Ref<U>& other) noexcept : pointer_(other.Get()) {}

    T* Get() const noexcept { return pointer_; }
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.pointer_ == nullptr; }
    template <class U>
    friend bool operator==(const Ref& a, const Ref<U>& b) noexcept
    {
        return AsObject(a.pointer_) == AsObject(b.Get());
    }
    template <class U>
    friend bool operator==(const Ref& a, const U* b) noexcept
    {
        return AsObject(a.pointer_) == AsObject(b);
    }

private:
    template <class U>
    static const void* AsObject(const U* p) noexcept
    {
        if constexpr (std::is_base_of_v<Object, U>)
            return static_cast<const Object*>(p);
        else
            return p;
    }
    T* Checked() const
    {
        static_assert(std::is_base_of_v<Object, T>, "Ref<T> holds managed objects: T must derive from quarn::Object");
        detail::CheckReference(static_cast<const Object*>(pointer_));
        return pointer_;
    }

    T* pointer_ = nullptr;
};

namespace detail
{
// The Ref<T> of an object whose class was checked to be T or derived from
// it. Arrays of references specialise it (Array.h): their C++ object is one
// type whatever T is.
template <class T>
struct RefOf
{
    static Ref<T> From(Object* object) noexcept { return static_cast<T*>(object); }
};
}  // namespace detail

template <class T>
inline constexpr bool kIsRef = false;
template <class T>
inline constexpr bool kIsRef<Ref<T>> = true;

// ---- Classes of C++ types ---------------------------------------------------

namespace detail
{
template <class T>
constexpr TypeKind PrimitiveKind()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, void>)
        return TypeKind::Void;
    else if constexpr (std::is_same_v<U, bool>)
        return TypeKind::Boolean;
    else if constexpr (std::is_same_v<U, char16_t>)
        return TypeKind::Char;
    else if constexpr (std::is_same_v<U, signed char>)
        return TypeKind::I1;
    else if constexpr (std::is_same_v<U, unsigned char>)
        return TypeKind::U1;
    else if constexpr (std::is_same_v<U, short>)
        return TypeKind::I2;
    else if constexpr (std::is_same_v<U, unsigned short>)
        return TypeKind::U2;
    else if constexpr (std::is_same_v<U, int>)
        return TypeKind::I4;
    else if constexpr (std::is_same_v<U, unsigned>)
        return TypeKind::U4;
    else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, long long>)
        return TypeKind::I8;
    else if constexpr (std::is_same_v<U, unsigned long> || std::is_same_v<U, unsigned long long>)
        return TypeKind::U8;
    else if constexpr (std::is_same_v<U, float>)
        return TypeKind::R4;
    else if constexpr (std::is_same_v<U, double>)
        return TypeKind::R8;
    else if constexpr (std::is_same_v<U, void*> || std::is_same_v<U, const void*>)
        return TypeKind::I;
    else
        return TypeKind::Object;  // not a primitive
}
template <class T>
inline constexpr bool kIsPrimitive = PrimitiveKind<T>() != TypeKind::Object;
}  // namespace detail

// The managed class of a C++ type: primitives map to System.Int32 and the
// like (void* to System.IntPtr), Ref<T> to T's class, registered classes,
// structs, interfaces and enums to their registration.
template <class T>
Class* ClassOf()
{
    using U = std::remove_cv_t<T>;
    if constexpr (detail::kIsPrimitive<U>)
        return detail::PrimitiveClass(detail::PrimitiveKind<U>());
    else if constexpr (kIsRef<U>)
        return ClassOf<typename U::element_type>();
    else if constexpr (std::is_enum_v<U>)
        return QuarnEnumClass(static_cast<U*>(nullptr));
    else if constexpr (requires { U::StaticClass(); })
    {
        static_assert(
            std::is_same_v<typename U::QuarnSelf, U>,
            "this class derives from a managed class but has no QUARN_CLASS/QUARN_STRUCT registration of its own");
        return U::StaticClass();
    }
    else
    {
        static_assert(detail::kAlwaysFalse<T>,
                      "no managed class for this C++ type: register it with QUARN_CLASS, QUARN_STRUCT or QUARN_ENUM");
        return nullptr;
    }
}

// ---- Creation ---------------------------------------------------------------

namespace detail
{
// T is the object's exact class, so the destructor is called by name, not
// through the virtual table (managed classes need no virtual destructor).
template <class T>
void DestroyAsFinalizer(Object* object)
{
    static_cast<T*>(object)->T::~T();
}

template <class T, class... Args>
T* ConstructAt(void* memory, Class* klass, Args&&... args)
{
    ConstructionScope scope(memory, klass);
    return ::new (memory) T(std::forward<Args>(args)...);
}

// Creates a T with extraBytes of zeroed storage after it (strings, arrays,
// delegates with captured state).
template <class T, class... Args>
T* NewSized(Class* klass, std::size_t extraBytes, bool pointerFree, Args&&... args)
{
    void* memory = AllocateManaged(sizeof(T) + extraBytes, pointerFree);
    T* object = ConstructAt<T>(memory, klass, std::forward<Args>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T>)
        RegisterFinalizer(object, &DestroyAsFinalizer<T>);
    return object;
}
}  // namespace detail

// Creates a managed object of the registered class T. The constructor runs
// at once; a managed exception it raises propagates and the memory is left
// to the collector.
template <class T, class... Args>
Ref<T> New(Args&&... args)
{
    static_assert(std::is_base_of_v<Object, T>, "New<T> creates managed objects: T must derive from quarn::Object");
    static_assert(!std::is_abstract_v<T>, "New<T> of an abstract class");
    return detail::NewSized<T>(ClassOf<T>(), 0, false, std::forward<Args>(args)...);
}

// ---- Type tests and casts ---------------------------------------------------

// True when the object is an instance of T or of a class derived from it
// (interfaces count). False for null.
template <class T>
bool Is(const Object* object)
{
    if (object == nullptr)
        return false;
    Class* wanted = ClassOf<T>();
    return object->GetClass() == wanted || detail::IsSubclassOf(object->GetClass(), wanted);
}
template <class T, class U>
bool Is(const Ref<U>& object)
{
    return Is<T>(static_cast<const Object*>(object.Get()));
}

// The object as a T, or null when it is not one (the managed `as`).
template <class T, class U>
Ref<T> As(const Ref<U>& object)
{
    if (!Is<T>(object))
        return nullptr;
    return detail::RefOf<T>::From(static_cast<Object*>(object.Get()));
}

// The object as a T; null stays null; any other object raises
// InvalidCastException naming both classes (the managed explicit cast).
template <class T, class U>
Ref<T> Cast(const Ref<U>& object)
{
    if (object.Get() == nullptr)
        return nullptr;
    if (!Is<T>(object))
        detail::RaiseInvalidCast(static_cast<const Object*>(object.Get())->GetClass(), ClassOf<T>());
    return detail::RefOf<T>::From(static_cast<Object*>(object.Get()));
}

// An interface implemented by the object's C++ class, or null.
template <class I, class U>
I* AsInterface(const Ref<U>& object)
{
    if (!Is<I>(object))
        return nullptr;
    return dynamic_cast<I*>(static_cast<Object*>(object.Get()));
}

// ---- Boxing -----------------------------------------------------------------

namespace detail
{
Object* NewBox(Class* valueClass, const void* value);
// The value inside a boxed object after checking its class against the
// wanted one (exact match, or an enumeration and its underlying type).
void* UnboxChecked(Object* boxed, Class* wanted);
}  // namespace detail

// Copies a value into a new object of its class (primitives, enums, structs).
template <class T>
Ref<Object> Box(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T> && !kIsRef<T>, "only values are boxed");
    return detail::NewBox(ClassOf<T>(), &value);
}

// The value inside a boxed T. Null raises NullReferenceException; an object
// of any other class raises InvalidCastException.
template <class T>
T Unbox(const Ref<Object>& boxed)
{
    static_assert(std::is_trivially_copyable_v<T> && !kIsRef<T>, "only values are unboxed");
    T value;
    std::memcpy(&value, detail::UnboxChecked(boxed.Get(), ClassOf<T>()), sizeof(T));
    return value;
}

}  // namespace quarn

template <class T>
struct std::hash<quarn::Ref<T>>
{
    std::size_t operator()(const quarn::Ref<T>& r) const noexcept { return std::hash<const void*>()(r.Get()); }
};
