// The main thread's cost of drawing one GUI texture, in the same run as its
// anchor, both with the same "Hidden/Internal-GUITexture" material and an
// 8 × 8 texture on the null device:
// - GUITexture/quad: DrawGUITextureSimple over a 100 × 50 pixel rectangle
//   (material properties, a four-vertex chunk of the dynamic buffer, the
//   pass, the draw).
// - GUITexture/nineSlice: DrawGUITextureScaled with 2-pixel borders (the
//   16-vertex grid).
// - GUITexture/immediateQuad: the anchor, the same texture bound on the same
//   material, its pass applied and one quad drawn in immediate mode.
// Every 1,000 draws the dynamic buffer starts a new frame, as a frame would.
// Goal: quad at most 2x immediateQuad.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/RenderLoops/GUITexture.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ShaderBuilder/ShaderBuilder.h"

namespace
{
constexpr int kDrawsPerFrame = 1000;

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

struct GUITextureScene
{
    GUITextureScene()
    {
        SetConsolePrintHook([](ConsoleLevel, const char*, std::va_list) { return false; });
        if (!StartupInstallThrough(StartupStep::GraphicsDevice))
            FatalError("the engine did not start");
        MeshVertexFormatManager::StaticInitialize();
        StaticVertexFormat::ResolveAll(&ResolveStaticVertexFormat);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.supportedProgramTypes[0] = 4;  // OpenGL ES 3.0 programs
        caps.gles.supportedProgramTypeCount = 1;
        previousFactory = GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(&factory);
        SetGfxDevice(&device);
        device.SetBackBufferSize(1280, 720);
        if (!IsKeywordRegistryInitialized())
            InitKeywordRegistry();
        InitializeShaderTags();
        if (GetShaderPassStatePtr() == nullptr)
            CreateShaderPassState();

        BuiltShader built;
        std::vector<std::string> errors;
        if (!CompileShaderFile(OMBRA_ASSETS_FOLDER, "Shaders/Internal-GUITexture.shader", ShaderBuildOptions(), built,
                               errors))
            FatalError("the GUI texture shader did not compile");
        shader =
            static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        *shader->GetParsedForm() = built.parsedForm;
        shader->GetProgramBlob().assign(built.glesBlob.begin(), built.glesBlob.end());
        shader->ResetToUnparsed();
        shader->EnsureParsed();
        material = Material::CreateMaterial(shader, 0);

        texture = static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        if (!texture->InitTexture(8, 8, kTexFormatRGBA32, 0))
            FatalError("the texture was not made");
        const std::vector<ColorRGBA32> texels(64, ColorRGBA32(200, 100, 50, 255));
        texture->SetPixels32(0, texels.data(), 64);
        texture->Apply(false, false);
    }
    ~GUITextureScene()
    {
        SetGfxDevice(nullptr);
        GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(previousFactory);
    }

    // Starts a new frame of the dynamic buffer every kDrawsPerFrame draws.
    void CountDraw()
    {
        if (++draws % kDrawsPerFrame == 0)
            device.ResetDynamicResources(DynamicVBO::BeginMainThreadFrame());
    }

    BenchmarkFactory factory;
    GfxDeviceFactory* previousFactory = nullptr;
    NullGfxDevice device{kGfxRendererOpenGLES3x};
    Shader* shader = nullptr;
    Material* material = nullptr;
    Texture2D* texture = nullptr;
    int draws = 0;
};

GUITextureScene& Scene()
{
    static GUITextureScene scene;
    return scene;
}

const ColorRGBA32 kGrey(128, 128, 128, 128);

void GUITexture_quad(benchmark::State& state)
{
    GUITextureScene& scene = Scene();
    for (auto _ : state)
    {
        DrawGUITextureSimple(Rectf(10.0f, 20.0f, 100.0f, 50.0f), scene.texture, kGrey, scene.material, -1);
        scene.CountDraw();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void GUITexture_nineSlice(benchmark::State& state)
{
    GUITextureScene& scene = Scene();
    for (auto _ : state)
    {
        DrawGUITextureScaled(Rectf(10.0f, 20.0f, 100.0f, 50.0f), scene.texture, Rectf(0, 0, 1, 1), 2, 2, 2, 2, kGrey,
                             scene.material, -1);
        scene.CountDraw();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void GUITexture_immediateQuad(benchmark::State& state)
{
    GUITextureScene& scene = Scene();
    static const FastPropertyName kMainTex("_MainTex");
    GfxDevice& device = scene.device;
    for (auto _ : state)
    {
        scene.material->SetTexture(kMainTex.index, scene.texture);
        const int channels = scene.material->SetPass(0, GetShaderPassState(), 0);
        device.ImmediateBegin(kPrimitiveQuads, channels);
        device.ImmediateColor(0.5f, 0.5f, 0.5f, 0.5f);
        device.ImmediateTexCoordAll(0.0f, 0.0f, 0.0f);
        device.ImmediateVertex(10.0f, 20.0f, 0.0f);
        device.ImmediateTexCoordAll(0.0f, 1.0f, 0.0f);
        device.ImmediateVertex(10.0f, 70.0f, 0.0f);
        device.ImmediateTexCoordAll(1.0f, 1.0f, 0.0f);
        device.ImmediateVertex(110.0f, 70.0f, 0.0f);
        device.ImmediateTexCoordAll(1.0f, 0.0f, 0.0f);
        device.ImmediateVertex(110.0f, 20.0f, 0.0f);
        device.ImmediateEnd();
        scene.CountDraw();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(GUITexture_quad)->Name("GUITexture/quad");
BENCHMARK(GUITexture_nineSlice)->Name("GUITexture/nineSlice");
BENCHMARK(GUITexture_immediateQuad)->Name("GUITexture/immediateQuad");
}  // namespace

BENCHMARK_MAIN();
