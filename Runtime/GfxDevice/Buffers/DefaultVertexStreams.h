#pragma once
// MeshBuffers and AddDefaultVertexStreams: what a draw of vertex buffers
// needs, and the device's default data for channels a shader reads but the
// buffers do not supply.
//
// Contract:
// - A MeshBuffers record holds at most four vertex streams, default streams
//   included; AddDefaultVertexStreams never adds beyond that.
// - Default data comes in two kinds (GfxDevice::GetDefaultStreamBuffer):
//   kind 1 feeds normal and tangent, kind 0 every other channel. Each kind
//   takes one stream, the first time a channel of that kind is missing, in
//   channel order: the same stream numbers the mesh vertex formats give the
//   default kinds in their declarations.
// - Only channels the device fills with defaults (GraphicsCaps::
//   defaultVertexChannels) get a default stream.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct MeshBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    int vertexStreamCount = 0;
    VertexStreamSource vertexStreams[kMaxVertexStreams];
    VertexDeclaration* vertexDeclaration = nullptr;

    void Clear() { *this = MeshBuffers(); }
    // Appends a stream; false when the record already holds four.
    bool AddStream(GfxBuffer* buffer, std::uint32_t stride);
};

// The default kind that feeds a channel: 1 for normal and tangent, else 0.
int GetDefaultVertexStreamKind(int channel);

// Appends, for the channels of `neededChannels` that `availableChannels`
// lacks and the device fills with defaults, one default stream per kind of
// `vertexCount` vertices.
void AddDefaultVertexStreams(GfxDevice& device, MeshBuffers& buffers, std::uint32_t vertexCount,
                             std::uint32_t neededChannels, std::uint32_t availableChannels);
