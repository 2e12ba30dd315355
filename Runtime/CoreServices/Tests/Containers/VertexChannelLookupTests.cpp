/*
 * Checks the lookup that turns a vertex channel into a strided iterator. The channel must exist,
 * be stored in exactly the format asked for and have at least the dimension asked for; otherwise
 * the result is a null pointer with a stride of 0. The tests build a small vertex block with two
 * streams and compare each iterator with byte offsets into it.
 */
#include "Runtime/CoreServices/Containers/VertexChannelLookup.h"

#include <gtest/gtest.h>

namespace vertex_channel_lookup_tests
{
// Three vertices in two streams: positions as 3 floats (stride 12), then
// colours as 4 bytes followed by 2-float texture coordinates (stride 12) from
// byte 48.
struct TwoStreams
{
    VertexData data;

    TwoStreams()
    {
        // Each mask lists the channels of one stream. Positions fill 3 x 12 = 36 bytes, and the
        // second stream starts at the next multiple of 16, which is 48.
        const StreamLayout layout = {
            {1u << kShaderChannelVertex, (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0), 0, 0}};
        const uint32_t channels =
            (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
        data.Resize(3, channels, 0, layout, kDefaultVertexChannelFormats);
    }
    uint8_t* Bytes() const { return data.data; }
};
}  // namespace vertex_channel_lookup_tests
using namespace vertex_channel_lookup_tests;

TEST(VertexChannelLookup, FindsAChannelOfTheAskedFormatAndDimension)
{
    struct Case
    {
        const char* name;
        int channel;
        ChannelFormat format;
        int minimumDimension;
        ptrdiff_t offset;  // -1: null
        size_t stride;
    };
    // Asking for fewer components than are stored succeeds, asking for more fails, and no format
    // is converted. The last two rows use channel numbers just outside the valid range on either
    // side.
    const Case cases[] = {
        {"position as 3 floats", kShaderChannelVertex, kChannelFormatFloat, 3, 0, 12},
        {"position as 2 floats", kShaderChannelVertex, kChannelFormatFloat, 2, 0, 12},
        {"position as 4 floats", kShaderChannelVertex, kChannelFormatFloat, 4, -1, 0},
        {"colour as bytes", kShaderChannelColor, kChannelFormatColor, 4, 48, 12},
        {"colour as floats", kShaderChannelColor, kChannelFormatFloat, 4, -1, 0},
        {"absent normals", kShaderChannelNormal, kChannelFormatFloat, 3, -1, 0},
        {"no channel", -1, kChannelFormatFloat, 1, -1, 0},
        {"beyond the channels", kShaderChannelCount, kChannelFormatFloat, 1, -1, 0},
    };
    TwoStreams streams;
    for (const Case& c : cases)
    {
        // Reading every channel as uint8_t lets one loop compare plain byte addresses whatever the
        // stored format.
        StrideIterator<uint8_t> it =
            GetVertexChannelIterator<uint8_t>(streams.data, c.channel, c.format, c.minimumDimension);
        if (c.offset < 0)
            EXPECT_EQ(it.GetPointer(), nullptr) << c.name;
        else
            EXPECT_EQ(static_cast<uint8_t*>(it.GetPointer()), streams.Bytes() + c.offset) << c.name;
        EXPECT_EQ(it.GetStride(), c.stride) << c.name;
    }
}

TEST(VertexChannelLookup, NoVertexStorageGivesNull)
{
    TwoStreams streams;
    // Frees the bytes while the object itself lives on, so the lookup has to test for storage and
    // not just for a channel description.
    streams.data.FreeData();
    StrideIterator<float> it =
        GetVertexChannelIterator<float>(streams.data, kShaderChannelVertex, kChannelFormatFloat, 3);
    EXPECT_EQ(it.GetPointer(), nullptr);
    EXPECT_EQ(it.GetStride(), 0u);
}
