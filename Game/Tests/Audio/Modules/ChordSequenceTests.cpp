// The chord and sequence modules on hand-made clock nodes, playing into
// recording voices: the chord's notes, root, strum and speed level, its
// silent position and its silence; the sequence's start delay, fade-in,
// gain pattern, note budget, restarts and its silent map.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Game/Audio/Modules/ChordModule.h"
#include "Game/Tests/Audio/Modules/ModuleTestSupport.h"

namespace chord_sequence_tests
{
using namespace GameTests::modules;
using Game::ChordModule;
using Game::SequenceModule;

using ChordModuleTest = ModuleTest;
using SequenceModuleTest = ModuleTest;

// The event kind that the modules under test listen for; posting it gives a module something to
// play.
constexpr std::uint64_t kHeard = 0x200;

// A chord plays one note per event, up to the module's maximum and never more than seven, and adds
// a root. Nine events with a maximum of twelve give seven notes and a root, so eight voices; three
// events with a maximum of one give two. The notes are recorded first, in event order, and the
// root last, which is what the indexes below rely on.
TEST_F(ChordModuleTest, EachEventANoteUpToSevenOnShuffledDegreesWithTheRootAtHalfLevel)
{
    struct Case
    {
        const char* name;
        Ref<Game::TimeScale> speed;
        std::int32_t events;
        std::int32_t maxNotes;
        // Leaves out the root, which the voice counts below add as one more.
        std::int32_t notes;
        char level;
    };
    const Case cases[] = {
        {"nine events, at most twelve: seven", Game::TimeScale::get_Normal(), 9, 12, 7, '1'},
        {"the fast speed: level 2, half the spread", Game::TimeScale::get_Fast(), 9, 12, 7, '2'},
        {"three events, one note", Game::TimeScale::get_Normal(), 3, 1, 1, '1'},
        {"fast paused rounds 1.5 up", Game::TimeScale::get_FastPaused(), 2, 5, 2, '2'},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole loop, so without this At(0) would return a note of
        // the case before.
        m_Voices->played->Clear();
        m_Director->recentEvents->Clear();
        m_Director->timeScale = c.speed;
        auto module = New<ChordModule>(PatternOf(kHeard));
        module->set_MaxNotes(c.maxNotes);
        module->set_Volume(0.8f);
        for (std::int32_t i = 0; i < c.events; ++i)
            Post(kHeard, 0.0, 0.1f * float(i));
        const double step = 2.0;
        module->Trigger(nullptr, Node(0, 4, step), 0.0);

        // A wrong count has to end the test here, because the code below reads the voices by
        // index.
        ASSERT_EQ(m_Voices->Count(), c.notes + 1);
        const float speed = c.speed->GetFactor();
        std::set<char> degrees;
        for (std::int32_t i = 0; i < c.notes; ++i)
        {
            Ref<TestVoice> note = m_Voices->At(i);
            const std::string name = note->Name();
            // Six characters of prefix, then one digit for the degree at index 6 and one for the
            // speed level at index 7.
            ASSERT_EQ(name.size(), 8u) << name;
            EXPECT_EQ(name.substr(0, 6), "chord_");
            EXPECT_EQ(name[7], c.level);
            degrees.insert(name[6]);
            // Notes trail the step by 0.01 up to 0.2, divided by the speed factor. With the step
            // at 2.0, a factor of 1 allows 2.01 to 2.2 and a factor of 2 allows 2.005 to 2.1. The
            // factor is a float, so the lower bound has a little slack for rounding.
            EXPECT_GE(note->start, step + 0.01 / speed - 1e-6);
            EXPECT_LT(note->start, step + 0.2 / speed);
            EXPECT_EQ(note->level, 0.8f);
            EXPECT_EQ(note->pan, 0.1f * float(i)) << "the event's pan";
            EXPECT_EQ(note->owner, module);
        }
        // A set drops repeats, so a size equal to the note count means that no degree came twice.
        // The order of the degrees is left open because they are shuffled, while the pans above
        // still follow the events.
        EXPECT_EQ(degrees.size(), std::size_t(c.notes)) << "each degree once";
        Ref<TestVoice> root = m_Voices->At(c.notes);
        EXPECT_EQ(root->Name(), std::string("root_0") + c.level);
        EXPECT_EQ(root->start, step);
        EXPECT_EQ(root->level, 0.4f);
        EXPECT_EQ(root->pan, 0.0f) << "the first event's pan";
        EXPECT_EQ(module->heldVoices->Count(), c.notes + 1);
        // Events beyond the note limit are used up too: the two left over from nine do not wait
        // for the next step.
        EXPECT_EQ(module->get_Events()->Count(), 0);
    }
}

TEST_F(ChordModuleTest, PositionOneDropsItsEventsAndNothingComesWithoutEvents)
{
    auto module = New<ChordModule>(PatternOf(kHeard));
    Post(kHeard);
    // Position 1 of the four-step clock plays nothing yet still consumes the event, so position 2
    // below finds none.
    module->Trigger(nullptr, Node(1, 4, 1.0), 0.0);
    EXPECT_EQ(m_Voices->Count(), 0);
    EXPECT_EQ(module->get_Events()->Count(), 0) << "dropped";
    module->Trigger(nullptr, Node(2, 4, 2.0), 0.0);
    EXPECT_EQ(m_Voices->Count(), 0) << "nothing new to play";
    // This is the root's name at level 1. The chord note must still sound without it, which leaves
    // one voice.
    m_Voices->missing = {"root_01"};
    Post(kHeard);
    module->Trigger(nullptr, Node(2, 4, 3.0), 0.0);
    EXPECT_EQ(m_Voices->Count(), 1);
    EXPECT_EQ(module->heldVoices->Count(), 1) << "a sample the bank lacks keeps no voice";
}

TEST_F(ChordModuleTest, OncePerBarItSoundsOnTheBarsFirstStepWithWhatTheBarCollected)
{
    // The place of a step in the bar: the main pulse's position (a bar of
    // the director's twelve steps) and the clock's own position.
    struct Case
    {
        const char* name;
        std::int32_t count, parentStep, position;
        bool opens;
    };
    const Case cases[] = {
        {"one-step clock, the bar's first step", 1, 0, 0, true},
        {"one-step clock, the second step", 1, 1, 0, false},
        {"one-step clock, the bar's last step", 1, 11, 0, false},
        {"three-step clock, the bar's first step", 3, 0, 0, true},
        {"three-step clock, later in the first step", 3, 0, 2, false},
        {"three-step clock, half the bar on", 3, 6, 0, false},
        {"unbounded clock, the bar's first step", 0, 0, 0, true},
        {"unbounded clock, a later step", 0, 5, 0, false},
        {"unbounded clock, a later step of the first", 0, 0, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto module = New<ChordModule>(PatternOf(kHeard));
        module->set_PerBar(true);
        // OpensBar answers for the node last given to Trigger, so Trigger has to run first. Both
        // the parent step and the clock's own position must be 0: a three-step clock at parent
        // step 0 but position 2 does not open the bar.
        module->Trigger(nullptr, Node(c.position, c.count, 1.0, c.parentStep), 0.0);
        EXPECT_EQ(module->OpensBar(), c.opens);
    }
    {
        SCOPED_TRACE("on the main pulse itself: its own position");
        auto module = New<ChordModule>(PatternOf(kHeard));
        auto main = MakeMaster(0.8333333333333334, AllOn(12));
        main->info->time = 1.0;
        for (std::int32_t step : {0, 5, 11})
        {
            main->info->step = step;
            module->Trigger(nullptr, main->info, 0.0);
            EXPECT_EQ(module->OpensBar(), step == 0) << step;
        }
    }

    // A chord of three notes at most, on a one-step clock: the events of the
    // bar's steps wait for its first step.
    auto module = New<ChordModule>(PatternOf(kHeard));
    module->set_PerBar(true);
    module->set_MaxNotes(3);
    Post(kHeard, 0.0, 0.2f);
    // The clock is at its own position 0, but parent step 3 is inside the bar. The event is kept
    // here, unlike at the silent position 1, where it is dropped.
    module->Trigger(nullptr, Node(0, 1, 3.0, 3), 0.0);
    Post(kHeard, 0.0, 0.7f);
    module->Trigger(nullptr, Node(0, 1, 7.0, 7), 0.0);
    EXPECT_EQ(m_Voices->Count(), 0) << "nothing within the bar";
    EXPECT_EQ(module->get_Events()->Count(), 2) << "kept for the bar's first step";
    module->Trigger(nullptr, Node(0, 1, 10.0, 0), 0.0);
    // Two collected events stay below the limit of three, so both become notes.
    ASSERT_EQ(m_Voices->Count(), 3) << "two notes and the root";
    EXPECT_EQ(m_Voices->At(0)->pan, 0.2f);
    EXPECT_EQ(m_Voices->At(1)->pan, 0.7f);
    EXPECT_EQ(m_Voices->At(2)->start, 10.0) << "the root on the bar's step";
    EXPECT_EQ(module->get_Events()->Count(), 0);
    module->Trigger(nullptr, Node(0, 1, 11.0, 1), 0.0);
    EXPECT_EQ(m_Voices->Count(), 3) << "nothing new in the next bar";

    // Without the rule the chord sounds on any step with events.
    auto everyStep = New<ChordModule>(PatternOf(kHeard));
    Post(kHeard);
    // Parent step 5 would not open a bar, yet one note and its root take the count from 3 to 5.
    everyStep->Trigger(nullptr, Node(0, 1, 12.0, 5), 0.0);
    EXPECT_EQ(m_Voices->Count(), 5);
}

TEST_F(ChordModuleTest, TheEndOfAGameSilencesItUntilResumed)
{
    auto module = New<ChordModule>(PatternOf(kHeard));
    // Counted before Attach, so listeners the director already has do not disturb the checks.
    const std::int32_t before = m_Director->listeners->Count();
    module->Attach(nullptr);
    ASSERT_EQ(m_Director->listeners->Count(), before + 2);
    EXPECT_EQ((*m_Director->listeners)[before].filter, PatternOf(ChordModule::kSilenceKind));
    EXPECT_EQ((*m_Director->listeners)[before + 1].filter, PatternOf(ChordModule::kResumeKind));

    Post(kHeard);
    module->Trigger(nullptr, Node(0, 4, 1.0), 0.0);
    ASSERT_EQ(m_Voices->Count(), 2);
    // Silencing fades out the note and the root and lets go of both at once, without waiting for
    // OnVoiceEnded.
    Post(ChordModule::kSilenceKind);
    EXPECT_TRUE(module->get_Muted());
    EXPECT_EQ(m_Voices->At(0)->fadeOut, 0.1);
    EXPECT_EQ(m_Voices->At(1)->fadeOut, 0.1);
    EXPECT_EQ(module->heldVoices->Count(), 0);
    Post(kHeard);
    // Position 0 would normally sound. While muted it leaves the event in place, so the step after
    // the resume plays without a new post.
    module->Trigger(nullptr, Node(0, 4, 2.0), 0.0);
    EXPECT_EQ(m_Voices->Count(), 2) << "muted";
    Post(ChordModule::kResumeKind);
    module->Trigger(nullptr, Node(0, 4, 3.0), 0.0);
    EXPECT_EQ(m_Voices->Count(), 4) << "the event held while muted plays now";

    // Voice 2 is the first of the second chord; its end leaves that chord's root as the one held
    // voice.
    module->OnVoiceEnded(m_Voices->At(2));
    EXPECT_EQ(module->heldVoices->Count(), 1);
    module->Detach();
    EXPECT_EQ(m_Director->listeners->Count(), before);
}

// A sequence of four samples on a one-step clock.
Ref<SequenceModule> Sequence(std::int32_t maxIndex = -1, float gainScale = 1.0f)
{
    // A maxIndex of -1 sets no note budget: the test with the reversed order plays six notes from
    // these four samples.
    return New<SequenceModule>(PatternOf(kHeard), TestContext::Names({"s0", "s1", "s2", "s3"}), maxIndex, gainScale);
}

TEST_F(SequenceModuleTest, NoNoteBeforeTheStartDelayThenFadingIn)
{
    // The start delay counts from this time, so it is set before Restart. Silence at 8.333 and a
    // note at 8.34 put the delay at about 3.33 seconds.
    AudioSettingsDouble::s_DspTime = 5.0;
    auto module = Sequence();
    module->Restart(nullptr);
    // This one event feeds all four notes, since a sequence holds its event where a chord consumes
    // it. It is posted after the restart because a restart clears held events.
    Post(kHeard, 5.0, 0.3f);
    for (double t : {6.0, 8.0, 8.333})
        module->Trigger(nullptr, Node(0, 1, t), 0.0);
    EXPECT_EQ(m_Voices->Count(), 0);
    for (double t : {8.34, 9.0, 10.0, 11.0})
        module->Trigger(nullptr, Node(0, 1, t), 0.0);
    ASSERT_EQ(m_Voices->Count(), 4);
    EXPECT_EQ(m_Voices->Names(), (std::vector<std::string>{"s0", "s1", "s2", "s3"}));
    // The fade-in divides the gain by ten less the number of voices already played: 1/10, then
    // 1/9, then 1/8.
    EXPECT_FLOAT_EQ(m_Voices->At(0)->level, 0.1f);
    EXPECT_FLOAT_EQ(m_Voices->At(1)->level, 1.0f / 9.0f);
    EXPECT_FLOAT_EQ(m_Voices->At(2)->level, 0.125f);
    EXPECT_EQ(m_Voices->At(0)->start, 8.34);
    EXPECT_EQ(m_Voices->At(0)->pan, 0.3f) << "the held event's pan";
}

TEST_F(SequenceModuleTest, ANoteBudgetPlaysOneMoreThanItsIndexUntilRestarted)
{
    // The budget is the last index counted from 0, so 3 lets four of the eight steps sound.
    auto module = Sequence(3);
    module->Attach(nullptr);
    Post(kHeard);
    for (int i = 0; i < 8; ++i)
        module->Trigger(nullptr, Node(0, 1, 4.0 + i), 0.0);
    EXPECT_EQ(m_Voices->Count(), 4);
    // The delay now runs from 11.9 to about 15.23. Steps 12.0 to 15.0 stay silent and two more
    // notes join the first four.
    AudioSettingsDouble::s_DspTime = 11.9;
    Post(SequenceModule::kRestartKind, 11.9);
    EXPECT_EQ(module->playedCount, 0);
    EXPECT_EQ(module->get_Events()->Count(), 0) << "the restart clears the held event";
    Post(kHeard, 11.9);
    for (int i = 0; i < 6; ++i)
        module->Trigger(nullptr, Node(0, 1, 12.0 + i), 0.0);
    EXPECT_EQ(m_Voices->Count(), 6) << "again once the delay from 11.9 is over: at 16.0 and 17.0";
    EXPECT_EQ(m_Voices->At(4)->Name(), "s0");
    module->Detach();
}

TEST_F(SequenceModuleTest, AGainPatternAdvancesOnlyOnAudibleSteps)
{
    auto module = Sequence(-1, 2.0f);
    // A gain of 0 still starts a voice, at level 0, but does not move on to the next sample, so s1
    // comes twice. The fourth step wraps round to the first gain and plays s2.
    module->SetGains(FloatsOf({1.0f, 0.0f, 1.0f}));
    Post(kHeard);
    for (int i = 0; i < 4; ++i)
        module->Trigger(nullptr, Node(0, 1, 4.0 + i), 0.0);
    EXPECT_EQ(m_Voices->Names(), (std::vector<std::string>{"s0", "s1", "s1", "s2"}));
    EXPECT_FLOAT_EQ(m_Voices->At(0)->level, 2.0f / 10.0f);
    EXPECT_EQ(m_Voices->At(1)->level, 0.0f);
    // The silent voice counts for the fade-in: two voices came before this one, so the divisor is
    // 8, and the gain scale of 2 makes the level 0.25.
    EXPECT_FLOAT_EQ(m_Voices->At(2)->level, 2.0f / 8.0f);
}

TEST_F(SequenceModuleTest, TheGainIndexPicksThePositionOnALongerClock)
{
    auto module = Sequence();
    module->SetGains(FloatsOf({1.0f, 1.0f}));
    // The entries are sample indexes, so the first note is s3. After four notes the order starts
    // over, giving s3 and s2 again.
    module->SetOrder(quarn::Array<std::int32_t>::From({3, 2, 1, 0}));
    // Left unset, the event's pan is used, as 0.3 is in the start delay test. Here 0.0 overrides
    // the event's 0.9.
    module->fixedPan = 0.0f;
    Post(kHeard, 0.0, 0.9f);
    // Positions 0, 1, 0, 1 of a two-step clock: the phase follows the gain index.
    for (int i = 0; i < 6; ++i)
        module->Trigger(nullptr, Node(i % 2, 2, 4.0 + i), 0.0);
    EXPECT_EQ(m_Voices->Names(), (std::vector<std::string>{"s3", "s2", "s1", "s0", "s3", "s2"}));
    EXPECT_EQ(m_Voices->At(0)->pan, 0.0f) << "a fixed pan above -0.1 wins";
}

TEST_F(SequenceModuleTest, ItListensForButtonsAndRestartsAndIsSilentOnTheMenuMap)
{
    auto module = Sequence();
    const std::int32_t before = m_Director->listeners->Count();
    auto context = New<TestContext>();
    context->mapId = quarn::Str("menu");
    module->Attach(context);
    module->Reset();
    ASSERT_EQ(m_Director->listeners->Count(), before + 2);
    Game::EventPattern button;
    button.InitKind(16, 0x20000, -1);
    // The button listener is added first and the restart listener second; these indexes depend on
    // that order.
    EXPECT_EQ((*m_Director->listeners)[before].filter, button);
    EXPECT_EQ((*m_Director->listeners)[before + 1].filter, PatternOf(0x4000000000));
    EXPECT_TRUE(module->disabled);
    Post(kHeard);
    module->Trigger(nullptr, Node(0, 1, 5.0), 0.0);
    EXPECT_EQ(m_Voices->Count(), 0);
    module->Detach();
    EXPECT_EQ(m_Director->listeners->Count(), before);
    // The same module is attached again with another map, so the disabled flag must follow the map
    // and not stay set.
    context->mapId = quarn::Str("vessmouth");
    module->Attach(context);
    module->Reset();
    EXPECT_FALSE(module->disabled);
    module->Detach();
}

}  // namespace chord_sequence_tests
