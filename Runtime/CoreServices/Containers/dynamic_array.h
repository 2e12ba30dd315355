#pragma once
// dynamic_array: the engine's growable array, charged to a memory label.
//
// Contract:
// - Elements are copied as bytes: T must be trivially copyable (checked).
// - Storage is either owned (allocated with m_label and the alignment
//   parameter, freed by the array) or not owned (bit 63 of m_capacity set):
//   a caller's elements (`assign_external`) or scratch buffer
//   (`assign_external_buffer`). Memory that is not owned is never freed or
//   reallocated; the first growth copies the elements into owned storage and
//   leaves the caller's memory untouched. The caller's memory must outlive
//   the array while it is not owned.
// - push_back doubles the capacity (1 when empty); resize_uninitialized
//   without `exact` at least doubles; reserve and copies size exactly.
// - Allocation failure is fatal (the memory manager reports it first).
// - Not thread-safe; the label is fixed for the array's life unless
//   `set_memory_label` is called while it owns nothing.
// - A label is given in parentheses: `dynamic_array<int> a{kMemFoo}` does
//   not compile (it would be a one-element array of numbers).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace containers_detail
{
// The one place container allocation is done and its failure handled.
void* AllocateOrDie(size_t bytes, size_t alignment, MemoryLabel label, const char* file, int line);
void* ReallocateOrDie(void* ptr, size_t bytes, size_t alignment, MemoryLabel label, const char* file, int line);
void Free(void* ptr, MemoryLabel label);
size_t CheckedByteSize(size_t count, size_t elementSize);
}  // namespace containers_detail

template <class T, size_t align = alignof(T)>
class dynamic_array
{
    static_assert(std::is_trivially_copyable_v<T>,
                  "dynamic_array copies its elements as bytes: T must be trivially copyable");
    static_assert(align == 1 || align == 2 || align == 4 || align == 8 || align == 16 || align == 32 || align == 64,
                  "dynamic_array alignment must be a power of two");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using size_type = size_t;

    static constexpr uint64_t kNotOwnedBit = uint64_t(1) << 63;

    explicit dynamic_array(MemoryLabel label = kMemDynamicArray) : m_label(label) {}

    dynamic_array(size_t count, const T& value, MemoryLabel label = kMemDynamicArray) : m_label(label)
    {
        resize_initialized(count, value, true);
    }

    dynamic_array(std::initializer_list<T> values, MemoryLabel label = kMemDynamicArray) : m_label(label)
    {
        assign(values.begin(), values.end());
    }

    // Braces around a label alone would make an array of numbers holding
    // the label's value as its one element: write dynamic_array<T>(label).
    dynamic_array(std::initializer_list<MemoryLabel>) requires(std::is_convertible_v<MemoryLabel, T> &&
                                                               !std::is_same_v<T, MemoryLabel>) = delete;

    // Takes the source's label; reserves exactly the source's size.
    dynamic_array(const dynamic_array& other) : m_label(other.m_label)
    {
        if (!other.empty())
        {
            reserve(other.m_size);
            copy_bytes(m_data, other.m_data, other.m_size);
            m_size = other.m_size;
        }
    }

    // Takes the source's storage (owned or not) and label; the source is left empty.
    dynamic_array(dynamic_array&& other) noexcept
        : m_data(other.m_data), m_label(other.m_label), m_size(other.m_size), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }

    ~dynamic_array() { free_owned(); }

    // Keeps this array's label.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }

    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            free_owned();
            m_data = other.m_data;
            m_label = other.m_label;
            m_size = other.m_size;
            m_capacity = other.m_capacity;
            other.m_data = nullptr;
            other.m_size = 0;
            other.m_capacity = 0;
        }
        return *this;
    }

    // Replaces the contents with [first, last) (which must not lie inside this array).
    void assign(const T* first, const T* last)
    {
        size_t count = static_cast<size_t>(last - first);
        if (capacity() < count)
            reserve(count);
        m_size = count;
        copy_bytes(m_data, first, count);
    }

    void reserve(size_t count)
    {
        if (capacity() >= count)
            return;
        size_t bytes = containers_detail::CheckedByteSize(count, sizeof(T));
        if (!owns_data())
        {
            T* owned = static_cast<T*>(containers_detail::AllocateOrDie(bytes, align, m_label, __FILE__, __LINE__));
            copy_bytes(owned, m_data, m_size);
            m_data = owned;
        }
        else
        {
            m_data =
                static_cast<T*>(containers_detail::ReallocateOrDie(m_data, bytes, align, m_label, __FILE__, __LINE__));
        }
        m_capacity = count;
    }

    // New elements are not initialised.
    void resize_uninitialized(size_t count, bool exact = false)
    {
        size_t current = capacity();
        if (count > current)
        {
            if (exact || count >= 2 * current)
                reserve(count);
            else
                reserve(2 * current);
        }
        m_size = count;
    }

    void resize_initialized(size_t count, const T& value = T(), bool exact = false)
    {
        // Copied first: `value` may be one of the elements, which growth
        // moves (and the copy lets the fill below run as a block fill).
        const T fill = value;
        const size_t oldSize = m_size;
        resize_uninitialized(count, exact);
        if (count > oldSize)
            std::fill(m_data + oldSize, m_data + count, fill);
    }

    void push_back(const T& value)
    {
        if (m_size == capacity())
        {
            T copy = value;  // value may live in the storage about to move
            grow();
            m_data[m_size++] = copy;
            return;
        }
        m_data[m_size++] = value;
    }

    T& push_back()
    {
        if (m_size == capacity())
            grow();
        return m_data[m_size++];
    }

    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        T value(static_cast<Args&&>(args)...);
        push_back(value);
        return back();
    }

    void pop_back() { --m_size; }

    // Inserts value before position; returns the inserted element.
    iterator insert(const_iterator position, const T& value)
    {
        size_t index = static_cast<size_t>(position - m_data);
        T copy = value;
        if (m_size == capacity())
            grow();
        std::memmove(static_cast<void*>(m_data + index + 1), m_data + index, (m_size - index) * sizeof(T));
        m_data[index] = copy;
        ++m_size;
        return m_data + index;
    }

    // Removes the element at position, keeping the order of the rest.
    iterator erase(const_iterator position) { return erase(position, position + 1); }

    iterator erase(const_iterator first, const_iterator last)
    {
        size_t index = static_cast<size_t>(first - m_data);
        size_t count = static_cast<size_t>(last - first);
        std::memmove(static_cast<void*>(m_data + index), m_data + index + count, (m_size - index - count) * sizeof(T));
        m_size -= count;
        return m_data + index;
    }

    void clear() { m_size = 0; }

    // Frees owned storage; afterwards the array is empty and owns nothing.
    void clear_dealloc()
    {
        free_owned();
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

    // Stands over the caller's elements without copying them.
    void assign_external(T* first, T* last)
    {
        free_owned();
        m_data = first;
        m_size = static_cast<size_t>(last - first);
        m_capacity = m_size | kNotOwnedBit;
    }

    // Uses the caller's buffer of `count` elements as empty scratch space.
    void assign_external_buffer(T* buffer, size_t count)
    {
        free_owned();
        m_data = buffer;
        m_size = 0;
        m_capacity = count | kNotOwnedBit;
    }

    // Owned storage only: the capacity becomes the size.
    void shrink_to_fit()
    {
        if (!owns_data() || capacity() == m_size)
            return;
        if (m_size == 0)
        {
            clear_dealloc();
            return;
        }
        m_data = static_cast<T*>(
            containers_detail::ReallocateOrDie(m_data, m_size * sizeof(T), align, m_label, __FILE__, __LINE__));
        m_capacity = m_size;
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_label, other.m_label);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    size_t size() const { return m_size; }
    size_t capacity() const { return static_cast<size_t>(m_capacity & ~kNotOwnedBit); }
    bool empty() const { return m_size == 0; }
    bool owns_data() const { return (m_capacity & kNotOwnedBit) == 0; }

    MemoryLabel get_memory_label() const { return m_label; }
    void set_memory_label(MemoryLabel label) { m_label = label; }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }
    T& operator[](size_t index) { return m_data[index]; }
    const T& operator[](size_t index) const { return m_data[index]; }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }

private:
    void grow()
    {
        size_t current = capacity();
        reserve(current == 0 ? 1 : current * 2);
    }

    void free_owned()
    {
        if (owns_data() && m_data != nullptr)
            containers_detail::Free(m_data, m_label);
    }

    static void copy_bytes(T* destination, const T* source, size_t count)
    {
        if (count != 0)
            std::memcpy(static_cast<void*>(destination), source, count * sizeof(T));
    }

    T* m_data = nullptr;
    MemoryLabel m_label;
    uint64_t m_size = 0;
    uint64_t m_capacity = 0;
};
