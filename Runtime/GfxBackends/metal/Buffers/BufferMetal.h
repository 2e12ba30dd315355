#pragma once
// BufferMetal: the Metal device's vertex and index buffer. It holds no Metal
// buffer of its own: its contents are one allocation of a scratch buffer it
// owns. A static buffer is written in place; a dynamic one moves to a fresh
// allocation (carrying its old contents over) when a write starts on storage
// the GPU may still read, so updates never wait for the GPU.
//
// Contract: used on the device's thread only; views (no own storage) point at
// memory owned elsewhere and ignore writes.

#include <cstdint>
#include <memory>

#include "Runtime/GfxBackends/metal/Buffers/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class BufferMetal : public GfxBuffer
{
public:
    // A buffer owning its storage (initial data may be null), or a view
    // (noStorage) that a caller points at memory owned elsewhere.
    BufferMetal(metal::MTLDevice& device, const MetalFrameSync& frames, MetalDeferredPages* deferred,
                const GfxBufferDesc& desc, const void* initialData, bool noStorage, bool counter = false);
    ~BufferMetal() override;

    // The CPU address to write `length` bytes at `offset` (0: to the end of
    // the storage); a multi-buffered buffer moves first when the GPU may still
    // read its storage. Null for a view.
    std::uint8_t* BeginWrite(std::uint64_t offset, std::uint64_t length);
    // Stamps the storage with the current frame and closes the write.
    void EndWrite();
    // Writes the whole storage from `data`.
    void Update(const void* data);
    // Marks the storage as used by the GPU in the current frame.
    void MarkUsed() { m_Storage.frame = m_Frames.Current(); }
    void SetName(const char* name);

    MetalScratchAllocation& GetStorage() { return m_Storage; }
    const MetalScratchAllocation& GetStorage() const { return m_Storage; }
    metal::MTLBuffer* GetMetalBuffer() const { return m_Storage.buffer.Get(); }
    std::uint32_t GetStorageSize() const { return m_StorageSize; }
    bool IsMultiBuffered() const { return m_MultiBuffered; }
    bool OwnsStorage() const { return m_OwnsStorage; }

protected:
    void ApplyLabel();
    virtual const char* GetLabelText() const { return m_Name; }

    const MetalFrameSync& m_Frames;
    MetalScratchAllocation m_Storage;
    std::unique_ptr<MetalScratchBuffer> m_Scratch;
    std::int64_t m_WriteOffset = -1;
    std::int64_t m_WriteLength = -1;
    const char* m_Name = nullptr;
    std::uint32_t m_StorageSize = 0;
    bool m_MultiBuffered = false;
    bool m_OwnsStorage = true;
};

namespace metal
{
class MTLCommandBuffer;
}

// ComputeBufferMetal: a compute buffer of the Metal device. Its storage starts
// with the 32-bit counter; the data follows at offset 4. It remembers the
// command buffers that last bound it for GPU writes, so CPU access can wait
// for them.
class ComputeBufferMetal : public BufferMetal
{
public:
    static constexpr std::uint32_t kDataOffset = 4;

    ComputeBufferMetal(metal::MTLDevice& device, const MetalFrameSync& frames, MetalDeferredPages* deferred,
                       ComputeBufferID id, std::uint64_t dataSize, bool hasCounter);
    ~ComputeBufferMetal() override;

    bool HasCounter() const { return m_HasCounter; }
    std::uint64_t GetDataSize() const { return m_Desc.size; }
    void SetDataWriter(metal::MTLCommandBuffer* buffer);
    void SetCounterWriter(metal::MTLCommandBuffer* buffer);
    metal::MTLCommandBuffer* GetDataWriter() const { return m_DataWriter.Get(); }
    metal::MTLCommandBuffer* GetCounterWriter() const { return m_CounterWriter.Get(); }
    void DropDataWriter();
    void DropCounterWriter();
    bool IsGpuWritten() const { return m_GpuWritten; }
    void SetGpuWritten(bool written) { m_GpuWritten = written; }

protected:
    const char* GetLabelText() const override { return m_Label; }

private:
    metal::Ref<metal::MTLCommandBuffer> m_DataWriter;
    metal::Ref<metal::MTLCommandBuffer> m_CounterWriter;
    bool m_GpuWritten = false;
    bool m_HasCounter = false;
    char m_Label[32] = {};
};
