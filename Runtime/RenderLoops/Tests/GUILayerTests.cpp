// The GUI layer as scripts reach it: its hit test through the internal call,
// with a null or destroyed receiver, inside and outside its camera's
// viewport.

#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/RenderLoops/GUILayer.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "ScriptingApi/Math/Vectors.h"

namespace gui_layer_tests
{
using Managed = quarn::Object*;

Managed HitTest(Managed layer, OmbraEngine::Vector3* position)
{
    OMBRA_INTERNAL_CALL(Managed(Managed, OmbraEngine::Vector3*),
                        "OmbraEngine.GUILayer::INTERNAL_CALL_HitTest(OmbraEngine.GUILayer,OmbraEngine.Vector3&)");
    return call(layer, position);
}

class GUILayerTest : public mesh_test_support::MeshFixtureBase
{
protected:
    GUILayerTest() : MeshFixtureBase(StartupStep::ScriptingRuntime) {}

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
    // A GUI layer needs a camera on its game object.
    static GUILayer& MakeLayer(const char* name)
    {
        static const char* const kComponents[] = {"Transform", "Camera", "GUILayer", nullptr};
        return *CreateGameObjectWithHideFlags(name, true, 0, kComponents)->QueryComponent<GUILayer>();
    }

private:
    bool m_OwnsRegistry = false;
};

TEST_F(GUILayerTest, NothingIsEverUnderThePointAndABadReceiverRaises)
{
    GUILayer& onCamera = MakeLayer("Layer");
    const Managed layer = GetScriptingWrapper(&onCamera);
    ASSERT_NE(layer, nullptr);
    for (OmbraEngine::Vector3 point : {OmbraEngine::Vector3(100, 50, 0), OmbraEngine::Vector3(200, 50, 0),
                                       OmbraEngine::Vector3(-1, 50, 7)})
        EXPECT_EQ(HitTest(layer, &point), nullptr);

    OmbraEngine::Vector3 centre(100, 50, 0);
    EXPECT_EQ(onCamera.HitTest(Vector2f(100, 50)), nullptr);
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { HitTest(nullptr, &centre); }));
    DestroySingleObject(&onCamera);
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { HitTest(layer, &centre); }));
}
}  // namespace gui_layer_tests
