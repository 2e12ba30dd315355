#pragma once
// What the sound layer's and the clips' tests share: sound files written
// byte by byte (PCM WAV of 8, 16 or 24 bits, and our one-part container
// around one), clips over them in the test's data folder, and frames run as
// the player runs them (the audio manager's update, then the sound
// manager's).

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"

namespace sound_test
{
using Bytes = std::vector<std::uint8_t>;

inline void PutLe(Bytes& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(std::uint8_t(value >> (8 * i)));
}

// A PCM WAV of the interleaved signed values (8-bit ones are stored
// unsigned, as WAV keeps them).
inline Bytes WavFile(int bits, int channels, int rate, const std::vector<std::int32_t>& values)
{
    const std::uint32_t dataBytes = std::uint32_t(values.size()) * std::uint32_t(bits / 8);
    Bytes bytes;
    const auto text = [&](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
    text("RIFF");
    PutLe(bytes, 36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    PutLe(bytes, 16, 4);
    PutLe(bytes, 1, 2);
    PutLe(bytes, std::uint32_t(channels), 2);
    PutLe(bytes, std::uint32_t(rate), 4);
    PutLe(bytes, std::uint32_t(rate * channels * bits / 8), 4);
    PutLe(bytes, std::uint32_t(channels * bits / 8), 2);
    PutLe(bytes, std::uint32_t(bits), 2);
    text("data");
    PutLe(bytes, dataBytes, 4);
    for (std::int32_t value : values)
        PutLe(bytes, std::uint32_t(bits == 8 ? value + 128 : value), bits / 8);
    return bytes;
}

// `frames` frames of a ramp: value i × step on every channel.
inline std::vector<std::int32_t> Ramp(int frames, int channels, std::int32_t step)
{
    std::vector<std::int32_t> values;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            values.push_back(std::int32_t(i % 100) * step * (c == 0 ? 1 : -1));
    return values;
}

// Our container with one WAV part.
inline Bytes ContainerOf(const Bytes& wav, int rate, int channels, int frames)
{
    Bytes bytes = {'O', 'S', 'C', '1'};
    PutLe(bytes, 1, 4);
    PutLe(bytes, 32, 4);
    PutLe(bytes, std::uint32_t(wav.size()), 4);
    PutLe(bytes, 1, 4);
    PutLe(bytes, std::uint32_t(rate), 4);
    PutLe(bytes, std::uint32_t(channels), 4);
    PutLe(bytes, std::uint32_t(frames), 4);
    bytes.insert(bytes.end(), wav.begin(), wav.end());
    return bytes;
}

class SoundTest : public audio_test::AudioTest
{
protected:
    static constexpr int kRate = 48000;
    static constexpr int kBlock = 256;

    void SetUp() override
    {
        AudioTest::SetUp();
        manager = StartManager([](AudioManager& m) {
            m.m_SampleRate = kRate;
            m.m_DSPBufferSize = kBlock;
        });
        ASSERT_NE(GetSoundManager(), nullptr);
    }

    SoundManager& Sounds() { return *GetSoundManager(); }

    // A clip over the whole of a data file, decoded on load.
    AudioClip* NewClip(const std::string& file, int channels, int rate, float length, std::int32_t loadType = 0)
    {
        AudioClip* clip = Make<AudioClip>();
        clip->SetName(file.c_str());
        clip->m_Resource.m_Source = file.c_str();
        clip->m_Resource.m_Size = std::uint64_t(std::filesystem::file_size(DataPath(file)));
        clip->m_Channels = channels;
        clip->m_Frequency = rate;
        clip->m_Length = length;
        clip->m_LoadType = loadType;
        return clip;
    }

    // The clip of a 16-bit WAV of `frames` frames, written as `file`.
    AudioClip* WavClip(const std::string& file, int channels, int frames, std::int32_t loadType = 0)
    {
        WriteDataFile(file, WavFile(16, channels, kRate, Ramp(frames, channels, 100)));
        return NewClip(file, channels, kRate, float(frames) / kRate, loadType);
    }

    // One player frame of the audio module's step: the manager's update (the
    // kit's update inside it finishes opens and delivers callbacks), then
    // the sound manager's.
    void Frame()
    {
        manager->Update();
        if (SoundManager* sounds = GetSoundManager())
            sounds->Update();
    }

    AudioManager* manager = nullptr;
};
}  // namespace sound_test
