// The pulse clocks on a fake audio clock: step counting, firing within the
// scheduling latency, starts, period changes, masks, random skips, stalls,
// and sub-pulses dividing a parent's steps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Audio/Toolkit/SubPulse.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/PulseTestSupport.h"

namespace pulse_tests
{
using namespace GameTests;
using namespace GameTests::toolkit;
using Game::MasterPulse;
using Game::Pulse;
using Game::PulseInfo;
using Game::SubPulse;

using PulseClock = SeededPulseTest<20261230u>;

// Whether each step reported a period change.
class ChangeRecorder final : public quarn::Object
{
public:
    // One entry per OnPulse call. The random-skip test pushes only true here and uses the length
    // as a step counter.
    std::vector<bool> changed;
    QUARN_CLASS("GameTests", ChangeRecorder, quarn::Object) {}
};

// The step the pre-pulse listener saw, each time.
class PreRecorder final : public quarn::Object, public Game::PrePulseListener
{
public:
    std::vector<std::int32_t> seen;
    // Runs before the pulse advances, so GetStep still gives the previous step, or the initial 0
    // when nothing has fired yet.
    void OnPrePulse(Ref<PulseInfo> info) override { seen.push_back(info->GetStep()); }
    QUARN_CLASS("GameTests", PreRecorder, quarn::Object) { QUARN_IMPLEMENTS(Game::PrePulseListener); }
};

// Works on a bare PulseInfo with no pulse and no clock, so only the arithmetic of Advance is under
// test.
TEST_F(PulseClock, StepsWrapByTheStepCount)
{
    struct Case
    {
        const char* name;
        std::int32_t count;
        std::vector<std::int32_t> steps;
    };
    const Case cases[] = {{"four steps wrap", 4, {0, 1, 2, 3, 0, 1}},
                          {"zero never wraps", 0, {0, 1, 2, 3, 4, 5}},
                          {"minus one stays on 0", -1, {0, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto info = New<PulseInfo>();
        info->stepCount = c.count;
        info->period = 0.5;
        std::vector<std::int32_t> steps;
        std::vector<double> times;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            // The first call lands on step 0 at time 0.0 and each later one adds the period. With
            // a count of 4, the fifth call goes from step 3 back to 0 while the time runs on to
            // 2.0.
            info->Advance(0.5);
            steps.push_back(info->step);
            times.push_back(info->time);
        }
        EXPECT_EQ(steps, c.steps);
        // Multiples of 0.5 are exact in binary, so the doubles can be compared without a
        // tolerance.
        EXPECT_EQ(times, (std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0, 2.5}));
        EXPECT_FALSE(info->periodChanged) << "the same period is no change";
    }
}

TEST_F(PulseClock, AStepFiresOnceItLiesWithinTheLatency)
{
    auto pulse = MakeMaster(0.5, AllOn(4));
    Ref<StepRecorder> recorder = ListenTo(pulse);
    // The clock has to stand well before 10.0 when the pulse starts, or StartAt would replace the
    // requested time.
    AudioSettingsDouble::s_DspTime = 5.0;
    pulse->StartAt(0, 10.0);

    struct Frame
    {
        double clock;
        std::vector<double> fired;
    };
    // Latency 0.1: the step at 10.0 is due once the clock passes 9.9; a late
    // frame fires every step it passed.
    const Frame frames[] = {{9.0, {}},
                            {9.85, {}},
                            {9.9001, {10.0}},
                            {9.95, {10.0}},
                            {10.45, {10.0, 10.5}},
                            {11.42, {10.0, 10.5, 11.0, 11.5}}};
    for (const Frame& frame : frames)
    {
        SCOPED_TRACE(frame.clock);
        // Set the clock before Update, because the step decision depends on the clock of that
        // frame.
        AudioSettingsDouble::s_DspTime = frame.clock;
        pulse->Update();
        // The recorder is not cleared between frames, so each row lists everything fired since the
        // start. At 11.42 the horizon is 11.52, which takes in 11.0 and 11.5 but not 12.0.
        EXPECT_EQ(recorder->times, frame.fired);
    }
    EXPECT_EQ(recorder->steps, (std::vector<std::int32_t>{0, 1, 2, 3}));
    // The last step fired was 3 at 11.5, so the next is at 11.5 + 0.5 = 12.0 and wraps to step 0.
    EXPECT_EQ(pulse->get_Info()->GetNextTime(), 12.0);
    EXPECT_EQ(pulse->get_Info()->GetNextStep(), 0);
}

TEST_F(PulseClock, StartAtTakesAFutureTimeAndMovesAPastOneToTheLatency)
{
    struct Case
    {
        const char* name;
        double clock;
        double requested;
        double expected;
    };
    // With a latency of 0.1, a request at the clock (2.0) becomes 2.1, and one two seconds late
    // (1.0 at clock 3.0) becomes 3.1. The step number is kept in each case.
    const Case cases[] = {{"ahead", 2.0, 3.0, 3.0}, {"now", 2.0, 2.0, 2.1}, {"in the past", 3.0, 1.0, 3.1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs a new pulse: StartAt on a running one is ignored, so a shared pulse
        // would keep the time of the first case.
        auto pulse = MakeMaster(0.5, AllOn(4));
        AudioSettingsDouble::s_DspTime = c.clock;
        pulse->StartAt(2, c.requested);
        EXPECT_TRUE(pulse->get_Running());
        EXPECT_DOUBLE_EQ(pulse->get_Info()->GetNextTime(), c.expected);
        EXPECT_EQ(pulse->get_Info()->GetNextStep(), 2);
        pulse->StartAt(0, 50.0);
        EXPECT_DOUBLE_EQ(pulse->get_Info()->GetNextTime(), c.expected) << "a running pulse is not started again";
    }

    // Start on awake: at the toolkit's start time plus the delay.
    Game::AudioOutputInfo::set_StartDspTime(4.0);
    AudioSettingsDouble::s_DspTime = 4.0;
    auto pulse = MakeMaster(0.5, AllOn(4));
    // Both fields must be set before Start reads them. The result is 4.0 + 1.0 = 5.0, far enough
    // ahead of the clock that the latency does not move it.
    pulse->startOnAwake = true;
    pulse->startDelay = 1.0;
    pulse->Start();
    EXPECT_DOUBLE_EQ(pulse->get_Info()->GetNextTime(), 5.0);
    pulse->Stop();
    EXPECT_FALSE(pulse->get_Running());
}

// Two ways to change the period are compared: SetPeriod leaves the change pending until a step
// takes it, set_Period writes it directly. Neither moves the step that is already scheduled.
TEST_F(PulseClock, APeriodSetOnTheMasterAppliesAtTheNextStep)
{
    auto pulse = MakeMaster(0.5, AllOn(4));
    Ref<StepRecorder> recorder = ListenTo(pulse);
    auto changes = New<ChangeRecorder>();
    pulse->add_OnPulse(Game::PulseHandler::FromCallable(
        [changes](Ref<PulseInfo> info) { changes->changed.push_back(info->HasPeriodChanged()); }));
    AudioSettingsDouble::s_DspTime = 0.0;
    pulse->StartAt(0, 1.0);
    PulseFrames frames({pulse});
    // The horizon at 1.0 is 1.1, so the step at 1.0 fires and the one at 1.5 does not.
    frames.Run(0.0, 1.0);
    EXPECT_EQ(recorder->times, (std::vector<double>{1.0}));
    EXPECT_EQ(changes->changed, (std::vector<bool>{true})) << "the first step after enabling reports a change";

    // Approximately the same period: nothing pending, nothing changes.
    pulse->SetPeriod(0.5000001);
    EXPECT_FALSE(pulse->get_PeriodChangePending());
    // Fires the step at 1.5 and schedules the next for 2.0, still with the old period. The
    // SetPeriod(0.25) below therefore comes too late to move that step.
    frames.At(1.45);
    EXPECT_EQ(pulse->get_Period(), 0.5);

    // A new period: the step already scheduled at 2.0 keeps its time; the
    // step after it comes one new period later and reports the change.
    pulse->SetPeriod(0.25);
    EXPECT_TRUE(pulse->get_PeriodChangePending());
    // The step at 2.0 takes up the pending period as it fires, which puts the next one at 2.0 +
    // 0.25 = 2.25. The frame at 2.2 then reaches to 2.3 and fires it.
    frames.At(1.95);
    frames.At(2.2);
    EXPECT_EQ(recorder->times, (std::vector<double>{1.0, 1.5, 2.0, 2.25}));
    // The third entry belongs to the step at 2.0: it keeps its old time but already carries the
    // new period, so the change is reported there and not at 2.25.
    EXPECT_EQ(changes->changed, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(pulse->get_Info()->HasPeriodChanged()) << "cleared after the step";
    EXPECT_EQ(pulse->get_Info()->GetStepDuration(), 0.25);

    // The period setter of the pulse itself takes the value at once.
    pulse->set_Period(1.0);
    // The step at 2.5 was scheduled with the period of 0.25 and stays; only the one after it uses
    // the new value, 2.5 + 1.0 = 3.5.
    frames.At(2.45);
    EXPECT_EQ(recorder->times.back(), 2.5);
    EXPECT_EQ(pulse->get_Info()->GetNextTime(), 3.5);
}

TEST_F(PulseClock, TooShortPeriodsAreRefused)
{
    struct Case
    {
        const char* name;
        double period;
    };
    // Not-a-number and infinity need rows of their own: a bare "period < 0.001" is false for both
    // and would let them through.
    const Case cases[] = {{"zero", 0.0},
                          {"negative", -0.5},
                          {"under a millisecond", 0.0009},
                          {"not a number", std::numeric_limits<double>::quiet_NaN()},
                          {"infinite", std::numeric_limits<double>::infinity()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto pulse = MakeMaster(0.5, AllOn(4));
        // Created after the pulse, so that the two lines counted below come from the two setters,
        // one warning each.
        LogCapture capture;
        pulse->set_Period(c.period);
        pulse->SetPeriod(c.period);
        EXPECT_EQ(pulse->get_Period(), 0.5);
        EXPECT_FALSE(pulse->get_PeriodChangePending());
        ASSERT_EQ(capture.Lines().size(), 2u);
        EXPECT_EQ(capture.Lines()[0].type, OmbraEngine::LogType::Warning);
        // rfind with position 0 is a "starts with" test; whatever follows the fixed text is not
        // checked.
        EXPECT_EQ(capture.Lines()[0].text.rfind(Game::ToolkitTexts::kPeriodRefused, 0), 0u);
    }
    auto pulse = MakeMaster(0.5, AllOn(4));
    // The limit itself is allowed: 0.001 is taken, while 0.0009 above is refused.
    pulse->set_Period(0.001);
    EXPECT_EQ(pulse->get_Period(), 0.001) << "one millisecond is the shortest period taken";
}

TEST_F(PulseClock, AfterAStallTheMasterResumesAtTheClockInsteadOfCatchingUp)
{
    auto pulse = MakeMaster(0.5, AllOn(4));
    Ref<StepRecorder> recorder = ListenTo(pulse);
    AudioSettingsDouble::s_DspTime = 0.0;
    pulse->StartAt(0, 1.0);
    PulseFrames frames({pulse});
    // Leaves the next step at 2.5, the point from which both the short and the long delay below
    // are measured.
    frames.Run(0.0, 2.0);
    EXPECT_EQ(recorder->times, (std::vector<double>{1.0, 1.5, 2.0}));

    // Four periods behind: caught up, every step fired at its own time.
    frames.At(3.95);
    EXPECT_EQ(recorder->times, (std::vector<double>{1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0}));

    // A stall of a minute: no burst of steps in the past; the next step is
    // at the clock + the latency and the count goes on from there.
    frames.At(64.0);
    EXPECT_EQ(recorder->times.size(), 7u);
    EXPECT_DOUBLE_EQ(pulse->get_Info()->GetNextTime(), 64.1);
    // The stalled frame only rescheduled the pulse and fired nothing. This one reaches to 64.12,
    // which covers the new step at 64.1.
    frames.At(64.02);
    ASSERT_EQ(recorder->times.size(), 8u);
    EXPECT_DOUBLE_EQ(recorder->times.back(), 64.1);
    // Seven steps fired before the stall: 0, 1, 2, 3, 0, 1, 2. The eighth is therefore 3, since
    // the time lost in the stall does not count as steps.
    EXPECT_EQ(recorder->steps.back(), 3) << "steps count on";
}

TEST_F(PulseClock, TheMaskMuteAndPreciseTriggersDecideWhatReachesTheStepListeners)
{
    auto pulse = MakeMaster(0.5, Mask({true, false, true, true}));
    Ref<StepRecorder> recorder = ListenTo(pulse);
    auto everyStep = New<StepRecorder>();
    // OnPulse handlers are called for each step regardless of mask and mute, so this recorder is
    // the yardstick for the subscribed one.
    pulse->add_OnPulse(Game::PulseHandler::FromCallable(
        [everyStep](Ref<PulseInfo> info) { everyStep->steps.push_back(info->GetStep()); }));
    AudioSettingsDouble::s_DspTime = 0.0;
    pulse->StartAt(0, 1.0);
    PulseFrames frames({pulse});
    // Reaches to 3.05 and so fires five steps, from 1.0 to 3.0; the fifth wraps to step 0.
    frames.Run(0.0, 2.95);
    EXPECT_EQ(everyStep->steps, (std::vector<std::int32_t>{0, 1, 2, 3, 0}));
    EXPECT_EQ(recorder->steps, (std::vector<std::int32_t>{0, 2, 3, 0})) << "step 1 is off in the mask";

    pulse->set_Muted(true);
    // Adds the steps at 3.5 and 4.0, which brings the unfiltered count from 5 to 7.
    frames.Run(2.95, 3.95);
    EXPECT_EQ(everyStep->steps.size(), 7u) << "a muted pulse still steps";
    EXPECT_EQ(recorder->steps.size(), 4u) << "but hands no step on";

    // TriggerStep: now + latency, whatever the mask and mute say.
    AudioSettingsDouble::s_DspTime = 4.0;
    // Step 1 is off in the mask and the pulse is still muted, so this one call shows that both are
    // bypassed.
    pulse->TriggerStep(1);
    EXPECT_EQ(recorder->steps.back(), 1);
    EXPECT_DOUBLE_EQ(recorder->times.back(), 4.1);
    // A triggered step also moves the sequence: counting goes on from the step after it.
    EXPECT_EQ(pulse->get_Info()->GetNextStep(), 2);
}

TEST_F(PulseClock, AListenerIsSubscribedOnceAndUnsubscribedForGood)
{
    auto pulse = MakeMaster(0.5, AllOn(2));
    auto recorder = New<StepRecorder>();
    pulse->Subscribe(recorder);
    pulse->Subscribe(recorder);
    AudioSettingsDouble::s_DspTime = 0.0;
    pulse->StartAt(0, 1.0);
    PulseFrames frames({pulse});
    frames.Run(0.0, 1.0);
    EXPECT_EQ(recorder->steps, (std::vector<std::int32_t>{0})) << "one call per step";
    // The new mask must differ in length from the current one, since a mask of equal length is
    // ignored and would not be reported to the listener.
    pulse->SetStepMask(AllOn(3));
    EXPECT_EQ(recorder->maskLengths, (std::vector<std::int32_t>{3}));

    pulse->Unsubscribe(recorder);
    frames.Run(1.0, 2.0);
    // A length of 5 differs from the current 3, so a listener still subscribed would have recorded
    // it.
    pulse->SetStepMask(AllOn(5));
    EXPECT_EQ(recorder->steps.size(), 1u);
    EXPECT_EQ(recorder->maskLengths.size(), 1u);
}

TEST_F(PulseClock, AMaskOfTheSameLengthIsNotTakenAShorterOneMovesTheNextStepHome)
{
    auto pulse = MakeMaster(0.5, AllOn(4));
    Ref<StepRecorder> recorder = ListenTo(pulse);
    Ref<quarn::Array<bool>> original = pulse->get_StepMask();
    // The contents differ and only the length matches, which shows that length alone decides. The
    // old all-on array stays in place and listeners hear nothing.
    pulse->SetStepMask(Mask({false, false, false, false}));
    EXPECT_EQ(pulse->get_StepMask(), original);
    EXPECT_TRUE(recorder->maskLengths.empty());

    struct Case
    {
        const char* name;
        std::int32_t nextStep;
        std::int32_t length;
        std::int32_t expected;
    };
    // A mask of length 2 has steps 0 and 1, so a next step of 2 is already outside it and goes to
    // 0. Step 1 in a mask of length 3 stays where it is.
    const Case cases[] = {{"beyond the new mask", 3, 2, 0}, {"at its end", 2, 2, 0}, {"inside it", 1, 3, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto shrinking = MakeMaster(0.5, AllOn(4));
        // Written directly, so the position can be set up without running the clock.
        shrinking->get_Info()->nextStep = c.nextStep;
        shrinking->SetStepMask(AllOn(c.length));
        EXPECT_EQ(shrinking->get_Info()->GetNextStep(), c.expected);
        EXPECT_EQ(shrinking->get_Info()->GetStepCount(), c.length);
        EXPECT_EQ(shrinking->get_StepMask()->Length(), c.length);
    }
}

TEST_F(PulseClock, ARandomSkipDropsAboutItsShareOfTheSteps)
{
    // A period of 0.01 gives 100 steps a second, enough for a statistical check over 40 seconds of
    // clock time.
    auto pulse = MakeMaster(0.01, AllOn(4));
    Ref<StepRecorder> recorder = ListenTo(pulse);
    auto every = New<ChangeRecorder>();
    pulse->add_OnPulse(Game::PulseHandler::FromCallable([every](Ref<PulseInfo>) { every->changed.push_back(true); }));
    pulse->set_RandomSkip(true);
    pulse->set_SkipChance(0.25f);
    AudioSettingsDouble::s_DspTime = 0.0;
    pulse->StartAt(0, 1.0);
    PulseFrames frames({pulse}, 0.05);
    frames.Run(0.0, 41.0);
    // About 4000 steps, a quarter skipped: four standard deviations (about
    // 27 steps each) either way of three quarters.
    const double total = double(every->changed.size());
    ASSERT_GT(total, 3990.0);
    // The deviation is sqrt(4000 x 0.25 x 0.75), about 27.4; four of them make 109.5, hence the
    // tolerance of 110.
    EXPECT_NEAR(double(recorder->steps.size()), 0.75 * total, 110.0);

    struct Case
    {
        const char* name;
        bool randomSkip;
        float chance;
        double from;
    };
    // The start times continue where the previous run ended, so the clock does not jump back. The
    // second case keeps a high chance of 0.9 to show that the switch alone turns skipping off.
    const Case cases[] = {{"a chance of 0 skips nothing", true, 0.0f, 41.0}, {"random skip off", false, 0.9f, 42.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        pulse->set_RandomSkip(c.randomSkip);
        pulse->set_SkipChance(c.chance);
        recorder->steps.clear();
        every->changed.clear();
        frames.Run(c.from, c.from + 1.0);
        // One second holds about 100 steps. The lower bound keeps the equality below from passing
        // on two empty lists.
        EXPECT_GT(every->changed.size(), 90u);
        EXPECT_EQ(recorder->steps.size(), every->changed.size());
    }
}

TEST_F(PulseClock, OnePrePulseListenerSeesTheStepBefore)
{
    auto pulse = MakeMaster(0.5, AllOn(4));
    auto first = New<PreRecorder>();
    auto second = New<PreRecorder>();
    EXPECT_TRUE(pulse->SetPrePulse(first));
    EXPECT_FALSE(pulse->SetPrePulse(second)) << "the place is taken";
    // The return value tells whether the place is still occupied after the call: true here because
    // the first listener stays, false below once the first listener itself is removed.
    EXPECT_TRUE(pulse->ClearPrePulse(second)) << "not second's place";
    AudioSettingsDouble::s_DspTime = 0.0;
    pulse->StartAt(0, 1.0);
    PulseFrames frames({pulse});
    frames.Run(0.0, 1.45);
    // The horizon of 1.55 covers the steps at 1.0 and 1.5. Ahead of the first the step is still
    // its initial 0, ahead of the second it is the 0 just played.
    EXPECT_EQ(first->seen, (std::vector<std::int32_t>{0, 0})) << "before the first advance, then step 0";
    EXPECT_FALSE(pulse->ClearPrePulse(first));
    // The step at 2.0 fires with no pre-pulse listener in place, so the list must not grow.
    frames.At(1.95);
    EXPECT_EQ(first->seen.size(), 2u);
    EXPECT_TRUE(pulse->SetPrePulse(second));
}

}  // namespace pulse_tests

QUARN_DEFINE(pulse_tests::ChangeRecorder);
QUARN_DEFINE(pulse_tests::PreRecorder);
