/*
 * Checks the Metal capability detection by building a device with chosen options, running
 * InitializeMetalDeviceCaps on it and comparing the fields it fills. Detect performs the whole
 * run, so the tests differ only in the options or system version they pass and in what they
 * expect. The result lives in one global record that Detect resets and returns by reference, so
 * the values of one run last only until the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/metal/CapsMetal.h"
#include "Runtime/GfxBackends/metal/MetalShellHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace caps_metal_tests
{
using namespace metal;

// Serves only to answer version questions. The other hooks return null or do nothing, because
// Detect passes the device to the detection directly.
class VersionShell final : public MetalShellHooks
{
public:
    explicit VersionShell(double version) : m_Version(version) {}
    void InitRendering() override {}
    MTLDevice* GetDevice() override { return nullptr; }
    MTLCommandQueue* GetCommandQueue() override { return nullptr; }
    RenderSurfaceMetal* GetMainDisplayColorSurface() override { return nullptr; }
    RenderSurfaceMetal* GetMainDisplayDepthSurface() override { return nullptr; }
    void StartFrameRendering() override {}
    void EndFrameRendering(MTLCommandBuffer*) override {}
    // Versions are compared as numbers, so 10.0 ranks above "9.0", which a text comparison would
    // get wrong.
    bool IsSystemVersionAtLeast(const char* version) override { return m_Version >= std::stod(version); }

private:
    double m_Version;
};

// Sets one bit per feature set, at the position of its enum value: a set with value 3 adds 8.
// Values must stay below 32.
constexpr std::uint32_t Sets(std::initializer_list<MTLFeatureSet> sets)
{
    std::uint32_t mask = 0;
    for (MTLFeatureSet set : sets)
        mask |= 1u << static_cast<std::uint32_t>(set);
    return mask;
}

GraphicsCaps& Detect(const MTLDeviceOptions& options, double systemVersion = 10.0)
{
    auto device = Ref<MTLDevice>::Adopt(new MTLDevice(options));
    VersionShell shell(systemVersion);
    // Without the reset, flags found for an earlier case could carry over into this one.
    ResetGraphicsCaps();
    InitializeMetalDeviceCaps(*device, shell, GetGraphicsCaps());
    return GetGraphicsCaps();
}

TEST(CapsMetal, TheFixedFieldsAndTheStartLine)
{
    // The capture has to exist before Detect runs, or the start line would be missed. The
    // comparison below is exact, so any further console output fails the test too.
    ReportCapture capture;
    const GraphicsCaps& caps = Detect(MTLDeviceOptions{});
    EXPECT_EQ(capture.Console(), "Initializing Metal device caps: Ombra CPU Metal\n");
    EXPECT_EQ(caps.rendererName, "Ombra CPU Metal");
    EXPECT_EQ(caps.vendorName, "Apple");
    EXPECT_EQ(caps.driverVersionString, "Metal");
    EXPECT_EQ(caps.fullVersionString, "Metal");
    EXPECT_EQ(caps.apiVersionString, "Metal");
    EXPECT_EQ(caps.shaderCaps, 50);
    EXPECT_EQ(caps.graphicsTier, 1);
    EXPECT_EQ(caps.shaderFeatureMask, 134);
    EXPECT_TRUE(caps.usesReverseZ);
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_EQ(caps.maxCubemapSize, 4096);
    EXPECT_EQ(caps.maxRenderTextureSize, 4096);
    EXPECT_EQ(caps.maxTextureArraySlices, 2048);
    EXPECT_EQ(caps.renderTargetCount, 4);
    EXPECT_EQ(caps.maxRandomWriteTargets, 8);
    EXPECT_EQ(caps.maxTextureUnits, 16);
    EXPECT_FALSE(caps.clearLimitedToViewport);
    EXPECT_FALSE(caps.hasCubemapArrays);
    EXPECT_EQ(caps.copyTextureSupport, 31u);
    // Only a lower bound is checked, so the test does not depend on a particular memory size.
    EXPECT_GT(caps.videoMemoryMB, 0.0f);
    // Formats: samplable, refused, and the ones left as they were.
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatPVRTC_RGBA4]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatR8]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT5]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatR16]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[25]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[8]);
}

TEST(CapsMetal, SampleCountMaskFollowsTheDeviceOrAssumesEveryCount)
{
    struct Case
    {
        bool responds;
        std::uint32_t supported;
        std::uint32_t mask;
    };
    // Bit n of a mask stands for n samples: 0x114 is 4 + 16 + 256, meaning 2, 4 and 8 samples, and
    // 0x14 is 2 and 4. Bit 1 is expected to be dropped, so a device with single sampling alone
    // gives 0.
    const Case cases[] = {
        {false, 0, 0x114},  // a device that ignores the question
        {true, (1u << 1) | (1u << 2) | (1u << 4), 0x14},
        {true, (1u << 1), 0},
        {true, (1u << 2) | (1u << 4) | (1u << 8), 0x114},
    };
    for (const Case& c : cases)
    {
        MTLDeviceOptions options;
        options.respondsToSupportsTextureSampleCount = c.responds;
        options.sampleCounts = c.supported;
        const GraphicsCaps& caps = Detect(options);
        // One entry from each of the four tables stands for the rest, since colour, sRGB and depth
        // formats should all get the same mask.
        EXPECT_EQ(caps.supportedMSAASampleCounts[0], c.mask) << c.supported;
        EXPECT_EQ(caps.supportedMSAASampleCounts[25], c.mask);
        EXPECT_EQ(caps.supportedMSAASampleCountsSRGB[7], c.mask);
        EXPECT_EQ(caps.supportedDepthMSAASampleCounts[2], c.mask);
    }
}

TEST(CapsMetal, FeatureSetsGiveTheFamilyFlagsAndAstc)
{
    using F = MTLFeatureSet;
    struct Case
    {
        std::uint32_t sets;
        bool astc, family3, storeAndResolve, discardFixup;
    };
    // Each row adds one feature set to what the device reports. Family 2 brings ASTC, family 3
    // brings its own flags and ends the discard fix-up, and only the second version of family 3
    // brings store-and-resolve.
    const Case cases[] = {
        {Sets({F::iOS_GPUFamily1_v1}), false, false, false, true},
        {Sets({F::iOS_GPUFamily2_v1}), true, false, false, true},
        {Sets({F::iOS_GPUFamily2_v1, F::iOS_GPUFamily3_v1}), true, true, false, false},
        {Sets({F::iOS_GPUFamily2_v1, F::iOS_GPUFamily3_v1, F::iOS_GPUFamily3_v2}), true, true, true, false},
    };
    for (const Case& c : cases)
    {
        MTLDeviceOptions options;
        options.featureSets = c.sets;
        const GraphicsCaps& caps = Detect(options);
        // The loop relies on the ASTC formats being contiguous in the enum, with both ends
        // included.
        for (int format = kTexFormatASTC_RGB_4x4; format <= kTexFormatASTC_RGBA_12x12; ++format)
            EXPECT_EQ(caps.supportsTextureFormat[format], c.astc) << c.sets << " format " << format;
        EXPECT_EQ(caps.metal.hasFamily3, c.family3) << c.sets;
        EXPECT_EQ(caps.metal.hasFamily3Textures, c.family3);
        EXPECT_EQ(caps.metal.hasStoreAndResolve, c.storeAndResolve);
        EXPECT_EQ(caps.metal.needsRenderTargetDiscardFixup, c.discardFixup);
        // Holds whatever the row says: the fix-up and family 3 must not be reported together.
        EXPECT_FALSE(caps.metal.needsRenderTargetDiscardFixup && caps.metal.hasFamily3);
    }
}

TEST(CapsMetal, VendorWordsInAnyCaseAndSystemVersions)
{
    struct Case
    {
        const char* name;
        bool amd, apple, intel, nvidia;
    };
    // The odd capitals in the third and fourth names check that case is ignored. The last name
    // contains no vendor word and must set none of the flags.
    const Case cases[] = {
        {"AMD Radeon Pro", true, false, false, false},   {"Apple A9 GPU", false, true, false, false},
        {"inTEL Iris", false, false, true, false},       {"NVidia GeForce", false, false, false, true},
        {"Ombra CPU Metal", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        MTLDeviceOptions options;
        options.name = c.name;
        const GraphicsCaps& caps = Detect(options);
        EXPECT_EQ(caps.metal.isAMD, c.amd) << c.name;
        EXPECT_EQ(caps.metal.isApple, c.apple) << c.name;
        EXPECT_EQ(caps.metal.isIntel, c.intel) << c.name;
        EXPECT_EQ(caps.metal.isNVIDIA, c.nvidia) << c.name;
    }

    // Version 8.0 sits on the boundary: it meets "8.0" but not "8.1", so both of the first two
    // flags are expected.
    const GraphicsCaps& old = Detect(MTLDeviceOptions{}, 8.0);
    EXPECT_TRUE(old.metal.isBeforeIOS81);
    EXPECT_TRUE(old.metal.isIOS80);
    EXPECT_FALSE(old.metal.isIOS90);
    // This call refills the record that the earlier reference also points to, so the checks on
    // version 8.0 must stay above it.
    const GraphicsCaps& current = Detect(MTLDeviceOptions{}, 10.0);
    EXPECT_FALSE(current.metal.isBeforeIOS81);
    EXPECT_TRUE(current.metal.isIOS90);
    EXPECT_TRUE(current.metal.isIOS100);
    EXPECT_TRUE(current.metal.hasTextureUsage);
    // Leaves the global record in its reset state for tests that run later in the same process.
    ResetGraphicsCaps();
}
}  // namespace caps_metal_tests
