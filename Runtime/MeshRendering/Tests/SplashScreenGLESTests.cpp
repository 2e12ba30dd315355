// The splash's engine-logo frame drawn on llvmpipe (OpenGL ES through
// surfaceless EGL): the project's background colour cleared and drawn, the
// engine's own logo picture (Assets/Splash) in the light style one second
// into its step, through "Hidden/Internal-GUITexture" compiled as the data
// builder compiles it; compared with its golden picture within one level per
// channel.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/MeshRendering/Drawing/SplashScreen.h"
#include "Runtime/MeshRendering/Tests/RendererGLESTestSupport.h"
#include "Runtime/MeshRendering/Tests/SplashTestSupport.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace splash_screen_gles_tests
{
using namespace splash_test_support;

// The golden picture was drawn at this frame size, so a change of either number needs a new golden
// picture.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// SetUp builds what the splash draws with in the order the pieces depend on each other: texture
// objects, built-in textures, the shader under its name in the script mapper, and last the
// settings with the logo over the loaded picture. TearDown takes it apart from the other end.
class SplashScreenGLES : public renderer_test_support::RendererDeviceTest
{
protected:
    SplashScreenGLES() : RendererDeviceTest(kWidth, kHeight) {}

    void SetUp() override
    {
        RendererDeviceTest::SetUp();
        // The base set-up can skip the test or end without a device. Nothing below is built then,
        // which is why TearDown and the test body ask for the device again.
        if (IsSkipped() || device == nullptr)
            return;
        InstallTextureObjects();
        ASSERT_TRUE(InitializeBuiltinTextures());
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        Shader* shader = CompileShader("Shaders/Internal-GUITexture.shader");
        ASSERT_NE(shader, nullptr);
        m_Mapper->GetShaders().Add(PPtr<Shader>(shader), core::string("Hidden/Internal-GUITexture"));
        SetGameManager(ManagerIndex::ScriptMapper, m_Mapper);
        m_World.Create(LoadLogo());
    }
    void TearDown() override
    {
        if (device != nullptr)
        {
            // The world and the mapper's manager slot go first, so that neither the splash nor the
            // manager table still points at an object when all live objects are destroyed.
            m_World.Destroy();
            SetGameManager(ManagerIndex::ScriptMapper, nullptr);
            object_test_support::DestroyEveryLiveObject();
            ForgetBuiltinTextures();
            RemoveTextureObjects();
        }
        RendererDeviceTest::TearDown();
    }

    // The engine's logo picture, uploaded with clamped edges.
    static Texture2D* LoadLogo()
    {
        // The 1 by 1 size is only a start: the sizes used below are read after LoadPNG has filled
        // the picture.
        Image picture(1, 1, kTexFormatRGBA32);
        EXPECT_TRUE(
            png_file_test_support::LoadPNG(std::string(OMBRA_ASSETS_FOLDER) + "/Splash/OmbraSplash-cube.png", picture));
        Texture2D* texture = SplashWorld::MakeTexture(picture.GetWidth(), picture.GetHeight());
        ImageReference level;
        EXPECT_TRUE(texture->GetImageReference(level, 0, 0));
        // Copied row by row, because the texture's rows may lie further apart in memory than the
        // picture's.
        for (int y = 0; y < picture.GetHeight(); ++y)
            std::memcpy(level.GetRowPtr(y), picture.GetRowPtr(y), size_t(picture.GetRowBytes()));
        // Clamping keeps filtering at the logo's border from taking in texels of the opposite
        // edge.
        texture->GetSettings().m_WrapMode = 1;
        texture->ApplySettings();
        texture->UploadTexture();
        return texture;
    }

    SplashWorld m_World;

private:
    ScriptMapper* m_Mapper = nullptr;
};
}  // namespace splash_screen_gles_tests
using namespace splash_screen_gles_tests;

TEST_F(SplashScreenGLES, TheEngineLogoFrameMatchesItsGoldenPicture)
{
    if (device == nullptr)
        return;
    SplashScreenSettings& splash = m_World.Splash();
    splash.m_SplashScreenBackgroundColor = Ombra::kSplashDarkLogoColor;
    splash.m_SplashScreenLogoStyle = 1;
    // Without an animation the logo keeps its fitted size, so the time of the frame affects only
    // its opacity.
    splash.m_SplashScreenAnimation = 0;
    g_SplashNow = 0.0;
    Ombra::SplashScreen::Begin();
    // The engine logo alone runs for 2 s with fades of 0.8 s at both ends, so at 1 s it is fully
    // opaque.
    g_SplashNow = 1.0;
    Image frame(1, 1, kTexFormatRGBA32);
    // Magenta is neither the background's colour nor the logo's, so a pixel the splash left
    // uncovered would differ plainly from the golden picture.
    DrawOffscreen(
        ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), [] { Ombra::SplashScreen::Draw(true); }, frame);
    png_file_test_support::ExpectMatchesGoldenPNG(frame, "Data/SplashEngineLogoGolden.png");
}
