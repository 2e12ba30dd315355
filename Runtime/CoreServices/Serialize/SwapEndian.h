#pragma once
// Byte-order reversal of stored scalars. Stored data of the other byte order
// has every 2-, 4- and 8-byte scalar reversed; single bytes stay as they are.

#include <cstdint>
#include <cstring>
#include <type_traits>

inline uint16_t SwapEndianBytes16(uint16_t v)
{
    return __builtin_bswap16(v);
}
inline uint32_t SwapEndianBytes32(uint32_t v)
{
    return __builtin_bswap32(v);
}
inline uint64_t SwapEndianBytes64(uint64_t v)
{
    return __builtin_bswap64(v);
}

// Reverses the bytes of any trivially copyable scalar of 1, 2, 4 or 8 bytes in
// place (1-byte values are left unchanged).
template <class T>
inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8,
                  "only 1-, 2-, 4- and 8-byte scalars are stored byte-swapped");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t bits;
        std::memcpy(&bits, &value, 2);
        bits = SwapEndianBytes16(bits);
        std::memcpy(&value, &bits, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        bits = SwapEndianBytes32(bits);
        std::memcpy(&value, &bits, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        bits = SwapEndianBytes64(bits);
        std::memcpy(&value, &bits, 8);
    }
}

// Reverses `size` bytes (1, 2, 4 or 8) at `data` in place.
inline void SwapEndianBytesOfSize(void* data, uint32_t size)
{
    switch (size)
    {
    case 2: {
        uint16_t v;
        std::memcpy(&v, data, 2);
        v = SwapEndianBytes16(v);
        std::memcpy(data, &v, 2);
        break;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, data, 4);
        v = SwapEndianBytes32(v);
        std::memcpy(data, &v, 4);
        break;
    }
    case 8: {
        uint64_t v;
        std::memcpy(&v, data, 8);
        v = SwapEndianBytes64(v);
        std::memcpy(data, &v, 8);
        break;
    }
    default: break;
    }
}
