#pragma once
// MixTrack: a mono bus of a voice player. Voices started on a track number
// write into the track's buffer instead of the output; once per output
// buffer the track runs its filter stack, publishes its mono signal on its
// output stream and mixes it into the interleaved output through per-channel
// gains set from a gain and a stereo position. TrackContributor: an outside
// object that may claim a track and fill its buffer itself.
//
// Contract:
// - Made by VoicePlayer::AddTrack (Init with the player and the track's
//   number, which is its index in the player's list); Init enables it at
//   once. Enable makes the buffer (a fixed window of DspBufferSize samples
//   from the toolkit's allocator), the output stream and the pan gains
//   (hooked to the player), once; Disable stops the mixing. Dispose (the
//   player's removal) disposes the pan gains and destroys the filter stack.
// - Gains: channel 0 = (1 - pan) x gain, channel 1 = pan x gain when the
//   output has a second channel; each channel starts at 0.5. A channel at or
//   above ChannelCount reads -1 and is never set.
// - Mute: one buffer ramps to silence (or, unmuting, up from it); after a
//   mute ramp the track is not mixed until unmuted. The output stream still
//   gets every buffer, the ramped one included.
// - ClaimExclusive / ReleaseExclusive: one contributor at a time; a claim by
//   the owner or a release with no owner succeeds, a claim or release by
//   another object fails.
// - Threads: settings, mute and contributor calls on the main thread;
//   AddVoice, MixInto and ResetForBuffer on the audio thread inside the
//   player's mix. Flags the main thread writes (active, mute, the
//   contributor) are published with release and read with acquire.
// - WriteCount: the number of voice writes into any track since the start
//   of the current buffer (reset in every player's before-mix step).

#include <cstdint>

#include "Game/Audio/Toolkit/AudioFilter.h"
#include "Game/Audio/Toolkit/AudioStream.h"
#include "Game/Audio/Toolkit/MixEvents.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class VoicePlayer;

class TrackContributor
{
public:
    // Fills (or adds to) the track's buffer; true when it wrote.
    virtual bool Fill(quarn::Ref<SampleBuffer> trackBuffer, std::int32_t trackNumber) = 0;

    QUARN_INTERFACE("Game", TrackContributor) { QUARN_METHOD(Fill); }

protected:
    ~TrackContributor() = default;
};

class MixTrack : public OmbraEngine::ScriptableObject
{
public:
    MixTrack() = default;

    void Init(quarn::Ref<VoicePlayer> owner, std::int32_t trackNumber);
    void Enable();
    void Disable();
    // The engine's messages.
    void OnDisable() { Disable(); }
    void OnDestroy() { Dispose(); }
    // Disposes the pan gains and destroys the filter stack (once).
    void Dispose();

    float get_Gain() const { return gain; }
    void set_Gain(float value);
    float get_Pan() const { return pan; }
    void set_Pan(float value);
    float GetChannelGain(std::int32_t channel);
    void SetChannelGain(std::int32_t channel, float value);
    bool get_Mute();
    void set_Mute(bool value);
    // contributor: an object implementing TrackContributor.
    bool ClaimExclusive(quarn::Ref<quarn::Object> claimant);
    bool ReleaseExclusive(quarn::Ref<quarn::Object> claimant);

    std::int32_t get_Number() const { return number; }
    void set_Number(std::int32_t value) { number = value; }
    quarn::Ref<FilterStack> get_FilterStack() const { return filterStack; }
    quarn::Ref<SplitChannelStream> get_OutputStream() const { return outputStream; }
    quarn::Ref<FixedSampleBuffer> get_Buffer() const { return buffer; }
    quarn::Ref<DynamicPanGains> get_PanGains() const { return panGains; }
    bool get_IsTrack() const { return true; }
    bool get_Active();
    bool get_HasData() const { return hasData; }
    static std::int32_t get_WriteCount() { return WriteCount; }

    // Audio thread. Writes n samples of `source` from s into the track at
    // frame o (times g unless g is exactly 1); the first writer of a buffer
    // overwrites, clearing the rest when it does not cover the whole buffer.
    void AddVoice(quarn::Ref<SampleBuffer> source, std::int32_t s, std::int32_t o, std::int32_t n, float g);
    // Mixes the track into `frames` frames of the interleaved output; true
    // when it added sound.
    bool MixInto(quarn::Ref<quarn::Array<float>> output, std::int32_t frames);
    // The player's before-mix step.
    void ResetForBuffer();

    std::int32_t number = 0;
    quarn::Ref<DynamicPanGains> panGains;
    quarn::Ref<FixedSampleBuffer> buffer;
    quarn::Ref<FilterStack> filterStack;
    quarn::Ref<quarn::Object> contributor;
    bool mute = false;
    bool muted = false;
    bool muteChanged = false;
    bool hasData = false;
    bool needsClear = true;
    quarn::Ref<VoicePlayer> player;
    bool active = false;
    quarn::Ref<quarn::Array<float>> channelGains;
    float gain = 1.0f;
    float pan = 0.5f;
    quarn::Ref<SplitChannelStream> outputStream;
    quarn::Ref<PlayerHook> resetHandler;
    bool destroyed = false;

    static inline std::int32_t WriteCount = 0;

    QUARN_CLASS("Game", MixTrack, OmbraEngine::ScriptableObject)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(number);
        QUARN_FIELD(panGains, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(buffer, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(filterStack, FieldFlags::Private);
        QUARN_FIELD(contributor, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(mute);
        QUARN_FIELD(muted, FieldFlags::Private);
        QUARN_FIELD(muteChanged, FieldFlags::Private);
        QUARN_FIELD(hasData, FieldFlags::Private);
        QUARN_FIELD(needsClear, FieldFlags::Private);
        QUARN_FIELD(player, FieldFlags::Private);
        QUARN_FIELD(active, FieldFlags::Private);
        QUARN_FIELD(channelGains, FieldFlags::Private);
        QUARN_FIELD(gain);
        QUARN_FIELD(pan);
        QUARN_FIELD(outputStream, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(resetHandler, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(destroyed, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_STATIC_FIELD(WriteCount);
        QUARN_METHOD(Init);
        QUARN_METHOD(Enable);
        QUARN_METHOD(Disable);
        QUARN_METHOD(OnDisable);
        QUARN_METHOD(OnDestroy);
        QUARN_METHOD(get_Gain);
        QUARN_METHOD(set_Gain);
        QUARN_METHOD(get_Pan);
        QUARN_METHOD(set_Pan);
        QUARN_METHOD(GetChannelGain);
        QUARN_METHOD(SetChannelGain);
        QUARN_METHOD(get_Mute);
        QUARN_METHOD(set_Mute);
        QUARN_METHOD(ClaimExclusive);
        QUARN_METHOD(ReleaseExclusive);
        QUARN_METHOD(get_Number);
        QUARN_METHOD(set_Number);
        QUARN_METHOD(get_FilterStack);
        QUARN_METHOD(get_OutputStream);
        QUARN_METHOD(get_Buffer);
        QUARN_METHOD(get_IsTrack);
        QUARN_METHOD(get_WriteCount);
        QUARN_METHOD(AddVoice);
        QUARN_METHOD(MixInto);
        QUARN_METHOD(ResetForBuffer);
    }

private:
    void ApplyGains();
};

}  // namespace Game

// After the track: the player holds tracks, a track its player.
#include "Game/Audio/Toolkit/VoicePlayer.h"
