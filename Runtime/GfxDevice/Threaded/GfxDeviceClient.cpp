#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Streams/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace
{
template <class Description>
std::array<std::uint8_t, sizeof(Description)> DescriptionKey(const Description& description)
{
    std::array<std::uint8_t, sizeof(Description)> key;
    std::memcpy(key.data(), &description, sizeof(Description));
    return key;
}

ClientRenderSurface* NewClientSurface(MemoryLabel label, bool color)
{
    auto* record = OMBRA_NEW(ClientRenderSurface, label)();
    record->colorSurface = color ? 1 : 0;
    return record;
}

ClientRenderSurface* AsClient(RenderSurfaceBase* surface)
{
    return static_cast<ClientRenderSurface*>(surface);
}

ThreadedBuffer* AsProxy(GfxBuffer* buffer)
{
    return static_cast<ThreadedBuffer*>(buffer);
}

}  // namespace

// Marks the base behaviour of an operation running on the client, so that
// the virtual operations it calls are not encoded a second time.
struct BaseCallScope
{
    explicit BaseCallScope(bool& flag) : m_Flag(flag), m_Previous(flag) { m_Flag = true; }
    ~BaseCallScope() { m_Flag = m_Previous; }
    bool& m_Flag;
    bool m_Previous;
};

// --- construction ----------------------------------------------------------------------

GfxDeviceClient::GfxDeviceClient(MemoryLabel label, bool threaded, int flags, std::uint32_t ringSize)
    : GfxDevice(label), m_CreationFlags(static_cast<std::uint32_t>(flags)), m_UsesRenderThread(threaded),
      m_EncodesCommands(threaded)
{
    CreateCommandStreams(ringSize);
    ResetCachedMatrices();
    m_WorkerObject = OMBRA_NEW(GfxDeviceWorker, kMemGfxDevice)(kMaxPlaybackDepth, m_ActiveStream);
    m_BackBufferColorRecord = NewClientSurface(kMemGfxThread, true);
    m_BackBufferColorRecord->backBuffer = 1;
    m_BackBufferDepthRecord = NewClientSurface(kMemGfxThread, false);
    m_BackBufferDepthRecord->backBuffer = 1;
    SetBackBufferSurfaces(m_BackBufferColorRecord, m_BackBufferDepthRecord);
    AcquireThreadedVertexDeclarationCache();
}

void GfxDeviceClient::CreateCommandStreams(std::uint32_t ringSize)
{
    for (CommandStreamContext& context : m_StreamContexts)
        context.m_Stream = OMBRA_NEW(ThreadedStreamBuffer, kMemGfxThread)();
    if (m_UsesRenderThread)
        m_StreamContexts[0].m_Stream->Create(ThreadedStreamBuffer::kModeThreaded, ringSize, GetMemoryLabel());
    m_StreamContexts[1].m_Stream->Create(ThreadedStreamBuffer::kModeGrowable, 0, GetMemoryLabel());
    m_ActiveContext = &m_StreamContexts[0];
    m_ActiveStream = m_ActiveContext->m_Stream;
}

GfxDeviceClient::~GfxDeviceClient()
{
    ReleaseThreadedVertexDeclarationCache();
    ReleaseDefaultResources();
    EndAllGeometryJobs();
    ReleaseDynamicVBO();
    if (m_UsesRenderThread && m_TargetDevice != nullptr)
    {
        if (!m_WorkerObject->HasStopped())
        {
            m_ActiveContext = &m_StreamContexts[0];
            m_ActiveStream = m_ActiveContext->m_Stream;
            GfxCommandWriter writer = Begin(kGfxCmdQuit);
            writer.Publish();
            WaitForAcknowledgement();
        }
        if (m_WorkerObject->HasStopped())
        {
            // A stopped worker drains the ring and may sleep waiting for
            // data: one more word wakes it to see the end.
            m_WorkerObject->EndDrain();
            GfxCommandWriter writer(*m_StreamContexts[0].m_Stream);
            writer.Word(static_cast<std::uint32_t>(kGfxCmdQuit));
            writer.Publish();
        }
        m_WorkerObject->JoinThread();
    }
    OMBRA_DELETE(m_WorkerObject, kMemGfxDevice);
    m_WorkerObject = nullptr;
    for (CommandStreamContext& context : m_StreamContexts)
    {
        context.m_Stream->Destroy();
        OMBRA_DELETE(context.m_Stream, kMemGfxThread);
        context.m_Stream = nullptr;
    }
    m_ActiveStream = nullptr;
    m_ActiveContext = nullptr;
    SetBackBufferSurfaces(nullptr, nullptr);
    OMBRA_DELETE(m_BackBufferColorRecord, kMemGfxThread);
    OMBRA_DELETE(m_BackBufferDepthRecord, kMemGfxThread);
}

void GfxDeviceClient::AdoptRealDevice(GfxDevice* device)
{
    m_TargetDevice = device;
    SetRendererFields(device->GetRenderer(), device->GetMaxBufferedFrames(), device->GetBackEndSurfaceDefault());
    m_FrameToken = device->GetFrameToken();
    m_BackBufferColorRecord->real.store(device->GetBackBufferColorSurface().object, std::memory_order_release);
    m_BackBufferDepthRecord->real.store(device->GetBackBufferDepthSurface().object, std::memory_order_release);
}

void GfxDeviceClient::HandOverToRenderThread()
{
    AcquireThreadOwnership();
    if (m_TargetDevice->IsThreadable())
        static_cast<GfxThreadableDevice*>(m_TargetDevice)->NotifyRenderThreadBinding(false);
    ReleaseThreadOwnership();
}

bool GfxDeviceClient::Failed() const
{
    return m_WorkerObject->HasStopped();
}

GfxCommandWriter GfxDeviceClient::Begin(GfxCommand id)
{
    GfxCommandWriter writer(*m_ActiveStream);
    writer.Id(id);
    return writer;
}

void GfxDeviceClient::WaitForAcknowledgement()
{
    if (!m_UsesRenderThread || m_ActiveStream != m_StreamContexts[0].m_Stream || Failed())
        return;
    m_WorkerObject->GetAckSemaphore().WaitForSignal();
}

void GfxDeviceClient::PutBufferContents(const void* data, std::uint64_t length, bool byReference)
{
    GfxCommandWriter writer(*m_ActiveStream);
    if (byReference)
    {
        writer.Address(data);
        writer.Publish();
        return;
    }
    if (length > 0xFFFFFFFFull)
    {
        ErrorStringFormat("Gfx client: a block of %llu bytes cannot pass through the command stream",
                          static_cast<unsigned long long>(length));
        length = 0;
    }
    if (length != 0 && !IsRecording())
    {
        writer.Streamed(data, static_cast<std::uint32_t>(length));
        return;
    }
    writer.Publish();
    writer.Bytes(data, static_cast<std::size_t>(length));
    writer.Publish();
}

// --- state, winding and state objects --------------------------------------------------

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    ResetCachedMatrices();
    if (!m_EncodesCommands)
        return m_TargetDevice->InvalidateState();
    Begin(kGfxCmdInvalidateState);
}

void GfxDeviceClient::BeforePluginRender() {}
void GfxDeviceClient::AfterPluginRender() {}

int GfxDeviceClient::GetDeviceLevel()
{
    return m_TargetDevice != nullptr ? m_TargetDevice->GetDeviceLevel() : 0;
}

void GfxDeviceClient::SetMaxBufferedFrames(int frames)
{
    m_MaxBufferedFrames = frames;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetMaxBufferedFrames(frames);
    Begin(kGfxCmdSetMaxBufferedFrames).I32(frames);
}

bool GfxDeviceClient::FrameStatsRunning()
{
    return GetFrameStats().IsTimerRunning();
}

void GfxDeviceClient::SetLoadState(RenderSurfaceBase* surface, std::int32_t state)
{
    if (surface != nullptr)
        AsClient(surface)->loadState = state;
}

void GfxDeviceClient::SetBoundSurfacesLoadState(std::int32_t state)
{
    for (RenderSurfaceBase* surface : m_BoundColorSurfaces)
        SetLoadState(surface, state);
    SetLoadState(m_BoundDepthSurface, state);
}

void GfxDeviceClient::Clear(int clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    if (FrameStatsRunning())
    {
        if ((clearFlags & kGfxClearColor) != 0)
            for (RenderSurfaceBase* surface : m_BoundColorSurfaces)
                SetLoadState(surface, kSurfaceCleared);
        if ((clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0)
            SetLoadState(m_BoundDepthSurface, kSurfaceCleared);
    }
    if (!m_EncodesCommands)
        return m_TargetDevice->Clear(clearFlags, color, depth, stencil);
    GfxCommandWriter writer = Begin(kGfxCmdClear);
    writer.Record(GfxClearRecord{clearFlags, {color.r, color.g, color.b, color.a}, depth, stencil});
    writer.Publish();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    if (enable == GetInvertProjectionMatrix())
        return;
    {
        BaseCallScope scope(m_InBaseCall);
        GfxDevice::SetInvertProjectionMatrix(enable);
    }
    if (!m_EncodesCommands)
        return m_TargetDevice->SetInvertProjectionMatrix(enable);
    Begin(kGfxCmdSetInvertProjectionMatrix).Bool(enable);
}

void GfxDeviceClient::BlendBarrier()
{
    if (!m_EncodesCommands)
        return m_TargetDevice->BlendBarrier();
    Begin(kGfxCmdBlendBarrier);
}

int GfxDeviceClient::GetMaxParallelRenderJobs()
{
    return m_TargetDevice->GetMaxParallelRenderJobs();
}

int GfxDeviceClient::GetMinRenderJobItems()
{
    return m_TargetDevice->GetMinRenderJobItems();
}

template <class Client, class Real, class Description>
Client* GfxDeviceClient::CreateState(std::map<std::array<std::uint8_t, sizeof(Description)>, Client>& cache,
                                     const Description& description, GfxCommand id,
                                     Real* (GfxDevice::*create)(const Description&))
{
    auto [position, inserted] = cache.try_emplace(DescriptionKey(description));
    Client& record = position->second;
    if (!inserted)
        return &record;
    record.sourceState = description;
    if (m_EncodesCommands)
    {
        GfxCommandWriter writer = Begin(id);
        writer.Address(&record);
        writer.Publish();
    }
    else
        record.real.store((m_TargetDevice->*create)(description), std::memory_order_release);
    return &record;
}

DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return CreateState(m_BlendStateCache, state, kGfxCmdCreateBlendState, &GfxDevice::CreateBlendState);
}

DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return CreateState(m_DepthStateCache, state, kGfxCmdCreateDepthState, &GfxDevice::CreateDepthState);
}

DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return CreateState(m_StencilStateCache, state, kGfxCmdCreateStencilState, &GfxDevice::CreateStencilState);
}

DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return CreateState(m_RasterStateCache, state, kGfxCmdCreateRasterState, &GfxDevice::CreateRasterState);
}

template <class DeviceState>
static DeviceState* RealStateOf(const DeviceState* state)
{
    return state != nullptr
               ? static_cast<const ClientStateObject<DeviceState>*>(state)->real.load(std::memory_order_acquire)
               : nullptr;
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetBlendState(RealStateOf(state));
    Begin(kGfxCmdSetBlendState).Address(state);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRasterState(RealStateOf(state));
    Begin(kGfxCmdSetRasterState).Address(state);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetDepthState(RealStateOf(state));
    Begin(kGfxCmdSetDepthState).Address(state);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetStencilState(RealStateOf(state), stencilRef);
    GfxCommandWriter writer = Begin(kGfxCmdSetStencilState);
    writer.Address(state);
    writer.I32(stencilRef);
}

void GfxDeviceClient::SetGlobalStencilRefBits(int bits)
{
    m_GlobalStencilRefBits = bits;
    m_ActiveContext->m_StencilRefBits = bits;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_CachedSRGBWrite = enable;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetSRGBWrite(enable);
    Begin(kGfxCmdSetSRGBWrite).Bool(enable);
}

bool GfxDeviceClient::GetSRGBWrite()
{
    return m_CachedSRGBWrite;
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetUserBackfaceMode(enable);
    Begin(kGfxCmdSetUserBackfaceMode).Bool(enable);
}

void GfxDeviceClient::SetForceCullMode(int mode)
{
    m_ForceCullMode = mode;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetForceCullMode(mode);
    Begin(kGfxCmdSetForceCullMode).I32(mode);
}

void GfxDeviceClient::SetWireframe(bool enable)
{
    m_CachedWireframe = enable;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetWireframe(enable);
    Begin(kGfxCmdSetWireframe).Bool(enable);
}

bool GfxDeviceClient::GetWireframe()
{
    return m_CachedWireframe;
}

// --- matrices --------------------------------------------------------------------------

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    {
        BaseCallScope scope(m_InBaseCall);
        GfxDevice::SetWorldMatrix(matrix);
    }
    if (!m_EncodesCommands)
        return m_TargetDevice->SetWorldMatrix(matrix);
    Begin(kGfxCmdSetWorldMatrix).Record(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    {
        BaseCallScope scope(m_InBaseCall);
        GfxDevice::SetViewMatrix(matrix);
    }
    if (!m_EncodesCommands)
        return m_TargetDevice->SetViewMatrix(matrix);
    Begin(kGfxCmdSetViewMatrix).Record(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    {
        BaseCallScope scope(m_InBaseCall);
        GfxDevice::SetProjectionMatrix(matrix);
    }
    if (!m_EncodesCommands)
        return m_TargetDevice->SetProjectionMatrix(matrix);
    Begin(kGfxCmdSetProjectionMatrix).Record(matrix);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    // Called from inside the base behaviour of another operation: the real
    // device does the same when that operation reaches it.
    if (m_InBaseCall)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->UpdateViewProjectionMatrix();
    Begin(kGfxCmdUpdateViewProjectionMatrix);
}

void GfxDeviceClient::SetOddNegativeScale(bool oddNegativeScale)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetOddNegativeScale(oddNegativeScale);
    Begin(kGfxCmdSetOddNegativeScale).Bool(oddNegativeScale);
}

// --- viewport, scissor, textures and shader state --------------------------------------

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_CachedViewport = rect;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetViewport(rect);
    Begin(kGfxCmdSetViewport).Record(rect);
}

RectInt GfxDeviceClient::GetViewport()
{
    return m_CachedViewport;
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_CachedScissorRect = rect;
    m_CachedScissorState = 1;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetScissorRect(rect);
    Begin(kGfxCmdSetScissorRect).Record(m_CachedScissorRect);
}

void GfxDeviceClient::DisableScissor()
{
    m_CachedScissorState = 0;
    if (!m_EncodesCommands)
        return m_TargetDevice->DisableScissor();
    Begin(kGfxCmdDisableScissor);
}

bool GfxDeviceClient::IsScissorEnabled()
{
    return m_CachedScissorState == 1;
}

RectInt GfxDeviceClient::GetScissorRect()
{
    return m_CachedScissorRect;
}

void GfxDeviceClient::SetTextures(ShaderStage stage, int count, const GfxTextureBinding* bindings)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetTextures(stage, count, bindings);
    count = std::max(count, 0);
    GfxCommandWriter writer = Begin(kGfxCmdSetTextures);
    writer.I32(stage);
    writer.I32(count);
    writer.Bytes(bindings, sizeof(GfxTextureBinding) * static_cast<std::size_t>(count));
}

void GfxDeviceClient::SetTextureParams(TextureID texture, TextureDimensionValue dimension, int filterMode, int wrapMode,
                                       int anisoLevel, float mipBias, bool hasMipMap, int colorSpace, int compareMode)
{
    if (!m_EncodesCommands && !m_UsesRenderThread)
        return m_TargetDevice->SetTextureParams(texture, dimension, filterMode, wrapMode, anisoLevel, mipBias,
                                                hasMipMap, colorSpace, compareMode);
    GfxCommandWriter writer = Begin(kGfxCmdSetTextureParams);
    writer.Record(GfxTextureParamsRecord{texture,
                                         dimension,
                                         filterMode,
                                         wrapMode,
                                         anisoLevel,
                                         mipBias,
                                         static_cast<std::uint8_t>(hasMipMap ? 1 : 0),
                                         {0, 0, 0},
                                         colorSpace,
                                         compareMode});
    writer.Publish();
}

void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    if (properties.GetPropertyCount() == 0)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetShaderPropertiesCopied(properties);
    const std::size_t size = properties.GetSerializedSize();
    GfxCommandWriter writer = Begin(kGfxCmdSetShaderPropertiesCopied);
    writer.U64(size);
    if (std::uint8_t* block = writer.Reserve(size))
        properties.SerializeTo(block);
}

void GfxDeviceClient::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    if (properties.GetPropertyCount() == 0)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetShaderPropertiesShared(properties);
    Begin(kGfxCmdSetShaderPropertiesShared).Address(&properties);
    const_cast<ShaderPropertySheet&>(properties).AddRef();
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const std::uint8_t* source, std::size_t sourceSize,
                                              GpuProgramCreateInfo& createInfo)
{
    if (!m_UsesRenderThread || IsRealGfxDeviceThreadOwner() || Failed())
        return m_TargetDevice->CreateGpuProgram(programType, source, sourceSize, createInfo);
    GpuProgram* result = nullptr;
    Semaphore done;
    auto* request = OMBRA_NEW(GpuProgramRequest, kMemTempJobAlloc)();
    request->programType = programType;
    request->source.assign(source, source + sourceSize);
    request->createInfo = &createInfo;
    request->result = &result;
    request->done = &done;
    m_WorkerObject->PushProgramRequest(request);
    GfxCommandWriter writer(*m_StreamContexts[0].m_Stream);
    writer.Id(kGfxCmdCreateGpuProgram);
    writer.Publish();
    if (!Failed())
        done.WaitForSignal();
    OMBRA_DELETE(request, kMemTempJobAlloc);
    return result;
}

void GfxDeviceClient::SetShadersMainThread(const GfxProgramBinding* stages, const ShaderPropertySheet& properties,
                                           const ShaderPropertySheet* globalProperties)
{
    CommandStreamContext& context = *m_ActiveContext;
    GpuProgram* programs[kShaderStageCount] = {};
    const GpuProgramParameters* layouts[kShaderStageCount] = {};
    std::fill(std::begin(context.m_StageHasProgram), std::end(context.m_StageHasProgram), false);
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (stages == nullptr || stages[stage].program == nullptr || stages[stage].parameters == nullptr)
            continue;
        programs[stage] = stages[stage].program;
        layouts[stage] = stages[stage].parameters;
        if (stages[stage].stageKind == stage)
            context.m_StageHasProgram[stage] = true;
        if (stages[stage].stageKind == 6)
            context.m_StageHasProgram[1] = context.m_StageHasProgram[2] = true;
    }
    context.m_ShadersSet = true;

    if (m_EncodesCommands)
    {
        GfxCommandWriter writer = Begin(kGfxCmdSetShaders);
        struct
        {
            GpuProgram* programs[kShaderStageCount];
            const GpuProgramParameters* layouts[kShaderStageCount];
        } record;
        std::copy(std::begin(programs), std::end(programs), record.programs);
        std::copy(std::begin(layouts), std::end(layouts), record.layouts);
        writer.Record(record);
        for (int stage = 0; stage < kShaderStageCount; ++stage)
        {
            if (programs[stage] == nullptr)
                continue;
            const std::uint32_t length = (layouts[stage]->m_BufferSizeEstimate + 3u) & ~3u;
            writer.I32(static_cast<std::int32_t>(length));
            const std::uint64_t blockOffset = writer.GetPosition();
            std::uint8_t* block = writer.Reserve(length);
            if (block == nullptr)
                continue;
            bool missing = false;
            const std::size_t written = WriteParameterBuffer(
                *layouts[stage], &properties, globalProperties, &GetBuiltinParamValues(), block, length, blockOffset,
                IsRecording() ? &context.m_PatchLists : nullptr, IsRecording() ? &missing : nullptr);
            if (written < length)
                std::memset(block + written, 0, length - written);
            if (missing)
                context.m_RecordingUnusable = true;
        }
        writer.Publish();
        return;
    }

    if (m_TargetDevice->IsThreadable())
    {
        dynamic_array<std::uint8_t> blocks[kShaderStageCount] = {
            dynamic_array<std::uint8_t>(kMemTempAlloc), dynamic_array<std::uint8_t>(kMemTempAlloc),
            dynamic_array<std::uint8_t>(kMemTempAlloc), dynamic_array<std::uint8_t>(kMemTempAlloc),
            dynamic_array<std::uint8_t>(kMemTempAlloc), dynamic_array<std::uint8_t>(kMemTempAlloc)};
        const std::uint8_t* blockPointers[kShaderStageCount] = {};
        for (int stage = 0; stage < kShaderStageCount; ++stage)
            if (programs[stage] != nullptr)
            {
                WriteParameterBuffer(*layouts[stage], &properties, globalProperties, &GetBuiltinParamValues(),
                                     blocks[stage]);
                blockPointers[stage] = blocks[stage].data();
            }
        static_cast<GfxThreadableDevice*>(m_TargetDevice)->SetShadersThreadable(programs, layouts, blockPointers);
    }
    else
        m_TargetDevice->SetShadersMainThread(stages, properties, globalProperties);
    m_TargetDevice->ClearMatrixChangeBits();
}

bool GfxDeviceClient::IsShaderActive(ShaderStage stage)
{
    return stage >= 0 && stage < kShaderStageCount && m_ActiveContext->m_StageHasProgram[stage];
}

void GfxDeviceClient::DestroySubProgram(void* subProgram)
{
    MarkRecordingUnusable("DestroySubProgram");
    if (!m_EncodesCommands)
        return m_TargetDevice->DestroySubProgram(subProgram);
    Begin(kGfxCmdDestroySubProgram).Address(subProgram);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    MarkRecordingUnusable("DestroyGpuProgram");
    if (!m_UsesRenderThread || IsRealGfxDeviceThreadOwner())
        return m_TargetDevice->DestroyGpuProgram(program);
    Begin(kGfxCmdDestroyGpuProgram).Address(program);
}

void GfxDeviceClient::SetConstantBufferData(int bufferID, std::size_t size, const void* data)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetConstantBufferData(bufferID, size, data);
    struct
    {
        std::int32_t bufferID;
        std::uint32_t padding;
        std::uint64_t size;
        std::uint8_t hasData, padding2[7];
    } record = {bufferID, 0, size, static_cast<std::uint8_t>(data != nullptr ? 1 : 0), {}};
    GfxCommandWriter writer = Begin(kGfxCmdSetConstantBufferData);
    writer.Record(record);
    if (data != nullptr)
        writer.Bytes(data, size);
}

// --- buffers and drawing ---------------------------------------------------------------

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags)
{
    auto* proxy = OMBRA_NEW(ThreadedBuffer, kMemGfxThread)();
    proxy->m_Desc = desc;
    LinkBuffer(proxy);
    if (!m_EncodesCommands)
    {
        proxy->real.store(m_TargetDevice->CreateBuffer(desc, initialData, flags), std::memory_order_release);
        return proxy;
    }
    GfxCommandWriter writer = Begin(kGfxCmdCreateBuffer);
    writer.Address(proxy);
    writer.Bool(initialData != nullptr);
    writer.Word(flags);
    if (initialData != nullptr)
        PutBufferContents(initialData, desc.size, (flags & kGfxBufferByReference) != 0);
    writer.Publish();
    return proxy;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags)
{
    if (buffer == nullptr)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->UpdateBuffer(RealBufferOf(buffer), data, flags);
    struct
    {
        GfxBuffer* buffer;
        std::uint32_t flags;
        std::uint8_t hasData, padding[3];
    } record = {buffer, flags, static_cast<std::uint8_t>(data != nullptr ? 1 : 0), {}};
    Begin(kGfxCmdUpdateBuffer).Record(record);
    if (data != nullptr)
        PutBufferContents(data, buffer->GetDesc().size, (flags & kGfxBufferByReference) != 0);
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    if (!m_EncodesCommands)
        return m_TargetDevice->BeginBufferWrite(RealBufferOf(buffer), offset, size);
    ThreadedBuffer* proxy = AsProxy(buffer);
    if (offset == 0 && size == 0)
        size = static_cast<std::size_t>(proxy->GetDesc().size);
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
    if (buffer == nullptr)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->EndBufferWrite(RealBufferOf(buffer), bytesWritten);
    ThreadedBuffer* proxy = AsProxy(buffer);
    if (bytesWritten != 0 && proxy->stagingData != nullptr)
    {
        bytesWritten = std::min<std::size_t>(bytesWritten, proxy->stagingSize);
        struct
        {
            GfxBuffer* buffer;
            std::uint64_t offset;
            std::uint64_t size;
        } record = {buffer, proxy->stagingOffset, bytesWritten};
        Begin(kGfxCmdEndBufferWrite).Record(record);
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
    if (buffer == nullptr)
        return;
    UnlinkBuffer(buffer);
    ThreadedBuffer* proxy = AsProxy(buffer);
    if (!m_EncodesCommands)
    {
        m_TargetDevice->DeleteBuffer(RealBufferOf(proxy), flags);
        if (proxy->stagingData != nullptr)
            OMBRA_FREE(kMemGfxThread, proxy->stagingData);
        OMBRA_DELETE(proxy, kMemGfxThread);
        return;
    }
    GfxCommandWriter writer = Begin(kGfxCmdDeleteBuffer);
    writer.Address(proxy);
    writer.Word(flags);
    writer.Publish();
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return GetThreadedVertexDeclarationCache()->GetVertexDeclaration(layout);
}

namespace
{
struct DrawRecord
{
    GfxBuffer* indexBuffer;
    std::int32_t streamCount;
    std::int32_t rangeCount;
    VertexDeclaration* declaration;
    std::int32_t flags;
    std::int32_t padding;
};
static_assert(sizeof(DrawRecord) == 32);

struct IndirectDrawRecord
{
    GfxBuffer* indexBuffer;
    std::int32_t streamCount;
    std::int32_t padding;
    VertexDeclaration* declaration;
    std::int32_t topology;
    std::uint32_t argsBuffer;
    std::int32_t argsOffset;
    std::int32_t flags;
};
static_assert(sizeof(IndirectDrawRecord) == 40);

struct DynamicBatchBeginRecord
{
    std::uint32_t channels, availableChannels, stride, padding;
    VertexDeclaration* declaration;
    std::uint64_t vertexCapacity, indexCapacity;
    std::int32_t topology, padding2;
};
static_assert(sizeof(DynamicBatchBeginRecord) == 48);

struct DynamicBatchMeshRecord
{
    Matrix4x4f matrix;
    DynamicBatchVertexData vertices;
    std::uint32_t firstVertex, vertexCount;
    const std::uint16_t* indices;
    std::uint32_t indexCount, meshFlags;
    std::int32_t topology, padding;
};
static_assert(sizeof(DynamicBatchMeshRecord) == 192);

struct SkinRecord
{
    GPUSkinSourceDesc source;
    GfxBuffer* skinBuffer;
    GPUSkinPoseBuffer* poseBuffer;
    GfxBuffer* destination;
    std::int32_t vertexCount, bonesPerVertex, flags;
    std::uint8_t lastThisFrame, padding[3];
};
static_assert(sizeof(SkinRecord) == 56);

struct SurfacePairRecord
{
    RenderSurfaceBase* first;
    RenderSurfaceBase* second;
};

struct SurfaceValueRecord
{
    RenderSurfaceBase* surface;
    std::int32_t value, padding;
};

struct NativeTextureRecord
{
    TextureID texture;
    std::uint32_t padding;
    std::uint64_t native;
    std::int32_t dimension, padding2;
};
static_assert(sizeof(NativeTextureRecord) == 24);
}  // namespace

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  int flags)
{
    streamCount = std::clamp(streamCount, 0, 16);
    rangeCount = std::max(rangeCount, 0);
    if (!m_UsesRenderThread)
    {
        VertexStreamSource realStreams[16];
        for (int i = 0; i < streamCount; ++i)
            realStreams[i] = {RealBufferOf(streams[i].buffer), streams[i].stride, 0};
        return m_TargetDevice->DrawBuffers(RealBufferOf(indexBuffer), realStreams, streamCount, ranges, rangeCount,
                                           RealDeclarationOf(declaration, *m_TargetDevice), flags);
    }
    GfxCommandWriter writer = Begin(kGfxCmdDrawBuffers);
    writer.Record(DrawRecord{indexBuffer, streamCount, rangeCount, declaration, flags, 0});
    if (streamCount != 0)
        writer.Align8();  // the streams start at a multiple of 8
    writer.Bytes(streams, sizeof(VertexStreamSource) * static_cast<std::size_t>(streamCount));
    writer.Bytes(ranges, sizeof(DrawBuffersRange) * static_cast<std::size_t>(rangeCount));
    writer.Publish();
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                          VertexDeclaration* declaration, GfxPrimitiveType topology,
                                          ComputeBufferID argsBuffer, int argsOffset, int flags)
{
    streamCount = std::clamp(streamCount, 0, 16);
    if (!m_UsesRenderThread)
    {
        VertexStreamSource realStreams[16];
        for (int i = 0; i < streamCount; ++i)
            realStreams[i] = {RealBufferOf(streams[i].buffer), streams[i].stride, 0};
        return m_TargetDevice->DrawBuffersIndirect(RealBufferOf(indexBuffer), realStreams, streamCount,
                                                   RealDeclarationOf(declaration, *m_TargetDevice), topology,
                                                   argsBuffer, argsOffset, flags);
    }
    GfxCommandWriter writer = Begin(kGfxCmdDrawBuffersIndirect);
    writer.Record(
        IndirectDrawRecord{indexBuffer, streamCount, 0, declaration, topology, argsBuffer, argsOffset, flags});
    if (streamCount != 0)
        writer.Align8();
    writer.Bytes(streams, sizeof(VertexStreamSource) * static_cast<std::size_t>(streamCount));
    writer.Publish();
}

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc jobFunction, const GeometryJobInstruction* jobs, int count)
{
    if (!m_UsesRenderThread)
    {
        std::vector<GeometryJobInstruction> real(jobs, jobs + std::max(count, 0));
        for (GeometryJobInstruction& job : real)
        {
            job.vertexBuffer = RealBufferOf(job.vertexBuffer);
            job.indexBuffer = RealBufferOf(job.indexBuffer);
        }
        return m_TargetDevice->ScheduleGeometryJobs(jobFunction, real.data(), count);
    }
    count = std::max(count, 0);
    GfxCommandWriter writer = Begin(kGfxCmdScheduleGeometryJobs);
    writer.Address(reinterpret_cast<const void*>(jobFunction));
    writer.I32(count);
    if (count != 0)
        writer.Align8();
    writer.Bytes(jobs, sizeof(GeometryJobInstruction) * static_cast<std::size_t>(count));
    writer.Publish();
}

void GfxDeviceClient::ScheduleDynamicGeometryJobs(DynamicGeometryJobFunc jobFunction,
                                                  DynamicGeometryCombineFunc combineFunction,
                                                  DynamicGeometryFenceFunc fenceFunction, void* jobData,
                                                  DynamicGeometryJobDescription* jobs, int count,
                                                  GfxPrimitiveType topology, DynamicVBOChunk* outChunk)
{
    if (!m_UsesRenderThread)
        return m_TargetDevice->ScheduleDynamicGeometryJobs(jobFunction, combineFunction, fenceFunction, jobData, jobs,
                                                           count, topology, outChunk);
    DynamicVBOChunk chunk = GetDynamicVBO().NewChunkHandle();
    if (outChunk != nullptr)
        *outChunk = chunk;
    GfxCommandWriter writer = Begin(kGfxCmdScheduleDynamicGeometryJobs);
    writer.Address(reinterpret_cast<const void*>(jobFunction));
    writer.Address(reinterpret_cast<const void*>(combineFunction));
    writer.Address(reinterpret_cast<const void*>(fenceFunction));
    writer.I32(count);
    writer.Address(jobData);
    writer.Address(jobs);
    writer.I32(topology);
    writer.Record(chunk);
    writer.Publish();
}

void GfxDeviceClient::EndGeometryJob(GeometryJobHandle handle)
{
    if (!m_UsesRenderThread)
        return m_TargetDevice->EndGeometryJob(handle);
    {
        std::lock_guard<std::recursive_mutex> lock(m_GeometryJobMutex);
        if (!FreeGeometryJobHandle(handle))
            return;
    }
    Begin(kGfxCmdEndGeometryJob).Word(handle & 0xFFFFFFu);
}

void GfxDeviceClient::EndAllGeometryJobs()
{
    if (m_TargetDevice == nullptr)
        return;
    if (!m_UsesRenderThread)
        return m_TargetDevice->EndAllGeometryJobs();
    {
        std::lock_guard<std::recursive_mutex> lock(m_GeometryJobMutex);
        for (GeometryJobSlot& slot : m_GeometryJobSlots)
            if (slot.live)
            {
                slot.live = false;
                ++slot.generation;
            }
    }
    if (Failed())
        return;
    GfxCommandWriter writer = Begin(kGfxCmdEndAllGeometryJobs);
    writer.Publish();
}

void GfxDeviceClient::BeginDynamicBatch(std::uint32_t channels, std::uint32_t availableChannels, std::uint32_t stride,
                                        VertexDeclaration* declaration, std::size_t vertexCapacity,
                                        std::size_t indexCapacity, GfxPrimitiveType topology)
{
    if (!m_UsesRenderThread)
        return m_TargetDevice->BeginDynamicBatch(channels, availableChannels, stride,
                                                 RealDeclarationOf(declaration, *m_TargetDevice), vertexCapacity,
                                                 indexCapacity, topology);
    Begin(kGfxCmdBeginDynamicBatch)
        .Record(DynamicBatchBeginRecord{channels, availableChannels, stride, 0, declaration, vertexCapacity,
                                        indexCapacity, topology, 0});
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchVertexData& vertices,
                                       std::uint32_t firstVertex, std::uint32_t vertexCount,
                                       const std::uint16_t* indices, std::uint32_t indexCount, std::uint32_t meshFlags,
                                       GfxPrimitiveType topology)
{
    if (!m_UsesRenderThread)
        return m_TargetDevice->DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount,
                                                meshFlags, topology);
    GfxCommandWriter writer = Begin(kGfxCmdDynamicBatchMesh);
    writer.Record(DynamicBatchMeshRecord{matrix, vertices, firstVertex, vertexCount, indices, indexCount, meshFlags,
                                         topology, 0});
    writer.Publish();
}

void GfxDeviceClient::EndDynamicBatch(int transformType)
{
    if (!m_UsesRenderThread)
        return m_TargetDevice->EndDynamicBatch(transformType);
    GfxCommandWriter writer = Begin(kGfxCmdEndDynamicBatch);
    writer.I32(transformType);
    writer.Publish();
}

void GfxDeviceClient::CountSetPassCall()
{
    if (!m_UsesRenderThread)
        return m_TargetDevice->CountSetPassCall();
    Begin(kGfxCmdCountSetPassCall);
}

void GfxDeviceClient::ReleaseSharedData(LabelledSharedObject* object)
{
    if (!m_UsesRenderThread)
        return m_TargetDevice->ReleaseSharedData(object);
    Begin(kGfxCmdReleaseSharedData).Address(object);
}

void GfxDeviceClient::ReleaseSharedTextureData(SharedObject* object)
{
    if (!m_UsesRenderThread)
        return m_TargetDevice->ReleaseSharedTextureData(object);
    Begin(kGfxCmdReleaseSharedTextureData).Address(object);
}

void GfxDeviceClient::ReleaseSharedTempJobData(SharedObject* object)
{
    if (!m_UsesRenderThread)
        return m_TargetDevice->ReleaseSharedTempJobData(object);
    Begin(kGfxCmdReleaseSharedTempJobData).Address(object);
}

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    auto* proxy = OMBRA_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    if (!m_UsesRenderThread)
    {
        proxy->real.store(m_TargetDevice->CreateGPUSkinPoseBuffer(), std::memory_order_release);
        return proxy;
    }
    GfxCommandWriter writer = Begin(kGfxCmdCreateGPUSkinPoseBuffer);
    writer.Address(proxy);
    writer.Publish();
    return proxy;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    if (poseBuffer == nullptr)
        return;
    auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (!m_UsesRenderThread)
    {
        if (GPUSkinPoseBuffer* real = proxy->real.load(std::memory_order_acquire))
            m_TargetDevice->DeleteGPUSkinPoseBuffer(real);
        OMBRA_DELETE(proxy, kMemGfxThread);
        return;
    }
    GfxCommandWriter writer = Begin(kGfxCmdDeleteGPUSkinPoseBuffer);
    writer.Address(proxy);
    writer.Publish();
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const GPUSkinBoneData* bones)
{
    if (poseBuffer == nullptr)
        return;
    auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    proxy->boneCount = bones != nullptr ? bones->boneCount : 0;
    if (!m_UsesRenderThread)
        return m_TargetDevice->UpdateSkinPoseBuffer(proxy->real.load(std::memory_order_acquire), bones);
    GfxCommandWriter writer = Begin(kGfxCmdUpdateSkinPoseBuffer);
    writer.Address(proxy);
    writer.Address(bones);
    writer.Publish();
}

void GfxDeviceClient::SkinOnGPU(const GPUSkinSourceDesc& source, GfxBuffer* skinBuffer, GPUSkinPoseBuffer* poseBuffer,
                                GfxBuffer* destination, int vertexCount, int bonesPerVertex, int flags,
                                bool lastThisFrame)
{
    if (!m_UsesRenderThread)
    {
        GPUSkinSourceDesc real = source;
        real.sourceBuffer = RealBufferOf(source.sourceBuffer);
        GPUSkinPoseBuffer* realPose =
            poseBuffer != nullptr
                ? static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer)->real.load(std::memory_order_acquire)
                : nullptr;
        return m_TargetDevice->SkinOnGPU(real, RealBufferOf(skinBuffer), realPose, RealBufferOf(destination),
                                         vertexCount, bonesPerVertex, flags, lastThisFrame);
    }
    GfxCommandWriter writer = Begin(kGfxCmdSkinOnGPU);
    writer.Record(SkinRecord{source,
                             skinBuffer,
                             poseBuffer,
                             destination,
                             vertexCount,
                             bonesPerVertex,
                             flags,
                             static_cast<std::uint8_t>(lastThisFrame ? 1 : 0),
                             {}});
    writer.Publish();
}

// --- render surfaces -------------------------------------------------------------------

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->ResolveColorSurface(RenderSurfaceHandle(RealSurfaceOf(source.object)),
                                                   RenderSurfaceHandle(RealSurfaceOf(destination.object)));
    GfxCommandWriter writer = Begin(kGfxCmdResolveColorSurface);
    writer.Address(source.object);
    writer.Address(destination.object);
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->ResolveDepthIntoTexture(RenderSurfaceHandle(RealSurfaceOf(color.object)),
                                                       RenderSurfaceHandle(RealSurfaceOf(depth.object)));
    Begin(kGfxCmdResolveDepthIntoTexture).Record(SurfacePairRecord{color.object, depth.object});
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface.object == nullptr)
        return;
    ClientRenderSurface* record = AsClient(surface.object);
    record->loadState = kSurfaceContentsNotNeeded;
    record->loadAction = 2;
    if (!m_EncodesCommands)
    {
        RenderSurfaceHandle real(record->real.load(std::memory_order_acquire));
        return m_TargetDevice->DiscardContents(real);
    }
    Begin(kGfxCmdDiscardContents).Address(record);
}

void GfxDeviceClient::IgnoreActiveSurfaceContents()
{
    SetBoundSurfacesLoadState(kSurfaceContentsNotNeeded);
}

void GfxDeviceClient::IgnoreSurfaceContents(RenderSurfaceHandle surface)
{
    SetLoadState(surface.object, kSurfaceContentsNotNeeded);
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    return index >= 0 && index < kMaxColorRenderTargets ? m_BoundColorSurfaces[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface()
{
    return m_BoundDepthSurface;
}

int GfxDeviceClient::GetActiveRenderTargetCount()
{
    return m_BoundColorCount;
}

int GfxDeviceClient::GetCurrentTargetWidth()
{
    const RenderSurfaceBase* surface = m_BoundColorSurfaces[0];
    if (surface == nullptr)
        return 0;
    if (surface->width != 0)
        return surface->width;
    const RenderSurfaceBase* real = RealSurfaceOf(surface);
    return real != nullptr ? real->width : 0;
}

int GfxDeviceClient::GetCurrentTargetHeight()
{
    const RenderSurfaceBase* surface = m_BoundColorSurfaces[0];
    if (surface == nullptr)
        return 0;
    if (surface->height != 0)
        return surface->height;
    const RenderSurfaceBase* real = RealSurfaceOf(surface);
    return real != nullptr ? real->height : 0;
}

bool GfxDeviceClient::IsRenderingToBackBuffer()
{
    return m_BoundColorSurfaces[0] != nullptr && m_BoundColorSurfaces[0]->backBuffer != 0;
}

void GfxDeviceClient::CopyBackBufferRecords(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    for (auto [mine, given] : {std::pair{m_BackBufferColorRecord, color}, std::pair{m_BackBufferDepthRecord, depth}})
    {
        if (given == nullptr)
            continue;
        const auto* source = static_cast<const ClientRenderSurface*>(given);
        static_cast<RenderSurfaceBase&>(*mine) = static_cast<const RenderSurfaceBase&>(*source);
        mine->value = source->value;
        mine->loadState = source->loadState;
        mine->backBuffer = 1;
    }
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (!m_EncodesCommands)
        m_TargetDevice->SetBackBufferColorDepthSurface(RealSurfaceOf(color), RealSurfaceOf(depth));
    else
    {
        GfxCommandWriter writer = Begin(kGfxCmdSetBackBufferColorDepthSurface);
        writer.Address(color);
        writer.Address(depth);
        writer.Publish();
    }
    CopyBackBufferRecords(color, depth);
}

std::size_t GfxDeviceClient::GetRenderSurfaceSize(bool)
{
    return sizeof(ClientRenderSurface);
}

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool color)
{
    ClientRenderSurface* record = NewClientSurface(kMemGfxThread, color);
    if (!m_EncodesCommands)
    {
        record->real.store(m_TargetDevice->AllocRenderSurface(color), std::memory_order_release);
        return record;
    }
    GfxCommandWriter writer = Begin(kGfxCmdAllocRenderSurface);
    writer.Address(record);
    writer.Bool(color);
    return record;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    for (RenderSurfaceBase*& bound : m_BoundColorSurfaces)
        if (bound == surface)
            bound = nullptr;
    if (m_BoundDepthSurface == surface)
        m_BoundDepthSurface = nullptr;
    if (!m_EncodesCommands)
    {
        m_TargetDevice->DeallocRenderSurface(RealSurfaceOf(surface));
        OMBRA_DELETE(AsClient(surface), kMemGfxThread);
        return;
    }
    Begin(kGfxCmdDeallocRenderSurface).Address(surface);
}

static void CopySurfaceDescription(RenderSurfaceBase* surface)
{
    if (RenderSurfaceBase* real = RealSurfaceOf(surface))
        *real = static_cast<const RenderSurfaceBase&>(*surface);
}

bool GfxDeviceClient::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    if (!m_EncodesCommands)
    {
        CopySurfaceDescription(surface);
        return m_TargetDevice->CreateColorSurfacePlatform(RealSurfaceOf(surface), format);
    }
    GfxCommandWriter writer = Begin(kGfxCmdCreateColorSurfacePlatform);
    writer.Address(surface);
    writer.I32(format);
    // The description as it is now: the render thread never reads the record
    // the main thread goes on changing.
    writer.Record(static_cast<const RenderSurfaceBase&>(*surface));
    return true;
}

bool GfxDeviceClient::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int format)
{
    if (!m_EncodesCommands)
    {
        CopySurfaceDescription(surface);
        return m_TargetDevice->CreateDepthSurfacePlatform(RealSurfaceOf(surface), format);
    }
    GfxCommandWriter writer = Begin(kGfxCmdCreateDepthSurfacePlatform);
    writer.Address(surface);
    writer.I32(format);
    // The description as it is now: the render thread never reads the record
    // the main thread goes on changing.
    writer.Record(static_cast<const RenderSurfaceBase&>(*surface));
    return true;
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->DestroyRenderSurfacePlatform(RealSurfaceOf(surface));
    Begin(kGfxCmdDestroyRenderSurfacePlatform).Address(surface);
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr)
        return;
    auto* target = AsClient(destination);
    const auto* from = static_cast<const ClientRenderSurface*>(source);
    static_cast<RenderSurfaceBase&>(*target) = static_cast<const RenderSurfaceBase&>(*from);
    target->value = from->value;
    target->loadState = from->loadState;
    if (!m_EncodesCommands)
        return m_TargetDevice->CopyRenderSurfaceDesc(RealSurfaceOf(destination), RealSurfaceOf(source));
    GfxCommandWriter writer = Begin(kGfxCmdCopyRenderSurfaceDesc);
    writer.Address(destination);
    writer.Address(source);
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID sourceTexture)
{
    if (!m_EncodesCommands)
    {
        CopySurfaceDescription(surface);
        return m_TargetDevice->AliasRenderSurfacePlatform(RealSurfaceOf(surface), sourceTexture);
    }
    GfxCommandWriter writer = Begin(kGfxCmdAliasRenderSurfacePlatform);
    writer.Address(surface);
    writer.Word(sourceTexture);
    writer.Record(static_cast<const RenderSurfaceBase&>(*surface));
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height)
{
    return m_TargetDevice->IsRenderTargetSizeSupported(width, height);
}

void GfxDeviceClient::SetRenderSurfaceMSAAMode(RenderSurfaceBase* surface, int mode)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRenderSurfaceMSAAMode(RealSurfaceOf(surface), mode);
    Begin(kGfxCmdSetRenderSurfaceMSAAMode).Record(SurfaceValueRecord{surface, mode, 0});
}

void GfxDeviceClient::MarkUnboundSurfaces(const RenderTargetSetup& setup)
{
    if (!FrameStatsRunning())
        return;
    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
    {
        RenderSurfaceBase* bound = m_BoundColorSurfaces[i];
        if (bound == nullptr || (i < count && setup.color[i] == bound))
            continue;
        if (AsClient(bound)->loadState != 0)
            AsClient(bound)->loadState = kSurfaceUnboundWithContents;
    }
    if (m_BoundDepthSurface != nullptr && m_BoundDepthSurface != setup.depth &&
        AsClient(m_BoundDepthSurface)->loadState != 0)
        AsClient(m_BoundDepthSurface)->loadState = kSurfaceUnboundWithContents;
}

void GfxDeviceClient::CheckSurfaceDimensions()
{
    const RenderSurfaceBase* color = m_BoundColorSurfaces[0];
    const RenderSurfaceBase* depth = m_BoundDepthSurface;
    if (color != nullptr && color->backBuffer == 0 && depth != nullptr &&
        (color->width != depth->width || color->height != depth->height))
        ErrorStringFormat("Dimensions of color surface does not match dimensions of depth surface");
}

void GfxDeviceClient::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    MarkUnboundSurfaces(setup);
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_BoundColorSurfaces[i] = i < count ? setup.color[i] : nullptr;
    m_BoundDepthSurface = setup.depth;
    m_BoundColorCount = count;
    CheckSurfaceDimensions();
    if (!m_EncodesCommands)
    {
        RenderTargetSetup real = setup;
        real.colorCount = count;
        for (int i = 0; i < count; ++i)
        {
            RenderSurfaceBase* surface = RealSurfaceOf(setup.color[i]);
            real.color[i] = surface != nullptr ? surface : m_TargetDevice->GetBackBufferColorSurface().object;
        }
        RenderSurfaceBase* depth = RealSurfaceOf(setup.depth);
        real.depth = depth != nullptr ? depth : m_TargetDevice->GetBackBufferDepthSurface().object;
        return m_TargetDevice->SetRenderTargets(real);
    }
    GfxCommandWriter writer = Begin(kGfxCmdSetRenderTargets);
    RenderTargetSetup copy = setup;
    copy.colorCount = count;
    writer.Record(copy);
    writer.Publish();
}

// --- textures --------------------------------------------------------------------------

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture,
                                            TextureDimensionValue dimension)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->RegisterNativeTexture(texture, nativeTexture, dimension);
    GfxCommandWriter writer = Begin(kGfxCmdRegisterNativeTexture);
    writer.Record(NativeTextureRecord{texture, 0, static_cast<std::uint64_t>(nativeTexture), dimension, 0});
    writer.Publish();
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->UnregisterNativeTexture(texture);
    GfxCommandWriter writer = Begin(kGfxCmdUnregisterNativeTexture);
    writer.Word(texture);
    writer.Publish();
}

namespace
{
struct Upload2DRecord
{
    TextureID texture;
    std::int32_t dimension, dataSize, width, height, format, mipCount;
    std::uint32_t uploadFlags;
    std::int32_t lightmapFormat, colorSpace;
};
static_assert(sizeof(Upload2DRecord) == 40);
struct UploadSubRecord
{
    TextureID texture;
    std::int32_t dataSize, mip, x, y, width, height, format, colorSpace;
};
static_assert(sizeof(UploadSubRecord) == 36);
struct UploadCubeRecord
{
    TextureID texture;
    std::int32_t dataSize, faceDataSize, size, format, mipCount;
    std::uint32_t uploadFlags;
    std::int32_t colorSpace;
};
static_assert(sizeof(UploadCubeRecord) == 32);
struct Upload3DRecord
{
    TextureID texture;
    std::int32_t dataSize, width, height, depth, format, mipCount;
    std::uint32_t uploadFlags;
};
static_assert(sizeof(Upload3DRecord) == 32);
struct Upload2DArrayRecord
{
    TextureID texture;
    std::uint32_t padding;
    std::uint64_t elementSize;
    std::int32_t width, height, depth, format, mipCount;
    std::uint32_t uploadFlags;
    std::int32_t colorSpace, padding2;
};
static_assert(sizeof(Upload2DArrayRecord) == 48);
struct UploadCubeArrayRecord
{
    TextureID texture;
    std::uint32_t padding;
    std::uint64_t faceSize;
    std::int32_t size, cubeCount, format, mipCount;
    std::uint32_t uploadFlags;
    std::int32_t colorSpace;
};
static_assert(sizeof(UploadCubeArrayRecord) == 40);
struct StorageRecord
{
    std::int32_t values[6];
    TextureStorageSize* answer;
};
static_assert(sizeof(StorageRecord) == 32);
struct StorageRegionRecord
{
    TextureID texture;
    std::int32_t x, y, mip, dataSize;
    std::uint32_t flags;
};
static_assert(sizeof(StorageRegionRecord) == 24);
}  // namespace

void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimensionValue dimension, const std::uint8_t* data,
                                      int dataSize, int width, int height, TextureFormatValue format, int mipCount,
                                      std::uint32_t uploadFlags, int lightmapFormat, int colorSpace)
{
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                               uploadFlags, lightmapFormat, colorSpace);
    MarkRecordingUnusable("UploadTexture2D");
    dataSize = std::max(dataSize, 0);
    Begin(kGfxCmdUploadTexture2D)
        .Record(Upload2DRecord{texture, dimension, dataSize, width, height, format, mipCount, uploadFlags,
                               lightmapFormat, colorSpace});
    PutBufferContents(data, static_cast<std::uint64_t>(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, int dataSize, int mipLevel,
                                             int x, int y, int width, int height, TextureFormatValue format,
                                             int colorSpace)
{
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format,
                                                      colorSpace);
    MarkRecordingUnusable("UploadTextureSubData2D");
    dataSize = std::max(dataSize, 0);
    Begin(kGfxCmdUploadTextureSubData2D)
        .Record(UploadSubRecord{texture, dataSize, mipLevel, x, y, width, height, format, colorSpace});
    PutBufferContents(data, static_cast<std::uint64_t>(dataSize), false);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const std::uint8_t* data, int dataSize, int faceDataSize,
                                        int size, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags,
                                        int colorSpace)
{
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount,
                                                 uploadFlags, colorSpace);
    MarkRecordingUnusable("UploadTextureCube");
    dataSize = std::max(dataSize, 0);
    Begin(kGfxCmdUploadTextureCube)
        .Record(UploadCubeRecord{texture, dataSize, faceDataSize, size, format, mipCount, uploadFlags, colorSpace});
    PutBufferContents(data, static_cast<std::uint64_t>(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const std::uint8_t* data, int dataSize, int width, int height,
                                      int depth, TextureFormatValue format, int mipCount, std::uint32_t uploadFlags)
{
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount,
                                               uploadFlags);
    MarkRecordingUnusable("UploadTexture3D");
    dataSize = std::max(dataSize, 0);
    Begin(kGfxCmdUploadTexture3D)
        .Record(Upload3DRecord{texture, dataSize, width, height, depth, format, mipCount, uploadFlags});
    PutBufferContents(data, static_cast<std::uint64_t>(dataSize), (uploadFlags & 1) != 0);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    GetGfxDevice().SyncRenderJobFences();
    if (!m_EncodesCommands)
        return m_TargetDevice->DeleteTexture(texture);
    Begin(kGfxCmdDeleteTexture).Word(texture);
}

// The byte size of an array upload, checked instead of wrapping.
static std::uint64_t ArrayUploadSize(std::uint64_t elementSize, std::uint64_t count)
{
    if (count != 0 && elementSize > 0xFFFFFFFFull / count)
    {
        ErrorStringFormat("Gfx client: a texture array of %llu x %llu bytes is too large to upload",
                          static_cast<unsigned long long>(elementSize), static_cast<unsigned long long>(count));
        return 0;
    }
    return elementSize * count;
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::uint64_t elementSize,
                                           int width, int height, int depth, TextureFormatValue format, int mipCount,
                                           std::uint32_t uploadFlags, int colorSpace)
{
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadTexture2DArray(texture, data, elementSize, width, height, depth, format, mipCount,
                                                    uploadFlags, colorSpace);
    const std::uint64_t total = ArrayUploadSize(elementSize, static_cast<std::uint64_t>(std::max(depth, 0)));
    if (total == 0)
        elementSize = 0;
    MarkRecordingUnusable("UploadTexture2DArray");
    Begin(kGfxCmdUploadTexture2DArray)
        .Record(Upload2DArrayRecord{texture, 0, elementSize, width, height, depth, format, mipCount, uploadFlags,
                                    colorSpace, 0});
    PutBufferContents(data, total, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::uint64_t faceSize,
                                             int size, int cubeCount, TextureFormatValue format, int mipCount,
                                             std::uint32_t uploadFlags, int colorSpace)
{
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->UploadTextureCubeArray(texture, data, faceSize, size, cubeCount, format, mipCount,
                                                      uploadFlags, colorSpace);
    const std::uint64_t total = ArrayUploadSize(faceSize, static_cast<std::uint64_t>(std::max(cubeCount, 0)) * 6);
    if (total == 0)
        faceSize = 0;
    MarkRecordingUnusable("UploadTextureCubeArray");
    Begin(kGfxCmdUploadTextureCubeArray)
        .Record(
            UploadCubeArrayRecord{texture, 0, faceSize, size, cubeCount, format, mipCount, uploadFlags, colorSpace});
    PutBufferContents(data, total, (uploadFlags & 1) != 0);
}

void GfxDeviceClient::GenerateRenderSurfaceMips(RenderSurfaceHandle surface)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->GenerateRenderSurfaceMips(RenderSurfaceHandle(RealSurfaceOf(surface.object)));
    Begin(kGfxCmdGenerateRenderSurfaceMips).Address(surface.object);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->CopyTexture(source, destination);
    MarkRecordingUnusable("CopyTexture");
    GfxCommandWriter writer = Begin(kGfxCmdCopyTexture);
    writer.Word(source);
    writer.Word(destination);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceReserved,
                                         TextureID destination, int destinationElement, int destinationMip,
                                         int destinationReserved)
{
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->CopyTextureElement(source, sourceElement, sourceMip, sourceReserved, destination,
                                                  destinationElement, destinationMip, destinationReserved);
    MarkRecordingUnusable("CopyTextureElement");
    const std::int32_t values[8] = {
        static_cast<std::int32_t>(source),      sourceElement,      sourceMip,      sourceReserved,
        static_cast<std::int32_t>(destination), destinationElement, destinationMip, destinationReserved};
    Begin(kGfxCmdCopyTextureElement).Bytes(values, sizeof(values));
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                        int width, int height, TextureID destination, int destinationElement,
                                        int destinationMip, int destinationX, int destinationY, int sourceReserved,
                                        int destinationReserved)
{
    if (!m_UsesRenderThread && !m_EncodesCommands)
        return m_TargetDevice->CopyTextureRegion(source, sourceElement, sourceMip, sourceX, sourceY, width, height,
                                                 destination, destinationElement, destinationMip, destinationX,
                                                 destinationY, sourceReserved, destinationReserved);
    MarkRecordingUnusable("CopyTextureRegion");
    const std::int32_t values[14] = {static_cast<std::int32_t>(source),
                                     sourceElement,
                                     sourceMip,
                                     sourceX,
                                     sourceY,
                                     width,
                                     height,
                                     static_cast<std::int32_t>(destination),
                                     destinationElement,
                                     destinationMip,
                                     destinationX,
                                     destinationY,
                                     sourceReserved,
                                     destinationReserved};
    Begin(kGfxCmdCopyTextureRegion).Bytes(values, sizeof(values));
}

TextureStorageSize GfxDeviceClient::AllocateTextureStorage(TextureID texture, int width, int height,
                                                           TextureFormatValue format, int setting, int colorSpace)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->AllocateTextureStorage(texture, width, height, format, setting, colorSpace);
    MarkRecordingUnusable("AllocateTextureStorage");
    TextureStorageSize answer;
    GfxCommandWriter writer = Begin(kGfxCmdAllocateTextureStorage);
    writer.Record(
        StorageRecord{{static_cast<std::int32_t>(texture), width, height, format, setting, colorSpace}, &answer});
    writer.Publish();
    WaitForAcknowledgement();
    return answer;
}

void GfxDeviceClient::UpdateTextureStorageRegion(TextureID texture, int x, int y, int mipLevel,
                                                 const std::uint8_t* data, int dataSize, std::uint32_t flags)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->UpdateTextureStorageRegion(texture, x, y, mipLevel, data, dataSize, flags);
    MarkRecordingUnusable("UpdateTextureStorageRegion");
    const bool hasData = data != nullptr && dataSize > 0;
    Begin(kGfxCmdUpdateTextureStorageRegion)
        .Record(StorageRegionRecord{texture, x, y, mipLevel, hasData ? dataSize : 0, flags});
    if (hasData)
        PutBufferContents(data, static_cast<std::uint64_t>(dataSize), false);
}

// --- frames, presentation, fences and thread ownership ---------------------------------

bool GfxDeviceClient::IsReadyToRender()
{
    return m_UsesRenderThread || m_TargetDevice->IsReadyToRender();
}

void GfxDeviceClient::SyncParallelRecordingCaches()
{
    if (ThreadedVertexDeclarationCache* cache = GetThreadedVertexDeclarationCache())
        cache->FlushPendingDeclarations();
}

void GfxDeviceClient::BeginFrame()
{
    SetInsideFrame(true);
    if (m_EncodesCommands)
    {
        if (m_PresentPending)
        {
            if (!Failed())
                m_WorkerObject->GetPresentSemaphore().WaitForSignal();
            m_PresentPending = false;
        }
        Begin(kGfxCmdBeginFrame);
    }
    else
        m_TargetDevice->BeginFrame();
    m_FrameToken = m_TargetDevice->GetFrameToken();
}

void GfxDeviceClient::EndFrame()
{
    if (!IsInsideFrame())
        return;
    SetInsideFrame(false);
    if (m_EncodesCommands)
        Begin(kGfxCmdEndFrame);
    else
        m_TargetDevice->EndFrame();
    if (!AreGfxGraphicsJobsEnabled())
        SyncParallelRecordingCaches();
}

void GfxDeviceClient::PresentFrame()
{
    PresentFrameForDisplay(-1);
}

void GfxDeviceClient::PresentFrameForDisplay(int presentIndex)
{
    m_BackBufferColorRecord->loadState = 0;
    m_BackBufferDepthRecord->loadState = 0;
    if (!m_EncodesCommands)
    {
        if (presentIndex == -1)
            return m_TargetDevice->PresentFrame();
        return m_TargetDevice->PresentFrameForDisplay(presentIndex);
    }
    const bool signal = !m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    struct
    {
        std::uint8_t signal, padding[3];
        std::int32_t presentIndex;
        std::int32_t presentNumber;
    } record = {static_cast<std::uint8_t>(signal ? 1 : 0), {}, presentIndex, m_PresentCount};
    GfxCommandWriter writer = Begin(kGfxCmdPresentFrame);
    writer.Record(record);
    writer.Publish();
}

void GfxDeviceClient::ResetDynamicResources(std::uint32_t frameID)
{
    if (!m_UsesRenderThread)
        return m_TargetDevice->ResetDynamicResources(frameID);
    // The proxy keeps no frame state: the real buffer starts its frame on the
    // render thread, in order with the commands recorded before.
    Begin(kGfxCmdResetDynamicResources).Word(frameID);
}

bool GfxDeviceClient::IsValidState()
{
    return m_TargetDevice == nullptr || m_TargetDevice->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    EndAllGeometryJobs();
    const bool frameOpen = IsInsideFrame();
    if (frameOpen)
        EndFrame();
    AcquireThreadOwnership();
    const bool recovered = m_TargetDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (frameOpen && recovered)
    {
        BeginFrame();
        return true;
    }
    return recovered;
}

void GfxDeviceClient::EmptyDeviceHook()
{
    GetRealGfxDevice().EmptyDeviceHook();
}

void GfxDeviceClient::Flush()
{
    if (!m_EncodesCommands)
        return m_TargetDevice->Flush();
    GfxCommandWriter writer = Begin(kGfxCmdFlush);
    writer.Publish();
}

void GfxDeviceClient::FinishRendering()
{
    if (!m_EncodesCommands)
        return m_TargetDevice->FinishRendering();
    GfxCommandWriter writer = Begin(kGfxCmdFinishRendering);
    writer.Publish();
    WaitForAcknowledgement();
}

static std::uint32_t NextFenceId(std::uint32_t fence)
{
    return fence + 1 != 0 ? fence + 1 : 1;
}

std::uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_UsesRenderThread)
        return 0;
    GfxCommandWriter writer = Begin(kGfxCmdInsertCPUFence);
    writer.Publish();
    m_LastCPUFence = NextFenceId(m_LastCPUFence);
    return m_LastCPUFence;
}

std::uint32_t GfxDeviceClient::GetNextCPUFence()
{
    return m_UsesRenderThread ? NextFenceId(m_LastCPUFence) : 0;
}

void GfxDeviceClient::WaitOnCPUFence(std::uint32_t fence)
{
    if (!m_UsesRenderThread)
        return;
    if (static_cast<std::int32_t>(fence - m_LastCPUFence) > 0)
    {
        ErrorStringFormat("CPU fence is invalid or very old!");
        return;
    }
    while (static_cast<std::int32_t>(fence - m_WorkerObject->GetReachedFence()) > 0 && !Failed())
        m_WorkerObject->GetFenceSemaphore().WaitForSignal();
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_UsesRenderThread)
        return;
    if (m_OwnershipLevel++ > 0)
        return;
    ThreadedStreamBuffer* previous = m_ActiveStream;
    m_ActiveStream = m_StreamContexts[0].m_Stream;
    GfxCommandWriter writer = Begin(kGfxCmdAcquireThreadOwnership);
    writer.Publish();
    WaitForAcknowledgement();
    m_ActiveStream = previous;
    m_TargetDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    m_EncodesCommands = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_UsesRenderThread)
        return;
    if (m_OwnershipLevel-- > 1)
        return;
    if (m_OwnershipLevel < 0)
    {
        m_OwnershipLevel = 0;
        ErrorStringFormat("ReleaseThreadOwnership called without a matching AcquireThreadOwnership");
        return;
    }
    m_TargetDevice->ReleaseThreadOwnership();
    m_EncodesCommands = true;
    ThreadedStreamBuffer* previous = m_ActiveStream;
    m_ActiveStream = m_StreamContexts[0].m_Stream;
    GfxCommandWriter writer = Begin(kGfxCmdReleaseThreadOwnership);
    writer.Publish();
    WaitForAcknowledgement();
    m_ActiveStream = previous;
}

// --- immediate-mode geometry, read-back, statistics and debugging ----------------------

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateVertex(x, y, z);
    GfxCommandWriter writer = Begin(kGfxCmdImmediateVertex);
    writer.F32(x);
    writer.F32(y);
    writer.F32(z);
    writer.Publish();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateNormal(x, y, z);
    GfxCommandWriter writer = Begin(kGfxCmdImmediateNormal);
    writer.F32(x);
    writer.F32(y);
    writer.F32(z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateColor(r, g, b, a);
    GfxCommandWriter writer = Begin(kGfxCmdImmediateColor);
    writer.F32(r);
    writer.F32(g);
    writer.F32(b);
    writer.F32(a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateTexCoordAll(x, y, z);
    GfxCommandWriter writer = Begin(kGfxCmdImmediateTexCoordAll);
    writer.F32(x);
    writer.F32(y);
    writer.F32(z);
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateTexCoord(unit, x, y, z);
    GfxCommandWriter writer = Begin(kGfxCmdImmediateTexCoord);
    writer.I32(unit);
    writer.F32(x);
    writer.F32(y);
    writer.F32(z);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType topology, int channelMask)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateBegin(topology, channelMask);
    GfxCommandWriter writer = Begin(kGfxCmdImmediateBegin);
    writer.I32(topology);
    writer.I32(channelMask);
    writer.Publish();
}

void GfxDeviceClient::ImmediateEnd()
{
    BeforeDrawCall();
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateEnd();
    GfxCommandWriter writer = Begin(kGfxCmdImmediateEnd);
    writer.Publish();
}

bool GfxDeviceClient::ReadbackImage(int x, int y, int width, int height, ImageReference* destination)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->ReadbackImage(x, y, width, height, destination);
    bool answer = false;
    struct
    {
        std::int32_t x, y, width, height;
        ImageReference* destination;
        bool* answer;
    } record = {x, y, width, height, destination, &answer};
    GfxCommandWriter writer = Begin(kGfxCmdReadbackImage);
    writer.Record(record);
    writer.Publish();
    WaitForAcknowledgement();
    return answer;
}

bool GfxDeviceClient::ReadPixelsIntoImage(ImageReference* image, int x, int y, int width, int height, int destinationX,
                                          int destinationY)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->ReadPixelsIntoImage(image, x, y, width, height, destinationX, destinationY);
    bool answer = false;
    struct
    {
        ImageReference* image;
        std::int32_t x, y, width, height, destinationX, destinationY;
        bool* answer;
    } record = {image, x, y, width, height, destinationX, destinationY, &answer};
    GfxCommandWriter writer = Begin(kGfxCmdReadPixelsIntoImage);
    writer.Record(record);
    writer.Publish();
    WaitForAcknowledgement();
    return answer;
}

void GfxDeviceClient::GrabIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                      int height)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->GrabIntoTexture(RenderSurfaceHandle(RealSurfaceOf(color.object)),
                                               RenderSurfaceHandle(RealSurfaceOf(depth.object)), x, y, width, height);
    struct
    {
        RenderSurfaceBase* color;
        RenderSurfaceBase* depth;
        std::int32_t x, y, width, height;
    } record = {color.object, depth.object, x, y, width, height};
    GfxCommandWriter writer = Begin(kGfxCmdGrabIntoTexture);
    writer.Record(record);
    writer.Publish();
}

void GfxDeviceClient::BeforeDrawCall()
{
    if (FrameStatsRunning())
        SetBoundSurfacesLoadState(kSurfaceDrawnInto);
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    RenderSurfaceBase* color = GetBackBufferColorSurface().object;
    RenderSurfaceBase* depth = GetBackBufferDepthSurface().object;
    if (!m_EncodesCommands)
    {
        m_TargetDevice->SetActiveContext(context);
        AsClient(color)->real.store(m_TargetDevice->GetBackBufferColorSurface().object, std::memory_order_release);
        AsClient(depth)->real.store(m_TargetDevice->GetBackBufferDepthSurface().object, std::memory_order_release);
        return;
    }
    GfxCommandWriter writer = Begin(kGfxCmdSetActiveContext);
    writer.Address(context);
    writer.Address(color);
    writer.Address(depth);
    writer.Publish();
    WaitForAcknowledgement();
}

void GfxDeviceClient::ResetFrameStats()
{
    GetFrameStats().ResetClientFrameCounters();
    if (!m_EncodesCommands)
        return m_TargetDevice->ResetFrameStats();
    Begin(kGfxCmdResetFrameStats);
}

void GfxDeviceClient::BeginFrameStats()
{
    m_BackBufferColorRecord->loadState = 0;
    m_BackBufferDepthRecord->loadState = 0;
    GfxDevice::BeginFrameStats();
    if (!m_EncodesCommands)
        return m_TargetDevice->BeginFrameStats();
    m_ActiveStream->ResetWriterWaitTime();
    Begin(kGfxCmdBeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    if (!m_EncodesCommands)
        return m_TargetDevice->EndFrameStats();
    GetFrameStats().m_ClientFrameTime -= static_cast<float>(m_ActiveStream->GetWriterWaitTime());
    Begin(kGfxCmdEndFrameStats);
}

void GfxDeviceClient::SaveDrawStats()
{
    GfxDevice::SaveDrawStats();
    if (!m_EncodesCommands)
        return m_TargetDevice->SaveDrawStats();
    Begin(kGfxCmdSaveDrawStats);
}

void GfxDeviceClient::RestoreDrawStats()
{
    GfxDevice::RestoreDrawStats();
    if (!m_EncodesCommands)
        return m_TargetDevice->RestoreDrawStats();
    Begin(kGfxCmdRestoreDrawStats);
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_UsesRenderThread)
        return GetFrameStats().CopyAllFrom(m_TargetDevice->GetFrameStats());
    m_WorkerObject->CopyStatsSnapshot(GetFrameStats());
    Begin(kGfxCmdSynchronizeStats);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (!m_EncodesCommands)
        return m_TargetDevice->SetGlobalDepthBias(bias, slopeBias);
    GfxCommandWriter writer = Begin(kGfxCmdSetGlobalDepthBias);
    writer.F32(bias);
    writer.F32(slopeBias);
}

void GfxDeviceClient::MarkRecordingUnusable(const char* operation)
{
    // Creations, destructions, uploads and waits happen once: a list that
    // holds one cannot be replayed. The recording still runs once when it
    // ends, then the list is refused.
    if (IsRecording() && !m_ActiveContext->m_RecordingUnusable)
        ErrorStringFormat("Gfx client: %s cannot be recorded into a display list; the recording runs once and is "
                          "discarded",
                          operation);
    m_ActiveContext->m_RecordingUnusable = true;
}

void GfxDeviceClient::WriteDebugName(GfxCommand id, const void* object, std::int32_t textureID, const char* name)
{
    MarkRecordingUnusable("A debug name");
    const char* text = name != nullptr ? name : "";
    const std::size_t length = std::strlen(text) + 1;
    GfxCommandWriter writer = Begin(id);
    if (id == kGfxCmdSetTextureName)
    {
        writer.I32(textureID);
        writer.I32(static_cast<std::int32_t>(length));
    }
    else
    {
        writer.Record(
            GfxDebugNameRecord{reinterpret_cast<std::uintptr_t>(object), static_cast<std::int32_t>(length), 0});
    }
    writer.Bytes(text, length);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetTextureName(texture, name);
    WriteDebugName(kGfxCmdSetTextureName, nullptr, static_cast<std::int32_t>(texture), name);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRenderSurfaceName(RealSurfaceOf(surface), name);
    WriteDebugName(kGfxCmdSetRenderSurfaceName, surface, 0, name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetBufferName(RealBufferOf(buffer), name);
    WriteDebugName(kGfxCmdSetBufferName, buffer, 0, name);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetGpuProgramName(program, name);
    WriteDebugName(kGfxCmdSetGpuProgramName, program, 0, name);
}

void GfxDeviceClient::ReloadResources() {}

void GfxDeviceClient::WakeRenderThread()
{
    if (m_UsesRenderThread)
        m_StreamContexts[0].m_Stream->WakeReader();
}

int GfxDeviceClient::GetDefaultRenderTextureFormat()
{
    return m_TargetDevice->GetDefaultRenderTextureFormat();
}

int GfxDeviceClient::GetDefaultHDRRenderTextureFormat()
{
    return m_TargetDevice->GetDefaultHDRRenderTextureFormat();
}

void* GfxDeviceClient::GetNativeDevicePointer()
{
    AcquireThreadOwnership();
    void* answer = m_TargetDevice->GetNativeDevicePointer();
    ReleaseThreadOwnership();
    return answer;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    AcquireThreadOwnership();
    void* answer = m_TargetDevice->GetNativeTexturePointer(texture);
    ReleaseThreadOwnership();
    return answer;
}

void* GfxDeviceClient::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* answer = m_TargetDevice->GetNativeVertexBufferPointer(RealBufferOf(buffer));
    ReleaseThreadOwnership();
    return answer;
}

void* GfxDeviceClient::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* answer = m_TargetDevice->GetNativeIndexBufferPointer(RealBufferOf(buffer));
    ReleaseThreadOwnership();
    return answer;
}

void* GfxDeviceClient::GetNativeComputeBufferPointer(ComputeBufferID buffer)
{
    if (buffer == 0)
        return nullptr;
    AcquireThreadOwnership();
    void* answer = m_TargetDevice->GetNativeComputeBufferPointer(buffer);
    ReleaseThreadOwnership();
    return answer;
}

RenderSurfaceBase* GfxDeviceClient::GetRealRenderSurface(RenderSurfaceBase* surface)
{
    return RealSurfaceOf(surface);
}

void GfxDeviceClient::IssuePluginEvent(int eventID)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->IssuePluginEvent(eventID);
    Begin(kGfxCmdIssuePluginEvent).I32(eventID);
}

void GfxDeviceClient::IssuePluginEventCallback(PluginRenderEventFunc callback, int eventID)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->IssuePluginEventCallback(callback, eventID);
    GfxCommandWriter writer = Begin(kGfxCmdIssuePluginEventCallback);
    writer.Address(reinterpret_cast<const void*>(callback));
    writer.I32(eventID);
}

// --- compute, random-write targets and null-geometry draws -----------------------------

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, std::size_t size)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetComputeBufferData(buffer, data, size);
    MarkRecordingUnusable("SetComputeBufferData");
    if (size > 0xFFFFFFFFull)
    {
        ErrorStringFormat("Gfx client: %llu bytes of compute buffer data cannot pass through the command stream",
                          static_cast<unsigned long long>(size));
        return;
    }
    GfxCommandWriter writer = Begin(kGfxCmdSetComputeBufferData);
    writer.Word(buffer);
    writer.U64(size);
    writer.Streamed(data, static_cast<std::uint32_t>(size));
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, std::size_t size)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->GetComputeBufferData(buffer, destination, size);
    GfxCommandWriter writer = Begin(kGfxCmdGetComputeBufferData);
    writer.Word(buffer);
    writer.U64(size);
    writer.Address(destination);
    writer.Publish();
    WaitForAcknowledgement();
}

void GfxDeviceClient::SetComputeBufferCounterValue(ComputeBufferID buffer, std::uint32_t value)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetComputeBufferCounterValue(buffer, value);
    GfxCommandWriter writer = Begin(kGfxCmdSetComputeBufferCounterValue);
    writer.Word(buffer);
    writer.Word(value);
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                             std::uint32_t destinationOffset)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->CopyComputeBufferCount(source, destination, destinationOffset);
    GfxCommandWriter writer = Begin(kGfxCmdCopyComputeBufferCount);
    writer.Word(source);
    writer.Word(destination);
    writer.Word(destinationOffset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    m_HasRandomWriteTargets = true;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRandomWriteTargetTexture(index, texture);
    GfxCommandWriter writer = Begin(kGfxCmdSetRandomWriteTargetTexture);
    writer.I32(index);
    writer.Word(texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    m_HasRandomWriteTargets = true;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRandomWriteTargetBuffer(index, buffer);
    GfxCommandWriter writer = Begin(kGfxCmdSetRandomWriteTargetBuffer);
    writer.I32(index);
    writer.Word(buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_HasRandomWriteTargets = false;
    if (!m_EncodesCommands)
        return m_TargetDevice->ClearRandomWriteTargets();
    Begin(kGfxCmdClearRandomWriteTargets);
}

bool GfxDeviceClient::HasActiveRandomWriteTargets()
{
    return GetGraphicsCaps().HasRandomWriteTargets() && m_HasRandomWriteTargets;
}

ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const std::uint8_t* code, std::size_t codeSize)
{
    auto* handle = OMBRA_NEW(ComputeProgramCell, kMemGfxThread)();
    if (!m_EncodesCommands)
    {
        if (ComputeProgramHandle real = m_TargetDevice->CreateComputeProgram(code, codeSize))
        {
            handle->program = real->program;
            OMBRA_DELETE(real, kMemGfxThread);
        }
        return handle;
    }
    MarkRecordingUnusable("CreateComputeProgram");
    if (codeSize > 0xFFFFFFFFull)
        codeSize = 0;
    GfxCommandWriter writer = Begin(kGfxCmdCreateComputeProgram);
    writer.Address(handle);
    writer.U64(codeSize);
    writer.Streamed(code, static_cast<std::uint32_t>(codeSize));
    return handle;
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (program == nullptr)
        return;
    if (!m_EncodesCommands)
    {
        m_TargetDevice->DestroyComputeProgram(program);
        OMBRA_DELETE(program, kMemGfxThread);
    }
    else
        Begin(kGfxCmdDestroyComputeProgram).Address(program);
    program = nullptr;
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernelResources* kernel,
                                                     ComputeShaderConstantBuffers* constantBuffers,
                                                     ComputeShaderUniforms* uniforms, bool preResolved)
{
    if (program == nullptr)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->ResolveComputeProgramResources(program, kernel, constantBuffers, uniforms, preResolved);
    struct
    {
        ComputeProgramHandle program;
        ComputeShaderKernelResources* kernel;
        ComputeShaderConstantBuffers* constantBuffers;
        ComputeShaderUniforms* uniforms;
        std::uint8_t preResolved, padding[7];
    } record = {program, kernel, constantBuffers, uniforms, static_cast<std::uint8_t>(preResolved ? 1 : 0), {}};
    GfxCommandWriter writer = Begin(kGfxCmdResolveComputeProgramResources);
    writer.Record(record);
    writer.Publish();
    WaitForAcknowledgement();
}

// Counts of compute handles and resources are refused above 16 before
// anything reaches an array of 16.
static bool CheckComputeCount(unsigned count, const char* what)
{
    if (count <= static_cast<unsigned>(kMaxComputeResources))
        return true;
    ErrorStringFormat("%s: %u entries given, at most %d are allowed", what, count, kMaxComputeResources);
    return false;
}

void GfxDeviceClient::CreateComputeConstantBuffers(unsigned count, const std::uint32_t* sizes,
                                                   ConstantBufferHandle* outBuffers)
{
    if (!CheckComputeCount(count, "CreateComputeConstantBuffers"))
        return;
    for (unsigned i = 0; i < count; ++i)
    {
        outBuffers[i] = OMBRA_NEW(ConstantBufferCell, kMemGfxThread)();
        outBuffers[i]->size = sizes[i];
    }
    if (!m_EncodesCommands)
    {
        m_TargetDevice->CreateComputeConstantBuffers(count, sizes, outBuffers);
        return;
    }
    GfxCommandWriter writer = Begin(kGfxCmdCreateComputeConstantBuffers);
    writer.Word(count);
    for (unsigned i = 0; i < count; ++i)
        writer.Address(outBuffers[i]);
}

void GfxDeviceClient::DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers)
{
    if (!CheckComputeCount(count, "DestroyComputeConstantBuffers"))
        return;
    if (!m_EncodesCommands)
    {
        m_TargetDevice->DestroyComputeConstantBuffers(count, buffers);
        for (unsigned i = 0; i < count; ++i)
            OMBRA_DELETE(buffers[i], kMemGfxThread);
    }
    else
    {
        GfxCommandWriter writer = Begin(kGfxCmdDestroyComputeConstantBuffers);
        writer.Word(count);
        for (unsigned i = 0; i < count; ++i)
            writer.Address(buffers[i]);
    }
    for (unsigned i = 0; i < count; ++i)
        buffers[i] = nullptr;
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID buffer, std::size_t count, std::size_t stride,
                                          std::uint32_t flags)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->CreateComputeBuffer(buffer, count, stride, flags);
    GfxCommandWriter writer = Begin(kGfxCmdCreateComputeBuffer);
    writer.Word(buffer);
    writer.U64(count);
    writer.U64(stride);
    writer.Word(flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    if (buffer == 0)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->DestroyComputeBuffer(buffer);
    Begin(kGfxCmdDestroyComputeBuffer).Word(buffer);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers,
                                                   std::uint32_t dirtyMask, std::size_t dataSize,
                                                   const std::uint8_t* data, const std::uint32_t* sizes,
                                                   const std::uint32_t* offsets, const int* bindPoints)
{
    if (count == 0 || !CheckComputeCount(count, "UpdateComputeConstantBuffers"))
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->UpdateComputeConstantBuffers(count, buffers, dirtyMask, dataSize, data, sizes, offsets,
                                                            bindPoints);
    if (dataSize > 0xFFFFFFFFull)
        dataSize = 0;
    GfxCommandWriter writer = Begin(kGfxCmdUpdateComputeConstantBuffers);
    writer.Word(count);
    writer.Word(dirtyMask);
    for (unsigned i = 0; i < count; ++i)
    {
        writer.Address(buffers[i]);
        writer.Word(sizes[i]);
        writer.Word(offsets[i]);
        writer.I32(bindPoints[i]);
    }
    writer.U64(dataSize);
    writer.Streamed(data, static_cast<std::uint32_t>(dataSize));
}

void GfxDeviceClient::UpdateComputeResources(unsigned textureCount, const ComputeTextureBinding* textures,
                                             unsigned samplerCount, const std::int32_t* samplers, unsigned bufferCount,
                                             const ComputeBufferBinding* buffers, unsigned imageCount,
                                             const ComputeImageBinding* images)
{
    if (!CheckComputeCount(textureCount, "UpdateComputeResources") ||
        !CheckComputeCount(samplerCount, "UpdateComputeResources") ||
        !CheckComputeCount(bufferCount, "UpdateComputeResources") ||
        !CheckComputeCount(imageCount, "UpdateComputeResources"))
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->UpdateComputeResources(textureCount, textures, samplerCount, samplers, bufferCount,
                                                      buffers, imageCount, images);
    // The 8-byte values of this command sit at the position as it is.
    GfxCommandWriter writer = Begin(kGfxCmdUpdateComputeResources);
    auto value64 = [&writer](std::uint64_t value) { writer.Bytes(&value, sizeof(value)); };
    writer.Word(textureCount);
    for (unsigned i = 0; i < textureCount; ++i)
    {
        writer.Word(textures[i].textureID);
        writer.I32(textures[i].unit);
        writer.I32(textures[i].sampler);
    }
    writer.Word(samplerCount);
    for (unsigned i = 0; i < samplerCount; ++i)
        writer.I32(samplers[i]);
    writer.Word(bufferCount);
    for (unsigned i = 0; i < bufferCount; ++i)
    {
        writer.Word(buffers[i].bufferID);
        writer.I32(buffers[i].bindPoint);
        value64(buffers[i].counterOffset);
    }
    writer.Word(imageCount);
    for (unsigned i = 0; i < imageCount; ++i)
    {
        writer.I32(images[i].id);
        writer.I32(images[i].unit);
        writer.I32(images[i].mip);
        writer.I32(images[i].flags);
        value64(images[i].counterOffset);
    }
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    if (program == nullptr)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->SetComputeProgram(program);
    Begin(kGfxCmdSetComputeProgram).Address(program);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, int threadGroupsX, int threadGroupsY,
                                             int threadGroupsZ)
{
    if (program == nullptr)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->DispatchComputeProgram(program, threadGroupsX, threadGroupsY, threadGroupsZ);
    GfxCommandWriter writer = Begin(kGfxCmdDispatchComputeProgram);
    writer.Address(program);
    writer.I32(threadGroupsX);
    writer.I32(threadGroupsY);
    writer.I32(threadGroupsZ);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer,
                                                     std::uint32_t argsOffset)
{
    if (program == nullptr)
        return;
    if (!m_EncodesCommands)
        return m_TargetDevice->DispatchComputeProgramIndirect(program, argsBuffer, argsOffset);
    GfxCommandWriter writer = Begin(kGfxCmdDispatchComputeProgramIndirect);
    writer.Address(program);
    writer.Word(argsBuffer);
    writer.Word(argsOffset);
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->DrawNullGeometry(topology, vertexCount, instanceCount);
    GfxCommandWriter writer = Begin(kGfxCmdDrawNullGeometry);
    writer.I32(topology);
    writer.I32(vertexCount);
    writer.I32(instanceCount);
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer,
                                               std::uint32_t argsOffset)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->DrawNullGeometryIndirect(topology, argsBuffer, argsOffset);
    GfxCommandWriter writer = Begin(kGfxCmdDrawNullGeometryIndirect);
    writer.I32(topology);
    writer.Word(argsBuffer);
    writer.Word(argsOffset);
}

void GfxDeviceClient::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount,
                                              int instanceCount, int firstIndex)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->DrawIndexedNullGeometry(topology, RealBufferOf(indexBuffer), indexCount, instanceCount,
                                                       firstIndex);
    GfxCommandWriter writer = Begin(kGfxCmdDrawIndexedNullGeometry);
    writer.I32(topology);
    writer.Address(indexBuffer);
    writer.I32(indexCount);
    writer.I32(instanceCount);
    writer.I32(firstIndex);
}

void GfxDeviceClient::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer,
                                                      ComputeBufferID argsBuffer, std::uint32_t argsOffset)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->DrawIndexedNullGeometryIndirect(topology, RealBufferOf(indexBuffer), argsBuffer,
                                                               argsOffset);
    GfxCommandWriter writer = Begin(kGfxCmdDrawIndexedNullGeometryIndirect);
    writer.I32(topology);
    writer.Address(indexBuffer);
    writer.Word(argsBuffer);
    writer.Word(argsOffset);
}

// --- displays, state transfer and resource creation ------------------------------------

void GfxDeviceClient::SetStereoTarget(int eye)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SetStereoTarget(eye);
    Begin(kGfxCmdSetStereoTarget).I32(eye);
}

void GfxDeviceClient::SetRenderKeywordMode(int mode)
{
    if (mode == GetRenderKeywordMode())
        return;
    SetRenderKeywordModeField(mode);
    if (!m_EncodesCommands)
        return m_TargetDevice->SetRenderKeywordMode(mode);
    Begin(kGfxCmdSetRenderKeywordMode).I32(mode);
}

void GfxDeviceClient::SendVRDeviceEvent(int event, int data)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SendVRDeviceEvent(event, data);
    GfxCommandWriter writer = Begin(kGfxCmdSendVRDeviceEvent);
    writer.I32(event);
    writer.I32(data);
}

bool GfxDeviceClient::QueryDeviceOption()
{
    return m_TargetDevice->QueryDeviceOption();
}

void* GfxDeviceClient::GetFrameToken()
{
    return m_FrameToken;
}

bool GfxDeviceClient::SetActiveDisplay(int displayIndex)
{
    if (!m_EncodesCommands)
    {
        m_TargetDevice->SetActiveDisplay(displayIndex);
        return true;
    }
    GfxCommandWriter writer = Begin(kGfxCmdSetActiveDisplay);
    writer.I32(displayIndex);
    writer.Publish();
    return true;
}

void GfxDeviceClient::AsyncResourceUpload(int timeSlice, int bufferSize, int flags)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->AsyncResourceUpload(timeSlice, bufferSize, flags);
    GfxCommandWriter writer = Begin(kGfxCmdAsyncResourceUpload);
    writer.I32(timeSlice);
    writer.I32(bufferSize);
    writer.I32(flags);
    writer.Publish();
}

void GfxDeviceClient::SyncAsyncResourceUpload(int flags, AsyncUploadOperation* operation, std::uint64_t requestStamp,
                                              int timeSlice, int bufferSize)
{
    if (!m_EncodesCommands)
        return m_TargetDevice->SyncAsyncResourceUpload(flags, operation, requestStamp, timeSlice, bufferSize);
    struct
    {
        AsyncUploadOperation* operation;
        std::uint64_t requestStamp;
    } record = {operation, requestStamp};
    GfxCommandWriter writer = Begin(kGfxCmdSyncAsyncResourceUpload);
    writer.I32(flags);
    writer.Record(record);
    writer.I32(timeSlice);
    writer.I32(bufferSize);
    writer.Publish();
}

bool GfxDeviceClient::ResetsDynamicResourcesAtFrameEnd()
{
    return !AreGfxGraphicsJobsEnabled();
}

void GfxDeviceClient::CopyStateFrom(GfxDevice& other)
{
    if (&other == this)
        return;
    GfxDevice::CopyStateFrom(other);
    std::fill(std::begin(m_BoundColorSurfaces), std::end(m_BoundColorSurfaces), nullptr);
    m_BoundDepthSurface = nullptr;
    m_BoundColorCount = 0;
    if (auto* client = dynamic_cast<GfxDeviceClient*>(&other))
        m_CachedSRGBWrite = client->m_CachedSRGBWrite;
}

RenderSurfaceBase* GfxDeviceClient::CreateSurfaceWrapper()
{
    return OMBRA_NEW(ClientRenderSurface, kMemGfxDevice)();
}

void GfxDeviceClient::FillSurfaceWrapper(RenderSurfaceBase** wrapper, RenderSurfaceBase* surface, int value)
{
    if (wrapper == nullptr || *wrapper == nullptr || surface == nullptr)
        return;
    ClientRenderSurface* record = AsClient(*wrapper);
    static_cast<RenderSurfaceBase&>(*record) = *surface;
    record->real.store(surface, std::memory_order_release);
    record->value = value;
    record->loadState = 0;
}

void GfxDeviceClient::ReleaseSurfaceWrapper(RenderSurfaceBase** wrapper)
{
    if (wrapper == nullptr || *wrapper == nullptr)
        return;
    OMBRA_DELETE(AsClient(*wrapper), kMemGfxDevice);
    *wrapper = nullptr;
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return new ThreadedDynamicVBO(*this);
}

// --- display-list recording ------------------------------------------------------------

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingLevel != 0)
    {
        ErrorStringFormat("Gfx client: a display list is already being recorded");
        return false;
    }
    ++m_RecordingLevel;
    SetRecording(true);
    CommandStreamContext& recording = m_StreamContexts[1];
    std::copy(std::begin(m_ActiveContext->m_StageHasProgram), std::end(m_ActiveContext->m_StageHasProgram),
              recording.m_StageHasProgram);
    recording.m_ShadersSet = false;
    recording.m_StencilRefBits = 0;
    m_ActiveContext = &recording;
    m_ActiveStream = recording.m_Stream;
    m_EncodesCommands = true;
    return true;
}

bool GfxDeviceClient::EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* properties)
{
    if (m_RecordingLevel == 0)
    {
        ErrorStringFormat("Gfx client: EndRecording without BeginRecording");
        if (outList != nullptr)
            *outList = nullptr;
        return false;
    }
    CommandStreamContext& recording = m_StreamContexts[1];
    Begin(kGfxCmdEndDisplayList);
    const bool unusable = recording.m_RecordingUnusable;
    auto* list = OMBRA_NEW(ThreadedDisplayList, kMemGfxDevice)(recording.m_Stream->GetBuffer(),
                                                               recording.m_Stream->GetWritePosition(), recording);
    recording.m_StencilRefBits = 0;
    recording.m_RecordingUnusable = false;
    recording.m_ShadersSet = false;
    std::fill(std::begin(recording.m_StageHasProgram), std::end(recording.m_StageHasProgram), false);
    recording.m_Stream->ResetGrowable();
    recording.m_PatchLists.Clear();
    recording.m_CalledLists.clear();

    --m_RecordingLevel;
    SetRecording(m_RecordingLevel != 0);
    m_EncodesCommands = m_RecordingLevel != 0 || (m_UsesRenderThread && m_OwnershipLevel == 0);
    m_ActiveContext = &m_StreamContexts[0];
    m_ActiveStream = m_ActiveContext->m_Stream;

    list->Call(properties);
    if (unusable)
    {
        ReleaseSharedObject(list, kMemGfxDevice);
        list = nullptr;
    }
    if (outList != nullptr)
        *outList = list;
    else if (list != nullptr)
        ReleaseSharedObject(list, kMemGfxDevice);
    return list != nullptr;
}

// --- creation --------------------------------------------------------------------------

GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, int flags)
{
    if ((flags & kGfxCreateDirect) != 0)
        return CreateRealGfxDevice(renderer);
    return CreateGfxDeviceClient(renderer, flags, GfxDeviceClient::kDefaultRingSize);
}

GfxDeviceClient* CreateGfxDeviceClient(GfxDeviceRenderer renderer, int flags, std::uint32_t ringSize)
{
    const bool threaded = (flags & kGfxCreateRenderThread) != 0;
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingState(threaded ? kGfxThreadingStateThreaded : kGfxThreadingStateClientOnly);
    // Plain new: DestroyGfxDevice deletes the device it created.
    auto* client = new GfxDeviceClient(kMemGfxDevice, threaded, flags, ringSize);
    GfxDevice* real = client->GetWorker().Start(renderer, threaded);
    if (real == nullptr)
    {
        SetGfxThreadingState(kGfxThreadingStateNone);
        delete client;
        return nullptr;
    }
    client->AdoptRealDevice(real);
    client->HandOverToRenderThread();
    return client;
}
