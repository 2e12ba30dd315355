/*
 * Keeps two game clocks, a dynamic one advanced once per frame by Update and a fixed one that
 * StepFixedTime moves in equal steps until it would pass the dynamic one. m_ActiveTime is a copy
 * of whichever clock is current. Real time comes from ReadClock and is turned into game time by
 * the time scale, the maximum step and the first-frame flags. CheckConsistency keeps the settings
 * in range, which the divisions by the fixed step depend on.
 */
#include "Runtime/Player/Time/TimeManager.h"

#include <algorithm>
#include <cmath>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(TimeManager, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(TimeManager);

namespace
{
TimeManager::ClockSource s_ClockSource = nullptr;

// Below this a measured frame still advances by this much game time (times
// the time scale), and a delta this small has an inverse of 1.
constexpr float kSmallestTimestep = 1e-5f;
// Game time follows the real clock exactly when the scale is this close to 1.
constexpr float kUnitScaleTolerance = 1e-6f;
// Each frame keeps this share of the smoothing weight and adds the factor.
constexpr float kSmoothingFactor = 0.2f;
constexpr float kSmoothingDecay = 0.8f;
constexpr float kPlayingResetDelta = 0.02f;

float InverseOf(float delta)
{
    // A delta of 0.02 gives 50; a delta of 0, as at time scale 0, gives 1 instead of a division by
    // zero.
    return delta > kSmallestTimestep ? 1.0f / delta : 1.0f;
}

// NaN takes the fallback, then the value is kept inside [low, high].
float ClampSetting(float value, float low, float high, float fallback)
{
    // Needed first: comparisons with NaN are false, so the clamp below would not replace it
    // reliably.
    if (std::isnan(value))
        value = fallback;
    return value < low ? low : std::min(value, high);
}
}  // namespace

// The source is shared by all managers, and null brings back the platform clock. The previous
// source is returned so that a caller can restore it. Start times already taken from the old clock
// stay as they are until ResetTime reads them again.
TimeManager::ClockSource TimeManager::SetClockSource(ClockSource source)
{
    ClockSource previous = s_ClockSource;
    s_ClockSource = source;
    return previous;
}

double TimeManager::ReadClock()
{
    return s_ClockSource != nullptr ? s_ClockSource() : GetTimeSinceStartup();
}

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // Set before ResetTime, which divides by it.
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    ResetTime(IsWorldPlaying());
}

void TimeManager::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Relies on the step being non-zero by now; CheckConsistency raises a stored 0 to the minimum.
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    float& fixedStep = m_FixedTime.deltaTime;
    // Has to come first, because the clamped step is the lower bound of both maxima below. Even
    // their fallbacks obey it: with a step of 10, a NaN maximum becomes 1/3 and then 10.
    fixedStep = ClampSetting(fixedStep, kMinimumFixedTimestep, kMaximumFixedTimestep, kDefaultFixedTimestep);
    m_TimeScale = ClampSetting(m_TimeScale, 0.0f, kMaximumTimeScale, kDefaultTimeScale);
    m_MaximumTimestep = ClampSetting(m_MaximumTimestep, fixedStep, INFINITY, kDefaultMaximumAllowedTimestep);
    m_MaximumParticleTimestep =
        ClampSetting(m_MaximumParticleTimestep, fixedStep, INFINITY, kDefaultMaximumParticleTimestep);
}

// Restores the settings and leaves the running clocks alone; ResetTime does the opposite.
void TimeManager::Reset()
{
    Super::Reset();
    m_FixedTime.deltaTime = kDefaultFixedTimestep;
    m_TimeScale = kDefaultTimeScale;
    m_MaximumTimestep = kDefaultMaximumAllowedTimestep;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
}

void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime.curFrameTime = 0.0;
    m_DynamicTime.lastFrameTime = 0.0;
    m_DynamicTime.unscaledTime = 0.0;
    if (playing)
    {
        m_DynamicTime.deltaTime = kPlayingResetDelta;
        m_DynamicTime.unscaledDeltaTime = kPlayingResetDelta;
        m_DynamicTime.invDeltaTime = 1.0f / kPlayingResetDelta;
    }
    else
    {
        m_DynamicTime.deltaTime = 0.0f;
        m_DynamicTime.invDeltaTime = 0.0f;
    }
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;

    m_FixedTime.curFrameTime = 0.0;
    m_FixedTime.lastFrameTime = 0.0;
    m_FixedTime.unscaledTime = 0.0;
    m_FixedTime.unscaledDeltaTime = m_FixedTime.deltaTime;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_ActiveTime = m_DynamicTime;

    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    // One reading serves both, so real time and game time start from the same instant.
    m_ZeroTime = m_StartupTime = ReadClock();
    m_LevelLoadOffset = 0.0;
    m_CaptureFramerate = 0;
}

void TimeManager::Update()
{
    ASSERT_MAIN_THREAD();
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double now = ReadClock();
    const double real = now - m_StartupTime;
    // Taken before unscaledTime is overwritten. Real time is recorded ahead of the early return
    // below, so it also advances on a frame that game time skips, and no maximum step applies to
    // it.
    m_DynamicTime.unscaledDeltaTime = float(real - m_DynamicTime.unscaledTime);
    m_DynamicTime.unscaledTime = real;

    double frameTime = 0.0;
    bool restart = false;
    if (!ChooseFrameTime(now, frameTime, restart))
        return;

    AdvanceDynamicClock(frameTime);
    m_ActiveTime = m_DynamicTime;
    // Real time a clamp dropped is not made up in later frames.
    m_ZeroTime = now - frameTime;

    if (restart)
    {
        m_FirstFrameAfterPause = false;
        // Cleared after the advance, so the artificial resume step does not weigh on later
        // smoothing: the next frame starts again from its own delta.
        m_DynamicTime.smoothingWeight = 0.0f;
    }
}

// Picks the new game time without moving the clock. False means that game time stands still this
// frame.
bool TimeManager::ChooseFrameTime(double now, double& frameTime, bool& restart)
{
    const double current = m_DynamicTime.curFrameTime;
    // Tested before the reset flag, so a capture advances from its very first frame.
    if (m_CaptureFramerate >= 1)
    {
        const float step = (1.0f / float(m_CaptureFramerate)) * m_TimeScale;
        frameTime = current + step;
        restart = m_FirstFrameAfterPause;
        return true;
    }
    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return false;
    }
    // The real gap since the last frame may span a pause or a load, so a fixed step replaces it.
    if (m_FirstFrameAfterPause)
    {
        frameTime = current + m_TimeScale * kResumeTimestep;
        restart = true;
        return true;
    }

    const double elapsed = now - m_ZeroTime;
    // Real seconds since the last advance, not yet scaled. The maximum is therefore applied before
    // the scale: a 1 second stall with maximum 1/3 and scale 2 advances game time by 2/3.
    const double sinceLastFrame = elapsed - current;
    restart = false;
    if (sinceLastFrame > m_MaximumTimestep)
        frameTime = current + m_MaximumTimestep * m_TimeScale;
    else if (sinceLastFrame < kSmallestTimestep)
        frameTime = current + m_TimeScale * kSmallestTimestep;
    else if (std::fabs(m_TimeScale - 1.0f) <= kUnitScaleTolerance)
        frameTime = elapsed;
    else
        frameTime = current + float(sinceLastFrame) * m_TimeScale;
    return true;
}

void TimeManager::AdvanceDynamicClock(double frameTime)
{
    TimeHolder& clock = m_DynamicTime;
    const float delta = float(frameTime - clock.curFrameTime);
    clock.invDeltaTime = InverseOf(delta);

    // Starting from weight 0 the first smoothed value is the delta itself;
    // the factor then falls towards kSmoothingFactor.
    clock.smoothingWeight = clock.smoothingWeight * kSmoothingDecay + kSmoothingFactor;
    // The weights run 0.2, 0.36, 0.488 towards 1, giving factors of 1, about 0.56 and about 0.41.
    const float factor = kSmoothingFactor / clock.smoothingWeight;
    clock.smoothDeltaTime = delta * factor + clock.smoothDeltaTime * (1.0f - factor);

    clock.lastFrameTime = clock.curFrameTime;
    clock.curFrameTime = frameTime;
    clock.deltaTime = delta;
}

// Meant to be called in a loop after Update until it returns false, which makes the dynamic clock
// active again. The first call after a reset gives one step at the current fixed time without
// advancing.
bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.curFrameTime + m_FixedTime.deltaTime;
    if (m_FirstFixedFrameAfterReset)
    {
        m_FixedTime.lastFrameTime = m_FixedTime.curFrameTime;
        m_ActiveTime = m_FixedTime;
        m_FirstFixedFrameAfterReset = false;
        return true;
    }
    if (next > m_DynamicTime.curFrameTime)
    {
        m_ActiveTime = m_DynamicTime;
        return false;
    }

    m_FixedTime.lastFrameTime = m_FixedTime.curFrameTime;
    m_FixedTime.curFrameTime = next;
    if (m_TimeScale != 0.0f)
    {
        // Converts the distance to the dynamic clock back to real seconds. With game time 10,
        // unscaled time 30, scale 0.5 and next 9.9, this gives 30 - 0.2 = 29.8. Scale 0 has no
        // such conversion, so the unscaled values are then left alone.
        const double unscaled = m_DynamicTime.unscaledTime + (next - m_DynamicTime.curFrameTime) / m_TimeScale;
        m_FixedTime.unscaledDeltaTime = float(unscaled - m_FixedTime.unscaledTime);
        m_FixedTime.unscaledTime = unscaled;
    }
    m_ActiveTime = m_FixedTime;
    return true;
}

void TimeManager::NotifyLevelLoaded()
{
    // Added to the current game time this gives 0, so time since the load can be counted from
    // here.
    m_LevelLoadOffset = -m_DynamicTime.curFrameTime;
    // Outside capture, the next Update leaves game time still and the one after takes the resume
    // step, which keeps the loading time out of game time.
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
}

void TimeManager::NotifyPauseChanged()
{
    m_FirstFrameAfterPause = true;
}

TimeManager& GetTimeManager()
{
    TimeManager* manager = GetTimeManagerPtr();
    AssertMsg(manager != nullptr, "GetTimeManager: no time manager is loaded yet (entry 7 of the manager table).");
    return *manager;
}

TimeManager* GetTimeManagerPtr()
{
    // The cast is unchecked, so this manager slot must hold a TimeManager or null.
    return static_cast<TimeManager*>(GetGameManagerPtr(ManagerIndex::TimeManager));
}
