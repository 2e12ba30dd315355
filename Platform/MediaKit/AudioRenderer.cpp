/*
 * Renders an asset's audio tracks on a thread of its own, in step with a caller that asks for
 * sound up to a given time. RenderUntil posts one job and waits; the thread decodes each enabled
 * track in blocks, passes them through the mix's tap and volume, and writes them interleaved to
 * the track's sink stream. Reposition throws away decoded audio and leaves the seek to the next
 * job. One mutex and one condition variable carry the job, its end and the stop request.
 */
#include "Platform/MediaKit/AudioRenderer.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Platform/MediaKit/MediaSource.h"

namespace media::detail
{
namespace
{
// A main thread that waits longer than this for the audio thread goes on
// without it (a stuck resource loader must not hang the program).
constexpr auto kRenderWaitLimit = std::chrono::seconds(10);

// The result points into the mix, so the caller must keep the mix alive while using it. Null means
// full volume and no tap.
const AudioMixInputParameters* ParametersFor(const AudioMix* mix, int32_t trackID)
{
    if (mix == nullptr)
        return nullptr;
    for (const AudioMixInputParameters& parameters : mix->inputParameters)
        if (parameters.trackID == trackID)
            return &parameters;
    return nullptr;
}
}  // namespace

struct AudioRenderer::Track
{
    AssetTrack info;
    bool enabled = false;
    std::unique_ptr<MediaSource> source;
    // Set when opening or decoding fails. Reposition clears ended but not this, so a failed track
    // stays silent.
    bool failed = false;
    bool ended = false;
    // True from the start, so the first job also seeks to startSeconds.
    bool needsSeek = true;
    double startSeconds = 0;
    // The end of the last block rendered, in seconds of the track.
    double rendered = 0;
    DecodedAudio pending;
    // Frames of pending already rendered; the rest carries over to the next block or the next job.
    long pendingOffset = 0;
    // The tap that was last prepared, held so that Unprepare can still reach it after the mix has
    // dropped it.
    std::shared_ptr<AudioProcessingTap> preparedTap;
    std::unique_ptr<AudioSinkStream> stream;
    // The tap's buffer list (one plane per channel) and the interleaved
    // block for the sink.
    std::vector<float> tapPlanes;
    std::vector<float> interleaved;
};

AudioRenderer::AudioRenderer(std::shared_ptr<Asset> asset) : m_Asset(std::move(asset))
{
    for (const AssetTrack& info : m_Asset->GetTracksWithMediaType(kMediaTypeAudio))
    {
        auto track = std::make_unique<Track>();
        track->info = info;
        track->tapPlanes.resize(size_t(kMaxAudioChannels) * kAudioBlockFrames);
        track->interleaved.resize(size_t(kMaxAudioChannels) * kAudioBlockFrames);
        m_Tracks.push_back(std::move(track));
    }
    // Started last, because the thread walks m_Tracks.
    m_Thread = std::thread([this] { Run(); });
}

AudioRenderer::~AudioRenderer()
{
    {
        std::lock_guard lock(m_Mutex);
        m_Stop = true;
    }
    m_Changed.notify_all();
    // Joined before the taps are unprepared, so no process callback can be running then.
    m_Thread.join();
    for (auto& track : m_Tracks)
        Unprepare(*track);
}

void AudioRenderer::Reposition(double seconds)
{
    std::lock_guard lock(m_Mutex);
    m_StartSeconds = std::max(0.0, seconds);
    for (auto& track : m_Tracks)
    {
        track->needsSeek = true;
        track->startSeconds = m_StartSeconds;
        // Rendered time moves with the start: after Reposition(5), a RenderUntil(5) renders
        // nothing and a RenderUntil(6) renders from 5.
        track->rendered = m_StartSeconds;
        track->ended = false;
        track->pending = DecodedAudio();
        track->pendingOffset = 0;
    }
}

void AudioRenderer::RenderUntil(double seconds, PlayerItem& item)
{
    AudioSink* sink = GetAudioSink();
    for (auto& track : m_Tracks)
    {
        // A track the item does not list stays disabled.
        track->enabled = false;
        for (const PlayerItemTrack& itemTrack : item.GetTracks())
            if (itemTrack.assetTrack.trackID == track->info.trackID)
                track->enabled = itemTrack.enabled;
        if (track->enabled && track->stream == nullptr && sink != nullptr && !track->failed)
            track->stream = sink->OpenStream(track->info.channelCount, track->info.sampleRate);
    }
    std::unique_lock lock(m_Mutex);
    m_Job = Job{seconds, item.GetAudioMix()};
    m_HasJob = true;
    m_Changed.notify_all();
    // m_HasJob doubles as the answer: the audio thread clears it after the last track. Both sides
    // wait on m_Changed, each with its own condition.
    m_Changed.wait_for(lock, kRenderWaitLimit, [this] { return !m_HasJob; });
}

void AudioRenderer::Run()
{
    pthread_setname_np(pthread_self(), "OmbraMediaAudio");
    for (;;)
    {
        Job job;
        {
            std::unique_lock lock(m_Mutex);
            m_Changed.wait(lock, [this] { return m_Stop || m_HasJob; });
            if (m_Stop)
                return;
            // A copy, so the mix stays alive for the whole job without holding the lock while
            // rendering.
            job = m_Job;
        }
        for (auto& track : m_Tracks)
            RenderTrack(*track, job);
        {
            std::lock_guard lock(m_Mutex);
            m_HasJob = false;
            m_Job.mix.reset();
        }
        m_Changed.notify_all();
    }
}

void AudioRenderer::RenderTrack(Track& track, const Job& job)
{
    if (!track.enabled || track.failed)
        return;
    Error error;
    if (track.source == nullptr)
    {
        track.source = MediaSource::Open(m_Asset->GetURL(), m_Asset->GetLoaderHandle(), error);
        if (track.source == nullptr || !track.source->OpenAudioDecoder(track.info.streamIndex, error))
        {
            track.source.reset();
            track.failed = true;
            return;
        }
    }
    if (track.needsSeek)
    {
        track.source->SeekAudio(track.startSeconds);
        track.needsSeek = false;
    }
    const int channels = track.source->GetAudioChannels();
    const int rate = track.source->GetAudioRate();
    const AudioMixInputParameters* parameters = ParametersFor(job.mix.get(), track.info.trackID);
    const std::shared_ptr<AudioProcessingTap> tap = parameters != nullptr ? parameters->audioTapProcessor : nullptr;
    // The old tap is unprepared before the new one is prepared; this also covers a tap being added
    // or taken away. The source must be open by now, since prepare is told its rate and channel
    // count.
    if (tap != track.preparedTap)
    {
        Unprepare(track);
        if (tap != nullptr)
        {
            AudioStreamBasicDescription format;
            format.sampleRate = rate;
            format.channelsPerFrame = uint32_t(channels);
            if (tap->GetCallbacks().prepare != nullptr)
                tap->GetCallbacks().prepare(tap.get(), kAudioBlockFrames, &format);
            track.preparedTap = tap;
        }
    }

    // Works in whole blocks, so it may end a little past job.until; the next job goes on from
    // there.
    while (track.rendered < job.until && !track.ended)
    {
        if (track.pendingOffset >= track.pending.frames)
        {
            const DecodeResult result = track.source->DecodeNextAudio(track.pending, error);
            track.pendingOffset = 0;
            // End of stream and failure both end the track; only a failure also marks it failed.
            if (result != DecodeResult::Frame)
            {
                track.ended = true;
                track.failed = result == DecodeResult::Failed;
                track.pending = DecodedAudio();
                break;
            }
        }
        const long frames = std::min<long>(kAudioBlockFrames, track.pending.frames - track.pendingOffset);
        const float* planes[kMaxAudioChannels] = {};
        // Samples are stored one channel after another: with 1000 pending frames and an offset of
        // 200, channel 1 starts at sample 1200.
        for (int c = 0; c < channels; ++c)
            planes[c] =
                track.pending.samples.data() + size_t(c) * size_t(track.pending.frames) + size_t(track.pendingOffset);
        const double blockStart = track.pending.start + double(track.pendingOffset) / double(rate);
        // Volume is read once, at the start of the block, and holds for all of it.
        const float volume = parameters != nullptr ? parameters->VolumeAt(MakeTimeWithSeconds(blockStart, rate)) : 1.0f;

        if (tap != nullptr)
        {
            AudioBufferList list;
            list.numberBuffers = uint32_t(channels);
            for (int c = 0; c < channels; ++c)
            {
                list.buffers[c].numberChannels = 1;
                list.buffers[c].data = track.tapPlanes.data() + size_t(c) * kAudioBlockFrames;
                list.buffers[c].dataByteSize = uint32_t(kAudioBlockFrames * sizeof(float));
            }
            long framesOut = 0;
            uint32_t flagsOut = 0;
            // The planes point into pending, so the tap has them as its source only for the length
            // of the process call.
            tap->SetSource(planes, channels, frames);
            tap->GetCallbacks().process(tap.get(), frames, 0, &list, &framesOut, &flagsOut);
            tap->SetSource(nullptr, 0, 0);
            // What the tap left in the list is what the player renders.
            long left = std::clamp<long>(framesOut, 0, frames);
            const float* outPlanes[kMaxAudioChannels] = {};
            for (int c = 0; c < channels && c < int(list.numberBuffers); ++c)
            {
                // The tap may shorten a buffer or point it elsewhere. If it reports 600 frames for
                // a block of 512, left is first 512; a buffer of 1024 bytes then holds 256 floats
                // and cuts it to 256.
                left = std::min<long>(left, long(list.buffers[c].dataByteSize / sizeof(float)));
                outPlanes[c] = static_cast<const float*>(list.buffers[c].data);
            }
            // With fewer buffers than channels some planes are null, and Play would read through
            // them.
            if (int(list.numberBuffers) < channels)
                left = 0;
            if (left > 0)
                Play(track, outPlanes, left, volume);
        }
        else
        {
            Play(track, planes, frames, volume);
        }
        // Advances by the frames taken from the decoder, not by what the tap left, so track time
        // keeps pace. A block starting at 2.0 seconds with offset 24000 at rate 48000 gives 2.5.
        track.pendingOffset += frames;
        track.rendered = track.pending.start + double(track.pendingOffset) / double(rate);
    }
}

void AudioRenderer::Play(Track& track, const float* const* planes, long frames, float volume)
{
    // Without a sink stream the audio is dropped here, after the tap has already seen it.
    if (track.stream == nullptr || frames <= 0)
        return;
    const int channels = track.source->GetAudioChannels();
    float* out = track.interleaved.data();
    // Interleaves the planes: in stereo, frame 3 of channel 1 goes to index 7.
    for (long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out[size_t(f) * size_t(channels) + size_t(c)] = planes[c][f] * volume;
    track.stream->Write(out, int(frames));
}

void AudioRenderer::Unprepare(Track& track)
{
    if (track.preparedTap != nullptr && track.preparedTap->GetCallbacks().unprepare != nullptr)
        track.preparedTap->GetCallbacks().unprepare(track.preparedTap.get());
    // Forgetting the tap makes a second call do nothing.
    track.preparedTap.reset();
}

}  // namespace media::detail
