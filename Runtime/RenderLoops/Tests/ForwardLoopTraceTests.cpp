// The forward loop as the device sees it: the same small scene (three lit
// cubes, a sun and a point light that adds a pass to the cube it reaches)
// drawn on a recording device used directly, behind a client without a
// render thread ("-force-gfx-st") and behind one with a render thread
// ("-force-gfx-mt") gives one trace (addresses numbered by first
// appearance), with one base draw per cube and one additive draw for the
// lit one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Jobs/JobSystem.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/MeshRendering/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/RenderLoops/Tests/ForwardSceneSupport.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTraceSupport.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ShaderBuilder/ShaderBuilder.h"

namespace forward_loop_trace_tests
{
constexpr TextureID kTargetTexture = 970;

using render_loop_trace::Mode;

class ForwardLoopTrace : public render_loop_trace::TraceTest
{
protected:
    // The trace of one render of the scene on a device of the mode.
    // With `commandBuffers` the render has a camera whose buffers of events
    // 10, 11, 16 and 17 each set a viewport naming their event.
    std::vector<std::string> Trace(Mode mode, bool lighting = true, bool commandBuffers = false)
    {
        return TraceTest::Trace(mode, [&](GfxDevice& device) { DrawScene(device, lighting, commandBuffers); });
    }

    void DrawScene(GfxDevice& device, bool lighting, bool commandBuffers)
    {
        Shader* shader = LoadShader("Shaders/Lit.shader");
        ASSERT_NE(shader, nullptr);

        auto* mesh =
            static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        mesh->Reset();
        mesh->AwakeFromLoad(kAwakeCreatedFromCode);
        forward_scene::FillCubeMesh(*mesh);
        forward_scene::ForwardRender render(Vector3f(0, 2.5f, -6.0f), Vector3f(0, 0, 0.3f));
        const float xs[3] = {-1.6f, 0.0f, 1.6f};
        for (float x : xs)
        {
            Material* material = Material::CreateMaterial(shader, 0);
            render.AddRenderer(forward_scene::MakeCube(*mesh, material->GetInstanceID(), Vector3f(x, 0, 0), 30.0f));
        }
        light_test::LightSpec sunSpec;
        sunSpec.type = kLightDirectional;
        sunSpec.forward = Normalize(Vector3f(0.4f, -1.0f, 0.6f));
        render.AddLight(light_test::MakeLight(sunSpec));
        // An important point light (always per pixel) beside the left cube
        // only (range 1.5).
        light_test::LightSpec pointSpec;
        pointSpec.position = Vector3f(-2.6f, 0.5f, 0.0f);
        pointSpec.range = 1.5f;
        pointSpec.renderMode = kLightRenderModeImportant;
        render.AddLight(light_test::MakeLight(pointSpec));
        if (commandBuffers)
            render.camera = MakeCameraWithViewportBuffers();

        // A 64 x 48 target of our own: the light's scissor is in its pixels.
        render_loop_trace::DrawFrameIntoTarget(device, kTargetTexture, 64, 48, [&] { render.Run(lighting); });
    }

    static Camera* MakeCameraWithViewportBuffers()
    {
        auto* camera =
            static_cast<Camera*>(Object::Produce(TypeOf<Camera>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        for (int event : {kCameraEventBeforeForwardOpaque, kCameraEventAfterForwardOpaque,
                          kCameraEventBeforeForwardAlpha, kCameraEventAfterForwardAlpha})
        {
            auto* buffer = new RenderingCommandBuffer();
            const std::uint32_t id = kRenderCommandSetViewport;
            const SetViewportCommand viewport{0, 0, event, 1};
            CommandStream& stream = buffer->GetStream();
            stream.resize_uninitialized(4 + sizeof(viewport));
            std::memcpy(stream.data(), &id, 4);
            std::memcpy(stream.data() + 4, &viewport, sizeof(viewport));
            camera->GetCommandBuffers().AddCommandBuffer(event, buffer);
            ReleaseSharedObjectVirtual(buffer);
        }
        return camera;
    }
};

TEST_F(ForwardLoopTrace, EveryDeviceModeSeesTheSameCalls)
{
    const std::vector<std::string> direct = Trace(Mode::Direct);
    ASSERT_FALSE(HasFailure());
    const auto draws = std::count_if(direct.begin(), direct.end(),
                                     [](const std::string& line) { return line.rfind("DrawBuffers(", 0) == 0; });
    EXPECT_EQ(4, draws) << "three base draws and one additive draw";
    EXPECT_EQ(direct, Trace(Mode::Client)) << "-force-gfx-st";
    EXPECT_EQ(direct, Trace(Mode::Threaded)) << "-force-gfx-mt";
}
TEST_F(ForwardLoopTrace, TheCamerasCommandBuffersRunAroundTheOpaqueAndTransparentDraws)
{
    std::vector<std::string> calls;
    for (const std::string& line : Trace(Mode::Direct, true, true))
        if (line.rfind("DrawBuffers(", 0) == 0 || line.rfind("SetViewport((0 0 1", 0) == 0)
            calls.push_back(line.rfind("DrawBuffers(", 0) == 0 ? "draw" : line);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(
        (std::vector<std::string>{"SetViewport((0 0 10 1))", "draw", "draw", "draw", "draw", "SetViewport((0 0 11 1))",
                                  "SetViewport((0 0 16 1))", "SetViewport((0 0 17 1))"}),
        calls);
}
// With lighting off (the cull made no light list) every item takes its
// vertex-lit sub-shader; the lit shader has none, so nothing is drawn.
TEST_F(ForwardLoopTrace, WithLightingOffAForwardOnlyShaderDrawsNothing)
{
    const std::vector<std::string> trace = Trace(Mode::Direct, false);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(0, std::count_if(trace.begin(), trace.end(),
                               [](const std::string& line) { return line.rfind("DrawBuffers(", 0) == 0; }));
    EXPECT_EQ(0, std::count_if(trace.begin(), trace.end(),
                               [](const std::string& line) { return line.rfind("SetShadersThreadable(", 0) == 0; }))
        << "no pass is applied either";
}
}  // namespace forward_loop_trace_tests
