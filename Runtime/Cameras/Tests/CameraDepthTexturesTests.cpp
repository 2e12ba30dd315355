/*
 * Drives the preparation and release of a camera's depth textures for different requests,
 * rendering paths, projections and device capabilities. A test makes the camera current, prepares,
 * looks at the textures on the camera, at the soft particles keyword and at the global shader
 * properties, and then releases. Keywords and properties live in a pass state shared by the whole
 * process, and the textures come from a temporary pool whose taken count must return to zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/CameraDepthTextures.h"
#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Tests/CameraTargetFixture.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"

namespace camera_depth_textures_tests
{
// Extends the camera target fixture with a shader pass state, the capability and quality settings
// that make soft particles possible, and a depth-normals shader in the graphics settings.
class DepthTextures : public camera_target_fixture::CameraTargetFixture
{
protected:
    void SetUp() override
    {
        CameraTargetFixture::SetUp();
        // Remembers whether the pass state was made here, so that TearDown does not destroy one
        // that existed before the test.
        m_OwnsPassState = GetShaderPassStatePtr() == nullptr;
        if (m_OwnsPassState)
            CreateShaderPassState();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportsRenderingPath3 = true;
        // Allowed at the quality level for every test, so whether the keyword ends up on depends
        // on the camera and the device.
        quality->m_QualitySettings[std::size_t(quality->GetCurrentIndex())].softParticles = true;
        Shader* depthNormals =
            static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        settings->m_DepthNormals.m_Mode = 1;
        // The settings refer to the shader by instance ID, so the object has to be registered
        // before the entry is of use.
        settings->m_DepthNormals.m_Shader.instanceID = depthNormals->GetInstanceID();
    }
    void TearDown() override
    {
        // Goes before the base fixture is torn down, the reverse of the order in SetUp.
        if (m_OwnsPassState)
            DestroyShaderPassState();
        CameraTargetFixture::TearDown();
    }

    // The camera renders now, as the registry makes it current.
    Camera& RenderingCamera(std::uint32_t depthMode, int path = 1, bool orthographic = false)
    {
        // The camera is made current after its mode, path and projection are set, so preparation
        // sees the finished configuration.
        Camera& camera = MakeCamera();
        camera.SetDepthTextureMode(depthMode);
        camera.SetRenderingPath(path);
        camera.SetOrthographic(orthographic);
        Registry().SetCurrentCamera(&camera);
        return camera;
    }
    static bool SoftParticlesOn() { return GetShaderPassState().keywords.IsEnabled(kKeywordSoftParticlesOn); }
    std::vector<std::string> Clears()
    {
        // Taking the trace also consumes it, so a second call reports only the clears made since
        // the first.
        std::vector<std::string> clears;
        for (const std::string& line : TakeTrace())
            if (line.rfind("Clear(", 0) == 0)
                clears.push_back(line);
        return clears;
    }

    CullResults results;
    SharedRendererScene scene;

private:
    bool m_OwnsPassState = false;
};

TEST_F(DepthTextures, WhichTexturesACameraGetsAndWhetherSoftParticlesAreOn)
{
    struct Case
    {
        const char* name;
        std::uint32_t mode;
        int path;
        bool orthographic;
        bool nativeDepth;
        bool depth;
        bool depthNormals;
        bool softParticles;
    };
    // Three rules show in the rows. An orthographic camera gets its depth texture but no soft
    // particles. Path 3 gets a depth texture even without a request when depth cannot be read
    // directly. When it can, path 3 gets neither texture, even if asked for one, yet soft
    // particles stay on.
    const Case cases[] = {
        {"forward without a request", 0, 1, false, false, false, false, false},
        {"forward asking for depth", kCameraDepthTexture, 1, false, false, true, false, true},
        {"forward asking for both", kCameraDepthTexture | kCameraDepthNormalsTexture, 1, false, false, true, true,
         true},
        {"orthographic asking for depth", kCameraDepthTexture, 1, true, false, true, false, false},
        {"deferred without direct depth reads", 0, 3, false, false, true, false, true},
        {"deferred reading depth directly", kCameraDepthTexture, 3, false, true, false, false, true},
        {"deferred asking for depth-normals", kCameraDepthNormalsTexture, 3, false, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        // Set before preparing, since this capability decides between the last three rows.
        GetGraphicsCaps().hasNativeDepthTexture = c.nativeDepth;
        Camera& camera = RenderingCamera(c.mode, c.path, c.orthographic);
        PrepareDepthTextures(camera, results, scene);
        EXPECT_EQ(c.depth, camera.GetDepthTexture() != nullptr) << c.name;
        EXPECT_EQ(c.depthNormals, camera.GetDepthNormalsTexture() != nullptr) << c.name;
        EXPECT_EQ(c.softParticles, SoftParticlesOn()) << c.name;
        ReleaseDepthTextures(camera);
        // Checked in each case, so a texture left behind is blamed on the case that took it.
        EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount()) << c.name;
    }
}

TEST_F(DepthTextures, TexturesAreNamedClearedAndPublished)
{
    Camera& camera = RenderingCamera(kCameraDepthTexture | kCameraDepthNormalsTexture);
    // Throws away what was traced while the camera was set up, so that the comparison below sees
    // only the clears made by the preparation.
    TakeTrace();
    PrepareDepthTextures(camera, results, scene);
    ASSERT_NE(nullptr, camera.GetDepthTexture());
    ASSERT_NE(nullptr, camera.GetDepthNormalsTexture());
    EXPECT_STREQ("Camera DepthTexture", camera.GetDepthTexture()->GetName());
    EXPECT_STREQ("Camera DepthNormalsTexture", camera.GetDepthNormalsTexture()->GetName());
    EXPECT_EQ(int(RenderTextureFormat::Depth), camera.GetDepthTexture()->GetColorFormat());
    EXPECT_EQ(320, camera.GetDepthTexture()->GetDataWidth());
    // Exact equality also fixes the number of clears at two and their order; an extra clear would
    // fail here.
    EXPECT_EQ((std::vector<std::string>{"Clear(7, (1 1 1 1), 1, 0)", "Clear(7, (0.5 0.5 1 1), 1, 0)"}), Clears());
    const ShaderPropertySheet& globals = GetShaderPassState().properties;
    // An index of -1 means the property was not found, so anything else shows that the texture was
    // published to the global properties.
    EXPECT_NE(-1, globals.FindPropertyIndex(g_CameraModuleNames.lastCameraDepthTexture.index, kShaderPropertyTexture));
    EXPECT_NE(-1,
              globals.FindPropertyIndex(g_CameraModuleNames.cameraDepthNormalsTexture.index, kShaderPropertyTexture));
    ReleaseDepthTextures(camera);
}

TEST_F(DepthTextures, EachRenderTakesAndReturnsItsOwnTexture)
{
    Camera& camera = RenderingCamera(kCameraDepthTexture);
    PrepareDepthTextures(camera, results, scene);
    // One texture is out after the first preparation. If the second preparation dropped the old
    // texture without returning it, the count would rise to 2.
    EXPECT_EQ(1u, GetTempRenderTexturePool()->GetTakenCount());
    // A second render before the clean-up gives the first texture back.
    PrepareDepthTextures(camera, results, scene);
    EXPECT_EQ(1u, GetTempRenderTexturePool()->GetTakenCount());
    ReleaseDepthTextures(camera);
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount());
    EXPECT_EQ(nullptr, camera.GetDepthTexture());
    // Preparing again after a release shows that releasing leaves the camera fit for its next
    // render.
    PrepareDepthTextures(camera, results, scene);
    EXPECT_EQ(1u, GetTempRenderTexturePool()->GetTakenCount());
    ReleaseDepthTextures(camera);
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount());
}
}  // namespace camera_depth_textures_tests
