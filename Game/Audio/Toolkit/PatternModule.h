#pragma once
// The toolkit's pattern sequencer. PulsedModule: the component base of a
// module driven by a pulse: it binds the module to a pulse, a voice player
// and one of its tracks, a sample library, optional processing settings and
// an optional step observer, and hands each step of the pulse to the
// module's OnStep. PatternModule: a list of PatternEntry steps (a sample
// name, a transposition, a gain); each step of the pulse schedules the entry
// of that step on the track at the step's exact time.
//
// This is the audio toolkit's sequencer; the game's own pattern module of
// the generative soundtrack is another class (Game::PatternModule).
//
// Contract:
// - Subscribed while it can play: a live pulse, a loaded library, a player
//   and (a pattern) at least one entry. The first entry added subscribes the
//   pattern, removing the last one unsubscribes it; a new pulse, library or
//   player subscribes it when it can.
// - OnStep: nothing while the library is not loaded; an index outside the
//   entries raises ArgumentOutOfRangeException; the observer (when set) is
//   told first. With processing settings the entry plays the library's
//   processed version of its sample (made on the first step that plays it,
//   kept by the entry until its name, pitch or the settings change);
//   without, the library's buffer of its name (a missing name raises the
//   library's KeyNotFoundException).
// - A PatternEntry retains its processed sample while it holds it.
// - Main thread only: the pulse fires ahead of the audio clock.

#include <cstdint>

#include "Game/Audio/Toolkit/EnvelopeController.h"
#include "Game/Audio/Toolkit/ProcessedSampleCache.h"
#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Audio/Toolkit/SampleLibrary.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game::Toolkit
{

struct PatternStepObserverName
{
    static constexpr const char* kNamespace = "Game.Toolkit";
    static constexpr const char* kName = "PatternStepObserver";
    static constexpr bool kGeneric = false;
};
// One step about to play: (the entry, the step index, the step time).
using PatternStepObserver =
    quarn::Delegate<void(quarn::Ref<quarn::Object>, std::int32_t, double), PatternStepObserverName>;

class PulsedModule : public OmbraEngine::QuarnBehaviour, public PulseListener
{
public:
    PulsedModule() = default;

    quarn::Ref<Pulse> get_Pulse() const { return pulse; }
    void set_Pulse(quarn::Ref<Pulse> value);
    quarn::Ref<VoicePlayer> get_Player() const { return player; }
    void set_Player(quarn::Ref<VoicePlayer> value);
    quarn::Ref<SampleLibrary> get_Library() const { return library; }
    void set_Library(quarn::Ref<SampleLibrary> value);
    std::int32_t get_Track() const { return track; }
    void set_Track(std::int32_t value) { track = value; }
    quarn::Ref<EnvelopeController> get_ProcessingSettings() const { return processingSettings; }
    virtual void set_ProcessingSettings(quarn::Ref<EnvelopeController> value) { processingSettings = value; }
    quarn::Ref<PatternStepObserver> get_StepObserver() const { return stepObserver; }
    void set_StepObserver(quarn::Ref<PatternStepObserver> value) { stepObserver = value; }
    bool get_Subscribed() const { return subscribed; }

    // A destroyed module leaves its pulse.
    void OnDestroy() { Unsubscribe(); }

    // Ready: a live pulse, a loaded library and a player.
    virtual bool CanPlay();
    void Subscribe();
    void Unsubscribe();

    void OnPulse(quarn::Ref<PulseInfo> info) override { OnStep(info->GetStep(), info->GetStepTime()); }
    void OnStepsChanged(quarn::Ref<quarn::Array<bool>>) override {}
    virtual void OnStep(std::int32_t stepIndex, double stepTime) = 0;

    quarn::Ref<Pulse> pulse;
    bool subscribed = false;
    quarn::Ref<PatternStepObserver> stepObserver;
    quarn::Ref<VoicePlayer> player;
    quarn::Ref<SampleLibrary> library;
    std::int32_t track = 0;
    quarn::Ref<EnvelopeController> processingSettings;
    std::int32_t entryCount = 0;

    QUARN_CLASS("Game.Toolkit", PulsedModule, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        using quarn::MethodFlags;
        QUARN_IMPLEMENTS(PulseListener);
        QUARN_FIELD(pulse);
        QUARN_FIELD(subscribed, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(stepObserver, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(player);
        QUARN_FIELD(library);
        QUARN_FIELD(track);
        QUARN_FIELD(processingSettings);
        QUARN_FIELD(entryCount, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(get_Pulse);
        QUARN_METHOD(set_Pulse);
        QUARN_METHOD(get_Player);
        QUARN_METHOD(set_Player);
        QUARN_METHOD(get_Library);
        QUARN_METHOD(set_Library);
        QUARN_METHOD(get_Track);
        QUARN_METHOD(set_Track);
        QUARN_METHOD(get_ProcessingSettings);
        QUARN_METHOD(set_ProcessingSettings, MethodFlags::Virtual);
        QUARN_METHOD(get_StepObserver);
        QUARN_METHOD(set_StepObserver);
        QUARN_METHOD(get_Subscribed);
        QUARN_METHOD(OnDestroy);
        QUARN_METHOD(CanPlay, MethodFlags::Virtual);
        QUARN_METHOD(Subscribe);
        QUARN_METHOD(Unsubscribe);
        QUARN_METHOD(OnPulse);
        QUARN_METHOD(OnStepsChanged);
        QUARN_METHOD(OnStep, MethodFlags::Virtual);
    }
};

class PatternEntry final : public quarn::Object
{
public:
    PatternEntry(quarn::Ref<quarn::String> sampleName, float semitones, float gain);

    quarn::Ref<quarn::String> get_Name() const { return name; }
    void set_Name(quarn::Ref<quarn::String> value);
    float get_PitchRatio() const { return pitchRatio; }
    void set_PitchRatio(float value);
    float get_Semitones() const { return semitones; }
    void set_Semitones(float value);
    float get_Gain() const { return gain; }
    void set_Gain(float value) { gain = value; }
    quarn::Ref<ProcessedSample> get_Processed() const { return processed; }
    // Holds `sample` (retained) in place of the one before (released).
    void SetProcessed(quarn::Ref<ProcessedSample> sample);
    void DropProcessed() { SetProcessed(nullptr); }

    quarn::Ref<quarn::String> name;
    float pitchRatio = 1.0f;
    float semitones = 0.0f;
    float gain = 1.0f;
    quarn::Ref<ProcessedSample> processed;

    QUARN_CLASS("Game.Toolkit", PatternEntry, quarn::Object)
    {
        QUARN_FIELD(name);
        QUARN_FIELD(pitchRatio);
        QUARN_FIELD(semitones);
        QUARN_FIELD(gain);
        QUARN_FIELD(processed, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
        QUARN_METHOD(get_Name);
        QUARN_METHOD(set_Name);
        QUARN_METHOD(get_PitchRatio);
        QUARN_METHOD(set_PitchRatio);
        QUARN_METHOD(get_Semitones);
        QUARN_METHOD(set_Semitones);
        QUARN_METHOD(get_Gain);
        QUARN_METHOD(set_Gain);
        QUARN_METHOD(get_Processed);
        QUARN_METHOD(SetProcessed);
        QUARN_METHOD(DropProcessed);
    }
};

class PatternModule final : public PulsedModule
{
public:
    using Entries = quarn::List<quarn::Ref<PatternEntry>>;

    PatternModule();

    void set_ProcessingSettings(quarn::Ref<EnvelopeController> value) override;
    void AddEntry(quarn::Ref<quarn::String> sampleName);
    void InsertEntry(quarn::Ref<PatternEntry> entry, std::int32_t index);
    void RemoveEntry(std::int32_t index);
    quarn::Ref<quarn::Array<quarn::Ref<PatternEntry>>> GetEntries() const { return entries->ToArray(); }
    std::int32_t get_Count() const { return entries->Count(); }
    void DropProcessed();

    bool CanPlay() override;
    void OnStep(std::int32_t stepIndex, double stepTime) override;

    quarn::Ref<Entries> entries;

    QUARN_CLASS("Game.Toolkit", PatternModule, PulsedModule)
    {
        QUARN_FIELD(entries);
        QUARN_METHOD(set_ProcessingSettings);
        QUARN_METHOD(AddEntry);
        QUARN_METHOD(InsertEntry);
        QUARN_METHOD(RemoveEntry);
        QUARN_METHOD(GetEntries);
        QUARN_METHOD(get_Count);
        QUARN_METHOD(DropProcessed);
        QUARN_METHOD(CanPlay);
        QUARN_METHOD(OnStep);
    }

private:
    void EntryAdded();
};

}  // namespace Game::Toolkit
