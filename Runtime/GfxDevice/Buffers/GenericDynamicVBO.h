#pragma once
// GenericDynamicVBO: the device-independent dynamic geometry buffer, built on
// a device's own buffers (CreateBuffer, BeginBufferWrite, EndBufferWrite,
// DrawBuffers, DeleteBuffer) and the base's chunk protocol. Chunk data is
// written straight into device buffer space.
//
// Contract:
// - Mode 1 (exact size): every chunk gets a device buffer of its own, sized
//   exactly; the buffer at a position is made again when a chunk needs
//   another size. Mode 2 (shared): chunks follow one another in buffers of
//   power-of-two sizes of at least the minimum sizes; a chunk's vertices and
//   its indices start at a multiple of its vertex stride.
// - Buffers are kept for the object's whole life and reused by position
//   frame after frame; the device trades storage the GPU still reads when a
//   write begins, so reuse never overwrites geometry in flight.
// - Records are found by chunk id in three tables (main-thread chunks by the
//   parity of their frame, render-thread chunks); BeginRenderThreadFrame
//   empties the ended frame's table and the render-thread table and starts
//   placing chunks at the first buffer again.
// - One chunk is written at a time: acquiring a chunk closes one that was
//   acquired and never released (it keeps what it asked for; quads in it are
//   dropped). Releasing or drawing a handle of another frame, of a closed
//   chunk or beyond the tables does nothing.
// - Only the thread that owns the device touches the buffer (asserted); no
//   locks.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"

class GfxDevice;
class GfxBuffer;

class GenericDynamicVBO final : public DynamicVBO
{
public:
    enum Mode : int
    {
        kModeExactSize = 1,
        kModeShared = 2,
    };

    struct ChunkRecord : DynamicChunkRecord
    {
        GfxBuffer* vertexBuffer = nullptr;
        GfxBuffer* indexBuffer = nullptr;
        std::uint32_t vertexByteOffset = 0;
        std::uint32_t indexByteOffset = 0;
    };

    GenericDynamicVBO(GfxDevice& device, int mode, std::uint32_t minVertexBufferSize, std::uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    bool GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunk* chunk) override;
    void ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount) override;
    void DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannels,
                   VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount) override;
    void BeginRenderThreadFrame(std::uint32_t frameID) override;
    ChunkRecord* GetChunkRecord(const DynamicVBOChunk& chunk, bool create) override;

    // Device buffers made so far (tests).
    std::size_t GetVertexBufferCount() const { return m_Vertices.buffers.size(); }
    std::size_t GetIndexBufferCount() const { return m_Indices.buffers.size(); }

protected:
    void* AcquireVertexSpace(std::uint32_t bytes, const DynamicVBOChunk& chunk) override;
    void* AcquireIndexSpace(std::uint32_t bytes, const DynamicVBOChunk& chunk) override;
    void DrawRanges(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannels,
                    VertexDeclaration* declaration, DrawBuffersRange* ranges, int rangeCount,
                    std::uint32_t stride) override;
    void FinishChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount) override;
    void FlushPendingChunk() override;

private:
    struct BufferSet
    {
        explicit BufferSet(std::int32_t bufferTarget, std::uint32_t minimum)
            : buffers(kMemDefault), minimumSize(minimum), target(bufferTarget)
        {
        }
        dynamic_array<GfxBuffer*> buffers;
        std::uint32_t writeOffset = 0;
        std::int64_t current = -1;
        std::uint32_t minimumSize;
        std::int32_t target;
    };

    // Writable space for the chunk in one of the buffer sets, or null.
    void* AcquireSpace(BufferSet& set, std::uint32_t bytes, std::uint32_t alignment, GfxBuffer*& recordBuffer);
    bool EnsureBuffer(BufferSet& set, std::size_t position, std::uint32_t size);
    bool IsOpen(const DynamicVBOChunk& chunk) const;
    void AssertOwningThread() const;

    GfxDevice& m_Device;
    int m_Mode;
    BufferSet m_Vertices;
    BufferSet m_Indices;
    // Main-thread chunks of even and odd frames, render-thread chunks.
    dynamic_array<ChunkRecord> m_Records[3];
    // The chunk acquired and not yet finished (chunk id -1: none).
    DynamicVBOChunk m_OpenChunk;
};
