// Camera::RenderToCubemap on the recording device: what it refuses, which
// faces it renders and with which path, the temporary it takes and gives
// back, and the camera settings it puts back.
#include <gtest/gtest.h>

#include "Runtime/Cameras/Tests/CameraRenderTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace
{
using camera_render_test::CameraRenderTest;
using camera_render_test::g_Events;

// Each test starts with render textures allowed by the graphics caps and with an empty temporary
// pool. The caps are process-wide and tests change them further, so the whole struct is saved by
// value and put back at the end.
class RenderToCubemapTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        InstallTextureObjects();
        // Saved before AllowRenderTextures changes the caps; saved afterwards, the changed values
        // would leak into later tests.
        m_SavedCaps = GetGraphicsCaps();
        render_texture_test_support::AllowRenderTextures(GetGraphicsCaps());
    }
    void TearDown() override
    {
        // A temporary that RenderToCubemap gave back stays in the pool as a free texture. It is
        // released while the texture objects are still installed, and the next test can then count
        // from an empty pool.
        GetTempRenderTexturePool()->ReleaseAll();
        CameraRenderTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        RemoveTextureObjects();
    }

    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }
    // Only the description is set here and Create is not called, so the camera code receives a
    // render texture that has not been created yet.
    static RenderTexture* MakeRenderTexture(int dimension, int size = 8)
    {
        auto* texture = Make<RenderTexture>();
        texture->AwakeFromLoad(kAwakeCreatedFromCode);
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(dimension);
        return texture;
    }
    static Cubemap* MakeCubemap(int format, bool readable)
    {
        auto* cubemap = Make<Cubemap>();
        cubemap->InitTexture(8, 8, format, 0);
        cubemap->SetReadable(readable);
        return cubemap;
    }
    // The paths the camera's render loop ran, one per face rendered.
    static std::vector<std::string> LoopRuns()
    {
        std::vector<std::string> runs;
        // g_Events also holds other device and camera events, so only those containing "render
        // loop" are kept, in the order they ran.
        for (const std::string& event : g_Events)
            if (event.find("render loop") != std::string::npos)
                runs.push_back(event);
        return runs;
    }

private:
    GraphicsCaps m_SavedCaps;
};

// Each row passes mask 63, all six face bits, so a refusal can only come from the texture and not
// from an empty choice of faces.
TEST_F(RenderToCubemapTest, UnusableTexturesAreRefusedWithTheirMessage)
{
    Camera& camera = MakeCamera("Probe");
    const struct
    {
        const char* name;
        Texture* texture;
        const char* message;
        // True when the error must carry the camera's instance ID. The unreadable cubemap is the
        // one row whose report carries 0 instead.
        bool reportsCamera;
    } cases[] = {
        {"an unreadable cubemap", MakeCubemap(kTexFormatRGBA32, false),
         "Unable to render to cubemap, make sure it's marked as'Readable'", false},
        {"a cubemap in a format that cannot be read back", MakeCubemap(kTexFormatAlpha8, true),
         "Unsupported texture format to render to cubemap - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf",
         true},
        {"a two-dimensional render texture", MakeRenderTexture(kTexDim2D), "Render texture must be a cubemap", true},
        {"a two-dimensional texture", Make<Texture2D>(), "A valid Cubemap texture or render texture must be provided",
         true},
        {"no texture", nullptr, "A valid Cubemap texture or render texture must be provided", true},
    };
    for (const auto& row : cases)
    {
        ReportCapture reports;
        g_Events.clear();
        EXPECT_FALSE(camera.RenderToCubemap(row.texture, 63)) << row.name;
        // An ASSERT, because the checks below index the first message and report.
        ASSERT_EQ(reports.Messages().size(), 1u) << row.name;
        EXPECT_EQ(reports.Messages()[0], row.message) << row.name;
        EXPECT_EQ(reports.Reports()[0].mode, kModeError) << row.name;
        EXPECT_EQ(reports.Reports()[0].instanceID, row.reportsCamera ? camera.GetInstanceID() : 0) << row.name;
        EXPECT_TRUE(LoopRuns().empty()) << row.name;
    }
}

TEST_F(RenderToCubemapTest, NoTemporaryTextureIsAnError)
{
    Camera& camera = MakeCamera("Probe");
    RenderTexture* cube = MakeRenderTexture(kTexDimCUBE);
    // A sample count no texture can have (as a damaged stored texture may
    // hold): the pool refuses the temporary.
    ReportCapture reports;
    RenderTextureDesc desc = cube->GetRenderTextureDesc();
    desc.antiAliasing = 3;
    cube->SetRenderTextureDesc(desc);
    EXPECT_FALSE(camera.RenderToCubemap(cube, 63));
    // The failure is reported once for the whole call, and the empty list of loop runs shows that
    // no face was started without a temporary.
    EXPECT_EQ(reports.Count("Error while rendering to cubemap - failed to get temporary render texture"), 1);
    EXPECT_TRUE(LoopRuns().empty());
}

TEST_F(RenderToCubemapTest, TheMaskChoosesTheFacesAndTheTemporaryGoesBack)
{
    Camera& camera = MakeCamera("Probe");
    RenderTexture* cube = MakeRenderTexture(kTexDimCUBE);
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    const struct
    {
        // One bit per face: 1 << 2 picks a single face, 0x15 is binary 010101 and picks three, and
        // 63 picks all six.
        int mask;
        std::size_t faces;
    } cases[] = {{0, 0}, {1 << 2, 1}, {0x15, 3}, {63, 6}};
    for (const auto& row : cases)
    {
        ReportCapture reports;  // the fixture has no copy shader: the blits report
        g_Events.clear();
        // The pool lives on between rows, so the count is taken anew for each. A row may create
        // one temporary at most, however many faces it renders, and later rows can reuse the free
        // one.
        const int created = pool.GetCreatedCount();
        EXPECT_TRUE(camera.RenderToCubemap(cube, row.mask)) << row.mask;
        EXPECT_EQ(LoopRuns().size(), row.faces) << row.mask;
        EXPECT_EQ(pool.GetTakenCount(), 0u) << row.mask;
        EXPECT_LE(pool.GetCreatedCount(), created + 1) << row.mask;
        // None is taken at this point, so the sum of 1 means exactly one free temporary is waiting
        // in the pool.
        EXPECT_EQ(pool.GetTakenCount() + pool.GetFreeCount(), 1u) << "a mask of 0 still takes the temporary";
        EXPECT_EQ(camera.GetTargetTexture(), nullptr) << row.mask;
    }
}

TEST_F(RenderToCubemapTest, FacesRenderForwardUnlessTheLegacyDeferredPathIsSet)
{
    // Both capabilities are switched on, so that the row for path 2 ends on path 1 by the choice
    // made for cubemaps and not for want of support.
    GetGraphicsCaps().supportsRenderingPath2 = true;
    GetGraphicsCaps().supportsRenderingPath3 = true;
    RenderTexture* cube = MakeRenderTexture(kTexDimCUBE);
    const struct
    {
        // Settings 0, 1 and 2 all run as path 1, while 3 is kept. The camera's own setting must
        // read the same afterwards, even when another path ran.
        int path;
        const char* run;
    } cases[] = {{0, "Probe: render loop path 1"},
                 {1, "Probe: render loop path 1"},
                 {2, "Probe: render loop path 1"},
                 {3, "Probe: render loop path 3"}};
    for (const auto& row : cases)
    {
        Camera& camera = MakeCamera("Probe");
        camera.SetRenderingPath(row.path);
        ReportCapture reports;
        g_Events.clear();
        // Mask 1 is a single face, so exactly one loop run is there to compare.
        ASSERT_TRUE(camera.RenderToCubemap(cube, 1));
        ASSERT_EQ(LoopRuns().size(), 1u) << row.path;
        EXPECT_EQ(LoopRuns()[0], row.run) << row.path;
        EXPECT_EQ(camera.GetRenderingPathSetting(), row.path);
    }
}

TEST_F(RenderToCubemapTest, TheCameraSettingsComeBack)
{
    RenderTexture* cube = MakeRenderTexture(kTexDimCUBE);
    // Run once with an explicit aspect of 1.5 and once with one the camera derives itself, since
    // the two need different ways of putting back.
    for (const bool implicitAspect : {false, true})
    {
        Camera& camera = MakeCamera("Probe");
        camera.SetFov(60.0f);
        if (implicitAspect)
            camera.ResetAspect();
        else
            camera.SetAspect(1.5f);
        const float aspect = camera.GetAspect();
        const Matrix4x4f projection = camera.GetProjectionMatrix();
        float fovDuringRender = 0.0f;
        float aspectDuringRender = 0.0f;
        // Reads the camera from inside the render loop, the one moment at which the temporary cube
        // settings can be seen. Each run overwrites the values, so those of the last face remain.
        loop.onRun = [&](Camera& rendered, ShadowMapCache*) {
            fovDuringRender = rendered.GetFov();
            aspectDuringRender = rendered.GetAspect();
        };
        ReportCapture reports;
        ASSERT_TRUE(camera.RenderToCubemap(cube, 63));
        // A 90 degree view with aspect 1 covers exactly one face of a cube, so six of them meet
        // without gap or overlap.
        EXPECT_EQ(fovDuringRender, 90.0f);
        EXPECT_EQ(aspectDuringRender, 1.0f);
        EXPECT_EQ(camera.GetFov(), 60.0f);
        EXPECT_EQ(camera.GetAspect(), aspect);
        // The value alone is not enough: setting the old number back explicitly would pass the
        // check above, yet the aspect would no longer follow the camera's target.
        EXPECT_EQ(camera.IsImplicitAspect(), implicitAspect);
        // The view matrix set for the faces must not stay as an override, or the camera would stop
        // following its transform.
        EXPECT_TRUE(camera.IsImplicitWorldToCameraMatrix());
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(camera.GetProjectionMatrix()[i], projection[i]) << i;
    }
}
}  // namespace
