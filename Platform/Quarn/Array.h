#pragma once
// One-dimensional managed arrays (System.Array and T[]).
//
// Layout: the object header, a bounds pointer (always null: only
// one-dimensional arrays exist), the length as a pointer-sized integer, and the
// elements, contiguous, from 32 bytes after the start of the array. Elements
// are references (8 bytes: the object's address) for classes and the values
// themselves for value types. New arrays are zeroed. Index errors raise
// IndexOutOfRangeException.
//
// Arrays of values are C++ objects of Array<T> (Array<int>, Array<Vector3>),
// however they were made (ScriptingArrayNew too), and can be viewed with
// Cast<Array<T>>.
//
// Arrays of references are covariant in managed code: a String[] is also an
// Object[]. So that no array is ever viewed through a C++ type it is not, all
// of them, whatever their element class, are one C++ type, ReferenceArray,
// with the element class recorded in the array's class. Array<Ref<T>> only
// names the managed class T[]; Ref<Array<Ref<T>>> is the typed reference to
// such an array: it holds the ReferenceArray and reads its elements as Ref<T>.
// It is made from any array whose element class is T or derived from it
// (Cast, As, New, an argument), so a Derived[] is read as a Base[] as managed
// code reads it. Stores through an element check the value against the
// array's own element class (ArrayTypeMismatchException otherwise), so a
// Base stored into a Derived[] seen as a Base[] is refused as in managed code.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/Object.h"

namespace quarn
{

class ArrayBase : public Object
{
public:
    using QuarnSelf = ArrayBase;
    static Class* StaticClass();
    static constexpr std::size_t kElementsOffset = 32;

    std::int32_t Length() const noexcept { return static_cast<std::int32_t>(length_); }
    Class* ElementClass() const noexcept;
    std::int32_t ElementSize() const noexcept;
    // Address of element index; index may equal the length (the end).
    void* ElementAddress(std::size_t elementSize, std::size_t index) noexcept
    {
        return reinterpret_cast<char*>(this) + kElementsOffset + elementSize * index;
    }

    // A new zeroed array of length elements of elementClass; a negative length
    // raises OverflowException. Arrays of references are ReferenceArray
    // objects, arrays of values the Array<T> of the value's C++ type.
    static ArrayBase* Create(Class* elementClass, std::int64_t length);

protected:
    template <class U, class... A>
    friend U* detail::ConstructAt(void*, Class*, A&&...);
    ArrayBase() noexcept = default;
    [[noreturn]] static void RaiseIndexOutOfRange();
    void CheckIndex(std::int32_t index) const
    {
        if (static_cast<std::uintptr_t>(static_cast<std::uint32_t>(index)) >= length_)
            RaiseIndexOutOfRange();
    }

    void* bounds_ = nullptr;
    std::uintptr_t length_ = 0;
};
static_assert(sizeof(ArrayBase) == ArrayBase::kElementsOffset, "array elements begin 32 bytes after the array's start");

// Every array whose elements are references, whatever their class.
class ReferenceArray final : public ArrayBase
{
public:
    // The element at index (index checked).
    Object* GetElement(std::int32_t index) const
    {
        CheckIndex(index);
        return Slots()[index];
    }
    // Stores value at index (index checked); a value that is not an instance
    // of the array's element class raises ArrayTypeMismatchException.
    void SetElement(std::int32_t index, Object* value);

    // The element slots: each holds the address of its object (or null).
    Object** Slots() noexcept { return reinterpret_cast<Object**>(ElementAddress(sizeof(Object*), 0)); }
    Object* const* Slots() const noexcept { return const_cast<ReferenceArray*>(this)->Slots(); }

private:
    template <class U, class... A>
    friend U* detail::ConstructAt(void*, Class*, A&&...);
    ReferenceArray() noexcept = default;
};

template <class T>
class Array final : public ArrayBase
{
public:
    using QuarnSelf = Array;
    using value_type = T;
    static Class* StaticClass() { return detail::ArrayClassOf(ClassOf<T>()); }

    static Ref<Array> New(std::int32_t length) { return static_cast<Array*>(Create(ClassOf<T>(), length)); }
    static Ref<Array> From(std::initializer_list<T> values)
    {
        Ref<Array> array = New(static_cast<std::int32_t>(values.size()));
        std::int32_t i = 0;
        for (const T& value : values)
            array.Get()->Data()[i++] = value;
        return array;
    }

    T& operator[](std::int32_t index)
    {
        CheckIndex(index);
        return Data()[index];
    }
    const T& operator[](std::int32_t index) const { return const_cast<Array*>(this)->operator[](index); }

    T* Data() noexcept { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + kElementsOffset); }
    const T* Data() const noexcept
    {
        return reinterpret_cast<const T*>(reinterpret_cast<const char*>(this) + kElementsOffset);
    }
    T* begin() noexcept { return Data(); }
    T* end() noexcept { return Data() + length_; }
    const T* begin() const noexcept { return Data(); }
    const T* end() const noexcept { return Data() + length_; }

private:
    template <class U, class... A>
    friend U* detail::ConstructAt(void*, Class*, A&&...);
    Array() noexcept = default;
};

// The managed class T[] for a class T. No object is ever of this type: arrays
// of references are ReferenceArray objects, reached through Ref<Array<Ref<T>>>.
template <class T>
class Array<Ref<T>>
{
public:
    using QuarnSelf = Array;
    using value_type = Ref<T>;
    static Class* StaticClass() { return detail::ArrayClassOf(ClassOf<T>()); }

    static Ref<Array> New(std::int32_t length)
    {
        return Ref<Array>(static_cast<ReferenceArray*>(ArrayBase::Create(ClassOf<T>(), length)));
    }
    static Ref<Array> From(std::initializer_list<Ref<T>> values)
    {
        Ref<Array> array = New(static_cast<std::int32_t>(values.size()));
        std::int32_t i = 0;
        for (const Ref<T>& value : values)
            (*array)[i++] = value;
        return array;
    }

    Array() = delete;
};

// One element of an array of references: reads as a Ref<T>; a store is
// checked against the array's element class.
template <class T>
class ArrayElement
{
public:
    ArrayElement(ReferenceArray* array, std::int32_t index) noexcept : array_(array), index_(index) {}

    T* Get() const { return static_cast<T*>(array_->GetElement(index_)); }
    operator Ref<T>() const { return Get(); }
    T* operator->() const { return Ref<T>(Get()).operator->(); }
    T& operator*() const { return *Ref<T>(Get()); }
    explicit operator bool() const { return Get() != nullptr; }

    ArrayElement& operator=(const Ref<T>& value)
    {
        array_->SetElement(index_, static_cast<Object*>(value.Get()));
        return *this;
    }
    ArrayElement& operator=(const ArrayElement& other) { return *this = Ref<T>(other.Get()); }

    friend bool operator==(const ArrayElement& a, std::nullptr_t) { return a.Get() == nullptr; }
    template <class U>
    friend bool operator==(const ArrayElement& a, const Ref<U>& b)
    {
        return Ref<T>(a.Get()) == b;
    }

private:
    ReferenceArray* array_;
    std::int32_t index_;
};

// The typed reference to an array of references (see the top of the file).
// It is itself what -> and * reach: array->Length(), (*array)[i].
template <class T>
class Ref<Array<Ref<T>>>
{
public:
    using element_type = Array<Ref<T>>;

    constexpr Ref() noexcept = default;
    constexpr Ref(std::nullptr_t) noexcept {}
    // storage must be an array whose element class is T or derived from it.
    explicit Ref(ReferenceArray* storage) noexcept : storage_(storage) {}
    // Covariance: an array of a derived class is an array of its base.
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<Array<Ref<U>>>& other)
    noexcept : storage_(other.Get()) {}

    ReferenceArray* Get() const noexcept { return storage_; }
    const Ref* operator->() const
    {
        detail::CheckReference(storage_);
        return this;
    }
    // A copy, not a reference to this one: `for (x : *list->Get())` binds
    // the loop's range to what * returns, and a reference into a temporary
    // Ref would dangle once the temporary is gone; a returned copy lives as
    // long as the loop.
    Ref operator*() const
    {
        detail::CheckReference(storage_);
        return *this;
    }
    explicit operator bool() const noexcept { return storage_ != nullptr; }
    // The same array as a plain object or array reference.
    template <class B>
    requires std::is_base_of_v<B, ReferenceArray>
    operator Ref<B>() const noexcept { return static_cast<B*>(storage_); }

    std::int32_t Length() const
    {
        detail::CheckReference(storage_);
        return storage_->Length();
    }
    ArrayElement<T> operator[](std::int32_t index) const
    {
        detail::CheckReference(storage_);
        return ArrayElement<T>(storage_, index);
    }
    // The elements as Ref<T>, for reading and for storing into arrays made
    // as T[] (New, From): stores through these are not checked.
    Ref<T>* Data() const
    {
        detail::CheckReference(storage_);
        return reinterpret_cast<Ref<T>*>(storage_->Slots());
    }
    const Ref<T>* begin() const { return Data(); }
    const Ref<T>* end() const { return Data() + storage_->Length(); }

    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.storage_ == nullptr; }
    template <class U>
    friend bool operator==(const Ref& a, const Ref<U>& b) noexcept
    {
        return static_cast<const Object*>(a.storage_) == static_cast<const Object*>(b.Get());
    }

private:
    ReferenceArray* storage_ = nullptr;
};

namespace detail
{
template <class T>
struct RefOf<Array<Ref<T>>>
{
    // object's class was checked: an array of T or of a class derived from it.
    static Ref<Array<Ref<T>>> From(Object* object) noexcept
    {
        return Ref<Array<Ref<T>>>(static_cast<ReferenceArray*>(static_cast<ArrayBase*>(object)));
    }
};

template <class T>
void ConstructArray(void* memory, Class* arrayClass)
{
    ConstructAt<Array<T>>(memory, arrayClass);
}
}  // namespace detail

}  // namespace quarn
