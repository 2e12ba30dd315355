/*
 * Works out where each vertex channel lies in one memory block and moves vertex values between
 * such layouts. BuildLayout turns a channel mask, stream masks and formats into descriptors and a
 * byte size but allocates nothing; Resize, the copying constructor and AcceptStoredLayout call it
 * first and then size their block from m_DataSize. Old values come across in one piece when the
 * descriptors match, else channel by channel through ConvertChannels. A single-channel view
 * borrows the caller's array instead, which m_OwnsData records so that FreeData leaves it alone.
 */
#include "Runtime/CoreServices/Containers/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Half.h"

// Sections: vocabulary; layout; blocks and resizing; conversion; other
// operations; the stored form; packed layouts.

namespace
{
constexpr size_t kBlockAlignment = 32;
// Added to each allocation but not counted in m_DataSize, so a read running up to 16 bytes past
// the last vertex stays inside the block. An array borrowed by a view has no such margin.
constexpr size_t kBlockSlack = 16;

// Visits the lowest bit first. BuildLayout hands out offsets in this order, so it also fixes the
// order of channels within a vertex.
template <class Visit>
void ForEachChannel(uint32_t mask, Visit visit)
{
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if ((mask & (1u << channel)) != 0)
            visit(channel);
}

uint64_t RoundUp16(uint64_t value)
{
    // Adding 15 and clearing the low four bits: 72 becomes 80, while 80 stays 80.
    return (value + 15) & ~uint64_t(15);
}
}  // namespace

// --- vocabulary ------------------------------------------------------------------

const VertexChannelFormats kDefaultVertexChannelFormats = {{
    {kChannelFormatFloat, 3},
    {kChannelFormatFloat, 3},
    {kChannelFormatColor, 4},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 4},
}};

const char* GetShaderChannelName(int channel)
{
    static const char* const kNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv",
                                                            "uv2",      "uv3",     "uv4",    "tangents"};
    return channel >= 0 && channel < kShaderChannelCount ? kNames[channel] : "";
}

// --- layout ----------------------------------------------------------------------

void VertexData::BuildLayout(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                             const StreamLayout& layout, const VertexChannelFormats& formats)
{
    // Removal strikes only channels already present, so one named in both masks stays.
    // AcceptStoredLayout depends on this when it removes everything and adds the stored channels
    // in a single call.
    uint32_t wanted = (addChannels | (m_CurrentChannels & ~removeChannels)) & kShaderChannelsAll;
    // A channel only exists with a dimension: one added without one is not there.
    ForEachChannel(addChannels & kShaderChannelsAll, [&](int channel) {
        if (formats.channels[channel].dimension == 0 || GetChannelFormatSize(formats.channels[channel].format) == 0)
            wanted &= ~(1u << channel);
    });
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    vertexSize = 0;
    uint64_t runningSize = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        VertexStreamInfo& stream = streams[s];
        // The first stream whose mask names a channel gets it; taking it out of `wanted` keeps it
        // from landing in a second one. A channel that no stream mask names is dropped, as
        // m_CurrentChannels is built up from the streams.
        stream = VertexStreamInfo{wanted & layout.channelMasks[s], 0, 0};
        wanted &= ~stream.channelMask;
        if (stream.channelMask == 0)
            continue;
        m_CurrentChannels |= stream.channelMask;
        uint32_t stride = 0;
        ForEachChannel(stream.channelMask, [&](int channel) {
            ChannelInfo& info = channels[channel];
            // Only added channels take their format from `formats`. A kept channel holds on to its
            // format and dimension and merely gets a new stream and offset, so changing a format
            // means passing the channel in addChannels.
            if ((addChannels & (1u << channel)) != 0)
            {
                info.format = formats.channels[channel].format;
                info.dimension = formats.channels[channel].dimension;
            }
            info.stream = uint8_t(s);
            // Offsets and strides are stored in 8 bits. Eight channels of at most four 4-byte
            // components come to 128 bytes, which fits.
            info.offset = uint8_t(stride);
            stride += info.GetElementSize();
        });
        stream.stride = uint8_t(stride);
        // Each stream starts on a 16-byte boundary, but the end of the last is not rounded. Three
        // vertices with strides 24 and 8: the first stream takes 72 bytes, the second starts at 80
        // and ends at 104, which becomes m_DataSize.
        runningSize = RoundUp16(runningSize);
        stream.offset = uint32_t(runningSize);
        runningSize += uint64_t(vertexCount) * stride;
        vertexSize += stride;
    }
    // Absent channels go back to the default descriptor, so the layout comparisons in Resize and
    // the copying constructor don't see stale formats or offsets.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if ((m_CurrentChannels & (1u << channel)) == 0)
            channels[channel] = ChannelInfo{};
    m_DataSize = runningSize;
    UpdateBatchingFriendly();
}

// Must run again whenever the descriptors change, as the result is cached. An absent channel
// counts as acceptable, and the colour format is not looked at. For texture coordinates only the
// sum over all four sets matters: two sets of 2 bytes pass together though one alone would not.
void VertexData::UpdateBatchingFriendly()
{
    auto floatOrAbsent = [&](int channel) {
        return !channels[channel].IsValid() || channels[channel].format == kChannelFormatFloat;
    };
    uint32_t texCoordBytes = 0;
    for (int channel = kShaderChannelTexCoord0; channel <= kShaderChannelTexCoord3; ++channel)
        texCoordBytes += channels[channel].GetElementSize();
    batchingFriendly = floatOrAbsent(kShaderChannelVertex) && floatOrAbsent(kShaderChannelNormal) &&
                       floatOrAbsent(kShaderChannelTangent) && texCoordBytes % 4 == 0;
}

StreamLayout VertexData::GetStreamLayout() const
{
    StreamLayout layout{};
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = streams[s].channelMask;
    return layout;
}

VertexChannelFormats VertexData::GetChannelFormats() const
{
    VertexChannelFormats formats{};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        formats.channels[channel] = {channels[channel].format, channels[channel].dimension};
    return formats;
}

bool VertexData::HasChannel(int channel) const
{
    return channel >= 0 && channel < kShaderChannelCount && (m_CurrentChannels & (1u << channel)) != 0 &&
           channels[channel].IsValid();
}

// Gives the highest used stream index plus one, so an empty stream before the last used one is
// counted too.
int VertexData::GetStreamCount() const
{
    int count = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (streams[s].channelMask != 0)
            count = s + 1;
    return count;
}

uint8_t* VertexData::GetChannelData(int channel, uint32_t vertex, uint32_t& stride) const
{
    // A missing channel or block gives a null pointer with stride 1, so callers must test the
    // pointer and not the stride. The vertex index is not checked against the vertex count.
    if (!HasChannel(channel) || data == nullptr)
    {
        stride = 1;
        return nullptr;
    }
    const VertexStreamInfo& stream = streams[channels[channel].stream];
    stride = stream.stride;
    // With positions and normals as three floats each in one stream, the normal of vertex 2 lies
    // at 0 + 12 + 2 * 24 = byte 60.
    return data + stream.offset + channels[channel].offset + uint64_t(vertex) * stream.stride;
}

// --- blocks and resizing -----------------------------------------------------------

uint8_t* VertexData::AllocateBlock() const
{
    const size_t size = size_t(m_DataSize) + kBlockSlack;
    auto* block = static_cast<uint8_t*>(AllocateMemory(size, kBlockAlignment, kMemVertexData, 0, __FILE__, __LINE__));
    // The whole block is cleared, slack and gaps between streams included. Resize relies on it:
    // channels it adds, and vertices beyond the old count, are not written afterwards and so read
    // as zeros.
    if (block != nullptr)
        std::memset(block, 0, size);
    return block;
}

// A borrowed array is only forgotten. Ownership returns to true because the next block stored in
// `data` will normally be an allocated one; InitSingleChannelView has to clear the flag after this
// call. Layout and vertex count are left as they are.
void VertexData::FreeData()
{
    if (data != nullptr && m_OwnsData)
        FreeMemory(data, kMemVertexData);
    data = nullptr;
    m_OwnsData = true;
}

void VertexData::Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const StreamLayout& layout,
                        const VertexChannelFormats& formats)
{
    AssertMsg(m_OwnsData, "VertexData::Resize on a single-channel view: a view describes a caller's array");
    // BuildLayout overwrites the descriptors in place, yet the old block can only be read through
    // the old ones, so they are saved first.
    ChannelInfo oldChannels[kShaderChannelCount];
    VertexStreamInfo oldStreams[kMaxVertexStreams];
    std::copy(std::begin(channels), std::end(channels), oldChannels);
    std::copy(std::begin(streams), std::end(streams), oldStreams);
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint64_t oldSize = m_DataSize;
    BuildLayout(vertexCount, addChannels, removeChannels, layout, formats);

    // The block goes but the channel descriptors stay, so a later Resize to a nonzero count still
    // has the same channels and formats.
    if (vertexCount == 0)
    {
        FreeData();
        return;
    }
    // Stream offsets take part in the comparison. With a 12-byte first stream, going from 4 to 5
    // vertices moves the second stream from byte 48 to 64, so the values have to be moved by
    // ConvertChannels rather than by a reallocation.
    const bool sameLayout = std::equal(std::begin(channels), std::end(channels), oldChannels) &&
                            std::equal(std::begin(streams), std::end(streams), oldStreams);
    if (data != nullptr && sameLayout)
    {
        // With one stream a change of vertex count alone lands here: the
        // values stay where they are.
        const size_t size = size_t(m_DataSize) + kBlockSlack;
        auto* block =
            static_cast<uint8_t*>(ReallocateMemory(data, size, kBlockAlignment, kMemVertexData, 0, __FILE__, __LINE__));
        // When an allocation fails, here or below, `data` ends up null while the count and layout
        // already describe the new size. Readers must therefore test `data`, not the vertex count.
        if (block == nullptr)
        {
            FreeData();
            return;
        }
        // Everything after the surviving bytes is cleared, slack included. Growing from 72 to 96
        // bytes keeps 0 to 71 and clears 72 to 111.
        const size_t kept = size_t(std::min(oldSize, m_DataSize));
        std::memset(block + kept, 0, size - kept);
        data = block;
        return;
    }
    uint8_t* block = AllocateBlock();
    // Only channels present both before and after have values to bring across; one whose format
    // changed is converted on the way. Vertices beyond the smaller count are left out.
    if (data != nullptr && block != nullptr)
        ConvertChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldChannels, oldStreams, data,
                        channels, streams, block);
    // Freed only after the conversion, which reads from the old block.
    FreeData();
    data = block;
}

VertexData::VertexData(const VertexData& source, uint32_t channelMask, MemoryLabel memoryLabel) : label(memoryLabel)
{
    const StreamLayout layout = source.GetStreamLayout();
    const VertexChannelFormats formats = source.GetChannelFormats();
    // The new object starts without channels, so they are all passed as added ones; otherwise they
    // would not receive the source's formats. Channels left out by the mask take no room, as
    // offsets and strides are computed afresh.
    BuildLayout(source.m_VertexCount, channelMask & source.m_CurrentChannels, 0, layout, formats);
    if (source.data == nullptr || m_DataSize == 0)
        return;
    data = AllocateBlock();
    if (data == nullptr)
        return;
    // Identical descriptors mean identical byte positions, so one copy does, gaps between streams
    // included. Leaving out a channel changes the descriptors and leads to the conversion.
    const bool sameLayout = std::equal(std::begin(channels), std::end(channels), source.channels) &&
                            std::equal(std::begin(streams), std::end(streams), source.streams);
    if (sameLayout)
        std::memcpy(data, source.data, size_t(m_DataSize));
    else
        ConvertChannels(m_VertexCount, m_CurrentChannels, source.channels, source.streams, source.data, channels,
                        streams, data);
}

// --- conversion ----------------------------------------------------------------------

namespace
{
// Float must be on one side: half to colour, for example, is refused rather than taken through
// float. Equal formats are handled before this is asked, so float to float is not listed.
bool IsSupportedConversion(int from, int to)
{
    if (to == kChannelFormatFloat)
        return from == kChannelFormatFloat16 || from == kChannelFormatColor || from == kChannelFormatByte;
    if (from == kChannelFormatFloat)
        return to == kChannelFormatFloat16 || to == kChannelFormatColor || to == kChannelFormatByte;
    return false;
}

// Components are read with memcpy because an element may start at any byte offset, for instance
// after a channel of three single bytes.
float ReadComponentAsFloat(const uint8_t* element, int format, int index)
{
    switch (format)
    {
    case kChannelFormatFloat16: {
        uint16_t half;
        std::memcpy(&half, element + 2 * index, 2);
        return HalfToFloat(half);
    }
    case kChannelFormatColor: return float(element[index]) / 255.0f;
    // The factor is about 1/127, so 127 reads as 1 and -127 as -1, while -128 falls slightly below
    // -1.
    case kChannelFormatByte: return float(int8_t(element[index])) * 0.007874016f;
    // Stands for float alone: IsSupportedConversion lets no other remaining format through to this
    // point.
    default: {
        float value;
        std::memcpy(&value, element + 4 * index, 4);
        return value;
    }
    }
}

void WriteComponentFromFloat(uint8_t* element, int format, int index, float value)
{
    switch (format)
    {
    case kChannelFormatFloat16: {
        const uint16_t half = FloatToHalf(value);
        std::memcpy(element + 2 * index, &half, 2);
        break;
    }
    // Clamping comes first because converting an out-of-range float to an integer is undefined.
    // Adding 0.5 rounds to nearest: 0.5 gives 128.0 and is stored as 128.
    case kChannelFormatColor: element[index] = uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); break;
    // Floor is needed for negative values, as a cast alone truncates toward zero: -1 gives -126.5,
    // which floor makes -127 where the cast would make -126.
    case kChannelFormatByte:
        element[index] = uint8_t(int8_t(std::floor(std::clamp(value, -1.0f, 1.0f) * 127.0f + 0.5f)));
        break;
    default: std::memcpy(element + 4 * index, &value, 4); break;
    }
}

// The value 1 in a format: what a missing fourth position component becomes.
void WriteOne(uint8_t* element, int format, int index)
{
    switch (format)
    {
    case kChannelFormatFloat16: {
        // 1.0 as a half: the exponent field holds its bias of 15 and the mantissa is zero.
        const uint16_t one = 0x3C00;
        std::memcpy(element + 2 * index, &one, 2);
        break;
    }
    case kChannelFormatColor: element[index] = 255; break;
    case kChannelFormatByte: element[index] = 127; break;
    case kChannelFormatUInt32: {
        const uint32_t one = 1;
        std::memcpy(element + 4 * index, &one, 4);
        break;
    }
    default: {
        const float one = 1.0f;
        std::memcpy(element + 4 * index, &one, 4);
        break;
    }
    }
}

// Both pointers already include the stream and channel offsets, so vertex v lies v strides further
// on. The source is null when the old layout lacks the channel.
struct ChannelWalk
{
    const uint8_t* source;
    uint32_t sourceStride;
    uint8_t* destination;
    uint32_t destinationStride;
};

void CopySameFormat(const ChannelWalk& walk, uint32_t vertexCount, uint32_t sourceBytes, uint32_t destinationBytes)
{
    // Three floats into four copies 12 bytes and clears 4; four into three drops the last. An
    // absent channel has zero source bytes, so its null pointer is never read and the whole
    // element is cleared.
    const uint32_t copied = std::min(sourceBytes, destinationBytes);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        uint8_t* out = walk.destination + uint64_t(v) * walk.destinationStride;
        if (copied != 0)
            std::memcpy(out, walk.source + uint64_t(v) * walk.sourceStride, copied);
        if (copied < destinationBytes)
            std::memset(out + copied, 0, destinationBytes - copied);
    }
}

void ConvertFormat(const ChannelWalk& walk, uint32_t vertexCount, const ChannelInfo& from, const ChannelInfo& to,
                   bool isVertexChannel)
{
    // Components beyond the smaller dimension are dropped, or filled in below. A position of three
    // floats going to four halves has three converted and the fourth set to 1; a normal treated
    // the same way gets 0 there.
    const int converted = std::min(from.dimension, to.dimension);
    const int componentSize = GetChannelFormatSize(to.format);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint8_t* in = walk.source + uint64_t(v) * walk.sourceStride;
        uint8_t* out = walk.destination + uint64_t(v) * walk.destinationStride;
        for (int c = 0; c < converted; ++c)
            WriteComponentFromFloat(out, to.format, c, ReadComponentAsFloat(in, from.format, c));
        for (int c = converted; c < to.dimension; ++c)
        {
            if (c == 3 && isVertexChannel)
                WriteOne(out, to.format, c);
            else
                std::memset(out + c * componentSize, 0, size_t(componentSize));
        }
    }
}
}  // namespace

void VertexData::ConvertChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo* sourceChannels,
                                 const VertexStreamInfo* sourceStreams, const uint8_t* sourceData,
                                 const ChannelInfo* destinationChannels, const VertexStreamInfo* destinationStreams,
                                 uint8_t* destinationData)
{
    if (destinationData == nullptr || vertexCount == 0)
        return;
    // A return inside this visitor ends the work for one channel only; the rest are still
    // converted.
    ForEachChannel(channelMask, [&](int channel) {
        const ChannelInfo& to = destinationChannels[channel];
        if (!to.IsValid())
            return;
        // Without source data each channel counts as absent, which turns the call into a fill with
        // zeros.
        const ChannelInfo from = sourceData != nullptr ? sourceChannels[channel] : ChannelInfo{};
        const VertexStreamInfo& fromStream = sourceStreams[from.stream];
        const VertexStreamInfo& toStream = destinationStreams[to.stream];
        const ChannelWalk walk{from.IsValid() ? sourceData + fromStream.offset + from.offset : nullptr,
                               fromStream.stride, destinationData + toStream.offset + to.offset, toStream.stride};
        // A channel the source lacks reads as zeros, whatever the formats.
        if (from.format == to.format || !from.IsValid())
        {
            CopySameFormat(walk, vertexCount, from.GetElementSize(), to.GetElementSize());
            return;
        }
        // The error leaves this channel's destination bytes untouched; in a block fresh from
        // AllocateBlock they are zeros.
        if (!IsSupportedConversion(from.format, to.format))
        {
            ErrorString("Unsupported conversion of vertex formats");
            return;
        }
        ConvertFormat(walk, vertexCount, from, to, channel == kShaderChannelVertex);
    });
}

// --- other operations ------------------------------------------------------------------

void VertexData::InitNewVertices(uint32_t firstVertex, uint32_t count, uint32_t channelMask)
{
    // Rejecting a start at or past the end first keeps the subtraction below from wrapping. With
    // 10 vertices, a start of 8 and a count of 5, two vertices are filled.
    if (data == nullptr || firstVertex >= m_VertexCount)
        return;
    count = std::min(count, m_VertexCount - firstVertex);
    ForEachChannel(channelMask & m_CurrentChannels, [&](int channel) {
        uint32_t stride = 0;
        uint8_t* element = GetChannelData(channel, firstVertex, stride);
        const uint32_t bytes = channels[channel].GetElementSize();
        // In the colour format a byte of 0xFF reads back as 1, so new colours are white with full
        // alpha; the other channels start as zeros.
        const int fill = channel == kShaderChannelColor ? 0xFF : 0;
        for (uint32_t v = 0; v < count; ++v, element += stride)
            std::memset(element, fill, bytes);
    });
}

void VertexData::SwapEndianness()
{
    if (data == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const VertexStreamInfo& stream = streams[s];
        if (stream.stride == 0)
            continue;
        // Each component is reversed on its own, in place, so vertex order and layout stay and a
        // second call restores the data. Only floats and halves are touched, and the descriptors
        // must already be right since they locate the components.
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* vertex = data + stream.offset + uint64_t(v) * stream.stride;
            ForEachChannel(stream.channelMask & m_CurrentChannels, [&](int channel) {
                const ChannelInfo& info = channels[channel];
                if (info.format != kChannelFormatFloat && info.format != kChannelFormatFloat16)
                    return;
                const int size = GetChannelFormatSize(info.format);
                for (int c = 0; c < info.dimension; ++c)
                    std::reverse(vertex + info.offset + c * size, vertex + info.offset + (c + 1) * size);
            });
        }
    }
}

// Exchanges pointers and descriptors without copying vertices. The ownership flag has to travel
// with `data`: otherwise one object would free a borrowed array and the other would leak its
// block.
void VertexData::Swap(VertexData& other)
{
    std::swap_ranges(std::begin(channels), std::end(channels), std::begin(other.channels));
    std::swap_ranges(std::begin(streams), std::end(streams), std::begin(other.streams));
    std::swap(vertexSize, other.vertexSize);
    std::swap(data, other.data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(batchingFriendly, other.batchingFriendly);
    std::swap(label, other.label);
    std::swap(m_OwnsData, other.m_OwnsData);
}

void VertexData::InitSingleChannelView(void* array, uint32_t vertexCount, int channel, ChannelFormat format,
                                       int dimension)
{
    // Must come first: it releases a block this object owns while the flag still says so, and it
    // sets the flag to true, which is undone below. The array is used in place, so it must outlive
    // the view.
    FreeData();
    std::fill(std::begin(channels), std::end(channels), ChannelInfo{});
    std::fill(std::begin(streams), std::end(streams), VertexStreamInfo{});
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_DataSize = 0;
    vertexSize = 0;
    // With a channel or dimension out of range the view keeps the pointer and count but has no
    // channels, so GetChannelData returns null for it.
    if (channel >= 0 && channel < kShaderChannelCount && dimension >= 1 && dimension <= 4)
    {
        // Elements are taken as tightly packed: 10 vertices of three floats give stride 12 and 120
        // bytes.
        const uint32_t stride = uint32_t(GetChannelFormatSize(format)) * uint32_t(dimension);
        channels[channel] = ChannelInfo{0, 0, uint8_t(format), uint8_t(dimension)};
        streams[0] = VertexStreamInfo{1u << channel, 0, uint8_t(stride)};
        m_CurrentChannels = 1u << channel;
        vertexSize = stride;
        m_DataSize = uint64_t(vertexCount) * stride;
    }
    data = static_cast<uint8_t*>(array);
    m_OwnsData = false;
    UpdateBatchingFriendly();
}

// --- the stored form ---------------------------------------------------------------------

bool VertexData::AcceptStoredLayout(const dynamic_array<ChannelInfo>& stored, uint32_t byteCount)
{
    // The caller must already have put the stored vertex count in m_VertexCount and, for data
    // without descriptors, the stored mask in m_CurrentChannels. On success the block is allocated
    // and zeroed but the vertex bytes are not yet in it.
    FreeData();
    ChannelInfo read[kShaderChannelCount] = {};
    bool known = true;
    switch (stored.size())
    {
    case kShaderChannelCount: std::copy(stored.begin(), stored.end(), read); break;
    case 6:
        // Older data: no uv3 and uv4; the sixth descriptor is the tangent.
        std::copy(stored.begin(), stored.begin() + 5, read);
        read[kShaderChannelTangent] = stored[5];
        if (read[kShaderChannelColor].format == kChannelFormatColor)
            read[kShaderChannelColor].dimension = 4;
        break;
    // There are no descriptors, only a mask: bits 0 to 4 keep their meaning and bit 5 moves to bit
    // 7, so 0x23 becomes 0x83. Since `read` stays empty, the default formats are used below.
    case 0:
        // Oldest data: bit 5 of the mask is the tangent.
        m_CurrentChannels = (m_CurrentChannels & 0x1F) | ((m_CurrentChannels & 0x20) != 0 ? 0x80u : 0u);
        break;
    default:
        ErrorString("Unknown shader channel count");
        known = false;
        break;
    }
    std::fill(std::begin(channels), std::end(channels), ChannelInfo{});
    bool valid = known;
    StreamLayout layout{};
    VertexChannelFormats formats{};
    uint32_t present = 0;
    for (int channel = 0; channel < kShaderChannelCount && valid; ++channel)
    {
        const ChannelInfo& info = read[channel];
        if (!info.IsValid())
            continue;
        // Checked before use because the stream number indexes channelMasks just below. The stored
        // offset is not used at all; BuildLayout computes it again.
        if (info.stream >= kMaxVertexStreams || info.format >= kChannelFormatCount || info.dimension > 4)
        {
            ErrorStringFormat("Invalid stored vertex channel %d (stream %d, format %d, dimension %d)", channel,
                              info.stream, info.format, info.dimension);
            valid = false;
            break;
        }
        layout.channelMasks[info.stream] |= 1u << channel;
        formats.channels[channel] = {info.format, info.dimension};
        present |= 1u << channel;
    }
    // Removing all channels cancels whatever m_CurrentChannels held, leaving just the described
    // ones.
    if (valid && present != 0)
        BuildLayout(m_VertexCount, present, kShaderChannelsAll, layout, formats);
    else if (valid)
    {
        // The mask is cleared so that its channels count as newly added and take the default
        // formats. Positions and the first uv set then need 12 + 8 = 20 bytes per vertex.
        const uint32_t add = m_CurrentChannels & kShaderChannelsAll;
        m_CurrentChannels = 0;
        BuildLayout(m_VertexCount, add, 0, kSingleStreamLayout, kDefaultVertexChannelFormats);
    }
    // The match must be exact, gaps between streams included: 100 vertices of 24 bytes need 2400,
    // and 2401 is refused. The needed size is computed in 64 bits, so a large vertex count cannot
    // wrap round to a matching value.
    if (valid && uint64_t(byteCount) != m_DataSize)
    {
        ErrorStringFormat("Stored vertex data holds %u bytes where its channel layout needs %llu", byteCount,
                          static_cast<unsigned long long>(m_DataSize));
        valid = false;
    }
    if (!valid)
    {
        // No channels: nothing of the stored vertices is kept.
        m_CurrentChannels = 0;
        BuildLayout(0, 0, kShaderChannelsAll, kSingleStreamLayout, kDefaultVertexChannelFormats);
        return false;
    }
    // Stored data of zero bytes keeps its layout but gets no block, so false can also mean that
    // there is nothing to read.
    data = byteCount != 0 ? AllocateBlock() : nullptr;
    return data != nullptr;
}

// --- packed layouts ------------------------------------------------------------------------

uint32_t BuildPackedChannelLayout(uint32_t channelMask, uint32_t firstMask, const VertexChannelFormats& first,
                                  const VertexChannelFormats& second, ChannelInfo outChannels[kShaderChannelCount])
{
    // Channels are packed in channel order into stream 0 without padding. Three-float positions
    // and a four-byte colour get offsets 0 and 12 and a stride of 16; an empty mask gives 0.
    uint32_t stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        outChannels[channel] = ChannelInfo{};
        if ((channelMask & (1u << channel)) == 0)
            continue;
        // The two format tables can be mixed: channels in firstMask take theirs from `first`, the
        // others from `second`.
        const ChannelFormatDimension& format =
            (firstMask & (1u << channel)) != 0 ? first.channels[channel] : second.channels[channel];
        outChannels[channel] = ChannelInfo{0, uint8_t(stride), format.format, format.dimension};
        stride += outChannels[channel].GetElementSize();
    }
    return stride;
}

uint32_t BuildPackedChannelLayout(uint32_t channelMask, const VertexChannelFormats& formats,
                                  ChannelInfo outChannels[kShaderChannelCount])
{
    // Using the channel mask as firstMask too means that the second table is never consulted.
    return BuildPackedChannelLayout(channelMask, channelMask, formats, formats, outChannels);
}
