// Every built-in shader compiled from Assets/Shaders, loaded as a shader
// asset and drawn on llvmpipe (OpenGL ES through surfaceless EGL): a quad
// with one colour per corner and a 2x2 texture over a grey background,
// compared with a golden picture per shader and probed at its centre. Then
// materials for "Unlit/Color" and "Standard" drawn the same way.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ShaderBuilder/Tests/ShaderDeviceGLES.h"

namespace builtin_shader_draw_tests
{
constexpr int kSize = 16;
constexpr TextureID kQuadTexture = 921;

struct Row
{
    const char* file;
    int pass;
    // The colour at the centre where it follows from the shader alone (a
    // constant colour, or the background where nothing is written); the
    // golden picture holds the rest.
    bool probed;
    std::uint8_t centre[3];
};

class BuiltinShaderDraw : public headless_gles::ShaderDeviceTest
{
protected:
    BuiltinShaderDraw() : ShaderDeviceTest(kSize, kSize) {}

    // The shader asset of a source under Assets/Shaders, parsed on the device.
    Shader* Load(const char* file) { return CompileShader(std::string("Shaders/") + file); }

    // The row's pass applied with the shader's defaults, a blue-ish colour
    // and the 2x2 texture, as a raw property sheet.
    void Draw(const Row& row, Image& result)
    {
        Shader* shader = Load(row.file);
        ShaderLab::RuntimeShader* form = shader->GetShaderLabShader();
        ASSERT_NE(form, nullptr);
        ASSERT_GT(form->GetSubShader(0).GetPassCount(), row.pass);

        // 2x2 texels: light red, light green (bottom row), light blue, white.
        const std::uint8_t texels[16] = {255, 128, 128, 255, 128, 255, 128, 255,
                                         128, 128, 255, 255, 255, 255, 255, 255};
        device->UploadTexture2D(kQuadTexture, 2, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 1, 0, 0);
        device->SetTextureParams(kQuadTexture, 2, 0, 1, 1, 0.0f, false, 0, 1);
        DrawQuad(result, [&] {
            ShaderPassState& context = GetShaderPassState();
            ShaderPropertySheet material(kMemTempAlloc);
            material.CopyFrom(*form->GetDefaultProperties());
            material.SetVector(ShaderPropertyId("_Color"), Vector4f(0.5f, 0.75f, 1.0f, 1.0f));
            material.SetTextureRaw(ShaderPropertyId("_MainTex"), kQuadTexture, 2, 0);
            const std::uint32_t key =
                ShaderLab::ComputeStateKey(form->m_StateProperties, &material, &context.properties);
            form->PrepareStateObjects(key, &material, &context.properties);
            ShaderLab::Pass& pass = *form->GetSubShader(0).GetPass(row.pass);
            return pass.ApplyPass(key, &material, context, shader, row.pass, nullptr);
        });
        device->DeleteTexture(kQuadTexture);
    }

    // A quad over most of the target on a 0.25 grey background, drawn after
    // `applyPass` (which answers the channel mask); the target read back.
    void DrawQuad(Image& result, const std::function<int()>& applyPass)
    {
        // Position, colour (red, green, blue, white corners at half: the
        // screen-texture shader doubles it), uv.
        const float vertices[] = {
            -0.75f, -0.75f, 0, 0.5f, 0, 0,    1, 0, 0, 0.75f, -0.75f, 0, 0,    0.5f, 0,    1, 1, 0,
            -0.75f, 0.75f,  0, 0,    0, 0.5f, 1, 0, 1, 0.75f, 0.75f,  0, 0.5f, 0.5f, 0.5f, 1, 1, 1,
        };
        const std::uint16_t indices[] = {0, 2, 1, 2, 3, 1};  // clockwise: the engine's front faces
        GfxBufferDesc vertexDesc;
        vertexDesc.size = sizeof(vertices);
        GfxBuffer* vertexBuffer = device->CreateBuffer(vertexDesc, vertices, 0);
        GfxBufferDesc indexDesc;
        indexDesc.target = kGfxBufferTargetIndex;
        indexDesc.size = sizeof(indices);
        GfxBuffer* indexBuffer = device->CreateBuffer(indexDesc, indices, 0);
        VertexChannelsLayout channels;
        channels.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        channels.channels[kShaderChannelColor] = {0, 12, kChannelFormatFloat, 4};
        channels.channels[kShaderChannelTexCoord0] = {0, 28, kChannelFormatFloat, 2};
        VertexDeclaration* declaration = device->GetVertexDeclaration(channels);
        const VertexStreamSource stream{vertexBuffer, 36, 0};

        DrawOffscreen(
            ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f),
            [&] {
                // As a camera does: projection, then view (which derives the
                // view-projection matrix), then the object's world matrix.
                device->SetProjectionMatrix(Matrix4x4f::identity);
                device->SetViewMatrix(Matrix4x4f::identity);
                device->SetWorldMatrix(Matrix4x4f::identity);

                const int channelMask = applyPass();
                EXPECT_GE(channelMask, 1);
                DrawBuffersRange range;
                range.indexCount = 6;
                range.vertexCount = 4;
                device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, channelMask);
            },
            result);
        device->DeleteBuffer(indexBuffer, 0);
        device->DeleteBuffer(vertexBuffer, 0);
    }
};

class BuiltinShaderDrawRows : public BuiltinShaderDraw, public testing::WithParamInterface<Row>
{
};

TEST_P(BuiltinShaderDrawRows, TheShaderDrawsItsGoldenPicture)
{
    if (device == nullptr)
        GTEST_SKIP() << "no OpenGL ES context";
    const Row& row = GetParam();
    Image drawn(1, 1, kTexFormatRGBA32);
    Draw(row, drawn);
    ASSERT_FALSE(HasFailure());
    const std::uint8_t* centre = drawn.GetRowPtr(kSize / 2) + (kSize / 2) * 4;
    for (int c = 0; row.probed && c < 3; ++c)
        EXPECT_NEAR(centre[c], row.centre[c], 1) << "channel " << c;
    std::string golden = std::string("Data/") + row.file;
    golden.replace(golden.size() - 7, 7, row.pass != 0 ? "-pass" + std::to_string(row.pass) + ".png" : ".png");
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, golden);
}

// The material's colour is (0.5, 0.75, 1), the background 0.25 grey.
const Row kRows[] = {
    {"Internal-ErrorShader.shader", 0, true, {255, 0, 255}},
    {"Unlit-Color.shader", 0, true, {128, 191, 255}},
    {"Internal-Colored.shader", 0, false, {}},
    {"Font.shader", 0, false, {}},
    {"Standard.shader", 0, false, {}},
    {"BlitCopy.shader", 0, false, {}},
    {"Internal-GUITexture.shader", 0, false, {}},
    {"Internal-StencilWrite.shader", 0, true, {64, 64, 64}},
    {"Internal-Clear.shader", 1, false, {}},
    {"Internal-Clear.shader", 2, true, {64, 64, 64}},
};

INSTANTIATE_TEST_SUITE_P(Shaders, BuiltinShaderDrawRows, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) {
                             std::string name = info.param.file;
                             name.resize(name.size() - 7);
                             if (info.param.pass != 0)
                                 name += "_pass" + std::to_string(info.param.pass);
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });
}  // namespace builtin_shader_draw_tests

namespace material_draw_tests
{
using builtin_shader_draw_tests::BuiltinShaderDraw;
using builtin_shader_draw_tests::kSize;

// Materials made for built-in shaders and drawn through the material's own
// pass application: what the material's setters wrote reaches the programs.
class MaterialDraw : public BuiltinShaderDraw
{
protected:
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        BuiltinShaderDraw::TearDown();
    }

    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    void ExpectPixel(const Image& drawn, int x, int y, std::array<int, 3> rgb)
    {
        const std::uint8_t* pixel = drawn.GetRowPtr(y) + x * 4;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], rgb[c], 1) << "(" << x << ", " << y << ") channel " << c;
    }

private:
    std::vector<Object*> m_Objects;
};

TEST_F(MaterialDraw, AnUnlitColorMaterialDrawsItsColour)
{
    if (device == nullptr)
        GTEST_SKIP() << "no OpenGL ES context";
    Material* material = Keep(Material::CreateMaterial(Load("Unlit-Color.shader"), 0));
    material->SetColor(ShaderPropertyId("_Color"), ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    Image drawn(1, 1, kTexFormatRGBA32);
    DrawQuad(drawn, [&] { return material->SetPass(0, GetShaderPassState(), 0); });
    ASSERT_FALSE(HasFailure());
    ExpectPixel(drawn, kSize / 2, kSize / 2, {255, 128, 64});
    ExpectPixel(drawn, 0, 0, {64, 64, 64});  // the background
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/Material-UnlitColor.png");
}

TEST_F(MaterialDraw, AStandardMaterialDrawsItsTextureTimesItsColour)
{
    if (device == nullptr)
        GTEST_SKIP() << "no OpenGL ES context";
    // 2x2 texels: light red, light green (bottom row), light blue, white.
    auto* texture = Keep(
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register)));
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    const ColorRGBA32 texels[4] = {
        {255, 128, 128, 255}, {128, 255, 128, 255}, {128, 128, 255, 255}, {255, 255, 255, 255}};
    ASSERT_TRUE(texture->SetPixels32(0, texels, 4));
    texture->SetFilterMode(kTexFilterNearest);
    texture->Apply(false, false);

    Material* material = Keep(Material::CreateMaterial(Load("Standard.shader"), 0));
    material->SetColor(ShaderPropertyId("_Color"), ColorRGBAf(1.0f, 1.0f, 0.5f, 1.0f));
    material->SetTexture(ShaderPropertyId("_MainTex"), texture);
    Image drawn(1, 1, kTexFormatRGBA32);
    DrawQuad(drawn, [&] { return material->SetPass(0, GetShaderPassState(), 0); });
    ASSERT_FALSE(HasFailure());
    // The quad has no normals, so only the ambient fifth of the albedo
    // (texel times colour) shows.
    ExpectPixel(drawn, 4, 4, {51, 26, 13});    // light red, blue halved
    ExpectPixel(drawn, 11, 11, {51, 51, 26});  // white, blue halved
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/Material-Standard.png");
}
}  // namespace material_draw_tests
