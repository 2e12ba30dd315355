#pragma once
// DynamicVBO: the dynamic vertex and index buffer of one frame, from which
// immediate mode, dynamic batching and dynamic geometry jobs take per-frame
// space. Each device owns one (GfxDevice::GetDynamicVBO), made by its
// CreateDynamicVBO; the mesh subsystem supplies the back ends' buffer, the
// threaded client its own, and MemoryDynamicVBO serves the null and recording
// devices.
//
// Contract:
// - GetChunk reserves vertex (stride x count) and index (16-bit x count)
//   space and answers false when it cannot; ReleaseChunk hands back the
//   counts actually written; DrawChunk draws a released chunk. A chunk is
//   valid only in the frame that got it.
// - Chunk handles name a chunk by id and frame: a handle whose id is not -1
//   and whose frame (bit 31 ignored) is the buffer's current frame keeps its
//   id; any other gets a new one (NewChunkHandle).
// - ResetFrame starts a new frame: every chunk of the old one is gone.
// - Called from the thread that owns the device it belongs to.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// One draw of a chunk: five 32-bit values.
struct DynamicVBODrawParams
{
    std::uint32_t stride = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};
static_assert(sizeof(DynamicVBODrawParams) == 20);

class DynamicVBO
{
public:
    DynamicVBO();
    virtual ~DynamicVBO() = default;

    virtual bool GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount,
                          GfxPrimitiveType topology, DynamicVBOChunk* chunk) = 0;
    virtual void ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount) = 0;
    // A null parameter list draws the whole released chunk.
    virtual void DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannels,
                           VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount) = 0;
    virtual void BeginRenderThreadFrame(std::uint32_t frameID) { m_RenderThreadFrameID = frameID; }
    // Starts a new frame with the given value (GetDynamicVBOFrameValue).
    virtual void ResetFrame(std::uint32_t frameValue) { m_MainThreadFrameID = frameValue; }

    // True for a buffer created off the main thread (owned by the render thread).
    bool IsOwnedByRenderThread() const { return m_OwnedByRenderThread; }
    std::uint32_t GetCurrentFrameID() const;
    // A fresh handle: no data, a new chunk id, the current frame id (bit 31
    // set for a render-thread buffer).
    DynamicVBOChunk NewChunkHandle();
    // Whether the handle names a chunk of the current frame.
    bool IsCurrentFrameHandle(const DynamicVBOChunk& chunk) const;

protected:
    bool m_OwnedByRenderThread = false;
    std::uint32_t m_MainThreadFrameID = 0;
    std::uint32_t m_RenderThreadFrameID = 0;
};

// The value the per-frame reset of the dynamic buffers expects: a counter the
// frame loop advances once per frame.
std::uint32_t GetDynamicVBOFrameValue();
void AdvanceDynamicVBOFrameValue();
