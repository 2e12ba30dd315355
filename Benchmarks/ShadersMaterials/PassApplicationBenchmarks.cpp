// Pass application figures, on a threaded client whose render thread replays
// into the null device:
// - ApplyPass/cached: Pass::ApplyPass with a state key and a keyword set
//   whose states and variants are cached (the steady state of a draw): one
//   set-pass count, the variant of each of two stages from its cache, their
//   parameters packed into the ring, four render states.
// - SetShaders/alone: the anchor, the same shader set-up (the same two
//   programs with the same sheets) recorded into the same client by itself.
// Each batch of 256 ends with a fence wait outside the timing, so the ring
// never fills up. Goal: ApplyPass at most 3x the anchor.
// - ComputeStateKey/<n>: a material's state key over n state properties.
// Device creation prints to stdout: for Benchmarks/ratios.py write the figures
// with --benchmark_out=FILE --benchmark_out_format=json.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Benchmarks/Support/BatchTiming.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

namespace
{
constexpr int kBatch = 256;
constexpr int kMetalVertexType = 23;
constexpr int kMetalFragmentType = 24;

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

ShaderLab::SubProgram* MakeVariant(int type, ShaderLab::Pass* pass)
{
    const std::string code = "program";
    auto* variant = new ShaderLab::SubProgram(
        type, ShaderKeywordSet(), reinterpret_cast<const std::uint8_t*>(code.data()), code.size(), "Benchmark", pass);
    // A typical surface's inputs: a colour, a texture's scale and offset, two
    // floats; the per-draw matrices come from the device.
    variant->m_Parameters.AddVectorParam("_Color", 0, 0, 0, 4, -1, nullptr);
    variant->m_Parameters.AddVectorParam("_MainTex_ST", 1, 0, 0, 4, -1, nullptr);
    variant->m_Parameters.AddValueParam("_Glossiness", 2, 0, 0, 1, 1, -1, 0, nullptr);
    variant->m_Parameters.AddValueParam("_Cutoff", 3, 0, 0, 1, 1, -1, 0, nullptr);
    return variant;
}

struct Fixture
{
    Fixture()
    {
        InitializeFastPropertyNames();
        InitKeywordRegistry();
        InitializeShaderTags();
        previousFactory = GetGfxDeviceFactorySlot(GfxBackEnd::Metal).Set(&factory);
        client = CreateGfxDeviceClient(kGfxRendererMetal, kGfxCreateRenderThread, GfxDeviceClient::kDefaultRingSize);
        SetGfxDevice(client);

        pass = new ShaderLab::Pass(ShaderLab::kPassKindNormal);
        ShaderLab::PassState& state = pass->m_State;
        for (ShaderLab::BlendTargetTemplate& target : state.m_BlendTargets)
        {
            target.srcBlendAlpha = target.srcBlend = {0, ShaderPropertyId("_SrcBlend")};
            target.dstBlendAlpha = target.dstBlend = {0, ShaderPropertyId("_DstBlend")};
            target.colorMask = {15, -1};
        }
        state.m_ZWrite = {1, -1};
        state.m_ZTest = {4, -1};
        state.m_Cull = {2, -1};
        for (int slot : {ShaderLab::kProgramSlotVertex, ShaderLab::kProgramSlotFragment})
        {
            auto* program = new ShaderLab::Program(1, slot);
            program->AddSubProgram(
                MakeVariant(slot == ShaderLab::kProgramSlotVertex ? kMetalVertexType : kMetalFragmentType, pass));
            state.AddProgram(slot, program);
            ReleaseSharedObjectVirtual(program);
        }
        state.PrepareStateObjects(0, &context.properties, &context.properties);
        ShaderPropertySheet defaults(kMemTempAlloc);
        defaults.SetFloat(ShaderPropertyId("_SrcBlend"), 1);
        defaults.SetFloat(ShaderPropertyId("_DstBlend"), 0);
        state.CollectStateProperties(&defaults, stateProperties);

        material.SetVector(ShaderPropertyId("_Color"), Vector4f(1, 0.5f, 0.25f, 1));
        material.SetVector(ShaderPropertyId("_MainTex_ST"), Vector4f(1, 1, 0, 0));
        material.SetFloat(ShaderPropertyId("_Glossiness"), 0.5f);
        material.SetFloat(ShaderPropertyId("_SrcBlend"), 5);
        material.SetFloat(ShaderPropertyId("_DstBlend"), 10);
        context.properties.SetFloat(ShaderPropertyId("_Cutoff"), 0.5f);
        key = ShaderLab::ComputeStateKey(stateProperties, &material, &context.properties);
        state.PrepareStateObjects(key, &material, &context.properties);

        // The stages one application hands to the device, for the anchor.
        ShaderLab::SubProgram* chosen[ShaderLab::kProgramSlotCount];
        pass->ApplyPass(key, &material, context, nullptr, 0, chosen);
        stages[kShaderStageVertex] = {chosen[ShaderLab::kProgramSlotVertex]->GetGpuProgram(),
                                      &chosen[ShaderLab::kProgramSlotVertex]->GetParameters(), kShaderStageVertex};
        stages[kShaderStageFragment] = {chosen[ShaderLab::kProgramSlotFragment]->GetGpuProgram(),
                                        &chosen[ShaderLab::kProgramSlotFragment]->GetParameters(),
                                        kShaderStageFragment};
        Sync();
    }
    ~Fixture()
    {
        pass->Release();
        client->FinishRendering();
        SetGfxDevice(nullptr);
        delete client;
        GetGfxDeviceFactorySlot(GfxBackEnd::Metal).Set(previousFactory);
        CleanupShaderTags();
        CleanupKeywordRegistry();
    }
    void Sync() { client->WaitOnCPUFence(client->InsertCPUFence()); }

    BenchmarkFactory factory;
    GfxDeviceFactory* previousFactory = nullptr;
    GfxDeviceClient* client = nullptr;
    ShaderLab::Pass* pass = nullptr;
    ShaderPassState context;
    ShaderPropertySheet material{kMemTempAlloc};
    dynamic_array<std::int32_t> stateProperties;
    std::uint32_t key = 0;
    GfxProgramBinding stages[kShaderStageCount];
};

void BM_ApplyPassCached(benchmark::State& state)
{
    Fixture fixture;
    RunBatches(
        state, kBatch,
        [&] {
            benchmark::DoNotOptimize(
                fixture.pass->ApplyPass(fixture.key, &fixture.material, fixture.context, nullptr, 0, nullptr));
        },
        [&] { fixture.Sync(); });
}
BENCHMARK(BM_ApplyPassCached)->Name("ApplyPass/cached");

void BM_SetShadersAlone(benchmark::State& state)
{
    Fixture fixture;
    RunBatches(
        state, kBatch,
        [&] { fixture.client->SetShadersMainThread(fixture.stages, fixture.material, &fixture.context.properties); },
        [&] { fixture.Sync(); });
}
BENCHMARK(BM_SetShadersAlone)->Name("SetShaders/alone");

void BM_ComputeStateKey(benchmark::State& state)
{
    InitializeFastPropertyNames();
    const int count = static_cast<int>(state.range(0));
    ShaderPropertySheet material(kMemTempAlloc);
    ShaderPropertySheet global(kMemTempAlloc);
    std::vector<std::int32_t> ids;
    for (int i = 0; i < count; ++i)
    {
        ids.push_back(ShaderPropertyId(("_State" + std::to_string(i)).c_str()));
        // Most in the material, every fourth only in the global sheet.
        (i % 4 == 3 ? global : material).SetFloat(ids.back(), float(i));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ShaderLab::ComputeStateKey(ids.data(), ids.size(), &material, &global));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeStateKey)->Name("ComputeStateKey")->Arg(8)->Arg(64)->Arg(500);
}  // namespace

BENCHMARK_MAIN();
