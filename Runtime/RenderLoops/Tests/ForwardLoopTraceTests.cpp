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

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderSettings.h"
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

enum class Mode
{
    Direct,    // the recording device alone
    Client,    // a client without a render thread
    Threaded,  // a client with a render thread
};

// A program for every request, of the OpenGL ES kind, so that every pass of
// the compiled shader is usable.
class FakeProgram : public GpuProgram
{
};

class ProgramRecordingDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    GpuProgram* CreateGpuProgram(int, const std::uint8_t*, std::size_t, GpuProgramCreateInfo&) override
    {
        auto* program = new FakeProgram;
        program->m_ProgramKind = ShaderLab::kGpuProgramKindGLES;
        Append("CreateGpuProgram()");
        return program;
    }
};

class Factory : public GfxDeviceFactory
{
public:
    GfxDevice* CreateDevice(GfxDeviceRenderer renderer) override
    {
        last = new ProgramRecordingDevice(renderer);
        return last;
    }
    GpuProgram* CreateGpuProgram(int type, const std::uint8_t* source, std::size_t size,
                                 GpuProgramCreateInfo& info) override
    {
        return last->CreateGpuProgram(type, source, size, info);
    }
    ProgramRecordingDevice* last = nullptr;
};

class ForwardLoopTrace : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_Startup = new StartupScope(StartupStep::GraphicsDevice); }
    static void TearDownTestSuite()
    {
        delete s_Startup;
        s_Startup = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_Startup->Succeeded());
        m_PreviousFactory = GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(&m_Factory);
        m_Previous = SetGfxDevice(nullptr);
    }
    void TearDown() override
    {
        SetGfxDevice(m_Previous);
        GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(m_PreviousFactory);
        ResetGraphicsCaps();
    }

    // The trace of one render of the scene on a device of the mode.
    // With `commandBuffers` the render has a camera whose buffers of events
    // 10, 11, 16 and 17 each set a viewport of that event's width.
    std::vector<std::string> Trace(Mode mode, bool lighting = true, bool commandBuffers = false)
    {
        ResetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.supportedProgramTypes[0] = 4;  // OpenGL ES 3.0 programs
        caps.gles.supportedProgramTypeCount = 1;
        std::unique_ptr<ProgramRecordingDevice> direct;
        GfxDeviceClient* client = nullptr;
        RecordingGfxDevice* real = nullptr;
        GfxDevice* device = nullptr;
        if (mode == Mode::Direct)
        {
            direct = std::make_unique<ProgramRecordingDevice>(kGfxRendererOpenGLES3x);
            real = direct.get();
            device = direct.get();
        }
        else
        {
            client = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, mode == Mode::Threaded ? kGfxCreateRenderThread : 0,
                                           GfxDeviceClient::kDefaultRingSize);
            real = m_Factory.last;
            device = client;
        }
        SetGfxDevice(device);
        InitKeywordRegistry();
        InitializeShaderTags();
        CreateShaderPassState();
        MeshVertexFormatManager::StaticInitialize();
        UniqueIDGenerator::StaticInitialize();
        GetMessageHandler().ResolveCallbacks();
        RendererHooks* previousHooks = g_RendererHooks.Set(&m_Scene);
        auto* settings = static_cast<RenderSettings*>(
            Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        settings->Reset();
        SetGameManager(ManagerIndex::RenderSettings, settings);

        DrawScene(*device, lighting, commandBuffers);
        device->FinishRendering();
        std::vector<std::string> log = real->GetLog();
        if (!log.empty() && log.back() == "FinishRendering()")
            log.pop_back();

        SetGameManager(ManagerIndex::RenderSettings, nullptr);
        forward_scene::DestroyGameObjects();
        object_test_support::DestroyEveryLiveObject();
        g_RendererHooks.Set(previousHooks);
        UniqueIDGenerator::StaticDestroy();
        MeshVertexFormatManager::StaticDestroy();
        DestroyShaderPassState();
        CleanupShaderTags();
        CleanupKeywordRegistry();
        SetGfxDevice(nullptr);
        delete client;
        return CanonicalizeGfxTrace(WithoutClientResolvedCalls(log));
    }

    // The frame (BeginFrame to EndFrame) without what the client answers on
    // the calling thread and so never forwards in the same form: state
    // objects come from its own cache, an empty property sheet is not sent,
    // a world matrix with its transform type arrives as the matrix and the
    // winding it sets, and a program made on first use is made when the
    // render thread gets to it. Set-up before the frame (buffers, surfaces)
    // is not the loop's. The draws and every state they are made with stay.
    static std::vector<std::string> WithoutClientResolvedCalls(const std::vector<std::string>& log)
    {
        std::vector<std::string> kept;
        bool inFrame = false;
        for (const std::string& line : log)
        {
            inFrame = inFrame || line == "BeginFrame()";
            const bool stateObject = line.rfind("Create", 0) == 0 && line.find("State(") != std::string::npos;
            const bool emptySheet = line.rfind("SetShaderPropertiesCopied(sheet{0 ", 0) == 0;
            const bool matrixAndType = line.rfind("SetWorldMatrixAndType(", 0) == 0;
            const bool program = line.rfind("CreateGpuProgram(", 0) == 0 || line.rfind("SetGpuProgramName(", 0) == 0;
            if (inFrame && !stateObject && !emptySheet && !matrixAndType && !program)
                kept.push_back(line);
            if (line == "EndFrame()")
                break;
        }
        return kept;
    }

    void DrawScene(GfxDevice& device, bool lighting, bool commandBuffers)
    {
        BuiltShader built;
        std::vector<std::string> errors;
        ASSERT_TRUE(CompileShaderFile(OMBRA_ASSETS_FOLDER, "Shaders/Lit.shader", ShaderBuildOptions(), built, errors))
            << (errors.empty() ? "" : errors[0]);
        auto* shader =
            static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        *shader->GetParsedForm() = built.parsedForm;
        shader->GetProgramBlob().assign(built.glesBlob.begin(), built.glesBlob.end());
        shader->ResetToUnparsed();
        shader->EnsureParsed();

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
        RenderSurfaceHandle color = device.CreateRenderColorSurface(kTargetTexture, 64, 48, 1, 1, 2, 0, 0);
        RenderSurfaceHandle depth = device.CreateRenderDepthSurface(0, 64, 48, 1, 1, 2, 2, 0);
        RenderTargetSetup setup;
        setup.color[0] = color.object;
        setup.depth = depth.object;
        setup.colorCount = 1;
        device.BeginFrame();
        device.SetRenderTargets(setup);
        device.SetViewport(RectInt{0, 0, 64, 48});
        render.Run(lighting);
        device.EndFrame();
        device.DestroyRenderSurface(color);
        device.DestroyRenderSurface(depth);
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

    static inline StartupScope* s_Startup = nullptr;
    Factory m_Factory;
    GfxDeviceFactory* m_PreviousFactory = nullptr;
    GfxDevice* m_Previous = nullptr;
    renderer_test_support::RecordingRendererScene m_Scene;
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
