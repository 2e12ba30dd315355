/*
 * Turns pulse steps into scheduled voices: a module joins its pulse only once it can play, and
 * each step picks one entry and schedules it on the player. The pulse, player and library setters
 * and the first added entry all try Subscribe, which decides through the virtual CanPlay, so a
 * pattern's entry list counts too. Entries cache the processed sample made for them; a new name,
 * pitch or settings object drops it, and the next step that needs one fetches it again.
 */
#include "Game/Audio/Toolkit/PatternModule.h"

#include <algorithm>

#include "Game/Audio/Toolkit/AudioMath.h"

namespace Game::Toolkit
{

using OmbraEngine::Object;
using quarn::Ref;

// ---- PulsedModule ------------------------------------------------------------

void PulsedModule::set_Pulse(Ref<Pulse> value)
{
    if (value.Get() == pulse.Get())
        return;
    // Must run before the assignment: Unsubscribe talks to whatever pulse the field holds, so the
    // old pulse would otherwise keep this listener.
    Unsubscribe();
    pulse = value;
    Subscribe();
}

void PulsedModule::set_Player(Ref<VoicePlayer> value)
{
    player = value;
    Subscribe();
}

void PulsedModule::set_Library(Ref<SampleLibrary> value)
{
    library = value;
    Subscribe();
}

bool PulsedModule::CanPlay()
{
    return Object::op_Implicit(pulse) && library && library->get_IsLoaded() && player;
}

void PulsedModule::Subscribe()
{
    // Repeated calls do nothing once subscribed, so the setters may run in any order and the one
    // that completes the requirements subscribes.
    if (subscribed || !CanPlay())
        return;
    pulse->Subscribe(Ref<quarn::Object>(this));
    subscribed = true;
}

void PulsedModule::Unsubscribe()
{
    if (!subscribed)
        return;
    if (pulse)
        pulse->Unsubscribe(Ref<quarn::Object>(this));
    subscribed = false;
}

// ---- PatternEntry ------------------------------------------------------------

PatternEntry::PatternEntry(Ref<quarn::String> sampleName, float semitones, float gain)
    : name(sampleName), pitchRatio(AudioMath::SemitonesToRatio(semitones)), semitones(semitones), gain(gain)
{
}

void PatternEntry::set_Name(Ref<quarn::String> value)
{
    if (quarn::String::Equals(value.Get(), name.Get()))
        return;
    name = value;
    DropProcessed();
}

void PatternEntry::set_PitchRatio(float value)
{
    if (value == pitchRatio)
        return;
    pitchRatio = value;
    DropProcessed();
}

void PatternEntry::set_Semitones(float value)
{
    if (value == semitones)
        return;
    semitones = value;
    set_PitchRatio(AudioMath::SemitonesToRatio(value));
    DropProcessed();
}

void PatternEntry::SetProcessed(Ref<ProcessedSample> sample)
{
    if (processed)
        processed->Release();
    processed = sample;
    if (processed)
        processed->Retain();
}

// ---- PatternModule -----------------------------------------------------------

PatternModule::PatternModule() : entries(quarn::New<Entries>()) {}

void PatternModule::set_ProcessingSettings(Ref<EnvelopeController> value)
{
    if (value.Get() == processingSettings.Get())
        return;
    DropProcessed();
    processingSettings = value;
}

void PatternModule::EntryAdded()
{
    // The entry must already be in the list here, since Subscribe asks CanPlay, which needs a
    // count above 0.
    if (entryCount++ == 0)
        Subscribe();
}

void PatternModule::AddEntry(Ref<quarn::String> sampleName)
{
    entries->Add(quarn::New<PatternEntry>(sampleName, 0.0f, 1.0f));
    EntryAdded();
}

void PatternModule::InsertEntry(Ref<PatternEntry> entry, std::int32_t index)
{
    // Only the upper end is clamped: index 9 in a list of 3 becomes 3 and appends.
    entries->Insert(std::min(index, entries->Count()), entry);
    EntryAdded();
}

// The entry gives up its retained sample first, while the index still reaches it.
void PatternModule::RemoveEntry(std::int32_t index)
{
    (*entries)[index]->DropProcessed();
    entries->RemoveAt(index);
    if (entryCount-- == 1)
        Unsubscribe();
}

void PatternModule::DropProcessed()
{
    for (std::int32_t i = 0; i < entries->Count(); ++i)
        (*entries)[i]->DropProcessed();
}

bool PatternModule::CanPlay()
{
    return PulsedModule::CanPlay() && entries->Count() > 0;
}

void PatternModule::OnStep(std::int32_t stepIndex, double stepTime)
{
    if (!library->get_IsLoaded())
        return;
    // Fetched before the observer runs, while name, pitch and gain are read after it, so the
    // observer's edits to this entry are heard in the same step.
    Ref<PatternEntry> entry = (*entries)[stepIndex];
    if (stepObserver)
        stepObserver->Invoke(entry, stepIndex, stepTime);
    if (processingSettings)
    {
        if (!entry->processed)
            entry->SetProcessed(
                library->GetProcessedSample(entry->name, processingSettings->get_Envelope(), entry->pitchRatio));
        entry->processed->PlayScheduledOnTrackOf(player, track, nullptr, stepTime, entry->gain);
        return;
    }
    player->PlayScheduledOnTrack(library->Get(entry->name), track, nullptr, stepTime, entry->gain);
}

}  // namespace Game::Toolkit

QUARN_DEFINE(Game::Toolkit::PulsedModule);
QUARN_DEFINE(Game::Toolkit::PatternEntry);
QUARN_DEFINE(Game::Toolkit::PatternModule);
