#pragma once
// PulseClient: the component base of everything that acts on a pulse's
// steps. It holds a pulse, keeps a step mask of its own (one flag per step
// of the pulse; the pulse hands it only the steps whose flag is set) and is
// subscribed to the pulse as a PulseListener whenever its rules allow.
// PulsedSamplePlayer: the client that plays samples on those steps, choosing
// one sample (or all of them) per step, with an optional skip chance and an
// optional random delay measured in steps; its subclass plays the sample.
//
// Contract:
// - Subscribing: TrySubscribe subscribes when CanSubscribe (base rule: not
//   yet subscribed and the pulse is a live engine object). Unsubscribe acts
//   only while subscribed and the pulse is live: a destroyed pulse leaves the
//   flag set, so TrySubscribe refuses until OnEnable clears it.
// - SetPulse with a new pulse unsubscribes from the old one, resizes the
//   mask to the new pulse's length and tries to subscribe. ResizeSteps keeps
//   the first flags and fills the rest with GetDefaultStep (true); only the
//   template's length is used.
// - OnPulse of a step outside the mask raises IndexOutOfRangeException.
// - Choice modes (PulsedSamplePlayer::ChooseIndex): kStepLocked step index
//   mod sample count, kSequential one on from the last index (the first is
//   0), kRandom a random index below the count, kMasterStep the step of the
//   master pulse's latest step, kAll every sample at once; with no samples
//   the first two take the unreduced value and kAll plays nothing. Other
//   modes keep the index.
// - The sample count is taken once, at Awake; a player still missing then is
//   the toolkit's default player.
// - Main thread only; the pulse calls its clients from its own update.

#include <cstdint>

#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class PulseClient : public OmbraEngine::QuarnBehaviour, public PulseListener
{
public:
    PulseClient();

    quarn::Ref<Pulse> GetPulse() const { return pulse; }
    void SetPulse(quarn::Ref<Pulse> newPulse);
    quarn::Ref<quarn::Array<bool>> GetSteps() const { return steps; }

    virtual void Awake();
    void OnEnable();
    void OnDisable();

    virtual bool CanSubscribe();
    void TrySubscribe();
    void Unsubscribe();
    virtual bool GetDefaultStep(std::int32_t index);

    void OnStepsChanged(quarn::Ref<quarn::Array<bool>> pulseSteps) override { ResizeSteps(pulseSteps); }
    void ResizeSteps(quarn::Ref<quarn::Array<bool>> pattern);
    bool get_Subscribed() const { return subscribed; }

    quarn::Ref<Pulse> pulse;
    quarn::Ref<quarn::Array<bool>> steps;
    bool subscribed = false;

    QUARN_CLASS("Game", PulseClient, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        using quarn::MethodFlags;
        QUARN_IMPLEMENTS(PulseListener);
        QUARN_FIELD(pulse);
        QUARN_FIELD(steps);
        QUARN_FIELD(subscribed, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(GetPulse);
        QUARN_METHOD(SetPulse);
        QUARN_METHOD(GetSteps);
        QUARN_METHOD(Awake, MethodFlags::Virtual);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(OnDisable);
        QUARN_METHOD(CanSubscribe, MethodFlags::Virtual);
        QUARN_METHOD(TrySubscribe);
        QUARN_METHOD(Unsubscribe);
        QUARN_METHOD(GetDefaultStep, MethodFlags::Virtual);
        QUARN_METHOD(OnStepsChanged);
        QUARN_METHOD(ResizeSteps);
        QUARN_METHOD(get_Subscribed);
    }
};

struct SampleCallbackName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "SampleCallback";
    static constexpr bool kGeneric = false;
};
// One scheduled sample: (the subclass's entry, the sample index, the start
// time on the audio clock).
using SampleCallback = quarn::Delegate<void(quarn::Ref<quarn::Object>, std::int32_t, double), SampleCallbackName>;

class PulsedSamplePlayer : public PulseClient
{
public:
    static constexpr std::int32_t kStepLocked = 0;
    static constexpr std::int32_t kSequential = 1;
    static constexpr std::int32_t kRandom = 2;
    static constexpr std::int32_t kMasterStep = 3;
    static constexpr std::int32_t kAll = 4;

    PulsedSamplePlayer() = default;

    quarn::Ref<VoicePlayer> GetPlayer() const { return player; }
    void SetPlayer(quarn::Ref<VoicePlayer> value);
    quarn::Ref<OmbraEngine::Object> GetSamples() const { return samples; }
    void SetSamples(quarn::Ref<OmbraEngine::Object> value);
    bool CanSubscribe() override;
    std::int32_t GetTrack() const { return track; }
    // Ignored without a live player and for a track the player doesn't have.
    void SetTrack(std::int32_t value);
    std::int32_t get_ChoiceMode() const { return choiceMode; }
    void set_ChoiceMode(std::int32_t value);
    bool get_RandomDelay() const { return randomDelay; }
    void set_RandomDelay(bool value);
    float get_MaxDelaySteps() const { return maxDelaySteps; }
    void set_MaxDelaySteps(float value);
    bool get_UseSkipChance() const { return useSkipChance; }
    void set_UseSkipChance(bool value);
    float get_SkipChance() const { return skipChance; }
    void set_SkipChance(float value);
    std::int32_t get_Index() const { return index; }
    std::int32_t get_SampleCount() const { return sampleCount; }
    void add_SampleScheduled(quarn::Ref<SampleCallback> handler) { sampleCallback += handler; }
    void remove_SampleScheduled(quarn::Ref<SampleCallback> handler) { sampleCallback -= handler; }

    void OnPulse(quarn::Ref<PulseInfo> info) override;
    void Awake() override;
    void ChooseIndex(quarn::Ref<PulseInfo> info);

    // The subclass plays sample `sampleIndex` at `time` on the audio clock.
    virtual void PlaySample(std::int32_t sampleIndex, double time) = 0;
    virtual std::int32_t GetSampleCount() = 0;

    quarn::Ref<SampleCallback> sampleCallback;
    quarn::Ref<VoicePlayer> player;
    quarn::Ref<OmbraEngine::Object> samples;
    std::int32_t track = 0;
    std::int32_t choiceMode = kStepLocked;
    bool randomDelay = false;
    float maxDelaySteps = 0.0f;
    bool useSkipChance = false;
    float skipChance = 0.0f;
    std::int32_t index = -1;
    std::int32_t sampleCount = 0;

    QUARN_CLASS("Game", PulsedSamplePlayer, PulseClient)
    {
        using quarn::FieldFlags;
        using quarn::MethodFlags;
        QUARN_FIELD(sampleCallback, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(player);
        QUARN_FIELD(samples);
        QUARN_FIELD(track);
        QUARN_FIELD(choiceMode);
        QUARN_FIELD(randomDelay);
        QUARN_FIELD(maxDelaySteps);
        QUARN_FIELD(useSkipChance);
        QUARN_FIELD(skipChance);
        QUARN_FIELD(index, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(sampleCount, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(GetPlayer);
        QUARN_METHOD(SetPlayer);
        QUARN_METHOD(GetSamples);
        QUARN_METHOD(SetSamples);
        QUARN_METHOD(GetTrack);
        QUARN_METHOD(SetTrack);
        QUARN_METHOD(get_ChoiceMode);
        QUARN_METHOD(set_ChoiceMode);
        QUARN_METHOD(get_RandomDelay);
        QUARN_METHOD(set_RandomDelay);
        QUARN_METHOD(get_MaxDelaySteps);
        QUARN_METHOD(set_MaxDelaySteps);
        QUARN_METHOD(get_UseSkipChance);
        QUARN_METHOD(set_UseSkipChance);
        QUARN_METHOD(get_SkipChance);
        QUARN_METHOD(set_SkipChance);
        QUARN_METHOD(get_Index);
        QUARN_METHOD(get_SampleCount);
        QUARN_METHOD(add_SampleScheduled);
        QUARN_METHOD(remove_SampleScheduled);
        QUARN_METHOD(OnPulse);
        QUARN_METHOD(Awake);
        QUARN_METHOD(ChooseIndex);
        QUARN_METHOD(PlaySample, MethodFlags::Virtual);
        QUARN_METHOD(GetSampleCount, MethodFlags::Virtual);
    }
};

}  // namespace Game
