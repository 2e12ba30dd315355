// A render job's snapshot of a material, next to its floor in the same run:
// - AcquireRelease/built: AcquireSharedMaterialData and its release on a
//   built material that did not change since (no rebuild, no hash work).
// - AtomicIncDec/alone: the anchor, one atomic increment and decrement of a
//   counter (what taking and dropping a reference costs at least).
// Goal: the snapshot at most 3x the anchor.
//
// A script's Material.SetFloat by property id, next to the engine's own call:
// - SetFloat/binding: the managed Material.SetFloat(int, float) through its
//   internal call (bound slot, receiver mapping, the native setter).
// - SetFloat/native: Material::SetFloat on the same material and property.
// Goal: the binding at most 2x the native call.
//
//   build-bench/Benchmarks/ShadersMaterials/MaterialBenchmarks --benchmark_repetitions=8
//       --benchmark_enable_random_interleaving=true --benchmark_format=json > material.json
//   Benchmarks/ratios.py material.json

#include <benchmark/benchmark.h>

#include <atomic>
#include <utility>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "ScriptingApi/Rendering/Materials.h"

namespace
{
struct Fixture
{
    Fixture() : device(kGfxRendererOpenGLES3x)
    {
        SetConsolePrintHook([](ConsoleLevel, const char*, std::va_list) { return false; });
        // Through the scripting runtime: its internal calls are registered.
        if (!StartupInstallThrough(StartupStep::ScriptingRuntime))
            FatalError("the engine did not start");
        InitKeywordRegistry();
        InitializeShaderTags();
        SetRealGfxDevice(&device);
        CreateShaderPassState();

        // A shader of one pass declaring a colour and two floats.
        shader =
            static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Bench/Unlit";
        SerializedSubShader subShader;
        subShader.m_Passes.emplace_back();
        parsed.m_SubShaders.push_back(subShader);
        const std::pair<const char*, int> properties[] = {{"_Color", kSerializedPropertyColor},
                                                          {"_Glossiness", kSerializedPropertyFloat},
                                                          {"_Cutoff", kSerializedPropertyFloat}};
        for (const auto& [name, type] : properties)
        {
            SerializedProperty property;
            property.m_Name = name;
            property.m_Type = type;
            parsed.m_PropInfo.m_Props.push_back(property);
        }
        shader->ResetToUnparsed();
        shader->EnsureParsed();
        material = Material::CreateMaterial(shader, 0);
        material->SetFloat(ShaderPropertyId("_Glossiness"), 0.25f);
    }

    NullGfxDevice device;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void AcquireRelease(benchmark::State& state)
{
    Material& material = *GetFixture().material;
    SharedMaterialData* first = material.AcquireSharedMaterialData();  // hashes refreshed once
    ReleaseSharedMaterialData(first);
    for (auto _ : state)
    {
        SharedMaterialData* data = material.AcquireSharedMaterialData();
        benchmark::DoNotOptimize(data);
        ReleaseSharedMaterialData(data);
    }
}
BENCHMARK(AcquireRelease)->Name("AcquireRelease/built");

void AtomicIncDec(benchmark::State& state)
{
    std::atomic<int> count{1};
    for (auto _ : state)
    {
        count.fetch_add(1, std::memory_order_seq_cst);
        benchmark::DoNotOptimize(count);
        count.fetch_sub(1, std::memory_order_acq_rel);
    }
}
BENCHMARK(AtomicIncDec)->Name("AtomicIncDec/alone");

void SetFloatThroughBinding(benchmark::State& state)
{
    Material* native = GetFixture().material;
    quarn::Ref<OmbraEngine::Material> managed = quarn::Cast<OmbraEngine::Material>(
        quarn::Ref<quarn::Object>(LinkScriptingObject(quarn::New<OmbraEngine::Material>().Get(), native)));
    const std::int32_t id = ShaderPropertyId("_Glossiness");
    float value = 0.0f;
    for (auto _ : state)
    {
        managed->SetFloat(id, value);
        value += 1.0f;
    }
    benchmark::DoNotOptimize(native->GetFloat(id));
}
BENCHMARK(SetFloatThroughBinding)->Name("SetFloat/binding");

void SetFloatNative(benchmark::State& state)
{
    Material& material = *GetFixture().material;
    const std::int32_t id = ShaderPropertyId("_Glossiness");
    float value = 0.0f;
    for (auto _ : state)
    {
        material.SetFloat(id, value);
        value += 1.0f;
    }
    benchmark::DoNotOptimize(material.GetFloat(id));
}
BENCHMARK(SetFloatNative)->Name("SetFloat/native");
}  // namespace

BENCHMARK_MAIN();
