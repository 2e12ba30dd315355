// A camera's set-up, clear, conversions, cull and render, and the registry's
// render passes over several cameras, against a recording device and a
// recording render loop.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Cameras/Camera/CameraDebugOverlay.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Scene/RendererSceneHooks.h"
#include "Runtime/Cameras/Tests/CameraRenderTestSupport.h"
#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

namespace camera_rendering_tests
{
using namespace camera_render_test;

// Reads a shader global back from the device by its name, so the tests compare the value a shader
// would receive and not the camera's own fields. A name the builtin table lacks fails the test and
// is printed.
Vector4f BuiltinVector(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
    return device.GetBuiltinParamValues().GetVector(index);
}

// The tolerance is absolute. Around 3333, where the z-buffer values lie, neighbouring floats are
// about 2.4e-4 apart, so for those components 1e-4 amounts to exact equality; for values near 1 it
// leaves room for rounding.
void ExpectNear(const Vector4f& actual, const Vector4f& expected, const char* name)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << name;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << name;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << name;
    EXPECT_NEAR(actual.w, expected.w, 1e-4f) << name;
}

// --- Set-up, clear and conversions ------------------------------------------

TEST_F(CameraRenderTest, SetupWritesTheViewportMatricesAndShaderGlobals)
{
    Camera& camera = MakeCamera();
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(1, 2, 3));
    // The right half of the 200 by 100 target: x = 0.5 * 200 = 100 and width = 0.5 * 200 = 100, at
    // full height. The viewport is square, so the aspect behind the later values is 1.
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    camera.SetupRender(GetShaderPassState(), kRenderFlagSetViewport);

    EXPECT_EQ(m_Device.GetViewport(), (RectInt{100, 0, 100, 100}));
    EXPECT_TRUE(CompareApproximately(m_Device.GetProjectionMatrix(), camera.GetProjectionMatrix(), 1e-5f));
    EXPECT_TRUE(CompareApproximately(m_Device.GetViewMatrix(), camera.GetWorldToCameraMatrix(), 1e-5f));
    ExpectNear(BuiltinVector(m_Device, "_WorldSpaceCameraPos"), Vector4f(1, 2, 3, 0), "camera position");
    // y and z are the near and far planes and w is 1 / far = 0.001. In the screen values below, z
    // and w are 1 + 1 / size, so 100 pixels give 1.01.
    ExpectNear(BuiltinVector(m_Device, "_ProjectionParams"), Vector4f(1, 0.3f, 1000, 0.001f), "projection");
    ExpectNear(BuiltinVector(m_Device, "_ScreenParams"), Vector4f(100, 100, 1.01f, 1.01f), "screen");
    // q is far / near, about 3333.33. A shader gets linear depth as 1 / (x * d + y): d = 0 gives 1
    // / q = 0.0003, which is near / far, and d = 1 gives 1 / (1 - q + q) = 1. The z and w pair is
    // the same divided by far, so d = 0 gives 1000 / q = 0.3, the near plane in world units.
    const float q = 1000.0f / 0.3f;
    ExpectNear(BuiltinVector(m_Device, "_ZBufferParams"), Vector4f(1 - q, q, (1 - q) / 1000, q / 1000), "z buffer");
    // x and y are filled in for a perspective camera too; w alone tells the projections apart, 0
    // here and 1 once the camera is orthographic.
    ExpectNear(BuiltinVector(m_Device, "ombra_OrthoParams"), Vector4f(5, 5, 0, 0), "perspective ortho params");
    {
        // OpenGL ES stores a 0..1 clip depth d as 0.5 d + 0.5: the values
        // still give the linear depths of the near and far planes.
        GraphicsCaps& caps = GetGraphicsCaps();
        // The capabilities are global, so a copy is kept and put back below. The set-up then runs
        // once more, because the shader globals would otherwise still hold the values for the
        // other depth range.
        const GraphicsCaps saved = caps;
        caps.gles.level = kGLContextLevelES30;
        caps.usesOpenGLClipSpace = false;
        camera.SetupRender(GetShaderPassState(), 0);
        const Vector4f z = BuiltinVector(m_Device, "_ZBufferParams");
        // The near plane is stored as 0.5 and the far plane as 1. Solving for both gives x = 2 -
        // 2q and y = 2q - 1, about -6664.67 and 6665.67, so 0.5 * x + y = 3333.33 = q and the
        // linear depth is again 0.3 / 1000.
        EXPECT_NEAR(1.0f / (z.x * 0.5f + z.y), 0.3f / 1000.0f, 1e-6f) << "near";
        EXPECT_NEAR(1.0f / (z.x * 1.0f + z.y), 1.0f, 1e-4f) << "far";
        EXPECT_NEAR(1.0f / (z.z * 0.5f + z.w), 0.3f, 1e-4f) << "near eye depth";
        caps = saved;
        camera.SetupRender(GetShaderPassState(), 0);
    }
    // The near clip plane faces along the camera's view direction (+z).
    const Vector4f nearPlane = BuiltinVector(m_Device, "ombra_CameraWorldClipPlanes4");
    EXPECT_NEAR(nearPlane.z, 1.0f, 1e-4f);

    // The billboard values of the camera's view: its horizontal axes and its
    // angle about the vertical axis, a quarter turn tilted down changing
    // neither.
    ExpectNear(BuiltinVector(m_Device, "ombra_BillboardTangent"), Vector4f(1, 0, 0, 0), "billboard tangent");
    ExpectNear(BuiltinVector(m_Device, "ombra_BillboardNormal"), Vector4f(0, 0, -1, 0), "billboard normal");
    // The first three components are the camera position and w is the angle in radians: 4.712389
    // is three quarters of a full turn.
    ExpectNear(BuiltinVector(m_Device, "ombra_BillboardCameraParams"), Vector4f(1, 2, 3, 4.712389f),
               "billboard camera");
    // A turn about x is pure pitch. The tangent lies on that axis and can't move; the normal has
    // to lose its vertical part and be brought back to unit length to stay at (0, 0, -1).
    camera.GetGameObject().QueryTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.5f));
    camera.SetupRender(GetShaderPassState(), 0);
    ExpectNear(BuiltinVector(m_Device, "ombra_BillboardTangent"), Vector4f(1, 0, 0, 0), "tilted tangent");
    ExpectNear(BuiltinVector(m_Device, "ombra_BillboardNormal"), Vector4f(0, 0, -1, 0), "tilted normal");
    camera.GetGameObject().QueryTransform()->SetRotation(Quaternionf::identity);

    camera.SetOrthographic(true);
    camera.SetupRender(GetShaderPassState(), 0);
    ExpectNear(BuiltinVector(m_Device, "ombra_OrthoParams"), Vector4f(5, 5, 0, 1), "orthographic");
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{100, 0, 100, 100})) << "no viewport without the flag";
}

TEST_F(CameraRenderTest, ClearFollowsTheClearFlags)
{
    struct Row
    {
        const char* name;
        std::uint32_t flags;
        bool colorOnly;
        const char* expected;  // the Clear call, empty for none
    };
    // The first number of the recorded Clear call is a mask: 1 is the colour, 6 is what a
    // depth-only camera clears, and 7 is both together. A skybox camera without a material falls
    // back to the full clear, and asking for colour only reduces 7 to 1.
    const Row rows[] = {
        {"skybox without a skybox material", kCameraClearSkybox, false, "Clear(7"},
        {"solid colour", kCameraClearSolidColor, false, "Clear(7"},
        {"depth only", kCameraClearDepthOnly, false, "Clear(6"},
        {"colour only asked", kCameraClearSolidColor, true, "Clear(1"},
        {"nothing", kCameraClearNothing, false, ""},
    };
    Camera& camera = MakeCamera();
    for (const Row& row : rows)
    {
        camera.SetClearFlags(row.flags);
        // Drops whatever was recorded so far, so the trace taken after ClearCamera holds that
        // call's device work alone.
        TakeTrace();
        camera.ClearCamera(row.colorOnly);
        const std::vector<std::string> trace = TakeTrace();
        if (row.expected[0] == '\0')
        {
            EXPECT_TRUE(trace.empty()) << row.name << ": no scissor and no clear";
            continue;
        }
        // An assertion that ends the test, since the next lines index three entries. The clear
        // sits between setting and disabling the scissor, which confines it to the camera's
        // rectangle and leaves no scissor behind for later draws.
        ASSERT_EQ(trace.size(), 3u) << row.name;
        // rfind with position 0 can match at the start only, so comparing with 0 is a prefix test.
        // The rectangle itself is left to the two-camera trace test.
        EXPECT_EQ(trace[0].rfind("SetScissorRect(", 0), 0u) << row.name;
        EXPECT_EQ(trace[1].rfind(row.expected, 0), 0u) << row.name << ": " << trace[1];
        EXPECT_EQ(trace[2], "DisableScissor()") << row.name;
    }
}

TEST(CameraClearColor, LinearSpaceConvertsTheBackground)
{
    struct Row
    {
        float gamma;
        float linear;
    };
    // The rows cover the branches of the sRGB curve: 0.5 gives ((0.5 + 0.055) / 1.055)^2.4 =
    // 0.21404, 0.04 lies on the straight part near black and is divided by 12.92, and 2.0 is
    // beyond the curve's 0..1 range, where a plain power of 2.2 takes over and gives about 4.59.
    const Row rows[] = {
        {0.5f, 0.21404f}, {0.04f, 0.04f / 12.92f}, {1.0f, 1.0f}, {2.0f, std::pow(2.0f, 2.2f)}, {0.0f, 0.0f}};
    for (const Row& row : rows)
    {
        const ColorRGBAf linear = CameraClearColor(ColorRGBAf(row.gamma, row.gamma, row.gamma, 0.5f), true);
        EXPECT_NEAR(linear.r, row.linear, 1e-4f) << row.gamma;
        EXPECT_NEAR(linear.b, row.linear, 1e-4f) << row.gamma;
        EXPECT_EQ(linear.a, 0.5f) << "alpha stays";
    }
    // With linear off the colour has to come back bit for bit, hence the exact comparison.
    EXPECT_EQ(CameraClearColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), false), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST_F(CameraRenderTest, ScreenConversions)
{
    // Turned half round: the camera looks down the world's -z.
    Camera& camera = MakeCamera();
    Transform& transform = *camera.GetGameObject().QueryTransform();
    // y = 1 and w = 0 is a half turn about the vertical axis. Points ahead of the camera therefore
    // have negative world z, which would expose a conversion that left out the camera's transform.
    transform.SetRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));

    // (100, 50) is the middle of the 200 by 100 target, so the ray has to run straight along the
    // view direction.
    const Ray centre = camera.ScreenPointToRay(100.0f, 50.0f);
    EXPECT_NEAR(centre.direction.x, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.direction.z, -1.0f, 1e-4f);
    EXPECT_NEAR(centre.origin.z, -0.3f, 1e-3f) << "the ray starts on the near plane";

    // The z of a screen point is its distance ahead of the camera, not a depth-buffer value: 10
    // ahead of a camera at the origin looking down -z lands at z = -10.
    const Vector3f ahead = camera.ScreenToWorldPoint(Vector3f(100.0f, 50.0f, 10.0f));
    EXPECT_NEAR(ahead.x, 0.0f, 1e-3f);
    EXPECT_NEAR(ahead.z, -10.0f, 1e-3f);
    const Vector3f viaViewport = camera.ViewportToWorldPoint(Vector3f(0.5f, 0.5f, 10.0f));
    EXPECT_NEAR(viaViewport.z, -10.0f, 1e-3f);

    // Only x and y are rescaled between screen and viewport space; the distance in z passes
    // through unchanged, which is why 4 is compared exactly.
    const Vector3f corner = camera.ScreenToViewportPoint(Vector3f(0.0f, 0.0f, 4.0f));
    EXPECT_EQ(corner, Vector3f(0.0f, 0.0f, 4.0f));
    const Vector3f plane = camera.ViewportToCameraPlanePoint(Vector3f(0.5f, 0.5f, 5.0f));
    EXPECT_NEAR(plane.x, 0.0f, 1e-4f);
    EXPECT_NEAR(plane.y, 0.0f, 1e-4f);
    EXPECT_EQ(plane.z, 5.0f);

    camera.SetOrthographic(true);
    // The points are 180 pixels apart in x and 40 in y. Under a perspective projection such rays
    // would fan out; here they have to be parallel, with the whole difference in their origins.
    const Ray left = camera.ScreenPointToRay(10.0f, 50.0f);
    const Ray right = camera.ScreenPointToRay(190.0f, 90.0f);
    EXPECT_NEAR(Dot(left.direction, right.direction), 1.0f, 1e-5f) << "one direction everywhere";
    EXPECT_NEAR(left.direction.z, -1.0f, 1e-4f);
    EXPECT_GT(Magnitude(left.origin - right.origin), 1.0f) << "origins differ across the screen";
}

// --- Culling ----------------------------------------------------------------

TEST_F(CameraRenderTest, CullingHonoursTheActivityFlagAndTheCallbacks)
{
    Camera& camera = MakeScriptedCamera("Cam");
    // OnPreCull runs before the camera's activity is looked at: the event list at the end has
    // three entries, one of them from this disabled camera whose cull yields nothing.
    camera.SetEnabled(false);
    {
        CullResults results;
        camera.Cull(results);
        EXPECT_FALSE(results.isCulled) << "the registry's cull skips a disabled camera";
    }
    {
        CullResults results;
        camera.Cull(results, kCullFlagForceEvenIfCameraIsNotActive);
        EXPECT_TRUE(results.isCulled) << "a scripted cull takes it anyway";
    }
    camera.SetEnabled(true);
    // Because the activity check comes after the callback, it sees the change made here and the
    // cull stops, although the camera was enabled when Cull was called.
    g_OnPreCull = [](Camera& self) { self.SetEnabled(false); };
    CullResults results;
    camera.Cull(results);
    EXPECT_FALSE(results.isCulled) << "an OnPreCull that disables the camera stops the cull";
    EXPECT_EQ(g_Events, (std::vector<std::string>{"Cam: OnPreCull", "Cam: OnPreCull", "Cam: OnPreCull"}));
}

TEST_F(CameraRenderTest, RecursiveCullingIsRefused)
{
    Camera& camera = MakeCamera("Cam");
    // -1 means the hook has not run yet, 0 that the inner cull was refused and 1 that it went
    // through. Checking for 0 later therefore also proves that the hook was reached.
    int innerCulled = -1;
    // The hook is called in the middle of the outer cull, while the camera still counts as
    // culling, which is the one moment at which a second Cull on it is recursive.
    loop.onCullingGroups = [&](std::int32_t) {
        if (innerCulled >= 0)
            return;
        CullResults inner;
        camera.Cull(inner);
        innerCulled = inner.isCulled ? 1 : 0;
    };
    ReportCapture capture;
    CullResults results;
    camera.Cull(results);
    EXPECT_TRUE(results.isCulled);
    // The refusal touches the inner cull alone: the outer results stay valid, one report carries
    // the camera's ID, and the culling state is cleared at the end so that a later cull is
    // accepted.
    EXPECT_EQ(innerCulled, 0);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Recursive culling with the same camera is not possible.");
    EXPECT_EQ(capture.Reports()[0].instanceID, camera.GetInstanceID());
    EXPECT_FALSE(camera.IsCulling());
}

TEST_F(CameraRenderTest, OnPreCullRenderingAnotherCameraKeepsTheCurrentCamera)
{
    Camera& first = MakeScriptedCamera("First");
    Camera& other = MakeCamera("Other");
    Registry().SetCurrentCamera(&first);
    // Leaves another camera current, as a nested render in a script callback would. Cull has to
    // put the registry's current camera back after the callback, or the work that follows would
    // run against the wrong one.
    g_OnPreCull = [&](Camera&) { Registry().SetCurrentCamera(&other); };
    CullResults results;
    first.Cull(results);
    EXPECT_EQ(Registry().GetCurrentCamera(), &first);
}

TEST_F(CameraRenderTest, RenderingPathFollowsTheTierAndTheProjection)
{
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    // The camera finds its tier settings through this global manager slot. It is emptied at the
    // end of the test so that later tests don't pick up this object.
    SetGameManager(6, settings);
    GraphicsCaps& caps = GetGraphicsCaps();
    // Only the entry of the device's current tier is changed; it is the one a camera with setting
    // -1 resolves to.
    settings->m_TierSettings[caps.graphicsTier].renderingPath = 3;
    caps.supportsRenderingPath2 = true;
    caps.supportsRenderingPath3 = true;

    Camera& camera = MakeCamera();
    struct Row
    {
        const char* name;
        int setting;
        bool orthographic;
        bool oblique;
        bool capable;
        int expected;
    };
    // Setting -1 takes the tier's path, 3 here. Paths 2 and 3 then fall back to 1 when the
    // projection is orthographic or oblique or the device lacks support: -1 becomes 3 and, being
    // orthographic, 1. Settings 0 and 1 come back as they are.
    const Row rows[] = {
        {"tier path", -1, false, false, true, 3},        {"orthographic tier path", -1, true, false, true, 1},
        {"oblique projection", 3, false, true, true, 1}, {"incapable device", 2, false, false, false, 1},
        {"explicit forward", 1, true, false, true, 1},   {"explicit vertex-lit", 0, false, false, true, 0},
    };
    for (const Row& row : rows)
    {
        camera.SetRenderingPath(row.setting);
        camera.SetOrthographic(row.orthographic);
        // The camera is shared by the rows, so a custom projection from the row before has to be
        // dropped. Otherwise the oblique matrix would still be in force for the incapable-device
        // row and hide what that row tests.
        camera.ResetProjectionMatrix();
        if (row.oblique)
        {
            Matrix4x4f oblique = camera.GetProjectionMatrix();
            // This one element is enough to make the projection count as oblique; the rest of the
            // matrix remains the camera's own.
            oblique.Get(2, 1) = 0.2f;
            camera.SetProjectionMatrix(oblique);
        }
        caps.supportsRenderingPath2 = row.capable;
        caps.supportsRenderingPath3 = row.capable;
        EXPECT_EQ(camera.GetRenderingPath(), row.expected) << row.name;
    }
    SetGameManager(6, nullptr);
}

TEST_F(CameraRenderTest, CullingParametersOfTheCamera)
{
    Camera& camera = MakeCamera();
    Transform& transform = *camera.GetGameObject().QueryTransform();
    transform.SetPosition(Vector3f(0, 0, 5));
    // The mask admits layers 0 to 3. The distance checks below also use layers 7 and 31, since a
    // layer's cull distance is worked out whether or not the mask lets the layer through.
    camera.SetCullingMask(0x0Fu);
    CullResults results;
    camera.Cull(results);
    const CullingParameters& params = results.cullingParameters;
    EXPECT_EQ(params.cullingPlaneCount, 6);
    EXPECT_EQ(params.cullingMask, 0x0Fu);
    EXPECT_EQ(params.layerCullMode, kLayerCullPlanar);
    EXPECT_EQ(params.pixelHeight, 100);
    // The exact near plane, 0.3 ahead of the camera at z = 5 looking down +z.
    EXPECT_NEAR(params.cullingPlanes[4].normal.z, 1.0f, 1e-6f);
    // A plane holds the points where dot(normal, p) + distance = 0. The near plane lies at z = 5 +
    // 0.3 with normal +z, so the distance is -5.3.
    EXPECT_NEAR(params.cullingPlanes[4].distance, -5.3f, 1e-5f);
    // Every layer ends 1000 ahead of the camera.
    for (int layer : {0, 7, 31})
    {
        // The far end lies at z = 5 + 1000 = 1005. The boxes are centred one unit before and one
        // unit after it, and their 0.1 extent keeps both from straddling it.
        const AABB before(Vector3f(0, 0, 5 + 999.0f), Vector3f(0.1f, 0.1f, 0.1f));
        const AABB beyond(Vector3f(0, 0, 5 + 1001.0f), Vector3f(0.1f, 0.1f, 0.1f));
        EXPECT_TRUE(PassesLayerCullDistance(layer, before, params)) << layer;
        EXPECT_FALSE(PassesLayerCullDistance(layer, beyond, params)) << layer;
    }
}

// --- Rendering --------------------------------------------------------------

TEST_F(CameraRenderTest, RenderRunsItsStepsInOrder)
{
    Camera& camera = MakeScriptedCamera("Cam");
    CullAndRender(camera);
    // The full order of one render: callbacks surround the render loop, and the loop's finish
    // comes after OnPostRender. Path 1 is the rendering path that was passed to the loop.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"Cam: OnPreCull", "Cam: OnPreRender", "Cam: render loop path 1",
                                                  "Cam: OnPostRender", "Cam: finish"}));
    EXPECT_FALSE(camera.IsRendering());
    EXPECT_EQ(camera.GetCurrentTargetTexture(), nullptr);
}

TEST_F(CameraRenderTest, RenderWithAReplacementShaderRunsNoCallbacks)
{
    Camera& camera = MakeScriptedCamera("Cam");
    // OnPreCull still appears because it belongs to the cull, which knows nothing of the
    // replacement flag; the flag suppresses the two callbacks of the render step.
    CullAndRender(camera, kRenderFlagSetViewport | kRenderFlagReplacement);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"Cam: OnPreCull", "Cam: render loop path 1", "Cam: finish"}));
}

TEST_F(CameraRenderTest, TheDebugOverlayDrawsAfterTheRenderButNotAfterAReplacementRender)
{
    Camera& camera = MakeScriptedCamera("Cam");
    // Set hands back the function it replaces. The overlay is a global that outlives this test, so
    // that function is reinstalled on the last line.
    CameraDebugOverlayFunction previous = g_CameraDebugOverlay.Set([]() { g_Events.push_back("debug overlay"); });
    CullAndRender(camera);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"Cam: OnPreCull", "Cam: OnPreRender", "Cam: render loop path 1",
                                                  "Cam: OnPostRender", "Cam: finish", "debug overlay"}));
    g_Events.clear();
    CullAndRender(camera, kRenderFlagSetViewport | kRenderFlagReplacement);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"Cam: OnPreCull", "Cam: render loop path 1", "Cam: finish"}));
    g_CameraDebugOverlay.Set(previous);
}

TEST_F(CameraRenderTest, RenderingFromInsideItsOwnRenderIsRefused)
{
    Camera& camera = MakeScriptedCamera("Cam");
    g_OnPreRender = [](Camera& self) {
        // Bounds the nesting. Should the inner render be let through, it would reach this callback
        // again, and the growing event list would end the recursion instead of overflowing the
        // stack.
        if (g_Events.size() < 3)
            CullAndRender(self);
    };
    ReportCapture capture;
    CullAndRender(camera);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Attempting to render from a camera that is currently rendering. Create a copy of the camera "
              "(Camera.CopyFrom) if you wish to do this.");
    // The mode is a set of bits, so the warning bit is tested by itself and other bits may be set
    // beside it.
    EXPECT_EQ(capture.Reports()[0].mode & kModeWarning, kModeWarning);
}

TEST_F(CameraRenderTest, AnOnPreRenderThatBreaksTheCameraEndsTheRender)
{
    Camera& camera = MakeScriptedCamera("Cam");
    // With far equal to near there is no depth range left and no usable projection can be built,
    // so the camera has to be checked again after the callback and not only before it.
    g_OnPreRender = [](Camera& self) { self.SetFar(self.GetNear()); };
    {
        ReportCapture capture;
        CullAndRender(camera);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message,
                  "After executing OnPreRender callback Camera is no longer valid to render.");
    }
    // The render stops right after the callback: no render loop, no OnPostRender and no finish.
    // Ending early must still clear the rendering state, which the second half of the test checks.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"Cam: OnPreCull", "Cam: OnPreRender"}));

    // Mended, the next render is not taken for a re-entry.
    g_OnPreRender = nullptr;
    camera.SetFar(1000.0f);
    g_Events.clear();
    ReportCapture capture;
    CullAndRender(camera);
    EXPECT_TRUE(capture.Reports().empty());
    // Five events are one complete render: cull, pre-render, loop, post-render and finish.
    EXPECT_EQ(g_Events.size(), 5u);
}

TEST_F(CameraRenderTest, ACameraDestroyedByItsCallbackEndsItsWork)
{
    // The callback destroys the object whose method is running. Once it returns, neither the cull
    // nor the render may touch a member of the camera, so any code added after a callback has to
    // check first that the camera still exists.
    g_OnPreCull = [](Camera& self) { DestroyObjectHighLevel(&self.GetGameObject()); };
    CullAndRender(MakeScriptedCamera("Culled"));
    EXPECT_EQ(g_Events, (std::vector<std::string>{"Culled: OnPreCull"}));

    g_Events.clear();
    g_OnPreCull = nullptr;
    g_OnPostRender = [](Camera& self) { DestroyObjectHighLevel(&self.GetGameObject()); };
    CullAndRender(MakeScriptedCamera("Rendered"));
    // There is no finish entry, since the camera is already gone when OnPostRender returns.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"Rendered: OnPreCull", "Rendered: OnPreRender",
                                                  "Rendered: render loop path 1", "Rendered: OnPostRender"}));

    // A standalone render whose camera goes in its cull still puts the
    // graphics state back.
    g_Events.clear();
    g_OnPostRender = nullptr;
    g_OnPreCull = [](Camera& self) { DestroyObjectHighLevel(&self.GetGameObject()); };
    // An unusual rectangle that no camera here would set, so finding it afterwards shows that it
    // was restored.
    m_Device.SetViewport(RectInt{1, 2, 3, 4});
    MakeScriptedCamera("Standalone")
        .RenderStandalone(kRenderFlagSetViewport, nullptr, "", Camera::DefaultPerformRenderFunction::Instance());
    EXPECT_EQ(g_Events, (std::vector<std::string>{"Standalone: OnPreCull"}));
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{1, 2, 3, 4}));
}

TEST_F(CameraRenderTest, StandaloneRenderRestoresTheGraphicsState)
{
    Camera& camera = MakeScriptedCamera("Cam");
    camera.SetEnabled(false);
    auto* texture = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    texture->AwakeFromLoad(kAwakeCreatedFromCode);
    texture->SetWidth(32);
    texture->SetHeight(16);
    texture->Create();
    // From here on the test gives each piece of state a value that differs from what the render
    // sets: active texture, viewport, scissor, projection and view. A piece that was not saved
    // would show up below.
    RenderTexture::SetActive(texture);
    m_Device.SetViewport(RectInt{1, 2, 3, 4});
    m_Device.SetScissorRect(RectInt{5, 6, 7, 8});
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0, 10);
    m_Device.SetProjectionMatrix(projection);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(3, 0, 0));
    m_Device.SetViewMatrix(view);

    camera.RenderStandalone(kRenderFlagSetViewport, nullptr, "", Camera::DefaultPerformRenderFunction::Instance());
    EXPECT_EQ(g_Events, (std::vector<std::string>{"Cam: OnPreCull", "Cam: OnPreRender", "Cam: render loop path 1",
                                                  "Cam: OnPostRender", "Cam: finish"}))
        << "a disabled camera renders standalone";
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    EXPECT_EQ(m_Device.GetViewport(), (RectInt{1, 2, 3, 4}));
    EXPECT_TRUE(m_Device.IsScissorEnabled());
    EXPECT_EQ(m_Device.GetScissorRect(), (RectInt{5, 6, 7, 8}));
    EXPECT_TRUE(CompareApproximately(m_Device.GetProjectionMatrix(), projection, 1e-6f));
    EXPECT_TRUE(CompareApproximately(m_Device.GetViewMatrix(), view, 1e-6f));
    // The active texture is global too, so it is unset before the test ends and doesn't stay bound
    // for the next one.
    RenderTexture::SetActive(nullptr);
}

// --- The registry's passes --------------------------------------------------

TEST_F(CameraRenderTest, OneFrameOfTwoCamerasAsATrace)
{
    Camera& back = MakeScriptedCamera("Back", 0.0f);
    Camera& front = MakeScriptedCamera("Front", 1.0f);
    back.SetClearFlags(kCameraClearSolidColor);
    back.SetBackgroundColor(ColorRGBAf(0.5f, 0.25f, 0.0f, 1.0f));
    // Front keeps its default background. Its Clear call still carries that colour, 49/255 =
    // 0.192157 in red, although mask 6 leaves the colour buffer alone.
    front.SetClearFlags(kCameraClearDepthOnly);
    front.SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.5f, 0.5f));
    TakeTrace();
    // Prepare and display rendering are driven through the player's hooks rather than the
    // registry, so this also covers the way the player loop enters the passes.
    GetCamerasPlayerRenderingHooks().PrepareCameras();
    GetCamerasPlayerRenderingHooks().RenderCamerasForDisplay(0);
    EXPECT_EQ(g_Events,
              (std::vector<std::string>{"Back: OnPreCull", "Back: OnPreRender", "Back: render loop path 1",
                                        "Back: OnPostRender", "Back: finish", "Front: OnPreCull", "Front: OnPreRender",
                                        "Front: render loop path 1", "Front: OnPostRender", "Front: finish"}));
    std::vector<std::string> trace;
    // Keeps only the viewport, scissor and clear calls, in their order; matrices and other device
    // calls may change without breaking this test.
    for (const std::string& line : TakeTrace())
        for (const char* name : {"SetViewport(", "SetScissorRect(", "Clear("})
            if (line.rfind(name, 0) == 0)
                trace.push_back(line);
    // Each camera sets its viewport on its target, and the loop clears that
    // rectangle as the camera's flags say.
    EXPECT_EQ(trace, (std::vector<std::string>{"SetViewport((0 0 200 100))", "SetScissorRect((0 0 200 100))",
                                               "Clear(7, (0.5 0.25 0 1), 1, 0)", "SetViewport((100 50 100 50))",
                                               "SetScissorRect((100 50 100 50))",
                                               "Clear(6, (0.192157 0.301961 0.47451 0), 1, 0)"}));
    EXPECT_EQ(Registry().GetCurrentCamera(), &front) << "the last camera rendered stays current";
    EXPECT_EQ(Registry().GetCurrentCameraStack(), nullptr);
}

TEST_F(CameraRenderTest, ChangesDuringAPassWaitForItsEnd)
{
    Camera& driver = MakeScriptedCamera("Driver", 0.0f);
    Camera& flicker = MakeCamera("Flicker", 1.0f);
    Camera& blink = MakeCamera("Blink", 2.0f);
    // Blink starts the pass unregistered and Flicker registered, so the callback below covers both
    // a removal that is taken back and an addition that is taken back.
    blink.SetEnabled(false);
    // Driver is the only scripted camera, so this runs once, in the middle of the pass. Changing
    // the camera list directly at that point would alter it while the pass walks over it.
    g_OnPreRender = [&](Camera&) {
        // Disabled and enabled again: registered once. Enabled and disabled
        // again: not registered.
        flicker.SetEnabled(false);
        flicker.SetEnabled(true);
        blink.SetEnabled(true);
        blink.SetEnabled(false);
        EXPECT_TRUE(Registry().IsInsideRender());
    };
    Registry().RenderCameras(0);
    const std::vector<std::int32_t> onscreen(Registry().GetOnscreenCameras().begin(),
                                             Registry().GetOnscreenCameras().end());
    // Flicker appears once and still behind Driver, in depth order, and Blink is absent: the
    // pending changes were settled to each camera's last state.
    EXPECT_EQ(onscreen, (std::vector<std::int32_t>{driver.GetInstanceID(), flicker.GetInstanceID()}));
    EXPECT_FALSE(Registry().IsInsideRender());
}

TEST_F(CameraRenderTest, OnlyCamerasOfAnActiveDisplayRender)
{
    MakeScriptedCamera("Main", 0.0f);
    Camera& second = MakeScriptedCamera("Second", 1.0f);
    second.SetTargetDisplay(1);
    // A camera aimed at a display doesn't make that display active, so the pass for display 1 does
    // nothing, not even a cull.
    Registry().RenderCameras(1);
    EXPECT_TRUE(g_Events.empty()) << "display 1 is not active";
    Registry().RenderCameras(0);
    EXPECT_EQ(g_Events.front(), "Main: OnPreCull");
    // Five events are one complete render, so Second, which targets display 1, took no part in the
    // pass for display 0.
    EXPECT_EQ(g_Events.size(), 5u);
}
}  // namespace camera_rendering_tests
