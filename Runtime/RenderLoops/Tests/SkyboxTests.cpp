// Skybox drawing over the recording device: the cube and sphere buffers,
// which materials draw on which, the infinite projection and the sun as
// light 0.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/RenderLoops/Common/RenderLoopPropertyIds.h"
#include "Runtime/RenderLoops/Passes/Skybox.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"

namespace skybox_tests
{
using namespace render_loop_test;

class SkyboxTest : public RenderLoopTest
{
protected:
    void TearDown() override
    {
        ReleaseSkyboxBuffers();
        RenderLoopTest::TearDown();
    }

    Material& MaterialWithPasses(int passCount)
    {
        return *Material::CreateMaterial(MakeShader(PassesShader("Sky", passCount)), 0);
    }

    static Camera& MakeCamera()
    {
        static const char* const kTransform[] = {"Transform", nullptr};
        GameObject* gameObject = CreateGameObjectWithHideFlags("Camera", true, 0, kTransform);
        auto& camera = *static_cast<Camera*>(AddComponent(*gameObject, TypeOf<Camera>()));
        camera.SetNear(0.5f);
        camera.SetFar(100.0f);
        return camera;
    }

    // The draws of the skybox, without the buffer addresses.
    std::vector<std::string> Draws()
    {
        std::vector<std::string> draws;
        for (const std::string& line : TraceOf({"DrawBuffers"}))
            draws.push_back(line.substr(line.find("range(")));
        return draws;
    }
};

TEST_F(SkyboxTest, SixPassesDrawTheCubeFacesOtherCountsTheSphere)
{
    Camera& camera = MakeCamera();
    RenderSkybox(&MaterialWithPasses(6), camera);
    // One face per pass, 6 vertices each from 6 * face.
    EXPECT_EQ(Draws(), (std::vector<std::string>{"range(0 0 0 0 0 6 0 0))", "range(0 0 0 0 6 6 0 0))",
                                                 "range(0 0 0 0 12 6 0 0))", "range(0 0 0 0 18 6 0 0))",
                                                 "range(0 0 0 0 24 6 0 0))", "range(0 0 0 0 30 6 0 0))"}));
    // The cube: 36 vertices of 24 bytes.
    const std::vector<std::string> buffers = TraceOf({"CreateBuffer"});
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_NE(buffers[0].find("size=864 stride=24"), std::string::npos) << buffers[0];

    dynamic_array<Vector3f> sphere(kMemTempAlloc);
    BuildSkyboxSpherePositions(sphere);
    const std::string whole = "range(0 0 0 0 0 " + std::to_string(sphere.size()) + " 0 0))";
    traced.ClearLog();
    RenderSkybox(&MaterialWithPasses(5), camera);
    EXPECT_EQ(Draws(), std::vector<std::string>(5, whole));
    // The sphere: 28 bytes a vertex, made once.
    const std::vector<std::string> sphereBuffers = TraceOf({"CreateBuffer"});
    ASSERT_EQ(sphereBuffers.size(), 1u);
    EXPECT_NE(sphereBuffers[0].find("size=" + std::to_string(28 * sphere.size()) + " stride=28"), std::string::npos)
        << sphereBuffers[0];
    traced.ClearLog();
    RenderSkybox(&MaterialWithPasses(7), camera);
    EXPECT_EQ(Draws(), std::vector<std::string>(7, whole));
    traced.ClearLog();
    RenderSkybox(&MaterialWithPasses(1), camera);
    EXPECT_TRUE(TraceOf({"CreateBuffer"}).empty());

    traced.ClearLog();
    RenderSkybox(nullptr, camera);
    EXPECT_TRUE(traced.GetLog().empty());
}

// The buffers are deleted on the device that made them, never on another:
// at once while it is the current one, else at the next release that finds
// it current.
TEST_F(SkyboxTest, BuffersAreReleasedOnlyOnTheirOwnDevice)
{
    Camera& camera = MakeCamera();
    RenderSkybox(&MaterialWithPasses(6), camera);
    RenderSkybox(&MaterialWithPasses(1), camera);
    traced.ClearLog();
    ReleaseSkyboxBuffers();
    EXPECT_EQ(TraceOf({"DeleteBuffer"}).size(), 2u);

    RenderSkybox(&MaterialWithPasses(6), camera);
    PassTracingDevice other{kGfxRendererOpenGLES3x};
    GfxDevice* previous = SetGfxDevice(&other);
    traced.ClearLog();
    ReleaseSkyboxBuffers();
    EXPECT_TRUE(TraceOf({"DeleteBuffer"}).empty());
    EXPECT_TRUE(other.GetLog().empty());
    SetGfxDevice(previous);
    EXPECT_TRUE(TraceOf({"DeleteBuffer"}).empty());

    // Back on its own device, the first cube is deleted by the next release.
    ReleaseSkyboxBuffers();
    EXPECT_EQ(TraceOf({"DeleteBuffer"}).size(), 1u);
    traced.ClearLog();
    ReleaseSkyboxBuffers();
    EXPECT_TRUE(TraceOf({"DeleteBuffer"}).empty()) << "each buffer is deleted once";
    RenderSkybox(&MaterialWithPasses(6), camera);
    EXPECT_EQ(TraceOf({"CreateBuffer"}).size(), 1u);
}

TEST_F(SkyboxTest, SphereOfUnitDirections)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    BuildSkyboxSpherePositions(positions);
    // 512 triangles after the three subdivisions; the two refinements split
    // the ones near the horizon into three each.
    ASSERT_EQ(positions.size() % 3, 0u);
    EXPECT_GT(positions.size(), 512u * 3u);
    for (const Vector3f& p : positions)
        ASSERT_NEAR(Magnitude(p), 1.0f, 1e-5f);
    // Every triangle faces outwards, as the octahedron's do.
    for (std::size_t t = 0; t < positions.size(); t += 3)
    {
        const Vector3f& a = positions[t];
        const Vector3f normal = Cross(positions[t + 1] - a, positions[t + 2] - a);
        ASSERT_LT(Dot(normal, a + positions[t + 1] + positions[t + 2]), 0.0f) << "triangle " << t / 3;
    }
}

TEST_F(SkyboxTest, InfiniteProjection)
{
    Camera& camera = MakeCamera();
    const float e = 1e-4f;
    const float nearPlane = 0.005f;  // 0.01 x the camera's near clip
    for (bool orthographic : {false, true})
    {
        camera.SetOrthographic(orthographic);
        const Matrix4x4f projection = MakeSkyboxProjection(camera, e);
        EXPECT_FLOAT_EQ(projection.Get(2, 2), e - 1.0f) << orthographic;
        EXPECT_FLOAT_EQ(projection.Get(2, 3), nearPlane * (e - 2.0f)) << orthographic;
        EXPECT_FLOAT_EQ(projection.Get(3, 2), -1.0f) << orthographic;
        // The rest is the camera's projection (identity for an orthographic one).
        const Matrix4x4f base = orthographic ? Matrix4x4f::identity : camera.GetSkyboxProjectionMatrix(nearPlane);
        EXPECT_FLOAT_EQ(projection.Get(0, 0), base.Get(0, 0)) << orthographic;
        EXPECT_FLOAT_EQ(projection.Get(1, 1), base.Get(1, 1)) << orthographic;
    }

    // The skybox sits at 10 x the far distance around the camera; the
    // device's matrices come back afterwards.
    camera.SetOrthographic(false);
    GetGraphicsCaps().projectionEpsilonMillionths = 100;
    const Matrix4x4f world = traced.GetWorldMatrix();
    RenderSkybox(&MaterialWithPasses(6), camera);
    const std::vector<std::string> worlds = TraceOf({"SetWorldMatrix"});
    ASSERT_FALSE(worlds.empty());
    EXPECT_NE(worlds[0].find("[1000 0 0 0 0 1000 0 0 0 0 1000 0"), std::string::npos) << worlds[0];
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(traced.GetWorldMatrix().m_Data[i], world.m_Data[i]);
}

TEST_F(SkyboxTest, NoSunLightsAlongMinusZWithoutColour)
{
    traced.GetBuiltinParamValues().GetVector(BuiltinIndexOf(g_RenderLoopPropertyIds.skybox.lightColor0)) =
        Vector4f(1, 1, 1, 1);
    SetupSkyboxLighting();
    const BuiltinShaderParamValues& values = traced.GetBuiltinParamValues();
    EXPECT_EQ(values.GetVector(BuiltinIndexOf(g_RenderLoopPropertyIds.skybox.worldSpaceLightPos0)),
              Vector4f(0, 0, -1, 0));
    EXPECT_EQ(values.GetVector(BuiltinIndexOf(g_RenderLoopPropertyIds.skybox.lightColor0)), Vector4f(0, 0, 0, 0));
}
}  // namespace skybox_tests
