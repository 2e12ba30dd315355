// The stored form of vertex data through the transfer backends: round trips,
// the layouts of older data, and stored data that does not describe a layout.

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Persistence/Tests/PersistenceTestSupport.h"

namespace vertex_data_stored_form_tests
{
constexpr uint32_t Bit(int channel)
{
    return 1u << channel;
}

// Vertex data as older or damaged files store it: any number of channel
// descriptors and any byte count.
struct StoredVertexData
{
    // Stored under the real type's name, so that its output can stand in for a stored VertexData.
    DECLARE_SERIALIZE_WITH_TYPE_NAME("VertexData")

    int32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    dynamic_array<ChannelInfo> m_Channels = dynamic_array<ChannelInfo>(kMemTempAlloc);
    dynamic_array<uint8_t> bytes = dynamic_array<uint8_t>(kMemTempAlloc);
};

// The binary reader goes by position, so the fields must come in VertexData's own order. Nothing
// here resizes bytes from the count; the struct is meant for writing, with bytes filled
// beforehand.
template <class TransferFunction>
void StoredVertexData::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_CurrentChannels);
    TRANSFER(m_VertexCount);
    TRANSFER(m_Channels);
    uint32_t byteCount = uint32_t(bytes.size());
    transfer.TransferTypeless(&byteCount, "m_DataSize");
    transfer.TransferTypelessData(byteCount, bytes.data());
}

void Fill(VertexData& vertices)
{
    // Multiples of 7 cut to a byte repeat only after 256 bytes, so shifted or swapped bytes do not
    // compare equal by chance.
    for (uint64_t i = 0; i < vertices.m_DataSize; ++i)
        vertices.data[i] = uint8_t(i * 7);
}

TEST(VertexDataStoredForm, RoundTripsThroughEveryReader)
{
    VertexData source;
    const uint32_t channels =
        Bit(kShaderChannelVertex) | Bit(kShaderChannelNormal) | Bit(kShaderChannelColor) | Bit(kShaderChannelTexCoord0);
    source.Resize(5, channels, 0, kTwoStreamLayout, kDefaultVertexChannelFormats);
    Fill(source);
    // Kept as a vector so that whole contents can be compared with each reader's own buffer.
    const std::vector<uint8_t> original(source.data, source.data + source.m_DataSize);

    const dynamic_array<uint8_t> stored = WriteValue(source);
    VertexData read;
    ReadValue<BinaryReadTransfer>(read, stored);
    VertexData checked;
    // This reader is also given the type tree generated from the source, which describes the
    // fields of the stored bytes.
    CheckedReadValue(checked, GenerateValueTree(source), stored);
    // Writer and reader must both get the swap flag, otherwise the counts would be read with their
    // bytes reversed.
    const dynamic_array<uint8_t> swappedBytes = WriteValue(source, kSwapEndianess);
    VertexData swapped;
    ReadValue<BinaryReadSwappedTransfer>(swapped, swappedBytes, kSwapEndianess);

    for (const VertexData* copy : {&read, &checked, &swapped})
    {
        EXPECT_EQ(copy->m_CurrentChannels, channels);
        EXPECT_EQ(copy->m_VertexCount, 5u);
        EXPECT_EQ(copy->m_DataSize, source.m_DataSize);
        EXPECT_TRUE(std::equal(std::begin(copy->channels), std::end(copy->channels), source.channels));
        EXPECT_TRUE(std::equal(std::begin(copy->streams), std::end(copy->streams), source.streams));
        // Stops here on null, because the next check builds a vector from the pointer.
        ASSERT_NE(copy->data, nullptr);
        // The swapped reader leaves the bytes as they are: the mesh swaps them.
        EXPECT_EQ(std::vector<uint8_t>(copy->data, copy->data + copy->m_DataSize), original);
    }
}

TEST(VertexDataStoredForm, TheTypeTreeNamesTheStoredFields)
{
    VertexData vertices;
    // An empty object is enough: the tree describes the fields, not their values.
    const TypeTree tree = GenerateValueTree(vertices);
    std::vector<std::string> names;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, int32_t(i));
        names.push_back(std::string(node.Name()) + ":" + node.Type());
    }
    // Nodes come parent first, so the order shows the nesting: the vector, its Array, the size,
    // then one element with its four byte fields. Renaming or reordering a stored field fails
    // here.
    EXPECT_EQ(names, (std::vector<std::string>{"Base:VertexData", "m_CurrentChannels:int", "m_VertexCount:unsigned int",
                                               "m_Channels:vector", "Array:Array", "size:int", "data:ChannelInfo",
                                               "stream:UInt8", "offset:UInt8", "format:UInt8", "dimension:UInt8",
                                               "m_DataSize:TypelessData", "size:int", "data:UInt8"}));
}

TEST(VertexDataStoredForm, OlderLayoutsAndDamagedDataAreReadAsTheRulesSay)
{
    const ChannelInfo position{0, 0, kChannelFormatFloat, 3};
    const ChannelInfo colour{0, 12, kChannelFormatColor, 3};  // older data: colour bytes with dimension 3
    // Offset 15 counts the colour as 3 bytes after the position's 12.
    const ChannelInfo tangent{0, 15, kChannelFormatFloat, 4};
    struct Case
    {
        const char* name;
        int32_t mask;
        std::vector<ChannelInfo> channels;
        uint32_t byteCount;
        // 0 means the data is rejected, and the loop then expects no buffer at all.
        uint32_t expectedMask;
        const char* message;  // null: no report
    };
    // Two vertices are stored in each case, so the byte counts are twice the stride: 12 + 4 + 16 =
    // 32 for position, colour and tangent, 28 without the colour, 12 for a position alone. The
    // cases with a bad descriptor or count hold 24 bytes, which a lone position would need, so the
    // size is not what gets them rejected.
    const Case cases[] = {
        // Six descriptors: the sixth is the tangent, colour bytes get 4 components.
        {"six descriptors",
         0x25,
         {position, {}, colour, {}, {}, tangent},
         2 * 32,
         Bit(kShaderChannelVertex) | Bit(kShaderChannelColor) | Bit(kShaderChannelTangent),
         nullptr},
        // None: bit 5 of the mask is the tangent, the formats the defaults.
        {"no descriptors", 0x21, {}, 2 * 28, Bit(kShaderChannelVertex) | Bit(kShaderChannelTangent), nullptr},
        {"seven descriptors", 0x1, {position, {}, {}, {}, {}, {}, {}}, 24, 0, "Unknown shader channel count"},
        {"a stream out of range",
         0x1,
         {{4, 0, 0, 3}, {}, {}, {}, {}, {}, {}, {}},
         24,
         0,
         "Invalid stored vertex channel 0 (stream 4, format 0, dimension 3)"},
        {"a format out of range",
         0x1,
         {{0, 0, 9, 3}, {}, {}, {}, {}, {}, {}, {}},
         24,
         0,
         "Invalid stored vertex channel 0 (stream 0, format 9, dimension 3)"},
        {"a dimension out of range",
         0x1,
         {{0, 0, 0, 5}, {}, {}, {}, {}, {}, {}, {}},
         24,
         0,
         "Invalid stored vertex channel 0 (stream 0, format 0, dimension 5)"},
        {"bytes that the layout does not have",
         0x1,
         {position, {}, {}, {}, {}, {}, {}, {}},
         20,
         0,
         "Stored vertex data holds 20 bytes where its channel layout needs 24"},
    };
    for (const Case& c : cases)
    {
        StoredVertexData stored;
        stored.m_CurrentChannels = c.mask;
        stored.m_VertexCount = 2;
        stored.m_Channels.assign(c.channels.data(), c.channels.data() + c.channels.size());
        // A recognisable fill value, so that the check of the first byte shows that the stored
        // bytes arrived.
        stored.bytes.resize_initialized(c.byteCount, 0x5A);
        const dynamic_array<uint8_t> buffer = WriteValue(stored);
        VertexData read;
        // Set up before the read, so that it catches what the reader reports.
        ReportCapture reports;
        // Even rejected data has to be consumed to its end, or whatever follows it in a stream
        // would be read from the wrong position.
        const uint64_t end = ReadValue<BinaryReadTransfer>(read, buffer);
        EXPECT_EQ(end, buffer.size()) << c.name;  // the bytes are read or skipped whole
        EXPECT_EQ(read.m_CurrentChannels, c.expectedMask) << c.name;
        // The whole list is compared: accepted data must report nothing, rejected data exactly one
        // message.
        EXPECT_EQ(reports.Messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.name;
        if (c.expectedMask == 0)
        {
            EXPECT_EQ(read.data, nullptr) << c.name;
            EXPECT_EQ(read.m_DataSize, 0u) << c.name;
            continue;
        }
        ASSERT_NE(read.data, nullptr) << c.name;
        EXPECT_EQ(read.data[0], 0x5A) << c.name;
    }
}

TEST(VertexDataStoredForm, SixDescriptorsPutTheTangentLastWithFourColourComponents)
{
    StoredVertexData stored;
    // Bits 0, 2 and 5: position, colour and, in the six-descriptor form, the tangent.
    stored.m_CurrentChannels = 0x25;
    stored.m_VertexCount = 1;
    const ChannelInfo channels[6] = {{0, 0, kChannelFormatFloat, 3}, {}, {0, 12, kChannelFormatColor, 3}, {}, {},
                                     {0, 15, kChannelFormatFloat, 4}};
    stored.m_Channels.assign(channels, channels + 6);
    // One vertex with the colour counted as 4 bytes: 12 + 4 + 16. The stored offsets alone would
    // end at 31.
    stored.bytes.resize_initialized(32, 0);
    VertexData read;
    ReadValue<BinaryReadTransfer>(read, WriteValue(stored));
    // Offsets follow the layout rule, not the stored ones.
    EXPECT_EQ(read.channels[kShaderChannelColor], (ChannelInfo{0, 12, kChannelFormatColor, 4}));
    // The colour's fourth component moves the tangent from the stored offset 15 to 16.
    EXPECT_EQ(read.channels[kShaderChannelTangent], (ChannelInfo{0, 16, kChannelFormatFloat, 4}));
    // The sixth descriptor must end up as the tangent and not as a texture coordinate, so these
    // two channels stay without a layout.
    EXPECT_FALSE(read.channels[kShaderChannelTexCoord2].IsValid());
    EXPECT_FALSE(read.channels[kShaderChannelTexCoord3].IsValid());
    EXPECT_EQ(read.streams[0].stride, 32u);
}
}  // namespace vertex_data_stored_form_tests
