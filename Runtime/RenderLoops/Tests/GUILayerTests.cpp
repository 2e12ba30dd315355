// The GUI layer as scripts reach it: its hit test through the internal call,
// with a null or destroyed receiver, inside and outside its camera's
// viewport.

#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/Cameras/Tests/ScriptedCameraFixture.h"
#include "Runtime/RenderLoops/GUILayer.h"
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

using GUILayerTest = camera_test::ScriptedCameraFixture;

TEST_F(GUILayerTest, NothingIsEverUnderThePointAndABadReceiverRaises)
{
    GUILayer& onCamera = *MakeCameraObject("Layer", "GUILayer").QueryComponent<GUILayer>();
    const Managed layer = GetScriptingWrapper(&onCamera);
    ASSERT_NE(layer, nullptr);
    for (OmbraEngine::Vector3 point :
         {OmbraEngine::Vector3(100, 50, 0), OmbraEngine::Vector3(200, 50, 0), OmbraEngine::Vector3(-1, 50, 7)})
        EXPECT_EQ(HitTest(layer, &point), nullptr);

    OmbraEngine::Vector3 centre(100, 50, 0);
    EXPECT_EQ(onCamera.HitTest(Vector2f(100, 50)), nullptr);
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { HitTest(nullptr, &centre); }));
    DestroySingleObject(&onCamera);
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { HitTest(layer, &centre); }));
}
}  // namespace gui_layer_tests
