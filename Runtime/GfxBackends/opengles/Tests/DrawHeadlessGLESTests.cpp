// Draws on a real context (Mesa through surfaceless EGL): a GLSL ES 3.00
// program reflected, bound with its parameters and drawn from device buffers
// into a render texture, then read back and compared with a golden picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/CoreServices/Containers/VertexData.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/GpuProgramGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoding.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"

namespace draw_headless_gles_tests
{
// The fragment stage has no precision statement: the device adds one.
constexpr char kTexturedQuadProgram[] = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
out vec2 uv;
void main()
{
    uv = in_TEXCOORD0;
    gl_Position = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x +
                  hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y + hlslcc_mtx4x4ombra_ObjectToWorld[3];
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Tint;
in vec2 uv;
out vec4 color;
void main()
{
    color = texture(_MainTex, uv) * _Tint;
}
#endif
)";

constexpr char kGoldenPath[] = "Data/TexturedQuadGolden.png";
constexpr int kTargetSize = 64;
constexpr TextureID kQuadTexture = 900;

// The parameter buffer of the quad program: _Tint, then _MainTex.
std::vector<std::uint8_t> QuadParameters(const GpuProgramParameters& layout, const float tint[4])
{
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < layout.m_Values.size(); ++i)
        if (layout.m_Values[i].m_NameID == ShaderPropertyId("_Tint"))
        {
            words.push_back((1u << 16) | std::uint32_t(i));
            for (int c = 0; c < 4; ++c)
            {
                std::uint32_t bits;
                std::memcpy(&bits, &tint[c], 4);
                words.push_back(bits);
            }
        }
    words.push_back(kParameterBlockEnd);
    for (std::size_t i = 0; i < layout.m_ConstantBuffers.size(); ++i)
        words.push_back(kParameterBlockEnd);
    words.push_back(std::uint32_t(layout.m_Textures.size()));
    for (const GpuProgramParameters::TextureParameter& texture : layout.m_Textures)
    {
        words.push_back(std::uint32_t(texture.m_Index));
        words.push_back(std::uint32_t(-1));
        words.push_back(kQuadTexture);
    }
    words.push_back(kParameterBufferEnd);
    std::vector<std::uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

class DrawGLESHeadlessTest : public headless_gles::HeadlessDeviceTest
{
protected:
    DrawGLESHeadlessTest() : HeadlessDeviceTest(32, 32) {}
    void SetUp() override
    {
        InitializeFastPropertyNames();
        HeadlessDeviceTest::SetUp();
    }
    void TearDown() override
    {
        for (GfxBuffer* buffer : buffers)
            device->DeleteBuffer(buffer, 0);
        HeadlessDeviceTest::TearDown();
    }
    GfxBuffer* MakeBuffer(std::int32_t target, const void* data, std::size_t size)
    {
        GfxBufferDesc desc;
        desc.target = target;
        desc.size = size;
        buffers.push_back(device->CreateBuffer(desc, data, 0));
        return buffers.back();
    }

    // The quad program with its layout, and the quad in device buffers:
    // position (float3) and uv (float2), wound clockwise (the engine's front
    // faces).
    void MakeQuad()
    {
        programInfo = std::make_unique<GpuProgramCreateInfo>();
        programInfo->shaderName = "Test/TexturedQuad";
        program.reset(device->CreateGlslProgram(kGlslProgramKind,
                                                reinterpret_cast<const std::uint8_t*>(kTexturedQuadProgram),
                                                sizeof(kTexturedQuadProgram), *programInfo));
        ASSERT_TRUE(program->IsSupported());
        layout = programInfo->createdParameters;
        channelMask = static_cast<GlslGpuProgramGLES*>(program.get())->GetChannelMask();
        const std::uint16_t indices[] = {0, 2, 1, 2, 3, 1};
        vertexBuffer = MakeBuffer(kGfxBufferTargetVertex, kQuadVertices, sizeof(kQuadVertices));
        indexBuffer = MakeBuffer(kGfxBufferTargetIndex, indices, sizeof(indices));
        VertexChannelsLayout channels;
        channels.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        channels.channels[kShaderChannelTexCoord0] = {0, 12, kChannelFormatFloat, 2};
        declaration = device->GetVertexDeclaration(channels);
    }
    void DestroyQuad()
    {
        device->DestroyGpuProgram(program.release());
        programInfo.reset();
        layout = nullptr;
        device->DeleteTexture(kQuadTexture);
    }
    // Binds the quad program with `tint` and `world` as its object-to-world
    // matrix.
    void BindQuadProgram(const float tint[4], const Matrix4x4f& world)
    {
        const std::vector<std::uint8_t> parameters = QuadParameters(*layout, tint);
        GpuProgram* programs[kShaderStageCount] = {program.get()};
        const GpuProgramParameters* layouts[kShaderStageCount] = {layout};
        const std::uint8_t* blocks[kShaderStageCount] = {parameters.data()};
        device->SetShadersThreadable(programs, layouts, blocks);
        device->SetWorldMatrix(world);
    }
    void DrawQuadBuffers()
    {
        const VertexStreamSource stream{vertexBuffer, 20, 0};
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        range.indexCount = 6;
        range.vertexCount = 4;
        device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, int(channelMask));
    }

    // Draws the textured quad at half the target's size into a 64x64 render
    // texture cleared to black and reads it back: from device buffers, or as
    // one quad of dynamic geometry.
    void DrawTexturedQuad(Image& result, bool dynamicGeometry)
    {
        // 2x2 texels: red, green (bottom row), blue, white (top row).
        const std::uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        device->UploadTexture2D(kQuadTexture, 2, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 1, 0, 0);
        device->SetTextureParams(kQuadTexture, 2, 0, 1, 1, 0.0f, false, 0, 1);
        MakeQuad();
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(channelMask, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));

        DrawOffscreen(
            ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f),
            [&] {
                const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
                Matrix4x4f half;
                half.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
                BindQuadProgram(tint, half);
                if (dynamicGeometry)
                {
                    // One quad, wound clockwise: (-1,-1), (-1,1), (1,1), (1,-1).
                    const int order[4] = {0, 2, 3, 1};
                    DynamicVBO& dynamic = device->GetDynamicVBO();
                    // Each draw in a frame of its own: the second reuses the first's buffer.
                    dynamic.BeginRenderThreadFrame(DynamicVBO::BeginMainThreadFrame());
                    DynamicVBOChunk chunk;
                    ASSERT_TRUE(dynamic.GetChunk(20, 4, 0, kPrimitiveQuads, &chunk));
                    for (int v = 0; v < 4; ++v)
                        std::memcpy(static_cast<std::uint8_t*>(chunk.vertexData) + v * 20, kQuadVertices + order[v] * 5,
                                    20);
                    dynamic.ReleaseChunk(chunk, 4, 0);
                    dynamic.DrawChunk(chunk, channelMask, channelMask, declaration, nullptr, 0);
                }
                else
                    DrawQuadBuffers();
            },
            result, kTargetSize, kTargetSize);
        DestroyQuad();
    }

    static constexpr float kQuadVertices[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, -1, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    std::unique_ptr<GpuProgramCreateInfo> programInfo;  // owns the program's layout
    std::unique_ptr<GpuProgram> program;
    const GpuProgramParameters* layout = nullptr;
    std::uint32_t channelMask = 0;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    VertexDeclaration* declaration = nullptr;
    std::vector<GfxBuffer*> buffers;
};

TEST_F(DrawGLESHeadlessTest, ATexturedQuadMatchesItsGoldenPicture)
{
    for (bool dynamicGeometry : {false, true, true})
    {
        SCOPED_TRACE(dynamicGeometry ? "dynamic geometry" : "device buffers");
        Image drawn(1, 1, kTexFormatRGBA32);
        DrawTexturedQuad(drawn, dynamicGeometry);
        ASSERT_FALSE(HasFailure());

        // What the picture must show, independently of the golden file: the quad
        // covers the middle half, each texel a quarter of it, tinted by _Tint;
        // row 0 is the bottom.
        struct Probe
        {
            int x, y;
            std::uint8_t rgb[3];
        };
        const Probe probes[] = {
            {4, 4, {0, 0, 0}},         {60, 60, {0, 0, 0}},       {20, 20, {255, 0, 0}}, {44, 20, {0, 128, 0}},
            {20, 44, {0, 0, 255}},     {44, 44, {255, 128, 255}}, {15, 32, {0, 0, 0}},   {16, 16, {255, 0, 0}},
            {47, 47, {255, 128, 255}}, {48, 47, {0, 0, 0}},
        };
        for (const Probe& probe : probes)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(drawn.GetRowPtr(probe.y)[probe.x * 4 + c], probe.rgb[c], 1)
                    << "pixel " << probe.x << "," << probe.y << " channel " << c;

        png_file_test_support::ExpectMatchesGoldenPNG(drawn, kGoldenPath);
    }
}

// Depth-tested draws into a target with a depth buffer of each format, kept
// in a depth texture or in a renderbuffer: a small near quad drawn first must
// hide the middle of a large far quad drawn after it.
TEST_F(DrawGLESHeadlessTest, DepthBuffersOfEveryFormatHideWhatIsBehind)
{
    const std::uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    device->UploadTexture2D(kQuadTexture, 2, white, sizeof(white), 2, 2, kTexFormatRGBA32, 1, 1, 0, 0);
    MakeQuad();
    ASSERT_FALSE(HasFailure());
    const DeviceDepthState* depthState = device->CreateDepthState(GfxDepthState{});  // write, less or equal
    // The quad at `scale` of the target, at clip depth `z`, in `tint`.
    auto drawQuad = [&](float scale, float z, const float tint[4]) {
        Matrix4x4f world;
        world.SetScale(Vector3f(scale, scale, 1.0f));
        world.Get(2, 3) = z;
        BindQuadProgram(tint, world);
        DrawQuadBuffers();
    };

    struct Case
    {
        const char* name;
        int depthFormat;         // 1: 16 bits, 2: 24 bits with stencil
        TextureID depthTexture;  // 0: a renderbuffer
    };
    const Case cases[] = {
        {"16-bit depth texture", 1, 921},
        {"16-bit depth renderbuffer", 1, 0},
        {"24-bit depth texture", 2, 922},
        {"24-bit depth renderbuffer", 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Image image(1, 1, kTexFormatRGBA32);
        DrawOffscreen(
            ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f),
            [&] {
                device->SetDepthState(depthState);
                const float red[4] = {1, 0, 0, 1};
                const float blue[4] = {0, 0, 1, 1};
                drawQuad(0.5f, -0.5f, red);  // near
                drawQuad(1.0f, 0.5f, blue);  // far, drawn last
            },
            image, 16, 16, c.depthFormat, c.depthTexture);
        const std::uint8_t* middle = image.GetRowPtr(8) + 8 * 4;
        const std::uint8_t* corner = image.GetRowPtr(1) + 1 * 4;
        EXPECT_EQ((std::vector<int>{middle[0], middle[1], middle[2]}), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2]}), (std::vector<int>{0, 0, 255}));
    }
    DestroyQuad();
}

// A depth format the device does not know (a bit count passed where a format
// is expected) is reported and the surface marked failed, holding no buffer:
// it never leaves a target's framebuffer incomplete.
TEST_F(DrawGLESHeadlessTest, AnUnknownDepthFormatIsReportedAndMakesNoBuffer)
{
    for (TextureID texture : {TextureID(930), TextureID(0)})
    {
        ReportCapture capture;
        RenderSurfaceHandle depth = device->CreateRenderDepthSurface(texture, 16, 16, 1, 1, 2, 16, 0);
        EXPECT_TRUE(capture.Contains("OpenGL ES: depth buffer format 16 has no GL form")) << texture;
        EXPECT_NE(depth.object->flags & kSurfaceCreateFailed, 0) << texture;
        EXPECT_NE(depth.object->flags & kSurfaceFlagNoGpuObject, 0) << texture;
        device->DestroyRenderSurface(depth);
    }
}

}  // namespace draw_headless_gles_tests
