/*
 * Translates the engine's numeric state values into Metal enums, and lays out each draw's constant
 * buffers in scratch memory. Within a frame opened by BeginFrame, a draw goes through Commit, one
 * Reserve per constant buffer and then Finish; only after that are GetBlockAddress and
 * GetBindOffset final, since Finish may move the block to another chunk. CopyForward repeats the
 * current block for a further draw, and Save and Restore bring an earlier block back. All of them
 * share one chunk, the block's position in it, and the offsets within the block.
 */
#include "Runtime/GfxBackends/metal/MetalStateCaches.h"

#include <algorithm>
#include <vector>

#include "Platform/Metal/MetalResources.h"

using namespace metal;

// Values 0 and 8 both mean Always, and so does anything outside the table, so an unknown value
// lets the test pass.
MTLCompareFunction GetMetalStencilCompare(int engineFunction)
{
    static const MTLCompareFunction kTable[9] = {
        MTLCompareFunction::Always,   MTLCompareFunction::Never,        MTLCompareFunction::Less,
        MTLCompareFunction::Equal,    MTLCompareFunction::LessEqual,    MTLCompareFunction::Greater,
        MTLCompareFunction::NotEqual, MTLCompareFunction::GreaterEqual, MTLCompareFunction::Always};
    return engineFunction >= 0 && engineFunction < 9 ? kTable[engineFunction] : MTLCompareFunction::Always;
}

// With reversed depth the nearer value is the larger one, so the ordered comparisons are mirrored:
// value 4, LessEqual in the stencil table, becomes GreaterEqual here. Equal, NotEqual, Always and
// Never stay as they are.
MTLCompareFunction GetMetalReversedDepthCompare(int engineFunction)
{
    static const MTLCompareFunction kTable[9] = {
        MTLCompareFunction::Always,   MTLCompareFunction::Never,        MTLCompareFunction::Greater,
        MTLCompareFunction::Equal,    MTLCompareFunction::GreaterEqual, MTLCompareFunction::Less,
        MTLCompareFunction::NotEqual, MTLCompareFunction::LessEqual,    MTLCompareFunction::Always};
    return engineFunction >= 0 && engineFunction < 9 ? kTable[engineFunction] : MTLCompareFunction::Always;
}

// A plain cast, which relies on the engine and Metal numbering the eight operations alike.
MTLStencilOperation GetMetalStencilOperation(int engineOperation)
{
    return engineOperation >= 0 && engineOperation < 8 ? MTLStencilOperation(engineOperation)
                                                       : MTLStencilOperation::Keep;
}

// The engine's order differs from Metal's, so factors need a table and cannot be cast: 5 gives
// SourceAlpha and 10 gives OneMinusSourceAlpha.
MTLBlendFactor GetMetalBlendFactor(int engineFactor)
{
    static const MTLBlendFactor kTable[11] = {
        MTLBlendFactor::Zero,
        MTLBlendFactor::One,
        MTLBlendFactor::DestinationColor,
        MTLBlendFactor::SourceColor,
        MTLBlendFactor::OneMinusDestinationColor,
        MTLBlendFactor::SourceAlpha,
        MTLBlendFactor::OneMinusSourceColor,
        MTLBlendFactor::DestinationAlpha,
        MTLBlendFactor::OneMinusDestinationAlpha,
        MTLBlendFactor::SourceAlphaSaturated,
        MTLBlendFactor::OneMinusSourceAlpha,
    };
    return engineFactor >= 0 && engineFactor < 11 ? kTable[engineFactor] : MTLBlendFactor::Zero;
}

MTLBlendOperation GetMetalBlendOperation(int engineOperation)
{
    return engineOperation >= 0 && engineOperation <= 4 ? MTLBlendOperation(engineOperation) : MTLBlendOperation::Add;
}

MTLVertexFormat GetMetalVertexFormat(int format, int dimension)
{
    switch (format)
    {
    case 0:
        switch (dimension)
        {
        case 1: return MTLVertexFormat::Float;
        case 2: return MTLVertexFormat::Float2;
        case 3: return MTLVertexFormat::Float3;
        case 4: return MTLVertexFormat::Float4;
        default: return MTLVertexFormat::Invalid;
        }
    case 1:
        // The stand-in knows Half2 and Half4; three halves are read as four.
        return dimension == 2                       ? MTLVertexFormat::Half2
               : (dimension == 3 || dimension == 4) ? MTLVertexFormat::Half4
                                                    : MTLVertexFormat::Invalid;
    // The dimension is ignored: a colour is read as four bytes scaled to the range 0 to 1.
    case 2: return MTLVertexFormat::UChar4Normalized;
    // These bytes stay integers from 0 to 255, and three components are again read as four.
    case 3:
        return dimension == 2                       ? MTLVertexFormat::UChar2
               : (dimension == 3 || dimension == 4) ? MTLVertexFormat::UChar4
                                                    : MTLVertexFormat::Invalid;
    default: return MTLVertexFormat::Invalid;
    }
}

// --- constant-buffer stager ---------------------------------------------------------------

namespace
{
constexpr std::uint32_t kChunkGranularity = 0x40000;  // 256 KiB
constexpr std::uint32_t kConstantAlignment = 64;

std::uint32_t RoundUp(std::uint32_t value, std::uint32_t multiple)
{
    // For example, 70 with multiple 64 gives 133 / 64 * 64 = 128, while 64 stays 64.
    return (value + multiple - 1) / multiple * multiple;
}
}  // namespace

void MetalConstantBufferStager::NewChunk(std::uint32_t size)
{
    // Size 0 still yields a full chunk of 262144 bytes, and 300000 rounds up to 524288.
    const std::uint32_t chunkSize = RoundUp(std::max(size, 1u), kChunkGranularity);
    MetalScratchAllocation chunk;
    // When the allocation fails the chunk is left empty; GetBlockAddress then returns null and the
    // next Finish tries again.
    if (m_Scratch.Allocate(chunkSize, &chunk, kConstantAlignment) != nullptr)
        m_Chunk = chunk;
    else
        m_Chunk = MetalScratchAllocation();
    m_Position = 0;
}

void MetalConstantBufferStager::BeginFrame()
{
    NewChunk(512);
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
    m_BlockSize = 0;
}

void MetalConstantBufferStager::EndFrame()
{
    m_Chunk = MetalScratchAllocation();
    m_Position = 0;
    m_BlockSize = 0;
}

void MetalConstantBufferStager::Commit()
{
    // Steps past the last draw's block so that the next one does not overwrite constants the GPU
    // may still have to read.
    m_Position += m_BlockSize;
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
    m_BlockSize = 0;
}

void MetalConstantBufferStager::Reserve(int stage, int slot, std::uint32_t size)
{
    if (stage < 0 || stage >= kMetalStageCount || slot < 0 || slot >= kMetalBufferSlots)
        return;
    // Sizes 100 and 20 show the packing: the first buffer starts at 0 and grows the block to 128,
    // the second starts at 128 and grows it to 192.
    m_Offsets[stage][slot] = m_BlockSize;
    m_BlockSize = (m_BlockSize + size + kConstantAlignment - 1) / kConstantAlignment * kConstantAlignment;
}

void MetalConstantBufferStager::Finish()
{
    m_BlockSize = RoundUp(m_BlockSize, kConstantAlignment);
    // Offsets count from the block's start, so they stay valid in a new chunk. Nothing is copied
    // across, so constants must be written after this call.
    if (!m_Chunk.buffer || std::uint64_t(m_Position) + m_BlockSize > m_Chunk.size)
        NewChunk(m_BlockSize);
}

// Places a new block directly behind the current one and fills it. m_BlockSize is not changed
// here, so the caller must make it match length.
void MetalConstantBufferStager::Append(const std::uint8_t* data, std::uint32_t length)
{
    m_Position += m_BlockSize;
    if (!m_Chunk.buffer || std::uint64_t(m_Position) + length > m_Chunk.size)
    {
        // The old chunk's buffer stays alive until the copy is done.
        const MetalScratchAllocation old = m_Chunk;
        // NewChunk sets the position back to 0, so the advance made above no longer counts and the
        // data lands at the chunk's start.
        NewChunk(length);
        (void)old;
        if (m_Chunk.buffer && data != nullptr)
            std::memcpy(m_Chunk.base + m_Chunk.offset + m_Position, data, length);
        return;
    }
    if (data != nullptr)
        std::memmove(m_Chunk.base + m_Chunk.offset + m_Position, data, length);
}

// The offsets are kept, so a draw can change a few constants in the copy while the earlier draw
// keeps its own bytes.
void MetalConstantBufferStager::CopyForward()
{
    if (m_BlockSize == 0 || !m_Chunk.buffer)
        return;
    const std::uint32_t size = m_BlockSize;
    // The block's bytes are read before a new chunk may replace the current
    // one, so keep a copy when they would not fit.
    if (std::uint64_t(m_Position) + 2ull * size > m_Chunk.size)
    {
        // Reached, for example, at position 261888 with size 256: both blocks would end at 262400,
        // beyond a chunk of 262144.
        std::vector<std::uint8_t> copy(m_Chunk.base + m_Chunk.offset + m_Position,
                                       m_Chunk.base + m_Chunk.offset + m_Position + size);
        Append(copy.data(), size);
    }
    else
    {
        Append(m_Chunk.base + m_Chunk.offset + m_Position, size);
    }
}

// Records where the block is, not its bytes, so that memory has to stay valid and unchanged until
// Restore.
void MetalConstantBufferStager::Save()
{
    m_Saved.position = m_Position;
    m_Saved.size = m_BlockSize;
    m_Saved.address = m_Chunk.base != nullptr ? m_Chunk.base + m_Chunk.offset : nullptr;
    std::memcpy(m_Saved.offsets, m_Offsets, sizeof(m_Offsets));
}

void MetalConstantBufferStager::Restore()
{
    if (m_Saved.size > 0 && m_Saved.address != nullptr)
    {
        // The bytes are copied out first because Append may replace the chunk they lie in.
        std::vector<std::uint8_t> copy(m_Saved.address + m_Saved.position,
                                       m_Saved.address + m_Saved.position + m_Saved.size);
        // Append still needs the current block's size to step past it, so the saved size may be
        // put back only afterwards.
        Append(copy.data(), m_Saved.size);
        m_BlockSize = m_Saved.size;
        std::memcpy(m_Offsets, m_Saved.offsets, sizeof(m_Offsets));
    }
    // One Save serves one Restore; a second Restore finds size 0 and changes nothing.
    m_Saved = Saved();
}

std::uint8_t* MetalConstantBufferStager::GetBlockAddress(int stage, int slot) const
{
    if (!m_Chunk.buffer || stage < 0 || stage >= kMetalStageCount || slot < 0 || slot >= kMetalBufferSlots)
        return nullptr;
    // A slot that was not reserved has offset 0 and so yields the start of the block.
    return m_Chunk.base + m_Chunk.offset + m_Position + m_Offsets[stage][slot];
}

// Unlike GetBlockAddress this does not check its arguments: stage must be 0 to 5 and slot 0 to 30.
std::uint32_t MetalConstantBufferStager::GetBindOffset(int stage, int slot) const
{
    return m_Chunk.offset + m_Position + m_Offsets[stage][slot];
}
