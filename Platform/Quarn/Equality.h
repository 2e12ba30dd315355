#pragma once
// Equality and hashing of managed values, as the collections use them:
// references compare with the object's Equals and hash with its GetHashCode
// (strings by content, other objects by identity unless they override),
// numbers and enumerations by value, structs with their own typed
// Equals(const T&) when they have one (as managed Equals(object) is exact
// where a struct's == operator may be approximate), else operator==, and
// their GetHashCode().

#include <bit>
#include <concepts>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "Platform/Quarn/Object.h"

namespace quarn
{

template <class T>
bool ManagedEquals(const T& a, const T& b)
{
    if constexpr (kIsRef<T>)
    {
        if (a.Get() == nullptr || b.Get() == nullptr)
            return a.Get() == b.Get();
        return static_cast<Object*>(a.Get())->Equals(static_cast<Object*>(b.Get()));
    }
    else if constexpr (std::is_floating_point_v<T>)
    {
        return a == b || (a != a && b != b);  // NaN equals NaN, as managed Equals has it
    }
    else if constexpr (requires {
                           {
                               a.Equals(b)
                               } -> std::same_as<bool>;
                       })
    {
        return a.Equals(b);
    }
    else
    {
        static_assert(
            requires { a == b; }, "a value compared by a collection needs operator==");
        return a == b;
    }
}

template <class T>
std::int32_t ManagedHash(const T& value)
{
    if constexpr (kIsRef<T>)
    {
        return value.Get() ? static_cast<Object*>(value.Get())->GetHashCode() : 0;
    }
    else if constexpr (std::is_enum_v<T>)
    {
        return ManagedHash(static_cast<std::underlying_type_t<T>>(value));
    }
    else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4)
    {
        return static_cast<std::int32_t>(value);
    }
    else if constexpr (std::is_integral_v<T>)
    {
        return static_cast<std::int32_t>(static_cast<std::uint64_t>(value) ^ (static_cast<std::uint64_t>(value) >> 32));
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        return value == 0.0f ? 0 : std::bit_cast<std::int32_t>(value);
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        return value == 0.0 ? 0 : ManagedHash(std::bit_cast<std::int64_t>(value));
    }
    else
    {
        static_assert(
            requires { value.GetHashCode(); }, "a struct used as a key needs GetHashCode()");
        return static_cast<std::int32_t>(value.GetHashCode());
    }
}

}  // namespace quarn
