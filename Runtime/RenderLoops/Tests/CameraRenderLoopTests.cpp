// The camera's render-loop object and its context: who holds the visible
// renderers and for how long, and the dispatch the installed hooks run for a
// camera render.

#include <gtest/gtest.h>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/RenderLoops/Common/CameraRenderLoop.h"
#include "Runtime/RenderLoops/Common/RenderLoopsHooks.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTestSupport.h"

namespace camera_render_loop_tests
{
using namespace render_loop_test;

class CameraRenderLoopTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        camera = Make<Camera>();
    }

    Camera* camera = nullptr;
};

// The context holds one reference of the visible list; a loop object that
// still reads the context keeps both alive after the camera's render ended.
TEST_F(CameraRenderLoopTest, TheContextKeepsTheVisibleRenderersUntilItsLastHolderLetsGo)
{
    CameraRenderLoop loop(*camera);
    auto* scene = OMBRA_NEW(SharedRendererScene, kMemTempJobAlloc)();
    RenderLoopContext* context = BeginCameraRenderLoop(*camera, *scene, loop);
    ASSERT_EQ(loop.GetContext(), context);
    EXPECT_EQ(context->camera, camera);
    EXPECT_EQ(context->owner, &loop);
    EXPECT_EQ(scene->GetRefCount(), 2);
    ReleaseSharedObject(scene, kMemTempJobAlloc);  // the camera's results let go

    context->AddRef();  // a loop object of the render
    EndCameraRenderLoop(loop);
    EXPECT_EQ(loop.GetContext(), nullptr);
    EXPECT_EQ(context->GetRefCount(), 1);
    EXPECT_EQ(scene->GetRefCount(), 1);
    ReleaseSharedObject(context, kMemTempJobAlloc);  // frees the context and the scene
    EndCameraRenderLoop(loop);                       // nothing left to end
}

TEST_F(CameraRenderLoopTest, ANewRenderReleasesTheContextTheLoopStillHolds)
{
    CameraRenderLoop loop(*camera);
    auto* scene = OMBRA_NEW(SharedRendererScene, kMemTempJobAlloc)();
    BeginCameraRenderLoop(*camera, *scene, loop);
    BeginCameraRenderLoop(*camera, *scene, loop);
    EXPECT_EQ(scene->GetRefCount(), 2);
    EndCameraRenderLoop(loop);
    EXPECT_EQ(scene->GetRefCount(), 1);
    ReleaseSharedObject(scene, kMemTempJobAlloc);
}

// Through the installed hooks: the render begins a context over the results'
// scene, keeps the device's render-state flag and ends at the clean-up.
TEST_F(CameraRenderLoopTest, TheHooksRunARenderFromBeginToEnd)
{
    RenderLoopsHooks& hooks = GetRenderLoopsHooks();
    CameraRenderLoop* loop = hooks.CreateRenderLoop(*camera);
    ASSERT_NE(loop, nullptr);
    CullResults results;
    traced.SetRenderStateFlag(true);
    hooks.RunCameraRenderLoop(*loop, 1, results, nullptr, false);
    ASSERT_NE(loop->GetContext(), nullptr);
    EXPECT_EQ(loop->GetContext()->visibleList, results.sharedScene);
    EXPECT_TRUE(loop->GetContext()->opaqueItems.empty());
    EXPECT_TRUE(traced.GetRenderStateFlag());
    hooks.CleanupRenderLoop(*loop);
    EXPECT_EQ(loop->GetContext(), nullptr);
    hooks.DestroyRenderLoop(loop);
}
}  // namespace camera_render_loop_tests
