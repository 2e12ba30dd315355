#pragma once
// VoicePlayer: the component through which every sound of the audio toolkit
// is heard. It sits next to an engine AudioSource without a clip; the engine
// calls its OnAudioFilterRead (MixBuffer) on the audio thread once per output
// buffer, and the player writes into that interleaved buffer every voice that
// is due, its mix tracks, its output filters (a master GainClipFilter last),
// then publishes the result on its output stream. Voice: one playback of a
// sample buffer, taken from the player's pool. VoiceList: the intrusive lists
// the voices move through.
//
// Contract:
// - Life of a voice: pool -> pending (started now) or scheduled (started at
//   an audio-clock time) -> playing -> pool. A pending voice starts at frame
//   0 of the next buffer. A scheduled start is refused (NullVoice, nothing
//   queued, the buffer not retained) unless it lies at least one DSP buffer
//   (DspBufferDuration) ahead of the clock; it becomes due in the first
//   buffer whose clock + DspBufferDuration passes it, at frame
//   (start - clock) x OutputSampleRate, truncated. A late callback that
//   finds a start already past starts the voice at frame 0, its samples
//   from the part already past skipped.
// - A voice leaves the playing list after the chunk that reaches its end, or
//   through a stop request. The pool holds 30 voices made up front; when it
//   is empty a new voice is made, and it stays in the pool once released.
// - Stops: StopScheduled and the pending part of every stop run on the
//   calling thread under the list's lock. The playing voices are stopped by
//   requests the audio thread takes at its next buffer: StopAll (no fade),
//   StopAllWithFade (the buffer fades linearly from 1 to 1/frames; a request
//   made while nothing plays is dropped), StopAllAndSilence (the fade, then
//   every later buffer with voices is silence, for good).
// - Tracks: AddTrack makes a track numbered by its index; GetTrack of a
//   number outside the list is null. Playing on a track number outside the
//   list raises ArgumentOutOfRangeException before a voice is taken. The
//   audio thread reads the track list through a snapshot replaced on every
//   change, so adding or removing tracks never races the mix.
// - Buffers: the engine's N samples of C channels; the player mixes
//   min(N / C, DspBufferSize) frames. A channel count other than
//   ChannelCount gets silence and one error report per player.
// - Locks: the scheduled list, the pending list and the pool are each their
//   own monitor and no code holds two at once. The playing and due lists
//   belong to the audio thread. Stop requests are atomics (sequentially
//   consistent); the toolkit's teardown waits for callbacks in flight
//   (ReleaseShared) before the shared scratch buffer and the allocator go.
// - MixBuffer allocates nothing in the steady state.

#include <atomic>
#include <cstdint>

#include "Game/Audio/Toolkit/AudioFilter.h"
#include "Game/Audio/Toolkit/AudioStream.h"
#include "Game/Audio/Toolkit/EffectFilters.h"
#include "Game/Audio/Toolkit/MixTrack.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/VoiceView.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class Voice;

// Mixes `frames` frames of a voice through a pan target, as the voice's own
// data from its play position or, processed, as the chunk it rendered into
// the player's scratch buffer: dynamic pan gains, fixed pan gains or a voice
// handle's pan pair. Any other target leaves the voice unheard. Audio thread.
void MixThroughPan(const quarn::Ref<quarn::Object>& target, const quarn::Ref<quarn::Object>& voice, std::int32_t frames,
                   const quarn::Ref<quarn::Array<float>>& output, float gain, bool processed);

struct VoiceChunkCallbackName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "VoiceChunkCallback";
    static constexpr bool kGeneric = false;
};
// (voice, frame count, output buffer): false means the callee wrote the
// chunk itself and the voice must not.
using VoiceChunkCallback =
    quarn::Delegate<bool(quarn::Ref<Voice>, std::int32_t, quarn::Ref<quarn::Array<float>>), VoiceChunkCallbackName>;

class Voice final : public quarn::Object, public VoiceView
{
public:
    Voice();

    // The placeholder the scheduled plays return for a start too early.
    static quarn::Ref<Voice> get_NullVoice();

    // Mixes this buffer's chunk (bufferFrames frames of output); true when
    // the voice is finished.
    bool Mix(quarn::Ref<quarn::Array<float>> output, std::int32_t bufferFrames);
    // The voice ends at endFrame, fading linearly to silence over fadeFrames.
    void SetFadeOut(std::int32_t endFrame, std::int32_t fadeFrames);
    // Copies `frames` samples from the play position into the scratch buffer.
    void CopyToScratch(std::int32_t frames);
    // Mixes the first `frames` samples of the scratch buffer, scaled by
    // `level`, through the voice's track or pan target: what a chunk callback
    // that renders the chunk itself calls.
    void MixScratch(quarn::Ref<quarn::Array<float>> output, std::int32_t frames, float level);
    // Releases the buffer and clears the per-playback state.
    void Reset();

    // VoiceView
    quarn::Ref<SampleBuffer> Buffer() override { return buffer; }
    std::int32_t Position() override { return position; }
    std::int32_t StartOffset() override { return startOffset; }
    quarn::Ref<SampleBuffer> Scratch() override;
    bool IsFirstChunk() override { return firstChunk; }
    bool IsLastChunk() override { return lastChunk; }
    void SetLastChunk(bool value) override { lastChunk = value; }
    quarn::Ref<quarn::Object> PanTarget() override { return panTarget; }
    void SetPosition(std::int32_t frames) override { position = frames; }
    quarn::Ref<MixTrack> Track() override { return track; }
    float Gain() override { return gain; }

    std::int32_t get_Id() const { return id; }
    double get_StartTime() const { return startTime; }
    std::int32_t get_End() const { return end; }
    // Frames of this output buffer from the voice's start frame on, before
    // the cut at its data's end: a callback that reads its own source
    // renders this many.
    std::int32_t ChunkFrames() const { return chunkFrames; }

    std::int32_t id = 0;
    bool firstChunk = false;
    bool lastChunk = false;
    quarn::Ref<quarn::Object> panTarget;
    quarn::Ref<SampleBuffer> buffer;
    std::int32_t startOffset = 0;
    std::int32_t position = 0;
    quarn::Ref<Voice> next;
    bool mark = false;
    double startTime = 0.0;
    quarn::Ref<VoiceChunkCallback> chunkCallback;
    float gain = 1.0f;
    quarn::Ref<MixTrack> track;
    std::int32_t end = 0;
    std::int32_t fadeStart = -1;
    std::int32_t fadeLength = 0;
    std::int32_t chunkFrames = 0;

    static inline std::int32_t s_NextId = 1;
    static inline quarn::Ref<Voice> s_NullVoice;

    QUARN_CLASS("Game", Voice, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(VoiceView);
        QUARN_FIELD(id);
        QUARN_FIELD(firstChunk);
        QUARN_FIELD(lastChunk);
        QUARN_FIELD(panTarget);
        QUARN_FIELD(buffer);
        QUARN_FIELD(startOffset);
        QUARN_FIELD(position);
        QUARN_FIELD(next, FieldFlags::Private);
        QUARN_FIELD(mark, FieldFlags::Private);
        QUARN_FIELD(startTime);
        QUARN_FIELD(chunkCallback);
        QUARN_FIELD(gain);
        QUARN_FIELD(track);
        QUARN_FIELD(end);
        QUARN_FIELD(fadeStart);
        QUARN_FIELD(fadeLength);
        QUARN_STATIC_FIELD(s_NextId, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_NullVoice, FieldFlags::Private);
        QUARN_METHOD(get_NullVoice);
        QUARN_METHOD(Mix);
        QUARN_METHOD(SetFadeOut);
        QUARN_METHOD(CopyToScratch);
        QUARN_METHOD(MixScratch);
        QUARN_METHOD(Reset);
        QUARN_METHOD(get_Id);
        QUARN_METHOD(get_StartTime);
        QUARN_METHOD(get_End);
    }

private:
    void MixFaded(quarn::Ref<quarn::Array<float>> output, std::int32_t frames);
    void MixPlain(quarn::Ref<quarn::Array<float>> output, std::int32_t frames);
    void MixProcessed(quarn::Ref<quarn::Array<float>> output, std::int32_t frames);
    float FadeAt(std::int32_t frame) const;
};

class VoiceList final : public quarn::Object
{
public:
    explicit VoiceList(quarn::Ref<VoicePlayer> ownerPlayer) : owner(ownerPlayer) {}

    bool IsEmpty() const { return !head; }
    std::int32_t Count();
    void PushFront(quarn::Ref<Voice> voice);
    // Every voice back to the owner's pool; the list is emptied.
    void ReleaseAll();
    // The other list's voices in front of this list's.
    void PrependList(quarn::Ref<VoiceList> other);
    // Empties target, then moves every marked voice (unmarked) to its head.
    void MoveMarked(quarn::Ref<VoiceList> target);
    // Unlinks every marked voice and returns it to the owner's pool.
    void ReleaseFinished();
    void Clear();
    // The chain from the head; the list is emptied.
    quarn::Ref<Voice> Detach();

    quarn::Ref<Voice> head;
    quarn::Ref<Voice> tail;
    quarn::Ref<VoicePlayer> owner;

    QUARN_CLASS("Game", VoiceList, quarn::Object)
    {
        QUARN_FIELD(head);
        QUARN_FIELD(tail);
        QUARN_FIELD(owner);
        QUARN_METHOD(IsEmpty);
        QUARN_METHOD(Count);
        QUARN_METHOD(PushFront);
        QUARN_METHOD(ReleaseAll);
        QUARN_METHOD(PrependList);
        QUARN_METHOD(MoveMarked);
        QUARN_METHOD(ReleaseFinished);
        QUARN_METHOD(Clear);
    }
};

class VoicePlayer final : public OmbraEngine::QuarnBehaviour, public MixEventSource, public ChannelStreamSource
{
public:
    static constexpr std::int32_t kPoolSize = 30;
    static constexpr std::int32_t kMasterSlot = 999;

    VoicePlayer();

    // Set-up and life cycle.
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void CreateFilterStack();
    // Sets the player up and starts its source, only when it never was.
    void Play();
    static void PlayComponent(quarn::Ref<OmbraEngine::Component> component);
    // The shared scratch buffer (2 x DspBufferSize samples from the
    // toolkit's allocator) / its release after the callbacks in flight.
    static void InitialiseShared();
    static void ReleaseShared();
    static quarn::Ref<SampleBuffer> get_Scratch() { return s_Scratch; }

    // The engine's OnAudioFilterRead.
    void MixBuffer(quarn::Ref<quarn::Array<float>> data, std::int32_t channels);

    // Playing: each returns the voice it used.
    quarn::Ref<Voice> PlayData(quarn::Ref<SampleBuffer> data, quarn::Ref<quarn::Object> panTarget,
                               quarn::Ref<VoiceChunkCallback> callback, float gain);
    quarn::Ref<Voice> PlayDataOnTrack(quarn::Ref<SampleBuffer> data, std::int32_t trackNumber,
                                      quarn::Ref<VoiceChunkCallback> callback, float gain);
    quarn::Ref<Voice> PlayScheduled(quarn::Ref<SampleBuffer> data, quarn::Ref<quarn::Object> panTarget,
                                    quarn::Ref<VoiceChunkCallback> callback, double startTime, float gain);
    quarn::Ref<Voice> PlayScheduledOnTrack(quarn::Ref<SampleBuffer> data, std::int32_t trackNumber,
                                           quarn::Ref<VoiceChunkCallback> callback, double startTime, float gain);

    // Stopping.
    void StopScheduled();
    void StopAllWithFade();
    void StopAllAndSilence();
    void StopAll();

    // Pool.
    quarn::Ref<Voice> TakeVoice();
    void ReleaseVoice(quarn::Ref<Voice> voice);
    std::int32_t get_PoolCount();

    // Tracks.
    quarn::Ref<MixTrack> AddTrack(quarn::Ref<quarn::SystemType> trackType);
    quarn::Ref<MixTrack> AddTrack();
    quarn::Ref<MixTrack> GetTrack(std::int32_t number);
    std::int32_t get_TrackCount();
    void RemoveTrack(quarn::Ref<MixTrack> track);
    void DestroyTracks();

    // Properties.
    float get_MasterGain() const { return masterGain; }
    void set_MasterGain(float value);
    bool get_ClipEnabled() const { return clipEnabled; }
    void set_ClipEnabled(bool value);
    float get_ClipLevel() const { return clipLevel; }
    void set_ClipLevel(float value);
    std::int32_t get_ClippedCount();
    quarn::Ref<SplitChannelStream> get_OutputStream() const { return outputStream; }
    quarn::Ref<FilterStack> get_FilterStack() const { return filterStack; }
    quarn::Ref<GainClipFilter> get_MasterFilter() const { return masterFilter; }
    bool get_IsPlayer() const { return true; }
    // ChannelStreamSource: every output channel is heard on the output
    // stream (null before Awake and for a channel the output lacks).
    quarn::Ref<quarn::Object> GetChannelStream(std::int32_t channel) override;
    // Audio-thread lists, for tests and diagnostics.
    quarn::Ref<VoiceList> get_PlayingList() const { return playing; }
    quarn::Ref<VoiceList> get_ScheduledList() const { return scheduled; }
    quarn::Ref<VoiceList> get_PendingList() const { return pending; }

    // MixEventSource
    void add_BeforeMix(quarn::Ref<PlayerHook> handler) override { quarn::InterlockedCombine(beforeMix, handler); }
    void remove_BeforeMix(quarn::Ref<PlayerHook> handler) override { quarn::InterlockedRemove(beforeMix, handler); }
    void add_AfterMix(quarn::Ref<PlayerHook> handler) override { quarn::InterlockedCombine(afterMix, handler); }
    void remove_AfterMix(quarn::Ref<PlayerHook> handler) override { quarn::InterlockedRemove(afterMix, handler); }

    quarn::Ref<PlayerHook> beforeMix;
    quarn::Ref<PlayerHook> afterMix;
    quarn::Ref<VoiceList> scheduled;
    quarn::Ref<VoiceList> pending;
    quarn::Ref<VoiceList> due;
    quarn::Ref<VoiceList> playing;
    quarn::Ref<quarn::List<quarn::Ref<Voice>>> pool;
    quarn::Ref<SplitChannelStream> outputStream;
    bool stopWithFadeRequest = false;
    bool silenceRequest = false;
    bool stopRequest = false;
    quarn::Ref<quarn::List<quarn::Ref<MixTrack>>> tracks;
    // What the audio thread walks: a copy of tracks, replaced on change.
    quarn::Ref<quarn::Array<quarn::Ref<MixTrack>>> trackSnapshot;
    quarn::Ref<FilterStack> filterStack;
    quarn::Ref<GainClipFilter> masterFilter;
    float masterGain = 1.0f;
    bool clipEnabled = true;
    float clipLevel = 1.0f;
    bool channelsReported = false;

    static inline quarn::Ref<SampleBuffer> s_Scratch;

    QUARN_CLASS("Game", VoicePlayer, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(MixEventSource);
        QUARN_IMPLEMENTS(ChannelStreamSource);
        QUARN_FIELD(beforeMix, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(afterMix, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(scheduled, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(pending, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(due, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(playing, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(pool, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(outputStream, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(stopWithFadeRequest, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(silenceRequest, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(stopRequest, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(tracks, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(trackSnapshot, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(filterStack, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(masterFilter, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(masterGain, FieldFlags::Private);
        QUARN_FIELD(clipEnabled, FieldFlags::Private);
        QUARN_FIELD(clipLevel, FieldFlags::Private);
        QUARN_FIELD(channelsReported, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_STATIC_FIELD(s_Scratch, FieldFlags::Private);
        QUARN_METHOD(Awake);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(OnDisable);
        QUARN_METHOD(OnDestroy);
        QUARN_METHOD(CreateFilterStack);
        QUARN_METHOD(Play);
        QUARN_METHOD(PlayComponent);
        QUARN_METHOD(InitialiseShared);
        QUARN_METHOD(ReleaseShared);
        QUARN_METHOD_AS("OnAudioFilterRead", &VoicePlayer::MixBuffer);
        QUARN_METHOD(PlayData);
        QUARN_METHOD(PlayDataOnTrack);
        QUARN_METHOD(PlayScheduled);
        QUARN_METHOD(PlayScheduledOnTrack);
        QUARN_METHOD(StopScheduled);
        QUARN_METHOD(StopAllWithFade);
        QUARN_METHOD(StopAllAndSilence);
        QUARN_METHOD(StopAll);
        QUARN_METHOD(TakeVoice);
        QUARN_METHOD(ReleaseVoice);
        QUARN_METHOD_AS("AddTrack", static_cast<quarn::Ref<MixTrack> (VoicePlayer::*)(quarn::Ref<quarn::SystemType>)>(
                                        &VoicePlayer::AddTrack));
        QUARN_METHOD(GetTrack);
        QUARN_METHOD(get_TrackCount);
        QUARN_METHOD(RemoveTrack);
        QUARN_METHOD(DestroyTracks);
        QUARN_METHOD(get_MasterGain);
        QUARN_METHOD(set_MasterGain);
        QUARN_METHOD(get_ClipEnabled);
        QUARN_METHOD(set_ClipEnabled);
        QUARN_METHOD(get_ClipLevel);
        QUARN_METHOD(set_ClipLevel);
        QUARN_METHOD(get_ClippedCount);
        QUARN_METHOD(get_OutputStream);
        QUARN_METHOD(get_FilterStack);
        QUARN_METHOD(get_IsPlayer);
        QUARN_METHOD(GetChannelStream);
    }

private:
    quarn::Ref<Voice> Start(quarn::Ref<SampleBuffer> data, quarn::Ref<quarn::Object> panTarget,
                            quarn::Ref<MixTrack> track, quarn::Ref<VoiceChunkCallback> callback, float gain);
    quarn::Ref<MixTrack> CheckedTrack(std::int32_t trackNumber);
    bool TooEarly(double startTime);
    void TakeDueVoices(std::int32_t bufferFrames);
    void MixVoices(quarn::Ref<quarn::Array<float>> data, std::int32_t frames, std::int32_t samples);
    void MixSilence(quarn::Ref<quarn::Array<float>> data, std::int32_t frames, std::int32_t samples);
    void ReportChannels(std::int32_t delivered);
    void RefreshTrackSnapshot();
    void ReleaseChain(quarn::Ref<Voice> chain);
};

}  // namespace Game
