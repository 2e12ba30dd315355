#pragma once
// ComputeBuffer: a buffer of `count` elements of `stride` bytes that compute
// kernels read and write, living on the graphics device under a compute
// buffer id.
//
// Contract:
// - The constructor makes the device buffer when a device exists (otherwise
//   the buffer has no device buffer: id 0); the destructor destroys it.
// - Type flags: 2 append and 4 counter buffers carry a hidden counter.
// - Main thread; the device may be the threaded client.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum ComputeBufferType : std::uint32_t
{
    kComputeBufferDefault = 0,
    kComputeBufferRaw = 1,
    kComputeBufferAppend = 2,
    kComputeBufferCounter = 4,
    kComputeBufferDrawIndirect = 256,
};

class ComputeBuffer
{
public:
    ComputeBuffer(std::size_t count, std::size_t stride, std::uint32_t type);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // The device buffer's id, 0 when there is none.
    ComputeBufferID GetBufferHandle() const { return m_Buffer; }
    std::uint32_t GetComputeBufferType() const { return m_Type; }
    std::size_t GetCount() const { return m_Count; }
    std::size_t GetStride() const { return m_Stride; }

    // Copies the hidden counter of an append or counter buffer into the
    // destination at the byte offset; does nothing unless both buffers exist
    // with device buffers and the source has a counter.
    static void CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination,
                          std::uint32_t destinationOffset);

private:
    std::size_t m_Count;
    std::size_t m_Stride;
    std::uint32_t m_Type;
    ComputeBufferID m_Buffer = 0;
};
