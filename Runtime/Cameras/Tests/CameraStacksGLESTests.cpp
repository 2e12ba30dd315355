// Camera stacks drawn on llvmpipe: a camera renders into a render texture
// through one image filter (an invert pass), then an overlay camera clears
// the right half of the back buffer; both targets are read back. The render
// loop is a stand-in that clears and runs the camera's final filters, as the
// render loops do at the start and the end of a camera's render.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/Cameras/Camera/Blit.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraImageFilters.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Tests/CameraGLESSupport.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace camera_stacks_gles_tests
{
constexpr int kSize = 16;

Material* s_Invert = nullptr;

// The filter: the inverse of the source into the destination.
void InvertFilter(Object&, Object* source, Object* destination)
{
    BlitWithMaterial(GetShaderPassState(), static_cast<RenderTexture*>(source),
                     static_cast<RenderTexture*>(destination), 0, *s_Invert, 0, kBlitSetRenderTarget, -1);
}

// The render loop as far as this test needs it: the camera's clear, then its
// final filters, whose result becomes the camera's target.
class FilterRunningLoops final : public RenderLoopHooks
{
public:
    CameraRenderLoop* CreateRenderLoop(Camera& camera) override { return reinterpret_cast<CameraRenderLoop*>(&camera); }
    void RunCameraRenderLoop(CameraRenderLoop& loop, int, CullResults&, ShadowMapCache*, bool) override
    {
        Camera& camera = reinterpret_cast<Camera&>(loop);
        camera.ClearCamera(false);
        CameraStackState* stack = GetCameraRegistry()->GetCurrentCameraStack();
        if (stack != nullptr)
            camera.SetCurrentTargetTexture(RenderFinalImageFilters(*stack, camera.GetImageFilters().GetFinalFilters()));
    }
};

class CameraStacksGLES : public camera_gles::CameraLoopDeviceTest
{
protected:
    CameraStacksGLES() : CameraLoopDeviceTest(kSize, kSize, m_Loops) {}

    void TearDown() override
    {
        CameraLoopDeviceTest::TearDown();
        s_Invert = nullptr;
    }

    // The colour at a texel of a target (null: the back buffer).
    ColorRGBA32 TexelOf(RenderTexture* texture, int x, int y)
    {
        Image image(kSize, kSize, kTexFormatRGBA32);
        ReadBack(texture, kSize, kSize, image);
        const std::uint8_t* texel = image.GetRowPtr(y) + x * 4;
        return ColorRGBA32(texel[0], texel[1], texel[2], texel[3]);
    }

private:
    FilterRunningLoops m_Loops;
};

TEST_F(CameraStacksGLES, AFilteredCameraIntoATextureAndAnOverlayCameraToTheScreen)
{
    if (device == nullptr)
        return;
    LoadShader("Shaders/BlitCopy.shader");
    std::ifstream file("Data/InvertFilter.shader");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << "Data/InvertFilter.shader (tests run in their Tests folder)";
    s_Invert = Material::CreateMaterial(LoadShader("InvertFilter.shader", text), 0);

    auto* target = Make<RenderTexture>();
    target->AwakeFromLoad(kAwakeCreatedFromCode);
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    ASSERT_TRUE(target->Create());

    // Red, inverted by its filter into cyan.
    Camera& filtered = MakeCamera("Filtered", 0.0f, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    filtered.SetTargetTexture(target);
    filtered.GetImageFilters().AddImageFilter(ImageFilter{filtered.GetInstanceID(), &InvertFilter, false, false});
    // The screen: green everywhere, then blue over its right half.
    Camera& screen = MakeCamera("Screen", 1.0f, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    Camera& overlay = MakeCamera("Overlay", 2.0f, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    overlay.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));

    CameraRegistry& registry = *GetCameraRegistry();
    registry.RenderOffscreenCameras();
    registry.RenderCameras(0);
    (void)screen;

    EXPECT_EQ(ColorRGBA32(0, 255, 255, 255), TexelOf(target, 3, 3));
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), TexelOf(nullptr, 2, 8));
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), TexelOf(nullptr, 13, 8));
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount()) << "the filter's temporary went back";
}
}  // namespace camera_stacks_gles_tests
