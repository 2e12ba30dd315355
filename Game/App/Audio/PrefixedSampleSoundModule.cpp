/*
 * Plays one sample a step from a queue of events, naming it from a prefix and the event's line or
 * station. OnStep counts cycles and collects events, then Play takes the oldest, asks IsDue unless
 * a sequence is running, and passes the results of NameFor and VolumeFor to ModuleVoices. In line
 * mode Limit then caps the sounding voices, over the shared list or the module's own. A static
 * initialiser at the end registers the row that builds the module from a graph node.
 */
#include "Game/App/Audio/PrefixedSampleSoundModule.h"

#include <algorithm>
#include <string>

#include "Game/App/Json/MapDataKeys.h"
#include "Game/Audio/Modules/ModuleFactoryRows.h"
#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;
namespace music = SoundNames::Music;

namespace
{

std::string ShapeMemberName(std::int32_t shape)
{
    for (const MapDataKeys::ShapeName& entry : MapDataKeys::kShapeNames)
        if (entry.value == shape)
            return std::string(entry.name);
    return std::to_string(shape);
}

// One link of either kind is enough, and a line without links is inactive. The line must not be
// null.
bool IsLineActive(const Ref<TransitLine>& line)
{
    for (std::int32_t k = 0; k < line->GetLinkCount(); ++k)
        if (IsKindIn(line->GetLink(k)->GetKind(), 2 | 4))
            return true;
    return false;
}

}  // namespace

PrefixedSampleSoundModule::PrefixedSampleSoundModule(const EventPattern& pattern, Ref<quarn::String> prefix,
                                                     std::int32_t stepIndex, Ref<quarn::String> mode, float volume,
                                                     float jitterRange)
    : SoundModule(pattern), prefix(prefix), stepIndexToPlay(stepIndex), mode(mode), voices(quarn::New<Voices>())
{
    // Inherited members cannot stand in this constructor's initialiser list, so they are assigned
    // here.
    this->volume = volume;
    this->jitterRange = jitterRange;
    GetSharedVoices();
}

Ref<PrefixedSampleSoundModule::Voices> PrefixedSampleSoundModule::GetSharedVoices()
{
    if (!s_SharedVoices)
        s_SharedVoices = quarn::New<Voices>();
    return s_SharedVoices;
}

// A null mode matches no text, so such a module names samples by station shape and weighs them by
// line.
bool PrefixedSampleSoundModule::ModeIs(const char* text) const
{
    return mode && mode->ToUtf8() == text;
}

void PrefixedSampleSoundModule::OnStep()
{
    // A step index that comes round again starts the next cycle.
    if (lastStepIndex >= 0 && stepIndex <= lastStepIndex)
        ++cycleCount;
    // Stored with or without events, so silent steps count towards the cycle too. Steps 0, 1, 2, 0
    // raise cycleCount to 1 at the second 0; the starting -1 keeps the very first step from
    // counting.
    lastStepIndex = stepIndex;
    if (CollectEvents(maxEvents + 1))
        Play();
}

void PrefixedSampleSoundModule::Reset()
{
    sequencing = false;
    sequenceCount = 0;
    // Clearing drops the references and stops no voice; the shared list is emptied for the other
    // modules as well.
    voices->Clear();
    GetSharedVoices()->Clear();
}

bool PrefixedSampleSoundModule::IsDue()
{
    if (ModeIs(music::kPrefixLineMode))
    {
        // Handled before the remainder below, which would divide by zero. With every at 3, cycles
        // 0, 3 and 6 are due on each of their steps, since stepIndexToPlay is not looked at in
        // line mode.
        if (every == 0)
            return cycleCount == 0;
        return every == -1 || cycleCount % every == 0;
    }
    return stepIndexToPlay == -1 ? stepIndex == 0 : stepIndex == stepIndexToPlay;
}

Ref<quarn::String> PrefixedSampleSoundModule::NameFor(const Ref<GameEvent>& event)
{
    // An event without a line asks for index -1; one without a station is named as shape 0.
    if (ModeIs(music::kPrefixLineMode))
    {
        Ref<TransitLine> line = event->get_Line();
        return GetSampleName(line ? line->GetIndex() : -1, 0);
    }
    Ref<Station> station = event->get_Station();
    return quarn::Str(ShapeMemberName(station ? station->GetShape() : 0));
}

void PrefixedSampleSoundModule::Play()
{
    if (events->Count() == 0)
        return;
    Ref<GameEvent> event = (*events)[0];
    lastName = NameFor(event);
    // A null prefix counts as empty, while a null lastName makes the whole name null.
    Ref<quarn::String> name =
        lastName ? quarn::Str((prefix ? prefix->ToUtf8() : std::string()) + music::kPrefixJoin + lastName->ToUtf8())
                 : nullptr;
    bool play = false;
    if (sequencing)
    {
        // Counted before VolumeFor reads it, so the first sequenced event is already softer.
        ++sequenceCount;
        play = true;
    }
    else
    {
        play = IsDue();
    }
    if (play)
    {
        Ref<quarn::Object> voice = ModuleVoices::Get()->PlayNamed(player, name, event->get_Pan(), stepTime,
                                                                  VolumeFor(event), GetJitteredValue(), 0.0);
        if (voice && ModeIs(music::kPrefixLineMode))
            Limit(voice);
    }
    // Dropped even when it was not due, so the tests below see just the events still waiting.
    // Those play on later steps without asking IsDue.
    events->RemoveAt(0);
    if (sequencing)
    {
        if (events->Count() == 0)
        {
            sequencing = false;
            sequenceCount = 0;
        }
    }
    else
    {
        sequencing = events->Count() > 0;
    }
}

float PrefixedSampleSoundModule::VolumeFor(Ref<GameEvent> event)
{
    float v = volume;
    Ref<Station> station = event->get_Station();
    // The floor of 1 covers an empty or missing station and avoids a division by zero. Volume 1
    // with four waiting gives 0.25.
    if (ModeIs(music::kPrefixLineMode))
        v /= static_cast<float>(std::max(1, station ? station->GetWaitingCount() : 0));
    float factor = 1.0f;
    if (ModeIs(music::kPrefixStationMode))
    {
        // Without a world the loop does not run and the factor stays 1.
        Ref<WorldController> world = GetWorld();
        bool anyActive = false;
        bool served = false;
        for (std::int32_t i = 0; world && i < world->GetLineCount(); ++i)
        {
            Ref<TransitLine> line = world->GetLine(i);
            if (!IsLineActive(line))
                continue;
            anyActive = true;
            served = served || (station && line->ServesStation(station));
        }
        factor = anyActive && !served ? kUnservedFactor : 1.0f;
    }
    else
    {
        Ref<TransitLine> line = event->get_Line();
        factor = line ? line->GetWeight() : 1.0f;
    }
    // The divisor grows by 2 per event: a volume of 0.6 gives 0.3, 0.15, then 0.1.
    if (sequenceCount > 0)
        v /= 2.0f * static_cast<float>(sequenceCount);
    return factor * v * event->get_Volume();
}

void PrefixedSampleSoundModule::Limit(Ref<quarn::Object> voice)
{
    limitOn = true;
    // This local hides the player that Play hands to PlayNamed.
    Ref<ModuleVoices> player = ModuleVoices::Get();
    if (s_VoiceLimit >= 1)
    {
        Ref<Voices> shared = GetSharedVoices();
        shared->Add(voice);
        if (shared->Count() > s_VoiceLimit)
        {
            // Stopped while the list still holds it at index 0. With a limit of 3, the fourth
            // voice stops the first.
            player->Stop((*shared)[0]);
            shared->RemoveAt(0);
        }
        return;
    }
    voices->Add(voice);
    if (voices->Count() > kOwnVoices)
    {
        player->FadeOut((*voices)[0], limitOn ? kLimitFade : 0.0);
        voices->RemoveAt(0);
    }
}

void PrefixedSampleSoundModule::PruneVoices()
{
    ModuleVoices::Get()->DropFinished(voices);
}

// Static, so it can be registered below as a plain function that needs no module.
void PrefixedSampleSoundModule::PruneSharedVoices()
{
    ModuleVoices::Get()->DropFinished(GetSharedVoices());
}

namespace
{

Ref<quarn::String> QueueKey(const char* key)
{
    return quarn::Str(key);
}

// Kind 12: the prefix, the volume, the step it plays on, the pitch jitter
// and the mode; then the events beyond the first a step takes and the cycle
// rule.
Ref<quarn::Object> PrefixedSampleRow(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
{
    auto module = quarn::New<PrefixedSampleSoundModule>(
        node->GetPattern(), node->GetString(graph, QueueKey(ModuleKeys::kQueueSample), nullptr),
        node->GetInt(graph, QueueKey(SoundGraphKeys::kFirstStep), -1),
        node->GetString(graph, QueueKey(ModuleKeys::kQueueVariant), nullptr),
        node->GetFloat(graph, QueueKey(ModuleKeys::kLevel), 1.0f),
        node->GetFloat(graph, QueueKey(ModuleKeys::kShift), 0.0f));
    module->SetMaxEvents(node->GetInt(graph, QueueKey(SoundGraphKeys::kStepCycle), 0));
    module->SetEvery(node->GetInt(graph, QueueKey(SoundGraphKeys::kGridOffset), 0));
    return node->AttachDriver(graph, module);
}

// The lambda runs during static initialisation, so registration needs no call from elsewhere; the
// bool just gives it something to initialise.
[[maybe_unused]] const bool s_PrefixedRowInstalled = [] {
    SoundModuleFactory::SetRow(SoundModuleKind::QueueSample, &PrefixedSampleRow);
    SoundDirector::AddVoicePruner(&PrefixedSampleSoundModule::PruneSharedVoices);
    return true;
}();

}  // namespace

}  // namespace Game

QUARN_DEFINE(Game::PrefixedSampleSoundModule);
