// The worker's bodies of the State family: fixed-function state and state
// objects, matrices, textures bound to stages, shader properties and
// programs.

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

// Replays recorded state changes on the real device, in most bodies with a single call that passes
// the record's fields on. State objects take two steps: a creation command stores the real object
// in the client's record, and a later set command finds it there through RealStateOf. Textures,
// copied property sheets, shader parameter blocks and constant data are read from the stream
// behind the record before the device is called. Such reads have to match what the client wrote,
// in size and order, or the next command is not found.
void GfxDeviceWorker::Execute(const GfxCmdInvalidateState&, GfxCommandReader&)
{
    m_Device->InvalidateState();
}

void GfxDeviceWorker::Execute(const GfxCmdSetMaxBufferedFrames& command, GfxCommandReader&)
{
    m_Device->SetMaxBufferedFrames(command.frames);
}

void GfxDeviceWorker::Execute(const GfxCmdClear& command, GfxCommandReader& reader)
{
    const ColorRGBAf color(command.color[0], command.color[1], command.color[2], command.color[3]);
    m_Device->Clear(command.flags, color, command.depth, command.stencil);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdSetUserBackfaceMode& command, GfxCommandReader&)
{
    m_Device->SetUserBackfaceMode(command.enable);
}

void GfxDeviceWorker::Execute(const GfxCmdSetForceCullMode& command, GfxCommandReader&)
{
    m_Device->SetForceCullMode(command.mode);
}

void GfxDeviceWorker::Execute(const GfxCmdSetInvertProjectionMatrix& command, GfxCommandReader&)
{
    m_Device->SetInvertProjectionMatrix(command.enable);
}

void GfxDeviceWorker::Execute(const GfxCmdBlendBarrier&, GfxCommandReader&)
{
    m_Device->BlendBarrier();
}

// A state object made by the client gets its real object when its creation
// command runs.
template <class Client, class Description, class Real>
static void CreateRealState(Client* record, GfxCommandReader& reader, GfxDevice& device,
                            Real* (GfxDevice::*create)(const Description&))
{
    // The description is read from the client's record on this thread, so it must stay unchanged
    // until the command has run. The release store publishes the real object only after it is
    // complete; a null record creates nothing.
    if (record != nullptr)
        record->real.store((device.*create)(record->sourceState), std::memory_order_release);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdCreateBlendState& command, GfxCommandReader& reader)
{
    // The member pointer selects the device's method, and the compiler derives the description and
    // object types from it. A further kind of state object therefore needs only a matching create
    // method and a record with sourceState and real.
    CreateRealState(command.record, reader, *m_Device, &GfxDevice::CreateBlendState);
}

void GfxDeviceWorker::Execute(const GfxCmdCreateDepthState& command, GfxCommandReader& reader)
{
    CreateRealState(command.record, reader, *m_Device, &GfxDevice::CreateDepthState);
}

void GfxDeviceWorker::Execute(const GfxCmdCreateStencilState& command, GfxCommandReader& reader)
{
    CreateRealState(command.record, reader, *m_Device, &GfxDevice::CreateStencilState);
}

void GfxDeviceWorker::Execute(const GfxCmdCreateRasterState& command, GfxCommandReader& reader)
{
    CreateRealState(command.record, reader, *m_Device, &GfxDevice::CreateRasterState);
}

void GfxDeviceWorker::Execute(const GfxCmdSetBlendState& command, GfxCommandReader&)
{
    // The client's state is swapped for the object that its creation command stored, so that
    // command has to come earlier in the stream.
    m_Device->SetBlendState(RealStateOf(command.state));
}

void GfxDeviceWorker::Execute(const GfxCmdSetDepthState& command, GfxCommandReader&)
{
    m_Device->SetDepthState(RealStateOf(command.state));
}

void GfxDeviceWorker::Execute(const GfxCmdSetStencilState& command, GfxCommandReader&)
{
    // The reference value travels with the state object; SetStencilRef changes it alone, without
    // binding a state again.
    m_Device->SetStencilState(RealStateOf(command.state), command.stencilRef);
}

void GfxDeviceWorker::Execute(const GfxCmdSetRenderStateFlag& command, GfxCommandReader&)
{
    m_Device->SetRenderStateFlag(command.value);
}

void GfxDeviceWorker::Execute(const GfxCmdSetRenderModeFlag& command, GfxCommandReader&)
{
    m_Device->SetRenderModeFlag(command.value);
}

void GfxDeviceWorker::Execute(const GfxCmdSetStereoMode& command, GfxCommandReader&)
{
    m_Device->SetStereoMode(command.mode);
}

void GfxDeviceWorker::Execute(const GfxCmdSetStencilRef& command, GfxCommandReader&)
{
    m_Device->SetStencilRef(command.stencilRef);
}

void GfxDeviceWorker::Execute(const GfxCmdSetRasterState& command, GfxCommandReader&)
{
    m_Device->SetRasterState(RealStateOf(command.state));
}

void GfxDeviceWorker::Execute(const GfxCmdSetSRGBWrite& command, GfxCommandReader&)
{
    m_Device->SetSRGBWrite(command.enable);
}

void GfxDeviceWorker::Execute(const GfxCmdSetWireframe& command, GfxCommandReader&)
{
    m_Device->SetWireframe(command.enable);
}

void GfxDeviceWorker::Execute(const GfxCmdSetGlobalDepthBias& command, GfxCommandReader& reader)
{
    m_Device->SetGlobalDepthBias(command.bias, command.slopeBias);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdSetWorldMatrix& command, GfxCommandReader&)
{
    m_Device->SetWorldMatrix(command.matrix);
}

void GfxDeviceWorker::Execute(const GfxCmdSetViewMatrix& command, GfxCommandReader&)
{
    m_Device->SetViewMatrix(command.matrix);
}

void GfxDeviceWorker::Execute(const GfxCmdSetProjectionMatrix& command, GfxCommandReader&)
{
    m_Device->SetProjectionMatrix(command.matrix);
}

// A command of its own, so the client decides at which point of the stream the update happens,
// after it has recorded the matrices it wants to change.
void GfxDeviceWorker::Execute(const GfxCmdUpdateViewProjectionMatrix&, GfxCommandReader&)
{
    m_Device->UpdateViewProjectionMatrix();
}

void GfxDeviceWorker::Execute(const GfxCmdSetOddNegativeScale& command, GfxCommandReader&)
{
    m_Device->SetOddNegativeScale(command.oddNegativeScale);
}

void GfxDeviceWorker::Execute(const GfxCmdSetViewport& command, GfxCommandReader&)
{
    m_Device->SetViewport(command.rect);
}

void GfxDeviceWorker::Execute(const GfxCmdSetScissorRect& command, GfxCommandReader&)
{
    m_Device->SetScissorRect(command.rect);
}

void GfxDeviceWorker::Execute(const GfxCmdDisableScissor&, GfxCommandReader&)
{
    m_Device->DisableScissor();
}

void GfxDeviceWorker::Execute(const GfxCmdSetStereoTarget& command, GfxCommandReader&)
{
    m_Device->SetStereoTarget(command.eye);
}

void GfxDeviceWorker::Execute(const GfxCmdSetRenderKeywordMode& command, GfxCommandReader&)
{
    m_Device->SetRenderKeywordMode(command.mode);
}

void GfxDeviceWorker::Execute(const GfxCmdSetTextures& command, GfxCommandReader& reader)
{
    // A negative count is taken as 0. The device is then still called, with no bindings, as long
    // as the reader has not failed.
    const std::int32_t count = std::max(command.count, 0);
    // The bindings are handed over where they lie in the reader's memory, so the device must be
    // done with them when SetTextures returns or have made its own copy.
    const auto* bindings = reinterpret_cast<const GfxTextureBinding*>(
        reader.Bytes(sizeof(GfxTextureBinding) * static_cast<std::size_t>(count)));
    if (!reader.HasFailed())
        m_Device->SetTextures(static_cast<ShaderStage>(command.stage), count, bindings);
}

void GfxDeviceWorker::Execute(const GfxCmdSetShaderPropertiesCopied& command, GfxCommandReader& reader)
{
    // The sheet below is attached to these bytes and is itself a temporary. Both have to last
    // until SetShaderPropertiesCopied returns, so nothing may release the reader's space between
    // the two.
    const std::uint8_t* block = reader.Bytes(static_cast<std::size_t>(command.size));
    ShaderPropertySheet sheet(kMemTempAlloc);
    // A block that cannot be read or is refused by AttachSerialized sets nothing, which leaves the
    // device's properties as they were.
    if (block != nullptr && sheet.AttachSerialized(block, static_cast<std::size_t>(command.size)))
        m_Device->SetShaderPropertiesCopied(sheet);
}

void GfxDeviceWorker::Execute(const GfxCmdSetShaderPropertiesShared& command, GfxCommandReader&)
{
    // Without a sheet there is neither anything to set nor a reference to drop.
    if (command.sheet == nullptr)
        return;
    m_Device->SetShaderPropertiesShared(*command.sheet);
    // The command brought a reference along, which is dropped once the device has used the sheet.
    // The label is fetched from the sheet as an argument, thus before the release that may destroy
    // it.
    ReleaseSharedObject(command.sheet, command.sheet->GetMemoryLabel());
}

void GfxDeviceWorker::Execute(const GfxCmdSetShaders& command, GfxCommandReader& reader)
{
    // Entries start as null and stay so for stages without a program, which lets the device tell
    // them from stages with a block.
    const std::uint8_t* blocks[kShaderStageCount] = {};
    // Only a stage with a program has a length and a block in the stream. With programs in stages
    // 0 and 1 and blocks of 64 and 16 bytes, the reads are: length 64, 64 bytes, length 16, 16
    // bytes. The writer must skip the same stages and keep the same order.
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        if (command.programs[stage] != nullptr)
        {
            const std::int32_t length = std::max(reader.I32(), 0);
            blocks[stage] = reader.Bytes(static_cast<std::size_t>(length));
        }
    // All blocks are read before anything is applied, so a failure midway does not leave some
    // stages with new programs and others with old ones.
    if (reader.HasFailed())
        return;
    // The test makes the cast valid, as SetShadersThreadable is called through
    // GfxThreadableDevice. The matrix change bits below are cleared whichever way the test goes.
    if (m_Device->IsThreadable())
        static_cast<GfxThreadableDevice&>(*m_Device).SetShadersThreadable(command.programs, command.layouts, blocks);
    m_Device->ClearMatrixChangeBits();
}

void GfxDeviceWorker::Execute(const GfxCmdDestroySubProgram& command, GfxCommandReader&)
{
    m_Device->DestroySubProgram(command.subProgram);
}

void GfxDeviceWorker::Execute(const GfxCmdSetConstantBufferData& command, GfxCommandReader& reader)
{
    // Bytes follow the record only if hasData is set. Without them the device receives a null
    // pointer together with the recorded size.
    const std::uint8_t* data = command.hasData ? reader.Bytes(static_cast<std::size_t>(command.size)) : nullptr;
    m_Device->SetConstantBufferData(command.bufferID, static_cast<std::size_t>(command.size), data);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdDestroyGpuProgram& command, GfxCommandReader&)
{
    m_Device->DestroyGpuProgram(command.program);
}

void GfxDeviceWorker::Execute(const GfxCmdCreateGpuProgram&, GfxCommandReader&)
{
    // The command is only a trigger and nothing is read from its record; the requests themselves
    // are picked up by ProcessProgramRequests.
    ProcessProgramRequests();
}

void GfxDeviceWorker::Execute(const GfxCmdSetGpuProgramName& command, GfxCommandReader& reader)
{
    // The name's characters follow the record. If ReadDebugName returns null, the program simply
    // keeps the name it had.
    if (const char* name = ReadDebugName(reader, command.length))
        m_Device->SetGpuProgramName(command.program, name);
}
