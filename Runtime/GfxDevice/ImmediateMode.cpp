/*
 * Collects GL-style vertices into chunks of the device's shared dynamic buffer and draws each
 * chunk when it fills or the primitive ends. Callers go Begin, then Vertex repeatedly, then End;
 * the attributes held in the current vertex are copied out whole with each position. A non-null
 * write pointer is the one sign that a primitive is open, so when no chunk can be had, the
 * vertices and the End that follow do nothing.
 */
#include "Runtime/GfxDevice/ImmediateMode.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Channels 0-6 of one float stream: position, normal, colour, texcoords 0-3.
constexpr ChannelInfo kImmediateChannels[kShaderChannelCount] = {
    {0, 0, kChannelFormatFloat, 3},  {0, 12, kChannelFormatFloat, 3},
    {0, 24, kChannelFormatFloat, 4}, {0, 40, kChannelFormatFloat, 3},
    {0, 52, kChannelFormatFloat, 3}, {0, 64, kChannelFormatFloat, 3},
    {0, 76, kChannelFormatFloat, 3}, {0, 0, 0, 0},
};

// Bit n of the mask keeps channel n: mask 5 keeps position and colour. Offsets stay those of the
// full 88-byte vertex, because Vertex writes every attribute whatever the mask.
VertexChannelsLayout MaskedLayout(const VertexChannelsLayout& layout, int mask)
{
    VertexChannelsLayout masked;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if ((mask & (1 << channel)) != 0)
            masked.channels[channel] = layout.channels[channel];
    return masked;
}
}  // namespace

ImmediateModeState::ImmediateModeState(GfxDevice& owner) : device(&owner)
{
    std::memcpy(layout.channels, kImmediateChannels, sizeof(kImmediateChannels));
    ResetCurrentVertex();
    saved = current;
}

void ImmediateModeState::ResetCurrentVertex()
{
    std::memset(&current, 0, sizeof(current));
    for (float& component : current.color)
        component = 1.0f;
}

void ImmediateModeState::BeginChunk()
{
    // A blank handle makes the buffer give out a new chunk instead of reusing the one just drawn.
    chunk = DynamicVBOChunk();
    vertexCount = 0;
    if (device->GetDynamicVBO().GetChunk(sizeof(ImmediateVertex), kImmediateChunkVertices, 0, topology, &chunk))
        writePointer = static_cast<std::uint8_t*>(chunk.vertexData);
    else
        writePointer = nullptr;
}

void ImmediateModeState::Begin(GfxPrimitiveType primitive, int mask)
{
    // A Begin inside an open primitive is ignored; the first one's topology and mask stay in
    // force.
    if (IsOpen())
        return;
    channelMask = mask == -1 ? kImmediateAllChannels : mask;
    topology = primitive;
    skipPassCheck = false;
    BeginChunk();
    ResetCurrentVertex();
}

void ImmediateModeState::Vertex(float x, float y, float z)
{
    if (!IsOpen())
        return;
    current.position[0] = x;
    current.position[1] = y;
    current.position[2] = z;
    std::memcpy(writePointer, &current, sizeof(current));
    writePointer += sizeof(current);
    ++vertexCount;
    // Vertex 767 is kept here because vertex 768 overwrites the current one before the chunk is
    // drawn. The next chunk starts with both, and as 766 triangles precede it, an even number, the
    // strip's winding carries on unchanged.
    if (vertexCount == kImmediateChunkVertices - 1 && topology == kPrimitiveTriangleStrip)
        saved = current;
    if (vertexCount < kImmediateChunkVertices)
        return;
    DrawChunk();
    BeginChunk();
    if (IsOpen() && topology == kPrimitiveTriangleStrip)
    {
        // The strip continues in the new chunk from its last two vertices.
        std::memcpy(writePointer, &saved, sizeof(saved));
        std::memcpy(writePointer + sizeof(saved), &current, sizeof(current));
        writePointer += 2 * sizeof(current);
        vertexCount = 2;
    }
}

void ImmediateModeState::DrawChunk()
{
    const std::uint32_t primitives = GetPrimitiveCount(vertexCount, topology);
    bool error = false;
    if (!skipPassCheck && !device->IsShaderActive(kShaderStageFragment))
    {
        ErrorString(kImmediateNoPassMessage);
        error = true;
    }
    VertexDeclaration* declaration = device->GetVertexDeclaration(MaskedLayout(layout, channelMask));
    DynamicVBO& buffer = device->GetDynamicVBO();
    // The chunk is released even when the draw is refused, and before the draw, which relies on
    // the counts given here.
    buffer.ReleaseChunk(chunk, vertexCount, 0);
    if (primitives > 0 && !error)
        buffer.DrawChunk(chunk, static_cast<std::uint32_t>(channelMask), kImmediateAllChannels, declaration, nullptr,
                         0);
    chunk = DynamicVBOChunk();
    writePointer = nullptr;
    vertexCount = 0;
}

void ImmediateModeState::End()
{
    if (!IsOpen())
        return;
    DrawChunk();
}
