#pragma once
// The base device's immediate-mode state: GL-style primitives emitted vertex
// by vertex into 768-vertex chunks of the shared dynamic buffer.
//
// One per device, created by the device's constructor and freed by
// ReleaseDefaultResources. Used on the thread that owns the device.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// One immediate vertex: 88 bytes of floats.
struct ImmediateVertex
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertex) == 88, "an immediate vertex is 88 bytes");

constexpr std::uint32_t kImmediateChunkVertices = 768;
constexpr int kImmediateAllChannels = 127;  // position, normal, colour, texcoord 0-3
constexpr const char* kImmediateNoPassMessage = "GL.End requires material.SetPass before!";

struct ImmediateModeState
{
    explicit ImmediateModeState(GfxDevice& owner);

    void ResetCurrentVertex();
    void Begin(GfxPrimitiveType primitive, int mask);
    void Vertex(float x, float y, float z);
    void End();
    bool IsOpen() const { return writePointer != nullptr; }

    GfxDevice* device;
    int channelMask = 0;
    VertexChannelsLayout layout;  // the vertex format of the 88-byte vertex
    std::uint8_t* writePointer = nullptr;
    DynamicVBOChunk chunk;
    ImmediateVertex current;
    ImmediateVertex saved;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    std::uint32_t vertexCount = 0;
    bool skipPassCheck = false;

private:
    void BeginChunk();
    void DrawChunk();
};
