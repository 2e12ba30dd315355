// Sub-pulses on a fake audio clock: their periods in each mode, cycles that
// start at the parent's step, the parent-step filter, cycle skips, one-shot
// cycles, refused divisions and the walk to the master pulse.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Audio/Toolkit/SubPulse.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Tests/Audio/Toolkit/PulseTestSupport.h"

namespace sub_pulse_tests
{
using namespace GameTests;
using namespace GameTests::toolkit;
using Game::MasterPulse;
using Game::Pulse;
using Game::SubPulse;

using SubPulseClock = SeededPulseTest<7u>;

TEST_F(SubPulseClock, EachModeDividesTheParentsPeriodItsOwnWay)
{
    struct Case
    {
        const char* name;
        double parentPeriod;
        std::int32_t mode;
        std::int32_t steps;
        std::int32_t divisor;
        double ownPeriod;
        double expected;
    };
    // By steps, 2.0 / 4 = 0.5; by divisor, 1.5 / 3 = 0.5; the third row takes its own 0.25 and
    // ignores the parent. The unknown mode gives 1.0, which is none of 2.0 / 4, 2.0 / 3 or the
    // 0.25 set on the object.
    const Case cases[] = {{"by its step count", 2.0, SubPulse::kDivideBySteps, 4, 1, 1.0, 0.5},
                          {"by the divisor", 1.5, SubPulse::kDivideByDivisor, 4, 3, 1.0, 0.5},
                          {"its own period", 2.0, SubPulse::kOwnPeriod, 4, 3, 0.25, 0.25},
                          {"an unknown mode", 2.0, 7, 4, 3, 0.25, 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto master = MakeMaster(c.parentPeriod, AllOn(1));
        auto sub = New<SubPulse>();
        // The fields are written directly, before Awake and OnEnable, as a saved object would
        // arrive with them. The parent comes last, when the sub-pulse is already live.
        sub->stepMask = AllOn(c.steps);
        sub->mode = c.mode;
        sub->divisor = c.divisor;
        sub->period = c.ownPeriod;
        MakeLive(sub.Get());
        sub->Awake();
        sub->OnEnable();
        sub->SetParent(master);
        Ref<StepRecorder> recorder = ListenTo(sub);
        AudioSettingsDouble::s_DspTime = 0.0;
        master->StartAt(0, 1.0);
        PulseFrames frames({master, sub}, 0.01);
        // Ends 0.2 seconds before the parent's second step, which is earlier than that step can be
        // announced. The recorded times therefore belong to a single cycle.
        frames.Run(0.0, 1.0 + c.parentPeriod - 0.2);
        EXPECT_EQ(sub->get_Period(), c.expected);
        ASSERT_GE(recorder->times.size(), 2u);
        EXPECT_EQ(recorder->times[0], 1.0) << "the cycle starts at the parent's step";
        EXPECT_DOUBLE_EQ(recorder->times[1] - recorder->times[0], c.expected);
        EXPECT_EQ(recorder->steps[0], 0);
    }
}

TEST_F(SubPulseClock, AFourStepMasterWithAThreeStepDivisionStepsEveryThirdOfASecond)
{
    auto master = MakeMaster(1.0, AllOn(4));
    auto sub = MakeSub(master, SubPulse::kDivideBySteps, AllOn(3));
    Ref<StepRecorder> masterSteps = ListenTo(master);
    Ref<StepRecorder> subSteps = ListenTo(sub);
    AudioSettingsDouble::s_DspTime = 0.0;
    master->StartAt(0, 1.0);
    PulseFrames frames({master, sub});
    // Covers the four master steps at 1.0 to 4.0 and stops before anything at 5.0 is announced,
    // which leaves 4 x 3 = 12 sub-steps.
    frames.Run(0.0, 4.9);

    EXPECT_EQ(masterSteps->times, (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(masterSteps->steps, (std::vector<std::int32_t>{0, 1, 2, 3}));
    ASSERT_EQ(subSteps->times.size(), 12u);
    for (std::size_t k = 0; k < subSteps->times.size(); ++k)
    {
        SCOPED_TRACE(k);
        // For k = 4 the time is 1 + 4 / 3, about 2.333, and the step is 4 % 3 = 1, the second step
        // of the second cycle. A tolerance is needed because thirds are not exact in binary.
        EXPECT_NEAR(subSteps->times[k], 1.0 + double(k) / 3.0, 1e-12);
        EXPECT_EQ(subSteps->steps[k], std::int32_t(k % 3));
        // Announced ahead of the audio clock, never later than the latency.
        EXPECT_LT(subSteps->clocks[k], subSteps->times[k]);
        // A step may be announced up to 0.1 seconds ahead, plus one frame of 1/60 because
        // announcements happen on frames.
        EXPECT_GT(subSteps->clocks[k] + 0.1 + 1.0 / 60.0, subSteps->times[k]);
    }
    EXPECT_FALSE(sub->get_CycleScheduled()) << "the last cycle ended";
}

TEST_F(SubPulseClock, WhatMarksThePeriodForRecomputing)
{
    auto master = MakeMaster(1.5, AllOn(2));
    auto sub = MakeSub(master, SubPulse::kOwnPeriod, AllOn(4));
    EXPECT_FALSE(sub->get_PeriodDirty()) << "a parent in mode 2 needs nothing recomputed";
    // The divisor is stored even though it does not matter in this mode. The switch to division by
    // divisor below uses it: 1.5 / 3 = 0.5.
    sub->set_Divisor(3);
    EXPECT_FALSE(sub->get_PeriodDirty()) << "the divisor counts in mode 1 only";
    sub->set_Mode(SubPulse::kDivideByDivisor);
    EXPECT_TRUE(sub->get_PeriodDirty());
    // The setters only mark the period. The new value is worked out here, and the mark is cleared
    // with it.
    sub->RecomputePeriod();
    EXPECT_FALSE(sub->get_PeriodDirty());
    EXPECT_EQ(sub->get_Period(), 0.5);
    sub->set_Divisor(3);
    EXPECT_FALSE(sub->get_PeriodDirty()) << "the same divisor";
    sub->set_Divisor(5);
    EXPECT_TRUE(sub->get_PeriodDirty());
    sub->RecomputePeriod();
    // 1.5 / 5 = 0.3, from the divisor set after the last recompute.
    EXPECT_EQ(sub->get_Period(), 0.3);

    sub->SetStepMask(AllOn(4));
    // The length alone decides whether a mask is taken, so a mask with other flags but the same
    // number of steps would not replace the old one.
    EXPECT_FALSE(sub->get_PeriodDirty()) << "a mask of the same length is not taken";
    sub->SetStepMask(AllOn(6));
    // The mark is set although the divisor is what counts in the current mode; a new step count
    // marks the period in any case.
    EXPECT_TRUE(sub->get_PeriodDirty());
    EXPECT_EQ(sub->get_Info()->GetStepCount(), 6);
}

TEST_F(SubPulseClock, AParentPeriodChangeReachesTheNextCycle)
{
    auto master = MakeMaster(1.0, AllOn(1));
    auto sub = MakeSub(master, SubPulse::kDivideBySteps, AllOn(2));
    Ref<StepRecorder> recorder = ListenTo(sub);
    AudioSettingsDouble::s_DspTime = 0.0;
    master->StartAt(0, 1.0);
    PulseFrames frames({master, sub}, 0.01);
    frames.Run(0.0, 1.8);
    // The change falls between the sub-step at 1.5 and the parent's step at 2.0. That step keeps
    // its time, and the cycle it starts uses 0.5 / 2 = 0.25 instead of 1.0 / 2 = 0.5.
    master->SetPeriod(0.5);
    frames.Run(1.8, 2.8);
    EXPECT_EQ(recorder->times, (std::vector<double>{1.0, 1.5, 2.0, 2.25, 2.5, 2.75}));
}

TEST_F(SubPulseClock, TheFilterLetsOnlyItsParentStepsStartACycle)
{
    auto master = MakeMaster(1.0, AllOn(2));
    auto sub = MakeSub(master, SubPulse::kDivideBySteps, AllOn(2));
    // The filter has one entry per parent step, all on at first. Switching entry 1 off drops the
    // cycles at 2.0 and 4.0, while step 0 still starts them at 1.0 and 3.0.
    ASSERT_EQ(sub->get_ParentStepFilter()->Length(), 2);
    (*sub->get_ParentStepFilter())[1] = false;
    Ref<StepRecorder> recorder = ListenTo(sub);
    AudioSettingsDouble::s_DspTime = 0.0;
    master->StartAt(0, 1.0);
    PulseFrames frames({master, sub});
    frames.Run(0.0, 4.8);
    EXPECT_EQ(recorder->times, (std::vector<double>{1.0, 1.5, 3.0, 3.5}));

    // The parent's new mask: the first entries kept, the new ones off.
    master->SetStepMask(AllOn(4));
    EXPECT_EQ(FlagsOf(sub->get_ParentStepFilter()), (std::vector<bool>{true, false, false, false}));
    // Shrinking cuts the filter to the new length and keeps the first entry.
    master->SetStepMask(AllOn(1));
    EXPECT_EQ(FlagsOf(sub->get_ParentStepFilter()), (std::vector<bool>{true}));
}

TEST_F(SubPulseClock, CyclesAreSkippedByChanceUnlessOneIsAskedFor)
{
    // A short parent period packs many chances into the run: from 1.0 to 200.95 the parent steps
    // 2000 times. The fixture's fixed seed makes the count repeatable.
    auto master = MakeMaster(0.1, AllOn(1));
    auto sub = MakeSub(master, SubPulse::kDivideBySteps, AllOn(2));
    sub->set_RandomSkipCycles(true);
    sub->set_CycleSkipChance(0.5f);
    Ref<StepRecorder> recorder = ListenTo(sub);
    AudioSettingsDouble::s_DspTime = 0.0;
    master->StartAt(0, 1.0);
    PulseFrames frames({master, sub}, 0.02);
    frames.Run(0.0, 200.95);
    // 2000 parent steps, half of them starting a cycle of two steps: two
    // thousand sub-steps, 4 standard deviations (about 45 cycles) either way.
    EXPECT_NEAR(double(recorder->steps.size()), 2000.0, 180.0);

    // A one-shot cycle ignores the chance: with the chance at 1, the one
    // asked-for cycle plays, and then the sub-pulse is muted again.
    sub->set_CycleSkipChance(1.0f);
    sub->set_Muted(true);
    // The recorder keeps adding to its lists, so they are emptied to count from here on.
    recorder->steps.clear();
    frames.Run(200.95, 202.0);
    EXPECT_TRUE(recorder->steps.empty()) << "muted";
    // Asking for one cycle lifts the mute for its duration. The second that follows holds about
    // ten parent steps, yet only the two sub-steps of one cycle are heard before the mute returns.
    sub->PlayOneCycle();
    EXPECT_FALSE(sub->get_Muted());
    frames.Run(202.0, 203.0);
    EXPECT_EQ(recorder->steps, (std::vector<std::int32_t>{0, 1}));
    EXPECT_TRUE(sub->get_Muted());
}

TEST_F(SubPulseClock, ADivisionByNothingKeepsTheOldPeriod)
{
    struct Case
    {
        const char* name;
        std::int32_t mode;
        std::int32_t divisor;
        const char* warning;
    };
    const Case cases[] = {{"a divisor of 0", SubPulse::kDivideByDivisor, 0, Game::ToolkitTexts::kSubPulseNoDivisor},
                          {"no steps", SubPulse::kDivideBySteps, 1, Game::ToolkitTexts::kSubPulseNoSteps}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto master = MakeMaster(1.0, AllOn(1));
        auto sub = MakeSub(master, c.mode, AllOn(2));
        // Written straight to the fields, past the setters, so that nothing is recomputed before
        // the call under test. The 0.25 is the value that must survive.
        sub->period = 0.25;
        sub->divisor = c.divisor;
        // An empty mask makes the step count 0 for the row that divides by steps. The divisor row
        // keeps its two steps, so its 0 divisor is the only cause of the warning.
        sub->stepMask = c.mode == SubPulse::kDivideBySteps ? AllOn(0) : sub->stepMask;
        // Opened after the setup, so the single expected text can come only from RecomputePeriod.
        LogCapture capture;
        sub->RecomputePeriod();
        EXPECT_EQ(sub->get_Period(), 0.25);
        EXPECT_EQ(capture.Texts(), (std::vector<std::string>{c.warning}));
    }
}

TEST_F(SubPulseClock, TheRootIsTheMasterAtTheTopOfTheParents)
{
    auto master = MakeMaster(1.0, AllOn(4));
    auto beat = MakeSub(master, SubPulse::kDivideBySteps, AllOn(4));
    auto half = MakeSub(beat, SubPulse::kDivideBySteps, AllOn(2));
    // RootPulse climbs through the parents, here from half over beat to master, while GetParent
    // gives just the next one up.
    EXPECT_EQ(half->RootPulse(), master);
    EXPECT_EQ(half->GetParent(), beat);
    EXPECT_EQ(master->GetMaster(), master);

    auto plain = New<Pulse>();
    MakeLive(plain.Get());
    plain->Awake();
    // This chain has a top, but the top is a plain Pulse, so RootPulse returns null instead of the
    // topmost parent. Callers have to handle null even for a sub-pulse that has a parent.
    auto under = MakeSub(plain, SubPulse::kDivideBySteps, AllOn(2));
    EXPECT_FALSE(under->RootPulse()) << "a plain pulse at the top is no master";

    // Without a parent there are no parent steps to filter, so the filter shrinks to length 0 and
    // the root is gone too.
    half->SetParent(nullptr);
    EXPECT_FALSE(half->RootPulse());
    EXPECT_EQ(half->get_ParentStepFilter()->Length(), 0);
}

}  // namespace sub_pulse_tests
