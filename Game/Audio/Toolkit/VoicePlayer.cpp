// The voice player. Sections: the voice (its chunk mix and fades), the voice
// lists, the player's set-up, the audio callback, playing, stopping, the
// pool, tracks and properties.

#include "Game/Audio/Toolkit/VoicePlayer.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "Game/Audio/PanPair.h"
#include "Game/Audio/Toolkit/AudioFilter.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/AudioStream.h"
#include "Game/Audio/Toolkit/AudioToolkitManager.h"
#include "Game/Audio/Toolkit/EffectFilters.h"
#include "Game/Audio/Toolkit/MixTrack.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Audio/AudioSource.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;
using Floats = quarn::Array<float>;

namespace
{
// Audio callbacks running now, and whether the shared scratch buffer (and
// the allocator it lies in) may be used. A callback counts itself in before
// it reads the flag and the teardown clears the flag before it reads the
// count (both sequentially consistent), so either the callback sees the
// toolkit gone or the teardown waits for it.
std::atomic<std::int32_t> s_CallbacksInFlight{0};
std::atomic<bool> s_SharedLive{false};

// The longest the teardown waits for callbacks in flight.
constexpr auto kTeardownWait = std::chrono::seconds(2);

// Holds the count up for as long as the object lives, so that each early return of MixBuffer
// counts itself out again. Copying is deleted because a copy would subtract on destruction without
// ever having added.
class CallbackInFlight
{
public:
    CallbackInFlight() { s_CallbacksInFlight.fetch_add(1, std::memory_order_seq_cst); }
    ~CallbackInFlight() { s_CallbacksInFlight.fetch_sub(1, std::memory_order_seq_cst); }
    CallbackInFlight(const CallbackInFlight&) = delete;
    CallbackInFlight& operator=(const CallbackInFlight&) = delete;
};

// Reads and clears the flag in one atomic step. With a separate load and store, a request set
// between the two would be wiped out unseen.
bool TakeRequest(bool& flag)
{
    return std::atomic_ref<bool>(flag).exchange(false, std::memory_order_seq_cst);
}

// Looks at the flag and leaves it set, for requests that are acted on later in the buffer or that
// stay in force.
bool ReadRequest(bool& flag)
{
    return std::atomic_ref<bool>(flag).load(std::memory_order_seq_cst);
}

void SetRequest(bool& flag)
{
    std::atomic_ref<bool>(flag).store(true, std::memory_order_seq_cst);
}

// The acquire load pairs with the release store in RefreshTrackSnapshot: a callback that sees a
// new track array also sees the elements written into it.
template <class T>
Ref<T> LoadShared(Ref<T>& field)
{
    return std::atomic_ref<Ref<T>>(field).load(std::memory_order_acquire);
}

}  // namespace

// Picks the mixer by the run-time class of the target. The voices here pass processed as true when
// the samples lie in the shared scratch buffer, and false when they are to be read from the
// voice's own buffer. A target of none of the three classes adds nothing to the output.
void MixThroughPan(const Ref<quarn::Object>& target, const Ref<quarn::Object>& voice, std::int32_t frames,
                   const Ref<Floats>& output, float gain, bool processed)
{
    if (auto pair = quarn::As<PanPair>(target))
    {
        if (processed)
            pair->MixProcessed(voice, frames, output, gain);
        else
            pair->Mix(voice, frames, output, gain);
    }
    else if (auto dynamicGains = quarn::As<DynamicPanGains>(target))
    {
        if (processed)
            dynamicGains->MixProcessed(voice, frames, output, gain);
        else
            dynamicGains->Mix(voice, frames, output, gain);
    }
    else if (auto fixedGains = quarn::As<FixedPanGains>(target))
    {
        if (processed)
            fixedGains->MixProcessed(voice, frames, output, gain);
        else
            fixedGains->Mix(voice, frames, output, gain);
    }
}

// ---- Voice ------------------------------------------------------------------------------

Voice::Voice() : id(s_NextId++) {}

// Created on first use. Awake asks for it before filling the pool, so the first player's pooled
// voices are numbered from 1 and the id 0 stays with the placeholder.
Ref<Voice> Voice::get_NullVoice()
{
    if (!s_NullVoice)
    {
        // The placeholder takes no number: the counter starts again at 1.
        s_NullVoice = quarn::New<Voice>();
        s_NullVoice->id = 0;
        s_NextId = 1;
    }
    return s_NullVoice;
}

Ref<SampleBuffer> Voice::Scratch()
{
    return VoicePlayer::s_Scratch;
}

float Voice::FadeAt(std::int32_t frame) const
{
    if (fadeLength <= 0)
        return frame < 0 ? gain : 0.0f;
    const float t = std::clamp(float(frame) / float(fadeLength), 0.0f, 1.0f);
    return gain * (1.0f - t);
}

// Mixes straight from the voice's own buffer at its position, leaving the gain to the track or pan
// target. A track wins over a pan target; with neither, the voice is silent but still advances in
// Mix.
void Voice::MixPlain(Ref<Floats> output, std::int32_t frames)
{
    if (track)
        track->AddVoice(buffer, position, startOffset, frames, gain);
    else if (panTarget)
        MixThroughPan(panTarget, this, frames, output, gain, false);
}

// The scratch samples start at 0 and already carry the gain, hence the level of 1. Passing the
// gain here would apply it twice.
void Voice::MixProcessed(Ref<Floats> output, std::int32_t frames)
{
    if (track)
        track->AddVoice(VoicePlayer::s_Scratch, 0, startOffset, frames, 1.0f);
    else if (panTarget)
        MixThroughPan(panTarget, this, frames, output, 1.0f, true);
}

// For scratch samples that still need a level: the caller gives it, and the voice's own gain is
// not added on top.
void Voice::MixScratch(Ref<Floats> output, std::int32_t frames, float level)
{
    if (track)
        track->AddVoice(VoicePlayer::s_Scratch, 0, startOffset, frames, level);
    else if (panTarget)
        MixThroughPan(panTarget, this, frames, output, level, true);
}

// Mixes a chunk that the fade touches. With gain 1, position 900, 200 frames, fadeStart 1000 and
// fadeLength 400, the first 100 frames stay at 1 and the other 100 ramp from 1 to 0.75.
void Voice::MixFaded(Ref<Floats> output, std::int32_t frames)
{
    CopyToScratch(frames);
    Ref<SampleBuffer> scratch = VoicePlayer::s_Scratch;
    // The level of the frame just after the chunk. The next chunk starts its ramp from the same
    // value, so the levels meet without a step.
    const float to = FadeAt(position + frames - fadeStart);
    if (position < fadeStart)
    {
        // Less than frames, since Mix comes here only when the fade starts before the chunk's end.
        const std::int32_t steady = fadeStart - position;
        scratch->ApplyGain(0, steady, gain);
        scratch->ApplyGainRamp(steady, frames - steady, gain, to);
    }
    else
    {
        scratch->ApplyGainRamp(0, frames, FadeAt(position - fadeStart), to);
    }
    MixProcessed(output, frames);
}

// Renders one buffer's worth of the voice and returns true once the voice can be released. The
// caller must then run ReleaseFinished, which finds the voice by its mark.
bool Voice::Mix(Ref<Floats> output, std::int32_t bufferFrames)
{
    // Only the part of the buffer after the start offset is filled: an offset of 200 in a buffer
    // of 512 leaves 312 frames.
    std::int32_t frames = bufferFrames - startOffset;
    if (frames <= 0)
    {
        // A buffer shorter than the voice's start frame: it starts in a later one.
        startOffset -= bufferFrames;
        return mark;
    }
    // Keeps the room in the buffer before the cut to the data's end below, so a chunk callback can
    // read both figures.
    chunkFrames = frames;
    // Data that ends exactly with the buffer does not count as the last chunk. The voice then gets
    // one more call with 0 frames and finishes there, so a chunk callback must cope with a count
    // of 0.
    if (end - position < frames)
    {
        lastChunk = true;
        frames = end - position;
    }
    // A callback that returns false has dealt with the output itself: nothing is mixed here and
    // the position stays where the callback left it. Without a callback, or when it returns true,
    // this method mixes and advances.
    const bool writeHere = !chunkCallback || chunkCallback->Invoke(this, frames, output);
    if (writeHere)
    {
        if (frames > 0)
        {
            // A negative fadeStart means no fade. A fade that begins at or after the chunk's end
            // does not touch it either, so both take the path without the scratch copy.
            if (fadeStart < 0 || fadeStart >= position + frames)
                MixPlain(output, frames);
            else
                MixFaded(output, frames);
        }
        position += frames;
    }
    // Cleared only after mixing, because the mix methods pass startOffset on as the place to write
    // in the output. Later chunks begin at the buffer's first frame. A buffer skipped above
    // returns before this, so firstChunk stays set until something is rendered.
    if (firstChunk)
    {
        firstChunk = false;
        startOffset = 0;
    }
    if (lastChunk)
    {
        mark = true;
        return true;
    }
    // A mark set by something other than the last chunk also ends the voice.
    return mark;
}

// Ends the voice at endFrame with the fade just before it: endFrame 10000 and fadeFrames 2000
// start the fade at 8000. The fade must not be longer than endFrame, since Mix reads a negative
// fadeStart as no fade.
void Voice::SetFadeOut(std::int32_t endFrame, std::int32_t fadeFrames)
{
    end = endFrame;
    fadeStart = endFrame - fadeFrames;
    fadeLength = fadeFrames;
}

// Overwrites the scratch from frame 0. All voices share that buffer, so the samples must be mixed
// before the next voice is rendered.
void Voice::CopyToScratch(std::int32_t frames)
{
    buffer->CopyToBuffer(VoicePlayer::s_Scratch, 0, position, frames);
}

// Gives back the reference that Start took with Retain; a voice that never played has no buffer.
// The gain, end and fade fields keep old values here because Start sets them anew. Clearing next
// means that anyone walking a list must read it before releasing a voice.
void Voice::Reset()
{
    if (buffer)
        buffer->Release();
    chunkCallback = nullptr;
    lastChunk = false;
    next = nullptr;
    mark = false;
    position = 0;
    startOffset = 0;
    track = nullptr;
    panTarget = nullptr;
    buffer = nullptr;
}

// ---- VoiceList -----------------------------------------------------------------------------

std::int32_t VoiceList::Count()
{
    std::int32_t count = 0;
    for (Ref<Voice> voice = head; voice; voice = voice->next)
        ++count;
    return count;
}

// Takes no lock itself; for the pending and scheduled lists the caller holds it. The newest voice
// comes first, and the tail is set only by the first voice pushed.
void VoiceList::PushFront(Ref<Voice> voice)
{
    voice->next = head;
    head = voice;
    if (!tail)
        tail = voice;
}

// Empties the list and hands its voices over, still linked through next. The caller can then walk
// them without holding the list's lock, and must release or relink each one.
Ref<Voice> VoiceList::Detach()
{
    Ref<Voice> chain = head;
    head = nullptr;
    tail = nullptr;
    return chain;
}

void VoiceList::ReleaseAll()
{
    Ref<Voice> voice = Detach();
    while (voice)
    {
        // Read before the release, which clears next and puts the voice in the pool, where another
        // thread may take it.
        Ref<Voice> following = voice->next;
        owner->ReleaseVoice(voice);
        voice = following;
    }
}

// Joins the other list in front of this one: A, B before C gives A, B, C. The other list keeps its
// head and tail, so the caller must Clear it afterwards or both lists would hold the same voices.
void VoiceList::PrependList(Ref<VoiceList> other)
{
    if (!other->head)
        return;
    other->tail->next = head;
    if (!head)
        tail = other->tail;
    head = other->head;
}

// Unlinks the marked voices and puts them in the target, whose former links are dropped first.
// Each is pushed at the front, so marked voices A, B, C arrive as C, B, A.
void VoiceList::MoveMarked(Ref<VoiceList> target)
{
    target->Clear();
    Ref<Voice> previous;
    Ref<Voice> voice = head;
    while (voice)
    {
        Ref<Voice> following = voice->next;
        if (voice->mark)
        {
            if (previous)
                previous->next = following;
            else
                head = following;
            // Must be cleared: Mix returns the mark, so a voice still marked as due would be
            // released after its first chunk.
            voice->mark = false;
            target->PushFront(voice);
        }
        else
        {
            previous = voice;
        }
        voice = following;
    }
    // The last voice that stayed, or null when all were moved, which keeps the tail right for the
    // next PrependList.
    tail = previous;
}

// The same walk as MoveMarked, but the voices go to the pool through their owner; Reset clears
// their marks.
void VoiceList::ReleaseFinished()
{
    Ref<Voice> previous;
    Ref<Voice> voice = head;
    while (voice)
    {
        Ref<Voice> following = voice->next;
        if (voice->mark)
        {
            if (previous)
                previous->next = following;
            else
                head = following;
            owner->ReleaseVoice(voice);
        }
        else
        {
            previous = voice;
        }
        voice = following;
    }
    tail = previous;
}

// Forgets the voices without releasing them. Only right once another list has taken them over,
// otherwise their buffers stay retained and the voices never return to the pool.
void VoiceList::Clear()
{
    head = nullptr;
    tail = nullptr;
}

// ---- VoicePlayer: set-up -----------------------------------------------------------------------

VoicePlayer::VoicePlayer() : tracks(quarn::New<quarn::List<Ref<MixTrack>>>(4)) {}

void VoicePlayer::Awake()
{
    Voice::get_NullVoice();
    // A player that is not a component of a game object is a bare mixer:
    // no source to set up.
    const bool attached = OmbraEngine::Object::op_Implicit(Ref<OmbraEngine::Object>(this));
    if (attached)
    {
        Ref<OmbraEngine::AudioSource> source = GetComponent<OmbraEngine::AudioSource>();
        if (OmbraEngine::Object::op_Implicit(source))
        {
            source->set_playOnAwake(false);
            if (OmbraEngine::Object::op_Implicit(source->get_clip()))
                source->set_clip(nullptr);
        }
    }
    if (!filterStack)
        CreateFilterStack();
    if (!tracks)
        tracks = quarn::New<quarn::List<Ref<MixTrack>>>(4);
    // The mixing code walks the snapshot without a null test, so there must be one, even an empty
    // one, before the first buffer is mixed.
    RefreshTrackSnapshot();
    Ref<VoicePlayer> self = this;
    scheduled = quarn::New<VoiceList>(self);
    pending = quarn::New<VoiceList>(self);
    due = quarn::New<VoiceList>(self);
    playing = quarn::New<VoiceList>(self);
    auto voices = quarn::New<quarn::List<Ref<Voice>>>(kPoolSize);
    for (std::int32_t i = 0; i < kPoolSize; ++i)
        voices->Add(quarn::New<Voice>());
    // A pool that is not null is how Play, OnEnable and OnDisable tell that this set-up has run.
    pool = voices;
    std::string name = ToolkitTexts::kOutputStreamPrefix;
    if (attached)
        name += get_gameObject()->get_name()->ToUtf8();
    outputStream = quarn::New<SplitChannelStream>(AudioOutputInfo::DspBufferSize, AudioOutputInfo::ChannelCount,
                                                  nullptr, 0, quarn::Str(name));
}

// Builds the stack with the master gain and clip filter in its own slot. The three setters forward
// to the filter only if it exists; a value set earlier waits in its field and reaches the filter
// here.
void VoicePlayer::CreateFilterStack()
{
    filterStack = OmbraEngine::ScriptableObject::CreateInstance<FilterStack>();
    filterStack->Initialise(AudioOutputInfo::ChannelCount);
    masterFilter = quarn::Cast<GainClipFilter>(filterStack->AddFilter<GainClipFilter>(kMasterSlot));
    masterFilter->set_Gain(masterGain);
    masterFilter->set_Threshold(clipLevel);
    masterFilter->set_Clipping(clipEnabled);
}

// Sets up and starts a player whose Awake has not run. A further call finds the pool and does
// nothing.
void VoicePlayer::Play()
{
    if (pool)
        return;
    Awake();
    PlayComponent(this);
}

void VoicePlayer::PlayComponent(Ref<OmbraEngine::Component> component)
{
    component->GetComponent<OmbraEngine::AudioSource>()->Play();
}

void VoicePlayer::InitialiseShared()
{
    s_Scratch = AudioToolkitManager::AllocateFixedWindow(2 * AudioOutputInfo::DspBufferSize,
                                                         quarn::Str(ToolkitTexts::kScratchName));
    // Set last, so a callback that sees the flag also finds the scratch buffer in place.
    s_SharedLive.store(true, std::memory_order_seq_cst);
}

// Clears the flag first so that new callbacks write silence, then polls until those already
// counted have left. The wait ends at the deadline whatever the count, so a stuck callback can't
// hang the main thread.
void VoicePlayer::ReleaseShared()
{
    s_SharedLive.store(false, std::memory_order_seq_cst);
    const auto deadline = std::chrono::steady_clock::now() + kTeardownWait;
    while (s_CallbacksInFlight.load(std::memory_order_seq_cst) > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    s_Scratch = nullptr;
}

void VoicePlayer::OnEnable()
{
    // Tracks a disable switched off are mixed again.
    if (pool)
        for (Ref<MixTrack>& track : *tracks)
            if (OmbraEngine::Object::op_Implicit(track))
                track->Enable();
}

void VoicePlayer::OnDisable()
{
    // StopAll locks the voice lists, which exist only after Awake has made them along with the
    // pool.
    if (pool)
        StopAll();
    for (Ref<MixTrack>& track : *tracks)
        if (OmbraEngine::Object::op_Implicit(track))
            track->Disable();
}

void VoicePlayer::OnDestroy()
{
    DestroyTracks();
    if (filterStack)
        AudioFilter::DestroyEngineObject(filterStack);
}

// ---- VoicePlayer: the audio callback ----------------------------------------------------------------

void VoicePlayer::ReportChannels(std::int32_t delivered)
{
    // Once per player: this runs in the audio callback and would otherwise log an error for every
    // buffer.
    if (channelsReported)
        return;
    channelsReported = true;
    OmbraEngine::Debug::LogError(quarn::Str(std::string(ToolkitTexts::kChannelMismatch) + std::to_string(delivered) +
                                            ", " + std::to_string(AudioOutputInfo::ChannelCount)));
}

void VoicePlayer::TakeDueVoices(std::int32_t)
{
    bool anyDue = false;
    {
        // Under the lock, the emptiness test too: the main thread pushes at
        // the head and empties the list meanwhile.
        quarn::MonitorLock hold(scheduled);
        if (!scheduled->head)
            return;
        // The time at which the buffer now being filled ends. A voice starting before it must
        // begin in this buffer; later ones stay scheduled.
        const double horizon = OmbraEngine::AudioSettings::get_dspTime() + AudioOutputInfo::DspBufferDuration;
        const double rate = AudioOutputInfo::OutputSampleRate;
        for (Ref<Voice> voice = scheduled->head; voice; voice = voice->next)
        {
            if (voice->startTime >= horizon)
                continue;
            voice->mark = true;
            anyDue = true;
            // The distance from now to the start, in frames. At 48000 Hz and a clock of 10 s, a
            // start at 10.015625 s gives offset 750; a start at 9.984375 s gives -750, and the
            // voice begins at its frame 750. A delay of less than one frame truncates to 0.
            const std::int32_t offset =
                std::int32_t((voice->startTime - OmbraEngine::AudioSettings::get_dspTime()) * rate);
            if (offset < 0)
            {
                // A late callback: the start is past; skip what would have sounded.
                voice->startOffset = 0;
                // Capped at the end: a voice whose whole length has passed gets no frames left,
                // and its first Mix finishes it.
                voice->position = std::min(-offset, voice->end);
            }
            else
            {
                voice->startOffset = offset;
            }
        }
        if (anyDue)
            scheduled->MoveMarked(due);
    }
    if (anyDue)
    {
        playing->PrependList(due);
        // PrependList leaves the links in the due list, so they are dropped here before that list
        // is used again.
        due->Clear();
    }
}

void VoicePlayer::MixBuffer(Ref<Floats> data, std::int32_t channels)
{
    CallbackInFlight inFlight;
    const std::int32_t samples = data->Length();
    float* out = data->Data();
    if (!s_SharedLive.load(std::memory_order_seq_cst) || !pool)
    {
        std::fill(out, out + samples, 0.0f);
        return;
    }
    if (channels != AudioOutputInfo::ChannelCount)
    {
        std::fill(out, out + samples, 0.0f);
        ReportChannels(channels);
        return;
    }
    const std::int32_t frames = std::min(samples / channels, AudioOutputInfo::DspBufferSize);

    // Handled before new voices are taken in, so a note played after StopAll is still in the
    // pending list and survives the stop.
    if (TakeRequest(stopRequest))
        playing->ReleaseAll();
    // A fade request made while nothing played has nothing to fade.
    if (ReadRequest(stopWithFadeRequest) && playing->IsEmpty())
        TakeRequest(stopWithFadeRequest);

    // Due and pending voices join before the test for an empty list below, so they sound in this
    // buffer.
    TakeDueVoices(frames);
    {
        quarn::MonitorLock hold(pending);
        if (pending->head)
        {
            playing->PrependList(pending);
            pending->Clear();
        }
    }
    // The pending list has been emptied by now: a voice that a hook starts with PlayData on this
    // player is first heard in the next buffer.
    if (Ref<PlayerHook> hooks = LoadShared(beforeMix))
        hooks->Invoke();

    if (playing->IsEmpty())
        MixSilence(data, frames, samples);
    else
        MixVoices(data, frames, samples);
}

void VoicePlayer::MixVoices(Ref<Floats> data, std::int32_t frames, std::int32_t samples)
{
    bool anyFinished = false;
    // The |= runs Mix for each voice. A short-circuiting || would skip those after the first
    // finished one. Finished voices are released after the loop because a release clears the next
    // link the loop follows.
    for (Ref<Voice> voice = playing->head; voice; voice = voice->next)
        anyFinished |= voice->Mix(data, frames);
    if (anyFinished)
        playing->ReleaseFinished();

    // One snapshot serves the whole loop, so the main thread can change its track list meanwhile.
    // Tracks are mixed after the voices because the voices have just been writing into them.
    Ref<quarn::Array<Ref<MixTrack>>> trackList = LoadShared(trackSnapshot);
    for (const Ref<MixTrack>& track : *trackList)
        if (track)
            track->MixInto(data, frames);
    if (filterStack->HasFilters())
        filterStack->Process(data, 0, samples, false);
    outputStream->Publish(data, 0, false);
    if (Ref<PlayerHook> hooks = LoadShared(afterMix))
        hooks->Invoke();

    float* out = data->Data();
    const std::int32_t channels = AudioOutputInfo::ChannelCount;
    if (TakeRequest(stopWithFadeRequest))
    {
        // The voices are already in this buffer, so they can go now; the ramp then takes the whole
        // output, tracks included, down from 1. Over 4 frames the factors are 1, 0.75, 0.5 and
        // 0.25, and the voices are gone from the next buffer on.
        playing->ReleaseAll();
        const std::int32_t bufferFrames = samples / channels;
        const float step = bufferFrames > 0 ? 1.0f / float(bufferFrames) : 0.0f;
        float g = 1.0f;
        for (std::int32_t f = 0; f < bufferFrames; ++f)
        {
            for (std::int32_t c = 0; c < channels; ++c)
                out[f * channels + c] *= g;
            g -= step;
        }
    }
    // Read and not taken, so the request also silences later buffers that pass through here.
    if (ReadRequest(silenceRequest))
        std::fill(out, out + samples, 0.0f);
}

// Tracks and filters still run without voices, since either may have sound of its own. The empty
// flag goes to the filters and, updated by what they return, on to the stream.
void VoicePlayer::MixSilence(Ref<Floats> data, std::int32_t frames, std::int32_t samples)
{
    bool empty = true;
    Ref<quarn::Array<Ref<MixTrack>>> trackList = LoadShared(trackSnapshot);
    for (const Ref<MixTrack>& track : *trackList)
        if (track && track->MixInto(data, frames))
            empty = false;
    if (filterStack->HasFilters() && filterStack->Process(data, 0, samples, empty))
        empty = false;
    outputStream->Publish(data, 0, empty);
    if (Ref<PlayerHook> hooks = LoadShared(afterMix))
        hooks->Invoke();
}

// ---- VoicePlayer: playing ---------------------------------------------------------------------------

Ref<Voice> VoicePlayer::Start(Ref<SampleBuffer> data, Ref<quarn::Object> panTarget, Ref<MixTrack> track,
                              Ref<VoiceChunkCallback> callback, float gain)
{
    // Matched by the Release in Voice::Reset, so the data stays referenced for as long as the
    // voice uses it.
    data->Retain();
    // May be a recycled voice, so the fields below must all be set before it goes into a list,
    // where the audio thread can see it.
    Ref<Voice> voice = TakeVoice();
    voice->panTarget = panTarget;
    voice->track = track;
    voice->buffer = data;
    voice->chunkCallback = callback;
    voice->gain = gain;
    voice->firstChunk = true;
    voice->lastChunk = false;
    voice->mark = false;
    voice->position = 0;
    voice->startOffset = 0;
    voice->end = data->get_Count();
    voice->fadeStart = -1;
    voice->fadeLength = 0;
    return voice;
}

Ref<MixTrack> VoicePlayer::CheckedTrack(std::int32_t trackNumber)
{
    if (trackNumber < 0 || trackNumber >= tracks->Count())
        quarn::Throw<quarn::ArgumentOutOfRangeException>("trackNumber");
    return (*tracks)[trackNumber];
}

// Uses the same horizon as TakeDueVoices: a start less than one buffer ahead may already be
// missed. With 1024 frames at 48000 Hz, a start must lie at least about 21.3 ms ahead.
bool VoicePlayer::TooEarly(double startTime)
{
    return startTime < OmbraEngine::AudioSettings::get_dspTime() + AudioOutputInfo::DspBufferDuration;
}

// The voice goes to the pending list and is picked up by the next buffer. Once the note ends, the
// returned voice goes back to the pool and may carry another note, so a reference kept longer no
// longer stands for this one.
Ref<Voice> VoicePlayer::PlayData(Ref<SampleBuffer> data, Ref<quarn::Object> panTarget, Ref<VoiceChunkCallback> callback,
                                 float gain)
{
    if (!data)
        quarn::Throw<quarn::NullReferenceException>();
    Ref<Voice> voice = Start(data, panTarget, nullptr, callback, gain);
    quarn::MonitorLock hold(pending);
    pending->PushFront(voice);
    return voice;
}

Ref<Voice> VoicePlayer::PlayDataOnTrack(Ref<SampleBuffer> data, std::int32_t trackNumber,
                                        Ref<VoiceChunkCallback> callback, float gain)
{
    if (!data)
        quarn::Throw<quarn::NullReferenceException>();
    // Checked before Start, so that a bad number throws before the data is retained or a voice
    // leaves the pool.
    Ref<MixTrack> track = CheckedTrack(trackNumber);
    Ref<Voice> voice = Start(data, nullptr, track, callback, gain);
    quarn::MonitorLock hold(pending);
    pending->PushFront(voice);
    return voice;
}

Ref<Voice> VoicePlayer::PlayScheduled(Ref<SampleBuffer> data, Ref<quarn::Object> panTarget,
                                      Ref<VoiceChunkCallback> callback, double startTime, float gain)
{
    if (!data)
        quarn::Throw<quarn::NullReferenceException>();
    // A refused start returns the shared placeholder with id 0, not null, and has retained
    // nothing.
    if (TooEarly(startTime))
        return Voice::get_NullVoice();
    Ref<Voice> voice = Start(data, panTarget, nullptr, callback, gain);
    // Set before the push, because the audio thread compares it as soon as the voice is in the
    // list.
    voice->startTime = startTime;
    quarn::MonitorLock hold(scheduled);
    scheduled->PushFront(voice);
    return voice;
}

Ref<Voice> VoicePlayer::PlayScheduledOnTrack(Ref<SampleBuffer> data, std::int32_t trackNumber,
                                             Ref<VoiceChunkCallback> callback, double startTime, float gain)
{
    if (!data)
        quarn::Throw<quarn::NullReferenceException>();
    Ref<MixTrack> track = CheckedTrack(trackNumber);
    if (TooEarly(startTime))
        return Voice::get_NullVoice();
    Ref<Voice> voice = Start(data, nullptr, track, callback, gain);
    voice->startTime = startTime;
    quarn::MonitorLock hold(scheduled);
    scheduled->PushFront(voice);
    return voice;
}

// ---- VoicePlayer: stopping ----------------------------------------------------------------------------

void VoicePlayer::ReleaseChain(Ref<Voice> chain)
{
    // Outside the list's lock: releasing takes the pool's.
    while (chain)
    {
        Ref<Voice> following = chain->next;
        ReleaseVoice(chain);
        chain = following;
    }
}

void VoicePlayer::StopScheduled()
{
    Ref<Voice> chain;
    {
        quarn::MonitorLock hold(scheduled);
        chain = scheduled->Detach();
    }
    ReleaseChain(chain);
}

// Pending voices have not sounded yet and are dropped at once; the playing ones fade over the next
// buffer. Scheduled voices stay and will still start.
void VoicePlayer::StopAllWithFade()
{
    Ref<Voice> chain;
    {
        quarn::MonitorLock hold(pending);
        chain = pending->Detach();
    }
    ReleaseChain(chain);
    SetRequest(stopWithFadeRequest);
}

void VoicePlayer::StopAllAndSilence()
{
    StopAllWithFade();
    SetRequest(silenceRequest);
}

void VoicePlayer::StopAll()
{
    StopScheduled();
    Ref<Voice> chain;
    {
        quarn::MonitorLock hold(pending);
        chain = pending->Detach();
    }
    ReleaseChain(chain);
    // The playing voices belong to the audio thread: it returns them at its
    // next buffer.
    SetRequest(stopRequest);
}

// ---- VoicePlayer: pool ------------------------------------------------------------------------------------

Ref<Voice> VoicePlayer::TakeVoice()
{
    {
        quarn::MonitorLock hold(pool);
        const std::int32_t count = pool->Count();
        if (count > 0)
        {
            // Taken from the end, so no other entry has to move. An empty pool is no error: a new
            // voice is made below and joins the pool when it is released.
            Ref<Voice> voice = (*pool)[count - 1];
            pool->RemoveAt(count - 1);
            return voice;
        }
    }
    return quarn::New<Voice>();
}

void VoicePlayer::ReleaseVoice(Ref<Voice> voice)
{
    // Reset comes before the voice enters the pool; once there, another thread may take it and
    // fill its fields.
    voice->Reset();
    quarn::MonitorLock hold(pool);
    pool->Add(voice);
}

std::int32_t VoicePlayer::get_PoolCount()
{
    quarn::MonitorLock hold(pool);
    return pool->Count();
}

// ---- VoicePlayer: tracks ----------------------------------------------------------------------------------

void VoicePlayer::RefreshTrackSnapshot()
{
    // Each change to the track list builds a new array and publishes it when it is full; a
    // published array is not written again here. Code that changes tracks must call this, or the
    // audio thread goes on mixing the old set.
    auto snapshot = quarn::Array<Ref<MixTrack>>::New(tracks->Count());
    for (std::int32_t i = 0; i < tracks->Count(); ++i)
        (*snapshot)[i] = (*tracks)[i];
    std::atomic_ref<Ref<quarn::Array<Ref<MixTrack>>>>(trackSnapshot).store(snapshot, std::memory_order_release);
}

Ref<MixTrack> VoicePlayer::AddTrack(Ref<quarn::SystemType> trackType)
{
    Ref<MixTrack> track = quarn::Cast<MixTrack>(OmbraEngine::ScriptableObject::CreateInstance(trackType));
    // The count before the Add is the new track's index, so number and index agree. The snapshot
    // comes last, which keeps the track from the audio thread until Init has run.
    track->Init(this, tracks->Count());
    tracks->Add(track);
    RefreshTrackSnapshot();
    return track;
}

Ref<MixTrack> VoicePlayer::AddTrack()
{
    return AddTrack(quarn::TypeOf<MixTrack>());
}

Ref<MixTrack> VoicePlayer::GetTrack(std::int32_t number)
{
    if (number < 0 || number >= tracks->Count())
        return nullptr;
    return (*tracks)[number];
}

std::int32_t VoicePlayer::get_TrackCount()
{
    return tracks->Count();
}

void VoicePlayer::RemoveTrack(Ref<MixTrack> track)
{
    for (std::int32_t i = 0; i < tracks->Count(); ++i)
    {
        if (!OmbraEngine::Object::op_Equality((*tracks)[i], track))
            continue;
        tracks->RemoveAt(i);
        // Published before the disposal, so that later buffers no longer find the track.
        RefreshTrackSnapshot();
        track->Dispose();
        AudioFilter::DestroyEngineObject(track);
        // Keeps each number equal to its index: removing track 1 of 0 to 3 turns 2 into 1 and 3
        // into 2. Numbers kept by callers from before the removal may then name another track.
        for (std::int32_t later = i; later < tracks->Count(); ++later)
            (*tracks)[later]->set_Number(later);
        return;
    }
}

void VoicePlayer::DestroyTracks()
{
    // The list is swapped for an empty one and that is published before any track is disposed of.
    auto removed = tracks;
    tracks = quarn::New<quarn::List<Ref<MixTrack>>>(4);
    RefreshTrackSnapshot();
    for (Ref<MixTrack>& track : *removed)
    {
        if (!OmbraEngine::Object::op_Implicit(track))
            continue;
        track->Dispose();
        AudioFilter::DestroyEngineObject(track);
    }
}

// ---- VoicePlayer: properties ---------------------------------------------------------------------------------

void VoicePlayer::set_MasterGain(float value)
{
    if (value == masterGain)
        return;
    masterGain = value;
    if (masterFilter)
        masterFilter->set_Gain(value);
}

void VoicePlayer::set_ClipEnabled(bool value)
{
    if (value == clipEnabled)
        return;
    clipEnabled = value;
    if (masterFilter)
        masterFilter->set_Clipping(value);
}

void VoicePlayer::set_ClipLevel(float value)
{
    if (value == clipLevel)
        return;
    clipLevel = value;
    if (masterFilter)
        masterFilter->set_Threshold(value);
}

std::int32_t VoicePlayer::get_ClippedCount()
{
    return masterFilter ? masterFilter->get_ClippedCount() : 0;
}

Ref<quarn::Object> VoicePlayer::GetChannelStream(std::int32_t channel)
{
    if (!outputStream || channel < 0 || channel >= outputStream->NumChannels())
        return nullptr;
    // One stream carries all the channels, so the channel number only decides between this stream
    // and null.
    return outputStream;
}

}  // namespace Game

QUARN_DEFINE(Game::VoiceView);
QUARN_DEFINE(Game::Voice);
QUARN_DEFINE(Game::VoiceList);
QUARN_DEFINE(Game::VoicePlayer);
