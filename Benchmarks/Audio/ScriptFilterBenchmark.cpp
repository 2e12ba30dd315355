// One block of 1024 stereo frames through a script filter's read callback,
// as the kit's mixer hands it (the enabled check, the buffer cache's lock,
// the copy into the cached managed array, the managed call of an empty
// "OnAudioFilterRead", the copy back), against a plain copy of the same
// block. The ratio is the per-block cost of entering managed code:
//   AudioBenchmarks --benchmark_format=json > filter.json
//   Benchmarks/ratios.py filter.json
//
// The engine is started as far as the filter needs it: the object unit, the
// managed runtime with a script manager on this program's image, the audio
// manager on the manual output (nothing mixes on its own), the audio module,
// and a game object with a listener and the script.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioOutput.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace AudioBenchmarks
{
class EmptyFilter final : public OmbraEngine::QuarnBehaviour
{
public:
    // Counts its calls only, so that the run can tell the script ran.
    static inline std::int64_t calls = 0;
    void OnAudioFilterRead(quarn::Ref<quarn::Array<float>>, std::int32_t) { ++calls; }
    QUARN_CLASS("AudioBenchmarks", EmptyFilter, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(OnAudioFilterRead); }
};
}  // namespace AudioBenchmarks

QUARN_IMAGE("AudioBenchmarks.dll", "AudioBenchmarks");
QUARN_DEFINE(AudioBenchmarks::EmptyFilter);

namespace
{
constexpr unsigned int kFrames = 1024;
constexpr int kChannels = 2;

template <class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
}

// The engine as far as the filter needs it, and the block it is handed.
struct FilterScene
{
    FilterScene()
        : startup(StartupScope::Only({StartupStep::MainThread, StartupStep::FileSystem, StartupStep::TypeRegistry,
                                      StartupStep::ScriptingRuntime}))
    {
        GetMessageHandler().ResolveCallbacks();
        QuarnManager* scripts = Make<QuarnManager>();
        scripts->GetAssemblyNames().push_back(core::string("OmbraEngine.dll"));
        scripts->GetAssemblyNames().push_back(core::string("AudioBenchmarks.dll"));
        scripts->AwakeFromLoad(kAwakeFromStoredFile);

        AudioOutputChoice manual;
        manual.type = AudioKit::OUTPUTTYPE_MANUAL;
        SetAudioOutputOverride(&manual);
        manager = Make<AudioManager>();
        SetGameManager(ManagerIndex::AudioManager, manager);
        manager->Reset();
        manager->m_SampleRate = 48000;
        manager->m_DSPBufferSize = int(kFrames);
        manager->AwakeFromLoad(kAwakeFromStoredFile);
        InitializeAudioModule();

        gameObject = Make<GameObject>();
        gameObject->Reset();
        gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
        gameObject->Activate();
        Transform* transform = Make<Transform>();
        transform->Reset();
        gameObject->InsertComponentAtFront(transform);
        transform->AwakeFromLoad(kAwakeCreatedFromCode);
        AudioListener* listener = Make<AudioListener>();
        listener->Reset();
        gameObject->AddComponentInternal(listener);
        auto* script = static_cast<QuarnBehaviour*>(
            AddComponent(*gameObject, TypeOf<QuarnBehaviour>(), quarn::ClassOf<AudioBenchmarks::EmptyFilter>()));
        dsp = script != nullptr ? script->GetAudioFilterDSP() : nullptr;

        in.resize(kFrames * kChannels);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = float(i % 113) / 113.0f;
        // The output lies 64 bytes into its own allocation, so that input and
        // output are not a multiple of 4 KiB apart: a copy between such
        // addresses stalls on its loads and would slow the anchor several
        // times over.
        outStorage.resize(in.size() + kOutOffset);
        out = outStorage.data() + kOutOffset;
        std::memcpy(out, in.data(), in.size() * sizeof(float));
    }

    static constexpr std::size_t kOutOffset = 16;

    StartupScope startup;
    AudioManager* manager = nullptr;
    GameObject* gameObject = nullptr;
    AudioKit::DSP* dsp = nullptr;
    std::vector<float> in;
    std::vector<float> outStorage;
    float* out = nullptr;
};

FilterScene& Scene()
{
    // Started once for the program; the process ends with it.
    static FilterScene* scene = new FilterScene();
    return *scene;
}

void BM_ScriptFilterBlock(benchmark::State& state)
{
    FilterScene& scene = Scene();
    if (scene.dsp == nullptr)
    {
        state.SkipWithError("the script got no filter unit");
        return;
    }
    AudioKit::DSPState dspState{scene.dsp, nullptr, 0};
    const std::int64_t before = AudioBenchmarks::EmptyFilter::calls;
    for (auto _ : state)
    {
        AudioCustomFilter::ReadCallback(&dspState, scene.in.data(), scene.out, kFrames, kChannels, kChannels);
        benchmark::DoNotOptimize(scene.out);
        benchmark::ClobberMemory();
    }
    if (AudioBenchmarks::EmptyFilter::calls - before != std::int64_t(state.iterations()))
        state.SkipWithError("the script was not called for every block");
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_ScriptFilterBlock);

void BM_PlainCopyBlock(benchmark::State& state)
{
    FilterScene& scene = Scene();
    for (auto _ : state)
    {
        std::memcpy(scene.out, scene.in.data(), scene.in.size() * sizeof(float));
        benchmark::DoNotOptimize(scene.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainCopyBlock);
}  // namespace

BENCHMARK_MAIN();
