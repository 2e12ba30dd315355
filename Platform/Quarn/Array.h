#pragma once
// One-dimensional managed arrays (System.Array and T[]).
//
// Layout: the object header, a bounds pointer (always null: only
// one-dimensional arrays exist), the length as a pointer-sized integer, and the
// elements, contiguous, from 32 bytes after the start of the array. Elements
// are references (8 bytes) for classes and the values themselves for value
// types. New arrays are zeroed. Index errors raise IndexOutOfRangeException.
//
// Array<T> is the typed view: Array<int>, Array<Ref<String>>, Array<Vector3>.
// Arrays made untyped (ScriptingArrayNew) can be viewed with Cast<Array<T>>.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "Platform/Quarn/Object.h"
#include "Platform/Quarn/Registration.h"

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
    // raises OverflowException.
    static ArrayBase* Create(Class* elementClass, std::int64_t length);

protected:
    template <class U, class... A>
    friend U* detail::ConstructAt(void*, Class*, A&&...);
    ArrayBase() noexcept = default;
    [[noreturn]] static void RaiseIndexOutOfRange();

    void* bounds_ = nullptr;
    std::uintptr_t length_ = 0;
};
static_assert(sizeof(ArrayBase) == ArrayBase::kElementsOffset, "array elements begin 32 bytes after the array's start");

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
        if (static_cast<std::uintptr_t>(static_cast<std::uint32_t>(index)) >= length_)
            RaiseIndexOutOfRange();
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

template <class T>
void detail::ConstructArray(void* memory, Class* arrayClass)
{
    ConstructAt<Array<T>>(memory, arrayClass);
}

}  // namespace quarn
