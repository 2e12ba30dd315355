#pragma once
// What the audio source tests share: the script fixture with the kit started
// at 48000 Hz on the manual output, game objects with sources (not playing on
// awake unless asked), clips over WAV files of the test's data folder, and
// frames run as the audio module runs them.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioScriptTestSupport.h"
#include "Runtime/Audio/Tests/SoundTestSupport.h"
#include "Runtime/Audio/sound/SoundManager.h"

namespace audio_source_test
{
using namespace audio_test;

class AudioSourceTest : public AudioScriptTest
{
protected:
    static constexpr int kRate = 48000;
    static constexpr unsigned int kBlock = 1024;

    void SetUp() override
    {
        AudioScriptTest::SetUp();
        AudioTests::SineFilter::sampleRate = kRate;
        manager = StartManager([](AudioManager& m) {
            m.m_SampleRate = kRate;
            m.m_DSPBufferSize = int(kBlock);
        });
        ASSERT_NE(manager->GetAudioKitSystem(), nullptr);
    }

    // A source added to the game object as at run time; `reset` gives it
    // its Reset values (a 2-D source) as AddComponent does.
    AudioSource& AddSource(GameObject& gameObject, bool playOnAwake = false, bool reset = false)
    {
        AudioSource* source = Make<AudioSource>();
        if (reset)
            source->Reset();
        source->CheckConsistency();
        source->SetPlayOnAwake(playOnAwake);
        gameObject.AddComponentInternal(source);
        return *source;
    }

    // A clip over a 16-bit WAV of `frames` frames of a ramp, decoded on load.
    AudioClip* WavClip(const std::string& file, int frames, int channels = 1, std::int32_t loadType = 0)
    {
        WriteDataFile(file, sound_test::WavFile(16, channels, kRate, sound_test::Ramp(frames, channels, 100)));
        AudioClip* clip = Make<AudioClip>();
        clip->SetName(file.c_str());
        clip->m_Resource.m_Source = file.c_str();
        clip->m_Resource.m_Size = std::uint64_t(std::filesystem::file_size(DataPath(file)));
        clip->m_Channels = channels;
        clip->m_Frequency = kRate;
        clip->m_Length = float(frames) / float(kRate);
        clip->m_LoadType = loadType;
        return clip;
    }

    // One frame of the audio module's step.
    void Frame()
    {
        manager->Update();
        if (SoundManager* sounds = GetSoundManager())
            sounds->Update();
    }

    static SoundChannelInstance* MainInstance(const AudioSource& source)
    {
        return source.GetMainChannel().GetInstance();
    }

    // The start on the DSP clock the main channel was given (0: none).
    static std::uint64_t StartClock(const AudioSource& source)
    {
        SoundChannelInstance* instance = MainInstance(source);
        if (instance == nullptr)
            return 0;
        std::uint32_t high = 0;
        std::uint32_t low = 0;
        instance->getDelay(DELAYTYPE_DSPCLOCK_START, &high, &low);
        return (std::uint64_t(high) << 32) | low;
    }

    static ChannelGroup* ParentOf(ChannelGroup* group)
    {
        ChannelGroup* parent = nullptr;
        EXPECT_EQ(group->getParentGroup(&parent), OK);
        return parent;
    }

    static std::string NameOf(ChannelGroup* group)
    {
        char name[64] = {};
        EXPECT_EQ(group->getName(name, int(sizeof name)), OK);
        return name;
    }

    AudioManager* manager = nullptr;
};
}  // namespace audio_source_test
