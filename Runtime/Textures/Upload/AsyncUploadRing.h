#pragma once
// AsyncUploadRing: the ring buffer the asynchronous texture upload reads
// texture data into. Bytes are taken at the write position and given back in
// the order they were taken.
//
// Contract:
// - One thread at a time (the thread that runs the upload processing).
// - Allocate places a block at the write position when the tail holds it;
//   otherwise, when the space before the read position holds it, the end
//   mark is set, the write position goes to 0 and the ring counts as
//   wrapped. While wrapped the room is read - write - 1 bytes (the write
//   position never catches up with the read position). An empty ring offers
//   its whole size from the start. Null when there is no room.
// - Release gives back the oldest bytes; reaching the end mark wraps the
//   read position to 0.
// - Resize only changes an empty ring: the size becomes the next power of two
//   at or above the wanted size (label GfxDevice, alignment 16); 0 frees it.

#include <cstddef>
#include <cstdint>

class AsyncUploadRing
{
public:
    AsyncUploadRing() = default;
    ~AsyncUploadRing() { Free(); }
    AsyncUploadRing(const AsyncUploadRing&) = delete;
    AsyncUploadRing& operator=(const AsyncUploadRing&) = delete;

    // False when the ring is in use or the allocation failed.
    bool Resize(uint64_t wantedSize);
    void Free();
    uint8_t* Allocate(uint64_t size);
    void Release(uint64_t size);

    bool HasBuffer() const { return m_Base != nullptr; }
    bool IsEmpty() const { return !m_Wrapped && m_Read == m_Write; }
    uint64_t GetSize() const { return m_Size; }
    uint64_t GetReadPosition() const { return m_Read; }
    uint64_t GetWritePosition() const { return m_Write; }
    bool IsWrapped() const { return m_Wrapped; }
    // Bytes the next allocation could take.
    uint64_t GetLargestFreeBlock() const;

    static uint64_t NextPowerOfTwo(uint64_t value);

private:
    uint8_t* m_Base = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Read = 0;
    uint64_t m_Write = 0;
    uint64_t m_EndMark = 0;
    bool m_Wrapped = false;
};
