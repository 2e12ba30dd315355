#pragma once
// The vertex storage layout of a mesh, as the core reads it.
//
// The mesh code owns `VertexData` (creation, resizing, formats, stored form)
// and builds on the records declared here; the core only walks channels
// through `MakeStrideIterator` and keeps the list of statically declared
// vertex formats that the mesh code resolves at start-up.
//
// Layout rules the readers rely on: a channel is present when its dimension
// is not 0; vertex v of channel c lies at data + streams[stream of c].offset
// + channels[c].offset + v x streams[stream of c].stride.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/StrideIterator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

enum ShaderChannel : int32_t
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

enum ChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,    // 4 bytes
    kChannelFormatFloat16 = 1,  // 2 bytes
    kChannelFormatColor = 2,    // 1 byte, value / 255
    kChannelFormatByte = 3,     // 1 byte signed, value / 127
    kChannelFormatUInt32 = 4,   // 4 bytes
};

constexpr int kMaxVertexStreams = 4;

// Four bytes per channel; an absent channel is all zero.
struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;     // inside one vertex of its stream
    uint8_t format;     // ChannelFormat
    uint8_t dimension;  // 1-4; 0: the channel is absent

    bool IsValid() const { return dimension != 0; }
};
static_assert(sizeof(ChannelInfo) == 4, "ChannelInfo is stored as four bytes");

struct VertexStreamInfo
{
    uint32_t channelMask;  // channels living in this stream
    uint32_t offset;       // of the stream's first vertex in the data block
    uint8_t stride;        // bytes per vertex in this stream
};

struct VertexData
{
    ChannelInfo channels[kShaderChannelCount] = {};
    VertexStreamInfo streams[kMaxVertexStreams] = {};
    uint64_t vertexSize = 0;
    uint8_t* data = nullptr;  // null when no vertex storage is allocated
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint64_t m_DataSize = 0;
    bool batchingFriendly = false;
    MemoryLabel label = kMemVertexData;

    // Iterator over one channel starting at vertex `first`. A channel of -1,
    // no vertex storage or an absent channel gives (null, stride 1).
    template <class T>
    StrideIterator<T> MakeStrideIterator(int channel, size_t first = 0) const
    {
        if (channel < 0 || channel >= kShaderChannelCount || data == nullptr || !channels[channel].IsValid())
            return StrideIterator<T>(nullptr, 1);
        const ChannelInfo& info = channels[channel];
        const VertexStreamInfo& stream = streams[info.stream];
        uint8_t* base = data + stream.offset + info.offset + first * stream.stride;
        return StrideIterator<T>(base, stream.stride);
    }
};

// A vertex format declared by a static object; the mesh code resolves each
// declared format at start-up (`ForEach`) and stores what it made in it.
// Declare at namespace scope only: the list links the objects themselves.
class StaticVertexFormat
{
public:
    explicit StaticVertexFormat(uint32_t channelMask);
    StaticVertexFormat(const StaticVertexFormat&) = delete;
    StaticVertexFormat& operator=(const StaticVertexFormat&) = delete;

    uint32_t GetChannelMask() const { return m_ChannelMask; }
    void* GetResolved() const { return m_Resolved; }
    void SetResolved(void* resolved) { m_Resolved = resolved; }

    // Visits every declared format, in declaration order.
    template <class Visitor>
    static void ForEach(Visitor visit)
    {
        for (StaticVertexFormat* format = s_First; format != nullptr; format = format->m_Next)
            visit(*format);
    }

private:
    uint32_t m_ChannelMask;
    void* m_Resolved = nullptr;
    StaticVertexFormat* m_Next = nullptr;
    static StaticVertexFormat* s_First;
    static StaticVertexFormat* s_Last;
};
