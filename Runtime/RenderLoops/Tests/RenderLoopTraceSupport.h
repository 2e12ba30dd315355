#pragma once
// What the render-loop trace tests share: a recording device that makes an
// OpenGL ES program for every request (so that every pass of a compiled
// shader is usable), its factory, the frame of a trace as every device mode
// forwards it, and a fixture that draws a scene on a device of each mode
// (the recording device alone, behind a client without a render thread and
// behind one with a render thread) and returns its canonical trace.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/RenderLoops/Tests/ForwardSceneSupport.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Tools/ShaderBuilder/ShaderBuilder.h"

namespace render_loop_trace
{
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

// The frame (BeginFrame to EndFrame) without what the client answers on
// the calling thread and so never forwards in the same form: state
// objects come from its own cache, an empty property sheet is not sent,
// a world matrix with its transform type arrives as the matrix and the
// winding it sets, and a program made on first use is made when the
// render thread gets to it. Set-up before the frame (buffers, surfaces)
// is not the loop's. The draws and every state they are made with stay.
inline std::vector<std::string> WithoutClientResolvedCalls(const std::vector<std::string>& log)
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

// One frame drawn into a colour and depth target of our own (colour
// texture `texture`, width x height): `draw` runs with the target active
// and the viewport on all of it.
inline void DrawFrameIntoTarget(GfxDevice& device, TextureID texture, int width, int height,
                                const std::function<void()>& draw)
{
    RenderSurfaceHandle color = device.CreateRenderColorSurface(texture, width, height, 1, 1, 2, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(0, width, height, 1, 1, 2, 2, 0);
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.depth = depth.object;
    setup.colorCount = 1;
    device.BeginFrame();
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt{0, 0, width, height});
    draw();
    device.EndFrame();
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
}

enum class Mode
{
    Direct,    // the recording device alone
    Client,    // a client without a render thread
    Threaded,  // a client with a render thread
};

class TraceTest : public testing::Test
{
protected:
    // The keyword and tag registries live as long as the suite, so that the
    // shaders it compiles keep their keyword indices and tag ids.
    static void SetUpTestSuite()
    {
        s_Startup = new StartupScope(StartupStep::GraphicsDevice);
        InitKeywordRegistry();
        InitializeShaderTags();
    }
    static void TearDownTestSuite()
    {
        s_Built.clear();
        CleanupShaderTags();
        CleanupKeywordRegistry();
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

    // The trace of `draw` on a device of the mode, with the shader run time,
    // the render settings and the renderer scene of a render set up around
    // it; `prepareCaps` may adjust the capabilities first. The recording
    // device alone may stand for another renderer kind (`renderer`).
    std::vector<std::string> Trace(Mode mode, const std::function<void(GfxDevice&)>& draw,
                                   const std::function<void(GraphicsCaps&)>& prepareCaps = nullptr,
                                   GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x)
    {
        ResetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.supportedProgramTypes[0] = 4;  // OpenGL ES 3.0 programs
        caps.gles.supportedProgramTypeCount = 1;
        if (prepareCaps)
            prepareCaps(caps);
        std::unique_ptr<ProgramRecordingDevice> direct;
        GfxDeviceClient* client = nullptr;
        RecordingGfxDevice* real = nullptr;
        GfxDevice* device = nullptr;
        if (mode == Mode::Direct)
        {
            direct = std::make_unique<ProgramRecordingDevice>(renderer);
            real = direct.get();
            device = direct.get();
        }
        else
        {
            EXPECT_EQ(renderer, kGfxRendererOpenGLES3x) << "the clients replay into an OpenGL ES recording device";
            client = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, mode == Mode::Threaded ? kGfxCreateRenderThread : 0,
                                           GfxDeviceClient::kDefaultRingSize);
            real = m_Factory.last;
            device = client;
        }
        SetGfxDevice(device);
        CreateShaderPassState();
        MeshVertexFormatManager::StaticInitialize();
        UniqueIDGenerator::StaticInitialize();
        GetMessageHandler().ResolveCallbacks();
        RendererHooks* previousHooks = g_RendererHooks.Set(&m_Scene);
        auto* settings = static_cast<RenderSettings*>(
            Object::Produce(TypeOf<RenderSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        settings->Reset();
        SetGameManager(ManagerIndex::RenderSettings, settings);

        draw(*device);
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
        SetGfxDevice(nullptr);
        delete client;
        return CanonicalizeGfxTrace(WithoutClientResolvedCalls(log));
    }

    // A shader compiled from its source under the assets folder and parsed
    // on the current device (null, with a test failure, when it does not
    // compile). A source is compiled once per suite.
    static Shader* LoadShader(const char* assetPath)
    {
        auto found = s_Built.find(assetPath);
        if (found == s_Built.end())
        {
            BuiltShader compiled;
            std::vector<std::string> errors;
            EXPECT_TRUE(CompileShaderFile(OMBRA_ASSETS_FOLDER, assetPath, ShaderBuildOptions(), compiled, errors))
                << (errors.empty() ? "" : errors[0]);
            if (!errors.empty())
                return nullptr;
            found = s_Built.emplace(assetPath, std::move(compiled)).first;
        }
        const BuiltShader& built = found->second;
        auto* shader =
            static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        *shader->GetParsedForm() = built.parsedForm;
        shader->GetProgramBlob().assign(built.glesBlob.begin(), built.glesBlob.end());
        shader->ResetToUnparsed();
        shader->EnsureParsed();
        return shader;
    }

    static inline StartupScope* s_Startup = nullptr;
    static inline std::map<std::string, BuiltShader> s_Built;
    Factory m_Factory;
    GfxDeviceFactory* m_PreviousFactory = nullptr;
    GfxDevice* m_Previous = nullptr;
    renderer_test_support::RecordingRendererScene m_Scene;
};
}  // namespace render_loop_trace
