#pragma once
// ParameterLfo: a component that sweeps one float parameter of a filter (at
// a slot of a voice player's track, or of its output) between a low and a
// high value along a sine wave of a frequency in hertz.
//
// Contract:
// - OnEnable makes the FilterParameterBinding (track number, slot and
//   parameter name on a track, else slot and name on the output; a null
//   player means the toolkit's default player, kept from then on) and
//   subscribes UpdateBuffer to the player's before-mix event; a missing
//   track, slot or field raises the binding's ToolkitException there.
//   OnDisable unsubscribes. The phase survives a disable and an enable.
// - UpdateBuffer runs on the audio thread before every output buffer: it
//   writes Lerp(low, high, (sin(phase) + 1) / 2) through the binding, then
//   advances the phase by one buffer (phase step × DspBufferSize), taking
//   2π (as the float 6.2831855) off once when it passes it. The value is
//   stepped per buffer, not per sample; at phase 0 it is the middle of the
//   range.
// - Phase step = frequency × 2π / OutputSampleRate radians per frame, set by
//   the frequency setter and again at enable. Settings are written on the
//   main thread and read by the update without a lock.
// - Its two bound settings are declared with parameter binding attributes:
//   the Frequency property, and the TrackNb property, which applies only
//   while isTrackFilter is set.

#include <cstdint>

#include "Game/Audio/Toolkit/FilterParameterBinding.h"
#include "Game/Audio/Toolkit/MixEvents.h"
#include "Game/Audio/Toolkit/ParameterBindingAttribute.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class VoicePlayer;

class ParameterLfo final : public OmbraEngine::QuarnBehaviour
{
public:
    static constexpr float kTwoPi = 6.2831855f;

    void OnEnable();
    void OnDisable();
    void UpdateBuffer();

    float get_Frequency() const { return frequency; }
    void set_Frequency(float hertz);
    std::int32_t get_TrackNb() const { return trackNumber; }
    void set_TrackNb(std::int32_t value) { trackNumber = value; }
    float get_Phase() const { return phase; }
    float get_PhaseStep() const { return phaseStep; }
    quarn::Ref<FilterParameterBinding> get_Binding() const { return binding; }

    quarn::Ref<VoicePlayer> player;
    bool isTrackFilter = true;
    std::int32_t trackNumber = 0;
    std::int32_t filterSlot = 0;
    quarn::Ref<quarn::String> parameterName;
    float low = 0.0f;
    float high = 0.0f;
    float frequency = 1.0f;
    quarn::Ref<FilterParameterBinding> binding;
    float phase = 0.0f;
    float phaseStep = 0.0f;
    // The handler subscribed at enable, so disable removes that one.
    quarn::Ref<PlayerHook> hook;

    QUARN_CLASS("Game", ParameterLfo, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        QUARN_CLASS_ATTRIBUTE(FloatParameterAttribute, "Frequency", &quarn::ClassOf<ParameterLfo>, nullptr);
        QUARN_CLASS_ATTRIBUTE(IntParameterAttribute, "TrackNb", &quarn::ClassOf<ParameterLfo>, "isTrackFilter");
        QUARN_FIELD(player);
        QUARN_FIELD(isTrackFilter);
        QUARN_FIELD(trackNumber);
        QUARN_FIELD(filterSlot);
        QUARN_FIELD(parameterName);
        QUARN_FIELD(low);
        QUARN_FIELD(high);
        QUARN_FIELD(frequency);
        QUARN_FIELD(binding, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(phase, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(phaseStep, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(hook, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(OnDisable);
        QUARN_METHOD(UpdateBuffer);
        QUARN_METHOD(get_Frequency);
        QUARN_METHOD(set_Frequency);
        QUARN_METHOD(get_TrackNb);
        QUARN_METHOD(set_TrackNb);
    }

private:
    void RefreshStep();
};

}  // namespace Game
