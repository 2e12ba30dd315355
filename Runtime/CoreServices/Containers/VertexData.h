#pragma once
// VertexData: the vertices of a mesh, stored by channels and streams.
//
// Up to eight channels (position, normal, colour, four texture coordinates,
// tangent), each with its own component format and dimension, packed into up
// to four interleaved streams inside one 32-byte aligned block. The block
// holds m_DataSize bytes plus 16 bytes of zeroed slack; every byte not yet
// written is zero.
//
// Layout rules the readers rely on:
// - A channel is present exactly when its bit is in m_CurrentChannels, its
//   dimension is not zero and its bit is in the mask of its stream.
// - Inside a stream, present channels lie in channel order with no gaps;
//   every stream's offset is a multiple of 16 (the last one is not padded).
// - Vertex v of channel c lies at data + streams[stream of c].offset +
//   channels[c].offset + v x streams[stream of c].stride.
//
// Contract:
// - The object owns its block (allocated with the label VertexData, freed by
//   FreeData and the destructor), except a single-channel view
//   (InitSingleChannelView), which describes a caller's array and never frees
//   it.
// - Changed only by its owner on the main thread; readers on other threads
//   reach it through a counted shared record that writers never change in
//   place (SharedMeshData).
// - Bad stored data (an unknown channel count, descriptors out of range, a
//   byte count that disagrees with the layout) is reported and leaves no
//   channels; a conversion between unsupported formats is reported and leaves
//   the destination channel as it was.
//
// Index: channel and format vocabulary; records; VertexData; packed layouts;
// the statically declared vertex formats; the stored form.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Containers/StrideIterator.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"

// --- channel and format vocabulary -------------------------------------------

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

inline constexpr uint32_t kShaderChannelsAll = 0xFF;
inline constexpr uint32_t kShaderChannelsTexCoords = 0x78;

enum ChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,    // 4 bytes
    kChannelFormatFloat16 = 1,  // 2 bytes, IEEE 754 binary16
    kChannelFormatColor = 2,    // 1 byte, value / 255
    kChannelFormatByte = 3,     // 1 byte signed, value / 127
    kChannelFormatUInt32 = 4,   // 4 bytes
    kChannelFormatCount = 5,
};

constexpr int kMaxVertexStreams = 4;

// Bytes of one component of the format; 0 for an unknown format.
constexpr int GetChannelFormatSize(int format)
{
    constexpr int kSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};
    return format >= 0 && format < kChannelFormatCount ? kSizes[format] : 0;
}

// The channel's name in messages ("vertices", "normals", "colors", "uv",
// "uv2", "uv3", "uv4", "tangents"); "" for any other number.
const char* GetShaderChannelName(int channel);

// --- records -------------------------------------------------------------------

// Four bytes per channel; an absent channel is all zero.
struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;     // inside one vertex of its stream
    uint8_t format;     // ChannelFormat
    uint8_t dimension;  // 1-4; 0: the channel is absent

    bool IsValid() const { return dimension != 0; }
    // Bytes of one element of the channel.
    uint32_t GetElementSize() const { return uint32_t(GetChannelFormatSize(format)) * dimension; }
    bool operator==(const ChannelInfo&) const = default;

    DECLARE_SERIALIZE(ChannelInfo)
};
static_assert(sizeof(ChannelInfo) == 4, "ChannelInfo is stored as four bytes");

struct VertexStreamInfo
{
    uint32_t channelMask;  // channels living in this stream
    uint32_t offset;       // of the stream's first vertex in the data block
    uint8_t stride;        // bytes per vertex in this stream

    bool operator==(const VertexStreamInfo&) const = default;
};

// Which channels a layout puts into which stream.
struct StreamLayout
{
    uint32_t channelMasks[kMaxVertexStreams];
};
// All channels interleaved in stream 0.
inline constexpr StreamLayout kSingleStreamLayout = {{kShaderChannelsAll, 0, 0, 0}};
// Vertex, normal and tangent in stream 0; colour and texture coordinates in stream 1.
inline constexpr StreamLayout kTwoStreamLayout = {{0x83, 0x7C, 0, 0}};

// A format and dimension per channel, in channel order.
struct ChannelFormatDimension
{
    uint8_t format;
    uint8_t dimension;
};
struct VertexChannelFormats
{
    ChannelFormatDimension channels[kShaderChannelCount];
};
// Position, normal float x 3; colour bytes x 4; texture coordinates float x
// 2; tangent float x 4.
extern const VertexChannelFormats kDefaultVertexChannelFormats;

// --- VertexData ----------------------------------------------------------------

class VertexData
{
public:
    explicit VertexData(MemoryLabel memoryLabel = kMemVertexData) : label(memoryLabel) {}
    // A copy of `source` holding the given channels (those the source has),
    // with the source's stream layout and formats, under `memoryLabel`.
    VertexData(const VertexData& source, uint32_t channelMask, MemoryLabel memoryLabel);
    ~VertexData() { FreeData(); }
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Sets the layout for `vertexCount` vertices: the channels of `add` (with
    // format and dimension from `formats`) and the present ones not in
    // `remove` (keeping theirs), placed into streams by `layout`. A channel
    // that no stream of the layout takes is dropped. The block is untouched.
    void BuildLayout(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const StreamLayout& layout,
                     const VertexChannelFormats& formats);
    // The layout as BuildLayout, plus the block: every channel present before
    // and after keeps the values of its first min(old, new) vertices
    // (converted when its format changes); everything new is zero. A count of
    // 0 frees the block but keeps descriptors and strides.
    void Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const StreamLayout& layout,
                const VertexChannelFormats& formats);

    // Converts `vertexCount` vertices of every channel of `channelMask` from
    // one layout to another (an absent source channel reads as zeros).
    static void ConvertChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels,
                                const VertexStreamInfo* sourceStreams, const uint8_t* sourceData,
                                const ChannelInfo* destinationChannels, const VertexStreamInfo* destinationStreams,
                                uint8_t* destinationData);

    // Fills `count` vertices from `firstVertex` of every channel of the mask
    // with zero bytes, the colour channel with 0xFF bytes.
    void InitNewVertices(uint32_t firstVertex, uint32_t count, uint32_t channelMask);
    // Reverses the bytes of every float and half-float component.
    void SwapEndianness();
    void Swap(VertexData& other);
    void FreeData();

    StreamLayout GetStreamLayout() const;
    VertexChannelFormats GetChannelFormats() const;
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint64_t GetDataSize() const { return m_DataSize; }
    bool HasChannel(int channel) const;
    int GetStreamCount() const;

    // Describes a caller's packed array of one channel (one stream, stride =
    // component size x dimension) without allocating, so that ConvertChannels
    // can fill it. The view never frees the array.
    void InitSingleChannelView(void* array, uint32_t vertexCount, int channel, ChannelFormat format, int dimension);

    // The element of `vertex` in `channel` and the stream's stride; null and
    // stride 1 for an absent channel or when there is no block.
    uint8_t* GetChannelData(int channel, uint32_t vertex, uint32_t& stride) const;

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

    DECLARE_SERIALIZE(VertexData)

    ChannelInfo channels[kShaderChannelCount] = {};
    VertexStreamInfo streams[kMaxVertexStreams] = {};
    uint64_t vertexSize = 0;  // sum of the four strides
    uint8_t* data = nullptr;  // null when no vertex storage is allocated
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint64_t m_DataSize = 0;
    // Vertex, normal and tangent are float or absent, and the texture
    // coordinates together take a multiple of 4 bytes per vertex.
    bool batchingFriendly = false;
    MemoryLabel label = kMemVertexData;

private:
    // A new zeroed block of m_DataSize + 16 bytes (null when it cannot be had).
    uint8_t* AllocateBlock() const;
    // After a read of the mask, the count and the stored descriptors: the
    // layout rebuilt by the layout rule and a block for `byteCount` stored
    // bytes. False (reported, no channels left) when the descriptors or the
    // byte count do not describe a layout; the bytes are then skipped.
    bool AcceptStoredLayout(const dynamic_array<ChannelInfo>& stored, uint32_t byteCount);
    void UpdateBatchingFriendly();

    bool m_OwnsData = true;
};

// --- packed layouts --------------------------------------------------------------

// Eight channel descriptors for one packed stream of the channels of the mask
// (in channel order, offsets accumulating); returns the stride.
uint32_t BuildPackedChannelLayout(uint32_t channelMask, const VertexChannelFormats& formats,
                                  ChannelInfo outChannels[kShaderChannelCount]);
// The same, each channel's format taken from `first` when its bit is in
// `firstMask`, else from `second`.
uint32_t BuildPackedChannelLayout(uint32_t channelMask, uint32_t firstMask, const VertexChannelFormats& first,
                                  const VertexChannelFormats& second, ChannelInfo outChannels[kShaderChannelCount]);

// --- statically declared vertex formats -----------------------------------------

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

    // Stores what `resolve` makes of each declared format's mask, in
    // declaration order (the mesh code's vertex-format manager resolves them
    // while the engine starts).
    static void ResolveAll(void* (*resolve)(uint32_t channelMask));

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

// --- the stored form ---------------------------------------------------------------

template <class TransferFunction>
void ChannelInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(stream);
    TRANSFER(offset);
    TRANSFER(format);
    TRANSFER(dimension);
}

// "VertexData": m_CurrentChannels ("int"), m_VertexCount ("unsigned int"),
// m_Channels ("vector" of the eight "ChannelInfo"), then the vertex bytes as a
// typeless block under "m_DataSize". Readers take 8 descriptors as they are,
// 6 (older data: the sixth is the tangent) or 0 (oldest: bit 5 of the mask is
// the tangent), rebuild the streams by the layout rule and read the bytes;
// the byte-swapping reader leaves the swap to its caller (SwapEndianness).
template <class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    if (transfer.IsRemapPPtrTransfer())
        return;  // vertices hold no references
    int32_t currentChannels = int32_t(m_CurrentChannels);
    transfer.Transfer(currentChannels, "m_CurrentChannels");
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    dynamic_array<ChannelInfo> stored(kMemTempAlloc);
    if (!transfer.IsReading())
        stored.assign(channels, channels + kShaderChannelCount);
    transfer.Transfer(stored, "m_Channels");

    uint32_t byteCount = 0;
    if (!transfer.IsReading())
    {
        byteCount = data != nullptr ? uint32_t(m_DataSize) : 0;
        transfer.TransferTypeless(&byteCount, "m_DataSize");
        transfer.TransferTypelessData(byteCount, data);
        return;
    }
    m_CurrentChannels = uint32_t(currentChannels);
    transfer.TransferTypeless(&byteCount, "m_DataSize");
    const bool accepted = AcceptStoredLayout(stored, byteCount);
    transfer.TransferTypelessData(byteCount, accepted ? data : nullptr);
}
