#pragma once
// Pan gains: the per-output-channel gains through which the voice player
// mixes a mono voice straight into the engine's interleaved output.
// FixedPanGains holds gains chosen once; DynamicPanGains holds gains game
// code may change while the voice plays, each change smoothed across one
// output buffer.
//
// Contract (DynamicPanGains):
// - One ChannelGain per output channel is made up front; a channel counts as
//   set from its first SetGain. A channel never set reads -1 and is not mixed.
//   A channel's first gain applies at once; later ones become its target,
//   applied at the start of the next buffer (a change above
//   GainChangeThreshold ramps across that buffer). Channels at or above
//   ChannelCount are ignored.
// - SetGain and GetGain run on the main thread; UpdateGains (before-mix),
//   Mix and ResetRamps (after-mix) on the audio thread. The set flags and
//   targets are published with release and read with acquire, so the audio
//   thread never sees an entry half made. No lock.
// - With hooked set (from construction when asked, until Dispose), the two
//   handlers are subscribed to the player's BeforeMix and AfterMix events.
// - Mix reads the voice's buffer from its play position; MixProcessed reads
//   the player's scratch buffer from 0. Both write from the voice's start
//   frame; a voice gain of exactly 1 is not multiplied in.
//
// Contract (FixedPanGains): initialised once from an array of one gain per
// output channel; only channels whose gain is not 0 get an entry. A wrong
// length or a second initialisation raises ToolkitException.

#include <cstdint>

#include "Game/Audio/Toolkit/ChannelGain.h"
#include "Game/Audio/Toolkit/MixEvents.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SampleBuffer;

class DynamicPanGains final : public quarn::Object
{
public:
    // player: an object implementing MixEventSource (the voice player), or null.
    DynamicPanGains(quarn::Ref<quarn::Object> mixPlayer, bool hook);

    void SetGain(std::int32_t channel, float value);
    float GetGain(std::int32_t channel);
    void SetGains(quarn::Ref<quarn::Array<float>> gains);
    bool get_Hooked() const { return hooked; }
    void set_Hooked(bool flag);
    void Dispose() { set_Hooked(false); }

    // The before-mix handler: applies the pending targets.
    void UpdateGains();
    // The after-mix handler: clears every ramp.
    void ResetRamps();
    void Mix(quarn::Ref<quarn::Object> voice, std::int32_t length, quarn::Ref<quarn::Array<float>> output,
             float voiceGain);
    void MixProcessed(quarn::Ref<quarn::Object> voice, std::int32_t length, quarn::Ref<quarn::Array<float>> output,
                      float voiceGain);

    quarn::Ref<quarn::Array<quarn::Ref<ChannelGain>>> entries;
    quarn::Ref<quarn::Array<bool>> channelSet;
    quarn::Ref<quarn::Object> player;
    bool pending = false;
    bool hooked = false;
    quarn::Ref<PlayerHook> beforeMixHandler;
    quarn::Ref<PlayerHook> afterMixHandler;

    QUARN_CLASS("Game", DynamicPanGains, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(entries, FieldFlags::Private);
        QUARN_FIELD(channelSet, FieldFlags::Private);
        QUARN_FIELD(player, FieldFlags::Private);
        QUARN_FIELD(pending, FieldFlags::Private);
        QUARN_FIELD(hooked, FieldFlags::Private);
        QUARN_FIELD(beforeMixHandler, FieldFlags::Private);
        QUARN_FIELD(afterMixHandler, FieldFlags::Private);
        QUARN_METHOD(SetGain);
        QUARN_METHOD(GetGain);
        QUARN_METHOD(SetGains);
        QUARN_METHOD(get_Hooked);
        QUARN_METHOD(set_Hooked);
        QUARN_METHOD(Dispose);
        QUARN_METHOD(UpdateGains);
        QUARN_METHOD(ResetRamps);
        QUARN_METHOD(Mix);
        QUARN_METHOD(MixProcessed);
    }

private:
    bool IsSet(std::int32_t channel);
    void MixFrom(quarn::Ref<SampleBuffer> source, std::int32_t from, std::int32_t destination, std::int32_t length,
                 quarn::Array<float>& output, float voiceGain);
};

class FixedPanGains final : public quarn::Object
{
public:
    FixedPanGains();
    explicit FixedPanGains(quarn::Ref<quarn::Array<float>> gains);

    void Initialise(quarn::Ref<quarn::Array<float>> gains);
    std::int32_t get_EntryCount() const { return entries->Count(); }
    quarn::Ref<ChannelGain> GetEntry(std::int32_t index) { return (*entries)[index]; }
    void Mix(quarn::Ref<quarn::Object> voice, std::int32_t length, quarn::Ref<quarn::Array<float>> output,
             float voiceGain);
    void MixProcessed(quarn::Ref<quarn::Object> voice, std::int32_t length, quarn::Ref<quarn::Array<float>> output,
                      float voiceGain);

    quarn::Ref<quarn::List<quarn::Ref<ChannelGain>>> entries;

    QUARN_CLASS("Game", FixedPanGains, quarn::Object)
    {
        QUARN_FIELD(entries, quarn::FieldFlags::Private);
        QUARN_METHOD(Initialise);
        QUARN_METHOD(get_EntryCount);
        QUARN_METHOD(GetEntry);
        QUARN_METHOD(Mix);
        QUARN_METHOD(MixProcessed);
    }

private:
    void MixFrom(quarn::Ref<SampleBuffer> source, std::int32_t from, std::int32_t destination, std::int32_t length,
                 quarn::Ref<quarn::Array<float>> output, float voiceGain);
};

}  // namespace Game
