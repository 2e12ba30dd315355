// Generated texts drawn on llvmpipe (OpenGL ES through surfaceless EGL) with
// the font material ("GUI/Text Shader" compiled from its source as the data
// builder compiles it) over the glyphs of a dynamic font (Liberation Sans at
// 16 pixels): wrapped, aligned, tabbed and rich texts, each compared with its
// golden picture within one level per channel.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Text/Font.h"
#include "Runtime/MeshRendering/Text/TextMeshGenerator.h"
#include "Runtime/ObjectModel/Tests/DelayedCalls/FakeTime.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/Player/Platform/SystemFonts.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureSubsystem.h"
#include "Tools/ShaderBuilder/Tests/ShaderDeviceGLES.h"

namespace text_mesh_gles_tests
{
// Lays out texts with TextMeshGenerator, draws the resulting meshes into a 128 by 64 picture and
// compares that with stored images. The fixture's SetUp builds what a draw needs in order: texture
// objects, vertex formats, instance IDs, player services, the font and the material; TearDown
// takes it apart again. Draw then generates a text, binds the font's texture to the material, sets
// the matrices and the pass, and reads the picture back.
constexpr int kWidth = 128;
constexpr int kHeight = 64;

class TextMeshGLES : public headless_gles::ShaderDeviceTest
{
protected:
    TextMeshGLES() : ShaderDeviceTest(kWidth, kHeight) {}

    void SetUp() override
    {
        ShaderDeviceTest::SetUp();
        // Without a device nothing below is installed, and TearDown tests the same pointer before
        // it removes anything.
        if (IsSkipped() || device == nullptr)
            return;
        InstallTextureObjects();
        // The manager is process-wide and may already exist. Remembering who created it keeps
        // TearDown from destroying one that other tests still use; the ID generator is handled the
        // same way.
        m_OwnsFormats = GetMeshVertexFormatManager() == nullptr;
        if (m_OwnsFormats)
            MeshVertexFormatManager::StaticInitialize();
        m_OwnsIDs = GetUniqueIDGenerator() == nullptr;
        if (m_OwnsIDs)
            UniqueIDGenerator::StaticInitialize();
        // The fake clock is a member of the fixture, so TearDown has to put the previous services
        // back before the fixture goes away.
        m_PreviousServices = SetPlayerServices(&m_Time);
        MakeFont();
        m_Material = Material::CreateMaterial(CompileShader("Shaders/Font.shader"), 0);
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            // The cached results refer to meshes, so the cache is emptied before every live object
            // is destroyed. The managers go last, as the objects were made with them in place.
            TextMeshGenerator::Flush();
            object_test_support::DestroyEveryLiveObject();
            SetPlayerServices(m_PreviousServices);
            if (m_OwnsIDs)
                UniqueIDGenerator::StaticDestroy();
            if (m_OwnsFormats)
                MeshVertexFormatManager::StaticDestroy();
            RemoveTextureObjects();
        }
        ShaderDeviceTest::TearDown();
    }

    template <class T>
    static T* Make()
    {
        // The object is registered, and DestroyEveryLiveObject in TearDown is what ends its life;
        // callers never delete it.
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    void MakeFont()
    {
        const core::string path = FindSystemFont("Liberation Sans", false, 0u).path;
        // A failed assertion here only leaves MakeFont, so SetUp still goes on to the material.
        // The test framework then skips the test body, and m_Font staying null does no harm there.
        ASSERT_FALSE(path.empty()) << "Liberation Sans is not installed";
        std::ifstream file(path.c_str(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        m_Font = Make<TextRendering::Font>();
        m_Font->Reset();
        m_Font->SetFontSize(16);
        TextRendering::FontImpl& impl = m_Font->GetImpl();
        impl.m_ConvertCase = TextRendering::kDynamicFont;
        impl.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        impl.m_FontNames = {"Arial"};
        m_Font->SetTexture(PPtr<Texture>(CreateTexture2D()));
        // Comes last, once the size, the font data, the names and the texture are all in place.
        m_Font->AwakeFromLoad(kAwakeCreatedFromCode);
    }

    // The text laid out and drawn with its layout origin at `origin` (in
    // pixels from the top left), read back.
    void Draw(const std::string& text, const TextMeshGenerator::Settings& settings, Vector2f origin, Image& result)
    {
        std::vector<uint16_t> units;
        // Going through uint8_t keeps a signed char from being sign-extended: 0xE9 becomes 0x00E9,
        // not 0xFFE9. Each byte becomes one unit, so the texts must be plain ASCII or Latin-1.
        for (char c : text)
            units.push_back(uint16_t(uint8_t(c)));
        TextMeshGenerator* generated =
            TextMeshGenerator::Get(units.data(), int32_t(units.size()), &m_Font->GetImpl(), settings);
        ASSERT_NE(generated->GetMesh(), nullptr);
        m_Material->SetTexture(ShaderPropertyId("_MainTex"), m_Font->GetTexture().Resolve());

        DrawOffscreen(
            ColorRGBAf(0.0f, 0.0f, 0.25f, 1.0f),
            [&] {
                // Pixels with y downwards, as the layout measures them.
                Matrix4x4f projection;
                // Maps pixel (0, 0) to (-1, 1), the top left of clip space, and pixel (128, 64) to
                // (1, -1). The negative y scale does the flip.
                projection.SetScale(Vector3f(2.0f / kWidth, -2.0f / kHeight, 1.0f));
                projection.SetPosition(Vector3f(-1.0f, 1.0f, 0.0f));
                device->SetProjectionMatrix(projection);
                device->SetViewMatrix(Matrix4x4f::identity);
                // As a camera draws: projection, view, the object's matrix, then the pass.
                Matrix4x4f world;
                world.SetTranslate(Vector3f(origin.x, origin.y, 0.0f));
                device->SetWorldMatrix(world);
                const int channels = m_Material->SetPass(0, GetShaderPassState(), 0);
                // The result is used as the channel mask of the draw, where a negative value would
                // turn into a huge one. The assertion leaves only this lambda.
                ASSERT_GE(channels, 1);
                DrawMeshNow(1, *generated->GetMesh(), 0, uint32_t(channels));
            },
            result);
    }

    delayed_call_test_support::FakeTime m_Time;
    TextRendering::Font* m_Font = nullptr;
    Material* m_Material = nullptr;

private:
    PlayerServices* m_PreviousServices = nullptr;
    bool m_OwnsFormats = false;
    bool m_OwnsIDs = false;
};

TEST_F(TextMeshGLES, TextsMatchTheirGoldenPictures)
{
    if (device == nullptr)
        return;
    struct Case
    {
        const char* golden;
        const char* text;
        TextMeshGenerator::Settings settings;
        Vector2f origin;
    };
    TextMeshGenerator::Settings wrapped;
    wrapped.wrapWidth = 60.0f;
    TextMeshGenerator::Settings centred;
    // Centred lines extend to both sides of x = 0, so this case is drawn with its origin at x =
    // 64, the middle of the picture.
    centred.alignment = 1;
    TextMeshGenerator::Settings tabbed;
    tabbed.tabSize = 3.0f;
    TextMeshGenerator::Settings rich;
    rich.richText = true;
    rich.color = ColorRGBA32(255, 255, 0, 255);
    const Case cases[] = {
        {"Data/Text/Wrapped.png", "wrap these words", wrapped, Vector2f(4, 4)},
        {"Data/Text/Centred.png", "Ombra\nMetro line", centred, Vector2f(64, 8)},
        {"Data/Text/Tabbed.png", "a\tb\tc\n\tdd\te", tabbed, Vector2f(4, 8)},
        {"Data/Text/Rich.png", "<b>Bold</b> <color=#0F0>green</color>\n<size=24>big</size> <i>it</i>", rich,
         Vector2f(4, 4)},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.golden);
        Image drawn(1, 1, kTexFormatRGBA32);
        Draw(test.text, test.settings, test.origin, drawn);
        // Something was drawn in the text's colour over the background.
        int lit = 0;
        // Counts pixels by their red byte. The background has no red, and the #0F0 word in the
        // rich text has none either, so there only the yellow words count. A blank picture fails
        // here whatever the golden file holds.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                lit += drawn.GetRowPtr(y)[x * 4] > 128;
        EXPECT_GT(lit, 20);
        png_file_test_support::ExpectMatchesGoldenPNG(drawn, test.golden);
    }
}
}  // namespace text_mesh_gles_tests
