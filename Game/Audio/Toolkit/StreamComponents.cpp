/*
 * Connects scene components to the toolkit's stream classes: one publishes the engine's audio as a
 * stream, the other three bind a stream through StartSource and then make the object that works on
 * it, a splitter, a recorder or a track feeder. If StartSource fails, that object stays null, and
 * the later methods test for this. The started flag marks a completed bind, which lets the
 * splitter and cache components start themselves when they are called early.
 */
#include "Game/Audio/Toolkit/StreamComponents.h"

#include <algorithm>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"

namespace Game
{

using quarn::Ref;

// ---- SourceCapture ------------------------------------------------------------------------

void SourceCapture::Awake()
{
    stream = quarn::New<SplitChannelStream>(AudioOutputInfo::DspBufferSize, AudioOutputInfo::ChannelCount, nullptr, 0,
                                            quarn::Str(ToolkitTexts::kSourceCaptureStreamName));
    audioSource = GetComponent<OmbraEngine::AudioSource>();
}

void SourceCapture::CaptureBuffer(Ref<quarn::Array<float>> data, std::int32_t channels)
{
    const Ref<SplitChannelStream> output = stream;
    // Needs at least frames x channels floats, 2048 for 1024 stereo frames; a longer buffer also
    // passes. The product is taken in 64 bits so that it cannot overflow.
    if (!output || !data || channels != output->channels ||
        data->Length() < std::int64_t{output->frames} * output->channels)
        return;
    // Has to come before the fill below, which would leave only zeros to publish.
    output->Publish(data, 0, false);
    if (!passThrough)
        std::fill(data->begin(), data->end(), 0.0f);
}

Ref<quarn::Object> SourceCapture::GetChannelStream(std::int32_t index)
{
    return index == 0 ? Ref<quarn::Object>(stream) : nullptr;
}

// ---- StreamSplitterComponent ------------------------------------------------------------

void StreamSplitterComponent::Start()
{
    if (!StartSource())
        return;
    splitter = quarn::New<StreamSplitter>(stream, 0);
    started = true;
}

void StreamSplitterComponent::OnDisable()
{
    // Clearing both splitter and started makes GetChannelStream and GetChannelCount build a new
    // splitter instead of using the disposed one.
    if (splitter)
        splitter->Dispose();
    splitter = nullptr;
    started = false;
}

Ref<quarn::Object> StreamSplitterComponent::GetChannelStream(std::int32_t channel)
{
    if (!started)
        Start();
    return splitter ? Ref<quarn::Object>(splitter->GetStream(channel)) : nullptr;
}

std::int32_t StreamSplitterComponent::GetChannelCount()
{
    if (!started)
        Start();
    return splitter ? splitter->ChannelCount() : 0;
}

// ---- StreamCacheComponent ----------------------------------------------------------------

void StreamCacheComponent::Start()
{
    if (!StartSource())
        return;
    cache = quarn::New<StreamRecorder>(stream, nullptr, nullptr);
    cache->set_Loop(loop);
    // Has to be set before AllocateBuffers, which calls Start while started is false and would
    // recurse.
    started = true;
    if (allocateAtStart)
        AllocateBuffers(useAllocator, duration);
}

void StreamCacheComponent::AllocateBuffers(bool fromAllocator, double seconds)
{
    // If this Start also allocates (allocateAtStart), those buffers are released again below and
    // replaced by ones of the size asked for here.
    if (!started)
        Start();
    if (!cache)
        return;
    // The recorder lets go of the old windows first, so that the allocator can use their space for
    // the new ones. This also ends a recording in progress.
    cache->set_Caches(nullptr);
    duration = seconds;
    // Truncates: at 48000 Hz, 0.0301 seconds are 1444.8 frames and give 1444.
    frames = std::int32_t(AudioOutputInfo::OutputSampleRate * seconds);
    const std::int32_t channels = Stream().NumChannels();
    // The recorder refuses caches shorter than one stream buffer; refusing
    // them here, before any window is taken, leaves none behind.
    if (frames < Stream().BufferSizePerChannel())
        quarn::Throw<ToolkitException>(ToolkitTexts::kRecorderCacheShort);
    auto buffers = SampleBufferArray::New(channels);
    for (std::int32_t i = 0; i < channels; ++i)
    {
        if (fromAllocator)
        {
            // Asked again for each channel, as the windows taken so far reduce what is left. A
            // failure at i = 2 gives back windows 0 and 1.
            if (AudioToolkitManager::get_Allocator()->LargestAvailable() < frames)
            {
                // Nothing holds them yet: one retain and release each gives
                // them back to the allocator.
                for (std::int32_t k = 0; k < i; ++k)
                {
                    (*buffers)[k]->Retain();
                    (*buffers)[k]->Release();
                }
                quarn::Throw<ToolkitException>(ToolkitTexts::kCacheAllocatorTooSmall);
            }
            (*buffers)[i] = AudioToolkitManager::AllocateWindow(frames);
        }
        else
            (*buffers)[i] = quarn::New<SampleBuffer>(quarn::Array<float>::New(frames));
    }
    cache->set_Loop(loop);
    cache->set_Caches(buffers);
}

void StreamCacheComponent::StartCaching(double time)
{
    if (!cache || !cache->get_Caches())
        quarn::Throw<ToolkitException>(ToolkitTexts::kCacheWithoutBuffers);
    // Start overwrites the recorder's callback, so the present one is passed back in to keep it.
    cache->Start(cache->filledCallback, time);
}

void StreamCacheComponent::StopCaching()
{
    if (cache)
        cache->Stop();
}

Ref<SampleBufferArray> StreamCacheComponent::get_Buffers()
{
    return cache ? cache->get_Caches() : nullptr;
}

void StreamCacheComponent::set_Loop(bool value)
{
    // The field is set even without a recorder, because Start and AllocateBuffers copy it into the
    // recorder later.
    loop = value;
    if (cache)
        cache->set_Loop(value);
}

bool StreamCacheComponent::get_IsRecording()
{
    return cache && cache->get_IsRecording();
}

bool StreamCacheComponent::get_IsArmed()
{
    return cache && cache->get_IsArmed();
}

// ---- StreamToTrack -----------------------------------------------------------------------

void StreamToTrack::Start()
{
    if (!StartSource())
        return;
    if (!OmbraEngine::Object::op_Implicit(player))
        player = AudioToolkitManager::get_DefaultPlayer();
    if (Stream().NumChannels() != 1)
    {
        // Disables first, since the throw leaves the method.
        set_enabled(false);
        quarn::Throw<ToolkitException>(ToolkitTexts::kStreamToTrackChannels);
    }
    feeder = quarn::New<StreamTrackFeeder>(player->GetTrack(trackNumber), stream, overwrite);
    feeder->Start();
    started = true;
}

void StreamToTrack::OnEnable()
{
    // The feeder is null until Start has made it, and Start does the first start itself.
    if (feeder)
        feeder->Start();
}

void StreamToTrack::OnDisable()
{
    if (feeder)
        feeder->Stop();
}

}  // namespace Game

QUARN_DEFINE(Game::SourceCapture);
QUARN_DEFINE(Game::StreamSplitterComponent);
QUARN_DEFINE(Game::StreamCacheComponent);
QUARN_DEFINE(Game::StreamToTrack);
