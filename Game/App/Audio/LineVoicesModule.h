#pragma once
// LineVoicesModule: the sound graph's line-voice node (kind LineSample).
// On each step it collects the events of its filter and answers them with
// one sustained main voice chosen for the map, one looping voice per line
// (at the line's pan, its level from how dense the line is) or short note
// sequences.
//
// Contract:
// - Step: nothing without collected events. While the world has no Pending
//   or Built link (SoundGraph::CountActiveLinks) it only clears them.
//   Otherwise it walks them by their exact kind: kTriggerKindA or
//   kTriggerKindB set the triggered flag and take the event's pan, the
//   others remember a sequence-1, sequence-2 or opening request. Then one
//   action, the first that holds: triggered -> the main voice (the flag
//   cleared after it); sequence 1; sequence 2 plus the accent sample;
//   opening -> the main voice and six notes. The events are cleared.
// - PlayMain (name or null): with none, the graph's default sample, else
//   PickLineSample. A kept main voice whose sample contains kMainStopMark
//   is stopped first. The voice plays at the trigger pan while triggered,
//   else centred, at the step time, mainLevel, pitch 1, looping for the
//   speed value / 1.5. A main voice the director reclaims is forgotten.
// - PickLineSample: the sample name of the line at (weekday mod lines),
//   its last character cut; null without lines or a clock.
// - PlaySequence (key): the graph's sequence for the key; without one the
//   main voice and, with lineVoicesWhenEmpty, the line voices. Otherwise
//   names[0] is the main voice and names[i] for i up to the line count the
//   line voice i, each a beat / stepsPerBeat later than the one before.
// - PlayLineVoices: one voice per line in world order at notePans[line
//   index mod 8] (0.5 for index -1) or the trigger pan, level voiceLevel x
//   the line's density ratio; a line whose cut name is the main sample, or
//   whose name an earlier line of the call already played, gets none.
// - Note offsets use the clock node's step length as the beat; a
//   stepsPerBeat below 1 counts as 1. Without speed values the voices do
//   not loop. Every voice goes through ModuleVoices; a null voice (sound
//   off, a name the bank lacks) is taken in stride.
// - Main thread only.

#include <array>
#include <cstdint>

#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/VoiceHandle.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameClock;

class LineVoicesModule final : public SoundModule, public VoiceOwner
{
public:
    using Pans = quarn::Array<float>;

    static constexpr std::uint64_t kTriggerKindA = 0x1;
    static constexpr std::uint64_t kTriggerKindB = 0x8000;
    static constexpr std::uint64_t kSequenceTwoKind = 0x200000000;
    static constexpr std::uint64_t kOpeningKind = 0x4000000000;
    static constexpr std::uint64_t kSequenceOneKind = 0x4000000;
    static constexpr std::int32_t kOpeningNotes = 6;
    // The stereo places of notes and voices by index mod 8: spread out from
    // the centre, alternating sides.
    static constexpr std::array<float, 8> kNotePans = {0.5f, 0.3f, 0.7f, 0.15f, 0.85f, 0.4f, 0.6f, 0.25f};

    quarn::Ref<Pans> notePans;
    std::int32_t stepsPerBeat = 1;
    float voiceLevel = 1.0f;
    bool lineVoicesWhenEmpty = false;
    float mainLevel = 1.0f;
    quarn::Ref<GameClock> clock;
    quarn::Ref<quarn::Object> mainVoice;
    quarn::Ref<quarn::String> mainSample;
    quarn::Ref<SoundGraph> graph;
    bool triggered = false;
    float triggerPan = -1.0f;

    LineVoicesModule(const EventPattern& pattern, quarn::Ref<SoundGraph> graph);

    std::int32_t GetStepsPerBeat() { return stepsPerBeat; }
    void SetStepsPerBeat(std::int32_t value) { stepsPerBeat = value; }
    float GetVoiceLevel() { return voiceLevel; }
    void SetVoiceLevel(float value) { voiceLevel = value; }
    bool GetLineVoicesWhenEmpty() { return lineVoicesWhenEmpty; }
    void SetLineVoicesWhenEmpty(bool value) { lineVoicesWhenEmpty = value; }
    float GetMainLevel() { return mainLevel; }
    void SetMainLevel(float value) { mainLevel = value; }

    void OnStep() override { Step(); }
    void Step();
    void PlayMain(quarn::Ref<quarn::String> name);
    quarn::Ref<quarn::String> PickLineSample();
    void PlaySequence(std::int32_t key);
    void PlayLineVoices();
    static quarn::Ref<quarn::String> TrimSuffix(quarn::Ref<quarn::String> text);
    void OnVoiceReleased(quarn::Ref<VoiceHandle> handle) override;

    QUARN_CLASS("Game", LineVoicesModule, SoundModule)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(VoiceOwner);
        QUARN_FIELD(notePans, FieldFlags::Private);
        QUARN_FIELD(stepsPerBeat, FieldFlags::Private);
        QUARN_FIELD(voiceLevel, FieldFlags::Private);
        QUARN_FIELD(lineVoicesWhenEmpty, FieldFlags::Private);
        QUARN_FIELD(mainLevel, FieldFlags::Private);
        QUARN_FIELD(clock, FieldFlags::Private);
        QUARN_FIELD(mainVoice, FieldFlags::Private);
        QUARN_FIELD(mainSample, FieldFlags::Private);
        QUARN_FIELD(graph, FieldFlags::Private);
        QUARN_FIELD(triggered, FieldFlags::Private);
        QUARN_FIELD(triggerPan, FieldFlags::Private);
        QUARN_METHOD(GetStepsPerBeat);
        QUARN_METHOD(SetStepsPerBeat);
        QUARN_METHOD(GetVoiceLevel);
        QUARN_METHOD(SetVoiceLevel);
        QUARN_METHOD(GetLineVoicesWhenEmpty);
        QUARN_METHOD(SetLineVoicesWhenEmpty);
        QUARN_METHOD(GetMainLevel);
        QUARN_METHOD(SetMainLevel);
        QUARN_METHOD(Step);
        QUARN_METHOD(PlayMain);
        QUARN_METHOD(PickLineSample);
        QUARN_METHOD(PlaySequence);
        QUARN_METHOD(PlayLineVoices);
        QUARN_METHOD(TrimSuffix);
    }

private:
    double NoteSpacing();
    static double LoopLength();
    quarn::Ref<quarn::Object> PlayLineName(quarn::Ref<quarn::String> name, float pan, double start, float level);
};

}  // namespace Game
