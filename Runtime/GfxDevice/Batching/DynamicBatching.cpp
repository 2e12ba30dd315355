#include "Runtime/GfxDevice/Batching/DynamicBatching.h"

#include <cmath>
#include <cstring>

namespace
{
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

int ChannelBytes(const ChannelInfo& channel)
{
    return channel.IsValid() ? channel.dimension * ChannelFormatSize(channel.format) : 0;
}

bool IsFloatChannel(const ChannelInfo& channel, int minimumDimension)
{
    return channel.IsValid() && channel.format == kChannelFormatFloat && channel.dimension >= minimumDimension;
}

void ReadFloats(const std::uint8_t* source, float* values, int count)
{
    std::memcpy(values, source, sizeof(float) * count);
}

void Normalize3(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 1e-5f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}
}  // namespace

std::uint32_t BatchIndexCount(std::uint32_t indexCount, GfxPrimitiveType topology, bool joinsPrevious)
{
    if (topology == kPrimitiveQuads)
        return (indexCount / 4) * 6;
    if (topology != kPrimitiveTriangleStrip)
        return indexCount;
    return indexCount + (joinsPrevious ? 2 : 0) + (indexCount % 2 != 0 ? 1 : 0);
}

std::uint32_t WriteBatchIndices(std::uint16_t* output, const std::uint16_t* indices, std::uint32_t indexCount,
                                GfxPrimitiveType topology, std::uint32_t firstVertex, std::uint32_t vertexBase,
                                bool joinsPrevious)
{
    auto remap = [&](std::uint16_t index) {
        return static_cast<std::uint16_t>(std::uint32_t(index) - firstVertex + vertexBase);
    };
    std::uint16_t* out = output;
    if (topology == kPrimitiveQuads)
    {
        for (std::uint32_t q = 0; q + 3 < indexCount; q += 4)
        {
            const std::uint16_t a = remap(indices[q]), b = remap(indices[q + 1]), c = remap(indices[q + 2]),
                                d = remap(indices[q + 3]);
            const std::uint16_t triangles[6] = {a, b, c, a, c, d};
            std::memcpy(out, triangles, sizeof(triangles));
            out += 6;
        }
        return static_cast<std::uint32_t>(out - output);
    }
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
    if (topology == kPrimitiveTriangleStrip && indexCount % 2 != 0)
    {
        *out = out[-1];
        ++out;
    }
    return static_cast<std::uint32_t>(out - output);
}

std::uint32_t WriteBatchVertices(std::uint8_t* output, std::uint32_t outputStride, const Matrix4x4f& matrix,
                                 const DynamicBatchVertexData& source, std::uint32_t firstVertex, std::uint32_t count,
                                 std::uint32_t flags)
{
    const ChannelInfo* channels = source.layout.channels;
    const ChannelInfo& normal = channels[kShaderChannelNormal];
    const ChannelInfo& tangent = channels[kShaderChannelTangent];
    const bool hasNormal = IsFloatChannel(normal, 3);
    const bool hasTangent = IsFloatChannel(tangent, 4);
    const bool writeNormal = hasNormal || (flags & kBatchFillNormal) != 0;
    const bool writeTangent = hasTangent || (flags & kBatchFillTangent) != 0;
    const bool fillColor = !channels[kShaderChannelColor].IsValid() && (flags & kBatchFillColor) != 0;
    const bool fillTexCoord = !channels[kShaderChannelTexCoord0].IsValid() && (flags & kBatchFillTexCoord0) != 0;

    for (std::uint32_t v = 0; v < count; ++v)
    {
        const std::uint8_t* in = source.data + std::size_t(firstVertex + v) * source.stride;
        std::uint8_t* out = output + std::size_t(v) * outputStride;
        float position[3];
        ReadFloats(in + channels[kShaderChannelVertex].offset, position, 3);
        const Vector3f p = matrix.MultiplyPoint3(Vector3f(position[0], position[1], position[2]));
        std::memcpy(out, &p, 12);
        out += 12;
        if (writeNormal)
        {
            float n[3] = {0.0f, 0.0f, 1.0f};
            if (hasNormal)
            {
                ReadFloats(in + normal.offset, n, 3);
                const Vector3f t = matrix.MultiplyVector3(Vector3f(n[0], n[1], n[2]));
                n[0] = t.x;
                n[1] = t.y;
                n[2] = t.z;
                if ((flags & kBatchRenormalizeNormals) != 0)
                    Normalize3(n);
            }
            std::memcpy(out, n, 12);
            out += 12;
        }
        if (fillColor)
        {
            std::memset(out, 0xFF, 4);
            out += 4;
        }
        for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
        {
            const int bytes = ChannelBytes(channels[c]);
            if (bytes != 0)
            {
                std::memcpy(out, in + channels[c].offset, static_cast<std::size_t>(bytes));
                out += bytes;
            }
            else if (c == kShaderChannelTexCoord0 && fillTexCoord)
            {
                std::memset(out, 0, 8);
                out += 8;
            }
        }
        if (writeTangent)
        {
            float t[4] = {1.0f, 0.0f, 0.0f, 1.0f};
            if (hasTangent)
            {
                ReadFloats(in + tangent.offset, t, 4);
                const Vector3f r = matrix.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
                t[0] = r.x;
                t[1] = r.y;
                t[2] = r.z;
            }
            std::memcpy(out, t, 16);
        }
    }
    return count;
}
