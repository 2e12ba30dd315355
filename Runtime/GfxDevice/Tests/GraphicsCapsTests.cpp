/*
 * Checks how a GraphicsCaps object turns device facts into answers: the requirement message,
 * format support, derived flags and the list of program types. The requirement cases run as a
 * table through one parameterised test that fills a fresh object from each row. The other tests
 * set fields by hand, and the release test works on the global object, which it resets at the end.
 * The derived-flags test also registers a counter with the global callbacks, so it has to
 * unregister it before it finishes.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace graphics_caps_tests
{
// One row: the values written into a GraphicsCaps, the renderer and colour space passed to
// CheckRequirements, and the exact text expected back.
struct RequirementCase
{
    const char* name;
    int renderer;
    // Copied to requiredGLESLevel. It is a level and not a version: in the table below, level 1
    // asks for ES 2.0, level 2 for ES 3.0 and level 3 for ES 3.1.
    int esLevel;
    int major;
    int minor;
    bool linearRendering;
    int colorSpace;
    const char* expected;
    // GoogleTest finds this by argument-dependent lookup. Without it, a failing case would be
    // printed as the raw bytes of the struct.
    friend void PrintTo(const RequirementCase& c, std::ostream* os) { *os << c.name; }
};

// Rows sit on both sides of a limit: level 3 fails on 3.0 and passes on 3.1. Version 0.0 gets a
// text of its own without version numbers. The last row lacks both linear rendering and ES 3.1, so
// its text fixes the order of the two checks.
const RequirementCase kRequirementCases[] = {
    {"es30_device_needing_es31", 11, 3, 3, 0, true, 0,
     "OpenGL ES 3.1 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 3.0"},
    {"es31_device_needing_es31", 11, 4, 3, 1, true, 0, ""},
    {"version_zero_needing_es3", 11, 2, 0, 0, true, 0, "Your GPU (TestGPU) or driver doesn't support OpenGL ES 3"},
    {"es20_device_needing_es3", 8, 2, 2, 0, true, 0,
     "OpenGL ES 3.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 2.0"},
    {"es30_device_needing_es3", 11, 2, 3, 0, true, 0, ""},
    {"es19_device_needing_es2", 8, 1, 1, 9, true, 0,
     "OpenGL ES 2.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 1.9"},
    {"es20_device_needing_es2", 8, 1, 2, 0, true, 0, ""},
    {"unknown_es_level", 11, 7, 0, 0, true, 0, ""},
    {"core_31_passes", 17, 0, 3, 1, true, 0, ""},
    {"core_30_fails", 17, 0, 3, 0, true, 0,
     "OpenGL 3.2 is required. Your GPU (TestGPU) or OpenGL drivers only supports OpenGL 3.0"},
    {"metal_gamma_never_fails", 16, 3, 0, 0, false, 0, ""},
    {"metal_linear_without_support", 16, 0, 0, 0, false, 1,
     "Your GPU (TestGPU) or driver doesn't support linear rendering"},
    {"null_renderer_linear_without_support", 4, 0, 0, 0, false, 1, ""},
    {"linear_checked_before_version", 11, 3, 3, 0, false, 1,
     "Your GPU (TestGPU) or driver doesn't support linear rendering"},
};

class GraphicsCapsRequirementTest : public testing::TestWithParam<RequirementCase>
{
};

TEST_P(GraphicsCapsRequirementTest, GivesTheMessageOfTheFirstUnmetRequirement)
{
    const RequirementCase& c = GetParam();
    GraphicsCaps caps;
    caps.rendererName = "TestGPU";
    caps.requiredGLESLevel = c.esLevel;
    caps.glMajorVersion = c.major;
    caps.glMinorVersion = c.minor;
    caps.hasLinearRendering = c.linearRendering;
    EXPECT_STREQ(caps.CheckRequirements(c.renderer, c.colorSpace).c_str(), c.expected);
}

// The row names become part of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GraphicsCapsRequirementTest, testing::ValuesIn(kRequirementCases),
                         [](const testing::TestParamInfo<RequirementCase>& info) { return info.param.name; });

TEST(GraphicsCaps, StartsWithTheDefaultsOfADeviceWithoutDetection)
{
    GraphicsCaps caps;
    EXPECT_EQ(caps.shaderCaps, 20);
    EXPECT_EQ(caps.graphicsTier, 2);
    EXPECT_EQ(caps.defaultVertexChannels, 4);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_TRUE(caps.clearLimitedToViewport);
    // The defaults differ by kind: two texture formats start as supported, while the loop after
    // this one expects support for every render texture format.
    for (int format = 0; format < kGraphicsCapsTextureFormatCount; ++format)
        EXPECT_EQ(caps.SupportsTextureFormat(format), format == 71 || format == 73) << format;
    for (int format = 0; format < kGraphicsCapsRenderTextureFormatCount; ++format)
    {
        EXPECT_TRUE(caps.SupportsRenderTextureFormat(format)) << format;
        EXPECT_FALSE(caps.supportsRandomWriteFormat[format]) << format;
        EXPECT_EQ(caps.supportedMSAASampleCounts[format], 0xFFFFFFFFu);
    }
    // Valid indices run from 0 to the count minus 1. One step outside at either end must answer
    // false.
    EXPECT_FALSE(caps.SupportsTextureFormat(-1));
    EXPECT_FALSE(caps.SupportsTextureFormat(kGraphicsCapsTextureFormatCount));
    EXPECT_EQ(caps.gles.level, kGLContextLevelNone);
    EXPECT_FALSE(caps.metal.isApple);
}

// The callback takes no argument, so its count has to live at namespace scope.
int g_CapsReadyCalls = 0;
void CountCapsReady()
{
    ++g_CapsReadyCalls;
}

// Level, format and memory must hold together: 449 MB fails and 450 MB passes. A size of 0 passes
// as well, so it is not treated as too little memory.
TEST(GraphicsCaps, DerivedRenderingPathNeedsLevelFormatAndMemory)
{
    struct Case
    {
        int shaderCaps;
        bool format65;
        int memoryMB;
        bool expected;
    };
    const Case cases[] = {
        {30, true, 449, false}, {30, true, 450, true}, {30, true, 0, true}, {20, true, 0, false}, {30, false, 0, false},
    };
    // Cleared here because the counter would otherwise keep its value when the test is repeated in
    // one process.
    g_CapsReadyCalls = 0;
    GetGlobalCallbacks().graphicsCapsInitialized.Register(&CountCapsReady);
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderCaps = c.shaderCaps;
        caps.supportsTextureFormat[65] = c.format65;
        // Set to true first, so that the check below shows SetUpDerivedFlags clearing it.
        caps.supportsRenderingPath3 = true;
        caps.SetUpDerivedFlags(c.memoryMB);
        EXPECT_EQ(caps.supportsRenderingPath2, c.expected) << c.shaderCaps << " " << c.memoryMB;
        EXPECT_FALSE(caps.supportsRenderingPath3);
    }
    GetGlobalCallbacks().graphicsCapsInitialized.Unregister(&CountCapsReady);
    // Five rows give five calls: each SetUpDerivedFlags notifies once, whether or not the flag
    // came out true.
    EXPECT_EQ(g_CapsReadyCalls, 5);
}

TEST(GraphicsCaps, ReleaseEmptiesTheTextsAndResetRestoresDefaults)
{
    // A reference to the global object, so the effects of the release and the reset below are seen
    // through it.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.rendererName = "A renderer name longer than the inline buffer";
    caps.driverVersionString = "Metal";
    caps.maxTextureSize = 4096;
    ReleaseGraphicsCaps();
    EXPECT_TRUE(caps.rendererName.empty());
    EXPECT_TRUE(caps.driverVersionString.empty());
    // Releasing drops the texts alone. The number stays at 4096 until the reset puts 256 back.
    EXPECT_EQ(caps.maxTextureSize, 4096);
    ResetGraphicsCaps();
    EXPECT_EQ(caps.maxTextureSize, 256);
}

TEST(GraphicsCaps, ProgramTypeListIsBoundedByItsCount)
{
    GraphicsCaps caps;
    caps.gles.supportedProgramTypes[0] = 4;
    caps.gles.supportedProgramTypes[1] = 3;
    // The list holds 4 and 3, but a count of 1 ends the search before the 3.
    caps.gles.supportedProgramTypeCount = 1;
    EXPECT_TRUE(caps.IsGLESProgramTypeSupported(4));
    EXPECT_FALSE(caps.IsGLESProgramTypeSupported(3));
    caps.gles.supportedProgramTypeCount = 99;  // a corrupt count never reads past the list
    EXPECT_TRUE(caps.IsGLESProgramTypeSupported(3));
}
}  // namespace graphics_caps_tests
