/*
 * Keeps a buffer's bytes in an allocation from a scratch buffer and lets the CPU rewrite them
 * while earlier frames may still be in use. BeginWrite returns a pointer to write through, and
 * EndWrite stamps the allocation with the current frame; a multi-buffered buffer compares that
 * stamp with the completed frame to decide whether to move to a new allocation first. Update is
 * that pair around a copy. The compute buffer adds a zeroed start, four extra bytes and references
 * to the command buffers that write it.
 */
#include "Runtime/GfxBackends/metal/Buffers/BufferMetal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalResources.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

BufferMetal::BufferMetal(metal::MTLDevice& device, const MetalFrameSync& frames, MetalDeferredPages* deferred,
                         const GfxBufferDesc& desc, const void* initialData, bool noStorage, bool counter)
    : m_Frames(frames), m_OwnsStorage(!noStorage)
{
    m_Desc = desc;
    std::uint64_t size = desc.size;
    // Only the storage grows to one byte; m_Desc keeps size 0, so Update copies nothing into it.
    if (size == 0)
    {
        PrintConsole("Metal: buffer with 0 size was requested\n");
        size = 1;
    }
    m_MultiBuffered = m_OwnsStorage && desc.usage != 0;
    if (!m_OwnsStorage)
        return;
    m_StorageSize = std::uint32_t(size + (counter ? 4 : 0));
    m_Scratch = std::make_unique<MetalScratchBuffer>(device, frames, deferred, counter ? 4 : 1, m_StorageSize,
                                                     m_MultiBuffered ? 16 : 1, m_MultiBuffered ? 4 : 1);
    // Multi-buffered storage with initial data is left to Update, whose BeginWrite allocates when
    // there is none yet. Other storage must be allocated here, since BeginWrite never does it for
    // them.
    if (initialData == nullptr || !m_MultiBuffered)
        m_Scratch->Allocate(m_StorageSize, &m_Storage, 1);
    if (initialData != nullptr)
        Update(initialData);
}

BufferMetal::~BufferMetal()
{
    m_Storage = MetalScratchAllocation();
    m_WriteOffset = m_WriteLength = -1;
    m_Scratch.reset();
}

std::uint8_t* BufferMetal::BeginWrite(std::uint64_t offset, std::uint64_t length)
{
    if (!m_OwnsStorage)
        return nullptr;
    // Zero means the whole storage, so it works only with offset 0: with 260 bytes and offset 4,
    // the end would be 264 and the result null.
    if (length == 0)
        length = m_StorageSize;
    if (m_MultiBuffered && (!m_Storage.buffer || m_Storage.frame >= m_Frames.Completed()))
    {
        m_Scratch->BeginFrame();
        MetalScratchAllocation fresh;
        if (m_Scratch->Allocate(m_StorageSize, &fresh, 1) != nullptr)
        {
            // The caller may write only a part, so the old contents are carried over first.
            if (m_Storage.buffer)
                std::memcpy(fresh.base + fresh.offset, m_Storage.base + m_Storage.offset,
                            std::min(m_Storage.size, fresh.size));
            m_Storage = fresh;
            ApplyLabel();
        }
    }
    if (m_Storage.base == nullptr || offset + length > m_StorageSize)
        return nullptr;
    m_WriteOffset = std::int64_t(offset);
    m_WriteLength = std::int64_t(length);
    return m_Storage.base + m_Storage.offset + offset;
}

void BufferMetal::EndWrite()
{
    m_Storage.frame = m_Frames.Current();
    m_WriteOffset = m_WriteLength = -1;
}

void BufferMetal::Update(const void* data)
{
    if (data == nullptr || !m_OwnsStorage)
        return;
    // Bounded by the described size, so the four counter bytes stay untouched: 256 of 260.
    if (std::uint8_t* target = BeginWrite(0, m_StorageSize))
        std::memcpy(target, data, std::min<std::uint64_t>(m_StorageSize, m_Desc.size));
    EndWrite();
}

void BufferMetal::SetName(const char* name)
{
    m_Name = name;
    ApplyLabel();
}

void BufferMetal::ApplyLabel()
{
    // A name set before storage exists is kept and applied once BeginWrite allocates.
    if (!m_Storage.buffer)
        return;
    const char* label = GetLabelText();
    m_Storage.buffer->SetLabel(label != nullptr ? label : "");
}

// --- compute buffers ------------------------------------------------------------------------------

namespace
{
GfxBufferDesc ComputeDesc(std::uint64_t size)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.usage = 1;  // multi-buffered
    return desc;
}
}  // namespace

ComputeBufferMetal::ComputeBufferMetal(metal::MTLDevice& device, const MetalFrameSync& frames,
                                       MetalDeferredPages* deferred, ComputeBufferID id, std::uint64_t dataSize,
                                       bool hasCounter)
    : BufferMetal(device, frames, deferred, ComputeDesc(dataSize), nullptr, false, true), m_HasCounter(hasCounter)
{
    std::snprintf(m_Label, sizeof(m_Label), "Compute_%d", int(id));
    // Clears the data and the four bytes after it.
    if (m_Storage.base != nullptr)
        std::memset(m_Storage.base + m_Storage.offset, 0, m_StorageSize);
    ApplyLabel();
}

ComputeBufferMetal::~ComputeBufferMetal()
{
    DropDataWriter();
    DropCounterWriter();
}

void ComputeBufferMetal::SetDataWriter(metal::MTLCommandBuffer* buffer)
{
    m_DataWriter = metal::Ref<metal::MTLCommandBuffer>(buffer);
    m_GpuWritten = true;
}

void ComputeBufferMetal::SetCounterWriter(metal::MTLCommandBuffer* buffer)
{
    m_CounterWriter = metal::Ref<metal::MTLCommandBuffer>(buffer);
    m_GpuWritten = true;
}

void ComputeBufferMetal::DropDataWriter()
{
    // Drops the reference only; m_GpuWritten stays set.
    m_DataWriter = metal::Ref<metal::MTLCommandBuffer>();
}

void ComputeBufferMetal::DropCounterWriter()
{
    m_CounterWriter = metal::Ref<metal::MTLCommandBuffer>();
}
