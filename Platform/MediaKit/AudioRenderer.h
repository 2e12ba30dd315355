#pragma once
// The audio of one playing item: every enabled audio track decoded on the
// kit's audio thread "OmbraMediaAudio" from a source of its own, in blocks
// of at most kAudioBlockFrames frames, each block through the track's tap
// (the item's audio mix names it) and then, scaled by the mix's volume for
// the track, to the installed audio sink.
//
// Contract:
// - Main thread: the player makes it for its item, calls RenderUntil from
//   its pulses and Reposition after a seek or a new start, and destroys it.
//   RenderUntil hands the target to the audio thread and waits until the
//   thread has rendered every track up to it (or ended it), so the taps and
//   the sink see the same blocks at the same clock in every run. Sink
//   streams are opened and closed here on the main thread.
// - Audio thread: taps are prepared before their first block and
//   unprepared when the renderer goes or their track leaves the mix; the
//   mix is a snapshot taken on the main thread, which keeps its taps alive
//   while they run.
// - A track that fails to open or decode goes silent; the others play on.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/MediaKit/MediaKit.h"

namespace media::detail
{

constexpr long kAudioBlockFrames = 1024;

class AudioRenderer
{
public:
    explicit AudioRenderer(std::shared_ptr<Asset> asset);
    ~AudioRenderer();
    AudioRenderer(const AudioRenderer&) = delete;
    AudioRenderer& operator=(const AudioRenderer&) = delete;

    // Renders from `seconds` of the item on (the next RenderUntil).
    void Reposition(double seconds);
    // Renders the item's enabled audio tracks up to `seconds` of the item.
    void RenderUntil(double seconds, PlayerItem& item);

private:
    struct Track;
    struct Job
    {
        double until = 0;
        std::shared_ptr<const AudioMix> mix;
    };

    void Run();
    void RenderTrack(Track& track, const Job& job);
    void Play(Track& track, const float* const* planes, long frames, float volume);
    void Unprepare(Track& track);

    std::shared_ptr<Asset> m_Asset;
    std::vector<std::unique_ptr<Track>> m_Tracks;
    double m_StartSeconds = 0;

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_HasJob = false;
    bool m_Stop = false;
    Job m_Job;
    std::thread m_Thread;
};

}  // namespace media::detail
