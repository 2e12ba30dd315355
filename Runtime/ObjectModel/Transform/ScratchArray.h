#pragma once
// ScratchArray<T>: the per-call scratch of the transform announcements -- on
// the stack for up to 124 elements, else one "TempAlloc" block freed when the
// array goes. Only for trivially copyable T; elements start uninitialised.

#include <cstddef>
#include <type_traits>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

template <class T>
class ScratchArray
{
public:
    static constexpr size_t kStackCapacity = 124;
    static_assert(std::is_trivially_copyable_v<T>, "scratch elements are raw memory");

    explicit ScratchArray(size_t count)
        : m_Data(count <= kStackCapacity
                     ? reinterpret_cast<T*>(m_Stack)
                     : static_cast<T*>(AllocateMemory(count * sizeof(T), alignof(T) < 16 ? 16 : alignof(T),
                                                      kMemTempAlloc, 0, __FILE__, __LINE__)))
    {
    }
    ~ScratchArray()
    {
        if (!IsOnStack())
            FreeMemory(m_Data, kMemTempAlloc);
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    T* data() { return m_Data; }
    T& operator[](size_t index) { return m_Data[index]; }
    bool IsOnStack() const { return m_Data == reinterpret_cast<const T*>(m_Stack); }

private:
    alignas(T) unsigned char m_Stack[kStackCapacity * sizeof(T)];
    T* m_Data;
};
