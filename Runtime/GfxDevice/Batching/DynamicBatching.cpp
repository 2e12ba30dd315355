/*
 * Turns one mesh's indices and vertices into the form a shared batch buffer holds, so that many
 * meshes can go out in one draw. The index count function and the index writer follow the same
 * topology rules, so a caller can size its buffer with the first and fill it with the second. The
 * vertex writer checks the source layout, works out which channels to fill, and leaves the
 * conversion to the hooked transform. The functions keep no state; the caller tracks the write
 * positions and the vertex base.
 */
#include "Runtime/GfxDevice/Batching/DynamicBatching.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceHooks.h"

namespace
{
// Bytes per component; a format not named here counts as one byte.
int ChannelFormatSize(std::uint8_t format)
{
    switch (format)
    {
    case kChannelFormatFloat:
    case kChannelFormatUInt32: return 4;
    case kChannelFormatFloat16: return 2;
    default: return 1;
    }
}

// An absent channel takes 0 bytes, which the block scan in WriteBatchVertices uses to skip it.
int ChannelBytes(const ChannelInfo& channel)
{
    return channel.IsValid() ? channel.dimension * ChannelFormatSize(channel.format) : 0;
}

// Normals and tangents stored in another format, such as half floats, fail this test and are then
// treated as absent.
bool IsFloatChannel(const ChannelInfo& channel, int minimumDimension)
{
    return channel.IsValid() && channel.format == kChannelFormatFloat && channel.dimension >= minimumDimension;
}

}  // namespace

std::uint32_t BatchIndexCount(std::uint32_t indexCount, GfxPrimitiveType topology, bool joinsPrevious)
{
    if (topology == kPrimitiveQuads)
        return (indexCount / 4) * 6;
    if (topology != kPrimitiveTriangleStrip)
        return indexCount;
    // A joined strip of 5 indices needs 5 + 2 + 1 = 8.
    return indexCount + (joinsPrevious ? 2 : 0) + (indexCount % 2 != 0 ? 1 : 0);
}

std::uint32_t WriteBatchIndices(std::uint16_t* output, const std::uint16_t* indices, std::uint32_t indexCount,
                                GfxPrimitiveType topology, std::uint32_t firstVertex, std::uint32_t vertexBase,
                                bool joinsPrevious)
{
    auto remap = [&](std::uint16_t index) {
        // Mesh index 105 with firstVertex 100 and vertexBase 40 becomes 45. The cast keeps 16
        // bits, so the batch's vertex numbers must stay below 65536.
        return static_cast<std::uint16_t>(std::uint32_t(index) - firstVertex + vertexBase);
    };
    std::uint16_t* out = output;
    if (topology == kPrimitiveQuads)
    {
        // Leftover indices that don't make a full quad are dropped, as in BatchIndexCount: 10
        // indices give 12.
        for (std::uint32_t q = 0; q + 3 < indexCount; q += 4)
        {
            const std::uint16_t a = remap(indices[q]), b = remap(indices[q + 1]), c = remap(indices[q + 2]),
                                d = remap(indices[q + 3]);
            // Splits the quad along a-c; both triangles keep its winding.
            const std::uint16_t triangles[6] = {a, b, c, a, c, d};
            std::memcpy(out, triangles, sizeof(triangles));
            out += 6;
        }
        return static_cast<std::uint32_t>(out - output);
    }
    // out[-1] is read here, so output must point just past the previous mesh's indices in the same
    // buffer. An empty strip has no first index to join to.
    if (topology == kPrimitiveTriangleStrip && joinsPrevious && indexCount != 0)
    {
        // Two degenerate joins: the previous output index again, then the
        // strip's first index.
        out[0] = out[-1];
        out[1] = remap(indices[0]);
        out += 2;
    }
    for (std::uint32_t i = 0; i < indexCount; ++i)
        *out++ = remap(indices[i]);
    // Padding to an even length makes the next strip's own indices start at an even position after
    // its two joins, which keeps its winding from flipping.
    if (topology == kPrimitiveTriangleStrip && indexCount % 2 != 0)
    {
        *out = out[-1];
        ++out;
    }
    return static_cast<std::uint32_t>(out - output);
}

namespace
{
// The vertex transform's flags (TransformBatchVertices) for the writer's
// flags: the fill bits and the renormalisation bit share their values with
// it (fill normal, colour word, zero texture coordinate, fill tangent,
// normals by the inverse transpose); a fill bit is passed only for a channel
// the source lacks, so nothing is written twice.
std::uint64_t TransformFlags(const ChannelInfo* channels, bool sourceNormal, bool sourceTangent, std::uint32_t flags)
{
    // With all four fill bits set and a source that has only a normal, the low word becomes 0xE:
    // colour, texture coordinate and tangent.
    std::uint32_t result = flags & kBatchRenormalizeNormals;
    if (!sourceNormal)
        result |= flags & kBatchFillNormal;
    if (!channels[kShaderChannelColor].IsValid())
        result |= flags & kBatchFillColor;
    if (!channels[kShaderChannelTexCoord0].IsValid())
        result |= flags & kBatchFillTexCoord0;
    if (!sourceTangent)
        result |= flags & kBatchFillTangent;
    constexpr std::uint64_t kWhite = 0xFFFFFFFFull;
    // The fill colour travels in the upper 32 bits, above the flags.
    return (kWhite << 32) | result;
}
}  // namespace

std::uint32_t WriteBatchVertices(std::uint8_t* output, std::uint32_t outputStride, const Matrix4x4f& matrix,
                                 const DynamicBatchVertexData& source, std::uint32_t firstVertex, std::uint32_t count,
                                 std::uint32_t flags)
{
    const BatchVertexTransformFunction transform = g_BatchVertexTransform.Get();
    const ChannelInfo* channels = source.layout.channels;
    const ChannelInfo& position = channels[kShaderChannelVertex];
    if (transform == nullptr || source.data == nullptr || count == 0 || !IsFloatChannel(position, 3) ||
        position.offset != 0)
        return 0;
    const bool hasNormal = IsFloatChannel(channels[kShaderChannelNormal], 3);
    const bool hasTangent = IsFloatChannel(channels[kShaderChannelTangent], 4);

    // The colour and texture coordinates travel as one block of bytes: the
    // present ones must lie side by side in the source vertex.
    int blockStart = -1, blockEnd = -1, blockBytes = 0;
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
    {
        // With colour at offset 24 (4 bytes) and the first texture coordinate at 28 (8 bytes), the
        // block spans 24 to 36, matching the 12 bytes summed. A coordinate at 32 would span 16 and
        // be refused.
        const int bytes = ChannelBytes(channels[c]);
        if (bytes == 0)
            continue;
        if (blockStart < 0)
            blockStart = channels[c].offset;
        blockEnd = channels[c].offset + bytes;
        blockBytes += bytes;
    }
    if (blockStart >= 0 && blockEnd - blockStart != blockBytes)
        return 0;
    const std::uint64_t transformFlags = TransformFlags(channels, hasNormal, hasTangent, flags);
    // Position, normal, filled colour and a copied two-float coordinate give 12 + 12 + 4 + 8 = 36,
    // which must equal the batch's stride.
    const std::uint32_t written = 12 + (hasNormal || (transformFlags & kBatchFillNormal) != 0 ? 12 : 0) +
                                  ((transformFlags & kBatchFillColor) != 0 ? 4 : 0) +
                                  ((transformFlags & kBatchFillTexCoord0) != 0 ? 8 : 0) + std::uint32_t(blockBytes) +
                                  (hasTangent || (transformFlags & kBatchFillTangent) != 0 ? 16 : 0);
    if (written != outputStride)
        return 0;
    const std::uint8_t* first = source.data + std::size_t(firstVertex) * source.stride;
    // An offset of -1 marks a missing normal or tangent. The copied block is read from the same
    // vertices, hence the same stride twice.
    transform(output, matrix, count, first, hasNormal ? channels[kShaderChannelNormal].offset : -1,
              hasTangent ? channels[kShaderChannelTangent].offset : -1, source.stride,
              blockStart >= 0 ? first + blockStart : nullptr, std::uint32_t(blockBytes), source.stride, transformFlags);
    return count;
}
