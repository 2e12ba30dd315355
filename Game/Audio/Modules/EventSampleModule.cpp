/*
 * Plays samples at once when a matching event arrives. Start registers one listener that leads to
 * the virtual OnEvent, where each kind decides what sounds, and Stop takes it away again.
 * ModeSampleModule tracks up to two voices across events, heldVoice and lastVoice, and clears
 * those fields when the voices are released. BurstSampleModule keeps no voice, as it schedules
 * each fade-out right after starting the voice.
 */
#include "Game/Audio/Modules/EventSampleModule.h"

#include <string>

#include "Game/Audio/Modules/ChordModule.h"
#include "Game/Audio/SoundNames.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;
namespace music = SoundNames::Music;

// ---- EventSampleModule -------------------------------------------------------

EventSampleModule::EventSampleModule(const EventPattern& pattern, Ref<quarn::String> sampleName,
                                     Ref<quarn::String> mode, float level, float fixedPan, float pitch)
    : SoundModule(pattern), bank(quarn::New<BankReference>()), sampleName(sampleName), mode(mode), level(level),
      pitch(pitch)
{
    this->fixedPan = fixedPan;
}

// listenerId doubles as the started flag, with -1 for stopped. A second listener would play the
// sample twice per event and overwrite the id needed to remove the first, so a repeated Start only
// swaps the context.
void EventSampleModule::Start(Ref<quarn::Object> owner)
{
    if (IsStarted())
    {
        context = owner;
        return;
    }
    listenerId =
        SoundDirector::GetInstance()->AddEventListener(ModuleHandler(this, &EventSampleModule::OnEvent), filter);
    Attach(owner);
}

void EventSampleModule::Stop()
{
    if (!IsStarted())
        return;
    Detach();
    SoundDirector::GetInstance()->RemoveEventListener(listenerId);
    // Back to -1, so a repeated Stop does nothing and a later Start registers anew.
    listenerId = -1;
}

// A fixedPan of 0 or 0.05 counts as not set; only 0.1 and above override the event.
float EventSampleModule::PanFor(const Ref<GameEvent>& event) const
{
    return fixedPan >= 0.1f ? fixedPan : event->get_Pan();
}

bool EventSampleModule::ModeIs(const char* text) const
{
    return mode && mode->ToUtf8() == text;
}

// ---- ModeSampleModule --------------------------------------------------------

ModeSampleModule::ModeSampleModule(const EventPattern& pattern, Ref<quarn::String> sampleName, Ref<quarn::String> mode,
                                   float level, float fixedPan, float pitch)
    : EventSampleModule(pattern, sampleName, mode, level, fixedPan, pitch),
      listenerIds(quarn::New<quarn::List<std::int32_t>>())
{
}

// The mode tests run in sequence and not as alternatives: hold mode starts its loop and goes on to
// play the sample as well, while replace mode returns early. A pitch or numbered sample name
// worked out here is stored in the module's field and stays there after the event.
void ModeSampleModule::OnEvent(Ref<GameEvent> event)
{
    if (!event)
        quarn::Throw<quarn::NullReferenceException>();
    Ref<ModuleVoices> voices = ModuleVoices::Get();
    if (ModeIs(music::kModePitchByLine))
        pitch = LinePitch(event);
    if (ModeIs(music::kModeHold))
    {
        // One held loop at a time: a loop left running would never stop.
        if (heldVoice)
            voices->FadeOut(heldVoice, kStopFade);
        heldVoice = voices->PlayLooped(quarn::Str(music::kHeldSample), 0.5f, -1.0, 1.0, level, 1.0f);
        if (heldVoice)
            voices->SetOwner(heldVoice, Ref<quarn::Object>(this));
    }
    if (ModeIs(music::kModeNumbered))
        sampleName = quarn::Str(std::string(music::kNumberedPrefix) + std::to_string(event->GetEffectiveShape()));
    if (ModeIs(music::kModeReplace))
    {
        Ref<quarn::String> lastName = lastVoice ? voices->GetName(lastVoice) : nullptr;
        // Only a last voice playing the replace-stop sample is faded; any other is left to play
        // on, though it is no longer tracked once lastVoice is overwritten.
        if (lastName && lastName->ToUtf8() == music::kReplaceStopSample)
        {
            voices->FadeOut(lastVoice, kStopFade);
            lastVoice = nullptr;
        }
        lastVoice = voices->PlayNamed(sampleName, event->get_Pan(), -1.0, level, 1.0f);
        if (lastVoice)
            voices->SetOwner(lastVoice, Ref<quarn::Object>(this));
        return;
    }
    Ref<quarn::String> name = ModeIs(music::kModeByWidget) ? WidgetSample(event) : sampleName;
    voices->PlayNamed(name, PanFor(event), -1.0, level, pitch);
}

// Slot 2 of 5 colours gives 2 / 4 + 0.66 = 1.16, and slots 0 to 4 span 0.66 to 1.66. The casts
// keep the division from truncating to a whole number.
float ModeSampleModule::LinePitch(const Ref<GameEvent>& event)
{
    Ref<TransitLine> line = event->get_Line();
    const std::int32_t k = line ? line->GetIndex() : -1;
    MusicContext* music = GetMusicContext();
    const std::int32_t colours = music ? music->GetLineColourCount() : 0;
    // A map of a single colour has no spread to place its line in.
    if (k == -1 || colours < 2)
        return kLowestLinePitch;
    return static_cast<float>(k) / static_cast<float>(colours - 1) + kLowestLinePitch;
}

Ref<quarn::String> ModeSampleModule::WidgetSample(const Ref<GameEvent>& event)
{
    // The flags are compared as a whole value and not bit by bit: a widget with both 16 and 32 set
    // has 48 and gets the default sample.
    switch (event->GetWidgetFlags())
    {
    case 32: return quarn::Str(music::kWidgetSampleA);
    case 16:
        return quarn::Str(std::string(music::kWidgetPrefix) +
                          (SoundDirector::GetInstance()->GetTimeScale()->GetFactor() > 1.99f
                               ? music::kWidgetFastSuffix
                               : music::kWidgetNormalSuffix));
    case 8: return quarn::Str(music::kWidgetSampleD);
    default: return sampleName;
    }
}

void ModeSampleModule::SetListening(bool listening)
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    if (!listening)
    {
        RemoveModuleListeners(*listenerIds);
        // The listener for kStopHeldKind is already gone here, so the loop has to be faded now.
        // Null will do because StopHeld ignores its event.
        StopHeld(nullptr);
        return;
    }
    EventPattern stop;
    stop.Init(kStopHeldKind);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &ModeSampleModule::StopHeld), stop));
    EventPattern pause;
    pause.InitKind(kPauseOpenedSubType, 0, -1);
    listenerIds->Add(director->AddEventListener(ModuleHandler(this, &ModeSampleModule::StopHeldIfHolding), pause));
}

void ModeSampleModule::StopHeld(Ref<GameEvent>)
{
    if (!heldVoice)
        return;
    ModuleVoices::Get()->FadeOut(heldVoice, kStopFade);
    heldVoice = nullptr;
}

// Compares the handles themselves, so the release of a voice that has already been replaced leaves
// the newer one tracked.
void ModeSampleModule::OnVoiceReleased(Ref<VoiceHandle> handle)
{
    if (Ref<quarn::Object>(handle) == heldVoice)
        heldVoice = nullptr;
    if (Ref<quarn::Object>(handle) == lastVoice)
        lastVoice = nullptr;
}

void ModeSampleModule::StopHeldIfHolding(Ref<GameEvent> event)
{
    if (ModeIs(music::kModeHold))
        StopHeld(event);
}

// ---- BurstSampleModule -------------------------------------------------------

BurstSampleModule::BurstSampleModule(const EventPattern& pattern, Ref<quarn::String> sampleName, std::int32_t count,
                                     double loopLength, float level, float fixedPan)
    : EventSampleModule(pattern, sampleName, quarn::Str(""), level, fixedPan, 1.0f), loopLength(loopLength),
      count(count)
{
}

void BurstSampleModule::OnEvent(Ref<GameEvent> event)
{
    if (!event)
        quarn::Throw<quarn::NullReferenceException>();
    Ref<ModuleVoices> voices = ModuleVoices::Get();
    const bool pair = count == 2;
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<quarn::String> name = sampleName;
        if (pair)
            name = quarn::Str((sampleName ? sampleName->ToUtf8() : std::string()) + music::kNameSeparator +
                              std::to_string(i));
        const float pan = pair ? static_cast<float>(i) : PanFor(event);
        // Drawn anew for each voice, so the two of a pair usually differ in pitch.
        const float rate = 0.75f + 0.5f * OmbraEngine::Random::get_value();
        Ref<quarn::Object> voice = voices->PlayLooped(name, pan, -1.0, loopLength, level, rate);
        if (!voice)
            continue;
        // Without an event value and with a loopLength of 2, d is 4: the fade-out starts after 2
        // s, just as the fade-in ends, and is over after 6 s. An event value of 3 fades from 1.5 s
        // to 4.5 s.
        const double d = event->get_UiAmount() > 0.0f ? static_cast<double>(event->get_UiAmount()) : loopLength * 2.0;
        voices->ScheduleFadeOut(voice, OmbraEngine::AudioSettings::get_dspTime() + d / 2.0, d);
    }
}

}  // namespace Game

QUARN_DEFINE(Game::EventSampleModule);
QUARN_DEFINE(Game::ModeSampleModule);
QUARN_DEFINE(Game::BurstSampleModule);
