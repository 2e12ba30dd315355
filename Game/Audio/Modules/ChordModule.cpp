/*
 * Turns the game events gathered between clock steps into notes, for two modules driven through
 * OnStep. ChordModule uses up its events with each chord and remembers the voices it started, so
 * that Silence can fade them. SequenceModule instead keeps the event that armed it until Restart,
 * and holds its place in sampleIndex, gainIndex and playedCount. Both add director listeners in
 * SetListening and store the ids, which the switch-off needs to remove them.
 */
#include "Game/Audio/Modules/ChordModule.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/Audio/SoundNames.h"
#include "Game/Foundation/RandomSource.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace Game
{

using quarn::Ref;
namespace music = SoundNames::Music;

namespace
{

float CurrentSpeed()
{
    return SoundDirector::GetInstance()->GetTimeScale()->GetFactor();
}

}  // namespace

// ---- ChordModule -------------------------------------------------------------

ChordModule::ChordModule(const EventPattern& pattern)
    : SoundModule(pattern), listenerIds(quarn::New<quarn::List<std::int32_t>>()),
      heldVoices(quarn::New<quarn::List<Ref<quarn::Object>>>())
{
}

// The early exits decide what happens to waiting events: muted skips collecting, the silent
// position drops what was collected, and a step inside a bar returns without clearing, so the
// events wait for the bar's opening step.
void ChordModule::OnStep()
{
    if (muted || !CollectEvents(0))
        return;
    if (clockNode->GetStep() == kSilentPosition)
    {
        events->Clear();
        return;
    }
    if (perBar && !OpensBar())
        return;
    std::int32_t degrees[kMostNotes] = {0, 1, 2, 3, 4, 5, 6};
    // Shuffles the seven degrees, so the entries used below are distinct and no degree sounds
    // twice in a chord. The swap relies on RangeInt leaving out its upper bound: at i = 6 an index
    // of 7 would lie past the array.
    for (std::int32_t i = kMostNotes - 1; i > 0; --i)
        std::swap(degrees[i], degrees[RandomSource::RangeInt(0, i + 1)]);
    const float speed = CurrentSpeed();
    // A speed factor of 1.5 gives level "2" and shortens a jitter of 0.15 s to 0.1 s.
    const std::string level = std::to_string(static_cast<std::int32_t>(std::ceil(speed)));
    // Only the latest chord is tracked; Silence does not fade voices of an earlier one.
    heldVoices->Clear();

    Ref<ModuleVoices> voices = ModuleVoices::Get();
    const std::int32_t notes = std::min({events->Count(), maxNotes, kMostNotes});
    for (std::int32_t i = 0; i < notes; ++i)
    {
        const std::string name = std::string(music::kChordPrefix) + std::to_string(degrees[i]) + music::kNameSeparator +
                                 level + music::kChordSuffix;
        const float jitter = RandomSource::Range(0.01f, 0.2f);
        Ref<quarn::Object> voice =
            voices->PlayNamed(quarn::Str(name), (*events)[i]->get_Pan(), stepTime + jitter / speed, volume, 1.0f);
        if (voice)
            heldVoices->Add(voice);
    }
    const std::string root = std::string(music::kChordRootPrefix) + level + music::kChordSuffix;
    if (Ref<quarn::Object> voice =
            voices->PlayNamed(quarn::Str(root), (*events)[0]->get_Pan(), stepTime, volume * 0.5f, 1.0f))
        heldVoices->Add(voice);
    // Ownership brings OnVoiceReleased back to this module, which takes ended voices out of
    // heldVoices.
    for (const Ref<quarn::Object>& voice : *heldVoices)
        voices->SetOwner(voice, Ref<quarn::Object>(this));
    events->Clear();
}

bool ChordModule::OpensBar() const
{
    // The clock's first step within the main pulse's step (a clock without
    // parent is the main pulse itself), on the main pulse's first of a bar.
    if (!parentNode)
        return clockNode->GetStep() % SoundDirector::kStepsPerCycle == 0;
    // Without the test for step 0 the chord would sound on each of the clock's steps within that
    // one main step.
    return clockNode->GetStep() == 0 && parentNode->GetStep() % SoundDirector::kStepsPerCycle == 0;
}

void ChordModule::SetListening(bool listening)
{
    if (!listening)
    {
        RemoveModuleListeners(*listenerIds);
        return;
    }
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    EventPattern silence;
    silence.Init(kSilenceKind);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &ChordModule::Silence), silence));
    EventPattern resume;
    resume.Init(kResumeKind);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &ChordModule::Resume), resume));
}

void ChordModule::Silence(Ref<GameEvent>)
{
    muted = true;
    Ref<ModuleVoices> voices = ModuleVoices::Get();
    for (const Ref<quarn::Object>& voice : *heldVoices)
        voices->FadeOut(voice, 0.1);
    heldVoices->Clear();
}

void ChordModule::Resume(Ref<GameEvent>)
{
    muted = false;
}

void ChordModule::OnVoiceEnded(Ref<quarn::Object> voice)
{
    heldVoices->Remove(voice);
}

// ---- SequenceModule ----------------------------------------------------------

SequenceModule::SequenceModule(const EventPattern& pattern, Ref<Names> samples, std::int32_t maxIndex, float gainScale)
    : SoundModule(pattern, samples, 1.0f), gainScale(gainScale), maxIndex(maxIndex),
      listenerIds(quarn::New<quarn::List<std::int32_t>>())
{
    fixedPan = -1.0f;
    phase = -1;
}

void SequenceModule::OnStep()
{
    const std::int32_t count = clockNode->GetStepCount();
    // A gainIndex of 5 on a clock of 4 steps gives phase 1. Without gains the index stays 0, so a
    // note comes only at clock step 0. A step count of 0 cannot be used as a divisor, hence the
    // plain index.
    phase = count != 0 ? gainIndex % count : gainIndex;
    if (events->Count() == 0)
        CollectEvents(1);
    // A maxIndex of 3 lets playedCount 0 to 3 through, which is four notes; -1 sets no limit.
    if (disabled || (maxIndex != -1 && playedCount > maxIndex) || events->Count() == 0)
        return;
    if (!started)
    {
        if (!(stepTime > startTime + kStartDelay))
            return;
        started = true;
    }
    PlayNext();
}

void SequenceModule::PlayNext()
{
    if (clockNode->GetStep() != phase)
        return;
    Ref<Names> samples = GetSamples();
    if (!order)
    {
        order = quarn::Array<std::int32_t>::New(samples->Length());
        for (std::int32_t i = 0; i < order->Length(); ++i)
            (*order)[i] = i;
    }
    const float gain = gains ? gainScale * (*gains)[gainIndex] : volume;
    const float pan = fixedPan > -0.1f ? fixedPan : (*events)[0]->get_Pan();
    // The divisor starts at 10, so a gain of 0.8 first sounds at 0.08; from the tenth note on it
    // stays 1. Steps with a silent gain count as notes here too, and toward the maxIndex budget.
    const std::int32_t fade = std::clamp(kFadeInNotes - playedCount, 1, kFadeInNotes);
    Ref<quarn::String> name = (*samples)[(*order)[sampleIndex]];
    ModuleVoices::Get()->PlayNamed(name, pan, stepTime, gain / static_cast<float>(fade), 1.0f);
    ++playedCount;
    if (!gains || gain > 0.0001f)
        sampleIndex = (sampleIndex + 1) % order->Length();
    if (gains)
        gainIndex = (gainIndex + 1) % gains->Length();
}

void SequenceModule::SetListening(bool listening)
{
    if (!listening)
    {
        RemoveModuleListeners(*listenerIds);
        return;
    }
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    EventPattern button;
    button.InitKind(kButtonSubType, kRestartWidgetFlag, -1);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &SequenceModule::Restart), button));
    EventPattern restart;
    restart.Init(kRestartKind);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &SequenceModule::Restart), restart));
}

// Clearing the events disarms the module, so it needs a new matching event as well as the delay
// counted from now.
void SequenceModule::Restart(Ref<GameEvent>)
{
    disabled = false;
    gainIndex = 0;
    startTime = OmbraEngine::AudioSettings::get_dspTime();
    started = false;
    playedCount = 0;
    sampleIndex = 0;
    events->Clear();
}

void SequenceModule::CheckMap()
{
    MusicContext* music = GetMusicContext();
    Ref<quarn::String> map = music ? music->GetMapId() : nullptr;
    disabled = map && map->ToUtf8() == music::kSequenceSilentMap;
}

}  // namespace Game

QUARN_DEFINE(Game::ChordModule);
QUARN_DEFINE(Game::SequenceModule);
