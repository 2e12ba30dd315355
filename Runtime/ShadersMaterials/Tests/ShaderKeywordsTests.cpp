/*
 * Checks how shader keyword names become indices and how keyword sets store those indices as bits.
 * Most tests go through a fixture that builds a fresh registry, so new names number from 32
 * upwards, right after the built-in ones. They ask for an index by name or parse a whole string
 * into a set, then compare the indices, the names and the count. The limit tests fill the registry
 * to 256 names and read the captured error reports, and two tests race a pair of threads. The last
 * two tests run without a registry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"

namespace shader_keywords_tests
{
class ShaderKeywords : public testing::Test
{
protected:
    void SetUp() override
    {
        // Reports already made are cleared separately from the registry; a message that an earlier
        // test triggered could otherwise stay silent here and upset the counts.
        ClearReportErrorOnceMessages();
        InitKeywordRegistry();
    }
    void TearDown() override { CleanupKeywordRegistry(); }

    // Registers new names until the registry holds `total`.
    static std::vector<std::string> FillTo(int total)
    {
        std::vector<std::string> added;
        // Starting at the current count lets the loop expect index i for the name it adds. With
        // only the 32 built-ins present, FillTo(256) adds KEYWORD_1032 to KEYWORD_1255; a total
        // already reached adds nothing.
        for (int i = GetKeywordCount(); i < total; ++i)
        {
            added.push_back("KEYWORD_" + std::to_string(1000 + i));
            EXPECT_EQ(GetOrCreateKeywordIndex(added.back().c_str()), i);
        }
        return added;
    }

    static std::vector<int> EnabledIndices(const ShaderKeywordSet& set)
    {
        // The scan goes upwards, so expected lists must be in ascending order whatever the order
        // of names in the string.
        std::vector<int> indices;
        for (int i = 0; i < kShaderKeywordCount; ++i)
            if (set.IsEnabled(i))
                indices.push_back(i);
        return indices;
    }
};

TEST_F(ShaderKeywords, TheBuiltInNamesHaveTheirIndicesBeforeAnyShaderLoads)
{
    EXPECT_EQ(GetKeywordCount(), kBuiltinShaderKeywordCount);
    for (int i = 0; i < kBuiltinShaderKeywordCount; ++i)
    {
        EXPECT_EQ(GetOrCreateKeywordIndex(kBuiltinShaderKeywords[i]), i) << kBuiltinShaderKeywords[i];
        EXPECT_STREQ(GetKeywordName(i), kBuiltinShaderKeywords[i]);
    }
    // The loop above follows the table and would accept a reordered one; these literal numbers
    // fail if a built-in name moves.
    const struct
    {
        const char* name;
        int index;
    } pinned[] = {
        {"SPOT", 0},
        {"DIRECTIONAL", 1},
        {"FOG_LINEAR", 16},
        {"_EMISSION", 19},
        {"INSTANCING_ON", 25},
        {"SHADOWS_CUBE", 7},
        {"PROCEDURAL_INSTANCING_ON", 26},
        {"OMBRA_HDR_ON", 22},
        {"LIGHTMAP_ON", 11},
        {"EDITOR_VISUALIZATION", 31},
    };
    for (const auto& row : pinned)
        EXPECT_EQ(GetOrCreateKeywordIndex(row.name), row.index) << row.name;
    // The lookups above use the function that also creates names, so an unchanged count shows that
    // they all found existing entries.
    EXPECT_EQ(GetKeywordCount(), kBuiltinShaderKeywordCount);
}

TEST_F(ShaderKeywords, NewNamesTakeTheNextIndexOnce)
{
    EXPECT_EQ(GetOrCreateKeywordIndex("MY_FEATURE"), 32);
    EXPECT_EQ(GetOrCreateKeywordIndex("MY_OTHER_FEATURE"), 33);
    EXPECT_EQ(GetOrCreateKeywordIndex("MY_FEATURE"), 32);
    EXPECT_STREQ(GetKeywordName(33), "MY_OTHER_FEATURE");
    // Indices nobody has name nothing.
    for (int unused : {34, 255, 256, -1, 100000})
        EXPECT_STREQ(GetKeywordName(unused), "") << unused;
}

TEST_F(ShaderKeywords, KeywordStringsEnableTheBitsOfTheNamesInThem)
{
    const struct
    {
        const char* name;
        const char* keywords;
        std::vector<int> expected;
    } cases[] = {
        {"spaces around and between", "  FOG_LINEAR   _EMISSION ", {16, 19}},
        {"empty", "", {}},
        {"only spaces", "    ", {}},
        {"one name", "DIRECTIONAL", {1}},
        {"a name twice", "SPOT SPOT", {0}},
        {"a new name registers", "DIRECTIONAL BRAND_NEW", {1, 32}},
        {"tabs are part of a name", "SPOT\tPOINT", {33}},
    };
    // The rows share one registry, so their order matters: BRAND_NEW takes 32, which leaves 33 for
    // the name containing a tab.
    for (const auto& c : cases)
    {
        ShaderKeywordSet set;
        set.Enable(200);  // the set is cleared first
        BuildKeywordSetFromString(c.keywords, set);
        EXPECT_EQ(EnabledIndices(set), c.expected) << c.name;
    }
    EXPECT_STREQ(GetKeywordName(33), "SPOT\tPOINT");
    ShaderKeywordSet set;
    // A bit is set beforehand so that the null string has to clear the set, not merely leave an
    // empty one alone.
    set.Enable(3);
    BuildKeywordSetFromString(nullptr, set);
    EXPECT_TRUE(set.IsEmpty());
}

TEST_F(ShaderKeywords, AStringLongerThanTheStackScratchIsSplitTheSameWay)
{
    std::string keywords;
    // The repeated piece has 16 characters, so 313 rounds give 5008, and the tail brings the
    // string to 5025. The only new name comes last, so losing the end of the string would lose
    // index 32.
    while (keywords.size() < 5000)
        keywords += "FOG_EXP   POINT ";
    keywords += "LONG_TAIL_KEYWORD";
    ShaderKeywordSet set;
    BuildKeywordSetFromString(keywords.c_str(), set);
    EXPECT_EQ(EnabledIndices(set), (std::vector<int>{3, 17, 32}));
    // 32 built-ins plus the tail: a name cut in two anywhere along the string would have
    // registered its fragments and raised the count.
    EXPECT_EQ(GetKeywordCount(), 33);
}

TEST_F(ShaderKeywords, TheNameBeyondTheLimitGets255AndIsReportedOncePerName)
{
    FillTo(kShaderKeywordCount);
    std::vector<std::string> names;
    // The names are read back by index because the message lists the built-in ones too, which
    // FillTo does not return.
    for (int i = 0; i < kShaderKeywordCount; ++i)
        names.emplace_back(GetKeywordName(i));
    std::sort(names.begin(), names.end());  // the registry's order: byte-wise by name
    auto expectedMessage = [&names](const char* ignored) {
        std::string message = std::string("Maximum number (256) of shader keywords exceeded, keyword ") + ignored +
                              " will be ignored.\nYou will have to delete some shaders or make them use less "
                              "keywords.\nKeywords used in project now:";
        for (const std::string& name : names)
            message += " " + name;
        return message;
    };

    // Capturing begins after the fill, so the first message seen belongs to the first rejected
    // name.
    ReportCapture capture;
    EXPECT_EQ(GetOrCreateKeywordIndex("ONE_TOO_MANY"), 255);
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], expectedMessage("ONE_TOO_MANY"));
    EXPECT_EQ(capture.Reports()[0].mode, int(kModeScriptingError));
    EXPECT_EQ(GetOrCreateKeywordIndex("ONE_TOO_MANY"), 255);
    EXPECT_EQ(capture.Messages().size(), 1u);  // the same name: nothing new
    EXPECT_EQ(GetOrCreateKeywordIndex("ANOTHER_ONE"), 255);
    ASSERT_EQ(capture.Messages().size(), 2u);
    EXPECT_EQ(capture.Messages()[1], expectedMessage("ANOTHER_ONE"));
    EXPECT_EQ(GetKeywordCount(), kShaderKeywordCount);
    // 255 is also the valid index of the last registered name, so the return value alone does not
    // tell a rejected name from that one. The rejected names have not replaced it.
    EXPECT_STREQ(GetKeywordName(255), "KEYWORD_1255");
}

TEST_F(ShaderKeywords, OneNewNameRegisteredFromTwoThreadsAtOnceGetsOneIndex)
{
    constexpr int kNames = 64;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("RACE_" + std::to_string(i));
    // Each thread writes only its own vector, and both are read after the joins, so the results
    // need no lock.
    std::vector<int> first(kNames, -1);
    std::vector<int> second(kNames, -1);
    std::atomic<int> ready{0};
    // Both threads spin here until the second one arrives, so that their loops start close
    // together and compete for the same names.
    auto waitForBoth = [&ready] {
        ready.fetch_add(1);
        while (ready.load() < 2)
        {
        }
    };
    // One thread asks by name, the other parses strings that name them.
    std::thread a([&] {
        waitForBoth();
        for (int i = 0; i < kNames; ++i)
            first[std::size_t(i)] = GetOrCreateKeywordIndex(names[std::size_t(i)].c_str());
    });
    std::thread b([&] {
        waitForBoth();
        for (int i = 0; i < kNames; ++i)
        {
            ShaderKeywordSet set;
            BuildKeywordSetFromString((" SPOT " + names[std::size_t(i)]).c_str(), set);
            // SPOT is in the string only to give the parser a second name. With its bit removed
            // exactly one index should remain; anything else is stored as -1 and fails the
            // comparison with the other thread.
            set.Disable(kKeywordSpot);
            const std::vector<int> enabled = EnabledIndices(set);
            second[std::size_t(i)] = enabled.size() == 1 ? enabled[0] : -1;
        }
    });
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    std::set<int> distinct(first.begin(), first.end());
    // 64 distinct values with lowest 32 and highest 95 leave no room for a gap, so no index was
    // wasted on a lost race.
    EXPECT_EQ(distinct.size(), std::size_t(kNames));
    EXPECT_EQ(*distinct.begin(), kBuiltinShaderKeywordCount);
    EXPECT_EQ(*distinct.rbegin(), kBuiltinShaderKeywordCount + kNames - 1);
    EXPECT_EQ(GetKeywordCount(), kBuiltinShaderKeywordCount + kNames);
}

// Two threads that both find the last free index take it only once: the
// registry never grows past 256 names.
TEST_F(ShaderKeywords, TwoThreadsAtTheLastFreeIndexNeverPassTheLimit)
{
    // One run may miss the unlucky timing, so the race is repeated from a newly built registry
    // each round.
    for (int round = 0; round < 20; ++round)
    {
        CleanupKeywordRegistry();
        InitKeywordRegistry();
        // The same two names return every round, so without this the report expected below could
        // be withheld as already made.
        ClearReportErrorOnceMessages();
        // 255 names are present, leaving index 255 as the only free one.
        FillTo(kShaderKeywordCount - 1);
        ReportCapture capture;
        std::atomic<int> ready{0};
        int results[2] = {-1, -1};
        auto run = [&](int which) {
            ready.fetch_add(1);
            while (ready.load() < 2)
            {
            }
            results[which] = GetOrCreateKeywordIndex(which == 0 ? "LAST_A" : "LAST_B");
        };
        std::thread a(run, 0);
        std::thread b(run, 1);
        a.join();
        b.join();
        // The winner gets 255 as its real index and the loser gets it as the limit value, so the
        // results look alike; the count and the single report show that just one name was turned
        // away.
        EXPECT_EQ(results[0], 255);
        EXPECT_EQ(results[1], 255);
        EXPECT_EQ(GetKeywordCount(), kShaderKeywordCount);
        EXPECT_EQ(capture.Count("Maximum number (256) of shader keywords exceeded"), 1);
    }
}

TEST(ShaderKeywordRegistry, WithoutTheRegistryNoNameHasAnIndex)
{
    // This test has no fixture and relies on earlier tests having cleaned up their registry.
    ASSERT_FALSE(IsKeywordRegistryInitialized());
    EXPECT_STREQ(GetKeywordName(0), "");
    EXPECT_EQ(GetKeywordCount(), 0);
}

TEST(ShaderKeywordSetBits, IndicesMapToTheirWordAndBit)
{
    ShaderKeywordSet set;
    EXPECT_TRUE(set.IsEmpty());
    for (int index : {0, 63, 64, 130, 255})
        set.Enable(index);
    set.Enable(256);  // outside: ignored
    set.Enable(-1);
    // Word is index / 64 and bit is index % 64: 0 and 63 share word 0, 64 is bit 0 of word 1, 130
    // is bit 2 of word 2, and 255 is bit 63 of word 3.
    EXPECT_EQ(set.GetWord(0), 0x8000000000000001ull);
    EXPECT_EQ(set.GetWord(1), 1ull);
    EXPECT_EQ(set.GetWord(2), 1ull << 2);
    EXPECT_EQ(set.GetWord(3), 1ull << 63);
    set.Disable(63);
    EXPECT_FALSE(set.IsEnabled(63));
    EXPECT_FALSE(set.IsEnabled(256));
    ShaderKeywordSet other;
    other.Enable(7);
    EXPECT_TRUE((set | other).IsEnabled(7));
    EXPECT_TRUE((set & other).IsEmpty());
    set.Reset();
    EXPECT_TRUE(set.IsEmpty());
}
}  // namespace shader_keywords_tests
