#pragma once
// MetalDynamicVBO: the per-frame dynamic geometry buffer of the Metal device,
// over the device's scratch buffer. Chunk memory is valid in the frame that
// got it; its records drop their buffer references at the next frame start,
// and the pages are reused once the GPU completed that frame.
//
// A chunk's vertices start at a multiple of their stride in the page, so a
// draw reads them with base vertex (allocation offset / stride) + the range's
// own base vertex from the page start.

#include <cstdint>
#include <unordered_map>

#include "Runtime/GfxBackends/metal/Buffers/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"

class GfxDeviceMetal;

class MetalDynamicVBO final : public DynamicVBO
{
public:
    MetalDynamicVBO(GfxDeviceMetal& device, MetalScratchBuffer& scratch);

    bool GetChunk(std::uint32_t stride, std::uint32_t vertexCount, std::uint32_t indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunk* chunk) override;
    void ReleaseChunk(const DynamicVBOChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount) override;
    void DrawChunk(const DynamicVBOChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannels,
                   VertexDeclaration* declaration, const DynamicVBODrawParams* params, int paramCount) override;
    void BeginRenderThreadFrame(std::uint32_t frameID) override;

    struct ChunkRecord
    {
        bool hasIndices = false;
        std::uint32_t stride = 0;
        std::uint32_t vertexCount = 0;
        std::uint32_t indexCount = 0;
        GfxPrimitiveType topology = kPrimitiveTriangles;
        MetalScratchAllocation vertices;
        MetalScratchAllocation indices;
    };
    const ChunkRecord* FindChunk(std::int32_t id) const;

private:
    GfxDeviceMetal& m_Device;
    MetalScratchBuffer& m_Scratch;
    std::unordered_map<std::int32_t, ChunkRecord> m_Chunks;
};
