#pragma once
// What the audio kit's tests share: a system on the manual output with small
// blocks, sounds made from sample values, and the mixed output read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTesting.h"

namespace audiokit_test
{
using namespace AudioKit;

struct KitSetup
{
    OutputType output = OUTPUTTYPE_MANUAL;
    SpeakerMode speakerMode = SPEAKERMODE_STEREO;
    int rate = 48000;
    unsigned int blockLength = 8;
    int softwareChannels = 64;
    int maxChannels = 32;
};

// A System initialised with the setup; released at the end of the scope.
class Kit
{
public:
    explicit Kit(const KitSetup& setup = KitSetup()) : m_Setup(setup)
    {
        EXPECT_EQ(System_Create(&system), OK);
        EXPECT_EQ(system->setOutput(setup.output), OK);
        EXPECT_EQ(system->setSpeakerMode(setup.speakerMode), OK);
        EXPECT_EQ(system->setSoftwareFormat(setup.rate, SOUND_FORMAT_PCMFLOAT, 0, 8, RESAMPLER_LINEAR), OK);
        EXPECT_EQ(system->setDSPBufferSize(setup.blockLength, 4), OK);
        EXPECT_EQ(system->setSoftwareChannels(setup.softwareChannels), OK);
    }
    ~Kit()
    {
        if (system)
        {
            EXPECT_EQ(system->release(), OK);
        }
    }
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;

    // init (one block is mixed by it).
    Result Init() { return system->init(m_Setup.maxChannels, INIT_NORMAL, nullptr); }

    int OutputChannels() const { return m_Setup.speakerMode == SPEAKERMODE_MONO ? 1 : 2; }
    unsigned int BlockLength() const { return m_Setup.blockLength; }

    // blocks whole blocks, mixed on this thread.
    std::vector<float> Mix(int blocks)
    {
        std::vector<float> out(std::size_t(blocks) * m_Setup.blockLength * std::size_t(OutputChannels()), -99.0f);
        EXPECT_EQ(AudioKitTesting::MixBlocks(system, blocks, out.data()), OK);
        return out;
    }

    std::uint64_t Clock()
    {
        unsigned int hi = 0;
        unsigned int lo = 0;
        EXPECT_EQ(system->getDSPClock(&hi, &lo), OK);
        return (std::uint64_t(hi) << 32) | lo;
    }

    ChannelGroup* Master()
    {
        ChannelGroup* master = nullptr;
        EXPECT_EQ(system->getMasterChannelGroup(&master), OK);
        return master;
    }

    // A sound of float frames (channels interleaved), with the given mode.
    Sound* FloatSound(const std::vector<float>& samples, int channels = 1, Mode mode = LOOP_OFF, int rate = 48000)
    {
        return RawSound(samples.data(), samples.size() * sizeof(float), SOUND_FORMAT_PCMFLOAT, channels, mode, rate);
    }

    Sound* RawSound(const void* data, std::size_t bytes, SoundFormat format, int channels, Mode mode, int rate)
    {
        CreateSoundExInfo info = {};
        info.cbsize = sizeof info;
        info.length = static_cast<unsigned int>(bytes);
        info.numchannels = channels;
        info.defaultfrequency = rate;
        info.format = format;
        Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(static_cast<const char*>(data), OPENMEMORY | OPENRAW | mode, &info, &sound), OK);
        return sound;
    }

    // Plays a sound, paused or not.
    Channel* Play(Sound* sound, bool paused = false)
    {
        Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(CHANNEL_FREE, sound, paused, &channel), OK);
        return channel;
    }

    System* system = nullptr;

private:
    KitSetup m_Setup;
};

// Frames of one side of a stereo buffer.
inline std::vector<float> Side(const std::vector<float>& stereo, int side)
{
    std::vector<float> out;
    for (std::size_t i = std::size_t(side); i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}

// A DSP description with only a read callback.
inline DSPDescription ReadOnlyDescription(const char* name, DSPReadCallback read, void* userdata = nullptr)
{
    DSPDescription description = {};
    std::strncpy(description.name, name, sizeof description.name - 1);
    description.read = read;
    description.userdata = userdata;
    return description;
}
}  // namespace audiokit_test
