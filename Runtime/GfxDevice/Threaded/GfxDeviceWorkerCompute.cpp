// The worker's bodies of the Compute family: compute buffers, programs,
// constant buffers and resources, random-write targets and dispatches.
// Counts above kMaxComputeResources cannot come from the client (it refuses
// them): such a command is unreadable.

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

// Replays compute work on the real device: buffer data, programs, constant buffers, resource
// bindings and dispatches. Bodies that take arrays first check each count here, then read the
// records with ReadComputeArray and copy them into local arrays of kMaxComputeResources entries.
// Larger blocks come through ReadStreamed. A count that is too large fails the reader, and
// RunCommand then stops the worker. Bodies the client waits for call Acknowledge as their last
// step.
static bool IsComputeCount(std::uint32_t count)
{
    return count <= static_cast<std::uint32_t>(kMaxComputeResources);
}

// `count` records of T after a command, at a multiple of 8 when T holds an
// 8-byte value; null for none or when the stream refused them.
template <class T>
static const T* ReadComputeArray(GfxCommandReader& reader, std::uint32_t count)
{
    // An empty array reads nothing, not even the padding, so the writer must leave the padding out
    // too. Null also stands for a refused read, which is why callers ask HasFailed.
    if (count == 0)
        return nullptr;
    if (alignof(T) >= 8)
        reader.Align8();
    // The result points into the stream and is not a copy, so it must not be used once the reader
    // has released the space. Callers have checked the count, which keeps the product small.
    return reinterpret_cast<const T*>(reader.Bytes(sizeof(T) * count));
}

void GfxDeviceWorker::Execute(const GfxCmdSetComputeBufferData& command, GfxCommandReader& reader)
{
    const std::uint8_t* data = ReadStreamed(reader, command.size);
    // A null block is accepted only for a size of 0; otherwise the read was refused and the device
    // is not called.
    if (data != nullptr || command.size == 0)
        m_Device->SetComputeBufferData(command.buffer, data, static_cast<std::size_t>(command.size));
}

void GfxDeviceWorker::Execute(const GfxCmdGetComputeBufferData& command, GfxCommandReader& reader)
{
    // The order matters: the destination is filled, the command's ring space is given back, and
    // only then is the client woken, so it finds its data complete.
    m_Device->GetComputeBufferData(command.buffer, command.destination, static_cast<std::size_t>(command.size));
    reader.Release();
    Acknowledge();
}

void GfxDeviceWorker::Execute(const GfxCmdSetComputeBufferCounterValue& command, GfxCommandReader&)
{
    m_Device->SetComputeBufferCounterValue(command.buffer, command.value);
}

void GfxDeviceWorker::Execute(const GfxCmdCopyComputeBufferCount& command, GfxCommandReader&)
{
    m_Device->CopyComputeBufferCount(command.source, command.destination, command.destinationOffset);
}

void GfxDeviceWorker::Execute(const GfxCmdSetRandomWriteTargetTexture& command, GfxCommandReader&)
{
    m_Device->SetRandomWriteTargetTexture(command.index, command.texture);
}

void GfxDeviceWorker::Execute(const GfxCmdSetRandomWriteTargetBuffer& command, GfxCommandReader&)
{
    m_Device->SetRandomWriteTargetBuffer(command.index, command.buffer);
}

void GfxDeviceWorker::Execute(const GfxCmdClearRandomWriteTargets&, GfxCommandReader&)
{
    m_Device->ClearRandomWriteTargets();
}

void GfxDeviceWorker::Execute(const GfxCmdCreateComputeBuffer& command, GfxCommandReader&)
{
    m_Device->CreateComputeBuffer(command.buffer, static_cast<std::size_t>(command.count),
                                  static_cast<std::size_t>(command.stride), command.flags);
}

void GfxDeviceWorker::Execute(const GfxCmdDestroyComputeBuffer& command, GfxCommandReader&)
{
    m_Device->DestroyComputeBuffer(command.buffer);
}

// --- programs ----------------------------------------------------------------------------

void GfxDeviceWorker::Execute(const GfxCmdCreateComputeProgram& command, GfxCommandReader& reader)
{
    // The code is read before the handle is tested, so that the stream is past it even when there
    // is no handle to fill.
    const std::uint8_t* code = ReadStreamed(reader, command.size);
    if (command.handle == nullptr || reader.HasFailed())
        return;
    if (ComputeProgramHandle real = m_Device->CreateComputeProgram(code, static_cast<std::size_t>(command.size)))
    {
        // The device returns a handle object of its own. Its program moves into the client's
        // handle and just the emptied wrapper is deleted. If creation gives null, the client's
        // handle is left as it was.
        command.handle->program = real->program;
        OMBRA_DELETE(real, kMemGfxThread);
    }
}

void GfxDeviceWorker::Execute(const GfxCmdDestroyComputeProgram& command, GfxCommandReader&)
{
    ComputeProgramHandle handle = command.handle;
    if (handle == nullptr)
        return;
    // The device gets a separate variable, so whatever it does to that one, handle still points to
    // the object deleted below.
    ComputeProgramHandle copy = handle;
    m_Device->DestroyComputeProgram(copy);
    OMBRA_DELETE(handle, kMemGfxThread);
}

void GfxDeviceWorker::Execute(const GfxCmdResolveComputeProgramResources& command, GfxCommandReader&)
{
    const GfxCmdResolveComputeProgramResources& c = command;
    m_Device->ResolveComputeProgramResources(c.program, c.kernel, c.constantBuffers, c.uniforms, c.preResolved);
    // Signalled after the call has returned, so a waiting client does not go on before the
    // resources are resolved.
    Acknowledge();
}

void GfxDeviceWorker::Execute(const GfxCmdSetComputeProgram& command, GfxCommandReader&)
{
    m_Device->SetComputeProgram(command.program);
}

void GfxDeviceWorker::Execute(const GfxCmdDispatchComputeProgram& command, GfxCommandReader&)
{
    m_Device->DispatchComputeProgram(command.program, command.x, command.y, command.z);
}

void GfxDeviceWorker::Execute(const GfxCmdDispatchComputeProgramIndirect& command, GfxCommandReader&)
{
    m_Device->DispatchComputeProgramIndirect(command.program, command.argsBuffer, command.argsOffset);
}

// --- constant buffers and resources ------------------------------------------------------

void GfxDeviceWorker::Execute(const GfxCmdCreateComputeConstantBuffers& command, GfxCommandReader& reader)
{
    // Must come before the read and the copies, since the local arrays have kMaxComputeResources
    // entries. A count equal to that limit is allowed and fills them exactly.
    if (!IsComputeCount(command.count))
        return reader.Fail();
    ConstantBufferCell* const* cells = ReadComputeArray<ConstantBufferCell*>(reader, command.count);
    if (reader.HasFailed())
        return;
    ConstantBufferCell* handles[kMaxComputeResources] = {};
    std::uint32_t sizes[kMaxComputeResources] = {};
    for (std::uint32_t i = 0; i < command.count; ++i)
    {
        handles[i] = cells[i];
        // The size wanted is already in the client's cell. A null cell keeps its place in the
        // arrays with size 0, so the indices of the others do not shift.
        sizes[i] = handles[i] != nullptr ? handles[i]->size : 0;
    }
    // The back end fills the cells it is given.
    m_Device->CreateComputeConstantBuffers(command.count, sizes, handles);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdDestroyComputeConstantBuffers& command, GfxCommandReader& reader)
{
    if (!IsComputeCount(command.count))
        return reader.Fail();
    ConstantBufferCell* const* cells = ReadComputeArray<ConstantBufferCell*>(reader, command.count);
    if (reader.HasFailed())
        return;
    // The back end takes each buffer from its cell.
    ConstantBufferHandle handles[kMaxComputeResources] = {};
    // Copied so that the device gets an array it may write to; the cells in the stream are const.
    for (std::uint32_t i = 0; i < command.count; ++i)
        handles[i] = cells[i];
    m_Device->DestroyComputeConstantBuffers(command.count, handles);
    // The cells go after the device has taken the buffers out of them. Each is deleted here, so
    // the same cell must not appear twice in one command.
    for (std::uint32_t i = 0; i < command.count; ++i)
        OMBRA_DELETE(handles[i], kMemGfxThread);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdUpdateComputeConstantBuffers& command, GfxCommandReader& reader)
{
    if (!IsComputeCount(command.count))
        return reader.Fail();
    const auto* updates = ReadComputeArray<GfxComputeConstantBufferUpdate>(reader, command.count);
    ConstantBufferHandle handles[kMaxComputeResources] = {};
    std::uint32_t sizes[kMaxComputeResources] = {}, offsets[kMaxComputeResources] = {};
    int bindPoints[kMaxComputeResources] = {};
    // These copies have to be made before ReadStreamed below, which may release the ring space
    // that updates points into. The null test covers both an empty list and a refused read.
    for (std::uint32_t i = 0; updates != nullptr && i < command.count; ++i)
    {
        handles[i] = updates[i].buffer;
        sizes[i] = updates[i].size;
        offsets[i] = updates[i].offset;
        bindPoints[i] = updates[i].bindPoint;
    }
    const std::uint8_t* data = ReadStreamed(reader, command.dataSize);
    // The device sees the update only if both the records and the data arrived. The data lies in
    // the shared scratch block, so it has to be used before another streamed read.
    if (!reader.HasFailed())
        m_Device->UpdateComputeConstantBuffers(command.count, handles, command.dirtyMask,
                                               static_cast<std::size_t>(command.dataSize), data, sizes, offsets,
                                               bindPoints);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdUpdateComputeResources& command, GfxCommandReader& reader)
{
    const GfxCmdUpdateComputeResources& c = command;
    // All four counts are checked before anything is read, so no copy below can run past its
    // array.
    if (!IsComputeCount(c.textureCount) || !IsComputeCount(c.samplerCount) || !IsComputeCount(c.bufferCount) ||
        !IsComputeCount(c.imageCount))
        return reader.Fail();
    ComputeTextureBinding textures[kMaxComputeResources];
    std::int32_t samplers[kMaxComputeResources] = {};
    ComputeBufferBinding buffers[kMaxComputeResources];
    ComputeImageBinding images[kMaxComputeResources];
    // Copied into the arrays of full size the device reads.
    if (const auto* read = ReadComputeArray<ComputeTextureBinding>(reader, c.textureCount))
        std::memcpy(textures, read, sizeof(ComputeTextureBinding) * c.textureCount);
    // The arrays follow each other in the stream as textures, samplers, buffers and images, and
    // the writer must keep to that order. An array with count 0 takes no space.
    if (const auto* read = ReadComputeArray<std::int32_t>(reader, c.samplerCount))
        std::memcpy(samplers, read, sizeof(std::int32_t) * c.samplerCount);
    if (const auto* read = ReadComputeArray<ComputeBufferBinding>(reader, c.bufferCount))
        std::memcpy(buffers, read, sizeof(ComputeBufferBinding) * c.bufferCount);
    if (const auto* read = ReadComputeArray<ComputeImageBinding>(reader, c.imageCount))
        std::memcpy(images, read, sizeof(ComputeImageBinding) * c.imageCount);
    // One test serves all four reads, because a refused read gives null and its copy is skipped.
    // Nothing is bound unless every array arrived.
    if (reader.HasFailed())
        return;
    // Only the first entries of each array, up to its count, were copied from the command, so the
    // counts go along with the arrays.
    m_Device->UpdateComputeResources(c.textureCount, textures, c.samplerCount, samplers, c.bufferCount, buffers,
                                     c.imageCount, images);
    reader.Release();
}
