/*
 * Ties a compute buffer id and its device buffer to the lifetime of one object, and copies hidden
 * counters between such buffers on the device. Id 0 marks an object made without a device, which
 * the destructor and CopyCount skip.
 */
#include "Runtime/ShadersMaterials/Compute/ComputeBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
constexpr std::uint32_t kCounterTypes = kComputeBufferAppend | kComputeBufferCounter;
}

ComputeBuffer::ComputeBuffer(std::size_t count, std::size_t stride, std::uint32_t type)
    : m_Count(count), m_Stride(stride), m_Type(type)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    m_Buffer = device->CreateComputeBufferID();
    device->CreateComputeBuffer(m_Buffer, count, stride, type);
}

ComputeBuffer::~ComputeBuffer()
{
    if (m_Buffer == 0)
        return;
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        // Destroying still needs the id, so the id is given back last.
        device->DestroyComputeBuffer(m_Buffer);
        device->FreeComputeBufferID(m_Buffer);
    }
}

void ComputeBuffer::CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination,
                              std::uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr || source->m_Buffer == 0 || destination->m_Buffer == 0)
        return;
    // Passes when either flag is set: types 2 and 4 do, 0, 1 and 256 do not.
    if ((source->m_Type & kCounterTypes) == 0)
        return;
    GetGfxDevice().CopyComputeBufferCount(source->m_Buffer, destination->m_Buffer, destinationOffset);
}
