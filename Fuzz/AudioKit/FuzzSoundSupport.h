#pragma once
// Shared by the audio kit's fuzz targets: the input opened as a sound from
// memory in every mode (decoded at open, kept encoded, streamed), its
// sub-sounds found, each played for a few blocks on the manual output (so
// the decoders of compressed samples and streams run) and its data locked.
// Rejection is the expected outcome; a crash, a hang or a sanitizer report
// is the fault.

#include <cstddef>
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTesting.h"

namespace FuzzSound
{
inline AudioKit::System* TheSystem()
{
    static AudioKit::System* system = [] {
        AudioKit::System* made = nullptr;
        AudioKit::System_Create(&made);
        made->setOutput(AudioKit::OUTPUTTYPE_MANUAL);
        made->setSoftwareFormat(48000, AudioKit::SOUND_FORMAT_PCMFLOAT, 0, 8, AudioKit::RESAMPLER_LINEAR);
        made->setDSPBufferSize(256, 4);
        made->init(16, AudioKit::INIT_NORMAL, nullptr);
        return made;
    }();
    return system;
}

inline void Play(AudioKit::System* system, AudioKit::Sound* sound)
{
    AudioKit::Channel* channel = nullptr;
    if (system->playSound(AudioKit::CHANNEL_FREE, sound, false, &channel) != AudioKit::OK)
        return;
    channel->setFrequency(36000.0f);
    AudioKitTesting::MixBlocks(system, 4, nullptr);
    channel->stop();
    unsigned int bytes = 0;
    void* first = nullptr;
    void* second = nullptr;
    unsigned int firstBytes = 0;
    unsigned int secondBytes = 0;
    if (sound->getLength(&bytes, AudioKit::TIMEUNIT_PCMBYTES) == AudioKit::OK && bytes > 0 &&
        sound->lock(0, bytes, &first, &second, &firstBytes, &secondBytes) == AudioKit::OK)
        sound->unlock(first, second, firstBytes, secondBytes);
}

inline void OpenInEveryMode(const uint8_t* data, size_t size, AudioKit::SoundType suggested)
{
    if (size == 0 || size > 0xFFFFFFFFu)
        return;
    AudioKit::System* system = TheSystem();
    for (AudioKit::Mode mode : {AudioKit::CREATESAMPLE, AudioKit::CREATECOMPRESSEDSAMPLE, AudioKit::CREATESTREAM})
    {
        AudioKit::CreateSoundExInfo info = {};
        info.cbsize = sizeof info;
        info.length = static_cast<unsigned int>(size);
        info.suggestedsoundtype = suggested;
        AudioKit::Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(data), AudioKit::OPENMEMORY | mode, &info, &sound) !=
            AudioKit::OK)
            continue;
        int count = 0;
        sound->getNumSubSounds(&count);
        for (int i = 0; i < count && i < 4; ++i)
        {
            AudioKit::Sound* sub = nullptr;
            if (sound->getSubSound(i, &sub) == AudioKit::OK)
                Play(system, sub);
        }
        if (count == 0)
            Play(system, sound);
        sound->release();
    }
    system->update();
}
}  // namespace FuzzSound
