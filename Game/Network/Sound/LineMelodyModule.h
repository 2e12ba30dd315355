#pragma once
// LineMelodyModule: one line's melody. On the steps of its clock it plays a
// repeating rhythm whose period follows the line's number of live links,
// each note on the next station of the line (walking its stops), named by
// the station's shape and the instrument's note for the line's colour.
//
// Contract:
// - periodTable is the node's period list, mirrored when it has three or
//   more entries (1, 2, 3, 4 becomes 1, 2, 3, 4, 3, 2).
// - Reset: unmuted, no events, periodStart a random index of the table,
//   period 0, the one-entry rhythm (0), the phase search open, every count
//   0, and the instrument's set drawn from ScaleChoices.
// - SetListening (on) registers, in order: kRestartKind (a reset), panel
//   opening, panel closing and the line events of the module's line (the
//   newest is lineEvent, whose stops give the notes); off removes them.
// - OnPanelOpened mutes for panels 0, 1, 4 and 5, else unmutes;
//   OnPanelClosed: panel 5 nothing, 0 and 1 take the event's flag, any
//   other unmutes.
// - OnStep: collects its new events (muted: nothing more); the newest
//   becomes currentEvent and updates the line state; silent without an
//   event, without links, or on a line event of code 1; plays a note on a
//   trigger step.
// - The line state: a new live-link count n chooses the rhythm (period =
//   periodTable[(periodStart + n - 1) mod length] for n above 0), may give
//   the line's channel afresh (when it is its group's lowest and the line
//   had links before: the world's line weights count it in counter A) and
//   keeps n unless the event's code is 1; an event without links releases
//   the channel.
// - ChooseRhythmRow (period, bar): the first row whose ratio x bar
//   (truncated) is the period, -1 for none; the row's pattern is the
//   rhythm. The bar is the clock's cycle of steps.
// - Steps are counted from the reset, one a trigger of the clock.
// - Trigger steps: the phase is searched among the rhythm's entries (an
//   entry r fits step s when (s - r) mod period is 0; with period 0 the
//   first entry fits and no remainder is taken), then every step s with
//   (s - phase) mod period 0 triggers. A period of 0 is logged when the
//   rhythm is chosen (once per change of the link count).
// - A note: the line's voices capped (VoiceLimit, fadeTime), the next stop,
//   the name "<shape>_<note>" ("line_<note>" without stops; with
//   octaveChance the note's final digit one up), the stop's pan (the event's without
//   stops), the step time plus the swing (every third note for periods 8
//   and 4, else every second, inside swingRange: step length x swingAmount
//   x period), volume = the stop's loudness x the line's weight, level =
//   the jittered value, and the crowding value; the voice joins the line
//   weights' list.
// Main thread only.

#include <cstdint>

#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Network/Sound/ModuleInstrument.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LineWeights;

class LineMelodyModule final : public SoundModule
{
public:
    using IntArray = quarn::Array<std::int32_t>;
    using Rhythms = quarn::Array<quarn::Ref<IntArray>>;

    static constexpr std::int32_t kRhythmCount = 16;
    // A game restarting on the same world.
    static constexpr std::uint64_t kRestartKind = 0x8000000;
    static constexpr std::uint64_t kLineKind = 32;
    static constexpr std::int32_t kPanelOpened = 1024;
    static constexpr std::int32_t kPanelClosed = 2048;
    // The line event that keeps the melody silent.
    static constexpr std::int32_t kSilentCode = 1;
    static constexpr float kFullDensity = 0.999f;

    quarn::Ref<ModuleInstrument> instrument;
    std::int32_t stepCount = 0;
    bool muted = false;
    quarn::Ref<GameEvent> currentEvent;
    quarn::Ref<GameEvent> lineEvent;
    std::int32_t periodStart = 0;
    std::int32_t period = 0;
    quarn::Ref<IntArray> rhythm;
    bool rhythmReady = false;
    std::int32_t phase = 0;
    std::int32_t lastLinkCount = 0;
    std::int32_t barIndex = 0;
    std::int32_t stopIndex = 0;
    quarn::Ref<quarn::List<std::int32_t>> listenerIds;
    quarn::Ref<IntArray> periodTable;
    double swingAmount = 0.0;
    quarn::Ref<IntArray> swingRange;
    quarn::Ref<Rhythms> rhythms;
    double fadeTime = 0.0;
    float octaveChance = 0.0f;
    std::int32_t noteCount = 0;

    // Shared by every melody module: the most voices a line keeps, and the
    // instrument sets a reset draws from.
    static inline std::int32_t VoiceLimit = 0;
    static inline quarn::Ref<IntArray> ScaleChoices;

    LineMelodyModule(const EventPattern& pattern, quarn::Ref<SoundGraph> graph, quarn::Ref<IntArray> periods,
                     float jitter);

    void Reset() override;
    void SetListening(bool listening) override;
    void OnPanelOpened(quarn::Ref<GameEvent> event);
    void OnPanelClosed(quarn::Ref<GameEvent> event);
    void OnLineEvent(quarn::Ref<GameEvent> event);
    void OnRestart(quarn::Ref<GameEvent> event);
    void OnStep() override;

    // The rhythms in the node's order: 2, 5/3, 3/2, 4/3, 1, 3/4, 2/3, 1/2,
    // 1/3, 1/4, 2/5, 3/5, 4/5, 2/7, 3/7, 4/7 (a null entry plays on 0).
    void SetRhythms(quarn::Ref<Rhythms> patterns);
    void SetSwing(double amount, quarn::Ref<IntArray> range);
    void SetFadeTime(double seconds) { fadeTime = seconds; }
    void SetOctaveChance(float chance) { octaveChance = chance; }

    static quarn::Ref<IntArray> MirrorPeriods(quarn::Ref<IntArray> periods);
    static std::int32_t ChooseRhythmRow(std::int32_t period, std::int32_t barLength);
    // The rhythm the row uses (its index in the node's order), -1 for none.
    static std::int32_t RowPattern(std::int32_t row);

    QUARN_CLASS("Game", LineMelodyModule, SoundModule)
    {
        QUARN_FIELD(instrument);
        QUARN_FIELD(stepCount);
        QUARN_FIELD(muted);
        QUARN_FIELD(currentEvent);
        QUARN_FIELD(lineEvent);
        QUARN_FIELD(periodStart);
        QUARN_FIELD(period);
        QUARN_FIELD(rhythm);
        QUARN_FIELD(rhythmReady);
        QUARN_FIELD(phase);
        QUARN_FIELD(lastLinkCount);
        QUARN_FIELD(barIndex);
        QUARN_FIELD(stopIndex);
        QUARN_FIELD(listenerIds);
        QUARN_FIELD(periodTable);
        QUARN_FIELD(swingAmount);
        QUARN_FIELD(swingRange);
        QUARN_FIELD(rhythms);
        QUARN_FIELD(fadeTime);
        QUARN_FIELD(octaveChance);
        QUARN_FIELD(noteCount);
        QUARN_STATIC_FIELD(VoiceLimit);
        QUARN_STATIC_FIELD(ScaleChoices);
        QUARN_METHOD(Reset, quarn::MethodFlags::Virtual);
        QUARN_METHOD(SetListening, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnPanelOpened);
        QUARN_METHOD(OnPanelClosed);
        QUARN_METHOD(OnLineEvent);
        QUARN_METHOD(OnRestart);
        QUARN_METHOD(OnStep, quarn::MethodFlags::Virtual);
        QUARN_METHOD(SetRhythms);
        QUARN_METHOD(SetSwing);
        QUARN_METHOD(SetFadeTime);
        QUARN_METHOD(SetOctaveChance);
        QUARN_METHOD(MirrorPeriods);
        QUARN_METHOD(ChooseRhythmRow);
        QUARN_METHOD(RowPattern);
    }

private:
    std::int32_t Channel();
    void UpdateLineState();
    void ChooseRhythm(std::int32_t liveLinks);
    bool IsTriggerStep(std::int32_t step);
    void PlayNote();
    LineWeights* Weights();
};

// The shape's name as the map data writes it ("none" for 0 or no shape).
const char* ShapeMemberName(std::int32_t shape);

}  // namespace Game
