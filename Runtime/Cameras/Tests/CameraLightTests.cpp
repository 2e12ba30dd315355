// A camera's cull takes the lights in front of it into its visible lights.

#include <gtest/gtest.h>

#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Tests/CameraRenderTestSupport.h"

namespace camera_light_tests
{
using CameraLights = camera_render_test::CameraRenderTest;

TEST_F(CameraLights, ACullWithLightingListsTheLightsInView)
{
    Camera& camera = MakeCamera();
    // The camera looks along +z from z = 5, so the light at z = 15 is 10 units ahead and the one
    // at z = -15 is 20 units behind.
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 0, 5));
    auto makeLight = [](Vector3f position) -> Light& {
        GameObject& gameObject = MakeGameObject("Lamp");
        gameObject.QueryTransform()->SetPosition(position);
        Light& light = Add<Light>(gameObject);
        light.SetLightType(kLightPoint);
        light.SetRange(2.0f);
        return light;
    };
    Light& ahead = makeLight(Vector3f(0, 0, 15));
    makeLight(Vector3f(0, 0, -15));  // behind the camera

    CullResults results;
    camera.Cull(results);
    ASSERT_TRUE(results.isCulled);
    // The range of 2 matters: the rear light reaches only to z = -13, still well behind the
    // camera, so its volume can't touch the view.
    ASSERT_EQ(results.visibleLights.size(), 1u);
    const VisibleLight& light = results.visibleLights[0];
    // A visible light refers to the light's shared data, not to the Light component.
    EXPECT_EQ(light.light, &ahead.GetSharedData());
    EXPECT_TRUE(light.visible);
    // The light sits on the view axis, so the middle of its screen rectangle, x plus half the
    // width, is 0.5.
    EXPECT_NEAR(light.screenRects[0].x + light.screenRects[0].width * 0.5f, 0.5f, 1e-4f) << "straight ahead";
}
}  // namespace camera_light_tests
