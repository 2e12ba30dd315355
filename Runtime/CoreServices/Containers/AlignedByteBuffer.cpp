/*
 * Keeps one owned block with its capacity and used size, growing it through container helpers that
 * end in a fatal error rather than return null. Append goes through Resize and Resize through
 * Reserve, which may move the block, so earlier pointers into it can go stale. Both copy paths
 * share CopyFrom, which overwrites m_Data without releasing it, so an old block must be freed
 * first.
 */
#include "Runtime/CoreServices/Containers/AlignedByteBuffer.h"

#include <cstring>
#include <utility>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

AlignedByteBuffer::AlignedByteBuffer(const AlignedByteBuffer& other) : m_Label(other.m_Label)
{
    CopyFrom(other);
}

AlignedByteBuffer::AlignedByteBuffer(AlignedByteBuffer&& other) noexcept
    : m_Label(other.m_Label), m_Data(other.m_Data), m_Capacity(other.m_Capacity), m_Size(other.m_Size),
      m_UserWord(other.m_UserWord)
{
    other.m_Data = nullptr;
    other.m_Capacity = 0;
    other.m_Size = 0;
}

AlignedByteBuffer& AlignedByteBuffer::operator=(const AlignedByteBuffer& other)
{
    if (this != &other)
    {
        // Free passes m_Label along with the block, so it must run before the source's label
        // replaces it.
        Free();
        m_Label = other.m_Label;
        CopyFrom(other);
    }
    return *this;
}

AlignedByteBuffer& AlignedByteBuffer::operator=(AlignedByteBuffer&& other) noexcept
{
    if (this != &other)
    {
        Free();
        m_Label = other.m_Label;
        m_Data = std::exchange(other.m_Data, nullptr);
        m_Capacity = std::exchange(other.m_Capacity, 0);
        m_Size = std::exchange(other.m_Size, 0);
        m_UserWord = other.m_UserWord;
    }
    return *this;
}

AlignedByteBuffer::~AlignedByteBuffer()
{
    Free();
}

void AlignedByteBuffer::CopyFrom(const AlignedByteBuffer& other)
{
    m_Capacity = other.m_Capacity;
    m_Size = other.m_Size;
    m_UserWord = other.m_UserWord;
    m_Data = nullptr;
    if (m_Capacity != 0)
    {
        m_Data = static_cast<uint8_t*>(
            containers_detail::AllocateOrDie(m_Capacity, kAlignment, m_Label, __FILE__, __LINE__));
        std::memcpy(m_Data, other.m_Data, m_Size);
    }
}

void AlignedByteBuffer::Free()
{
    if (m_Data != nullptr)
        containers_detail::Free(m_Data, m_Label);
    m_Data = nullptr;
    m_Capacity = 0;
    m_Size = 0;
}

void AlignedByteBuffer::Reserve(size_t capacity)
{
    if (capacity <= m_Capacity)
        return;
    m_Data = static_cast<uint8_t*>(
        containers_detail::ReallocateOrDie(m_Data, capacity, kAlignment, m_Label, __FILE__, __LINE__));
    m_Capacity = capacity;
}

void AlignedByteBuffer::Resize(size_t size)
{
    // Growth at least doubles: from capacity 100, size 101 reserves 200, while size 250 reserves
    // exactly 250.
    if (size > m_Capacity)
        Reserve(size >= 2 * m_Capacity ? size : 2 * m_Capacity);
    m_Size = size;
}

uint8_t* AlignedByteBuffer::Append(const void* bytes, size_t count)
{
    size_t offset = m_Size;
    Resize(m_Size + count);
    // An empty append can meet a null block or null bytes, which memcpy must not be given even for
    // zero bytes.
    if (count != 0)
        std::memcpy(m_Data + offset, bytes, count);
    return m_Data + offset;
}
