// The media kit's audio sink: a movie's directly played tracks, each through
// a video audio output of its own that no audio source owns.

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Platform/MediaKit/MediaKit.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/VideoAudioOutput.h"

using namespace AudioKit;

namespace
{
class DirectVideoAudioStream final : public media::AudioSinkStream
{
public:
    DirectVideoAudioStream(VideoAudioOutput* output, Channel* channel) : m_Output(output), m_Channel(channel) {}
    ~DirectVideoAudioStream() override
    {
        m_Output->detached.store(true, std::memory_order_release);
        // Stopped and released before the ring goes: the mixer no longer
        // reads it once the calls return. Handles of a closed kit answer
        // with an error that changes nothing.
        m_Channel->stop();
        if (m_Output->dsp != nullptr)
            m_Output->dsp->release();
        DestroyVideoAudioOutput(m_Output);
    }
    void Write(const float* interleaved, int frames) override
    {
        if (frames > 0)
            WriteVideoAudio(*m_Output, interleaved, std::uint32_t(frames) * std::uint32_t(m_Output->channels));
    }

private:
    VideoAudioOutput* m_Output;
    Channel* m_Channel;
};

class EngineVideoAudioSink final : public media::AudioSink
{
public:
    std::unique_ptr<media::AudioSinkStream> OpenStream(int channels, int sampleRate) override
    {
        AudioManager* manager = GetAudioManagerPtr();
        System* system = manager != nullptr ? manager->GetAudioKitSystem() : nullptr;
        ChannelGroup* group = manager != nullptr ? manager->GetChannelGroup_FX_UseVolume() : nullptr;
        if (system == nullptr || group == nullptr || sampleRate <= 0)
            return nullptr;
        Channel* channel = nullptr;
        VideoAudioOutput* output = NewPlayingVideoAudioOutput(*system, channels, std::uint32_t(sampleRate), &channel);
        if (output == nullptr)
            return nullptr;
        AUDIOKIT_CHECK(channel->setChannelGroup(group));
        AUDIOKIT_CHECK(channel->setPaused(false));
        return std::make_unique<DirectVideoAudioStream>(output, channel);
    }
};

EngineVideoAudioSink s_VideoAudioSink;
bool s_VideoAudioSinkInstalled = false;
}  // namespace

void InstallVideoAudioSink()
{
    media::InstallAudioSink(&s_VideoAudioSink);
    s_VideoAudioSinkInstalled = true;
}

void RemoveVideoAudioSink()
{
    if (!s_VideoAudioSinkInstalled)
        return;
    if (media::GetAudioSink() == &s_VideoAudioSink)
        media::InstallAudioSink(nullptr);
    s_VideoAudioSinkInstalled = false;
}
