// The block string builder: how appends fill the blocks, and that the joined
// text is every byte in order whatever the append sizes.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Strings/BlockStringBuilder.h"

namespace block_string_builder_tests
{
// The offset shifts the starting letter, so Pattern(3, 25) is "zab". A caller that passes the
// length written so far gets pieces that join into one unbroken run of the alphabet.
std::string Pattern(size_t length, size_t offset = 0)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = char('a' + (i + offset) % 26);
    return bytes;
}

TEST(BlockStringBuilderTest, FillsBlocksOneAfterTheOther)
{
    struct Case
    {
        const char* name;
        std::vector<size_t> appends;
        // Full blocks come first and only the last may be partly used: 300 + 300 + 300 is 900, so
        // the second append is split 212 / 88 and the blocks end at 512 and 388.
        std::vector<size_t> blocks;  // used bytes per block
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"empty appends allocate nothing", {0, 0}, {}},
        {"1000 bytes", {1000}, {512, 488}},
        {"exactly one block", {512}, {512}},
        {"one block, then one byte", {512, 1}, {512, 1}},
        {"small appends across a block edge", {300, 300, 300}, {512, 388}},
        {"three blocks", {1025}, {512, 512, 1}},
    };
    for (const Case& c : cases)
    {
        BlockStringBuilder builder(512, kMemDefault);
        std::string expected;
        for (size_t length : c.appends)
        {
            const std::string bytes = Pattern(length, expected.size());
            builder.Append(bytes.data(), bytes.size());
            expected += bytes;
        }
        // Must stop the test on a mismatch, because the loop below asks the builder for each
        // expected block by index.
        ASSERT_EQ(builder.GetBlockCount(), c.blocks.size()) << c.name;
        for (size_t i = 0; i < c.blocks.size(); ++i)
            EXPECT_EQ(builder.GetBlockUsed(i), c.blocks[i]) << c.name << ", block " << i;
        EXPECT_EQ(builder.GetLength(), expected.size()) << c.name;
        EXPECT_EQ(std::string(builder.ToString().c_str(), builder.ToString().size()), expected) << c.name;
    }
}

TEST(BlockStringBuilderTest, JoinsTextsAndKeepsTheBuilder)
{
    // Blocks of 4 make even short texts cross an edge: 5 + 5 + 1 characters are 11 bytes, which
    // fill blocks of 4, 4 and 3. The empty and the null append add nothing to that count.
    BlockStringBuilder builder(4, kMemDefault);
    builder.Append("{\"a\":");
    builder.Append("");
    builder.Append(nullptr);
    builder.Append(core::string("[1,2]"));
    builder.Append("}", 1);
    EXPECT_STREQ(builder.ToString().c_str(), "{\"a\":[1,2]}");
    EXPECT_STREQ(builder.ToString().c_str(), "{\"a\":[1,2]}") << "joining leaves the builder as it was";
    EXPECT_EQ(builder.GetBlockCount(), 3u);
    EXPECT_EQ(builder.ToString().get_memory_label(), kMemDefault);
}

TEST(BlockStringBuilderTest, TemporaryLabelBuildsAndFreesInOneFunction)
{
    BlockStringBuilder builder;  // 512-byte blocks, TempAlloc
    const std::string bytes = Pattern(5000);
    // Steps of 7 do not divide 512, so appends straddle block edges. 5000 is 714 * 7 + 2, so the
    // last append is cut to 2 bytes.
    for (size_t at = 0; at < bytes.size(); at += 7)
        builder.Append(bytes.data() + at, std::min<size_t>(7, bytes.size() - at));
    EXPECT_EQ(builder.GetBlockCount(), 10u);
    // Reads up to the terminator, which works because the pattern holds no zero byte.
    EXPECT_EQ(std::string(builder.ToString().c_str()), bytes);
}
}  // namespace block_string_builder_tests
