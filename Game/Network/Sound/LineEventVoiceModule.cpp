/*
 * Plays one plucked note when a line starts and cuts the previous one on the next event about a
 * line. OnStep handles a single event per step, and the voice it starts is held in a field until a
 * later event fades it or OnVoiceReleased drops it.
 */
#include "Game/Network/Sound/LineEventVoiceModule.h"

#include <string>

#include "Game/Network/World/WorldController.h"

namespace Game
{

using quarn::Ref;

LineEventVoiceModule::LineEventVoiceModule(const EventPattern& pattern, Ref<SoundGraph> graph, double sustain,
                                           float gain)
    : SoundModule(pattern), instrument(quarn::New<ModuleInstrument>(graph)), sustain(sustain), gain(gain)
{
}

void LineEventVoiceModule::OnStep()
{
    if (!CollectEvents(1))
        return;
    lastEvent = (*events)[0];
    events->Clear();
    Ref<TransitLine> line = lastEvent->get_Line();
    if (!line)
        return;
    instrument->FollowContext(context);
    Ref<ModuleVoices> voices = ModuleVoices::Get();
    if (voice)
    {
        Ref<quarn::String> playing = voices->GetName(voice);
        // The handle may be sounding another sample by now, so it is faded only while its name
        // still holds the prefix.
        if (playing && playing->ToUtf8().find(kPrefix) != std::string::npos)
        {
            voices->FadeOut(voice, 0.0);
            voice = nullptr;
        }
    }
    if (lastEvent->get_LineEventCode() != kStartCode)
        return;
    Ref<quarn::String> note = instrument->GetSampleName(line->GetColorSlot());
    Ref<quarn::String> name = quarn::Str(std::string(kPrefix) + (note ? note->ToUtf8() : std::string()));
    voice = voices->PlayNote(name, lastEvent->get_Pan(), stepTime, gain * lastEvent->get_Volume(), baseValue, sustain);
    // Ownership is what brings the release back to OnVoiceReleased; PlayNote may give no voice.
    if (voice)
        voices->SetOwner(voice, Ref<quarn::Object>(this));
}

void LineEventVoiceModule::OnVoiceReleased(Ref<VoiceHandle> handle)
{
    // A late release of an earlier voice must not clear the newer one.
    if (voice.Get() == handle.Get())
        voice = nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::LineEventVoiceModule);
