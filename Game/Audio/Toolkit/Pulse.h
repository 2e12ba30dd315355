#pragma once
// The toolkit's musical clocks. A Pulse steps at a fixed period on the audio
// clock and counts its steps through a step mask (one flag per step of its
// cycle); a MasterPulse runs by itself, a SubPulse (SubPulse.h) subdivides
// the steps of a parent. Every step is announced ahead of time, from the main
// thread, as soon as it lies within AudioOutputInfo::SchedulingLatency of the
// audio clock, so that listeners can schedule samples exactly at the step.
// PulseInfo is the record of the current and the next step that every
// handler receives; PulseListener is what Subscribe takes.
//
// Contract:
// - Fire: the pre-pulse listener, then the info advances (PulseInfo::Advance),
//   then the on-pulse event (every step), then the on-step event for a step
//   whose mask entry is true while not muted and not skipped by chance (random
//   skip: a random value in [0, 1] below the skip chance). The handlers get
//   the pulse's one info object, changed in place by the next step. A step
//   outside the mask raises IndexOutOfRangeException once anyone listens to
//   the on-step event.
// - Step counts: the info's step count is the mask's length; 0 counts on
//   without wrapping, -1 stays on step 0.
// - Periods: a period below kShortestPeriod (1 ms), or one that is not a
//   finite number, is refused with a warning and the old period kept; a
//   pulse with a period of 0 would never catch up with the clock.
// - MasterPulse: Update fires every step whose time lies before the clock +
//   the latency (several in one frame when the game fell behind), applying a
//   period set with SetPeriod first. After a stall of more than
//   kCatchUpLimit periods the next step moves to the clock + the latency
//   instead of firing every missed step in the past.
// - Subscribe adds a listener once: subscribing it again changes nothing.
// - Set the step mask through SetStepMask; a mask of the same length is not
//   taken (edit the array in place instead).
// - Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class Pulse;
class MasterPulse;

class PulseInfo final : public quarn::Object
{
public:
    PulseInfo() = default;
    explicit PulseInfo(quarn::Ref<Pulse> pulse) : owner(pulse) {}

    double GetStepTime() const { return time; }
    double GetStepDuration() const { return period; }
    std::int32_t GetStep() const { return step; }
    std::int32_t GetStepCount() const { return stepCount; }
    bool HasPeriodChanged() const { return periodChanged; }
    quarn::Ref<Pulse> GetPulse() const { return owner; }
    double GetNextTime() const { return nextTime; }
    std::int32_t GetNextStep() const { return nextStep; }

    // Moves on to the next step: a period different from the last one marks
    // the change; the next step wraps by the step count.
    void Advance(double newPeriod);

    double time = 0.0;
    std::int32_t step = 0;
    std::int32_t stepCount = 0;
    bool periodChanged = false;
    quarn::Ref<Pulse> owner;
    double nextTime = 0.0;
    std::int32_t nextStep = 0;
    double period = 0.0;

    QUARN_CLASS("Game", PulseInfo, quarn::Object)
    {
        QUARN_FIELD(time);
        QUARN_FIELD(step);
        QUARN_FIELD(stepCount);
        QUARN_FIELD(periodChanged);
        QUARN_FIELD(owner);
        QUARN_FIELD(nextTime);
        QUARN_FIELD(nextStep);
        QUARN_FIELD(period);
        QUARN_METHOD(GetStepTime);
        QUARN_METHOD(GetStepDuration);
        QUARN_METHOD(GetStep);
        QUARN_METHOD(GetStepCount);
        QUARN_METHOD(HasPeriodChanged);
        QUARN_METHOD(GetPulse);
        QUARN_METHOD(GetNextTime);
        QUARN_METHOD(GetNextStep);
        QUARN_METHOD(Advance);
    }
};

struct PulseHandlerName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "PulseHandler";
    static constexpr bool kGeneric = false;
};
using PulseHandler = quarn::Delegate<void(quarn::Ref<PulseInfo>), PulseHandlerName>;

struct StepsChangedHandlerName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "StepsChangedHandler";
    static constexpr bool kGeneric = false;
};
using StepsChangedHandler = quarn::Delegate<void(quarn::Ref<quarn::Array<bool>>), StepsChangedHandlerName>;

// What a pulse calls for each step it hands on (OnPulse) and with its new
// mask when its step count changes (OnStepsChanged).
class PulseListener
{
public:
    virtual void OnPulse(quarn::Ref<PulseInfo> info) = 0;
    virtual void OnStepsChanged(quarn::Ref<quarn::Array<bool>> steps) = 0;

    QUARN_INTERFACE("Game", PulseListener)
    {
        QUARN_METHOD(OnPulse);
        QUARN_METHOD(OnStepsChanged);
    }

protected:
    ~PulseListener() = default;
};

// The one listener a pulse calls before each step, with the info still on the
// step before.
class PrePulseListener
{
public:
    virtual void OnPrePulse(quarn::Ref<PulseInfo> info) = 0;

    QUARN_INTERFACE("Game", PrePulseListener) { QUARN_METHOD(OnPrePulse); }

protected:
    ~PrePulseListener() = default;
};

class Pulse : public OmbraEngine::QuarnBehaviour
{
public:
    static constexpr double kShortestPeriod = 0.001;
    static constexpr std::int32_t kDefaultStepCount = 4;

    Pulse();

    virtual void Awake();

    bool get_Muted() const { return muted; }
    void set_Muted(bool value) { muted = value; }
    double get_Period() const { return period; }
    // Takes a different period at once (the next step uses it).
    void set_Period(double value);
    bool get_RandomSkip() const { return randomSkip; }
    void set_RandomSkip(bool value) { randomSkip = value; }
    float get_SkipChance() const { return skipChance; }
    void set_SkipChance(float value) { skipChance = value; }
    quarn::Ref<quarn::Array<bool>> get_StepMask() const { return stepMask; }
    quarn::Ref<PulseInfo> get_Info() const { return info; }

    virtual void SetStepMask(quarn::Ref<quarn::Array<bool>> mask);

    // listener: an object implementing PulseListener.
    void Subscribe(quarn::Ref<quarn::Object> listener);
    void Unsubscribe(quarn::Ref<quarn::Object> listener);
    // Every step, whatever the mask (the on-pulse event).
    void add_OnPulse(quarn::Ref<PulseHandler> handler) { onPulse += handler; }
    void remove_OnPulse(quarn::Ref<PulseHandler> handler) { onPulse -= handler; }

    // listener: an object implementing PrePulseListener. SetPrePulse is false
    // when another listener holds the place; ClearPrePulse is false when it
    // cleared the listener's place.
    bool SetPrePulse(quarn::Ref<quarn::Object> listener);
    bool ClearPrePulse(quarn::Ref<quarn::Object> listener);

    // Fires `step` now, at the clock + the latency, without the mask, mute
    // or skip tests.
    void TriggerStep(std::int32_t step);
    void Fire();

    // The pulse this one follows (null for a pulse of its own), and the
    // master pulse at the top of that chain (null when the top is none).
    virtual quarn::Ref<Pulse> GetParent() { return nullptr; }
    quarn::Ref<MasterPulse> GetMaster();

    quarn::Ref<PulseHandler> onPulse;
    bool muted = false;
    double period = 1.0;
    quarn::Ref<quarn::Array<bool>> stepMask;
    bool randomSkip = false;
    float skipChance = 0.0f;
    quarn::Ref<PulseInfo> info;
    quarn::Ref<PulseHandler> onStep;
    quarn::Ref<PulseHandler> prePulse;
    quarn::Ref<StepsChangedHandler> stepsChanged;

    QUARN_CLASS("Game", Pulse, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(onPulse, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(muted);
        QUARN_FIELD(period);
        QUARN_FIELD(stepMask);
        QUARN_FIELD(randomSkip);
        QUARN_FIELD(skipChance);
        QUARN_FIELD(info, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(onStep, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(prePulse, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(stepsChanged, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Awake);
        QUARN_METHOD(get_Muted);
        QUARN_METHOD(set_Muted);
        QUARN_METHOD(get_Period);
        QUARN_METHOD(set_Period);
        QUARN_METHOD(get_RandomSkip);
        QUARN_METHOD(set_RandomSkip);
        QUARN_METHOD(get_SkipChance);
        QUARN_METHOD(set_SkipChance);
        QUARN_METHOD(get_StepMask);
        QUARN_METHOD(get_Info);
        QUARN_METHOD(SetStepMask, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Subscribe);
        QUARN_METHOD(Unsubscribe);
        QUARN_METHOD(add_OnPulse);
        QUARN_METHOD(remove_OnPulse);
        QUARN_METHOD(SetPrePulse);
        QUARN_METHOD(ClearPrePulse);
        QUARN_METHOD(TriggerStep);
        QUARN_METHOD(Fire);
        QUARN_METHOD(GetParent, quarn::MethodFlags::Virtual);
        QUARN_METHOD(GetMaster);
    }

protected:
    // The period checked: false (and a warning) for one that is refused.
    static bool IsUsablePeriod(double value);
    void EnsureInfo();
};

class MasterPulse final : public Pulse
{
public:
    // Steps further behind the clock than this many periods are not caught up.
    static constexpr double kCatchUpLimit = 8.0;

    MasterPulse() = default;

    void OnEnable();
    void Start();
    void Update();

    // Starts once: the first step is `firstStep` at `time`, or at the clock +
    // the latency when that time is not ahead of the clock.
    void StartAt(std::int32_t firstStep, double time);
    void Stop() { running = false; }
    // The period from the next step on; one approximately equal to the
    // current period changes nothing.
    void SetPeriod(double value);

    bool get_StartOnAwake() const { return startOnAwake; }
    void set_StartOnAwake(bool value) { startOnAwake = value; }
    double get_StartDelay() const { return startDelay; }
    void set_StartDelay(double value) { startDelay = value; }
    double get_PendingPeriod() const { return pendingPeriod; }
    void set_PendingPeriod(double value) { pendingPeriod = value; }
    bool get_PeriodChangePending() const { return periodChangePending; }
    bool get_Running() const { return running; }

    bool startOnAwake = true;
    double startDelay = 1.0;
    bool running = false;
    double pendingPeriod = 0.0;
    bool periodChangePending = false;

    QUARN_CLASS("Game", MasterPulse, Pulse)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(startOnAwake);
        QUARN_FIELD(startDelay);
        QUARN_FIELD(running, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(pendingPeriod, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(periodChangePending, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(OnEnable);
        QUARN_METHOD(Start);
        QUARN_METHOD(Update);
        QUARN_METHOD(StartAt);
        QUARN_METHOD(Stop);
        QUARN_METHOD(SetPeriod);
        QUARN_METHOD(get_StartOnAwake);
        QUARN_METHOD(set_StartOnAwake);
        QUARN_METHOD(get_StartDelay);
        QUARN_METHOD(set_StartDelay);
        QUARN_METHOD(get_PendingPeriod);
        QUARN_METHOD(set_PendingPeriod);
        QUARN_METHOD(get_PeriodChangePending);
        QUARN_METHOD(get_Running);
    }
};

}  // namespace Game
