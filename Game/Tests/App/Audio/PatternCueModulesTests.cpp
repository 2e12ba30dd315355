// The pattern and cue modules and the page panner, playing into recording
// voices: the pattern's note steps by period and phase, its note limit, its
// reset's random pattern; the cue's series of thirteen and its listeners;
// the panner's gains with and without a menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/App/Audio/PatternCueModules.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Tests/Audio/Modules/GameModuleTestSupport.h"

namespace pattern_cue_tests
{
using namespace GameTests::modules;
using Game::CueModule;
using Game::PagePanner;
using PatternModule = Game::Soundtrack::PatternModule;
namespace music = Game::SoundNames::Music;

constexpr std::uint64_t kHeard = 0x100;

// Tests here judge a step by its effect on m_Voices, the list of recorded voices. A voice stays in
// that list after it is faded or finished, so the count only grows until a test clears played, and
// an index keeps naming the same note.
class PatternCueTest : public GameModuleTest
{
protected:
    // Reset comes after Attach and draws a random pattern, period and phase. A test that needs
    // known steps must therefore call SetPeriod after this helper returns, or the draw decides
    // what is heard. The caller detaches the module, since every module in a test attaches to the
    // same m_Context.
    Ref<PatternModule> Pattern()
    {
        auto module = New<PatternModule>(PatternOf(kHeard), New<PagePanner>(1, 10.0f, 20.0f, 100.0f, -1.0f), 3, 0.5f);
        module->Attach(m_Context.Get());
        module->Reset();
        return module;
    }
    // Steps 0 to count - 1; the steps that started a note.
    template <class M>
    std::vector<std::int32_t> Run(const Ref<M>& module, std::int32_t count)
    {
        std::vector<std::int32_t> heard;
        for (std::int32_t step = 0; step < count; ++step)
        {
            // Comparing the count around each single step means voices left from an earlier run do
            // not matter.
            const std::int32_t before = m_Voices->Count();
            // The position wraps at 12 while the time keeps rising, so step 28 arrives as position
            // 4 at time 30. Each call to Run begins again at step 0 and time 2.
            module->Trigger(nullptr, Node(step % 12, 12, 2.0 + step), 0.0);
            if (m_Voices->Count() > before)
                heard.push_back(step);
        }
        return heard;
    }
};

TEST_F(PatternCueTest, APatternPlaysEveryPeriodFromItsPhase)
{
    struct Case
    {
        const char* name;
        std::int32_t period;
        std::int32_t phase;
        std::vector<std::int32_t> heard;
    };
    // With period 12 and phase 4 the heard steps are 4, 4 + 12 = 16 and 28; the next would be 40,
    // past the 30 steps run. A period of zero or less must leave the module silent rather than be
    // used as a divisor. Period 1 expects all thirty steps, so the note limit tested below may
    // fade old notes but must not hold back new ones.
    const Case cases[] = {
        {"period 1: every step", 1, 0, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                        15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
        {"period 12, phase 4", 12, 4, {4, 16, 28}},
        {"period 0: nothing", 0, 0, {}},
        {"period -3: nothing", -3, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Voices->played->Clear();
        auto module = Pattern();
        module->SetPeriod(c.period, c.phase);
        EXPECT_EQ(Run(module, 30), c.heard);
        module->Detach();
    }
}

TEST_F(PatternCueTest, TheSeventhSoundingNoteFadesTheOldestOverOneSecond)
{
    (*m_Context->first)[3] = quarn::Str("07");
    auto module = Pattern();
    module->SetPeriod(1, 0);
    Run(module, 7);
    ASSERT_EQ(m_Voices->Count(), 7);
    // A voice that was never asked to fade reads -1, so this line and the loop after it show that
    // the seventh note fades note 0 and no other.
    EXPECT_EQ(m_Voices->At(0)->fadeOut, 1.0);
    for (std::int32_t i = 1; i < 7; ++i)
        EXPECT_EQ(m_Voices->At(i)->fadeOut, -1.0) << i;
    // Names, levels and loop lengths are drawn as separate lists, each with its own length, and
    // each wraps by itself. With two names and three levels, note 4 takes name 4 % 2 = 0 but level
    // 4 % 3 = 1.
    for (std::int32_t i = 0; i < 7; ++i)
    {
        Ref<TestVoice> note = m_Voices->At(i);
        const std::string part =
            Ref<quarn::String>((*module->patternNames)[i % module->patternNames->Length()])->ToUtf8();
        EXPECT_EQ(note->Name(), music::kPatternPrefix + part + music::kPatternSeparator + "07");
        // The 0.5 is the module's own level, passed to its constructor in Pattern(), which scales
        // the drawn level.
        EXPECT_FLOAT_EQ(note->level, 0.5f * (*module->patternLevels)[i % module->patternLevels->Length()]);
        EXPECT_DOUBLE_EQ(note->loopLength, (*module->patternLoops)[i % module->patternLoops->Length()]);
        EXPECT_EQ(note->output, Ref<quarn::Object>(module->panner->GetOutput()));
    }
    // Note 0 is already fading and note 1 now counts as finished, which leaves notes 2 to 6. The
    // next note makes six, one short of the seventh that triggers a fade, so note 2 must stay
    // untouched.
    m_Voices->At(1)->finished = true;
    Run(module, 1);
    EXPECT_EQ(m_Voices->At(2)->fadeOut, -1.0) << "a finished note makes room by itself";
    module->Stop(nullptr);
    EXPECT_TRUE(Run(module, 3).empty()) << "stopped until the next reset";
    module->Detach();
}

TEST_F(PatternCueTest, AResetDrawsPatternsOfOneToFiveAndAPhaseThePeriodAllows)
{
    for (std::uint32_t seed = 1; seed < 40; ++seed)
    {
        SCOPED_TRACE(seed);
        // The seed has to be set before Pattern(), because the draw happens inside it. Fixed seeds
        // from 1 to 39 make a failing draw repeatable, and the trace names the seed.
        Game::RandomSource::Reseed(seed);
        auto module = Pattern();
        for (std::int32_t length :
             {module->patternNames->Length(), module->patternLevels->Length(), module->patternLoops->Length()})
        {
            EXPECT_GE(length, 1);
            EXPECT_LE(length, 5);
        }
        for (float level : *module->patternLevels)
        {
            EXPECT_GE(level, 0.33f);
            EXPECT_LE(level, 1.0f);
        }
        const std::int32_t period = module->period;
        // The table is a static of the class, not a member of the module, so it is read here
        // before the next Pattern() resets another module.
        const Ref<quarn::Array<std::int32_t>> table = PatternModule::s_PeriodTable;
        ASSERT_TRUE(table);
        EXPECT_NE(std::find(table->begin(), table->end(), period), table->end()) << "from the chosen table";
        // The test for 12 must come first, since a multiple of 12 also divides by 3 and by 4.
        // Period 24 takes the phases of 12, period 9 those of 3, period 8 those of 4, and a period
        // such as 5 allows phase 0 only.
        std::vector<std::int32_t> phases = {0};
        if (period % 12 == 0)
            phases.assign(PatternModule::kPhasesOf12.begin(), PatternModule::kPhasesOf12.end());
        else if (period % 3 == 0)
            phases.assign(PatternModule::kPhasesOf3.begin(), PatternModule::kPhasesOf3.end());
        else if (period % 4 == 0)
            phases.assign(PatternModule::kPhasesOf4.begin(), PatternModule::kPhasesOf4.end());
        EXPECT_NE(std::find(phases.begin(), phases.end(), module->phase), phases.end()) << period;
        module->Detach();
    }
}

TEST_F(PatternCueTest, ASeriesIsThirteenNotesFallingToAThirteenthThenSilence)
{
    auto cue =
        New<CueModule>(PatternOf(kHeard), TestContext::Names({"bell_02"}), quarn::Str(music::kCueSeriesMode), 0.9f);
    // The director may already have listeners, so the test compares against this count instead of
    // a fixed number.
    const std::int32_t before = m_Director->listeners->Count();
    cue->Attach(m_Context.Get());
    EXPECT_EQ(m_Director->listeners->Count(), before + 4);
    EXPECT_TRUE(Run(cue, 3).empty()) << "silent until a series starts";
    cue->StartSeries();
    // Sixteen steps are three more than a series has notes, so the last three must pass in
    // silence.
    EXPECT_EQ(Run(cue, 16).size(), 13u);
    ASSERT_EQ(m_Voices->Count(), 13);
    for (std::int32_t i = 0; i < 13; ++i)
    {
        // The divisor is the note's place in the series: 0.9 for the first, 0.45 for the second
        // and about 0.069 for the thirteenth.
        EXPECT_FLOAT_EQ(m_Voices->At(i)->level, 0.9f / float(i + 1));
        EXPECT_FLOAT_EQ(m_Voices->At(i)->pan, 0.5f);
        EXPECT_EQ(m_Voices->At(i)->Name(), "bell_02");
    }
    // Two of the thirteen notes are played before the event is posted. Eleven are still due, so
    // the silence checked below comes from the panel and not from the series running out.
    cue->StartSeries();
    Run(cue, 2);
    auto opened = quarn::New<Game::GameEvent>(Game::GameEvent::kUiKind, 0.0);
    opened->uiKind = CueModule::kPanelOpened;
    m_Director->PostEvent(opened);
    EXPECT_TRUE(cue->silenced) << "a panel opening silences the series";
    EXPECT_TRUE(Run(cue, 2).empty());
    cue->Detach();
    // Detach must take back all four listeners that Attach added.
    EXPECT_EQ(m_Director->listeners->Count(), before);

    auto plain = New<CueModule>(PatternOf(kHeard), TestContext::Names({"bell_02"}), quarn::Str("plain"), 0.9f);
    plain->Attach(m_Context.Get());
    EXPECT_EQ(m_Director->listeners->Count(), before) << "only the series mode listens";
    // Clearing the list makes index 2 the third note of the plain cue instead of one from the
    // earlier series.
    m_Voices->played->Clear();
    EXPECT_EQ(Run(plain, 3).size(), 3u) << "every step at the full level";
    EXPECT_FLOAT_EQ(m_Voices->At(2)->level, 0.9f);
    plain->Detach();
}

class TestMenu final : public quarn::Object, public Game::MenuSoundView
{
public:
    OmbraEngine::Vector2 GetPagePoint(std::int32_t slot, float x, float y) override
    {
        return OmbraEngine::Vector2(x + 100.0f * float(slot), y);
    }
    float GetScreenPan(OmbraEngine::Vector2 point) override { return point.x / 1000.0f; }
    // The point and the far radius are ignored; the near radius of 100 used in these tests gives
    // 0.5.
    float GetAudibility(OmbraEngine::Vector2, float nearRadius, float) override { return nearRadius / 200.0f; }

    QUARN_CLASS("PatternCueTests", TestMenu, quarn::Object) { QUARN_IMPLEMENTS(Game::MenuSoundView); }
};

TEST_F(PatternCueTest, APagePannerPassesFullLevelWithoutAMenuAndPansByThePageWithOne)
{
    auto panner = New<PagePanner>(2, 50.0f, 0.0f, 100.0f, -1.0f);
    panner->Update(nullptr);
    EXPECT_FLOAT_EQ(panner->GetOutput()->GetGain(0), 1.0f);
    EXPECT_FLOAT_EQ(panner->GetOutput()->GetGain(1), 1.0f);
    // A fresh stage: the first gain of a channel applies at once, later
    // ones at the next mixed buffer.
    panner = New<PagePanner>(2, 50.0f, 0.0f, 100.0f, -1.0f);
    panner->Update(New<TestMenu>());
    // The point: x 250 of 1000 across, heard at half level.
    EXPECT_FLOAT_EQ(panner->GetOutput()->GetGain(0), 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(panner->GetOutput()->GetGain(1), 0.25f * 0.5f);
}

// A pattern's panner hears the menu its music plays for: the owner its
// context names, none without one.
TEST_F(PatternCueTest, APatternsPannerFollowsTheMenuItsMusicPlaysFor)
{
    Ref<PatternModule> module = Pattern();
    module->UpdatePanner();
    EXPECT_FLOAT_EQ(module->panner->GetOutput()->GetGain(0), 1.0f) << "no menu";
    module->Detach();
    // A second module brings a fresh panner, whose first gain applies at once; the one used above
    // has already had its first update.
    module = Pattern();
    // The owner is set only after the module was attached, so UpdatePanner has to look it up when
    // called and not keep what it saw at Attach.
    m_Context.Get()->owner = New<TestMenu>();
    module->UpdatePanner();
    // Slot 1's point: x 10 + 100 of 1000 across, heard at half level.
    EXPECT_FLOAT_EQ(module->panner->GetOutput()->GetGain(0), 0.89f * 0.5f);
    EXPECT_FLOAT_EQ(module->panner->GetOutput()->GetGain(1), 0.11f * 0.5f);
    module->Detach();
}

}  // namespace pattern_cue_tests

QUARN_DEFINE_INLINE(pattern_cue_tests::TestMenu);
