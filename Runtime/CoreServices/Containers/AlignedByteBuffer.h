#pragma once
// AlignedByteBuffer: a growable byte block aligned to 64 bytes, used by
// recorded command streams. Copies allocate a block of the source's capacity
// under the source's label and copy its used bytes. Not thread-safe.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

class AlignedByteBuffer
{
public:
    static constexpr size_t kAlignment = 64;

    explicit AlignedByteBuffer(MemoryLabel label = kMemDefault) : m_Label(label) {}
    AlignedByteBuffer(const AlignedByteBuffer& other);
    AlignedByteBuffer(AlignedByteBuffer&& other) noexcept;
    AlignedByteBuffer& operator=(const AlignedByteBuffer& other);
    AlignedByteBuffer& operator=(AlignedByteBuffer&& other) noexcept;
    ~AlignedByteBuffer();

    // Grows the block to hold at least capacity bytes; never shrinks.
    void Reserve(size_t capacity);
    // Sets the used size, growing (at least doubling) as needed; new bytes are
    // not initialised.
    void Resize(size_t size);
    // Appends bytes and returns where they were written.
    uint8_t* Append(const void* bytes, size_t count);
    void Clear() { m_Size = 0; }
    void Free();

    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }
    size_t GetCapacity() const { return m_Capacity; }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

    // A word the owner of the stream keeps with the bytes (copied with them).
    uint64_t GetUserWord() const { return m_UserWord; }
    void SetUserWord(uint64_t value) { m_UserWord = value; }

private:
    void CopyFrom(const AlignedByteBuffer& other);

    MemoryLabel m_Label;
    uint8_t* m_Data = nullptr;
    size_t m_Capacity = 0;
    size_t m_Size = 0;
    uint64_t m_UserWord = 0;
};
