#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"

#include <atomic>

#include "Runtime/CoreServices/Threads/CurrentThread.h"

namespace
{
std::atomic<std::int32_t> s_MainThreadChunkCounter{0};
std::atomic<std::int32_t> s_RenderThreadChunkCounter{0};
std::atomic<std::uint32_t> s_FrameValue{0};
constexpr std::uint32_t kRenderThreadFrameBit = 0x80000000u;
}  // namespace

DynamicVBO::DynamicVBO() : m_OwnedByRenderThread(!CurrentThread::IsMainThread()) {}

std::uint32_t DynamicVBO::GetCurrentFrameID() const
{
    return m_OwnedByRenderThread ? m_RenderThreadFrameID : m_MainThreadFrameID;
}

DynamicVBOChunk DynamicVBO::NewChunkHandle()
{
    DynamicVBOChunk chunk;
    if (m_OwnedByRenderThread)
    {
        chunk.chunkID = s_RenderThreadChunkCounter.fetch_add(1, std::memory_order_relaxed) + 1;
        chunk.frameID = m_RenderThreadFrameID | kRenderThreadFrameBit;
    }
    else
    {
        chunk.chunkID = s_MainThreadChunkCounter.fetch_add(1, std::memory_order_relaxed) + 1;
        chunk.frameID = m_MainThreadFrameID & ~kRenderThreadFrameBit;
    }
    return chunk;
}

bool DynamicVBO::IsCurrentFrameHandle(const DynamicVBOChunk& chunk) const
{
    return chunk.chunkID != -1 &&
           (chunk.frameID & ~kRenderThreadFrameBit) == (GetCurrentFrameID() & ~kRenderThreadFrameBit);
}

std::uint32_t GetDynamicVBOFrameValue()
{
    return s_FrameValue.load(std::memory_order_relaxed);
}

void AdvanceDynamicVBOFrameValue()
{
    s_FrameValue.fetch_add(1, std::memory_order_relaxed);
}
