// Choosing the running platform's blob, decompressing it, and the program
// blob's entry table.

#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/ShadersMaterials/StoredForm/ShaderProgramBlob.h"
#include "Runtime/ShadersMaterials/Tests/StoredFormTestSupport.h"

namespace program_blob_tests
{
using namespace stored_form_test;

// Follows a program blob from choice to use: a renderer number is mapped to a shader platform, the
// position of that platform in a list picks the blob, the blob is decompressed out of a larger
// byte array, and its entry table gives the bytes of one program. Each test pairs valid input with
// lengths, offsets or numbers that do not fit, and pins down what the caller is left with. The
// fixture only adds helpers that build arrays, so the tests can run in any order.
class ProgramBlobs : public StoredFormTest
{
protected:
    static dynamic_array<std::uint32_t> Platforms(std::initializer_list<std::uint32_t> values)
    {
        dynamic_array<std::uint32_t> platforms(kMemTest);
        for (std::uint32_t value : values)
            platforms.push_back(value);
        return platforms;
    }

    static dynamic_array<std::uint8_t> Filled(size_t size, std::uint8_t value)
    {
        dynamic_array<std::uint8_t> bytes(kMemTest);
        bytes.resize_initialized(size, value);
        return bytes;
    }
};

TEST_F(ProgramBlobs, TheRendererKindChoosesThePlatformEntry)
{
    struct Case
    {
        // The backing array of each list lives as long as the cases array, because aggregate
        // initialization extends its lifetime. A Case copied out of that array would not keep its
        // list alive.
        std::initializer_list<std::uint32_t> platforms;
        std::int32_t renderer;
        std::uint32_t index;
        const char* report;
    };
    // Renderer 16 maps to platform 14, which is third in {5, 9, 14}, so the index is 2. With {9,
    // 9} the first match wins. A platform missing from the list gives index 0 plus an error, while
    // renderer 4 maps to no platform and gives 0 silently. Renderers 40 and -3 lie outside the
    // mapping table and are looked up as platform 20.
    const Case cases[] = {
        {{5, 9, 14}, 16, 2, nullptr},
        {{5, 9, 14}, 11, 1, nullptr},
        {{5, 9, 14}, 8, 0, nullptr},
        {{5, 9, 14, 15}, 17, 3, nullptr},
        {{9, 9}, 11, 0, nullptr},
        {{14}, 11, 0, "Desired shader compiler platform 9 is not available in shader blob"},
        {{14, 9}, 4, 0, nullptr},
        {{5}, 22, 0, "Desired shader compiler platform 19 is not available in shader blob"},
        {{5}, 40, 0, "Desired shader compiler platform 20 is not available in shader blob"},
        {{5}, -3, 0, "Desired shader compiler platform 20 is not available in shader blob"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        // Made anew for each case, so a report from an earlier case cannot be counted here.
        ReportCapture capture;
        EXPECT_EQ(FindShaderPlatformIndex(Platforms(c.platforms), c.renderer), c.index);
        if (c.report == nullptr)
        {
            EXPECT_TRUE(capture.Reports().empty());
        }
        else
        {
            ASSERT_EQ(capture.Reports().size(), 1u);
            EXPECT_EQ(capture.Reports()[0].message, c.report);
            EXPECT_EQ(capture.Reports()[0].mode, kModeError);
        }
    }
    // With 23 entries the last valid renderer is 22, the one that maps to platform 19 above. A
    // table of another length would move the boundary that 40 and -3 test.
    EXPECT_EQ(std::size(kRendererToShaderPlatform), 23u);
    const std::pair<std::int32_t, std::uint32_t> backEnds[] = {
        {8, 5}, {11, 9}, {16, 14}, {17, 15}, {4, kShaderPlatformNone}};
    for (const auto& [renderer, platform] : backEnds)
        EXPECT_EQ(GetShaderPlatformForRenderer(renderer), platform) << renderer;

    // Sets the current renderer until the end of the test, which the overload without a renderer
    // argument then uses.
    RendererScope metal(16);
    EXPECT_EQ(GetShaderBlobRenderer(), 16);
    EXPECT_EQ(FindShaderPlatformIndex(Platforms({5, 9, 14})), 2u);
}

TEST_F(ProgramBlobs, DecompressionTakesOnlyWhatTheCompressedBytesCanHold)
{
    // A thousand equal bytes compress to far fewer, so the compressed and decompressed lengths
    // cannot be confused unnoticed.
    const dynamic_array<std::uint8_t> original = Filled(1000, 0x5A);
    ShaderBlobTable table;
    ASSERT_TRUE(BuildShaderBlobTable({{9, original}}, table));
    const dynamic_array<std::uint8_t>& compressed = table.compressedBlob.bytes;
    const std::uint32_t length = table.compressedLengths[0];
    IDecompressor* lz4 = CreateDecompressor(kCompressionLz4HC, kMemTest);

    struct Case
    {
        const char* name;
        std::uint32_t decompressed;
        std::uint32_t compressedLength;
        std::uint32_t offset;
        size_t expectedSize;  // 3 stands for "left as it was"
    };
    // The refused cases each break one bound. For the overflow, 0xFFFFFFF0 + 16 wraps to 0 in 32
    // bits, so a sum of that width would seem to lie inside the array. LZ4 gains at most about 255
    // bytes per compressed byte, which makes 255 * length + 17 impossible whatever the data holds.
    const Case cases[] = {
        {"the entry", 1000, length, 0, 1000},
        {"no compressed bytes", 1000, 0, 0, 3},
        {"nothing to make", 0, length, 0, 3},
        {"offset at the end", 1000, length, std::uint32_t(compressed.size()), 3},
        {"past the end", 1000, length, 1, 3},
        {"offset and length overflow 32 bits", 1000, 0xFFFFFFF0u, 16, 3},
        {"more than LZ4 can make of the bytes", 255 * length + 17, length, 0, 3},
        {"above the largest blob", kMaxShaderBlobSize + 1, length, 0, 3},
        {"another length than the block makes", 999, length, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<std::uint8_t> blob = Filled(3, 1);
        DecompressShaderBlob(*lz4, compressed, blob, c.decompressed, c.compressedLength, c.offset);
        // The size tells three outcomes apart: 1000 is success, 3 is a request refused before
        // decoding, and 0 is a decode that failed. Asking for 999 passes the bounds, but the block
        // makes 1000, so the blob ends up empty.
        ASSERT_EQ(blob.size(), c.expectedSize);
        if (c.expectedSize == 1000)
        {
            EXPECT_EQ(ToVector(blob), ToVector(original));
        }
        if (c.expectedSize == 3)
        {
            EXPECT_EQ(blob[0], 1);
        }
    }

    // Corrupt data: the blob is emptied rather than left with garbage.
    dynamic_array<std::uint8_t> corrupt = Filled(64, 0xFF);
    dynamic_array<std::uint8_t> blob = Filled(3, 1);
    // 64 bytes could expand to 1000 within the LZ4 limit, so the size checks let this through and
    // the decoder itself has to fail.
    DecompressShaderBlob(*lz4, corrupt, blob, 1000, 64, 0);
    EXPECT_TRUE(blob.empty());
    DestroyDecompressor(lz4, kMemTest);
}

TEST_F(ProgramBlobs, TheEntryTableIsReadWithinTheBlob)
{
    ProgramBlobBuilder builder;
    EXPECT_EQ(builder.AddEntry(Filled(5, 0xA1)), 0u);
    EXPECT_EQ(builder.AddEntry(Filled(8, 0xB2)), 1u);
    dynamic_array<std::uint8_t> blob(kMemTest);
    builder.Build(blob);
    Bytes expected;
    // The table takes 4 + 2 * 8 = 20 bytes, so the first entry starts at 20 and the second at 20 +
    // 5 = 25. Offsets count from the start of the blob.
    expected.Word(2).Word(20).Word(5).Word(25).Word(8);  // count, then (offset, length) per entry
    expected.Append(ToVector(Filled(5, 0xA1))).Append(ToVector(Filled(8, 0xB2)));
    EXPECT_EQ(ToVector(blob), expected.Get());
    EXPECT_EQ(GetProgramBlobEntryCount(blob), 2u);
    const std::uint8_t* first = nullptr;
    const std::uint8_t* end = nullptr;
    ASSERT_TRUE(GetProgramBlobEntry(blob, 1, first, end));
    EXPECT_EQ(end - first, 8);
    EXPECT_EQ(first[0], 0xB2);
    // Index 2 equals the count and is the first one out of range.
    EXPECT_FALSE(GetProgramBlobEntry(blob, 2, first, end));

    struct Case
    {
        const char* name;
        Bytes bytes;
        std::uint32_t count;
        bool entry0;
    };
    // The count is cut to what the bytes can hold: 12 bytes leave (12 - 4) / 8 = 1 entry, not
    // 1000. That entry has offset 12 and length 0, which is valid since an empty entry may sit at
    // the very end. In the last case 8 + 0xFFFFFFFC wraps to 4 in 32 bits and would look in range.
    const Case cases[] = {
        {"too short for a count", Bytes().Byte(1), 0, false},
        {"a count its table cannot hold", Bytes().Word(1000).Word(12).Word(0), 1, true},
        {"an entry past the end", Bytes().Word(1).Word(12).Word(1), 1, false},
        {"an offset past the end", Bytes().Word(1).Word(0xFFFFFFFFu).Word(0), 1, false},
        {"offset plus length above 32 bits", Bytes().Word(1).Word(8).Word(0xFFFFFFFCu), 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const dynamic_array<std::uint8_t> bad = c.bytes.Array();
        EXPECT_EQ(GetProgramBlobEntryCount(bad), c.count);
        EXPECT_EQ(GetProgramBlobEntry(bad, 0, first, end), c.entry0);
    }
}
}  // namespace program_blob_tests
