#pragma once
// What the render-loop benchmarks share: the engine started through the
// graphics device on a null device that takes OpenGL ES 3.0 programs (so
// that every pass of our compiled shaders is usable), the shader state, and
// shaders compiled from their sources as the data builder compiles them.
// The engine's allocators are set up before the start as the player sets
// them up, and a measured frame ends as the player's frame ends (EndFrame).
// Quiet: console output is dropped so that it does not disturb the figures.

#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Tools/ShaderBuilder/ShaderBuilder.h"

namespace render_loop_benchmark
{
// The end of a frame's rendering as the player ends it: the geometry jobs
// end, the main thread's dynamic-buffer frame ends and the device starts the
// next, which gives back what the frame's dynamic geometry took.
inline void EndFrame(GfxDevice& device)
{
    device.EndAllGeometryJobs();
    device.ResetDynamicResources(DynamicVBO::BeginMainThreadFrame());
}

// Programs of the OpenGL ES kind for every request, on the null device.
class BenchmarkFactory final : public GfxDeviceFactory
{
public:
    GfxDevice* CreateDevice(GfxDeviceRenderer renderer) override { return new NullGfxDevice(renderer); }
    GpuProgram* CreateGpuProgram(int, const std::uint8_t*, std::size_t, GpuProgramCreateInfo&) override
    {
        auto* program = new GpuProgram();
        program->m_ProgramKind = ShaderLab::kGpuProgramKindGLES;
        return program;
    }
};

// The started engine with its 1280 × 720 device (the null device, or the
// recording one), current while it lives.
template <class Device>
class BasicBenchmarkEngine
{
public:
    BasicBenchmarkEngine()
    {
        GetMemoryManager().EnsureMainThreadInitialized();
        SetConsolePrintHook([](ConsoleLevel, const char*, std::va_list) { return false; });
        if (!StartupInstallThrough(StartupStep::GraphicsDevice))
            FatalError("the engine did not start");
        MeshVertexFormatManager::StaticInitialize();
        StaticVertexFormat::ResolveAll(&ResolveStaticVertexFormat);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.supportedProgramTypes[0] = 4;  // OpenGL ES 3.0 programs
        caps.gles.supportedProgramTypeCount = 1;
        m_PreviousFactory = GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(&m_Factory);
        SetGfxDevice(&device);
        device.SetBackBufferSize(1280, 720);
        if (!IsKeywordRegistryInitialized())
            InitKeywordRegistry();
        InitializeShaderTags();
        if (GetShaderPassStatePtr() == nullptr)
            CreateShaderPassState();
    }
    ~BasicBenchmarkEngine()
    {
        SetGfxDevice(nullptr);
        GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(m_PreviousFactory);
    }
    BasicBenchmarkEngine(const BasicBenchmarkEngine&) = delete;
    BasicBenchmarkEngine& operator=(const BasicBenchmarkEngine&) = delete;

    // The shader of a source under the assets folder, compiled and parsed.
    static Shader* CompileShader(const char* assetPath)
    {
        BuiltShader built;
        std::vector<std::string> errors;
        if (!CompileShaderFile(OMBRA_ASSETS_FOLDER, assetPath, ShaderBuildOptions(), built, errors))
            FatalError("%s did not compile", assetPath);
        auto* shader =
            static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        *shader->GetParsedForm() = built.parsedForm;
        shader->GetProgramBlob().assign(built.glesBlob.begin(), built.glesBlob.end());
        shader->ResetToUnparsed();
        shader->EnsureParsed();
        return shader;
    }

    Device device{kGfxRendererOpenGLES3x};

private:
    BenchmarkFactory m_Factory;
    GfxDeviceFactory* m_PreviousFactory = nullptr;
};
using BenchmarkEngine = BasicBenchmarkEngine<NullGfxDevice>;
using RecordingBenchmarkEngine = BasicBenchmarkEngine<RecordingGfxDevice>;
}  // namespace render_loop_benchmark
