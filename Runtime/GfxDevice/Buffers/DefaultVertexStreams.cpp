#include "Runtime/GfxDevice/Buffers/DefaultVertexStreams.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

bool MeshBuffers::AddStream(GfxBuffer* buffer, std::uint32_t stride)
{
    if (vertexStreamCount >= kMaxVertexStreams)
        return false;
    vertexStreams[vertexStreamCount++] = VertexStreamSource{buffer, stride, 0};
    return true;
}

int GetDefaultVertexStreamKind(int channel)
{
    return channel == kShaderChannelNormal || channel == kShaderChannelTangent ? kDefaultStreamColorPair
                                                                               : kDefaultStreamColorWhite;
}

void AddDefaultVertexStreams(GfxDevice& device, MeshBuffers& buffers, std::uint32_t vertexCount,
                             std::uint32_t neededChannels, std::uint32_t availableChannels)
{
    const std::uint32_t missing =
        neededChannels & ~availableChannels & std::uint32_t(GetGraphicsCaps().defaultVertexChannels);
    bool kindAdded[2] = {};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((missing & (1u << channel)) == 0)
            continue;
        const int kind = GetDefaultVertexStreamKind(channel);
        if (kindAdded[kind] || buffers.vertexStreamCount >= kMaxVertexStreams)
            continue;
        kindAdded[kind] = true;
        std::uint32_t stride = 0;
        GfxBuffer* buffer =
            device.GetDefaultStreamBuffer(GfxDefaultStreamKind(kind), int(std::min(vertexCount, 0x7FFFFFFFu)), &stride);
        buffers.AddStream(buffer, stride);
    }
}
