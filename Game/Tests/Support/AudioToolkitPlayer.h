#pragma once
// The audio toolkit in the running player: a fixture that makes toolkit
// managers on game objects of the scene (the first one is destroyed after
// the test, since the toolkit's statics outlive a player in this process),
// mixes blocks on the audio kit's manual output and keeps channel 0, finds
// clicks in it, and writes mono 16-bit WAVs of what it heard.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/WavFormat.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Platform/AudioKit/AudioKitTesting.h"
#include "Runtime/Audio/AudioManager.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace GameTests
{

// The game's bank at the library's rate copied into the player's
// streaming-assets folder, where the player reads it; the rate.
inline std::int32_t InstallGameBank()
{
    const std::int32_t rate = Game::SoundLibrary::ChooseSampleRate();
    const std::filesystem::path folder =
        std::filesystem::path(OmbraEngine::Application::get_streamingAssetsPath()->ToUtf8()) / "Audio";
    std::filesystem::create_directories(folder);
    const std::string file = "samples_" + std::to_string(rate) + ".bank";
    std::filesystem::copy_file(std::filesystem::path(OMBRA_SAMPLE_BANKS) / "Audio" / file, folder / file,
                               std::filesystem::copy_options::overwrite_existing);
    return rate;
}

// Mixes `blocks` blocks on the kit's manual output: the interleaved
// samples, and the channel count in `channels`.
inline std::vector<float> MixOutputBlocks(int blocks, std::size_t& channels)
{
    AudioKit::System* system = GetAudioManagerPtr()->GetAudioKitSystem();
    int count = 0;
    system->getSoftwareFormat(nullptr, nullptr, &count, nullptr, nullptr, nullptr);
    unsigned int length = 0;
    int buffers = 0;
    system->getDSPBufferSize(&length, &buffers);
    channels = std::size_t(count > 0 ? count : 2);
    std::vector<float> mixed(std::size_t(blocks) * length * channels);
    EXPECT_EQ(AudioKitTesting::MixBlocks(system, blocks, mixed.data()), AudioKit::OK);
    return mixed;
}

// The game objects a sound library made (its pulses and, when it has one,
// its bank component) destroyed: they would outlive the test in the scene.
inline void DestroyLibraryObjects(const quarn::Ref<Game::SoundLibrary>& library)
{
    if (!library)
        return;
    std::vector<quarn::Handle<OmbraEngine::GameObject>> holders;
    holders.emplace_back(library->GetMainPulse()->get_gameObject());
    holders.emplace_back(library->GetSecondPulse()->get_gameObject());
    if (OmbraEngine::Object::op_Implicit(library->GetBankComponent()))
        holders.emplace_back(library->GetBankComponent()->get_gameObject());
    for (auto entry : *library->pulses)
        holders.emplace_back(entry.value->get_gameObject());
    for (const quarn::Handle<OmbraEngine::GameObject>& holder : holders)
        if (OmbraEngine::Object::op_Implicit(holder.Get()))
            OmbraEngine::Object::DestroyImmediate(holder.Get());
}

class AudioToolkitInPlayer : public GamePlayerTest
{
protected:
    void TearDown() override
    {
        // The toolkit's statics outlive a player in this process.
        if (m_Holder && OmbraEngine::Object::op_Implicit(m_Holder))
            OmbraEngine::Object::DestroyImmediate(m_Holder);
        m_Holder = nullptr;
        GamePlayerTest::TearDown();
    }

    quarn::Ref<Game::AudioToolkitManager> MakeManager(const char* name)
    {
        auto holder = quarn::New<OmbraEngine::GameObject>(quarn::Str(name));
        if (!m_Holder)
            m_Holder = holder;
        return holder->AddComponent<Game::AudioToolkitManager>();
    }

    // The game's bank installed where the player reads it; the rate.
    static std::int32_t InstallBank() { return InstallGameBank(); }

    // Mixes `blocks` blocks on the kit's manual output: the interleaved
    // samples, and the channel count in `channels`.
    std::vector<float> MixInterleaved(int blocks, std::size_t& channels) { return MixOutputBlocks(blocks, channels); }

    // Mixes `blocks` blocks on the kit's manual output; channel 0 of each frame.
    std::vector<float> MixChannel0(int blocks)
    {
        std::size_t width = 0;
        const std::vector<float> mixed = MixInterleaved(blocks, width);
        std::vector<float> left;
        for (std::size_t i = 0; i < mixed.size(); i += width)
            left.push_back(mixed[i]);
        return left;
    }

    static std::vector<std::int64_t> ClickFrames(const std::vector<float>& samples)
    {
        std::vector<std::int64_t> frames;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (std::fabs(samples[i]) > 0.25f)
                frames.push_back(std::int64_t(i));
        return frames;
    }

    static quarn::Ref<Game::SampleBuffer> ClickBuffer()
    {
        auto samples = quarn::Array<float>::New(4);
        (*samples)[0] = 0.8f;
        return quarn::New<Game::SampleBuffer>(samples);
    }

    // A mono 16-bit WAV of the samples.
    static void WriteWav(const std::filesystem::path& path, const std::vector<float>& samples, std::int32_t rate)
    {
        const std::int32_t length = Game::WavFormat::HeaderSize + std::int32_t(samples.size()) * 2;
        quarn::Ref<Game::WavFormat::Bytes> header = Game::WavFormat::BuildHeader(1, rate, length);
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(header->Data()), Game::WavFormat::HeaderSize);
        for (float sample : samples)
        {
            const auto value = std::int16_t(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
            const char bytes[2] = {char(value & 0xff), char((value >> 8) & 0xff)};
            file.write(bytes, 2);
        }
    }

    quarn::Handle<OmbraEngine::GameObject> m_Holder;
};

}  // namespace GameTests
