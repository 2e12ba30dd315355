/*
 * Plays two kinds of soundtrack voice, a random rhythm panned to a point on a menu page and a
 * one-sample cue, and hooks both into the module factory. While the program's statics are set up,
 * the two row functions at the end are registered; a row later reads a graph node's parameters,
 * builds the module and attaches it to the graph. From then on a module is driven by its steps,
 * while event handlers only set flags and counters that the next step reads. The rhythm voice
 * needs a Reset before it can play, since its patterns are drawn there. Its period table is
 * static, so all rhythm modules share one choice.
 */
#include "Game/App/Audio/PatternCueModules.h"

#include <algorithm>
#include <string>

#include "Game/Audio/Modules/ChordModule.h"
#include "Game/Audio/Modules/ModuleFactoryRows.h"
#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Foundation/RandomSource.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;
namespace music = SoundNames::Music;

// ---- PagePanner --------------------------------------------------------------

PagePanner::PagePanner(std::int32_t pageIndex, float x, float y, float nearRadius, float farRange)
    : gains(quarn::New<DynamicPanGains>(nullptr, false)), pageIndex(pageIndex), pointX(x), pointY(y),
      nearRadius(nearRadius), farRange(farRange)
{
}

void PagePanner::Update(Ref<quarn::Object> menu)
{
    MenuSoundView* view = quarn::AsInterface<MenuSoundView>(menu);
    if (!view)
    {
        SetChannelGain(0, 1.0f);
        SetChannelGain(1, 1.0f);
        return;
    }
    // The same page point feeds both calls, so place and loudness agree. The clamp keeps both
    // gains from going negative, and together they add up to the level: pan 0.25 at level 0.8
    // gives 0.6 on channel 0 and 0.2 on channel 1.
    const OmbraEngine::Vector2 point = view->GetPagePoint(pageIndex, pointX, pointY);
    const float pan = std::clamp(view->GetScreenPan(point), 0.0f, 1.0f);
    const float level = view->GetAudibility(point, nearRadius, farRange);
    SetChannelGain(0, (1.0f - pan) * level);
    SetChannelGain(1, pan * level);
}

namespace Soundtrack
{

namespace
{

// A chance of the game's shared source: never at 0 or below, always at 1
// or above.
bool Chance(float p)
{
    // No number is drawn at the two ends, so such a call leaves the shared random sequence where
    // it was.
    if (p <= 0.0f)
        return false;
    if (p >= 1.0f)
        return true;
    return static_cast<float>(RandomSource::NextDouble()) < p;
}

// Copies a constant table into a newly made array, the form s_PeriodTable holds.
template <std::size_t N>
Ref<quarn::Array<std::int32_t>> TableOf(const std::array<std::int32_t, N>& values)
{
    auto table = quarn::Array<std::int32_t>::New(static_cast<std::int32_t>(N));
    for (std::size_t i = 0; i < N; ++i)
        (*table)[static_cast<std::int32_t>(i)] = values[i];
    return table;
}

template <std::size_t N>
std::int32_t PickFrom(const std::array<std::int32_t, N>& values)
{
    return values[static_cast<std::size_t>(RandomSource::NextIndex(static_cast<std::int32_t>(N)))];
}

// The engine's random source: a length of 1 to 5, and a float in
// [low, high).
float EngineRange(float low, float high)
{
    return low + (high - low) * OmbraEngine::Random::get_value();
}

// The cast cuts off the fraction, so each length from 1 to 5 covers an equal part of the range: a
// draw of 0.5 gives 3.5 and so 3. The clamp holds the result at 5 should the draw reach 6.0. A
// length is never 0, which the remainders taken in Step rely on.
std::int32_t PatternLength()
{
    return std::clamp(static_cast<std::int32_t>(EngineRange(1.0f, 6.0f)), 1, 5);
}

}  // namespace

// The three pattern arrays stay null here and are filled by Reset; until then Step counts steps
// but plays nothing.
PatternModule::PatternModule(const EventPattern& pattern, Ref<PagePanner> panner, std::int32_t sampleIndex, float level)
    : SoundModule(pattern), sampleSets(Names::New(static_cast<std::int32_t>(music::kPatternSets.size()))),
      listenerIds(quarn::New<quarn::List<std::int32_t>>()), panner(panner), sampleIndex(sampleIndex),
      notes(quarn::New<quarn::List<Ref<quarn::Object>>>())
{
    for (std::size_t i = 0; i < music::kPatternSets.size(); ++i)
        (*sampleSets)[static_cast<std::int32_t>(i)] = quarn::Str(music::kPatternSets[i]);
    volume = level;
}

// Draws a new rhythm and lifts a stop. The notes list is left alone, so notes still sounding from
// before go on counting towards the limit.
void PatternModule::Reset()
{
    stopped = false;
    noteCount = 0;
    stepCounter = 0;
    s_SharedValue = PickFrom(kSharedValues);
    const std::int32_t levels = PatternLength();
    patternLevels = Floats::New(levels);
    for (float& value : *patternLevels)
        value = EngineRange(0.33f, 1.0f);
    const std::int32_t names = PatternLength();
    patternNames = Names::New(names);
    for (std::int32_t i = 0; i < names; ++i)
    {
        // Later draws overwrite earlier ones, so the last one that succeeds wins. The shares come
        // to about 50% for part 0 (0.7 x 0.8 x 0.9), 22% for part 1, 18% for part 2 and 10% for a
        // name from sampleSets.
        Ref<quarn::String> name = quarn::Str(music::kPatternParts[0]);
        if (Chance(0.3f))
            name = quarn::Str(music::kPatternParts[1]);
        if (Chance(0.2f))
            name = quarn::Str(music::kPatternParts[2]);
        if (Chance(0.1f))
            name = (*sampleSets)[RandomSource::NextIndex(sampleSets->Length())];
        (*patternNames)[i] = name;
    }
    const std::int32_t loops = PatternLength();
    patternLoops = Floats::New(loops);
    for (float& value : *patternLoops)
    {
        // The length is drawn before the coin toss, so the engine's source advances once per entry
        // even when the entry becomes 0.
        const float length = EngineRange(0.0f, 1.0f);
        value = RandomSource::NextIndex(2) == 0 ? 0.0f : length;
    }
    // Only the first Reset of any module gets in here; later ones reuse the table, which keeps the
    // modules on related periods. The one-entry table survives with a chance of 36% (0.4 x 0.9),
    // tables A, B and C have 18% each, and D replaces whatever was chosen in 10%.
    if (!s_PeriodTable)
    {
        s_PeriodTable = Ints::New(1);
        (*s_PeriodTable)[0] = s_SharedValue;
        if (Chance(0.6f))
        {
            switch (RandomSource::NextIndex(3))
            {
            case 0: s_PeriodTable = TableOf(kPeriodsA); break;
            case 1: s_PeriodTable = TableOf(kPeriodsB); break;
            default: s_PeriodTable = TableOf(kPeriodsC); break;
            }
        }
        if (Chance(0.1f))
            s_PeriodTable = TableOf(kPeriodsD);
    }
    period = (*s_PeriodTable)[RandomSource::NextIndex(s_PeriodTable->Length())];
    // Multiples of 12 must be tested first, because 3 and 4 divide them too. Period 24 takes a
    // phase from kPhasesOf12, 6 from kPhasesOf3, 8 from kPhasesOf4, and 1 or 2 get phase 0.
    if (period % 12 == 0)
        phase = PickFrom(kPhasesOf12);
    else if (period % 3 == 0)
        phase = PickFrom(kPhasesOf3);
    else if (period % 4 == 0)
        phase = PickFrom(kPhasesOf4);
    else
        phase = 0;
}

bool PatternModule::IsDue()
{
    // A period of 0 or less has no note steps (and nothing to divide by).
    if (period <= 0)
        return false;
    // Before the phase is reached the difference is negative, but its remainder is still 0 exactly
    // on multiples of the period. Period 12 with phase 4 is due on steps 4, 16 and 28; period 3
    // with phase 3 is already due on step 0.
    return (stepCounter - phase) % period == 0;
}

void PatternModule::UpdatePanner()
{
    if (!panner)
        return;
    // A world's music plays for the object that made it: the menu, for the
    // menu's preview.
    MusicContext* music = GetMusicContext();
    panner->Update(music ? music->GetOwner() : context);
}

// Finished notes are dropped first, so only sounding ones count. Removing a single note is enough,
// since a step adds at most one. The removed note may still be fading, but no longer counts.
void PatternModule::LimitNotes()
{
    Ref<ModuleVoices> voices = ModuleVoices::Get();
    voices->DropFinished(notes);
    if (notes->Count() >= kMaxNotes)
    {
        voices->FadeOut((*notes)[0], kNoteFade);
        notes->RemoveAt(0);
    }
}

void PatternModule::Step()
{
    if (stopped)
        return;
    // The panner and the limit are served on every step, not just on note steps, so notes already
    // sounding keep following the menu.
    UpdatePanner();
    LimitNotes();
    // The test comes before the increment, so the first step after Reset is step 0.
    const bool due = IsDue();
    ++stepCounter;
    if (!due || !patternNames || !patternLevels || !patternLoops)
        return;
    // One counter runs through three patterns of separate lengths, so the combination repeats only
    // after their least common multiple: lengths 3, 4 and 5 give 60 notes.
    const std::int32_t i = noteCount;
    Ref<quarn::String> bankName = GetSampleName(sampleIndex, 0);
    Ref<quarn::String> part = (*patternNames)[i % patternNames->Length()];
    Ref<quarn::String> name =
        bankName ? quarn::Str(std::string(music::kPatternPrefix) + (part ? part->ToUtf8() : std::string()) +
                              music::kPatternSeparator + bankName->ToUtf8())
                 : nullptr;
    Ref<quarn::Object> output = panner ? Ref<quarn::Object>(panner->GetOutput()) : nullptr;
    Ref<quarn::Object> note = ModuleVoices::Get()->PlayOnOutput(
        name, output, stepTime, volume * (*patternLevels)[i % patternLevels->Length()], GetJitteredValue(),
        static_cast<double>((*patternLoops)[i % patternLoops->Length()]));
    if (note)
        notes->Add(note);
    // Counts even when no note came back, so a failed note still uses up its place in the
    // patterns.
    ++noteCount;
}

// Old listeners are removed first, so turning listening on twice does not register the handler
// twice.
void PatternModule::SetListening(bool on)
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    for (std::int32_t id : *listenerIds)
        director->RemoveEventListener(id);
    listenerIds->Clear();
    if (!on)
        return;
    EventPattern stop;
    stop.InitKind(kActivated, kStopTag, -1);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &PatternModule::Stop), stop));
}

void PatternModule::Stop(Ref<GameEvent>)
{
    stopped = true;
}

}  // namespace Soundtrack

// ---- CueModule ---------------------------------------------------------------

CueModule::CueModule(const EventPattern& pattern, Ref<Names> samples, Ref<quarn::String> mode, float level)
    : SoundModule(pattern, samples, level), mode(mode), listenerIds(quarn::New<quarn::List<std::int32_t>>())
{
}

bool CueModule::IsSeries()
{
    return mode && mode->ToUtf8() == music::kCueSeriesMode;
}

void CueModule::Step()
{
    float level = volume;
    if (IsSeries())
    {
        // A step taken while silenced clears the count, so the next series starts at full volume.
        // If the silence is lifted before any step falls in it, the series goes on from the count
        // it had.
        if (silenced)
        {
            seriesCount = 0;
            return;
        }
        // Reached on the step after the thirteenth note, which itself plays nothing.
        if (seriesCount == kSeriesLength)
        {
            silenced = true;
            return;
        }
        // Incrementing before dividing makes the first divisor 1, so there is no division by zero.
        // With volume 0.9 the third note plays at 0.3.
        ++seriesCount;
        level = volume / static_cast<float>(seriesCount);
    }
    Ref<Names> samples = GetSamples();
    if (!samples || samples->Length() == 0)
        return;
    ModuleVoices::Get()->PlayNamed(player, (*samples)[0], 0.5f, stepTime, level, 1.0f, 0.0);
}

// Runs on pause events. A pending stop request is used up first and ends the call, so the event
// after a panel closes silences the cue whatever the pause state is. Otherwise the flag follows
// the pause state, and without a world or game it is cleared, so a series can also start sounding
// here without the button.
void CueModule::ApplyState()
{
    if (stopRequest)
    {
        stopRequest = false;
        silenced = true;
        return;
    }
    Ref<TimeScale> speed = SoundDirector::GetInstance()->GetTimeScale();
    if (speed == TimeScale::get_NormalPaused() || speed == TimeScale::get_FastPaused())
    {
        silenced = true;
        return;
    }
    Ref<WorldController> world = GetWorld();
    Ref<quarn::Object> game = world ? world->GetGame() : nullptr;
    silenced = game && g_GameControllerHooks.IsGamePaused(game);
}

namespace
{

// Wraps a flag method that takes no event in a plain function whose address the listen helper
// below can accept.
template <void (CueModule::*Flag)()>
void CueFlag(CueModule* module, Ref<GameEvent>)
{
    (module->*Flag)();
}

}  // namespace

void CueModule::SetListening(bool on)
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    for (std::int32_t id : *listenerIds)
        director->RemoveEventListener(id);
    listenerIds->Clear();
    // The mode is tested after the old listeners are removed, so a cue outside the series mode
    // ends up with none.
    if (!on || !IsSeries())
        return;
    auto listen = [&](const EventPattern& pattern, void (*flag)(CueModule*, Ref<GameEvent>)) {
        CueModule* self = this;
        listenerIds->Add(director->AddEventListener(
            quarn::MakeTargetedDelegate<GameEventCallback>(Ref<quarn::Object>(this),
                                                           [self, flag](Ref<GameEvent> event) { flag(self, event); }),
            pattern));
    };
    EventPattern button;
    button.InitKind(kActivated, kSeriesTag, -1);
    listen(button, &CueFlag<&CueModule::StartSeries>);
    EventPattern opened;
    opened.InitKind(kPanelOpened, 0, -1);
    listen(opened, &CueFlag<&CueModule::SilenceAndReset>);
    EventPattern closed;
    closed.InitKind(kPanelClosed, 0, -1);
    // Closing a panel only records the request; the cue falls silent when the next pause event
    // runs ApplyState.
    listen(closed, &CueFlag<&CueModule::RequestStop>);
    EventPattern pause;
    pause.Init(kPauseKind);
    listen(pause, &CueFlag<&CueModule::ApplyState>);
}

// ---- Factory rows ------------------------------------------------------------

namespace
{

Ref<quarn::String> PatternCueKey(const char* key)
{
    return quarn::Str(key);
}

// Kind 3: the cue's samples, mode and level.
Ref<quarn::Object> CueRow(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
{
    auto module = quarn::New<CueModule>(node->GetPattern(),
                                        node->GetStringArray(graph, PatternCueKey(ModuleKeys::kSamples), nullptr),
                                        node->GetString(graph, PatternCueKey(ModuleKeys::kMode), nullptr),
                                        node->GetFloat(graph, PatternCueKey(ModuleKeys::kLevel), 1.0f));
    return node->AttachDriver(graph, module);
}

// Kind 15: the panner's page slot, point, near radius and far range, the
// sample index and the level; the pitch's centre and jitter.
Ref<quarn::Object> PatternRow(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
{
    Ref<quarn::Array<float>> point = node->GetFloatArray(graph, PatternCueKey(ModuleKeys::kEffectRange), nullptr);
    // The point counts only as exactly two numbers; otherwise the panner sits at 0, 0.
    const bool pair = point && point->Length() == 2;
    auto panner = quarn::New<PagePanner>(node->GetInt(graph, PatternCueKey(ModuleKeys::kEffectIndex), -1),
                                         pair ? (*point)[0] : 0.0f, pair ? (*point)[1] : 0.0f,
                                         node->GetFloat(graph, PatternCueKey(ModuleKeys::kEffectMinimum), -1.0f),
                                         node->GetFloat(graph, PatternCueKey(ModuleKeys::kEffectMaximum), -1.0f));
    auto module = quarn::New<Soundtrack::PatternModule>(node->GetPattern(), panner,
                                                        node->GetInt(graph, PatternCueKey(ModuleKeys::kSampleIndex), 0),
                                                        node->GetFloat(graph, PatternCueKey(ModuleKeys::kLevel), 1.0f));
    // The constructor does not take the pitch values, so they are set before the module is
    // attached to the graph.
    module->set_BaseValue(node->GetFloat(graph, PatternCueKey(ModuleKeys::kBaseValue), 1.0f));
    module->set_JitterRange(node->GetFloat(graph, PatternCueKey(ModuleKeys::kJitter), 0.0f));
    return node->AttachDriver(graph, module);
}

// The initialiser is run for its effect of registering the rows; the resulting flag is not read.
[[maybe_unused]] const bool s_PatternCueRowsInstalled = [] {
    SoundModuleFactory::SetRow(SoundModuleKind::NamedListener, &CueRow);
    SoundModuleFactory::SetRow(SoundModuleKind::EffectSample, &PatternRow);
    return true;
}();

}  // namespace

}  // namespace Game

QUARN_DEFINE(Game::MenuSoundView);
QUARN_DEFINE(Game::PagePanner);
QUARN_DEFINE(Game::Soundtrack::PatternModule);
QUARN_DEFINE(Game::CueModule);
