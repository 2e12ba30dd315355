// The internal calls of OmbraEngine.Camera as the managed Camera reaches
// them: the enumeration of the registered cameras with its refusal of a
// short array, settings through their calls, and the ray through a screen
// point.

#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/InternalCallNames.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace camera_bindings_tests
{
using Managed = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

std::int32_t GetAllCameras(ManagedArray cameras)
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedArray), "OmbraEngine.Camera::GetAllCameras(OmbraEngine.Camera[])");
    return call(cameras);
}
ManagedArray get_allCameras()
{
    OMBRA_INTERNAL_CALL(ManagedArray(), "OmbraEngine.Camera::get_allCameras()");
    return call();
}
std::int32_t get_allCamerasCount()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.Camera::get_allCamerasCount()");
    return call();
}
void set_depth(Managed camera, float depth)
{
    OMBRA_INTERNAL_CALL(void(Managed, float), "OmbraEngine.Camera::set_depth(System.Single)");
    call(camera, depth);
}
void ScreenPointToRay(Managed camera, OmbraEngine::Vector3* position, OmbraEngine::Ray* ray)
{
    OMBRA_INTERNAL_CALL(void(Managed, OmbraEngine::Vector3*, OmbraEngine::Ray*),
                        "OmbraEngine.Camera::INTERNAL_CALL_ScreenPointToRay(OmbraEngine.Camera,OmbraEngine.Vector3&,"
                        "OmbraEngine.Ray&)");
    call(camera, position, ray);
}

class CameraBindings : public mesh_test_support::MeshFixtureBase
{
protected:
    CameraBindings() : MeshFixtureBase(StartupStep::ScriptingRuntime) {}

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
    static Camera& MakeCamera(const char* name, float depth)
    {
        static const char* const kComponents[] = {"Transform", "Camera", nullptr};
        GameObject* gameObject = CreateGameObjectWithHideFlags(name, true, 0, kComponents);
        Camera& camera = *gameObject->QueryComponent<Camera>();
        camera.SetDepth(depth);
        return camera;
    }
    static ManagedArray NewCameraArray(int length)
    {
        return ScriptingArrayNewOf(GetCoreScriptingClasses().camera, size_t(length));
    }

private:
    bool m_OwnsRegistry = false;
};

TEST_F(CameraBindings, EnumerationFillsInListOrderAndRefusesAShortArray)
{
    Camera& later = MakeCamera("Later", 1.0f);
    Camera& first = MakeCamera("First", 0.0f);
    EXPECT_EQ(get_allCamerasCount(), 2);

    ManagedArray all = get_allCameras();
    ASSERT_EQ(ScriptingArrayCount(all), 2u);
    EXPECT_EQ(ScriptingArrayGetObject(all, 0), GetScriptingWrapper(&first));
    EXPECT_EQ(ScriptingArrayGetObject(all, 1), GetScriptingWrapper(&later));

    ManagedArray longer = NewCameraArray(3);
    ScriptingArraySetObject(longer, 2, GetScriptingWrapper(&first));
    EXPECT_EQ(GetAllCameras(longer), 2);
    EXPECT_EQ(ScriptingArrayGetObject(longer, 1), GetScriptingWrapper(&later));
    EXPECT_EQ(ScriptingArrayGetObject(longer, 2), nullptr) << "entries behind the cameras are cleared";

    try
    {
        GetAllCameras(NewCameraArray(1));
        ADD_FAILURE() << "a short array is refused";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_EQ(e.GetException()->get_Message()->ToUtf8(),
                  "Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                  "Camera.allCamerasCount to get the needed size.");
    }
}

TEST_F(CameraBindings, SettingsAndTheScreenRay)
{
    Camera& a = MakeCamera("A", 0.0f);
    Camera& b = MakeCamera("B", 1.0f);
    set_depth(GetScriptingWrapper(&a), 5.0f);
    EXPECT_FLOAT_EQ(a.GetDepth(), 5.0f);
    EXPECT_EQ(PPtr<Camera>(GetCameraRegistry()->GetOnscreenCameras()[0]).Resolve(), &b)
        << "the registry sees the new depth";

    OmbraEngine::Vector3 centre(100.0f, 50.0f, 0.0f);
    OmbraEngine::Ray ray;
    ScreenPointToRay(GetScriptingWrapper(&a), &centre, &ray);
    EXPECT_NEAR(ray.direction.z, 1.0f, 1e-4f);
    EXPECT_NEAR(ray.origin.z, 0.3f, 1e-3f);
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([] { set_depth(nullptr, 1.0f); }));
}

TEST_F(CameraBindings, TheCameraFamilyRegistersEveryNameButThePhysicsRaycasts)
{
    size_t count = 0;
    const char* const* names = GetInternalCallNames(count);
    int cameraNames = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = names[i];
        if (name.rfind("OmbraEngine.Camera::", 0) != 0 || name.find("Raycast") != std::string::npos)
            continue;
        ++cameraNames;
        EXPECT_NE(quarn::ScriptingLookupInternalCall(names[i]), nullptr) << name;
    }
    EXPECT_GT(cameraNames, 0);
}
}  // namespace camera_bindings_tests
