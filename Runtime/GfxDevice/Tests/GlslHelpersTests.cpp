/*
 * Tests three helpers for GLSL programs: cutting the block of one shader stage out of a combined
 * source, telling whether a uniform name stands for an array, and laying out the cache of uniform
 * values. The first two work on plain text and are driven by tables of cases. The third takes a
 * parameter layout and returns one offset per parameter together with the cache itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/Programs/GlslHelpers.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace glsl_helpers_tests
{
struct ExtractCase
{
    // Becomes the suffix of the test name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* source;
    const char* stage;
    const char* result;
    const char* remainder;
};

// The body starts right after the stage name and so keeps its leading line break, while the line
// break after the closing #endif is removed with the block. An inner #if needs its own #endif
// before the block can close. Without a closing #endif the source stays whole.
const ExtractCase kExtractCases[] = {
    {"vertex_block", "#ifdef VERTEX\nA\n#endif\nB\n#ifdef FRAGMENT\nC\n#endif\n", "VERTEX", "\nA\n",
     "B\n#ifdef FRAGMENT\nC\n#endif\n"},
    {"fragment_block", "#ifdef VERTEX\nA\n#endif\nB\n#ifdef FRAGMENT\nC\n#endif\n", "FRAGMENT", "\nC\n",
     "#ifdef VERTEX\nA\n#endif\nB\n"},
    {"longer_name_is_no_match", "#ifdef VERTEXX\nA\n#endif\n", "VERTEX", "", "#ifdef VERTEXX\nA\n#endif\n"},
    {"nested_if_stays_in_body", "#ifdef VERTEX\n#if FOO\nX\n#endif\nY\n#endif\nZ", "VERTEX",
     "\n#if FOO\nX\n#endif\nY\n", "Z"},
    {"unterminated_gives_nothing", "#ifdef VERTEX\nA\n", "VERTEX", "", "#ifdef VERTEX\nA\n"},
    {"two_blocks_concatenate", "#ifdef VERTEX\nA\n#endif\nmid\n#ifdef VERTEX\nB\n#endif\ntail", "VERTEX", "\nA\n\nB\n",
     "mid\ntail"},
};

class ExtractIfdef : public testing::TestWithParam<ExtractCase>
{
};

TEST_P(ExtractIfdef, CutsTheStageOutOfTheSource)
{
    const ExtractCase& c = GetParam();
    core::string remainder;
    const core::string result = ExtractIfdefBlocks(c.stage, core::string(c.source), &remainder);
    EXPECT_STREQ(result.c_str(), c.result);
    EXPECT_STREQ(remainder.c_str(), c.remainder);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractIfdef, testing::ValuesIn(kExtractCases),
                         [](const testing::TestParamInfo<ExtractCase>& info) { return info.param.name; });

TEST(GlslHelpers, UniformArrayNames)
{
    struct Case
    {
        const char* name;
        int arraySize;
        bool result;
        bool zeroIndex;
    };
    // A name counts as an array if it ends in [0] or if the array size is above 1. A bare "[0]"
    // has no name in front of the index and is refused.
    const Case cases[] = {
        {"a[0]", 1, true, true}, {"abc", 1, false, false}, {"abc", 2, true, false}, {"[0]", 1, false, false}};
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // the flag unwritten, also when it returns false.
        bool zeroIndex = !c.zeroIndex;
        EXPECT_EQ(IsUniformArrayName(c.name, static_cast<int>(std::strlen(c.name)), c.arraySize, &zeroIndex), c.result)
            << c.name;
        EXPECT_EQ(zeroIndex, c.zeroIndex) << c.name;
    }
}

TEST(GlslHelpers, UniformCacheSlotsCoverEveryValueAndStartAsNaN)
{
    // The layout below takes property names, so the name table has to exist first.
    InitializeFastPropertyNames();
    GpuProgramParameters layout;
    layout.AddVectorParam("_A", 0, 0, 0, 4, -1, nullptr);     // 4 floats (array size 0: one element)
    layout.AddMatrixParam("_M", 1, 2, 0, 4, 4, -1, nullptr);  // 32 floats
    const int buffer = layout.AddConstantBuffer("Globals", 16, 0, 0);
    layout.AddVectorParam("_B", 0, 0, 0, 1, buffer, nullptr);  // 1 float
    dynamic_array<std::int32_t> offsets(kMemTempAlloc);
    dynamic_array<float> cache(kMemTempAlloc);
    LayoutUniformCache(offsets, cache, layout);
    ASSERT_EQ(offsets.size(), 3u);
    // The offsets count floats: 4 for _A, then 2 * 16 for the matrix array, which puts _B at 36
    // and the end at 37. Values inside a constant buffer follow the ones outside.
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(offsets[1], 4);
    EXPECT_EQ(offsets[2], 36);
    ASSERT_EQ(cache.size(), 37u);
    // NaN compares unequal to every float, so a comparison with a fresh slot cannot take a new
    // value for an unchanged one. For the same reason the test needs isnan and not ==.
    for (float value : cache)
        EXPECT_TRUE(std::isnan(value));
}
}  // namespace glsl_helpers_tests
