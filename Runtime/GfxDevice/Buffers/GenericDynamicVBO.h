#pragma once
// GenericDynamicVBO: the device-independent dynamic geometry buffer, built on
// a device's own buffers (CreateBuffer, BeginBufferWrite, EndBufferWrite,
// DrawBuffers, DeleteBuffer). Chunk data is written straight into device
// buffer space.
//
// Contract:
// - Mode 1 (exact size): every chunk gets a device buffer of its own, sized
//   exactly; the buffer at a position is made again when a chunk needs
//   another size. Mode 2 (shared): chunks follow one another in buffers of
//   power-of-two sizes of at least the minimum sizes.
// - Buffers are kept for the object's whole life and reused by position
//   frame after frame; the device trades storage the GPU still reads when a
//   write begins, so reuse never overwrites geometry in flight.
// - Quads are drawn as triangles: a quad chunk's indices (or vertex order)
//   are kept in a scratch array until release and converted then.
// - A chunk is valid only in the frame that got it (ResetFrame or
//   BeginRenderThreadFrame starts a new frame and forgets every chunk).
// - The device's thread only; no locks.

#include <cstdint>
#include <unordered_map>
#include <vector>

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

    GenericDynamicVBO(GfxDevice& device, int mode, std::uint32_t minVertexBufferSize, std::uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;
    GenericDynamicVBO(const GenericDynamicVBO&) = delete;
    GenericDynamicVBO& operator=(const GenericDynamicVBO&) = delete;

    bool GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunk* chunk) override;
    void ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount) override;
    void DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannels,
                   VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount) override;
    void BeginRenderThreadFrame(std::uint32_t frameID) override;
    void ResetFrame(std::uint32_t frameValue) override;

    // Device buffers made so far (tests).
    std::size_t GetVertexBufferCount() const { return m_Vertices.buffers.size(); }
    std::size_t GetIndexBufferCount() const { return m_Indices.buffers.size(); }

private:
    struct ChunkRecord
    {
        bool indexed = false;
        std::uint32_t stride = 0;
        std::uint32_t vertexCount = 0;
        std::uint32_t indexCount = 0;
        GfxPrimitiveType topology = kPrimitiveTriangles;
        GfxBuffer* vertexBuffer = nullptr;
        GfxBuffer* indexBuffer = nullptr;
        std::uint32_t vertexByteOffset = 0;
        std::uint32_t indexByteOffset = 0;
    };
    struct BufferSet
    {
        std::vector<GfxBuffer*> buffers;
        std::uint32_t writeOffset = 0;
        std::int64_t current = -1;
        std::uint32_t minimumSize = 0;
        std::int32_t target = 0;
    };

    ChunkRecord* GetChunkRecord(const DynamicVBOChunk& chunk, bool create);
    // Writable space for the chunk in one of the buffer sets, or null.
    void* AcquireSpace(BufferSet& set, std::uint32_t bytes, ChunkRecord& record, GfxBuffer*& recordBuffer);
    bool EnsureBuffer(BufferSet& set, std::size_t position, std::uint32_t size);
    void FinishChunk(ChunkRecord& record, std::uint32_t vertices, std::uint32_t indices);
    // Every chunk is forgotten; the next chunk starts at the first buffer.
    void RestartFrame();

    GfxDevice& m_Device;
    int m_Mode;
    BufferSet m_Vertices;
    BufferSet m_Indices;
    // Records by chunk id: main-thread chunks by the parity of their frame,
    // render-thread chunks in a table of their own.
    std::unordered_map<std::int32_t, ChunkRecord> m_Records[3];
    std::vector<std::uint16_t> m_QuadScratch;
    // The chunk whose write windows are open (acquired, not yet released).
    ChunkRecord* m_OpenRecord = nullptr;
};
