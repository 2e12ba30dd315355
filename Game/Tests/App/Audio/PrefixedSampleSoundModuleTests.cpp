// The prefixed-sample module on hand-made clock steps, playing into
// recording voices: the step and cycle it is due on, the names it derives,
// its volume by mode and sequence, and its voice limits.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/App/Audio/PrefixedSampleSoundModule.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Tests/Audio/Modules/GameModuleTestSupport.h"

namespace prefixed_sample_tests
{
using namespace GameTests::modules;
using Game::PrefixedSampleSoundModule;
namespace music = Game::SoundNames::Music;

constexpr std::uint64_t kHeard = 0x40;

// The voice limit and the shared voice list are statics of the module class and outlive a test.
// The fixture saves the limit, empties the list before and after, and puts the limit back, so that
// no test depends on the one run before it.
class PrefixedSampleTest : public GameModuleTest
{
protected:
    void SetUp() override
    {
        GameModuleTest::SetUp();
        m_Limit = PrefixedSampleSoundModule::GetVoiceLimit();
        PrefixedSampleSoundModule::GetSharedVoices()->Clear();
    }
    void TearDown() override
    {
        PrefixedSampleSoundModule::SetVoiceLimit(m_Limit);
        PrefixedSampleSoundModule::GetSharedVoices()->Clear();
        GameModuleTest::TearDown();
    }

    // The 0.8 is the base volume behind every level expected below. The module comes back
    // attached, and the test must detach it before making the next one.
    Ref<PrefixedSampleSoundModule> Module(const char* mode, std::int32_t stepIndex = -1)
    {
        auto module = New<PrefixedSampleSoundModule>(PatternOf(kHeard), quarn::Str("pre"), stepIndex, quarn::Str(mode),
                                                     0.8f, 0.0f);
        module->Attach(m_Context.Get());
        return module;
    }
    // The event must be posted before the step that is to play it, since a step sounds what the
    // module has heard by then. Either line or station may be null, depending on what the mode
    // under test looks at.
    Ref<Game::GameEvent> PostAbout(Ref<Game::TransitLine> line, Ref<Game::Station> station, float volume = 1.0f)
    {
        auto event = quarn::New<Game::GameEvent>(kHeard, 0.0);
        event->line = line;
        event->station = station;
        event->volume = volume;
        event->pan = 0.3f;
        m_Director->PostEvent(event);
        return event;
    }
    // Step `position` of a four-step cycle.
    void Step(const Ref<PrefixedSampleSoundModule>& module, std::int32_t position, double time = 2.0)
    {
        module->Trigger(nullptr, Node(position, 4, time), 0.0);
    }
    Ref<Game::Station> StationAt(std::int32_t i) { return (*m_Stations.Get())[i]; }

    std::int32_t m_Limit = 0;
};

TEST_F(PrefixedSampleTest, StepIndexMinusOnePlaysOnlyOnTheCyclesFirstStep)
{
    struct Case
    {
        const char* name;
        std::int32_t stepIndex;
        std::vector<std::int32_t> heardOn;
    };
    // Eight steps make two four-step cycles, so steps 4 and 6 come in as positions 0 and 2 of the
    // second cycle.
    const Case cases[] = {{"-1: step 0", -1, {0, 4}}, {"2: step 2", 2, {2, 6}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Voices->played->Clear();
        // Events kept from the previous case could otherwise reach the next module and sound on
        // its first step.
        m_Director->recentEvents->Clear();
        auto module = Module("shape", c.stepIndex);
        std::vector<std::int32_t> heard;
        for (std::int32_t step = 0; step < 8; ++step)
        {
            // Every step gets a fresh event, so a silent step is silent because of its position
            // and not for want of something to play.
            PostAbout(nullptr, StationAt(0));
            const std::int32_t before = m_Voices->Count();
            Step(module, step % 4, 2.0 + step);
            if (m_Voices->Count() > before)
                heard.push_back(step);
        }
        EXPECT_EQ(heard, c.heardOn);
        ASSERT_GT(m_Voices->Count(), 0);
        EXPECT_EQ(m_Voices->At(0)->Name(), std::string("pre") + music::kPrefixJoin + "circle") << "the shape's name";
        EXPECT_FLOAT_EQ(m_Voices->At(0)->pan, 0.3f);
        // Cycles count from 0, so the second of the two leaves the counter at 1.
        EXPECT_EQ(module->GetCycleCount(), 1);
        module->Detach();
    }
}

TEST_F(PrefixedSampleTest, LineModeWithEveryFourPlaysInCyclesZeroFourAndEight)
{
    struct Case
    {
        const char* name;
        std::int32_t every;
        std::vector<std::int32_t> cycles;
    };
    // Nine cycles, 0 to 8, are just enough to see the multiple of 4 come round twice after the
    // first. Zero does not mean every cycle: it allows the first and nothing after it, while -1
    // lifts the restriction.
    const Case cases[] = {{"every 4", 4, {0, 4, 8}},
                          {"every 0: the first cycle", 0, {0}},
                          {"every -1: all", -1, {0, 1, 2, 3, 4, 5, 6, 7, 8}}};
    Ref<Game::TransitLine> line = Line(3, {100.0f});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Voices->played->Clear();
        m_Director->recentEvents->Clear();
        // Line mode is heard on position 0 here although its step index is 1. In the shape test
        // above, an index of 2 waits for position 2.
        auto module = Module(music::kPrefixLineMode, 1);
        module->SetEvery(c.every);
        std::vector<std::int32_t> heard;
        for (std::int32_t cycle = 0; cycle < 9; ++cycle)
        {
            PostAbout(line, nullptr);
            const std::int32_t before = m_Voices->Count();
            // Triggering position 0 alone is enough for the module to count a cycle, so the other
            // three steps are left out.
            Step(module, 0, 2.0 + cycle);
            if (m_Voices->Count() > before)
                heard.push_back(cycle);
        }
        EXPECT_EQ(heard, c.cycles);
        EXPECT_EQ(m_Voices->At(0)->Name(), std::string("pre") + music::kPrefixJoin + "tone_03")
            << "the line colour's bank name";
        module->Detach();
    }
}

TEST_F(PrefixedSampleTest, StationModeVolumeFollowsWhetherAnActiveLineServesTheStation)
{
    Ref<Game::TransitLine> line = Line(0, {100.0f});  // stations 0 and 1
    struct Case
    {
        const char* name;
        std::int32_t station;
        float eventVolume;
        float level;
    };
    // The level is base volume times event volume, cut to a tenth when some line is active but
    // none serves the station: 0.8 * 1 = 0.8, 0.8 * 0.1 = 0.08 and 0.8 * 0.5 = 0.4.
    const Case cases[] = {
        {"served", 1, 1.0f, 0.8f},
        {"not served while a line is active", 3, 1.0f, 0.08f},
        {"the event's volume", 0, 0.5f, 0.4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Voices->played->Clear();
        m_Director->recentEvents->Clear();
        auto module = Module(music::kPrefixStationMode);
        PostAbout(nullptr, StationAt(c.station), c.eventVolume);
        Step(module, 0);
        ASSERT_EQ(m_Voices->Count(), 1);
        EXPECT_FLOAT_EQ(m_Voices->At(0)->level, c.level);
        module->Detach();
    }
    // Retiring the line's link leaves no active line at all. Station 3, which got a tenth in the
    // table above, must then play at full volume, because the cut applies only while a line is
    // active somewhere.
    line->GetLink(0)->kind = Game::LinkKind::Retired;
    m_Director->recentEvents->Clear();
    m_Voices->played->Clear();
    auto module = Module(music::kPrefixStationMode);
    PostAbout(nullptr, StationAt(3));
    Step(module, 0);
    EXPECT_FLOAT_EQ(m_Voices->At(0)->level, 0.8f) << "no active line: full volume";
    module->Detach();
}

TEST_F(PrefixedSampleTest, EventsLeftOverPlayOneAStepEachSofter)
{
    auto module = Module("shape", 0);
    // Three events wait at the first step. One plays at once, and the limit of two leaves room for
    // both of the others in the sequence.
    module->SetMaxEvents(2);
    for (std::int32_t i = 0; i < 3; ++i)
        PostAbout(nullptr, StationAt(0));
    Step(module, 0, 2.0);
    // Step index 0 makes the module due on position 0 only. Positions 1 and 2 sound because the
    // sequence is running, one event a step, and position 3 finds nothing left.
    Step(module, 1, 3.0);
    Step(module, 2, 4.0);
    Step(module, 3, 5.0);
    ASSERT_EQ(m_Voices->Count(), 3);
    EXPECT_FLOAT_EQ(m_Voices->At(0)->level, 0.8f);
    EXPECT_FLOAT_EQ(m_Voices->At(1)->level, 0.4f) << "the first in the sequence: / 2";
    EXPECT_FLOAT_EQ(m_Voices->At(2)->level, 0.2f) << "the second: / 4";
    EXPECT_EQ(m_Voices->At(2)->start, 4.0);
    // The flag and the counter must both be back at rest, or the next sequence would begin at an
    // already lowered volume.
    EXPECT_FALSE(module->sequencing);
    EXPECT_EQ(module->sequenceCount, 0);
    module->Detach();
}

TEST_F(PrefixedSampleTest, LineModeKeepsItsVoicesToTheLimit)
{
    Ref<Game::TransitLine> line = Line(1, {100.0f});
    struct Case
    {
        const char* name;
        std::int32_t limit;
        bool stopped;
        double fadeOut;
    };
    // A limit of 1 or more is kept across modules in the shared list, and the displaced voice is
    // stopped with no fade, so its fadeOut stays -1. With no limit set, each module keeps two
    // voices in its own list and fades the oldest instead.
    const Case cases[] = {{"the settings' limit 2: the oldest stops at once", 2, true, -1.0},
                          {"no limit set: two of its own, the oldest fades over 1 s", 0, false, 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Voices->played->Clear();
        m_Director->recentEvents->Clear();
        PrefixedSampleSoundModule::SetVoiceLimit(c.limit);
        auto module = Module(music::kPrefixLineMode);
        // Without this the cycle rule could silence some of the three steps, and the third voice
        // that forces one out would not come.
        module->SetEvery(-1);
        for (std::int32_t i = 0; i < 3; ++i)
        {
            PostAbout(line, nullptr);
            Step(module, 0, 2.0 + i);
        }
        ASSERT_EQ(m_Voices->Count(), 3);
        EXPECT_EQ(m_Voices->At(0)->stopped, c.stopped);
        EXPECT_EQ(m_Voices->At(0)->fadeOut, c.fadeOut);
        EXPECT_FALSE(m_Voices->At(1)->stopped);
        EXPECT_EQ(m_Voices->At(1)->fadeOut, -1.0);
        // Which list holds the voices depends on the limit. In both cases the displaced voice has
        // left the list already, even when it is still fading.
        const std::int32_t kept =
            c.limit >= 1 ? PrefixedSampleSoundModule::GetSharedVoices()->Count() : module->voices->Count();
        EXPECT_EQ(kept, 2);

        // Voices 1 and 2 are the ones kept. Finishing voice 1 must leave only voice 2, and both
        // prune calls are made because only one of the two lists is in use in each case.
        m_Voices->At(1)->finished = true;
        module->PruneVoices();
        PrefixedSampleSoundModule::PruneSharedVoices();
        const std::int32_t left =
            c.limit >= 1 ? PrefixedSampleSoundModule::GetSharedVoices()->Count() : module->voices->Count();
        EXPECT_EQ(left, 1) << "a finished voice leaves the list";
        module->Reset();
        // The sum is zero only if both lists are empty, so Reset has to clear the shared list as
        // well as the module's own.
        EXPECT_EQ(module->voices->Count() + PrefixedSampleSoundModule::GetSharedVoices()->Count(), 0);
        module->Detach();
    }
}

}  // namespace prefixed_sample_tests
