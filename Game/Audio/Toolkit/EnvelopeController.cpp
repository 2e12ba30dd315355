/*
 * Holds envelope settings as component fields and mirrors them into a SampleProcessingOptions
 * object. Each settings setter passes a changed value to that object and stores it here as well.
 * When the length follows a pulse, the pulse calls OnPulseStep, which filters out steps that
 * change nothing and leaves the rest to ApplyStepDuration. The handler is added and removed as the
 * component is enabled or disabled and as the pulse or the mapping changes.
 */
#include "Game/Audio/Toolkit/EnvelopeController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"

namespace Game
{

using OmbraEngine::Object;
using quarn::Ref;

namespace
{

// The controller's step handler as a delegate; equal for the same controller,
// so the pulse's -= finds what += added.
struct EnvelopeStepCall
{
    EnvelopeController* self;
    void operator()(Ref<PulseInfo> info) const { self->OnPulseStep(info); }
};

constexpr double kLongestEnvelopeLength = double(std::numeric_limits<std::int32_t>::max());

std::int32_t EnvelopeShortenedFade(std::int64_t fade, std::int64_t reduction)
{
    // A fade that shrinks to exactly 0 stays 0, and only a negative result is replaced: 100 less
    // 100 gives 0, but 100 less 101 gives 8.
    const std::int64_t shortened = fade - reduction;
    if (shortened < 0)
        return EnvelopeController::kShortFade;
    return std::int32_t(std::min<std::int64_t>(shortened, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

Ref<PulseHandler> EnvelopeController::StepHandler()
{
    return quarn::MakeTargetedDelegate<PulseHandler>(Ref<quarn::Object>(this), EnvelopeStepCall{this});
}

void EnvelopeController::MakeEnvelope()
{
    envelope = quarn::New<SampleProcessingOptions>(length, fadeIn, fadeOut, offset, normalize, normalizeValue);
    // The constructor call above takes no reverse flag, so it has to be applied separately.
    envelope->set_Reverse(reverse);
}

void EnvelopeController::Awake()
{
    MakeEnvelope();
}

void EnvelopeController::OnEnable()
{
    if (pulse && mapLengthToPulse)
        pulse->add_OnPulse(StepHandler());
    if (!envelope)
        MakeEnvelope();
}

void EnvelopeController::OnDisable()
{
    if (pulse)
        pulse->remove_OnPulse(StepHandler());
}

void EnvelopeController::set_Length(std::int32_t value)
{
    if (value == length)
        return;
    // The envelope is updated before the field. If the envelope is missing, the exception leaves
    // the old value stored, so a later call with the same value is not skipped as unchanged. The
    // setters below keep the same order.
    envelope->set_Length(value);
    length = value;
}

void EnvelopeController::set_FadeIn(std::int32_t value)
{
    if (value == fadeIn)
        return;
    envelope->set_FadeIn(value);
    fadeIn = value;
}

void EnvelopeController::set_FadeOut(std::int32_t value)
{
    if (value == fadeOut)
        return;
    envelope->set_FadeOut(value);
    fadeOut = value;
}

void EnvelopeController::set_Offset(std::int32_t value)
{
    if (value == offset)
        return;
    envelope->set_ExtraLength(value);
    offset = value;
}

void EnvelopeController::set_Normalize(bool value)
{
    if (value == normalize)
        return;
    envelope->set_Normalise(value);
    normalize = value;
}

void EnvelopeController::set_NormalizeValue(float value)
{
    if (value == normalizeValue)
        return;
    envelope->set_Level(value);
    normalizeValue = value;
}

void EnvelopeController::set_Reverse(bool value)
{
    if (value == reverse)
        return;
    envelope->set_Reverse(value);
    reverse = value;
}

void EnvelopeController::set_Pulse(Ref<Pulse> value)
{
    if (Object::op_Equality(value, pulse))
        return;
    // With the mapping off, no handler needs moving; set_MapLengthToPulse adds it to the stored
    // pulse when the mapping is turned on.
    if (mapLengthToPulse)
    {
        if (pulse)
            pulse->remove_OnPulse(StepHandler());
        if (value)
            value->add_OnPulse(StepHandler());
    }
    pulse = value;
}

void EnvelopeController::set_MapLengthToPulse(bool value)
{
    if (value == mapLengthToPulse)
        return;
    if (pulse)
    {
        if (value)
        {
            const float rate = float(AudioOutputInfo::OutputSampleRate);
            const float stepDuration = float(pulse->get_Info()->GetStepDuration());
            // The length in seconds divided by the step's seconds: 22050 samples at 44100 Hz with
            // a step of 0.25 s give a ratio of 2. If the pulse has no info, the exception comes
            // before the handler is added and the mapping stays off.
            lengthToPulseRatio = float(length) / rate / stepDuration;
            pulse->add_OnPulse(StepHandler());
        }
        else
        {
            pulse->remove_OnPulse(StepHandler());
        }
    }
    mapLengthToPulse = value;
}

void EnvelopeController::set_LengthToPulseRatio(float value)
{
    if (value == lengthToPulseRatio)
        return;
    lengthToPulseRatio = value;
    // The length is not touched here; the flag lets the next step through even though its period
    // is the same.
    ratioChanged = true;
}

void EnvelopeController::OnPulseStep(Ref<PulseInfo> info)
{
    if (!mapLengthToPulse || (!info->HasPeriodChanged() && !ratioChanged))
        return;
    ApplyStepDuration(info->GetStepDuration());
    ratioChanged = false;
}

void EnvelopeController::ApplyStepDuration(double stepDuration)
{
    const double rate = double(AudioOutputInfo::OutputSampleRate);
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(rate > 0.0) || !std::isfinite(stepDuration) || !(stepDuration > 0.0))
        return;
    // With a ratio of 2, a step of 0.2 s and a rate of 44100, this gives 17640 samples.
    const double wanted = std::trunc(double(lengthToPulseRatio) * stepDuration * rate);
    if (std::isnan(wanted))
        return;
    // Clamping happens while the value is still a double, because converting one outside the int32
    // range is undefined. NaN had to be ruled out first, since clamp would not catch it.
    const auto newLength =
        std::int32_t(std::clamp(wanted, double(SampleProcessingOptions::kShortestLength), kLongestEnvelopeLength));
    // The sum is taken in 64 bits because two large fades could overflow an int32.
    if (std::int64_t(fadeIn) + fadeOut > newLength)
    {
        // Uses the old length, so it must come before length is overwritten. Going from 44100 to
        // 21000 with fades of 10000 and 12000 gives a reduction of 11551: the fade-in would fall
        // below 0 and becomes 8, and the fade-out becomes 449.
        const std::int64_t reduction = (std::int64_t(length) - newLength) / 2 + 1;
        fadeIn = EnvelopeShortenedFade(fadeIn, reduction);
        fadeOut = EnvelopeShortenedFade(fadeOut, reduction);
        length = newLength;
        envelope->SetLengthAndFades(newLength, fadeIn, fadeOut);
        return;
    }
    length = newLength;
    envelope->set_Length(newLength);
}

}  // namespace Game

QUARN_DEFINE(Game::EnvelopeController);
