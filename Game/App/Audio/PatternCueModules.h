#pragma once
// The soundtrack's menu-page panner, its generative rhythm voice and its
// cue voice.
//
// MenuSoundView: what the panner needs of the main menu (which implements
// it): a page slot's point in map coordinates (the page's position plus the
// point rotated by minus the page's rotation, times its x scale), that
// point's place across the preview's screen (0 left to 1 right, clamped),
// and its audibility in the preview world (WorldController's rule with the
// near radius and far range).
//
// PagePanner: a two-channel gain stage (DynamicPanGains, the output its
// notes play through) that sounds from a fixed point on one menu page.
// Update (menu or null): without a menu both gains are 1; else channel 0 is
// (1 - pan) x level and channel 1 pan x level.
//
// Soundtrack::PatternModule (kind EffectSample; the toolkit's sequencer of
// the same name is Game::Toolkit::PatternModule, another class): on the
// steps of its period it plays one note through its panner, cycling through
// a random pattern of name parts, levels and loop lengths drawn at Reset.
// - Reset: pattern lengths 1 to 5 each (the engine's random source), names
//   from kPatternParts and kPatternSets by chance (the game's shared
//   source), the class's period table chosen once for the run, a period
//   from it and a phase by the period's divisors.
// - Step: nothing once stopped. The panner follows the menu (the owner of
//   the line weights the module plays for, else its context); at most
//   kMaxNotes notes sound (the oldest fades over kNoteFade); the step is a
//   note step when (steps since Reset - phase) is a multiple of the period.
//   A period of 0 or less plays nothing. The note: kPatternPrefix + name
//   part + kPatternSeparator + the module's sample name, the step time,
//   volume x the level, the jittered pitch, looping for the loop length
//   (0: once).
// - SetListening: a button activation tagged kStopTag stops it until Reset.
//
// CueModule (kind NamedListener): one sample each step; in the series mode
// (kCueSeriesMode) a series of up to 13 notes at 1, 1/2 ... 1/13 of the
// volume, started by a tagged button (kSeriesTag) and silenced by panels
// opening and closing and by the pause state (ApplyState). It starts
// silenced.
// Main thread only.

#include <array>
#include <cstdint>

#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Audio/Toolkit/PanGains.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class MenuSoundView
{
public:
    virtual OmbraEngine::Vector2 GetPagePoint(std::int32_t slot, float x, float y) = 0;
    virtual float GetScreenPan(OmbraEngine::Vector2 point) = 0;
    virtual float GetAudibility(OmbraEngine::Vector2 point, float nearRadius, float farRange) = 0;

    QUARN_INTERFACE("Game", MenuSoundView)
    {
        QUARN_METHOD(GetPagePoint);
        QUARN_METHOD(GetScreenPan);
        QUARN_METHOD(GetAudibility);
    }

protected:
    ~MenuSoundView() = default;
};

class PagePanner final : public quarn::Object
{
public:
    quarn::Ref<DynamicPanGains> gains;
    std::int32_t pageIndex = 0;
    float pointX = 0.0f;
    float pointY = 0.0f;
    float nearRadius = 0.0f;
    float farRange = -1.0f;

    PagePanner(std::int32_t pageIndex, float x, float y, float nearRadius, float farRange);

    void Update(quarn::Ref<quarn::Object> menu);
    void SetChannelGain(std::int32_t channel, float gain) { gains->SetGain(channel, gain); }
    quarn::Ref<DynamicPanGains> GetOutput() { return gains; }

    QUARN_CLASS("Game", PagePanner, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(gains, FieldFlags::Private);
        QUARN_FIELD(pageIndex, FieldFlags::Private);
        QUARN_FIELD(pointX, FieldFlags::Private);
        QUARN_FIELD(pointY, FieldFlags::Private);
        QUARN_FIELD(nearRadius, FieldFlags::Private);
        QUARN_FIELD(farRange, FieldFlags::Private);
        QUARN_METHOD(Update);
        QUARN_METHOD(SetChannelGain);
        QUARN_METHOD(GetOutput);
    }
};

namespace Soundtrack
{

class PatternModule final : public SoundModule
{
public:
    using Names = quarn::Array<quarn::Ref<quarn::String>>;
    using Floats = quarn::Array<float>;
    using Ints = quarn::Array<std::int32_t>;

    static constexpr std::int32_t kMaxNotes = 6;
    static constexpr double kNoteFade = 1.0;
    static constexpr std::int32_t kInitialPeriod = 12;
    static constexpr std::int32_t kStopTag = 0x20000;
    static constexpr std::int32_t kActivated = 16;
    // The period tables, the shared values a first table is made of, and
    // the phases of periods that 12, 3 and 4 divide.
    static constexpr std::array<std::int32_t, 5> kPeriodsA = {3, 6, 12, 24, 48};
    static constexpr std::array<std::int32_t, 5> kPeriodsB = {4, 8, 16, 32, 12};
    static constexpr std::array<std::int32_t, 6> kPeriodsC = {2, 3, 4, 6, 8, 12};
    static constexpr std::array<std::int32_t, 10> kPeriodsD = {1, 2, 3, 4, 6, 8, 12, 16, 24, 48};
    static constexpr std::array<std::int32_t, 5> kSharedValues = {12, 24, 6, 48, 3};
    static constexpr std::array<std::int32_t, 6> kPhasesOf12 = {0, 2, 4, 6, 8, 10};
    static constexpr std::array<std::int32_t, 4> kPhasesOf3 = {0, 1, 2, 3};
    static constexpr std::array<std::int32_t, 3> kPhasesOf4 = {0, 4, 8};

    quarn::Ref<Names> sampleSets;
    bool stopped = false;
    quarn::Ref<quarn::List<std::int32_t>> listenerIds;
    quarn::Ref<PagePanner> panner;
    std::int32_t sampleIndex = 0;
    quarn::Ref<Names> patternNames;
    quarn::Ref<Floats> patternLevels;
    quarn::Ref<Floats> patternLoops;
    std::int32_t noteCount = 0;
    std::int32_t phase = 0;
    std::int32_t period = kInitialPeriod;
    std::int32_t stepCounter = 0;
    quarn::Ref<quarn::List<quarn::Ref<quarn::Object>>> notes;

    // The period table every module takes from the first Reset on, and the
    // shared value of the latest Reset.
    static inline quarn::Ref<Ints> s_PeriodTable;
    static inline std::int32_t s_SharedValue = 0;

    PatternModule(const EventPattern& pattern, quarn::Ref<PagePanner> panner, std::int32_t sampleIndex, float level);

    void OnStep() override { Step(); }
    void Step();
    void Reset() override;
    bool IsDue();
    void UpdatePanner();
    void SetListening(bool on) override;
    void Stop(quarn::Ref<GameEvent> event);
    void SetPeriod(std::int32_t value, std::int32_t phaseValue)
    {
        period = value;
        phase = phaseValue;
    }

    QUARN_CLASS("Game.Soundtrack", PatternModule, SoundModule)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(sampleSets, FieldFlags::Private);
        QUARN_FIELD(stopped, FieldFlags::Private);
        QUARN_FIELD(listenerIds, FieldFlags::Private);
        QUARN_FIELD(panner, FieldFlags::Private);
        QUARN_FIELD(sampleIndex, FieldFlags::Private);
        QUARN_FIELD(patternNames, FieldFlags::Private);
        QUARN_FIELD(patternLevels, FieldFlags::Private);
        QUARN_FIELD(patternLoops, FieldFlags::Private);
        QUARN_FIELD(noteCount, FieldFlags::Private);
        QUARN_FIELD(phase, FieldFlags::Private);
        QUARN_FIELD(period, FieldFlags::Private);
        QUARN_FIELD(stepCounter, FieldFlags::Private);
        QUARN_FIELD(notes, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_PeriodTable, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_SharedValue, FieldFlags::Private);
        QUARN_METHOD(Step);
        QUARN_METHOD(IsDue);
        QUARN_METHOD(UpdatePanner);
        QUARN_METHOD(Stop);
        QUARN_METHOD(SetPeriod);
    }

private:
    void LimitNotes();
};

}  // namespace Soundtrack

class CueModule final : public SoundModule
{
public:
    using Names = quarn::Array<quarn::Ref<quarn::String>>;

    static constexpr std::int32_t kSeriesLength = 13;
    static constexpr std::int32_t kSeriesTag = 48;
    static constexpr std::int32_t kActivated = 16;
    static constexpr std::int32_t kPanelOpened = 1024;
    static constexpr std::int32_t kPanelClosed = 2048;
    static constexpr std::uint64_t kPauseKind = 0x40000000;

    quarn::Ref<quarn::String> mode;
    bool stopRequest = false;
    std::int32_t seriesCount = 0;
    bool silenced = true;
    quarn::Ref<quarn::List<std::int32_t>> listenerIds;

    CueModule(const EventPattern& pattern, quarn::Ref<Names> samples, quarn::Ref<quarn::String> mode, float level);

    quarn::Ref<Names> GetSamples() { return quarn::Cast<Names>(parameter); }
    bool IsSeries();
    void OnStep() override { Step(); }
    void Step();
    void SetListening(bool on) override;
    void SilenceAndReset()
    {
        silenced = true;
        seriesCount = 0;
    }
    void StartSeries()
    {
        seriesCount = 0;
        silenced = false;
    }
    void Silence()
    {
        silenced = true;
        stopRequest = false;
    }
    void RequestStop() { stopRequest = true; }
    void ApplyState();

    QUARN_CLASS("Game", CueModule, SoundModule)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(mode, FieldFlags::Private);
        QUARN_FIELD(stopRequest, FieldFlags::Private);
        QUARN_FIELD(seriesCount, FieldFlags::Private);
        QUARN_FIELD(silenced, FieldFlags::Private);
        QUARN_FIELD(listenerIds, FieldFlags::Private);
        QUARN_METHOD(IsSeries);
        QUARN_METHOD(Step);
        QUARN_METHOD(SilenceAndReset);
        QUARN_METHOD(StartSeries);
        QUARN_METHOD(Silence);
        QUARN_METHOD(RequestStop);
        QUARN_METHOD(ApplyState);
    }
};

}  // namespace Game
