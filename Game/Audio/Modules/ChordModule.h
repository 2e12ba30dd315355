#pragma once
// ChordModule and SequenceModule: the two step-driven melodic modules.
//
// ChordModule: on each step it turns the events collected since the last
// one into a strummed chord: one note per event (at most maxNotes, never
// more than seven) on randomly ordered scale degrees, each started 0.01 to
// 0.2 s (divided by the speed factor) after the step, with the event's pan;
// plus the chord's root at the step itself at half the level. The names
// carry the speed level (the factor rounded up). Clock position 1 plays
// nothing and drops its events. The end of a game (kind kSilenceKind)
// silences it, fading its latest voices over 0.1 s; kind kResumeKind lets
// it play again.
// Once per bar (perBar): the chord sounds only on the step that opens a bar
// and keeps what it collects on the other steps for it. A bar is the
// director's kStepsPerCycle steps of the main pulse (the clock's parent, or
// the clock itself when it has none); the step opening it is the clock's
// first within the main pulse's first step of the bar.
//
// SequenceModule: walks its sample list (in `order`, 0..n-1 when none is
// given) one note per step at the clock position `phase` (the gain index
// modulo the clock's steps), once an event has armed it and 3.333 s have
// passed since its last restart. The first ten notes fade in (level / 10,
// / 9, ... / 1); with a gain pattern each step takes its gain in turn and a
// silent step (gain 0.0001 or less) does not advance the sample; with a
// note budget (maxIndex) it plays maxIndex + 1 notes, then stays silent. A
// button press (an interface event of sub-type 16 from a widget with flag
// 0x20000) or an event of kind kRestartKind restarts it. It is silent on the
// map SoundNames::Music::kSequenceSilentMap.
//
// Main thread only.

#include <cstdint>

#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/VoiceHandle.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ChordModule final : public SoundModule, public VoiceOwner
{
public:
    static constexpr std::uint64_t kSilenceKind = 0x4000000;
    static constexpr std::uint64_t kResumeKind = 0x10000000;
    static constexpr std::int32_t kMostNotes = 7;
    static constexpr std::int32_t kSilentPosition = 1;

    quarn::Ref<quarn::List<std::int32_t>> listenerIds;
    quarn::Ref<quarn::List<quarn::Ref<quarn::Object>>> heldVoices;
    std::int32_t maxNotes = 1;
    bool muted = false;
    bool perBar = false;

    explicit ChordModule(const EventPattern& pattern);

    void OnStep() override;
    void SetListening(bool listening) override;
    void Silence(quarn::Ref<GameEvent> event);
    void Resume(quarn::Ref<GameEvent> event);
    // A voice of the latest chord was reclaimed.
    void OnVoiceEnded(quarn::Ref<quarn::Object> voice);
    void OnVoiceReleased(quarn::Ref<VoiceHandle> handle) override { OnVoiceEnded(handle); }
    // Whether the current step is the first of its bar.
    bool OpensBar() const;

    std::int32_t get_MaxNotes() const { return maxNotes; }
    void set_MaxNotes(std::int32_t value) { maxNotes = value; }
    bool get_Muted() const { return muted; }
    bool get_PerBar() const { return perBar; }
    void set_PerBar(bool value) { perBar = value; }

    QUARN_CLASS("Game", ChordModule, SoundModule)
    {
        QUARN_IMPLEMENTS(VoiceOwner);
        QUARN_FIELD(listenerIds, quarn::FieldFlags::Private);
        QUARN_FIELD(heldVoices, quarn::FieldFlags::Private);
        QUARN_FIELD(maxNotes, quarn::FieldFlags::Private);
        QUARN_FIELD(muted, quarn::FieldFlags::Private);
        QUARN_FIELD(perBar, quarn::FieldFlags::Private);
        QUARN_METHOD(OnStep, quarn::MethodFlags::Virtual);
        QUARN_METHOD(SetListening, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Silence);
        QUARN_METHOD(Resume);
        QUARN_METHOD(OnVoiceEnded);
        QUARN_METHOD(get_MaxNotes);
        QUARN_METHOD(set_MaxNotes);
        QUARN_METHOD(get_Muted);
        QUARN_METHOD(OpensBar);
        QUARN_METHOD(get_PerBar);
        QUARN_METHOD(set_PerBar);
    }
};

class SequenceModule final : public SoundModule
{
public:
    using Names = quarn::Array<quarn::Ref<quarn::String>>;

    static constexpr std::uint64_t kRestartKind = 0x4000000000;
    // The interface event that restarts it: a button activation from a
    // widget carrying this flag.
    static constexpr std::int32_t kButtonSubType = 16;
    static constexpr std::int32_t kRestartWidgetFlag = 0x20000;
    static constexpr double kStartDelay = 3.333;
    static constexpr std::int32_t kFadeInNotes = 10;

    std::int32_t sampleIndex = 0;
    float gainScale = 1.0f;
    std::int32_t gainIndex = 0;
    std::int32_t maxIndex = -1;
    std::int32_t playedCount = 0;
    std::int32_t phase = -1;
    bool started = false;
    double startTime = 0.0;
    bool disabled = false;
    quarn::Ref<quarn::List<std::int32_t>> listenerIds;
    quarn::Ref<quarn::Array<std::int32_t>> order;
    quarn::Ref<quarn::Array<float>> gains;

    SequenceModule(const EventPattern& pattern, quarn::Ref<Names> samples, std::int32_t maxIndex, float gainScale);

    void OnStep() override;
    void PlayNext();
    void SetListening(bool listening) override;
    void Restart(quarn::Ref<GameEvent> event);
    void CheckMap();
    // At the start of playback (attached): whether the map silences it.
    void Reset() override { CheckMap(); }
    void SetGains(quarn::Ref<quarn::Array<float>> value) { gains = value; }
    void SetOrder(quarn::Ref<quarn::Array<std::int32_t>> value) { order = value; }
    quarn::Ref<Names> GetSamples() { return quarn::Cast<Names>(parameter); }

    QUARN_CLASS("Game", SequenceModule, SoundModule)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(sampleIndex, FieldFlags::Private);
        QUARN_FIELD(gainScale, FieldFlags::Private);
        QUARN_FIELD(gainIndex, FieldFlags::Private);
        QUARN_FIELD(maxIndex, FieldFlags::Private);
        QUARN_FIELD(playedCount, FieldFlags::Private);
        QUARN_FIELD(phase, FieldFlags::Private);
        QUARN_FIELD(started, FieldFlags::Private);
        QUARN_FIELD(startTime, FieldFlags::Private);
        QUARN_FIELD(disabled, FieldFlags::Private);
        QUARN_FIELD(listenerIds, FieldFlags::Private);
        QUARN_FIELD(order, FieldFlags::Private);
        QUARN_FIELD(gains, FieldFlags::Private);
        QUARN_METHOD(OnStep, quarn::MethodFlags::Virtual);
        QUARN_METHOD(PlayNext);
        QUARN_METHOD(SetListening, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Restart);
        QUARN_METHOD(CheckMap);
        QUARN_METHOD(SetGains);
        QUARN_METHOD(SetOrder);
        QUARN_METHOD(GetSamples);
    }
};

// Removes the module's director listeners and empties their list.
inline void RemoveModuleListeners(quarn::List<std::int32_t>& ids)
{
    quarn::Ref<SoundDirector> director = SoundDirector::GetInstance();
    for (std::int32_t id : ids)
        director->RemoveEventListener(id);
    ids.Clear();
}

// The director listener that calls a module's handler; the module is the
// delegate's target.
template <class M>
quarn::Ref<GameEventCallback> ModuleHandler(M* module, void (M::*handler)(quarn::Ref<GameEvent>))
{
    return quarn::MakeTargetedDelegate<GameEventCallback>(
        quarn::Ref<quarn::Object>(module),
        [module, handler](quarn::Ref<GameEvent> event) { (module->*handler)(event); });
}

}  // namespace Game
