// The module step trigger over a recording module on a fake audio clock:
// playing and stopping, the subscription rules, the step mask and the last
// trigger time.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Tests/Audio/Toolkit/PulseTestSupport.h"

namespace module_step_trigger_tests
{
using namespace GameTests;
using namespace GameTests::toolkit;
using Game::ModuleStepTrigger;
using Game::PulseInfo;

// Records what the trigger does to it.
class RecordingModule final : public Game::SoundModule
{
public:
    // Keeps each SetListening argument in call order, so a repeated call shows up as an extra
    // entry instead of vanishing into a final state.
    std::vector<bool> listening;
    std::int32_t resets = 0;
    std::vector<double> stepTimes;
    std::vector<double> values;
    std::vector<std::int32_t> steps;

    // Copies the base's step fields at once, because the next step overwrites them. clockNode is
    // read without a check, so a step must arrive with its node set.
    void OnStep() override
    {
        stepTimes.push_back(stepTime);
        values.push_back(stepValue);
        steps.push_back(clockNode->GetStep());
    }
    void SetListening(bool on) override { listening.push_back(on); }
    void Reset() override { ++resets; }

    QUARN_CLASS("GameTests", RecordingModule, Game::SoundModule) {}
};

class StepTrigger : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The doubles are reset before the player is made live below. The director is one shared
        // instance, so its clock is saved here and TearDown puts it back.
        EngineDouble::Reset();
        m_Director = Game::SoundDirector::GetInstance();
        m_SavedTime = m_Director->simulatedTime;
        m_Player = New<OmbraEngine::Object>();
        MakeLive(m_Player.Get().Get());
    }
    void TearDown() override { m_Director->simulatedTime = m_SavedTime; }

    // A trigger as the engine brings it up, on the pulse, with the player.
    Ref<ModuleStepTrigger> MakeTrigger(const Ref<Game::Pulse>& pulse, const Ref<Game::SoundModule>& module)
    {
        // The module may be null, which one case below relies on. Play is left to the test, so the
        // trigger comes back unsubscribed.
        auto trigger = New<ModuleStepTrigger>();
        MakeLive(trigger.Get());
        trigger->Awake();
        trigger->OnEnable();
        trigger->SetModule(module);
        trigger->SetPlayer(m_Player);
        trigger->SetPulse(pulse);
        return trigger;
    }

    // Fills in just the step and its time, which is enough to call OnPulse by hand without running
    // the pulse.
    static Ref<PulseInfo> Step(std::int32_t step, double time)
    {
        auto info = New<PulseInfo>();
        info->step = step;
        info->time = time;
        return info;
    }

    OutputFormat m_Format;
    quarn::Handle<Game::SoundDirector> m_Director;
    double m_SavedTime = 0.0;
    quarn::Handle<OmbraEngine::Object> m_Player;
};

TEST_F(StepTrigger, PlayingAttachesTheModuleAndSubscribesOnce)
{
    auto pulse = MakeMaster(0.5, AllOn(4));
    auto module = New<RecordingModule>();
    auto trigger = MakeTrigger(pulse, module);
    EXPECT_FALSE(trigger->get_Subscribed()) << "not before it plays";

    auto context = New<quarn::Object>();
    trigger->Play(context);
    // A different context from the first call, so a Play that replaced the context would be caught
    // below.
    trigger->Play(New<quarn::Object>());
    EXPECT_TRUE(trigger->get_Subscribed());
    EXPECT_EQ(module->get_Context(), context) << "the second Play changed nothing";
    EXPECT_EQ(module->listening, (std::vector<bool>{true}));
    EXPECT_EQ(module->resets, 1);

    AudioSettingsDouble::s_DspTime = 0.0;
    pulse->StartAt(0, 1.0);
    // Steps lie 0.5 s apart from 1.0, so the run to 2.0 reaches 1.0, 1.5 and 2.0, while 2.5 stays
    // out of reach.
    PulseFrames({pulse}).Run(0.0, 2.0);
    EXPECT_EQ(module->stepTimes, (std::vector<double>{1.0, 1.5, 2.0})) << "one trigger per step";
    EXPECT_EQ(module->steps, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(module->get_Player(), m_Player);

    trigger->Stop();
    trigger->Stop();
    EXPECT_FALSE(trigger->get_Playing());
    EXPECT_FALSE(trigger->get_Subscribed());
    EXPECT_FALSE(module->get_Context());
    EXPECT_EQ(module->listening, (std::vector<bool>{true, false})) << "the second Stop changed nothing";
    // The steps at 2.5 and 3.0 fall in this stretch, so a subscription that survived Stop would
    // raise the count above three.
    PulseFrames({pulse}).Run(2.0, 3.0);
    EXPECT_EQ(module->stepTimes.size(), 3u);
}

TEST_F(StepTrigger, ThePlayerSuspendsAndResumesTheSubscription)
{
    auto pulse = MakeMaster(0.5, AllOn(4));
    auto module = New<RecordingModule>();
    auto trigger = MakeTrigger(pulse, module);
    // A null context is accepted: the trigger still plays and subscribes.
    trigger->Play(nullptr);
    ASSERT_TRUE(trigger->get_Subscribed());

    // Losing the player drops the subscription but not the playing state, which is why handing the
    // player back resumes it without another Play.
    trigger->SetPlayer(nullptr);
    EXPECT_FALSE(trigger->get_Subscribed());
    EXPECT_FALSE(trigger->CanSubscribe());
    trigger->SetPlayer(m_Player);
    EXPECT_TRUE(trigger->get_Subscribed());

    // A destroyed player counts as none.
    auto gone = New<OmbraEngine::Object>();
    // This object never went through MakeLive, so the reference is not null and yet the trigger
    // must treat it as no player.
    trigger->SetPlayer(gone);
    EXPECT_FALSE(trigger->get_Subscribed());
    trigger->SetPlayer(m_Player);
    EXPECT_TRUE(trigger->get_Subscribed());

    // Stopped, a player does not subscribe it.
    trigger->Stop();
    // The same null-then-player sequence resumed the subscription above; the Stop before it is the
    // one difference.
    trigger->SetPlayer(nullptr);
    trigger->SetPlayer(m_Player);
    EXPECT_FALSE(trigger->get_Subscribed());
}

TEST_F(StepTrigger, OnlyEnabledStepsTriggerAndStampTheTime)
{
    struct Case
    {
        const char* name;
        bool withModule;
        bool enabled;
        std::size_t triggers;
        double lastTime;
    };
    // The last column is the director's time, not the step's. The third row shows that an enabled
    // step is stamped even with no module to run, while a step that is off leaves the stamp at
    // 0.0.
    const Case cases[] = {{"an enabled step", true, true, 1, 12.5},
                          {"a step that is off", true, false, 0, 0.0},
                          {"no module, an enabled step", false, true, 0, 12.5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto pulse = MakeMaster(0.5, AllOn(4));
        auto module = New<RecordingModule>();
        // Without a module the recording one still exists but is not attached, so its empty list
        // can be checked the same way.
        auto trigger = MakeTrigger(pulse, c.withModule ? Ref<Game::SoundModule>(module) : nullptr);
        trigger->Play(nullptr);
        (*trigger->GetSteps())[2] = c.enabled;
        // Differs from the step time of 13.0 passed next, so the stamp shows which of the two
        // clocks it came from.
        m_Director->simulatedTime = 12.5;
        trigger->OnPulse(Step(2, 13.0));
        EXPECT_EQ(module->stepTimes.size(), c.triggers);
        EXPECT_EQ(trigger->get_LastTriggerTime(), c.lastTime);
    }

    // The module learns the time of the trigger before.
    auto pulse = MakeMaster(0.5, AllOn(4));
    auto module = New<RecordingModule>();
    auto trigger = MakeTrigger(pulse, module);
    trigger->Play(nullptr);
    m_Director->simulatedTime = 3.0;
    trigger->OnPulse(Step(0, 3.5));
    m_Director->simulatedTime = 3.5;
    trigger->OnPulse(Step(1, 4.0));
    // Each value is the stamp left by the previous trigger: 0.0 before there was one, then 3.0
    // from the first call. The step times come from the pulse info instead.
    EXPECT_EQ(module->values, (std::vector<double>{0.0, 3.0}));
    EXPECT_EQ(module->stepTimes, (std::vector<double>{3.5, 4.0}));
    // The mask has one entry for each of the pulse's four steps, so 3 is the last valid step and 4
    // must raise instead of being skipped.
    EXPECT_TRUE(quarn::testing::Raises<quarn::IndexOutOfRangeException>([&] { trigger->OnPulse(Step(4, 4.5)); }));
}

}  // namespace module_step_trigger_tests

QUARN_DEFINE(module_step_trigger_tests::RecordingModule);
