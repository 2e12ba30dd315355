// Blit figures, on a threaded client whose render thread replays into the
// null device (Metal renderer, so the built-in copy shader's Metal entries
// are the programs):
// - Blit/copy: BlitTexture from one render texture into another, as a
//   material-less blit runs every time: the copy material from its cache,
//   matrices, wireframe and keywords saved and restored, the target set,
//   the per-draw sheet built, the pass applied and the quad drawn.
// - ImmediateQuad/applied: the anchor, the same quad alone (DrawBlitQuad)
//   with the copy pass applied once beforehand.
// Each batch of 256 ends, outside the timing, the frame and begins the next
// (the render thread's dynamic buffer starts afresh, as in the player loop)
// and waits on a fence, so the ring never fills up. Goal: Blit/copy at most
// 4x the anchor.
// Device creation prints to stdout: for Benchmarks/ratios.py write the
// figures with --benchmark_out=FILE --benchmark_out_format=json.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Benchmarks/Support/BatchTiming.h"
#include "Runtime/Cameras/Camera/Blit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxDevice/BlitQuad.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/TextureSubsystem.h"
#include "Tools/ShaderBuilder/ShaderBuilder.h"

namespace
{
constexpr int kBatch = 256;

// A back end whose programs are plain supported GPU programs and whose
// device is the null device.
class BenchmarkFactory final : public GfxDeviceFactory
{
public:
    GfxDevice* CreateDevice(GfxDeviceRenderer renderer) override { return new NullGfxDevice(renderer); }
    GpuProgram* CreateGpuProgram(int, const std::uint8_t*, std::size_t, GpuProgramCreateInfo&) override
    {
        return new GpuProgram();
    }
};

template <class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
}

RenderTexture* MakeTarget()
{
    RenderTexture* texture = Make<RenderTexture>();
    texture->AwakeFromLoad(kAwakeCreatedFromCode);
    texture->SetWidth(256);
    texture->SetHeight(256);
    texture->Create();
    return texture;
}

struct Fixture
{
    Fixture()
    {
        SetConsolePrintHook([](ConsoleLevel, const char*, std::va_list) { return false; });
        if (!StartupInstallThrough(StartupStep::GraphicsDevice))
            FatalError("the engine did not start");
        InitKeywordRegistry();
        InitializeShaderTags();
        previousFactory = GetGfxDeviceFactorySlot(GfxBackEnd::Metal).Set(&factory);
        client = CreateGfxDeviceClient(kGfxRendererMetal, kGfxCreateRenderThread, GfxDeviceClient::kDefaultRingSize);
        SetGfxDevice(client);
        CreateShaderPassState();
        InstallTextureObjects();
        mapper = Make<ScriptMapper>();
        SetGameManager(ManagerIndex::ScriptMapper, mapper);

        std::vector<std::string> errors;
        if (!CompileShaderFile(OMBRA_ASSETS_FOLDER, "Shaders/BlitCopy.shader", ShaderBuildOptions(), built, errors))
            FatalError("the copy shader did not compile: %s", errors.empty() ? "" : errors[0].c_str());
        Shader* shader = Make<Shader>();
        *shader->GetParsedForm() = built.parsedForm;
        shader->GetProgramBlob().assign(built.metalBlob.begin(), built.metalBlob.end());
        shader->ResetToUnparsed();
        shader->EnsureParsed();
        mapper->GetShaders().Add(PPtr<Shader>(shader), built.parsedForm.m_Name);

        source = MakeTarget();
        destination = MakeTarget();
        client->BeginFrame();
        Sync();
    }
    ~Fixture()
    {
        client->EndFrame();
        Sync();
        ResetBlitMaterials();
        RenderTexture::SetActive(nullptr);
        SetGameManager(ManagerIndex::ScriptMapper, nullptr);
        client->FinishRendering();
    }
    void Sync() { client->WaitOnCPUFence(client->InsertCPUFence()); }
    // Ends the frame and begins the next one as the player loop does, so the
    // render thread's dynamic buffer starts afresh instead of growing.
    void NextFrame()
    {
        client->EndFrame();
        client->ResetDynamicResources(DynamicVBO::BeginMainThreadFrame());
        client->BeginFrame();
        Sync();
    }

    BenchmarkFactory factory;
    GfxDeviceFactory* previousFactory = nullptr;
    GfxDeviceClient* client = nullptr;
    ScriptMapper* mapper = nullptr;
    BuiltShader built;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};

// The engine stays up for the whole run: its start-up is process-wide.
Fixture& GetFixture()
{
    static Fixture* s_Fixture = new Fixture();
    return *s_Fixture;
}

void BM_BlitCopy(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    ShaderPassState& passState = GetShaderPassState();
    RunBatches(
        state, kBatch, [&] { BlitTexture(passState, fixture.source, fixture.destination, 0); },
        [&] { fixture.NextFrame(); });
}
BENCHMARK(BM_BlitCopy)->Name("Blit/copy");

void BM_ImmediateQuadApplied(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    Material* material = GetBlitCopyMaterial(false);
    if (material == nullptr)
    {
        state.SkipWithError("no copy material");
        return;
    }
    RenderTexture::SetActive(fixture.destination);
    const int channels = material->SetPass(0, GetShaderPassState(), 0);
    const Rectf texCoords(0.0f, 0.0f, 1.0f, 1.0f);
    RunBatches(
        state, kBatch, [&] { DrawBlitQuad(*fixture.client, static_cast<std::uint32_t>(channels), false, texCoords); },
        [&] { fixture.NextFrame(); });
}
BENCHMARK(BM_ImmediateQuadApplied)->Name("ImmediateQuad/applied");
}  // namespace

BENCHMARK_MAIN();
