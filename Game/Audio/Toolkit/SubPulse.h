#pragma once
// SubPulse: a pulse without a clock of its own. It listens to a parent pulse
// and, for each enabled parent step that passes its parent-step filter (and
// the cycle skip chance), runs one cycle of its own steps from the parent
// step's time; chains of sub-pulses make bars, beats and their subdivisions
// whose steps all land on the audio clock.
//
// Contract:
// - Modes: kDivideBySteps (0) period = parent period / own step count;
//   kDivideByDivisor (1) parent period / divisor; kOwnPeriod (2) its own
//   period. The period is recomputed at the next accepted parent step after
//   a parent period change, a new parent, mode, step count or (mode 1 only)
//   divisor; an empty mask or a divisor of 0 keeps the old period and warns.
// - The filter holds one flag per parent step; a new parent copies its mask,
//   a parent mask change keeps the filter's first entries and adds false
//   ones. A parent step outside the filter raises IndexOutOfRangeException in
//   the parent's firing.
// - Update fires the scheduled cycle's steps as their times come within the
//   latency, and ends the cycle when the next step wraps to 0. PlayOneCycle
//   unmutes the sub-pulse for exactly one cycle.
// - Main thread only.

#include <cstdint>

#include "Game/Audio/Toolkit/Pulse.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SubPulse final : public Pulse, public PulseListener
{
public:
    static constexpr std::int32_t kDivideBySteps = 0;
    static constexpr std::int32_t kDivideByDivisor = 1;
    static constexpr std::int32_t kOwnPeriod = 2;

    SubPulse();

    void OnEnable();
    void OnDisable();
    void Update();

    void SetParent(quarn::Ref<Pulse> newParent);
    quarn::Ref<Pulse> GetParent() override { return parent; }
    void SetStepMask(quarn::Ref<quarn::Array<bool>> mask) override;
    std::int32_t get_Mode() const { return mode; }
    void set_Mode(std::int32_t value);
    std::int32_t get_Divisor() const { return divisor; }
    void set_Divisor(std::int32_t value);
    bool get_RandomSkipCycles() const { return randomSkipCycles; }
    void set_RandomSkipCycles(bool value) { randomSkipCycles = value; }
    float get_CycleSkipChance() const { return cycleSkipChance; }
    void set_CycleSkipChance(float value) { cycleSkipChance = value; }
    quarn::Ref<quarn::Array<bool>> get_ParentStepFilter() const { return parentStepFilter; }
    bool get_CycleScheduled() const { return cycleScheduled; }
    bool get_PeriodDirty() const { return periodDirty; }

    void PlayOneCycle();
    // The master pulse at the top of the parents, or null.
    quarn::Ref<MasterPulse> RootPulse() { return GetMaster(); }

    // The parent's steps and mask changes.
    void OnPulse(quarn::Ref<PulseInfo> parentInfo) override { OnParentStep(parentInfo); }
    void OnStepsChanged(quarn::Ref<quarn::Array<bool>> parentMask) override;
    void OnParentStep(quarn::Ref<PulseInfo> parentInfo);
    void RecomputePeriod();

    quarn::Ref<Pulse> parent;
    std::int32_t mode = kDivideBySteps;
    std::int32_t divisor = 1;
    bool randomSkipCycles = false;
    float cycleSkipChance = 0.0f;
    quarn::Ref<quarn::Array<bool>> parentStepFilter;
    bool periodDirty = false;
    bool cycleScheduled = false;
    bool muteAfterCycle = false;

    QUARN_CLASS("Game", SubPulse, Pulse)
    {
        using quarn::FieldFlags;
        QUARN_IMPLEMENTS(PulseListener);
        QUARN_FIELD(parent);
        QUARN_FIELD(mode);
        QUARN_FIELD(divisor);
        QUARN_FIELD(randomSkipCycles);
        QUARN_FIELD(cycleSkipChance);
        QUARN_FIELD(parentStepFilter);
        QUARN_FIELD(periodDirty, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(cycleScheduled, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(muteAfterCycle, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(OnDisable);
        QUARN_METHOD(Update);
        QUARN_METHOD(SetParent);
        QUARN_METHOD(get_Mode);
        QUARN_METHOD(set_Mode);
        QUARN_METHOD(get_Divisor);
        QUARN_METHOD(set_Divisor);
        QUARN_METHOD(get_RandomSkipCycles);
        QUARN_METHOD(set_RandomSkipCycles);
        QUARN_METHOD(get_CycleSkipChance);
        QUARN_METHOD(set_CycleSkipChance);
        QUARN_METHOD(get_ParentStepFilter);
        QUARN_METHOD(get_CycleScheduled);
        QUARN_METHOD(get_PeriodDirty);
        QUARN_METHOD(PlayOneCycle);
        QUARN_METHOD(RootPulse);
        QUARN_METHOD(OnPulse);
        QUARN_METHOD(OnStepsChanged);
        QUARN_METHOD(OnParentStep);
        QUARN_METHOD(RecomputePeriod);
    }
};

}  // namespace Game
