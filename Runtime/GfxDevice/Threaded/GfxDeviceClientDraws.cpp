// The client's operations of the Draws family: buffer draws, geometry jobs,
// dynamic batches and dynamic geometry, skinning, immediate mode and draws
// without geometry. Draws, batching, skinning and geometry jobs are encoded
// whenever there is a render thread (also while the main thread owns the
// device), so that they stay in order with the jobs the render thread runs.
// Draws publish in batches (kGfxPublishBatchBytes); work the render thread
// starts on its own (geometry jobs, skinning) publishes at once.

#include <algorithm>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

// The streams with their buffers turned into the real ones (at most 16).
static void RealVertexStreams(const VertexStreamSource* streams, int count, VertexStreamSource (&real)[16])
{
    // Both callers clamp count to 0..16 before calling, which keeps the loop inside the fixed
    // array. Entries beyond count stay uninitialised and must not be read.
    for (int i = 0; i < count; ++i)
        real[i] = {RealBufferOf(streams[i].buffer), streams[i].stride, 0};
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  int flags)
{
    ASSERT_MAIN_THREAD();
    // A count of 20 becomes 16 and -1 becomes 0. The clamped value is also what the command
    // carries, so the worker reads exactly as many streams as are written below.
    streamCount = std::clamp(streamCount, 0, 16);
    rangeCount = std::max(rangeCount, 0);
    if (!m_UsesRenderThread)
    {
        // Without a render thread the device is called directly and knows nothing of the client's
        // buffers and declarations, so each of them is exchanged for the real one first.
        VertexStreamSource realStreams[16];
        RealVertexStreams(streams, streamCount, realStreams);
        return m_TargetDevice->DrawBuffers(RealBufferOf(indexBuffer), realStreams, streamCount, ranges, rangeCount,
                                           RealDeclarationOf(declaration, *m_TargetDevice), flags);
    }
    // The client's own buffer and declaration pointers are recorded as they are. Exchanging them
    // for the real ones is left to the worker, so the objects must live until the command has run.
    GfxCommandWriter writer = Emit(GfxCmdDrawBuffers{indexBuffer, streamCount, rangeCount, declaration, flags});
    if (streamCount != 0)
        writer.Align8();  // the streams start at a multiple of 8
    writer.Bytes(streams, sizeof(VertexStreamSource) * static_cast<std::size_t>(streamCount));
    // The ranges follow the streams with no padding of their own. With no streams they come
    // straight after the command, since the alignment step is skipped then.
    writer.Bytes(ranges, sizeof(DrawBuffersRange) * static_cast<std::size_t>(rangeCount));
    // A single draw does not have to wake the render thread, so draws gather until a batch is
    // large enough.
    writer.PublishBatch();
}

// Works like DrawBuffers, but without ranges: the draw arguments are read from argsBuffer at
// argsOffset when the draw runs, so only the streams follow the command.
void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                          VertexDeclaration* declaration, GfxPrimitiveType topology,
                                          ComputeBufferID argsBuffer, int argsOffset, int flags)
{
    ASSERT_MAIN_THREAD();
    streamCount = std::clamp(streamCount, 0, 16);
    if (!m_UsesRenderThread)
    {
        VertexStreamSource realStreams[16];
        RealVertexStreams(streams, streamCount, realStreams);
        return m_TargetDevice->DrawBuffersIndirect(RealBufferOf(indexBuffer), realStreams, streamCount,
                                                   RealDeclarationOf(declaration, *m_TargetDevice), topology,
                                                   argsBuffer, argsOffset, flags);
    }
    GfxCommandWriter writer =
        Emit(GfxCmdDrawBuffersIndirect{indexBuffer, streamCount, declaration, topology, argsBuffer, argsOffset, flags});
    // The same condition must hold on the reading side, or the streams would be looked for at a
    // different offset.
    if (streamCount != 0)
        writer.Align8();
    writer.Bytes(streams, sizeof(VertexStreamSource) * static_cast<std::size_t>(streamCount));
    writer.PublishBatch();
}

// Tests m_EncodesCommands, not m_UsesRenderThread as DrawBuffers does. While the main thread owns
// the device, this draw therefore goes straight to it. The command is not published here and goes
// out with a later publish.
void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->DrawNullGeometry(topology, vertexCount, instanceCount);
    Emit(GfxCmdDrawNullGeometry{topology, vertexCount, instanceCount});
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer,
                                               std::uint32_t argsOffset)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->DrawNullGeometryIndirect(topology, argsBuffer, argsOffset);
    Emit(GfxCmdDrawNullGeometryIndirect{topology, argsBuffer, argsOffset});
}

// The index buffer is exchanged for the real one only on the direct path; the command keeps the
// client's pointer.
void GfxDeviceClient::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount,
                                              int instanceCount, int firstIndex)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->DrawIndexedNullGeometry(topology, RealBufferOf(indexBuffer), indexCount, instanceCount,
                                                       firstIndex);
    Emit(GfxCmdDrawIndexedNullGeometry{topology, indexBuffer, indexCount, instanceCount, firstIndex});
}

// Both the index buffer and the argument buffer are named in the command, and the arguments are
// read only when it runs.
void GfxDeviceClient::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer,
                                                      ComputeBufferID argsBuffer, std::uint32_t argsOffset)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->DrawIndexedNullGeometryIndirect(topology, RealBufferOf(indexBuffer), argsBuffer,
                                                               argsOffset);
    Emit(GfxCmdDrawIndexedNullGeometryIndirect{topology, indexBuffer, argsBuffer, argsOffset});
}

// Goes through the stream whenever there is a render thread, so the count keeps its place among
// the recorded draws.
void GfxDeviceClient::CountSetPassCall()
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return m_TargetDevice->CountSetPassCall();
    Emit(GfxCmdCountSetPassCall{});
}

// Marks the bound surfaces as drawn into, and does so only while frame statistics are running.
// ImmediateEnd calls it before its draw.
void GfxDeviceClient::BeforeDrawCall()
{
    if (FrameStatsRunning())
        SetBoundSurfacesLoadState(kSurfaceDrawnInto);
}

// --- geometry jobs ---------------------------------------------------------------------

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc jobFunction, const GeometryJobInstruction* jobs, int count)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
    {
        // The caller's array is const, so the buffers are exchanged in a copy. The maximum keeps a
        // negative count from forming an end pointer before the start.
        std::vector<GeometryJobInstruction> real(jobs, jobs + std::max(count, 0));
        for (GeometryJobInstruction& job : real)
        {
            job.vertexBuffer = RealBufferOf(job.vertexBuffer);
            job.indexBuffer = RealBufferOf(job.indexBuffer);
        }
        return m_TargetDevice->ScheduleGeometryJobs(jobFunction, real.data(), count);
    }
    // A negative count is sent as 0, so the size computed for Bytes below cannot turn into a huge
    // number.
    count = std::max(count, 0);
    GfxCommandWriter writer = Emit(GfxCmdScheduleGeometryJobs{jobFunction, count});
    if (count != 0)
        writer.Align8();
    // The instructions themselves are copied into the stream, so the caller may drop its array
    // after the call. Whatever the instructions point to must live on.
    writer.Bytes(jobs, sizeof(GeometryJobInstruction) * static_cast<std::size_t>(count));
    writer.Publish();
}

void GfxDeviceClient::ScheduleDynamicGeometryJobs(DynamicGeometryJobFunc jobFunction,
                                                  DynamicGeometryCombineFunc combineFunction,
                                                  DynamicGeometryFenceFunc fenceFunction, void* jobData,
                                                  DynamicGeometryJobDescription* jobs, int count,
                                                  GfxPrimitiveType topology, DynamicVBOChunk* outChunk)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return m_TargetDevice->ScheduleDynamicGeometryJobs(jobFunction, combineFunction, fenceFunction, jobData, jobs,
                                                           count, topology, outChunk);
    // The chunk handle is made on the main thread, so the caller has it as soon as this returns,
    // even though the geometry behind it is produced later.
    DynamicVBOChunk chunk = GetDynamicVBO().NewChunkHandle();
    if (outChunk != nullptr)
        *outChunk = chunk;
    // Here jobs and jobData go in as bare pointers and no array follows, unlike in
    // ScheduleGeometryJobs. Both must stay valid until the render thread has finished with them.
    Emit(GfxCmdScheduleDynamicGeometryJobs{jobFunction, combineFunction, fenceFunction, count, jobData, jobs, topology,
                                           chunk})
        .Publish();
}

void GfxDeviceClient::EndGeometryJob(GeometryJobHandle handle)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return m_TargetDevice->EndGeometryJob(handle);
    {
        // The mutex covers only the slot table and is released before the command is written, so
        // it is not held if the writer has to wait for room.
        std::lock_guard<std::recursive_mutex> lock(m_GeometryJobMutex);
        // A handle that cannot be freed, such as one already ended, sends no command, so the
        // worker does not end the same job twice.
        if (!FreeGeometryJobHandle(handle))
            return;
    }
    // Only the low 24 bits are sent: a handle of 0x05000003 reaches the worker as 3. The upper
    // bits matter only on this side, where the handle has just been checked.
    Emit(GfxCmdEndGeometryJob{handle & 0xFFFFFFu});
}

void GfxDeviceClient::EndAllGeometryJobs()
{
    ASSERT_MAIN_THREAD();
    // The device may already be gone when this is called, and then there is nothing to end.
    if (m_TargetDevice == nullptr)
        return;
    if (!m_UsesRenderThread)
        return m_TargetDevice->EndAllGeometryJobs();
    {
        std::lock_guard<std::recursive_mutex> lock(m_GeometryJobMutex);
        // Every live slot is freed and its generation raised, so no slot stays in use. This
        // happens before the Failed() test, so the table is reset even when no command can be sent
        // any more.
        for (GeometryJobSlot& slot : m_GeometryJobSlots)
            if (slot.live)
            {
                slot.live = false;
                ++slot.generation;
            }
    }
    if (Failed())
        return;
    // Published at once, but not waited for: the jobs may still be running when this returns.
    Emit(GfxCmdEndAllGeometryJobs{}).Publish();
}

// --- dynamic batches and dynamic geometry ----------------------------------------------

void GfxDeviceClient::BeginDynamicBatch(std::uint32_t channels, std::uint32_t availableChannels, std::uint32_t stride,
                                        VertexDeclaration* declaration, std::size_t vertexCapacity,
                                        std::size_t indexCapacity, GfxPrimitiveType topology)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return m_TargetDevice->BeginDynamicBatch(channels, availableChannels, stride,
                                                 RealDeclarationOf(declaration, *m_TargetDevice), vertexCapacity,
                                                 indexCapacity, topology);
    // Opens a batch that DynamicBatchMesh fills and EndDynamicBatch closes. All three test
    // m_UsesRenderThread, so a batch cannot be split between the stream and the direct path.
    Emit(GfxCmdBeginDynamicBatch{channels, availableChannels, stride, declaration, vertexCapacity, indexCapacity,
                                 topology});
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchVertexData& vertices,
                                       std::uint32_t firstVertex, std::uint32_t vertexCount,
                                       const std::uint16_t* indices, std::uint32_t indexCount, std::uint32_t meshFlags,
                                       GfxPrimitiveType topology)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return m_TargetDevice->DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount,
                                                meshFlags, topology);
    // The matrix and the vertex description go into the command, but the indices are passed by
    // address. The index data must stay unchanged until the render thread has read it. Publishing
    // each mesh lets the render thread start before the batch is closed.
    Emit(GfxCmdDynamicBatchMesh{matrix, vertices, firstVertex, vertexCount, indices, indexCount, meshFlags, topology})
        .Publish();
}

void GfxDeviceClient::EndDynamicBatch(int transformType)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return m_TargetDevice->EndDynamicBatch(transformType);
    // Published without waiting, so the main thread cannot tell from the return that the batch has
    // been drawn.
    Emit(GfxCmdEndDynamicBatch{transformType}).Publish();
}

void GfxDeviceClient::ResetDynamicResources(std::uint32_t frameID)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
        return m_TargetDevice->ResetDynamicResources(frameID);
    // The proxy keeps no frame state: the real buffer starts its frame on the
    // render thread, in order with the commands recorded before.
    Emit(GfxCmdResetDynamicResources{frameID});
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    // The threaded buffer is used in every mode and is handed this client to work through. It
    // comes from plain new, not OMBRA_NEW, so it must be freed with a matching delete.
    return new ThreadedDynamicVBO(*this);
}

// --- skinning ------------------------------------------------------------------------------

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ASSERT_MAIN_THREAD();
    auto* proxy = OMBRA_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)();
    if (!m_UsesRenderThread)
    {
        // The release store pairs with the acquire loads of real in the calls below, so a thread
        // that sees the pointer also sees the finished object.
        proxy->real.store(m_TargetDevice->CreateGPUSkinPoseBuffer(), std::memory_order_release);
        return proxy;
    }
    // The proxy is returned before the render thread has created the real buffer. Later commands
    // can already name it, because they run after this one.
    Emit(GfxCmdCreateGPUSkinPoseBuffer{proxy}).Publish();
    return proxy;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    ASSERT_MAIN_THREAD();
    if (poseBuffer == nullptr)
        return;
    auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (!m_UsesRenderThread)
    {
        // The real buffer may be null if its creation gave nothing; the proxy is deleted in either
        // case.
        if (GPUSkinPoseBuffer* real = proxy->real.load(std::memory_order_acquire))
            m_TargetDevice->DeleteGPUSkinPoseBuffer(real);
        OMBRA_DELETE(proxy, kMemGfxThread);
        return;
    }
    // The proxy is not deleted here, since commands already in the stream may still point to it.
    // The caller must not use it after this call.
    Emit(GfxCmdDeleteGPUSkinPoseBuffer{proxy}).Publish();
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const GPUSkinBoneData* bones)
{
    ASSERT_MAIN_THREAD();
    if (poseBuffer == nullptr)
        return;
    auto* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    // The bone count is set on the main thread at once and does not wait for the command. Null
    // bones give a count of 0, and the update is still passed on.
    proxy->boneCount = bones != nullptr ? bones->boneCount : 0;
    if (!m_UsesRenderThread)
        return m_TargetDevice->UpdateSkinPoseBuffer(proxy->real.load(std::memory_order_acquire), bones);
    // Only the address of the bone data is sent, so the data must stay valid and unchanged until
    // the render thread has read it.
    Emit(GfxCmdUpdateSkinPoseBuffer{proxy, bones}).Publish();
}

void GfxDeviceClient::SkinOnGPU(const GPUSkinSourceDesc& source, GfxBuffer* skinBuffer, GPUSkinPoseBuffer* poseBuffer,
                                GfxBuffer* destination, int vertexCount, int bonesPerVertex, int flags,
                                bool lastThisFrame)
{
    ASSERT_MAIN_THREAD();
    if (!m_UsesRenderThread)
    {
        // The description is const and names a client buffer, so a local copy receives the real
        // one. The recorded path stores the description with the client's pointer in it.
        GPUSkinSourceDesc real = source;
        real.sourceBuffer = RealBufferOf(source.sourceBuffer);
        return m_TargetDevice->SkinOnGPU(real, RealBufferOf(skinBuffer), RealPoseBufferOf(poseBuffer),
                                         RealBufferOf(destination), vertexCount, bonesPerVertex, flags, lastThisFrame);
    }
    Emit(
        GfxCmdSkinOnGPU{source, skinBuffer, poseBuffer, destination, vertexCount, bonesPerVertex, flags, lastThisFrame})
        .Publish();
}

// --- immediate mode ----------------------------------------------------------------------

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateVertex(x, y, z);
    // Vertices come in large numbers, so they publish by batch. The normal, colour and texture
    // coordinate calls do not publish at all; they are recorded ahead of their vertex and go out
    // with it or later.
    Emit(GfxCmdImmediateVertex{x, y, z}).PublishBatch();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateNormal(x, y, z);
    Emit(GfxCmdImmediateNormal{x, y, z});
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateColor(r, g, b, a);
    Emit(GfxCmdImmediateColor{r, g, b, a});
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateTexCoordAll(x, y, z);
    Emit(GfxCmdImmediateTexCoordAll{x, y, z});
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateTexCoord(unit, x, y, z);
    Emit(GfxCmdImmediateTexCoord{unit, x, y, z});
}

// Opens a run of immediate calls that ImmediateEnd closes. Ownership of the device must not change
// in between, or part of the run would go into the stream and part straight to the device.
void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType topology, int channelMask)
{
    ASSERT_MAIN_THREAD();
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateBegin(topology, channelMask);
    Emit(GfxCmdImmediateBegin{topology, channelMask}).PublishBatch();
}

void GfxDeviceClient::ImmediateEnd()
{
    ASSERT_MAIN_THREAD();
    // Runs before the mode is chosen, so the surfaces are marked whether the draw is recorded or
    // made directly.
    BeforeDrawCall();
    if (!m_EncodesCommands)
        return m_TargetDevice->ImmediateEnd();
    Emit(GfxCmdImmediateEnd{}).PublishBatch();
}
