// The client's operations of the Buffers family: buffer proxies, their
// contents and names, and shared data the render thread releases.

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

// Hands out buffer proxies at once and either forwards each operation to the real device or
// encodes it into the active stream, as m_EncodesCommands decides. A new proxy is linked before
// use and unlinked on deletion. Encoded operations write a record first and then, through
// PutBufferContents, the bytes it announces, so nothing may be written between the two. Partial
// writes are gathered in a staging block kept on the proxy between BeginBufferWrite and
// EndBufferWrite. Shared-data releases are gated by m_UsesRenderThread instead.
static ThreadedBuffer* AsBufferProxy(GfxBuffer* buffer)
{
    return static_cast<ThreadedBuffer*>(buffer);
}

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags)
{
    ASSERT_MAIN_THREAD();
    auto* proxy = OMBRA_NEW(ThreadedBuffer, kMemGfxThread)();
    proxy->m_Desc = desc;
    LinkBuffer(proxy);
    if (!m_EncodesCommands)
    {
        // Release order lets a thread that loads the pointer with acquire see the finished buffer
        // behind it.
        proxy->real.store(m_TargetDevice->CreateBuffer(desc, initialData, flags), std::memory_order_release);
        return proxy;
    }
    // The flag in the record says whether contents follow, so it must agree with the test below.
    GfxCommandWriter writer = Emit(GfxCmdCreateBuffer{proxy, initialData != nullptr, flags});
    if (initialData != nullptr)
        PutBufferContents(initialData, desc.size, (flags & kGfxBufferByReference) != 0);
    writer.Publish();
    return proxy;
}

// There is no size parameter: when encoding, data must hold the full size in the buffer's
// description, not just the changed part.
void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags)
{
    ASSERT_MAIN_THREAD();
    if (buffer == nullptr)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->UpdateBuffer(RealBufferOf(buffer), data, flags);
    Emit(GfxCmdUpdateBuffer{AsBufferProxy(buffer), flags, data != nullptr});
    if (data != nullptr)
        PutBufferContents(data, buffer->GetDesc().size, (flags & kGfxBufferByReference) != 0);
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size)
{
    ASSERT_MAIN_THREAD();
    if (buffer == nullptr)
        return nullptr;
    if (!m_EncodesCommands)
        return m_TargetDevice->BeginBufferWrite(RealBufferOf(buffer), offset, size);
    ThreadedBuffer* proxy = AsBufferProxy(buffer);
    // Zero offset with zero size means the whole buffer; a zero size at another offset yields no
    // staging block and returns null.
    if (offset == 0 && size == 0)
        size = static_cast<std::size_t>(proxy->GetDesc().size);
    // A second begin without an end drops the earlier block, so the pointer returned before
    // becomes invalid.
    if (proxy->stagingData != nullptr)
        OMBRA_FREE(kMemGfxThread, proxy->stagingData);
    proxy->stagingData =
        size != 0 ? static_cast<std::uint8_t*>(OMBRA_MALLOC_ALIGNED(kMemGfxThread, size, 32)) : nullptr;
    proxy->stagingOffset = offset;
    proxy->stagingSize = size;
    return proxy->stagingData;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten)
{
    ASSERT_MAIN_THREAD();
    if (buffer == nullptr)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->EndBufferWrite(RealBufferOf(buffer), bytesWritten);
    ThreadedBuffer* proxy = AsBufferProxy(buffer);
    if (bytesWritten != 0 && proxy->stagingData != nullptr)
    {
        // A caller cannot send more than it reserved: 300 bytes reported on a 256-byte block send
        // 256.
        bytesWritten = std::min<std::size_t>(bytesWritten, proxy->stagingSize);
        Emit(GfxCmdEndBufferWrite{proxy, proxy->stagingOffset, bytesWritten});
        // Never by reference, because the staging block is freed a few lines below.
        PutBufferContents(proxy->stagingData, bytesWritten, false);
        m_ActiveStream->WriteSubmitData();
    }
    if (proxy->stagingData != nullptr)
        OMBRA_FREE(kMemGfxThread, proxy->stagingData);
    proxy->stagingData = nullptr;
    proxy->stagingOffset = 0;
    proxy->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer, std::uint32_t flags)
{
    ASSERT_MAIN_THREAD();
    if (buffer == nullptr)
        return;
    UnlinkBuffer(buffer);
    ThreadedBuffer* proxy = AsBufferProxy(buffer);
    if (!m_EncodesCommands)
    {
        m_TargetDevice->DeleteBuffer(RealBufferOf(proxy), flags);
        if (proxy->stagingData != nullptr)
            OMBRA_FREE(kMemGfxThread, proxy->stagingData);
        OMBRA_DELETE(proxy, kMemGfxThread);
        return;
    }
    // The proxy is not deleted here, since commands encoded earlier may still name it; its address
    // travels with the delete command.
    Emit(GfxCmdDeleteBuffer{proxy, flags}).Publish();
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetBufferName(RealBufferOf(buffer), name);
    WriteDebugName<GfxCmdSetBufferName>(buffer, name);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    // Any thread (render jobs ask too): the cache serves them.
    return GetThreadedVertexDeclarationCache()->GetVertexDeclaration(layout);
}

// A release happens once: a display list that held one would drop the object
// again at every replay.
void GfxDeviceClient::ReleaseSharedData(LabelledSharedObject* object)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return m_TargetDevice->ReleaseSharedData(object);
    MarkRecordingUnusable("ReleaseSharedData");
    Emit(GfxCmdReleaseSharedData{object});
}

void GfxDeviceClient::ReleaseSharedTextureData(SharedObject* object)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return m_TargetDevice->ReleaseSharedTextureData(object);
    MarkRecordingUnusable("ReleaseSharedTextureData");
    Emit(GfxCmdReleaseSharedTextureData{object});
}

void GfxDeviceClient::ReleaseSharedTempJobData(SharedObject* object)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return m_TargetDevice->ReleaseSharedTempJobData(object);
    MarkRecordingUnusable("ReleaseSharedTempJobData");
    Emit(GfxCmdReleaseSharedTempJobData{object});
}

// Bulk data of a buffer or texture operation: by reference (the address),
// streamed through the ring, or inline while recording.
void GfxDeviceClient::PutBufferContents(const void* data, std::uint64_t length, bool byReference)
{
    // No command id is written: these bytes continue the command just emitted.
    GfxCommandWriter writer(*m_ActiveStream);
    if (byReference)
    {
        // Only the address travels, so the caller must keep the memory alive and unchanged until
        // the command has run.
        writer.Address(data);
        writer.Publish();
        return;
    }
    // The streamed length is 32 bits wide: 0x100000000 would be cut to 0. Such a block is reported
    // and none of its bytes are written.
    if (length > 0xFFFFFFFFull)
    {
        ErrorStringFormat("Gfx client: a block of %llu bytes cannot pass through the command stream",
                          static_cast<unsigned long long>(length));
        length = 0;
    }
    // A recording must carry its own bytes to be replayed later, so it takes the inline path
    // below, as does an empty block.
    if (length != 0 && !IsRecording())
    {
        writer.Streamed(data, static_cast<std::uint32_t>(length));
        return;
    }
    writer.Publish();
    writer.Bytes(data, static_cast<std::size_t>(length));
    writer.Publish();
}
