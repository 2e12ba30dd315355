/*
 * A byte pointer and a byte stride step through one field of an interleaved array; the bytes
 * become a T only on access, so the stride need not equal sizeof(T).
 */
#pragma once
// StrideIterator: walks one channel of interleaved data, `stride` bytes per
// element. A null pointer marks a channel that is not there.

#include <cstddef>
#include <cstdint>

template <class T>
class StrideIterator
{
public:
    StrideIterator() = default;
    StrideIterator(void* data, size_t stride) : m_Pointer(static_cast<uint8_t*>(data)), m_Stride(stride) {}

    T& operator*() const { return *reinterpret_cast<T*>(m_Pointer); }
    T* operator->() const { return reinterpret_cast<T*>(m_Pointer); }
    T& operator[](size_t index) const { return *reinterpret_cast<T*>(m_Pointer + index * m_Stride); }
    StrideIterator& operator++()
    {
        m_Pointer += m_Stride;
        return *this;
    }
    // Counts elements, not bytes: with stride 12, it + 3 lies 36 bytes on. No end is kept, so the
    // caller must know the count.
    StrideIterator operator+(size_t count) const { return StrideIterator(m_Pointer + count * m_Stride, m_Stride); }
    bool operator==(const StrideIterator& other) const { return m_Pointer == other.m_Pointer; }
    bool operator!=(const StrideIterator& other) const { return m_Pointer != other.m_Pointer; }

    void* GetPointer() const { return m_Pointer; }
    size_t GetStride() const { return m_Stride; }

private:
    uint8_t* m_Pointer = nullptr;
    size_t m_Stride = 0;
};
