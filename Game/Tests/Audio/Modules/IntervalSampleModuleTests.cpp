// The interval sample module on hand-made clock nodes: the step numbers it
// plays on by its tables and the shared section counter, the speed that
// picks the table, the wait mode's count, pausing, arming and its listeners.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Game/Audio/Modules/IntervalSampleModule.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Tests/Audio/Modules/ModuleTestSupport.h"

namespace interval_sample_module_tests
{
using namespace GameTests::modules;
using Game::IntervalSampleModule;

// Each test arms the module with a posted event, triggers it on a run of numbered clock steps and
// compares the numbers on which a voice started. A step plays when its number is a multiple of the
// current interval. That interval is looked up by the section counter in one of two tables, chosen
// by the director's speed. The counter is static and shared by all modules, so the fixture saves
// it and puts it back.
constexpr std::uint64_t kHeard = 0x4;

class IntervalModuleTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        m_SavedCounter = IntervalSampleModule::sectionCounter;
    }
    // The counter outlives the test, so a value left here would change the intervals in later
    // tests.
    void TearDown() override
    {
        IntervalSampleModule::sectionCounter = m_SavedCounter;
        ModuleTest::TearDown();
    }

    // An empty list gives a module without samples, which must stay silent even when armed.
    static Ref<IntervalSampleModule> Interval(std::initializer_list<const char*> samples = {"click_00"})
    {
        return New<IntervalSampleModule>(PatternOf(kHeard), TestContext::Names(samples), 0.8f);
    }

    // The step numbers of steps first..last (a one-step clock under a
    // parent at the step number) on which the module played.
    std::vector<std::int32_t> Played(const Ref<IntervalSampleModule>& module, std::int32_t first, std::int32_t last)
    {
        std::vector<std::int32_t> played;
        for (std::int32_t n = first; n <= last; ++n)
        {
            // The voice list keeps growing over the steps, so a step counts as played when the
            // list is longer after its trigger than before.
            const std::int32_t before = m_Voices->Count();
            // The node's time is 1.0 + n, which is why the voice of step 0 is expected to start at
            // 1.0.
            module->Trigger(nullptr, Node(0, 1, 1.0 + n, n), 0.0);
            if (m_Voices->Count() > before)
                played.push_back(n);
        }
        return played;
    }

    std::int32_t m_SavedCounter = 0;
};

TEST_F(IntervalModuleTest, ArmedItPlaysOnTheStepsOfItsInterval)
{
    auto module = Interval();
    EXPECT_EQ(Played(module, 0, 12), (std::vector<std::int32_t>{})) << "not armed";
    Post(kHeard);
    // No table is set, so the default interval of 12 applies.
    EXPECT_EQ(Played(module, 0, 30), (std::vector<std::int32_t>{0, 12, 24}));
    Ref<TestVoice> voice = m_Voices->At(0);
    EXPECT_EQ(voice->Name(), "click_00");
    EXPECT_EQ(voice->pan, 0.5f);
    EXPECT_EQ(voice->start, 1.0);
    EXPECT_EQ(voice->level, 0.8f);
    EXPECT_EQ(voice->pitch, 1.0f);
    // The event stays in the module's list, which is how one event keeps it playing on steps 12
    // and 24 too.
    EXPECT_EQ(module->get_Events()->Count(), 1) << "playing does not consume the event";
}

TEST_F(IntervalModuleTest, TheSectionCounterAndTheSpeedPickTheInterval)
{
    struct Case
    {
        const char* name;
        std::int32_t counter;
        Ref<Game::TimeScale> speed;
        std::vector<std::int32_t> played;
    };
    // The index is the counter modulo the table's length. Counter 2 in {3, 6} wraps to index 0 and
    // gives 3; counter 1 at the fast speed takes 4 from {0, 4}. An interval of 0 must not be used
    // as a divisor: only step 0 plays.
    const Case cases[] = {
        {"counter 1 at the normal speed: 6", 1, Game::TimeScale::get_Normal(), {0, 6, 12}},
        {"counter 2 wraps to 3", 2, Game::TimeScale::get_Normal(), {0, 3, 6, 9, 12}},
        {"the fast speed takes the other table", 1, Game::TimeScale::get_Fast(), {0, 4, 8, 12}},
        {"interval 0: step 0 only", 0, Game::TimeScale::get_FastPaused(), {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Voices->played->Clear();
        IntervalSampleModule::sectionCounter = c.counter;
        m_Director->timeScale = c.speed;
        auto module = Interval();
        module->SetNormalIntervals(quarn::Array<std::int32_t>::From({3, 6}));
        module->SetOtherIntervals(quarn::Array<std::int32_t>::From({0, 4}));
        Post(kHeard);
        EXPECT_EQ(Played(module, 0, 12), c.played);
    }
}

TEST_F(IntervalModuleTest, TheWaitModeCountsEventsAndPauseEventsSilenceIt)
{
    auto module = Interval();
    module->SetMode(quarn::Str(Game::SoundNames::Music::kIntervalWaitMode));
    module->SetThreshold(2);
    // With an interval of 1 every step qualifies, so silence below can only come from the waiting
    // or the pause.
    module->SetNormalIntervals(quarn::Array<std::int32_t>::From({1}));
    const std::int32_t before = m_Director->listeners->Count();
    module->Attach(nullptr);
    // One listener counts events and the other hears the pause events.
    EXPECT_EQ(m_Director->listeners->Count(), before + 2);
    Post(kHeard);
    // The heard event alone is not enough in this mode while the count is below the threshold.
    EXPECT_EQ(Played(module, 0, 1).size(), 0u);
    Post(IntervalSampleModule::kCountKind);
    EXPECT_EQ(Played(module, 2, 3).size(), 0u) << "one of two";
    Post(IntervalSampleModule::kCountKind);
    EXPECT_EQ(Played(module, 4, 5), (std::vector<std::int32_t>{4, 5}));

    auto pause = New<Game::GameEvent>(IntervalSampleModule::kPauseKind, 0.0);
    pause->uiFlag = true;
    m_Director->PostEvent(pause);
    EXPECT_EQ(Played(module, 6, 7).size(), 0u) << "paused";
    // The flag is left unset here, and a pause event without it resumes playing; the count reached
    // before the pause still holds.
    auto resume = New<Game::GameEvent>(IntervalSampleModule::kPauseKind, 0.0);
    m_Director->PostEvent(resume);
    EXPECT_EQ(Played(module, 8, 8), (std::vector<std::int32_t>{8}));

    // Reset drops both the count and the arming events, so the threshold has to be reached anew.
    module->Reset();
    EXPECT_EQ(module->countedEvents, 0);
    EXPECT_EQ(module->get_Events()->Count(), 0);
    EXPECT_EQ(Played(module, 9, 9).size(), 0u) << "back to waiting";

    module->Detach();
    EXPECT_EQ(m_Director->listeners->Count(), before);
    module->SetListening(false);
    EXPECT_EQ(m_Director->listeners->Count(), before) << "a second switch-off removes nothing";
}

TEST_F(IntervalModuleTest, WithoutSamplesOrWithAnEmptyTableItStaysSafe)
{
    Post(kHeard);
    // The event is posted before either module is built and still arms the second one, so the
    // silence here is due to the missing samples.
    EXPECT_EQ(Played(Interval({}), 0, 12).size(), 0u);
    auto module = Interval();
    // A table of length 0 can give no index, so the module falls back to 12 and plays on steps 0
    // and 12.
    module->SetNormalIntervals(quarn::Array<std::int32_t>::New(0));
    EXPECT_EQ(Played(module, 0, 12), (std::vector<std::int32_t>{0, 12})) << "an empty table counts as 12";
}

}  // namespace interval_sample_module_tests
