#pragma once
// IntervalSampleModule: once an event of its filter has arrived, it plays the
// first sample of its list (centre, at the step's time, its level) on every
// step whose number is a multiple of the interval. The interval comes from
// normalIntervals while the music runs at the normal speed, else from
// otherIntervals, at the index the shared section counter gives (modulo the
// table's length). An interval of 0 lets only step 0 through; an armed
// module stays armed until Reset. It is silent while the game is paused
// (the pause event's flag) and, in the wait mode, until `threshold` count
// events have been seen since the last Reset. A module without samples plays
// nothing.
//
// SetListening (the trigger's activation) registers the pause and count
// listeners; switching it off removes them (a second switch-off removes
// nothing). Main thread only.

#include <cstdint>

#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Audio/SoundDirector.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class IntervalSampleModule final : public SoundModule
{
public:
    using Names = quarn::Array<quarn::Ref<quarn::String>>;
    using Intervals = quarn::Array<std::int32_t>;

    static constexpr std::uint64_t kPauseKind = std::uint64_t(1) << 30;
    static constexpr std::uint64_t kCountKind = std::uint64_t(1) << 33;
    static constexpr std::int32_t kDefaultInterval = 12;

    std::int32_t countedEvents = 0;
    quarn::Ref<quarn::List<std::int32_t>> listenerIds;
    bool paused = false;
    quarn::Ref<quarn::String> mode;
    std::int32_t threshold = 0;
    quarn::Ref<Intervals> normalIntervals;
    quarn::Ref<Intervals> otherIntervals;

    // Advanced by the section module when its graph moves to the next
    // section; never reset here.
    static inline std::int32_t sectionCounter = 0;

    IntervalSampleModule(const EventPattern& pattern, quarn::Ref<Names> samples, float level);

    quarn::Ref<quarn::String> GetMode() { return mode; }
    void SetMode(quarn::Ref<quarn::String> value) { mode = value; }
    std::int32_t GetThreshold() { return threshold; }
    void SetThreshold(std::int32_t value) { threshold = value; }
    quarn::Ref<Intervals> GetNormalIntervals() { return normalIntervals; }
    void SetNormalIntervals(quarn::Ref<Intervals> value) { normalIntervals = value; }
    quarn::Ref<Intervals> GetOtherIntervals() { return otherIntervals; }
    void SetOtherIntervals(quarn::Ref<Intervals> value) { otherIntervals = value; }
    quarn::Ref<Names> GetSamples() { return quarn::Cast<Names>(parameter); }

    void Reset() override;
    void OnStep() override;
    void Play();
    void SetListening(bool listening) override;
    void OnPauseEvent(quarn::Ref<GameEvent> event);
    void OnCountEvent(quarn::Ref<GameEvent> event);

    static quarn::Ref<Intervals> DefaultIntervals();

    QUARN_CLASS("Game", IntervalSampleModule, SoundModule)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(countedEvents, FieldFlags::Private);
        QUARN_FIELD(listenerIds, FieldFlags::Private);
        QUARN_FIELD(paused, FieldFlags::Private);
        QUARN_FIELD(mode, FieldFlags::Private);
        QUARN_FIELD(threshold, FieldFlags::Private);
        QUARN_FIELD(normalIntervals, FieldFlags::Private);
        QUARN_FIELD(otherIntervals, FieldFlags::Private);
        QUARN_STATIC_FIELD(sectionCounter);
        QUARN_METHOD(GetMode);
        QUARN_METHOD(SetMode);
        QUARN_METHOD(GetThreshold);
        QUARN_METHOD(SetThreshold);
        QUARN_METHOD(GetNormalIntervals);
        QUARN_METHOD(SetNormalIntervals);
        QUARN_METHOD(GetOtherIntervals);
        QUARN_METHOD(SetOtherIntervals);
        QUARN_METHOD(Reset, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnStep, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Play);
        QUARN_METHOD(SetListening, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnPauseEvent);
        QUARN_METHOD(OnCountEvent);
    }
};

}  // namespace Game
