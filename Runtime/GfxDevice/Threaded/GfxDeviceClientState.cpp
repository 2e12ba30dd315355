// The client's operations of the State family: fixed-function state and
// state objects, matrices, viewport and scissor, textures bound to stages,
// shader properties and programs.

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Programs/GraphicsHelper.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

// Marks the base behaviour of an operation running on the client, so that
// the virtual operations it calls are not encoded a second time.
struct BaseCallScope
{
    // Takes the flag's old value before raising it, and the destructor puts that value back
    // instead of false. With two nested scopes the inner one therefore leaves the flag raised, and
    // it drops when the outer one ends.
    explicit BaseCallScope(bool& flag) : m_Flag(flag), m_Previous(flag) { m_Flag = true; }
    ~BaseCallScope() { m_Flag = m_Previous; }
    // Held by reference, so the flag must outlive the scope. Here that is the client's own
    // m_InBaseCall, while the scopes are locals of its methods.
    bool& m_Flag;
    bool m_Previous;
};

// Shows the pattern most setters here follow: bring the client's own copy up to date, then either
// call the target device directly or, when m_EncodesCommands is set, write a command for it.
// Updating the copy comes first so that it is current on both paths.
void GfxDeviceClient::InvalidateState()
{
    ASSERT_MAIN_THREAD();
    GfxDevice::InvalidateState();
    ResetCachedMatrices();
    if (!m_EncodesCommands)
        return m_TargetDevice->InvalidateState();
    Emit(GfxCmdInvalidateState{});
}

void GfxDeviceClient::BeforePluginRender() {}
void GfxDeviceClient::AfterPluginRender() {}

// Answers 0 while there is no target device, so this may be asked before one exists.
int GfxDeviceClient::GetDeviceLevel()
{
    return m_TargetDevice != nullptr ? m_TargetDevice->GetDeviceLevel() : 0;
}

void GfxDeviceClient::SetMaxBufferedFrames(int frames)
{
    ASSERT_MAIN_THREAD();
    m_MaxBufferedFrames = frames;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetMaxBufferedFrames(frames);
    Emit(GfxCmdSetMaxBufferedFrames{frames});
}

void GfxDeviceClient::Clear(int clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    ASSERT_MAIN_THREAD();
    // Load states are tracked just for the frame statistics. The clear itself does not depend on
    // them and happens on either path below.
    if (FrameStatsRunning())
    {
        if ((clearFlags & kGfxClearColor) != 0)
            for (RenderSurfaceBase* surface : m_BoundColorSurfaces)
                SetLoadState(surface, kSurfaceCleared);
        // Depth and stencil share one surface, so clearing either of them marks it: a stencil-only
        // clear also sets m_BoundDepthSurface to kSurfaceCleared and leaves the colour surfaces
        // alone.
        if ((clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0)
            SetLoadState(m_BoundDepthSurface, kSurfaceCleared);
    }
    if (!m_EncodesCommands)
        return m_TargetDevice->Clear(clearFlags, color, depth, stencil);
    // The colour is taken apart into its four components, so the command does not depend on the
    // caller's reference.
    Emit(GfxCmdClear{clearFlags, {color.r, color.g, color.b, color.a}, depth, stencil}).PublishBatch();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    ASSERT_MAIN_THREAD();
    // Has to be compared before the base call below, which stores the new value and would make the
    // two equal.
    if (enable == GetInvertProjectionMatrix())
        return;
    {
        // If the base behaviour reaches UpdateViewProjectionMatrix, the raised flag keeps that
        // call from writing a command of its own ahead of this operation's.
        BaseCallScope scope(m_InBaseCall);
        GfxDevice::SetInvertProjectionMatrix(enable);
    }
    if (!m_EncodesCommands)
        return m_TargetDevice->SetInvertProjectionMatrix(enable);
    Emit(GfxCmdSetInvertProjectionMatrix{enable});
}

void GfxDeviceClient::BlendBarrier()
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->BlendBarrier();
    Emit(GfxCmdBlendBarrier{});
}

// Asked of the target device directly even while commands are encoded, because the caller needs
// the number at once and a command returns nothing.
int GfxDeviceClient::GetMaxParallelRenderJobs()
{
    return m_TargetDevice->GetMaxParallelRenderJobs();
}

int GfxDeviceClient::GetMinRenderJobItems()
{
    return m_TargetDevice->GetMinRenderJobItems();
}

int GfxDeviceClient::GetDrawJobCount(int entryCount)
{
    return m_TargetDevice->GetDrawJobCount(entryCount);
}

// --- state objects -----------------------------------------------------------------------

// One client record per distinct description; its real object appears when
// its creation command has run.
template <class Command, class Client, class Real, class Description>
Client* GfxDeviceClient::CreateState(std::map<std::array<std::uint8_t, sizeof(Description)>, Client>& cache,
                                     const Description& description, Real* (GfxDevice::*create)(const Description&))
{
    ASSERT_MAIN_THREAD();
    // The key is the raw bytes of the description, so two descriptions share a record when every
    // byte agrees, padding included. This needs a Description that can be copied with memcpy.
    std::array<std::uint8_t, sizeof(Description)> key;
    std::memcpy(key.data(), &description, sizeof(Description));
    // The record is built inside the map. Nodes of a std::map do not move when others are
    // inserted, so the address handed to the caller and to the creation command stays valid while
    // the cache grows.
    auto [position, inserted] = cache.try_emplace(key);
    Client& record = position->second;
    // A repeated description gives back the first record and writes no second command. Its real
    // object may still be pending at that point.
    if (!inserted)
        return &record;
    // Must be filled in before the command is written: the command carries nothing but the
    // record's address, so the description has to be found in the record.
    record.sourceState = description;
    // When encoding, the real object is left to the command, which is published at once. Otherwise
    // it is created here and stored with release order, so a thread that loads the pointer with
    // acquire order also sees the finished object behind it.
    if (m_EncodesCommands)
        Emit(Command{&record}).Publish();
    else
        record.real.store((m_TargetDevice->*create)(description), std::memory_order_release);
    return &record;
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    // Only the command type is spelled out; the client, real and description types are deduced
    // from the cache, the state and the member pointer. The result points into the cache, so
    // callers must not delete it.
    return CreateState<GfxCmdCreateBlendState>(m_BlendStateCache, state, &GfxDevice::CreateBlendState);
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return CreateState<GfxCmdCreateDepthState>(m_DepthStateCache, state, &GfxDevice::CreateDepthState);
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return CreateState<GfxCmdCreateStencilState>(m_StencilStateCache, state, &GfxDevice::CreateStencilState);
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return CreateState<GfxCmdCreateRasterState>(m_RasterStateCache, state, &GfxDevice::CreateRasterState);
}

// The direct path needs the real object and resolves it now. The encoded path passes the client's
// record instead, since the real object may not exist until the creation command has run.
void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetBlendState(RealStateOf(state));
    Emit(GfxCmdSetBlendState{state});
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRasterState(RealStateOf(state));
    Emit(GfxCmdSetRasterState{state});
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetDepthState(RealStateOf(state));
    Emit(GfxCmdSetDepthState{state});
}

// The reference value travels together with the state in one command, so no other command can come
// between the two.
void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetStencilState(RealStateOf(state), stencilRef);
    Emit(GfxCmdSetStencilState{state, stencilRef});
}

void GfxDeviceClient::SetStencilRef(int stencilRef)
{
    ASSERT_MAIN_THREAD();
    GfxDevice::SetStencilRef(stencilRef);
    if (!m_EncodesCommands)
        return m_TargetDevice->SetStencilRef(stencilRef);
    Emit(GfxCmdSetStencilRef{stencilRef});
}

void GfxDeviceClient::SetRenderStateFlag(bool value)
{
    ASSERT_MAIN_THREAD();
    GfxDevice::SetRenderStateFlag(value);
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRenderStateFlag(value);
    Emit(GfxCmdSetRenderStateFlag{value});
}

void GfxDeviceClient::SetRenderModeFlag(int value)
{
    ASSERT_MAIN_THREAD();
    GfxDevice::SetRenderModeFlag(value);
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRenderModeFlag(value);
    Emit(GfxCmdSetRenderModeFlag{value});
}

void GfxDeviceClient::SetStereoMode(int mode)
{
    ASSERT_MAIN_THREAD();
    GfxDevice::SetStereoMode(mode);
    if (!m_EncodesCommands)
        return m_TargetDevice->SetStereoMode(mode);
    Emit(GfxCmdSetStereoMode{mode});
}

// Stays on the client: no device call and no command. The bits are kept twice, for the client as a
// whole and in the active context.
void GfxDeviceClient::SetGlobalStencilRefBits(int bits)
{
    ASSERT_MAIN_THREAD();
    m_GlobalStencilRefBits = bits;
    m_ActiveContext->m_StencilRefBits = bits;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    ASSERT_MAIN_THREAD();
    // Remembered here so that GetSRGBWrite can answer with the last value requested, without
    // waiting for the command to be carried out.
    m_CachedSRGBWrite = enable;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetSRGBWrite(enable);
    Emit(GfxCmdSetSRGBWrite{enable});
}

bool GfxDeviceClient::GetSRGBWrite()
{
    return m_CachedSRGBWrite;
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    ASSERT_MAIN_THREAD();
    m_UserBackfaceMode = enable;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetUserBackfaceMode(enable);
    Emit(GfxCmdSetUserBackfaceMode{enable});
}

void GfxDeviceClient::SetForceCullMode(int mode)
{
    ASSERT_MAIN_THREAD();
    m_ForceCullMode = mode;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetForceCullMode(mode);
    Emit(GfxCmdSetForceCullMode{mode});
}

void GfxDeviceClient::SetWireframe(bool enable)
{
    ASSERT_MAIN_THREAD();
    m_CachedWireframe = enable;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetWireframe(enable);
    Emit(GfxCmdSetWireframe{enable});
}

// Reports the value last requested through SetWireframe, which may be ahead of what the real
// device has applied.
bool GfxDeviceClient::GetWireframe()
{
    return m_CachedWireframe;
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    ASSERT_MAIN_THREAD();
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (!m_EncodesCommands)
        return m_TargetDevice->SetGlobalDepthBias(bias, slopeBias);
    Emit(GfxCmdSetGlobalDepthBias{bias, slopeBias});
}

void GfxDeviceClient::SetStereoTarget(int eye)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetStereoTarget(eye);
    Emit(GfxCmdSetStereoTarget{eye});
}

void GfxDeviceClient::SetRenderKeywordMode(int mode)
{
    ASSERT_MAIN_THREAD();
    // Setting the current mode again costs neither a device call nor a command.
    if (mode == GetRenderKeywordMode())
        return;
    SetRenderKeywordModeField(mode);
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRenderKeywordMode(mode);
    Emit(GfxCmdSetRenderKeywordMode{mode});
}

// --- matrices ----------------------------------------------------------------------------

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    ASSERT_MAIN_THREAD();
    {
        // The inner block limits the scope to the base call: the flag is back to its previous
        // value before the operation's own command is written. The view and projection setters
        // below do the same.
        BaseCallScope scope(m_InBaseCall);
        GfxDevice::SetWorldMatrix(matrix);
    }
    if (!m_EncodesCommands)
        return m_TargetDevice->SetWorldMatrix(matrix);
    Emit(GfxCmdSetWorldMatrix{matrix});
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    ASSERT_MAIN_THREAD();
    {
        BaseCallScope scope(m_InBaseCall);
        GfxDevice::SetViewMatrix(matrix);
    }
    if (!m_EncodesCommands)
        return m_TargetDevice->SetViewMatrix(matrix);
    Emit(GfxCmdSetViewMatrix{matrix});
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    ASSERT_MAIN_THREAD();
    {
        BaseCallScope scope(m_InBaseCall);
        GfxDevice::SetProjectionMatrix(matrix);
    }
    if (!m_EncodesCommands)
        return m_TargetDevice->SetProjectionMatrix(matrix);
    Emit(GfxCmdSetProjectionMatrix{matrix});
}

// Behaves differently by caller. Called directly, it updates the client's matrix and passes the
// operation on. Reached from the base part of SetViewMatrix, for example, it updates the client's
// matrix and stops, and the stream receives just GfxCmdSetViewMatrix.
void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    ASSERT_MAIN_THREAD();
    // Runs before the check on m_InBaseCall, so the client's combined matrix is refreshed in
    // nested calls too.
    GfxDevice::UpdateViewProjectionMatrix();
    // Called from inside the base behaviour of another operation: the real
    // device does the same when that operation reaches it.
    if (m_InBaseCall)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->UpdateViewProjectionMatrix();
    Emit(GfxCmdUpdateViewProjectionMatrix{});
}

// The client keeps no copy of this value here; it is simply passed on.
void GfxDeviceClient::SetOddNegativeScale(bool oddNegativeScale)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetOddNegativeScale(oddNegativeScale);
    Emit(GfxCmdSetOddNegativeScale{oddNegativeScale});
}

// --- viewport and scissor ------------------------------------------------------------------

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    ASSERT_MAIN_THREAD();
    // Lets GetViewport answer from the client, whatever the worker has reached so far.
    m_CachedViewport = rect;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetViewport(rect);
    Emit(GfxCmdSetViewport{rect});
}

RectInt GfxDeviceClient::GetViewport()
{
    return m_CachedViewport;
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    ASSERT_MAIN_THREAD();
    m_CachedScissorRect = rect;
    // Setting a rectangle also turns scissoring on; there is no separate enabling call in this
    // group.
    m_CachedScissorState = 1;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetScissorRect(rect);
    Emit(GfxCmdSetScissorRect{m_CachedScissorRect});
}

void GfxDeviceClient::DisableScissor()
{
    ASSERT_MAIN_THREAD();
    // The cached rectangle is left in place, so GetScissorRect still returns the last one set
    // after scissoring has been turned off.
    m_CachedScissorState = 0;
    if (!m_EncodesCommands)
        return m_TargetDevice->DisableScissor();
    Emit(GfxCmdDisableScissor{});
}

bool GfxDeviceClient::IsScissorEnabled()
{
    // Compares with 1 instead of testing for non-zero, so any other value of the state counts as
    // disabled.
    return m_CachedScissorState == 1;
}

RectInt GfxDeviceClient::GetScissorRect()
{
    return m_CachedScissorRect;
}

// --- textures of stages, shader properties and programs -----------------------------------

void GfxDeviceClient::SetTextures(ShaderStage stage, int count, const GfxTextureBinding* bindings)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetTextures(stage, count, bindings);
    // A negative count would turn into a huge size in the cast below. With -1, the command now
    // says 0 and zero bytes follow it. The clamp precedes Emit because the count in the command
    // and the number of bytes after it must agree.
    count = std::max(count, 0);
    Emit(GfxCmdSetTextures{stage, count}).Bytes(bindings, sizeof(GfxTextureBinding) * static_cast<std::size_t>(count));
}

void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    ASSERT_MAIN_THREAD();
    // An empty sheet changes nothing, so neither the device nor the stream hears of it.
    if (properties.GetPropertyCount() == 0)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetShaderPropertiesCopied(properties);
    // The size goes into the command ahead of the data, so it must match what SerializeTo writes
    // into the block.
    const std::size_t size = properties.GetSerializedSize();
    GfxCommandWriter writer = Emit(GfxCmdSetShaderPropertiesCopied{size});
    // The sheet is serialised straight into the reserved stream memory, without a temporary
    // buffer. Reserve can return null, in which case nothing is serialised.
    if (std::uint8_t* block = writer.Reserve(size))
        properties.SerializeTo(block);
}

// Passes the sheet itself where SetShaderPropertiesCopied passes its contents. The sheet must
// therefore stay unchanged until the worker has applied it.
void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    ASSERT_MAIN_THREAD();
    // Leaves before a reference is taken, so an empty sheet has none to be dropped later. The
    // direct path below takes none either.
    if (properties.GetPropertyCount() == 0)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetShaderPropertiesShared(properties);
    // The worker drops the reference taken here once it applied the sheet:
    // a list replaying the command would drop it again.
    MarkRecordingUnusable("SetShaderPropertiesShared");
    Emit(GfxCmdSetShaderPropertiesShared{const_cast<ShaderPropertySheet*>(&properties)});
    const_cast<ShaderPropertySheet&>(properties).AddRef();
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const std::uint8_t* source, std::size_t sourceSize,
                                              GpuProgramCreateInfo& createInfo)
{
    ASSERT_MAIN_THREAD();
    // Tests for the render thread and device ownership, not m_EncodesCommands: a program is needed
    // at once even while a list is being recorded. A thread that owns the real device must not
    // wait for the worker, so it makes the call itself.
    if (!m_UsesRenderThread || IsRealGfxDeviceThreadOwner() || Failed())
        return m_TargetDevice->CreateGpuProgram(programType, source, sourceSize, createInfo);
    // The request points at these two locals and at the caller's createInfo, so the method has to
    // stay in place while the worker uses them. Starting from null gives the caller null if no
    // program was stored.
    GpuProgram* result = nullptr;
    Semaphore done;
    auto* request = OMBRA_NEW(GpuProgramRequest, kMemTempJobAlloc)();
    request->programType = programType;
    request->source.assign(source, source + sourceSize);
    request->createInfo = &createInfo;
    request->result = &result;
    request->done = &done;
    // Queued before the command is written, because the command is a bare id without a pointer:
    // the request must already be there when the worker reads it.
    m_WorkerObject->PushProgramRequest(request);
    // Always through the ring, also while recording: the request is served
    // now, not when a list is played.
    GfxCommandWriter writer(*m_StreamContexts[0].m_Stream);
    writer.Id(kGfxCmdCreateGpuProgram);
    // Has to precede the wait. A command that was not published would stay out of the worker's
    // sight, and the signal would not come.
    writer.Publish();
    if (!Failed())
        done.WaitForSignal();
    // Freed after the wait and with the same memory label it was allocated under.
    OMBRA_DELETE(request, kMemTempJobAlloc);
    return result;
}

void GfxDeviceClient::SetShadersMainThread(const GfxProgramBinding* stages, const ShaderPropertySheet& properties,
                                           const ShaderPropertySheet* globalProperties)
{
    ASSERT_MAIN_THREAD();
    CommandStreamContext& context = *m_ActiveContext;
    // Zero-initialised, so a stage skipped below keeps a null program, which is how EncodeShaders
    // recognises it.
    GfxCmdSetShaders command{};
    // Clears what the previous set of programs left behind; otherwise IsShaderActive would go on
    // reporting stages that the new set does not use.
    std::fill(std::begin(context.m_StageHasProgram), std::end(context.m_StageHasProgram), false);
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        // A stage counts when it has both a program and its parameters. A null array skips every
        // stage, which leaves all of them inactive.
        if (stages == nullptr || stages[stage].program == nullptr || stages[stage].parameters == nullptr)
            continue;
        command.programs[stage] = stages[stage].program;
        command.layouts[stage] = stages[stage].parameters;
        if (stages[stage].stageKind == stage)
            context.m_StageHasProgram[stage] = true;
        // One binding of this kind activates stages 1 and 2 together, whatever its own index.
        // Later passes of the loop only ever set flags, so they cannot undo it.
        if (stages[stage].stageKind == 6)
            context.m_StageHasProgram[1] = context.m_StageHasProgram[2] = true;
    }
    context.m_ShadersSet = true;

    if (m_EncodesCommands)
        return EncodeShaders(command, properties, globalProperties);

    // A threadable device takes parameter blocks prepared in advance, so they are built here in a
    // temporary buffer that lives until the call returns. Another device gets the original sheets.
    if (m_TargetDevice->IsThreadable())
    {
        dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
        GraphicsHelper::PreparedShaders prepared;
        GraphicsHelper::PrepareSetShaders(buffer, prepared, stages, &properties, globalProperties,
                                          &GetBuiltinParamValues());
        static_cast<GfxThreadableDevice*>(m_TargetDevice)
            ->SetShadersThreadable(prepared.programs, prepared.layouts, prepared.blocks);
    }
    else
        m_TargetDevice->SetShadersMainThread(stages, properties, globalProperties);
    // Reached on the direct path alone, once the device has been given the shaders; the encoded
    // path has already returned.
    m_TargetDevice->ClearMatrixChangeBits();
}

// The programs' parameter blocks follow the command, each after its length;
// while recording, the values that may change between replays are noted
// where they lie in the recording.
void GfxDeviceClient::EncodeShaders(const GfxCmdSetShaders& command, const ShaderPropertySheet& properties,
                                    const ShaderPropertySheet* globalProperties)
{
    CommandStreamContext& context = *m_ActiveContext;
    // The same writer stays open for the whole loop and is published after the last block, so that
    // the command and its blocks go out together.
    GfxCommandWriter writer = Emit(command);
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        // Nothing is written for an empty stage, not even a length of 0. A reader has to consult
        // the programs in the command to know which stages have a block.
        if (command.programs[stage] == nullptr)
            continue;
        const GpuProgramParameters& layout = *command.layouts[stage];
        // Rounds up to a multiple of four: an estimate of 13 gives 16, while 16 stays 16 and 0
        // stays 0.
        const std::uint32_t length = (layout.m_BufferSizeEstimate + 3u) & ~3u;
        writer.I32(static_cast<std::int32_t>(length));
        // Taken after the length and before the reservation, so it is the position of the block's
        // first byte. Values noted for patching are located from here.
        const std::uint64_t blockOffset = writer.GetPosition();
        std::uint8_t* block = writer.Reserve(length);
        if (block == nullptr)
            continue;
        // Both this flag and the patch lists are passed along only while recording; a command that
        // runs once needs no later patching.
        bool missing = false;
        const std::size_t written = WriteParameterBuffer(
            layout, &properties, globalProperties, &GetBuiltinParamValues(), block, length, blockOffset,
            IsRecording() ? &context.m_PatchLists : nullptr, IsRecording() ? &missing : nullptr);
        // The length is an estimate rounded up, so the tail may be unwritten. With a length of 16
        // and 12 bytes written, the last 4 are zeroed instead of carrying whatever the stream
        // memory held.
        if (written < length)
            std::memset(block + written, 0, length - written);
        // A single stage is enough to spoil the recording, and this method does not set the mark
        // back.
        if (missing)
            context.m_RecordingUnusable = true;
    }
    writer.Publish();
}

bool GfxDeviceClient::IsShaderActive(ShaderStage stage)
{
    // The range is checked before the array is read, so an invalid stage answers false. The flags
    // come from the active context, as SetShadersMainThread left them.
    return stage >= 0 && stage < kShaderStageCount && m_ActiveContext->m_StageHasProgram[stage];
}

void GfxDeviceClient::DestroySubProgram(void* subProgram)
{
    ASSERT_MAIN_THREAD();
    // Replaying the list would destroy the same sub-program again.
    MarkRecordingUnusable("DestroySubProgram");
    if (!m_EncodesCommands)
        return m_TargetDevice->DestroySubProgram(subProgram);
    Emit(GfxCmdDestroySubProgram{subProgram});
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    ASSERT_MAIN_THREAD();
    MarkRecordingUnusable("DestroyGpuProgram");
    // Follows CreateGpuProgram in testing the render thread and device ownership, where
    // DestroySubProgram goes by m_EncodesCommands.
    if (!m_UsesRenderThread || IsRealGfxDeviceThreadOwner())
        return m_TargetDevice->DestroyGpuProgram(program);
    Emit(GfxCmdDestroyGpuProgram{program});
}

void GfxDeviceClient::SetConstantBufferData(int bufferID, std::size_t size, const void* data)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetConstantBufferData(bufferID, size, data);
    // The last field tells whether data follows. The size is passed on even without data: for 256
    // and null, the command holds 256 and false and no bytes come after it, so a reader must check
    // the flag before it reads or skips the size.
    GfxCommandWriter writer = Emit(GfxCmdSetConstantBufferData{bufferID, size, data != nullptr});
    if (data != nullptr)
        writer.Bytes(data, size);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->SetGpuProgramName(program, name);
    WriteDebugName<GfxCmdSetGpuProgramName>(program, name);
}
