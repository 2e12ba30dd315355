// One 512-frame stereo block of 32 playing channels (each with its own
// volume and pan, one of them converted from another rate) and 2 generator
// units, at 24000 and 48000 Hz:
//   AudioKitMix/<rate>    through the audio kit on the manual output;
//   PlainMixLoop/<rate>   the limit: the same 32 buffers, pre-rendered as
//                         floats, summed with the same gains in one loop;
//   SdlMixerMix/<rate>    SDL_mixer mixing the same 32 channels with the same
//                         gains into the same format (32-bit float stereo) on
//                         SDL's own audio thread (its disk driver, writing to
//                         /dev/null without delay); each block is timed from
//                         SDL_mixer's music hook, which it calls before it
//                         mixes the channels, to its post-mix callback, so
//                         SDL's own waiting and writing stay out of the figure.
// Time is per block (items: blocks), each block timed on its own (manual
// time); "x_realtime" is how many times faster than the block plays.
//
// Decoding a 160000-sample mono 16-bit FLAC stream (items: samples):
//   AudioKitFlacDecode    through the kit: createSound of a file whose bytes
//                         come through file callbacks (served from memory),
//                         every kit allocation through typed memory
//                         callbacks, decoded at open, then released;
//   AudioKitFlacStream    the same file streamed: played through to its end
//                         on the manual output (decoding while mixing);
//   LibFlacDecode         the limit: libFLAC's stream decoder on the same
//                         bytes straight from memory into a sample buffer.
// Benchmarks/ratios.py pairs the figures.

#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <FLAC/stream_decoder.h>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTesting.h"
#include "Platform/AudioKit/Tests/SoundFixtures.h"

namespace
{
using namespace AudioKit;

constexpr int kChannels = 32;
constexpr unsigned int kBlock = 512;
constexpr int kSoundFrames = 1 << 15;  // longer than the blocks a run mixes, looped
constexpr double kPi = 3.14159265358979323846;

// Channel c's sound: a tone of its own, 16-bit mono.
std::vector<std::int16_t> ToneSamples(int c, int rate)
{
    std::vector<std::int16_t> samples(kSoundFrames);
    const double frequency = 110.0 * (1.0 + c * 0.25);
    for (int i = 0; i < kSoundFrames; ++i)
        samples[std::size_t(i)] = std::int16_t(std::lround(8000.0 * std::sin(2.0 * kPi * frequency * i / rate)));
    return samples;
}

float Volume(int c)
{
    return 0.5f + 0.015f * float(c);
}

float Pan(int c)
{
    return -1.0f + 2.0f * float(c) / float(kChannels - 1);
}

// The kit's pan law for a mono channel.
void PanLaw(float pan, float& left, float& right)
{
    const double angle = (double(pan) + 1.0) * kPi / 4.0;
    left = float(std::cos(angle));
    right = float(std::sin(angle));
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double BlockSeconds(int rate)
{
    return double(kBlock) / double(rate);
}

void Report(benchmark::State& state, int rate)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["x_realtime"] =
        benchmark::Counter(BlockSeconds(rate), benchmark::Counter::kIsIterationInvariantRate);
}

// A generator: plays a pre-rendered stereo tone, one block per call (cheap,
// so the figure is the kit's, not the generator's).
struct Wavetable
{
    std::vector<float> frames;  // stereo, a whole number of blocks
    std::size_t next = 0;
};

Result PlayWavetable(DSPState* state, float*, float* out, unsigned int length, int, int channels)
{
    Wavetable& table = *static_cast<Wavetable*>(state->plugindata);
    const std::size_t floats = std::size_t(length) * std::size_t(channels);
    if (table.next + floats > table.frames.size())
        table.next = 0;
    std::memcpy(out, table.frames.data() + table.next, floats * sizeof(float));
    table.next += floats;
    return OK;
}

Result KeepWave(DSPState* state)
{
    void* user = nullptr;
    state->instance->getUserData(&user);
    state->plugindata = user;
    return OK;
}

void AudioKitMix(benchmark::State& state)
{
    const int rate = int(state.range(0));
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(OUTPUTTYPE_MANUAL);
    system->setSoftwareFormat(rate, SOUND_FORMAT_PCMFLOAT, 0, 8, RESAMPLER_LINEAR);
    system->setDSPBufferSize(kBlock, 4);
    if (system->init(64, INIT_NORMAL, nullptr) != OK)
    {
        state.SkipWithError("the kit did not start");
        return;
    }
    for (int c = 0; c < kChannels; ++c)
    {
        const std::vector<std::int16_t> samples = ToneSamples(c, rate);
        CreateSoundExInfo info = {};
        info.cbsize = sizeof info;
        info.length = unsigned(samples.size() * sizeof(std::int16_t));
        info.numchannels = 1;
        info.defaultfrequency = rate;
        info.format = SOUND_FORMAT_PCM16;
        Sound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(samples.data()), OPENMEMORY | OPENRAW | LOOP_NORMAL, &info,
                            &sound);
        Channel* channel = nullptr;
        system->playSound(CHANNEL_FREE, sound, false, &channel);
        channel->setVolume(Volume(c));
        channel->setPan(Pan(c));
        if (c == kChannels - 1)
            channel->setFrequency(float(rate) * 0.9f);
    }
    Wavetable waves[2];
    for (int w = 0; w < 2; ++w)
        for (std::int16_t sample : ToneSamples(kChannels + w, rate))
            waves[w].frames.insert(waves[w].frames.end(), 2, float(sample) / 32768.0f);
    for (Wavetable& wave : waves)
    {
        DSPDescription description = {};
        description.read = PlayWavetable;
        description.create = KeepWave;
        description.userdata = &wave;
        DSP* generator = nullptr;
        system->createDSP(&description, &generator);
        Channel* channel = nullptr;
        system->playDSP(CHANNEL_FREE, generator, false, &channel);
    }
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        AudioKitTesting::MixBlocks(system, 1, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        state.SetIterationTime(Seconds(start));
    }
    Report(state, rate);
    system->release();
}

void PlainMixLoop(benchmark::State& state)
{
    const int rate = int(state.range(0));
    std::vector<std::vector<float>> buffers(kChannels);
    std::vector<float> left(kChannels);
    std::vector<float> right(kChannels);
    for (int c = 0; c < kChannels; ++c)
    {
        const std::vector<std::int16_t> samples = ToneSamples(c, rate);
        for (unsigned int i = 0; i < kBlock; ++i)
            buffers[std::size_t(c)].push_back(float(samples[i]) / 32768.0f);
        PanLaw(Pan(c), left[std::size_t(c)], right[std::size_t(c)]);
        left[std::size_t(c)] *= Volume(c);
        right[std::size_t(c)] *= Volume(c);
    }
    std::vector<float> out(kBlock * 2);
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        std::fill(out.begin(), out.end(), 0.0f);
        for (int c = 0; c < kChannels; ++c)
        {
            const float* in = buffers[std::size_t(c)].data();
            const float l = left[std::size_t(c)];
            const float r = right[std::size_t(c)];
            for (unsigned int i = 0; i < kBlock; ++i)
            {
                out[2 * i] += in[i] * l;
                out[2 * i + 1] += in[i] * r;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        state.SetIterationTime(Seconds(start));
    }
    Report(state, rate);
}

// Written on SDL's audio thread: when the block being mixed began, how long
// the last one took, and how many have been mixed.
Clock::time_point s_SdlBlockStart;
std::atomic<double> s_SdlBlockSeconds{0.0};
std::atomic<std::uint64_t> s_SdlBlocks{0};

// SDL_mixer's music hook: called with the block cleared, before the channels
// are mixed into it; it adds nothing.
void StartSdlBlock(void*, Uint8*, int)
{
    s_SdlBlockStart = Clock::now();
}

void EndSdlBlock(void*, Uint8*, int)
{
    s_SdlBlockSeconds.store(Seconds(s_SdlBlockStart), std::memory_order_relaxed);
    s_SdlBlocks.fetch_add(1, std::memory_order_release);
}

void SdlMixerMix(benchmark::State& state)
{
    const int rate = int(state.range(0));
    // SDL's disk driver without its delay: its thread mixes block after block
    // as fast as SDL_mixer can, into /dev/null.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudioDevice(rate, AUDIO_F32SYS, 2, kBlock, nullptr, 0) != 0)
    {
        state.SkipWithError(SDL_GetError());
        SDL_Quit();
        return;
    }
    Mix_AllocateChannels(kChannels);
    std::vector<std::vector<float>> data(kChannels);
    std::vector<Mix_Chunk*> chunks;
    Mix_Pause(-1);
    for (int c = 0; c < kChannels; ++c)
    {
        // SDL_mixer plays chunks in the device's format: the same tone as
        // float stereo.
        for (std::int16_t sample : ToneSamples(c, rate))
        {
            data[std::size_t(c)].push_back(float(sample) / 32768.0f);
            data[std::size_t(c)].push_back(float(sample) / 32768.0f);
        }
        Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(data[std::size_t(c)].data()),
                                             Uint32(data[std::size_t(c)].size() * sizeof(float)));
        chunks.push_back(chunk);
        float l = 0.0f;
        float r = 0.0f;
        PanLaw(Pan(c), l, r);
        Mix_PlayChannel(c, chunk, -1);
        Mix_Volume(c, int(std::lround(Volume(c) * MIX_MAX_VOLUME)));
        Mix_SetPanning(c, Uint8(std::lround(l * 255.0f)), Uint8(std::lround(r * 255.0f)));
    }
    Mix_HookMusic(StartSdlBlock, nullptr);
    Mix_SetPostMix(EndSdlBlock, nullptr);
    Mix_Resume(-1);
    // Past the start-up blocks.
    const std::uint64_t warm = s_SdlBlocks.load() + 8;
    while (s_SdlBlocks.load(std::memory_order_acquire) < warm)
        ;
    for (auto _ : state)
    {
        const std::uint64_t next = s_SdlBlocks.load(std::memory_order_acquire) + 1;
        while (s_SdlBlocks.load(std::memory_order_acquire) < next)
            ;
        state.SetIterationTime(s_SdlBlockSeconds.load(std::memory_order_relaxed));
    }
    Report(state, rate);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (Mix_Chunk* chunk : chunks)
        Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_Quit();
}

// --- decoding FLAC ---

constexpr int kFlacSamples = 160000;

const audiokit_fixtures::Bytes& FlacBytes()
{
    static const audiokit_fixtures::Bytes bytes = [] {
        std::vector<std::int32_t> values;
        for (float value : audiokit_fixtures::Sine(440.0, 0.5, 48000, kFlacSamples))
            values.push_back(std::int32_t(std::lround(double(value) * 32767.0)));
        return audiokit_fixtures::FlacFile(values, 1, 48000, 16);
    }();
    return bytes;
}

// The file callbacks: one file, served from memory.
struct BenchFile
{
    std::size_t position = 0;
};

Result BenchOpen(const char*, unsigned int* filesize, void** handle)
{
    *filesize = unsigned(FlacBytes().size());
    *handle = new BenchFile;
    return OK;
}

Result BenchClose(void* handle)
{
    delete static_cast<BenchFile*>(handle);
    return OK;
}

Result BenchRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread)
{
    BenchFile& file = *static_cast<BenchFile*>(handle);
    const std::size_t count = std::min<std::size_t>(sizebytes, FlacBytes().size() - file.position);
    std::memcpy(buffer, FlacBytes().data() + file.position, count);
    file.position += count;
    *bytesread = unsigned(count);
    return count < sizebytes ? ERR_FILE_EOF : OK;
}

Result BenchSeek(void* handle, unsigned int pos)
{
    static_cast<BenchFile*>(handle)->position = pos;
    return OK;
}

// Typed memory as an engine gives it: 16-byte aligned, counted by type.
std::atomic<std::uint64_t> s_TypedAllocations{0};

void* TypedAlloc(unsigned int size, MemoryType)
{
    s_TypedAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::aligned_alloc(16, (std::size_t(size) + 15) / 16 * 16);
}

void* TypedRealloc(void* ptr, unsigned int size, MemoryType)
{
    s_TypedAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::realloc(ptr, size);
}

void TypedFree(void* ptr, MemoryType)
{
    std::free(ptr);
}

System* FlacSystem()
{
    Memory_Initialize(nullptr, 0, TypedAlloc, TypedRealloc, TypedFree, MEMORY_ALL);
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(OUTPUTTYPE_MANUAL);
    system->setSoftwareFormat(48000, SOUND_FORMAT_PCMFLOAT, 0, 8, RESAMPLER_LINEAR);
    system->setDSPBufferSize(kBlock, 4);
    system->setFileSystem(BenchOpen, BenchClose, BenchRead, BenchSeek, -1);
    system->init(8, INIT_NORMAL, nullptr);
    return system;
}

void ReleaseFlacSystem(System* system)
{
    system->release();
    Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, MEMORY_ALL);
}

void AudioKitFlacDecode(benchmark::State& state)
{
    FlacBytes();
    System* system = FlacSystem();
    for (auto _ : state)
    {
        Sound* sound = nullptr;
        if (system->createSound("bench.flac", CREATESAMPLE, nullptr, &sound) != OK)
        {
            state.SkipWithError("the kit did not open the FLAC");
            break;
        }
        sound->release();
    }
    state.SetItemsProcessed(state.iterations() * kFlacSamples);
    ReleaseFlacSystem(system);
}

void AudioKitFlacStream(benchmark::State& state)
{
    FlacBytes();
    System* system = FlacSystem();
    const int blocks = (kFlacSamples + int(kBlock) - 1) / int(kBlock);
    for (auto _ : state)
    {
        Sound* sound = nullptr;
        Channel* channel = nullptr;
        if (system->createSound("bench.flac", CREATESTREAM, nullptr, &sound) != OK ||
            system->playSound(CHANNEL_FREE, sound, false, &channel) != OK)
        {
            state.SkipWithError("the kit did not stream the FLAC");
            break;
        }
        AudioKitTesting::MixBlocks(system, blocks, nullptr);
        sound->release();
        // The ended channel's record comes back with its end callback.
        system->update();
    }
    state.SetItemsProcessed(state.iterations() * kFlacSamples);
    ReleaseFlacSystem(system);
}

struct DirectFlac
{
    const audiokit_fixtures::Bytes* bytes;
    std::size_t position = 0;
    std::vector<std::int16_t> samples;
};

FLAC__StreamDecoderReadStatus DirectRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
{
    DirectFlac& flac = *static_cast<DirectFlac*>(client);
    const std::size_t count = std::min(*bytes, flac.bytes->size() - flac.position);
    std::memcpy(buffer, flac.bytes->data() + flac.position, count);
    flac.position += count;
    *bytes = count;
    return count ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderWriteStatus DirectWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                           const FLAC__int32* const buffer[], void* client)
{
    DirectFlac& flac = *static_cast<DirectFlac*>(client);
    for (unsigned i = 0; i < frame->header.blocksize; ++i)
        flac.samples.push_back(std::int16_t(buffer[0][i]));
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void DirectError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

void LibFlacDecode(benchmark::State& state)
{
    DirectFlac flac;
    flac.bytes = &FlacBytes();
    flac.samples.reserve(kFlacSamples);
    for (auto _ : state)
    {
        flac.position = 0;
        flac.samples.clear();
        FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
        FLAC__stream_decoder_init_stream(decoder, DirectRead, nullptr, nullptr, nullptr, nullptr, DirectWrite, nullptr,
                                         DirectError, &flac);
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
        FLAC__stream_decoder_delete(decoder);
        benchmark::DoNotOptimize(flac.samples.data());
    }
    if (flac.samples.size() != std::size_t(kFlacSamples))
        state.SkipWithError("libFLAC did not decode every sample");
    state.SetItemsProcessed(state.iterations() * kFlacSamples);
}

BENCHMARK(AudioKitMix)->Arg(24000)->Arg(48000)->UseManualTime();
BENCHMARK(PlainMixLoop)->Arg(24000)->Arg(48000)->UseManualTime();
BENCHMARK(SdlMixerMix)->Arg(24000)->Arg(48000)->UseManualTime();
BENCHMARK(AudioKitFlacDecode);
BENCHMARK(AudioKitFlacStream);
BENCHMARK(LibFlacDecode);
}  // namespace

BENCHMARK_MAIN();
