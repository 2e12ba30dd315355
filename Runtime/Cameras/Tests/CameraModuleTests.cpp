/*
 * Checks the camera module's interned property names, its list of cameras and the projection that
 * maps pixels to the screen. The names and the list are module-wide state used without a fixture,
 * so the list test has to take out what it adds. The projection test reads the matrices back from
 * a recording device, which must exist before the screen manager and outlive it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/Cameras/Camera/ScreenPixelProjection.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"

namespace camera_module_tests
{
TEST(CameraModule, InternsItsNamesInOrderWithASecondMainTexHandle)
{
    InitializeFastPropertyNames();
    // Reads the struct as an array, which holds only while cameraDepthTexture is its first member
    // and all its members are FastPropertyName. The count from sizeof then makes a newly added
    // name fail the size check.
    const FastPropertyName* names = &g_CameraModuleNames.cameraDepthTexture;
    const int count = sizeof(CameraModuleNames) / sizeof(FastPropertyName);
    const char* const expected[] = {"_CameraDepthTexture",
                                    "_CameraDepthNormalsTexture",
                                    "_LastCameraDepthTexture",
                                    "_LastCameraDepthNormalsTexture",
                                    "_Reflection",
                                    "_MainTex",
                                    "_Texel",
                                    "_Level",
                                    "_Scale",
                                    "_Radius",
                                    "_TexA",
                                    "_TexB",
                                    "_value",
                                    "_MainTex",
                                    "_CameraDepthTexture_ST",
                                    "_CameraDepthNormalsTexture_ST",
                                    "_LastCameraDepthTexture_ST",
                                    "_LastCameraDepthNormalsTexture_ST"};
    // An assertion rather than an expectation, because the loop below would index past the end of
    // expected if the struct had grown.
    ASSERT_EQ(std::size(expected), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ASSERT_TRUE(names[i].IsValid()) << expected[i];
        EXPECT_STREQ(expected[i], names[i].GetName()) << i;
    }
    // "_MainTex" is interned twice, at indices 5 and 13, and both handles must compare equal.
    EXPECT_EQ(g_CameraModuleNames.mainTex, g_CameraModuleNames.blitMainTex);
}

TEST(CameraModule, CameraListKeepsConstructionOrderAndForgetsDestroyedCameras)
{
    // Made-up addresses are enough because the list only stores and compares the pointers; nothing
    // here may dereference them.
    Camera* const first = reinterpret_cast<Camera*>(0x10);
    Camera* const second = reinterpret_cast<Camera*>(0x20);
    AddToCameraList(first);
    AddToCameraList(second);
    // Removing a camera that was never added leaves the list as it is.
    RemoveFromCameraList(reinterpret_cast<Camera*>(0x30));
    EXPECT_EQ((std::vector<Camera*>{first, second}),
              std::vector<Camera*>(GetCameraList().begin(), GetCameraList().end()));
    RemoveFromCameraList(first);
    RemoveFromCameraList(second);
    EXPECT_TRUE(GetCameraList().empty());
}

class ScreenProjection : public RecordingDeviceFixture
{
protected:
    void SetUp() override
    {
        RecordingDeviceFixture::SetUp();
        CreateScreenManager();
    }
    void TearDown() override
    {
        DestroyScreenManager();
        RecordingDeviceFixture::TearDown();
    }
};

TEST_F(ScreenProjection, CoversTheScreenInPixels)
{
    GetScreenManagerIPhone().SetScreenSize(1024, 768);
    SetScreenPixelProjection();
    EXPECT_EQ((RectInt{0, 0, 1024, 768}), m_Device.GetViewport());
    const Matrix4x4f viewProjection = m_Device.GetProjectionMatrix() * m_Device.GetViewMatrix();
    // Pixel (0, 0) must land on clip position (-1, -1) and pixel (1024, 768) on (1, 1), so one
    // unit in x is 2/1024 of clip space.
    const Vector4f low = viewProjection.MultiplyVector4(Vector4f(0, 0, 0, 1));
    const Vector4f high = viewProjection.MultiplyVector4(Vector4f(1024, 768, 0, 1));
    EXPECT_FLOAT_EQ(-1.0f, low.x);
    EXPECT_FLOAT_EQ(-1.0f, low.y);
    EXPECT_FLOAT_EQ(1.0f, high.x);
    EXPECT_FLOAT_EQ(1.0f, high.y);
}
}  // namespace camera_module_tests
