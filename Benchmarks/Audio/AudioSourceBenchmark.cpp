// The per-frame update of an audio source with 16 live one-shots, as the
// audio manager runs it: every channel's 3-D update ends with the source's
// volume pushed to all of its channels (16² volume pushes), against the same
// channel updates with one volume push per channel, in the same run:
//   AudioSourceBenchmarks --benchmark_format=json > source.json
//   Benchmarks/ratios.py source.json
//
// The engine is started as far as a source needs it: the object unit with the
// file system (a data folder of its own with one WAV file), the audio manager
// on the manual output (nothing mixes, so no one-shot ever ends), and a game
// object with a transform and the source.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioOutput.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
constexpr int kOneShots = 16;
constexpr int kRate = 48000;

template <class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
}

void PutLe(std::vector<char>& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(char(value >> (8 * i)));
}

// One second of a 16-bit mono ramp as a PCM WAV.
void WriteWav(const std::string& path)
{
    const std::uint32_t dataBytes = kRate * 2;
    std::vector<char> bytes;
    const auto text = [&](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
    text("RIFF");
    PutLe(bytes, 36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2);
    PutLe(bytes, 1, 2);
    PutLe(bytes, kRate, 4);
    PutLe(bytes, kRate * 2, 4);
    PutLe(bytes, 2, 2);
    PutLe(bytes, 16, 2);
    text("data");
    PutLe(bytes, dataBytes, 4);
    for (int i = 0; i < kRate; ++i)
        PutLe(bytes, std::uint32_t(std::int16_t(i % 200 * 100)), 2);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

struct SourceScene
{
    SourceScene()
        : startup(StartupScope::Only({StartupStep::MainThread, StartupStep::FileSystem, StartupStep::TypeRegistry}))
    {
        GetMessageHandler().ResolveCallbacks();
        std::string pattern = (std::filesystem::temp_directory_path() / "ombra-source-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        SetApplicationDataFolder(core::string(folder.c_str()));
        WriteWav(folder + "/shot.wav");

        AudioOutputChoice manual;
        manual.type = AudioKit::OUTPUTTYPE_MANUAL;
        SetAudioOutputOverride(&manual);
        manager = Make<AudioManager>();
        SetGameManager(ManagerIndex::AudioManager, manager);
        manager->Reset();
        manager->m_SampleRate = kRate;
        manager->AwakeFromLoad(kAwakeFromStoredFile);

        clip = Make<AudioClip>();
        clip->m_Resource.m_Source = "shot.wav";
        clip->m_Resource.m_Size = std::uint64_t(std::filesystem::file_size(folder + "/shot.wav"));
        clip->m_Channels = 1;
        clip->m_Frequency = kRate;
        clip->m_Length = 1.0f;

        gameObject = Make<GameObject>();
        gameObject->Reset();
        gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
        gameObject->Activate();
        Transform* transform = Make<Transform>();
        transform->Reset();
        gameObject->InsertComponentAtFront(transform);
        transform->AwakeFromLoad(kAwakeCreatedFromCode);
        source = Make<AudioSource>();
        source->CheckConsistency();
        source->SetPlayOnAwake(false);
        gameObject->AddComponentInternal(source);
        for (int i = 0; i < kOneShots; ++i)
            source->PlayOneShot(*clip, 1.0f);
        manager->Update();
    }

    ~SourceScene()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    int LiveOneShots() const
    {
        int live = 0;
        for (ListNode<AudioSource::OneShot>* node = source->GetOneShots().first(); node != nullptr;
             node = source->GetOneShots().next(node))
            live += node->GetData()->channel.IsValid() ? 1 : 0;
        return live;
    }

    StartupScope startup;
    std::string folder;
    AudioManager* manager = nullptr;
    AudioClip* clip = nullptr;
    GameObject* gameObject = nullptr;
    AudioSource* source = nullptr;
};

SourceScene& Scene()
{
    // Started once for the program; the process ends with it.
    static SourceScene* scene = new SourceScene();
    return *scene;
}

void BM_SourceUpdateVolumeToAllChannels(benchmark::State& state)
{
    SourceScene& scene = Scene();
    if (scene.source == nullptr || scene.LiveOneShots() != kOneShots)
    {
        state.SkipWithError("the source has not 16 live one-shots");
        return;
    }
    for (auto _ : state)
        scene.source->Update();
    state.SetItemsProcessed(state.iterations() * kOneShots);
}
BENCHMARK(BM_SourceUpdateVolumeToAllChannels);

void BM_SourceUpdateOneVolumePerChannel(benchmark::State& state)
{
    SourceScene& scene = Scene();
    if (scene.source == nullptr || scene.LiveOneShots() != kOneShots)
    {
        state.SkipWithError("the source has not 16 live one-shots");
        return;
    }
    const Vector3f position = Vector3f::zero;
    const Vector3f velocity = Vector3f::zero;
    for (auto _ : state)
        for (ListNode<AudioSource::OneShot>* node = scene.source->GetOneShots().first(); node != nullptr;
             node = scene.source->GetOneShots().next(node))
            if (SoundChannelInstance* instance = node->GetData()->channel.GetInstance())
                scene.source->UpdateSpatial(*instance, position, velocity, false);
    state.SetItemsProcessed(state.iterations() * kOneShots);
}
BENCHMARK(BM_SourceUpdateOneVolumePerChannel);
}  // namespace

BENCHMARK_MAIN();
