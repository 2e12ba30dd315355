// The time manager's clocks: the reset sequence, measured frames and their
// clamps, capture rate, smoothing, the fixed-step loop, level loads, pauses
// and the table entry. The real clock is moved by hand: nothing sleeps.

#include "Runtime/Player/Tests/PlayerTestFixture.h"
#include "Runtime/Player/Tests/Time/StoredTimeSettings.h"

using namespace player_test;

namespace time_manager_tests
{
void LoadSettings(TimeManager& time, StoredTimeSettings settings)
{
    const dynamic_array<uint8_t> bytes = WriteValue(settings);
    ASSERT_TRUE(ReadObject<BinaryReadTransfer>(time, bytes));
}

StoredTimeSettings WithTimeScale(float scale)
{
    StoredTimeSettings settings;
    settings.scale = scale;
    return settings;
}

class TimeManagerTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        time = Install<TimeManager>(ManagerIndex::TimeManager);
        time->ResetTime(true);
    }

    // The two frames after a reset: the first only counts, the second
    // advances by 0.02 x time scale. Real time stands still meanwhile.
    void RunResetFrames()
    {
        time->Update();
        time->Update();
    }

    // Runs the fixed-step loop as the player loop does; returns the fixed
    // times seen by the steps.
    std::vector<double> RunFixedSteps(int limit = 100000)
    {
        std::vector<double> seen;
        while (time->StepFixedTime() && int(seen.size()) < limit)
            seen.push_back(time->GetCurTime());
        return seen;
    }

    TimeManager* time = nullptr;
};

TEST_F(TimeManagerTest, ResetStartsAtZeroWithAPlayingDelta)
{
    EXPECT_EQ(time->GetCurTime(), 0.0);
    EXPECT_EQ(time->GetDeltaTime(), 0.02f);
    EXPECT_EQ(time->GetInvDeltaTime(), 50.0f);
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(time->GetFixedTimeHolder().invDeltaTime, 50.0f);
    EXPECT_EQ(time->GetFrameCount(), 0);

    time->ResetTime(false);
    EXPECT_EQ(time->GetDeltaTime(), 0.0f);
    EXPECT_EQ(time->GetInvDeltaTime(), 0.0f);
    EXPECT_EQ(time->GetUnscaledDeltaTime(), 0.02f);  // kept from the playing reset
}

TEST_F(TimeManagerTest, FirstFrameOnlyCountsAndSecondAdvancesByTheResumeStep)
{
    Advance(0.5);
    time->Update();
    EXPECT_EQ(time->GetCurTime(), 0.0);
    EXPECT_EQ(time->GetFrameCount(), 1);
    EXPECT_EQ(time->GetRenderFrameCount(), 1);
    EXPECT_EQ(time->GetUnscaledDeltaTime(), 0.5f);

    Advance(0.5);
    time->Update();
    EXPECT_EQ(time->GetDeltaTime(), 0.02f);
    EXPECT_EQ(time->GetCurTime(), double(0.02f));
    EXPECT_EQ(time->GetFrameCount(), 2);
    // The restart of the smoothing: the first smoothed value is the delta.
    EXPECT_EQ(time->GetSmoothDeltaTime(), 0.02f);
    EXPECT_EQ(time->GetDynamicTimeHolder().smoothingWeight, 0.0f);
}

TEST_F(TimeManagerTest, ResumeStepFollowsTheTimeScale)
{
    LoadSettings(*time, WithTimeScale(0.5f));
    time->ResetTime(true);
    RunResetFrames();
    EXPECT_EQ(time->GetDeltaTime(), 0.01f);
}

TEST_F(TimeManagerTest, MeasuredFramesFollowTheRealClock)
{
    RunResetFrames();
    Advance(0.1);
    time->Update();
    EXPECT_NEAR(time->GetDeltaTime(), 0.1f, 1e-6f);
    EXPECT_NEAR(time->GetCurTime(), 0.02 + 0.1, 1e-9);
    EXPECT_NEAR(time->GetInvDeltaTime(), 10.0f, 1e-3f);
    EXPECT_EQ(time->GetDynamicTimeHolder().lastFrameTime, double(0.02f));
}

TEST_F(TimeManagerTest, AtUnitScaleGameTimeIsTheElapsedRealTimeExactly)
{
    RunResetFrames();
    // The zero point after the resume frame: game time 0.02 at this clock reading.
    const double zero = ManualClock::now - double(0.02f);
    for (double step : {0.0123456789, 0.1, 0.016666666666})
    {
        Advance(step);
        time->Update();
        EXPECT_EQ(time->GetCurTime(), ManualClock::now - zero);
    }
}

TEST_F(TimeManagerTest, ALongFrameIsClampedAndTheDroppedTimeIsLost)
{
    RunResetFrames();
    const double before = time->GetCurTime();
    Advance(2.0);
    time->Update();
    EXPECT_EQ(time->GetDeltaTime(), 0.33333334f);
    EXPECT_EQ(time->GetCurTime(), before + double(1.0f / 3.0f));
    EXPECT_EQ(time->GetUnscaledDeltaTime(), 2.0f);

    // The next frame measures from the end of the clamped one.
    Advance(0.05);
    time->Update();
    EXPECT_NEAR(time->GetDeltaTime(), 0.05f, 1e-6f);
}

TEST_F(TimeManagerTest, AFrameWithoutRealTimeStillAdvancesATinyStep)
{
    RunResetFrames();
    const double before = time->GetCurTime();
    time->Update();
    EXPECT_EQ(time->GetCurTime(), before + double(1e-5f));
    EXPECT_EQ(time->GetDeltaTime(), float(double(1e-5f)));
    EXPECT_EQ(time->GetInvDeltaTime(), 1.0f);  // a delta at most 1e-5 has inverse 1
}

TEST_F(TimeManagerTest, CaptureRateAdvancesFixedStepsFromTheVeryFirstFrame)
{
    time->SetCaptureFramerate(30);
    Advance(5.0);
    time->Update();
    const double step = double(1.0f / 30.0f);
    EXPECT_EQ(time->GetCurTime(), step);
    Advance(0.0);
    time->Update();
    EXPECT_EQ(time->GetCurTime(), step + step);
    // The capture frames restarted the smoothing once (the resume flag).
    EXPECT_EQ(time->GetDeltaTime(), 1.0f / 30.0f);
}

TEST_F(TimeManagerTest, SmoothingWarmsUpTowardsAFifth)
{
    time->SetCaptureFramerate(10);  // deltas of 0.1 ...
    time->Update();                 // the resume frame: the smoothing restarts after it
    EXPECT_EQ(time->GetSmoothDeltaTime(), 0.1f);
    EXPECT_EQ(time->GetDynamicTimeHolder().smoothingWeight, 0.0f);
    time->Update();
    EXPECT_EQ(time->GetSmoothDeltaTime(), 0.1f);  // weight 0.2: the delta itself
    EXPECT_EQ(time->GetDynamicTimeHolder().smoothingWeight, 0.2f);

    time->SetCaptureFramerate(5);  // ... then 0.2
    time->Update();
    const float weight = 0.2f * 0.8f + 0.2f;
    const float factor = 0.2f / weight;
    EXPECT_EQ(time->GetDynamicTimeHolder().smoothingWeight, weight);
    EXPECT_EQ(time->GetSmoothDeltaTime(), time->GetDeltaTime() * factor + 0.1f * (1.0f - factor));
}

TEST_F(TimeManagerTest, FixedLoopStepsUntilItCatchesTheFrameClock)
{
    time->SetCaptureFramerate(20);  // every frame advances by 0.05
    time->Update();
    ASSERT_EQ(time->GetCurTime(), double(0.05f));

    // The first step of a run does not move the fixed clock.
    EXPECT_TRUE(time->StepFixedTime());
    EXPECT_EQ(time->GetCurTime(), 0.0);
    EXPECT_EQ(time->GetDeltaTime(), 0.02f);

    EXPECT_TRUE(time->StepFixedTime());
    EXPECT_EQ(time->GetCurTime(), double(0.02f));
    EXPECT_EQ(time->GetDeltaTime(), 0.02f);
    EXPECT_TRUE(time->StepFixedTime());
    EXPECT_EQ(time->GetCurTime(), double(0.02f) + double(0.02f));

    EXPECT_FALSE(time->StepFixedTime());
    // The frame clock is what readers see again.
    EXPECT_EQ(time->GetCurTime(), double(0.05f));
    EXPECT_EQ(time->GetDeltaTime(), 0.05f);
    EXPECT_EQ(time->GetFixedTime(), double(0.02f) + double(0.02f));
}

TEST_F(TimeManagerTest, FirstFixedStepRunsEvenBeforeTheFrameClockMoved)
{
    EXPECT_TRUE(time->StepFixedTime());
    EXPECT_EQ(time->GetFixedTime(), 0.0);
    EXPECT_FALSE(time->StepFixedTime());
}

TEST_F(TimeManagerTest, FixedStepsTrackTheirUnscaledTime)
{
    RunResetFrames();
    Advance(0.11);
    time->Update();
    const std::vector<double> steps = RunFixedSteps();
    // The first step does not advance; then fixed 0.02 ... 0.12.
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[0], 0.0);
    EXPECT_NEAR(steps.back(), 0.12, 1e-6);
    const TimeHolder& fixed = time->GetFixedTimeHolder();
    const TimeHolder& dynamic = time->GetDynamicTimeHolder();
    EXPECT_NEAR(fixed.unscaledTime, dynamic.unscaledTime + (fixed.curFrameTime - dynamic.curFrameTime), 1e-9);
    EXPECT_NEAR(fixed.unscaledDeltaTime, 0.02f, 1e-6f);
}

TEST_F(TimeManagerTest, FixedStepsPerFrameAreBoundedByTheMaximumTimestep)
{
    RunResetFrames();
    RunFixedSteps();
    Advance(1000.0);  // a stall of many minutes
    time->Update();
    const size_t steps = RunFixedSteps().size();
    // At most a third of a second of game time: 16 or 17 steps of 0.02.
    EXPECT_GE(steps, 16u);
    EXPECT_LE(steps, 17u);
}

TEST_F(TimeManagerTest, ZeroTimeScaleStopsGameTime)
{
    RunResetFrames();
    Advance(0.1);
    time->Update();
    const double frozenAt = time->GetCurTime();
    LoadSettings(*time, WithTimeScale(0.0f));
    ASSERT_EQ(time->GetTimeScale(), 0.0f);

    // The fixed clock still catches up with the frame, but its unscaled
    // values stay where they were.
    EXPECT_TRUE(time->StepFixedTime());
    const TimeHolder before = time->GetFixedTimeHolder();
    EXPECT_TRUE(time->StepFixedTime());
    EXPECT_EQ(time->GetFixedTime(), double(0.02f));
    EXPECT_EQ(time->GetFixedTimeHolder().unscaledTime, before.unscaledTime);
    EXPECT_EQ(time->GetFixedTimeHolder().unscaledDeltaTime, before.unscaledDeltaTime);
    RunFixedSteps();

    Advance(0.1);
    time->Update();
    EXPECT_EQ(time->GetCurTime(), frozenAt);
    EXPECT_EQ(time->GetDeltaTime(), 0.0f);
    EXPECT_EQ(time->GetInvDeltaTime(), 1.0f);
    EXPECT_NEAR(time->GetUnscaledDeltaTime(), 0.1f, 1e-6f);
    EXPECT_FALSE(time->StepFixedTime());
}

TEST_F(TimeManagerTest, TimeSinceLevelLoadRestartsAtTheLoad)
{
    RunResetFrames();
    Advance(0.1);
    time->Update();
    const double loadedAt = time->GetCurTime();
    ASSERT_GT(loadedAt, 0.0);

    time->NotifyLevelLoaded();
    Advance(0.1);
    time->Update();  // only counts
    EXPECT_EQ(time->GetTimeSinceLevelLoad(), 0.0);
    EXPECT_EQ(time->GetCurTime(), loadedAt);
    time->Update();  // the resume step
    EXPECT_EQ(time->GetTimeSinceLevelLoad(), time->GetCurTime() - loadedAt);
    EXPECT_NEAR(time->GetTimeSinceLevelLoad(), 0.02, 1e-6);
    Advance(0.25);
    time->Update();
    EXPECT_NEAR(time->GetTimeSinceLevelLoad(), 0.27, 1e-6);
}

TEST_F(TimeManagerTest, PauseChangeGivesOneResumeFrame)
{
    RunResetFrames();
    Advance(0.1);
    time->Update();
    const double before = time->GetCurTime();

    time->NotifyPauseChanged();
    Advance(30.0);  // the time spent paused is not game time
    time->Update();
    EXPECT_EQ(time->GetDeltaTime(), 0.02f);
    EXPECT_EQ(time->GetCurTime(), before + double(0.02f));
    EXPECT_EQ(time->GetDynamicTimeHolder().smoothingWeight, 0.0f);

    Advance(0.05);
    time->Update();
    EXPECT_NEAR(time->GetDeltaTime(), 0.05f, 1e-6f);
}

TEST_F(TimeManagerTest, RealtimeSinceStartupCountsFromTheReset)
{
    Advance(1.5);
    EXPECT_EQ(time->GetRealtimeSinceStartup(), 1.5);
    time->ResetTime(true);
    EXPECT_EQ(time->GetRealtimeSinceStartup(), 0.0);
}

TEST_F(TimeManagerTest, TheTableEntryIsTheManager)
{
    EXPECT_EQ(GetTimeManagerPtr(), time);
    EXPECT_EQ(&GetTimeManager(), time);
    EXPECT_STREQ(time->GetName(), "TimeManager");
    EXPECT_EQ(time->GetType()->classId, 5);
    DestroySingleObject(time);
    EXPECT_EQ(GetTimeManagerPtr(), nullptr);
}

TEST_F(TimeManagerTest, ResetRestoresTheDefaultSettings)
{
    LoadSettings(*time, StoredTimeSettings{0.5f, 2.0f, 3.0f, 1.0f});
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.5f);

    time->Reset();
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(time->GetMaximumDeltaTime(), 1.0f / 3.0f);
    EXPECT_EQ(time->GetTimeScale(), 1.0f);
    EXPECT_EQ(time->GetMaximumParticleDeltaTime(), 0.03f);
}
}  // namespace time_manager_tests
