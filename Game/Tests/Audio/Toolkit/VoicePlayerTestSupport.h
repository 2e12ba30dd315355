#pragma once
// What the tests of the voice player, its tracks and the toolkit manager
// share: a toolkit session (an output format, a small allocator installed
// as the manager's, the player's shared scratch buffer, the engine life-cycle
// stand-ins), a bare voice player set up as Awake sets it up, a clock
// that steps by whole DSP buffers while MixBuffer is called directly, and a
// pump thread that mixes buffer after buffer as the engine's audio thread.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"

namespace GameTests::toolkit
{

class ToolkitSession
{
public:
    explicit ToolkitSession(std::int32_t channels = 2, std::int32_t bufferSize = 1024, std::int32_t rate = 48000)
        : m_Format(channels, bufferSize, rate)
    {
        EngineLifeDouble::Install();
        auto settings = New<Game::SampleAllocatorSettings>();
        settings->duration = 2.0f;
        settings->binWidth = 1024;
        settings->binCount = 8;
        settings->spareChunkObjects = 4;
        Game::AudioToolkitManager::set_Allocator(New<Game::SampleAllocator>(settings));
        Game::VoicePlayer::InitialiseShared();
        Game::MixTrack::WriteCount = 0;
    }
    ~ToolkitSession()
    {
        Game::VoicePlayer::ReleaseShared();
        if (Game::AudioToolkitManager::get_Allocator())
            Game::AudioToolkitManager::get_Allocator()->Dispose();
        Game::AudioToolkitManager::set_Allocator(nullptr);
        Game::AudioToolkitManager::set_DefaultPlayer(nullptr);
        Game::AudioToolkitManager::set_GapHandler(nullptr);
        AudioSettingsDouble::s_DspTime = 0.0;
    }
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;

private:
    OutputFormat m_Format;
};

// Replaces the session's allocator with one of 4 s whose chunks hold up to
// 65536 samples, for loads and processed samples longer than 8192.
inline void UseLargeChunks()
{
    auto settings = New<Game::SampleAllocatorSettings>();
    settings->duration = 4.0f;
    settings->binWidth = 16384;
    settings->binCount = 4;
    settings->spareChunkObjects = 4;
    Game::AudioToolkitManager::get_Allocator()->Dispose();
    Game::AudioToolkitManager::set_Allocator(New<Game::SampleAllocator>(settings));
}

// A voice player as the engine sets it up: Awake runs as for a bare mixer
// (no game object, so no source and no name), then the player counts as a
// live engine object, as a component does, so pan gains and tracks hook to it.
inline Ref<Game::VoicePlayer> MakePlayer()
{
    static int s_LiveComponent = 0;
    auto player = New<Game::VoicePlayer>();
    player->Awake();
    player->m_NativeObjectAddress = &s_LiveComponent;
    return player;
}

// A plain buffer of the given samples.
inline Ref<Game::SampleBuffer> BufferOf(std::vector<float> values)
{
    auto array = Floats::New(std::int32_t(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        (*array)[std::int32_t(i)] = values[i];
    return New<Game::SampleBuffer>(array);
}

// A click: 1 then `length - 1` zeros.
inline Ref<Game::SampleBuffer> Click(std::int32_t length = 8)
{
    std::vector<float> values(std::size_t(length), 0.0f);
    values[0] = 1.0f;
    return BufferOf(values);
}

// Centred at full gain on both channels of a stereo output.
inline Ref<Game::FixedPanGains> BothChannels()
{
    return New<Game::FixedPanGains>(FloatsOf({1.0f, 1.0f}));
}

// Calls MixBuffer once per DSP buffer with the clock at the buffer's start,
// as the engine's audio thread does, and keeps every output buffer.
class BufferClock
{
public:
    explicit BufferClock(Ref<Game::VoicePlayer> player, double start = 0.0) : m_Player(player), m_Time(start) {}

    double Now() const { return m_Time; }
    void Set(double time) { m_Time = time; }

    // One buffer of `frames` frames (the DSP buffer by default); the clock
    // then moves on by that many frames.
    std::vector<float> Next(std::int32_t frames = 0, std::int32_t channels = 0)
    {
        const std::int32_t count = frames > 0 ? frames : Game::AudioOutputInfo::DspBufferSize;
        const std::int32_t width = channels > 0 ? channels : Game::AudioOutputInfo::ChannelCount;
        auto data = Floats::New(count * width);
        AudioSettingsDouble::s_DspTime = m_Time;
        m_Player->MixBuffer(data, width);
        m_Time += double(count) / Game::AudioOutputInfo::OutputSampleRate;
        return SamplesOf(data);
    }

    // The frame of the first non-zero sample of channel 0 over `buffers`
    // buffers, counted from the first of them; -1 when all are silent.
    std::int64_t FirstSound(int buffers)
    {
        std::int64_t frame = 0;
        std::int64_t found = -1;
        const std::int32_t channels = Game::AudioOutputInfo::ChannelCount;
        for (int b = 0; b < buffers; ++b)
        {
            std::vector<float> out = Next();
            for (std::size_t i = 0; i < out.size() && found < 0; i += std::size_t(channels))
                if (out[i] != 0.0f)
                    found = frame + std::int64_t(i) / channels;
            frame += std::int64_t(out.size()) / channels;
        }
        return found;
    }

private:
    Ref<Game::VoicePlayer> m_Player;
    double m_Time;
};

// Every wait of these threads sleeps instead of spinning, leaving the cores
// to the pump thread (and to the tests that run in parallel).
inline void PauseBriefly()
{
    std::this_thread::sleep_for(std::chrono::microseconds(50));
}

template <class Condition>
inline bool WaitUntilTrue(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PauseBriefly();
    }
    return true;
}

// The engine's audio thread: one buffer after another until told to stop,
// the clock one buffer further each time.
class AudioPump
{
public:
    explicit AudioPump(Ref<Game::VoicePlayer> player) : m_Player(player)
    {
        m_Thread = std::thread([this] { Run(); });
    }
    ~AudioPump() { Stop(); }
    AudioPump(const AudioPump&) = delete;
    AudioPump& operator=(const AudioPump&) = delete;

    void Stop()
    {
        m_Running.store(false);
        if (m_Thread.joinable())
            m_Thread.join();
    }
    std::int64_t Buffers() const { return m_Buffers.load(); }
    // Waits until the pump has mixed `count` more buffers.
    bool WaitBuffers(std::int64_t count)
    {
        const std::int64_t target = m_Buffers.load() + count;
        return WaitUntilTrue([&] { return m_Buffers.load() >= target; });
    }

private:
    void Run()
    {
        quarn::ThreadAttachment attached;
        Ref<Game::VoicePlayer> player = m_Player.Get();
        const std::int32_t frames = Game::AudioOutputInfo::DspBufferSize;
        auto data = Floats::New(frames * Game::AudioOutputInfo::ChannelCount);
        const double step = double(frames) / Game::AudioOutputInfo::OutputSampleRate;
        while (m_Running.load())
        {
            std::fill(data->begin(), data->end(), 0.0f);
            player->MixBuffer(data, Game::AudioOutputInfo::ChannelCount);
            AudioSettingsDouble::s_DspTime.store(AudioSettingsDouble::s_DspTime.load() + step);
            m_Buffers.fetch_add(1);
            PauseBriefly();
        }
    }

    quarn::Handle<Game::VoicePlayer> m_Player;
    std::atomic<bool> m_Running{true};
    std::atomic<std::int64_t> m_Buffers{0};
    std::thread m_Thread;
};

}  // namespace GameTests::toolkit
