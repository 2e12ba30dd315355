#pragma once
// DynamicVBOGLES: the OpenGL ES device's dynamic geometry buffer. Chunks are
// written in RAM during the frame; drawing a chunk uploads what was written
// into a stream vertex buffer (and index buffer) and draws from them, taking
// fresh pooled storage whenever the GPU may still read the previous upload.
//
// Contract:
// - As DynamicVBO: a chunk is valid only in the frame that got it; ResetFrame
//   forgets every chunk.
// - Quads are drawn as two triangles each (OpenGL ES has no quads).
// - Render thread (the device's thread) only.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"

class BufferGLES;
class GfxDeviceGLES;

class DynamicVBOGLES final : public DynamicVBO
{
public:
    explicit DynamicVBOGLES(GfxDeviceGLES& device);
    ~DynamicVBOGLES() override;

    bool GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunk* chunk) override;
    void ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount) override;
    void DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannels,
                   VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount) override;
    void ResetFrame(std::uint32_t frameValue) override;

    std::size_t GetChunkCount() const { return m_Chunks.size(); }

private:
    struct ChunkRecord
    {
        std::int32_t id = -1;
        std::uint32_t stride = 0;
        GfxPrimitiveType topology = kPrimitiveTriangles;
        std::vector<std::uint8_t> vertices;
        std::vector<std::uint16_t> indices;
        std::uint32_t usedVertices = 0;
        std::uint32_t usedIndices = 0;
    };
    ChunkRecord* FindChunk(std::int32_t id);
    // Uploads bytes into one of the two stream buffers (made on first use).
    BufferGLES* Upload(std::unique_ptr<BufferGLES>& buffer, std::int32_t target, const void* data, std::size_t size);

    GfxDeviceGLES& m_Device;
    std::vector<std::unique_ptr<ChunkRecord>> m_Chunks;
    std::unique_ptr<BufferGLES> m_VertexBuffer;
    std::unique_ptr<BufferGLES> m_IndexBuffer;
    std::vector<std::uint16_t> m_QuadIndices;
};
