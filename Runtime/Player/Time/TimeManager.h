#pragma once
// TimeManager: the engine's clocks (global manager table entry 7).
//
// Three clock records (TimeHolder):
// - the dynamic clock advances once per player-loop frame (Update);
// - the fixed clock advances in equal steps of the fixed timestep while it
//   lags the dynamic clock (StepFixedTime, repeated by the player loop);
// - the active clock is what readers see: a copy of the fixed clock while a
//   fixed step runs, of the dynamic clock otherwise.
//
// Contract:
// - Main thread only; no locks. Other threads get copies of the values.
// - Per frame the player loop calls Update once (its first step), then
//   StepFixedTime until it returns false (running the fixed-step group after
//   each true). After the last call the active clock is the dynamic one again.
// - After ResetTime or NotifyLevelLoaded the first Update only counts the
//   frame, the second advances by 0.02 x time scale (and restarts the
//   smoothing), later ones measure real time, at most the maximum allowed
//   timestep per frame; real time beyond it is dropped, not made up later.
// - Stored settings are clamped to their valid ranges whenever they are read
//   (see CheckConsistency), so a stored fixed timestep of 0, a negative or a
//   NaN one can never make the fixed-step loop endless.
// - The real clock is GetTimeSinceStartup unless a test installs another
//   source with SetClockSource; every reading goes through it.

#include <cstdint>

#include "Runtime/ObjectModel/Managers/GameManager.h"

// One set of a clock's values.
struct TimeHolder
{
    double curFrameTime = 0.0;   // game time (scaled) at the current step
    double lastFrameTime = 0.0;  // game time at the previous step
    double unscaledTime = 0.0;   // real time since start-up at the current step
    float deltaTime = 0.0f;      // game time between the previous and the current step
    float unscaledDeltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;  // exponentially smoothed deltaTime
    float smoothingWeight = 0.0f;  // warm-up weight of the smoothing; 0 restarts it
    float invDeltaTime = 0.0f;     // 1 / deltaTime, 1 when deltaTime is at most 1e-5
};

class TimeManager final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(TimeManager, GlobalGameManager)

    // The setting defaults (Reset) and the ranges CheckConsistency keeps.
    static constexpr float kDefaultFixedTimestep = 0.02f;
    static constexpr float kDefaultMaximumAllowedTimestep = 1.0f / 3.0f;
    static constexpr float kDefaultMaximumParticleTimestep = 0.03f;
    static constexpr float kDefaultTimeScale = 1.0f;
    static constexpr float kMinimumFixedTimestep = 0.0001f;
    static constexpr float kMaximumFixedTimestep = 10.0f;
    static constexpr float kMaximumTimeScale = 100.0f;
    // The frame after a reset, a scene load or a pause change advances by
    // this times the time scale instead of measuring real time.
    static constexpr float kResumeTimestep = 0.02f;

    using ClockSource = double (*)();
    // Installs the real clock (null: GetTimeSinceStartup); returns the previous.
    static ClockSource SetClockSource(ClockSource source);
    static double ReadClock();

    TimeManager(MemoryLabel label, ObjectCreationMode mode);

    // Stored form, version 1: "Fixed Timestep", "Maximum Allowed Timestep",
    // "m_TimeScale", "Maximum Particle Timestep" (floats); read values are
    // clamped as CheckConsistency does.
    OMBRA_DECLARE_TRANSFER_SLOTS(TimeManager)

    // The fixed clock takes the fixed timestep's inverse and smoothed delta.
    void AwakeFromLoad(int awakeMode) override;
    // Fixed timestep into 0.0001-10 (NaN: the default), time scale into 0-100
    // (NaN: 1), each maximum at least the fixed timestep (NaN: its default).
    void CheckConsistency() override;
    // The four settings to their defaults.
    void Reset() override;

    // --- per frame (the player loop) -------------------------------------------
    // The frame's advance of the dynamic clock; see the header contract.
    virtual void Update();
    // One test-and-advance of the fixed clock: true while a fixed step is due
    // (the active clock is then the fixed clock), false once the fixed clock
    // has caught up (the active clock is the dynamic clock again).
    bool StepFixedTime();

    // Restarts every clock at game time 0. `playing` gives the dynamic clock a
    // delta of 0.02 (inverse 50); without it delta and inverse are 0.
    void ResetTime(bool playing);
    // A scene finished loading: time since level load restarts at the current
    // game time and the next two frames follow the reset sequence.
    void NotifyLevelLoaded();
    // The pause state changed: the next frame advances by 0.02 x time scale.
    void NotifyPauseChanged();
    // At least 1: every frame advances by exactly 1 / rate x time scale.
    void SetCaptureFramerate(int32_t rate) { m_CaptureFramerate = rate; }
    int32_t GetCaptureFramerate() const { return m_CaptureFramerate; }

    // --- readers ---------------------------------------------------------------
    double GetCurTime() const { return m_ActiveTime.curFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.invDeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    // The real duration of the last frame, also during fixed steps.
    float GetUnscaledDeltaTime() const { return m_DynamicTime.unscaledDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.curFrameTime; }
    double GetFrameTime() const { return m_DynamicTime.curFrameTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.curFrameTime + m_LevelLoadOffset; }
    double GetRealtimeSinceStartup() const { return ReadClock() - m_StartupTime; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }

    const TimeHolder& GetActiveTimeHolder() const { return m_ActiveTime; }
    const TimeHolder& GetDynamicTimeHolder() const { return m_DynamicTime; }
    const TimeHolder& GetFixedTimeHolder() const { return m_FixedTime; }

    // --- settings --------------------------------------------------------------
    // The fixed timestep is the fixed clock's deltaTime.
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetMaximumParticleDeltaTime() const { return m_MaximumParticleTimestep; }

private:
    // The new dynamic frame time of an advancing Update; false when this
    // Update only counts the frame.
    bool ChooseFrameTime(double now, double& frameTime, bool& restart);
    void AdvanceDynamicClock(double frameTime);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset = true;
    bool m_FirstFrameAfterPause = true;
    bool m_FirstFixedFrameAfterReset = true;
    int32_t m_FrameCount = 0;
    int32_t m_RenderFrameCount = 0;
    int32_t m_CaptureFramerate = 0;
    double m_ZeroTime = 0.0;
    double m_StartupTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    float m_TimeScale = kDefaultTimeScale;
    float m_MaximumTimestep = kDefaultMaximumAllowedTimestep;
    float m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
};

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
    transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
    // Unclamped settings could stall the fixed-step loop for good.
    if (transfer.IsReading())
        CheckConsistency();
}

// Entry 7 of the manager table; the caller relies on it being loaded.
TimeManager& GetTimeManager();
// The same, or null while no time manager is loaded.
TimeManager* GetTimeManagerPtr();
