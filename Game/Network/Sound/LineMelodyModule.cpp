/*
 * Plays a repeating melody for a line, stepping through its stations with a rhythm that follows
 * its number of live links. Listeners set the mute, the restart and the line event that supplies
 * stops and pan, while OnStep collects events of its own and keeps the newest as the current one.
 * A changed link count picks a new period and rhythm, IsTriggerStep then finds the phase, and
 * PlayNote sounds the next stop. Reset starts this shared state afresh.
 */
#include "Game/Network/Sound/LineMelodyModule.h"

#include <algorithm>
#include <string>

#include "Game/App/Json/MapDataKeys.h"
#include "Game/Audio/Modules/ChordModule.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/RandomSource.h"
#include "Game/Network/Sound/LineWeights.h"
#include "Game/Network/World/WorldController.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The rows: the ratio of the period to the bar, and the rhythm it takes
// (its index in the node's order).
struct RhythmRow
{
    float ratio;
    std::int32_t pattern;
};

// The order matters, since the first matching row wins. With a bar of 16 steps, 0.75 gives 12 and
// 0.8 gives 12.8, cut to 12, so period 12 takes the 0.75 row.
constexpr RhythmRow kMelodyRows[LineMelodyModule::kRhythmCount] = {
    {2.0f, 0},  {1.6666666f, 1},  {1.5f, 2},         {1.3333334f, 3},  {1.0f, 4},  {0.75f, 5},
    {0.5f, 7},  {0.6666667f, 6},  {0.33333334f, 8},  {0.25f, 9},       {0.8f, 12}, {0.6f, 11},
    {0.4f, 10}, {0.5714286f, 15}, {0.42857143f, 14}, {0.2857143f, 13},
};

// The panels whose opening silences the melodies.
bool PanelMutesMelody(std::int32_t panel)
{
    return panel == 0 || panel == 1 || panel == 4 || panel == 5;
}

Ref<quarn::Array<std::int32_t>> FirstStepRhythm()
{
    return quarn::Array<std::int32_t>::New(1);
}

}  // namespace

const char* ShapeMemberName(std::int32_t shape)
{
    for (const auto& entry : MapDataKeys::kShapeNames)
        if (entry.value == shape)
            return entry.name.data();
    // A shape outside the table still yields a usable string, so the caller needs no null test.
    return "none";
}

LineMelodyModule::LineMelodyModule(const EventPattern& pattern, Ref<SoundGraph> graph, Ref<IntArray> periods,
                                   float jitter)
    : SoundModule(pattern), instrument(quarn::New<ModuleInstrument>(graph)), rhythm(FirstStepRhythm()),
      listenerIds(quarn::New<quarn::List<std::int32_t>>()), periodTable(MirrorPeriods(periods)),
      swingRange(IntArray::New(2)), rhythms(Rhythms::New(kRhythmCount))
{
    jitterRange = jitter;
    curve = quarn::Array<float>::New(2);
    (*curve)[1] = 1.0f;
}

// Appends the inner entries in reverse, so that a cyclic walk goes up and down without repeating
// an end: {8, 4, 2, 1} becomes {8, 4, 2, 1, 2, 4}. Below three entries there is nothing to mirror
// and the caller's own array is returned, not a copy; null gives an empty table.
Ref<LineMelodyModule::IntArray> LineMelodyModule::MirrorPeriods(Ref<IntArray> periods)
{
    if (!periods)
        return IntArray::New(0);
    const std::int32_t n = periods->Length();
    if (n < 3)
        return periods;
    Ref<IntArray> table = IntArray::New(n + n - 2);
    for (std::int32_t i = 0; i < n; ++i)
        (*table)[i] = (*periods)[i];
    for (std::int32_t i = n - 2, k = n; i >= 1; --i, ++k)
        (*table)[k] = (*periods)[i];
    return table;
}

// The product is cut to a whole number before the comparison, so a period matches only that exact
// step count. The result is a row, not a rhythm index; RowPattern converts it and passes -1
// through for no match.
std::int32_t LineMelodyModule::ChooseRhythmRow(std::int32_t period, std::int32_t barLength)
{
    for (std::int32_t row = 0; row < kRhythmCount; ++row)
        if (static_cast<std::int32_t>(kMelodyRows[row].ratio * static_cast<float>(barLength)) == period)
            return row;
    return -1;
}

std::int32_t LineMelodyModule::RowPattern(std::int32_t row)
{
    return row >= 0 && row < kRhythmCount ? kMelodyRows[row].pattern : -1;
}

// Slots beyond the given array are set to null, which ChooseRhythm replaces with the first-step
// rhythm.
void LineMelodyModule::SetRhythms(Ref<Rhythms> patterns)
{
    for (std::int32_t i = 0; i < kRhythmCount; ++i)
        (*rhythms)[i] = patterns && i < patterns->Length() ? Ref<IntArray>((*patterns)[i]) : Ref<IntArray>();
}

// The range is inclusive at both ends. A single entry serves as both, so {4} swings period 4
// alone.
void LineMelodyModule::SetSwing(double amount, Ref<IntArray> range)
{
    swingAmount = amount;
    (*swingRange)[0] = range && range->Length() > 0 ? (*range)[0] : 0;
    (*swingRange)[1] = range && range->Length() > 1 ? (*range)[1] : (*swingRange)[0];
}

void LineMelodyModule::Reset()
{
    muted = false;
    currentEvent = nullptr;
    lineEvent = nullptr;
    // The start is drawn once per reset, so until the next one a given link count leads to the
    // same period.
    periodStart = RandomSource::RangeInt(0, periodTable->Length());
    period = 0;
    rhythm = FirstStepRhythm();
    rhythmReady = false;
    phase = 0;
    // With 0 here, the next event that has live links chooses a rhythm anew.
    lastLinkCount = 0;
    barIndex = 0;
    stopIndex = 0;
    stepCount = 0;
    noteCount = 0;
    events->Clear();
    if (ScaleChoices && ScaleChoices->Length() > 0)
        instrument->setIndex = (*ScaleChoices)[RandomSource::RangeInt(0, ScaleChoices->Length())];
}

// Each call with true adds four listeners and their ids, so it must be paired with a call with
// false before the next.
void LineMelodyModule::SetListening(bool listening)
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    if (!listening)
    {
        RemoveModuleListeners(*listenerIds);
        return;
    }
    EventPattern restart;
    restart.Init(kRestartKind);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &LineMelodyModule::OnRestart), restart));
    EventPattern opened;
    opened.InitKind(kPanelOpened, 0, -1);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &LineMelodyModule::OnPanelOpened), opened));
    EventPattern closed;
    closed.InitKind(kPanelClosed, 0, -1);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &LineMelodyModule::OnPanelClosed), closed));
    EventPattern line;
    line.Init(kLineKind);
    line.lineIndex = GetLineFilter();
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &LineMelodyModule::OnLineEvent), line));
}

void LineMelodyModule::OnPanelOpened(Ref<GameEvent> event)
{
    // Opening a panel outside that set also lifts a mute left by an earlier one.
    muted = PanelMutesMelody(event->get_UiValue());
}

void LineMelodyModule::OnPanelClosed(Ref<GameEvent> event)
{
    const std::int32_t panel = event->get_UiValue();
    // Closing panel 5 leaves the mute as it is; panels 0 and 1 take it from the event's flag, and
    // other panels end it.
    if (panel == 5)
        return;
    muted = panel == 0 || panel == 1 ? event->get_UiFlag() : false;
}

void LineMelodyModule::OnLineEvent(Ref<GameEvent> event)
{
    lineEvent = event;
}

void LineMelodyModule::OnRestart(Ref<GameEvent>)
{
    Reset();
}

// The current event's line decides; without one the filter is used, which may be negative, so
// PlayNote tests for that.
std::int32_t LineMelodyModule::Channel()
{
    Ref<TransitLine> line = currentEvent ? currentEvent->get_Line() : nullptr;
    return line ? line->GetColorSlot() : GetLineFilter();
}

// The context is tried first, then the world's weights. Both can be missing, so callers must test
// for null.
LineWeights* LineMelodyModule::Weights()
{
    if (Ref<LineWeights> weights = quarn::As<LineWeights>(context))
        return weights.Get();
    Ref<WorldController> world = instrument->world;
    return world ? quarn::As<LineWeights>(world->GetLineWeights()).Get() : nullptr;
}

void LineMelodyModule::OnStep()
{
    // The counter advances under a mute too, which keeps the melody in step with the clock when it
    // returns.
    const std::int32_t step = stepCount++;
    instrument->FollowContext(context);
    CollectEvents(0);
    if (muted)
        return;
    if (events->Count() > 0)
    {
        // The highest id wins whatever the order in the list, and an older event cannot replace
        // the current one.
        for (const Ref<GameEvent>& event : *events)
            if (!currentEvent || event->get_Id() > currentEvent->get_Id())
                currentEvent = event;
        events->Clear();
        UpdateLineState();
    }
    if (!currentEvent || currentEvent->get_DanglingLinks() + currentEvent->get_LiveLinks() <= 0 ||
        currentEvent->get_LineEventCode() == kSilentCode)
        return;
    if (IsTriggerStep(step))
        PlayNote();
}

void LineMelodyModule::UpdateLineState()
{
    const std::int32_t channel = Channel();
    if (currentEvent->get_DanglingLinks() + currentEvent->get_LiveLinks() <= 0)
    {
        instrument->ReleaseChannel(channel);
        return;
    }
    Ref<TransitLine> line = currentEvent->get_Line();
    const std::int32_t live = line ? line->CountLiveLinks() : currentEvent->get_LiveLinks();
    // An event that leaves the link count alone keeps the running period and phase.
    if (live == lastLinkCount)
        return;
    ChooseRhythm(live);
    // This still reads the previous link count, so the first choice after a reset does not assign
    // a channel. The update must stay below.
    if (channel >= 0 && instrument->LowestChannel(channel) == channel && lastLinkCount > 0)
    {
        instrument->AssignChannel(channel);
        if (LineWeights* weights = Weights())
            weights->SetCounterA(weights->GetCounterA() + 1);
    }
    // A silent event does not record the count, so the next sounding event chooses again even with
    // the same number of links.
    if (currentEvent->get_LineEventCode() != kSilentCode)
        lastLinkCount = live;
}

void LineMelodyModule::ChooseRhythm(std::int32_t liveLinks)
{
    const std::int32_t before = period;
    const std::int32_t length = periodTable->Length();
    if (liveLinks > 0 && length > 0)
    {
        // Each further link moves one entry along the table and wraps. With 6 entries, start 4 and
        // 4 links, the index is 7 % 6 = 1. No links or an empty table keep the old period.
        const std::int32_t index = (periodStart + liveLinks - 1) % length;
        period = (*periodTable)[index < 0 ? index + length : index];
    }
    // The rhythm is chosen once per change of the link count: a period of
    // 0 is reported here, never on the steps that follow.
    if (period == 0)
        OmbraEngine::Debug::LogWarning(quarn::Str("Line melody period 0: links " + std::to_string(liveLinks) +
                                                  ", start " + std::to_string(periodStart) + ", table " +
                                                  std::to_string(length) + ", was " + std::to_string(before)));
    // Without a clock node the bar is 0, and every row then gives 0, so a nonzero period matches
    // none.
    const std::int32_t bar = clockNode ? clockNode->GetStepCount() : 0;
    const std::int32_t pattern = RowPattern(ChooseRhythmRow(period, bar));
    Ref<IntArray> chosen = pattern >= 0 ? Ref<IntArray>((*rhythms)[pattern]) : Ref<IntArray>();
    // The rhythm is left neither null nor empty, so the search in IsTriggerStep has at least one
    // entry to try.
    rhythm = chosen && chosen->Length() > 0 ? chosen : FirstStepRhythm();
    rhythmReady = false;
}

// After a rhythm change, the first entry that fits the step fixes the phase; from then on only the
// period counts. With period 4 and rhythm {0, 3}, step 7 fits entry 3, so notes follow at 11 and
// 15. Above kFullDensity the phase is 0 instead, and they follow at 8 and 12. Period 0 triggers
// once and then stays quiet.
bool LineMelodyModule::IsTriggerStep(std::int32_t step)
{
    if (rhythmReady)
        return period != 0 && (step - phase) % period == 0;
    for (std::int32_t r : *rhythm)
    {
        // With period 0 the first entry fits: no remainder by 0 is taken.
        if (period == 0)
            barIndex = 0;
        else if ((step - r) % period == 0)
            barIndex = step / period;
        else
            continue;
        phase = instrument->GetDensity(Channel()) > kFullDensity ? 0 : r;
        rhythmReady = true;
        return true;
    }
    return false;
}

void LineMelodyModule::PlayNote()
{
    const std::int32_t channel = Channel();
    if (channel < 0)
        return;
    LineWeights* weights = Weights();
    if (weights)
        weights->LimitVoices(VoiceLimit, fadeTime);

    Ref<Station> station;
    float pan = currentEvent->get_Pan();
    Ref<GameEvent::StopList> stops = lineEvent ? lineEvent->get_LineStops() : nullptr;
    if (lineEvent)
        pan = lineEvent->get_Pan();
    if (stops && stops->Count() > 0)
    {
        const std::int32_t count = stops->Count();
        // The stop list may be shorter than at the last note, so the index is clamped before it
        // advances: index 5 with three stops becomes 2, then wraps to 0.
        stopIndex = std::clamp(stopIndex, 0, count - 1);
        stopIndex = stopIndex + 1 < count ? stopIndex + 1 : 0;
        station = (*stops)[stopIndex].station;
        if (station)
            pan = station->GetScreenPan();
    }

    const std::int32_t octave = RandomSource::Range(0.0f, 1.0f) < octaveChance ? 1 : 0;
    Ref<quarn::String> note = RaiseFinalDigit(instrument->GetSampleName(channel), octave);
    const std::string shape = station ? ShapeMemberName(station->GetShape()) : "line";
    // The bank's names: a family and a number, as in "triangle_04".
    Ref<quarn::String> name = quarn::Str(shape + "_" + (note ? note->ToUtf8() : std::string()));

    const bool swingPeriod = period >= (*swingRange)[0] && period <= (*swingRange)[1];
    // Periods 8 and 4 delay the third note of every three, other periods every second note.
    const bool swingNote = period == 8 || period == 4 ? noteCount % 3 == 2 : noteCount % 2 == 1;
    const double beat = clockNode ? clockNode->GetStepDuration() : 0.0;
    // The delay grows with the period: a step of 0.125, amount 0.1 and period 4 start the note
    // 0.05 late.
    const double start = stepTime + (swingPeriod && swingNote ? beat * swingAmount * period : 0.0);

    const float weight = weights && channel < weights->GetColourCount() ? weights->GetWeight(channel) : 1.0f;
    // Without a station the note is still started and counted, at volume 0.
    const float volume = station ? MapStationLoad(station) * weight : 0.0f;
    const float level = GetJitteredValue();
    double crowding = 0.0;
    if (station)
    {
        const std::int32_t capacity = station->GetCapacity();
        const double x = GetSpeedValues() ? GetSpeedValue() : 1.0;
        // Waiting beyond the capacity adds nothing, and more lines at the station weaken the
        // reduction. With x = 1, capacity 6, 9 waiting and 2 lines, c is 6 and the result is 1 -
        // 1/3, about 0.67.
        const double c = std::min(station->GetWaitingCount(), capacity);
        // A station without room has no crowding to scale by.
        crowding = capacity > 0 ? x + c * (x / capacity) * (-1.0 / (station->CountLines() + 1)) : x;
    }
    Ref<quarn::Object> voice = ModuleVoices::Get()->PlayNote(name, pan, start, volume, level, crowding);
    if (weights)
        weights->AddVoice(quarn::As<VoiceHandle>(voice));
    // The swing pattern above depends on this count, so it moves only when a note was requested.
    ++noteCount;
}

}  // namespace Game

QUARN_DEFINE(Game::LineMelodyModule);
