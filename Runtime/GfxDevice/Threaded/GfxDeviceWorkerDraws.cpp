// The worker's bodies of the Draws family: buffer draws, geometry jobs,
// dynamic batches and dynamic geometry, skinning, immediate mode and draws
// without geometry.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

// The vertex streams after a draw's record (at most 16), their buffers
// turned into the real ones.
static int ReadVertexStreams(GfxCommandReader& reader, std::int32_t count, VertexStreamSource (&streams)[16])
{
    const int streamCount = std::clamp(count, 0, 16);
    if (streamCount != 0)
    {
        // The stream needs aligning only when streams follow. With a count of 0 nothing is
        // consumed, so the reader still stands right behind the record for whatever the caller
        // reads next.
        reader.Align8();
        // The entries are copied out instead of being edited in place, because their buffer
        // pointers are replaced below and the recorded bytes have to stay as they were written.
        const std::uint8_t* bytes = reader.Bytes(sizeof(VertexStreamSource) * static_cast<std::size_t>(streamCount));
        if (bytes != nullptr)
            std::memcpy(streams, bytes, sizeof(VertexStreamSource) * static_cast<std::size_t>(streamCount));
    }
    for (int i = 0; i < streamCount; ++i)
        streams[i].buffer = RealBufferOf(streams[i].buffer);
    return streamCount;
}

// The payload is read in the order it was written: first the vertex streams, then the ranges. Both
// reads come before the draw, and a reader that failed in either of them ends the method without
// drawing.
void GfxDeviceWorker::Execute(const GfxCmdDrawBuffers& command, GfxCommandReader& reader)
{
    VertexStreamSource streams[16];
    const int streamCount = ReadVertexStreams(reader, command.streamCount, streams);
    // A negative count becomes 0, since the cast to std::size_t below would otherwise turn -1 into
    // a huge byte size.
    const int rangeCount = std::max(command.rangeCount, 0);
    // The ranges are used where they lie in the reader's memory, without a copy. They therefore
    // have to stay valid until DrawBuffers returns, which is why the release comes last.
    const auto* ranges = reinterpret_cast<const DrawBuffersRange*>(
        reader.Bytes(sizeof(DrawBuffersRange) * static_cast<std::size_t>(rangeCount)));
    if (reader.HasFailed())
        return;
    m_Device->DrawBuffers(RealBufferOf(command.indexBuffer), streams, streamCount, ranges, rangeCount,
                          RealDeclarationOf(command.declaration, *m_Device), command.flags);
    // Release gives the ring's space back to the writer, so neither the ranges nor anything else
    // read from the stream may be touched after it.
    reader.Release();
}

// The primitive type comes from the record here and no ranges follow the streams, as the draw's
// counts lie in the arguments buffer. The index buffer and the declaration are turned into the
// real ones, while argsBuffer is passed on as recorded.
void GfxDeviceWorker::Execute(const GfxCmdDrawBuffersIndirect& command, GfxCommandReader& reader)
{
    VertexStreamSource streams[16];
    const int streamCount = ReadVertexStreams(reader, command.streamCount, streams);
    if (reader.HasFailed())
        return;
    m_Device->DrawBuffersIndirect(
        RealBufferOf(command.indexBuffer), streams, streamCount, RealDeclarationOf(command.declaration, *m_Device),
        static_cast<GfxPrimitiveType>(command.topology), command.argsBuffer, command.argsOffset, command.flags);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdDrawNullGeometry& command, GfxCommandReader&)
{
    m_Device->DrawNullGeometry(static_cast<GfxPrimitiveType>(command.topology), command.vertexCount,
                               command.instanceCount);
}

void GfxDeviceWorker::Execute(const GfxCmdDrawNullGeometryIndirect& command, GfxCommandReader&)
{
    m_Device->DrawNullGeometryIndirect(static_cast<GfxPrimitiveType>(command.topology), command.argsBuffer,
                                       command.argsOffset);
}

// The index buffer is the one object that needs translating here. No vertex streams or declaration
// are recorded, so nothing is read from the stream behind the record.
void GfxDeviceWorker::Execute(const GfxCmdDrawIndexedNullGeometry& command, GfxCommandReader&)
{
    m_Device->DrawIndexedNullGeometry(static_cast<GfxPrimitiveType>(command.topology),
                                      RealBufferOf(command.indexBuffer), command.indexCount, command.instanceCount,
                                      command.firstIndex);
}

void GfxDeviceWorker::Execute(const GfxCmdDrawIndexedNullGeometryIndirect& command, GfxCommandReader&)
{
    m_Device->DrawIndexedNullGeometryIndirect(static_cast<GfxPrimitiveType>(command.topology),
                                              RealBufferOf(command.indexBuffer), command.argsBuffer,
                                              command.argsOffset);
}

void GfxDeviceWorker::Execute(const GfxCmdCountSetPassCall&, GfxCommandReader&)
{
    m_Device->CountSetPassCall();
}

// --- geometry jobs -------------------------------------------------------------------

void GfxDeviceWorker::Execute(const GfxCmdEndAllGeometryJobs&, GfxCommandReader& reader)
{
    m_Device->EndAllGeometryJobs();
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdEndGeometryJob& command, GfxCommandReader&)
{
    // The mutex belongs to the device, so the job context of this index is not ended while another
    // thread holds the same lock. It is recursive: code called below may lock it again on this
    // thread without blocking itself.
    std::lock_guard<std::recursive_mutex> lock(m_Device->m_GeometryJobMutex);
    m_Device->EndGeometryJobContext(command.index);
}

void GfxDeviceWorker::Execute(const GfxCmdScheduleGeometryJobs& command, GfxCommandReader& reader)
{
    // A negative count is treated as an empty list, which reads nothing but still reaches the
    // device.
    const std::int32_t count = std::max(command.count, 0);
    if (count != 0)
        reader.Align8();
    const std::uint8_t* bytes = reader.Bytes(sizeof(GeometryJobInstruction) * static_cast<std::size_t>(count));
    // Null means failure only when bytes were asked for. With a count of 0 a null pointer is
    // normal, and the method goes on with an empty vector.
    if (bytes == nullptr && count != 0)
        return;
    // This private copy lets the buffers be replaced without changing the recorded bytes. It lives
    // until this method returns, so the pointer handed to ScheduleGeometryJobs is good just for
    // the length of that call.
    std::vector<GeometryJobInstruction> jobs(static_cast<std::size_t>(count));
    if (count != 0)
        std::memcpy(jobs.data(), bytes, jobs.size() * sizeof(GeometryJobInstruction));
    // Both buffers of a job are client objects and have to be replaced before scheduling, as the
    // device works with its own buffers.
    for (GeometryJobInstruction& job : jobs)
    {
        job.vertexBuffer = RealBufferOf(job.vertexBuffer);
        job.indexBuffer = RealBufferOf(job.indexBuffer);
    }
    m_Device->ScheduleGeometryJobs(command.function, jobs.data(), count);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdScheduleDynamicGeometryJobs& command, GfxCommandReader& reader)
{
    const GfxCmdScheduleDynamicGeometryJobs& c = command;
    // The device takes the chunk by a mutable pointer while the command is const. Whatever it
    // changes lands in this local copy and does not reach the record.
    DynamicVBOChunk chunk = c.chunk;
    m_Device->ScheduleDynamicGeometryJobs(c.function, c.combine, c.fence, c.jobData, c.jobs, c.count,
                                          static_cast<GfxPrimitiveType>(c.topology), &chunk);
    reader.Release();
}

// --- dynamic batches and dynamic geometry --------------------------------------------

void GfxDeviceWorker::Execute(const GfxCmdBeginDynamicBatch& command, GfxCommandReader&)
{
    // The declaration is a client object and is turned into the real one here. The batch's meshes
    // and its end come as separate commands, so the order of the stream is what keeps them
    // together.
    const GfxCmdBeginDynamicBatch& c = command;
    m_Device->BeginDynamicBatch(c.channels, c.availableChannels, c.stride, RealDeclarationOf(c.declaration, *m_Device),
                                static_cast<std::size_t>(c.vertexCapacity), static_cast<std::size_t>(c.indexCapacity),
                                static_cast<GfxPrimitiveType>(c.topology));
}

// The vertices and indices are pointers held in the record, not bytes behind it. The memory they
// point to must stay alive and unchanged until this command has run on the worker.
void GfxDeviceWorker::Execute(const GfxCmdDynamicBatchMesh& command, GfxCommandReader& reader)
{
    const GfxCmdDynamicBatchMesh& c = command;
    m_Device->DynamicBatchMesh(c.matrix, c.vertices, c.firstVertex, c.vertexCount, c.indices, c.indexCount, c.meshFlags,
                               static_cast<GfxPrimitiveType>(c.topology));
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdEndDynamicBatch& command, GfxCommandReader& reader)
{
    m_Device->EndDynamicBatch(command.transformType);
    reader.Release();
}

// Repeats on the real dynamic buffer what the client did on its side: get a chunk, fill it with
// the streamed data and release it. With a stride of 32, 100 vertices and 150 indices, 3200 vertex
// bytes are read and then 300 index bytes.
void GfxDeviceWorker::Execute(const GfxCmdDynamicChunkRelease& command, GfxCommandReader& reader)
{
    const GfxCmdDynamicChunkRelease& c = command;
    DynamicVBOChunk chunk = c.chunk;
    // The copied pointers are cleared so that the data can go only to memory which GetChunk
    // returns on this thread.
    chunk.vertexData = chunk.indexData = nullptr;
    bool haveChunk = false;
    // The product is made in 64 bits so that it cannot wrap before the test below. A stride of
    // 65536 with 65536 vertices gives 4294967296, which 32 bits would show as 0; here it is over
    // the limit and no chunk is requested.
    const std::uint64_t vertexBytes = std::uint64_t(c.stride) * c.vertexCount;
    if (m_Device->IsValidState() && vertexBytes <= 0xFFFFFFFFull)
        haveChunk = m_Device->GetDynamicVBO().GetChunk(c.stride, c.vertexCount, c.indexCount,
                                                       static_cast<GfxPrimitiveType>(c.topology), &chunk);
    // The data is read in any case so that the next command is found.
    reader.Streamed(haveChunk ? chunk.vertexData : nullptr, static_cast<std::uint32_t>(vertexBytes));
    // Indices take two bytes each. Without indices there is no second block in the stream, so
    // trying to read one would eat into the next command.
    if (c.indexCount != 0)
        reader.Streamed(haveChunk ? chunk.indexData : nullptr, c.indexCount * 2u);
    // Both tests are needed: without a chunk there is nothing to hand over, and after a failed
    // read its contents are not complete.
    if (haveChunk && !reader.HasFailed())
        m_Device->GetDynamicVBO().ReleaseChunk(chunk, c.vertexCount, c.indexCount);
}

void GfxDeviceWorker::Execute(const GfxCmdDynamicChunkDraw& command, GfxCommandReader& reader)
{
    const GfxCmdDynamicChunkDraw& c = command;
    const std::int32_t count = std::max(c.paramCount, 0);
    // The parameters are read before the device's state is looked at, so the reader moves past
    // them even when nothing is drawn. They are used in place, hence the release after the draw.
    const auto* params = reinterpret_cast<const DynamicVBODrawParams*>(
        reader.Bytes(sizeof(DynamicVBODrawParams) * static_cast<std::size_t>(count)));
    if (!reader.HasFailed() && m_Device->IsValidState())
        m_Device->GetDynamicVBO().DrawChunk(c.chunk, c.channelMask, c.availableChannels,
                                            RealDeclarationOf(c.declaration, *m_Device), count != 0 ? params : nullptr,
                                            count);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdResetDynamicResources& command, GfxCommandReader& reader)
{
    m_Device->ResetDynamicResources(command.frameID);
    reader.Release();
}

// --- skinning --------------------------------------------------------------------------

void GfxDeviceWorker::Execute(const GfxCmdCreateGPUSkinPoseBuffer& command, GfxCommandReader&)
{
    // The client holds only the proxy. The release store makes the finished buffer visible to a
    // thread that loads the pointer with acquire order, as the delete command below does.
    if (command.proxy != nullptr)
        command.proxy->real.store(m_Device->CreateGPUSkinPoseBuffer(), std::memory_order_release);
}

void GfxDeviceWorker::Execute(const GfxCmdDeleteGPUSkinPoseBuffer& command, GfxCommandReader&)
{
    ThreadedGPUSkinPoseBuffer* proxy = command.proxy;
    if (proxy == nullptr)
        return;
    // The real buffer may be null, for instance when its creation returned null. The proxy is
    // freed in either case.
    if (GPUSkinPoseBuffer* real = proxy->real.load(std::memory_order_acquire))
        m_Device->DeleteGPUSkinPoseBuffer(real);
    // The proxy is freed here on the worker, because commands recorded earlier may still name it
    // and have run by now. No later command may use it.
    OMBRA_DELETE(proxy, kMemGfxThread);
}

void GfxDeviceWorker::Execute(const GfxCmdUpdateSkinPoseBuffer& command, GfxCommandReader&)
{
    // The proxy gets its real buffer from the creation command, so that one has to come earlier in
    // the stream.
    m_Device->UpdateSkinPoseBuffer(RealPoseBufferOf(command.poseBuffer), command.bones);
}

void GfxDeviceWorker::Execute(const GfxCmdSkinOnGPU& command, GfxCommandReader& reader)
{
    const GfxCmdSkinOnGPU& c = command;
    // The source description is copied because it carries a buffer of its own to translate. Four
    // objects are turned into real ones in all: the source, skin and destination buffers and the
    // pose buffer.
    GPUSkinSourceDesc source = c.source;
    source.sourceBuffer = RealBufferOf(source.sourceBuffer);
    m_Device->SkinOnGPU(source, RealBufferOf(c.skinBuffer), RealPoseBufferOf(c.poseBuffer), RealBufferOf(c.destination),
                        c.vertexCount, c.bonesPerVertex, c.flags, c.lastThisFrame);
    reader.Release();
}

// --- immediate mode --------------------------------------------------------------------

void GfxDeviceWorker::Execute(const GfxCmdImmediateVertex& command, GfxCommandReader& reader)
{
    m_Device->ImmediateVertex(command.x, command.y, command.z);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdImmediateNormal& command, GfxCommandReader& reader)
{
    m_Device->ImmediateNormal(command.x, command.y, command.z);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdImmediateColor& command, GfxCommandReader& reader)
{
    m_Device->ImmediateColor(command.r, command.g, command.b, command.a);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdImmediateTexCoordAll& command, GfxCommandReader& reader)
{
    m_Device->ImmediateTexCoordAll(command.x, command.y, command.z);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdImmediateTexCoord& command, GfxCommandReader& reader)
{
    m_Device->ImmediateTexCoord(command.unit, command.x, command.y, command.z);
    reader.Release();
}

void GfxDeviceWorker::Execute(const GfxCmdImmediateBegin& command, GfxCommandReader&)
{
    // The topology and channel mask are given once, ahead of the vertices. Normals, colors,
    // texture coordinates and positions then arrive as commands of their own, so their order in
    // the stream has to be kept.
    m_Device->ImmediateBegin(static_cast<GfxPrimitiveType>(command.topology), command.channelMask);
}

void GfxDeviceWorker::Execute(const GfxCmdImmediateEnd&, GfxCommandReader& reader)
{
    m_Device->ImmediateEnd();
    reader.Release();
}
