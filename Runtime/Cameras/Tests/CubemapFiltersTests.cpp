// Cubemap filters on the recording device with fixture shaders named as the
// built-in ones: which face quads the convolution and the blend draw, from
// which cube and level into which cube and mip, and what they answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Probes/CubemapFilters.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
using namespace camera_test;

// Keeps every face quad drawn: the pass's vertex program, the target
// surface, mip and face, and the "_Level" and "_MainTex" of the draw.
class FilterTracingDevice final : public PassTracingDevice
{
public:
    using PassTracingDevice::PassTracingDevice;

    // One finished quad. The device learns the parts from separate calls, so the private members
    // hold the latest of each until ImmediateEnd copies them together.
    struct Draw
    {
        std::string program;
        const RenderSurfaceBase* target;
        int mip;
        int face;
        float level;
        std::int32_t source;
    };

    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const std::uint8_t* const* blocks) override
    {
        // A pass without a vertex program leaves the last recorded name in place.
        if (auto* vertex = static_cast<shaderlab_test::FakeGpuProgram*>(programs[kShaderStageVertex]))
            m_Program = vertex->code;
        PassTracingDevice::SetShadersThreadable(programs, parameters, blocks);
    }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override
    {
        m_Target = setup;
        PassTracingDevice::SetRenderTargetsImpl(setup);
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        const int level = sheet.FindPropertyIndex(ShaderPropertyId("_Level"), kShaderPropertyFloat);
        // A sheet without the property still overwrites the remembered value, so a draw can't
        // inherit the level of an earlier pass. The -1 keeps "no level" apart from level 0; for
        // the texture, 0 plays that part.
        m_Level = level >= 0 ? sheet.GetFloatAtIndex(level) : -1.0f;
        const int texture = sheet.FindPropertyIndex(ShaderPropertyId("_MainTex"), kShaderPropertyTexture);
        m_Source =
            texture >= 0 ? static_cast<const TexturePropertyValue*>(sheet.GetValueAtIndex(texture))->textureID : 0;
        PassTracingDevice::SetShaderPropertiesCopied(sheet);
    }
    void ImmediateEnd() override
    {
        // By the end of the immediate block the program, target and properties of the quad have
        // been set, so the snapshot is taken here.
        draws.push_back(Draw{m_Program, m_Target.color[0], m_Target.mipLevel, m_Target.cubemapFace, m_Level, m_Source});
        PassTracingDevice::ImmediateEnd();
    }

    std::vector<Draw> draws;

private:
    std::string m_Program;
    RenderTargetSetup m_Target;
    float m_Level = -1.0f;
    std::int32_t m_Source = 0;
};

class CubemapFilters : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Replaces the tracing device that the base SetUp installed. TearDown must put that one
        // back before the base restores the device it replaced itself.
        m_Previous = SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The filters' materials are dropped before the objects are destroyed, and both happen
        // while this test's device is still current.
        ResetCubemapFilterMaterials();
        object_test_support::DestroyEveryLiveObject();
        SetGfxDevice(m_Previous);
        CameraTest::TearDown();
    }

    // Not part of SetUp, so that a test can run the filters with their shaders absent.
    void MakeFilterShaders()
    {
        MakeShader(PassesShader("Hidden/CubeBlur", 1));
        MakeShader(PassesShader("Hidden/CubeCopy", 1));
        MakeShader(PassesShader("Hidden/CubeBlend", 1));
    }
    static RenderTexture* MakeCube(int size, bool mips = true)
    {
        RenderTexture* cube = MakeRenderTexture(size, size);
        // Dimension and mip settings have to be in place before Create. Generated mips are off
        // because the filters are expected to fill the levels themselves.
        cube->SetDimension(kTexDimCUBE);
        cube->SetMipMap(mips);
        cube->SetGenerateMips(false);
        EXPECT_TRUE(cube->Create());
        return cube;
    }

    // The face-0 quads as "<filter> <source cube>@<level> -> <target cube><mip>".
    std::vector<std::string> FaceZeroDraws(const RenderTexture& a, const RenderTexture& b) const
    {
        // Anything that isn't cube A is called B, so the text is meaningful only when the two
        // cubes are the only ones in play.
        auto name = [&](const RenderSurfaceBase* surface) { return surface == a.GetColorSurface() ? "A" : "B"; };
        auto source = [&](std::int32_t texture) { return texture == std::int32_t(a.GetTextureID()) ? "A" : "B"; };
        std::vector<std::string> lines;
        for (const FilterTracingDevice::Draw& draw : device.draws)
        {
            // One face stands for the others here; the caller checks the total number of draws to
            // account for the rest.
            if (draw.face != 0)
                continue;
            const bool blur = draw.program.find("CubeBlur") != std::string::npos;
            lines.push_back(std::string(blur ? "blur " : "copy ") + source(draw.source) + "@" +
                            std::to_string(int(draw.level)) + " -> " + name(draw.target) + std::to_string(draw.mip));
        }
        return lines;
    }

    FilterTracingDevice device{kGfxRendererOpenGLES3x};

private:
    GfxDevice* m_Previous = nullptr;
};

TEST_F(CubemapFilters, TheConvolutionBlursEachMipFromThePreviousOneAndCopiesTheOddMipsBack)
{
    // Mip n is blurred from mip n - 1 in the other cube, so a cube is not read while it is being
    // written. Odd mips therefore land in B and even ones in A, and a final pass copies the odd
    // ones back to A. Starting at mip 2, the first source is mip 1 of B, which must be copied
    // there from A unless the flag says it is already present.
    MakeFilterShaders();
    const struct
    {
        const char* name;
        int size;
        std::uint32_t flags;
        std::uint32_t mask;
        int first;
        int last;
        // The answer is 1 when all six faces are done down to the 1x1 mip, otherwise 0. For width
        // 8 that mip is 3, so a last mip of 2 falls short; mask 0x1f lacks the bit of face 5.
        int result;
        std::vector<std::string> draws;
    } cases[] = {
        {"a 1x1 cube is not blurred", 1, 0, 0x3f, 1, 7, 0, {}},
        {"128 wide, mips 1-7",
         128,
         0,
         0x3f,
         1,
         7,
         1,
         {"blur A@0 -> B1", "blur B@1 -> A2", "blur A@2 -> B3", "blur B@3 -> A4", "blur A@4 -> B5", "blur B@5 -> A6",
          "blur A@6 -> B7", "copy B@1 -> A1", "copy B@3 -> A3", "copy B@5 -> A5", "copy B@7 -> A7"}},
        {"first mip 2: mip 1 goes to B first",
         8,
         0,
         0x3f,
         2,
         3,
         1,
         {"copy A@1 -> B1", "blur B@1 -> A2", "blur A@2 -> B3", "copy B@3 -> A3"}},
        {"first mip 2 with flag bit 0: B already holds mip 1",
         8,
         kConvolveKeepScratchMip,
         0x3f,
         2,
         3,
         1,
         {"blur B@1 -> A2", "blur A@2 -> B3", "copy B@3 -> A3"}},
        {"a last mip of -1 runs to the end",
         8,
         0,
         0x3f,
         2,
         -1,
         1,
         {"copy A@1 -> B1", "blur B@1 -> A2", "blur A@2 -> B3", "copy B@3 -> A3"}},
        {"without face 5 the cube is not complete",
         4,
         0,
         0x1f,
         1,
         2,
         0,
         {"blur A@0 -> B1", "blur B@1 -> A2", "copy B@1 -> A1"}},
        {"short of the 1x1 mip the cube is not complete",
         8,
         0,
         0x3f,
         1,
         2,
         0,
         {"blur A@0 -> B1", "blur B@1 -> A2", "copy B@1 -> A1"}},
    };
    for (const auto& row : cases)
    {
        RenderTexture* a = MakeCube(row.size, row.size > 1);
        RenderTexture* b = MakeCube(row.size, row.size > 1);
        device.draws.clear();
        EXPECT_EQ(CubemapConvolve(a, b, row.flags, row.mask, row.first, row.last, false), row.result) << row.name;
        EXPECT_EQ(FaceZeroDraws(*a, *b), row.draws) << row.name;
        // One draw per face in the mask for each expected line: 11 lines with mask 0x3f make 66
        // draws, and 3 lines with 0x1f make 15.
        const std::size_t faces = std::size_t(__builtin_popcount(row.mask));
        EXPECT_EQ(device.draws.size(), row.draws.size() * faces) << row.name;
        EXPECT_EQ(a->GetFilterMode(), row.result == 1 ? 2 : 0) << row.name;
    }
}

TEST_F(CubemapFilters, TheGlossyPassResamplesEveryMipOfTheBlurredChain)
{
    MakeFilterShaders();
    RenderTexture* a = MakeCube(8);
    RenderTexture* b = MakeCube(8);
    // The glossy pass reads from B, so B first receives the even mips it lacks and the odd ones
    // are not copied back. Mips 1 and 2 of A then sample level 0, while mip 3, being 1x1, asks for
    // level 7 even though an 8 wide cube ends at level 3.
    EXPECT_EQ(CubemapConvolve(a, b, kConvolveKeepScratchMip, 0x3f, 1, -1, true), 1);
    // The chain (mip 0 and the even mips from A, the odd ones already in
    // B), then every mip of A from B at its glossy level.
    const std::vector<std::string> expected = {"blur A@0 -> B1", "blur B@1 -> A2", "blur A@2 -> B3", "copy A@0 -> B0",
                                               "copy A@2 -> B2", "copy B@0 -> A1", "copy B@0 -> A2", "copy B@7 -> A3"};
    EXPECT_EQ(FaceZeroDraws(*a, *b), expected);
    EXPECT_EQ(b->GetFilterMode(), 2);
    EXPECT_EQ(a->GetFilterMode(), 2);
}

TEST_F(CubemapFilters, GlossyLevelsGrowWithTheMip)
{
    // For mips above 1x1, v is (mip / 6)^1.9 times twice the width. The level is linear between
    // powers of two, with 2^3 standing for level 2: v = 8.507 gives 2 + 0.507 / 8 = 2.063. For v =
    // 1.98 the same rule gives 0 - 1 + 0.98 = -0.02, which is raised to 0.
    const struct
    {
        int mip;
        int width;
        float level;
    } cases[] = {
        {7, 128, 7.0f},     // the 1x1 mip
        {1, 128, 2.0633f},  // v = (1/6)^1.9 x 256 = 8.507: between 2^3 and 2^4
        {3, 128, 5.0718f},  // v = (3/6)^1.9 x 256 = 68.59: between 2^6 and 2^7
        {2, 8, 0.0f},       // v = 1.98: below level 0, so level 0
        {1, 8, 0.0f},       // v below 1: the full-resolution level
    };
    for (const auto& row : cases)
        EXPECT_NEAR(GetGlossySampleLevel(row.mip, row.width), row.level, 1e-3f) << row.mip << " of " << row.width;
}

TEST_F(CubemapFilters, TheBlendDrawsEveryMipAndClampsItsFactor)
{
    MakeFilterShaders();
    RenderTexture* a = MakeCube(4);
    RenderTexture* b = MakeCube(4);
    const struct
    {
        float factor;
        float stored;
        bool mips;
        // A 4 wide cube has mips of 4, 2 and 1, hence 3 x 6 draws. The sources have mips in each
        // case, so it is the destination that decides how many levels are drawn.
        std::size_t draws;
    } cases[] = {{1.5f, 1.0f, true, 3 * 6}, {-0.2f, 0.0f, true, 3 * 6}, {0.25f, 0.25f, false, 6}};
    for (const auto& row : cases)
    {
        RenderTexture* destination = MakeCube(4, row.mips);
        device.draws.clear();
        EXPECT_EQ(CubemapBlend(a, b, destination, row.factor), 1);
        // The clamped factor is read back from the shared material, where it remains after the
        // blend has drawn.
        EXPECT_EQ(GetCubemapBlendMaterial()->GetFloat(ShaderPropertyId("_value")), row.stored) << row.factor;
        EXPECT_EQ(device.draws.size(), row.draws) << row.factor;
        EXPECT_EQ(device.draws.back().target, destination->GetColorSurface());
    }
}

TEST_F(CubemapFilters, MissingShadersOrCubesDrawNothingAndReportNothing)
{
    RenderTexture* a = MakeCube(8);
    RenderTexture* b = MakeCube(8);
    ReportCapture reports;
    // The cubes are valid here, so the missing shaders alone cause the refusal. The convolution
    // answers -1 when it can't run, which differs from the 0 of an incomplete cube; the blend
    // answers 0.
    EXPECT_EQ(CubemapConvolve(a, b, 0, 0x3f, 1, 3, false), -1);
    EXPECT_EQ(CubemapBlend(a, b, a, 0.5f), 0);
    // From here on the shaders exist, so each of the two calls below fails on its null cube.
    MakeFilterShaders();
    EXPECT_EQ(CubemapConvolve(nullptr, b, 0, 0x3f, 1, 3, false), -1);
    EXPECT_EQ(CubemapConvolve(a, nullptr, 0, 0x3f, 1, 3, false), -1);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_TRUE(reports.Messages().empty());
}
}  // namespace
