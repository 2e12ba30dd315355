// The client's operations of the Compute family: compute buffers, programs,
// constant buffers and resources, random-write targets and dispatches.
// Counts of handles and resources above kMaxComputeResources are refused
// with an error before anything is written.

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

// Records compute work on the main thread as commands for the render thread, or calls
// m_TargetDevice directly while m_EncodesCommands is false. Programs and constant buffers are
// represented by cells allocated here and returned at once. Commands carry the cells' addresses,
// so a cell must outlive the commands that mention it. Operations that let the render thread write
// into caller memory publish their command and wait for the acknowledgement, while the others
// return without waiting. Arrays are written behind their command by WriteComputeArray, and the
// worker has to read them back in the same order.
static bool CheckComputeCount(unsigned count, const char* what)
{
    // A count equal to kMaxComputeResources still passes. The comparison is unsigned, so a
    // negative number converted by a caller arrives as a huge count and is refused.
    if (count <= static_cast<unsigned>(kMaxComputeResources))
        return true;
    ErrorStringFormat("%s: %u entries given, at most %d are allowed", what, count, kMaxComputeResources);
    return false;
}

// An array after a compute command, at a multiple of 8 when its records
// hold an 8-byte value (the worker reads it the same way).
template <class T>
static void WriteComputeArray(GfxCommandWriter& writer, const T* values, unsigned count)
{
    // An empty array writes neither padding nor bytes, so the worker must skip the alignment step
    // for a zero count too, or it would read what follows from the wrong place.
    if (count == 0)
        return;
    // Three std::int32_t samplers take 12 bytes and need no padding in front. An array with 8-byte
    // alignment that would start at offset 12 is moved to 16.
    if (alignof(T) >= 8)
        writer.Align8();
    writer.Bytes(values, sizeof(T) * count);
}

// The bytes travel through the command stream, and this returns without waiting for the render
// thread.
void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, std::size_t size)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetComputeBufferData(buffer, data, size);
    // This comes before the size check, so a recording is marked unusable even when the upload is
    // then refused.
    MarkRecordingUnusable("SetComputeBufferData");
    // The streamed length is a 32-bit number: 4294967295 bytes still pass, one more is refused.
    // Without the check the cast below would silently cut the size down.
    if (size > 0xFFFFFFFFull)
    {
        ErrorStringFormat("Gfx client: %llu bytes of compute buffer data cannot pass through the command stream",
                          static_cast<unsigned long long>(size));
        return;
    }
    Emit(GfxCmdSetComputeBufferData{buffer, size}).Streamed(data, static_cast<std::uint32_t>(size));
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, std::size_t size)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->GetComputeBufferData(buffer, destination, size);
    // The command holds the destination address itself, so the memory must stay valid until the
    // acknowledgement. Publish has to come first: the worker cannot acknowledge a command it has
    // not been shown.
    Emit(GfxCmdGetComputeBufferData{buffer, size, destination}).Publish();
    WaitForAcknowledgement();
}

void GfxDeviceClient::SetComputeBufferCounterValue(ComputeBufferID buffer, std::uint32_t value)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetComputeBufferCounterValue(buffer, value);
    Emit(GfxCmdSetComputeBufferCounterValue{buffer, value});
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                             std::uint32_t destinationOffset)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->CopyComputeBufferCount(source, destination, destinationOffset);
    // The count is copied between buffers when the command runs, in order with the dispatches
    // recorded before it, so the main thread never sees the value here.
    Emit(GfxCmdCopyComputeBufferCount{source, destination, destinationOffset});
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID buffer, std::size_t count, std::size_t stride,
                                          std::uint32_t flags)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->CreateComputeBuffer(buffer, count, stride, flags);
    Emit(GfxCmdCreateComputeBuffer{buffer, count, stride, flags});
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    ASSERT_MAIN_THREAD();
    // ID 0 stands for no buffer and is ignored in both modes.
    if (buffer == 0)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->DestroyComputeBuffer(buffer);
    Emit(GfxCmdDestroyComputeBuffer{buffer});
}

// --- random-write targets ----------------------------------------------------------------

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    ASSERT_MAIN_THREAD();
    // The flag is kept on the client in both modes, so HasActiveRandomWriteTargets can answer
    // without asking the render thread. Binding an ID of 0 raises it as well.
    m_HasRandomWriteTargets = true;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRandomWriteTargetTexture(index, texture);
    Emit(GfxCmdSetRandomWriteTargetTexture{index, texture});
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    ASSERT_MAIN_THREAD();
    m_HasRandomWriteTargets = true;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRandomWriteTargetBuffer(index, buffer);
    Emit(GfxCmdSetRandomWriteTargetBuffer{index, buffer});
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    ASSERT_MAIN_THREAD();
    // Lowered at once, although the targets themselves are cleared only when the render thread
    // reaches the command.
    m_HasRandomWriteTargets = false;
    if (!m_EncodesCommands)
        return m_TargetDevice->ClearRandomWriteTargets();
    Emit(GfxCmdClearRandomWriteTargets{});
}

bool GfxDeviceClient::HasActiveRandomWriteTargets()
{
    // Describes what the main thread has recorded so far, not what is bound on the real device at
    // this moment. Without the capability the answer is false whatever was set.
    return GetGraphicsCaps().HasRandomWriteTargets() && m_HasRandomWriteTargets;
}

// --- programs ------------------------------------------------------------------------------

ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const std::uint8_t* code, std::size_t codeSize)
{
    ASSERT_MAIN_THREAD();
    // The caller gets this cell in both modes, even if no program could be created, so a non-null
    // handle does not prove that a program exists.
    auto* handle = OMBRA_NEW(ComputeProgramCell, kMemGfxThread)();
    if (!m_EncodesCommands)
    {
        // The target device returns a cell of its own. Its program is moved into ours and the
        // emptied cell deleted, so just one cell per program remains.
        if (ComputeProgramHandle real = m_TargetDevice->CreateComputeProgram(code, codeSize))
        {
            handle->program = real->program;
            OMBRA_DELETE(real, kMemGfxThread);
        }
        return handle;
    }
    MarkRecordingUnusable("CreateComputeProgram");
    // Code too long for the 32-bit stream length is replaced by none at all. The command is still
    // sent with the new cell, and a handle is still returned.
    if (codeSize > 0xFFFFFFFFull)
        codeSize = 0;
    Emit(GfxCmdCreateComputeProgram{handle, codeSize}).Streamed(code, static_cast<std::uint32_t>(codeSize));
    return handle;
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    ASSERT_MAIN_THREAD();
    if (program == nullptr)
        return;
    if (!m_EncodesCommands)
    {
        // The device needs the cell to find its program, so the cell is deleted only after the
        // device is done with it. When encoding, it is not deleted here, because commands recorded
        // earlier still hold its address.
        m_TargetDevice->DestroyComputeProgram(program);
        OMBRA_DELETE(program, kMemGfxThread);
    }
    else
        Emit(GfxCmdDestroyComputeProgram{program});
    // The handle is taken by reference, so the caller's copy is cleared and a second call with it
    // does nothing. Other copies of the handle are not cleared.
    program = nullptr;
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernelResources* kernel,
                                                     ComputeShaderConstantBuffers* constantBuffers,
                                                     ComputeShaderUniforms* uniforms, bool preResolved)
{
    ASSERT_MAIN_THREAD();
    if (program == nullptr)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->ResolveComputeProgramResources(program, kernel, constantBuffers, uniforms, preResolved);
    // The three tables belong to the caller and are passed by address. The wait keeps the main
    // thread from reading or freeing them while the render thread is still using them.
    Emit(GfxCmdResolveComputeProgramResources{program, kernel, constantBuffers, uniforms, preResolved}).Publish();
    WaitForAcknowledgement();
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    ASSERT_MAIN_THREAD();
    if (program == nullptr)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetComputeProgram(program);
    Emit(GfxCmdSetComputeProgram{program});
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, int threadGroupsX, int threadGroupsY,
                                             int threadGroupsZ)
{
    ASSERT_MAIN_THREAD();
    if (program == nullptr)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->DispatchComputeProgram(program, threadGroupsX, threadGroupsY, threadGroupsZ);
    Emit(GfxCmdDispatchComputeProgram{program, threadGroupsX, threadGroupsY, threadGroupsZ});
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer,
                                                     std::uint32_t argsOffset)
{
    ASSERT_MAIN_THREAD();
    if (program == nullptr)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->DispatchComputeProgramIndirect(program, argsBuffer, argsOffset);
    // The group counts come from argsBuffer at argsOffset when the command runs, so earlier
    // commands can still fill them in.
    Emit(GfxCmdDispatchComputeProgramIndirect{program, argsBuffer, argsOffset});
}

// --- constant buffers and resources ------------------------------------------------------

void GfxDeviceClient::CreateComputeConstantBuffers(unsigned count, const std::uint32_t* sizes,
                                                   ConstantBufferHandle* outBuffers)
{
    ASSERT_MAIN_THREAD();
    if (!CheckComputeCount(count, "CreateComputeConstantBuffers"))
        return;
    // The cells exist before either path runs, so the caller can use the handles in further
    // commands at once. If the count was refused above, outBuffers is left untouched.
    for (unsigned i = 0; i < count; ++i)
    {
        outBuffers[i] = OMBRA_NEW(ConstantBufferCell, kMemGfxThread)();
        outBuffers[i]->size = sizes[i];
    }
    if (!m_EncodesCommands)
        return m_TargetDevice->CreateComputeConstantBuffers(count, sizes, outBuffers);
    // Only the cell addresses follow the command; the sizes reach the worker through the size
    // field of each cell.
    GfxCommandWriter writer = Emit(GfxCmdCreateComputeConstantBuffers{count});
    WriteComputeArray(writer, outBuffers, count);
}

void GfxDeviceClient::DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers)
{
    ASSERT_MAIN_THREAD();
    if (!CheckComputeCount(count, "DestroyComputeConstantBuffers"))
        return;
    if (!m_EncodesCommands)
    {
        // The device reads the cells, so they are deleted after the call, not before.
        m_TargetDevice->DestroyComputeConstantBuffers(count, buffers);
        for (unsigned i = 0; i < count; ++i)
            OMBRA_DELETE(buffers[i], kMemGfxThread);
    }
    else
    {
        GfxCommandWriter writer = Emit(GfxCmdDestroyComputeConstantBuffers{count});
        WriteComputeArray(writer, buffers, count);
    }
    // Clearing has to wait until the handles are copied into the stream or used by the device,
    // otherwise null pointers would be sent.
    for (unsigned i = 0; i < count; ++i)
        buffers[i] = nullptr;
}

void GfxDeviceClient::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers,
                                                   std::uint32_t dirtyMask, std::size_t dataSize,
                                                   const std::uint8_t* data, const std::uint32_t* sizes,
                                                   const std::uint32_t* offsets, const int* bindPoints)
{
    ASSERT_MAIN_THREAD();
    // A zero count ends here without a command, unlike in the create and destroy calls, which
    // still emit one with a count of 0.
    if (count == 0 || !CheckComputeCount(count, "UpdateComputeConstantBuffers"))
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->UpdateComputeConstantBuffers(count, buffers, dirtyMask, dataSize, data, sizes, offsets,
                                                            bindPoints);
    // Oversized data is dropped while the command and its update records are still sent, with a
    // data size of 0.
    if (dataSize > 0xFFFFFFFFull)
        dataSize = 0;
    // The array has a fixed size, and the count check above is what keeps the loop inside it. Four
    // parallel arrays become one record per buffer, so a single array is written.
    GfxComputeConstantBufferUpdate updates[kMaxComputeResources];
    for (unsigned i = 0; i < count; ++i)
        updates[i] = {buffers[i], sizes[i], offsets[i], bindPoints[i]};
    GfxCommandWriter writer = Emit(GfxCmdUpdateComputeConstantBuffers{count, dirtyMask, dataSize});
    WriteComputeArray(writer, updates, count);
    // The data comes last, behind the records whose offsets and sizes describe it. The worker has
    // to read in that order.
    writer.Streamed(data, static_cast<std::uint32_t>(dataSize));
}

void GfxDeviceClient::UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures,
                                             unsigned samplerCount, const std::int32_t* samplers, unsigned bufferCount,
                                             const ComputeBufferBinding* buffers, unsigned imageCount,
                                             const ComputeImageBinding* images)
{
    ASSERT_MAIN_THREAD();
    // Each count is held against the limit on its own, not their sum. The first one that fails
    // logs its error and ends the test before any command exists.
    if (!CheckComputeCount(textureCount, "UpdateComputeResources") ||
        !CheckComputeCount(samplerCount, "UpdateComputeResources") ||
        !CheckComputeCount(bufferCount, "UpdateComputeResources") ||
        !CheckComputeCount(imageCount, "UpdateComputeResources"))
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->UpdateComputeResources(textureCount, textures, samplerCount, samplers, bufferCount,
                                                      buffers, imageCount, images);
    // The four counts go in the command itself because the worker needs them to find where each
    // following array ends and the next begins.
    GfxCommandWriter writer = Emit(GfxCmdUpdateComputeResources{textureCount, samplerCount, bufferCount, imageCount});
    WriteComputeArray(writer, textures, textureCount);
    WriteComputeArray(writer, samplers, samplerCount);
    WriteComputeArray(writer, buffers, bufferCount);
    WriteComputeArray(writer, images, imageCount);
}
