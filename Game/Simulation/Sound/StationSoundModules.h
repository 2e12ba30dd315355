#pragma once
// The sound graph's two station nodes.
//
// LineColourSoundModule (kind NamedVoice): plays the sample of the colour of
// the line an event concerns, at most two such voices sounding across all
// instances.
// - Step: collects up to maxEvents (0: all). The first event gives the
//   colour: with baseName kHudBaseName its subject must be a HUD line
//   button (g_LineButtonSlotQuery) and the colour is the button's slot,
//   anything else clears the events and stops; otherwise the event's line
//   index (-1 without a line). A colour other than -1: when the shared list
//   holds more than one voice the oldest fades over kFade and leaves it;
//   kLineSamplePrefix + the colour's bank name plays at the event's pan,
//   the step time, `level`, pitch 1, no loop, and a voice joins the list.
//   The events are cleared.
// - PruneVoices drops finished voices from the shared list (each frame,
//   through the director); ClearVoices empties it without stopping them.
//
// OverflowAlarmModule (kind StationSample): an alarm loop that ramps up step
// by step while stations overflow and down when they recover.
// - It keeps the stations of its events by id (a removed station is looked
//   up and dropped, never kept alive) with the pan of their latest event.
// - Step: the new events' stations join the kept ones. Disabled (paused,
//   game over) or in game mode 1: nothing more. With stations kept, those
//   that no longer overflow leave; rising = some are left, falling = none,
//   active. Without stations and not active: it plays only once started.
//   Then on the start step (startBeat) it starts and plays; on other steps
//   it plays once started.
// - Play: on step 0 of a cycle both sequences restart; the intensity falls
//   by one when falling, rises by one (to maxIntensity) when rising, else
//   is maxIntensity; the next sample in sampleOrder plays at the last pan,
//   the step time, gain x intensity / maxIntensity, pitch 1; at intensity 0
//   the episode ends (its last note at level 0), at maxIntensity rising
//   stops. A maxIntensity below 1 counts as 1; without samples nothing
//   plays.
// - SetListening: the game-over listener (OnGameOver: disabled) and the
//   pause listener (OnPause: disabled = the event's paused flag); off
//   removes both. Reset: started, startBeat, disabled, active, intensity,
//   gainPos and the kept events and stations back to their start.
// Main thread only.

#include <cstdint>

#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Simulation/Sound/StationAudioData.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LineColourSoundModule final : public SoundModule
{
public:
    using Voices = quarn::List<quarn::Ref<quarn::Object>>;

    static constexpr double kFade = 0.25;

    float level = 0.0f;
    std::int32_t maxEvents = 0;
    quarn::Ref<quarn::String> baseName;

    static inline quarn::Ref<Voices> s_Voices;

    explicit LineColourSoundModule(const EventPattern& pattern);

    void SetLevel(float value) { level = value; }
    float GetLevel() { return level; }
    void SetBaseName(quarn::Ref<quarn::String> value) { baseName = value; }
    quarn::Ref<quarn::String> GetBaseName() { return baseName; }
    void SetMaxEvents(std::int32_t value) { maxEvents = value; }

    void OnStep() override { Step(); }
    void Step();
    static void PruneVoices();
    static void ClearVoices();
    static quarn::Ref<Voices> GetVoices();

    QUARN_CLASS("Game", LineColourSoundModule, SoundModule)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(level, FieldFlags::Private);
        QUARN_FIELD(maxEvents, FieldFlags::Private);
        QUARN_FIELD(baseName, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_Voices, FieldFlags::Private);
        QUARN_METHOD(SetLevel);
        QUARN_METHOD(GetLevel);
        QUARN_METHOD(SetBaseName);
        QUARN_METHOD(GetBaseName);
        QUARN_METHOD(SetMaxEvents);
        QUARN_METHOD(Step);
        QUARN_METHOD(PruneVoices);
        QUARN_METHOD(ClearVoices);
    }
};

class OverflowAlarmModule final : public SoundModule
{
public:
    using Names = quarn::Array<quarn::Ref<quarn::String>>;
    using Gains = quarn::Array<float>;
    using Order = quarn::Array<std::int32_t>;

    static constexpr std::uint64_t kGameOverKind = 0x4000000;
    static constexpr std::uint64_t kPauseKind = 0x40000000;

    // How much a station overflows; Station::GetOverflowAmount unless a
    // test puts another in.
    using OverflowQuery = std::int32_t (*)(quarn::Ref<Station> station);
    static inline OverflowQuery s_OverflowQuery = nullptr;

    quarn::Ref<Names> sampleNames;
    quarn::Ref<Gains> gains;
    std::int32_t maxIntensity = 0;
    std::int32_t intensity = 0;
    quarn::Ref<Order> sampleOrder;
    std::int32_t orderPos = 0;
    std::int32_t gainPos = 0;
    float gainFactor = 0.0f;
    float pan = 0.5f;
    std::int32_t startBeat = 0;
    bool active = false;
    bool started = false;
    bool rising = false;
    bool falling = false;
    bool disabled = false;
    quarn::Ref<quarn::List<std::int32_t>> listenerIds;
    // The overflowing stations by id, and the pan of each one's latest event.
    quarn::Ref<quarn::List<std::int32_t>> stationIds;
    quarn::Ref<quarn::List<float>> stationPans;

    OverflowAlarmModule(const EventPattern& pattern, quarn::Ref<Names> sampleNames);

    void SetMaxIntensity(std::int32_t value) { maxIntensity = value; }
    std::int32_t GetMaxIntensity() { return maxIntensity; }
    void SetGains(quarn::Ref<Gains> value) { gains = value; }
    std::int32_t GetIntensity() { return intensity; }
    bool IsDisabled() { return disabled; }

    void OnStep() override { Step(); }
    void Step();
    void Play();
    void Reset() override;
    void SetListening(bool on) override;
    void OnPause(quarn::Ref<GameEvent> event);
    void OnGameOver(quarn::Ref<GameEvent> event);

    QUARN_CLASS("Game", OverflowAlarmModule, SoundModule)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(sampleNames, FieldFlags::Private);
        QUARN_FIELD(gains, FieldFlags::Private);
        QUARN_FIELD(maxIntensity, FieldFlags::Private);
        QUARN_FIELD(intensity, FieldFlags::Private);
        QUARN_FIELD(sampleOrder, FieldFlags::Private);
        QUARN_FIELD(orderPos, FieldFlags::Private);
        QUARN_FIELD(gainPos, FieldFlags::Private);
        QUARN_FIELD(gainFactor, FieldFlags::Private);
        QUARN_FIELD(pan, FieldFlags::Private);
        QUARN_FIELD(startBeat, FieldFlags::Private);
        QUARN_FIELD(active, FieldFlags::Private);
        QUARN_FIELD(started, FieldFlags::Private);
        QUARN_FIELD(rising, FieldFlags::Private);
        QUARN_FIELD(falling, FieldFlags::Private);
        QUARN_FIELD(disabled, FieldFlags::Private);
        QUARN_FIELD(listenerIds, FieldFlags::Private);
        QUARN_FIELD(stationIds, FieldFlags::Private);
        QUARN_FIELD(stationPans, FieldFlags::Private);
        QUARN_METHOD(SetMaxIntensity);
        QUARN_METHOD(GetMaxIntensity);
        QUARN_METHOD(SetGains);
        QUARN_METHOD(GetIntensity);
        QUARN_METHOD(IsDisabled);
        QUARN_METHOD(Step);
        QUARN_METHOD(Play);
        QUARN_METHOD(OnPause);
        QUARN_METHOD(OnGameOver);
    }

private:
    void KeepStations();
    std::int32_t OverflowOf(const quarn::Ref<Station>& station);
};

}  // namespace Game
