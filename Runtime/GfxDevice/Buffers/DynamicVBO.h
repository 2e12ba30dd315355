#pragma once
// DynamicVBO: the dynamic vertex and index buffer of one frame, from which
// immediate mode, dynamic batching, line renderers and dynamic geometry jobs
// take per-frame space. Each device owns one (GfxDevice::GetDynamicVBO), made
// by its CreateDynamicVBO: the back ends' GenericDynamicVBO, the threaded
// client's proxy, the Metal buffer, and MemoryDynamicVBO for the null and
// recording devices.
//
// The chunk protocol (the base's GetChunk, ReleaseChunk and DrawChunk, over
// the hooks an implementation supplies):
// - GetChunk reserves vertex (stride x count) and index (16-bit x count)
//   space and answers false, with null pointers in the handle, when it cannot;
//   ReleaseChunk hands back the counts actually written (at most the counts
//   asked for); DrawChunk draws a released chunk, whole or as ranges. Quads
//   wait in a scratch array until release and become triangles then, on a
//   device that cannot draw them.
// - A chunk is valid only in the frame that got it. Handles name a chunk by
//   id and frame stamp: a handle whose id is not -1 and whose frame (bit 31
//   ignored) is the current one keeps its id; any other gets a new one.
// - Frames: at the end of every rendered frame the main thread calls
//   BeginMainThreadFrame and hands the id it returns to the device
//   (GfxDevice::ResetDynamicResources), which calls BeginRenderThreadFrame
//   with it on the thread that owns the buffer. The frame ids and chunk
//   counters are process-wide: the main-thread pair is written only by
//   BeginMainThreadFrame, the render-thread pair only by BeginRenderThreadFrame.
// - A buffer is used only from the thread that owns its device; chunk ids may
//   be drawn from several threads of one side (atomic counters).

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// One range to draw from a chunk: five 32-bit values, copied unchanged into
// the threaded device's command stream.
struct DynamicVBODrawParams
{
    // Bytes per vertex; only the first range's value is used, for the whole draw.
    std::uint32_t stride = 0;
    // Added to the chunk's first vertex byte before the division by the
    // stride: the range's base vertex when the chunk is indexed, its first
    // vertex when it is not (0: the chunk's first vertex).
    std::uint32_t vertexByteOffset = 0;
    std::uint32_t vertexCount = 0;
    // Within the chunk's index data.
    std::uint32_t firstIndexByte = 0;
    std::uint32_t indexCount = 0;
};
static_assert(sizeof(DynamicVBODrawParams) == 20);

// What an implementation keeps per chunk; found from the handle by
// GetChunkRecord.
struct DynamicChunkRecord
{
    bool indexed = false;
    std::uint32_t stride = 0;
    std::uint32_t vertexCount = 0;  // asked for after acquisition, written after release
    std::uint32_t indexCount = 0;
    GfxPrimitiveType primitiveKind = GfxPrimitiveType(-1);
};

class DynamicVBO
{
public:
    static constexpr std::uint32_t kRenderThreadFrameBit = 0x80000000u;
    // Device ranges converted on the stack by DrawChunk; more take one
    // temporary allocation.
    static constexpr int kStackDrawRanges = 62;

    DynamicVBO();
    virtual ~DynamicVBO() = default;
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    virtual bool GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount,
                          GfxPrimitiveType topology, DynamicVBOChunk* chunk);
    virtual void ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount);
    // Null ranges or a count of 0 draw the whole released chunk.
    virtual void DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannels,
                           VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount);
    // The frame `frameID` ended: the render-thread counter restarts and the
    // render-thread frame id becomes frameID + 1.
    virtual void BeginRenderThreadFrame(std::uint32_t frameID);
    // The chunk's record (made when `create`); null when there is none. The
    // base keeps no records: implementations that use the base's chunk
    // protocol supply them.
    virtual DynamicChunkRecord* GetChunkRecord(const DynamicVBOChunk& chunk, bool create);

    // Ends the main thread's frame: the main-thread counter restarts; returns
    // the id of the frame that ended and advances it.
    static std::uint32_t BeginMainThreadFrame();
    static std::uint32_t GetMainThreadFrameID();
    static std::uint32_t GetRenderThreadFrameID();

    // True for a buffer created off the main thread (owned by the render thread).
    bool IsOwnedByRenderThread() const { return m_OwnedByRenderThread; }
    std::uint32_t GetCurrentFrameID() const;
    // A fresh handle: no data, a new chunk id of the buffer's side, its
    // current frame id (bit 31 set for a render-thread buffer).
    DynamicVBOChunk NewChunkHandle();
    // Whether the handle names a chunk of the current frame.
    bool IsCurrentFrameHandle(const DynamicVBOChunk& chunk) const;
    bool GetLastChunkResult() const { return m_LastChunkResult; }

protected:
    // The hooks of the chunk protocol. The base's versions give no space and
    // do nothing: an implementation that overrides GetChunk, ReleaseChunk and
    // DrawChunk itself needs none of them.
    virtual void* AcquireVertexSpace(std::uint32_t bytes, const DynamicVBOChunk& chunk);
    virtual void* AcquireIndexSpace(std::uint32_t bytes, const DynamicVBOChunk& chunk);
    virtual void DrawRanges(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannels,
                            VertexDeclaration* declaration, DrawBuffersRange* ranges, int rangeCount,
                            std::uint32_t stride);
    virtual void FinishChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount);
    // Releases the owning device's pending dynamic-geometry chunk (the chunk
    // of its geometry jobs) before a chunk is acquired or drawn, so that the
    // pending chunk's space ends before the next begins.
    virtual void FlushPendingChunk();

    // Quad indices of the chunk being written, on a device that cannot draw quads.
    dynamic_array<std::uint16_t> m_QuadScratch = dynamic_array<std::uint16_t>(kMemTempAlloc);
    bool m_LastChunkResult = false;
    bool m_OwnedByRenderThread = false;

private:
    // Quads of a released chunk become two triangles each (a, b, c, a, c, d).
    void ConvertQuadsToTriangles(const DynamicVBOChunk& chunk, DynamicChunkRecord& record);
};
