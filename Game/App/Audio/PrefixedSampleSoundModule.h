#pragma once
// PrefixedSampleSoundModule: the sound graph's queue node (kind QueueSample).
// On the steps where it is due it plays, for the oldest event that reached
// it, the sample prefix + kPrefixJoin + a name taken from the event: the
// line colour's bank name in line mode, the station shape's name otherwise,
// at a volume that follows the map; further events of the step follow one
// a step, softer each time.
//
// Contract:
// - Step: collects up to maxEvents + 1 events; with any, Play.
// - Due: stepIndex -1 means step 0 of the cycle, else that step. In line
//   mode the cycle rule replaces it: every 0 -> cycle 0 only, -1 -> every
//   cycle, else cycles that are multiples of every. The module counts the
//   cycles itself, one more each time the step index comes round again.
// - Play takes the first event. While sequencing it always plays, one more
//   in the sequence, and the sequence ends when no event is left. Otherwise
//   it plays only when due, and a sequence begins when events are left. The
//   event is dropped in every case.
// - Volume: the module's volume, in line mode divided by the passengers
//   waiting at the event's station (at least 1); times 1, or in station
//   mode 0.1 when lines are active but none serves the station, or in the
//   other modes the line's weight; halved per sequenced event (divided by
//   2 x sequenceCount); times the event's volume.
// - Voice limit, line mode only: with the settings' limit n >= 1 every
//   module's voices share one list and the oldest beyond n stops at once;
//   below 1 each module keeps two and the oldest beyond fades over 1 s.
//   Finished voices leave both lists each frame (the director's pruner).
// - Reset: sequencing, the module's voices and the shared list cleared.
// - Main thread only.

#include <cstdint>

#include "Game/Audio/Modules/SoundModule.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class PrefixedSampleSoundModule final : public SoundModule
{
public:
    using Voices = quarn::List<quarn::Ref<quarn::Object>>;

    // The fade of the oldest own voice beyond the limit, and the limit's
    // fallback when the settings give none.
    static constexpr double kLimitFade = 1.0;
    static constexpr std::int32_t kOwnVoices = 2;
    static constexpr float kUnservedFactor = 0.1f;

    quarn::Ref<quarn::String> prefix;
    std::int32_t stepIndexToPlay = -1;
    quarn::Ref<quarn::String> mode;
    std::int32_t maxEvents = 0;
    std::int32_t every = 0;
    quarn::Ref<quarn::String> lastName;
    bool sequencing = false;
    std::int32_t sequenceCount = 0;
    bool limitOn = false;
    quarn::Ref<Voices> voices;
    std::int32_t cycleCount = 0;
    std::int32_t lastStepIndex = -1;

    // Shared by every module of this kind; the settings' voice limit.
    static inline quarn::Ref<Voices> s_SharedVoices;
    static inline std::int32_t s_VoiceLimit = 0;

    PrefixedSampleSoundModule(const EventPattern& pattern, quarn::Ref<quarn::String> prefix, std::int32_t stepIndex,
                              quarn::Ref<quarn::String> mode, float volume, float jitterRange);

    void SetMaxEvents(std::int32_t value) { maxEvents = value; }
    std::int32_t GetMaxEvents() { return maxEvents; }
    void SetEvery(std::int32_t value) { every = value; }
    std::int32_t GetEvery() { return every; }
    quarn::Ref<quarn::String> GetLastName() { return lastName; }
    std::int32_t GetCycleCount() { return cycleCount; }

    void OnStep() override;
    void Reset() override;
    void Play();
    bool IsDue();
    float VolumeFor(quarn::Ref<GameEvent> event);
    void PruneVoices();
    static void PruneSharedVoices();
    static quarn::Ref<Voices> GetSharedVoices();
    static std::int32_t GetVoiceLimit() { return s_VoiceLimit; }
    static void SetVoiceLimit(std::int32_t value) { s_VoiceLimit = value; }

    QUARN_CLASS("Game", PrefixedSampleSoundModule, SoundModule)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(prefix, FieldFlags::Private);
        QUARN_FIELD(stepIndexToPlay, FieldFlags::Private);
        QUARN_FIELD(mode, FieldFlags::Private);
        QUARN_FIELD(maxEvents, FieldFlags::Private);
        QUARN_FIELD(every, FieldFlags::Private);
        QUARN_FIELD(lastName, FieldFlags::Private);
        QUARN_FIELD(sequencing, FieldFlags::Private);
        QUARN_FIELD(sequenceCount, FieldFlags::Private);
        QUARN_FIELD(limitOn, FieldFlags::Private);
        QUARN_FIELD(voices, FieldFlags::Private);
        QUARN_FIELD(cycleCount, FieldFlags::Private);
        QUARN_FIELD(lastStepIndex, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_SharedVoices, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_VoiceLimit, FieldFlags::Private);
        QUARN_METHOD(SetMaxEvents);
        QUARN_METHOD(GetMaxEvents);
        QUARN_METHOD(SetEvery);
        QUARN_METHOD(GetEvery);
        QUARN_METHOD(GetLastName);
        QUARN_METHOD(GetCycleCount);
        QUARN_METHOD(Play);
        QUARN_METHOD(IsDue);
        QUARN_METHOD(VolumeFor);
        QUARN_METHOD(PruneVoices);
        QUARN_METHOD(PruneSharedVoices);
        QUARN_METHOD(GetVoiceLimit);
        QUARN_METHOD(SetVoiceLimit);
    }

private:
    bool ModeIs(const char* text) const;
    quarn::Ref<quarn::String> NameFor(const quarn::Ref<GameEvent>& event);
    void Limit(quarn::Ref<quarn::Object> voice);
};

}  // namespace Game
