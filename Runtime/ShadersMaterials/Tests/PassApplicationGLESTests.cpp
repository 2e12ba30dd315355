// A pass applied on a real context (Mesa llvmpipe through surfaceless EGL):
// its blend factors and depth test read material floats, and three
// materials draw three overlapping quads that only the right states combine
// into the golden picture.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ShadersMaterials/Tests/ShaderLabTestSupport.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"

namespace pass_application_gles_tests
{
using namespace shaderlab_test;

// A quad over the clip-space rectangle _Rect at depth _Depth, in _Color.
constexpr char kQuadProgram[] = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 _Rect;
uniform float _Depth;
void main()
{
    gl_Position = vec4(mix(_Rect.xy, _Rect.zw, in_POSITION0.xy), _Depth, 1.0);
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
out vec4 color;
void main()
{
    color = _Color;
}
#endif
)";

constexpr char kGoldenPath[] = "Data/PassMaterialsGolden.png";
constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr int kGlslProgramType = 4;  // GLSL ES 3.00

struct MaterialValues
{
    Vector4f rect;
    float depth;
    Vector4f color;
    float srcBlend, dstBlend, zTest;
};

// Blend factors: 0 zero, 1 one, 5 source alpha, 10 one minus source alpha.
// Depth tests: 4 less or equal, 5 greater.
const MaterialValues kMaterials[3] = {
    // Red and opaque, in front, over the middle half of the height.
    {{-0.6f, -0.5f, 0.33f, 0.5f}, 0.0f, {1, 0, 0, 1}, 1, 0, 4},
    // Green at half alpha, behind the red, over the right two thirds: hidden
    // where the red is, blended over the black elsewhere.
    {{-0.33f, -1, 1, 1}, 0.5f, {0, 1, 0, 0.5f}, 5, 10, 4},
    // Blue, added, furthest: drawn only where something nearer already is.
    {{-1, -0.25f, 1, 0.25f}, 0.8f, {0, 0, 1, 1}, 1, 1, 5},
};

class PassApplicationGLES : public headless_gles::HeadlessDeviceTest
{
protected:
    PassApplicationGLES() : HeadlessDeviceTest(kWidth, kHeight) {}
    void SetUp() override
    {
        InitializeFastPropertyNames();
        HeadlessDeviceTest::SetUp();
        if (IsSkipped() || device == nullptr)
            return;
        InitKeywordRegistry();
        InitializeShaderTags();
        InstallGfxDeviceGLES();
        m_Previous = SetGfxDevice(device.get());
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            shader.reset();
            SetGfxDevice(m_Previous);
            RemoveGfxDeviceGLES();
            CleanupShaderTags();
            CleanupKeywordRegistry();
        }
        HeadlessDeviceTest::TearDown();
    }

    // One subshader, one pass: blend and depth test from the material, the
    // quad program as the vertex variant and the fragment stage's stub.
    void BuildShader()
    {
        auto* pass = new ShaderLab::Pass(ShaderLab::kPassKindNormal);
        SetStoredDefaults(pass->m_State);
        ShaderLab::BlendTargetTemplate& blend = pass->m_State.m_BlendTargets[0];
        blend.srcBlend = FromProperty("_SrcBlend");
        blend.dstBlend = FromProperty("_DstBlend");
        // The target keeps its alpha of 1: the picture shows what was added.
        blend.srcBlendAlpha = Fixed(0);
        blend.dstBlendAlpha = Fixed(1);
        pass->m_State.m_ZTest = FromProperty("_ZTest");
        pass->m_State.m_Cull = Fixed(0);
        const std::uint8_t* code = reinterpret_cast<const std::uint8_t*>(kQuadProgram);
        for (int slot : {ShaderLab::kProgramSlotVertex, ShaderLab::kProgramSlotFragment})
        {
            auto* program = new ShaderLab::Program(1, slot);
            const bool vertex = slot == ShaderLab::kProgramSlotVertex;
            program->AddSubProgram(new ShaderLab::SubProgram(kGlslProgramType, ShaderKeywordSet(),
                                                             vertex ? code : nullptr, vertex ? sizeof(kQuadProgram) : 0,
                                                             "Quads", pass));
            pass->m_State.AddProgram(slot, program);
            ReleaseSharedObjectVirtual(program);
        }
        pass->m_State.PrepareStateObjects(0, &context.properties, &context.properties);
        auto* subShader = new ShaderLab::SubShader;
        subShader->AddPass(pass);
        shader = std::make_unique<ShaderLab::RuntimeShader>();
        shader->m_Name = "Quads";
        auto* defaults = OMBRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        for (const char* name : {"_SrcBlend", "_DstBlend", "_ZTest"})
            defaults->SetFloat(ShaderPropertyId(name), 0.0f);
        shader->SetDefaultProperties(defaults);
        ReleaseSharedObject(defaults, kMemShader);
        shader->AddSubShader(subShader);
        shader->CheckDependencies(resolver);
        shader->PostLoad(nullptr);
    }

    void Draw(Image& result)
    {
        const float corners[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
        const std::uint16_t indices[] = {0, 2, 1, 2, 3, 1};
        GfxBufferDesc vertexDesc;
        vertexDesc.size = sizeof(corners);
        GfxBuffer* vertices = device->CreateBuffer(vertexDesc, corners, 0);
        GfxBufferDesc indexDesc;
        indexDesc.target = kGfxBufferTargetIndex;
        indexDesc.size = sizeof(indices);
        GfxBuffer* indexBuffer = device->CreateBuffer(indexDesc, indices, 0);
        VertexChannelsLayout channels;
        channels.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        VertexDeclaration* declaration = device->GetVertexDeclaration(channels);
        const VertexStreamSource stream{vertices, 12, 0};

        DrawOffscreen(
            ColorRGBAf(0, 0, 0, 1),
            [&] {
                ShaderLab::Pass& pass = *shader->GetSubShader(0).GetPass(0);
                for (const MaterialValues& values : kMaterials)
                {
                    ShaderPropertySheet material(kMemTempAlloc);
                    material.SetVector(ShaderPropertyId("_Rect"), values.rect);
                    material.SetFloat(ShaderPropertyId("_Depth"), values.depth);
                    material.SetVector(ShaderPropertyId("_Color"), values.color);
                    material.SetFloat(ShaderPropertyId("_SrcBlend"), values.srcBlend);
                    material.SetFloat(ShaderPropertyId("_DstBlend"), values.dstBlend);
                    material.SetFloat(ShaderPropertyId("_ZTest"), values.zTest);
                    // As a material does: its state key, prepared before it draws.
                    const std::uint32_t key =
                        ShaderLab::ComputeStateKey(shader->m_StateProperties, &material, &context.properties);
                    shader->PrepareStateObjects(key, &material, &context.properties);
                    const int channelMask = pass.ApplyPass(key, &material, context, nullptr, 0, nullptr);
                    ASSERT_EQ(channelMask, 1 << kShaderChannelVertex);
                    DrawBuffersRange range;
                    range.indexCount = 6;
                    range.vertexCount = 4;
                    device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, channelMask);
                }
                EXPECT_EQ(pass.m_State.GetStateCache().size(), 4u) << "key 0 and one key per material";
            },
            result);
        device->DeleteBuffer(indexBuffer, 0);
        device->DeleteBuffer(vertices, 0);
    }

    ShaderPassState context;
    TestResolver resolver;
    std::unique_ptr<ShaderLab::RuntimeShader> shader;

private:
    GfxDevice* m_Previous = nullptr;
};

TEST_F(PassApplicationGLES, ThreeMaterialsOfOnePassMatchTheGoldenPicture)
{
    BuildShader();
    ASSERT_EQ(shader->GetSubShaderCount(), 1);
    Image drawn(1, 1, kTexFormatRGBA32);
    Draw(drawn);
    ASSERT_FALSE(HasFailure());

    // What the picture must show, independently of the golden file (row 0 is
    // the bottom): red where the red quad hides the green, green at half over
    // black, blue added only where a nearer quad was drawn.
    struct Probe
    {
        const char* what;
        int x, y;
        std::uint8_t rgb[3];
    };
    const Probe probes[] = {
        {"background", 2, 2, {0, 0, 0}},
        {"red alone", 16, 11, {255, 0, 0}},
        {"red over the hidden green", 36, 11, {255, 0, 0}},
        {"green alone", 56, 4, {0, 128, 0}},
        {"green with blue", 56, 16, {0, 128, 255}},
        {"red with blue", 16, 16, {255, 0, 255}},
        {"no blue over the background", 2, 16, {0, 0, 0}},
    };
    for (const Probe& probe : probes)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(drawn.GetRowPtr(probe.y)[probe.x * 4 + c], probe.rgb[c], 1) << probe.what << ", channel " << c;

    png_file_test_support::ExpectMatchesGoldenPNG(drawn, kGoldenPath);
}
}  // namespace pass_application_gles_tests
