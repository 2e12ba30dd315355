// The main thread's cost of the game's music per frame: the sound demo
// (build/AudioDemo, the AudioDemoData target) booted in this process,
// headless on the null device, at a fixed 60 frames per second: one
// PlayerLoop per iteration with the sound director, the demo's graph (its
// step triggers and modules) and the library's pulses running, against the
// same player's frame with the demo's game object and every pulse switched
// off (an empty frame of the same build, in the same run, so it runs
// second). The audio kit's manual output mixes each frame's share of audio
// outside the timed part, so the audio clock moves as in the lockstep run
// and the steps come as there; the mix itself is the audio thread's and is
// not counted. The music case starts after the demo's first interface
// event (all modules playing) and is counted with the steps it announced.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "Game/App/Demo/MusicDemo.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/Toolkit/Pulse.h"
#include "Platform/AudioKit/AudioKitTesting.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Player/Time.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

namespace
{

using quarn::Ref;
namespace OE = OmbraEngine;

constexpr int kFrameRate = 60;
// The count starts after the demo's first interface event (step 8: every
// module plays) and its pause (step 10, 30 frames).
constexpr std::int32_t kSettleSteps = 12;
constexpr int kStartupLimit = 60 * 30;

struct DemoPlayer
{
    NullGfxDevice device;
    player_test_data::InProcessPlayer player;
    AudioKit::System* kit = nullptr;
    quarn::Handle<Game::MusicDemo> demo;
    bool musicOff = false;
    std::int32_t pulsesOff = 0;
    double mixedSeconds = 0.0;
    double blockSeconds = 0.0;
    bool ready = false;
};
DemoPlayer* s_Player = nullptr;

// Mixes on the manual output until the audio clock reaches the frame clock,
// as the lockstep output does once per frame.
void MixFrameShare(DemoPlayer& demo)
{
    const double due = double(OE::Time::get_frameCount()) / kFrameRate;
    while (demo.mixedSeconds < due)
    {
        AudioKitTesting::MixBlocks(demo.kit, 1, nullptr);
        demo.mixedSeconds += demo.blockSeconds;
    }
}

DemoPlayer& Player()
{
    if (s_Player != nullptr)
        return *s_Player;
    s_Player = new DemoPlayer();
    const std::filesystem::path data = OMBRA_AUDIO_DEMO_FOLDER;
    if (!std::filesystem::exists(data / "level0"))
        return *s_Player;
    s_Player->player.Boot(data.parent_path(), &s_Player->device);
    OE::Time::set_captureFramerate(kFrameRate);
    AudioManager* audio = GetAudioManagerPtr();
    s_Player->kit = audio != nullptr ? audio->GetAudioKitSystem() : nullptr;
    if (s_Player->kit == nullptr)
        return *s_Player;
    int rate = 0;
    s_Player->kit->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned int length = 0;
    int buffers = 0;
    s_Player->kit->getDSPBufferSize(&length, &buffers);
    if (rate <= 0 || length == 0)
        return *s_Player;
    s_Player->blockSeconds = double(length) / double(rate);
    // The kit's clock runs before the demo starts the director, as on a
    // device: mix from the first frame on.
    Ref<Game::MusicDemo> demo;
    for (int i = 0; i < kStartupLimit; ++i)
    {
        MixFrameShare(*s_Player);
        PlayerLoop();
        if (!demo)
            demo = OE::Object::FindObjectOfType<Game::MusicDemo>();
        if (demo && demo->get_StepsAnnounced() >= kSettleSteps)
            break;
    }
    s_Player->demo = quarn::Handle<Game::MusicDemo>(demo);
    s_Player->ready = demo && demo->get_StepsAnnounced() >= kSettleSteps && demo->get_Graph() &&
                      Game::SoundDirector::GetInstance()->HasLivePulse();
    return *s_Player;
}

void RunFrames(benchmark::State& state, DemoPlayer& demo)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        MixFrameShare(demo);
        state.ResumeTiming();
        PlayerLoop();
    }
}

const char* const kNotReady = "the player did not play the sound demo's music (build the AudioDemoData target)";

void MusicDemoFrame(benchmark::State& state)
{
    DemoPlayer& demo = Player();
    if (!demo.ready)
    {
        state.SkipWithError(kNotReady);
        return;
    }
    if (demo.musicOff)
    {
        state.SkipWithError("the music was switched off by the empty frame's run (run this one first)");
        return;
    }
    Ref<Game::MusicDemo> music = demo.demo.Get();
    const std::int32_t before = music->get_StepsAnnounced();
    RunFrames(state, demo);
    state.counters["steps"] = double(music->get_StepsAnnounced() - before);
}
BENCHMARK(MusicDemoFrame)->Unit(benchmark::kMicrosecond);

void EmptyFrame(benchmark::State& state)
{
    DemoPlayer& demo = Player();
    if (!demo.ready)
    {
        state.SkipWithError(kNotReady);
        return;
    }
    // Off: the demo (which updates the director and the gate) and every
    // pulse the library made (which step the graph's triggers and modules).
    if (!demo.musicOff)
    {
        demo.musicOff = true;
        demo.demo.Get()->get_gameObject()->SetActive(false);
        for (const Ref<Game::Pulse>& pulse : *OE::Object::FindObjectsOfType<Game::Pulse>())
        {
            pulse->get_gameObject()->SetActive(false);
            ++demo.pulsesOff;
        }
        for (int i = 0; i < 10; ++i)
        {
            MixFrameShare(demo);
            PlayerLoop();
        }
    }
    state.counters["pulses off"] = double(demo.pulsesOff);
    RunFrames(state, demo);
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (s_Player != nullptr && s_Player->ready)
        s_Player->player.ShutDown();
    delete s_Player;
    return 0;
}
