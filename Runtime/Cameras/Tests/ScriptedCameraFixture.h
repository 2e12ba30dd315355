#pragma once
// A fixture for what scripts reach on cameras and their components: the
// managed runtime and the engine's script manager running, the camera
// registry, a 200 × 100 back buffer, and cameras made as game objects.
// Everything made is destroyed at the end of each test.

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"

namespace camera_test
{
class ScriptedCameraFixture : public mesh_test_support::MeshFixtureBase
{
protected:
    ScriptedCameraFixture() : MeshFixtureBase(StartupStep::ScriptingRuntime) {}

    void SetUp() override
    {
        MeshFixtureBase::SetUp();
        mesh_test_support::AwakeEngineScriptManager();
        m_OwnsRegistry = GetCameraRegistry() == nullptr;
        if (m_OwnsRegistry)
            CreateCameraRegistry();
        m_Device.SetBackBufferSize(200, 100);
    }
    void TearDown() override
    {
        object_test_support::DestroyEveryLiveObject();
        if (m_OwnsRegistry)
            DestroyCameraRegistry();
        MeshFixtureBase::TearDown();
        ReleaseScriptingClassTables();
    }

    // A game object with a Transform, a Camera and the further components named.
    static GameObject& MakeCameraObject(const char* name, const char* extra = nullptr)
    {
        const char* const components[] = {"Transform", "Camera", extra, nullptr};
        return *CreateGameObjectWithHideFlags(name, true, 0, components);
    }
    static Camera& MakeCamera(const char* name, float depth)
    {
        Camera& camera = *MakeCameraObject(name).QueryComponent<Camera>();
        camera.SetDepth(depth);
        return camera;
    }

private:
    bool m_OwnsRegistry = false;
};
}  // namespace camera_test
