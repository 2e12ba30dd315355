/*
 * Stands in for the real device's vertex declarations and dynamic geometry buffer while the client
 * encodes commands. A declaration proxy holds just a layout until RealDeclarationOf resolves it
 * against the real device, and one process-wide cache of proxies is counted under a mutex. Dynamic
 * geometry goes through GetChunk, ReleaseChunk and DrawChunk in that order: the caller fills
 * scratch memory, the release sends its contents through the command stream, and the draw names
 * the chunk by its handle. When the client does not encode, these three calls forward to the real
 * device's buffer.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedDeviceObjects.h"

#include <algorithm>
#include <mutex>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

VertexDeclaration* RealDeclarationOf(VertexDeclaration* declaration, GfxDevice& realDevice)
{
    if (declaration == nullptr)
        return nullptr;
    auto* proxy = dynamic_cast<ThreadedVertexDeclaration*>(declaration);
    if (proxy == nullptr)
        return declaration;  // already a real declaration
    // The load and the later store are separate steps, so first use must stay on the one thread
    // that may use realDevice. A null result is not remembered as such: the next call asks the
    // device again.
    VertexDeclaration* real = proxy->real.load(std::memory_order_acquire);
    if (real == nullptr)
    {
        real = realDevice.GetVertexDeclaration(proxy->layout);
        proxy->real.store(real, std::memory_order_release);
    }
    return real;
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    auto* declaration = OMBRA_NEW(ThreadedVertexDeclaration, kMemGfxThread)();
    declaration->layout = layout;
    return declaration;
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // Frees the proxy alone; the real declaration came from the real device and is not touched
    // here. The memory label must match the one in CreateVertexDeclaration.
    OMBRA_DELETE(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}

namespace
{
std::mutex s_DeclarationCacheMutex;
ThreadedVertexDeclarationCache* s_DeclarationCache = nullptr;
int s_DeclarationCacheCount = 0;
}  // namespace

ThreadedVertexDeclarationCache& AcquireThreadedVertexDeclarationCache()
{
    std::lock_guard<std::mutex> lock(s_DeclarationCacheMutex);
    if (s_DeclarationCache == nullptr)
        s_DeclarationCache = OMBRA_NEW(ThreadedVertexDeclarationCache, kMemGfxDevice)();
    ++s_DeclarationCacheCount;
    return *s_DeclarationCache;
}

void ReleaseThreadedVertexDeclarationCache()
{
    std::lock_guard<std::mutex> lock(s_DeclarationCacheMutex);
    // The zero test comes first so that a surplus release cannot take the count below zero. After
    // two acquires, the first release goes from 2 to 1 and returns, and the second reaches 0 and
    // deletes the cache.
    if (s_DeclarationCacheCount == 0 || --s_DeclarationCacheCount != 0)
        return;
    OMBRA_DELETE(s_DeclarationCache, kMemGfxDevice);
    s_DeclarationCache = nullptr;
}

ThreadedVertexDeclarationCache* GetThreadedVertexDeclarationCache()
{
    std::lock_guard<std::mutex> lock(s_DeclarationCacheMutex);
    // Adds nothing to the count, so the pointer stays valid only while some client still holds the
    // cache.
    return s_DeclarationCache;
}

// --- ThreadedDynamicVBO ----------------------------------------------------------------

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client)
{
    m_OwnedByRenderThread = false;
}

void ThreadedDynamicVBO::FreeScratch()
{
    m_VertexScratch.clear_dealloc();
    m_IndexScratch.clear_dealloc();
    m_IndicesHandedOut = false;
}

bool ThreadedDynamicVBO::GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount,
                                  GfxPrimitiveType topology, DynamicVBOChunk* chunk)
{
    // The scratch members stay untouched on this path, so a chunk must be released and drawn in
    // the same mode in which it was obtained.
    if (!m_Client.EncodesCommands())
        return m_Client.GetTargetDevice()->GetDynamicVBO().GetChunk(stride, vertexCount, indexCount, topology, chunk);
    m_VertexStride = stride;
    m_Topology = topology;
    *chunk = NewChunkHandle();
    if (vertexCount != 0)
    {
        m_VertexScratch.resize_uninitialized(static_cast<std::size_t>(stride) * vertexCount);
        chunk->vertexData = m_VertexScratch.data();
    }
    if (indexCount != 0)
    {
        m_IndexScratch.resize_uninitialized(indexCount);
        chunk->indexData = m_IndexScratch.data();
        m_IndicesHandedOut = true;
    }
    return (vertexCount == 0 || chunk->vertexData != nullptr) && (indexCount == 0 || chunk->indexData != nullptr);
}

void ThreadedDynamicVBO::ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount)
{
    if (!m_Client.EncodesCommands())
        return m_Client.GetTargetDevice()->GetDynamicVBO().ReleaseChunk(chunk, vertexCount, indexCount);
    // Never more than was handed out.
    vertexCount = std::min<std::uint32_t>(
        vertexCount, m_VertexStride != 0 ? static_cast<std::uint32_t>(m_VertexScratch.size() / m_VertexStride) : 0);
    indexCount = std::min<std::uint32_t>(indexCount, static_cast<std::uint32_t>(m_IndexScratch.size()));
    m_ActualVertexCount = vertexCount;
    m_ActualIndexCount = indexCount;
    // Nothing usable was written, so no command is sent. Zero indices count as empty only if
    // indices were handed out; a chunk requested without them is still sent with its vertices
    // alone.
    if (vertexCount == 0 || (indexCount == 0 && m_IndicesHandedOut))
    {
        FreeScratch();
        return;
    }
    GfxCommandWriter writer =
        m_Client.Emit(GfxCmdDynamicChunkRelease{m_VertexStride, vertexCount, indexCount, m_Topology, chunk});
    writer.Streamed(m_VertexScratch.data(), m_VertexStride * vertexCount);
    // Indices are 16 bits wide, so 6 indices add 12 bytes after the vertex data. The scratch can
    // be freed only once both blocks are written.
    if (indexCount != 0)
        writer.Streamed(m_IndexScratch.data(), indexCount * 2u);
    writer.Publish();
    FreeScratch();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask,
                                   std::uint32_t availableChannels, VertexDeclaration* declaration,
                                   const DynamicVBODrawParams* params, int paramCount)
{
    if (!m_Client.EncodesCommands())
    {
        GfxDevice& real = *m_Client.GetTargetDevice();
        return real.GetDynamicVBO().DrawChunk(chunk, channelMask, availableChannels,
                                              RealDeclarationOf(declaration, real), params, paramCount);
    }
    m_Client.BeforeDrawCall();
    // Covers the whole released chunk, but serves only the empty check below. It is not written to
    // the stream: the command then carries a count of 0 and no parameter bytes follow.
    DynamicVBODrawParams defaultParams{m_VertexStride, 0, m_ActualVertexCount, 0, m_ActualIndexCount};
    const bool useGiven = params != nullptr && paramCount > 0;
    const DynamicVBODrawParams& first = useGiven ? params[0] : defaultParams;
    if (first.vertexCount == 0)
        return;
    GfxCommandWriter writer = m_Client.Emit(
        GfxCmdDynamicChunkDraw{channelMask, availableChannels, declaration, chunk, useGiven ? paramCount : 0});
    if (useGiven)
        writer.Bytes(params, sizeof(DynamicVBODrawParams) * static_cast<std::size_t>(paramCount));
    writer.Publish();
}
