#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Lockfree/AtomicContainers.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDeviceObjects.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

namespace
{
template <class DeviceState>
DeviceState* RealState(const DeviceState* state)
{
    return state != nullptr
               ? static_cast<const ClientStateObject<DeviceState>*>(state)->real.load(std::memory_order_acquire)
               : nullptr;
}

GPUSkinPoseBuffer* RealPose(GPUSkinPoseBuffer* pose)
{
    return pose != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(pose)->real.load(std::memory_order_acquire)
                           : nullptr;
}

RenderSurfaceHandle RealHandle(RenderSurfaceBase* record)
{
    return RenderSurfaceHandle(RealSurfaceOf(record));
}

void FreeSurfaceRecord(RenderSurfaceBase* record)
{
    OMBRA_DELETE(static_cast<ClientRenderSurface*>(record), kMemGfxThread);
}
}  // namespace

GfxDeviceWorker::GfxDeviceWorker(int maxPlaybackDepth, ThreadedStreamBuffer* mainStream)
    : m_CurrentStream(mainStream), m_MainStream(mainStream), m_MaxPlaybackDepth(maxPlaybackDepth)
{
    m_PlaybackStreams = static_cast<ThreadedStreamBuffer**>(
        OMBRA_MALLOC(kMemGfxThread, sizeof(ThreadedStreamBuffer*) * static_cast<std::size_t>(maxPlaybackDepth)));
    m_PlaybackLists = static_cast<ThreadedDisplayList**>(
        OMBRA_MALLOC(kMemGfxThread, sizeof(ThreadedDisplayList*) * static_cast<std::size_t>(maxPlaybackDepth)));
    for (int i = 0; i < maxPlaybackDepth; ++i)
    {
        m_PlaybackStreams[i] = OMBRA_NEW(ThreadedStreamBuffer, kMemGfxThread)();
        m_PlaybackLists[i] = nullptr;
    }
    m_ProgramRequests = CreateAtomicQueue();
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    JoinThread();
    if (m_Device != nullptr)
    {
        SetRealGfxDeviceThreadOwnership();
        if (GetUncheckedRealGfxDevice() == m_Device)
            DestroyRealGfxDevice();
        else
            delete m_Device;
        m_Device = nullptr;
    }
    for (int i = 0; i < m_MaxPlaybackDepth; ++i)
        OMBRA_DELETE(m_PlaybackStreams[i], kMemGfxThread);
    OMBRA_FREE(kMemGfxThread, m_PlaybackStreams);
    OMBRA_FREE(kMemGfxThread, m_PlaybackLists);
    ProcessProgramRequests();
    DestroyAtomicQueue(m_ProgramRequests);
}

GfxDevice* GfxDeviceWorker::Start(GfxDeviceRenderer renderer, bool threaded)
{
    GfxDevice* device = CreateRealGfxDevice(renderer);
    if (device == nullptr)
        return nullptr;
    m_Device = device;
    SetRealGfxDevice(device);
    if (threaded)
    {
        m_Thread = OMBRA_NEW(Thread, kMemGfxThread)();
        m_Thread->SetTempAllocatorSize(256 * 1024);
        m_Thread->SetName("OmbraGfxDeviceWorker");
        device->ReleaseThreadOwnership();
        m_Thread->Run(GfxDeviceWorkerThreadMain, this, 0, GetThreadProcessorMask());
        m_Thread->SetPriority(static_cast<ThreadPriority>(GetThreadPriority()));
    }
    return device;
}

void GfxDeviceWorker::JoinThread()
{
    if (m_Thread == nullptr)
        return;
    m_Thread->WaitForExit(true);
    OMBRA_DELETE(m_Thread, kMemGfxThread);
    m_Thread = nullptr;
}

void* GfxDeviceWorkerThreadMain(void* userData)
{
    auto* worker = static_cast<GfxDeviceWorker*>(userData);
    ScopedThreadRole role(ThreadRole::Render);
    worker->m_Device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    if (worker->m_Device->IsThreadable())
        static_cast<GfxThreadableDevice*>(worker->m_Device)->NotifyRenderThreadBinding(true);
    worker->Run();
    return nullptr;
}

void GfxDeviceWorker::ReportUnhandledCommand(int lastCommand, int command)
{
    ErrorStringFormat("Gfx command not handled: %d (Last command: %d)", command, lastCommand);
}

void GfxDeviceWorker::Run()
{
    const bool fromRing = m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded;
    const std::uint32_t ringSize = m_MainStream->GetBufferSize();
    std::uint32_t releasedAt = m_MainStream->GetReadPosition();
    int count = 0;
    while (!m_Quit && !HasStopped())
    {
        RunCommand(*m_CurrentStream);
        if (!fromRing)
            continue;
        // Consumed space goes back every 128 commands, and sooner when a
        // quarter of the ring has been read: a small ring would otherwise
        // fill with space the writer waits for.
        const std::uint32_t position = m_MainStream->GetReadPosition();
        const std::uint32_t used = position >= releasedAt ? position - releasedAt : position + ringSize - releasedAt;
        if (++count == kReleaseInterval || used > ringSize / 4)
        {
            m_CurrentStream->ReadReleaseData();
            count = 0;
            releasedAt = position;
        }
    }
    if (HasStopped() && m_Thread != nullptr)
        Drain();
}

void GfxDeviceWorker::Stop(int command)
{
    ReportUnhandledCommand(m_LastCommand, command);
    while (m_PlaybackDepth > 0)
        PopDisplayList();
    m_Stopped.store(true, std::memory_order_seq_cst);
    ProcessProgramRequests();
    m_AckSemaphore.Signal();
    m_PresentSemaphore.Signal();
    m_FenceSemaphore.Signal();
}

void GfxDeviceWorker::Drain()
{
    // Nothing more is executed: the ring is consumed word by word so that the
    // main thread never blocks on it, and program requests are answered
    // with null.
    while (!m_EndDrain.load(std::memory_order_acquire))
    {
        if (m_MainStream->GetReadPointer(4, 4) == nullptr)
            break;
        m_MainStream->ReadReleaseData();
        ProcessProgramRequests();
    }
}

void GfxDeviceWorker::EndDrain()
{
    m_EndDrain.store(true, std::memory_order_release);
}

void GfxDeviceWorker::CopyStatsSnapshot(GfxDeviceStats& out)
{
    std::lock_guard<std::mutex> lock(m_StatsMutex);
    out.CopyAllFrom(m_StatsSnapshot);
}

void GfxDeviceWorker::PushProgramRequest(GpuProgramRequest* request)
{
    AtomicQueueNode* node = AllocateAtomicQueueNode();
    node->SetData(0, request);
    m_ProgramRequests->Enqueue(node);
}

void GfxDeviceWorker::ProcessProgramRequests()
{
    while (AtomicQueueNode* node = m_ProgramRequests->Dequeue())
    {
        auto* request = static_cast<GpuProgramRequest*>(node->Data(0));
        GpuProgram* program = nullptr;
        if (!HasStopped() && m_Device != nullptr)
            program = m_Device->CreateGpuProgram(request->programType, request->source.data(), request->source.size(),
                                                 *request->createInfo);
        *request->result = program;
        request->done->Signal();
        FreeAtomicQueueNode(node);
    }
}

void GfxDeviceWorker::CallDisplayListNow(ThreadedDisplayList& list)
{
    if (m_PlaybackDepth >= m_MaxPlaybackDepth)
    {
        ErrorStringFormat("Display lists nest deeper than %d levels; the call is not played", m_MaxPlaybackDepth);
        return;
    }
    list.AddRef();
    const int outer = m_PlaybackDepth;
    m_PlaybackLists[m_PlaybackDepth] = &list;
    ThreadedStreamBuffer* stream = m_PlaybackStreams[m_PlaybackDepth];
    stream->CreateReadOnly(list.GetCommandData(), static_cast<std::uint32_t>(list.GetCommands().size()));
    m_CurrentStream = stream;
    ++m_PlaybackDepth;
    while (m_PlaybackDepth > outer && !HasStopped())
        RunCommand(*m_CurrentStream);
    if (HasStopped())
        m_Stopped.store(false, std::memory_order_release);  // without a render thread the client goes on
}

void GfxDeviceWorker::PopDisplayList()
{
    --m_PlaybackDepth;
    ThreadedDisplayList* list = m_PlaybackLists[m_PlaybackDepth];
    m_PlaybackLists[m_PlaybackDepth] = nullptr;
    m_PlaybackStreams[m_PlaybackDepth]->Destroy();
    if (list != nullptr)
        ReleaseSharedObject(list, kMemGfxDevice);
    m_CurrentStream = m_PlaybackDepth > 0 ? m_PlaybackStreams[m_PlaybackDepth - 1] : m_MainStream;
    if (m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded)
        m_CurrentStream->ReadReleaseData();
}

const std::uint8_t* GfxDeviceWorker::ReadStreamed(GfxCommandReader& reader, std::uint64_t length)
{
    // The command's items before the block are handed back first: the
    // writer may need the whole ring for the chunks.
    if (m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded)
        reader.Release();
    m_ScratchData.resize_uninitialized(static_cast<std::size_t>(length));
    if (!reader.Streamed(m_ScratchData.data(), static_cast<std::uint32_t>(length)))
        return nullptr;
    return m_ScratchData.data();
}

const std::uint8_t* GfxDeviceWorker::ReadBufferContents(GfxCommandReader& reader, std::uint64_t length,
                                                        bool byReference)
{
    if (byReference)
    {
        const auto* address = reader.Address<const std::uint8_t>();
        if (m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded)
            reader.Release();
        return address;
    }
    if (length > 0xFFFFFFFFull)
        length = 0;
    if (length != 0 && m_PlaybackDepth == 0)
        return ReadStreamed(reader, length);
    if (m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded)
        reader.Release();
    return reader.Bytes(static_cast<std::size_t>(length));
}

void GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    GfxCommandReader reader(stream);
    const std::uint32_t id = reader.Id();
    if (reader.HasFailed())
        return Stop(0);
    if (!IsGfxCommandId(id) || !ExecuteCommand(id, reader))
        return Stop(static_cast<int>(id));
    if (reader.HasFailed())
        return Stop(static_cast<int>(id));
    m_LastCommand = static_cast<std::int32_t>(id);
}

bool GfxDeviceWorker::ExecuteCommand(std::uint32_t id, GfxCommandReader& reader)
{
    if (id <= kGfxCmdSetConstantBufferData)
        return ExecuteStateCommand(id, reader);
    if (id <= kGfxCmdCopyTextureRegion || (id >= kGfxCmdCreateBuffer && id <= kGfxCmdDrawBuffersIndirect) ||
        (id >= kGfxCmdAllocRenderSurface && id <= kGfxCmdDeallocRenderSurface))
        return ExecuteResourceCommand(id, reader);
    if (id >= kGfxCmdSetComputeBufferData && id <= kGfxCmdDrawIndexedNullGeometryIndirect)
        return ExecuteComputeCommand(id, reader);
    return ExecuteFrameCommand(id, reader);
}

bool GfxDeviceWorker::ExecuteStateCommand(std::uint32_t id, GfxCommandReader& reader)
{
    GfxDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmdInvalidateState: device.InvalidateState(); return true;
    case kGfxCmdSetMaxBufferedFrames: device.SetMaxBufferedFrames(reader.I32()); return true;
    case kGfxCmdClear: {
        const GfxClearRecord record = reader.Record<GfxClearRecord>();
        device.Clear(record.flags, ColorRGBAf(record.color[0], record.color[1], record.color[2], record.color[3]),
                     record.depth, record.stencil);
        reader.Release();
        return true;
    }
    case kGfxCmdSetUserBackfaceMode: device.SetUserBackfaceMode(reader.Bool()); return true;
    case kGfxCmdSetForceCullMode: device.SetForceCullMode(reader.I32()); return true;
    case kGfxCmdSetInvertProjectionMatrix: device.SetInvertProjectionMatrix(reader.Bool()); return true;
    case kGfxCmdBlendBarrier: device.BlendBarrier(); return true;
    case kGfxCmdCreateBlendState: {
        auto* record = reader.Address<ClientBlendState>();
        if (record != nullptr)
            record->real.store(device.CreateBlendState(record->sourceState), std::memory_order_release);
        reader.Release();
        return true;
    }
    case kGfxCmdCreateDepthState: {
        auto* record = reader.Address<ClientDepthState>();
        if (record != nullptr)
            record->real.store(device.CreateDepthState(record->sourceState), std::memory_order_release);
        reader.Release();
        return true;
    }
    case kGfxCmdCreateStencilState: {
        auto* record = reader.Address<ClientStencilState>();
        if (record != nullptr)
            record->real.store(device.CreateStencilState(record->sourceState), std::memory_order_release);
        reader.Release();
        return true;
    }
    case kGfxCmdCreateRasterState: {
        auto* record = reader.Address<ClientRasterState>();
        if (record != nullptr)
            record->real.store(device.CreateRasterState(record->sourceState), std::memory_order_release);
        reader.Release();
        return true;
    }
    case kGfxCmdSetBlendState: device.SetBlendState(RealState(reader.Address<const DeviceBlendState>())); return true;
    case kGfxCmdSetDepthState: device.SetDepthState(RealState(reader.Address<const DeviceDepthState>())); return true;
    case kGfxCmdSetStencilState: {
        const DeviceStencilState* state = RealState(reader.Address<const DeviceStencilState>());
        device.SetStencilState(state, reader.I32());
        return true;
    }
    case kGfxCmdSetRasterState:
        device.SetRasterState(RealState(reader.Address<const DeviceRasterState>()));
        return true;
    case kGfxCmdSetSRGBWrite: device.SetSRGBWrite(reader.Bool()); return true;
    case kGfxCmdSetWorldMatrix: device.SetWorldMatrix(reader.Record<Matrix4x4f>()); return true;
    case kGfxCmdSetViewMatrix: device.SetViewMatrix(reader.Record<Matrix4x4f>()); return true;
    case kGfxCmdSetProjectionMatrix: device.SetProjectionMatrix(reader.Record<Matrix4x4f>()); return true;
    case kGfxCmdUpdateViewProjectionMatrix: device.UpdateViewProjectionMatrix(); return true;
    case kGfxCmdSetOddNegativeScale: device.SetOddNegativeScale(reader.Bool()); return true;
    case kGfxCmdSetViewport: device.SetViewport(reader.Record<RectInt>()); return true;
    case kGfxCmdSetScissorRect: device.SetScissorRect(reader.Record<RectInt>()); return true;
    case kGfxCmdDisableScissor: device.DisableScissor(); return true;
    case kGfxCmdSetTextures: {
        const auto stage = static_cast<ShaderStage>(reader.I32());
        const std::int32_t count = std::max(reader.I32(), 0);
        const auto* bindings = reinterpret_cast<const GfxTextureBinding*>(
            reader.Bytes(sizeof(GfxTextureBinding) * static_cast<std::size_t>(count)));
        if (!reader.HasFailed())
            device.SetTextures(stage, count, bindings);
        return true;
    }
    case kGfxCmdSetTextureParams: {
        const GfxTextureParamsRecord r = reader.Record<GfxTextureParamsRecord>();
        device.SetTextureParams(r.texture, r.dimension, r.filterMode, r.wrapMode, r.anisoLevel, r.mipBias,
                                r.hasMipMap != 0, r.colorSpace, r.compareMode);
        reader.Release();
        return true;
    }
    case kGfxCmdSetShaderPropertiesCopied: {
        const std::uint64_t size = reader.U64();
        const std::uint8_t* block = reader.Bytes(static_cast<std::size_t>(size));
        ShaderPropertySheet sheet(kMemTempAlloc);
        if (block != nullptr && sheet.AttachSerialized(block, static_cast<std::size_t>(size)))
            device.SetShaderPropertiesCopied(sheet);
        return true;
    }
    case kGfxCmdSetShaderPropertiesShared: {
        auto* sheet = reader.Address<ShaderPropertySheet>();
        if (sheet != nullptr)
        {
            device.SetShaderPropertiesShared(*sheet);
            ReleaseSharedObject(sheet, sheet->GetMemoryLabel());
        }
        return true;
    }
    case kGfxCmdSetShaders: {
        struct
        {
            GpuProgram* programs[kShaderStageCount];
            const GpuProgramParameters* layouts[kShaderStageCount];
        } record = reader.Record<decltype(record)>();
        const std::uint8_t* blocks[kShaderStageCount] = {};
        for (int stage = 0; stage < kShaderStageCount; ++stage)
            if (record.programs[stage] != nullptr)
            {
                const std::int32_t length = std::max(reader.I32(), 0);
                blocks[stage] = reader.Bytes(static_cast<std::size_t>(length));
            }
        if (reader.HasFailed())
            return true;
        if (device.IsThreadable())
            static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(record.programs, record.layouts, blocks);
        device.ClearMatrixChangeBits();
        return true;
    }
    case kGfxCmdDestroySubProgram: device.DestroySubProgram(reader.Address<void>()); return true;
    case kGfxCmdSetConstantBufferData: {
        struct
        {
            std::int32_t bufferID;
            std::uint32_t padding;
            std::uint64_t size;
            std::uint8_t hasData, padding2[7];
        } record = reader.Record<decltype(record)>();
        const std::uint8_t* data = record.hasData != 0 ? reader.Bytes(static_cast<std::size_t>(record.size)) : nullptr;
        device.SetConstantBufferData(record.bufferID, static_cast<std::size_t>(record.size), data);
        reader.Release();
        return true;
    }
    default: return false;
    }
}

bool GfxDeviceWorker::ExecuteResourceCommand(std::uint32_t id, GfxCommandReader& reader)
{
    GfxDevice& device = *m_Device;
    const bool ring = m_CurrentStream->GetMode() == ThreadedStreamBuffer::kModeThreaded;
    switch (id)
    {
    case kGfxCmdEndAllGeometryJobs:
        device.EndAllGeometryJobs();
        reader.Release();
        return true;
    case kGfxCmdEndGeometryJob: {
        const std::uint32_t index = reader.Word();
        std::lock_guard<std::recursive_mutex> lock(device.m_GeometryJobMutex);
        device.EndGeometryJobContext(index);
        return true;
    }
    case kGfxCmdScheduleGeometryJobs: {
        auto function = reinterpret_cast<GeometryJobFunc>(reader.U64());
        const std::int32_t count = std::max(reader.I32(), 0);
        if (count != 0)
            reader.Align8();
        const std::uint8_t* bytes = reader.Bytes(sizeof(GeometryJobInstruction) * static_cast<std::size_t>(count));
        if (bytes == nullptr && count != 0)
            return true;
        std::vector<GeometryJobInstruction> jobs(static_cast<std::size_t>(count));
        if (count != 0)
            std::memcpy(jobs.data(), bytes, jobs.size() * sizeof(GeometryJobInstruction));
        for (GeometryJobInstruction& job : jobs)
        {
            job.vertexBuffer = RealBufferOf(job.vertexBuffer);
            job.indexBuffer = RealBufferOf(job.indexBuffer);
        }
        device.ScheduleGeometryJobs(function, jobs.data(), count);
        reader.Release();
        return true;
    }
    case kGfxCmdScheduleDynamicGeometryJobs: {
        auto function = reinterpret_cast<DynamicGeometryJobFunc>(reader.U64());
        auto combine = reinterpret_cast<DynamicGeometryCombineFunc>(reader.U64());
        auto fence = reinterpret_cast<DynamicGeometryFenceFunc>(reader.U64());
        const std::int32_t count = reader.I32();
        void* jobData = reader.Address<void>();
        auto* jobs = reader.Address<DynamicGeometryJobDescription>();
        const auto topology = static_cast<GfxPrimitiveType>(reader.I32());
        DynamicVBOChunk chunk = reader.Record<DynamicVBOChunk>();
        device.ScheduleDynamicGeometryJobs(function, combine, fence, jobData, jobs, count, topology, &chunk);
        reader.Release();
        return true;
    }
    case kGfxCmdBeginDynamicBatch: {
        struct
        {
            std::uint32_t channels, availableChannels, stride, padding;
            VertexDeclaration* declaration;
            std::uint64_t vertexCapacity, indexCapacity;
            std::int32_t topology, padding2;
        } record = reader.Record<decltype(record)>();
        device.BeginDynamicBatch(
            record.channels, record.availableChannels, record.stride, RealDeclarationOf(record.declaration, device),
            static_cast<std::size_t>(record.vertexCapacity), static_cast<std::size_t>(record.indexCapacity),
            static_cast<GfxPrimitiveType>(record.topology));
        return true;
    }
    case kGfxCmdDynamicBatchMesh: {
        struct
        {
            Matrix4x4f matrix;
            DynamicBatchVertexData vertices;
            std::uint32_t firstVertex, vertexCount;
            const std::uint16_t* indices;
            std::uint32_t indexCount, meshFlags;
            std::int32_t topology, padding;
        } record = reader.Record<decltype(record)>();
        device.DynamicBatchMesh(record.matrix, record.vertices, record.firstVertex, record.vertexCount, record.indices,
                                record.indexCount, record.meshFlags, static_cast<GfxPrimitiveType>(record.topology));
        reader.Release();
        return true;
    }
    case kGfxCmdEndDynamicBatch:
        device.EndDynamicBatch(reader.I32());
        reader.Release();
        return true;
    case kGfxCmdCountSetPassCall: device.CountSetPassCall(); return true;
    case kGfxCmdReleaseSharedData:
        if (auto* object = reader.Address<LabelledSharedObject>())
            ReleaseSharedObject(object, object->GetMemoryLabel());
        return true;
    case kGfxCmdReleaseSharedTextureData:
        if (auto* object = reader.Address<SharedObject>())
            ReleaseSharedObject(object, kMemTexture);
        return true;
    case kGfxCmdReleaseSharedTempJobData:
        if (auto* object = reader.Address<SharedObject>())
            ReleaseSharedObject(object, kMemTempJobAlloc);
        return true;
    case kGfxCmdCreateGPUSkinPoseBuffer:
        if (auto* proxy = reader.Address<ThreadedGPUSkinPoseBuffer>())
            proxy->real.store(device.CreateGPUSkinPoseBuffer(), std::memory_order_release);
        return true;
    case kGfxCmdDeleteGPUSkinPoseBuffer:
        if (auto* proxy = reader.Address<ThreadedGPUSkinPoseBuffer>())
        {
            if (GPUSkinPoseBuffer* real = proxy->real.load(std::memory_order_acquire))
                device.DeleteGPUSkinPoseBuffer(real);
            OMBRA_DELETE(proxy, kMemGfxThread);
        }
        return true;
    case kGfxCmdUpdateSkinPoseBuffer: {
        GPUSkinPoseBuffer* pose = RealPose(reader.Address<GPUSkinPoseBuffer>());
        device.UpdateSkinPoseBuffer(pose, reader.Address<const GPUSkinBoneData>());
        return true;
    }
    case kGfxCmdSkinOnGPU: {
        struct
        {
            GPUSkinSourceDesc source;
            GfxBuffer* skinBuffer;
            GPUSkinPoseBuffer* poseBuffer;
            GfxBuffer* destination;
            std::int32_t vertexCount, bonesPerVertex, flags;
            std::uint8_t lastThisFrame, padding[3];
        } record = reader.Record<decltype(record)>();
        GPUSkinSourceDesc source = record.source;
        source.sourceBuffer = RealBufferOf(source.sourceBuffer);
        device.SkinOnGPU(source, RealBufferOf(record.skinBuffer), RealPose(record.poseBuffer),
                         RealBufferOf(record.destination), record.vertexCount, record.bonesPerVertex, record.flags,
                         record.lastThisFrame != 0);
        reader.Release();
        return true;
    }
    case kGfxCmdCreateColorSurfacePlatform:
    case kGfxCmdCreateDepthSurfacePlatform: {
        auto* record = reader.Address<ClientRenderSurface>();
        const std::int32_t format = reader.I32();
        const RenderSurfaceBase description = reader.Record<RenderSurfaceBase>();
        RenderSurfaceBase* real = RealSurfaceOf(record);
        if (real != nullptr)
        {
            *real = description;
            const bool created = id == kGfxCmdCreateColorSurfacePlatform
                                     ? device.CreateColorSurfacePlatform(real, format)
                                     : device.CreateDepthSurfacePlatform(real, format);
            if (!created)
            {
                real->flags |= kSurfaceCreateFailed;
                std::atomic_ref<std::int32_t>(record->flags).fetch_or(kSurfaceCreateFailed);
            }
        }
        reader.Release();
        return true;
    }
    case kGfxCmdAliasRenderSurfacePlatform: {
        auto* record = reader.Address<ClientRenderSurface>();
        const TextureID texture = reader.Word();
        const RenderSurfaceBase description = reader.Record<RenderSurfaceBase>();
        if (RenderSurfaceBase* real = RealSurfaceOf(record))
        {
            *real = description;
            device.AliasRenderSurfacePlatform(real, texture);
        }
        reader.Release();
        return true;
    }
    case kGfxCmdDestroyRenderSurfacePlatform:
        device.DestroyRenderSurfacePlatform(RealSurfaceOf(reader.Address<RenderSurfaceBase>()));
        reader.Release();
        return true;
    case kGfxCmdDiscardContents: {
        RenderSurfaceHandle real = RealHandle(reader.Address<RenderSurfaceBase>());
        device.DiscardContents(real);
        reader.Release();
        return true;
    }
    case kGfxCmdSetRenderTargets: {
        RenderTargetSetup setup = reader.Record<RenderTargetSetup>();
        setup.colorCount = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
        for (int i = 0; i < setup.colorCount; ++i)
        {
            RenderSurfaceBase* real = RealSurfaceOf(setup.color[i]);
            setup.color[i] = real != nullptr ? real : device.GetBackBufferColorSurface().object;
        }
        RenderSurfaceBase* depth = RealSurfaceOf(setup.depth);
        setup.depth = depth != nullptr ? depth : device.GetBackBufferDepthSurface().object;
        device.SetRenderTargets(setup);
        reader.Release();
        return true;
    }
    case kGfxCmdResolveColorSurface: {
        RenderSurfaceHandle source = RealHandle(reader.Address<RenderSurfaceBase>());
        RenderSurfaceHandle destination = RealHandle(reader.Address<RenderSurfaceBase>());
        device.ResolveColorSurface(source, destination);
        reader.Release();
        return true;
    }
    case kGfxCmdResolveDepthIntoTexture: {
        RenderSurfaceHandle color = RealHandle(reader.Address<RenderSurfaceBase>());
        RenderSurfaceHandle depth = RealHandle(reader.Address<RenderSurfaceBase>());
        device.ResolveDepthIntoTexture(color, depth);
        reader.Release();
        return true;
    }
    case kGfxCmdSetBackBufferColorDepthSurface: {
        RenderSurfaceBase* color = RealSurfaceOf(reader.Address<RenderSurfaceBase>());
        RenderSurfaceBase* depth = RealSurfaceOf(reader.Address<RenderSurfaceBase>());
        device.SetBackBufferColorDepthSurface(color, depth);
        return true;
    }
    case kGfxCmdSetRenderSurfaceMSAAMode: {
        RenderSurfaceBase* surface = RealSurfaceOf(reader.Address<RenderSurfaceBase>());
        const std::int32_t mode = reader.I32();
        reader.Word();
        device.SetRenderSurfaceMSAAMode(surface, mode);
        reader.Release();
        return true;
    }
    case kGfxCmdGenerateRenderSurfaceMips:
        device.GenerateRenderSurfaceMips(RealHandle(reader.Address<RenderSurfaceBase>()));
        reader.Release();
        return true;
    case kGfxCmdRegisterNativeTexture: {
        const TextureID texture = reader.Word();
        reader.Word();
        const std::uint64_t native = reader.U64();
        const std::int32_t dimension = reader.I32();
        reader.Word();
        device.RegisterNativeTexture(texture, static_cast<std::intptr_t>(native), dimension);
        return true;
    }
    case kGfxCmdUnregisterNativeTexture: device.UnregisterNativeTexture(reader.Word()); return true;
    case kGfxCmdUploadTexture2D: {
        struct
        {
            TextureID texture;
            std::int32_t dimension, dataSize, width, height, format, mipCount;
            std::uint32_t uploadFlags;
            std::int32_t lightmapFormat, colorSpace;
        } r = reader.Record<decltype(r)>();
        const std::uint8_t* data =
            ReadBufferContents(reader, static_cast<std::uint32_t>(std::max(r.dataSize, 0)), (r.uploadFlags & 1) != 0);
        if (!reader.HasFailed())
            device.UploadTexture2D(r.texture, r.dimension, data, r.dataSize, r.width, r.height, r.format, r.mipCount,
                                   r.uploadFlags, r.lightmapFormat, r.colorSpace);
        reader.Release();
        m_ScratchData.clear_dealloc();
        return true;
    }
    case kGfxCmdUploadTextureSubData2D: {
        struct
        {
            TextureID texture;
            std::int32_t dataSize, mip, x, y, width, height, format, colorSpace;
        } r = reader.Record<decltype(r)>();
        const std::uint8_t* data =
            ReadBufferContents(reader, static_cast<std::uint32_t>(std::max(r.dataSize, 0)), false);
        if (!reader.HasFailed())
            device.UploadTextureSubData2D(r.texture, data, r.dataSize, r.mip, r.x, r.y, r.width, r.height, r.format,
                                          r.colorSpace);
        reader.Release();
        m_ScratchData.clear_dealloc();
        return true;
    }
    case kGfxCmdUploadTextureCube: {
        struct
        {
            TextureID texture;
            std::int32_t dataSize, faceDataSize, size, format, mipCount;
            std::uint32_t uploadFlags;
            std::int32_t colorSpace;
        } r = reader.Record<decltype(r)>();
        const std::uint8_t* data =
            ReadBufferContents(reader, static_cast<std::uint32_t>(std::max(r.dataSize, 0)), (r.uploadFlags & 1) != 0);
        if (!reader.HasFailed())
            device.UploadTextureCube(r.texture, data, r.dataSize, r.faceDataSize, r.size, r.format, r.mipCount,
                                     r.uploadFlags, r.colorSpace);
        reader.Release();
        m_ScratchData.clear_dealloc();
        return true;
    }
    case kGfxCmdUploadTexture3D: {
        struct
        {
            TextureID texture;
            std::int32_t dataSize, width, height, depth, format, mipCount;
            std::uint32_t uploadFlags;
        } r = reader.Record<decltype(r)>();
        const std::uint8_t* data =
            ReadBufferContents(reader, static_cast<std::uint32_t>(std::max(r.dataSize, 0)), (r.uploadFlags & 1) != 0);
        if (!reader.HasFailed())
            device.UploadTexture3D(r.texture, data, r.dataSize, r.width, r.height, r.depth, r.format, r.mipCount,
                                   r.uploadFlags);
        reader.Release();
        m_ScratchData.clear_dealloc();
        return true;
    }
    case kGfxCmdUploadTexture2DArray: {
        struct
        {
            TextureID texture;
            std::uint32_t padding;
            std::uint64_t elementSize;
            std::int32_t width, height, depth, format, mipCount;
            std::uint32_t uploadFlags;
            std::int32_t colorSpace, padding2;
        } r = reader.Record<decltype(r)>();
        const std::uint64_t total = r.elementSize * static_cast<std::uint64_t>(std::max(r.depth, 0));
        const std::uint8_t* data = ReadBufferContents(reader, total, (r.uploadFlags & 1) != 0);
        if (!reader.HasFailed())
            device.UploadTexture2DArray(r.texture, data, r.elementSize, r.width, r.height, r.depth, r.format,
                                        r.mipCount, r.uploadFlags, r.colorSpace);
        reader.Release();
        m_ScratchData.clear_dealloc();
        return true;
    }
    case kGfxCmdUploadTextureCubeArray: {
        struct
        {
            TextureID texture;
            std::uint32_t padding;
            std::uint64_t faceSize;
            std::int32_t size, cubeCount, format, mipCount;
            std::uint32_t uploadFlags;
            std::int32_t colorSpace;
        } r = reader.Record<decltype(r)>();
        const std::uint64_t total = r.faceSize * static_cast<std::uint64_t>(std::max(r.cubeCount, 0)) * 6;
        const std::uint8_t* data = ReadBufferContents(reader, total, (r.uploadFlags & 1) != 0);
        if (!reader.HasFailed())
            device.UploadTextureCubeArray(r.texture, data, r.faceSize, r.size, r.cubeCount, r.format, r.mipCount,
                                          r.uploadFlags, r.colorSpace);
        reader.Release();
        m_ScratchData.clear_dealloc();
        return true;
    }
    case kGfxCmdDeleteTexture:
        device.DeleteTexture(reader.Word());
        reader.Release();
        return true;
    case kGfxCmdAllocateTextureStorage: {
        struct
        {
            std::int32_t values[6];
            TextureStorageSize* answer;
        } r = reader.Record<decltype(r)>();
        const TextureStorageSize size = device.AllocateTextureStorage(
            static_cast<TextureID>(r.values[0]), r.values[1], r.values[2], r.values[3], r.values[4], r.values[5]);
        if (r.answer != nullptr)
            *r.answer = size;
        reader.Release();
        if (ring)
            m_AckSemaphore.Signal();
        return true;
    }
    case kGfxCmdUpdateTextureStorageRegion: {
        struct
        {
            TextureID texture;
            std::int32_t x, y, mip, dataSize;
            std::uint32_t flags;
        } r = reader.Record<decltype(r)>();
        const std::uint8_t* data =
            r.dataSize > 0 ? ReadBufferContents(reader, static_cast<std::uint32_t>(r.dataSize), false) : nullptr;
        if (!reader.HasFailed())
            device.UpdateTextureStorageRegion(r.texture, r.x, r.y, r.mip, data, r.dataSize, r.flags);
        reader.Release();
        m_ScratchData.clear_dealloc();
        return true;
    }
    case kGfxCmdCopyTexture: {
        const TextureID source = reader.Word();
        device.CopyTexture(source, reader.Word());
        reader.Release();
        return true;
    }
    case kGfxCmdCopyTextureElement: {
        std::int32_t v[8];
        for (std::int32_t& value : v)
            value = reader.I32();
        device.CopyTextureElement(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        reader.Release();
        return true;
    }
    case kGfxCmdCopyTextureRegion: {
        std::int32_t v[14];
        for (std::int32_t& value : v)
            value = reader.I32();
        device.CopyTextureRegion(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                                 v[13]);
        reader.Release();
        return true;
    }
    case kGfxCmdCreateBuffer: {
        auto* proxy = reader.Address<ThreadedBuffer>();
        const bool hasData = reader.Bool();
        const std::uint32_t flags = reader.Word();
        if (proxy == nullptr)
            return true;
        const std::uint8_t* data =
            hasData ? ReadBufferContents(reader, proxy->GetDesc().size, (flags & kGfxBufferByReference) != 0) : nullptr;
        if (reader.HasFailed())
            return true;
        proxy->real.store(device.CreateBuffer(proxy->GetDesc(), data, flags), std::memory_order_release);
        return true;
    }
    case kGfxCmdDeleteBuffer: {
        auto* proxy = reader.Address<ThreadedBuffer>();
        const std::uint32_t flags = reader.Word();
        if (proxy == nullptr)
            return true;
        device.DeleteBuffer(proxy->real.load(std::memory_order_acquire), flags);
        if (proxy->stagingData != nullptr)
            OMBRA_FREE(kMemGfxThread, proxy->stagingData);
        OMBRA_DELETE(proxy, kMemGfxThread);
        return true;
    }
    case kGfxCmdUpdateBuffer: {
        struct
        {
            ThreadedBuffer* buffer;
            std::uint32_t flags;
            std::uint8_t hasData, padding[3];
        } r = reader.Record<decltype(r)>();
        if (r.buffer == nullptr)
            return true;
        const std::uint8_t* data = r.hasData != 0 ? ReadBufferContents(reader, r.buffer->GetDesc().size,
                                                                       (r.flags & kGfxBufferByReference) != 0)
                                                  : nullptr;
        if (!reader.HasFailed())
            device.UpdateBuffer(r.buffer->real.load(std::memory_order_acquire), data, r.flags);
        return true;
    }
    case kGfxCmdEndBufferWrite: {
        struct
        {
            ThreadedBuffer* buffer;
            std::uint64_t offset;
            std::uint64_t size;
        } r = reader.Record<decltype(r)>();
        const std::uint8_t* data = ReadBufferContents(reader, r.size, false);
        GfxBuffer* real = RealBufferOf(r.buffer);
        if (reader.HasFailed() || real == nullptr)
            return true;
        const std::uint64_t size = real->GetDesc().size;
        if (r.offset > size || r.size > size || r.offset + r.size > size)
        {
            ErrorStringFormat("Illegal offset/size in BeginBufferWrite()");
            return true;
        }
        if (void* mapped =
                device.BeginBufferWrite(real, static_cast<std::size_t>(r.offset), static_cast<std::size_t>(r.size)))
            std::memcpy(mapped, data, static_cast<std::size_t>(r.size));
        device.EndBufferWrite(real, static_cast<std::size_t>(r.size));
        return true;
    }
    case kGfxCmdDrawBuffers:
    case kGfxCmdDrawBuffersIndirect: {
        GfxBuffer* indexBuffer = nullptr;
        VertexDeclaration* declaration = nullptr;
        std::int32_t streamCount = 0, rangeCount = 0, flags = 0, topology = 0, argsOffset = 0;
        std::uint32_t argsBuffer = 0;
        if (id == kGfxCmdDrawBuffers)
        {
            indexBuffer = reader.Address<GfxBuffer>();
            streamCount = reader.I32();
            rangeCount = reader.I32();
            declaration = reader.Address<VertexDeclaration>();
            flags = reader.I32();
            reader.Word();
        }
        else
        {
            indexBuffer = reader.Address<GfxBuffer>();
            streamCount = reader.I32();
            reader.Word();
            declaration = reader.Address<VertexDeclaration>();
            topology = reader.I32();
            argsBuffer = reader.Word();
            argsOffset = reader.I32();
            flags = reader.I32();
        }
        streamCount = std::clamp(streamCount, 0, 16);
        rangeCount = std::max(rangeCount, 0);
        VertexStreamSource streams[16];
        if (streamCount != 0)
        {
            reader.Align8();
            const std::uint8_t* bytes =
                reader.Bytes(sizeof(VertexStreamSource) * static_cast<std::size_t>(streamCount));
            if (bytes != nullptr)
                std::memcpy(streams, bytes, sizeof(VertexStreamSource) * static_cast<std::size_t>(streamCount));
        }
        for (int i = 0; i < streamCount; ++i)
            streams[i].buffer = RealBufferOf(streams[i].buffer);
        const DrawBuffersRange* ranges = nullptr;
        if (id == kGfxCmdDrawBuffers)
            ranges = reinterpret_cast<const DrawBuffersRange*>(
                reader.Bytes(sizeof(DrawBuffersRange) * static_cast<std::size_t>(rangeCount)));
        if (reader.HasFailed())
            return true;
        if (id == kGfxCmdDrawBuffers)
            device.DrawBuffers(RealBufferOf(indexBuffer), streams, streamCount, ranges, rangeCount,
                               RealDeclarationOf(declaration, device), flags);
        else
            device.DrawBuffersIndirect(RealBufferOf(indexBuffer), streams, streamCount,
                                       RealDeclarationOf(declaration, device), static_cast<GfxPrimitiveType>(topology),
                                       argsBuffer, argsOffset, flags);
        reader.Release();
        return true;
    }
    case kGfxCmdAllocRenderSurface: {
        auto* record = reader.Address<ClientRenderSurface>();
        const bool color = reader.Bool();
        if (record != nullptr)
            record->real.store(device.AllocRenderSurface(color), std::memory_order_release);
        reader.Release();
        return true;
    }
    case kGfxCmdCopyRenderSurfaceDesc: {
        RenderSurfaceBase* destination = RealSurfaceOf(reader.Address<RenderSurfaceBase>());
        RenderSurfaceBase* source = RealSurfaceOf(reader.Address<RenderSurfaceBase>());
        device.CopyRenderSurfaceDesc(destination, source);
        reader.Release();
        return true;
    }
    case kGfxCmdDeallocRenderSurface:
        if (auto* record = reader.Address<RenderSurfaceBase>())
        {
            device.DeallocRenderSurface(RealSurfaceOf(record));
            FreeSurfaceRecord(record);
        }
        reader.Release();
        return true;
    default: return false;
    }
}

bool GfxDeviceWorker::ExecuteFrameCommand(std::uint32_t id, GfxCommandReader& reader)
{
    GfxDevice& device = *m_Device;
    const bool ring = m_Thread != nullptr;
    switch (id)
    {
    case kGfxCmdBeginFrame: device.BeginFrame(); return true;
    case kGfxCmdEndFrame: device.EndFrame(); return true;
    case kGfxCmdPresentFrame: {
        struct
        {
            std::uint8_t signal, padding[3];
            std::int32_t presentIndex;
            std::int32_t presentNumber;
        } r = reader.Record<decltype(r)>();
        if (r.presentIndex == -1)
            device.PresentFrame();
        else
            device.PresentFrameForDisplay(r.presentIndex);
        if (r.signal != 0)
            m_PresentSemaphore.Signal();
        reader.Release();
        return true;
    }
    case kGfxCmdFlush:
        device.Flush();
        reader.Release();
        return true;
    case kGfxCmdFinishRendering:
        device.FinishRendering();
        if (ring)
            m_AckSemaphore.Signal();
        return true;
    case kGfxCmdInsertCPUFence: {
        reader.Release();
        std::uint32_t fence = m_ReachedFence.load(std::memory_order_relaxed) + 1;
        if (fence == 0)
            fence = 1;
        m_ReachedFence.store(fence, std::memory_order_release);
        m_FenceSemaphore.Signal();
        return true;
    }
    case kGfxCmdImmediateVertex:
    case kGfxCmdImmediateNormal:
    case kGfxCmdImmediateTexCoordAll: {
        const float x = reader.F32(), y = reader.F32(), z = reader.F32();
        if (id == kGfxCmdImmediateVertex)
            device.ImmediateVertex(x, y, z);
        else if (id == kGfxCmdImmediateNormal)
            device.ImmediateNormal(x, y, z);
        else
            device.ImmediateTexCoordAll(x, y, z);
        reader.Release();
        return true;
    }
    case kGfxCmdImmediateColor: {
        const float r = reader.F32(), g = reader.F32(), b = reader.F32(), a = reader.F32();
        device.ImmediateColor(r, g, b, a);
        reader.Release();
        return true;
    }
    case kGfxCmdImmediateTexCoord: {
        const std::int32_t unit = reader.I32();
        const float x = reader.F32(), y = reader.F32(), z = reader.F32();
        device.ImmediateTexCoord(unit, x, y, z);
        reader.Release();
        return true;
    }
    case kGfxCmdImmediateBegin: {
        const auto topology = static_cast<GfxPrimitiveType>(reader.I32());
        device.ImmediateBegin(topology, reader.I32());
        return true;
    }
    case kGfxCmdImmediateEnd:
        device.ImmediateEnd();
        reader.Release();
        return true;
    case kGfxCmdReadbackImage: {
        struct
        {
            std::int32_t x, y, width, height;
            ImageReference* destination;
            bool* answer;
        } r = reader.Record<decltype(r)>();
        const bool answer = device.ReadbackImage(r.x, r.y, r.width, r.height, r.destination);
        if (r.answer != nullptr)
            *r.answer = answer;
        reader.Release();
        if (ring)
            m_AckSemaphore.Signal();
        return true;
    }
    case kGfxCmdReadPixelsIntoImage: {
        struct
        {
            ImageReference* image;
            std::int32_t x, y, width, height, destinationX, destinationY;
            bool* answer;
        } r = reader.Record<decltype(r)>();
        const bool answer =
            device.ReadPixelsIntoImage(r.image, r.x, r.y, r.width, r.height, r.destinationX, r.destinationY);
        if (r.answer != nullptr)
            *r.answer = answer;
        if (ring)
            m_AckSemaphore.Signal();
        return true;
    }
    case kGfxCmdGrabIntoTexture: {
        struct
        {
            RenderSurfaceBase* color;
            RenderSurfaceBase* depth;
            std::int32_t x, y, width, height;
        } r = reader.Record<decltype(r)>();
        device.GrabIntoTexture(RealHandle(r.color), RealHandle(r.depth), r.x, r.y, r.width, r.height);
        reader.Release();
        return true;
    }
    case kGfxCmdSetActiveContext: {
        void* context = reader.Address<void>();
        auto* color = reader.Address<ClientRenderSurface>();
        auto* depth = reader.Address<ClientRenderSurface>();
        device.SetActiveContext(context);
        if (color != nullptr)
            color->real.store(device.GetBackBufferColorSurface().object, std::memory_order_release);
        if (depth != nullptr)
            depth->real.store(device.GetBackBufferDepthSurface().object, std::memory_order_release);
        if (ring)
            m_AckSemaphore.Signal();
        return true;
    }
    case kGfxCmdResetFrameStats: device.ResetFrameStats(); return true;
    case kGfxCmdBeginFrameStats:
        device.GetFrameStats().BeginTimer();
        m_CurrentStream->ResetReaderWaitTime();
        return true;
    case kGfxCmdEndFrameStats:
        device.GetFrameStats().EndTimer();
        device.GetFrameStats().m_ClientFrameTime -= static_cast<float>(m_CurrentStream->GetReaderWaitTime());
        return true;
    case kGfxCmdSaveDrawStats: device.SaveDrawStats(); return true;
    case kGfxCmdRestoreDrawStats: device.RestoreDrawStats(); return true;
    case kGfxCmdSynchronizeStats: {
        std::lock_guard<std::mutex> lock(m_StatsMutex);
        device.GetFrameStats().PrepareSnapshot();
        m_StatsSnapshot.CopyAllFrom(device.GetFrameStats());
        return true;
    }
    case kGfxCmdSetGlobalDepthBias: {
        const float bias = reader.F32();
        device.SetGlobalDepthBias(bias, reader.F32());
        reader.Release();
        return true;
    }
    case kGfxCmdSetWireframe: device.SetWireframe(reader.Bool()); return true;
    case kGfxCmdQuit:
        m_Quit = true;
        m_AckSemaphore.Signal();
        return true;
    case kGfxCmdDynamicChunkRelease: {
        struct
        {
            std::uint32_t stride, vertexCount, indexCount;
            std::int32_t topology;
            DynamicVBOChunk chunk;
        } r = reader.Record<decltype(r)>();
        DynamicVBOChunk chunk = r.chunk;
        chunk.vertexData = chunk.indexData = nullptr;
        bool haveChunk = false;
        const std::uint64_t vertexBytes = std::uint64_t(r.stride) * r.vertexCount;
        if (device.IsValidState() && vertexBytes <= 0xFFFFFFFFull)
            haveChunk = device.GetDynamicVBO().GetChunk(r.stride, r.vertexCount, r.indexCount,
                                                        static_cast<GfxPrimitiveType>(r.topology), &chunk);
        // The data is read in any case so that the next command is found.
        if (haveChunk && chunk.vertexData != nullptr)
            reader.Streamed(chunk.vertexData, static_cast<std::uint32_t>(vertexBytes));
        else
            reader.Streamed(nullptr, static_cast<std::uint32_t>(vertexBytes));
        if (r.indexCount != 0)
            reader.Streamed(haveChunk ? chunk.indexData : nullptr, r.indexCount * 2u);
        if (haveChunk && !reader.HasFailed())
            device.GetDynamicVBO().ReleaseChunk(chunk, r.vertexCount, r.indexCount);
        return true;
    }
    case kGfxCmdDynamicChunkDraw: {
        struct
        {
            std::uint32_t channelMask, availableChannels;
            VertexDeclaration* declaration;
            DynamicVBOChunk chunk;
            std::int32_t paramCount, padding;
        } r = reader.Record<decltype(r)>();
        const std::int32_t count = std::max(r.paramCount, 0);
        const auto* params = reinterpret_cast<const DynamicVBODrawParams*>(
            reader.Bytes(sizeof(DynamicVBODrawParams) * static_cast<std::size_t>(count)));
        if (!reader.HasFailed() && device.IsValidState())
            device.GetDynamicVBO().DrawChunk(r.chunk, r.channelMask, r.availableChannels,
                                             RealDeclarationOf(r.declaration, device), count != 0 ? params : nullptr,
                                             count);
        reader.Release();
        return true;
    }
    case kGfxCmdResetDynamicResources:
        device.ResetDynamicResources(reader.Word());
        reader.Release();
        return true;
    case kGfxCmdCallDisplayList: {
        auto* list = reader.Address<ThreadedDisplayList>();
        if (list == nullptr)
            return false;
        list->ApplyPatchValues(reader);
        if (reader.HasFailed())
            return true;
        // A call played from inside another list takes its own reference;
        // a call from the ring brings the one its writer took.
        if (m_PlaybackDepth > 0)
            list->AddRef();
        if (m_PlaybackDepth >= m_MaxPlaybackDepth)
        {
            ErrorStringFormat("Display lists nest deeper than %d levels; the call is not played", m_MaxPlaybackDepth);
            ReleaseSharedObject(list, kMemGfxDevice);
            return true;
        }
        m_PlaybackLists[m_PlaybackDepth] = list;
        ThreadedStreamBuffer* stream = m_PlaybackStreams[m_PlaybackDepth];
        stream->CreateReadOnly(list->GetCommandData(), static_cast<std::uint32_t>(list->GetCommands().size()));
        m_CurrentStream = stream;
        ++m_PlaybackDepth;
        return true;
    }
    case kGfxCmdEndDisplayList:
        if (m_PlaybackDepth == 0)
            return false;  // only a list's bytes end with it
        PopDisplayList();
        return true;
    case kGfxCmdReleaseThreadOwnership:
        device.AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership();
        if (ring)
            m_AckSemaphore.Signal();
        return true;
    case kGfxCmdAcquireThreadOwnership:
        device.ReleaseThreadOwnership();
        if (ring)
            m_AckSemaphore.Signal();
        return true;
    case kGfxCmdIssuePluginEvent: device.IssuePluginEvent(reader.I32()); return true;
    case kGfxCmdIssuePluginEventCallback: {
        auto callback = reinterpret_cast<PluginRenderEventFunc>(reader.U64());
        device.IssuePluginEventCallback(callback, reader.I32());
        return true;
    }
    case kGfxCmdDestroyGpuProgram: device.DestroyGpuProgram(reader.Address<GpuProgram>()); return true;
    case kGfxCmdSetStereoTarget: device.SetStereoTarget(reader.I32()); return true;
    case kGfxCmdSetRenderKeywordMode: device.SetRenderKeywordMode(reader.I32()); return true;
    case kGfxCmdSendVRDeviceEvent: {
        const std::int32_t event = reader.I32();
        device.SendVRDeviceEvent(event, reader.I32());
        return true;
    }
    case kGfxCmdCreateGpuProgram: ProcessProgramRequests(); return true;
    case kGfxCmdSetTextureName: {
        const TextureID texture = reader.Word();
        const std::int32_t length = std::max(reader.I32(), 0);
        const std::uint8_t* name = reader.Bytes(static_cast<std::size_t>(length));
        if (name != nullptr && name[length - 1] == 0)
            device.SetTextureName(texture, reinterpret_cast<const char*>(name));
        return true;
    }
    case kGfxCmdSetRenderSurfaceName:
    case kGfxCmdSetBufferName:
    case kGfxCmdSetGpuProgramName: {
        const GfxDebugNameRecord record = reader.Record<GfxDebugNameRecord>();
        void* object = reinterpret_cast<void*>(static_cast<std::uintptr_t>(record.object));
        const std::int32_t length = std::max(record.length, 0);
        const std::uint8_t* bytes = reader.Bytes(static_cast<std::size_t>(length));
        if (bytes == nullptr || bytes[length - 1] != 0)
            return true;
        const char* name = reinterpret_cast<const char*>(bytes);
        if (id == kGfxCmdSetRenderSurfaceName)
            device.SetRenderSurfaceName(RealSurfaceOf(static_cast<RenderSurfaceBase*>(object)), name);
        else if (id == kGfxCmdSetBufferName)
            device.SetBufferName(RealBufferOf(static_cast<GfxBuffer*>(object)), name);
        else
            device.SetGpuProgramName(static_cast<GpuProgram*>(object), name);
        return true;
    }
    case kGfxCmdSetActiveDisplay: device.SetActiveDisplay(reader.I32()); return true;
    case kGfxCmdAsyncResourceUpload: {
        const std::int32_t timeSlice = reader.I32(), bufferSize = reader.I32(), flags = reader.I32();
        device.AsyncResourceUpload(timeSlice, bufferSize, flags);
        reader.Release();
        return true;
    }
    case kGfxCmdSyncAsyncResourceUpload: {
        const std::int32_t flags = reader.I32();
        auto* operation = reader.Address<AsyncUploadOperation>();
        const std::uint64_t stamp = reader.U64();
        const std::int32_t timeSlice = reader.I32(), bufferSize = reader.I32();
        device.SyncAsyncResourceUpload(flags, operation, stamp, timeSlice, bufferSize);
        return true;
    }
    default: return false;
    }
}

bool GfxDeviceWorker::ExecuteComputeCommand(std::uint32_t id, GfxCommandReader& reader)
{
    GfxDevice& device = *m_Device;
    const bool ring = m_Thread != nullptr;
    auto readCount = [&reader]() -> std::uint32_t {
        const std::uint32_t count = reader.Word();
        return count <= static_cast<std::uint32_t>(kMaxComputeResources) ? count : 0xFFFFFFFFu;
    };
    switch (id)
    {
    case kGfxCmdSetComputeBufferData: {
        const ComputeBufferID buffer = reader.Word();
        const std::uint64_t size = reader.U64();
        const std::uint8_t* data = ReadStreamed(reader, size);
        if (data != nullptr || size == 0)
            device.SetComputeBufferData(buffer, data, static_cast<std::size_t>(size));
        return true;
    }
    case kGfxCmdGetComputeBufferData: {
        const ComputeBufferID buffer = reader.Word();
        const std::uint64_t size = reader.U64();
        void* destination = reader.Address<void>();
        device.GetComputeBufferData(buffer, destination, static_cast<std::size_t>(size));
        reader.Release();
        if (ring)
            m_AckSemaphore.Signal();
        return true;
    }
    case kGfxCmdSetComputeBufferCounterValue: {
        const ComputeBufferID buffer = reader.Word();
        device.SetComputeBufferCounterValue(buffer, reader.Word());
        return true;
    }
    case kGfxCmdCopyComputeBufferCount: {
        const ComputeBufferID source = reader.Word();
        const ComputeBufferID destination = reader.Word();
        device.CopyComputeBufferCount(source, destination, reader.Word());
        return true;
    }
    case kGfxCmdSetRandomWriteTargetTexture: {
        const std::int32_t index = reader.I32();
        device.SetRandomWriteTargetTexture(index, reader.Word());
        return true;
    }
    case kGfxCmdSetRandomWriteTargetBuffer: {
        const std::int32_t index = reader.I32();
        device.SetRandomWriteTargetBuffer(index, reader.Word());
        return true;
    }
    case kGfxCmdClearRandomWriteTargets: device.ClearRandomWriteTargets(); return true;
    case kGfxCmdCreateComputeProgram: {
        auto* handle = reader.Address<ComputeProgramCell>();
        const std::uint64_t size = reader.U64();
        const std::uint8_t* code = ReadStreamed(reader, size);
        if (handle == nullptr || reader.HasFailed())
            return true;
        if (ComputeProgramHandle real = device.CreateComputeProgram(code, static_cast<std::size_t>(size)))
        {
            handle->program = real->program;
            OMBRA_DELETE(real, kMemGfxThread);
        }
        return true;
    }
    case kGfxCmdDestroyComputeProgram: {
        ComputeProgramHandle handle = reader.Address<ComputeProgramCell>();
        if (handle != nullptr)
        {
            ComputeProgramHandle copy = handle;
            device.DestroyComputeProgram(copy);
            OMBRA_DELETE(handle, kMemGfxThread);
        }
        return true;
    }
    case kGfxCmdResolveComputeProgramResources: {
        struct
        {
            ComputeProgramHandle program;
            ComputeShaderKernelResources* kernel;
            ComputeShaderConstantBuffers* constantBuffers;
            ComputeShaderUniforms* uniforms;
            std::uint8_t preResolved, padding[7];
        } r = reader.Record<decltype(r)>();
        device.ResolveComputeProgramResources(r.program, r.kernel, r.constantBuffers, r.uniforms, r.preResolved != 0);
        if (ring)
            m_AckSemaphore.Signal();
        return true;
    }
    case kGfxCmdCreateComputeConstantBuffers: {
        const std::uint32_t count = readCount();
        if (count == 0xFFFFFFFFu)
            return false;
        ConstantBufferCell* handles[kMaxComputeResources] = {};
        std::uint32_t sizes[kMaxComputeResources] = {};
        for (std::uint32_t i = 0; i < count; ++i)
        {
            handles[i] = reader.Address<ConstantBufferCell>();
            sizes[i] = handles[i] != nullptr ? handles[i]->size : 0;
        }
        // The back end fills the cells it is given.
        device.CreateComputeConstantBuffers(count, sizes, handles);
        reader.Release();
        return true;
    }
    case kGfxCmdDestroyComputeConstantBuffers: {
        const std::uint32_t count = readCount();
        if (count == 0xFFFFFFFFu)
            return false;
        ConstantBufferHandle real[kMaxComputeResources] = {};
        for (std::uint32_t i = 0; i < count; ++i)
            if (auto* handle = reader.Address<ConstantBufferCell>())
            {
                real[i] = handle;  // the back end takes the buffer from the cell
            }
        device.DestroyComputeConstantBuffers(count, real);
        for (std::uint32_t i = 0; i < count; ++i)
            OMBRA_DELETE(real[i], kMemGfxThread);
        reader.Release();
        return true;
    }
    case kGfxCmdCreateComputeBuffer: {
        const ComputeBufferID buffer = reader.Word();
        const std::uint64_t count = reader.U64();
        const std::uint64_t stride = reader.U64();
        device.CreateComputeBuffer(buffer, static_cast<std::size_t>(count), static_cast<std::size_t>(stride),
                                   reader.Word());
        return true;
    }
    case kGfxCmdDestroyComputeBuffer: device.DestroyComputeBuffer(reader.Word()); return true;
    case kGfxCmdUpdateComputeConstantBuffers: {
        const std::uint32_t count = readCount();
        if (count == 0xFFFFFFFFu)
            return false;
        const std::uint32_t dirtyMask = reader.Word();
        ConstantBufferHandle handles[kMaxComputeResources] = {};
        std::uint32_t sizes[kMaxComputeResources] = {}, offsets[kMaxComputeResources] = {};
        int bindPoints[kMaxComputeResources] = {};
        for (std::uint32_t i = 0; i < count; ++i)
        {
            handles[i] = reader.Address<ConstantBufferCell>();
            sizes[i] = reader.Word();
            offsets[i] = reader.Word();
            bindPoints[i] = reader.I32();
        }
        const std::uint64_t size = reader.U64();
        const std::uint8_t* data = ReadStreamed(reader, size);
        if (!reader.HasFailed())
            device.UpdateComputeConstantBuffers(count, handles, dirtyMask, static_cast<std::size_t>(size), data, sizes,
                                                offsets, bindPoints);
        reader.Release();
        return true;
    }
    case kGfxCmdSetComputeProgram: device.SetComputeProgram(reader.Address<ComputeProgramCell>()); return true;
    case kGfxCmdUpdateComputeResources: {
        auto value64 = [&reader]() {
            std::uint64_t value = 0;
            if (const std::uint8_t* bytes = reader.Bytes(sizeof(value)))
                std::memcpy(&value, bytes, sizeof(value));
            return value;
        };
        ComputeTextureBinding textures[kMaxComputeResources];
        std::int32_t samplers[kMaxComputeResources] = {};
        ComputeBufferBinding buffers[kMaxComputeResources];
        ComputeImageBinding images[kMaxComputeResources];
        const std::uint32_t textureCount = readCount();
        if (textureCount == 0xFFFFFFFFu)
            return false;
        for (std::uint32_t i = 0; i < textureCount; ++i)
        {
            textures[i].textureID = reader.Word();
            textures[i].unit = reader.I32();
            textures[i].sampler = reader.I32();
        }
        const std::uint32_t samplerCount = readCount();
        if (samplerCount == 0xFFFFFFFFu)
            return false;
        for (std::uint32_t i = 0; i < samplerCount; ++i)
            samplers[i] = reader.I32();
        const std::uint32_t bufferCount = readCount();
        if (bufferCount == 0xFFFFFFFFu)
            return false;
        for (std::uint32_t i = 0; i < bufferCount; ++i)
        {
            buffers[i].bufferID = reader.Word();
            buffers[i].bindPoint = reader.I32();
            buffers[i].counterOffset = value64();
        }
        const std::uint32_t imageCount = readCount();
        if (imageCount == 0xFFFFFFFFu)
            return false;
        for (std::uint32_t i = 0; i < imageCount; ++i)
        {
            images[i].id = reader.I32();
            images[i].unit = reader.I32();
            images[i].mip = reader.I32();
            images[i].flags = reader.I32();
            images[i].counterOffset = value64();
        }
        device.UpdateComputeResources(textureCount, textures, samplerCount, samplers, bufferCount, buffers, imageCount,
                                      images);
        reader.Release();
        return true;
    }
    case kGfxCmdDispatchComputeProgram: {
        ComputeProgramHandle program = reader.Address<ComputeProgramCell>();
        const std::int32_t x = reader.I32(), y = reader.I32(), z = reader.I32();
        device.DispatchComputeProgram(program, x, y, z);
        return true;
    }
    case kGfxCmdDispatchComputeProgramIndirect: {
        ComputeProgramHandle program = reader.Address<ComputeProgramCell>();
        const ComputeBufferID buffer = reader.Word();
        device.DispatchComputeProgramIndirect(program, buffer, reader.Word());
        return true;
    }
    case kGfxCmdDrawNullGeometry: {
        const auto topology = static_cast<GfxPrimitiveType>(reader.I32());
        const std::int32_t vertexCount = reader.I32();
        device.DrawNullGeometry(topology, vertexCount, reader.I32());
        return true;
    }
    case kGfxCmdDrawNullGeometryIndirect: {
        const auto topology = static_cast<GfxPrimitiveType>(reader.I32());
        const ComputeBufferID buffer = reader.Word();
        device.DrawNullGeometryIndirect(topology, buffer, reader.Word());
        return true;
    }
    case kGfxCmdDrawIndexedNullGeometry: {
        const auto topology = static_cast<GfxPrimitiveType>(reader.I32());
        GfxBuffer* indexBuffer = RealBufferOf(reader.Address<GfxBuffer>());
        const std::int32_t indexCount = reader.I32(), instanceCount = reader.I32(), firstIndex = reader.I32();
        device.DrawIndexedNullGeometry(topology, indexBuffer, indexCount, instanceCount, firstIndex);
        return true;
    }
    case kGfxCmdDrawIndexedNullGeometryIndirect: {
        const auto topology = static_cast<GfxPrimitiveType>(reader.I32());
        GfxBuffer* indexBuffer = RealBufferOf(reader.Address<GfxBuffer>());
        const ComputeBufferID buffer = reader.Word();
        device.DrawIndexedNullGeometryIndirect(topology, indexBuffer, buffer, reader.Word());
        return true;
    }
    default: return false;
    }
}
