/*
 * Tests the table that turns shader tag texts into small integer ids, and the map that stores tag
 * pairs by those ids. Start-up numbers the predefined tags from 1 and then the light modes, which
 * reuse the id of an equal earlier text; later texts are numbered from 27 in the order they first
 * arrive. Id 0 stands for the empty or invalid text. The table is shared by the whole process, so
 * the fixture builds it before a test and clears it afterwards, and the exact ids expected here
 * depend on that.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

namespace shader_tags_tests
{
class ShaderTags : public testing::Test
{
protected:
    void SetUp() override { InitializeShaderTags(); }
    void TearDown() override { CleanupShaderTags(); }
};

TEST_F(ShaderTags, StartUpGivesThePredefinedTagsAndLightModesTheirFixedIds)
{
    for (int tag = 0; tag < kPredefinedShaderTagCount; ++tag)
        EXPECT_EQ(GetPredefinedShaderTagID(PredefinedShaderTag(tag)), tag + 1) << kPredefinedShaderTagNames[tag];
    // The light modes written like an earlier tag take its id.
    const std::int32_t lightModeIds[kLightModeCount] = {18, 4, 5, 6, 19, 20, 21, 22, 2, 3, 23, 24, 25, 26};
    for (int mode = 0; mode < kLightModeCount; ++mode)
        EXPECT_EQ(GetLightModeTagID(mode), lightModeIds[mode]) << kLightModeNames[mode];
}

TEST_F(ShaderTags, TextsCompareWithoutLetterCaseAndKeepTheirFirstSpelling)
{
    struct Case
    {
        const char* text;
        std::int32_t id;
    };
    // The rows run in order and "Geometry" is the one new text, so it takes id 27. The rows before
    // it must add nothing.
    const Case cases[] = {
        {"LIGHTMODE", 1}, {"lightmode", 1}, {"LightMode", 1}, {"lIGHTmODE", 1}, {"<invalid>", 0},
        {"<INVALID>", 0}, {"", 0},          {"vertex", 4},    {"Geometry", 27},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShaderTag::GetID(c.text), c.id) << c.text;
    EXPECT_EQ(ShaderTag::GetID(nullptr), 0);
    EXPECT_EQ(ShaderTag::GetName(4), "Vertex");
    EXPECT_EQ(ShaderTag::GetName(19), "FORWARDBASE");
    EXPECT_EQ(ShaderTag::GetName(0), "");
    EXPECT_EQ(ShaderTag::GetName(27), "Geometry");
    EXPECT_EQ(ShaderTag::GetID("GEOMETRY"), 27);
    // The empty text added nothing: the next new text is 28.
    EXPECT_EQ(ShaderTag::GetID("Transparent"), 28);
    // Asking for the name of an unused id gives a marker text, unlike id 0, whose name is empty.
    for (std::int32_t never : {29, 1000, -1})
        EXPECT_EQ(ShaderTag::GetName(never), "<unknown tag>") << never;
}

// Only A-Z fold: letters outside ASCII keep their case apart.
TEST_F(ShaderTags, FoldingOnlyTouchesAsciiLetters)
{
    EXPECT_EQ(ShaderTag::GetID("a_b"), ShaderTag::GetID("A_B"));
    // The two texts are an upper-case and a lower-case accented word in UTF-8. Their accented
    // letters differ by 0x20 in the second byte, 0x89 against 0xA9, just as ASCII cases do, so
    // folding by that bit alone would wrongly join them.
    EXPECT_NE(ShaderTag::GetID("\xC3\x89T\xC3\x89"), ShaderTag::GetID("\xC3\xA9t\xC3\xA9"));
}

TEST_F(ShaderTags, ThreadsInterningTheSameTextsGetOneIdPerText)
{
    constexpr int kThreads = 4;
    // Sized before the threads start, so each thread appends to its own inner vector and the outer
    // one does not move.
    std::vector<std::vector<std::int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 100; ++round)
                for (int i = 0; i < 20; ++i)
                {
                    // Each thread spells the texts its own way.
                    std::string text = "Tag" + std::to_string(i);
                    // Neighbouring threads use opposite spellings in the same round: in round 0,
                    // thread 0 asks for "Tag3" and thread 1 for "TAG3".
                    if ((t + round) % 2 != 0)
                        for (char& c : text)
                            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    ids[t].push_back(ShaderTag::GetID(text.c_str()));
                    // Reads names while other threads may be adding texts, so lookups and
                    // insertions overlap.
                    ShaderTag::GetName(ids[t].back());
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(ids[t], ids[0]);
    // Which text gets which id depends on the threads' timing, so the test checks the range: 20
    // texts fill 27 to 46 without a gap.
    const std::set<std::int32_t> distinct(ids[0].begin(), ids[0].end());
    EXPECT_EQ(distinct.size(), 20u);
    EXPECT_EQ(*distinct.begin(), 27);
    EXPECT_EQ(*distinct.rbegin(), 46);
}

TEST_F(ShaderTags, CleanupForgetsEveryTextAndThePredefinedIds)
{
    ShaderTag::GetID("Opaque");
    CleanupShaderTags();
    EXPECT_FALSE(AreShaderTagsInitialized());
    EXPECT_EQ(GetPredefinedShaderTagID(kTagQueue), 0);
    EXPECT_EQ(GetLightModeTagID(kLightModeForwardBase), 0);
    // After the cleanup even an id that was in use gives the empty name, not the marker for
    // unknown ids.
    EXPECT_EQ(ShaderTag::GetName(8), "");
    InitializeShaderTags();
    // "Opaque" also came first before the cleanup; getting 27 again shows that the numbering
    // starts over.
    EXPECT_EQ(ShaderTag::GetID("Opaque"), 27);
}

TEST(ShaderTagMap, KeepsPairsOrderedByKeyAndTellsAnEmptyValueFromAnAbsentKey)
{
    ShaderTagMap map;
    map.Set(8, 30);
    map.Set(1, 19);
    // Find gives 0 both for a stored 0 and for an absent key, so Contains is what tells key 14
    // from key 2.
    map.Set(14, 0);
    EXPECT_EQ(map.Find(8), 30);
    EXPECT_EQ(map.Find(2), 0);
    EXPECT_TRUE(map.Contains(14));
    EXPECT_FALSE(map.Contains(2));
    map.Set(8, 31);
    map.Remove(1);
    // Removing a key that is absent changes nothing.
    map.Remove(99);
    const std::vector<ShaderTagMap::Entry> expected = {{8, 31}, {14, 0}};
    EXPECT_EQ(map.GetEntries(), expected);
}
}  // namespace shader_tags_tests
