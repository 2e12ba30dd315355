// Vertex storage: layouts by the stream rule, resizing that keeps values,
// conversion between component formats, copies, byte swapping and views.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Math/Half.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace vertex_data_tests
{
constexpr uint32_t Bit(int channel)
{
    return 1u << channel;
}
// With the default formats this is 12 + 12 + 4 + 8 = 36 bytes per vertex, the figure behind the
// strides expected in the tests below.
constexpr uint32_t kPositionNormalColorUV =
    Bit(kShaderChannelVertex) | Bit(kShaderChannelNormal) | Bit(kShaderChannelColor) | Bit(kShaderChannelTexCoord0);

// Starts from the default table so that the other channels keep their usual formats. The channel
// is used as an index unchecked and must be below kShaderChannelCount.
VertexChannelFormats FormatsWith(int channel, ChannelFormat format, int dimension)
{
    VertexChannelFormats formats = kDefaultVertexChannelFormats;
    formats.channels[channel] = {uint8_t(format), uint8_t(dimension)};
    return formats;
}

// The channel must exist, be stored as floats and have at least as many components as values
// holds, because the bytes are copied unchecked and a longer list would run into the neighbouring
// channel. The stride is a required output that is not needed here, as the vertex index is already
// applied.
void WriteFloats(VertexData& vertices, int channel, uint32_t vertex, std::vector<float> values)
{
    uint32_t stride = 0;
    std::memcpy(vertices.GetChannelData(channel, vertex, stride), values.data(), values.size() * 4);
}

// Counterpart of WriteFloats with the same preconditions. It returns raw stored floats and
// converts nothing, so it suits only channels in float format.
std::vector<float> ReadFloats(const VertexData& vertices, int channel, uint32_t vertex, int count)
{
    uint32_t stride = 0;
    std::vector<float> values(static_cast<size_t>(count));
    std::memcpy(values.data(), vertices.GetChannelData(channel, vertex, stride), size_t(count) * 4);
    return values;
}

TEST(VertexData, LayoutsFollowTheStreamRule)
{
    // Where one channel should lie: its stream, and its byte offset inside one vertex of that
    // stream, not inside the whole block.
    struct Expected
    {
        int channel;
        int stream;
        int offset;
    };
    struct Case
    {
        const char* name;
        StreamLayout layout;
        std::vector<Expected> channels;
        uint32_t strides[2];
        uint32_t secondStreamOffset;
        uint64_t dataSize;
    };
    // Five vertices make the first stream of the split layout 120 bytes long, which is not a
    // multiple of 16, so the rounding before the second stream shows up in the result.
    const uint32_t n = 5;
    const Case cases[] = {
        {"one stream",
         kSingleStreamLayout,
         {{kShaderChannelVertex, 0, 0},
          {kShaderChannelNormal, 0, 12},
          {kShaderChannelColor, 0, 24},
          {kShaderChannelTexCoord0, 0, 28}},
         {36, 0},
         0,
         36 * n},
        {"two streams",
         kTwoStreamLayout,
         {{kShaderChannelVertex, 0, 0},
          {kShaderChannelNormal, 0, 12},
          {kShaderChannelColor, 1, 0},
          {kShaderChannelTexCoord0, 1, 4}},
         {24, 12},
         128,  // 24 x 5 = 120, rounded up to 16
         128 + 12 * n},
    };
    for (const Case& c : cases)
    {
        VertexData vertices;
        vertices.Resize(n, kPositionNormalColorUV, 0, c.layout, kDefaultVertexChannelFormats);
        EXPECT_EQ(vertices.m_CurrentChannels, kPositionNormalColorUV) << c.name;
        for (const Expected& e : c.channels)
        {
            EXPECT_EQ(vertices.channels[e.channel].stream, e.stream) << c.name << " channel " << e.channel;
            EXPECT_EQ(vertices.channels[e.channel].offset, e.offset) << c.name << " channel " << e.channel;
        }
        EXPECT_EQ(vertices.streams[0].stride, c.strides[0]) << c.name;
        EXPECT_EQ(vertices.streams[1].stride, c.strides[1]) << c.name;
        EXPECT_EQ(vertices.streams[1].offset, c.secondStreamOffset) << c.name;
        // Only the start of a following stream is rounded up. The end is not: two streams give 128
        // + 60 = 188 bytes.
        EXPECT_EQ(vertices.m_DataSize, c.dataSize) << c.name;
        // The vertex size adds up the strides of both streams, 24 + 12 = 36, and so is the same
        // for either layout.
        EXPECT_EQ(vertices.vertexSize, uint64_t(c.strides[0] + c.strides[1])) << c.name;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(vertices.data) % 32, 0u) << c.name;
        EXPECT_TRUE(vertices.batchingFriendly) << c.name;
    }
}

TEST(VertexData, ChannelsNoStreamTakesOrWithoutDimensionAreDropped)
{
    VertexData vertices;
    // A single stream that takes positions alone; normals, colours and texture coordinates are
    // requested below but have nowhere to go.
    const StreamLayout positionsOnly = {{Bit(kShaderChannelVertex), 0, 0, 0}};
    vertices.BuildLayout(3, kPositionNormalColorUV, 0, positionsOnly, kDefaultVertexChannelFormats);
    EXPECT_EQ(vertices.m_CurrentChannels, Bit(kShaderChannelVertex));
    EXPECT_FALSE(vertices.channels[kShaderChannelNormal].IsValid());

    // The mask adds to the channels already held, so the position channel of the first call stays
    // although it is not named here. The normals are requested with a dimension of 0 and are
    // dropped.
    vertices.BuildLayout(3, Bit(kShaderChannelNormal), 0, kSingleStreamLayout,
                         FormatsWith(kShaderChannelNormal, kChannelFormatFloat, 0));
    EXPECT_EQ(vertices.m_CurrentChannels, Bit(kShaderChannelVertex));
}

TEST(VertexData, ResizingKeepsTheValuesOfKeptVertices)
{
    // Both layouts matter because growth affects them differently. With one stream the kept
    // vertices stay at their offsets; with two, the second stream moves from byte 96 for four
    // vertices to 144 for six.
    for (const StreamLayout& layout : {kSingleStreamLayout, kTwoStreamLayout})
    {
        const bool twoStreams = layout.channelMasks[1] != 0;
        VertexData vertices;
        vertices.Resize(4, kPositionNormalColorUV, 0, layout, kDefaultVertexChannelFormats);
        for (uint32_t v = 0; v < 4; ++v)
        {
            WriteFloats(vertices, kShaderChannelVertex, v, {float(v), 1.0f, 2.0f});
            WriteFloats(vertices, kShaderChannelTexCoord0, v, {0.5f, float(v)});
        }
        // A channel mask of 0 adds nothing and keeps the present channels, so only the vertex
        // count changes.
        vertices.Resize(6, 0, 0, layout, kDefaultVertexChannelFormats);
        ASSERT_NE(vertices.data, nullptr);
        EXPECT_EQ(vertices.m_VertexCount, 6u);
        EXPECT_EQ(vertices.streams[1].offset, twoStreams ? 144u : 0u);  // 24 x 6 rounded up to 16
        for (uint32_t v = 0; v < 4; ++v)
        {
            EXPECT_EQ(ReadFloats(vertices, kShaderChannelVertex, v, 3), (std::vector<float>{float(v), 1, 2}));
            EXPECT_EQ(ReadFloats(vertices, kShaderChannelTexCoord0, v, 2), (std::vector<float>{0.5f, float(v)}));
        }
        // The two added vertices must read as zeros and not as leftovers of the moved second
        // stream.
        for (uint32_t v = 4; v < 6; ++v)
        {
            EXPECT_EQ(ReadFloats(vertices, kShaderChannelVertex, v, 3), (std::vector<float>{0, 0, 0}));
            EXPECT_EQ(ReadFloats(vertices, kShaderChannelTexCoord0, v, 2), (std::vector<float>{0, 0}));
        }
        // The slack after the last vertex stays zero.
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(vertices.data[vertices.m_DataSize + i], 0);
    }
}

TEST(VertexData, AZeroCountFreesTheBlockButKeepsTheLayout)
{
    VertexData vertices;
    vertices.Resize(4, kPositionNormalColorUV, 0, kSingleStreamLayout, kDefaultVertexChannelFormats);
    // The layout survives without any bytes, so a later resize can pass a mask of 0 and still get
    // the same channels.
    vertices.Resize(0, 0, 0, kSingleStreamLayout, kDefaultVertexChannelFormats);
    EXPECT_EQ(vertices.data, nullptr);
    EXPECT_EQ(vertices.m_DataSize, 0u);
    EXPECT_EQ(vertices.m_CurrentChannels, kPositionNormalColorUV);
    EXPECT_EQ(vertices.streams[0].stride, 36u);
    EXPECT_EQ(vertices.channels[kShaderChannelTexCoord0].offset, 28u);
    uint32_t stride = 0;
    EXPECT_EQ(vertices.GetChannelData(kShaderChannelVertex, 0, stride), nullptr);
    // Without storage the channel pointer is null and the stride comes back as 1, not 0. Callers
    // have to test the pointer, since the stride does not tell them.
    EXPECT_EQ(stride, 1u);
}

TEST(VertexData, ChangingAFormatConvertsTheKeptValues)
{
    // One conversion of a single vertex, given as raw bytes before and after so that formats of
    // any width fit in the same table.
    struct Case
    {
        const char* name;
        int channel;
        ChannelFormat from;
        int fromDimension;
        std::vector<uint8_t> stored;  // one element in the source format
        ChannelFormat to;
        int toDimension;
        std::vector<uint8_t> expected;  // one element in the destination format
    };
    // Gives the bytes of the floats in the machine's own order, which is how the vertex block
    // stores them.
    auto floats = [](std::vector<float> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    };
    // Uses FloatToHalf itself to build the bytes, so the rows with half floats check that the
    // vertex conversion agrees with that function.
    auto halves = [](std::vector<float> values) {
        std::vector<uint8_t> bytes(values.size() * 2);
        for (size_t i = 0; i < values.size(); ++i)
        {
            const uint16_t half = FloatToHalf(values[i]);
            std::memcpy(bytes.data() + 2 * i, &half, 2);
        }
        return bytes;
    };
    // Colour bytes are the value times 255, rounded: 0.5 gives 127.5 and is stored as 128, 0.2
    // gives 51, and values outside 0 to 1 are clamped first. Signed bytes scale by 127: 0x81 is
    // -127 and reads as -1, while 0.5 gives 63.5 and is stored as 64. A missing fourth component
    // becomes 1 for positions and 0 for the other channels.
    const Case cases[] = {
        {"half position to float", kShaderChannelVertex, kChannelFormatFloat16, 3, halves({1, 2, 3}),
         kChannelFormatFloat, 3, floats({1, 2, 3})},
        {"float colour to bytes",
         kShaderChannelColor,
         kChannelFormatFloat,
         4,
         floats({1, 0.5f, 0, 1}),
         kChannelFormatColor,
         4,
         {255, 128, 0, 255}},
        {"out-of-range colour clamps",
         kShaderChannelColor,
         kChannelFormatFloat,
         4,
         floats({2, -1, 0.2f, 1}),
         kChannelFormatColor,
         4,
         {255, 0, 51, 255}},
        {"signed bytes to float",
         kShaderChannelNormal,
         kChannelFormatByte,
         3,
         {127, 0x81, 0},
         kChannelFormatFloat,
         3,
         floats({1, -1, 0})},
        {"float to signed bytes",
         kShaderChannelNormal,
         kChannelFormatFloat,
         3,
         floats({1, -1, 0.5f}),
         kChannelFormatByte,
         3,
         {127, 0x81, 64}},
        {"float to half truncates", kShaderChannelTexCoord0, kChannelFormatFloat, 2, floats({1.0f, 0.1f}),
         kChannelFormatFloat16, 2, halves({1.0f, 0.1f})},
        {"position grows a w of 1", kShaderChannelVertex, kChannelFormatFloat16, 3, halves({1, 2, 3}),
         kChannelFormatFloat, 4, floats({1, 2, 3, 1})},
        {"other channels grow zeros", kShaderChannelTangent, kChannelFormatFloat16, 3, halves({1, 2, 3}),
         kChannelFormatFloat, 4, floats({1, 2, 3, 0})},
        {"same format copies and cuts", kShaderChannelTexCoord1, kChannelFormatFloat, 3, floats({4, 5, 6}),
         kChannelFormatFloat, 2, floats({4, 5})},
    };
    for (const Case& c : cases)
    {
        VertexData vertices;
        // Lays out one vertex in the source format. The second Resize keeps the count and the mask
        // and changes nothing but the format table, so the conversion is the only work it has to
        // do.
        vertices.Resize(1, Bit(c.channel), 0, kSingleStreamLayout, FormatsWith(c.channel, c.from, c.fromDimension));
        uint32_t stride = 0;
        std::memcpy(vertices.GetChannelData(c.channel, 0, stride), c.stored.data(), c.stored.size());
        vertices.Resize(1, Bit(c.channel), 0, kSingleStreamLayout, FormatsWith(c.channel, c.to, c.toDimension));
        // The pointer must be fetched again after the second Resize, because the block and the
        // offsets may have changed.
        const uint8_t* element = vertices.GetChannelData(c.channel, 0, stride);
        ASSERT_NE(element, nullptr) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(element, element + c.expected.size()), c.expected) << c.name;
    }
}

TEST(VertexData, UnsupportedConversionsAreReportedAndLeaveTheChannelUnwritten)
{
    VertexData vertices;
    vertices.Resize(2, Bit(kShaderChannelColor), 0, kSingleStreamLayout, kDefaultVertexChannelFormats);
    // Fills both 4-byte colours with a nonzero value, so bytes carried over by mistake would show
    // up in the zero check at the end.
    std::memset(vertices.data, 0x40, 8);
    ReportCapture reports;
    // Colour bytes to signed bytes is a pair the conversion does not support. It is reported once
    // for the channel, not once per vertex.
    vertices.Resize(2, Bit(kShaderChannelColor), 0, kSingleStreamLayout,
                    FormatsWith(kShaderChannelColor, kChannelFormatByte, 4));
    EXPECT_EQ(reports.Messages(), std::vector<std::string>{"Unsupported conversion of vertex formats"});
    EXPECT_EQ(reports.Reports()[0].mode, kModeError);
    // The layout takes on the new format even though no value could be converted, so the channel
    // stays usable and its elements are zero.
    EXPECT_EQ(vertices.channels[kShaderChannelColor].format, kChannelFormatByte);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(vertices.data[i], 0) << i;
}

TEST(VertexData, CopiesTakeTheChosenChannelsWithTheSourceLayout)
{
    VertexData source(kMemDefault);
    source.Resize(3, kPositionNormalColorUV, 0, kTwoStreamLayout, kDefaultVertexChannelFormats);
    for (uint32_t v = 0; v < 3; ++v)
    {
        WriteFloats(source, kShaderChannelVertex, v, {float(v), 0, 0});
        WriteFloats(source, kShaderChannelTexCoord0, v, {float(v), 9});
    }
    // The label comes from the argument and not from the source, which was built with kMemDefault.
    VertexData whole(source, source.m_CurrentChannels, kMemGeometry);
    EXPECT_EQ(whole.label, kMemGeometry);
    // With all channels taken the layouts are identical, so the blocks can be compared byte for
    // byte, including the gap between the 72 bytes of the first stream and the second stream at
    // 80.
    EXPECT_EQ(std::memcmp(whole.data, source.data, size_t(source.m_DataSize)), 0);

    // Tangents are asked for but the source has none, so they are left out of the copy instead of
    // being added as zeros.
    VertexData part(source, Bit(kShaderChannelVertex) | Bit(kShaderChannelTexCoord0) | Bit(kShaderChannelTangent),
                    kMemGeometry);
    EXPECT_EQ(part.m_CurrentChannels, Bit(kShaderChannelVertex) | Bit(kShaderChannelTexCoord0));
    // Each channel stays in the stream it had and the streams close up: without normals the first
    // shrinks from 24 to 12 bytes per vertex, and without colours the second from 12 to 8.
    EXPECT_EQ(part.streams[0].stride, 12u);
    EXPECT_EQ(part.streams[1].stride, 8u);
    for (uint32_t v = 0; v < 3; ++v)
    {
        EXPECT_EQ(ReadFloats(part, kShaderChannelVertex, v, 3), (std::vector<float>{float(v), 0, 0}));
        EXPECT_EQ(ReadFloats(part, kShaderChannelTexCoord0, v, 2), (std::vector<float>{float(v), 9}));
    }

    source.FreeData();
    // Copying a source without bytes keeps the vertex count but allocates nothing, so a count
    // above 0 does not imply that data is set.
    VertexData withoutBytes(source, source.m_CurrentChannels, kMemGeometry);
    EXPECT_EQ(withoutBytes.data, nullptr);
    EXPECT_EQ(withoutBytes.m_VertexCount, 3u);
}

TEST(VertexData, NewVerticesAreWhiteInColourAndZeroElsewhere)
{
    VertexData vertices;
    vertices.Resize(3, kPositionNormalColorUV, 0, kSingleStreamLayout, kDefaultVertexChannelFormats);
    // A fill that is neither 0 nor 255 makes every byte that InitNewVertices writes stand out from
    // those it leaves alone.
    std::memset(vertices.data, 0x11, size_t(vertices.m_DataSize));
    // The range starts at vertex 1 and reaches past the three vertices that exist, so it has to
    // end at the vertex count. Vertex 0 lies before it and keeps its fill, as do the positions,
    // which the mask leaves out.
    vertices.InitNewVertices(1, 5, kPositionNormalColorUV & ~Bit(kShaderChannelVertex));
    uint32_t stride = 0;
    EXPECT_EQ(vertices.GetChannelData(kShaderChannelColor, 0, stride)[0], 0x11);
    for (uint32_t v = 1; v < 3; ++v)
    {
        const uint8_t* colour = vertices.GetChannelData(kShaderChannelColor, v, stride);
        EXPECT_EQ(std::vector<uint8_t>(colour, colour + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
        EXPECT_EQ(ReadFloats(vertices, kShaderChannelNormal, v, 3), (std::vector<float>{0, 0, 0}));
        EXPECT_EQ(vertices.GetChannelData(kShaderChannelVertex, v, stride)[0], 0x11);  // not in the mask
    }
}

TEST(VertexData, SwappingEndiannessReversesOnlyFloatComponents)
{
    // Texture coordinates as two halves put 4-byte, 2-byte and 1-byte components into one block,
    // each of which needs different treatment when swapped.
    VertexChannelFormats formats = FormatsWith(kShaderChannelTexCoord0, kChannelFormatFloat16, 2);
    VertexData vertices;
    vertices.Resize(2, Bit(kShaderChannelVertex) | Bit(kShaderChannelColor) | Bit(kShaderChannelTexCoord0), 0,
                    kTwoStreamLayout, formats);
    // Each byte holds its own index, and the block is only 32 + 16 = 48 bytes long, so no value
    // repeats and a moved byte shows where it came from.
    for (uint64_t i = 0; i < vertices.m_DataSize; ++i)
        vertices.data[i] = uint8_t(i);
    std::vector<uint8_t> before(vertices.data, vertices.data + vertices.m_DataSize);
    vertices.SwapEndianness();
    // Stream 0: three floats per vertex, each reversed.
    EXPECT_EQ(vertices.data[0], before[3]);
    EXPECT_EQ(vertices.data[3], before[0]);
    // Byte 17 lies in the second vertex, in its second float at bytes 16 to 19. Reversing those
    // four exchanges 17 and 18, which shows that the stride is followed beyond the first vertex.
    EXPECT_EQ(vertices.data[12 + 5], before[12 + 6]);
    // Stream 1 at 32: colour bytes stay, then two halves swapped in pairs.
    const uint32_t s1 = vertices.streams[1].offset;
    EXPECT_EQ(s1, 32u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(vertices.data[s1 + i], before[s1 + i]);
    EXPECT_EQ(vertices.data[s1 + 4], before[s1 + 5]);
    EXPECT_EQ(vertices.data[s1 + 7], before[s1 + 6]);
    // Swapping twice restores every byte, including the padding between the streams, which a swap
    // must not disturb.
    vertices.SwapEndianness();
    EXPECT_EQ(std::vector<uint8_t>(vertices.data, vertices.data + vertices.m_DataSize), before);
}

TEST(VertexData, ASingleChannelViewIsFilledByConversionAndNeverFreed)
{
    VertexData source;
    source.Resize(2, kPositionNormalColorUV, 0, kSingleStreamLayout, kDefaultVertexChannelFormats);
    const uint8_t colours[8] = {255, 0, 51, 255, 0, 255, 0, 0};
    uint32_t stride = 0;
    std::memcpy(source.GetChannelData(kShaderChannelColor, 0, stride), colours, 4);
    std::memcpy(source.GetChannelData(kShaderChannelColor, 1, stride), colours + 4, 4);

    // Room for two vertices of four floats. The -1 start value is not among the expected results,
    // so an element that was skipped would be noticed.
    std::vector<float> array(8, -1.0f);
    {
        // The inner scope destroys the view before the array is read. The memory belongs to the
        // std::vector, so a view that freed it would break the check below and the vector's own
        // destructor.
        VertexData view;
        view.InitSingleChannelView(array.data(), 2, kShaderChannelColor, kChannelFormatFloat, 4);
        EXPECT_EQ(view.streams[0].stride, 16u);
        // Converts straight from the source's layout into the view's, with no resize involved.
        // Both sides pass channels, streams and bytes separately, and the mask selects what is
        // written: 51 / 255 becomes 0.2.
        VertexData::ConvertChannels(2, Bit(kShaderChannelColor), source.channels, source.streams, source.data,
                                    view.channels, view.streams, view.data);
    }
    EXPECT_EQ(array, (std::vector<float>{1, 0, 0.2f, 1, 0, 1, 0, 0}));

    // A channel the source lacks reads as zeros.
    std::vector<float> tangents(8, -1.0f);
    VertexData view;
    view.InitSingleChannelView(tangents.data(), 2, kShaderChannelTangent, kChannelFormatFloat, 4);
    // The source has no tangents, yet the call still writes the destination: all eight -1 values
    // become 0, the fourth component included.
    VertexData::ConvertChannels(2, Bit(kShaderChannelTangent), source.channels, source.streams, source.data,
                                view.channels, view.streams, view.data);
    EXPECT_EQ(tangents, std::vector<float>(8, 0.0f));
}

TEST(VertexData, PackedLayoutsAccumulateOffsetsInChannelOrder)
{
    ChannelInfo channels[kShaderChannelCount];
    // The mask 0x0D has bits 0, 2 and 3 set: positions, colours and texture coordinates. They are
    // packed without gaps as 12 + 4 + 8 = 24 bytes, and the unselected normals are left as a
    // default ChannelInfo.
    EXPECT_EQ(BuildPackedChannelLayout(0x0D, kDefaultVertexChannelFormats, channels), 24u);
    EXPECT_EQ(channels[kShaderChannelVertex], (ChannelInfo{0, 0, kChannelFormatFloat, 3}));
    EXPECT_EQ(channels[kShaderChannelColor], (ChannelInfo{0, 12, kChannelFormatColor, 4}));
    EXPECT_EQ(channels[kShaderChannelTexCoord0], (ChannelInfo{0, 16, kChannelFormatFloat, 2}));
    EXPECT_EQ(channels[kShaderChannelNormal], ChannelInfo{});

    // Colour from the second table as floats.
    const VertexChannelFormats floatColour = FormatsWith(kShaderChannelColor, kChannelFormatFloat, 4);
    // The second mask names the channels that take their format from the first table; colour is
    // not in 0x09 and uses the second. As four floats it needs 16 bytes, which moves the texture
    // coordinates to 12 + 16 = 28 and the total to 36.
    EXPECT_EQ(BuildPackedChannelLayout(0x0D, 0x09, kDefaultVertexChannelFormats, floatColour, channels), 36u);
    EXPECT_EQ(channels[kShaderChannelTexCoord0].offset, 28u);
}

TEST(VertexData, ChannelNamesAreTheMessageNames)
{
    // Indexed by channel number, so the order matters and there must be an entry for every channel
    // below kShaderChannelCount.
    const char* expected[] = {"vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents"};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        EXPECT_STREQ(GetShaderChannelName(channel), expected[channel]);
    // A number outside the range on either side gives an empty string and not null, so the result
    // can go straight into a message.
    EXPECT_STREQ(GetShaderChannelName(-1), "");
    EXPECT_STREQ(GetShaderChannelName(8), "");
}
}  // namespace vertex_data_tests
