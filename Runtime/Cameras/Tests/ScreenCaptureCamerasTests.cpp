// The cameras' and textures' part of a super-sampled screen capture: each
// pass moves every camera by its sub-pixel step (perspective through the
// projection's z column, orthographic through its translation), and
// afterwards projections, viewports, mip biases and the anisotropic limits
// are what they were.

#include <gtest/gtest.h>

#include "Runtime/Cameras/Scene/RendererSceneHooks.h"
#include "Runtime/Cameras/Tests/CameraFixture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureSettings.h"

namespace screen_capture_cameras_tests
{
using camera_fixture::CameraFixture;

class ScreenCaptureCameras : public CameraFixture
{
protected:
    // Compares without a tolerance, because a restored matrix has to hold the very values it had
    // before the capture.
    static bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
    {
        for (int i = 0; i < 16; ++i)
            if (a.m_Data[i] != b.m_Data[i])
                return false;
        return true;
    }

    static Texture2D* MakeTexture(bool mipmaps)
    {
        auto* texture = static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        texture->InitTexture(8, 8, kTexFormatRGBA32, mipmaps ? uint32_t(kTexInitMipMaps) : 0u);
        return texture;
    }

    CamerasPlayerRenderingHooks hooks;
};

TEST_F(ScreenCaptureCameras, PassesOffsetEveryCameraAndTheEndPutsEverythingBack)
{
    Camera& perspective = MakeCamera("Perspective");
    TargetSurface(perspective, 100, 50);
    Camera& orthographic = MakeCamera("Orthographic", 1.0f);
    orthographic.SetOrthographic(true);
    orthographic.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    // Element 0 is set to 0.5 so the passes can be seen to leave the scale alone while they shift
    // elements 12 and 13.
    Matrix4x4f custom;
    custom.m_Data[0] = 0.5f;
    orthographic.SetProjectionMatrix(custom);  // a script's own projection

    Texture2D* mipmapped = MakeTexture(true);
    mipmapped->GetSettings().m_MipBias = 0.25f;
    Texture2D* plain = MakeTexture(false);
    // Neither limit is the 16 that the capture sets for both, so the checks at the end can tell
    // restored limits from leftover ones.
    SetAnisoLimits(2, 9);

    // Copied before the capture starts: the passes change the live matrices, and each pass is
    // measured from these starting values, so offsets must not add up from one pass to the next.
    const Matrix4x4f perspectiveBefore = perspective.GetProjectionMatrix();
    const Rectf perspectivePixels = perspective.GetScreenViewportRect();
    const Rectf orthographicPixels = orthographic.GetScreenViewportRect();
    ASSERT_GT(orthographicPixels.width, 0.0f);

    hooks.BeginSuperSampledCapture(4);
    EXPECT_FLOAT_EQ(mipmapped->GetSettings().m_MipBias, 0.25f - 3.0f) << "1 + log2(4) levels sharper";
    EXPECT_FLOAT_EQ(plain->GetSettings().m_MipBias, 0.0f) << "no mipmaps: unchanged";
    int minAniso = 0, maxAniso = 0;
    GetAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(minAniso, 16);
    EXPECT_EQ(maxAniso, 16);

    struct Pass
    {
        int column, row;
    };
    for (const Pass pass : {Pass{0, 0}, Pass{3, 1}, Pass{2, 3}})
    {
        SCOPED_TRACE(testing::Message() << pass.column << "," << pass.row);
        hooks.OffsetCamerasForCapturePass(pass.column, pass.row, 4);
        // Clip space is 2 units wide, so dividing by half the width turns pixels into clip units.
        // Column 3 of 4 is 3/4 - 0.5 = 0.25 pixel, which for a rect 100 pixels wide gives 0.25 /
        // 50 = 0.005; column 0 gives half a pixel the other way.
        const float dxP = (pass.column / 4.0f - 0.5f) / (perspectivePixels.width / 2);
        const float dyP = (pass.row / 4.0f - 0.5f) / (perspectivePixels.height / 2);
        const Matrix4x4f& p = perspective.GetProjectionMatrix();
        // The z column is multiplied by view z and then divided by w = -z, so adding dxP here
        // moves the image by -dxP at every depth. The orthographic case has no such divide and
        // subtracts the step from its translation to move the same way.
        EXPECT_FLOAT_EQ(p.m_Data[8], perspectiveBefore.m_Data[8] + dxP);
        EXPECT_FLOAT_EQ(p.m_Data[9], perspectiveBefore.m_Data[9] + dyP);
        EXPECT_EQ(p.m_Data[12], perspectiveBefore.m_Data[12]);

        const float dxO = (pass.column / 4.0f - 0.5f) / (orthographicPixels.width / 2);
        const float dyO = (pass.row / 4.0f - 0.5f) / (orthographicPixels.height / 2);
        const Matrix4x4f& o = orthographic.GetProjectionMatrix();
        EXPECT_FLOAT_EQ(o.m_Data[12], custom.m_Data[12] - dxO) << "from the script's projection";
        EXPECT_FLOAT_EQ(o.m_Data[13], custom.m_Data[13] - dyO);
        EXPECT_EQ(o.m_Data[0], 0.5f);
    }

    hooks.EndSuperSampledCapture();
    EXPECT_TRUE(SameMatrix(perspective.GetProjectionMatrix(), perspectiveBefore));
    // The matrix alone is not enough: the perspective camera must go back to deriving its
    // projection, while the orthographic one keeps the matrix set on it.
    EXPECT_TRUE(perspective.IsImplicitProjectionMatrix());
    EXPECT_TRUE(SameMatrix(orthographic.GetProjectionMatrix(), custom));
    EXPECT_FALSE(orthographic.IsImplicitProjectionMatrix());
    EXPECT_EQ(orthographic.GetNormalizedViewportRect(), Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(mipmapped->GetSettings().m_MipBias, 0.25f);
    GetAnisoLimits(minAniso, maxAniso);
    EXPECT_EQ(minAniso, 2);
    EXPECT_EQ(maxAniso, 9);
    // The limits are not part of the fixture, so the 2 and 9 set above are replaced before the
    // next test runs.
    SetAnisoLimits(1, 16);
}

TEST_F(ScreenCaptureCameras, ACameraOrTextureDestroyedDuringTheCaptureIsSkipped)
{
    Camera& gone = MakeCamera("Gone");
    TargetSurface(gone, 10, 10);
    Camera& kept = MakeCamera("Kept", 1.0f);
    const Matrix4x4f before = kept.GetProjectionMatrix();
    Texture2D* texture = MakeTexture(true);
    hooks.BeginSuperSampledCapture(2);
    // Destroyed between the begin call and the first pass, so both the pass and the end call meet
    // a camera and a texture that were there at the start and are now gone.
    DestroySingleObject(gone.GetGameObjectPtr());
    DestroySingleObject(texture);
    hooks.OffsetCamerasForCapturePass(1, 1, 2);
    hooks.EndSuperSampledCapture();
    EXPECT_TRUE(SameMatrix(kept.GetProjectionMatrix(), before));
}
}  // namespace screen_capture_cameras_tests
