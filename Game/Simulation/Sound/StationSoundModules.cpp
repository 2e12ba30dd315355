/*
 * Turns game events into sound on each step: one module plays a voice for a line's colour, the
 * other repeats an alarm while stations overflow. Both collect events into their list and empty it
 * once handled, and both play through ModuleVoices. The colour modules share one list of running
 * voices, whereas each alarm remembers its own stations and ramps its level up and down. The
 * factory rows at the end build both modules from graph nodes and are installed during static
 * initialisation.
 */
#include "Game/Simulation/Sound/StationSoundModules.h"

#include <algorithm>
#include <string>

#include "Game/Audio/HudSoundHooks.h"
#include "Game/Audio/Modules/ChordModule.h"
#include "Game/Audio/Modules/ModuleFactoryRows.h"
#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/WorldController.h"

namespace Game
{

using quarn::Ref;
namespace music = SoundNames::Music;

// ---- LineColourSoundModule ---------------------------------------------------

LineColourSoundModule::LineColourSoundModule(const EventPattern& pattern) : SoundModule(pattern)
{
    GetVoices();
}

// Made on first use and shared, so the voice limit in Step spans all modules of this class.
Ref<LineColourSoundModule::Voices> LineColourSoundModule::GetVoices()
{
    if (!s_Voices)
        s_Voices = quarn::New<Voices>();
    return s_Voices;
}

void LineColourSoundModule::Step()
{
    if (!CollectEvents(maxEvents))
        return;
    // Only the first collected event sounds; the others are dropped when the list is cleared.
    Ref<GameEvent> event = (*events)[0];
    std::int32_t colour = -1;
    // Under the HUD base name the colour is the slot of the event's widget, found through a hook;
    // otherwise it is the line's index. In both cases -1 means no colour and no sound.
    if (baseName && baseName->ToUtf8() == music::kHudBaseName)
    {
        colour = g_LineButtonSlotQuery != nullptr ? g_LineButtonSlotQuery(event->get_Widget()) : -1;
        if (colour == -1)
        {
            events->Clear();
            return;
        }
    }
    else
    {
        Ref<TransitLine> line = event->get_Line();
        colour = line ? line->GetIndex() : -1;
    }
    if (colour != -1)
    {
        Ref<Voices> voices = GetVoices();
        Ref<ModuleVoices> player = ModuleVoices::Get();
        // Keeps at most two voices: with A and B running, A fades out and the list becomes B, C.
        if (voices->Count() > 1)
        {
            player->FadeOut((*voices)[0], kFade);
            voices->RemoveAt(0);
        }
        Ref<quarn::String> bankName = GetSampleName(colour, 0);
        Ref<quarn::String> name =
            bankName ? quarn::Str(std::string(music::kLineSamplePrefix) + bankName->ToUtf8()) : nullptr;
        // Only a voice that was returned is kept, so FadeOut and the pruning never meet a null
        // entry from here.
        if (Ref<quarn::Object> voice =
                player->PlayNamed(this->player, name, event->get_Pan(), stepTime, level, 1.0f, 0.0))
            voices->Add(voice);
    }
    events->Clear();
}

void LineColourSoundModule::PruneVoices()
{
    // Without this, voices that have ended would still count towards the limit in Step.
    ModuleVoices::Get()->DropFinished(GetVoices());
}

void LineColourSoundModule::ClearVoices()
{
    GetVoices()->Clear();
}

// ---- OverflowAlarmModule -----------------------------------------------------

OverflowAlarmModule::OverflowAlarmModule(const EventPattern& pattern, Ref<Names> sampleNames)
    : SoundModule(pattern), sampleNames(sampleNames), listenerIds(quarn::New<quarn::List<std::int32_t>>()),
      stationIds(quarn::New<quarn::List<std::int32_t>>()), stationPans(quarn::New<quarn::List<float>>())
{
}

// An installed query replaces the station's own amount. The station must not be null, which Step
// checks first.
std::int32_t OverflowAlarmModule::OverflowOf(const Ref<Station>& station)
{
    return s_OverflowQuery != nullptr ? s_OverflowQuery(station) : station->GetOverflowAmount();
}

// Moves the events' stations into two parallel lists, ids and pans, which must change together. A
// station heard again keeps its place and only gets a new pan, so each id occurs once and one
// removal is enough.
void OverflowAlarmModule::KeepStations()
{
    for (const Ref<GameEvent>& event : *events)
    {
        Ref<Station> station = event->get_Station();
        if (!station)
            continue;
        const std::int32_t at = stationIds->IndexOf(station->GetId());
        if (at >= 0)
        {
            stationPans->set_Item(at, event->get_Pan());
            continue;
        }
        stationIds->Add(station->GetId());
        stationPans->Add(event->get_Pan());
    }
    events->Clear();
}

void OverflowAlarmModule::Step()
{
    CollectEvents(0);
    // Runs before the disabled check, so stations reported while the alarm is disabled are still
    // remembered.
    KeepStations();
    if (disabled)
        return;
    Ref<WorldController> world = GetWorld();
    if (world && world->IsModeOne())
        return;
    if (stationIds->Count() > 0)
    {
        std::int32_t i = 0;
        while (i < stationIds->Count())
        {
            Ref<Station> station = world ? world->GetStationById((*stationIds)[i]) : nullptr;
            // A station that is gone or no longer overflowing is removed without advancing i, as
            // the next one moves into its place: from ids 4, 7, 9, removing 7 leaves 9 at index 1.
            // The alarm takes the pan of the last station that stays.
            if (!station || OverflowOf(station) <= 0)
            {
                stationIds->RemoveAt(i);
                stationPans->RemoveAt(i);
                continue;
            }
            pan = (*stationPans)[i];
            ++i;
        }
        // When the last station has just been removed, the alarm fades instead of stopping; active
        // keeps later steps going until Play reaches level 0.
        rising = stationIds->Count() > 0;
        falling = !rising;
        active = true;
    }
    else if (!active)
    {
        if (started)
            Play();
        return;
    }
    // The start beat delays only the beginning; once started, the alarm plays on every step.
    if (stepIndex != startBeat)
    {
        if (started)
            Play();
        return;
    }
    started = true;
    Play();
}

void OverflowAlarmModule::Play()
{
    // At least one gain is needed, as the position below is taken modulo the length.
    if (!gains || gains->Length() == 0)
    {
        gains = Gains::New(1);
        (*gains)[0] = 1.0f;
    }
    const std::int32_t n = sampleNames ? sampleNames->Length() : 0;
    // An order of the wrong length is replaced by 0, 1, 2 and so on, keeping every index within
    // the samples.
    if (!sampleOrder || sampleOrder->Length() != n)
    {
        sampleOrder = Order::New(n);
        for (std::int32_t i = 0; i < n; ++i)
            (*sampleOrder)[i] = i;
    }
    if (stepIndex == 0)
    {
        orderPos = 0;
        gainPos = 0;
    }
    // A ramp of no steps is one step: the level divides by it.
    const std::int32_t steps = std::max(maxIntensity, 1);
    // With four steps, a rising alarm plays at 1/4, 2/4, 3/4 and then 4/4 of the gain; a falling
    // one goes back down the same way, ending with a play at level 0.
    if (falling)
        intensity = std::max(intensity - 1, 0);
    else if (rising)
        intensity = std::min(intensity + 1, steps);
    else
        intensity = steps;
    gainFactor = (*gains)[gainPos % gains->Length()];
    if (n > 0)
        ModuleVoices::Get()->PlayNamed(player, (*sampleNames)[(*sampleOrder)[orderPos % n]], pan, stepTime,
                                       gainFactor * static_cast<float>(intensity) / static_cast<float>(steps), 1.0f,
                                       0.0);
    // Clearing started makes the next alarm wait for the start beat again.
    if (intensity == 0)
    {
        falling = false;
        active = false;
        started = false;
    }
    else if (intensity == steps)
    {
        rising = false;
    }
    // Samples and gains cycle separately: three samples and two gains repeat as a pair after six
    // plays, unless step 0 restarts both.
    orderPos = n > 0 ? (orderPos + 1) % n : 0;
    gainPos = (gainPos + 1) % gains->Length();
}

// Leaves the event listeners registered; only SetListening(false) removes them.
void OverflowAlarmModule::Reset()
{
    started = false;
    startBeat = 0;
    disabled = false;
    active = false;
    intensity = 0;
    gainPos = 0;
    events->Clear();
    stationIds->Clear();
    stationPans->Clear();
}

void OverflowAlarmModule::SetListening(bool on)
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    if (!on)
    {
        for (std::int32_t id : *listenerIds)
            director->RemoveEventListener(id);
        listenerIds->Clear();
        return;
    }
    EventPattern gameOver;
    gameOver.Init(kGameOverKind);
    // The ids are kept because removal needs them. Each call with true adds two more listeners, so
    // calls should alternate.
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &OverflowAlarmModule::OnGameOver), gameOver));
    EventPattern pause;
    pause.Init(kPauseKind);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &OverflowAlarmModule::OnPause), pause));
}

void OverflowAlarmModule::OnPause(Ref<GameEvent> event)
{
    // Only sets the flag that Step reads; an event with paused false enables the alarm again.
    disabled = event->get_Paused();
}

void OverflowAlarmModule::OnGameOver(Ref<GameEvent>)
{
    disabled = true;
}

// ---- Factory rows ------------------------------------------------------------

namespace
{

Ref<quarn::String> StationSoundKey(const char* key)
{
    return quarn::Str(key);
}

// Kind 10: the level and the base node's name (the node's own without one).
Ref<quarn::Object> LineColourRow(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
{
    // The base name set below decides whether Step takes the colour from the widget or from the
    // line.
    auto module = quarn::New<LineColourSoundModule>(node->GetPattern());
    module->SetLevel(node->GetFloat(graph, StationSoundKey(ModuleKeys::kAmount), 0.0f));
    Ref<SoundGraphNode> base = node->GetBaseNode();
    module->SetBaseName(base ? base->GetName() : node->GetName());
    return node->AttachDriver(graph, module);
}

// Kind 11: the alarm's samples, its ramp steps and its gains.
Ref<quarn::Object> OverflowAlarmRow(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
{
    // Without samples the alarm still ramps but plays nothing. A missing step count gives 0, which
    // Play treats as one step, so the first play is at full level.
    auto module = quarn::New<OverflowAlarmModule>(
        node->GetPattern(), node->GetStringArray(graph, StationSoundKey(ModuleKeys::kSamples), nullptr));
    module->SetMaxIntensity(node->GetInt(graph, StationSoundKey(ModuleKeys::kSelector), 0));
    module->SetGains(node->GetFloatArray(graph, StationSoundKey(ModuleKeys::kLevelTable), nullptr));
    return node->AttachDriver(graph, module);
}

// The constant exists only so that its initialiser runs and installs the rows and the pruner.
[[maybe_unused]] const bool s_StationSoundRowsInstalled = [] {
    SoundModuleFactory::SetRow(SoundModuleKind::NamedVoice, &LineColourRow);
    SoundModuleFactory::SetRow(SoundModuleKind::StationSample, &OverflowAlarmRow);
    SoundDirector::AddVoicePruner(&LineColourSoundModule::PruneVoices);
    return true;
}();

}  // namespace

}  // namespace Game

QUARN_DEFINE(Game::LineColourSoundModule);
QUARN_DEFINE(Game::OverflowAlarmModule);
QUARN_DEFINE(Game::StationAudioData);
