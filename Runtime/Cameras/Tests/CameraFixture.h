#pragma once
// What the camera component tests share: the object unit with the renderer
// fixture's device and game objects, the camera registry (as the graphics
// settings' class set-up creates it), cameras made as AddComponent makes
// them, and a fixed-size colour surface to stand in as a target.

#include <gtest/gtest.h>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"

namespace camera_fixture
{
class CameraFixture : public renderer_test_support::RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        m_OwnsRegistry = GetCameraRegistry() == nullptr;
        if (m_OwnsRegistry)
            CreateCameraRegistry();
    }
    void TearDown() override
    {
        object_test_support::DestroyEveryLiveObject();
        if (m_OwnsRegistry)
            DestroyCameraRegistry();
        RendererFixture::TearDown();
    }

    static CameraRegistry& Registry() { return *GetCameraRegistry(); }

    // An active game object with a Transform and a Camera, reset as a new
    // component is (viewport (0, 0, 1, 1)).
    static Camera& MakeCamera(const char* name = "Camera", float depth = 0.0f)
    {
        GameObject& gameObject = MakeGameObject(name);
        Camera& camera = Add<Camera>(gameObject);
        camera.SetDepth(depth);
        return camera;
    }

    // Makes the camera render into a width x height colour surface of no
    // texture (not the back buffer).
    void TargetSurface(Camera& camera, int width, int height)
    {
        m_Surface.width = width;
        m_Surface.height = height;
        m_Surface.colorSurface = 1;
        const RenderSurfaceHandle color(&m_Surface);
        RenderTexture* const owners[1] = {nullptr};
        camera.SetTargetBuffers(1, &color, RenderSurfaceHandle(), owners, nullptr);
    }

private:
    RenderSurfaceBase m_Surface;
    bool m_OwnsRegistry = false;
};
}  // namespace camera_fixture
