#pragma once
// LineEventVoiceModule: one sample when a line starts. On each step it takes
// the oldest new event its filter matches (the others wait for later
// steps); an event about a line first stops the voice it started last (its
// names carry kPrefix) and, for the line event kStartCode, plays kPrefix +
// the instrument's note of the line's colour at the event's pan on the
// step, level gain x the event's volume, with the module's base value and
// the sustain. It owns that voice: once the director reclaims it (its
// handle may then play another module's sample) the module forgets it.
// Main thread only.

#include <cstdint>

#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Audio/VoiceHandle.h"
#include "Game/Network/Sound/ModuleInstrument.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LineEventVoiceModule final : public SoundModule, public VoiceOwner
{
public:
    static constexpr const char* kPrefix = "pluck_";
    static constexpr std::int32_t kStartCode = 1;

    quarn::Ref<ModuleInstrument> instrument;
    double sustain = 0.0;
    float gain = 1.0f;
    quarn::Ref<GameEvent> lastEvent;
    quarn::Ref<quarn::Object> voice;

    LineEventVoiceModule(const EventPattern& pattern, quarn::Ref<SoundGraph> graph, double sustain, float gain);

    void OnStep() override;
    void OnVoiceReleased(quarn::Ref<VoiceHandle> handle) override;

    QUARN_CLASS("Game", LineEventVoiceModule, SoundModule)
    {
        QUARN_IMPLEMENTS(VoiceOwner);
        QUARN_FIELD(instrument);
        QUARN_FIELD(sustain);
        QUARN_FIELD(gain);
        QUARN_FIELD(lastEvent);
        QUARN_FIELD(voice);
        QUARN_METHOD(OnStep, quarn::MethodFlags::Virtual);
        QUARN_METHOD(OnVoiceReleased);
    }
};

}  // namespace Game
