#pragma once
// The keys of the Metal device's pipeline and depth-stencil caches, the
// translation tables from the engine's state values, and the constant-buffer
// stager that packs each draw's constants into the scratch buffer.

#include <cstdint>
#include <cstring>

#include "Platform/Metal/MetalObject.h"
#include "Platform/Metal/MetalTypes.h"
#include "Runtime/GfxBackends/metal/Buffers/MetalScratchBuffer.h"

namespace metal
{
class MTLBuffer;
class MTLRenderCommandEncoder;
class MTLComputeCommandEncoder;
}  // namespace metal

// 144 bytes, zero-filled before its fields are set and compared as bytes.
struct MetalPipelineKey
{
    std::uint64_t reserved0;
    const void* vertexProgram;
    const void* fragmentProgram;
    const void* declaration;
    const void* blendState;
    std::uint32_t channelMask;
    std::uint8_t strides[4];
    std::uint64_t colorFormats[8];
    std::uint64_t depthFormat;
    std::uint64_t stencilFormat;
    std::uint32_t sampleCount;
    std::uint8_t depthWrite;
    std::uint8_t stencilPresent;
    std::uint8_t constantChannel;
    std::uint8_t reserved1;
    std::uint32_t vertexBufferBase;
    std::uint32_t reserved2;

    MetalPipelineKey() { std::memset(this, 0, sizeof(*this)); }
};
static_assert(sizeof(MetalPipelineKey) == 144, "the pipeline key is 144 bytes");

// 24 bytes, zero-filled and compared as bytes.
struct MetalDepthStencilKey
{
    const void* depthState;
    const void* stencilState;
    std::uint8_t flipped;
    std::uint8_t depthPresent;
    std::uint8_t stencilPresent;
    std::uint8_t reserved[5];

    MetalDepthStencilKey() { std::memset(this, 0, sizeof(*this)); }
};
static_assert(sizeof(MetalDepthStencilKey) == 24, "the depth-stencil key is 24 bytes");

// Byte-wise ordering of a key.
template <class Key>
struct MetalKeyLess
{
    bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) < 0; }
};

// Engine compare function (0-8) as a stencil compare, and as a depth compare
// with reversed depth.
metal::MTLCompareFunction GetMetalStencilCompare(int engineFunction);
metal::MTLCompareFunction GetMetalReversedDepthCompare(int engineFunction);
metal::MTLStencilOperation GetMetalStencilOperation(int engineOperation);
metal::MTLBlendFactor GetMetalBlendFactor(int engineFactor);
metal::MTLBlendOperation GetMetalBlendOperation(int engineOperation);
// Engine vertex channel format (0 float, 1 half, 2 colour, 3 byte) and
// dimension as a Metal vertex format.
metal::MTLVertexFormat GetMetalVertexFormat(int format, int dimension);

constexpr int kMetalStageCount = 6;
constexpr int kMetalBufferSlots = 31;

// Packs the constant buffers of each draw into chunks of the scratch buffer:
// each constant buffer starts on a 64-byte boundary inside the draw's block;
// chunks are taken in multiples of 256 KiB with alignment 64.
class MetalConstantBufferStager
{
public:
    explicit MetalConstantBufferStager(MetalScratchBuffer& scratch) : m_Scratch(scratch) {}

    void BeginFrame();
    void EndFrame();
    void Commit();
    void Reserve(int stage, int slot, std::uint32_t size);
    void Finish();
    void CopyForward();
    void Save();
    void Restore();

    // Where (stage, slot) starts in the current block, for writing.
    std::uint8_t* GetBlockAddress(int stage, int slot) const;
    metal::MTLBuffer* GetBuffer() const { return m_Chunk.buffer.Get(); }
    // Offset inside the Metal buffer of (stage, slot).
    std::uint32_t GetBindOffset(int stage, int slot) const;
    std::uint32_t GetOffset(int stage, int slot) const { return m_Offsets[stage][slot]; }
    std::uint32_t GetBlockPosition() const { return m_Position; }
    std::uint32_t GetBlockSize() const { return m_BlockSize; }
    const MetalScratchAllocation& GetChunk() const { return m_Chunk; }

private:
    void NewChunk(std::uint32_t size);
    void Append(const std::uint8_t* data, std::uint32_t length);

    MetalScratchBuffer& m_Scratch;
    MetalScratchAllocation m_Chunk;
    std::uint32_t m_Position = 0;
    std::uint32_t m_BlockSize = 0;
    std::uint32_t m_Offsets[kMetalStageCount][kMetalBufferSlots] = {};
    struct Saved
    {
        std::uint32_t position = 0;
        std::uint32_t size = 0;
        std::uint8_t* address = nullptr;
        std::uint32_t offsets[kMetalStageCount][kMetalBufferSlots] = {};
    } m_Saved;
};
