// What a camera's render leaves behind: its shadow-map cache (the first map
// of a light wins, clearing gives every texture back to the pool once) is
// empty, and the grab textures of its render are back in the pool.
#include <gtest/gtest.h>

#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Lighting/ShadowMapCache.h"
#include "Runtime/Cameras/Tests/CameraRenderTestSupport.h"
#include "Runtime/ShadersMaterials/ShaderLab/GrabPass.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace
{
using camera_render_test::CameraRenderTest;

// Adds the texture objects and render-texture capabilities that the temporary pool needs to the
// camera render fixture. On teardown the pool is emptied first, while the base fixture is still
// up, and the texture objects go last, after the base has destroyed the live objects.
class CameraRenderCleanupTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        InstallTextureObjects();
        render_texture_test_support::AllowRenderTextures(GetGraphicsCaps());
    }
    void TearDown() override
    {
        GetTempRenderTexturePool()->ReleaseAll();
        CameraRenderTest::TearDown();
        RemoveTextureObjects();
    }

    // The map counts as taken in the pool until somebody releases it, which is what the taken
    // counts in these tests measure.
    static RenderTexture* TakeShadowMap()
    {
        return GetTempRenderTexturePool()->GetTempBuffer(64, 64, 2, 0, 0, kRTReadWriteDefault, 1);
    }
    static CachedShadowMap Record(std::uint32_t light, RenderTexture* map, std::int32_t setup)
    {
        CachedShadowMap record;
        record.lightKey = light;
        record.shadowMap = map;
        record.setupValue0 = setup;
        return record;
    }
};

TEST_F(CameraRenderCleanupTest, TheFirstRecordOfALightIsKept)
{
    ShadowMapCache cache;
    RenderTexture* first = TakeShadowMap();
    RenderTexture* second = TakeShadowMap();
    cache.Insert(Record(7, first, 1), 7);
    // Same light key as before, so this record is dropped: Find still returns the first map with
    // setup value 1, and the count stays 1.
    cache.Insert(Record(7, second, 2), 7);

    const CachedShadowMap* found = cache.Find(7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->shadowMap, first);
    EXPECT_EQ(found->setupValue0, 1);
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_EQ(cache.Find(8), nullptr);
    // The cache never took over the refused map, so the test has to release it itself; Clear
    // returns only the first one.
    GetTempRenderTexturePool()->ReleaseTempBuffer(second);
    cache.Clear();
}

TEST_F(CameraRenderCleanupTest, ClearGivesEveryMapBackOnceAndSkipsRecordsWithout)
{
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    ShadowMapCache cache;
    cache.Clear();  // empty: nothing happens
    cache.Insert(Record(1, TakeShadowMap(), 0), 1);
    cache.Insert(Record(2, TakeShadowMap(), 0), 2);
    // A record without a map is allowed. It takes nothing from the pool, hence two taken textures
    // for three records.
    cache.Insert(Record(3, nullptr, 0), 3);
    ASSERT_EQ(pool.GetTakenCount(), 2u);

    // The capture starts after the inserts, so any message in it comes from Clear.
    ReportCapture reports;
    cache.Clear();
    EXPECT_TRUE(cache.IsEmpty());
    EXPECT_EQ(pool.GetTakenCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), 2u);
    // A release of a texture the pool does not hold would have reported.
    EXPECT_TRUE(reports.Messages().empty());
}

TEST_F(CameraRenderCleanupTest, ACameraRenderEndsWithAnEmptyCache)
{
    Camera& camera = MakeCamera("Lit");
    ShadowMapCache* seen = nullptr;
    // Inserts a map during the render and leaves it there, so it is up to the camera's render to
    // empty the cache afterwards.
    loop.onRun = [&](Camera&, ShadowMapCache* cache) {
        seen = cache;
        cache->Insert(Record(5, TakeShadowMap(), 0), 5);
    };
    CullAndRender(camera);

    // The loop is handed the camera's own cache, so the checks below look at the same object the
    // map went into.
    EXPECT_EQ(seen, &camera.GetShadowMapCache());
    EXPECT_TRUE(camera.GetShadowMapCache().IsEmpty());
    EXPECT_EQ(GetTempRenderTexturePool()->GetTakenCount(), 0u);
}
TEST_F(CameraRenderCleanupTest, ACameraRenderGivesItsGrabTexturesBack)
{
    Camera& camera = MakeCamera("Grabbing");
    RenderTexture* grabbed = nullptr;
    loop.onRun = [&](Camera&, ShadowMapCache*) {
        // A blit of the loop grabs the screen for the current camera.
        GrabPass::ApplyImmediately(-1, GetShaderPassState());
        grabbed = GetDefaultGrabTexture();
    };
    {
        // The grab works for the current camera, so the camera has to be made current around the
        // render; the scope ends before the checks.
        SingleCameraStackScope current(camera);
        CullAndRender(camera);
    }

    // The pointer is only compared with null, to show that a grab took place; its texture has gone
    // back to the pool by now and must not be used.
    EXPECT_NE(grabbed, nullptr);
    EXPECT_EQ(GetDefaultGrabTexture(), nullptr);
    EXPECT_EQ(GetTempRenderTexturePool()->GetTakenCount(), 0u);
}
}  // namespace
