// The audio toolkit's voice player: one audio callback (MixBuffer, a stereo
// buffer of 1,024 frames at 48,000 Hz) with 0, 30 and 64 voices playing,
// each voice mixed through its own fixed pan gains or into one mix track,
// with or without one more filter (a gain filter at 0.9) in front of the
// master gain-and-clip filter: on the output when the voices are panned, on
// the track when they play on it. The anchor is a plain interleaved sum of
// the same sources with the same per-channel gains into a cleared buffer of
// the same size, in the same run. Goal: at most twice the anchor at 30
// voices.
//
// The voices play long buffers whose position every voice (and the anchor)
// rewinds every 32 buffers, so none ends while it is measured. The engine
// calls the player makes are small stand-ins registered here.
//
// The pitched sample player: one chunk of 1,024 frames rendered at pitch
// 1.37 (read, resampled, mixed through fixed pan gains), against
// SampleBuffer::ResampleFrom of the same frames from the same source in the
// same run. Goal: at most 1.5 times the resample.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Benchmarks/Game/ToolkitStandIns.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/EffectFilters.h"
#include "Game/Audio/Toolkit/MixTrack.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/PitchedSamplePlayer.h"
#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace
{

using quarn::New;
using quarn::Ref;
using Floats = quarn::Array<float>;

constexpr std::int32_t kChannels = 2;
constexpr std::int32_t kFrames = 1024;
constexpr std::int32_t kRate = 48000;
constexpr std::int32_t kRewindEvery = 32;
// Frames of every source: more than the rewind period plays.
constexpr std::int32_t kSourceFrames = (kRewindEvery + 1) * kFrames;
constexpr float kVoiceGain = 0.8f;
constexpr float kFilterGain = 0.9f;

// ---- Engine stand-ins ---------------------------------------------------------------------------
double DspTime()
{
    return 0.0;
}
ScriptingBool IsPlaying()
{
    return 1;
}
void Forget(quarn::Object* object, float)
{
    static_cast<OmbraEngine::Object*>(object)->m_NativeObjectAddress = nullptr;
}
void ForgetNow(quarn::Object* object, ScriptingBool)
{
    static_cast<OmbraEngine::Object*>(object)->m_NativeObjectAddress = nullptr;
}
void SetUpToolkit()
{
    static const bool s_Done = [] {
        quarn::ScriptingRuntimeInit("QUARN Root Domain");
        quarn::ScriptingAddInternalCall("OmbraEngine.AudioSettings::get_dspTime", &DspTime);
        quarn::ScriptingAddInternalCall("OmbraEngine.Application::get_isPlaying", &IsPlaying);
        quarn::ScriptingAddInternalCall("OmbraEngine.Object::Destroy", &Forget);
        quarn::ScriptingAddInternalCall("OmbraEngine.Object::DestroyImmediate", &ForgetNow);
        quarn::ScriptingAddInternalCall("OmbraEngine.ScriptableObject::CreateInstanceFromType",
                                        &toolkit_bench::CreateLiveScriptableObject);
        Game::AudioOutputInfo::set_ChannelCount(kChannels);
        Game::AudioOutputInfo::set_DspBufferSize(kFrames);
        Game::AudioOutputInfo::set_DspBufferDuration(double(kFrames) / kRate);
        Game::AudioOutputInfo::set_OutputSampleRate(kRate);
        Game::AudioOutputInfo::set_GainChangeThreshold(0.005f);
        auto settings = New<Game::SampleAllocatorSettings>();
        settings->duration = 2.0f;
        settings->binWidth = 1024;
        settings->binCount = 8;
        settings->spareChunkObjects = 4;
        Game::AudioToolkitManager::set_Allocator(New<Game::SampleAllocator>(settings));
        Game::VoicePlayer::InitialiseShared();
        return true;
    }();
    (void)s_Done;
}

// ---- The sources ----------------------------------------------------------------------------------

// A source of its own for every voice (a slow ramp, different per voice),
// and its two per-channel gains.
struct Source
{
    std::vector<float> samples;
    float left = 0.0f;
    float right = 0.0f;
};

std::vector<Source> MakeSources(std::int32_t count)
{
    std::vector<Source> sources(static_cast<std::size_t>(count));
    for (std::int32_t v = 0; v < count; ++v)
    {
        Source& source = sources[std::size_t(v)];
        source.samples.resize(std::size_t(kSourceFrames));
        for (std::int32_t f = 0; f < kSourceFrames; ++f)
            source.samples[std::size_t(f)] = float((f * (v + 1)) % 2000) / 2000.0f - 0.5f;
        source.left = 0.2f + 0.6f * float(v % 7) / 6.0f;
        source.right = 1.0f - source.left;
    }
    return sources;
}

Ref<Game::SampleBuffer> BufferOf(const Source& source)
{
    auto array = Floats::New(kSourceFrames);
    std::copy(source.samples.begin(), source.samples.end(), array->Data());
    return New<Game::SampleBuffer>(array);
}

// ---- The voice player -----------------------------------------------------------------------------

enum Route : std::int64_t
{
    kPanned = 0,
    kOnTrack = 1,
};

void BM_VoicePlayerMix(benchmark::State& state)
{
    SetUpToolkit();
    const auto voices = std::int32_t(state.range(0));
    const auto route = Route(state.range(1));
    const bool filter = state.range(2) != 0;

    auto player = New<Game::VoicePlayer>();
    player->Awake();
    player->m_NativeObjectAddress = &toolkit_bench::g_LiveNative;
    if (route == kOnTrack)
    {
        Ref<Game::MixTrack> track = player->AddTrack();
        if (filter)
            quarn::Cast<Game::GainClipFilter>(track->get_FilterStack()->AddFilter<Game::GainClipFilter>(10))
                ->set_Gain(kFilterGain);
    }
    else if (filter)
    {
        quarn::Cast<Game::GainClipFilter>(player->get_FilterStack()->AddFilter<Game::GainClipFilter>(10))
            ->set_Gain(kFilterGain);
    }

    const std::vector<Source> sources = MakeSources(voices);
    for (const Source& source : sources)
    {
        if (route == kOnTrack)
            player->PlayDataOnTrack(BufferOf(source), 0, nullptr, kVoiceGain);
        else
            player->PlayData(BufferOf(source), New<Game::FixedPanGains>(Floats::From({source.left, source.right})),
                             nullptr, kVoiceGain);
    }
    auto data = Floats::New(kChannels * kFrames);
    // The first buffer takes the pending voices into the playing list.
    player->MixBuffer(data, kChannels);

    std::int32_t played = 1;
    for (auto _ : state)
    {
        if (played++ % kRewindEvery == 0)
            for (Ref<Game::Voice> voice = player->get_PlayingList()->head; voice; voice = voice->next)
                voice->position = 0;
        std::fill(data->Data(), data->Data() + data->Length(), 0.0f);
        player->MixBuffer(data, kChannels);
        benchmark::DoNotOptimize(data->Data());
        benchmark::ClobberMemory();
    }
    player->StopAll();
    player->MixBuffer(data, kChannels);
    player->DestroyTracks();
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The same sources summed with the same gains in a plain loop.
void BM_PlainInterleavedSum(benchmark::State& state)
{
    const auto voices = std::int32_t(state.range(0));
    const std::vector<Source> sources = MakeSources(voices);
    std::vector<float> out(std::size_t(kChannels * kFrames));
    std::int32_t position = 0;
    std::int32_t played = 1;
    for (auto _ : state)
    {
        if (played++ % kRewindEvery == 0)
            position = 0;
        std::fill(out.begin(), out.end(), 0.0f);
        for (const Source& source : sources)
        {
            const float* in = source.samples.data() + position;
            const float left = source.left * kVoiceGain;
            const float right = source.right * kVoiceGain;
            for (std::int32_t f = 0; f < kFrames; ++f)
            {
                out[std::size_t(2 * f)] += in[f] * left;
                out[std::size_t(2 * f + 1)] += in[f] * right;
            }
        }
        position += kFrames;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// ---- The pitched sample player ----------------------------------------------------------------------

constexpr double kPitch = 1.37;

void BM_PitchedRenderChunk(benchmark::State& state)
{
    SetUpToolkit();
    auto player = New<Game::VoicePlayer>();
    player->Awake();
    player->m_NativeObjectAddress = &toolkit_bench::g_LiveNative;
    const Source source = MakeSources(1)[0];
    auto handle = New<Game::PitchedSamplePlayer>(BufferOf(source),
                                                 New<Game::FixedPanGains>(Floats::From({source.left, source.right})));
    handle->set_Pitch(kPitch);
    handle->set_Loop(true);
    handle->PlayOn(player, kVoiceGain);
    auto data = Floats::New(kChannels * kFrames);
    // The first buffer takes the voice into the playing list and renders its first chunk.
    player->MixBuffer(data, kChannels);
    Ref<Game::Voice> voice = player->get_PlayingList()->head;
    for (auto _ : state)
    {
        handle->RenderChunk(voice, kFrames, data);
        benchmark::DoNotOptimize(data->Data());
        benchmark::ClobberMemory();
    }
    player->StopAll();
    player->MixBuffer(data, kChannels);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_ResampleFrom(benchmark::State& state)
{
    SetUpToolkit();
    const Source source = MakeSources(1)[0];
    auto src = Floats::New(kSourceFrames);
    std::copy(source.samples.begin(), source.samples.end(), src->Data());
    auto dst = New<Game::SampleBuffer>(Floats::New(kFrames));
    const double last = kSourceFrames - 2 - kFrames * kPitch;
    double position = 0.0;
    for (auto _ : state)
    {
        position = dst->ResampleFrom(src, kFrames, 0, position, kPitch);
        if (position > last)
            position = 0.0;
        benchmark::DoNotOptimize(dst->get_Samples()->Data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

BENCHMARK(BM_PitchedRenderChunk);
BENCHMARK(BM_ResampleFrom);
BENCHMARK(BM_VoicePlayerMix)
    ->ArgNames({"voices", "track", "filter"})
    ->ArgsProduct({{0, 30, 64}, {kPanned, kOnTrack}, {0, 1}});
BENCHMARK(BM_PlainInterleavedSum)->ArgNames({"voices"})->Arg(0)->Arg(30)->Arg(64);

BENCHMARK_MAIN();
