// The worker's bodies of the Buffers family: buffers behind the client's
// proxies and shared data the render thread releases.

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

// Creates, fills, names and deletes the real buffers that stand behind the client's proxies, and
// releases shared objects in stream order. The create body stores the real buffer in proxy->real,
// and the update and delete bodies load it from there. Contents come through ReadBufferContents;
// when that fails the body leaves the device alone and RunCommand stops the worker. Deleting also
// frees the proxy, so no later command may name it.
void GfxDeviceWorker::Execute(const GfxCmdCreateBuffer& command, GfxCommandReader& reader)
{
    ThreadedBuffer* proxy = command.proxy;
    if (proxy == nullptr)
        return;
    // The length comes from the proxy's description and not from the command, so the client must
    // have written exactly that many bytes.
    const std::uint8_t* data = command.hasData ? ReadBufferContents(reader, proxy->GetDesc().size,
                                                                    (command.flags & kGfxBufferByReference) != 0)
                                               : nullptr;
    if (reader.HasFailed())
        return;
    // The release store pairs with the acquire loads of real, so a thread that sees the pointer
    // also sees the finished buffer.
    proxy->real.store(m_Device->CreateBuffer(proxy->GetDesc(), data, command.flags), std::memory_order_release);
}

void GfxDeviceWorker::Execute(const GfxCmdDeleteBuffer& command, GfxCommandReader&)
{
    ThreadedBuffer* proxy = command.proxy;
    if (proxy == nullptr)
        return;
    m_Device->DeleteBuffer(proxy->real.load(std::memory_order_acquire), command.flags);
    // The staging block is reached only through the proxy, so it has to be freed before the proxy
    // is.
    if (proxy->stagingData != nullptr)
        OMBRA_FREE(kMemGfxThread, proxy->stagingData);
    OMBRA_DELETE(proxy, kMemGfxThread);
}

void GfxDeviceWorker::Execute(const GfxCmdUpdateBuffer& command, GfxCommandReader& reader)
{
    if (command.buffer == nullptr)
        return;
    // Covers the whole buffer. Without data the device is still called, with a null pointer and
    // the flags.
    const std::uint8_t* data = command.hasData ? ReadBufferContents(reader, command.buffer->GetDesc().size,
                                                                    (command.flags & kGfxBufferByReference) != 0)
                                               : nullptr;
    if (!reader.HasFailed())
        m_Device->UpdateBuffer(command.buffer->real.load(std::memory_order_acquire), data, command.flags);
}

void GfxDeviceWorker::Execute(const GfxCmdEndBufferWrite& command, GfxCommandReader& reader)
{
    // Read before any check, so that the stream is past the payload even when the write is refused
    // and the next command is found where it starts.
    const std::uint8_t* data = ReadBufferContents(reader, command.size, false);
    GfxBuffer* real = RealBufferOf(command.buffer);
    if (reader.HasFailed() || real == nullptr)
        return;
    const std::uint64_t size = real->GetDesc().size;
    // The first two tests keep the sum from overflowing. For a buffer of 256 bytes, offset 200
    // with size 100 passes both, but 300 > 256 refuses it; offset 156 just fits.
    if (command.offset > size || command.size > size || command.offset + command.size > size)
    {
        ErrorStringFormat("Illegal offset/size in BeginBufferWrite()");
        return;
    }
    if (void* mapped = m_Device->BeginBufferWrite(real, static_cast<std::size_t>(command.offset),
                                                  static_cast<std::size_t>(command.size)))
        std::memcpy(mapped, data, static_cast<std::size_t>(command.size));
    m_Device->EndBufferWrite(real, static_cast<std::size_t>(command.size));
}

void GfxDeviceWorker::Execute(const GfxCmdSetBufferName& command, GfxCommandReader& reader)
{
    if (const char* name = ReadDebugName(reader, command.length))
        m_Device->SetBufferName(RealBufferOf(command.buffer), name);
}

void GfxDeviceWorker::Execute(const GfxCmdReleaseSharedData& command, GfxCommandReader&)
{
    // By the time this runs, commands placed earlier in the stream have finished with the data.
    // The label is the object's own, while the two bodies below release under a fixed one.
    if (command.object != nullptr)
        ReleaseSharedObject(command.object, command.object->GetMemoryLabel());
}

void GfxDeviceWorker::Execute(const GfxCmdReleaseSharedTextureData& command, GfxCommandReader&)
{
    if (command.object != nullptr)
        ReleaseSharedObject(command.object, kMemTexture);
}

void GfxDeviceWorker::Execute(const GfxCmdReleaseSharedTempJobData& command, GfxCommandReader&)
{
    if (command.object != nullptr)
        ReleaseSharedObject(command.object, kMemTempJobAlloc);
}
