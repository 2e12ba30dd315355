/*
 * Runs short cycles of steps that a parent pulse triggers. OnParentStep decides whether a parent
 * step starts a cycle and stores its start time and step in info; Update, called later, fires the
 * steps that have come due and closes the cycle. Changes to mode, divisor, mask or parent only set
 * periodDirty, and the next parent step does the recomputing.
 */
#include "Game/Audio/Toolkit/SubPulse.h"

#include <algorithm>

#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;
using BoolArray = quarn::Array<bool>;

// An empty filter, not null, lets OnStepsChanged read its length before a parent has been set.
SubPulse::SubPulse() : parentStepFilter(BoolArray::New(0)) {}

void SubPulse::OnEnable()
{
    EnsureInfo();
    if (parent)
        parent->Subscribe(Ref<quarn::Object>(this));
    info->period = period;
    info->periodChanged = true;
    info->stepCount = stepMask->Length();
}

void SubPulse::OnDisable()
{
    if (parent)
        parent->Unsubscribe(Ref<quarn::Object>(this));
}

void SubPulse::SetParent(Ref<Pulse> newParent)
{
    if (newParent.Get() == parent.Get())
        return;
    if (parent)
        parent->Unsubscribe(Ref<quarn::Object>(this));
    if (!newParent)
    {
        parentStepFilter = BoolArray::New(0);
        parent = nullptr;
        return;
    }
    newParent->Subscribe(Ref<quarn::Object>(this));
    if (mode != kOwnPeriod)
        periodDirty = true;
    Ref<BoolArray> mask = newParent->get_StepMask();
    Ref<BoolArray> copy = BoolArray::New(mask->Length());
    // Copied flag by flag so that later edits to the filter do not change the parent's own mask.
    for (std::int32_t i = 0; i < mask->Length(); ++i)
        (*copy)[i] = (*mask)[i];
    parentStepFilter = copy;
    parent = newParent;
}

void SubPulse::SetStepMask(Ref<BoolArray> mask)
{
    if (stepMask && mask->Length() == stepMask->Length())
        return;
    periodDirty = true;
    Pulse::SetStepMask(mask);
}

void SubPulse::set_Mode(std::int32_t value)
{
    if (value == mode)
        return;
    mode = value;
    periodDirty = true;
}

void SubPulse::set_Divisor(std::int32_t value)
{
    if (value == divisor)
        return;
    divisor = value;
    // In the other modes the new divisor waits until set_Mode marks the period dirty.
    if (mode == kDivideByDivisor)
        periodDirty = true;
}

void SubPulse::OnStepsChanged(Ref<BoolArray> parentMask)
{
    Ref<BoolArray> filter = BoolArray::New(parentMask->Length());
    // If the parent grows from 4 steps to 6, flags 0 to 3 survive and steps 4 and 5 start out
    // false, so they trigger nothing until enabled.
    const std::int32_t kept = std::min(parentStepFilter->Length(), parentMask->Length());
    for (std::int32_t i = 0; i < kept; ++i)
        (*filter)[i] = (*parentStepFilter)[i];
    parentStepFilter = filter;
}

void SubPulse::PlayOneCycle()
{
    muteAfterCycle = true;
    muted = false;
}

void SubPulse::OnParentStep(Ref<PulseInfo> parentInfo)
{
    // Done before the muted test, so the period stays current while the sub-pulse is silent.
    if (mode != kOwnPeriod && (parentInfo->periodChanged || periodDirty))
        RecomputePeriod();
    if (muted)
        return;
    if (!(*parentStepFilter)[parentInfo->step])
        return;
    // A cycle asked for by PlayOneCycle is exempt from random skipping.
    if (!muteAfterCycle && randomSkipCycles && OmbraEngine::Random::get_value() < cycleSkipChance)
        return;
    // If the previous cycle is still running, this cuts it short and starts again from step 0.
    info->nextTime = parentInfo->time;
    info->nextStep = 0;
    cycleScheduled = true;
}

void SubPulse::RecomputePeriod()
{
    // Cleared even if the period cannot be computed, so a zero count or divisor does not warn
    // again at each parent step.
    periodDirty = false;
    const double parentPeriod = parent->period;
    switch (mode)
    {
    // A parent period of 2.0 with 4 own steps gives 0.5, so one cycle fills one parent step.
    case kDivideBySteps:
        if (stepMask->Length() == 0)
            OmbraEngine::Debug::LogWarning(quarn::Str(ToolkitTexts::kSubPulseNoSteps));
        else
            set_Period(parentPeriod / stepMask->Length());
        return;
    case kDivideByDivisor:
        if (divisor == 0)
            OmbraEngine::Debug::LogWarning(quarn::Str(ToolkitTexts::kSubPulseNoDivisor));
        else
            set_Period(parentPeriod / divisor);
        return;
    case kOwnPeriod: return;
    default: set_Period(1.0); return;
    }
}

void SubPulse::Update()
{
    if (!cycleScheduled)
        return;
    const double limit = OmbraEngine::AudioSettings::get_dspTime() + AudioOutputInfo::SchedulingLatency;
    // Several steps may be due in one call: with a limit of 10.1 and a period of 0.04, a cycle at
    // 10.0 fires at 10.0, 10.04 and 10.08. The loop relies on Fire to advance nextTime and
    // nextStep.
    while (info->nextTime < limit)
    {
        Fire();
        if (info->nextStep == 0)
        {
            cycleScheduled = false;
            if (muteAfterCycle)
            {
                muted = true;
                muteAfterCycle = false;
            }
            return;
        }
    }
}

}  // namespace Game

QUARN_DEFINE(Game::SubPulse);
