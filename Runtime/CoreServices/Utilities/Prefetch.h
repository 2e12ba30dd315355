#pragma once
// PrefetchObject: asks the processor to bring an object's memory into the
// cache ahead of its use, for loops that visit objects in an order unrelated
// to where they lie (sorted draw lists over per-renderer arrays), which the
// hardware prefetcher cannot foresee. A hint only: it never faults, and a
// null or stale pointer costs nothing but the request.

#include <cstddef>

// Every cache line of the first `bytes` bytes at `object` (at most the first
// kMaxPrefetchBytes), for reading.
inline constexpr std::size_t kPrefetchLineBytes = 64;
inline constexpr std::size_t kMaxPrefetchBytes = 512;

inline void PrefetchBytes(const void* object, std::size_t bytes)
{
    const char* at = static_cast<const char*>(object);
    const std::size_t end = bytes < kMaxPrefetchBytes ? bytes : kMaxPrefetchBytes;
    for (std::size_t offset = 0; offset < end; offset += kPrefetchLineBytes)
        __builtin_prefetch(at + offset, 0, 3);
}

template <class T>
inline void PrefetchObject(const T* object)
{
    PrefetchBytes(object, sizeof(T));
}
