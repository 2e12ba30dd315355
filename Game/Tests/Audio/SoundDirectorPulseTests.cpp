// The sound director following its pulses on a fake audio clock: steps and
// bars from the main pulse, beat events, speed requests and the speed the
// audio has reached, the lead time, and the watchdog that falls back to the
// simulated clock when the audio clock freezes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Game/Audio/SoundDirector.h"
#include "Game/Tests/Audio/Toolkit/PulseTestSupport.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Platform/Quarn/Collector/GcAllocator.h"

namespace sound_director_pulse_tests
{
using namespace GameTests;
using namespace GameTests::toolkit;
using Game::MasterPulse;
using Game::SoundDirector;
using Game::TimeScale;

constexpr double kPeriod = 0.8333333333333334;

std::vector<std::string> s_Steps;

// %.17g prints enough digits to tell any two doubles apart, so comparing the strings compares the
// step times exactly.
Ref<Game::StepCallback> StepTrace()
{
    return Game::StepCallback::FromCallable([](std::int32_t cycle, std::int32_t number, double time) {
        char text[96];
        std::snprintf(text, sizeof text, "%d/%d@%.17g", cycle, number, time);
        s_Steps.emplace_back(text);
    });
}

class DirectorOnPulses : public SeededPulseTest<3u>
{
protected:
    void SetUp() override
    {
        SeededPulseTest<3u>::SetUp();
        s_Steps.clear();
        // The clock is static and Run leaves it at its last frame, so each test winds it back. The
        // pulses start at 1.0, a second later.
        AudioSettingsDouble::s_DspTime = 0.0;
        Ref<MasterPulse> main = MakeMaster(kPeriod, AllOn(SoundDirector::kStepsPerCycle));
        Ref<MasterPulse> second = MakeMaster(kPeriod, AllOn(1));
        Ref<SoundDirector> director = New<SoundDirector>();
        director->AttachPulses(main, second);
        main->StartAt(0, 1.0);
        second->StartAt(0, 1.0);
        m_Main = main;
        m_Second = second;
        m_Director = director;
    }

    // Frames of 1/60 s from `from` to `to`: the clock moves, the pulses
    // step, then the director updates.
    void Run(double from, double to)
    {
        Ref<MasterPulse> main = m_Main.Get();
        Ref<MasterPulse> second = m_Second.Get();
        Ref<SoundDirector> director = m_Director.Get();
        // The time comes from the frame index rather than a running sum, so rounding does not
        // build up. The end is excluded: Run(0, 3) followed by Run(3, 5) does the frame at 3 once.
        for (std::int64_t i = 0;; ++i)
        {
            const double clock = from + double(i) / 60.0;
            if (clock >= to)
                return;
            AudioSettingsDouble::s_DspTime = clock;
            main->Update();
            second->Update();
            director->Update(1.0f / 60.0f);
        }
    }

    struct Objects
    {
        Ref<MasterPulse> main;
        Ref<MasterPulse> second;
        Ref<SoundDirector> director;
    };
    // On the test's stack, where the collector sees them.
    Objects Get() { return {m_Main.Get(), m_Second.Get(), m_Director.Get()}; }

    // Held where the collector sees them: the fixture lives on the heap.
    quarn::Handle<MasterPulse> m_Main;
    quarn::Handle<MasterPulse> m_Second;
    quarn::Handle<SoundDirector> m_Director;
};

TEST_F(DirectorOnPulses, StepsComeFromTheMainPulseCountingABarOnStepZero)
{
    auto [main, second, director] = Get();
    director->add_Step(StepTrace());
    EXPECT_EQ(director->GetLeadTime(), static_cast<float>(0.1 * 1.5));
    EXPECT_EQ(director->GetDspTime(), 0.0);
    AudioSettingsDouble::s_DspTime = 0.5;
    EXPECT_EQ(director->GetDspTime(), 0.5) << "the engine's clock while the pulse lives";
    // The fourteenth step is due at 11.83 s. Stopping 0.2 s before it stays outside the 0.15 s
    // lead time, so the trace ends with the step at 11 s.
    Run(0.0, 1.0 + 13 * kPeriod - 0.2);
    ASSERT_EQ(s_Steps.size(), 13u);
    // The second number is the bar count times twelve plus the step. Step 0 raises the count from
    // 0 to 1 before the callback runs, so the trace opens at 12, and the thirteenth step gives 2 *
    // 12 + 0 = 24.
    EXPECT_EQ(s_Steps[0], "0/12@1") << "the first bar is counted before its first step";
    EXPECT_EQ(s_Steps[11], "11/23@10.166666666666668");
    EXPECT_EQ(s_Steps[12], "0/24@11.000000000000002") << "the next bar";
    EXPECT_EQ(director->barCount, 2);
    EXPECT_EQ(director->stepCount, 0) << "the last step's index";
    EXPECT_DOUBLE_EQ(director->nextStepTime, 1.0 + 13 * kPeriod);
    EXPECT_EQ(director->simulatedTime, 0.0) << "the fallback clock stands still";
}

TEST_F(DirectorOnPulses, EachActiveStepPostsABeatEvent)
{
    auto [main, second, director] = Get();
    quarn::GcVector<Ref<Game::GameEvent>> beats;
    Game::EventPattern pattern;
    pattern.Init(SoundDirector::kBeatEventKind);
    std::int32_t id = director->AddEventListener(
        Game::GameEventCallback::FromCallable([&beats](Ref<Game::GameEvent> event) { beats.push_back(event); }),
        pattern);
    Run(0.0, 1.0 + kPeriod);
    // The listener holds a reference to the local list, so it has to go before the test returns.
    director->RemoveEventListener(id);
    ASSERT_EQ(beats.size(), 2u);
    for (const Ref<Game::GameEvent>& beat : beats)
    {
        EXPECT_EQ(beat->kind, std::uint64_t(1) << 32);
        EXPECT_EQ(beat->pan, 0.5f);
        EXPECT_EQ(beat->volume, 1.0f);
        EXPECT_FALSE(beat->line);
    }
    EXPECT_EQ(beats[0]->time, 1.0);
    EXPECT_DOUBLE_EQ(beats[1]->time, 1.0 + kPeriod);
}

TEST_F(DirectorOnPulses, SpeedRequestsAndTheSpeedTheAudioReached)
{
    auto [main, second, director] = Get();
    struct Case
    {
        const char* name;
        Ref<TimeScale> scale;
        double mainPeriod;
        double secondPeriod;
    };
    // A period is kPeriod divided by the speed: 0.8333 / 0.75 = 1.1111 s and 0.8333 / 1.5 = 0.5556
    // s on both pulses. At the fast setting only the main pulse halves, to 0.4167 s.
    const Case cases[] = {
        {"the fast setting: the second pulse stays at the normal period", TimeScale::get_Fast(), kPeriod / 2.0,
         kPeriod},
        {"three quarters", TimeScale::get_NormalPaused(), kPeriod / 0.75, kPeriod / 0.75},
        {"one and a half", TimeScale::get_FastPaused(), kPeriod / 1.5, kPeriod / 1.5},
    };
    double clock = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from the normal speed. A change waits for a step, and three seconds
        // outlast even the longest period used here, 1.1111 s, so the previous case's setting is
        // gone by the check below.
        director->SetTimeScale(TimeScale::get_Normal());
        Run(clock, clock + 3.0);
        clock += 3.0;
        ASSERT_EQ(director->GetEffectiveTimeScale(), TimeScale::get_Normal());
        director->SetTimeScale(c.scale);
        EXPECT_DOUBLE_EQ(main->get_PendingPeriod(), c.mainPeriod);
        EXPECT_DOUBLE_EQ(second->get_PendingPeriod(), c.secondPeriod);
        EXPECT_EQ(director->GetTimeScale(), c.scale);
        EXPECT_EQ(director->GetEffectiveTimeScale(), TimeScale::get_Normal()) << "not applied yet";
        EXPECT_EQ(director->GetStepPeriod(), kPeriod);
        Run(clock, clock + 2.0);
        clock += 2.0;
        EXPECT_EQ(director->GetEffectiveTimeScale(), c.scale) << "applied at the pulse's next step";
        EXPECT_DOUBLE_EQ(director->GetStepPeriod(), c.mainPeriod);
    }
}

TEST_F(DirectorOnPulses, TheNinetiethFrozenUpdateSwitchesToTheSimulatedClockForGood)
{
    auto [main, second, director] = Get();
    director->add_Step(StepTrace());
    // The last frame is 89 / 60 = 1.4833 s, too early for the step at 1.8333 s, so only the first
    // step is traced.
    Run(0.0, 1.5);
    ASSERT_EQ(s_Steps, (std::vector<std::string>{"0/12@1"}));
    const double frozen = AudioSettingsDouble::s_DspTime;
    // A moving clock in between starts the count again.
    for (int i = 0; i < 50; ++i)
        director->Update(1.0f / 60.0f);
    AudioSettingsDouble::s_DspTime = frozen + 0.01;
    director->Update(1.0f / 60.0f);
    // If the moving clock had not restarted the count, the 50 updates before it and these 89 would
    // have passed ninety.
    for (int i = 0; i < 89; ++i)
        director->Update(1.0f / 60.0f);
    EXPECT_TRUE(director->HasLivePulse()) << "89 frozen updates";
    // The watchdog counts updates, not seconds, so a zero-length one still trips it. It also adds
    // nothing to the simulated clock, which lets the takeover time be compared exactly.
    director->Update(0.0f);
    EXPECT_FALSE(director->HasLivePulse()) << "the 90th";
    EXPECT_EQ(director->GetDspTime(), frozen + 0.01) << "from the last time seen";
    EXPECT_EQ(director->secondPulse, second) << "the second pulse is kept";
    EXPECT_TRUE(main->get_Running()) << "the pulse itself runs on";

    // The simulated clock goes on, with the step the pulse handler scheduled.
    s_Steps.clear();
    // The simulated clock goes from 1.4933 to 1.6933 s here and to 1.7933 s with the next update.
    // The step at 1.8333 s is announced from 0.1 s ahead, at 1.7333 s, so only the second update
    // reaches it. Its number starts from 0, not from the pulse's bars.
    director->Update(0.2f);
    EXPECT_TRUE(s_Steps.empty());
    director->Update(0.1f);
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"0/0@1.8333333333333335"}));
    // The audio clock moving again changes nothing.
    AudioSettingsDouble::s_DspTime = 5.0;
    // Sixty frames add one second to the simulated clock, which ends near 2.79 s, far from the
    // audio clock's 5.
    Run(5.0, 6.0);
    EXPECT_FALSE(director->HasLivePulse());
    EXPECT_LT(director->GetDspTime(), 5.0);
}

TEST(SoundDirectorPulses, WithoutALiveMainPulseTheDirectorKeepsItsOwnClock)
{
    EngineDouble::Reset();
    auto director = New<SoundDirector>();
    auto second = MakeMaster(kPeriod, AllOn(1));
    // A second pulse alone does not count as live: the main one decides which clock is used.
    director->AttachPulses(nullptr, second);
    EXPECT_FALSE(director->HasLivePulse());
    EXPECT_EQ(director->GetLeadTime(), 0.0f);
    director->Update(0.5f);
    EXPECT_EQ(director->GetDspTime(), 0.5);
}

}  // namespace sound_director_pulse_tests
