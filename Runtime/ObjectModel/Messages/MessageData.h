#pragma once
// MessageData: the value that travels with a message, passed by pointer to
// every receiver. One 64-bit slot holds an int, a float, a bool or a pointer
// to an engine object or structure; `type` names which (null: nothing sent).

#include <cstdint>
#include <cstring>
#include <type_traits>

struct TypeRecord;

struct MessageData
{
    const TypeRecord* type = nullptr;
    uint64_t value = 0;
    void* scriptingObject = nullptr;  // managed object, when `type` is the pseudo type "QuarnObject"

    MessageData() = default;

    template <class T>
    MessageData(const TypeRecord* valueType, T data) : type(valueType)
    {
        SetData(data);
    }

    template <class T>
    void SetData(T data)
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(value),
                      "a message carries one value of at most 64 bits (an int, float, bool or pointer)");
        value = 0;
        std::memcpy(&value, &data, sizeof(T));
    }

    template <class T>
    T GetData() const
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(value));
        T data;
        std::memcpy(&data, &value, sizeof(T));
        return data;
    }
};
