#pragma once
// EnvelopeController: the component through which a scene edits one
// SampleProcessingOptions (the envelope: length, fades, offset, normalise,
// reverse) and, optionally, keeps its length in proportion to the step
// duration of a Pulse, so that a sound lasts the same share of a step
// whatever the tempo.
//
// Contract:
// - The component keeps the values it is given as they are; the envelope
//   gets them through its own setters (and their floors). A setter given the
//   stored value does nothing; otherwise it needs the envelope
//   (NullReferenceException before Awake made it).
// - Awake makes the envelope from the stored settings; OnEnable makes it
//   when it is still missing.
// - Following a pulse: while MapLengthToPulse is on and a pulse is set, the
//   step handler is on the pulse's every-step notification (OnEnable adds it,
//   OnDisable and a new pulse take it off). Turning the map on first sets
//   the ratio from the length and the pulse's current step duration
//   (NullReferenceException when the pulse has no info yet).
// - On a step that changed the period, or the first step after a ratio
//   change, the length becomes ratio x step duration x output rate samples,
//   truncated and kept within [64, 2^31 - 1]; when the fades no longer fit,
//   both shrink by half the length lost plus one (8 where that would go
//   below 0). A step duration or output rate that is not a positive finite
//   number leaves the length as it is.
// - Main thread only.

#include <cstdint>

#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Audio/Toolkit/SampleProcessingOptions.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class EnvelopeController final : public OmbraEngine::QuarnBehaviour
{
public:
    // Fades that no longer fit a shorter length and would go below 0.
    static constexpr std::int32_t kShortFade = 8;

    EnvelopeController() = default;

    void Awake();
    void OnEnable();
    void OnDisable();

    std::int32_t get_Length() const { return length; }
    void set_Length(std::int32_t value);
    std::int32_t get_FadeIn() const { return fadeIn; }
    void set_FadeIn(std::int32_t value);
    std::int32_t get_FadeOut() const { return fadeOut; }
    void set_FadeOut(std::int32_t value);
    std::int32_t get_Offset() const { return offset; }
    void set_Offset(std::int32_t value);
    bool get_Normalize() const { return normalize; }
    void set_Normalize(bool value);
    float get_NormalizeValue() const { return normalizeValue; }
    void set_NormalizeValue(float value);
    bool get_Reverse() const { return reverse; }
    void set_Reverse(bool value);
    quarn::Ref<SampleProcessingOptions> get_Envelope() const { return envelope; }
    void set_Envelope(quarn::Ref<SampleProcessingOptions> value) { envelope = value; }
    quarn::Ref<Pulse> get_Pulse() const { return pulse; }
    void set_Pulse(quarn::Ref<Pulse> value);
    bool get_MapLengthToPulse() const { return mapLengthToPulse; }
    void set_MapLengthToPulse(bool value);
    float get_LengthToPulseRatio() const { return lengthToPulseRatio; }
    void set_LengthToPulseRatio(float value);
    bool get_RatioChanged() const { return ratioChanged; }

    // The pulse's every-step handler.
    void OnPulseStep(quarn::Ref<PulseInfo> info);
    // The length for one step of `stepDuration` seconds, fades shortened to fit.
    void ApplyStepDuration(double stepDuration);

    quarn::Ref<SampleProcessingOptions> envelope;
    std::int32_t length = 44100;
    std::int32_t fadeIn = 0;
    std::int32_t fadeOut = 12000;
    std::int32_t offset = 0;
    bool normalize = true;
    float normalizeValue = 0.3f;
    bool reverse = false;
    quarn::Ref<Pulse> pulse;
    bool mapLengthToPulse = false;
    float lengthToPulseRatio = 1.0f;
    bool ratioChanged = false;

    QUARN_CLASS("Game", EnvelopeController, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(envelope, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(length);
        QUARN_FIELD(fadeIn);
        QUARN_FIELD(fadeOut);
        QUARN_FIELD(offset);
        QUARN_FIELD(normalize);
        QUARN_FIELD(normalizeValue);
        QUARN_FIELD(reverse);
        QUARN_FIELD(pulse);
        QUARN_FIELD(mapLengthToPulse);
        QUARN_FIELD(lengthToPulseRatio);
        QUARN_FIELD(ratioChanged, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Awake);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(OnDisable);
        QUARN_METHOD(get_Length);
        QUARN_METHOD(set_Length);
        QUARN_METHOD(get_FadeIn);
        QUARN_METHOD(set_FadeIn);
        QUARN_METHOD(get_FadeOut);
        QUARN_METHOD(set_FadeOut);
        QUARN_METHOD(get_Offset);
        QUARN_METHOD(set_Offset);
        QUARN_METHOD(get_Normalize);
        QUARN_METHOD(set_Normalize);
        QUARN_METHOD(get_NormalizeValue);
        QUARN_METHOD(set_NormalizeValue);
        QUARN_METHOD(get_Reverse);
        QUARN_METHOD(set_Reverse);
        QUARN_METHOD(get_Envelope);
        QUARN_METHOD(set_Envelope);
        QUARN_METHOD(get_Pulse);
        QUARN_METHOD(set_Pulse);
        QUARN_METHOD(get_MapLengthToPulse);
        QUARN_METHOD(set_MapLengthToPulse);
        QUARN_METHOD(get_LengthToPulseRatio);
        QUARN_METHOD(set_LengthToPulseRatio);
        QUARN_METHOD(get_RatioChanged);
        QUARN_METHOD(OnPulseStep);
        QUARN_METHOD(ApplyStepDuration);
    }

private:
    quarn::Ref<PulseHandler> StepHandler();
    void MakeEnvelope();
};

}  // namespace Game
