/*
 * Turns the audio clock into timed pulses and numbered steps and hands them to listeners.
 * MasterPulse::Update looks one scheduling latency ahead of the clock and calls Fire for pulses
 * due before that point, so handlers learn of a pulse ahead of its time. Fire advances the
 * PulseInfo, then calls the pulse handlers, and the step handlers if mask, mute and random skip
 * allow it. One PulseInfo is changed in place for all of them, so a handler that needs its values
 * later must copy them.
 */
#include "Game/Audio/Toolkit/Pulse.h"

#include <cmath>
#include <string>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The listener's two operations as delegates. Two delegates of the same
// listener are equal (the same call, the same captured pointer), so -= finds
// what += added.
struct ListenerStepCall
{
    PulseListener* listener;
    void operator()(Ref<PulseInfo> info) const { listener->OnPulse(info); }
};
struct ListenerStepsChangedCall
{
    PulseListener* listener;
    void operator()(Ref<quarn::Array<bool>> steps) const { listener->OnStepsChanged(steps); }
};
struct ListenerPrePulseCall
{
    PrePulseListener* listener;
    void operator()(Ref<PulseInfo> info) const { listener->OnPrePulse(info); }
};

PulseListener* PulseListenerOf(const Ref<quarn::Object>& listener)
{
    if (!listener)
        quarn::Throw<quarn::NullReferenceException>();
    PulseListener* view = quarn::AsInterface<PulseListener>(listener);
    if (!view)
        quarn::Throw<quarn::InvalidCastException>();
    return view;
}

}  // namespace

// ---- PulseInfo ---------------------------------------------------------------

void PulseInfo::Advance(double newPeriod)
{
    if (newPeriod != period)
    {
        periodChanged = true;
        period = newPeriod;
    }
    // The pulse that was next becomes the current one, and the period counts from it: with
    // nextTime 10.0 and a new period of 0.25, the following pulse is due at 10.25.
    time = nextTime;
    step = nextStep;
    nextTime = time + period;
    // A stepCount of 0 counts on without end, -1 makes the next step 0 each time, and a positive
    // one wraps: with 4, step 3 is followed by 0.
    if (stepCount == 0)
        nextStep = step + 1;
    else if (stepCount == -1)
        nextStep = 0;
    else
        nextStep = (step + 1) % stepCount;
}

// ---- Pulse -------------------------------------------------------------------

Pulse::Pulse() : stepMask(quarn::Array<bool>::From({true, true, true, true})) {}

void Pulse::Awake()
{
    EnsureInfo();
    info->periodChanged = true;
    // Fire indexes the mask by step, so a pulse without mask entries is switched off.
    if (!stepMask || stepMask->Length() == 0)
        set_enabled(false);
}

void Pulse::EnsureInfo()
{
    if (!info)
        info = quarn::New<PulseInfo>(Ref<Pulse>(this));
}

bool Pulse::IsUsablePeriod(double value)
{
    // A NaN or infinite period would give a nextTime that never compares below the limit in
    // Update, and the pulses would stop.
    if (std::isfinite(value) && value >= kShortestPeriod)
        return true;
    OmbraEngine::Debug::LogWarning(quarn::Str(std::string(ToolkitTexts::kPeriodRefused) + std::to_string(value)));
    return false;
}

void Pulse::set_Period(double value)
{
    if (value == period || !IsUsablePeriod(value))
        return;
    period = value;
}

void Pulse::SetStepMask(Ref<quarn::Array<bool>> mask)
{
    if (!stepMask || mask->Length() == stepMask->Length())
        return;
    const std::int32_t length = mask->Length();
    // Fire will index the new mask with this step: a nextStep of 6 with a new length of 4 goes
    // back to 0.
    if (info->nextStep >= length)
        info->nextStep = 0;
    info->stepCount = length;
    stepMask = mask;
    if (stepsChanged)
        stepsChanged->Invoke(mask);
}

void Pulse::Subscribe(Ref<quarn::Object> listener)
{
    PulseListener* view = PulseListenerOf(listener);
    auto step = quarn::MakeTargetedDelegate<PulseHandler>(listener, ListenerStepCall{view});
    auto changed = quarn::MakeTargetedDelegate<StepsChangedHandler>(listener, ListenerStepsChangedCall{view});
    // Once per listener: a second subscription would hand it every step twice.
    onStep -= step;
    stepsChanged -= changed;
    onStep += step;
    stepsChanged += changed;
}

void Pulse::Unsubscribe(Ref<quarn::Object> listener)
{
    PulseListener* view = PulseListenerOf(listener);
    onStep -= quarn::MakeTargetedDelegate<PulseHandler>(listener, ListenerStepCall{view});
    stepsChanged -= quarn::MakeTargetedDelegate<StepsChangedHandler>(listener, ListenerStepsChangedCall{view});
}

bool Pulse::SetPrePulse(Ref<quarn::Object> listener)
{
    if (prePulse)
        return false;
    PrePulseListener* view = quarn::AsInterface<PrePulseListener>(listener);
    if (!view)
        quarn::Throw<quarn::InvalidCastException>();
    prePulse = quarn::MakeTargetedDelegate<PulseHandler>(listener, ListenerPrePulseCall{view});
    return true;
}

bool Pulse::ClearPrePulse(Ref<quarn::Object> listener)
{
    // Returns false when the slot was emptied and true when it was left alone. A listener without
    // the interface raises nothing here, unlike in SetPrePulse.
    PrePulseListener* view = quarn::AsInterface<PrePulseListener>(listener);
    if (view && prePulse &&
        prePulse->Equals(quarn::MakeTargetedDelegate<PulseHandler>(listener, ListenerPrePulseCall{view}).Get()))
    {
        prePulse = nullptr;
        return false;
    }
    return true;
}

void Pulse::TriggerStep(std::int32_t step)
{
    // Plants the wanted step as the next pulse and lets Advance make it current, so later pulses
    // continue from it. Mask, mute and random skip are not consulted.
    info->nextStep = step;
    info->nextTime = OmbraEngine::AudioSettings::get_dspTime() + AudioOutputInfo::SchedulingLatency;
    info->Advance(period);
    if (onStep)
        onStep->Invoke(info);
    info->periodChanged = false;
}

void Pulse::Fire()
{
    // Runs before Advance, so the handler still finds the coming pulse in nextTime and nextStep.
    if (prePulse)
        prePulse->Invoke(info);
    info->Advance(period);
    if (onPulse)
        onPulse->Invoke(info);
    if (onStep)
    {
        const bool enabled = (*stepMask)[info->step];
        if (!muted && enabled)
        {
            const bool skipped = randomSkip && OmbraEngine::Random::get_value() < skipChance;
            if (!skipped)
                onStep->Invoke(info);
        }
    }
    // Lowered after the handlers ran, so a period change is reported with one pulse only.
    info->periodChanged = false;
}

Ref<MasterPulse> Pulse::GetMaster()
{
    Ref<Pulse> top(this);
    for (Ref<Pulse> up = top->GetParent(); up; up = up->GetParent())
        top = up;
    return quarn::As<MasterPulse>(top);
}

// ---- MasterPulse -------------------------------------------------------------

void MasterPulse::OnEnable()
{
    EnsureInfo();
    info->period = period;
    info->periodChanged = true;
    info->stepCount = stepMask->Length();
    running = false;
}

void MasterPulse::Start()
{
    if (startOnAwake)
        StartAt(0, AudioOutputInfo::StartDspTime + startDelay);
}

void MasterPulse::StartAt(std::int32_t firstStep, double time)
{
    if (running)
        return;
    const double now = OmbraEngine::AudioSettings::get_dspTime();
    // A time already past cannot be met: with the clock at 5.0 and a latency of 0.1, a start at
    // 4.0 moves to 5.1.
    if (time <= now)
        time = now + AudioOutputInfo::SchedulingLatency;
    info->nextTime = time;
    info->nextStep = firstStep;
    running = true;
}

void MasterPulse::SetPeriod(double value)
{
    if (!IsUsablePeriod(value))
        return;
    pendingPeriod = value;
    // Update applies the value just before a pulse. Asking for the present period cancels a
    // waiting change: at 0.5, requests for 0.4 and then 0.5 leave nothing pending.
    periodChangePending = !OmbraEngine::Mathf::Approximately(float(value), float(period));
}

void MasterPulse::Update()
{
    if (!running)
        return;
    const double limit = OmbraEngine::AudioSettings::get_dspTime() + AudioOutputInfo::SchedulingLatency;
    // After a long stall the missed pulses are dropped instead of fired in a burst. nextTime then
    // equals the limit, not below it, so the next pulse waits for a later Update.
    if (info->nextTime < limit - kCatchUpLimit * period)
        info->nextTime = limit;
    while (running && info->nextTime < limit)
    {
        if (periodChangePending)
        {
            period = pendingPeriod;
            periodChangePending = false;
        }
        Fire();
    }
}

}  // namespace Game

QUARN_DEFINE(Game::PulseInfo);
QUARN_DEFINE(Game::PulseListener);
QUARN_DEFINE(Game::PrePulseListener);
QUARN_DEFINE(Game::Pulse);
QUARN_DEFINE(Game::MasterPulse);
