#pragma once
// The sound graph's two train nodes.
//
// TrainEventSoundModule (kind LinkSample): one short sample per collected
// event of a train.
// - Step: collects up to maxEvents (0: all). Events without a train are
//   skipped; the walk stops at the first whose play flag (the vehicle
//   flag) is clear. Each other plays kTrainEventPattern filled with 0 or 1
//   at random, at the event's pan, the step time, level = the train's load
//   level (MapTrainLoad) x the event's volume x its line's weight, pitch =
//   jitterBase +- jitterRange, no loop. The events are cleared.
//
// TrainVoiceModule (kind TrainSample): one looping voice per train, played
// through its lead vehicle's pan gains so that it pans with the train.
// - Step: collects every event; an event without a train is skipped, a
//   train that has a voice entry is passed over. The first train chooses the
//   module's sample set and its variant once: the long train (spec Kind3)
//   takes the first special set; otherwise the variant index k (outside
//   0..6: 0) and the step counter pick entry (step mod sets) of
//   shuffledSets[k], else the first set name, else "". Muted, no voice
//   starts. Otherwise the sample is set + kTrainSetSeparator + (the default
//   sample when the train carries passengers, else the module's variant as
//   two digits), the level
//   releaseTime (halved at the fast speed, halved again for the long-train
//   set or on kSpecialTrainMap), the start the step time plus up to
//   kStartSpread, the pitch loadedPitch with passengers, else emptyPitch (a
//   random semitone either way for the special sets, else 1). The events
//   are always cleared.
// - The variant, taken from the train that chose the set: a long train's is
//   its place in specialTrains (appended
//   when new) mod the special indices (7 off the special map); of any other
//   set, setIndices[m][k] with m the setNames equal to the set (clamped).
// - The tables (shuffledSets, setIndices, specialIndices on the special
//   map) and specialTrains belong to the module: built on first use and
//   again by Reset, never shared between games.
// - SetListening: approach (kind 4): that train's voice stops with
//   releaseTime and its entry goes; stop all (0x4000000): every voice stops,
//   the entries go; fade out (1024, value 0): every voice stops over the
//   event's amount; refresh (2048, value 0): sub-kind 2 restarts every voice
//   with a new sample name, 5 nothing, others resume unless the event's
//   flag is set; mute (0x40000000): muted = the paused flag, muting stops
//   every voice, unmuting resumes them. Off removes the listeners and
//   stops and drops every voice.
//
// TrainVoice: one sounding train. Made with a lead vehicle it starts its
// sample looping on that vehicle's pan gains (ModuleVoices::PlayOnOutput);
// without one it reports the train and only keeps the values. Stop (fade)
// fades a running voice out from the clock's time + the scheduling lead and
// forgets it; Start plays the kept name at once when nothing runs; Restart
// plays a new name at once.
// Main thread only.

#include <array>
#include <cstdint>

#include "Game/Audio/Modules/SoundModule.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Train;

class TrainEventSoundModule final : public SoundModule
{
public:
    std::int32_t maxEvents = 0;

    explicit TrainEventSoundModule(const EventPattern& pattern) : SoundModule(pattern) {}

    float GetJitterBase() { return baseValue; }
    void SetJitterBase(float value) { baseValue = value; }
    float GetJitterRange() { return jitterRange; }
    void SetJitterRange(float value) { jitterRange = value; }
    std::int32_t GetMaxEvents() { return maxEvents; }
    void SetMaxEvents(std::int32_t value) { maxEvents = value; }

    void OnStep() override { Step(); }
    void Step();

    QUARN_CLASS("Game", TrainEventSoundModule, SoundModule)
    {
        QUARN_FIELD(maxEvents, quarn::FieldFlags::Private);
        QUARN_METHOD(GetJitterBase);
        QUARN_METHOD(SetJitterBase);
        QUARN_METHOD(GetJitterRange);
        QUARN_METHOD(SetJitterRange);
        QUARN_METHOD(GetMaxEvents);
        QUARN_METHOD(SetMaxEvents);
        QUARN_METHOD(Step);
    }
};

class TrainVoice final : public quarn::Object
{
public:
    quarn::Ref<Train> train;
    quarn::Ref<quarn::Object> voice;
    quarn::Ref<quarn::String> sampleName;
    double level = 0.0;
    float trainLevel = 0.0f;
    float pitch = 1.0f;

    TrainVoice(quarn::Ref<Train> train, quarn::Ref<quarn::Object> output, quarn::Ref<quarn::String> sampleName,
               double startTime, double level, float trainLevel, float pitch);

    void Restart(quarn::Ref<quarn::Object> output, quarn::Ref<quarn::String> name);
    void Start(quarn::Ref<quarn::Object> output);
    void Stop(double fade);

    QUARN_CLASS("Game", TrainVoice, quarn::Object)
    {
        QUARN_FIELD(train);
        QUARN_FIELD(voice);
        QUARN_FIELD(sampleName);
        QUARN_FIELD(level);
        QUARN_FIELD(trainLevel);
        QUARN_FIELD(pitch);
        QUARN_METHOD(Restart);
        QUARN_METHOD(Start);
        QUARN_METHOD(Stop);
    }

private:
    void Play(double startTime);
};

class TrainVoiceModule final : public SoundModule
{
public:
    using Names = quarn::Array<quarn::Ref<quarn::String>>;
    using Orders = quarn::List<quarn::Ref<quarn::Array<std::int32_t>>>;
    using SetTable = quarn::List<quarn::Ref<Names>>;

    static constexpr std::uint64_t kApproachKind = 0x4;
    static constexpr std::uint64_t kStopAllKind = 0x4000000;
    static constexpr std::uint64_t kFadeOutKind = 1024;
    static constexpr std::uint64_t kRefreshKind = 2048;
    static constexpr std::uint64_t kMuteKind = 0x40000000;
    static constexpr std::int32_t kVariants = 7;
    static constexpr std::int32_t kLongTrainSpec = 3;
    // One semitone down and up: the empty special trains' pitch range.
    static constexpr float kLowestPitch = 0.9438743f;
    static constexpr float kHighestPitch = 1.059463f;
    static constexpr double kStartSpread = 0.125;
    static constexpr std::int32_t kRefreshRename = 2;
    static constexpr std::int32_t kRefreshNothing = 5;

    double releaseTime = 0.0;
    float loadedPitch = 1.0f;
    quarn::Ref<Names> specialNames;
    quarn::Ref<quarn::List<quarn::Ref<TrainVoice>>> voices;
    quarn::Ref<quarn::List<std::int32_t>> listenerIds;
    quarn::Ref<Names> setNames;
    bool chosen = false;
    bool muted = false;
    quarn::Ref<quarn::String> setName;
    std::int32_t variant = 0;
    float emptyPitch = 1.0f;
    std::int32_t variantIndex = 0;
    quarn::Ref<quarn::String> defaultSample;
    // The tables: built on first use, again on Reset.
    quarn::Ref<quarn::List<quarn::Ref<Train>>> specialTrains;
    quarn::Ref<SetTable> shuffledSets;
    quarn::Ref<Orders> setIndices;
    quarn::Ref<quarn::Array<std::int32_t>> specialIndices;
    bool tablesBuilt = false;

    TrainVoiceModule(const EventPattern& pattern, double releaseTime, float loadedPitch);

    void SetSetNames(quarn::Ref<Names> value) { setNames = value; }
    quarn::Ref<Names> GetSetNames() { return setNames; }
    void SetVariantIndex(std::int32_t value) { variantIndex = value; }
    void SetDefaultSample(quarn::Ref<quarn::String> value) { defaultSample = value; }

    void OnStep() override { Step(); }
    void Step();
    void SetListening(bool on) override;
    void Reset() override;
    void StopAll(double fade);
    void ResumeAll();
    void OnApproach(quarn::Ref<GameEvent> event);
    void OnStopAll(quarn::Ref<GameEvent> event);
    void OnFadeOut(quarn::Ref<GameEvent> event);
    void OnRefresh(quarn::Ref<GameEvent> event);
    void OnMute(quarn::Ref<GameEvent> event);
    // The train's entry, or null.
    quarn::Ref<TrainVoice> FindVoice(quarn::Ref<Train> train);

    QUARN_CLASS("Game", TrainVoiceModule, SoundModule)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(releaseTime, FieldFlags::Private);
        QUARN_FIELD(loadedPitch, FieldFlags::Private);
        QUARN_FIELD(specialNames, FieldFlags::Private);
        QUARN_FIELD(voices, FieldFlags::Private);
        QUARN_FIELD(listenerIds, FieldFlags::Private);
        QUARN_FIELD(setNames, FieldFlags::Private);
        QUARN_FIELD(chosen, FieldFlags::Private);
        QUARN_FIELD(muted, FieldFlags::Private);
        QUARN_FIELD(setName, FieldFlags::Private);
        QUARN_FIELD(variant, FieldFlags::Private);
        QUARN_FIELD(emptyPitch, FieldFlags::Private);
        QUARN_FIELD(variantIndex, FieldFlags::Private);
        QUARN_FIELD(defaultSample, FieldFlags::Private);
        QUARN_FIELD(specialTrains, FieldFlags::Private);
        QUARN_FIELD(shuffledSets, FieldFlags::Private);
        QUARN_FIELD(setIndices, FieldFlags::Private);
        QUARN_FIELD(specialIndices, FieldFlags::Private);
        QUARN_FIELD(tablesBuilt, FieldFlags::Private);
        QUARN_METHOD(SetSetNames);
        QUARN_METHOD(GetSetNames);
        QUARN_METHOD(SetVariantIndex);
        QUARN_METHOD(SetDefaultSample);
        QUARN_METHOD(Step);
        QUARN_METHOD(StopAll);
        QUARN_METHOD(ResumeAll);
        QUARN_METHOD(OnApproach);
        QUARN_METHOD(OnStopAll);
        QUARN_METHOD(OnFadeOut);
        QUARN_METHOD(OnRefresh);
        QUARN_METHOD(OnMute);
        QUARN_METHOD(FindVoice);
    }

private:
    void BuildTables();
    void ChooseSet(const quarn::Ref<Train>& train);
    std::int32_t VariantOf(const quarn::Ref<Train>& train);
    bool IsSpecialMap();
    bool IsSpecialSet(const quarn::Ref<quarn::String>& name);
    quarn::Ref<quarn::String> SampleFor(const quarn::Ref<Train>& train);
    double LevelFor();
};

}  // namespace Game
