#pragma once
// EventSampleModule and its two kinds: modules that play at once on each
// event their filter matches, without waiting for a step. They are graph
// elements themselves: Start (owner) registers the filter's listener with
// the sound director, attaches the module to the owner and switches on the
// kind's own listeners; Stop undoes it. A second Start while started only
// takes the new owner (one listener per module, whatever the number of
// activations).
//
// ModeSampleModule plays its sample (pan: fixedPan from 0.1 on, else the
// event's; level; pitch) with one behaviour chosen by its mode text
// (SoundNames::Music):
//   kModePitchByLine  pitch from the event's line colour slot k of the
//                     map's c colours: k / (c - 1) + 0.66; 0.66 without a
//                     line or with fewer than two colours
//   kModeHold         also starts the held loop (one at a time: a new one
//                     fades the previous out over 1 s)
//   kModeNumbered     the sample is the numbered prefix + the event's symbol
//   kModeReplace      fades the last voice out over 1 s when it plays the
//                     replace-stop sample, then plays at the event's pan,
//                     pitch 1; nothing else
// The kept voices (the held loop, the replace mode's last voice) are owned
// by the module and forgotten when the director reclaims them.
//   kModeByWidget     the source widget's flags pick the sample: 32 and 8
//                     fixed ones, 16 one by the speed (fast above 1.99)
// The held loop fades out over 1 s on kStopHeldKind, on the pause panel
// opening (hold mode only) and always when the module stops.
//
// BurstSampleModule starts `count` looping voices per event (with two, the
// names take the separator and 0 / 1 and are panned left and right; else
// the pan follows the mode rule above) at a random pitch in [0.75, 1.25],
// fading in over loopLength, and schedules their fade-out from now + d / 2
// over d seconds: d is the event's value when above 0, else 2 x loopLength.
//
// Main thread only.

#include <cstdint>

#include "Game/Audio/BankReference.h"
#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/VoiceHandle.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class EventSampleModule : public SoundModule, public SoundGraphElement
{
public:
    quarn::Ref<BankReference> bank;
    quarn::Ref<quarn::String> sampleName;
    quarn::Ref<quarn::String> mode;
    float level = 1.0f;
    float pitch = 1.0f;
    std::int32_t listenerId = -1;

    EventSampleModule(const EventPattern& pattern, quarn::Ref<quarn::String> sampleName, quarn::Ref<quarn::String> mode,
                      float level, float fixedPan, float pitch);

    virtual void OnEvent(quarn::Ref<GameEvent> event) {}

    void Start(quarn::Ref<quarn::Object> owner) override;
    void Stop() override;
    void Silence() override {}
    void Reset() override {}
    void Update() override {}
    quarn::Ref<OmbraEngine::Object> GetBank() override { return bank->Get(); }
    void SetBank(quarn::Ref<OmbraEngine::Object> value) override { bank->Set(value); }
    bool IsStarted() const { return listenerId != -1; }

    // The pan of a playback: fixedPan from 0.1 on, else the event's.
    float PanFor(const quarn::Ref<GameEvent>& event) const;
    bool ModeIs(const char* text) const;

    QUARN_CLASS("Game", EventSampleModule, SoundModule)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(SoundGraphElement);
        QUARN_FIELD(bank, FieldFlags::Private);
        QUARN_FIELD(sampleName, FieldFlags::Private);
        QUARN_FIELD(mode, FieldFlags::Private);
        QUARN_FIELD(level, FieldFlags::Private);
        QUARN_FIELD(pitch, FieldFlags::Private);
        QUARN_FIELD(listenerId, FieldFlags::Private);
        QUARN_METHOD(OnEvent, quarn::MethodFlags::Virtual);
        QUARN_METHOD(GetBank);
        QUARN_METHOD(SetBank);
        QUARN_METHOD(IsStarted);
    }
};

class ModeSampleModule final : public EventSampleModule, public VoiceOwner
{
public:
    static constexpr std::uint64_t kStopHeldKind = 0x800000000;
    static constexpr std::int32_t kPauseOpenedSubType = 1024;
    static constexpr double kStopFade = 1.0;
    static constexpr float kLowestLinePitch = 0.66f;

    quarn::Ref<quarn::Object> heldVoice;
    quarn::Ref<quarn::Object> lastVoice;
    quarn::Ref<quarn::List<std::int32_t>> listenerIds;

    ModeSampleModule(const EventPattern& pattern, quarn::Ref<quarn::String> sampleName, quarn::Ref<quarn::String> mode,
                     float level, float fixedPan, float pitch);

    void OnEvent(quarn::Ref<GameEvent> event) override;
    void SetListening(bool listening) override;
    void StopHeld(quarn::Ref<GameEvent> event);
    void StopHeldIfHolding(quarn::Ref<GameEvent> event);
    // A kept voice the director reclaimed is forgotten: its handle goes to
    // another sound.
    void OnVoiceReleased(quarn::Ref<VoiceHandle> handle) override;

    QUARN_CLASS("Game", ModeSampleModule, EventSampleModule)
    {
        QUARN_IMPLEMENTS(VoiceOwner);
        QUARN_FIELD(heldVoice, quarn::FieldFlags::Private);
        QUARN_FIELD(lastVoice, quarn::FieldFlags::Private);
        QUARN_FIELD(listenerIds, quarn::FieldFlags::Private);
        QUARN_METHOD(OnEvent, quarn::MethodFlags::Virtual);
        QUARN_METHOD(SetListening, quarn::MethodFlags::Virtual);
        QUARN_METHOD(StopHeld);
        QUARN_METHOD(StopHeldIfHolding);
    }

private:
    float LinePitch(const quarn::Ref<GameEvent>& event);
    quarn::Ref<quarn::String> WidgetSample(const quarn::Ref<GameEvent>& event);
};

class BurstSampleModule final : public EventSampleModule
{
public:
    double loopLength = 1.0;
    std::int32_t count = 1;

    BurstSampleModule(const EventPattern& pattern, quarn::Ref<quarn::String> sampleName, std::int32_t count,
                      double loopLength, float level, float fixedPan);

    void OnEvent(quarn::Ref<GameEvent> event) override;

    QUARN_CLASS("Game", BurstSampleModule, EventSampleModule)
    {
        QUARN_FIELD(loopLength, quarn::FieldFlags::Private);
        QUARN_FIELD(count, quarn::FieldFlags::Private);
        QUARN_METHOD(OnEvent, quarn::MethodFlags::Virtual);
    }
};

}  // namespace Game
