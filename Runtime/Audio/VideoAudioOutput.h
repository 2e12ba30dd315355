#pragma once
// A video audio output: the way a playing video sends its sound through an
// AudioSource. The video back end asks the source for one output per audio
// track (AudioSource::CreateVideoOutput), then pushes decoded float samples
// into the output's ring from its own thread (WriteVideoAudio); the kit's
// mixer thread reads them through the "Video Audio" DSP, which plays on a kit
// channel that belongs to the source like its other channels.
//
// Contract:
// - The ring holds whole sample frames (channels × 4 bytes) between two byte
//   counters that only grow and wrap modulo 2^32: available = write − read,
//   free = capacity − available, position = counter & (capacity − 1). The
//   capacity is the largest power of two below channels × rate × 8 bytes
//   (under two seconds of sound).
// - One producer (the video thread, WriteVideoAudio) and one consumer (the
//   mixer thread, VideoAudioReadCallback) share the ring without a lock: each
//   writes or copies its bytes before it advances its own counter with a
//   release add, and reads the other's counter with acquire once per part.
// - The record, its list link and its channel are touched on the main thread
//   only. AudioSource::ReleaseVideoOutputs lets go of it (detached set, the
//   DSP released); the record itself belongs to the video back end, which
//   frees it with DestroyVideoAudioOutput once its thread no longer writes.
// - Channel counts outside 1-8 and rates outside 8000-192000 are refused.

#include <atomic>
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/ObjectModel/GameObjects/ObjectList.h"

struct SRC_STATE_tag;

// The ring buffer of a video output.
struct VideoAudioRing
{
    unsigned char* data = nullptr;  // label "Audio", 16-byte aligned
    bool ownsMemory = true;
    MemoryLabel label = kMemAudio;
    std::uint32_t capacity = 0;  // bytes, a power of two
    std::atomic<std::uint32_t> readCounter{0};
    std::atomic<std::uint32_t> writeCounter{0};
};

// What the read does for a track that the mixer cannot take as it is (a DSP
// runs at the mixer's rate and gives the mixer's channels, whatever its
// channel's frequency): the track's rate is converted through libsamplerate
// and its channels are laid onto the mixer's (a mono track on every channel,
// otherwise channel for channel: the mixer's extra channels silent, the
// track's extra ones dropped). Mixer thread only, after creation.
struct VideoAudioConverter
{
    std::uint32_t mixRate = 0;           // the mixer's rate; 0: the track's own
    SRC_STATE_tag* resampler = nullptr;  // only when the two rates differ
    float* staged = nullptr;             // source frames taken from the ring, not yet converted
    std::uint32_t stagedFrames = 0;
    float* converted = nullptr;  // one pass of frames at the mixer's rate, the track's channels
};

// One audio track of a video played through an AudioSource (label "Video").
struct VideoAudioOutput
{
    VideoAudioOutput() : node(this) {}

    ListNode<VideoAudioOutput> node;
    AudioKit::DSP* dsp = nullptr;
    SoundChannel channel;
    VideoAudioRing ring;
    std::int32_t channels = 0;
    std::uint32_t sampleRate = 0;
    VideoAudioConverter converter;
    // Set once the source has let go: the producer writes nothing more.
    std::atomic<bool> detached{false};
};

inline constexpr std::int32_t kVideoAudioMaxChannels = 8;
inline constexpr std::uint32_t kVideoAudioMinRate = 8000;
inline constexpr std::uint32_t kVideoAudioMaxRate = 192000;
inline constexpr const char* kVideoAudioDSPName = "Video Audio";

// The ring capacity in bytes for the track (0 for a track that is refused).
std::uint32_t VideoAudioRingCapacity(std::int32_t channels, std::uint32_t sampleRate);

// A record with its ring allocated (counters 0, detached clear), or null for
// a refused track (or a mixer rate out of range, or a converter that cannot
// be made). `mixRate` is the rate the mixer reads at (0: the track's own):
// the read converts between the two.
VideoAudioOutput* NewVideoAudioOutput(std::int32_t channels, std::uint32_t sampleRate, std::uint32_t mixRate = 0);
// A record for the track whose "Video Audio" DSP plays, paused, on a free
// kit channel (the DSP mode, the track's frequency), read at the mixer's
// rate; null, with nothing left behind, when the track is refused or the
// kit refuses the DSP or the channel (the failing call reported). Main
// thread.
VideoAudioOutput* NewPlayingVideoAudioOutput(AudioKit::System& system, std::int32_t channels, std::uint32_t sampleRate,
                                             AudioKit::Channel** channel);
// Frees the ring's memory and the record (null is ignored).
void DestroyVideoAudioOutput(VideoAudioOutput* output);

// The producer's write: whole frames of `floatCount` interleaved samples go
// into the ring at the write counter, in at most two parts around its end.
// What does not fit is dropped with the warning "VideoPlayback audio buffer
// overflow.  %u sample frames discarded." Nothing is written once the output
// is detached. Returns the frames written.
std::uint32_t WriteVideoAudio(VideoAudioOutput& output, const float* samples, std::uint32_t floatCount);

// The DSP's read callback (mixer thread): fills `length` frames of
// `outchannels` floats from the ring, zeros where the ring runs dry. A track
// of the mixer's rate and channel count is copied as it is; any other goes
// through the output's converter (VideoAudioConverter).
AudioKit::Result VideoAudioReadCallback(AudioKit::DSPState* state, float* inbuffer, float* outbuffer,
                                        unsigned int length, int inchannels, int outchannels);

// The media kit's audio sink (Platform/MediaKit): the tracks of a movie that
// play without an audio source are heard through it, each on a "Video
// Audio" DSP of its own on a kit channel in the manager's "FX_UseVol" group
// (so the master volume and pause of effects reach it like any sound). The
// audio manager installs it once its kit runs and removes it when the kit
// closes; while audio is off no stream opens and such tracks play nowhere.
// Main thread.
void InstallVideoAudioSink();
void RemoveVideoAudioSink();
