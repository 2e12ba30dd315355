/*
 * Checks how texture settings are clamped, turned into sampler parameters and sent to a device.
 * The table-driven tests set fields on a fresh TextureSettings, call one method and compare the
 * result. ComputeSamplerParams is also run against hand-filled GraphicsCaps, and one test compares
 * the text a RecordingGfxDevice logs for Apply. The anisotropic mode and limits are process-wide,
 * so the fixture restores them after each test to keep the tests independent of their order.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Textures/TextureSettings.h"

namespace texture_settings_tests
{
// Puts the process-wide limits back after each test.
class TextureSettingsTest : public ::testing::Test
{
protected:
    // Force is passed because an unforced call with the current mode returns false, as
    // AnisotropicLevelSent checks. A test that changes just the limits could otherwise leave them
    // behind.
    void TearDown() override { SetAnisotropicFilteringLimits(kAnisotropicEnable, true); }
};

TEST_F(TextureSettingsTest, CheckConsistencyClamps)
{
    struct Row
    {
        int32_t filter, wrap, expectedFilter, expectedWrap;
    };
    // Values above the range go to its top and values below it to 0: filter 5 becomes 2, wrap 3
    // becomes 1, and -1 becomes 0 for both. The last row is in range and must come back unchanged.
    const Row rows[] = {{5, 3, 2, 1}, {-1, -1, 0, 0}, {1, 0, 1, 0}};
    for (const Row& row : rows)
    {
        TextureSettings settings;
        settings.m_FilterMode = row.filter;
        settings.m_WrapMode = row.wrap;
        settings.CheckConsistency();
        EXPECT_EQ(settings.m_FilterMode, row.expectedFilter);
        EXPECT_EQ(settings.m_WrapMode, row.expectedWrap);
    }
}

TEST_F(TextureSettingsTest, AnisotropicLevelSent)
{
    GraphicsCaps caps;
    caps.npotSupport = 2;
    struct Row
    {
        const char* name;
        int32_t mode, filter, aniso, expected;
    };
    const Row rows[] = {
        {"forced: a bilinear level 1 is raised to 9", kAnisotropicForceEnable, 1, 1, 9},
        {"disabled: 1 whatever the level", kAnisotropicDisable, 2, 8, 1},
        {"point filtering always 1", kAnisotropicForceEnable, 0, 8, 1},
        {"level 0 is 1", kAnisotropicEnable, 1, 0, 1},
        {"enabled: in range stays", kAnisotropicEnable, 1, 5, 5},
        {"enabled: above 16 is 16", kAnisotropicEnable, 1, 40, 16},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The mode is process-wide, so each row sets its own before computing.
        SetAnisotropicFilteringLimits(row.mode, true);
        TextureSettings settings;
        settings.m_FilterMode = row.filter;
        settings.m_Aniso = row.aniso;
        EXPECT_EQ(settings.ComputeSamplerParams(caps, kTexDim2D, false).anisoLevel, row.expected);
    }
    // Repeating the mode already in force, without force, must report no change;
    // SetAnisotropicFiltering relies on this to skip its loop over the loaded textures.
    EXPECT_FALSE(SetAnisotropicFilteringLimits(GetAnisotropicFilteringMode(), false));
}

TEST_F(TextureSettingsTest, NPOTTexturesAreSentClampOnRestrictedDevices)
{
    GraphicsCaps caps;
    caps.npotSupport = 1;
    TextureSettings settings;
    settings.m_WrapMode = kTexWrapRepeat;
    EXPECT_EQ(settings.ComputeSamplerParams(caps, kTexDim2D, true).wrapMode, kTexWrapClamp);
    EXPECT_EQ(settings.ComputeSamplerParams(caps, kTexDim3D, true).wrapMode, kTexWrapRepeat);
    EXPECT_EQ(settings.ComputeSamplerParams(caps, kTexDim2D, false).wrapMode, kTexWrapRepeat);
    caps.npotSupport = 2;
    EXPECT_EQ(settings.ComputeSamplerParams(caps, kTexDim2D, true).wrapMode, kTexWrapRepeat);
    // The clamp applies to the computed parameters alone. The stored wrap mode stays repeat, so
    // the same settings give repeat again once the capability is 2.
    EXPECT_EQ(settings.m_WrapMode, kTexWrapRepeat);
}

TEST_F(TextureSettingsTest, ApplySendsTheComputedParameters)
{
    GraphicsCaps caps;
    caps.npotSupport = 1;
    SetAnisotropicFilteringLimits(kAnisotropicForceEnable, true);
    TextureSettings settings;
    settings.m_Aniso = 1;
    settings.m_MipBias = 0.5f;
    RecordingGfxDevice device;
    // Starts from an empty log, so the count below covers Apply alone.
    device.ClearLog();
    settings.Apply(device, caps, 7, kTexDim2D, true, 1, 2, true);
    ASSERT_EQ(device.CountCalls("SetTextureParams"), 1);
    // texture 7, 2-D, bilinear, clamp (NPOT on a restricted device), level 9
    // (forced), mip bias 0.5, mips, colour space 1, shadow sampling mode 2.
    EXPECT_EQ(device.GetLog().back(), "SetTextureParams(7, 2, 1, 1, 9, 0.5, true, 1, 2)");
}

TEST_F(TextureSettingsTest, AnisoLimitsOutOfRangeAreReportedAndKept)
{
    ReportCapture capture;
    SetAnisoLimits(0, 20);
    int32_t minAniso = 0, maxAniso = 0;
    GetAnisoLimits(minAniso, maxAniso);
    // Out-of-range limits are reported but not corrected: 0 and 20 are read back as given, with
    // one report for each bound, the minimum first.
    EXPECT_EQ(minAniso, 0);
    EXPECT_EQ(maxAniso, 20);
    ASSERT_EQ(capture.Reports().size(), 2u);
    EXPECT_EQ(capture.Reports()[0].message, "gUserMinAniso < 1");
    EXPECT_EQ(capture.Reports()[1].message, "gUserMaxAniso > 16");
    EXPECT_EQ(capture.Reports()[1].mode, kModeError);
}

TEST_F(TextureSettingsTest, FormatClamps)
{
    GraphicsCaps caps;
    caps.hasHalfFloatFiltering = false;
    caps.hasFloatFiltering = true;
    caps.isDesktopGLContext = false;
    struct Row
    {
        int32_t format;
        int32_t expected;
    };
    // The expected values rest on the default filter mode 1. Half lacks filtering here and drops
    // to 0, while float has it and RGBA32 does not need it, so both keep 1.
    for (const Row& row : {Row{kTexFormatRGBAHalf, 0}, Row{kTexFormatRGBAFloat, 1}, Row{kTexFormatRGBA32, 1}})
    {
        TextureSettings settings;
        settings.ClampForTextureFormat(caps, row.format);
        EXPECT_EQ(settings.m_FilterMode, row.expected) << GetTextureFormatString(row.format);
    }
    caps.hasHalfFloatFiltering = true;
    TextureSettings depth;
    depth.ClampForRenderTextureFormat(caps, RenderTextureFormat::Depth);  // also needs a desktop context
    EXPECT_EQ(depth.m_FilterMode, 0);
    TextureSettings half;
    half.ClampForRenderTextureFormat(caps, RenderTextureFormat::RGHalf);
    EXPECT_EQ(half.m_FilterMode, 1);
}
}  // namespace texture_settings_tests
