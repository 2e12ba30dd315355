#pragma once
// A movie's audio through engine audio sources. The engine-side owner of a
// media loader keeps one VideoAudioTrackEntry per audio track of the movie
// (asset order): which audio source plays it, whether it is enabled, and
// the video audio output made on the source once the track's format is
// known. For an enabled track with a source the loader puts a tap on the
// track: the kit's audio thread hands the tap each decoded block as float
// planes, the tap interleaves it into its storage's buffer, silences the
// player's own rendering of the track and, unless stopped, writes the block
// into the entry's output (the output's ring, read by the engine's mixer).
//
// Contract:
// - The entries are changed on the main thread only, before playback
//   starts (ConfigureTrackAudioOutput from the loader's output set-up);
//   TapProcess reads them on the kit's audio thread.
// - The tap storage belongs to its tap: made by TapInit, freed by
//   TapFinalize when the kit lets go of the tap. Its stopped flag goes from
//   clear to set only (StopOutput of the loader), after which the taps keep
//   silencing their tracks but forward nothing.
// - WriteVideoAudioSamples refuses (false) an index out of range, an entry
//   without output and a detached output; otherwise it writes through the
//   output's ring, which drops what does not fit with the warning
//   "VideoPlayback audio buffer overflow.  %u sample frames discarded."
//   (counted in frames), and answers true.

#include <atomic>
#include <cstdint>

#include "Platform/MediaKit/MediaKit.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/VideoAudioOutput.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"

class AVFoundationMediaLoader;

struct VideoAudioTrackEntry
{
    PPtr<AudioSource> source;
    VideoAudioOutput* output = nullptr;
    uint16_t channelCount = 0;
    bool enabled = false;
};

using VideoAudioTrackEntries = dynamic_array<VideoAudioTrackEntry>;

// The engine's video playback object, as far as the loader and its taps
// reach it: the audio-track entries.
struct AVFoundationVideoPlayback
{
    VideoAudioTrackEntries m_AudioTracks = VideoAudioTrackEntries(kMemVideo);
};

// The owner's record of one loader: the loader, the playback that owns it
// and a flag of the owner's. The taps find the entries through it.
struct PlayerPriv
{
    AVFoundationMediaLoader* loader = nullptr;
    AVFoundationVideoPlayback* playback = nullptr;
    bool flag = false;
};

bool IsTrackOutputEnabled(const VideoAudioTrackEntries& entries, uint32_t index);
bool HasTrackAudioSource(const VideoAudioTrackEntries& entries, uint32_t index);
bool ConfigureTrackAudioOutput(VideoAudioTrackEntries& entries, uint32_t index, uint16_t channels, uint32_t sampleRate);
// `frames` frames of interleaved samples of the entry's channel count.
bool WriteVideoAudioSamples(VideoAudioTrackEntries& entries, uint32_t index, const float* samples, uint32_t frames);

// One tap's storage (label "Video", 16-byte aligned).
struct VideoAudioTapStorage
{
    PlayerPriv* playerPriv = nullptr;
    dynamic_array<float> interleaveBuffer = dynamic_array<float>(kMemVideo);
    uint16_t trackIndex = 0;
    // Set on the main thread, read by the kit's audio thread.
    std::atomic<bool> stopped{false};
};

void TapInit(media::AudioProcessingTap* tap, void* clientInfo, void** tapStorageOut);
void TapFinalize(media::AudioProcessingTap* tap);
void TapPrepare(media::AudioProcessingTap* tap, long maxFrames, const media::AudioStreamBasicDescription* format);
void TapProcess(media::AudioProcessingTap* tap, long numberFrames, uint32_t flags, media::AudioBufferList* bufferList,
                long* numberFramesOut, uint32_t* flagsOut);

// The tap callbacks record for a tap whose client is `playerPriv`.
media::AudioTapCallbacks MakeVideoAudioTapCallbacks(PlayerPriv* playerPriv);
